/*
 * Tests the file-tree helpers the data layer uses: folder listing by mask, choosing one station's
 * hour files for a local time window, counting names in a time range, file sizes, block copies
 * that must leave the target untouched on failure, and strict number parsing. Each test works in
 * its own QTemporaryDir, builds its files with the dbbtest writers, and fixes the station's UTC
 * offset with ScopedStationZone so local and UTC times in names are known.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <random>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "data/datatree.h"
#include "data/dbbnames.h"
#include "data/numbertext.h"
#include "data/timerules.h"
#include "peers/dbbwriter.h"
#include "stationzone.h"

namespace {

// Writes bytes (a single "x" by default) to dir/rel through dbbtest::WriteFile and returns the
// written path, which tests then use as a copy source or target.
QString Touch(const QString& dir, const QString& rel, const QByteArray& bytes = QByteArray("x"))
{
    return dbbtest::WriteFile(dir, rel, bytes);
}

// Reduces full paths to bare file names so expectations do not depend on the temporary folder's
// path.
QStringList Names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QFileInfo(p).fileName();
    return out;
}

}  // namespace

// ListDirectory appends rather than replaces ("kept" stays first) and returns the list's new size:
// 1 kept entry plus 3 matches gives 4. "A.DBB" matching "*.dbb" shows the mask ignores case;
// hidden files are listed and "c.txt" is not.
TEST(DataTree, ListDirectoryAppendsSortedEntries)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    Touch(d, QStringLiteral("b.dbb"));
    Touch(d, QStringLiteral("A.DBB"));
    Touch(d, QStringLiteral(".hidden.dbb"));
    Touch(d, QStringLiteral("c.txt"));
    QDir(d).mkdir(QStringLiteral("2007"));
    QStringList list{QStringLiteral("kept")};
    EXPECT_EQ(ListDirectory(list, d + QStringLiteral("/*.dbb")), 4);
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), d + QStringLiteral("/.hidden.dbb"),
                                 d + QStringLiteral("/A.DBB"), d + QStringLiteral("/b.dbb")}));
    QStringList all;
    // Five entries: the three .dbb files, c.txt and the folder 2007, which "*.*" matches although
    // its name has no dot.
    EXPECT_EQ(ListDirectory(all, d + QStringLiteral("/*.*")), 5);  // "*.*" takes folders without a dot too
    EXPECT_TRUE(all.contains(d + QStringLiteral("/2007")));

    QDir(d).mkdir(QStringLiteral("empty"));
    // An empty or missing folder adds nothing, so the return stays at the list's existing size of
    // 4 rather than a match count of 0.
    EXPECT_EQ(ListDirectory(list, d + QStringLiteral("/empty/*.dbb")), 4);
    EXPECT_EQ(ListDirectory(list, d + QStringLiteral("/missing/*.*")), 4);
}

// Hour writes one hour file for a station at a UTC start given to the minute; Collect gathers the
// station folder Reg001/Stat005 for a local window and returns only the names.
class CollectFiles : public ::testing::Test {
protected:
    void Hour(int y, int mo, int day, int h, int mi, int station = 5)
    {
        dbbtest::HourFile f;
        f.station = station;
        f.utcStart = dbbtest::UtcSeconds(y, mo, day, h, mi);
        ASSERT_FALSE(dbbtest::WriteLocalHour(dir.path(), f).isEmpty());
    }
    QStringList Collect(TDateTime start, TDateTime end, int station = 5)
    {
        QStringList list;
        CollectLocalDbbFiles(list, dir.path() + QStringLiteral("/Reg001/Stat005"), station, start, end);
        return Names(list);
    }
    QTemporaryDir dir;
};

TEST_F(CollectFiles, TakesTheHoursThatReachIntoTheWindow)
{
    // A bias of -3600 without daylight saving puts local time one hour ahead of UTC; files start
    // at 20 past each UTC hour.
    ScopedStationZone zone(-3600, false);
    for (int h = 0; h < 24; ++h)
        Hour(2007, 11, 23, h, 20);
    // Another station's file in the same folder.
    Touch(dir.path(), QStringLiteral("Reg001/Stat005/2007/11/20071123-050000-006.dbb"));
    // A non-.dbb file and a folder "xx" that is not a month number must both be passed over.
    Touch(dir.path(), QStringLiteral("Reg001/Stat005/2007/11/notes.txt"));
    Touch(dir.path(), QStringLiteral("Reg001/Stat005/2007/xx/20071123-050000-005.dbb"));
    // Local 10:00-12:00 is UTC 09:00-11:00; the 08:20 UTC file reaches into it.
    const TDateTime day = EncodeDate(2007, 11, 23);
    // Local 10:00-12:00 is UTC 09:00-11:00: 08:20 starts before the window but reaches into it,
    // 10:20 lies inside, and 11:20 starts after the end.
    EXPECT_EQ(Collect(day + 10 / 24.0, day + 12 / 24.0),
              (QStringList{QStringLiteral("20071123-082000-005.dbb"), QStringLiteral("20071123-092000-005.dbb"),
                           QStringLiteral("20071123-102000-005.dbb")}));
    // Local 06:00 alone: the 04:20 UTC file (05:20 local) reaches into it.
    EXPECT_EQ(Collect(day + 6 / 24.0, day + 6 / 24.0), (QStringList{QStringLiteral("20071123-042000-005.dbb")}));
    // The same folder asked for station 6 yields only the station-6 file, whose 05:00 UTC start is
    // 06:00 local, the window's single instant.
    EXPECT_EQ(Collect(day + 6 / 24.0, day + 6 / 24.0, 6), (QStringList{QStringLiteral("20071123-050000-006.dbb")}));
    // Two days later there are no files, so the list stays empty.
    EXPECT_TRUE(Collect(day + 2, day + 3).isEmpty());
}

TEST_F(CollectFiles, MonthFoldersAreChosenInUtc)
{
    // West of UTC the evening of 28 February lies in the March folder.
    ScopedStationZone zone(18000, false);
    // With bias 18000 (UTC-05:00), 01:00 UTC on 1 March is 20:00 local on 28 February, but the
    // file sits in the 2007/03 folder.
    Hour(2007, 3, 1, 1, 0);  // 20:00 local on 28 February
    Hour(2007, 2, 28, 10, 0);
    const TDateTime feb28 = EncodeDate(2007, 2, 28);
    EXPECT_EQ(Collect(feb28, feb28 + 1.0 - 1.0 / 1440),
              (QStringList{QStringLiteral("20070228-100000-005.dbb"), QStringLiteral("20070301-010000-005.dbb")}));
    // Across a year boundary.
    Hour(2008, 1, 1, 2, 0);  // 21:00 local on 31 December
    // 02:00 UTC on 1 January 2008 is 21:00 local on 31 December and must be found in the 2008/01
    // folder.
    EXPECT_EQ(Collect(EncodeDate(2007, 12, 31), EncodeDate(2007, 12, 31) + 0.99),
              (QStringList{QStringLiteral("20080101-020000-005.dbb")}));
}

// Reference count for CountFilesInRange: every entry, no search.
static int BruteCount(const QStringList& list, bool hex, int station, TDateTime start, TDateTime end)
{
    // Times become whole milliseconds so equal instants compare exactly; the start is moved back
    // 59 minutes so a file beginning up to 59 minutes early counts as reaching in, and both ends
    // are inclusive.
    const int64_t from = std::llround((start - 59.0 / 1440) * 86400000.0), to = std::llround(end * 86400000.0);
    int n = 0;
    for (const QString& e : list) {
        const int64_t t = std::llround((hex ? HexNameToDateTime(e) : DatedNameToDateTime(e)) * 86400000.0);
        // Hex names carry no station, so only dated names are filtered by station.
        if (t >= from && t <= to && (hex || DatedNameStation(e) == station))
            ++n;
    }
    return n;
}

TEST(DataTree, CountFilesInRangeMatchesABruteForceCount)
{
    // Daylight saving is switched on here, unlike the other tests, so counting runs with that flag
    // set.
    ScopedStationZone zone(-3600, true);
    // A fixed seed makes every failing round and query reproducible.
    std::mt19937 rng(20071123);
    const int64_t base = dbbtest::UtcSeconds(2007, 10, 25);
    // An empty list counts zero in both name forms.
    EXPECT_EQ(CountFilesInRange(QStringList(), false, 5, EncodeDate(2007, 10, 25), EncodeDate(2007, 10, 26)), 0);
    EXPECT_EQ(CountFilesInRange(QStringList(), true, 5, EncodeDate(2007, 10, 25), EncodeDate(2007, 10, 26)), 0);
    for (int round = 0; round < 300; ++round) {
        const bool hex = round % 2 == 0;
        // Up to 59 names per round, on 10-minute steps over six days (864 slots), so equal times
        // are common.
        const int n = int(rng() % 60);
        std::vector<int64_t> times;
        for (int i = 0; i < n; ++i)  // minutes over 6 days, many equal times
            times.push_back(base + 60 * int64_t(rng() % (6 * 24 * 6)) * 10);
        std::sort(times.begin(), times.end());
        QStringList list;
        for (const int64_t t : times)
            list << (hex ? dbbtest::HexName(t) : dbbtest::DatedName(t, rng() % 4 == 0 ? 6 : 5));
        for (int q = 0; q < 20; ++q) {
            // Starts fall anywhere in eight days from 24 October to the minute; one query in five
            // is a single instant, the others last up to two days.
            const TDateTime start = EncodeDate(2007, 10, 24) + (rng() % (8 * 1440)) / 1440.0;
            const TDateTime end = rng() % 5 == 0 ? start : start + (rng() % (2 * 1440)) / 1440.0;
            ASSERT_EQ(CountFilesInRange(list, hex, 5, start, end), BruteCount(list, hex, 5, start, end))
                << "round " << round << " query " << q;
        }
    }
    // A window that ends before the first file.
    const QStringList one{dbbtest::DatedName(base, 5)};
    // A window ending before the only file counts nothing.
    EXPECT_EQ(CountFilesInRange(one, false, 5, EncodeDate(2007, 10, 20), EncodeDate(2007, 10, 21)), 0);
    // Equal names are all counted.
    const QStringList same{dbbtest::HexName(base), dbbtest::HexName(base), dbbtest::HexName(base)};
    // Three identical hex names inside the window all count, so duplicates are not collapsed.
    EXPECT_EQ(CountFilesInRange(same, true, 5, EncodeDate(2007, 10, 25), EncodeDate(2007, 10, 26)), 3);
}

// A missing file reports size 0.
TEST(DataTree, FileSizeOf)
{
    QTemporaryDir dir;
    EXPECT_EQ(FileSizeOf(Touch(dir.path(), QStringLiteral("a"), QByteArray(1234, 'a'))), 1234);
    EXPECT_EQ(FileSizeOf(dir.path() + QStringLiteral("/missing")), 0);
}

// 5000 bytes of a changing pattern are copied into folders that do not exist yet; then a 3-byte
// and an empty source must shrink the same target to 3 and 0 bytes.
TEST(DataTree, CopyFileBlocksCopiesIntoNewFolders)
{
    QTemporaryDir dir;
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data.append(char(i * 7));
    const QString src = Touch(dir.path(), QStringLiteral("src.dbb"), data);
    const QString dst = dir.path() + QStringLiteral("/Reg001/Stat005/2007/11/dst.dbb");
    ASSERT_TRUE(CopyFileBlocks(src, dst));
    QFile f(dst);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
    f.close();
    // Replacing an existing file.
    Touch(dir.path(), QStringLiteral("small"), QByteArray("abc"));
    ASSERT_TRUE(CopyFileBlocks(dir.path() + QStringLiteral("/small"), dst));
    EXPECT_EQ(FileSizeOf(dst), 3);
    // An empty source gives an empty copy.
    ASSERT_TRUE(CopyFileBlocks(Touch(dir.path(), QStringLiteral("empty"), QByteArray()), dst));
    EXPECT_EQ(FileSizeOf(dst), 0);
}

// After each refused copy the target must still read "precious", and at the end no temporary or
// hidden file may remain beside it.
TEST(DataTree, CopyFileBlocksFailuresLeaveTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QString target = Touch(d, QStringLiteral("target.dbb"), QByteArray("precious"));
    const auto targetIntact = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray("precious");
    };
    const auto onlyTargetInDir = [&] { return QDir(d).entryList(QDir::Files | QDir::Hidden).size() == 1; };

    EXPECT_FALSE(CopyFileBlocks(d + QStringLiteral("/missing"), target));
    EXPECT_TRUE(targetIntact());
    // The same file named directly, by a "/./" path and by a hard link is refused in each form.
    EXPECT_FALSE(CopyFileBlocks(target, target));
    EXPECT_TRUE(targetIntact());
    EXPECT_FALSE(CopyFileBlocks(d + QStringLiteral("/./target.dbb"), target));
    EXPECT_TRUE(targetIntact());
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(d + QStringLiteral("/hard")).constData()),
              0);
    EXPECT_FALSE(CopyFileBlocks(d + QStringLiteral("/hard"), target));
    EXPECT_TRUE(targetIntact());
    QFile::remove(d + QStringLiteral("/hard"));
    QDir(d).mkdir(QStringLiteral("folder"));
    EXPECT_FALSE(CopyFileBlocks(d + QStringLiteral("/folder"), target));
    EXPECT_TRUE(targetIntact());
    EXPECT_TRUE(onlyTargetInDir());

    // The target's folder cannot be made: a file stands in its place.
    const QString src = Touch(d, QStringLiteral("sub/src"), QByteArray("new"));
    // A regular file stands where the target's folder would have to be made.
    EXPECT_FALSE(CopyFileBlocks(src, target + QStringLiteral("/inside")));
    EXPECT_TRUE(targetIntact());

    // A folder that cannot be written.
    if (::geteuid() != 0) {
        QDir(d).mkdir(QStringLiteral("ro"));
        const QString roTarget = Touch(d, QStringLiteral("ro/t.dbb"), QByteArray("old"));
        // Without write permission the copy must fail; permission is restored before checking that
        // the old 3 bytes remain and no extra file was left.
        QFile::setPermissions(d + QStringLiteral("/ro"), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(CopyFileBlocks(src, roTarget));
        QFile::setPermissions(d + QStringLiteral("/ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(FileSizeOf(roTarget), 3);
        EXPECT_EQ(QDir(d + QStringLiteral("/ro")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    // Never into a device or onto a folder.
    EXPECT_FALSE(CopyFileBlocks(src, QStringLiteral("/dev/null")));
    EXPECT_FALSE(CopyFileBlocks(src, d + QStringLiteral("/folder")));
}

// A 2000-byte file-size limit makes writes fail partway through a 5000-byte copy; SIGXFSZ is
// ignored so the write returns an error instead of ending the process, and the limit is restored
// before any assertion.
TEST(DataTree, CopyFileBlocksChecksEveryWrite)
{
    QTemporaryDir dir;
    const QString src = Touch(dir.path(), QStringLiteral("big"), QByteArray(5000, 'b'));
    const QString target = Touch(dir.path(), QStringLiteral("out/target"), QByteArray("old"));
    // Files may grow to 2000 bytes only: the copy's writes fail part way.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool copied = CopyFileBlocks(src, target);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(copied);
    EXPECT_EQ(FileSizeOf(target), 3);
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// IsByteString accepts 0-255 with surrounding whitespace and leading zeros, and rejects signs,
// inner spaces, empty text and overflow. StrToIntDef accepts a leading sign and returns the
// default for a lone sign or a value outside int; INT_MIN is written as -2147483647 - 1 because
// 2147483648 is not an int literal.
TEST(DataTree, NumberTexts)
{
    EXPECT_TRUE(IsByteString(QStringLiteral("  255 ")));
    EXPECT_TRUE(IsByteString(QStringLiteral("\t0\r\n")));
    EXPECT_TRUE(IsByteString(QStringLiteral("007")));
    EXPECT_FALSE(IsByteString(QStringLiteral("256")));
    EXPECT_FALSE(IsByteString(QStringLiteral("-1")));
    EXPECT_FALSE(IsByteString(QStringLiteral("word")));
    EXPECT_FALSE(IsByteString(QStringLiteral("")));
    EXPECT_FALSE(IsByteString(QStringLiteral("1 2")));
    EXPECT_FALSE(IsByteString(QStringLiteral("99999999999999999999")));
    EXPECT_EQ(StrToIntDef(QStringLiteral("-42"), 0), -42);
    EXPECT_EQ(StrToIntDef(QStringLiteral("+7"), 0), 7);
    EXPECT_EQ(StrToIntDef(QStringLiteral("-"), 9), 9);
    EXPECT_EQ(StrToIntDef(QStringLiteral("2147483648"), 9), 9);
    EXPECT_EQ(StrToIntDef(QStringLiteral("-2147483648"), 9), -2147483647 - 1);
}
