/*
 * Drives the FTP command layer without the transfer window against the simulated device: log-in,
 * listing, existence checks, fetch, folder changes and creation, store, abort and logout. Result
 * codes are read through FtpResult, and log lines are collected through the OnLogLine callback.
 * Further tests cover a refused log-in, a device that is gone and a stalled transfer.
 */
#include <QFile>

#include "ftpfixture.h"

using dbbtest::UtcSeconds;

namespace {

// The command layer alone, without the transfer window; its log comes through the callback.
class FtpCommandLayer : public FtpFixture {
protected:
    // Set in the constructor because the base SetUp, which runs later, reads it.
    FtpCommandLayer() { withWindow = false; }
    void SetUp() override
    {
        FtpFixture::SetUp();
        // Every log line is kept so the final check can look for the expected ones.
        DataModFtp->OnLogLine = [this](const QString& line) { ftpLog << line; };
    }
    QStringList ftpLog;
};

}  // namespace

// One conversation with the device through the command layer, step by step.
TEST_F(FtpCommandLayer, CommandLayerConversation)
{
    const QByteArray log = "device started\r\n";
    dbbtest::WriteFile(device.path(), QStringLiteral("LOG/current.log"), log);
    dbbtest::WriteFile(device.path(), QStringLiteral("LOG/OLD/a.log"), "a");
    dbbtest::WriteFile(device.path(), QStringLiteral("LOG/OLD/b.log"), "b");
    QDir(device.path()).mkpath(QStringLiteral("BIN"));
    startDevice();
    TDataModFtp& ftp = *DataModFtp;

    // Not logged in: nothing is sent.
    EXPECT_FALSE(ftp.FtpRetrieve(QStringLiteral("LOG\\current.log"), dataDir + QStringLiteral("/x.log")));
    EXPECT_EQ(ftp.FtpResult(), frNotLoggedIn);

    ASSERT_TRUE(ftp.FtpConnect(QStringLiteral("127.0.0.1"), QStringLiteral("KQV"), QStringLiteral("KQV")));
    EXPECT_EQ(ftp.FtpResult(), frNone);

    QStringList list{QStringLiteral("kept")};
    // The listing appends to the given list, keeping "kept", and returns the number of names
    // added. The empty BIN adds 0 and leaves the size at 3.
    EXPECT_EQ(ftp.FtpListDir(list, QStringLiteral("LOG\\OLD\\*.*")), 2);
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("a.log"), QStringLiteral("b.log")}));
    EXPECT_EQ(ftp.FtpListDir(list, QStringLiteral("BIN\\*.*")), 0);
    EXPECT_EQ(list.size(), 3);
    // The name is found whatever its case.
    EXPECT_TRUE(ftp.FtpRemoteExists(QStringLiteral("log\\CURRENT.LOG")));
    EXPECT_FALSE(ftp.FtpRemoteExists(QStringLiteral("LOG\\missing.log")));

    const QString local = dataDir + QStringLiteral("/Log/current.log");
    ASSERT_TRUE(ftp.FtpRetrieve(QStringLiteral("LOG\\current.log"), local));
    EXPECT_EQ(bytesOf(local), log);

    // A missing file: 550, and the code stays until the next listing or log-in.
    EXPECT_FALSE(ftp.FtpRetrieve(QStringLiteral("LOG\\missing.log"), dataDir + QStringLiteral("/m.log")));
    EXPECT_EQ(ftp.FtpResult(), frFileNotAvailable);
    // While 550 is kept, even an existing file is refused and no local file is made. The listing
    // at 523 clears the code, and the same fetch then succeeds.
    EXPECT_FALSE(ftp.FtpRetrieve(QStringLiteral("LOG\\current.log"), dataDir + QStringLiteral("/again.log")));
    EXPECT_FALSE(QFile::exists(dataDir + QStringLiteral("/again.log")));
    EXPECT_FALSE(QFile::exists(dataDir + QStringLiteral("/m.log")));
    ftp.FtpListDir(list, QStringLiteral("LOG\\*.*"));
    EXPECT_TRUE(ftp.FtpRetrieve(QStringLiteral("LOG\\current.log"), dataDir + QStringLiteral("/again.log")));

    // A local folder that cannot be made: 97, nothing fetched.
    dbbtest::WriteFile(dataDir, QStringLiteral("plainfile"), "x");
    EXPECT_FALSE(ftp.FtpRetrieve(QStringLiteral("LOG\\current.log"), dataDir + QStringLiteral("/plainfile/sub/c.log")));
    EXPECT_EQ(ftp.FtpResult(), frLocalFolder);

    // A listing before the folder commands, as after the 550 above.
    ftp.FtpListDir(list, QStringLiteral("*.*"));
    EXPECT_TRUE(ftp.FtpChangeDir(QStringLiteral("BIN")));
    EXPECT_TRUE(ftp.FtpMakeDir(QStringLiteral("set1")));
    EXPECT_TRUE(ftp.FtpMakeDir(QStringLiteral("SET1")));  // exists: nothing sent
    EXPECT_TRUE(ftp.FtpChangeDir(QStringLiteral("set1")));
    dbbtest::WriteFile(dataDir, QStringLiteral("up/sys.bin"), "system");
    // The store lands in BIN/set1 because both folder changes went through.
    EXPECT_TRUE(ftp.FtpStore(QStringLiteral("sys.bin"), dataDir + QStringLiteral("/up/sys.bin")));
    EXPECT_EQ(bytesOf(device.path() + QStringLiteral("/BIN/set1/sys.bin")), "system");

    // Nothing running: an abort is no failure.
    EXPECT_TRUE(ftp.FtpAbort());
    EXPECT_EQ(ftp.FtpResult(), frNone);
    ftp.FtpLogout(true);
    EXPECT_FALSE(ftp.ApdFtpClient->Connected());
    // Only presence is checked, not the order of the lines.
    for (const char* line : {"User: KQV", "Status: Login Ok!", "DIR LOG\\OLD\\*.*", "Status: Transfer Ok!",
                             "FtpError: 550", "Mkdir Ok!", "STORE sys.bin", "LOGOUT"})
        EXPECT_TRUE(ftpLog.contains(QString::fromLatin1(line))) << line;
}

TEST_F(FtpCommandLayer, RefusedLoginAndADeviceThatIsNotThere)
{
    startDevice();
    // The device refuses the log-in with 530. FtpResult reports that code, and one log-in-failed
    // box is shown.
    ASSERT_TRUE(peer->command(QStringLiteral("login 530")));
    EXPECT_FALSE(DataModFtp->FtpConnect(QStringLiteral("127.0.0.1"), QStringLiteral("kqv"), QStringLiteral("kqv")));
    EXPECT_EQ(DataModFtp->FtpResult(), 530);
    EXPECT_EQ(shownTexts(), QStringList{MsgFtpLoginFailed});
    DataModFtp->FtpLogout(true);

    ASSERT_TRUE(peer->command(QStringLiteral("login ok")));
    EXPECT_TRUE(DataModFtp->FtpConnect(QStringLiteral("127.0.0.1"), QStringLiteral("kqv"), QStringLiteral("kqv")));
    DataModFtp->FtpLogout(true);

    // With the device gone, the connect fails with the same single box.
    peer->kill();
    platform::DialogScript::clearShown();
    EXPECT_FALSE(DataModFtp->FtpConnect(QStringLiteral("127.0.0.1"), QStringLiteral("kqv"), QStringLiteral("kqv")));
    EXPECT_EQ(shownTexts(), QStringList{MsgFtpLoginFailed});
}

// No data at all for longer than the wait: the time-out code, and no file left behind.
TEST_F(FtpCommandLayer, AStalledTransferEndsWithTheTimeOutCode)
{
    // The device's data file carries this hour, and DeviceTreePath gives its path with '/', turned
    // into the backslashes the layer takes. The device stalls on any .dbb file.
    deviceHour(UtcSeconds(2007, 11, 20, 10));
    startDevice();
    ASSERT_TRUE(peer->command(QStringLiteral("stall *.dbb")));
    ASSERT_TRUE(DataModFtp->FtpConnect(QStringLiteral("127.0.0.1"), QStringLiteral("kqv"), QStringLiteral("kqv")));
    const QString local = dataDir + QStringLiteral("/t.dbb");
    EXPECT_FALSE(
        DataModFtp->FtpRetrieve(dbbtest::DeviceTreePath(UtcSeconds(2007, 11, 20, 10)).replace(u'/', u'\\'), local));
    EXPECT_EQ(DataModFtp->FtpResult(), frTimeout);
    // No partial file is left in the data folder.
    EXPECT_EQ(filesBelow(dataDir), QStringList{});
}
