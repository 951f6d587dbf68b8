/*
 * Holds the constant table of device configuration keys in read order, a separate write order of
 * the write keys, and the text conversions and key filters the configuration window uses for each
 * control. A compile-time check ties the write order to the table: the number of entries with a
 * write key must equal the length of the write order, and each written key must match exactly one
 * entry. FindKey searches the table linearly by either spelling, and the conversions fall back to
 * a default when the device's text is no number.
 */
#include "device/rsconfigkeytable.h"

#include <array>

#include "data/numbertext.h"

namespace rsconfig {

namespace {

using C = Conversion;
using P = Page;
constexpr ModemPanel NoPanel = ModemPanel::None;
constexpr AfterRead Go = AfterRead::Nothing;

// Entries whose write key is nullptr are read only, and the ppp.modem entry has an empty control
// name. The panel column limits an entry to the panel of that modem type. The last column marks
// the entries after which the reader applies its rules, here ip.dns2 and ppp.time3.
constexpr KeyEntry Keys[] = {
    {"station.station", "station.station", "edStationsnr", P::Station, C::Text, 0, false, NoPanel, Go},
    {"station.region", "station.region", "edRegionsnr", P::Station, C::Text, 0, false, NoPanel, Go},
    {"station.checksum", "station.checksum", "edChecksum", P::Station, C::Text, 0, false, NoPanel, Go},
    {"ftpclient.host", "ftpclient.host", "edServer", P::Station, C::Text, 0, false, NoPanel, Go},
    {"ftpclient.dir", "ftpclient.dir", "edPath", P::Station, C::Text, 0, false, NoPanel, Go},
    {"ftpclient.user", "ftpclient.user", "edUser", P::Station, C::Text, 0, false, NoPanel, Go},
    {"ftpclient.password", "ftpclient.password", "edPassword", P::Station, C::Text, 0, false, NoPanel, Go},
    {"ip.dhcp", "ip.dhcp", "cbxDHCP", P::Internet, C::Index, 0, false, NoPanel, Go},
    {"ip.address", "ip.address", "edIPAddress", P::Internet, C::Text, 0, false, NoPanel, Go},
    {"ip.netmask", "ip.netmask", "edSubnet", P::Internet, C::Text, 0, false, NoPanel, Go},
    {"ip.gateway", "ip.gateway", "edGateway", P::Internet, C::Text, 0, false, NoPanel, Go},
    {"ip.dns1", "ip.dns1", "edDNS1", P::Internet, C::Text, 0, false, NoPanel, Go},
    {"ip.dns2", "ip.dns2", "edDNS2", P::Internet, C::Text, 0, false, NoPanel, AfterRead::DhcpRule},
    {"ppp.use", "ppp.use", "cbxModem", P::Internet, C::Index, 1, false, NoPanel, Go},
    {"ppp.modem", nullptr, "", P::Internet, C::ModemType, 0, false, NoPanel, Go},
    {"ppp.protokoll", "ppp.protokoll", "cbxProtokoll", P::Internet, C::Protokoll, 2, false, ModemPanel::Isdn, Go},
    {"ppp.msn", "ppp.msn", "edEigNr", P::Internet, C::Text, 0, false, ModemPanel::Isdn, Go},
    {"ppp.usepulse", "ppp.usepulse", "cbxWahl", P::Internet, C::Index, 0, false, ModemPanel::Analog, Go},
    {"ppp.amt", "ppp.amt", "edAmt", P::Internet, C::Text, 0, false, ModemPanel::Analog, Go},
    {"ppp.number", "ppp.number", "edTelProv", P::Internet, C::Text, 0, false, NoPanel, Go},
    {"ppp.user", "ppp.user", "edUserProv", P::Internet, C::Text, 0, false, NoPanel, Go},
    {"ppp.password", "ppp.password", "edPassProv", P::Internet, C::Text, 0, false, NoPanel, Go},
    // The device is asked with a capital U and written with a small one.
    {"ppp.Usetime", "ppp.usetime", "cbxWahlArt", P::Transfer, C::Index, 1, false, NoPanel, Go},
    {"ppp.time1", "ppp.time1", "edWahlZt1", P::Transfer, C::Text, 0, false, NoPanel, Go},
    {"ppp.time2", "ppp.time2", "edWahlZt2", P::Transfer, C::Text, 0, false, NoPanel, Go},
    {"ppp.time3", "ppp.time3", "edWahlZt3", P::Transfer, C::Text, 0, false, NoPanel, AfterRead::ModemAndDialRules},
    {"time.offset", "time.offset", "edTimezone", P::Time, C::ZoneOffset, 0, false, NoPanel, Go},
    {"time.server1", "time.server1", "edTimeServ1", P::Time, C::Text, 0, true, NoPanel, Go},
    {"time.server2", "time.server2", "edTimeServ2", P::Time, C::Text, 0, true, NoPanel, Go},
    {"web.sec_user0", "web.sec_user0", "edWebUser", P::Web, C::Text, 0, false, NoPanel, Go},
    {"web.sec_password0", "web.sec_password0", "edWebPassw", P::Web, C::Text, 0, false, NoPanel, Go},
    {"ftp.user0", "ftp.user0", "edUser0", P::Web, C::Text, 0, false, NoPanel, Go},
    {"ftp.password0", "ftp.password0", "edPassw0", P::Web, C::Text, 0, false, NoPanel, Go},
    {"update.dont", "update.dont", "cbxUpdtDo", P::Service, C::Index, 0, true, NoPanel, Go},
    {"update.host", "update.host", "edUpdtHost", P::Service, C::Text, 0, true, NoPanel, Go},
    {"update.user", "update.user", "edUpdtUser", P::Service, C::Text, 0, true, NoPanel, Go},
    {"update.password", "update.password", "edUpdtPassw", P::Service, C::Text, 0, true, NoPanel, Go},
    {"update.dir", "update.dir", "edUpdtDir", P::Service, C::Text, 0, true, NoPanel, Go},
    {"info.crc", nullptr, "edSWChecksum", P::Info, C::Text, 0, true, NoPanel, Go},
    {"info.hw", nullptr, "edHWVersion", P::Info, C::Text, 0, false, NoPanel, Go},
    {"info.sw", nullptr, "edSWVersion", P::Info, C::Text, 0, false, NoPanel, Go},
    {"info.serial", nullptr, "edSerial", P::Info, C::Text, 0, false, NoPanel, Go},
    {"display.contrast", "display.contrast", "tbContrast", P::Display, C::Contrast, 40, false, NoPanel, Go},
    {"display.language", "display.language", "rgpLanguage", P::Display, C::Index, 0, false, NoPanel, Go},
    {"display.led", "display.led", "chbLight", P::Display, C::Led, 0, false, NoPanel, Go},
};

// The write order differs from the read order in places: ppp.usepulse comes before ppp.protokoll,
// and the ftp keys come before the web keys. It also spells ppp.usetime with a small letter, so it
// is a list of its own. It must name each write key of Keys once.
constexpr const char* WriteKeys[] = {
    "station.station", "station.region",   "station.checksum",   "ftpclient.host",
    "ftpclient.dir",   "ftpclient.user",   "ftpclient.password", "ip.dhcp",
    "ip.address",      "ip.netmask",       "ip.gateway",         "ip.dns1",
    "ip.dns2",         "ppp.use",          "ppp.usepulse",       "ppp.protokoll",
    "ppp.msn",         "ppp.amt",          "ppp.number",         "ppp.user",
    "ppp.password",    "ppp.usetime",      "ppp.time1",          "ppp.time2",
    "ppp.time3",       "time.offset",      "time.server1",       "time.server2",
    "ftp.user0",       "ftp.password0",    "web.sec_user0",      "web.sec_password0",
    "update.dont",     "update.host",      "update.user",        "update.password",
    "update.dir",      "display.contrast", "display.language",   "display.led",
};

// Exact, case-sensitive equality of two NUL-terminated strings, usable at compile time.
constexpr bool SameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Every written key has exactly one writable entry in the table.
constexpr bool WriteOrderMatchesTable()
{
    int writable = 0;
    for (const KeyEntry& e : Keys)
        if (e.writeKey)
            ++writable;
    // A write key added to the table but not to WriteKeys, or the reverse, fails the static_assert
    // below.
    if (writable != int(std::size(WriteKeys)))
        return false;
    for (const char* w : WriteKeys) {
        int found = 0;
        for (const KeyEntry& e : Keys)
            if (e.writeKey && SameText(e.writeKey, w))
                ++found;
        // Both a missing match and a duplicate write key fail.
        if (found != 1)
            return false;
    }
    return true;
}
static_assert(WriteOrderMatchesTable());

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Control characters that an edit receives for backspace and Ctrl-V.
constexpr char16_t Backspace = 8;
constexpr char16_t CtrlV = 22;

}  // namespace

std::span<const KeyEntry> KeyTable()
{
    return Keys;
}
std::span<const char* const> WriteOrder()
{
    return WriteKeys;
}

// The first entry in table order wins. Read and write spellings both match, so "ppp.Usetime" and
// "ppp.usetime" find the same entry.
const KeyEntry* FindKey(const QString& key)
{
    for (const KeyEntry& e : Keys)
        if (key == QLatin1String(e.readKey) || (e.writeKey && key == QLatin1String(e.writeKey)))
            return &e;
    return nullptr;
}

QString ClosingCommand(bool serviceMode)
{
    return serviceMode ? "reboot" : "reload";
}

int IndexFromValue(const QString& value, int defaultIndex)
{
    return StrToIntDef(value, defaultIndex);
}
QString ValueFromIndex(int index)
{
    return QString::number(index);
}

int ProtokollIndexFromValue(const QString& value)
{
    // Device values count from 1 and item indexes from 0, so "1" gives index 0.
    return StrToIntDef(value, 3) - 1;
}
QString ValueFromProtokollIndex(int index)
{
    return QString::number(index + 1);
}

int ContrastFromValue(const QString& value)
{
    return StrToIntDef(value, 40);
}

bool LedFromValue(const QString& value)
{
    // Only the value 1 ticks the box; "2" or a non-number leaves it clear.
    return StrToIntDef(value, 0) == 1;
}
QString ValueFromLed(bool ticked)
{
    return ticked ? "1" : "0";
}

ModemPanel PanelFromModemType(const QString& value)
{
    // Upper-casing makes the match case-insensitive, so "isdn" picks the ISDN panel. Anything
    // else, including an empty text, picks none.
    const QString type = value.toUpper();
    if (type == "ISDN")
        return ModemPanel::Isdn;
    if (type == "MODEM")
        return ModemPanel::Analog;
    return ModemPanel::None;
}

bool IsIpAddressText(const QString& text)
{
    // Splits at the first three dots only, so text after a third dot stays in the fourth part:
    // "1.2.3.4.5" is judged on "4.5". With fewer dots the missing parts stay empty, so "1.2" is
    // checked as "1", "2", "", "".
    QString rest = text;
    QString parts[4];
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0) {
            parts[i] = rest;
            rest.clear();
            continue;
        }
        parts[i] = rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    parts[3] = rest;
    for (const QString& part : parts)
        if (!IsByteString(part))
            return false;
    return true;
}

bool IsTimeText(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    // With no colon, the hour is read from an empty text as 0. Since colon + 1 is then 0, the
    // minutes come from the whole text, so "30" reads as 0:30.
    const int h = StrToIntDef(colon < 0 ? QString() : text.left(colon), 0);
    const int m = StrToIntDef(text.mid(colon + 1), 0);
    // 24 passes only as 24:00; "24:01" and "7:60" fail.
    return (h >= 0 && h <= 23 && m >= 0 && m <= 59) || (h == 24 && m == 0);
}

bool IntegerKeyAccepted(QChar c)
{
    // Of the four filters, only this one lets Ctrl-V through.
    return IsDigit(c) || c == Backspace || c == CtrlV;
}
bool IpAddressKeyAccepted(QChar c)
{
    return IsDigit(c) || c == u'.' || c == Backspace;
}
bool TimeKeyAccepted(QChar c)
{
    return IsDigit(c) || c == u':' || c == Backspace;
}

bool HexKeyAccepted(QChar c)
{
    return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f') || c == Backspace;
}

}  // namespace rsconfig
