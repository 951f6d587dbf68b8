/*
 * Tests the window that exports a chosen range of days of hourly .dbb recordings into three CSV
 * files per day. The fixture points the global station settings at a temporary data tree holding
 * all 24 local hours of one day. It installs its own window behind the global frmExcelTransfer
 * pointer and starts the dialog script; TearDown ends the script and restores both globals. Each
 * test drives the window through SetRange, Convert or bbtConvertClick, then checks the output
 * folder, the written lines and the window's label, list, progress bar and Convert button.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "data/runtimetexts.h"
#include "data/stationsettings.h"
#include "app/setlanguage.h"
#include "app/windows/tfrmexceltransfer.h"
#include "peers/dbbwriter.h"
#include "common/userinput.h"
#include "platform/gui/dialogs.h"
#include "platform/core/shortdate.h"
#include "stationwindows.h"

namespace {

// Station 001/005 "Musterstadt" at UTC+01:00 with every hour of 23 November 2007 (local).
class CsvExport : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Copied before SetUp changes the global station, so TearDown can put every field back for
    // later tests.
    TStationSettings saved = CurrentStation;
    TfrmExcelTransfer* old = frmExcelTransfer;
    std::unique_ptr<TfrmExcelTransfer> w;
    const TDateTime day = EncodeDate(2007, 11, 23);

    void SetUp() override
    {
        CurrentStation.InitialDir = tmp.filePath("data");
        CurrentStation.RegionNumber = 1;
        CurrentStation.StationNumber = 5;
        CurrentStation.StationName = QStringLiteral("Musterstadt");
        // A bias of -3600 seconds is the UTC+01:00 zone, so local midnight of 23 November is 23:00
        // UTC on the 22nd, which is where the hour loop starts.
        CurrentStation.ZoneBias = -3600;
        CurrentStation.Daylight = false;
        for (int h = 0; h < 24; ++h) {
            dbbtest::HourFile f;
            // h = 0 gives 22 November 23:00 UTC (local 00:00 on the 23rd); h = 23 gives 23
            // November 22:00 UTC (local 23:00), covering exactly one local day.
            f.utcStart = dbbtest::UtcSeconds(2007, 11, 22, 23) + 3600 * h;
            dbbtest::WriteLocalHour(CurrentStation.InitialDir, f);
        }
        w = std::make_unique<TfrmExcelTransfer>();
        // Code that reaches the export window through the global pointer finds this instance; the
        // previous pointer is restored in TearDown.
        frmExcelTransfer = w.get();
        SetLanguage(1);
        // Messages shown from here on are recorded for shown(), which tests check for count,
        // caption and text.
        platform::DialogScript::begin();
        // Noon of 23 November, set before show so the window opens on that day, as the first
        // test's 24-entry list expects.
        w->ExportDate = day + 0.5;
        w->show();
    }
    void TearDown() override
    {
        platform::DialogScript::end();
        frmExcelTransfer = old;
        CurrentStation = saved;
    }
    // Hidden files are listed too, so a leftover temporary or dot file in the output folder would
    // make the comparisons fail.
    QStringList written() const { return QDir(tmp.filePath("out")).entryList(QDir::Files | QDir::Hidden); }
    QList<QByteArray> lines(const char* name) const
    {
        QFile f(tmp.filePath("out/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        // Splitting on '\n' keeps each line's '\r', so expected lines end in '\r'; a final newline
        // yields a trailing empty element.
        return f.readAll().split('\n');
    }
};

TEST_F(CsvExport, ListsTheDayAndWritesThreeFilesFromTheLocalTree)
{
    EXPECT_EQ(w->edStatName->text(), QStringLiteral("Musterstadt"));
    ASSERT_EQ(w->lbxFiles->count(), 24);
    // The first entry is the hour starting 22 November 23:00 UTC, named by its path in the local
    // tree and shown with its local start 00:00:00.
    EXPECT_TRUE(w->lbxFiles->item(0)->text().startsWith("Reg001/Stat005/2007/11/20071122-230000-005.dbb ( "));
    EXPECT_TRUE(w->lbxFiles->item(0)->text().endsWith(QStringLiteral(" 00:00:00 )")));
    EXPECT_TRUE(w->bbtConvert->isEnabled());
    // Optional screenshots in both languages, taken only when the variable names a folder.
    if (qEnvironmentVariableIsSet("QWL_SCREENSHOTS")) {
        for (int lang : {0, 1}) {
            SetLanguage(lang);
            w->grab().save(qEnvironmentVariable("QWL_SCREENSHOTS") + QStringLiteral("/export_%1.png").arg(lang));
        }
    }

    QDir().mkpath(tmp.filePath("out"));
    // The name passed ends in .csv, yet the files written carry the prefix, the date and A, B or C
    // before .csv.
    ASSERT_TRUE(w->Convert(tmp.filePath("out/QWL.csv")));
    EXPECT_EQ(written(), (QStringList{"QWL2007-11-23A.csv", "QWL2007-11-23B.csv", "QWL2007-11-23C.csv"}));
    // Local 08:00 is UTC minute 420 (90 dB); local 23:59 is UTC minute 1379 (59 dB), sample 99 (35/64).
    const QList<QByteArray> b = lines("QWL2007-11-23B.csv"), c = lines("QWL2007-11-23C.csv");
    EXPECT_EQ(b.size(), 48004);
    EXPECT_EQ(b[0], QByteArray(",,,Musterstadt, 001/005\r"));
    EXPECT_EQ(b[3], QByteArray("08:00:00,0, 90.0\r"));
    EXPECT_EQ(c[48002], QByteArray("23:59:59,4, 59.5\r"));
    // After a full export the label reads done, the bar stands at its maximum and Convert is
    // disabled.
    EXPECT_EQ(w->lblDate->text(), TxtExportDone);
    EXPECT_EQ(w->pgbCopy->value(), w->pgbCopy->maximum());
    EXPECT_FALSE(w->bbtConvert->isEnabled());
    EXPECT_TRUE(platform::DialogScript::shown().empty());
}

TEST_F(CsvExport, DaysWithoutDataAndReversedRangeWriteNothing)
{
    QDir().mkpath(tmp.filePath("out"));
    // 24 and 25 November hold no hours, so the list is empty and Convert disabled; Convert still
    // returns true.
    w->SetRange(day + 1, day + 2 + 0.99);
    EXPECT_EQ(w->lbxFiles->count(), 0);
    EXPECT_FALSE(w->bbtConvert->isEnabled());
    EXPECT_TRUE(w->Convert(tmp.filePath("out/QWL")));
    // An end before the start is no error either: true, the done text, and no file.
    w->SetRange(day + 1, day + 0.5);
    EXPECT_TRUE(w->Convert(tmp.filePath("out/QWL")));
    EXPECT_EQ(w->lblDate->text(), TxtExportDone);
    EXPECT_TRUE(written().isEmpty());
}

// A name Windows-1252 holds only in part: its bytes, and the loss said once.
TEST_F(CsvExport, TheStationNameIsWrittenInWindows1252AndALossSaidOnce)
{
    // A name of which only part can be written in Windows-1252.
    CurrentStation.StationName = QString::fromUtf8("Müller äöüß € 中");
    QDir().mkpath(tmp.filePath("out"));
    ASSERT_TRUE(w->Convert(tmp.filePath("out/QWL")));
    EXPECT_EQ(lines("QWL2007-11-23C.csv")[0], QByteArray(",,,M\xfcller \xe4\xf6\xfc\xdf \x80 ?, 001/005\r"));
    // A single message, though the name heads more than one file.
    ASSERT_EQ(platform::DialogScript::shown().size(), 1u);
    EXPECT_TRUE(platform::DialogScript::shown()[0].text.contains("Windows-1252"));
}

// The stale part is what a killed export left: it goes too.
TEST_F(CsvExport, ADayThatCannotBeWrittenIsReportedAndTheNextDayExported)
{
    dbbtest::HourFile f;
    // Adds the 24 hours of local 24 November, 23 November 23:00 UTC to 24 November 22:00 UTC.
    for (f.utcStart = dbbtest::UtcSeconds(2007, 11, 23, 23); f.utcStart < dbbtest::UtcSeconds(2007, 11, 24, 23);
         f.utcStart += 3600)
        dbbtest::WriteLocalHour(CurrentStation.InitialDir, f);
    w->SetRange(day, day + 1.99);
    // A folder at the path of the 23rd's A file makes opening that file fail.
    QDir().mkpath(tmp.filePath("out/QWL2007-11-23A.csv"));
    // The stale part file of the 24th must be gone afterwards, or the hidden-inclusive listing
    // below would show it.
    ASSERT_TRUE(QFile(tmp.filePath("out/QWL2007-11-24A.csv.99999999~")).open(QIODevice::WriteOnly));
    // Convert returns false when a day fails but still goes on to the next day.
    EXPECT_FALSE(w->Convert(tmp.filePath("out/QWL")));
    const auto& shown = platform::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(shown[0].text, MsgFileOpenError + u'\'' + tmp.filePath("out/QWL2007-11-23A.csv") + u'\'');
    // The blocking folder is no file, so only the 24th's three files are listed.
    EXPECT_EQ(written(), (QStringList{"QWL2007-11-24A.csv", "QWL2007-11-24B.csv", "QWL2007-11-24C.csv"}));
    EXPECT_EQ(w->lblDate->text(), TxtExportDone);
    EXPECT_EQ(w->pgbCopy->value(), w->pgbCopy->maximum());
}

// The day summer time ends: its two 02:00 files named by the pass of the hour they hold.
TEST_F(CsvExport, TheTwoFilesOfTheRepeatedHourAreListedWithTheirTimes)
{
    // With daylight saving, 26 October 2025 00:00 UTC is 02:00 summer time and 01:00 UTC is 02:00
    // standard time.
    CurrentStation.Daylight = true;
    for (int h : {0, 1})
        dbbtest::WriteLocalHour(CurrentStation.InitialDir, {.utcStart = dbbtest::UtcSeconds(2025, 10, 26, h)});
    // Language 0 gives the German labels, language 1 the English ones.
    for (int lang : {0, 1}) {
        SetLanguage(lang);
        w->SetRange(EncodeDate(2025, 10, 26), EncodeDate(2025, 10, 26) + 0.99);
        ASSERT_EQ(w->lbxFiles->count(), 2);
        EXPECT_TRUE(
            w->lbxFiles->item(0)->text().endsWith(lang ? " 02:00:00 (summer time) )" : " 02:00:00 (Sommerzeit) )"));
        EXPECT_TRUE(w->lbxFiles->item(1)->text().endsWith(lang ? ":00 (standard time) )" : " 02:00:00 (Winterzeit) )"));
    }
}

TEST_F(CsvExport, ConvertAsksForThePrefixAndCancelDoesNothing)
{
    QDir().mkpath(tmp.filePath("out"));
    // Cancelling the prefix dialog writes nothing and leaves Convert enabled.
    whenShown(w->SaveDialog, [this] { w->SaveDialog->reject(); });
    w->bbtConvertClick();
    EXPECT_TRUE(w->bbtConvert->isEnabled());
    EXPECT_TRUE(written().isEmpty());

    whenShown(w->SaveDialog, [this] {
        EXPECT_EQ(w->SaveDialog->windowTitle(), QStringLiteral("Enter file prefix for excel files"));
        // The file-name field of the dialog, found by its object name, takes the prefix.
        auto* name = w->SaveDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(tmp.filePath("out/Day"));
        static_cast<QDialog*>(w->SaveDialog)->accept();
    });
    w->bbtConvertClick();
    EXPECT_EQ(written().size(), 3);
    // The prefix Day gives Day2007-11-23A.csv and its B and C files.
    EXPECT_TRUE(written().contains(QStringLiteral("Day2007-11-23A.csv"))) << written().join(u' ').toStdString();
}

TEST_F(CsvExport, EscapeCancelsFromEveryControlAndDatesAreTheSystemsShortOnes)
{
    const QList<QWidget*> chain = TabChain(w.get());
    EXPECT_TRUE(chain.contains(w->lbxFiles) && chain.contains(w->dtpStart) && chain.contains(w->bbtQuit));
    for (QWidget* control : chain) {
        w->show();
        // Typing first makes Escape arrive while a control holds an edit, and it must still close
        // the window with result 2.
        QTest::keyClicks(control, QStringLiteral("12"));
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_TRUE(w->isHidden() && w->result() == 2) << control->objectName().toStdString();
    }
    // Dates appear in the platform's short format, the same in both languages.
    const QString date = platform::ShortDateText(QDate(2007, 11, 23));
    for (int lang : {0, 1}) {
        SetLanguage(lang);
        w->show();
        EXPECT_TRUE(w->dtpStart->text() == date && w->lbxFiles->item(0)->text().contains("( " + date + ' '));
    }
}

}  // namespace
