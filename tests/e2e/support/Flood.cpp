// The paced flood with its time queries, and the figures read from /proc and the file system.
#include "tests/e2e/support/Flood.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include <sys/statvfs.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "foundation/DailyLogSink.h"

namespace e2e {
namespace fs = std::filesystem;

// Zero when no query was answered, so a run without any reply reads as no delay instead of failing
// on an empty vector.
double FloodRun::longestMs() const {
    return latencyMs.empty() ? 0.0 : *std::max_element(latencyMs.begin(), latencyMs.end());
}

// Sorts a copy and takes the rank below: the index is q times (count − 1), truncated. With 5
// latencies and q = 0.95 the index is size_t(3.8) = 3, the fourth smallest; with 4 latencies and q
// = 0.5 it is size_t(1.5) = 1, the lower of the two middle values.
double FloodRun::percentileMs(double q) const {
    if (latencyMs.empty()) return 0.0;
    std::vector<double> sorted = latencyMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted[size_t(q * double(sorted.size() - 1))];
}

FloodRun runFlood(uint16_t floodPort, uint16_t queryPort, const FloodOptions& options) {
    QUdpSocket sender, requester;
    // Bound before the query is built, since the reply port written into the query's text is the
    // one the system picked here.
    requester.bind(QHostAddress::LocalHost, 0);
    const std::string query =
        "What time is it ?<Response:127.0.0.1:" + std::to_string(requester.localPort()) + ">";
    const std::string tag = "<NoStation:" + std::to_string(options.station) + "><CurrLib:Flood ";
    FloodRun run;
    QElapsedTimer clock;
    clock.start();
    bool waiting = false;
    qint64 askedAt = 0, nextQuery = 0;
    // Options are in milliseconds and the clock in nanoseconds: a length of 10000 ms ends the
    // flood at 10^10 ns.
    const qint64 end = qint64(options.length.count()) * 1000000;
    // Drains every pending datagram. Only one that starts with the time tag, arriving while a
    // query waits, ends that wait and records a latency, so stray replies are dropped. A reply
    // later than replyLimit is dropped the same way, because the wait has already been given up so
    // the next query can go.
    const auto takeReplies = [&] {
        while (requester.hasPendingDatagrams()) {
            const bool time = requester.receiveDatagram().data().startsWith("<Relaytone_Time:");
            if (waiting && time) {
                run.latencyMs.push_back(double(clock.nsecsElapsed() - askedAt) / 1e6);
                ++run.answered;
                waiting = false;
            }
        }
        if (waiting && clock.nsecsElapsed() - askedAt > qint64(options.replyLimit.count()) * 1000000)
            waiting = false;
    };
    while (clock.nsecsElapsed() < end) {
        const qint64 now = clock.nsecsElapsed();
        // Catches up to the count the pace calls for by now: at 3000 per second and 0.5 s elapsed,
        // due is 1500, so any texts held back by the sleep go out in one burst.
        for (const int due = int(double(options.perSecond) * double(now) / 1e9); run.sent < due; ++run.sent) {
            std::string text = tag + std::to_string(run.sent) + ">";
            // Padded with 'x' up to textLength; a tag that is already longer is sent whole.
            text.resize(std::max(options.textLength, text.size()), 'x');
            sender.writeDatagram(text.data(), qint64(text.size()), QHostAddress::LocalHost, floodPort);
        }
        if (!waiting && now >= nextQuery) {
            requester.writeDatagram(query.data(), qint64(query.size()), QHostAddress::LocalHost, queryPort);
            ++run.queries;
            waiting = true;
            // Taken after the send. The next query is scheduled from here, but it only goes once
            // this one is answered or given up.
            askedAt = clock.nsecsElapsed();
            nextQuery = askedAt + qint64(options.queryEvery.count()) * 1000000;
        }
        takeReplies();
        // Keeps the loop from spinning; the pace comes from the due count, not from this sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The last query has its full time to be answered, as every other one had.
    while (waiting) {
        takeReplies();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return run;
}

uintmax_t logBytes(const fs::path& folder) {
    uintmax_t bytes = 0;
    std::error_code ec;
    // The error-code forms keep a missing or unreadable folder from throwing: the walk stops at
    // the first error and returns the bytes counted so far. Only regular files with the exact
    // extension .Log count.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".Log" && it->is_regular_file(ec)) bytes += it->file_size(ec);
    return bytes;
}

uintmax_t freeBytes(const fs::path& folder) {
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0) return 0;
    // f_bavail rather than f_bfree leaves out the blocks kept for the superuser; 0 when the folder
    // cannot be queried.
    return uintmax_t(space.f_bavail) * space.f_frsize;
}

uintmax_t logReserveOf(const fs::path& folder) {
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0) return 0;
    // The reserve is derived from the file system's total size, blocks times fragment size; 0 when
    // that cannot be queried.
    return dailylog::sink::reserveOf(uint64_t(space.f_blocks) * space.f_frsize);
}

}  // namespace e2e
