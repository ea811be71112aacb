// The backlog written as the automation writes it, and counted back in the log.
#include "tests/e2e/support/Backlog.h"

#include <set>
#include <stdexcept>

#include "tests/tools/automation/AutomationSide.h"

namespace e2e {

// Station 2, message 3 gives "<RDS:RT>Backlog 2-3"; backlogLogged reads back the "2-3" part after
// "Backlog ".
std::string backlogText(int station, int n) {
    return "<RDS:RT>Backlog " + std::to_string(station) + "-" + std::to_string(n);
}

// Both stations are written through the automation's own writer on the data folder, keyed by
// sequenceKey(n); any nonzero status throws, so a partly written backlog stops the test before the
// program starts.
void addBacklog(const E2eSite&, int perStation) {
    for (int station = 1; station <= 2; ++station) {
        automation::MessageWriter writer;
        if (writer.open("C:\\AL_Data\\", station) != 0)
            throw std::runtime_error("automation: cannot open station " + std::to_string(station));
        for (int n = 1; n <= perStation; ++n)
            if (writer.insert(automation::sequenceKey(n), "RDS", backlogText(station, n)) != 0)
                throw std::runtime_error("automation: cannot write to station " + std::to_string(station));
    }
}

int backlogLogged(const std::string& log, int perStation) {
    const std::string marker = "UDP: Data FRADx55 read: <RDS:RT>Backlog ";
    std::set<std::string> seen;  // "station-n"
    // Each occurrence of the marker yields the text up to the next space, such as "1-7".
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        const size_t from = at + marker.size();
        seen.insert(log.substr(from, log.find(' ', from) - from));
    }
    // The set counts a message logged twice only once, and keys outside 1..perStation never count:
    // with perStation 3, a logged "2-4" adds nothing.
    int logged = 0;
    for (int station = 1; station <= 2; ++station)
        for (int n = 1; n <= perStation; ++n)
            logged += int(seen.count(std::to_string(station) + "-" + std::to_string(n)));
    return logged;
}

}  // namespace e2e
