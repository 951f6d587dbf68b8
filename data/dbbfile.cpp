/*
 * Reads hour files made of chunks, each a header carrying a four-character tag and a little-endian
 * 32-bit body length, followed by that many body bytes. ReadDbbData walks forward from the current
 * position to the DATA chunk and copies part of its body. DbbDataLength and DbbHourDataLength seek
 * chunk by chunk from the start and demand that every chunk fit the file. ReadDbbStation takes
 * region, name and station from the first usable FILE chunk, and CheckFetchedHour combines these
 * checks to judge a downloaded file. A body longer than dbb::HourBytes, or more than
 * dbb::MaxChunks chunks, ends every walk, which bounds each read and the stack buffer.
 */
#include "data/dbbfile.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <array>
#include <cstring>

#include "data/dbbnames.h"
#include "data/localpath.h"
#include "data/numbertext.h"
#include "platform/core/regularfile.h"

namespace {

// The tag is not zero-terminated, so it is compared with HasTag over exactly four bytes.
struct ChunkHeader {
    char tag[4];
    uint32_t length;
};

// False at the end of the file (also a torn header).
bool ReadHeader(QIODevice& file, ChunkHeader& h)
{
    // A read that returns fewer than HeaderSize bytes (end of file or a torn header) is treated as
    // the end. The length is assembled byte by byte, so it is little-endian on any host: bytes 70
    // 17 00 00 give 0x1770, which is 6000.
    unsigned char raw[dbb::HeaderSize];
    if (file.read(reinterpret_cast<char*>(raw), dbb::HeaderSize) != dbb::HeaderSize)
        return false;
    std::memcpy(h.tag, raw, 4);
    const unsigned char* p = raw + dbb::LengthOffset;
    h.length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
}

bool HasTag(const ChunkHeader& h, const char* tag)
{
    return std::memcmp(h.tag, tag, 4) == 0;
}

// Counts of zero or less skip nothing and succeed. A skip cut short by the end of the file counts
// as failure.
bool SkipExactly(QIODevice& file, qint64 n)
{
    return n <= 0 || file.skip(n) == n;
}

// A zero-terminated text within [offset, end) of the body, cut to maxLen characters.
QString BodyText(const char* body, int end, int offset, int maxLen)
{
    // The text stops at the first zero byte within the limit, or at the limit when there is none.
    // For example, offset 10 with end 14 and maxLen 3 reads at most 3 characters, and an offset at
    // or past end gives an empty string.
    if (offset >= end)
        return QString();
    const char* start = body + offset;
    const int limit = std::min(end - offset, maxLen);
    const void* zero = std::memchr(start, 0, size_t(limit));
    const int len = zero ? int(static_cast<const char*>(zero) - start) : limit;
    return QString::fromLatin1(start, len);
}

}  // namespace

bool OpenDbbFile(QFile& file)
{
    // Only the Opened result counts; every other result of OpenRegularFile is reported as false.
    return platform::OpenRegularFile(file) == platform::OpenResult::Opened;
}

// Starts at the file's current position and returns the number of bytes read, or 0 for no DATA
// chunk, a damaged chunk, or nothing left to read. A DATA body is cut to HourBytes rather than
// rejected. For example, a 1000-byte body with skip 400 and count 800 reads at most 600 bytes.
int ReadDbbData(QIODevice& file, char* buffer, int skip, int count)
{
    ChunkHeader h;
    for (int chunks = 0;; ++chunks) {
        if (chunks == dbb::MaxChunks || !ReadHeader(file, h))
            return 0;
        if (HasTag(h, "DATA"))
            break;
        // Any other chunk longer than HourBytes makes the file count as damaged, so a huge length
        // is never skipped.
        if (int32_t(h.length) < 0 || h.length > uint32_t(dbb::HourBytes))
            return 0;
        if (!SkipExactly(file, h.length))
            return 0;
    }
    const qint64 body = std::min<qint64>(h.length, dbb::HourBytes);
    skip = std::clamp(skip, 0, dbb::HourBytes);
    const qint64 wanted = std::min<qint64>(count, body - skip);
    if (wanted <= 0 || !SkipExactly(file, skip))
        return 0;
    // A short read returns what arrived; a read error (-1) becomes 0.
    const qint64 got = file.read(buffer, wanted);
    return got > 0 ? int(got) : 0;
}

// Seeks to each chunk itself, so the position on entry does not matter. The chunks must tile the
// file exactly: a chunk running past the end, or trailing bytes too few for a header, give -1.
// Otherwise the result is the length of the first DATA chunk, or -1 when there is none.
qint64 DbbDataLength(QIODevice& file)
{
    const qint64 size = file.size();
    qint64 at = 0, data = -1;
    ChunkHeader h;
    for (int chunks = 0; at < size; ++chunks) {
        if (chunks == dbb::MaxChunks || !file.seek(at) || !ReadHeader(file, h) || h.length > uint32_t(dbb::HourBytes))
            return -1;
        at += dbb::HeaderSize + qint64(h.length);
        if (at > size)
            return -1;
        if (data < 0 && HasTag(h, "DATA"))
            data = h.length;
    }
    return data;
}

// Adds to DbbDataLength's checks that the file has at most one FILE chunk and exactly one DATA
// chunk. The second walk can trust the chunk lengths because the first walk has already checked
// them.
qint64 DbbHourDataLength(QIODevice& file)
{
    const qint64 data = DbbDataLength(file);
    if (data < 0)
        return -1;
    int files = 0, datas = 0;
    ChunkHeader h;
    for (qint64 at = 0; at < file.size() && file.seek(at) && ReadHeader(file, h);
         at += dbb::HeaderSize + qint64(h.length)) {
        files += HasTag(h, "FILE");
        datas += HasTag(h, "DATA");
    }
    return files <= 1 && datas == 1 ? data : -1;
}

QString DbbFileStartName(QIODevice& file)
{
    int region = -1;
    QString name;
    if (!file.seek(0) || ReadDbbStation(file, region, name) < 0)
        return QString();
    // The first 16 characters of a dated name are its time fields, for example "20071123-130000-".
    // Comparing those lets a file match whatever station digits follow.
    return name.left(16);
}

// Returns NotWhole when the chunk structure fails. A file whose FILE chunk yields no name counts
// as Own, as does one whose start matches the time fields of the device's hex name. Any other
// start gives OtherHour.
TFetchedHour CheckFetchedHour(QIODevice& file, const QString& deviceName)
{
    if (DbbHourDataLength(file) < 0)
        return TFetchedHour::NotWhole;
    const QString start = DbbFileStartName(file);
    return start.isEmpty() || start == HexNameToTempName(deviceName).left(16) ? TFetchedHour::Own
                                                                              : TFetchedHour::OtherHour;
}

qint64 DbbDataLength(const QString& path)
{
    QFile file(path);
    // Returns -1 when the file cannot be opened, as well as for a damaged file.
    return OpenDbbFile(file) ? DbbDataLength(file) : -1;
}

int ReadDbbStation(const QString& path, int& region, QString& name)
{
    QFile file(path);
    // Clears the outputs on an open failure, just as the stream version does on any failure.
    if (!OpenDbbFile(file)) {
        region = -1;
        name.clear();
        return -1;
    }
    return ReadDbbStation(file, region, name);
}

// Reads from the current position, and sets region and name only when it returns a station. A
// short read of a chunk body ends the walk. Only a FILE chunk of at least FileBodyMinimum bytes is
// used, and the walk stops at the first one.
int ReadDbbStation(QIODevice& file, int& region, QString& name)
{
    region = -1;
    name.clear();
    QString regionText, stationText, fileName;
    std::array<char, dbb::HourBytes> body;
    ChunkHeader h;
    for (int chunks = 0; chunks < dbb::MaxChunks && ReadHeader(file, h) && h.length <= uint32_t(dbb::HourBytes);
         ++chunks) {
        // Zeroing before each chunk keeps bytes from an earlier, longer chunk out of the texts cut
        // from this one.
        body.fill(0);
        const qint64 got = h.length ? file.read(body.data(), h.length) : 0;
        if (HasTag(h, "FILE") && got >= dbb::FileBodyMinimum) {
            const int end = int(got);
            regionText = BodyText(body.data(), end, dbb::FileRegionOffset, 3);
            // The name may run to the end of the body; the region and station texts are capped at
            // three characters.
            fileName = BodyText(body.data(), end, dbb::FileNameOffset, end);
            stationText = BodyText(body.data(), end, dbb::FileStationOffset, 3);
            break;
        }
        if (got != qint64(h.length))
            break;
    }
    // The FILE chunk decides where a downloaded file goes: all of it is sound or none is used.
    const int r = ThreeDigitNumber(regionText);
    const int station = ThreeDigitNumber(stationText);
    if (r < 0 || station < 0 || !IsSafeFileName(fileName))
        return -1;
    region = r;
    name = fileName;
    return station;
}
