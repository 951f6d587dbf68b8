/*
 * Finds hour files below any folder and copies each one to the place its own FILE chunk names in
 * the local data tree. Scan gathers relative paths, and ImportTarget turns a file's FILE chunk
 * into a tree path only when region, station, name and time all pass. ImportDbbFile then joins
 * that path to the data folder and copies the file only when the result still lies inside it.
 */
#include "data/dbbimport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "data/datatree.h"
#include "data/dbbfile.h"
#include "data/dbbnames.h"
#include "data/localpath.h"
#include "data/timerules.h"

namespace {

// Recurses into each sub-folder before listing the folder's own files. The relative path always
// uses '/', while the real path comes from QDir.
void Scan(const QString& folder, const QString& rel, QStringList& out)
{
    const QDir dir(folder);
    // Hidden and System let such entries be listed; NoSymLinks keeps links out of both the folder
    // and the file lists.
    constexpr QDir::Filters common = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks;
    for (const QString& name : dir.entryList(QDir::Dirs | common, QDir::Name | QDir::IgnoreCase))
        Scan(dir.filePath(name), rel + u'/' + name, out);
    // Name filters match without regard to letter case: "X.DBB" from a memory card counts.
    for (const QString& name :
         dir.entryList({QStringLiteral("*.dbb")}, QDir::Files | common, QDir::Name | QDir::IgnoreCase))
        out.append(rel + u'/' + name);
}

}  // namespace

QStringList ScanDbbFiles(const QString& root)
{
    QStringList out;
    Scan(root, QString(), out);
    return out;
}

QString ImportTarget(const QString& source)
{
    int region = -1;
    QString name;
    const int station = ReadDbbStation(source, region, name);
    if (station < 0 || station > 999 || region < 0 || region > 999)
        return QString();
    // This match is case-sensitive and whole-name: "20071123-130000-017.dbb" passes, while an
    // upper-case ".DBB" or any extra character does not.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})(\\d\\d)(\\d\\d)-(\\d\\d)(\\d\\d)00-\\d{3}\\.dbb$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch() || !IsSafeFileName(name))
        return QString();
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    // IsValidDate catches days such as February 30. The regular expression alone would let through
    // hour 24 or minute 60.
    if (!IsValidDate(year, month, day) || m.captured(4).toInt() > 23 || m.captured(5).toInt() > 59)
        return QString();
    const int64_t utc = DatedNameToUnix(name);
    // The time must fit an unsigned 32-bit value, the type StationMonthDirOfUnix takes.
    if (utc < 0 || utc > int64_t(UINT32_MAX))
        return QString();
    return StationMonthDirOfUnix(uint32_t(utc), region, station) + name;
}

QString ImportDbbFile(const QString& source, const QString& dataDir, int* error)
{
    if (error)
        *error = 0;
    const QString rel = ImportTarget(source);
    if (rel.isEmpty())
        return QString();
    const QString target = JoinLocalPath({dataDir, rel});
    // IsInsideDir is checked before any write. A failed copy leaves *error as CopyFileBlocks set
    // it.
    if (!IsInsideDir(dataDir, target) || !CopyFileBlocks(source, target, error))
        return QString();
    return rel;
}
