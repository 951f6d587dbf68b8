#pragma once
#include <cstdint>
#include <functional>

namespace platform {

// The PC's own clock and zone. Every conversion of the PC's wall-clock time goes by the
// system's zone rules (the offset in force at that instant); TZ is never changed, so Qt's
// local time and these agree.

// Milliseconds since 1970 (UTC) by the PC's clock, or by the clock a test has set.
int64_t CurrentUnixMs();
// Replaces the clock for the whole program; an empty function gives the real one back.
void SetPcClockForTests(std::function<int64_t()> clock);

// Seconds east of UTC in force at an instant on this PC.
int PcUtcOffsetAt(int64_t unixSeconds);
// The instant of a wall-clock time of this PC, given as seconds since 1970 read as UTC. A time
// that comes twice (the hour summer time ends) gives the occurrence nearest to near; a time
// that a switch skips counts in the offset before the switch.
int64_t PcWallToUnix(int64_t wallSeconds, int64_t near);

// The PC's zone as a station zone: the standard offset in seconds west of UTC (the smaller of
// the January and July offsets), daylight where July's is the larger (summer time in the
// northern summer, the one rule a station follows), and whether the zone has summer time in
// the southern summer instead, which a station cannot follow.
struct PcZone {
    int secondsWest = 0;
    int daylight = 0;
    bool southernSummerTime = false;
};
// Of the current year by CurrentUnixMs.
PcZone ReadPcZone();

}  // namespace platform
