// The SMTP control's transports against real servers that offer STARTTLS with a self-signed
// certificate or one an authority signed, speak TLS from the first byte, or offer no TLS at all:
// what is trusted, what a login needs, and what each failure says.
#include <functional>

#include <gtest/gtest.h>

#include "platform/mail/Smtp.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/support/TempSite.h"

namespace {

using platform::mail::kTransferFailed;
using platform::mail::SmtpControl;
using Mode = mailtest::PeerTls::Mode;

// Failure numbers the control gives, each kTransferFailed plus an offset; the cases below pair
// each one with the words its description must hold.
constexpr int32_t kCertificateRefused = kTransferFailed + 60;
constexpr int32_t kKeyNotPinned = kTransferFailed + 90;
constexpr int32_t kNoStartTls = kTransferFailed + 64;

// The one message every case sends; its from address is what the server's mail_from must show
// after a delivery.
platform::mail::Message testMail() {
    platform::mail::Message m;
    m.subject = "Test d'envoi de mail.";
    m.body = "Message: Test d'envoi de mail.\r\n";
    m.from = {"Aerolune Relaytone", "relaytone@radio.example.test"};
    m.to = {{"ops@example.test", "ops@example.test"}};
    return m;
}

class SmtpTransport : public support::SiteTest {
protected:
    // One self-signed certificate per test, shared by the servers of every mode.
    void SetUp() override { certificate = mailtest::selfSignedCertificate(drive.root() / "certs"); }

    // Starts a server for a mode on first use and keeps it for the rest of the test; the enum's
    // values 0 to 2 index peers, so later cases of the same mode reuse that server.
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
    // Each server mode is met here; the last case speaks in clear to a TLS-first server, which
    // sends no greeting in clear, so its 2 s bound ends the wait with the time-out number and the
    // hint about TLS.
    const Case cases[] = {
        {"STARTTLS, the site's authority as a Windows path, a login", Mode::StartTls,
         [&](SmtpControl& s, const mailtest::Certificate&) {
             // The file is the self-signed certificate itself, standing as its own authority; the
             // case expects delivery, so the C: path must lead to drive.root()/certs/server.pem
             // written in SetUp.
             s.CaFile = "C:\\certs\\server.pem";
             login(s);
         },
         0, "", true, true},
        {"STARTTLS required, the server's key pinned", Mode::StartTls,
         [](SmtpControl& s, const mailtest::Certificate& c) {
             // Requiring STARTTLS and pinning the server's own key delivers over TLS with no
             // login.
             s.Security = "starttls";
             s.Fingerprint = c.fingerprint;
         },
         0, "", true, false},
        {"another key pinned", Mode::StartTls,
         [](SmtpControl& s, const mailtest::Certificate&) {
             // A pin that does not match the server's key ends the exchange with kKeyNotPinned
             // before anything is delivered.
             s.Fingerprint = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
         },
         kKeyNotPinned, "public key does not match pinned public key", false, false},
        {"STARTTLS offered and left aside, a login in clear", Mode::StartTls,
         [&](SmtpControl& s, const mailtest::Certificate&) {
             // Security "none" leaves the offered STARTTLS unused, so the login goes out in clear
             // and the server records no TLS.
             s.Security = "none";
             login(s);
         },
         0, "", false, true},
        {"STARTTLS required where none is offered", Mode::None,
         [](SmtpControl& s, const mailtest::Certificate&) { s.Security = "starttls"; }, kNoStartTls,
         "the server offers no STARTTLS", false, false},
        {"implicit TLS, the site's authority as a host path, a login", Mode::Implicit,
         [&](SmtpControl& s, const mailtest::Certificate& c) {
             // Implicit TLS is asked for in capitals, and the authority is given as a real host
             // path.
             s.Security = "TLS";
             s.CaFile = c.certificate.string();
             login(s);
         },
         0, "", true, true},
        {"implicit TLS spoken to in clear", Mode::Implicit,
         [](SmtpControl& s, const mailtest::Certificate&) { s.TimeoutSeconds = 2; }, 10060,
         "slow relay, or a port that expects TLS at once", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mailtest::SmtpPeer& server = peer(c.server);
        // Servers are shared by cases, so deliveries are counted from this case's start.
        const size_t before = server.received().size();
        SmtpControl smtp;
        smtp.HostName = server.server();
        if (c.arrange) c.arrange(smtp, certificate);
        // Connect gives a false value on success; Send runs the exchange and returns the failure,
        // whose number is 0 when the message was delivered.
        ASSERT_FALSE(smtp.Connect());
        const platform::mail::Failure failure = smtp.Send(testMail());
        EXPECT_EQ(failure.number, c.number) << failure.description;
        EXPECT_NE(failure.description.find(c.reason), std::string::npos) << failure.description;
        const auto received = server.received();
        // Exactly one new message on success and none on any failure; the checks that follow read
        // that message.
        ASSERT_EQ(received.size(), before + (c.number == 0 ? 1 : 0));
        if (c.number != 0) continue;
        // tls, login and mail_from are fields the server writes into each saved message; login is
        // empty when no login took place.
        EXPECT_EQ(received.back()["tls"].toBool(), c.overTls);
        EXPECT_EQ(mailtest::text(received.back()["login"]), c.loggedIn ? mailtest::kAccount : "");
        EXPECT_EQ(mailtest::text(received.back()["mail_from"]), "relaytone@radio.example.test");
    }
}

// Encryption costs nothing where no password goes: with nothing set, any certificate is taken;
// once a login goes, a transport is chosen or an authority given, the certificate is checked.
class SmtpTrust : public support::SiteTest {};

TEST_F(SmtpTrust, ARelaysOwnCertificateIsCheckedOnlyWhereTheSiteAskedForTrust) {
    const mailtest::Certificate selfSigned = mailtest::selfSignedCertificate(drive.root() / "self");
    const mailtest::Certificate signed_ = mailtest::authoritySignedCertificate(drive.root() / "authority");
    struct Relay {
        const char* name;
        mailtest::PeerTls tls;
    };
    const Relay relays[] = {{"no STARTTLS", {Mode::None, {}}},
                            {"STARTTLS, self-signed", {Mode::StartTls, selfSigned}},
                            {"STARTTLS, signed by the authority", {Mode::StartTls, signed_}}};
    // The signed relay's authority file; the self-signed relay's certificate was not signed by it,
    // so giving it there gets that certificate refused.
    const std::string authority = signed_.authority.string();
    struct Settings {
        const char* name;
        std::function<void(SmtpControl&)> set;
    };
    const Settings settings[] = {
        {"empty", [](SmtpControl&) {}},
        {"authority file", [&](SmtpControl& s) { s.CaFile = authority; }},
        {"login with authority",
         [&](SmtpControl& s) {
             s.CaFile = authority;
             s.UserName = mailtest::kAccount;
             s.Password = mailtest::kPassword;
         }},
        {"transport starttls without authority", [](SmtpControl& s) { s.Security = "starttls"; }},
    };
    struct Expected {
        int32_t number;      // 0: delivered
        const char* reason;  // in the failure's description
        bool overTls;
    };
    const Expected delivered{0, "", false}, overTls{0, "", true};
    const Expected noStartTls{kNoStartTls, "the server offers no STARTTLS", false};
    const Expected selfSignedRefused{kCertificateRefused, "SSL certificate problem: self-signed certificate",
                                     false};
    const Expected unknownIssuer{kCertificateRefused, "SSL certificate problem: unable to get local issuer",
                                 false};
    // Rows follow relays, columns follow settings. With empty settings any certificate is taken,
    // the self-signed one over TLS too. An authority alone still lets a relay without STARTTLS
    // take the message in clear, while a login with it or a required transport fails there. Once
    // trust is asked for, the self-signed certificate is refused. table[2][3] fails because
    // requiring STARTTLS with no authority leaves the signed certificate's issuer unknown.
    const Expected table[3][4] = {
        {delivered, delivered, noStartTls, noStartTls},
        {overTls, selfSignedRefused, selfSignedRefused, selfSignedRefused},
        {overTls, overTls, overTls, unknownIssuer},
    };
    for (size_t r = 0; r < std::size(relays); ++r) {
        // A fresh server per relay in its own folder, reused by all four settings, hence the count
        // taken before each send.
        mailtest::SmtpPeer server(drive.root() / ("smtp" + std::to_string(r)), mailtest::kAccount,
                                  mailtest::kPassword, "", relays[r].tls);
        for (size_t k = 0; k < std::size(settings); ++k) {
            SCOPED_TRACE(std::string(relays[r].name) + ", settings " + settings[k].name);
            const Expected& e = table[r][k];
            const size_t before = server.received().size();
            SmtpControl smtp;
            smtp.HostName = server.server();
            settings[k].set(smtp);
            ASSERT_FALSE(smtp.Connect());
            const platform::mail::Failure failure = smtp.Send(testMail());
            EXPECT_EQ(failure.number, e.number) << failure.description;
            EXPECT_NE(failure.description.find(e.reason), std::string::npos) << failure.description;
            const auto received = server.received();
            ASSERT_EQ(received.size(), before + (e.number == 0 ? 1 : 0));
            if (e.number != 0) continue;
            EXPECT_EQ(received.back()["tls"].toBool(), e.overTls);
            // The login recorded is the settings' account, or empty where none was set.
            EXPECT_EQ(mailtest::text(received.back()["login"]), smtp.UserName);
        }
    }
}

}  // namespace
