// The real program's 01:15 log mail with a day's log of 100 MB (or the megabytes given as
// argument) while a station asks the time every 10 ms: the longest wait for a reply from the
// log's copy (the log mail begins) until the log mail has gone or failed, and the
// program's peak memory during the mail above its memory once started. Goals: every reply
// within 100 ms, the attachment the copy byte for byte, the peak within 100 MB of the idle.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <QCoreApplication>
#include <QJsonArray>

#include "platform/NumericLocale.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/ProcessMemory.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/platform/mail/SmtpPeer.h"

using namespace std::chrono;

namespace {

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <class Condition>
bool waitFor(Condition done, seconds limit) {
    const auto end = steady_clock::now() + limit;
    while (!done()) {
        if (steady_clock::now() > end) return false;
        std::this_thread::sleep_for(milliseconds{20});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("AL3_BIN_DIR", AL3_BENCH_BIN_DIR, 0);
    ::setenv("AL3_SOURCE_DIR", AL3_BENCH_SOURCE_DIR, 0);
    QCoreApplication application(argc, argv);
    platform::keepNumbersInC();
    const size_t megabytes = argc > 1 ? size_t(std::atoi(argv[1])) : 100;

    e2e::E2eSite site(1);
    site.enableNoticeMails();
    site.writeDayLog("20261210", megabytes);
    mailtest::SmtpPeer peer(site.root() / "smtp", mailtest::kAccount, mailtest::kPassword);
    ::setenv("AL3_SMTP_SERVER", peer.server().c_str(), 1);
    // The first tick sends the alive mail, the first after 01:15 the log mail, half a minute
    // later: the idle figure is taken before.
    e2e::E2eProgram program(site, e2e::startingAt("2026-12-10 01:14:45"));
    const bool started = program.waitForStartUp(seconds{60});
    const std::filesystem::path copy = site.logFolder() / "Relaytone_20261210_01.Log";
    const long idleKiB = e2e::residentKiB(program.pid());
    const bool peakFromIdle = !std::filesystem::exists(copy) && e2e::resetPeakResident(program.pid());
    e2e::TimeProbe probe(site.port(1));

    auto logMail = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject& mail : peer.received())
            if (!mail["attachments"].toArray().isEmpty()) return mail;
        return std::nullopt;
    };
    const bool logMailBegan = waitFor([&] { return std::filesystem::exists(copy); }, seconds{60});
    const auto from = e2e::TimeProbe::Clock::now();
    const bool logMailEnded = waitFor(
        [&] { return logMail() || program.logPosition("Err: Mail: Not sended") != std::string::npos; },
        seconds{300});
    const auto to = e2e::TimeProbe::Clock::now();
    const long peakKiB = e2e::peakResidentKiB(program.pid());
    probe.stop();
    program.terminate();

    const auto mail = logMail();
    const bool identical =
        mail && mailtest::bytes(mail->value("attachments").toArray()[0].toObject()) == fileBytes(copy);
    std::vector<double> waits;
    for (const auto& sample : probe.samples())
        if (sample.sent >= from && sample.sent <= to) waits.push_back(sample.waitedMs);
    std::sort(waits.begin(), waits.end());
    const double longest = probe.longestWaitMs(from, to);
    const double overIdleMB = double(peakKiB - idleKiB) / 1024.0;
    std::printf("day's log %zu MB, log mail %s in %.1f s, attachment %s the copy\n", megabytes,
                mail ? "sent" : "refused or failed", duration<double>(to - from).count(),
                identical ? "identical to" : "NOT identical to");
    std::printf("time replies during the log mail: %zu, median %.2f ms, longest %.2f ms\n", waits.size(),
                waits.empty() ? 0.0 : waits[waits.size() / 2], longest);
    std::printf("memory: idle %.1f MB, peak during the mail %.1f MB (%s), %.1f MB over idle\n",
                double(idleKiB) / 1024.0, double(peakKiB) / 1024.0,
                peakFromIdle ? "since the idle figure" : "since the start: the mail began too early",
                overIdleMB);
    const bool met = started && logMailBegan && logMailEnded && identical && longest < 100.0 &&
                     peakFromIdle && overIdleMB < 100.0;
    std::printf("goal (the copy sent whole, every reply within 100 ms, peak within 100 MB of idle): %s\n",
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
