#include "platform/core/pczone.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace platform {

namespace {

std::mutex ClockLock;
std::function<int64_t()> TestClock;

constexpr int64_t TwoDays = 2 * 86400;

}  // namespace

int64_t CurrentUnixMs()
{
    std::function<int64_t()> clock;
    {
        const std::lock_guard<std::mutex> lock(ClockLock);
        clock = TestClock;
    }
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void SetPcClockForTests(std::function<int64_t()> clock)
{
    const std::lock_guard<std::mutex> lock(ClockLock);
    TestClock = std::move(clock);
}

int PcUtcOffsetAt(int64_t unixSeconds)
{
    // localtime_r need not read TZ again; a test (or the user's session) may have changed it.
    tzset();
    const time_t t = time_t(unixSeconds);
    struct tm local {};
    return localtime_r(&t, &local) ? int(local.tm_gmtoff) : 0;
}

int64_t PcWallToUnix(int64_t wallSeconds, int64_t near)
{
    // A switch changes the offset at most once within two days: the offsets in force two days
    // either side are every offset a wall-clock time here can have.
    const int before = PcUtcOffsetAt(wallSeconds - TwoDays);
    const int after = PcUtcOffsetAt(wallSeconds + TwoDays);
    int64_t best = 0;
    bool found = false;
    for (const int offset : {before, after}) {
        const int64_t u = wallSeconds - offset;
        if (PcUtcOffsetAt(u) != offset)
            continue;
        if (!found || std::llabs(u - near) < std::llabs(best - near))
            best = u;
        found = true;
    }
    return found ? best : wallSeconds - before;
}

PcZone ReadPcZone()
{
    const int year = QDateTime::fromMSecsSinceEpoch(CurrentUnixMs(), Qt::UTC).date().year();
    const auto offsetOn = [year](int month) {
        return PcUtcOffsetAt(QDateTime(QDate(year, month, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    };
    const int january = offsetOn(1), july = offsetOn(7);
    PcZone z;
    z.secondsWest = -std::min(january, july);
    z.daylight = july > january ? 1 : 0;
    z.southernSummerTime = january > july;
    return z;
}

}  // namespace platform
