/*
 * Places a day's hour files into sample buffers and finds a station's local hour files by their
 * UTC minute. DayPlacement maps a local day onto a line of 0.6-second positions counted from local
 * midnight, with a summer-time switch where the wall places jump an hour forward or back.
 * PlaceDbbData reads one file's chunks and copies its DATA words into the main buffer. The first
 * pass of a repeated autumn hour goes instead into a separate hour buffer. TLocalHourFiles opens
 * one month folder at a time; ForEach visits the file of each whole UTC minute and skips minutes
 * absent from a bitset listing. Listings are shared through a locked store, reused while the
 * folder's stat is unchanged.
 */
#include "data/dayfill.h"

#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <sys/stat.h>

#include "data/dbbfile.h"
#include "platform/core/folder.h"
#include "platform/core/regularfile.h"

namespace {

// Samples are 0.6 s apart: 5 samples per 3 seconds.
int64_t SamplesOfSeconds(int64_t seconds)
{
    // Both branches round down: 1 s gives 1 sample and -1 s gives -2, so a time before midnight
    // lands on the position at or before it.
    return seconds >= 0 ? seconds * 5 / 3 : -((-seconds * 5 + 2) / 3);
}

int64_t SecondsOfSamples(int64_t samples)
{
    // Truncates toward zero: 5 samples give 3 s.
    return samples * 3 / 5;
}

// Summer time in effect at u, as UnixToLocalDateTime decides it.
int SummerShift(int64_t u, TStationZone zone)
{
    // u - ZoneBias is local standard time, broken down as if it were UTC for the summer-time test.
    return zone.Daylight && IsSummerTime(UtcBreakdown(u - zone.ZoneBias)) ? 3600 : 0;
}

int DigitsAt(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // Any non-digit gives -1, which the callers' range checks reject.
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// The UTC start "yyyymmdd-hhmmss" at body offset 9 of a FILE chunk; -1 when it holds none.
int64_t FileChunkStart(const char* body, int length)
{
    const char* n = body + dbb::FileNameOffset;
    // Needs the 15 characters of the stamp, with '-' between date and time.
    if (length < dbb::FileNameOffset + 15 || n[8] != '-')
        return -1;
    const int y = DigitsAt(n, 4), mo = DigitsAt(n + 4, 2), d = DigitsAt(n + 6, 2);
    const int h = DigitsAt(n + 9, 2), mi = DigitsAt(n + 11, 2), s = DigitsAt(n + 13, 2);
    // Fields are checked against fixed bounds only, not against the month's length.
    if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return -1;
    return UtcCompose(y, mo - 1, d, h, mi, s);
}

bool ReadChunkHead(QIODevice& file, char tag[4], uint32_t& length)
{
    unsigned char raw[dbb::HeaderSize];
    if (file.read(reinterpret_cast<char*>(raw), dbb::HeaderSize) != dbb::HeaderSize)
        return false;
    std::memcpy(tag, raw, 4);
    const unsigned char* p = raw + dbb::LengthOffset;
    // The length is little-endian at LengthOffset, read byte by byte.
    length = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
}

// One stretch of the day's time line and where it lies in a buffer.
struct TStretch {
    // Half-open: [From, To).
    int64_t From, To;  // samples after the day's Start
    uint16_t* Words;  // the buffer
    int64_t Offset;  // buffer index = position + Offset
    int64_t Size;  // words of the buffer
};

int64_t WallClockSeconds()
{
    return int64_t(std::time(nullptr));
}

// A month folder's listing as it was, with what tells whether the folder changed since.
struct TKeptListing {
    QByteArray Folder;
    int Station;
    dev_t Device;
    ino_t Inode;
    // A listing is reused only while both times still match the folder's.
    timespec Modified, Changed;
    // One bit per minute of the month, set where that minute's file name was seen.
    std::vector<uint64_t> Present;
};

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Describes(const TKeptListing& k, const struct stat& st)
{
    return k.Device == st.st_dev && k.Inode == st.st_ino && SameTime(k.Modified, st.st_mtim)
           && SameTime(k.Changed, st.st_ctim);
}

// A day touches two months at most; a few more serve the export and a second station.
constexpr size_t KeptListings = 8;

struct TListingStore {
    std::mutex Lock;
    std::deque<TKeptListing> Kept;  // the latest first
    uint64_t Generation = 0;  // counts the drops
    // Listings read from a folder rather than taken from Kept.
    int64_t Read = 0;
};

TListingStore& Listings()
{
    static TListingStore store;
    return store;
}

}  // namespace

// Replaceable; ListMonth uses it to decide whether a listing is old enough to keep.
int64_t (*HourFileListingClock)() = &WallClockSeconds;

void ForgetHourFileListings()
{
    TListingStore& s = Listings();
    const std::lock_guard lock(s.Lock);
    s.Kept.clear();
    // A listing that started before this call sees the new generation and is not stored.
    ++s.Generation;
}

int64_t HourFolderListingsRead()
{
    TListingStore& s = Listings();
    const std::lock_guard lock(s.Lock);
    return s.Read;
}

TDayPlacement DayPlacement(TDateTime date, TStationZone zone)
{
    TDayPlacement day;
    day.Start = LocalToUnix(date, 0, 0, zone);
    day.DayEnd = LocalToUnix(date + 1, 0, 0, zone);
    int y, mo, d;
    DecodeDate(date, y, mo, d);
    // Summer time begins and ends at 02:00 local standard time.
    const int64_t change = UtcCompose(y, mo - 1, d, 2, 0, 0) + zone.ZoneBias;
    // +3600 on the day summer time starts, -3600 on the day it ends, otherwise 0. Jump then
    // becomes ±6000 samples.
    const int shift = SummerShift(change, zone) - SummerShift(change - 1, zone);
    if (shift != 0) {
        day.SwitchAt = int(SamplesOfSeconds(change - day.Start));
        day.Jump = int(SamplesOfSeconds(shift));
    }
    // The last position whose wall place is still inside the buffer.
    const int64_t lastWall = SampleBufferWords - (day.Jump != 0 ? day.Jump : 0);
    day.End = day.Start + SecondsOfSamples(lastWall);
    return day;
}

int RepeatedHourPass(int64_t utc, TStationZone zone)
{
    const TDayPlacement day = DayPlacement(DateOf(UnixToLocalDateTime(uint32_t(utc), zone)), zone);
    // Jump < 0 only on the day summer time ends.
    if (day.Jump >= 0)
        return 0;
    // first is the UTC where the repeated hour begins, 6000 samples before the switch. Example:
    // first + 4000 s gives pass 1 and returns 2; any time outside the two passes gives 0.
    const int64_t first = day.Start + SecondsOfSamples(day.SwitchAt + day.Jump);
    const int64_t pass = utc < first ? -1 : (utc - first) / 3600;
    return pass == 0 || pass == 1 ? int(pass) + 1 : 0;
}

TPlacedFile PlaceDbbData(QIODevice& file, int64_t nameStart, const TDayPlacement& day, TSampleBuffer& samples,
                         TRepeatedHour* repeated)
{
    TPlacedFile placed;
    int64_t start = nameStart;
    char tag[4];
    uint32_t length = 0;
    for (int chunks = 0;; ++chunks) {
        // At most MaxChunks chunks are read before DATA; a short header ends placement without
        // samples.
        if (chunks == dbb::MaxChunks || !ReadChunkHead(file, tag, length))
            return placed;
        if (std::memcmp(tag, "DATA", 4) == 0)
            break;
        // A length with the top bit set, or longer than an hour's bytes, ends placement.
        if (int32_t(length) < 0 || length > uint32_t(dbb::HourBytes))
            return placed;
        uint32_t rest = length;
        if (std::memcmp(tag, "FILE", 4) == 0) {
            // The stamp lies within the first 48 bytes. A shorter chunk is read whole, and body
            // stays zero past it.
            char body[48] = {};
            const qint64 got = file.read(body, std::min<qint64>(length, sizeof body));
            if (got < 0)
                return placed;
            // A FILE chunk's own stamp replaces the start taken from the name.
            if (const int64_t own = FileChunkStart(body, int(got)); own >= 0)
                start = own;
            rest -= uint32_t(got);
        }
        if (rest > 0 && file.skip(rest) != rest)
            return placed;
    }
    // A peek, not the file's size: the header's read has buffered the body.
    char firstByte;
    placed.HasSamples = length >= 2 && file.peek(&firstByte, 1) == 1;
    if (!placed.HasSamples)
        return placed;
    // Data beyond an hour is ignored, and an odd last byte is dropped.
    const int64_t words = std::min<int64_t>(length, dbb::HourBytes) / 2;

    // The day's time line in up to three stretches (a repeated hour between two).
    TStretch stretches[3];
    int count = 0;
    // 2^40 samples acts as unbounded.
    constexpr int64_t Open = int64_t(1) << 40;
    if (day.Jump >= 0) {
        stretches[count++] = {-Open, day.SwitchAt, samples.data(), 0, SampleBufferWords};
        stretches[count++] = {day.SwitchAt, Open, samples.data(), day.Jump, SampleBufferWords};
    } else {
        const int64_t twice = day.SwitchAt + day.Jump;
        stretches[count++] = {-Open, twice, samples.data(), 0, SampleBufferWords};
        // Without a repeated buffer, the first pass falls in no stretch and is skipped; the second
        // pass then fills the wall hour.
        if (repeated)
            stretches[count++] = {twice, day.SwitchAt, repeated->Samples.data(), -twice, SamplesPerHour};
        // With Jump -6000, position SwitchAt maps to index twice, so the second pass lands on the
        // wall hour's places.
        stretches[count++] = {day.SwitchAt, Open, samples.data(), day.Jump, SampleBufferWords};
    }

    const int64_t first = SamplesOfSeconds(start - day.Start);
    int64_t at = first;  // time line position of the file's next unread word
    for (int i = 0; i < count; ++i) {
        const TStretch& s = stretches[i];
        // Clipped to the file's words, the stretch and the buffer; -s.Offset and s.Size - s.Offset
        // keep each index within 0..Size.
        const int64_t from = std::max({first, s.From, -s.Offset});
        const int64_t to = std::min({first + words, s.To, s.Size - s.Offset});
        if (from >= to)
            continue;
        // Words before from, including gaps between stretches, are skipped so that reads line up.
        // A failed skip or a short read ends placement with what was already placed.
        if (from > at && file.skip(2 * (from - at)) != 2 * (from - at))
            break;
        const qint64 got = file.read(reinterpret_cast<char*>(s.Words + (from + s.Offset)), 2 * (to - from));
        // Partial reads count too.
        if (got > 0)
            placed.Bytes += int(got);
        if (got != 2 * (to - from))
            break;
        at = to;
    }
    return placed;
}

void TLocalHourFiles::SetStation(const QString& stationFolder, int station)
{
    // The same station and folder keep the open month and its listing.
    if (station == m_station && stationFolder == m_folderText)
        return;
    Close();
    m_folderText = stationFolder;
    m_folder = QFile::encodeName(stationFolder);
    m_station = station;
}

void TLocalHourFiles::Close()
{
    m_file.close();
    platform::CloseFolder(m_fd);
    m_fd = -1;
    // Resetting year and month makes the next ForEach reopen its month.
    m_year = m_month = -1;
    m_listed = false;
}

QString TLocalHourFiles::LastPath() const
{
    // m_path holds the part after the station folder: the last month folder opened or the last
    // hour file tried.
    return m_folderText + QLatin1String(m_path);
}

bool TLocalHourFiles::OpenMonth(int year, int monthIndex)
{
    Close();
    m_year = year;
    m_month = monthIndex;
    // monthIndex counts from 0: February 2007 is (2007, 1), giving 28 × 1440 = 40320 minutes.
    m_monthStart = UtcCompose(year, monthIndex, 1, 0, 0, 0);
    m_monthMinutes = DaysInMonth(year, monthIndex + 1) * 1440;
    std::snprintf(m_path, sizeof m_path, "/%.4d/%.2d", year, monthIndex + 1);
    const QByteArray folder = m_folder + m_path;
    m_fd = platform::OpenFolder(folder.constData(), m_listable);
    // On failure m_year and m_month stay set, so ForEach skips the rest of this month instead of
    // retrying every minute.
    if (m_fd < 0)
        return false;
    // Without a listing, ForEach tries every minute's name.
    if (m_listable)
        ListMonth(folder);
    return true;
}

void TLocalHourFiles::ListMonth(const QByteArray& folder)
{
    TListingStore& store = Listings();
    // Taken before the folder is looked at: a change from here on is newer than the listing.
    const int64_t listedAt = HourFileListingClock();
    struct stat st {};
    // Without the folder's stat, no kept listing can match and none is stored.
    const bool known = ::fstat(m_fd, &st) == 0;
    uint64_t generation = 0;
    {
        const std::lock_guard lock(store.Lock);
        generation = store.Generation;
        for (const TKeptListing& k : store.Kept)
            if (known && k.Station == m_station && k.Folder == folder && Describes(k, st)) {
                m_present = k.Present;
                m_listed = true;
                return;
            }
        ++store.Read;
    }
    // One bit per minute, rounded up to whole words.
    m_present.assign(size_t(m_monthMinutes / 64 + 1), 0);
    // "yyyymmdd-hhmm00-sss.dbb" of this month and station.
    char prefix[32], tail[32];
    std::snprintf(prefix, sizeof prefix, "%.4d%.2d", m_year, m_month + 1);
    std::snprintf(tail, sizeof tail, "00-%.3d.dbb", m_station);
    m_listed = platform::ListFolder(m_fd, [&](const char* name) {
        // 23 characters: this folder's year and month, '-' at index 8, seconds "00" and this
        // station. Any other name leaves its minute unset.
        if (std::strlen(name) != 23 || std::memcmp(name, prefix, 6) != 0 || name[8] != '-'
            || std::memcmp(name + 13, tail, 10) != 0)
            return;
        const int day = DigitsAt(name + 6, 2), hour = DigitsAt(name + 9, 2), minute = DigitsAt(name + 11, 2);
        if (day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
            return;
        // Example: day 2 at 01:30 is minute 1530, bit 58 of word 23. A day past the month's end
        // fails the bound.
        const int i = (day - 1) * 1440 + hour * 60 + minute;
        if (i < m_monthMinutes)
            m_present[size_t(i / 64)] |= uint64_t(1) << (i % 64);
    });
    // Kept only when the clock read before listing is more than one second past the folder's last
    // modification or change, in whole seconds. Otherwise the listing serves this month only.
    if (!m_listed || !known || listedAt <= std::max<int64_t>(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + 1)
        return;
    const std::lock_guard lock(store.Lock);
    // A ForgetHourFileListings call during the listing drops it.
    if (store.Generation != generation)
        return;
    // Replaces any older listing of the same folder and station. The latest goes first, and the
    // oldest beyond eight is dropped.
    std::erase_if(store.Kept, [&](const TKeptListing& k) { return k.Station == m_station && k.Folder == folder; });
    store.Kept.push_front({folder, m_station, st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, m_present});
    if (store.Kept.size() > KeptListings)
        store.Kept.pop_back();
}

bool TLocalHourFiles::ForEach(int64_t from, int64_t to, TVisitor& visitor)
{
    // Whole minutes only: the names carry no seconds.
    for (int64_t u = (from + 59) / 60 * 60; u < to; u += 60) {
        // The month is looked at again only when u leaves the open month or no folder is open.
        if (m_fd < 0 || u < m_monthStart || u >= m_monthStart + 60 * int64_t(m_monthMinutes)) {
            const TBrokenDownTime f = UtcBreakdown(u);
            if (f.Year != m_year || f.Month != m_month) {
                if (!OpenMonth(f.Year, f.Month))
                    continue;
            } else if (m_fd < 0) {
                continue;
            }
        }
        const int minute = int((u - m_monthStart) / 60);
        // A clear bit skips the open call.
        if (m_listed && !(m_present[size_t(minute / 64)] >> (minute % 64) & 1))
            continue;
        const TBrokenDownTime f = UtcBreakdown(u);
        std::snprintf(m_path, sizeof m_path, "/%.4d/%.2d/%.4d%.2d%.2d-%.2d%.2d00-%.3d.dbb", f.Year, f.Month + 1, f.Year,
                      f.Month + 1, f.Day, f.Hour, f.Minute, m_station);
        m_file.close();
        // Opened relative to the month folder's descriptor, by the name after the last '/'.
        const platform::OpenResult opened = platform::OpenRegularFileAt(m_fd, std::strrchr(m_path, '/') + 1, m_file);
        // A folder or FIFO by that name is no hour file.
        if (opened == platform::OpenResult::Missing || opened == platform::OpenResult::NotRegular)
            continue;
        // Other open failures still visit the minute, with no file.
        const bool go = visitor.Visit(u, opened == platform::OpenResult::Opened ? &m_file : nullptr);
        m_file.close();
        // A false from the visitor stops the walk, and ForEach returns false.
        if (!go)
            return false;
    }
    return true;
}
