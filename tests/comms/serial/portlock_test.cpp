#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "comms/core/eapdexception.h"
#include "comms/serial/portlock.h"
#include "comms/serial/tapdcomport.h"
#include "peers/portholder.h"
#include "peers/ptypair.h"

namespace {

// The code and text an open of the port is refused with; empty when it opens.
QString portRefusal(TApdComPort& port)
{
    try {
        port.SetOpen(true), port.SetOpen(false);
    } catch (const EHardware& e) {
        return QString::number(e.ErrorCode) + " " + e.Message;
    }
    return QString();
}

}  // namespace

// Our lock file lives as long as our open; a live process's lock file keeps the port (named),
// a dead one's is cleared, a lock folder we may not write stops nothing.
TEST(PortLock, LockFilesOfOursAndOfOthers)
{
    QTemporaryDir dir;
    SetPortLockDirectories({dir.path().toStdString()});
    PtyPair pty(43);
    QFile lock(dir.path() + "/LCK.." + QString::fromStdString(pty.slavePath().substr(5)).replace('/', '_'));
    auto lockText = [](pid_t pid) { return QByteArray::number(pid).rightJustified(10, ' ') + "\n"; };
    TApdComPort port;
    port.SetComNumber(43);
    auto refusal = [&port] { return portRefusal(port); };
    port.SetOpen(true);
    EXPECT_TRUE(lock.open(QIODevice::ReadOnly) && lock.readAll() == lockText(getpid()));
    lock.close(), port.SetOpen(false);
    EXPECT_FALSE(lock.exists());
    {
        const peers::PortHolderProcess other("/dev/null");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly) && lock.write(lockText(other.pid())) == 11);
        lock.close();
        EXPECT_EQ(refusal(), "-2005 ie_Hardware - Specified comport in use: " + QString::fromStdString(pty.slavePath())
                                 + ", sleep (pid " + QString::number(other.pid()) + ")");
    }
    EXPECT_EQ(refusal(), "");  // its owner is gone
    SetPortLockDirectories({"/nonexistent/qwlview-lock"});
    EXPECT_EQ(refusal(), "");
    SetPortLockDirectories({});
}

// Having the device open holds nothing (a bridge keeps its end open for us); a flock or an
// exclusive open of another keeps the port, the flock's owner named.
TEST(PortLock, FlocksAndExclusiveOpensKeepThePortAnOpenDeviceDoesNot)
{
    PtyPair pty(44);
    const QString inUse = "-2005 ie_Hardware - Specified comport in use: " + QString::fromStdString(pty.slavePath());
    TApdComPort port;
    port.SetComNumber(44);
    {
        const peers::PortHolderProcess bridge(pty.slavePath());
        EXPECT_EQ(portRefusal(port), "");
    }
    {
        const peers::PortHolderProcess locker(pty.slavePath(), peers::PortHolderProcess::Flock);
        EXPECT_EQ(portRefusal(port), inUse + ", sleep (pid " + QString::number(locker.pid()) + ")");
    }
    const int exclusive = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::ioctl(exclusive, TIOCEXCL), 0);
    EXPECT_EQ(portRefusal(port), inUse);  // held by this very process: no other to name
    ::ioctl(exclusive, TIOCNXCL);
    ::close(exclusive);
    EXPECT_EQ(portRefusal(port), "");
}
