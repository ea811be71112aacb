// The real program's 01:15 log mail with a day's log of 100 MB (or the megabytes given as
// argument) while a station asks the time every 10 ms: the longest wait for a reply from the
// alive mail's arrival (the log mail begins) until the log mail has gone or failed. Goal: every
// reply within 100 ms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <QCoreApplication>

#include "platform/NumericLocale.h"
#include "tests/e2e/support/E2eProgram.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/platform/mail/SmtpPeer.h"

using namespace std::chrono;

namespace {

// A day's log of that many megabytes, in lines as the program writes them.
void writeBigLog(const std::filesystem::path& file, size_t megabytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const std::string line =
        "01:02:03:045 : : : :    :UDP: Data arrival: <NoStation:1><CurrLib:Un titre de la nuit> |Sub: x\r\n";
    for (size_t written = 0; written < megabytes << 20; written += line.size()) out << line;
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
    writeBigLog(site.logFolder() / "20261210.Log", megabytes);
    mailtest::SmtpPeer peer(site.root() / "smtp", mailtest::kAccount, mailtest::kPassword);
    ::setenv("AL3_SMTP_SERVER", peer.server().c_str(), 1);
    e2e::ProgramOptions options;
    options.clock = "2026-12-10 01:15:00";  // the first tick sends the alive mail, then the log mail
    e2e::E2eProgram program(site, options);
    e2e::TimeProbe probe(site.port(1));

    const bool aliveSent = waitFor([&] { return !peer.received().empty(); }, seconds{60});
    const auto from = e2e::TimeProbe::Clock::now();
    const bool logMailEnded = waitFor(
        [&] {
            return peer.received().size() >= 2 ||
                   program.logPosition("Err: Mail: Not sended") != std::string::npos;
        },
        seconds{300});
    const auto to = e2e::TimeProbe::Clock::now();
    const bool copied = std::filesystem::exists(site.logFolder() / "Relaytone_20261210_01.Log");
    probe.stop();
    program.terminate();

    std::vector<double> waits;
    for (const auto& sample : probe.samples())
        if (sample.sent >= from && sample.sent <= to) waits.push_back(sample.waitedMs);
    std::sort(waits.begin(), waits.end());
    const double longest = probe.longestWaitMs(from, to);
    std::printf("day's log %zu MB, copied: %s, log mail %s in %.1f s\n", megabytes, copied ? "yes" : "NO",
                peer.received().size() >= 2 ? "sent" : "refused or failed",
                duration<double>(to - from).count());
    std::printf("time replies during the log mail: %zu, median %.2f ms, longest %.2f ms\n", waits.size(),
                waits.empty() ? 0.0 : waits[waits.size() / 2], longest);
    const bool met = aliveSent && logMailEnded && copied && longest < 100.0;
    std::printf("goal (the copy made, every reply within 100 ms): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
