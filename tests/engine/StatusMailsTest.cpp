// Lib_Email's notice mails through the engine window's controls to a real SMTP server.
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QTimer>

#include "foundation/ErrorReporter.h"
#include "foundation/FileVersions.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "foundation/StatusMails.h"
#include "foundation/SystemQueries.h"
#include "tests/engine/MailFixture.h"
#include "tests/support/WindowsFiles.h"

namespace {

using Lib_Email::EnvoiDuMail;
using mailtest::strings;
using mailtest::text;

// Fixture for the notice-mail tests; send() fills in the defaults, so each test passes only what
// it checks and then reads back what the SMTP peer received.
class StatusMails : public mailtest::MailTest {
protected:
    // The defaults give a plain notice: no log attached, and the maj, company and tracer flags at
    // false, true and false.
    void send(const std::string& to, const std::string& message = "Relaytone lancé", bool attachLog = false,
              bool maj = false, bool company = true, bool tracer = false) {
        // The arguments go in by position, so to, message, attachLog, maj, company and tracer land
        // second, third, fifth, sixth, seventh and eighth, and 0 fills the first and fourth.
        EnvoiDuMail(0, to, message, 0, attachLog, maj, company, tracer);
    }
};

TEST_F(StatusMails, NoticeCarriesTheSystemReportFromTheNoReplySender) {
    // The semicolon splits the list, so the server sees two RCPT TO entries in the order written.
    send("ops@example.test;second@example.test");

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    const QJsonObject& mail = received[0];
    EXPECT_EQ(text(mail["login"]), "");  // the server offers AUTH; the site gave no account
    EXPECT_EQ(text(mail["mail_from"]), "no-reply@aerolune.invalid");
    EXPECT_EQ(text(mail["from_name"]), "Aerolune");
    EXPECT_EQ(strings(mail["rcpt_tos"]),
              (std::vector<std::string>{"ops@example.test", "second@example.test"}));
    EXPECT_EQ(text(mail["subject"]), "Relaytone - Radio Test");
    EXPECT_TRUE(mail["attachments"].toArray().isEmpty());

    auto lines = bodyLines(mail);
    // The report always has 13 lines; the memory line differs from host to host, so it is checked
    // on its own and then overwritten before the whole-vector compare.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_TRUE(lines[2].starts_with("Mémoire: ") && lines[2].ends_with(" Mo")) << lines[2];
    lines[2] = "memory";
    // The order is machine, OS and memory, a "-" separator, then clock and uptimes with one blank
    // line between machine and application uptime, a separator, then path and version, a
    // separator, and last the message.
    const std::vector<std::string> expected = {
        "Poste: " + Lib_Systeme::ComputerName(),
        "OS: " + Lib_Systeme::GetOSDisplayString(),
        "memory",
        "-",
        "Date du poste: 31/01/2024 01:20:00",
        "Poste démarré depuis: 2 J 3 H 14 Min 5 Sec (28/01/2024 22:05:55)",
        "",
        "Application démarrée depuis: 1 H 0 Min 0 Sec (31/01/2024 00:20:00)",
        "-",
        "Application: C:\\App\\engine_tests.exe",
        "Version: " + Lib_Systeme::VersionApplication(),
        "-",
        "Message: Relaytone lancé",
    };
    // The whole vector is compared, so an extra, missing or reordered line fails the test, not
    // just a wrong value.
    EXPECT_EQ(lines, expected);
}

// An operator or a time server sets the wall clock back: the uptimes keep the time that ran.
TEST_F(StatusMails, AWallClockSetBackLeavesBothUptimesAsTheyRan) {
    // Only the wall clock moves back by 90 minutes. The date line and the machine's start time are
    // both 90 minutes earlier, because the start is shown as wall time minus the unchanged uptime.
    // The application's start keeps the time it recorded.
    platform::clock::stepWall(-std::chrono::minutes(90));
    send("ops@example.test");
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    const auto lines = bodyLines(received[0]);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[4], "Date du poste: 30/01/2024 23:50:00");
    EXPECT_EQ(lines[5], "Poste démarré depuis: 2 J 3 H 14 Min 5 Sec (28/01/2024 20:35:55)");
    EXPECT_EQ(lines[7], "Application démarrée depuis: 1 H 0 Min 0 Sec (31/01/2024 00:20:00)");
}

TEST_F(StatusMails, RecipientListsAndSenderNames) {
    struct Case {
        const char* to;
        bool maj, company;
        std::vector<std::string> recipients;
        const char* sender;
    };
    // Trailing, empty and blank entries are dropped and spaces trimmed. The sender name follows
    // maj and company: company true with maj false gives the bare name, maj true with company
    // false the updates name, and both false the program's name.
    const Case cases[] = {
        {"a@example.test;b@example.test", false, true, {"a@example.test", "b@example.test"}, "Aerolune"},
        {"a@example.test;b@example.test;", false, true, {"a@example.test", "b@example.test"}, "Aerolune"},
        {"a@example.test;;b@example.test",
         true,
         false,
         {"a@example.test", "b@example.test"},
         "Aerolune Mises à jour"},
        {"a@example.test; ;b@example.test ",
         false,
         false,
         {"a@example.test", "b@example.test"},
         "Aerolune Relaytone"},
    };
    // All cases are sent before anything is read, so received[i] pairs with cases[i] by order
    // alone.
    for (const Case& c : cases) send(c.to, "Relaytone actif", false, c.maj, c.company);
    const auto received = peer.received();
    ASSERT_EQ(received.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(strings(received[i]["rcpt_tos"]), cases[i].recipients) << cases[i].to;
        EXPECT_EQ(text(received[i]["from_name"]), cases[i].sender) << cases[i].to;
    }
}

TEST_F(StatusMails, DailyLogGoesAsAnHourlyCopyWhenThereIsOne) {
    // The line holds non-ASCII bytes and a CRLF, so the compare at the attachment proves the copy
    // goes byte for byte, without re-encoding.
    const std::string log = "01:19:59:000 :   :   0:Ligne du journal \xE9t\xE9\r\n";
    std::filesystem::create_directories(drive.root() / "Logs");
    std::ofstream(drive.root() / "Logs" / "20240131.Log", std::ios::binary) << log;

    send(mailconfig::kSupportAddress, "Relaytone envoi du Log", true);
    // The day's log is removed between the two sends, so the second mail shows the case where no
    // log exists.
    std::filesystem::remove(drive.root() / "Logs" / "20240131.Log");
    send(mailconfig::kSupportAddress, "Relaytone envoi du Log", true);

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 2u);
    const QJsonArray attached = received[0]["attachments"].toArray();
    ASSERT_EQ(attached.size(), 1);
    // The attachment is not the day's log itself but a copy whose name adds the hour of the
    // fixture's clock.
    EXPECT_EQ(text(attached[0].toObject()["filename"]), "Relaytone_20240131_01.Log");
    EXPECT_EQ(mailtest::bytes(attached[0].toObject()), log);
    // The copy stays on disk after the mail has gone.
    EXPECT_TRUE(std::filesystem::exists(drive.root() / "Logs" / "Relaytone_20240131_01.Log"));
    EXPECT_EQ(bodyLines(received[0]).back(), "Message: Relaytone envoi du Log");

    // Without today's log the mail still goes, with its report only.
    EXPECT_TRUE(received[1]["attachments"].toArray().isEmpty());
    EXPECT_EQ(bodyLines(received[1]).back(), "Message: Relaytone envoi du Log");
}

// A day's log can be big: while it is copied for the mail, the events (time replies among
// them) keep running.
TEST_F(StatusMails, TheLogIsCopiedWhileTheEventsRun) {
    std::filesystem::create_directories(drive.root() / "Logs");
    std::ofstream(drive.root() / "Logs" / "20240131.Log", std::ios::binary) << "line\r\n";
    // The promise is set only by the zero-delay timer, which fires only when the event loop gets a
    // turn.
    std::promise<void> eventRan;
    std::future<void> heard = eventRan.get_future();
    // The timer is tied to this local object, so it can never fire after the test's locals are
    // gone.
    QObject context;
    QTimer::singleShot(0, &context, [&] { eventRan.set_value(); });
    bool ranDuringTheCopy = false;
    // The seam runs this wait inside the next file copy; it turns ready within 10 seconds only if
    // events are processed while the copy is still going.
    Lib_Systeme::seams::holdNextCopy(
        [&] { ranDuringTheCopy = heard.wait_for(std::chrono::seconds(10)) == std::future_status::ready; });

    send(mailconfig::kSupportAddress, "Relaytone envoi du Log", true);
    EXPECT_TRUE(ranDuringTheCopy);
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["attachments"].toArray().size(), 1);
}

// Whatever sits at the day's log name, only the program's own log is copied and mailed: a link
// to a private file, another account's file or a second name of one goes nowhere.
TEST_F(StatusMails, OnlyTheProgramsOwnLogIsCopiedAndMailed) {
    namespace fs = std::filesystem;
    const fs::path logs = drive.root() / "Logs", day = logs / "20240131.Log",
                   copy = logs / "Relaytone_20240131_01.Log";
    // The private file has mode 0600 and lives outside Logs; none of its text may reach a mail.
    const fs::path secret = drive.root() / "Private" / "victim.log";
    fs::create_directories(secret.parent_path());
    std::ofstream(secret, std::ios::binary) << "PRIVATE TEXT\r\n";
    ::chmod(secret.c_str(), 0600);
    const struct {
        const char* name;
        std::function<bool()> plant;
    } planted[] = {
        {"a link to a private file", [&] { return fs::create_symlink(secret, day), true; }},
        {"a second name of a private file", [&] { return ::link(secret.c_str(), day.c_str()) == 0; }},
        {"another account's file",
         [&] {
             std::ofstream(day, std::ios::binary) << "PRIVATE TEXT\r\n";
             // Giving the file to another owner needs root; without root plant() returns false and
             // the case is reported as skipped.
             return ::geteuid() == 0 && ::chown(day.c_str(), 4242, 4242) == 0;
         }},
    };
    fs::create_directories(logs);
    for (const auto& entry : planted) {
        SCOPED_TRACE(entry.name);
        // Both names are removed before each case; removing a missing path just returns false, so
        // the first pass needs no guard.
        fs::remove(day);
        fs::remove(copy);
        if (!entry.plant()) {
            std::cout << "[ SKIPPED  ] " << entry.name << ": needs root\n";
            continue;
        }
        // The peer keeps every mail across cases, so each case checks that exactly one more
        // arrived.
        const size_t before = peer.received().size();
        send(mailconfig::kSupportAddress, "Relaytone envoi du Log", true);
        const auto received = peer.received();
        ASSERT_EQ(received.size(), before + 1);
        // The mail still goes, but with no attachment.
        EXPECT_TRUE(received.back()["attachments"].toArray().isEmpty());
        // symlink_status also catches a dangling link left at the copy's name, which exists() on
        // the target would miss.
        EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
    }

    // The program's own log, however private its mode, gives a copy of the program's own mode.
    fs::remove(day);
    std::ofstream(day, std::ios::binary) << "own line\r\n";
    ::chmod(day.c_str(), 0600);
    send(mailconfig::kSupportAddress, "Relaytone envoi du Log", true);
    const QJsonArray attached = peer.received().back()["attachments"].toArray();
    ASSERT_EQ(attached.size(), 1);
    EXPECT_EQ(mailtest::bytes(attached[0].toObject()), "own line\r\n");
    // Setting the umask is the only way to read it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The copy gets a fresh file's mode, not the source's 0600: with umask 022 that is 0644, with
    // umask 077 it is 0600.
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms(0644 & ~mask));
}

// When the copy just made no longer bears its name, yesterday's copy of the hour goes instead, if
// it is the program's own: a link planted there is not followed.
TEST_F(StatusMails, YesterdaysCopyGoesOnlyWhenItIsTheProgramsOwn) {
    namespace fs = std::filesystem;
    const fs::path logs = drive.root() / "Logs", copy = logs / "Relaytone_20240131_01.Log";
    const fs::path yesterday = logs / "Relaytone_20240130_01.Log", secret = drive.root() / "victim.log";
    fs::create_directories(logs);
    std::ofstream(logs / "20240131.Log", std::ios::binary) << "today\r\n";
    std::ofstream(secret, std::ios::binary) << "PRIVATE TEXT\r\n";
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* sent;  // the attachment's bytes, or nothing
    } cases[] = {
        {"a link", [&] { fs::create_symlink(secret, yesterday); }, nullptr},
        {"a second name", [&] { fs::create_hard_link(secret, yesterday); }, nullptr},
        {"the program's own copy", [&] { std::ofstream(yesterday, std::ios::binary) << "yesterday\r\n"; },
         "yesterday\r\n"},
    };
    // Each case clears yesterday's name first, so one case's plant never leaks into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(yesterday);
        c.plant();
        // The copy is taken away while the events run, once it is made.
        QTimer taker;
        QObject::connect(&taker, &QTimer::timeout, [&] {
            std::error_code ec;
            if (fs::remove(copy, ec)) taker.stop();
        });
        // A zero interval fires on every event-loop pass; the handler stops the timer once it has
        // removed the copy, which can only happen while send() lets events run.
        taker.start(0);
        send(mailconfig::kSupportAddress, "Relaytone envoi du Log", true);
        const QJsonArray attached = peer.received().back()["attachments"].toArray();
        // A null sent marks the cases where nothing may be attached.
        if (!c.sent) {
            EXPECT_TRUE(attached.isEmpty());
            continue;
        }
        ASSERT_EQ(attached.size(), 1);
        // After today's copy is gone, the attachment comes from yesterday's copy of the same hour.
        EXPECT_EQ(text(attached[0].toObject()["filename"]), "Relaytone_20240130_01.Log");
        EXPECT_EQ(mailtest::bytes(attached[0].toObject()), c.sent);
    }
}

TEST_F(StatusMails, NothingGoesOutWhileQuittingOrWithoutRecipientOrMessage) {
    // A recipient of only spaces counts as none.
    send("  ");
    send("ops@example.test", " ");
    // The quitting flag is a shared global, so it is set back before the checks to keep later
    // tests unaffected.
    PbBQuitter = true;
    send("ops@example.test", "Relaytone arrêté");
    PbBQuitter = false;
    EXPECT_TRUE(peer.received().empty());
    // Suppressed sends leave no log line mentioning Mail at all.
    EXPECT_EQ(logCount("Mail"), 0);
}

// Each line names the notice that failed, the log mail with its copy's name.
TEST_F(StatusMails, AFailedNoticeLeavesOneLogLineWithItsReason) {
    // The last argument turns tracing on, which gives the trace line counted further down; the
    // peer refuses this recipient with a 550.
    send("refuse@example.test", "Relaytone actif", false, false, true, true);
    // With the peer stopped, each later connection is refused, and the failures carry code 10061.
    peer.stop();
    send("ops@example.test", "Relaytone arrêté");
    std::filesystem::create_directories(drive.root() / "Logs");
    std::ofstream(drive.root() / "Logs" / "20240131.Log", std::ios::binary) << "01:19:59:000 : : :Ligne\r\n";
    send(mailconfig::kSupportAddress, "Relaytone envoi du Log", true);

    const auto failures = logLines("Err: Mail: Not sended: ");
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[0].find("Not sended: Relaytone actif: 550: "), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("Recipient refused: refuse@example.test"), std::string::npos);
    EXPECT_NE(failures[1].find("Not sended: Relaytone arrêté: 10061: "), std::string::npos) << failures[1];
    // Only the log mail names its copy, in parentheses after the message.
    EXPECT_NE(failures[2].find("Not sended: Relaytone envoi du Log (Relaytone_20240131_01.Log): 10061: "),
              std::string::npos)
        << failures[2];
    for (const std::string& line : failures) EXPECT_TRUE(line.ends_with(" |Sub: Lib_Email:EnvoiDuMail"));
    // The trace line is written whatever came of the send.
    EXPECT_EQ(logCount(":Send Email: Relaytone actif"), 1);
    // The last error number is that of the final failed send.
    EXPECT_EQ(DerniereErreur.number, 10061);
}

TEST_F(StatusMails, TheSitesRelayLoginSenderAndNameComeFromItsConfigurationFile) {
    ::unsetenv("AL3_SMTP_SERVER");
    PbSDossierConfigSite = "C:\\Vantremo\\AL3_Config.ini";
    support::writeWindowsFile(drive.host(PbSDossierConfigSite),
                              "[Site]\nMails_Avis=1\n[Mail]\nServer=" + peer.server() +
                                  "\nAccount=" + mailtest::kAccount + "\nPassword=" + mailtest::kPassword +
                                  "\nSecurity=none\nSender=relaytone@studio.example.test\n"
                                  "Helo=studio.example.test\n");
    // One refused recipient costs a log line but not the mail: it still goes to the other two, and
    // no "Not sended" line appears.
    send("ops@example.test;refuse-old@example.test;second@example.test");
    // The environment wins over the file, as the tests' runs use it.
    ::setenv("AL3_SMTP_SENDER", "override@studio.example.test", 1);
    ::setenv("AL3_SMTP_ACCOUNT", "", 1);
    send("ops@example.test");

    const auto received = peer.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(text(received[0]["login"]), mailtest::kAccount);
    EXPECT_EQ(text(received[0]["mail_from"]), "relaytone@studio.example.test");
    EXPECT_EQ(text(received[0]["from"]), "Aerolune <relaytone@studio.example.test>");
    EXPECT_EQ(text(received[0]["helo"]), "studio.example.test");
    EXPECT_EQ(strings(received[0]["rcpt_tos"]),
              (std::vector<std::string>{"ops@example.test", "second@example.test"}));
    const auto refused = logLines("Err: Mail: Recipients refused: ");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(
        refused[0].ends_with(":Err: Mail: Recipients refused: refuse-old@example.test: 550 5.1.1 "
                             "Recipient refused: refuse-old@example.test |Sub: Lib_Email:EnvoiDuMail"))
        << refused[0];
    EXPECT_EQ(logCount("Not sended"), 0);
    EXPECT_EQ(text(received[1]["login"]), "");
    EXPECT_EQ(text(received[1]["mail_from"]), "override@studio.example.test");
}

TEST_F(StatusMails, PartnerRadiosAndTheSitesNoticeOption) {
    // Each pair holds a radio id and the result the check must give for it.
    const std::pair<int16_t, bool> radios[] = {{39, true}, {195, true}, {118, true}, {40, false}, {0, false}};
    for (const auto& [id, partner] : radios) {
        PbIIdRadio = id;
        EXPECT_EQ(Lib_Email::EstCeUneRadioDorvane(), partner) << id;
    }

    PbSDossierConfigSite = "C:\\Vantremo\\AL3_Config.ini";
    // A missing file, or a file without Mails_Avis, leaves notices off; only Mails_Avis=1 turns
    // them on.
    EXPECT_FALSE(Lib_Email::noticeMailsActive());  // no file: off
    support::writeWindowsFile(drive.host(PbSDossierConfigSite), "[Site]\nNbBase=1\n");
    EXPECT_FALSE(Lib_Email::noticeMailsActive());
    support::writeWindowsFile(drive.host(PbSDossierConfigSite), "[Site]\nMails_Avis=1\n");
    EXPECT_TRUE(Lib_Email::noticeMailsActive());
}

TEST(NoticeSubject, CaptionLosesEveryFamilyPrefixInAnyCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Aerolune: Relaytone", "Relaytone"},
        {"AEROLUNE: Relaytone - aerolune: Radio", "Relaytone - Radio"},
        {"Relaytone", "Relaytone"},
        {"AeroAerolune: lune: x", "Aerolune: x"},  // one pass, as a replace does
        {"", ""},
    };
    // The prefix is removed in any case, in a single pass: in the fourth case the pieces on both
    // sides of the removed prefix join into a new one, which stays.
    for (const auto& [caption, subject] : cases)
        EXPECT_EQ(Lib_Email::subjectFromCaption(caption), subject) << caption;
}

}  // namespace
