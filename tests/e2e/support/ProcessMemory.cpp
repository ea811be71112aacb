// Fields of /proc/PID/status, and the peak's reset through /proc/PID/clear_refs.
#include "tests/e2e/support/ProcessMemory.h"

#include <fstream>
#include <string>

namespace e2e {
namespace {

long statusKiB(long pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

}  // namespace

long residentKiB(long pid) { return statusKiB(pid, "VmRSS"); }

long peakResidentKiB(long pid) { return statusKiB(pid, "VmHWM"); }

bool resetPeakResident(long pid) {
    std::ofstream refs("/proc/" + std::to_string(pid) + "/clear_refs");
    refs << "5";  // the peak resident size only
    refs.flush();
    return bool(refs);
}

}  // namespace e2e
