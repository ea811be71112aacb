// The SMTP control's stand-in: server, login and transport, open, send one message, close.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/VbErrors.h"
#include "platform/mail/Message.h"
#include "platform/net/WinsockErrors.h"

namespace platform::mail {

// A failure of the transfer that no reply of the server and no Winsock number tells: this
// base plus libcurl's code, described by libcurl's text. In the range of a component's own
// numbers, so it never reads as a Winsock or a VB number.
inline constexpr int32_t kTransferFailed = vb::kObjectError + 0x2000;

// A recipient the server refused, with its reply ("550 5.1.1 No such user"), or one refused
// before it as an address that cannot go on the wire; and its place among the message's To then
// Cc addresses: the address as sent may differ from the one given (a domain in ASCII form).
struct Refusal {
    std::string address;
    std::string reply;
    size_t recipient = 0;
};
// "a@x: 550 ..., b@y: 550 ...".
std::string describe(const std::vector<Refusal>& refusals);

class SmtpControl {
public:
    std::string HostName;  // "host", or "host:port" to leave the default port
    // Login account; no AUTH when empty. A login goes only over TLS, unless Security is "none".
    std::string UserName;
    std::string Password;
    int Port = 0;  // 0: 25, or 465 for implicit TLS
    // "" (STARTTLS when the server offers it; required once there is a login), "none" (never
    // TLS), "starttls" (required) or "tls" (implicit TLS). Anything else fails the Connect.
    // The server's certificate is checked against CaFile, or the system's store, except where
    // "" has no login, no CaFile and no Fingerprint: STARTTLS then takes any certificate, as
    // the mail would go in clear to a relay without TLS anyway.
    std::string Security;
    // A PEM file of the authorities that sign the server's certificate, in place of the
    // system's store (a Windows path, or an absolute one of the host).
    std::string CaFile;
    // "sha256//" and the base64 SHA-256 of the server's public key: a key that matches is
    // trusted whoever signed its certificate.
    std::string Fingerprint;
    // The EHLO name; when empty the machine's full name, or its address towards the server
    // when the machine has no domain.
    std::string HeloName;
    // The bound on every wait in which nothing moves: the connection, each reply (the one to
    // the end of the message included), the upload while the server takes no byte. A message
    // that keeps going out may take longer as a whole.
    int TimeoutSeconds = 60;
    // Asked at every pass of the wait for the server; false ends the wait at once and the send
    // fails with net::wsaInterrupted (the program is ending).
    std::function<bool()> KeepWaiting;

    // Checks the server's name and the transport; the connection itself is made by the first
    // send.
    Failure Connect();
    // One SMTP exchange on a worker thread: greeting, EHLO, STARTTLS and login as set, MAIL,
    // one RCPT per To and Cc address that can go on the wire, DATA, QUIT. Meanwhile the calling thread runs
    // its event loop. It returns once the server has answered the end of the message (the QUIT then ends on
    // the worker), has refused a step, or the bound has passed. The message goes to every recipient the
    // server accepts; it fails when the server accepts none, refuses the message, or the exchange breaks off.
    Failure Send(const Message& message);
    void Disconnect();
    bool Connected() const { return connected_; }
    // The recipients refused during the last send, in the message's order: by the server, or
    // before it for an address that cannot go on the wire (a blank inside, a "," in a list).
    const std::vector<Refusal>& Refused() const { return refused_; }
    // The last send's bound passed after the whole message went out: the server may have
    // taken it, only its answer is missing.
    bool Unanswered() const { return unanswered_; }

private:
    bool connected_ = false;
    bool unanswered_ = false;
    std::vector<Refusal> refused_;
};

// While one lives, every send is bounded by its limit as a whole, and each of its waits too when
// the limit is shorter than the control's: a stop must end before whoever waits for it gives up.
class ScopedSendLimit {
public:
    explicit ScopedSendLimit(std::chrono::seconds limit);
    ~ScopedSendLimit();
    ScopedSendLimit(const ScopedSendLimit&) = delete;
    ScopedSendLimit& operator=(const ScopedSendLimit&) = delete;

private:
    std::optional<std::chrono::seconds> previous_;
};

}  // namespace platform::mail
