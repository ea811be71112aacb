// The programs in an Xfce session (xfce4-session, its xfwm4), driven as a person and the desktop
// drive it: a save of the session leaves them running, a logout stops each in order, and the
// session manager is told never to start them again at the next login.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <QProcess>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/support/Desktop.h"
#include "tests/support/Programs.h"

namespace {

using namespace std::chrono_literals;

const char* const kSessionEndLine = "Form closed because Windows is shutting down";

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Never restarted by the session ("RestartNever"), and no relative command for it to run.
void expectOutOfRestore(support::XfceSession& session, const std::string& name) {
    SCOPED_TRACE(name);
    std::string properties;
    EXPECT_TRUE(support::eventually(
        [&] {
            properties = session.clientProperties(name);
            return properties.find("'RestartStyleHint': <byte 0x03>") != std::string::npos;
        },
        10s))
        << properties;
    EXPECT_NE(properties.find("'RestartCommand': <['/"), std::string::npos) << properties;
}

TEST(XfceSession, ASaveLeavesTheProgramsRunningAndALogoutStopsEachInOrderOnce) {
    support::Desktop* desktop = support::Desktop::current();
    ASSERT_NE(desktop, nullptr);
    support::XfceSession session(*desktop);
    ASSERT_TRUE(session.ready()) << "xfce4-session did not come up (scripts/setup tests installs it)";

    e2e::E2eSite site;
    e2e::ProgramOptions options;
    options.onDesktop = true;
    options.locale = "fr_FR.UTF-8";
    options.environment = session.environment();
    e2e::E2eProgram program(site, options);
    ASSERT_TRUE(program.waitForStartUp(30s)) << program.log() << program.errorOutput();

    QProcess runner;
    QProcessEnvironment runnerEnvironment = QProcessEnvironment::systemEnvironment();
    for (const auto& setting : session.environment()) {
        const size_t equals = setting.find('=');
        runnerEnvironment.insert(QString::fromStdString(setting.substr(0, equals)),
                                 QString::fromStdString(setting.substr(equals + 1)));
    }
    runnerEnvironment.insert("QT_QPA_PLATFORM", "xcb");
    runnerEnvironment.remove("AL3_ANSWERS");  // a box would wait for the operator, as at a site
    runner.setProcessEnvironment(runnerEnvironment);
    runner.start(QString::fromStdString(support::copyProgram(support::builtProgram("AL3_Relaytone_API"),
                                                             site.root() / "Program Files" / "RLT API",
                                                             "AL3_Relaytone_API")
                                            .string()));
    ASSERT_TRUE(runner.waitForStarted());

    // "Enregistrer la session": the save is over when the manager has the programs' answers.
    ASSERT_TRUE(session.checkpoint());
    expectOutOfRestore(session, "AL3_Relaytone");
    expectOutOfRestore(session, "AL3_Relaytone_API");
    EXPECT_FALSE(program.waitForLog(kSessionEndLine, 5s)) << program.log();
    const auto reply = e2e::askTime(site.port(1));
    EXPECT_TRUE(reply && reply->rfind("<Relaytone_Time:", 0) == 0) << program.log();
    EXPECT_EQ(runner.state(), QProcess::Running);

    // A logout: each program closes as at Windows' end, once, and is gone before the session.
    ASSERT_TRUE(session.logout());
    const auto code = program.waitForExit(20s);
    EXPECT_EQ(code, 0) << program.log() << program.errorOutput();
    EXPECT_EQ(occurrences(program.log(), kSessionEndLine), 1) << program.log();
    EXPECT_EQ(occurrences(program.log(), "Form closed by the Taskmanager"), 0) << program.log();
    ASSERT_TRUE(runner.state() == QProcess::NotRunning || runner.waitForFinished(20000));
    const std::string runnerErrors = runner.readAllStandardError().toStdString();
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit) << runnerErrors;
    EXPECT_EQ(runner.exitCode(), 0) << runnerErrors;
    EXPECT_EQ(runnerErrors.find("ICE default IO error handler"), std::string::npos) << runnerErrors;
}

}  // namespace
