/*
 * Reads and writes the station list in the settings file in two layouts. The older one has
 * numbered keys (Region1, Number1, …) in the Stations section and shares address, mask, login and
 * password in the IO section. The newer one has a section per station (Station1, Station2, …) with
 * its own connection settings and a scrambled password. Both readers give the same 23 columns:
 * region, number, name, address, zone text, zone bias, daylight flag, last update, mask, login
 * name, password, then the twelve hour bounds. WriteNewerRow writes only the newer layout and
 * leaves out the zone text.
 */
#include "app/stationlistfile.h"

#include <algorithm>

#include "data/scramblepassword.h"
#include "data/stationsettings.h"
#include "platform/core/inifile.h"

namespace stationlistfile {

namespace {
// Hour bound key names: two sets of six, each a low/high pair for night, day 1 and day 2. The
// older layout uses the same names with the row number appended.
const char* const HourKeys[12] = {"WDNightLow", "WDNightHigh", "WDDay1Low", "WDDay1High", "WDDay2Low", "WDDay2High",
                                  "SDNightLow", "SDNightHigh", "SDDay1Low", "SDDay1High", "SDDay2Low", "SDDay2High"};
// Used when a bound is missing. The two layouts differ only in day 1's end: 18 in the newer and 20
// in the older.
const char* const NewerHourDefaults[12] = {"22", "6", "6", "18", "0", "0", "22", "6", "6", "18", "0", "0"};
const char* const OlderHourDefaults[12] = {"22", "6", "6", "20", "0", "0", "22", "6", "6", "20", "0", "0"};

const QString Stations = QStringLiteral("Stations");

// A missing key gives 0. A value read as below zero, including the -1 fallback, gives MaxStations,
// so every row up to the limit is searched. A larger value is cut to MaxStations.
int StoredCount(const IniFile& ini, const char* key)
{
    if (!ini.ValueExists(Stations, key))
        return 0;
    const int v = ini.ReadInteger(Stations, key, -1);
    return v < 0 ? MaxStations : std::min(v, MaxStations);
}

template <class Exists>
int LastStoredRow(int limit, Exists exists)
{
    // Searches downward, so the result is the highest row present whatever gaps lie below it; 0
    // when none is.
    for (int i = std::min(limit, MaxStations); i > 0; --i)
        if (exists(i))
            return i;
    return 0;
}

// A stored row: its keys and fixed-width values (about 340 ASCII characters), then the three
// texts the windows take (name, login, password) at their longest, address and mask. A file
// in UTF-16 takes two bytes a character, one in UTF-8 at most three (one for ASCII).
constexpr qint64 RowFixedChars = 340;
constexpr qint64 RowTextChars = 3 * MaxStationTextChars + 2 * 15;
constexpr qint64 LongestRowBytes = std::max(2 * (RowFixedChars + RowTextChars), RowFixedChars + 3 * RowTextChars);
// Checked at compile time: a full list of longest rows plus 64 KiB for the rest of the file fits
// the file limit.
static_assert(MaxStations * LongestRowBytes + (64 << 10) <= IniFile::MaxFileBytes,
              "the settings file must hold the largest station list");

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
QString zoneTextOf(const RowDefaults& d, int bias)
{
    // Empty when no zoneText callback is given.
    return d.zoneText ? d.zoneText(bias) : QString();
}
}  // namespace

StoredRows CountStoredRows(const IniFile& ini)
{
    StoredRows r;
    // Count is for the older layout and Count2 for the newer. Newer rows are numbered after the
    // older ones, so their search runs up to count + count2, still capped at MaxStations.
    const int count = StoredCount(ini, "Count");
    const int count2 = StoredCount(ini, "Count2");
    r.older = LastStoredRow(count, [&ini](int i) {
        // An older row counts as present when any one of its Region, Number or Name keys exists.
        for (const char* k : {"Region", "Number", "Name"})
            if (ini.ValueExists(Stations, QLatin1String(k) + QString::number(i)))
                return true;
        return false;
    });
    // Without Count2 the newer layout is taken as absent, and r.newer keeps its default.
    if (count2 > 0)
        r.newer = LastStoredRow(count + count2,
                                [&ini](int i) { return ini.SectionExists(QStringLiteral("Station%1").arg(i)); });
    return r;
}

int StoredActiveRow(const IniFile& ini, int rows)
{
    const int active = ini.ReadInteger(Stations, "Activ", 0);
    if (rows < 1 || active < 1)
        return 0;
    // Activ is 1-based. A value past the last row falls back to row 1: with 5 rows, Activ=7 gives
    // 1 and Activ=3 gives 3.
    return active > rows ? 1 : active;
}

QStringList ReadNewerRow(const IniFile& ini, int i, const RowDefaults& d)
{
    const QString s = QStringLiteral("Station%1").arg(i);
    QStringList row;
    row.reserve(23);
    row << ini.ReadString(s, "Region", "0") << ini.ReadString(s, "Number", "0") << ini.ReadString(s, "Name", "")
        << ini.ReadString(s, "IPAddress", "");
    // Only the bias is read; the zone text in column 4 is derived from it, never read from the
    // file.
    const int bias = ini.ReadInteger(s, "Timezone", d.zoneBias);
    // A missing password defaults to the scrambled default login, so unscrambling gives the plain
    // default.
    row << zoneTextOf(d, bias) << QString::number(bias) << ini.ReadString(s, "Daylight", flag(d.daylight))
        << ini.ReadString(s, "LastUpdate", "38353") << ini.ReadString(s, "AddrMask", "255.255.255.0")
        << ini.ReadString(s, "LoginName", "kqv")
        << UnscramblePassword(ini.ReadString(s, "LoginPass", ScramblePassword("kqv")));
    for (int k = 0; k < 12; ++k)
        row << ini.ReadString(s, HourKeys[k], NewerHourDefaults[k]);
    return row;
}

QStringList ReadOlderRow(const IniFile& ini, int i, const RowDefaults& d)
{
    const QString s = QStringLiteral("Stations");
    auto key = [i](const char* name) { return QLatin1String(name) + QString::number(i); };
    QStringList row;
    row.reserve(23);
    // Here address, mask, login and password come from the IO section, the same for every row, and
    // the password is read unscrambled.
    row << ini.ReadString(s, key("Region"), "999") << ini.ReadString(s, key("Number"), "0")
        << ini.ReadString(s, key("Name"), "0") << ini.ReadString("IO", "IPAddress", "127.0.0.1");
    const int bias = ini.ReadInteger(s, key("Timezone"), d.zoneBias);
    row << zoneTextOf(d, bias) << QString::number(bias) << ini.ReadString(s, key("Daylight"), flag(d.daylight))
        << ini.ReadString(s, key("LastUpdate"), "36161") << ini.ReadString("IO", "SubnetMask", "255.255.255.0")
        << ini.ReadString("IO", "FtpUsername", "kqv") << ini.ReadString("IO", "FtpPassword", "kqv");
    for (int k = 0; k < 12; ++k)
        row << ini.ReadString(s, key(HourKeys[k]), OlderHourDefaults[k]);
    return row;
}

void WriteNewerRow(IniFile& ini, int i, const QStringList& row)
{
    const QString s = QStringLiteral("Station%1").arg(i);
    // Missing columns of a short row are written as empty strings.
    auto col = [&row](int c) { return c < row.size() ? row[c] : QString(); };
    ini.WriteString(s, "Region", col(0));
    ini.WriteString(s, "Number", col(1));
    ini.WriteString(s, "Name", col(2));
    ini.WriteString(s, "IPAddress", col(3));
    ini.WriteString(s, "Timezone", col(5));
    ini.WriteString(s, "Daylight", col(6));
    ini.WriteString(s, "LastUpdate", col(7));
    ini.WriteString(s, "AddrMask", col(8));
    ini.WriteString(s, "LoginName", col(9));
    // Scrambled on write, matching the unscramble in ReadNewerRow.
    ini.WriteString(s, "LoginPass", ScramblePassword(col(10)));
    for (int k = 0; k < 12; ++k)
        ini.WriteString(s, HourKeys[k], col(11 + k));
}

}  // namespace stationlistfile
