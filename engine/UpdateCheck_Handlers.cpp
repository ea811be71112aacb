// The answer handlers of the engine window's request controls.
#include "engine/ErrorTrap.h"
#include "engine/UpdateCheck.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "platform/LogText.h"

namespace engine {
namespace {

// The status line is the header's first entry; an empty header throws, and the caller's Trap takes
// that as a subscript error.
std::string statusLine(const std::vector<std::string>& header) {
    if (header.empty()) throw std::out_of_range("Subscript out of range");
    return header[0];
}

// True when the status text occurs in the line, i.e. InStr finds it at a position above 0.
bool holds(const std::string& line, const std::string& status) {
    return VBA::InStr(1, line, status, true) > 0;
}

}  // namespace

void UpdateCheckHost::clHttp_OnReceiveResponse(const std::vector<std::string>& responseHeader) {
    Trap("Frm_MainBis:clHttp_OnReceiveResponse", [&] {
        // Answers that arrive when no check has begun are ignored; HttpReponseRecue is set last,
        // so the waiting loop finds the OK flag and the message already in place.
        if (!HttpRequeteEnCours) return;
        const std::string line = statusLine(responseHeader);
        HttpReponseOK = holds(line, "HTTP/1.1 200 OK");
        if (!HttpReponseOK) HttpMessageErreur = line;
        HttpReponseRecue = true;
    });
}

void UpdateCheckHost::clHttpRK_OnReceiveResponse(const std::vector<std::string>& responseHeader) {
    Trap("Frm_MainBis:clHttpRK_OnReceiveResponse", [&] {
        if (!HttpRKRequeteEnCours) return;
        const std::string line = statusLine(responseHeader);
        // Unlike clHttp, this control also takes a permanent redirect as success.
        HttpRKReponseOK = holds(line, "HTTP/1.1 200 OK") || holds(line, "HTTP/1.1 301 Moved Permanently");
        if (!HttpRKReponseOK) HttpRKMessageErreur = line;
        HttpRKReponseRecue = true;
    });
}

void UpdateCheckHost::clHttpBWBroadcast_OnReceiveResponse(const std::vector<std::string>& responseHeader) {
    Trap("Frm_MainBis:clHttpBWBroadcast_OnReceiveResponse", [&] {
        // Only logs the status line; no flags are set for this control.
        Lib_Public::TraceLog(
            -1, -1, -1,
            "RDS: BW Broadcast: OnReceiveResponse: " + platform::logtext::visible(statusLine(responseHeader)));
    });
}

}  // namespace engine
