/*
 * Places downloaded hour files into the dated data tree and clears what an interrupted download
 * left behind. StoreHourFile first decides whether an existing file is kept. It then moves the
 * temp file with a rename, creating the month folder only when the rename finds it missing.
 */
#include "device/downloadstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "data/dbbfile.h"
#include "data/runtimetexts.h"
#include "platform/core/systemreason.h"

namespace {

bool ReplaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The month folder is made only when the move finds it missing: most files go into one
// that exists.
bool MoveIntoTree(const QString& from, const QString& to)
{
    if (ReplaceFile(from, to))
        return true;
    // Only a missing path leads to mkpath and a retry; a missing source file also fails the second
    // rename.
    return errno == ENOENT && QDir().mkpath(QFileInfo(to).absolutePath()) && ReplaceFile(from, to);
}

}  // namespace

void RemoveStaleDownloadFiles(const QString& dataDir)
{
    // The wildcards also match names with other prefixes; the pattern narrows them to eight
    // digits, a dash and six digits.
    static const QRegularExpression ours(QStringLiteral("^\\d{8}-\\d{6}-nnn\\.dbb(\\.part)?$"));
    const QDir dir(dataDir);
    const QStringList names = dir.entryList({QStringLiteral("*-nnn.dbb"), QStringLiteral("*-nnn.dbb.part")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (ours.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
}

TStoreResult StoreHourFile(const QString& temp, const QString& target, bool overwrite, QString& error)
{
    if (!overwrite && QFileInfo(target).exists()) {
        // A complete file, or one that cannot be read, is left as it is.
        const qint64 held = DbbDataLength(target);
        // If the target holds 1000 bytes and temp holds 2000, the move replaces the target; if
        // temp holds 1000 or fewer, the target is kept.
        if (held < 0 || held >= dbb::HourBytes || DbbDataLength(temp) <= held) {
            QFile::remove(temp);
            return TStoreResult::Existing;
        }
    }
    if (MoveIntoTree(temp, target))
        return TStoreResult::Stored;
    // Saved at once, because the calls below may change errno.
    const int reason = errno;
    error = PathFailureText(MsgFileNotStored, target, platform::SystemReason(reason));
    QFile::remove(temp);
    return TStoreResult::Failed;
}
