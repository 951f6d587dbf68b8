/*
 * Writes one time-stamped text line per FTP event to a history file. UpdateLog collects the
 * server, user, file names and byte counts from the attached client, or leaves them at their
 * defaults when no client is set. WriteLine then formats these values with FtpLogText and appends
 * the result to the file. The log and its client point at each other, so the destructor clears the
 * client's link back to this log. Nothing is written while the log is disabled or while no file
 * name is set.
 */
#include "comms/ftp/tapdftplog.h"

#include "comms/core/exception.h"
#include "comms/ftp/tapdftpclient.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

// Each code uses only the field it names; for example, lcComplete with BytesTransferred 1024 gives
// "Transfer complete. 1024 bytes Transferred". A code outside the switch falls through to an empty
// string.
QString FtpLogText(TFtpLogCode Code, const TFtpLogValues& V)
{
    switch (Code) {
    case lcClose: return QStringLiteral("Disconnected");
    case lcOpen: return QStringLiteral("Connected to ") + V.ServerAddress;
    case lcLogout: return V.UserName + QStringLiteral(" logged out");
    case lcLogin: return V.UserName + QStringLiteral(" logged in");
    case lcDelete: return QStringLiteral("Deleting ") + V.RemoteFile;
    case lcRename: return QStringLiteral("Renaming ") + V.RemoteFile;
    case lcReceive: return QStringLiteral("Downloading ") + V.RemoteFile;
    case lcStore: return QStringLiteral("Uploading ") + V.LocalFile;
    case lcComplete:
        return QStringLiteral("Transfer complete. ") + QString::number(V.BytesTransferred)
               + QStringLiteral(" bytes Transferred");
    case lcRestart:
        return QStringLiteral("Attempting re-transfer at ") + QString::number(V.RestartAt) + QStringLiteral(" bytes");
    case lcTimeout: return QStringLiteral("Transfer timed out");
    case lcUserAbort: return QStringLiteral("Transfer aborted by user");
    }
    return {};
}

TApdFtpLog::TApdFtpLog(QObject* Owner) : TApdBaseComponent(Owner)
{
    // The owner's insertion notice came while this was no log yet: a client there hears it now.
    NotifyOwnerComponents(this, opInsert);
}

TApdFtpLog::~TApdFtpLog()
{
    // The link is cleared only when the client still points at this log, so a client that has
    // since moved to another log keeps that log.
    if (FFtpClient && FFtpClient->FtpLog() == this)
        FFtpClient->SetFtpLog(nullptr);
}

void TApdFtpLog::SetFtpClient(TApdCustomFtpClient* Client)
{
    FFtpClient = Client;
}

void TApdFtpLog::UpdateLog(TFtpLogCode LogCode)
{
    TFtpLogValues v;
    if (FFtpClient) {
        v.ServerAddress = FFtpClient->ServerAddress();
        v.UserName = FFtpClient->UserName();
        v.RemoteFile = FFtpClient->RemoteFile();
        v.LocalFile = FFtpClient->LocalFile();
        v.BytesTransferred = FFtpClient->BytesTransferred();
        v.RestartAt = FFtpClient->RestartAt();
    }
    WriteLine(LogCode, v);
}

void TApdFtpLog::WriteLine(TFtpLogCode LogCode, const TFtpLogValues& Values)
{
    if (!FEnabled || FFtpHistoryName.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // The line is the locale's short date, then HH:mm:ss, then " : " and the event text, for
    // example "... 14:05:09 : Disconnected".
    const QString line = QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + now.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" : ")
                         + FtpLogText(LogCode, Values) + QLatin1Char('\n');
    // The file is opened, flushed and closed for every line, so no handle is held between events.
    QFile f(FFtpHistoryName);
    // Append creates a missing file; any other failure is the caller's to see.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw EInOutError(QStringLiteral("Cannot open %1: %2").arg(FFtpHistoryName, f.errorString()), 5);
    // The text is encoded in the local 8-bit encoding, and a short write or a failed flush throws
    // just as a failed open does.
    const QByteArray bytes = line.toLocal8Bit();
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(FFtpHistoryName, f.errorString()), 29);
    f.close();
}
