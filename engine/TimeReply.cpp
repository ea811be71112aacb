// Rounds one clock reading; a second reading could straddle a second and give a wrong time.
#include "engine/TimeReply.h"

#include <chrono>
#include <cstdio>

namespace engine {

std::string dateTimeText(const platform::LocalTimeFields& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return text;
}

std::string timeReply(const platform::clock::Reading& reading) {
    // The second is added to the real moment: the local hour may change with it (a zone's
    // change of hour falls on a whole second).
    using namespace std::chrono;
    milliseconds whole = floor<seconds>(reading.utc);
    if (reading.utc - whole > milliseconds{500}) whole += seconds{1};
    return "<Relaytone_Time:" + dateTimeText(platform::fieldsOf(platform::clock::localAt(whole))) + ">";
}

}  // namespace engine
