// The SMTP control's transports against real servers that offer STARTTLS with a self-signed
// certificate, speak TLS from the first byte, or offer no TLS at all: what is trusted, what a
// login needs, and what each failure says.
#include <functional>

#include <gtest/gtest.h>

#include "platform/mail/Smtp.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/support/TempSite.h"

namespace {

using platform::mail::kTransferFailed;
using platform::mail::SmtpControl;
using Mode = mailtest::PeerTls::Mode;

constexpr int32_t kCertificateRefused = kTransferFailed + 60;
constexpr int32_t kKeyNotPinned = kTransferFailed + 90;
constexpr int32_t kNoStartTls = kTransferFailed + 64;

class SmtpTransport : public support::SiteTest {
protected:
    void SetUp() override { certificate = mailtest::selfSignedCertificate(drive.root() / "certs"); }

    mailtest::SmtpPeer& peer(Mode mode) {
        std::unique_ptr<mailtest::SmtpPeer>& slot = peers[mode];
        if (!slot)
            slot = std::make_unique<mailtest::SmtpPeer>(drive.root() / ("smtp-" + std::to_string(int(mode))),
                                                        mailtest::kAccount, mailtest::kPassword, "",
                                                        mailtest::PeerTls{mode, certificate});
        return *slot;
    }

    mailtest::Certificate certificate;
    std::unique_ptr<mailtest::SmtpPeer> peers[3];
};

TEST_F(SmtpTransport, EachTransportTrustsWhatTheSiteGaveAndSaysWhyItRefuses) {
    struct Case {
        const char* what;
        Mode server;
        std::function<void(SmtpControl&, const mailtest::Certificate&)> arrange;
        int32_t number;      // 0: delivered
        const char* reason;  // in the failure's description
        bool overTls;
        bool loggedIn;
    };
    const auto login = [](SmtpControl& s) {
        s.UserName = mailtest::kAccount;
        s.Password = mailtest::kPassword;
    };
    const Case cases[] = {
        {"STARTTLS, a self-signed certificate and the system's store",
         Mode::StartTls,
         {},
         kCertificateRefused,
         "SSL certificate problem: self-signed certificate",
         false,
         false},
        {"STARTTLS, the site's authority as a Windows path, a login", Mode::StartTls,
         [&](SmtpControl& s, const mailtest::Certificate&) {
             s.CaFile = "C:\\certs\\server.pem";
             login(s);
         },
         0, "", true, true},
        {"STARTTLS required, the server's key pinned", Mode::StartTls,
         [](SmtpControl& s, const mailtest::Certificate& c) {
             s.Security = "starttls";
             s.Fingerprint = c.fingerprint;
         },
         0, "", true, false},
        {"another key pinned", Mode::StartTls,
         [](SmtpControl& s, const mailtest::Certificate&) {
             s.Fingerprint = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
         },
         kKeyNotPinned, "public key does not match pinned public key", false, false},
        {"STARTTLS offered and left aside, a login in clear", Mode::StartTls,
         [&](SmtpControl& s, const mailtest::Certificate&) {
             s.Security = "none";
             login(s);
         },
         0, "", false, true},
        {"STARTTLS required where none is offered", Mode::None,
         [](SmtpControl& s, const mailtest::Certificate&) { s.Security = "starttls"; }, kNoStartTls,
         "the server offers no STARTTLS", false, false},
        {"implicit TLS, the site's authority as a host path, a login", Mode::Implicit,
         [&](SmtpControl& s, const mailtest::Certificate& c) {
             s.Security = "TLS";
             s.CaFile = c.certificate.string();
             login(s);
         },
         0, "", true, true},
        {"implicit TLS spoken to in clear", Mode::Implicit,
         [](SmtpControl& s, const mailtest::Certificate&) { s.TimeoutSeconds = 2; }, 10060,
         "a port that expects TLS at once needs the transport \"tls\"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mailtest::SmtpPeer& server = peer(c.server);
        const size_t before = server.received().size();
        SmtpControl smtp;
        smtp.HostName = server.server();
        if (c.arrange) c.arrange(smtp, certificate);
        platform::mail::Message m;
        m.subject = "Test d'envoi de mail.";
        m.body = "Message: Test d'envoi de mail.\r\n";
        m.from = {"Aerolune Relaytone", "relaytone@radio.example.test"};
        m.to = {{"ops@example.test", "ops@example.test"}};
        ASSERT_FALSE(smtp.Connect());
        const platform::mail::Failure failure = smtp.Send(m);
        EXPECT_EQ(failure.number, c.number) << failure.description;
        EXPECT_NE(failure.description.find(c.reason), std::string::npos) << failure.description;
        const auto received = server.received();
        ASSERT_EQ(received.size(), before + (c.number == 0 ? 1 : 0));
        if (c.number != 0) continue;
        EXPECT_EQ(received.back()["tls"].toBool(), c.overTls);
        EXPECT_EQ(mailtest::text(received.back()["login"]), c.loggedIn ? mailtest::kAccount : "");
        EXPECT_EQ(mailtest::text(received.back()["mail_from"]), "relaytone@radio.example.test");
    }
}

}  // namespace
