// Frm_MainBis.EnvoiMail against a real SMTP server: recipients by kind, body, subject, the test
// mail's boxes, the failure lines and the guard against a call during a call.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QTimer>

#include "foundation/FileVersions.h"
#include "foundation/RunState.h"
#include "foundation/StatusMails.h"
#include "foundation/SystemQueries.h"
#include "platform/Dialogs.h"
#include "tests/engine/MailFixture.h"

namespace {

using mailtest::strings;
using mailtest::text;
using Strings = std::vector<std::string>;

// The two support addresses that test mails and technical mails add.
const std::string kSupport1 = "support@aerolune.invalid";
const std::string kSupport2 = "technique@aerolune.invalid";
// Added for the radio ids that the cases label as partner radios.
const std::string kPartner = "support@dorvane.invalid";

class EnvoiMail : public mailtest::MailTest {
protected:
    // The radio id and name are program-wide state; they are cleared before the base teardown so
    // the next test starts with no id and no name.
    void TearDown() override {
        PbIIdRadio = 0;
        PbSNomRadio[0].clear();
        MailTest::TearDown();
    }
};

TEST_F(EnvoiMail, RecipientsByKindOfMail) {
    // envelope is every SMTP recipient, while headerTo and headerCc are the header lists; in each
    // case the envelope is To followed by Cc.
    struct Case {
        const char* what;
        bool test, technical;
        int16_t radio;
        const char* to;
        Strings envelope, headerTo, headerCc;
    };
    // Read together: a test mail puts the operator's list in To and the support in Cc, or the
    // partner instead of the support for a partner radio. A technical mail that is not a test
    // ignores the list and puts the support in To. An alert keeps the list and adds the partner in
    // Cc. Blank entries and a lone separator drop out, so a test to ";" still reaches the support.
    const Case cases[] = {
        {"test mail, blank between separators",
         true,
         true,
         0,
         "a@example.test; ;b@example.test",
         {"a@example.test", "b@example.test", kSupport1, kSupport2},
         {"a@example.test", "b@example.test"},
         {kSupport1, kSupport2}},
        {"test mail of a partner radio",
         true,
         false,
         39,
         "a@example.test;",
         {"a@example.test", kPartner},
         {"a@example.test"},
         {kPartner}},
        {"test mail, a separator alone",
         true,
         false,
         0,
         ";",
         {kSupport1, kSupport2},
         {},
         {kSupport1, kSupport2}},
        {"technical mail ignores the list",
         false,
         true,
         39,
         "",
         {kSupport1, kSupport2},
         {kSupport1, kSupport2},
         {}},
        {"alert mail",
         false,
         false,
         0,
         "a@example.test;b@example.test",
         {"a@example.test", "b@example.test"},
         {"a@example.test", "b@example.test"},
         {}},
        {"alert mail of a partner radio",
         false,
         false,
         195,
         "a@example.test",
         {"a@example.test", kPartner},
         {"a@example.test"},
         {kPartner}},
    };
    // All six calls go to one server, and they are checked in sending order after the loop.
    for (const Case& c : cases) {
        PbIIdRadio = c.radio;
        engine().EnvoiMail(c.test, c.to, "Test d'envoi de mail.", "", c.technical);
    }
    const auto received = peer.received();
    ASSERT_EQ(received.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(strings(received[i]["rcpt_tos"]), c.envelope) << c.what;
        EXPECT_EQ(strings(received[i]["to"]), c.headerTo) << c.what;
        EXPECT_EQ(strings(received[i]["cc"]), c.headerCc) << c.what;
        EXPECT_EQ(text(received[i]["mail_from"]), "no-reply@aerolune.invalid") << c.what;
        EXPECT_EQ(text(received[i]["from_name"]), "Aerolune Relaytone") << c.what;
        // Every mail has the same sender and display name, and no account is configured, so the
        // server sees no login.
        EXPECT_EQ(text(received[i]["login"]), "") << c.what << ": no account, no AUTH";
    }
    // Each test mail ends with the box that says to look for it.
    const auto asked = platform::dialogs::asked();
    // Three of the six cases are test mails, and each of them ends with one box whose title is the
    // window caption.
    ASSERT_EQ(asked.size(), 3u);
    for (const auto& box : asked) {
        EXPECT_EQ(box.title, mainWindow.caption);
        EXPECT_EQ(box.text,
                  "Vérifiez dans votre boite mail si vous recevez bien ce mail de test.\r\n\r\n"
                  "Pensez à vérifier dans vos spams.");
    }
    // Nothing failed, so no error line was logged.
    EXPECT_EQ(logCount("Err:"), 0);
}

TEST_F(EnvoiMail, BodyReportsTheRadioAndBreaksTheMessageAtEachBar) {
    // The id is set but not the name, so the first body line names the radio by its id.
    PbIIdRadio = 57;
    engine().EnvoiMail(false, "ops@example.test", "Premier|Second", "Sujet choisi", false);
    PbSNomRadio[0] = "Radio Test";
    mainWindow.caption = "AEROLUNE: Relaytone";
    engine().EnvoiMail(false, "ops@example.test", "Alerte", "  ", false);

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 2u);
    // Fourteen lines. The memory figure changes from run to run, so that line is checked by shape
    // and then masked before the comparison.
    auto lines = bodyLines(received[0]);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_TRUE(lines[3].starts_with("Mémoire: ") && lines[3].ends_with(" Mo")) << lines[3];
    lines[3] = "memory";
    // Each '|' in the message starts a new body line: "Premier|Second" ends as two lines.
    const Strings expected = {
        "Radio: Id: 57",
        "Poste: " + Lib_Systeme::ComputerName(),
        "OS: " + Lib_Systeme::GetOSDisplayString(),
        "memory",
        "",
        "Date du poste: 31/01/2024 01:20:00",
        "Poste démarré depuis: 2 J 3 H 14 Min 5 Sec",
        "Application démarrée depuis: 1 H 0 Min 0 Sec",
        "",
        "Application: C:\\App\\engine_tests.exe",
        "Version: " + Lib_Systeme::VersionApplication(),
        "",
        "Message: Premier",
        "Second",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(text(received[0]["subject"]), "Sujet choisi");

    // Once a name is set it replaces the id in the body, and a subject of blanks gets a default
    // subject.
    EXPECT_EQ(bodyLines(received[1]).front(), "Radio: Radio Test");
    EXPECT_EQ(text(received[1]["subject"]), "Relaytone");
}

TEST_F(EnvoiMail, AnAlertWithoutRecipientsDoesNothingAtAll) {
    // A list of blanks for an alert, and an empty list for a test mail, send nothing, open no box
    // and log nothing about mail. Compare the test to ";" above, which still reached the support.
    engine().EnvoiMail(false, "   ", "Alerte", "", false);
    engine().EnvoiMail(true, "", "Test d'envoi de mail.", "", false);
    EXPECT_TRUE(peer.received().empty());
    EXPECT_TRUE(platform::dialogs::asked().empty());
    EXPECT_EQ(logCount("Mail"), 0);
}

TEST_F(EnvoiMail, FailuresAreReportedAndLoggedWithoutRetry) {
    struct Case {
        const char* what;
        bool test;
        const char* to;
        bool stopServer;
        const char* report;  // the error reporter's framed text
    };
    // Each failure is logged in the error reporter's framing with its code: a single refused
    // recipient, a list that leaves no recipient, and a stopped server.
    const Case cases[] = {
        {"refused recipient", false, "refuse@example.test", false,
         "Err: 550 (Every recipient refused: refuse@example.test: 550 5.1.1 Recipient refused: "},
        {"list of one separator", false, ";", false, "Err: 503 (No recipient)"},
        {"server unreachable", false, "ops@example.test", true, "Err: 10061 (Failed to connect"},
    };
    for (const Case& c : cases) {
        // Only the last case stops the server, because it stays stopped for the rest of the test.
        if (c.stopServer) peer.stop();
        engine().EnvoiMail(c.test, c.to, "Alerte", "", false);
        EXPECT_EQ(logCount(c.report), 1) << c.what;
    }
    // One "Not sended" line per call and no second attempt: nothing reaches the server, and no box
    // opens because none of these is a test mail.
    EXPECT_EQ(logCount(":Err: Mail: Not sended"), int(std::size(cases)));
    EXPECT_TRUE(peer.received().empty());
    EXPECT_TRUE(platform::dialogs::asked().empty());
    EXPECT_EQ(logCount("Sub: Frm_MainBis:EnvoiMail"), 0) << "no connection was ever missing";
}

TEST_F(EnvoiMail, ARefusedRecipientCostsAnAlertOnlyThatRecipientAndIsNamedOnce) {
    // The refused address is skipped and the other one still gets the alert. The refusal is logged
    // once, with the relay's answer and the sub name, and partial delivery does not count as a
    // failure.
    engine().EnvoiMail(false, "refuse-old@example.test;ops1@example.test", "Alerte", "", false);

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(strings(received[0]["rcpt_tos"]), Strings{"ops1@example.test"});
    EXPECT_TRUE(platform::dialogs::asked().empty());
    const auto refused = logLines("Err: Mail: Recipients refused: ");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(
        refused[0].ends_with("Recipients refused: refuse-old@example.test: 550 5.1.1 Recipient refused: "
                             "refuse-old@example.test |Sub: Frm_MainBis:EnvoiMail"))
        << refused[0];
    EXPECT_EQ(logCount("Not sended"), 0);
}

// The test is there to tell whether the operator's addresses work: the others and the support
// still get the mail, but the box says it failed and names each refused address as the
// operator wrote it, with the relay's answer.
TEST_F(EnvoiMail, TheTestMailFailsWhenAnAddressOfTheOperatorsListIsRefused) {
    const struct {
        const char* to;
        Strings delivered;
        const char* refusedLines;
    } cases[] = {
        // The relay sees the domain in its ASCII form, and refuses the local part in strict ASCII.
        {"régie@radio-été.fr;ops1@example.test",
         {"ops1@example.test", kSupport1, kSupport2},
         "régie@radio-été.fr: 500 Error: strict ASCII mode\r\n"},
        {"ops1@example.test; refuse-typo@example.test ;ops2@example.test;refuse-old@example.test",
         {"ops1@example.test", "ops2@example.test", kSupport1, kSupport2},
         "refuse-typo@example.test: 550 5.1.1 Recipient refused: refuse-typo@example.test\r\n"
         "refuse-old@example.test: 550 5.1.1 Recipient refused: refuse-old@example.test\r\n"},
        {"refuse-all@example.test",
         {kSupport1, kSupport2},
         "refuse-all@example.test: 550 5.1.1 Recipient refused: refuse-all@example.test\r\n"},
        // A blank inside an address, or a "," in place of ";": refused before the relay.
        {"ops1@example.test; ops 2@example.test ;ops3@example.test, ops4@example.test",
         {"ops1@example.test", kSupport1, kSupport2},
         "ops 2@example.test: Invalid address, not offered to the server\r\n"
         "ops3@example.test, ops4@example.test: Invalid address, not offered to the server\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        // A fresh relay per case, in its own folder named by the case's index, so received holds
        // only this case's mail; the server variable points the program at it.
        mailtest::SmtpPeer relay(drive.root() / std::to_string(&c - cases), mailtest::kAccount,
                                 mailtest::kPassword);
        ::setenv("AL3_SMTP_SERVER", relay.server().c_str(), 1);
        // The boxes are reset for each case, so asked holds only this case's single box.
        platform::dialogs::reset();
        engine().EnvoiMail(true, c.to, "Test d'envoi de mail.", "", true);

        const auto received = relay.received();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(strings(received[0]["rcpt_tos"]), c.delivered);
        const auto asked = platform::dialogs::asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, std::string("Un problème est survenu lors de l'envoi du mail.\r\n\r\n"
                                             "Adresses refusées:\r\n") +
                                     c.refusedLines + "\r\nVérifiez votre paramétrage.");
    }
    EXPECT_EQ(logCount("Not sended"), 0);
    // The log also gets one refusal line per case; in the last one the two refused entries are
    // joined with a comma.
    const auto logged = logLines("Err: Mail: Recipients refused: ");
    ASSERT_EQ(logged.size(), std::size(cases));
    EXPECT_NE(logged.back().find("ops 2@example.test: Invalid address, not offered to the server, "
                                 "ops3@example.test, ops4@example.test: Invalid address"),
              std::string::npos)
        << logged.back();
}

TEST_F(EnvoiMail, AMessageRefusedAfterItsDataIsAFailureOfEveryKind) {
    // This relay accepts the recipients and then refuses the message itself at DATA.
    mailtest::SmtpPeer filtering(drive.root() / "filtering", mailtest::kAccount, mailtest::kPassword,
                                 "DATA:refuse");
    ::setenv("AL3_SMTP_SERVER", filtering.server().c_str(), 1);
    engine().EnvoiMail(true, "ops@example.test", "Test d'envoi de mail.", "", true);
    engine().EnvoiMail(false, "ops@example.test", "Alerte", "", false);

    // Both calls fail the same way. Only the test mail opens a box and only the alert logs "Not
    // sended", the same split that the connection-failure tests show.
    const auto asked = platform::dialogs::asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text,
              "Un problème est survenu lors de l'envoi du mail.\r\n\r\nVérifiez votre paramétrage.");
    EXPECT_EQ(logCount("Err: 554 (Message refused: 554 5.7.1 Refused at DATA by the test's filter)"), 2);
    EXPECT_EQ(logCount(":Err: Mail: Not sended"), 1);
    EXPECT_TRUE(filtering.received().empty());
}

TEST_F(EnvoiMail, TheSitesRelayWithItsOwnAuthorityTakesTheLoginOverStartTls) {
    // The relay offers STARTTLS with a certificate that signs itself.
    const mailtest::Certificate certificate = mailtest::selfSignedCertificate(drive.root() / "certs");
    mailtest::SmtpPeer relay(drive.root() / "relay", mailtest::kAccount, mailtest::kPassword, "",
                             {mailtest::PeerTls::StartTls, certificate});
    ::setenv("AL3_SMTP_SERVER", relay.server().c_str(), 1);
    ::setenv("AL3_SMTP_ACCOUNT", mailtest::kAccount.c_str(), 1);
    ::setenv("AL3_SMTP_PASSWORD", mailtest::kPassword.c_str(), 1);
    engine().EnvoiMail(true, "ops@example.test", "Test d'envoi de mail.", "", true);  // no authority yet
    ::setenv("AL3_SMTP_CAFILE", "C:\\certs\\server.pem", 1);
    // Only this call, with the authority file named, is delivered, over TLS and with the login.
    engine().EnvoiMail(true, "ops@example.test", "Test d'envoi de mail.", "", true);
    ::setenv("AL3_SMTP_PASSWORD", "Wr0ng-s3cret", 1);
    // With the wrong password the login is refused with 535, and because this is an alert it opens
    // no box.
    engine().EnvoiMail(false, "ops@example.test", "Alerte", "", false);

    const auto received = relay.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0]["tls"].toBool());
    EXPECT_EQ(text(received[0]["login"]), mailtest::kAccount);
    const auto asked = platform::dialogs::asked();
    // The first box reports the failed certificate check and the second confirms the delivered
    // test mail.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].text.starts_with("Un problème est survenu")) << asked[0].text;
    EXPECT_TRUE(asked[1].text.starts_with("Vérifiez dans votre boite mail")) << asked[1].text;
    EXPECT_EQ(logCount("SSL certificate problem: self-signed certificate"), 1);
    EXPECT_EQ(logCount("Err: 535 ("), 1);
    // Neither the right password nor the wrong one appears anywhere in the log.
    EXPECT_EQ(logCount(mailtest::kPassword), 0);
    EXPECT_EQ(logCount("Wr0ng-s3cret"), 0);
}

TEST_F(EnvoiMail, AFailedTestMailSaysSoInABoxInsteadOfTheLog) {
    // With the server stopped, a test mail reports in a box and logs the error code, but not the
    // "Not sended" line that alerts write.
    peer.stop();
    engine().EnvoiMail(true, "ops@example.test", "Test d'envoi de mail.", "", true);
    const auto asked = platform::dialogs::asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, mainWindow.caption);
    EXPECT_EQ(asked[0].text,
              "Un problème est survenu lors de l'envoi du mail.\r\n\r\nVérifiez votre paramétrage.");
    EXPECT_EQ(logCount("Err: 10061 ("), 1);
    EXPECT_EQ(logCount("Err: Mail: Not sended"), 0);
}

TEST_F(EnvoiMail, WithoutAServerTheSendAfterTheFailedConnectOnlyLogsItsLine) {
    ::unsetenv("AL3_SMTP_SERVER");  // the maker's placeholder server, never looked up
    // The failed lookup is logged, then the send still runs and logs at step 2 that the connection
    // is not active, and "Not sended" is logged once.
    engine().EnvoiMail(false, "ops@example.test", "Alerte", "", false);
    EXPECT_EQ(logCount("Err: 11001 (Host not found: smtp.aerolune.invalid)"), 1);
    EXPECT_EQ(
        logCount(":Err: -2147418113: Connection to the server not active |Sub: Frm_MainBis:EnvoiMail:2"), 1);
    EXPECT_EQ(logCount(":Err: Mail: Not sended"), 1);
    EXPECT_TRUE(peer.received().empty());
}

TEST_F(EnvoiMail, ACallDuringASendReturnsAtOnceAndTheNextCallGoesOut) {
    bool nestedReturned = false;
    const QObject context;
    // Fires while the first send lets events run, so this call happens during that send; it has to
    // return without sending anything.
    QTimer::singleShot(0, &context, [&] {
        engine().EnvoiMail(false, "nested@example.test", "Pendant l'envoi", "", false);
        nestedReturned = true;
    });
    engine().EnvoiMail(false, "first@example.test", "Premier", "", false);
    EXPECT_TRUE(nestedReturned);
    // Once the first send has finished, the next call goes out normally.
    engine().EnvoiMail(false, "next@example.test", "Suivant", "", false);

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(strings(received[0]["rcpt_tos"]), Strings{"first@example.test"});
    EXPECT_EQ(strings(received[1]["rcpt_tos"]), Strings{"next@example.test"});
}

}  // namespace
