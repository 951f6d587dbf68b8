/*
 * Tests the import window, which copies .dbb files from a folder picked in the directory chooser
 * into the station's data tree. The fixture installs its own chooser and import window behind the
 * global pointers and points InitialDir at a fresh temporary folder. run() scripts the chooser's
 * answer, shows the import window, and waits until its root-directory label fills or the window
 * closes. It then runs the test's action and closes the window with 2 if it is still open. Results
 * are read from the file list, the status labels and the files on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "data/dbbimport.h"
#include "data/stationsettings.h"
#include "app/setlanguage.h"
#include "app/windows/tfrmdirselect.h"
#include "app/windows/tfrmimport.h"
#include "common/pump.h"
#include "common/tmpfs.h"
#include "common/userinput.h"
#include "peers/dbbwriter.h"
#include "stationwindows.h"

namespace {

using namespace dbbtest;

class ImportWindow : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    TStationSettings saved = CurrentStation;
    TfrmDirSelect* oldDir = frmDirSelect;
    TfrmImport* oldImport = frmImport;
    // Built as members before SetUp; TearDown restores the previous global pointers before these
    // windows are destroyed.
    std::unique_ptr<TfrmDirSelect> chooser = std::make_unique<TfrmDirSelect>();
    std::unique_ptr<TfrmImport> w = std::make_unique<TfrmImport>();

    void SetUp() override
    {
        frmDirSelect = chooser.get();
        frmImport = w.get();
        SetLanguage(1);
        CurrentStation.InitialDir = tmp.filePath("data");
        QDir().mkpath(CurrentStation.InitialDir);
    }
    void TearDown() override
    {
        frmDirSelect = oldDir;
        frmImport = oldImport;
        CurrentStation = saved;
    }
    // Shows the import window (as exec would); the chooser answers with folder (empty: cancel), then action runs.
    int run(const QString& folder, std::function<void()> action)
    {
        // Showing the import window opens the chooser, so its answer is armed before show.
        whenShown(chooser.get(), [this, folder] {
            if (folder.isEmpty())
                return chooser->bbtQuit->click();
            chooser->SelectFolder(folder);
            chooser->bbtOk->click();
        });
        // Cleared so the wait below notices the newly chosen folder; a label left over from an
        // earlier run would end the wait at once.
        w->lblRootDir->clear();
        w->show();
        // A cancelled chooser closes the import window, which also ends the wait.
        pumpUntil([this] { return !lblRootDirEmpty() || !w->isVisible(); });
        if (w->isVisible())
            action();
        // The window is closed with 2 if the action left it open, so every call returns a result.
        if (w->isVisible())
            w->done(2);
        return w->result();
    }
    bool lblRootDirEmpty() const { return w->lblRootDir->text().isEmpty(); }
};

TEST_F(ImportWindow, ListsCopiesByFileChunkAndMarksForeignFiles)
{
    const QString src = tmp.filePath("Old");
    HourFile good;
    good.region = 2;
    good.station = 17;
    good.utcStart = UtcSeconds(2007, 11, 30, 23);
    // Stored under another folder and name: the listing places it by station and hour, not by file
    // name.
    WriteFile(src, QStringLiteral("A/renamed.dbb"), HourFileBytes(good));
    good.utcStart = UtcSeconds(2007, 12, 1, 0);
    WriteFile(src, QStringLiteral("z.dbb"), HourFileBytes(good));
    // An empty file has no valid station and is listed with -| and no target.
    WriteFile(src, QStringLiteral("empty.dbb"), QByteArray());

    const int r = run(src, [this] {
        ASSERT_EQ(w->lbxFiles->count(), 3) << w->lblRootDir->text().toStdString();
        EXPECT_EQ(w->lblStat1->text(), QStringLiteral("3 Files found."));
        EXPECT_EQ(w->lblStat2->text(), "Copy to: \"" + CurrentStation.InitialDir + "\"?");
        EXPECT_TRUE(w->bbtImport->isEnabled());
        w->bbtImport->click();
        EXPECT_EQ(w->lbxFiles->item(0)->text(),
                  QStringLiteral("/A/renamed.dbb -> Reg002/Stat017/2007/11/20071130-230000-017.dbb"));
        EXPECT_EQ(w->lbxFiles->item(1)->text(), QStringLiteral("/empty.dbb -| "));
        EXPECT_EQ(w->lbxFiles->item(2)->text(),
                  QStringLiteral("/z.dbb -> Reg002/Stat017/2007/12/20071201-000000-017.dbb"));
        // The empty file counts among those found but not among those copied.
        EXPECT_EQ(w->lblStat2->text(), QStringLiteral("2 of 3 Files copied. 1 without a valid station."));
        EXPECT_FALSE(w->bbtImport->isEnabled());
        EXPECT_FALSE(w->bbtDestDir->isEnabled());
        // Each entry whole: the list scrolls to its end, and its tool tip holds it.
        w->lbxFiles->doItemsLayout();
        for (int i = 0; i < 3; ++i) {
            const QListWidgetItem* item = w->lbxFiles->item(i);
            EXPECT_EQ(item->toolTip(), item->text());
            EXPECT_GE(w->lbxFiles->visualItemRect(item).width(),
                      w->lbxFiles->fontMetrics().horizontalAdvance(item->text()));
        }
        w->bbtExit->click();
    });
    EXPECT_EQ(r, 2);
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("data/Reg002/Stat017/2007/12/20071201-000000-017.dbb")));
}

TEST_F(ImportWindow, DataFolderAsSourceCopiesNothingAndCancelCloses)
{
    HourFile f;
    f.utcStart = UtcSeconds(2007, 11, 23, 12);
    // A file already in the data tree, so the source and the target are one folder.
    WriteLocalHour(CurrentStation.InitialDir, f);
    run(CurrentStation.InitialDir, [this] {
        ASSERT_EQ(w->lbxFiles->count(), 1);
        w->bbtImport->click();
        // Importing the data folder onto itself lists its file as without a valid station and
        // copies nothing.
        EXPECT_TRUE(w->lbxFiles->item(0)->text().endsWith(QStringLiteral(" -| ")));
        EXPECT_EQ(w->lblStat2->text(), QStringLiteral("0 of 1 Files copied. 1 without a valid station."));
        w->bbtExit->click();
    });
    // The file keeps its full size afterwards, more than 12000 bytes.
    EXPECT_GT(QFileInfo(CurrentStation.InitialDir + u'/' + LocalTreePath(1, 5, f.utcStart)).size(), 12000);

    bool ran = false;
    // An empty folder makes the chooser quit; the window closes before any action, and run()
    // returns 2.
    EXPECT_EQ(run(QString(), [&] { ran = true; }), 2);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(w->isVisible());
}

// Onto a file system that fills: the files that fit are copied whole, every other one says the
// system's reason, the summary counts both kinds, and no cut or temporary file is left.
TEST_F(ImportWindow, AFullDiskIsNamedForEveryFileItRefused)
{
    QWL_RUN_ON_OWN_TMPFS(2048);
    CurrentStation.InitialDir = testing_support::OwnTmpfsDir() + "/data";
    ASSERT_TRUE(QDir().mkpath(CurrentStation.InitialDir + "/Reg001/Stat005/2007/11"));
    const QString src = tmp.filePath("Old");
    for (int h = 0; h < 8; ++h)
        WriteFile(src, QStringLiteral("%1.dbb").arg(h), HourFileBytes({.utcStart = UtcSeconds(2007, 11, 20, h)}));
    WriteFile(src, "x.dbb", "foreign");
    // Leaves 3 * 12288 bytes free, enough for some of the eight hour files but not all of them.
    ASSERT_TRUE(testing_support::FillDiskLeaving(testing_support::OwnTmpfsDir(), 3 * 12288));
    run(src, [this] {
        w->bbtImport->click();
        // Each refused file names the system's reason in its entry.
        const auto refused = w->lbxFiles->findItems(" -> not copied: no space left on the device", Qt::MatchEndsWith);
        EXPECT_TRUE(refused.size() > 0 && refused.size() < 8) << refused.size();
        EXPECT_EQ(w->lbxFiles->item(8)->text(), "/x.dbb -| ");
        const QString summary = "%1 of 9 Files copied. %2 not copied. 1 without a valid station.";
        EXPECT_EQ(w->lblStat2->text(), summary.arg(8 - refused.size()).arg(refused.size()));
        const QDir month(CurrentStation.InitialDir + "/Reg001/Stat005/2007/11");
        // Hidden files are counted too, so a leftover temporary file would break the equality.
        EXPECT_EQ(month.entryList(QDir::Files | QDir::Hidden).size(), 8 - refused.size());
        for (const QFileInfo& copy : month.entryInfoList(QDir::Files))
            EXPECT_EQ(copy.size(), HourFileBytes({}).size()) << copy.fileName().toStdString();
    });
}

// Exit or Escape during a long import: it stops after the file in hand and the window closes;
// what was copied stays whole, and the summary says how many of how many.
TEST_F(ImportWindow, ALongImportIsLeftByExitOrEscape)
{
    const QString src = tmp.filePath("Old");
    // 3000 one-minute hour files keep the import running long enough to be left midway.
    for (int i = 0; i < 3000; ++i)
        WriteFile(src, QString::asprintf("%04d.dbb", i),
                  HourFileBytes({.utcStart = UtcSeconds(2007, 1, 1) + 3600 * i, .minutes = 1}));
    for (bool escape : {false, true}) {
        // Emptied for each round, so the files counted afterwards come from this round alone.
        QDir(CurrentStation.InitialDir).removeRecursively();
        const auto leaveNow = [this, escape] {
            escape ? QTest::keyClick(w->lbxFiles, Qt::Key_Escape) : QTest::mouseClick(w->bbtExit, Qt::LeftButton);
        };
        // leave fires leaveNow once the list's current row has passed the first file; ran records
        // that it did.
        DuringWait leave([this] { return w->lbxFiles->currentRow() > 0; }, leaveNow);
        run(src, [this] { w->bbtImport->click(); });
        EXPECT_TRUE(leave.ran && !w->isVisible());
        const qsizetype copied = ScanDbbFiles(CurrentStation.InitialDir).size();
        // The summary counts the files actually found on disk and says the import was stopped.
        EXPECT_EQ(w->lblStat2->text(), QString("%1 of 3000 Files copied. Import stopped.").arg(copied));
        EXPECT_GT(copied, 0);
        // No file is left at the top of the data folder.
        EXPECT_EQ(QDir(CurrentStation.InitialDir).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

}  // namespace
