// The update check against a version service that answers normally, with 50 MB, with a body or
// a header that never ends, or cut short, while a client asks the engine the time every 10 ms:
// the longest wait for a time reply during the check, how long the check took, and how far the
// process's peak resident memory rose above where it stood before the check. Each answer runs
// in a process of its own, so that each peak is its own. Goal: every reply within 100 ms and a
// peak within 8 MB. Arguments: the answers to run (all when none is named).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QProcess>

#include "bench/udp/EngineUnderLoad.h"
#include "engine/Frm_MainBis.h"
#include "platform/NumericLocale.h"
#include "platform/process/RuntimeFolder.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/platform/http/PythonHttpServer.h"

using namespace std::chrono;

namespace {

constexpr double kReplyGoalMs = 100.0;
constexpr long kPeakGoalKb = 8 * 1024;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == field + ":") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

// One check in this process; prints "result <longest ms> <peak rise kB> <check ms>".
int runOne(int argc, char** argv, const QStringList& how) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("AL3_ANSWERS", "", 1);  // every box takes its default
    platform::process::settleRuntimeDirectory();
    QApplication app(argc, argv);
    platform::keepNumbersInC();
    const uint16_t port = udpbench::loadEngine(0);
    webtest::PythonHttpServer server(how);
    if (server.port() == 0) return 2;
    ::setenv("AL3_VERSION_SERVICE", server.base().c_str(), 1);
    e2e::TimeProbe probe(port);
    while (probe.samples().empty() || !probe.samples().front().answered) QCoreApplication::processEvents();
    const long before = statusKb("VmRSS");
    const auto from = e2e::TimeProbe::Clock::now();
    Frm_MainBis::get().Web_VerificationDerniereVersion();
    const auto to = e2e::TimeProbe::Clock::now();
    const long peak = statusKb("VmHWM");
    probe.stop();
    std::printf("result %.1f %ld %.0f\n", probe.longestWaitMs(from, to), peak - before,
                duration<double, std::milli>(to - from).count());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("AL3_SOURCE_DIR", AL3_BENCH_SOURCE_DIR, 0);
    if (argc > 2 && std::string(argv[1]) == "--one") {
        QStringList how;
        for (int k = 2; k < argc; ++k) how << argv[k];
        return runOne(1, argv, how);
    }
    const std::vector<QStringList> answers = {
        {"ok"}, {"huge", "52428800"}, {"endless-body"}, {"endless-header"}, {"cut"},
    };
    bool met = true;
    std::printf("%-16s %14s %12s %10s\n", "answer", "longest wait", "peak rise", "check");
    for (const QStringList& how : answers) {
        if (argc > 1 && !QStringList(argv + 1, argv + argc).contains(how.front())) continue;
        QProcess one;
        one.setStandardErrorFile(QProcess::nullDevice());  // the boxes the check showed
        one.start(QString::fromLocal8Bit(argv[0]), QStringList{"--one"} + how);
        one.waitForFinished(180000);
        double longest = 0, checkMs = 0;
        long riseKb = 0;
        const QByteArray output = one.readAllStandardOutput();
        const int at = output.indexOf("result ");
        if (at < 0 ||
            std::sscanf(output.constData() + at, "result %lf %ld %lf", &longest, &riseKb, &checkMs) != 3) {
            std::printf("%-16s did not run to its end\n", how.join(' ').toStdString().c_str());
            met = false;
            continue;
        }
        std::printf("%-16s %11.1f ms %9.1f MB %7.0f ms\n", how.join(' ').toStdString().c_str(), longest,
                    double(riseKb) / 1024.0, checkMs);
        met = met && longest < kReplyGoalMs && riseKb < kPeakGoalKb;
    }
    std::printf("goal (every reply within 100 ms, peak rise within 8 MB): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
