// One SMTP exchange over libcurl's easy interface on a worker thread; the calling thread runs
// its events until the worker is done, the bound passes or the program ends.
#include "platform/mail/Smtp.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/UniqueFd.h"
#include "platform/WinPath.h"
#include "platform/curl/CurlWorker.h"
#include "platform/mail/MessageStream.h"

namespace platform::mail {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int32_t kLoginDenied = 535;
constexpr int kSmtpPort = 25;
constexpr int kSmtpsPort = 465;
// How often the wait asks whether it may go on, when nothing else wakes it.
constexpr milliseconds kWaitPass{50};
// The socket holds at most this much of the message that the server has not read: a byte
// handed to it is then soon a byte the server took, so the bound on a wait without progress
// sees a stalled server, and the reply to the end of the message is not waited for while the
// server still reads megabytes from the system's buffers.
constexpr int kSendBuffer = 128 * 1024;

std::mutex limitMutex;
std::optional<std::chrono::seconds> scopedLimit;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// What a recipient that cannot go on the wire gets in place of the server's refusal.
const std::string kInvalidAddressReply = "Invalid address, not offered to the server";

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// In the message's order, whichever refused them.
std::vector<Refusal> byPlace(std::vector<Refusal> refusals) {
    std::stable_sort(refusals.begin(), refusals.end(),
                     [](const Refusal& x, const Refusal& y) { return x.recipient < y.recipient; });
    return refusals;
}

std::string hostPart(const std::string& server) {
    const size_t colon = server.rfind(':');
    return colon == std::string::npos ? server : server.substr(0, colon);
}

// Names under "invalid" never exist (RFC 6761): they are refused without a lookup.
bool reservedName(const std::string& server) {
    const std::string host = lower(hostPart(server));
    return host == "invalid" || host.ends_with(".invalid");
}

int replyCode(const std::string& reply) {
    if (reply.size() < 3 || !std::isdigit(uint8_t(reply[0])) || !std::isdigit(uint8_t(reply[1])) ||
        !std::isdigit(uint8_t(reply[2])))
        return 0;
    return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
}

enum class Transport { Opportunistic, None, StartTls, Tls };

std::optional<Transport> transportOf(const std::string& security) {
    const std::string s = lower(security);
    if (s.empty()) return Transport::Opportunistic;
    if (s == "none") return Transport::None;
    if (s == "starttls") return Transport::StartTls;
    if (s == "tls") return Transport::Tls;
    return std::nullopt;
}

// One message on its way: what the worker needs, and what the two threads tell each other.
struct Attempt : curl::Transfer {
    Message message;  // composed by the worker, its attachment read and encoded as it goes out
    std::string url, from, user, password, caFile, fingerprint, helo, server;
    std::vector<std::string> recipients;
    std::vector<size_t> places;  // each recipient's place among the message's To then Cc
    Transport transport = Transport::Opportunistic;
    long idleMs = 0;              // the bound on a wait in which nothing moves
    std::optional<long> wholeMs;  // a stop's bound on the whole send
    Clock::time_point started;
    // When a byte last went out or a reply came in (the steady clock's count).
    std::atomic<Clock::rep> moved{0};

    // Worker only.
    MessageStream stream;
    uint64_t sent = 0;
    // The whole message went out: only the server's verdict on it is missing.
    std::atomic<bool> allOut{false};
    std::string lastRefusal;  // the server's last refusal, which says why
    struct Rcpt {
        std::string address;
        size_t recipient;  // its place in the envelope
    };
    std::deque<Rcpt> rcpts;  // RCPT commands out, waiting for their reply
    size_t rcptsOut = 0;
    char detail[CURL_ERROR_SIZE] = {};

    // Under mutex.
    bool finished = false;
    std::optional<Failure> verdict;  // the server's reply to the end of the message
    Failure result;
    std::vector<Refusal> refused;
    bool greeted = false;           // the server said anything at all
    QEventLoop* waiting = nullptr;  // the caller's wait, woken by every change

    void tell() {  // mutex held
        changed.notify_all();
        if (waiting) QMetaObject::invokeMethod(waiting, "quit", Qt::QueuedConnection);
    }
};

// Every refused recipient, or the refusal that ended the exchange, says what the server said.
Failure failureOf(CURLcode code, const Attempt& a) {
    std::string description = a.detail[0] ? a.detail : curl_easy_strerror(code);
    const int reply = replyCode(a.lastRefusal);
    if (code == CURLE_SEND_ERROR && !a.refused.empty() && a.refused.back().reply == a.lastRefusal)
        return {reply, "Every recipient refused: " + describe(byPlace(a.refused))};
    if (reply >= 400 && a.lastRefusal.find(description) == std::string::npos)
        description += " (" + a.lastRefusal + ")";
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return {net::wsaHostNotFound, description};
        case CURLE_COULDNT_CONNECT:
            return {net::wsaConnectionRefused, description};
        case CURLE_OPERATION_TIMEDOUT:
            return {net::wsaTimedOut, description};
        case CURLE_LOGIN_DENIED:
            return {reply >= 400 ? reply : kLoginDenied, description};
        case CURLE_USE_SSL_FAILED:
            return {kTransferFailed + int32_t(code),
                    description +
                        ": the server offers no STARTTLS (set the transport to \"none\" to send "
                        "without TLS, or to \"tls\" for a port that expects TLS at once)"};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return {kTransferFailed + int32_t(code),
                    description + " (give the authority's file or the fingerprint of the server's key)"};
        default:
            return {reply >= 400 ? reply : kTransferFailed + int32_t(code), description};
    }
}

int boundSendBuffer(void*, curl_socket_t fd, curlsocktype) {
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    return CURL_SOCKOPT_OK;
}

void markMoved(Attempt& a) { a.moved = Clock::now().time_since_epoch().count(); }

size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* a = static_cast<Attempt*>(user);
    const size_t n = a->stream.read(buffer, size * count);
    if (a->stream.failure()) return CURL_READFUNC_ABORT;
    a->sent += n;
    if (n > 0) markMoved(*a);
    if (a->sent == a->stream.size()) a->allOut = true;
    return n;
}

std::string trimmedLine(const char* data, size_t size) {
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return line;
}

// Pairs each RCPT with its reply, and takes the first reply once the whole message is out for
// the server's verdict on it (the QUIT's 221 that follows a refusal is no acceptance).
int traceReplies(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* a = static_cast<Attempt*>(user);
    if (type == CURLINFO_HEADER_OUT) {
        const std::string command = trimmedLine(data, size);
        if (lower(command.substr(0, 8)) == "rcpt to:") {
            const size_t open = command.find('<'), close = command.rfind('>');
            const size_t out = a->rcptsOut++;
            a->rcpts.push_back({open != std::string::npos && close > open
                                    ? command.substr(open + 1, close - open - 1)
                                    : command.substr(8),
                                out < a->places.size() ? a->places[out] : out});
        }
        return 0;
    }
    if (type != CURLINFO_HEADER_IN) return 0;
    markMoved(*a);
    const std::string line = trimmedLine(data, size);
    const int code = replyCode(line);
    if (line.size() > 3 && line[3] == '-') return 0;  // a line of a longer reply
    const std::lock_guard lock(a->mutex);
    a->greeted = true;
    if (a->verdict) return 0;
    if (code >= 400) a->lastRefusal = line;
    if (!a->rcpts.empty()) {
        if (code >= 400) a->refused.push_back({a->rcpts.front().address, line, a->rcpts.front().recipient});
        a->rcpts.pop_front();
    } else if (a->sent == a->stream.size()) {
        a->verdict = code / 100 == 2 ? Failure{} : Failure{code, "Message refused: " + line};
        a->tell();
    }
    return 0;
}

// The machine's name with its domain, as the resolver knows it; empty when it has none.
std::string fullName() {
    static std::once_flag once;
    static std::string name;
    std::call_once(once, [] {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0) return;
        addrinfo hints{};
        hints.ai_flags = AI_CANONNAME;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
            if (found->ai_canonname && std::string(found->ai_canonname).find('.') != std::string::npos)
                name = found->ai_canonname;
            ::freeaddrinfo(found);
        }
    });
    return name;
}

// The machine's address towards the server as an address literal ("[192.0.2.1]"): what
// RFC 5321 asks for when the machine has no name with a domain.
std::string addressTowards(const std::string& server) {
    const size_t colon = server.rfind(':');
    const std::string host = server.substr(0, colon);
    const std::string port = colon == std::string::npos ? "25" : server.substr(colon + 1);
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return {};
    std::string literal;
    UniqueFd probe(::socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    char text[NI_MAXHOST] = {};
    if (probe && ::connect(probe.get(), found->ai_addr, found->ai_addrlen) == 0 &&
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        ::getnameinfo(reinterpret_cast<sockaddr*>(&local), length, text, sizeof text, nullptr, 0,
                      NI_NUMERICHOST) == 0)
        literal =
            local.ss_family == AF_INET6 ? "[IPv6:" + std::string(text) + "]" : "[" + std::string(text) + "]";
    ::freeaddrinfo(found);
    return literal;
}

std::string heloName(const Attempt& a) {
    if (!a.helo.empty()) return a.helo;
    if (std::string name = fullName(); !name.empty()) return name;
    if (std::string literal = addressTowards(a.server); !literal.empty()) return literal;
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

void transfer(const std::shared_ptr<Attempt>& a) {
    if (Failure failure = a->stream.open(a->message)) {
        const std::lock_guard lock(a->mutex);
        a->finished = true;
        a->result = failure;
        a->tell();
        return;
    }
    curl::List recipients;
    for (const std::string& r : a->recipients)
        recipients.reset(curl_slist_append(recipients.release(), r.c_str()));
    // The URL's path is the EHLO name.
    const std::string url = a->url + "/" + percentEncoded(heloName(*a));
    Failure result{kTransferFailed + int32_t(CURLE_FAILED_INIT), "Mail transfer could not start"};
    if (CURL* h = curl_easy_init()) {
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, a->from.c_str());
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
#if LIBCURL_VERSION_NUM >= 0x080200
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
#endif
        if (!a->user.empty()) {
            curl_easy_setopt(h, CURLOPT_USERNAME, a->user.c_str());
            curl_easy_setopt(h, CURLOPT_PASSWORD, a->password.c_str());
        }
        // A login never goes in clear unless the site chose no TLS.
        const long useSsl = a->transport == Transport::None       ? CURLUSESSL_NONE
                            : a->transport == Transport::StartTls ? CURLUSESSL_ALL
                            : a->user.empty()                     ? CURLUSESSL_TRY
                                                                  : CURLUSESSL_ALL;
        curl_easy_setopt(h, CURLOPT_USE_SSL, useSsl);
        if (!a->caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, a->caFile.c_str());
        if (!a->fingerprint.empty()) curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, a->fingerprint.c_str());
        // The pinned key alone is trusted; and where nothing was set and no password goes, a
        // relay's own certificate still buys encryption, which a check against the system's
        // store would refuse for a mail that goes in clear to a relay without TLS.
        const bool keyAlone = !a->fingerprint.empty() && a->caFile.empty();
        const bool nothingToProtect = a->transport == Transport::Opportunistic && a->user.empty() &&
                                      a->caFile.empty() && a->fingerprint.empty();
        if (keyAlone || nothingToProtect) {
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, boundSendBuffer);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(h, CURLOPT_READDATA, a.get());
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(a->stream.size()));
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);  // feeds the reply trace, prints nothing
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, traceReplies);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, a.get());
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, a->detail);
        a->attach(h);
        // The caller's bound ends the wait; these end the worker soon after, also each wait
        // libcurl makes inside its own calls (the greeting, the reply to the end of data, the
        // QUIT). A big message may take long to go out: only a stall ends it, or a stop's bound.
        const long workerIdleMs = a->idleMs + 1000;
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, workerIdleMs);
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, (workerIdleMs + 999) / 1000);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, (workerIdleMs + 999) / 1000);
        if (a->wholeMs) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, *a->wholeMs + 1000);
        // The QUIT goes out on this handle, under these bounds, not on a cache's own later.
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        const CURLcode code = curl_easy_perform(h);
        curl_easy_cleanup(h);
        const std::lock_guard lock(a->mutex);
        result = code == CURLE_OK      ? Failure{}
                 : a->stream.failure() ? a->stream.failure()
                                       : failureOf(code, *a);
    }
    const std::lock_guard lock(a->mutex);
    a->finished = true;
    a->result = result;
    a->tell();
}

// The control's bound applies to every wait in which nothing moves; a scoped limit bounds the
// whole send too, and every wait as well when it is the shorter.
void setBounds(Attempt& a, int timeoutSeconds) {
    std::chrono::seconds idle{std::max(timeoutSeconds, 1)};
    const std::lock_guard lock(limitMutex);
    if (scopedLimit) {
        idle = std::min(idle, *scopedLimit);
        a.wholeMs = long(std::chrono::duration_cast<milliseconds>(*scopedLimit).count());
    }
    a.idleMs = long(std::chrono::duration_cast<milliseconds>(idle).count());
}

std::string hostFile(const std::string& path) {
    const bool windows = path.size() >= 3 && std::isalpha(uint8_t(path[0])) && path[1] == ':';
    return windows ? winpath::toHost(path).string() : path;
}

}  // namespace

std::string describe(const std::vector<Refusal>& refusals) {
    std::string text;
    for (const Refusal& r : refusals) text += (text.empty() ? "" : ", ") + r.address + ": " + r.reply;
    return text;
}

ScopedSendLimit::ScopedSendLimit(std::chrono::seconds limit) {
    const std::lock_guard lock(limitMutex);
    previous_ = scopedLimit;
    scopedLimit = previous_ ? std::min(*previous_, limit) : limit;
}

ScopedSendLimit::~ScopedSendLimit() {
    const std::lock_guard lock(limitMutex);
    scopedLimit = previous_;
}

Failure SmtpControl::Connect() {
    connected_ = false;
    if (cleanAddress(HostName).empty()) return {net::wsaHostNotFound, "No SMTP server set"};
    if (reservedName(HostName)) return {net::wsaHostNotFound, "Host not found: " + HostName};
    if (!transportOf(Security))
        return {vb::kInvalidPropertyValue,
                "Unknown mail transport \"" + Security + "\": none, starttls or tls, or empty"};
    connected_ = true;
    return {};
}

void SmtpControl::Disconnect() { connected_ = false; }

Failure SmtpControl::Send(const Message& message) {
    refused_.clear();
    unanswered_ = false;
    if (!connected_) return {vb::kUnexpectedFailure, "Connection to the server not active"};
    auto a = std::make_shared<Attempt>();
    if (Failure failure = CheckAddresses(message)) return failure;
    // An address that cannot go on the wire costs only itself, as one the server refuses.
    size_t place = 0;
    for (const auto* list : {&message.to, &message.cc})
        for (const Address& address : *list) {
            if (const std::string clean = cleanAddress(address.address); clean.empty()) {
                a->refused.push_back({trimmed(address.address), kInvalidAddressReply, place});
            } else {
                a->recipients.push_back("<" + clean + ">");
                a->places.push_back(place);
            }
            ++place;
        }
    if (a->recipients.empty()) {
        if (a->refused.empty()) return {kNoRecipient, "No recipient"};
        refused_ = a->refused;
        return {kBadAddress, "Every recipient refused: " + describe(refused_)};
    }
    a->transport = *transportOf(Security);
    const int port = Port ? Port : a->transport == Transport::Tls ? kSmtpsPort : kSmtpPort;
    a->server = HostName.find(':') == std::string::npos ? HostName + ":" + std::to_string(port) : HostName;
    a->url = (a->transport == Transport::Tls ? "smtps://" : "smtp://") + a->server;
    a->from = "<" + cleanAddress(message.from.address) + ">";
    a->user = UserName;
    a->password = Password;
    a->caFile = CaFile.empty() ? std::string() : hostFile(CaFile);
    a->fingerprint = Fingerprint;
    a->helo = HeloName;
    setBounds(*a, TimeoutSeconds);
    a->message = message;
    a->started = Clock::now();
    markMoved(*a);

    if (!curl::start(a, [a] { transfer(a); }))
        return {kTransferFailed + int32_t(CURLE_FAILED_INIT), "Mail transfer could not start"};

    // The bound that ends the wait first: no move for the idle bound, or the whole bound.
    auto deadline = [&a] {
        const Clock::time_point idleEnd =
            Clock::time_point(Clock::duration(a->moved.load())) + milliseconds(a->idleMs);
        return a->wholeMs ? std::min(idleEnd, a->started + milliseconds(*a->wholeMs)) : idleEnd;
    };
    auto outcome = [&](const Failure& failure) {  // mutex held
        refused_ = byPlace(a->refused);
        return failure;
    };
    // Once the application has ended its event loops, they return at once: the rest of the
    // wait is a plain one.
    bool loopsRun = QCoreApplication::instance() != nullptr;
    for (;;) {
        {
            std::unique_lock lock(a->mutex);
            if (a->verdict) return outcome(*a->verdict);
            if (a->finished) return outcome(a->result);
            const Clock::time_point now = Clock::now();
            if (now >= deadline()) break;
            if (!loopsRun) {
                a->changed.wait_for(lock, std::min<Clock::duration>(kWaitPass, deadline() - now));
                continue;
            }
        }
        if (KeepWaiting && !KeepWaiting()) {
            a->abandon();
            return {net::wsaInterrupted, "Mail given up: the program is ending"};
        }
        QEventLoop loop;
        {
            const std::lock_guard lock(a->mutex);
            if (a->verdict || a->finished) continue;
            a->waiting = &loop;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(deadline() - Clock::now());
        QTimer::singleShot(std::clamp(left, milliseconds{1}, kWaitPass), &loop, &QEventLoop::quit);
        loopsRun = loop.exec() == 0;
        const std::lock_guard lock(a->mutex);
        a->waiting = nullptr;
    }
    a->abandon();
    const std::lock_guard lock(a->mutex);
    const bool wholeEnded = a->wholeMs && Clock::now() >= a->started + milliseconds(*a->wholeMs);
    std::string description = "No answer from the mail server within " +
                              std::to_string((wholeEnded ? *a->wholeMs : a->idleMs) / 1000) + " s";
    if (a->allOut) {
        unanswered_ = true;
        description = "The mail server took the whole message but gave no answer within " +
                      std::to_string((wholeEnded ? *a->wholeMs : a->idleMs) / 1000) +
                      " s: it may be delivered";
    } else if (!a->greeted && a->transport != Transport::Tls) {
        description +=
            " (not even a greeting: slow relay, or a port that expects TLS at once, which needs "
            "the transport \"tls\")";
    }
    return outcome({net::wsaTimedOut, description});
}

}  // namespace platform::mail
