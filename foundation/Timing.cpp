// Clock over the platform tick, and a wait that blocks on the event loop in short slices.
#include "foundation/Timing.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/SystemQueries.h"

namespace Lib_Systeme {
namespace {

// Caps one event-loop slice, so WaitOnDuration rechecks Abandon and PbBQuitter at least every 10
// ms.
constexpr int32_t kLongestSliceMs = 10;

// Lets timers, sockets and windows run for up to ms, sleeping while nothing happens.
void processEventsFor(int32_t ms) {
    // Without a Qt application there is no loop to run, so the thread sleeps instead.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    // The single-shot timer quits the local loop after ms; until then exec() handles events.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int64_t GetTickCountEx() {
    // On a 64-bit system the 64-bit tick is used. A zero reading from it falls through to the
    // 32-bit counter.
    int64_t count = PbBWindows64Bits ? int64_t(platform::clock::tick64()) : 0;
    if (count == 0) {
        const int64_t raw = int64_t(platform::clock::tick32());
        // A raw reading below the previous one is taken as a wrap, and the fixed amount is added
        // to the offset for every reading after it.
        if (raw < CacheSysteme.lastRead) CacheSysteme.tickOffset += 4294967295LL;
        CacheSysteme.lastRead = raw;
        count = CacheSysteme.tickOffset + raw;
    }
    // Returns the highest count seen so far, so the result never goes back, even when the source
    // changes from one counter to the other.
    CacheSysteme.lastCount = std::max(CacheSysteme.lastCount, count);
    return CacheSysteme.lastCount;
}

std::string TimingMilliSec() {
    PbTHeureSysteme = platform::clock::localNow();
    const platform::LocalTimeFields& t = PbTHeureSysteme;
    const auto two = [](char* at, int value) {
        at[0] = char('0' + value / 10 % 10);
        at[1] = char('0' + value % 10);
    };
    // Twelve characters, "HH:MM:SS:mmm". The colons at indexes 2, 5 and 8 are fixed.
    char text[12] = {0, 0, ':', 0, 0, ':', 0, 0, ':'};
    two(text, t.hour);
    two(text + 3, t.minute);
    two(text + 6, t.second);
    // The hundreds digit goes here, and two() fills the tens and units. For example, 345 ms gives
    // '3', '4', '5'.
    text[9] = char('0' + t.millisecond / 100 % 10);
    two(text + 10, t.millisecond);
    return std::string(text, sizeof text);
}

void WaitOnDuration(int32_t milliseconds) {
    const int64_t start = GetTickCountEx();
    for (;;) {
        if (Abandon || PbBQuitter) return;
        const int64_t elapsed = std::llabs(GetTickCountEx() - start);
        // Returns only once strictly more than the duration has passed.
        if (elapsed > milliseconds) return;
        // Each slice is the remaining time plus one, held between 1 and 10 ms.
        processEventsFor(int32_t(std::clamp<int64_t>(milliseconds - elapsed + 1, 1, kLongestSliceMs)));
    }
}

void TouchesEnfoncees(int16_t shift) {
    PbBToucheCtrl = (shift & 2) != 0;
    PbBToucheAlt = (shift & 4) != 0;
    PbBToucheShift = (shift & 1) != 0;
}

void resetTiming() {
    CacheSysteme = {};
    PbTHeureSysteme = {};
    PbLMemoryUsageMo = 0;
    PbBToucheShift = false;
    PbBToucheCtrl = false;
    PbBToucheAlt = false;
}

}  // namespace Lib_Systeme

namespace Lib_Public {

void TimerProc(int32_t, int32_t, int32_t, int32_t) {
    const int32_t figure = Lib_Systeme::GetMemoryUsage();
    // An unchanged figure leaves the label alone.
    if (figure == PbLMemoryUsageMo) return;
    PbLMemoryUsageMo = figure;
    neighbours::Frm_Main().LabelAffichageMemory_SetCaption(std::to_string(figure));
}

}  // namespace Lib_Public
