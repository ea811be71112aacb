// The engine mail tests' fixture: a server per test, the program's own sending account.
#include "tests/engine/MailFixture.h"

#include <cstdlib>

#include "foundation/LogBuffers.h"
#include "foundation/RunState.h"
#include "platform/Clock.h"

namespace mailtest {

// The SMTP server keeps its files in `smtp` under the drive's root.
MailTest::MailTest() : peer(drive.root() / "smtp") {}

void MailTest::SetUp() {
    logbuffers::earlyBuffer().clear();  // each test counts only its own lines
    ::setenv("AL3_SMTP_SERVER", peer.server().c_str(), 1);
    // The clock is fixed at 01:20 on 2024-01-31; the launch date and tick are both set one hour
    // earlier (3600 × 1000 ms), so the two agree.
    const auto now = platform::timeOf({.year = 2024, .month = 1, .day = 31, .hour = 1, .minute = 20});
    platform::clock::setManual(now, kUptimeMs);
    PbDDateLancement = now - std::chrono::hours(1);
    launchTick = kUptimeMs - 3600 * 1000;
    PbSDossierApplication = "C:\\App\\";
    PbSDossierLog = "C:\\Logs\\";
    // The main window is registered before `engine()` builds the engine.
    neighbours::registerFrm_Main(&mainWindow);
    engine();
}

void MailTest::TearDown() {
    // The engine window is unloaded before the main window is unregistered; every SMTP variable is
    // then removed so the next test starts without them.
    if (Frm_MainBis::exists()) Frm_MainBis::get().Unload();
    neighbours::registerFrm_Main(nullptr);
    for (const char* variable :
         {"AL3_SMTP_SERVER", "AL3_SMTP_ACCOUNT", "AL3_SMTP_PASSWORD", "AL3_SMTP_SECURITY", "AL3_SMTP_CAFILE",
          "AL3_SMTP_FINGERPRINT", "AL3_SMTP_SENDER", "AL3_SMTP_HELO"})
        ::unsetenv(variable);
}

std::vector<std::string> MailTest::logLines(const std::string& fragment) const {
    std::vector<std::string> found;
    for (const std::string& line : logbuffers::earlyBuffer())
        if (line.find(fragment) != std::string::npos) found.push_back(line);
    return found;
}

// Splits the body on '\n' and keeps a last piece with no newline: "a\nb" gives two lines, "a\n"
// gives one, an empty body none; a '\r' before '\n' stays on its line.
std::vector<std::string> MailTest::bodyLines(const QJsonObject& message) {
    std::vector<std::string> lines;
    const std::string body = text(message["body"]);
    size_t start = 0;
    for (size_t end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(body.substr(start, end - start));
    if (start < body.size()) lines.push_back(body.substr(start));
    return lines;
}

}  // namespace mailtest
