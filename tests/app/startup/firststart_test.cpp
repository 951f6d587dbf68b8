/*
 * Runs the program's whole window set in-process through its start sequence, on a settings file
 * that each test writes or leaves absent. The station editor and the station list open modally,
 * and the test scripts them. The tests then check the chosen station, the main window's station
 * box and labels, and the INI written when the main window closes. A first start opens the editor
 * on a default row. Damaged and older files are read with clamped counts and defaults, and a bad
 * number in the active row is reported in one message box. Each test calls driveModals before
 * start, because start creates the windows and only then stops the driver.
 */
#include <QComboBox>
#include <QLabel>

#include "data/scramblepassword.h"
#include "app/graph/graphgeometry.h"
#include "platform/gui/tstringgrid.h"
#include "appfixture.h"

namespace {
// Fills the editor with a new station and confirms; then closes the list with OK.
void acceptNewStation(QWidget* w)
{
    // Runs on every timer tick with the modal window in front. The values typed here come back in
    // the first-start test as region 1, station 5 and the name, and are shown as 001 and 005.
    if (w == frmStatEdit) {
        frmStatEdit->edRegNum->setText("1");
        frmStatEdit->edStatNum->setText("5");
        frmStatEdit->edAktName->setText("Marktplatz");
        frmStatEdit->bbtOk->click();
    } else if (w == frmStation && !frmStatEdit->isVisible()) {
        frmStation->bbtExit->click();
    }
}

// Returns the key names of one section in file order, so a test can check the exact order the
// program writes them. A line starting with '[' switches the scan on or off by comparing the whole
// line with the header. Only lines containing '=' count, and the key is everything before the
// first '='. For example, "[Station1]\nRegion=001" yields "Region". Every section with that exact
// header adds its keys.
QStringList sectionKeys(const QByteArray& ini, const QByteArray& section)
{
    QStringList keys;
    bool in = false;
    for (const QByteArray& line : ini.split('\n')) {
        if (line.startsWith('['))
            in = line == "[" + section + "]";
        else if (in && line.contains('='))
            keys << QString::fromUtf8(line.left(line.indexOf('=')));
    }
    return keys;
}
}  // namespace

TEST_F(AppFixture, FirstStartOpensTheEditorOnTheDefaultRowAndSavesTheNewStation)
{
    // Counts the ticks on which the editor was in front, so the check below proves the editor
    // opened at least once.
    int sawEditor = 0;
    driveModals([&](QWidget* w) {
        if (w == frmStatEdit)
            ++sawEditor;
        acceptNewStation(w);
    });
    start();
    ASSERT_TRUE(MainFormHvtk->isVisible());
    EXPECT_GT(sawEditor, 0);
    EXPECT_EQ(CurrentStation.RegionNumber, 1);
    EXPECT_EQ(CurrentStation.StationNumber, 5);
    EXPECT_EQ(CurrentStation.StationName, "Marktplatz");
    // With no INI to read, the zone and daylight come from the program's defaults; the same -3600
    // and 1 are later written under both Station1 and Timezone.
    EXPECT_EQ(CurrentStation.ZoneBias, -3600);
    EXPECT_TRUE(CurrentStation.Daylight);
    // The data directory defaults to the current directory, which SetUp made the temporary folder.
    EXPECT_EQ(CurrentStation.InitialDir, dir.path());
    ASSERT_EQ(MainFormHvtk->cbxStations->count(), 1);
    EXPECT_EQ(MainFormHvtk->cbxStations->itemText(0), "Marktplatz (001/005)");
    EXPECT_EQ(MainFormHvtk->cbxStations->currentIndex(), 0);
    EXPECT_EQ(MainFormHvtk->lblDevice->text(), TxtValuesIn + dir.path());
    EXPECT_FALSE(TxtValuesIn.isEmpty());
    // A clean first start must not show any message box.
    EXPECT_TRUE(platform::DialogScript::shown().empty());

    closeMain();
    const QByteArray ini = iniBytes();
    // Count is written as 0 and Count2 holds the station count, so the next start reads the
    // per-station sections rather than the older keys.
    EXPECT_EQ(iniValue("Stations", "Count"), "0");
    EXPECT_EQ(iniValue("Stations", "Count2"), "1");
    EXPECT_EQ(iniValue("Stations", "Activ"), "1");
    // The exact key order of a station section, as the program writes it.
    EXPECT_EQ(sectionKeys(ini, "Station1"),
              QStringList({"Region",     "Number",     "Name",      "IPAddress",  "Timezone",   "Daylight",
                           "LastUpdate", "AddrMask",   "LoginName", "LoginPass",  "WDNightLow", "WDNightHigh",
                           "WDDay1Low",  "WDDay1High", "WDDay2Low", "WDDay2High", "SDNightLow", "SDNightHigh",
                           "SDDay1Low",  "SDDay1High", "SDDay2Low", "SDDay2High"}));
    EXPECT_EQ(iniValue("Station1", "Region"), "001");
    EXPECT_EQ(iniValue("Station1", "Number"), "005");
    EXPECT_EQ(iniValue("Station1", "Timezone"), "-3600");
    EXPECT_EQ(iniValue("Station1", "Daylight"), "1");
    // The default last-update value, the same one the cancel test finds in
    // CurrentStation.LastUpdate.
    EXPECT_EQ(iniValue("Station1", "LastUpdate"), "38353");
    // The password is stored only in scrambled form; the default that the cancel test reads as
    // "kqv" must never appear in plain text.
    EXPECT_EQ(iniValue("Station1", "LoginPass"), ScramblePassword("kqv"));
    EXPECT_NE(iniValue("Station1", "LoginPass"), "kqv");
    EXPECT_EQ(iniValue("Station1", "WDDay1High"), "18");
    EXPECT_EQ(iniValue("Station", "InitialDir"), dir.path());
    EXPECT_EQ(iniValue("Station", "Organisation"), "<missing>");  // never written
    EXPECT_EQ(iniValue("Timezone", "Zone"), "-3600");  // the last active station's zone
    EXPECT_EQ(iniValue("Timezone", "Daylight"), "1");
    // The saved height is the main window's height at the moment it closed.
    EXPECT_EQ(iniValue("Form", "Height"), QString::number(MainFormHvtk->height()));
    EXPECT_EQ(iniValue("View", "Average"), "0");
    EXPECT_EQ(iniValue("IO", "PortNumber"), "1");
}

TEST_F(AppFixture, CancellingTheEditorStartsWithTheDefaultStation)
{
    driveModals([](QWidget* w) {
        if (w == frmStatEdit)
            frmStatEdit->bbtCancel->click();
        else if (w == frmStation && !frmStatEdit->isVisible())
            frmStation->bbtExit->click();
    });
    start();
    ASSERT_TRUE(MainFormHvtk->isVisible());
    // After Cancel the default row stays active, and its region and number stay 0.
    EXPECT_EQ(frmStation->ActiveRow, 1);
    EXPECT_EQ(CurrentStation.RegionNumber, 0);
    EXPECT_EQ(CurrentStation.StationNumber, 0);
    EXPECT_EQ(CurrentStation.LastUpdate, 38353.0);
    EXPECT_EQ(CurrentStation.LoginPass, "kqv");
}

// Damaged entries never cost a stored station: with no valid active station the list opens
// for the user to pick one, and counts take only the stations the file holds.
TEST_F(AppFixture, DamagedActivAndCountsKeepEveryStoredStation)
{
    // Each row pairs the [Stations] lines with whether the list must open. An unusable Activ
    // (empty, zero, negative, with trailing text, beyond the int range or missing) opens the list.
    // A valid Activ=1 with broken counts does not.
    struct Row {
        const char* stations;  // the lines of [Stations] besides the sections
        bool listShown;
    } rows[] = {
        {"Activ=\nCount2=3\n", true},
        {"Activ=0\nCount2=3\n", true},
        {"Activ=-5\nCount2=3\n", true},
        {"Activ=2x\nCount2=3\n", true},
        {"Activ=99999999999\nCount2=3\n", true},
        {"Count2=3\n", true},
        {"Activ=1\nCount2=-5\n", false},
        {"Activ=1\nCount2=x\n", false},
        {"Activ=1\nCount2=2147483647\n", false},
        {"Activ=1\nCount=10000\nCount2=10000\n", false},
    };
    // Each row rewrites the INI and builds fresh windows; DestroyForms and the reset of
    // CurrentStation at the end of the loop keep one row's state out of the next.
    for (const Row& r : rows) {
        // Three station sections always follow, so every row expects Count2=3 back whatever the
        // counts said.
        QByteArray ini = "[Station]\nInitialDir=" + dir.path().toUtf8() + "\n[Stations]\n" + r.stations;
        for (int i = 1; i <= 3; ++i)
            ini += "[Station" + QByteArray::number(i) + "]\nRegion=00" + QByteArray::number(i) + "\nNumber=001\nName=S"
                   + QByteArray::number(i) + "\n";
        writeIni(ini);
        bool listShown = false;
        driveModals([&](QWidget* w) {
            if (w == frmStatEdit) {
                frmStatEdit->bbtCancel->click();
            } else if (w == frmStation) {
                listShown = true;
                frmStation->stgList->setCurrentCell(1, 0);
                // cellClicked is emitted by hand, as a user's click would emit it; setting the
                // current cell alone does not. The expected name S2 shows that this picks the
                // second station.
                emit frmStation->stgList->cellClicked(1, 0);
                frmStation->bbtExit->click();
            }
        });
        start();
        EXPECT_EQ(listShown, r.listShown) << r.stations;
        // Every row expects four grid rows, so neither Count2=2147483647 nor Count=10000 adds rows
        // beyond the three stations held.
        EXPECT_EQ(frmStation->stgList->RowCount(), 4) << r.stations;
        EXPECT_EQ(CurrentStation.StationName, r.listShown ? "S2" : "S1") << r.stations;
        // The list's own loop painted before the day was set: the date line follows anyway.
        EXPECT_EQ(MainFormHvtk->lblDatum->text().toStdString(),
                  graph::DateCaption(MainFormHvtk->DisplayedDate).toStdString());
        closeMain();
        DestroyForms();
        const QByteArray saved = iniBytes();
        // Bounds the saved file, so huge counts cannot make the program write thousands of empty
        // station sections.
        EXPECT_LT(saved.count('\n'), 100) << r.stations;
        EXPECT_EQ(iniValue("Stations", "Count2"), "3") << r.stations;
        // Activ is written back as the station in use: 2 where the list picked S2, otherwise 1.
        EXPECT_EQ(iniValue("Stations", "Activ"), r.listShown ? "2" : "1") << r.stations;
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(iniValue(qPrintable(QStringLiteral("Station%1").arg(i)), "Name"), QStringLiteral("S%1").arg(i));
        CurrentStation = TStationSettings{};
    }
}

TEST_F(AppFixture, OlderLayoutIsReadWithItsDefaultsAndSavedInTheNewerOne)
{
    writeIni("[Station]\nInitialDir=" + dir.path().toUtf8()
             + "\n[IO]\nIPAddress=10.1.2.3\nFtpUsername=admin\nFtpPassword=Geheim7\n"
               "[Stations]\nActiv=2\nCount=3\nRegion1=5\nNumber1=1\nName1=Nord\nRegion2=5\nNumber2=2\nName2=Sued\n"
               "Region3=5\nNumber3=3\nName3=West\nTimezone2=-7200\nDaylight2=0\n");
    driveModals([](QWidget* w) { w->close(); });  // no window may open
    start();
    ASSERT_TRUE(MainFormHvtk->isVisible());
    TStringGrid* g = frmStation->stgList;
    ASSERT_EQ(g->RowCount(), 4);
    // Cells takes the column first and the row second; column 2 of row 3 is the third station's
    // name.
    EXPECT_EQ(g->Cells(2, 3), "West");
    // The address from the older [IO] section reaches the first station's row.
    EXPECT_EQ(g->Cells(3, 1), "10.1.2.3");
    EXPECT_EQ(g->Cells(7, 1), "36161");
    EXPECT_EQ(g->Cells(14, 1), "20");  // weekday Day1High of the older layout
    EXPECT_EQ(g->Cells(10, 2), "Geheim7");  // read plain
    EXPECT_EQ(CurrentStation.StationName, "Sued");
    EXPECT_EQ(CurrentStation.ZoneBias, -7200);
    EXPECT_FALSE(CurrentStation.Daylight);
    EXPECT_EQ(MainFormHvtk->cbxStations->currentIndex(), 1);
    EXPECT_EQ(MainFormHvtk->cbxStations->itemText(2), "West (5/3)");

    closeMain();
    // Count=3 from the file is written back as 0 after the stations move into their own sections.
    EXPECT_EQ(iniValue("Stations", "Count"), "0");
    EXPECT_EQ(iniValue("Stations", "Count2"), "3");
    EXPECT_EQ(iniValue("Stations", "Activ"), "2");
    // The password read plain from [IO] is scrambled when it is saved.
    EXPECT_EQ(iniValue("Station2", "LoginPass"), ScramblePassword("Geheim7"));
    EXPECT_EQ(iniValue("Station2", "Timezone"), "-7200");
    EXPECT_EQ(iniValue("Station3", "WDDay1High"), "20");
    EXPECT_EQ(iniValue("Stations", "Name1"), "Nord");  // older keys stay in the file
}

TEST_F(AppFixture, CountsAndActivFromADamagedFileAreClamped)
{
    writeIni("[Station]\nInitialDir=" + dir.path().toUtf8()
             + "\n[Stations]\nActiv=9\nCount=-4\nCount2=2\n[Station1]\nName=A\n[Station2]\nName=B\n");
    driveModals([](QWidget* w) { w->close(); });
    start();
    EXPECT_EQ(frmStation->stgList->RowCount(), 3);
    // Activ=9 points past the two stations, so row 1 becomes active; the negative Count is ignored
    // and Count2=2 gives three grid rows.
    EXPECT_EQ(frmStation->ActiveRow, 1);
    EXPECT_EQ(CurrentStation.StationName, "A");
    EXPECT_EQ(MainFormHvtk->cbxStations->currentIndex(), 0);
}

TEST_F(AppFixture, ABadNumberInTheActiveRowIsReportedAndChangesNothing)
{
    writeIni("[Station]\nInitialDir=" + dir.path().toUtf8()
             + "\n[Stations]\nActiv=1\nCount2=1\n[Station1]\nRegion=abc\nName=Kaputt\n");
    driveModals([](QWidget* w) { w->close(); });
    start();
    ASSERT_TRUE(MainFormHvtk->isVisible());
    ASSERT_EQ(platform::DialogScript::shown().size(), 1u);
    // The single message quotes the bad value itself.
    EXPECT_TRUE(platform::DialogScript::shown()[0].text.contains("abc"));
    // The broken row is not applied, so the current station keeps its empty name.
    EXPECT_EQ(CurrentStation.StationName, "");
    closeMain();
    EXPECT_EQ(iniValue("Station1", "Region"), "abc");  // written back as it was
    EXPECT_EQ(iniValue("Station1", "Name"), "Kaputt");
}
