/*
 * Lists and filters the local data tree's hour files, counts hour files in a time window, and
 * copies files. Times are compared as whole milliseconds of TDateTime, and an hour file counts for
 * a window when its start lies from 59 minutes before the window's start up to its end.
 * CollectLocalDbbFiles walks the year and month folders through ListDirectory and filters the
 * appended names in place. CountFilesInRange works on a list that is already sorted, using a
 * binary search. CopyFileBlocks writes through a save file, so the target changes only when the
 * copy is complete.
 */
#include "data/datatree.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <sys/stat.h>

#include "data/dbbnames.h"
#include "data/localpath.h"
#include "data/numbertext.h"
#include "data/timerules.h"
#include "platform/core/regularfile.h"

namespace {

// Times are compared to the millisecond so that "start - 59 minutes" and the time parsed
// from a name meet exactly.
int64_t Msecs(TDateTime dt)
{
    // Days to milliseconds, rounded to the nearest: 0.5 day gives 43200000.
    return std::llround(dt * 86400000.0);
}

// 59 minutes as a fraction of a day. A file that starts this long before a window's start still
// reaches into its first minute.
constexpr double HourReach = 59.0 / 1440.0;

// Compares device and inode. False when either path cannot be stat'ed, so a target that does not
// exist never counts as the source.
bool SameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

UtcMonth UtcMonthOfLocal(TDateTime local)
{
    int hour, minute, second, msec;
    DecodeTime(local, hour, minute, second, msec);
    // The breakdown's month counts from 0, hence the +1 below.
    const TBrokenDownTime f = UtcBreakdown(LocalToUnix(local, hour, minute));
    return {f.Year, f.Month + 1};
}

int ListDirectory(QStringList& list, const QString& mask)
{
    // The prefix keeps its trailing delimiter, so prefix + name is a full path. With no delimiter,
    // cut is -1 and the prefix is empty, so the current folder is listed and its names are
    // appended bare.
    const qsizetype cut = mask.lastIndexOf(LocalPathDelim);
    const QString prefix = mask.left(cut + 1);
    QString pattern = mask.mid(cut + 1);
    // As a wildcard, "*.*" would need a dot in the name; "*" takes every entry.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    const QDir dir(prefix.isEmpty() ? QStringLiteral(".") : prefix);
    const QStringList names =
        dir.entryList(QStringList{pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        list.append(prefix + name);
    // The list's whole size, entries that were already there included, not the number appended.
    return int(list.size());
}

int CollectLocalDbbFiles(QStringList& list, const QString& folder, int station, TDateTime start, TDateTime end)
{
    // Example: a start of 10:00 gives s of 09:01, so a file starting at 09:01 still counts.
    const TDateTime s = start - HourReach;
    // Folders are named by UTC month, so the window's bounds are converted before folder names are
    // compared.
    const UtcMonth first = UtcMonthOfLocal(s), last = UtcMonthOfLocal(end);
    const int64_t from = Msecs(s), to = Msecs(end);

    QStringList years;
    ListDirectory(years, JoinLocalPath({folder, QStringLiteral("*.*")}));
    QStringList months;
    for (const QString& yearPath : years) {
        // A folder name that is not a number gives -1 and falls outside the range.
        const int year = StrToIntDef(FileNamePart(yearPath), -1);
        if (year < first.year || year > last.year)
            continue;
        // months grows over all years; only the entries appended for this year are walked.
        const qsizetype newFrom = months.size();
        ListDirectory(months, JoinLocalPath({yearPath, QStringLiteral("*.*")}));
        for (qsizetype i = newFrom; i < months.size(); ++i) {
            const int month = StrToIntDef(FileNamePart(months[i]), -1);
            if (month < 1 || month > 12 || (year == first.year && month < first.month)
                || (year == last.year && month > last.month))
                continue;
            const qsizetype c = list.size();
            ListDirectory(list, JoinLocalPath({months[i], QStringLiteral("*.dbb")}));
            // Walked from the end, so removeAt only shifts entries that were already checked.
            for (qsizetype k = list.size() - 1; k >= c; --k) {
                const int64_t t = Msecs(DatedNameToDateTime(list[k]));
                const bool inWindow = from <= t && t <= to;
                const bool ofStation = list[k].size() <= 9 || DatedNameStation(list[k]) == station;
                if (!inWindow || !ofStation)
                    list.removeAt(k);
            }
        }
    }
    return int(list.size());
}

int CountFilesInRange(const QStringList& list, bool hexNames, int station, TDateTime start, TDateTime end)
{
    const auto localOf = [hexNames](const QString& name) {
        return Msecs(hexNames ? HexNameToDateTime(name) : DatedNameToDateTime(name));
    };
    // The list is sorted by UTC, and local time is UTC minus the bias plus up to one hour
    // of summer time; around the autumn change local times step back. So the search runs
    // on UTC (local standard time), an hour wide, and the local test picks the files.
    const auto standardOf = [hexNames](const QString& name) {
        // Hex names carry Unix seconds; dated names are converted. Subtracting the bias (seconds
        // west) gives local standard time, which is then moved to TDateTime's epoch in
        // milliseconds.
        const int64_t u = hexNames ? int64_t(HexNameToUnix(name)) : DatedNameToUnix(name);
        return (u - StationZone().ZoneBias) * 1000 + int64_t(UnixEpochDays) * 86400000;
    };
    const int64_t from = Msecs(start - HourReach), to = Msecs(end);
    qsizetype lo = 0, hi = list.size();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        // Lower bound: summer time adds at most an hour, so a file whose standard time plus one
        // hour lies before from also has a local time before from. All such files therefore sit
        // before lo.
        if (standardOf(list[mid]) + 3600000 < from)
            lo = mid + 1;
        else
            hi = mid;
    }
    int count = 0;
    // Local time is never earlier than standard time, so once standard time passes to, no later
    // file can count.
    for (qsizetype i = lo; i < list.size() && standardOf(list[i]) <= to; ++i) {
        const int64_t t = localOf(list[i]);
        // Hex names skip the station test; dated names must carry station.
        if (t >= from && t <= to && (hexNames || DatedNameStation(list[i]) == station))
            ++count;
    }
    return count;
}

int64_t FileSizeOf(const QString& path)
{
    QFile file(path);
    // A missing, non-regular or unopenable file gives 0, the same as an empty file.
    if (platform::OpenRegularFile(file) != platform::OpenResult::Opened)
        return 0;
    return file.size();
}

bool CopyFileBlocks(const QString& source, const QString& target, int* error)
{
    // The system's reason, taken before anything else can change errno.
    const auto fail = [error](int code) {
        if (error)
            *error = code;
        return false;
    };
    // Reset so that a success, or the copy onto itself below, leaves 0.
    if (error)
        *error = 0;
    QFile in(source);
    // Only regular files: a FIFO would block, a device node would copy without end.
    errno = 0;
    switch (platform::OpenRegularFile(in)) {
    case platform::OpenResult::Opened: break;
    case platform::OpenResult::Missing: return fail(ENOENT);
    case platform::OpenResult::NotRegular: return fail(EINVAL);
    default: return fail(errno ? errno : EIO);
    }
    const QFileInfo targetInfo(target);
    // A target that exists but is not a file fails with EISDIR. A target that is the same file
    // returns false with error still 0, and nothing is written.
    if (targetInfo.exists() && (!targetInfo.isFile() || SameFile(source, target)))
        return targetInfo.isFile() ? false : fail(EISDIR);
    const QString targetDir = QFileInfo(target).absolutePath();
    errno = 0;
    if (!QDir().mkpath(targetDir))
        return fail(errno ? errno : EIO);
    // QSaveFile writes a temporary file; commit puts it in the target's place, and cancelWriting
    // discards it.
    QSaveFile out(target);
    // Unbuffered, so that a short write shows at the write that failed.
    errno = 0;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(errno ? errno : EIO);
    char block[1024];
    for (;;) {
        errno = 0;
        const qint64 got = in.read(block, sizeof block);
        if (got < 0) {
            const int code = errno ? errno : EIO;
            // The code is taken before cancelWriting, which may change errno.
            out.cancelWriting();
            return fail(code);
        }
        if (got == 0)
            break;
        errno = 0;
        if (out.write(block, got) != got || out.error() != QFileDevice::NoError) {
            const int code = errno ? errno : EIO;
            out.cancelWriting();
            return fail(code);
        }
    }
    errno = 0;
    // commit can still fail while the temporary file replaces the target; the target then stays as
    // it was.
    return out.commit() || fail(errno ? errno : EIO);
}
