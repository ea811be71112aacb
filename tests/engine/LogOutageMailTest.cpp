// A log disk that fails and recovers in turns, against a real SMTP server: the error mail goes
// once per outage, not once per failed write; an outage ends after a steady stretch of writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "foundation/DailyLog.h"
#include "foundation/DailyLogOutage.h"
#include "foundation/DailyLogSink.h"
#include "foundation/DailyLogState.h"
#include "foundation/RunState.h"
#include "platform/Clock.h"
#include "tests/engine/MailFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WindowsFiles.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The text that names a full disk, found both in the mail body and in the error line that later
// reaches the file.
const std::string kReserve = "Free space below the log's reserve";
// One second in milliseconds, the unit that `platform::clock::advance` steps take here.
constexpr uint64_t kSecond = 1000;

// Puts the log folder on a small disk that a test can fill and empty, with the settings window
// counted as loaded.
class LogOutageMail : public mailtest::MailTest {
protected:
    void SetUp() override {
        MailTest::SetUp();
        // Where the small disk cannot be mounted, the test is skipped and `refusal()` gives the
        // reason.
        if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
        PbSDossierLog = "C:\\AudioLog\\Histo_AL3_Relaytone\\";
        PbBFrmSetupChargee = true;
    }
    void TearDown() override {
        dailylog::resetDailyLog();  // the day's file closed before its disk goes
        PbBFrmSetupChargee = false;
        MailTest::TearDown();
    }

    fs::path logFolder() const { return drive.root() / "AudioLog" / "Histo_AL3_Relaytone"; }
    // The day's file is named after the date `MailTest::SetUp` fixes, 2024-01-31.
    fs::path dayFile() const { return logFolder() / "20240131.Log"; }
    std::string fileText() const { return support::readBytes(dayFile()); }
    // Counts overlapping matches because each search restarts one past the last hit: "aa" in "aaa"
    // counts 2.
    static size_t count(const std::string& text, const std::string& part) {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    }
    // Each mail adds 1 when its body holds `part` and 0 otherwise, so a mail counts once however
    // often the text appears.
    size_t mailsSaying(const std::string& part) const {
        size_t found = 0;
        for (const QJsonObject& mail : peer.received())
            found += mailtest::text(mail["body"]).find(part) != std::string::npos;
        return found;
    }

    // One line logged and its write waited for.
    static void logLine(const std::string& text) {
        // The -1 arguments come from the test, not from any station; `waitWritten` blocks for up
        // to 10000 ms until the line's write is over.
        Lib_Public::TraceLog(-1, -1, -1, text);
        dailylog::waitWritten(10000);
    }

    // The disk over the log folder, built with a sink made by `fileSystemLeaving(1 << 20)`, that
    // is 1,048,576.
    support::SmallDisk disk{logFolder(), dailylog::sink::fileSystemLeaving(1 << 20)};
};

// A disk that keeps failing must give one mail per outage; an outage ends only after `kSteady` ms
// with no failed write.
TEST_F(LogOutageMail, ADiskFailingInTurnsIsMailedOncePerOutage) {
    enum What { Fail, Recover };
    struct Step {
        uint64_t afterMs;  // the time gone by since the step before
        What what;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t mails;
    };
    // Each case below sits on one side of this boundary, counted from the last failed write.
    constexpr uint64_t kSteady = dailylog::Outage::kSteadyMs;
    std::vector<Step> inTurns;
    // Thirty steps over 60 s, each 2 s after the last, alternating fail and recover; a failure
    // comes every 4 s, so one outage.
    for (int i = 0; i < 15; ++i) inTurns.insert(inTurns.end(), {{2 * kSecond, Fail}, {2 * kSecond, Recover}});
    // Third case: fails at 0, then at `kSteady` - 1 ms, one short of the stretch, so still one
    // mail; fourth: at exactly `kSteady`, a second mail; fifth: failures `kSteady` + 1 s apart,
    // three mails; second: failures alone never end the outage, whatever the gap.
    const Case cases[] = {
        {"failing and recovering in turns for a minute", inTurns, 1},
        {"full throughout, tried now and then",
         {{0, Fail}, {2 * kSecond, Fail}, {kSteady, Fail}, {2 * kSteady, Fail}},
         1},
        {"failing again just before the steady stretch ends",
         {{0, Fail}, {kSecond, Recover}, {kSteady - kSecond - 1, Fail}, {kSecond, Recover}},
         1},
        {"failing again once the log wrote steadily",
         {{0, Fail}, {kSecond, Recover}, {kSteady - kSecond, Fail}, {kSecond, Recover}},
         2},
        {"three outages",
         {{0, Fail}, {kSecond, Recover}, {kSteady, Fail}, {kSecond, Recover}, {kSteady, Fail}},
         3},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset log state, an empty disk and no day file, and counts only
        // the mails it adds to the server's total.
        dailylog::resetDailyLog();
        disk.empty();
        fs::remove(dayFile());
        const size_t before = peer.received().size();
        int line = 0;
        for (const Step& step : c.steps) {
            // The clock moves before the write, so each step's line carries the time the case sets
            // for it.
            platform::clock::advance(milliseconds(step.afterMs));
            const std::string text =
                std::string(step.what == Fail ? "refused " : "written ") + std::to_string(++line);
            if (step.what == Fail) {
                disk.fill();
                logLine(text);
                // A line written to a full disk must be missing from the file; after `empty()` it
                // must be there.
                EXPECT_EQ(fileText().find(text), std::string::npos) << c.name << ": " << text;
            } else {
                disk.empty();
                logLine(text);
                EXPECT_NE(fileText().find(text), std::string::npos) << c.name << ": " << text;
            }
        }
        EXPECT_EQ(peer.received().size() - before, c.mails) << c.name;
        // The framed block of each mail reaches the file once there is room.
        disk.empty();
        platform::clock::advance(milliseconds(kSecond));
        logLine("room at the end");
        // One "Err: 61" line reaches the file for each mail, so the mails and the file agree on
        // the number of outages.
        EXPECT_EQ(count(fileText(), "Err: 61 (" + kReserve), c.mails) << c.name;
    }
    // Every mail the server got, over all five cases, is about the reserve; nothing else was
    // mailed.
    EXPECT_EQ(mailsSaying(kReserve), peer.received().size());
}

}  // namespace
