/*
 * Builds and parses hour-file names in two forms. Hex names are eight hex digits of the UTC start
 * plus ".dbb"; dated names are "yyyymmdd-hhmm00-sss.dbb" of the UTC start and the station. It also
 * builds the Reg/Stat and year/month folders those names go into. Local date and wall time become
 * UTC through LocalToUnix and come back as fields through UtcBreakdown, so both the names and the
 * month folders follow UTC, not local time.
 */
#include "data/dbbnames.h"

#include <limits>

#include "data/localpath.h"
#include "data/numbertext.h"
#include "data/timerules.h"

namespace {

TBrokenDownTime UtcOfLocal(TDateTime date, int hour, int minute)
{
    return UtcBreakdown(LocalToUnix(date, hour, minute));
}

QString DatedFields(const TBrokenDownTime& f)
{
    // TBrokenDownTime counts months from 0, hence the +1. November 23, 2007 at 13:00 gives
    // "20071123-130000-".
    return QString::asprintf("%.4d%.2d%.2d-%.2d%.2d00-", f.Year, f.Month + 1, f.Day, f.Hour, f.Minute);
}

QString MonthFolder(const TBrokenDownTime& f)
{
    // Gives for example "2007" and "11" joined, with a trailing delimiter so a file name can
    // follow directly.
    return JoinLocalPath({QString::asprintf("%.4d", f.Year), QString::asprintf("%.2d", f.Month + 1)}) + LocalPathDelim;
}

// Field of a name, 1-based characters from..from+len-1, as an integer; 0 when no number.
int NameField(const QString& name, int from, int len)
{
    // For example, NameField("20071123-130000-017.dbb", 5, 2) reads "11" and gives 11.
    return StrToIntDef(name.mid(from - 1, len), 0);
}

}  // namespace

QString HexDbbName(TDateTime date, int hour, int minute)
{
    // Eight upper-case hex digits of the UTC start, with leading zeros.
    return QString::asprintf("%.8X.dbb", unsigned(LocalToUnix(date, hour, minute)));
}

QString DatedDbbName(TDateTime date, int hour, int minute, int station)
{
    return DatedDbbNameOfUnix(LocalToUnix(date, hour, minute), station);
}

QString DatedDbbNameOfUnix(uint32_t utcStart, int station)
{
    return DatedFields(UtcBreakdown(utcStart)) + QString::asprintf("%.3d.dbb", station);
}

QString HexNameToTempName(const QString& hexName)
{
    // The station digits become "nnn", so only the first 16 characters, the time fields, carry
    // meaning.
    return DatedFields(UtcBreakdown(HexNameToUnix(hexName))) + QStringLiteral("nnn.dbb");
}

QString HexNameToStationPath(const QString& hexName, int region, int station)
{
    const TBrokenDownTime f = UtcBreakdown(HexNameToUnix(hexName));
    return StationDir(region, station) + LocalPathDelim + MonthFolder(f) + DatedFields(f)
           + QString::asprintf("%.3d.dbb", station);
}

QString OldDbbMonthDir(TDateTime date, int hour, int minute)
{
    const TBrokenDownTime f = UtcOfLocal(date, hour, minute);
    // Always uses backslashes, whatever LocalPathDelim is on the running platform.
    return QString::asprintf("DBB\\%.4d\\%.2d\\", f.Year, f.Month + 1);
}

QString StationMonthDir(TDateTime date, int hour, int region, int station, int minute)
{
    return StationMonthDirOfUnix(LocalToUnix(date, hour, minute), region, station);
}

QString StationMonthDirOfUnix(uint32_t utcStart, int region, int station)
{
    return StationDir(region, station) + LocalPathDelim + MonthFolder(UtcBreakdown(utcStart));
}

QString StationMonthDirOfDateTime(TDateTime dateTime, int region, int station)
{
    int hour, minute, second, msec;
    // Seconds and milliseconds are dropped; only hour and minute choose the folder.
    DecodeTime(dateTime, hour, minute, second, msec);
    return StationMonthDir(dateTime, hour, region, station, minute);
}

QString StationDir(int region, int station)
{
    return JoinLocalPath({QString::asprintf("Reg%.3d", region), QString::asprintf("Stat%.3d", station)});
}

QString WwwLocalPath(const QString& name)
{
    const QString file = FileNamePart(name);
    // Only a 12-character file name is placed in www/yyyy/mm/. Any other name is returned as it
    // stands when it is a safe file name.
    if (file.size() != 12)
        return IsSafeFileName(name) ? name : QString();
    const QString year = file.left(4), month = file.mid(4, 2);
    if (!IsSafeFileName(file) || !IsSafeFileName(year) || !IsSafeFileName(month))
        return QString();
    return JoinLocalPath({QStringLiteral("www"), year, month, file});
}

// Reads at most the first eight characters of the file name part. A shorter run is taken as it
// stands ("1A" gives 26), and any non-hex character, or an empty name, gives 0.
uint32_t HexNameToUnix(const QString& name)
{
    const QString digits = FileNamePart(name).left(8);
    if (digits.isEmpty())
        return 0;
    uint32_t value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int d;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else
            return 0;
        value = value << 4 | uint32_t(d);
    }
    return value;
}

TDateTime HexNameToDateTime(const QString& name)
{
    return UnixToLocalDateTime(HexNameToUnix(name));
}

int64_t DatedNameToUnix(const QString& name)
{
    const QString file = FileNamePart(name);
    // Characters 1-4 are the year, 5-6 the month (passed to UtcCompose counted from 0), 7-8 the
    // day, 10-11 the hour and 12-13 the minute. A field that is not a number counts as 0.
    return UtcCompose(NameField(file, 1, 4), NameField(file, 5, 2) - 1, NameField(file, 7, 2), NameField(file, 10, 2),
                      NameField(file, 12, 2), 0);
}

TDateTime DatedNameToDateTime(const QString& name)
{
    const int64_t u = DatedNameToUnix(name);
    // A name far outside the devices' range lands before every window.
    if (u < 0 || u > int64_t(std::numeric_limits<uint32_t>::max()))
        return 0.0;
    return UnixToLocalDateTime(uint32_t(u));
}

TDateTime DatedNameToDate(const QString& name)
{
    const QString file = FileNamePart(name);
    // EncodeDate takes the month counted from 1, unlike the UtcCompose call above.
    return EncodeDate(NameField(file, 1, 4), NameField(file, 5, 2), NameField(file, 7, 2));
}

int DatedNameStation(const QString& name)
{
    // Reads the three characters just before ".dbb": "20071123-130000-017.dbb" gives 17. Names of
    // nine characters or fewer give -1.
    const qsizetype len = name.size();
    if (len <= 9)
        return -1;
    return ThreeDigitNumber(name.mid(len - 7, 3));
}
