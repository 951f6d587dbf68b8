/*
 * Moves between Unix seconds and a station's local time using the station's own ZoneBias and
 * Daylight. UtcBreakdown and UtcCompose are the UTC arithmetic the rest builds on.
 * UnixToLocalDateTime and LocalToUnix add the bias and, when Daylight is set, the hour
 * IsSummerTime decides. The holiday and month tests decode dates through the TDateTime functions.
 */
#include "data/timerules.h"

#include <cstdlib>

#include "platform/core/pczone.h"

namespace {

constexpr int64_t SecsPerDay = 86400;

TDateTime FieldsToDateTime(const TBrokenDownTime& f)
{
    return EncodeDate(f.Year, f.Month + 1, f.Day) + EncodeTime(f.Hour, f.Minute, f.Second, 0);
}

}  // namespace

TStationZone StationZone()
{
    return {CurrentStation.ZoneBias, CurrentStation.Daylight};
}

TBrokenDownTime UtcBreakdown(int64_t unixSeconds)
{
    TBrokenDownTime f;
    // FloorDiv keeps secs in 0..86399 for negative input: -1 gives the day before the epoch at
    // 23:59:59.
    const int64_t days = FloorDiv(unixSeconds, SecsPerDay);
    const int64_t secs = unixSeconds - days * SecsPerDay;
    int month = 1;
    CivilFromDays(days, f.Year, month, f.Day);
    f.Month = month - 1;
    f.Hour = int(secs / 3600);
    f.Minute = int(secs / 60 % 60);
    f.Second = int(secs % 60);
    // 1 January 1970 was a Thursday.
    f.Weekday = int(((days % 7) + 11) % 7);
    return f;
}

int64_t UtcCompose(int year, int monthIndex, int day, int hour, int minute, int second, TBrokenDownTime* normalized)
{
    // A month index outside 0..11 moves the year: 14 is March of the next year and -1 is December
    // of the one before. Day 0 then lands on the last day of the previous month.
    const int64_t y = int64_t(year) + FloorDiv(monthIndex, 12);
    const int m = int(monthIndex - FloorDiv(monthIndex, 12) * 12);
    const int64_t days = DaysFromCivil(y, m + 1, 1) + int64_t(day) - 1;
    const int64_t u = days * SecsPerDay + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    if (normalized)
        *normalized = UtcBreakdown(u);
    return u;
}

TDateTime UnixToLocalDateTime(uint32_t unixSeconds, TStationZone zone)
{
    // Local standard time; the summer-time test is made on it.
    int64_t s = int64_t(unixSeconds) - zone.ZoneBias;
    // ZoneBias counts seconds west, so subtracting it gives local standard time. The summer test
    // runs on that time, which puts both switches at 02:00 standard time.
    TBrokenDownTime f = UtcBreakdown(s);
    if (zone.Daylight && IsSummerTime(f)) {
        s += 3600;
        f = UtcBreakdown(s);
    }
    return FieldsToDateTime(f);
}

TDateTime StationNow(TStationZone zone)
{
    return UnixToLocalDateTime(uint32_t(FloorDiv(platform::CurrentUnixMs(), 1000)), zone);
}

uint32_t LocalToUnix(TDateTime date, int hour, int minute, TStationZone zone)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    TBrokenDownTime f;
    int64_t u = UtcCompose(year, month - 1, day, hour, minute, 0, &f);
    // Adding the westward bias goes from local time to UTC: with -3600, 10:00 local becomes 09:00
    // UTC.
    u += zone.ZoneBias;
    // Tested on the wall-clock time: the missing spring hour counts as summer time, the
    // repeated autumn hour as standard time.
    if (zone.Daylight && IsSummerTime(f))
        u -= 3600;
    return uint32_t(u);
}

uint32_t DateTimeToUnix(TDateTime d, TDateTime t)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDate(d, year, month, day);
    DecodeTime(t, hour, minute, second, msec);
    const int64_t wall = UtcCompose(year, month - 1, day, hour, minute, second);
    // The hour that comes twice is the one nearest the clock: the pickers show the clock.
    return uint32_t(platform::PcWallToUnix(wall, platform::CurrentUnixMs() / 1000));
}

bool IsSummerTime(const TBrokenDownTime& f)
{
    // 25 is the earliest day on which the last Sunday of a 31-day month can fall.
    if (f.Month >= 3 && f.Month <= 8)
        return true;
    // In March, on a Sunday, summer time starts at 02:00 only when that Sunday is the last one
    // (day 25 or later). On other days, Day - Weekday is the date of the latest Sunday: Wednesday
    // the 28th gives 25, past the switch.
    if (f.Month == 2) {
        if (f.Weekday == 0)
            return f.Day >= 25 && f.Hour >= 2;
        return f.Day - f.Weekday >= 25;
    }
    if (f.Month == 9) {
        // October mirrors March: summer time lasts until the last Sunday, and on that Sunday until
        // 02:00.
        if (f.Weekday == 0)
            return f.Day < 25 || f.Hour < 2;
        return f.Day - f.Weekday < 25;
    }
    return false;
}

void EasterSunday(int year, uint16_t& month, uint16_t& day)
{
    const int a = year % 19, b = year % 4, c = year % 7;
    const int k = year / 100, p = (8 * k + 13) / 25, q = year / 400;
    const int M = (15 + k - q - p) % 30, N = (4 + k - q) % 7;
    int d = (19 * a + M) % 30;
    if (d == 29)
        d = 28;
    else if (d == 28 && a >= 11)
        d = 27;
    const int e = (2 * b + 4 * c + 6 * d + N) % 7;
    const int x = d + e + 1;
    // Easter falls d + e days after 22 March: x = 11 gives 1 April, and x = 1 gives 22 March.
    if (x > 10) {
        month = 4;
        day = uint16_t(x - 10);
    } else {
        month = 3;
        day = uint16_t(x + 21);
    }
}

bool IsPublicHoliday(TDateTime date)
{
    int year, month, day;
    DecodeDate(date, year, month, day);
    uint16_t em, ed;
    EasterSunday(year, em, ed);
    const double easter = EncodeDate(year, em, ed);
    const double d = DateOf(date);
    // Easter - 2, + 1 and + 50 are Good Friday, Easter Monday and Whit Monday. DateOf drops the
    // time, so whole days compare exactly.
    return d == easter - 2 || d == easter + 1 || d == easter + 50 || d == EncodeDate(year, 1, 1)
           || d == EncodeDate(year, 5, 1) || d == EncodeDate(year, 12, 25) || d == EncodeDate(year, 12, 26);
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default:
        if (year % 4 != 0)
            return 28;
        if (year % 100 != 0)
            return 29;
        return year % 400 == 0 ? 29 : 28;
    }
}

bool MonthDiffers(TDateTime a, TDateTime b, TStationZone zone)
{
    // With bias -3600, local midnight on the 1st is 23:00 UTC on the day before, so it counts in
    // the previous month.
    return UtcBreakdown(LocalToUnix(a, 0, 0, zone)).Month != UtcBreakdown(LocalToUnix(b, 0, 0, zone)).Month;
}

int DayOfMonth(TDateTime date, int hour, TStationZone zone)
{
    return UtcBreakdown(LocalToUnix(date, hour, 0, zone)).Day;
}

bool MonthChanged(TDateTime a, TDateTime b)
{
    int ya, ma, da, yb, mb, db;
    DecodeDate(a, ya, ma, da);
    DecodeDate(b, yb, mb, db);
    return ma != mb || ya != yb;
}

QString TimeZoneSuffix(TStationZone zone)
{
    // A bias of 0 shows as +00:00; 18000 gives -05:00, and -19800 gives +05:30.
    const char* sign = zone.ZoneBias < 1 ? "+" : "-";
    const int64_t bias = std::llabs(int64_t(zone.ZoneBias));
    return QString::asprintf(" (UTC%s%.2d:%.2d)", sign, int(bias / 3600), int(bias / 60 % 60));
}
