// The stop notice of the main window's quit, to a real SMTP server, only when the site asks.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <tuple>

#include "foundation/LogBuffers.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "foundation/StatusMails.h"
#include "platform/Dialogs.h"
#include "shell/Frm_Main.h"
#include "shell/UnattendedStops.h"
#include "tests/engine/MailFixture.h"
#include "tests/support/WindowsFiles.h"

namespace {

// The main window without its start-up sequence.
class TestWindow : public Frm_Main {
protected:
    void Form_Load() override {}
};

class StopNotice : public mailtest::MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        Abandon = false;  // an earlier case's quit in the same process ended its waits for good
        PbSDossierConfigSite = "C:\\Vantremo\\AL3_Config.ini";
        win.Load();
    }
    void noticeOption(bool on) {
        support::writeWindowsFile(drive.host(PbSDossierConfigSite),
                                  std::string("[Site]\nMails_Avis=") + (on ? "1" : "0") + "\n");
    }
    TestWindow win;
};

// Every way out bounds the stop notice alike, whatever the relay does: the stop is over well
// within the launcher's grace (10 s), the notice goes at most once, and a notice that did not go
// is one line naming it. Only the operator's own quit shows that it is sending.
struct Way {
    const char* name;
    void (*stop)(Frm_Main& win);
    bool attended;
};
struct Relay {
    const char* name;
    const char* fault;  // "" for a relay that takes the mail
    const char* line;   // the notice's log line, "" for none
    bool slow;          // the notice takes the whole bound
};
void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }
void PrintTo(const Relay& relay, std::ostream* out) { *out << relay.name; }

class StopNoticeBound : public StopNotice, public ::testing::WithParamInterface<std::tuple<Way, Relay>> {};

TEST_P(StopNoticeBound, TheStopEndsWithinItsBoundAndTheNoticeGoesAtMostOnce) {
    const auto& [way, relay] = GetParam();
    noticeOption(true);
    mailtest::SmtpPeer server(drive.root() / "relay", mailtest::kAccount, mailtest::kPassword, relay.fault);
    ::setenv("AL3_SMTP_SERVER", server.server().c_str(), 1);
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch,
                     [&] { shown = shown || !win.stopMailLabel->isHidden(); });
    watch.start(20);
    QElapsedTimer clock;
    clock.start();
    way.stop(win);
    const qint64 elapsed = clock.elapsed();
    watch.stop();

    EXPECT_FALSE(win.Loaded());
    EXPECT_LT(elapsed, 6500);
    // A notice that goes at once may end before a look at the window.
    if (relay.slow || !way.attended) {
        EXPECT_EQ(shown, way.attended);
    }
    EXPECT_TRUE(win.stopMailLabel->isHidden());
    const auto received = server.received();
    EXPECT_LE(received.size(), 1u);
    EXPECT_EQ(received.size(), *relay.fault ? 0u : 1u);
    EXPECT_EQ(logCount("Err: Mail:"), *relay.line ? 1 : 0);
    if (*relay.line) {
        EXPECT_EQ(logCount(relay.line), 1);
    }
}

const Way kWays[] = {
    {"MenuQuit",
     [](Frm_Main& win) {
         platform::dialogs::queueAnswers({"yes"});
         win.MnuQuitter_Click();
     },
     true},
    {"CloseBox",
     [](Frm_Main& win) {
         platform::dialogs::queueAnswers({"yes"});
         win.close();
     },
     true},
    {"StopSignal",
     [](Frm_Main& win) {
         platform::dialogs::beginStop("Stop by signal");
         win.Unload(platform::forms::vbAppTaskManager);
     },
     false},
    {"SessionEnd", [](Frm_Main& win) { shell::endOfSession(win); }, false},
    {"Relaunch",
     [](Frm_Main& win) {
         PbBRelanceForcee = true;
         win.Quitter(false);
     },
     false},
};
const Relay kRelays[] = {
    {"Up", "", "", false},
    {"Refused", "MAIL:refuse",
     "Err: Mail: Not sended: Relaytone arrêté: 554: MAIL failed: 554 (554 5.7.1 Refused at MAIL", false},
    {"SlowGreeting", "greeting:20",
     "Err: Mail: Not sended: Relaytone arrêté: 10060: No answer from the mail server within 5 s (not even a "
     "greeting: slow relay, or a port that expects TLS at once",
     true},
    {"Silent", "DATA:silent",
     "Err: Mail: Taken by the server, unanswered: Relaytone arrêté: 10060: The mail server took the whole "
     "message but gave no answer within 5 s",
     true},
};

INSTANTIATE_TEST_SUITE_P(Stops, StopNoticeBound,
                         ::testing::Combine(::testing::ValuesIn(kWays), ::testing::ValuesIn(kRelays)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// A stop nobody attends tells the support as the operator's quit does, once: a stop signal, the
// session's end, and a stop that finds the quit question open (its default Yes sends it).
TEST_F(StopNotice, AStopNobodyAttendsSendsItOnce) {
    noticeOption(true);
    const struct {
        const char* name;
        std::function<void()> stop;
        const char* reason;
    } cases[] = {
        {"stop signal",
         [this] {
             platform::dialogs::beginStop("Stop by signal");
             win.Unload(platform::forms::vbAppTaskManager);
         },
         "Form closed by the Taskmanager"},
        {"session end", [this] { shell::endOfSession(win); }, "Form closed because Windows is shutting down"},
        {"stop during the quit question",
         [this] {
             platform::dialogs::beginStop("Stop by signal");
             win.Quitter(false);
         },
         "Form closed by the Taskmanager"},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Abandon = PbBQuitter = false;
        win.Load();
        engine();  // the last stop unloaded the mail controls with the engine window
        c.stop();
        EXPECT_FALSE(win.Loaded());
        EXPECT_EQ(logCount(c.reason), 1);
        const auto received = peer.received();
        ASSERT_EQ(received.size(), ++sent);
        EXPECT_EQ(bodyLines(received.back()).back(), "Message: Relaytone arrêté");
        platform::dialogs::reset();
        logbuffers::earlyBuffer().clear();
    }
}

// A mail still going out when a stop comes (the night's log mail) is given up, and says so while
// the log still takes lines; the stop notice goes meanwhile, within its own bound.
TEST_F(StopNotice, AMailTheStopGivesUpLeavesOneLineNamingIt) {
    noticeOption(true);
    mailtest::SmtpPeer silent(drive.root() / "silent", mailtest::kAccount, mailtest::kPassword,
                              "DATA:silent");
    ::setenv("AL3_SMTP_SERVER", silent.server().c_str(), 1);
    std::filesystem::create_directories(drive.root() / "Logs");
    std::ofstream(drive.root() / "Logs" / "20240131.Log", std::ios::binary) << "01:19:59:000 : : :Ligne\r\n";
    QTimer::singleShot(300, &win, [this] {
        platform::dialogs::beginStop("Stop by signal");
        win.Unload(platform::forms::vbAppTaskManager);
    });
    Lib_Email::EnvoiDuMail(0, mailconfig::kSupportAddress, "Relaytone envoi du Log", 0, true, false, true,
                           false);

    EXPECT_FALSE(win.Loaded());
    EXPECT_EQ(logCount("Err: Mail: Given up at the stop: Relaytone envoi du Log (Relaytone_20240131_01.Log) "
                       "|Sub: Lib_Email:EnvoiDuMail"),
              1);
    EXPECT_EQ(logCount("Relaytone envoi du Log"), 1);
    EXPECT_EQ(logCount("Err: Mail: Taken by the server, unanswered: Relaytone arrêté: "), 1);
}

struct Case {
    bool option;
    bool forced;
    const char* answer;  // to the quit question, "" when none is asked
    bool sent;
    const char* name;
};

class StopNoticeCases : public StopNotice, public ::testing::WithParamInterface<Case> {};

// Each case quits once: a quit unloads the windows, which every case makes afresh.
TEST_P(StopNoticeCases, SentOnlyForAQuitThatGoesAheadWithTheOptionOn) {
    const Case c = GetParam();
    noticeOption(c.option);
    PbBRelanceForcee = c.forced;
    PbBQuitter = true;  // the quit clears it before it sends
    if (*c.answer) platform::dialogs::queueAnswers({c.answer});
    win.Quitter(false);
    const auto received = peer.received();
    ASSERT_EQ(received.size(), c.sent ? 1u : 0u);
    if (c.sent) {
        EXPECT_EQ(mailtest::strings(received[0]["rcpt_tos"]),
                  std::vector<std::string>{mailconfig::kSupportAddress});
        EXPECT_EQ(bodyLines(received[0]).back(), "Message: Relaytone arrêté");
    }
}

INSTANTIATE_TEST_SUITE_P(Quit, StopNoticeCases,
                         ::testing::Values(Case{true, false, "yes", true, "Confirmed"},
                                           Case{true, true, "", true, "Forced"},
                                           Case{true, false, "no", false, "Refused"},
                                           Case{false, false, "yes", false, "OptionOff"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
