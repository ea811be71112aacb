// The real program's nightly log mail of a 100 MB day's log through a real SMTP server: the
// attachment arrives as the copy byte for byte, and the program's memory stays near its idle.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include <QJsonArray>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/ProcessMemory.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/support/Programs.h"

namespace {

using namespace std::chrono_literals;

#ifdef __SANITIZE_ADDRESS__
// The sanitizer's quarantine holds what is freed: the figure would be its own.
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LogMail, AHundredMegabyteLogGoesWholeWithinAHundredMegabytesOfTheIdleMemory) {
    e2e::E2eSite site(1);
    site.enableNoticeMails();
    site.writeDayLog("20261210", 100);
    mailtest::SmtpPeer peer(site.root() / "smtp");
    ::setenv("AL3_SMTP_SERVER", peer.server().c_str(), 1);
    // The first tick after 01:15, half a minute after the start, sends the log mail.
    e2e::E2eProgram program(site, e2e::startingAt("2026-12-10 01:14:45"));
    ASSERT_TRUE(program.waitForStartUp(60s)) << program.log();
    const std::filesystem::path copy = site.logFolder() / "Relaytone_20261210_01.Log";
    const long idle = e2e::residentKiB(program.pid());
    ASSERT_FALSE(std::filesystem::exists(copy)) << "the log mail began before the idle figure";
    ASSERT_TRUE(e2e::resetPeakResident(program.pid()));

    std::optional<QJsonObject> mail;
    support::eventually(
        [&] {
            for (const QJsonObject& received : peer.received())
                if (!received["attachments"].toArray().isEmpty()) mail = received;
            return mail.has_value();
        },
        180s);
    const long peak = e2e::peakResidentKiB(program.pid());
    ASSERT_TRUE(mail) << program.log().substr(0, 4000);
    EXPECT_EQ(program.terminate(), 0);

    const QJsonObject attachment = mail->value("attachments").toArray()[0].toObject();
    EXPECT_EQ(mailtest::text(attachment["filename"]), "Relaytone_20261210_01.Log");
    const std::string sent = mailtest::bytes(attachment), copied = fileBytes(copy);
    EXPECT_GE(copied.size(), 100u << 20);
    EXPECT_TRUE(sent == copied) << "the attachment (" << sent.size() << " bytes) differs from the copy ("
                                << copied.size() << " bytes)";
    if (kMemoryMeasured) {
        EXPECT_LT(peak - idle, 100 * 1024) << "idle " << idle << " KiB, peak " << peak << " KiB";
    }
}

}  // namespace
