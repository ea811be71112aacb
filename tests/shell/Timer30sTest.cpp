// The daily notice mails over days on the manual clock, sent to a real SMTP server on loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>

#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "foundation/StatusMails.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/shell/PeriodicFixture.h"
#include "tests/support/Programs.h"
#include "tests/support/WindowsFiles.h"

namespace {

using namespace std::chrono_literals;

class NoticeMails : public periodictest::PeriodicTest {
protected:
    // The peer keeps its files in the temporary drive's smtp folder and accepts the test account
    // and password; it is built in the initialiser list, so its server address exists when SetUp
    // exports it.
    NoticeMails() : peer(drive.root() / "smtp", mailtest::kAccount, mailtest::kPassword) {}

    // The server variable, the two site paths and the option file are all in place before the base
    // SetUp runs, so whatever that SetUp starts already sees them.
    void SetUp() override {
        ::setenv("AL3_SMTP_SERVER", peer.server().c_str(), 1);
        PbSDossierLog = "C:\\Logs\\";
        PbSDossierConfigSite = "C:\\Vantremo\\Aerolune\\Settings\\AL3_Config.ini";
        // The option starts on in every test; a test that wants it off writes the file again with
        // setOption(false).
        setOption(true);
        PeriodicTest::SetUp();
    }
    void TearDown() override {
        // The base TearDown runs first and the variable is removed after it, so anything the base
        // tears down still has the server address.
        PeriodicTest::TearDown();
        ::unsetenv("AL3_SMTP_SERVER");
    }
    // Writes the whole site ini at its host path; on gives "[Site]\nMails_Avis=1\n", off gives the
    // same with 0.
    void setOption(bool on) const {
        support::writeWindowsFile(drive.host(PbSDossierConfigSite),
                                  std::string("[Site]\nMails_Avis=") + (on ? "1" : "0") + "\n");
    }
    // Moves the manual clock first and then calls the handler directly, so a tick never waits on a
    // real timer.
    void tickAt(const std::string& instant) {
        setClock(instant);
        engine().Timer30s_Timer();
    }
    // What each mail said on its last line, oldest first, with "+log" when the log came along.
    std::vector<std::string> sent() const {
        std::vector<std::string> messages;
        for (const QJsonObject& mail : peer.received()) {
            // Every call re-checks all mails received so far, so a mail sent anywhere but the
            // support address fails any later sent() call.
            EXPECT_EQ(mailtest::strings(mail["rcpt_tos"]),
                      std::vector<std::string>{mailconfig::kSupportAddress});
            const std::string body = mailtest::text(mail["body"]);
            // Takes the text after the last "Message: ", skipping its 9 characters; a body without
            // that marker is kept whole.
            const size_t last = body.rfind("Message: ");
            std::string message = last == std::string::npos ? body : body.substr(last + 9);
            while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
            if (!mail["attachments"].toArray().isEmpty()) message += " +log";
            messages.push_back(message);
        }
        return messages;
    }

    mailtest::SmtpPeer peer;
};

using Sent = std::vector<std::string>;

// Without the main window, ticks at 10:00 and next day at 01:20 send nothing and leave the
// interval at 1000 ms; the first tick with the window shown, at 01:20:01 inside the log hours,
// switches to 30000 ms and sends both mails, the log mail without "+log" since no day file was
// written.
TEST_F(NoticeMails, NothingBeforeTheMainWindowShowsAndTheTimerKeepsItsSecond) {
    PbBFeuilleChargee = false;
    tickAt("2026-03-10 10:00:00");
    tickAt("2026-03-11 01:20:00");
    EXPECT_EQ(engine().Timer30s.Interval(), 1000);
    EXPECT_TRUE(sent().empty());

    PbBFeuilleChargee = true;
    tickAt("2026-03-11 01:20:01");
    EXPECT_EQ(engine().Timer30s.Interval(), 30000);
    EXPECT_EQ(sent(), (Sent{"Relaytone actif", "Relaytone envoi du Log"}));
}

TEST_F(NoticeMails, AliveOnceADayAndTheLogOnceBetweenQuarterPastOneAndTwo) {
    // The day file is named for 11 March, the day the log mail goes out, so that mail comes with
    // the attachment.
    support::writeWindowsFile(drive.host("C:\\Logs\\20260311.Log"), "line of the day\n");
    tickAt("2026-03-10 10:00:00");  // started in the morning: no log mail that day
    tickAt("2026-03-10 10:00:30");
    tickAt("2026-03-10 23:59:59");
    EXPECT_EQ(sent(), (Sent{"Relaytone actif"}));

    // Just after midnight the new day gets its alive mail; 01:14:50 is still before the log hours.
    tickAt("2026-03-11 00:00:20");
    tickAt("2026-03-11 01:14:50");
    EXPECT_EQ(sent(), (Sent{"Relaytone actif", "Relaytone actif"}));
    // 01:15:20 sends the day's log mail; 01:15:50 and 01:59:50 are inside the hours too but send
    // nothing more, and 02:00:20 is past them.
    tickAt("2026-03-11 01:15:20");
    tickAt("2026-03-11 01:15:50");
    tickAt("2026-03-11 01:59:50");
    tickAt("2026-03-11 02:00:20");
    EXPECT_EQ(sent(), (Sent{"Relaytone actif", "Relaytone actif", "Relaytone envoi du Log +log"}));

    // A day whose first tick comes after two o'clock gets its alive mail only.
    tickAt("2026-03-12 02:00:10");
    tickAt("2026-03-12 03:00:00");
    // Four is the three mails above plus the new day's alive mail, with no log mail.
    EXPECT_EQ(sent().size(), 4u);
    EXPECT_EQ(sent().back(), "Relaytone actif");
}

// The day's first tick at each edge of the log mail's hours (days no other test has ticked:
// the engine window remembers the days it decided).
TEST_F(NoticeMails, TheLogMailsHoursBeginAtQuarterPastOneExactlyAndEndBeforeTwo) {
    const struct {
        const char* firstTick;
        bool logMail;
    } cases[] = {
        {"2026-05-11 01:14:59", false},
        {"2026-05-12 01:15:00", true},
        {"2026-05-13 01:59:59", true},
        {"2026-05-14 02:00:00", false},
    };
    // Holds how many mails earlier cases produced, so each case compares only the mails its own
    // tick added.
    size_t before = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstTick);
        tickAt(c.firstTick);
        const Sent all = sent();
        const Sent mails(all.begin() + long(before), all.end());
        EXPECT_EQ(mails, c.logMail ? (Sent{"Relaytone actif", "Relaytone envoi du Log"})
                                   : (Sent{"Relaytone actif"}));
        before = all.size();
    }
}

// With the option off at 01:30 nothing is sent, yet the interval still becomes 30000 ms; after it
// is turned back on, the same day sends nothing, and only the next day sends both mails.
TEST_F(NoticeMails, ADayWithTheOptionOffIsMarkedDoneAllTheSame) {
    setOption(false);
    tickAt("2026-03-11 01:30:00");
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(engine().Timer30s.Interval(), 30000);

    setOption(true);
    tickAt("2026-03-11 01:30:30");
    EXPECT_TRUE(sent().empty());
    tickAt("2026-03-12 01:30:00");
    EXPECT_EQ(sent(), (Sent{"Relaytone actif", "Relaytone envoi du Log"}));
}

TEST_F(NoticeMails, ADayIsMarkedDoneBeforeItsMailSoAFailedSendIsNotTriedAgainThatDay) {
    support::writeWindowsFile(drive.host("C:\\Logs\\20260312.Log"), "line of the day\n");
    ::setenv("AL3_SMTP_SERVER", ("127.0.0.1:" + std::to_string(mailtest::closedPort())).c_str(), 1);
    tickAt("2026-03-11 01:20:00");  // both mails fail: nothing listens

    ::setenv("AL3_SMTP_SERVER", peer.server().c_str(), 1);
    // Two more ticks the same day, the second inside the log hours, still send nothing.
    tickAt("2026-03-11 01:20:30");
    tickAt("2026-03-11 01:50:00");
    EXPECT_TRUE(sent().empty());
    tickAt("2026-03-12 01:20:00");
    EXPECT_EQ(sent(), (Sent{"Relaytone actif", "Relaytone envoi du Log +log"}));
}

// Drives the real engine timer: it starts at 1000 ms, events are pumped until a mail arrives or
// five seconds pass, and the first send leaves it at 30000 ms.
TEST_F(NoticeMails, TheEngineTimerSendsTheAliveMailWithinASecondOfTheWindowShowing) {
    ASSERT_TRUE(engine().Timer30s.Enabled());
    ASSERT_EQ(engine().Timer30s.Interval(), 1000);
    support::eventually(
        [&] {
            QCoreApplication::processEvents();
            return !peer.received().empty();
        },
        std::chrono::seconds(5));
    EXPECT_EQ(sent(), (Sent{"Relaytone actif"}));
    EXPECT_EQ(engine().Timer30s.Interval(), 30000);
}

}  // namespace
