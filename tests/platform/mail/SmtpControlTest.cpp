// The SMTP and message controls against a real server: what arrives, and each failure's reason.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <QJsonArray>

#include "platform/mail/Smtp.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/support/TempSite.h"

namespace {

using platform::mail::Message;
using platform::mail::SmtpControl;

class SmtpControlTest : public support::SiteTest {
protected:
    // As a site with no login sets it.
    SmtpControl control(const std::string& server) {
        // No user name, password or security is set.
        SmtpControl smtp;
        smtp.HostName = server;
        return smtp;
    }
    Message message() {
        Message m;
        // A fixed date keeps the Date header the same on every run.
        m.date = platform::timeOf({.year = 2024, .month = 1, .day = 31, .hour = 1, .minute = 20});
        m.subject = "Relaytone lancé";
        m.body = "Ligne une\r\nLigne deux";
        m.from = {"Aerolune", "no-reply@example.test"};
        m.to = {{"ops@example.test", "ops@example.test"}};
        return m;
    }
    // The peer keeps what it receives under the site's smtp folder; received() gives one JSON
    // object per message.
    mailtest::SmtpPeer peer{drive.root() / "smtp"};
};

TEST_F(SmtpControlTest, DeliversHeadersBodyAndAttachmentAsAMailReaderSeesThem) {
    // The log holds a Latin-1 byte (0xE9) that is not valid UTF-8 and a line starting with '.',
    // and both must arrive unchanged.
    const std::string log = "Ligne \xE9t\xE9 du journal\r\n.commence par un point\r\n";
    std::filesystem::create_directories(drive.root() / "Logs");
    std::ofstream(drive.root() / "Logs" / "Relaytone_20240131_01.Log", std::ios::binary) << log;
    Message m = message();
    m.subject = "Relaytone arrêté — un sujet assez long pour être replié sur deux lignes d'en-tête";
    m.from = {"Aerolune Mises à jour", "no-reply@example.test"};
    // The blanks around the second address are expected to be trimmed in the envelope and the
    // header.
    m.to = {{"ops@example.test", "ops@example.test"}, {" b@example.test ", " b@example.test "}};
    m.cc = {{"Support \"Nord\"", "support@example.test"}};
    const std::string longLine(120, 'x');
    // A leading dot, a 120-character line and trailing blanks must survive; the peer reports line
    // ends as "\n".
    m.body = "Mémoire: 42 Mo\r\n.point en tête\r\n" + longLine + "\r\nfin  ";
    m.attachment = "C:\\Logs\\Relaytone_20240131_01.Log";

    SmtpControl smtp = control(peer.server());
    smtp.UserName = mailtest::kAccount;
    smtp.Password = mailtest::kPassword;
    smtp.Security = "none";  // the site chose a login in clear
    int waits = 0;
    // Counts the calls made while sending; returning true lets the send go on.
    smtp.KeepWaiting = [&] {
        ++waits;
        return true;
    };
    ASSERT_FALSE(smtp.Connect());
    const platform::mail::Failure failure = smtp.Send(m);
    ASSERT_FALSE(failure) << failure.number << " " << failure.description;
    smtp.Disconnect();

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    const QJsonObject& r = received[0];
    EXPECT_EQ(mailtest::text(r["mail_from"]), "no-reply@example.test");
    // Envelope recipients are To then Cc, in the message's order.
    EXPECT_EQ(mailtest::strings(r["rcpt_tos"]),
              (std::vector<std::string>{"ops@example.test", "b@example.test", "support@example.test"}));
    EXPECT_EQ(mailtest::text(r["login"]), mailtest::kAccount);
    EXPECT_FALSE(r["tls"].toBool());
    EXPECT_EQ(mailtest::text(r["subject"]), m.subject);
    EXPECT_EQ(mailtest::text(r["from_name"]), "Aerolune Mises à jour");
    EXPECT_EQ(mailtest::strings(r["to"]), (std::vector<std::string>{"ops@example.test", "b@example.test"}));
    EXPECT_EQ(mailtest::strings(r["cc"]), (std::vector<std::string>{"support@example.test"}));
    EXPECT_EQ(mailtest::text(r["body"]), "Mémoire: 42 Mo\n.point en tête\n" + longLine + "\nfin  ");
    const QJsonArray attachments = r["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(mailtest::text(attachments[0].toObject()["filename"]), "Relaytone_20240131_01.Log");
    EXPECT_EQ(mailtest::bytes(attachments[0].toObject()), log);
    EXPECT_GT(waits, 0);
}

TEST_F(SmtpControlTest, LineBreaksInASubjectOrNameNeverBecomeHeaders) {
    Message m = message();
    // CRLF in the subject and name must not add a Bcc recipient or any new header.
    m.subject = "Alerte\r\nBcc: evil@example.test";
    m.from.name = "Relaytone\r\nX-Injected: 1";
    SmtpControl smtp = control(peer.server());
    smtp.Connect();
    ASSERT_FALSE(smtp.Send(m));
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(mailtest::strings(received[0]["rcpt_tos"]), (std::vector<std::string>{"ops@example.test"}));
    for (const std::string& header : mailtest::strings(received[0]["headers"])) {
        EXPECT_NE(header, "Bcc");
        EXPECT_NE(header, "X-Injected");
    }
}

TEST_F(SmtpControlTest, EachFailureComesBackWithItsNumberAndReasonAndNothingIsDelivered) {
    struct Case {
        const char* what;
        std::function<void(SmtpControl&, Message&)> arrange;
        int32_t number;
        const char* reason;
    };
    const std::string closed = "127.0.0.1:" + std::to_string(mailtest::closedPort());
    const Case cases[] = {
        {"server unreachable", [&](SmtpControl& s, Message&) { s.HostName = closed; }, 10061,
         "Failed to connect to 127.0.0.1"},
        {"every recipient refused",
         [](SmtpControl&, Message& m) {
             m.to = {{"refuse1@example.test", "refuse1@example.test"}};
             m.cc = {{"refuse2@example.test", "refuse2@example.test"}};
         },
         550,
         "Every recipient refused: refuse1@example.test: 550 5.1.1 Recipient refused: refuse1@example.test, "
         "refuse2@example.test: 550 5.1.1 Recipient refused: refuse2@example.test"},
        {"login refused",
         [](SmtpControl& s, Message&) {
             s.UserName = mailtest::kAccount;
             s.Password = "wrong";
             s.Security = "none";
         },
         535, "Authentication credentials invalid"},
        {"a login where the server offers no TLS",
         [](SmtpControl& s, Message&) {
             s.UserName = mailtest::kAccount;
             s.Password = mailtest::kPassword;
         },
         platform::mail::kTransferFailed + 64, "the server offers no STARTTLS"},
        {"unknown transport", [](SmtpControl& s, Message&) { s.Security = "ssl"; }, 380,
         "Unknown mail transport \"ssl\""},
        {"reserved name", [](SmtpControl& s, Message&) { s.HostName = "smtp.example.invalid"; }, 11001,
         "Host not found: smtp.example.invalid"},
        {"no server", [](SmtpControl& s, Message&) { s.HostName = " "; }, 11001, "No SMTP server set"},
        {"no recipient", [](SmtpControl&, Message& m) { m.to.clear(); }, 503, "No recipient"},
        {"only an address with a line break",
         [](SmtpControl&, Message& m) {
             m.to = {{"x", "a@example.test\r\nRCPT TO:<b@example.test>"}};
         },
         501, "Every recipient refused: a@example.test\r\nRCPT TO:<b@example.test>: Invalid address"},
        {"sender with a blank inside",
         [](SmtpControl&, Message& m) { m.from.address = "no reply@example.test"; }, 501,
         "Invalid sender address: no reply@example.test"},
        {"attachment missing", [](SmtpControl&, Message& m) { m.attachment = "C:\\Logs\\none.Log"; }, 53,
         "Attachment not found: C:\\Logs\\none.Log"},
    };
    // Each case gets a new control and message; the failure comes from Connect, else from Send.
    for (const Case& c : cases) {
        SmtpControl smtp = control(peer.server());
        Message m = message();
        c.arrange(smtp, m);
        platform::mail::Failure failure = smtp.Connect();
        if (!failure) failure = smtp.Send(m);
        EXPECT_EQ(failure.number, c.number) << c.what << ": " << failure.description;
        EXPECT_NE(failure.description.find(c.reason), std::string::npos)
            << c.what << ": " << failure.description;
    }
    // No case delivered a message.
    EXPECT_TRUE(peer.received().empty());
}

// Refused by the server, or before it for an address with a blank inside or two joined by ","
// in place of ";": each costs only itself, and is named in the message's order.
TEST_F(SmtpControlTest, ARefusedRecipientCostsOnlyThatRecipient) {
    Message m = message();
    // Recipients are counted across To then Cc: ops1 0, refuse-typo 1, "ops 3" 2, ops2 3, the
    // comma-joined Cc 4, support 5, hence the refused indexes 1, 2 and 4.
    m.to = {{"ops1@example.test", "ops1@example.test"},
            {"refuse-typo@example.test", "refuse-typo@example.test"},
            {"ops 3@example.test", "ops 3@example.test"},
            {"ops2@example.test", "ops2@example.test"}};
    // A Cc holding two addresses joined by "," is refused before the server sees it.
    m.cc = {{"Support", " a@example.test, b@example.test "}, {"Support", "support@example.test"}};
    SmtpControl smtp = control(peer.server());
    ASSERT_FALSE(smtp.Connect());
    const platform::mail::Failure failure = smtp.Send(m);
    EXPECT_FALSE(failure) << failure.number << " " << failure.description;
    ASSERT_EQ(smtp.Refused().size(), 3u);
    EXPECT_EQ(smtp.Refused()[0].address, "refuse-typo@example.test");
    EXPECT_EQ(smtp.Refused()[0].reply, "550 5.1.1 Recipient refused: refuse-typo@example.test");
    EXPECT_EQ(smtp.Refused()[0].recipient, 1u);
    EXPECT_EQ(smtp.Refused()[1].address, "ops 3@example.test");
    EXPECT_EQ(smtp.Refused()[1].recipient, 2u);
    EXPECT_EQ(smtp.Refused()[2].address, "a@example.test, b@example.test");
    EXPECT_EQ(smtp.Refused()[2].recipient, 4u);
    EXPECT_NE(smtp.Refused()[2].reply.find("Invalid address"), std::string::npos);

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    // Only the accepted addresses reach the envelope.
    EXPECT_EQ(mailtest::strings(received[0]["rcpt_tos"]),
              (std::vector<std::string>{"ops1@example.test", "ops2@example.test", "support@example.test"}));
    // The header still names everyone the sender meant whose address can be written.
    EXPECT_EQ(
        mailtest::strings(received[0]["to"]),
        (std::vector<std::string>{"ops1@example.test", "refuse-typo@example.test", "ops2@example.test"}));
    // The comma-joined address is left out of the Cc header as well.
    EXPECT_EQ(mailtest::strings(received[0]["cc"]), (std::vector<std::string>{"support@example.test"}));
}

TEST_F(SmtpControlTest, EhloGivesTheSitesNameOrOneARelayCanCheck) {
    SmtpControl smtp = control(peer.server());
    // Both sends use one connection, with HeloName cleared between them.
    smtp.HeloName = "studio-b.radio.example.test";
    smtp.Connect();
    ASSERT_FALSE(smtp.Send(message()));
    smtp.HeloName.clear();
    ASSERT_FALSE(smtp.Send(message()));

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(mailtest::text(received[0]["helo"]), "studio-b.radio.example.test");
    // The machine's name with its domain, or its address as a literal when it has none.
    const std::string own = mailtest::text(received[1]["helo"]);
    EXPECT_TRUE(own == "[127.0.0.1]" || (own.find('.') != std::string::npos && own.front() != '[')) << own;
}

TEST_F(SmtpControlTest, SendWithoutAnOpenConnectionIsRefused) {
    SmtpControl smtp = control(peer.server());
    const platform::mail::Failure failure = smtp.Send(message());
    // The same number before any Connect and after Disconnect.
    EXPECT_EQ(failure.number, int32_t(0x8000FFFFu));
    EXPECT_EQ(failure.description, "Connection to the server not active");
    smtp.Connect();
    smtp.Disconnect();
    EXPECT_EQ(smtp.Send(message()).number, int32_t(0x8000FFFFu));
    EXPECT_TRUE(peer.received().empty());
}

}  // namespace
