// The real program stopped by a signal (a service stop, a shut-down) tells the support as an
// operator's quit does: the stop notice reaches a real SMTP server before the program ends, and
// a relay that refuses, greets late or never answers holds the stop no longer than its bound.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <tuple>

#include <QElapsedTimer>

#include "foundation/StatusMails.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/support/ForeignLock.h"
#include "tests/support/Programs.h"
#include "tests/support/WindowsFiles.h"

namespace {

using namespace std::chrono_literals;

size_t mailsSaying(const mailtest::SmtpPeer& peer, const std::string& message) {
    size_t found = 0;
    for (const auto& mail : peer.received())
        found += mailtest::text(mail["body"]).find("Message: " + message) != std::string::npos;
    return found;
}

struct Stop {
    int signal;
    const char* name;
};
void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

struct Relay {
    const char* name;
    const char* fault;  // "" for a relay that takes the mail
    const char* line;   // the notice's line in the log, "" for none
};
void PrintTo(const Relay& relay, std::ostream* out) { *out << relay.name; }

class StopNoticeBySignal : public ::testing::TestWithParam<std::tuple<Stop, Relay>> {};

TEST_P(StopNoticeBySignal, TheStopNoticeGoesAtMostOnceAndTheShutDownEndsInOrderWithinItsBound) {
    const auto& [stop, relay] = GetParam();
    e2e::E2eSite site(1);
    mailtest::SmtpPeer peer(site.root() / "smtp", mailtest::kAccount, mailtest::kPassword, relay.fault);
    ::setenv("AL3_SMTP_SERVER", peer.server().c_str(), 1);
    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForStartUp()) << program.log();
    // Notices on from here: the relay's fault meets the stop notice alone, and the mail controls
    // are free when the stop comes.
    site.enableNoticeMails();

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(::kill(pid_t(program.pid()), stop.signal), 0);
    EXPECT_EQ(program.waitForExit(20s), 0) << program.log();
    EXPECT_LT(clock.elapsed(), 6500) << "the stop waited on the relay";
    ::unsetenv("AL3_SMTP_SERVER");

    EXPECT_EQ(mailsSaying(peer, "Relaytone arrêté"), *relay.fault ? 0u : 1u) << program.log();
    for (const auto& mail : peer.received())
        EXPECT_EQ(mailtest::strings(mail["rcpt_tos"]), std::vector<std::string>{mailconfig::kSupportAddress});
    const std::string log = program.log();
    EXPECT_NE(log.find("Form closed by the Taskmanager"), std::string::npos) << log;
    EXPECT_NE(log.find("Pervasive Files: Closed"), std::string::npos) << log;
    if (*relay.line) {
        EXPECT_NE(log.find(relay.line), std::string::npos) << log;
    } else {
        EXPECT_EQ(log.find("Err: Mail:"), std::string::npos) << log;
    }
}

const Stop kStops[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
const Relay kRelays[] = {
    {"Up", "", ""},
    {"Refused", "MAIL:refuse", "Err: Mail: Not sended: Relaytone arrêté: 554: "},
    {"SlowGreeting", "greeting:20", "Err: Mail: Not sended: Relaytone arrêté: 10060: "},
    {"Silent", "DATA:silent", "Err: Mail: Taken by the server, unanswered: Relaytone arrêté: 10060: "},
};

// Any account that can read the settings folders can lock them: the stop, which saves the
// windows' places and settings, does not wait on that, and writes them.
TEST(StopBySignal, EndsInItsUsualSecondsWhateverLockAnotherAccountHoldsOnTheSettings) {
    e2e::E2eSite site;
    e2e::E2eProgram program(site);
    ASSERT_TRUE(program.waitForStartUp()) << program.log();
    const std::filesystem::path settings = site.positionsFile().parent_path();
    std::vector<std::unique_ptr<support::ForeignLock>> locks;
    for (const std::filesystem::path& folder :
         {settings, site.host("C:\\Windows\\"), site.host("C:\\Windows\\AL3_Registry\\"),
          site.programFolder()}) {
        std::filesystem::create_directories(folder);
        locks.push_back(std::make_unique<support::ForeignLock>(folder));
        ASSERT_TRUE(locks.back()->held()) << folder;
    }
    std::filesystem::remove(site.positionsFile());

    ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
    EXPECT_EQ(program.waitForExit(20s), 0) << locks[0]->holder() << "\n" << program.log();
    EXPECT_NE(support::readBytes(site.positionsFile()).find("Frm_Main_WindowState="), std::string::npos)
        << program.log();
    EXPECT_EQ(program.log().find("Locked by"), std::string::npos) << program.log();
}

INSTANTIATE_TEST_SUITE_P(Signals, StopNoticeBySignal,
                         ::testing::Combine(::testing::ValuesIn(kStops), ::testing::ValuesIn(kRelays)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
