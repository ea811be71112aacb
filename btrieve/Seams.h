// Seams of the record-manager layer: the engine entry, the retry wait and the end of the process.
#pragma once

#include <cstdint>
#include <functional>

namespace Lib_Data_BTrieve::seams {

using Engine = std::function<int16_t(uint16_t op, char* posBlock, void* data, uint32_t* dataLen, char* key,
                                     uint16_t keyLen, int16_t keyNum)>;

// An empty function restores the real one: the record manager, a wait that lets events run,
// std::_Exit.
void setEngine(Engine engine);
void setWait(std::function<void(int32_t milliseconds)> wait);
void setEndProcess(std::function<void()> endProcess);

int16_t callEngine(uint16_t op, char* posBlock, void* data, uint32_t* dataLen, char* key, uint16_t keyLen,
                   int16_t keyNum);
// The retries' wait: timers, sockets and windows run meanwhile (the time reply among them); it
// ends early once a shut-down is under way.
void wait(int32_t milliseconds);
// Ends this process only, at once, with status 0 (a quit the operator confirmed): the log's
// buffered lines are written, nothing else of the shut-down runs here.
void endProcess();

}  // namespace Lib_Data_BTrieve::seams
