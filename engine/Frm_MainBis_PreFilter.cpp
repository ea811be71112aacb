// The automation's text protocol: the time reply, and the pre-filter that feeds the station queues.
#include "engine/Frm_MainBis.h"

#include "engine/ErrorTrap.h"
#include "engine/TimeReply.h"
#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "platform/LogText.h"
#include "foundation/RunState.h"
#include "foundation/Timing.h"
#include "platform/Clock.h"

namespace {

// Form name that prefixes the Trap caller names below.
const std::string kForm = "Frm_MainBis";

void Log(const std::string& text) { Lib_Public::TraceLog(-1, -1, -1, text); }

bool Blank(const std::string& text) { return VBA::Trim(text).empty(); }
// VBA::InStr counts positions from 1 and gives 0 when there is no match: Holds accepts any
// position, while BeginsWith requires position 1.
bool Holds(const std::string& text, const std::string& literal) {
    return VBA::InStr(1, text, literal, true) > 0;
}
bool BeginsWith(const std::string& text, const std::string& literal) {
    return VBA::InStr(1, text, literal, true) == 1;
}

// The "<Response:" value split at its first ":", when that comes at the second character or later.
bool SplitResponse(const std::string& text, std::string& host, std::string& portText) {
    const std::string r = Lib_Public::ExtraireBalise(text, "<Response:", "");
    if (Blank(r)) return false;
    const int32_t colon = VBA::InStr(1, r, ":");
    if (colon < 2) return false;
    host = VBA::Left(r, colon - 1);
    portText = VBA::Mid(r, colon + 1);
    return true;
}

}  // namespace

// Answers a time request by parsing the reply address from the text. It reads the clock once and
// sends the reply built from that reading by UDP to the requester's host and port.
void Frm_MainBis::DataArrival_WhatTimeIsIt(const std::string& Chaine, const std::string& SubAppelant) {
    const std::string me = kForm + ":" + "DataArrival_WhatTimeIsIt";
    engine::Trap(me, [&] {
        Log("DataArrival_WhatTimeIsIt: Start: " + platform::logtext::visible(Chaine) + " |Sub: " + SubAppelant);
        std::string host, portText;
        // Without a usable address there is no one to answer, so only the end is logged.
        if (!SplitResponse(Chaine, host, portText)) {
            Log("DataArrival_WhatTimeIsIt: End");
            return;
        }
        // One reading feeds both the stored system time and the reply, so the two agree.
        const platform::clock::Reading reading = platform::clock::read();
        PbTHeureSysteme =
            platform::fieldsOf(reading.local);  // the log's stamp rewrites it: round our own copy
        const std::string reply = engine::timeReply(reading);
        // A named host is looked up first: the closing lines follow the send, whenever it is.
        SendDataUDPSocketWrenchThen(1, host, VBA::ValLong(portText), reply, -1, [me, reply] {
            engine::Trap(me, [&] {
                Log("DataArrival_WhatTimeIsIt: Data sended: " + reply);
                Log("DataArrival_WhatTimeIsIt: End");
            });
        });
    });
}

// Logs, per station queue that has dropped texts, how many were dropped, at most once a minute per
// queue. Example: a drop at 0 s is logged; one at 30 s is skipped with its count kept, and a call
// at 61 s logs it.
void Frm_MainBis::WarnDroppedTexts(const std::string& caller) {
    constexpr uint64_t kWarningEveryMs = 60 * 1000;
    const uint64_t now = platform::clock::tick64();
    for (size_t q = 0; q < ListeDataArrival.size(); ++q) {
        engine::StationQueue& queue = ListeDataArrival[q];
        std::optional<uint64_t>& warnedAt = dropsWarnedAt_[q];
        // A skipped warning leaves the count in the queue, so the next logged warning includes it.
        if (queue.dropped() == 0 || (warnedAt && now - *warnedAt < kWarningEveryMs)) continue;
        warnedAt = now;
        Lib_Public::TraceLog(int16_t(q), -1, -1,
                             "Warning: UDP: Station queue full: " + std::to_string(queue.takeDropped()) +
                                 " oldest texts dropped from station " + std::to_string(q + 1) +
                                 " |Sub: " + caller);
    }
}

// Filters one received text, ignoring tests, receipts and blanks, and finds the station from its
// <NoStation:> tag. Waiting and broadcast events are dropped outside start-up. The text is then
// queued for its station and the dispatcher timer is started.
void Frm_MainBis::UDPDataArrival_00_Pre(int16_t /*NoBase*/, int16_t /*NoStation*/, std::string Chaine,
                                        const std::string& SubAppelant) {
    const std::string me = SubAppelant + ">" + kForm + ":" + "UDPDataArrival_00_Pre";
    engine::Trap(me, [&] {
        const std::string shown = platform::logtext::visible(Chaine);
        Lib_Public::TraceLogEncadre(-1, -1, -1, "UDP: Data arrival: " + shown + " |Sub: " + SubAppelant, "=",
                                    false);
        if (BeginsWith(Chaine, "Test") || BeginsWith(Chaine, "<Receipt:Ok>") ||
            BeginsWith(Chaine, "Relaytone ?") || Blank(Chaine))
            return;

        std::string host, portText;
        // The acknowledgement is only logged; nothing is sent from here.
        if (SplitResponse(Chaine, host, portText) && !Blank(portText))
            Log("Send: 'Relaytone: Message re\xc3\xa7u' to: " + platform::logtext::visible(host + ":" + portText));

        // A text without a station tag goes to station 1.
        int64_t station = 1;
        if (Holds(Chaine, "<NoStation:")) {
            const std::string value = Lib_Public::ExtraireBalise(Chaine, "<NoStation:", "");
            // Example: "<NoStation:3>" goes to queue index 2. A value of 0, a negative one or a
            // non-number (Val gives 0) ends at station 1 below.
            station = VBA::CLngLng(VBA::Val(value));
            // A station beyond the queues comes from outside: say so once and drop the text.
            if (station > kStations) {
                Log("Err: UDP: UDPDataArrival_00_Pre: NoStation out of range: " + platform::logtext::visible(value) +
                    " |Sub: " + me);
                return;
            }
        }
        if (station < 1) station = 1;

        // These event labels are dropped only after start-up; during start-up they are queued like
        // the rest.
        if (Holds(Chaine, "<CurrNature:Evt>") && !PbBDemarrageEnCours &&
            (Holds(Chaine, "<CurrLib:Attente") || Holds(Chaine, "<CurrLib:Attendre") ||
             Holds(Chaine, "<CurrLib:Diffusion")))
            Chaine.clear();

        if (Blank(Chaine)) return;
        Log("UDP: Data arrival Bis: " + shown + " |NoStation: " + std::to_string(station));
        Log("UDP: Data arrival: " + shown);
        // station is within 1..kStations here, and the queues index from 0.
        ListeDataArrival.at(size_t(station - 1)).AddItem(Chaine);
        // Keeps the queue within its bound by dropping its oldest texts, which the next line
        // reports.
        engine::holdToBounds(ListeDataArrival, size_t(station - 1));
        WarnDroppedTexts(me);
        // During start-up the timer stays off and texts accumulate until it is enabled.
        TimerDataArrival.setEnabled(!PbBDemarrageEnCours);
        Log(std::string("UDP: TimerDataArrival.Enabled : ") +
            (TimerDataArrival.Enabled() ? "True" : "False") + " |Sub: " + me);
    });
}
