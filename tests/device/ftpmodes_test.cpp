/*
 * Drives the FTP transfer window through its identification, system-update upload, log download
 * and log-in modes against a simulated device that serves FTP and answers UDP search queries on
 * 127.0.0.1. The fixture points the program's global window and data-module pointers at its own
 * objects, registers the program state and fills a two-row station list. TearDown clears those
 * pointers before the base fixture tears down, so no global outlives its object. Each test starts
 * the device, scripts dialog answers and device faults, and runs one window action. It then checks
 * the device folder, the local data folder, the list box entries and the message boxes shown.
 */
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/appstate.h"
#include "data/dbbnames.h"
#include "app/windows/stationwindows.h"
#include "app/windows/tfrmdirselect.h"
#include "app/windows/tfrmstatname.h"
#include "common/netns.h"
#include "common/userinput.h"
#include "device/tdatamodudp.h"
#include "device/tfrmconnect.h"
#include "ftpfixture.h"
#include "peers/tcppeer.h"
#include "peers/udpresponder.h"
#include "platform/gui/tstringgrid.h"
#include "samples.h"

namespace {

// The identification, upload and log modes against the simulated device: FTP and the search
// responder on 127.0.0.1, the station list of the program behind the program state.
class FtpModes : public FtpFixture {
protected:
    void SetUp() override
    {
        FtpFixture::SetUp();
        frmStation = stations.get();
        frmDirSelect = dirSelect.get();
        frmStatName = statName.get();
        frmConnect = &conn;
        DataModUDP = &udp;
        conn.ReportFrom(udp);
        RegisterProgramState();
        TStringGrid* list = stations->stgList;
        list->SetRowCount(3);
        list->SetRowTexts(1, stationRow("001", "005", "Hafen", "10.0.0.1"));
        list->SetRowTexts(2, stationRow("002", "007", "Markt", "10.0.0.2"));
        // ASSERT_TRUE works here because SetUp returns void; a failed read stops the test before
        // any case runs.
        stations->ActiveRow = 2;
        ASSERT_TRUE(stations->ReadStationRow(CurrentStation));
        CurrentStation.InitialDir = dataDir;
        CurrentStation.IPAddress = QStringLiteral("127.0.0.1");
        udp.LocalUdpPort = 0;
    }
    void TearDown() override
    {
        UnregisterProgramState();
        frmConnect = nullptr;
        DataModUDP = nullptr;
        frmStation = nullptr;
        frmDirSelect = nullptr;
        frmStatName = nullptr;
        FtpFixture::TearDown();
    }

    // The station's own device on 127.0.0.1, and any others given.
    void startUdp(const QString& fault, const QStringList& others = {})
    {
        // The first entry reports region 001 and station 005, which is row 1 and not the active
        // row 2, so identification has to move the active row. The fault word picks how the
        // responder answers, and the entries in others are further devices on the network.
        responder = std::make_unique<peers::UdpResponder>(QStringList{"10001,127.0.0.1,001,005," + fault} + others);
        ASSERT_TRUE(responder->ok());
        // Points the UDP module at the responder's port, so the search goes to it.
        udp.DevicePort = responder->Port();
    }
    QStringList row(int r) const { return stations->stgList->RowTexts(r).mid(0, 11); }

    std::unique_ptr<TfrmStation> stations = std::make_unique<TfrmStation>();
    std::unique_ptr<TfrmDirSelect> dirSelect = std::make_unique<TfrmDirSelect>();
    std::unique_ptr<TfrmStatName> statName = std::make_unique<TfrmStatName>();
    TfrmConnect conn;
    TDataModUDP udp;
    std::unique_ptr<peers::UdpResponder> responder;
};

}  // namespace

TEST_F(FtpModes, IdentificationTakesTheDevicesStationOrAsks)
{
    struct Case {
        const char* fault;  // of the search responder
        std::vector<int> answers;
        int chooseRow;  // row picked by hand in the station list, 0 none shown
        int region, station;
        int activeRow;  // the row that takes the address and login
        QStringList others = {};  // more devices on the network
    } cases[] = {
        {"none", {}, 0, 1, 5, 1},
        {"silent", {platform::mrNo}, 0, 0, 0, 2},
        {"wrongid", {platform::mrYes}, 2, 2, 7, 2},
        // Markt's device answers every query first, also with the id asked for.
        {"none", {}, 0, 1, 5, 1, {"10002,127.0.0.2,002,007,foreign"}},
        {"silent", {platform::mrNo}, 0, 0, 0, 2, {"10002,127.0.0.2,002,007,foreign"}},
        {"repeat", {}, 0, 1, 5, 1},
        {"bare", {}, 0, 1, 5, 1},  // answers sent twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString(c.fault) + c.others.join(u' ')).toStdString());
        startUdp(c.fault, c.others);
        startDevice();
        // Each case starts again from row 2, because an earlier case may have left row 1 active
        // and changed the current station.
        stations->ActiveRow = 2;
        ASSERT_TRUE(stations->ReadStationRow(CurrentStation));
        platform::DialogScript::clearShown();
        // Answers are queued before the action, and the dialogs take them in order.
        for (int a : c.answers)
            platform::DialogScript::answer(a);
        if (c.chooseRow)
            whenShown(stations.get(), [&] {
                stations->ActiveRow = c.chooseRow;
                // Closing the list with result 1 accepts the row set just before.
                stations->done(1);
            });
        frmFtpTransfer->show();
        frmFtpTransfer->SetIpAddressEdits(QStringLiteral("127.0.0.1"));
        frmFtpTransfer->edUser->setText(QStringLiteral("KQV"));
        frmFtpTransfer->edPassw->setText(QStringLiteral("kqv"));
        frmFtpTransfer->bbtConnectClick();

        EXPECT_EQ(frmFtpTransfer->TransferResult, 1);
        EXPECT_TRUE(DataModFtp->LoggedIn());  // kept for the online mode
        EXPECT_EQ(CurrentStation.RegionNumber, c.region);
        EXPECT_EQ(CurrentStation.StationNumber, c.station);
        EXPECT_EQ(CurrentStation.IPAddress, "127.0.0.1");
        EXPECT_EQ(stations->ActiveRow, c.activeRow);
        EXPECT_EQ(stations->stgList->Cells(3, c.activeRow), "127.0.0.1");
        EXPECT_EQ(stations->stgList->Cells(9, c.activeRow), "KQV");
        // The unknown-station message appears only in the cases that script an answer to it.
        EXPECT_EQ(shownTexts(), c.answers.empty() ? QStringList() : QStringList{MsgRegionStationUnknown});
        // 3 - activeRow is the other row (1 gives 2, 2 gives 1), which must keep its own address
        // untouched.
        EXPECT_EQ(stations->stgList->Cells(3, 3 - c.activeRow), c.activeRow == 1 ? "10.0.0.2" : "10.0.0.1");
        // Logs out and restores both rows so the next case meets the fixture's list again.
        DataModFtp->FtpLogout(true);
        stations->stgList->SetRowTexts(1, stationRow("001", "005", "Hafen", "10.0.0.1"));
        stations->stgList->SetRowTexts(2, stationRow("002", "007", "Markt", "10.0.0.2"));
    }
}

TEST_F(FtpModes, UploadStoresEveryFileOfTheFolderBelowBinOrStops)
{
    QTemporaryDir sets;
    const QString set = sets.path() + QStringLiteral("/update42");
    const QByteArray image(70000, 'b');
    dbbtest::WriteFile(set, QStringLiteral("qwl.bin"), image);
    dbbtest::WriteFile(set, QStringLiteral("conf.txt"), QByteArray("x=1\n"));
    // The folder holds two files and an empty subfolder, so the window lists three entries. A full
    // upload leaves 1 entry not transferred, a failed store 2, and a blocked folder all 3.
    QDir().mkpath(set + QStringLiteral("/sub"));  // no file: counted as not transferred

    struct {
        const char* name;
        bool blocked;  // a file in BIN has the new folder's name
        const char* fault;  // of the device
        // Each name in left is a file still on the device. The number of spaces in left is the
        // number of cut-file messages: "conf.txt" gives none, and "conf.txt qwl.bin" gives one for
        // the partial qwl.bin that could not be deleted.
        const char* left = nullptr;  // a store fails ("abort": the operator aborts): the files left
    } cases[] = {{"stored", false, nullptr},
                 {"cannot change into the folder", true, nullptr},
                 {"the device closes at a file, Retry stores it", false, "close conf.txt 0 1"},
                 {"data connection reset", false, "sdrop qwl.bin 30000", "conf.txt"},
                 {"452 after the data", false, "sfail qwl.bin 452", "conf.txt"},
                 {"another size on the device", false, "sfail qwl.bin 226 69999", "conf.txt"},
                 {"delete refused", false, "sfail qwl.bin 452;refuse DELE qwl.bin 550", "conf.txt qwl.bin"},
                 {"abort", false, "abort", "conf.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a device holding only an empty BIN folder.
        QDir(device.path()).removeRecursively();
        QDir().mkpath(device.path() + QStringLiteral("/BIN"));
        if (c.blocked)
            dbbtest::WriteFile(device.path(), QStringLiteral("BIN/update42"), QByteArray("file"));
        startDevice();
        // Several faults are joined by ';'. "abort" is not sent to the device; it arms the abort
        // click below.
        for (const QString& f : QString(c.fault).split(u';', Qt::SkipEmptyParts))
            ASSERT_TRUE(f == "abort" || peer->command(f));
        // Once the third space-separated field of a progress line exceeds 10000, Abort is clicked.
        // The queued connection runs the click from the event loop during the transfer, not inside
        // the progress callback.
        if (QString(c.fault) == "abort")
            DataModFtp->OnProgressLine = [](const QString& line) {
                if (line.section(u' ', 2, 2).toInt() > 10000)
                    QMetaObject::invokeMethod(frmFtpTransfer->bbtAbort, &QPushButton::click, Qt::QueuedConnection);
            };
        platform::DialogScript::clearShown();
        // The folder dialog is scripted to pick the prepared set and confirm it.
        whenShown(dirSelect.get(), [&] {
            dirSelect->SelectFolder(set);
            dirSelect->bbtOk->click();
        });
        frmFtpTransfer->SysUpdateMode = true;
        frmFtpTransfer->show();
        frmFtpTransfer->UploadConnectClick();
        ASSERT_EQ(frmFtpTransfer->lbxDir->count(), 3);
        ASSERT_TRUE(frmFtpTransfer->bbtUpLoad->isEnabled());
        frmFtpTransfer->bbtUpLoadSysClick();

        if (c.left) {
            EXPECT_EQ(filesBelow(device.path() + "/BIN/update42").join(u' '), c.left);
            EXPECT_EQ(frmFtpTransfer->lblLoadFile->text(), "2 " + TxtFilesNotTransferred);
            EXPECT_EQ(shownTexts().filter(MsgCutFileLeft + "BIN\\update42\\qwl").size(), QString(c.left).count(u' '));
        } else if (c.blocked) {
            // A plain file named update42 already sits in BIN, so nothing is stored, a message is
            // shown and all three entries count as not transferred.
            EXPECT_EQ(filesBelow(device.path()), QStringList{"BIN/update42"});
            EXPECT_FALSE(shownTexts().isEmpty());
            EXPECT_EQ(frmFtpTransfer->lblLoadFile->text(), "3 " + TxtFilesNotTransferred);
        } else {
            EXPECT_EQ(filesBelow(device.path()), QStringList({"BIN/update42/conf.txt", "BIN/update42/qwl.bin"}));
            EXPECT_EQ(bytesOf(device.path() + "/BIN/update42/qwl.bin"), image);
            EXPECT_EQ(frmFtpTransfer->lbxDir->item(1)->text(), set + "/qwl.bin - " + TxtCopied);
            // The 1 is the empty subfolder.
            EXPECT_EQ(frmFtpTransfer->lblLoadFile->text(), "1 " + TxtFilesNotTransferred);
            // The closed connection or the data connection reset with it, then the question.
            EXPECT_EQ(shownTexts().mid(1), c.fault ? QStringList{MsgTransferRetry} : QStringList());
        }
        EXPECT_TRUE(frmFtpTransfer->bbtExit->isEnabled());
        frmFtpTransfer->hide();
        DataModFtp->FtpLogout(true);
    }
}

TEST_F(FtpModes, LogsLandInTheStationsLogFolderOnlyWithRetry)
{
    // The device holds a current log, a short old log and an old log with a long dated name.
    dbbtest::WriteFile(device.path(), QStringLiteral("LOG/current.log"), QByteArray("now\n"));
    dbbtest::WriteFile(device.path(), QStringLiteral("LOG/OLD/a.log"), QByteArray("a\n"));
    dbbtest::WriteFile(device.path(), QStringLiteral("LOG/OLD/20230101-000000-old.log"), QByteArray("long\n"));
    startDevice();
    // The listing of /LOG/OLD also names ../x.log; the checks below show it in the list box but
    // never copied and never written outside the station folder.
    ASSERT_TRUE(peer->command(QStringLiteral("extra /LOG/OLD ../x.log")));
    // The device closes the connection once at current.log; the scripted Retry fetches it again.
    ASSERT_TRUE(peer->command(QStringLiteral("close current.log 0 1")));
    platform::DialogScript::answer(platform::mrRetry);

    frmFtpTransfer->DownloadDeviceLogs(QStringLiteral("current.log"), StationDir(1, 5));

    // The window is closed while the logs come: what failed is told before the question.
    EXPECT_EQ(shownTexts(), QStringList({MsgTransferClosed, MsgTransferRetry}));
    // All logs land under data/Reg001/Stat005/Log, the folder for region 1 and station 5.
    EXPECT_EQ(filesBelow(outer.path()),
              QStringList({"data/Reg001/Stat005/Log/20230101-000000-old.log", "data/Reg001/Stat005/Log/a.log",
                           "data/Reg001/Stat005/Log/current.log"}));
    EXPECT_EQ(bytesOf(dataDir + "/Reg001/Stat005/Log/current.log"), "now\n");
    QStringList entries;
    for (int i = 0; i < frmFtpTransfer->lbxDir->count(); ++i)
        entries << frmFtpTransfer->lbxDir->item(i)->text();
    // Short names are padded with spaces before the dash, while a long name such as the dated log
    // is not.
    EXPECT_TRUE(entries.contains("OLD\\a.log              - " + TxtCopied)) << entries.join('|').toStdString();
    EXPECT_TRUE(entries.contains("OLD\\20230101-000000-old.log - " + TxtCopied));
    EXPECT_TRUE(entries.contains("OLD\\../x.log")) << entries.join("|").toStdString();
    // The log download logs out when it ends.
    EXPECT_FALSE(DataModFtp->LoggedIn());

    // A log beyond its bound is told and skipped, the others come; an old "current.log" keeps its
    // own name; a log shorter than announced fails, and Retry brings it whole.
    QDir(dataDir).removeRecursively();
    // An old log named current.log would clash with the current one, so it is stored as
    // OLD_current.log.
    dbbtest::WriteFile(device.path(), QStringLiteral("LOG/OLD/current.log"), QByteArray("old current\n"));
    // current.log is announced beyond FtpMaxLogFileBytes, so it is skipped and missing from the
    // folder below, while a.log is cut short once.
    ASSERT_TRUE(peer->command(QStringLiteral("cut current.log -17000000 1")));
    ASSERT_TRUE(peer->command(QStringLiteral("cut a.log 1 1")));
    platform::DialogScript::clearShown();
    frmFtpTransfer->DownloadDeviceLogs(QStringLiteral("current.log"), StationDir(1, 5));
    EXPECT_EQ(shownTexts(), QStringList({MsgFileTooLarge.arg(FtpMaxLogFileBytes) + "current.log",
                                         MsgFileIncomplete + "OLD\\a.log", MsgTransferRetry}));
    const QString logs = dataDir + "/Reg001/Stat005/Log/";
    EXPECT_EQ(filesBelow(logs), QStringList({"20230101-000000-old.log", "OLD_current.log", "a.log"}));
    EXPECT_TRUE(bytesOf(logs + "OLD_current.log") == "old current\n" && bytesOf(logs + "a.log") == "a\n");
}

// Cancelling the folder choice (result 2) keeps the log-in but lists nothing, so only Connect is
// offered.
TEST_F(FtpModes, CancelledFolderChoiceStillConnectsAndOffersOnlyConnect)
{
    startDevice();
    whenShown(dirSelect.get(), [&] { dirSelect->done(2); });
    frmFtpTransfer->SysUpdateMode = true;
    frmFtpTransfer->show();
    frmFtpTransfer->UploadConnectClick();
    EXPECT_TRUE(DataModFtp->LoggedIn());
    EXPECT_EQ(frmFtpTransfer->lbxDir->count(), 0);
    EXPECT_TRUE(frmFtpTransfer->bbtConnect->isEnabled());
    EXPECT_FALSE(frmFtpTransfer->bbtUpLoad->isEnabled());
}

// Escape a second into a log-in leaves it in every window (the logs: the log window's abort), on a device
// that never answers the SYN, never greets or never answers USER: no box, and the connection closed.
TEST_F(FtpModes, EveryLogInCanBeLeft)
{
    // Runs in a network namespace of its own and skips when no silent host can be reached there.
    QWL_RUN_IN_OWN_NETNS();
    if (!HasSilentHost())
        GTEST_SKIP() << "no link in the namespace";
    startDevice();
    ASSERT_TRUE(peer->command("mute USER"));
    TcpPeer silent;  // its backlog takes the connection; it never greets
    TfrmFtpTransfer& w = *frmFtpTransfer;
    for (const QString& port : {QString("21"), QString::number(silent.port()), QString::number(peer->port())})
        for (const QString mode : {"download", "identify", "upload", "logs"}) {
            SCOPED_TRACE((port + ' ' + mode).toStdString());
            CurrentStation.IPAddress = port == "21" ? "10.8.1.7" : "127.0.0.1";
            // The comma operator sets the port and clears the shown boxes in one statement.
            DataModFtp->ApdFtpClient->SetWsPort(port), platform::DialogScript::clearShown();
            w.DownloadMode = mode == "download", w.SysUpdateMode = mode == "upload";
            // One second into the wait the leave action runs: the log window's abort in log mode,
            // and Escape on the window in the other modes.
            DuringWait leave([second = QDeadlineTimer(1000)] { return second.hasExpired(); },
                             [&] { mode == "logs" ? w.AbortDeviceLogs() : QTest::keyClick(&w, Qt::Key_Escape); });
            whenShown(dirSelect.get(), [&] { dirSelect->done(2); });
            mode == "logs" ? w.DownloadDeviceLogs("current.log", StationDir(1, 5)) : (w.show(), w.bbtConnect->click());
            EXPECT_TRUE(leave.ran && !DataModFtp->ApdFtpClient->Connected() && shownTexts().isEmpty());
            // Only download and upload leave the window open; identification closes it.
            EXPECT_EQ(w.isVisible(), mode == "download" || mode == "upload");  // identification is left with Quit
            EXPECT_TRUE(w.bbtConnect->isEnabled() && !w.bbtAbort->isEnabled());
            w.hide();
        }
}
