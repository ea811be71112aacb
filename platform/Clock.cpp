// Clock seam: system time (optionally shifted by AL3_CLOCK) or a manual test clock.
#include "platform/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

namespace platform {

using namespace std::chrono;

// Flooring to days keeps a time before 1970 on its earlier day, so inDay always lies between 0 and
// just under 24 hours. For example, 90061001 ms gives January 2, 01:01:01.001, with dayOfWeek 5.
LocalTimeFields fieldsOf(LocalClockTime t) {
    const auto dayPoint = floor<days>(t);
    const year_month_day ymd{dayPoint};
    const weekday wd{dayPoint};
    const auto inDay = t - dayPoint;
    LocalTimeFields f;
    f.year = int(ymd.year());
    f.month = int(unsigned(ymd.month()));
    f.day = int(unsigned(ymd.day()));
    f.dayOfWeek = int(wd.c_encoding());
    f.hour = int(duration_cast<hours>(inDay).count());
    f.minute = int(duration_cast<minutes>(inDay).count() % 60);
    f.second = int(duration_cast<seconds>(inDay).count() % 60);
    // inDay is in milliseconds, so its remainder by 1000 is the millisecond field.
    f.millisecond = int(inDay.count() % 1000);
    return f;
}

// The fields are not range-checked here: hour 25, for example, simply carries into the next day.
LocalClockTime timeOf(const LocalTimeFields& f) {
    const sys_days d{year{f.year} / month{unsigned(f.month)} / day{unsigned(f.day)}};
    return LocalClockTime{duration_cast<milliseconds>(d.time_since_epoch())} + hours{f.hour} +
           minutes{f.minute} + seconds{f.second} + milliseconds{f.millisecond};
}

bool parseInstant(const std::string& text, LocalClockTime& out) {
    // Exactly "YYYY-MM-DD HH:MM:SS": no sign, no blanks, every field at its full width.
    static constexpr char kShape[] = "0000-00-00 00:00:00";
    // sizeof kShape - 1 is 19, the length of the shape without its terminator.
    if (text.size() != sizeof kShape - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // Each '0' in the shape needs a digit there, and every other position needs that exact
        // character.
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
    }
    const auto field = [&](size_t at, size_t width) {
        int value = 0;
        for (size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    LocalTimeFields f;
    f.year = field(0, 4);
    f.month = field(5, 2);
    f.day = field(8, 2);
    f.hour = field(11, 2);
    f.minute = field(14, 2);
    f.second = field(17, 2);
    const year_month_day ymd{year{f.year}, month{unsigned(f.month)}, day{unsigned(f.day)}};
    // ymd.ok() refuses impossible days such as February 30 and month 00. Second 60 is refused as
    // well.
    if (!ymd.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) return false;
    out = timeOf(f);
    return true;
}

namespace clock {
namespace {

// A moment in real time: milliseconds since 1970-01-01 00:00 UTC. Steps and the zone act on it.
using Instant = milliseconds;

// tm_gmtoff is the zone's offset from UTC at that moment, daylight time included, so adding it
// turns the real instant into local clock time.
LocalClockTime localOf(Instant instant) {
    const std::time_t secs = std::time_t(floor<seconds>(instant).count());
    std::tm local{};
    localtime_r(&secs, &local);
    return LocalClockTime{instant + seconds{local.tm_gmtoff}};
}

// All clock state sits behind one mutex. shift stays empty until the first system reading works it
// out.
struct State {
    std::mutex mutex;
    bool manual = false;
    Instant manualInstant{};
    uint64_t manualTick = 0;
    std::optional<milliseconds> shift;  // AL3_CLOCK minus the real start instant
};

State& state() {
    // A function-local static is built on its first use, and that first use is thread-safe.
    static State s;
    return s;
}

// The real moment a local time names; an hour skipped by the zone counts as the one after it.
Instant instantOf(LocalClockTime t) {
    const LocalTimeFields f = fieldsOf(t);
    std::tm local{};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    // -1 lets mktime work out whether daylight time is in force on that date.
    local.tm_isdst = -1;
    // mktime gives whole seconds, so the milliseconds that tm cannot hold are added back.
    return seconds{std::mktime(&local)} + milliseconds{f.millisecond};
}

Instant systemInstant() { return time_point_cast<milliseconds>(system_clock::now()).time_since_epoch(); }

uint64_t systemTick() {
    timespec ts{};
    // CLOCK_BOOTTIME keeps counting while the machine sleeps and is not moved when the wall clock
    // is set.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// It is called with the mutex held. The shift is the wanted instant minus the real instant at the
// first reading, so the clock then runs at real pace from the wanted moment. An unset or bad
// AL3_CLOCK leaves a shift of zero.
milliseconds startShift(State& s) {
    if (!s.shift) {
        // The shift is set to zero before parsing, so a bad value is reported only once and the
        // system time then runs.
        s.shift = milliseconds{0};
        LocalClockTime wanted;
        if (const char* env = std::getenv("AL3_CLOCK"); env) {
            if (parseInstant(env, wanted))
                s.shift = instantOf(wanted) - systemInstant();
            else
                std::fprintf(stderr, "AL3_CLOCK=%s is not \"YYYY-MM-DD HH:MM:SS\": the system's clock runs\n",
                             env);
        }
    }
    return *s.shift;
}

// In manual mode the shift is neither read nor worked out.
Instant instantNow(State& s) { return s.manual ? s.manualInstant : systemInstant() + startShift(s); }

}  // namespace

LocalClockTime now() { return read().local; }

Reading read() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The local time and the utc value come from one instant taken under the lock, so they always
    // agree.
    const Instant instant = instantNow(s);
    return {localOf(instant), instant};
}

LocalClockTime localAt(milliseconds utc) { return localOf(utc); }

LocalTimeFields localNow() { return fieldsOf(now()); }

uint64_t tick64() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.manual ? s.manualTick : systemTick();
}

// Only the low 32 bits are kept, so this wraps to 0 after 4294967295 ms, which is about 49.7 days.
uint32_t tick32() { return uint32_t(tick64() & 0xFFFFFFFFu); }

void setManual(LocalClockTime start, uint64_t tickMs) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.manual = true;
    // The start goes through instantOf, so a start inside a skipped hour lands in the hour after
    // it.
    s.manualInstant = instantOf(start);
    s.manualTick = tickMs;
}

void advance(milliseconds delta) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.manualInstant += delta;
    s.manualTick += uint64_t(delta.count());
}

void stepWall(milliseconds delta) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.manualInstant += delta;
}

void setTick(uint64_t tickMs) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.manualTick = tickMs;
}

void useSystem() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.manual = false;
}

void resetClock() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.manual = false;
    s.manualInstant = {};
    s.manualTick = 0;
    s.shift.reset();
}

bool isManual() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.manual;
}

}  // namespace clock
}  // namespace platform
