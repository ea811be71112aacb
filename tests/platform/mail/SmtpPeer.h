// A real SMTP server on loopback for one test (Debian's aiosmtpd), and what it received.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QProcess>

namespace mailtest {

// The login the tests' servers take.
inline const std::string kAccount = "station@example.test";
inline const std::string kPassword = "s3cretpass";

// A certificate and its key, made for 127.0.0.1 by openssl at test time.
struct Certificate {
    std::filesystem::path certificate, key;
    // "sha256//" and the base64 SHA-256 of its public key.
    std::string fingerprint;
    // The authority that signed it, empty for a self-signed one.
    std::filesystem::path authority;
};
Certificate selfSignedCertificate(const std::filesystem::path& folder);
// Signed by an authority made for it in the same folder.
Certificate authoritySignedCertificate(const std::filesystem::path& folder);

// How the server meets TLS: not at all, STARTTLS offered, or TLS from the first byte.
struct PeerTls {
    enum Mode { None, StartTls, Implicit } mode = None;
    Certificate certificate;
};

class SmtpPeer {
public:
    // The server offers AUTH, takes a login only with this account and password, and takes
    // mail without any. A fault "STEP:HOW" makes it slow ("MAIL:3" answers MAIL 3 s late),
    // silent ("DATA:silent" never answers the end of data), dropped ("greeting:drop") or
    // refusing ("DATA:refuse" answers 554 to the end of data) at one step of every exchange:
    // greeting, MAIL, DATA or QUIT; "DATA:crawl" takes the data at a slow relay's steady pace.
    // Messages have no size limit.
    SmtpPeer(const std::filesystem::path& folder, const std::string& account = kAccount,
             const std::string& password = kPassword, const std::string& fault = "", const PeerTls& tls = {});
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    int port() const { return port_; }
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
    // Waits until an exchange has reached the fault's step; false on time-out.
    bool waitForStep(std::chrono::milliseconds timeout);
    // Messages accepted so far, oldest first.
    std::vector<QJsonObject> received() const;
    void stop();

private:
    std::filesystem::path folder_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
    bool stepReached_ = false;
};

// A loopback port on which nothing listens.
int closedPort();

std::vector<std::string> strings(const QJsonValue& array);
std::string text(const QJsonValue& value);
// An attachment's bytes (read from the file the server saved them in, when they were big).
std::string bytes(const QJsonObject& attachment);

}  // namespace mailtest
