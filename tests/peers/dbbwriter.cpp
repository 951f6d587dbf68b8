/*
 * Builds hour files in a chunked binary layout for tests and writes them either under a local tree
 * (region, station, year and month, with dated names) or under a device tree (DATA/DBB, year and
 * month, with hex names). Sample words are a pure function of the minute and the sample index, so
 * a reader's decoded levels can be checked without stored expectations. HourFileBytes assembles
 * the optional FILE, XTRA and DATA chunks, the trailing bytes and any truncation from one HourFile
 * description.
 */
#include "dbbwriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <cmath>

namespace dbbtest {

namespace {

QDateTime Utc(int64_t unixSeconds)
{
    return QDateTime::fromSecsSinceEpoch(unixSeconds, QTimeZone::utc());
}

}  // namespace

uint16_t PositionWord(int64_t unixMinuteStart, int sample)
{
    // The double modulo keeps the minute of day in 0..1439 before 1970 too: -60 s gives -1 % 1440
    // = -1, and +1440 then % 1440 gives 1439.
    const int64_t minuteOfDay = ((unixMinuteStart / 60) % 1440 + 1440) % 1440;
    // The whole part runs from 30 to 119 and repeats every 90 minutes of the day.
    const int whole = 30 + int(minuteOfDay % 90);
    // The whole part goes in the high byte and six fraction bits in bits 2..7, with the low two
    // bits zero; minute 0, sample 5 gives 30<<8 | 5<<2 = 7700.
    return uint16_t(whole << 8 | (sample % 64) << 2);
}

double PositionLevel(int64_t unixMinuteStart, int sample)
{
    // Dropping the two zero bits leaves units of 1/64: 7700 >> 2 = 1925, and 1925 / 64 =
    // 30.078125.
    return (PositionWord(unixMinuteStart, sample) >> 2) * 0.015625;
}

uint16_t WordOfLevel(double db)
{
    // The inverse of PositionLevel: the level is rounded to the nearest 1/64 and shifted into bits
    // 2 and up.
    return uint16_t(std::lround(db * 64.0) << 2);
}

QString HexName(int64_t utcStart)
{
    // Eight upper-case hex digits of the start; 3600 gives "00000E10.dbb".
    return QString::asprintf("%08X.dbb", unsigned(utcStart));
}

QString DatedName(int64_t utcStart, int station)
{
    // The seconds are always written as 00, and the station is padded to three digits.
    return Utc(utcStart).toString(QStringLiteral("yyyyMMdd-HHmm00-")) + QString::asprintf("%03d.dbb", station);
}

QString LocalTreePath(int region, int station, int64_t utcStart)
{
    return QString::asprintf("Reg%03d/Stat%03d/", region, station) + Utc(utcStart).toString(QStringLiteral("yyyy/MM/"))
           + DatedName(utcStart, station);
}

QString DeviceTreePath(int64_t utcStart)
{
    return QStringLiteral("DATA/DBB/") + Utc(utcStart).toString(QStringLiteral("yyyy/MM/")) + HexName(utcStart);
}

QByteArray Chunk(const char* tag, const QByteArray& body, int64_t declaredLength)
{
    // A negative declared length writes the real body size; any other value is written as given,
    // so a header can disagree with its body.
    const uint32_t len = uint32_t(declaredLength < 0 ? body.size() : declaredLength);
    // The header is the 4-byte tag, two zero bytes and a 32-bit little-endian length, 10 bytes in
    // all, followed by the body.
    QByteArray out(tag, 4);
    out.append(2, '\0');
    for (int i = 0; i < 4; ++i)
        out.append(char((len >> (8 * i)) & 0xFF));
    out.append(body);
    return out;
}

QByteArray FileBody(int region, const QString& name, int size)
{
    // Five zero bytes, the region as three digits, NUL, the Latin-1 name and NUL, then cut or
    // padded with zeros to exactly size bytes.
    QByteArray body(5, '\0');
    body.append(QByteArray::number(region).rightJustified(3, '0'));
    body.append('\0');
    body.append(name.toLatin1());
    body.append('\0');
    if (body.size() > size)
        body.truncate(size);
    else
        body.append(size - body.size(), '\0');
    return body;
}

QByteArray PositionSamples(int64_t utcStart, int minutes)
{
    QByteArray out;
    out.reserve(minutes * SamplesPerMinute * 2);
    for (int m = 0; m < minutes; ++m) {
        for (int i = 0; i < SamplesPerMinute; ++i) {
            const uint16_t w = PositionWord(utcStart + 60 * m, i);
            out.append(char(w & 0xFF));
            out.append(char(w >> 8));
        }
    }
    return out;
}

QByteArray HourFileBytes(const HourFile& f)
{
    QByteArray out;
    if (f.hasFileChunk)
        out += Chunk("FILE", FileBody(f.region, DatedName(f.utcStart, f.station), f.fileBodySize));
    if (f.chunkAheadLength > 0)
        out += Chunk("XTRA", QByteArray(f.chunkAheadLength, '\x55'));
    if (f.hasDataChunk) {
        // A null samples array means generated samples; an empty but non-null one is written as an
        // empty DATA body.
        const QByteArray samples = f.samples.isNull() ? PositionSamples(f.utcStart, f.minutes) : f.samples;
        out += Chunk("DATA", samples, f.dataDeclaredLength);
    }
    out += f.trailing;
    // A negative truncateTo, or one at or beyond the size, leaves the bytes whole.
    if (f.truncateTo >= 0 && f.truncateTo < out.size())
        out.truncate(f.truncateTo);
    return out;
}

QString WriteFile(const QString& dir, const QString& relativePath, const QByteArray& bytes)
{
    const QString path = dir + u'/' + relativePath;
    // An empty string is returned when the folder cannot be made or not every byte is written.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QString WriteLocalHour(const QString& dataDir, const HourFile& f)
{
    return WriteFile(dataDir, LocalTreePath(f.region, f.station, f.utcStart), HourFileBytes(f));
}

QString WriteDeviceHour(const QString& root, const HourFile& f)
{
    return WriteFile(root, DeviceTreePath(f.utcStart), HourFileBytes(f));
}

int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()).toSecsSinceEpoch();
}

}  // namespace dbbtest
