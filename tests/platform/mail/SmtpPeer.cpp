// The loopback SMTP server: started on a port the system picks, stopped by its process id.
#include "tests/platform/mail/SmtpPeer.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

namespace mailtest {

namespace {

QString pathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The program's standard output; fails the test when it does not end well.
QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    // Input is written, then standard input is closed so that a program that reads it, as openssl
    // pkey does, sees its end.
    process.write(input);
    process.closeWriteChannel();
    // A program that does not finish within 30 s, or exits nonzero, marks the test failed without
    // stopping it, and whatever it printed is still returned.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// "sha256//" and the base64 SHA-256 of the certificate's public key.
std::string fingerprintOf(const std::filesystem::path& certificate) {
    // openssl first prints only the certificate's public key in PEM; the second call turns that
    // PEM into DER, and those DER bytes are hashed.
    const QByteArray publicKey = run("openssl", {"x509", "-in", pathText(certificate), "-pubkey", "-noout"});
    const QByteArray der = run("openssl", {"pkey", "-pubin", "-outform", "der"}, publicKey);
    return "sha256//" + QCryptographicHash::hash(der, QCryptographicHash::Sha256).toBase64().toStdString();
}

// Options shared by every certificate made here: a fresh P-256 key, left unencrypted by -nodes so
// the server loads it without a passphrase, valid for 2 days.
const QStringList kNewKey = {"-newkey", "ec",    "-pkeyopt", "ec_paramgen_curve:prime256v1",
                             "-nodes",  "-days", "2"};

}  // namespace

Certificate selfSignedCertificate(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    Certificate made{folder / "server.pem", folder / "server.key", {}, {}};
    // req -x509 makes the key and a self-signed certificate in one run; the IP subjectAltName lets
    // a client that checks the name match it against 127.0.0.1.
    run("openssl", QStringList{"req", "-x509"} + kNewKey +
                       QStringList{"-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                   "-keyout", pathText(made.key), "-out", pathText(made.certificate)});
    made.fingerprint = fingerprintOf(made.certificate);
    return made;
}

Certificate authoritySignedCertificate(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path authorityKey = folder / "authority.key";
    Certificate made{folder / "server.pem", folder / "server.key", {}, folder / "authority.pem"};
    run("openssl", QStringList{"req", "-x509"} + kNewKey +
                       QStringList{"-subj", "/CN=Test relay authority", "-keyout", pathText(authorityKey),
                                   "-out", pathText(made.authority)});
    // With -CA and -CAkey, req signs the server certificate with the authority made just above
    // instead of with itself; CA:FALSE marks it as one that cannot sign others.
    run("openssl",
        QStringList{"req", "-x509", "-CA", pathText(made.authority), "-CAkey", pathText(authorityKey)} +
            kNewKey +
            QStringList{"-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-addext",
                        "basicConstraints=critical,CA:FALSE", "-keyout", pathText(made.key), "-out",
                        pathText(made.certificate)});
    made.fingerprint = fingerprintOf(made.certificate);
    return made;
}

SmtpPeer::SmtpPeer(const std::filesystem::path& folder, const std::string& account,
                   const std::string& password, const std::string& fault, const PeerTls& tls)
    : folder_(folder), process_(std::make_unique<QProcess>()) {
    std::filesystem::create_directories(folder_);
    // The server script is found under the source tree named by the AL3_SOURCE_DIR environment
    // variable; the folder, login and fault go to it as plain arguments.
    const QString script = qEnvironmentVariable("AL3_SOURCE_DIR") + "/tests/platform/mail/smtp_server.py";
    QStringList arguments = {script, pathText(folder_), QString::fromStdString(account),
                             QString::fromStdString(password), QString::fromStdString(fault)};
    if (tls.mode != PeerTls::None)
        arguments << (tls.mode == PeerTls::StartTls ? "starttls" : "tls")
                  << pathText(tls.certificate.certificate) << pathText(tls.certificate.key);
    // The server's errors go straight to the test's error output, while its standard output stays
    // readable here for the port line and the step lines.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's Python holds aiosmtpd, whatever python3 comes first on the PATH.
    process_->start("/usr/bin/python3", arguments);
    // On a failed start the test is marked failed and port_ stays 0, but the object is still
    // whole, so stop and received still work.
    if (!process_->waitForStarted(10000)) {
        ADD_FAILURE() << "SMTP server did not start";
        return;
    }
    // Waits in turns of up to 10 s until a whole first line is in; a wait that times out ends the
    // loop with none, and the line read below is then empty.
    while (!process_->canReadLine() && process_->waitForReadyRead(10000)) {}
    // The first line is the port; text that is not a number gives 0, which is reported on the next
    // line.
    port_ = process_->readLine().trimmed().toInt();
    if (port_ == 0) ADD_FAILURE() << "SMTP server gave no port";
}

SmtpPeer::~SmtpPeer() { stop(); }

bool SmtpPeer::waitForStep(std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // stepReached_ never goes back to false, so once any line starting with "step " has been read,
    // later calls return true at once.
    while (!stepReached_) {
        while (process_->canReadLine())
            if (process_->readLine().startsWith("step ")) stepReached_ = true;
        if (stepReached_ || deadline.hasExpired()) break;
        // Waits in slices of 1 to 50 ms so the deadline is kept closely: with 120 ms left, the
        // waits are 50, 50, then 20 ms.
        process_->waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(50, deadline.remainingTime()))));
    }
    return stepReached_;
}

void SmtpPeer::stop() {
    // Returning when the process is not running makes a second call harmless, as when the
    // destructor follows an explicit stop.
    if (process_->state() == QProcess::NotRunning) return;
    process_->closeWriteChannel();  // the server ends when its input closes
    // A server still alive 5 s after its input closed is killed, then given another 5 s to end.
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

std::vector<QJsonObject> SmtpPeer::received() const {
    std::vector<std::filesystem::path> files;
    // Each accepted message is one .json file in the folder, and the files are read in file-name
    // order.
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<QJsonObject> messages;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        messages.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(json)).object());
    }
    return messages;
}

int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

std::vector<std::string> strings(const QJsonValue& array) {
    std::vector<std::string> out;
    for (const QJsonValue& v : array.toArray()) out.push_back(v.toString().toStdString());
    return out;
}

std::string text(const QJsonValue& value) { return value.toString().toStdString(); }

std::string bytes(const QJsonObject& attachment) {
    // Big attachments are stored by the server in a file named by "file"; other ones come inline
    // as base64 in "content".
    if (attachment.contains("file")) {
        std::ifstream in(attachment["file"].toString().toStdString(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return QByteArray::fromBase64(attachment["content"].toString().toLatin1()).toStdString();
}

}  // namespace mailtest
