// The station queues' dispatcher: one message per station per tick, then the memory check.
#include "engine/Frm_MainBis.h"

#include <QCoreApplication>

#include "engine/ErrorTrap.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "platform/LogText.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/Timing.h"

namespace {

const std::string kMe = "Frm_MainBis:TimerDataArrival_Timer";
constexpr int32_t kMemoryLimitMo = 1024;

}  // namespace

// Each tick takes at most the head text of every station queue and hands the non-blank ones on. It
// then keeps the timer running only while some queue still holds text. Example: with queues
// holding 2, 0 and 1 texts, one tick removes the heads of queues 0 and 2 and leaves one text in
// queue 0, so the timer stays enabled.
void Frm_MainBis::TimerDataArrival_Timer() {
    // Logs the timer's state with a step letter, so each exit (A to D) can be told apart in the
    // trace.
    const auto logState = [this](const std::string& step) {
        Lib_Public::TraceLog(-1, -1, -1,
                             std::string("UDP: TimerDataArrival.Enabled : ") +
                                 (TimerDataArrival.Enabled() ? "True" : "False") + " |Sub: " + kMe + ":" +
                                 step);
    };
    engine::Trap(kMe, [&] {
        if (Abandon) {
            TimerDataArrival.setEnabled(false);
            logState("A");
            return;
        }
        // During start-up the queues only fill: the pre-filter also keeps the timer off while this
        // flag is set.
        if (PbBDemarrageEnCours) {
            TimerDataArrival.setEnabled(false);
            logState("B");
            return;
        }
        Lib_Public::TraceLog(-1, -1, -1, "TimerDataArrival_Timer: Start");
        WarnDroppedTexts(kMe);
        bool stop = false;
        for (int16_t q = 0; q < kStations; ++q) {
            engine::StationQueue& queue = ListeDataArrival[size_t(q)];
            if (queue.ListCount() > 0) {
                const std::string text = queue.List(0);
                // The head is removed before it is handled, so the next tick never takes the same
                // text again.
                queue.RemoveItem(0);
                Lib_Public::TraceLog(q, -1, -1, "TimerDataArrival_Timer: Chaine: " + platform::logtext::visible(text));
                // Queues are indexed from 0, while the handler numbers stations from 1.
                if (!VBA::Trim(text).empty()) UDPDataArrival(q + 1, text, false, stop, kMe + ":A");
            }
            // Other events run between stations and may add to the queues or set Abandon, which
            // the next line checks.
            QCoreApplication::processEvents();
            // The stations not reached wait for the next tick.
            if (stop || Abandon) break;
        }
        // Disabling first and re-enabling on any non-empty queue leaves the timer enabled exactly
        // when work remains.
        TimerDataArrival.setEnabled(false);
        logState("C");
        for (const engine::StationQueue& queue : ListeDataArrival) {
            if (queue.ListCount() > 0) {
                TimerDataArrival.setEnabled(true);
                logState("D");
                break;
            }
        }
        // A restart is considered only once every queue is empty, so no queued text is lost to it.
        if (!TimerDataArrival.Enabled() && PbLMemoryUsageMo > kMemoryLimitMo) {
            Lib_Public::TraceLog(-1, -1, -1,
                                 "MemoryUsage:" + std::to_string(PbLMemoryUsageMo) + " Mo |Restart needed");
            neighbours::Frm_Main().RelancerApplication(false, kMe);
        }
        Lib_Public::TraceLog(-1, -1, -1, "TimerDataArrival_Timer: End");
    });
}

void Frm_MainBis::UDPDataArrival(int16_t /*NoStation*/, const std::string& /*Chaine*/,
                                 bool /*TraitementHistorique*/, bool& /*abandon*/,
                                 const std::string& /*SubAppelant*/) {
    // The hand-off of one automation message: nothing further is done with it here.
}
