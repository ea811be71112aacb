// The real engine, wait and process end behind the seams.
#include "btrieve/Seams.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/DailyLog.h"
#include "foundation/Timing.h"
#include "platform/btrcall/Btrcall.h"

namespace Lib_Data_BTrieve::seams {
namespace {

Engine& engine() {
    static Engine e;
    return e;
}
std::function<void(int32_t)>& waiter() {
    static std::function<void(int32_t)> w;
    return w;
}
std::function<void()>& ender() {
    static std::function<void()> e;
    return e;
}

}  // namespace

void setEngine(Engine e) { engine() = std::move(e); }
void setWait(std::function<void(int32_t)> w) { waiter() = std::move(w); }
void setEndProcess(std::function<void()> e) { ender() = std::move(e); }

int16_t callEngine(uint16_t op, char* posBlock, void* data, uint32_t* dataLen, char* key, uint16_t keyLen,
                   int16_t keyNum) {
    if (engine()) return engine()(op, posBlock, data, dataLen, key, keyLen, keyNum);
    return platform::btrcall::BTRCALL(op, posBlock, data, dataLen, key, keyLen, keyNum);
}

void wait(int32_t milliseconds) {
    if (waiter()) return waiter()(milliseconds);
    Lib_Systeme::WaitOnDuration(milliseconds);
}

void endProcess() {
    if (ender()) return ender()();
    // The operator's confirmed quit: the shut-down has run, only the buffered lines are left, and
    // the log's writer gets them to the file before the process ends.
    dailylog::writeLastLines("Lib_Data_BTrieve_2:ErreurBTrieve");
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace Lib_Data_BTrieve::seams
