// clHttp over libcurl: one request at a time on a worker thread, with bounded header and body;
// the answer is written to its file there and its event raised on the caller's thread.
#include "platform/http/Http.h"

#include <QObject>
#include <QUrl>

#include "platform/AtomicFile.h"
#include "platform/WinPath.h"
#include "platform/curl/CurlWorker.h"

namespace platform::http {
namespace {

// One request on its way; the worker fills it, the caller's thread reads it once it is done.
struct Request : curl::Transfer {
    std::string url;
    std::filesystem::path file;
    size_t maxHeader = 0, maxBody = 0;
    long timeoutMs = 0;

    // Worker only, until done.
    std::vector<std::string> header;
    size_t headerBytes = 0;
    bool headerComplete = false;
    std::string body;
    std::string refusal;  // why the control stopped reading, when it did
    char detail[CURL_ERROR_SIZE] = {};

    QObject* notify = nullptr;  // under mutex: the control's context, until it lets go
};

// "HTTP/1.0 404 Not Found" reads as "HTTP/1.1 404 Not Found".
std::string statusLine(std::string line) {
    if (line.starts_with("HTTP/1.")) line.replace(0, 8, "HTTP/1.1");
    return line;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    r->headerBytes += n;
    if (r->headerBytes > r->maxHeader) {
        r->refusal = "answer header larger than " + std::to_string(r->maxHeader) + " bytes";
        return 0;
    }
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.starts_with("HTTP/")) {  // a new answer (after an interim 1xx one)
        r->header = {statusLine(line)};
        r->headerComplete = false;
    } else if (line.empty()) {
        r->headerComplete = !r->header.empty();
    } else if (!r->header.empty()) {
        r->header.push_back(line);
    }
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    if (r->body.size() + n > r->maxBody) {
        r->refusal = "answer larger than " + std::to_string(r->maxBody) + " bytes";
        return 0;
    }
    r->body.append(data, n);
    return n;
}

// The outcome of a finished transfer; the answer's file written when there is one to keep.
std::optional<HttpError> perform(Request& r) {
    CURL* h = curl_easy_init();
    if (!h) return HttpError(vb::kUnexpectedFailure, "HTTP request could not start");
    curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.maxBody));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, r.detail);
    r.attach(h);
    const CURLcode code = curl_easy_perform(h);
    curl_easy_cleanup(h);

    std::string why = !r.refusal.empty() ? r.refusal
                      : r.detail[0]      ? std::string(r.detail)
                                         : std::string(curl_easy_strerror(code));
    // A length beyond the bound is refused as soon as its field is read.
    if (code == CURLE_FILESIZE_EXCEEDED) {
        why = "answer larger than " + std::to_string(r.maxBody) + " bytes";
        r.headerComplete = !r.header.empty();
    }
    if (!r.headerComplete)
        return HttpError(vb::kUnexpectedFailure, code == CURLE_OK ? "no HTTP answer" : why);
    if (code != CURLE_OK) return HttpError(kAnswerRefused, why);
    if (!r.file.empty() &&
        atomicfile::replace(r.file, r.body, atomicfile::newFileMode()) != atomicfile::Result::Written)
        return HttpError(kAnswerRefused, "answer not saved to " + r.file.string());
    return std::nullopt;
}

}  // namespace

struct Http::Impl {
    QObject context;  // the queued events die with the control
    std::shared_ptr<Request> request;
    std::optional<HttpError> failure;

    void letGo() {
        if (!request) return;
        {
            const std::lock_guard lock(request->mutex);
            request->notify = nullptr;
        }
        request->abandon();
        request.reset();
    }
};

Http::Http() : impl_(std::make_unique<Impl>()) {}

Http::~Http() { Close(); }

void Http::Get(const std::string& url, std::string& fileName) {
    Close();
    impl_->failure.reset();
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || (address.scheme() != "http" && address.scheme() != "https") ||
        address.host().isEmpty())
        throw HttpError(vb::kInvalidArgument, "Invalid address: " + url);
    auto request = std::make_shared<Request>();
    request->url = address.toString(QUrl::FullyEncoded).toStdString();
    request->file = winpath::toHost(fileName);
    request->maxHeader = MaxHeaderBytes;
    request->maxBody = MaxBodyBytes;
    request->timeoutMs = long(std::max(TimeoutSeconds, 1)) * 1000;
    request->notify = &impl_->context;
    impl_->request = request;

    const bool started = curl::start(request, [this, request] {
        std::optional<HttpError> outcome = perform(*request);
        const std::lock_guard lock(request->mutex);
        if (!request->notify) return;  // closed meanwhile: nobody reads it
        // Runs only while the control lives: its context takes the queued call with it.
        QMetaObject::invokeMethod(
            request->notify,
            [this, request, outcome = std::move(outcome)] {
                if (impl_->request != request) return;  // closed or replaced meanwhile
                impl_->request.reset();
                impl_->failure = outcome;
                if (request->headerComplete && OnReceiveResponse) OnReceiveResponse(request->header);
            },
            Qt::QueuedConnection);
    });
    if (!started) {
        impl_->request.reset();
        impl_->failure = HttpError(vb::kUnexpectedFailure, "HTTP request could not start");
    }
}

void Http::Close() { impl_->letGo(); }

bool Http::Busy() const { return impl_->request != nullptr; }

std::optional<HttpError> Http::Failure() const { return impl_->failure; }

}  // namespace platform::http
