/*
 * Implements the single-instance guard. Acquire finds a private folder and takes a non-blocking
 * exclusive flock on a lock file there, keeping the descriptor in m_fd. Listen works only once the
 * lock is owned, and opens a user-only local socket beside the lock file. OnConnection answers
 * each request line by calling the show handler and replying with the hand-over count;
 * AskOwnerToShow is the asking side of that exchange.
 */
#include "platform/gui/singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
using Fault = SingleInstance::Fault;

// A folder only this user can change: a real directory (no link), ours, open to nobody else.
SingleInstance::TProblem privateFolderProblem(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // lstat does not follow a link, so a link to a folder counts as NotAFolder.
    if (::lstat(path.constData(), &st) != 0)
        return {folder, Fault::SystemError, errno};
    if (!S_ISDIR(st.st_mode))
        return {folder, Fault::NotAFolder, 0};
    if (st.st_uid != ::getuid())
        return {folder, Fault::OtherOwner, 0};
    // Any group or other permission bit makes the folder unusable.
    if (st.st_mode & 077)
        return {folder, Fault::OpenToOthers, 0};
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return {folder, Fault::SystemError, errno};
    return {};
}
const QByteArray ShowRequest = "show\n";
}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

QString SingleInstance::Problem() const
{
    switch (m_problem.Kind) {
    case Fault::None: return QString();
    case Fault::SystemError:
        return m_problem.Path + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(m_problem.Error));
    case Fault::NotAFolder: return m_problem.Path + QStringLiteral(": no folder");
    case Fault::OtherOwner: return m_problem.Path + QStringLiteral(": owned by another user");
    case Fault::OpenToOthers: return m_problem.Path + QStringLiteral(": open to other users");
    }
    return QString();
}

QString SingleInstance::InstanceFolder(TProblem* problem)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A problem with the runtime folder is not reported; only the fallback folder's problem
    // reaches the caller.
    if (!runtime.isEmpty() && privateFolderProblem(runtime).Kind == Fault::None)
        return runtime;
    // The user id in the name gives each user a folder of their own below the shared temporary
    // folder.
    const QString own = QDir::tempPath() + QStringLiteral("/qwlview-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);  // an existing one is checked below like a new one
    const TProblem why = privateFolderProblem(own);
    if (why.Kind == Fault::None)
        return own;
    if (problem)
        *problem = why;
    return QString();
}

QString SingleInstance::LockPath() const
{
    const QString dir = InstanceFolder();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + m_name + QStringLiteral(".lock");
}

QString SingleInstance::SocketPath() const
{
    const QString dir = InstanceFolder();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + m_name + QStringLiteral(".sock");
}

SingleInstance::Lock SingleInstance::Acquire()
{
    // When the lock is already owned, a second call changes nothing.
    if (m_fd >= 0)
        return Lock::Owned;
    m_problem = {};
    const QString folder = InstanceFolder(&m_problem);
    if (folder.isEmpty())
        return Lock::Unavailable;
    const QString lockPath = folder + QLatin1Char('/') + m_name + QStringLiteral(".lock");
    const QByteArray path = QFile::encodeName(lockPath);
    // O_NOFOLLOW refuses a lock path that is a link. O_CLOEXEC keeps the descriptor, and so the
    // lock, out of programs this process executes.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_problem = {lockPath, Fault::SystemError, errno};
        return Lock::Unavailable;
    }
    int rc;
    // A signal interrupting flock is retried. LOCK_NB makes a held lock fail at once with
    // EWOULDBLOCK instead of waiting.
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        // Another process holding the lock is not a problem, so m_problem stays empty.
        if (error == EWOULDBLOCK)
            return Lock::HeldByOther;
        m_problem = {lockPath, Fault::SystemError, error};
        return Lock::Unavailable;
    }
    m_fd = fd;
    return Lock::Owned;
}

bool SingleInstance::Listen()
{
    if (m_fd < 0)
        return false;
    // A second call reports the existing server's state instead of creating another server.
    if (m_server)
        return m_server->isListening();
    // We own the name, so a socket left by a crashed owner is stale.
    QLocalServer::removeServer(SocketPath());
    m_server = new QLocalServer(this);
    // UserAccessOption restricts the socket to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    return m_server->listen(SocketPath());
}

void SingleInstance::OnConnection()
{
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            // A partial line waits for the next readyRead.
            if (!s->canReadLine())
                return;
            const QByteArray line = s->readLine(64);
            // Anything other than exactly the request line ends the connection, with no reply and
            // no count.
            if (line != ShowRequest) {
                s->disconnectFromServer();
                return;
            }
            ++m_handOvers;
            if (m_onShow)
                m_onShow();
            s->write(QByteArray("shown ") + QByteArray::number(m_handOvers) + '\n');
            s->flush();
            s->disconnectFromServer();
        });
    }
}

bool SingleInstance::AskOwnerToShow(int timeoutMs)
{
    QLocalSocket s;
    // One deadline covers connecting, writing and reading, so the whole call waits at most about
    // timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    s.connectToServer(SocketPath());
    if (!s.waitForConnected(int(deadline.remainingTime())))
        return false;
    s.write(ShowRequest);
    if (!s.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!s.canReadLine()) {
        if (deadline.hasExpired() || !s.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    // The owner replies "shown" followed by its hand-over count; only the prefix is checked.
    return s.readLine(64).startsWith("shown");
}

}  // namespace platform
