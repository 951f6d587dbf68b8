/*
 * Tests the station editor dialog together with the list, time-zone and language windows of a
 * StationWindows set. SetUp fills every field with values that pass and puts one other station,
 * 001/005, in the list. Each test breaks a field, presses OK through pressOk and compares the
 * single error message and the field that gets focus. Dialogs are scripted, so messages are
 * recorded, and whenShown drives the nested windows and the editor's own exec.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "peers/dbbwriter.h"
#include "platform/core/settingsfile.h"
#include "platform/gui/tstringgrid.h"
#include "platform/gui/tradiogroup.h"
#include "stationwindows.h"

namespace {

class StationEditor : public ::testing::Test {
protected:
    StationWindows w;
    TfrmStatEdit* ed = w.ed.get();

    void SetUp() override
    {
        // One other station 001/005 in the list; the edited one is not in it.
        TStringGrid* g = w.st->stgList;
        g->SetRowCount(2);
        g->SetRowTexts(1, TfrmStation::DefaultRow());
        g->SetCells(0, 1, "001");
        g->SetCells(1, 1, "005");
        // -1: the edited station is no list row, so the uniqueness check compares it with every
        // row.
        w.st->ActiveRow = -1;
        ed->edRegNum->setText("2");
        ed->edStatNum->setText("5");
        ed->edAktName->setText("Schule");
        ed->edTimezone->setText("-3600");
        ed->edDaylight->setText("1");
        // Indices 2 to 5 and 8 to 11 are the weekday and Sunday day ranges (low, high, low, high),
        // as the cases below use them; the night fields hold 22 and 6.
        const char* hours[12] = {"22", "6", "6", "18", "0", "0", "22", "6", "6", "18", "0", "0"};
        for (int i = 0; i < 12; ++i)
            ed->HourEdit(i)->setText(hours[i]);
        ed->show();
        platform::DialogScript::clearShown();
    }
    void TearDown() override { ed->hide(); }

    // Presses OK; returns the one message shown ("" when none) and checks the focused field.
    QString pressOk(QLineEdit* expectFocus)
    {
        platform::DialogScript::clearShown();
        ed->bbtOk->click();
        const auto& shown = platform::DialogScript::shown();
        // No message means OK was accepted.
        if (shown.empty())
            return QString();
        EXPECT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].type, platform::MsgDlgType::Error);
        EXPECT_EQ(shown[0].buttons, unsigned(platform::mbOK));
        EXPECT_TRUE(ed->isVisible());
        if (expectFocus) {
            EXPECT_EQ(ed->focusWidget(), expectFocus) << expectFocus->objectName().toStdString();
            // The whole text is selected so the user can type over it at once.
            EXPECT_EQ(expectFocus->selectedText(), expectFocus->text());
        }
        return shown[0].text;
    }
};

void type(QLineEdit* e, Qt::Key key, const QString& text)
{
    // Sent through the event system, so the field's key handling and limits apply as for real
    // typing.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(e, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(e, &release);
}

}  // namespace

TEST_F(StationEditor, ChecksInOrderWithMessageAndFocus)
{
    ed->edRegNum->clear();
    ed->edAktName->clear();
    // Region and name are both empty, but only the region's message shows: checking stops at the
    // first failure.
    EXPECT_EQ(pressOk(ed->edRegNum), "Ungültige Stations-/Regionsnummer (0...999)");
    ed->edRegNum->setText("2");
    ed->edStatNum->clear();
    EXPECT_EQ(pressOk(ed->edStatNum), MsgInvalidStationNumber);
    ed->edStatNum->setText("5");
    EXPECT_EQ(pressOk(ed->edAktName), "Geben Sie einen Namen für diese Station ein!");
    ed->edAktName->setText("   ");  // the settings file keeps no outer blanks
    EXPECT_EQ(pressOk(ed->edAktName), MsgStationNameMissing);
    ed->edAktName->setText("  Schule ");
    // "01" is compared as the number 1, so it clashes with the listed 001/005; focus goes to the
    // station number.
    ed->edRegNum->setText("01");  // 1/5 exists already
    EXPECT_EQ(pressOk(ed->edStatNum), "Die Kombination Regions-/Stationsnummer ist nicht eindeutig!");
    ed->edRegNum->setText("2");
    ed->edWdDay2Low->setText("17");
    ed->edWdDay2High->setText("20");
    // Range 1 is 6 to 18 and range 2 now 17 to 20; they share 17 to 18, and focus goes to range
    // 1's end.
    EXPECT_EQ(pressOk(ed->edWdDay1High), "Inkonsistente Zeitangabe, die Bereiche dürfen sich nicht überschneiden!");
    ed->edWdDay2Low->setText("0");
    ed->edWdDay2High->setText("0");
    EXPECT_EQ(pressOk(nullptr), "");
    EXPECT_FALSE(ed->isVisible());
    // 1 is OK's result; any other close gives 2, as the last test shows.
    EXPECT_EQ(ed->result(), 1);
    EXPECT_EQ(ed->edAktName->text(), "Schule");
}

TEST_F(StationEditor, EachHourRuleFocusesItsField)
{
    struct Case {
        int first;  // index of the first of the four fields set (day 1 low .. day 2 high)
        const char* values[4];
        QLineEdit* focus;
    };
    // For each day kind: range 1 reversed (19 to 18), range 2 reversed (15 to 14), the ranges
    // overlapping (6–18 with 17–20), and range 2 ending at 23, past the night field's 22.
    const Case cases[] = {
        {2, {"19", "18", "0", "0"}, ed->edWdDay1Low},   {2, {"6", "12", "15", "14"}, ed->edWdDay2Low},
        {2, {"6", "18", "17", "20"}, ed->edWdDay1High}, {2, {"6", "12", "13", "23"}, ed->edWdDay2High},
        {8, {"19", "18", "0", "0"}, ed->edSdDay1Low},   {8, {"6", "12", "15", "14"}, ed->edSdDay2Low},
        {8, {"6", "18", "17", "20"}, ed->edSdDay1High}, {8, {"6", "12", "13", "23"}, ed->edSdDay2High},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus->objectName().toStdString());
        for (int i = 0; i < 4; ++i)
            ed->HourEdit(c.first + i)->setText(c.values[i]);
        EXPECT_EQ(pressOk(c.focus), MsgHourRangesOverlap);
        // Back to the SetUp values, so each case fails only on its own fields.
        const char* reset[4] = {"6", "18", "0", "0"};
        for (int i = 0; i < 4; ++i)
            ed->HourEdit(c.first + i)->setText(reset[i]);
    }
    EXPECT_EQ(pressOk(nullptr), "");
}

TEST_F(StationEditor, NumberFieldsTakeDigitsOnlyTypedOrPasted)
{
    QLineEdit* e = ed->edRegNum;
    e->clear();
    e->setFocus();
    type(e, Qt::Key_4, "4");
    // Letters and the minus sign are dropped, digits kept.
    type(e, Qt::Key_A, "a");
    type(e, Qt::Key_Minus, "-");
    type(e, Qt::Key_2, "2");
    EXPECT_EQ(e->text(), "42");
    type(e, Qt::Key_Backspace, QString(QChar(8)));
    EXPECT_EQ(e->text(), "4");
    type(ed->edWdNightLow, Qt::Key_Plus, "+");
    EXPECT_EQ(ed->edWdNightLow->text(), "22");

    QGuiApplication::clipboard()->setText("1x");
    e->paste();
    // A paste with any non-digit is refused whole; "23" is taken in full.
    EXPECT_EQ(e->text(), "4");
    QGuiApplication::clipboard()->setText("23");
    e->paste();
    EXPECT_EQ(e->text(), "423");
    type(e, Qt::Key_5, "5");  // three digits at most
    EXPECT_EQ(e->text(), "423");

    // Text put there by other means is refused at OK.
    for (const char* bad : {"-5", "1a", " 7"}) {
        ed->edStatNum->setText(bad);
        // setText bypasses the key filter, so OK checks each text again.
        EXPECT_EQ(pressOk(ed->edStatNum), MsgInvalidStationNumber) << bad;
    }
}

// What the station list puts there is shown whole; OK names what is wrong with it.
TEST_F(StationEditor, StoredValuesAreShownWholeAndCheckedAtOk)
{
    const QString longName(150, QLatin1Char('n'));
    // Values set by code are not cut to the field's limits.
    ed->edRegNum->setText("1234");
    ed->edAktName->setText(longName);
    EXPECT_EQ(ed->edAktName->text(), longName);
    EXPECT_EQ(pressOk(ed->edRegNum), MsgInvalidStationNumber);
    // End and Backspace leave 123, within the three-digit range.
    type(ed->edRegNum, Qt::Key_End, QString()), type(ed->edRegNum, Qt::Key_Backspace, QString(QChar(8)));
    EXPECT_EQ(ed->edRegNum->text(), "123");
    // The name limit is 100 characters.
    EXPECT_EQ(pressOk(ed->edAktName), MsgStationNameTooLong.arg(100));
    ed->edAktName->setText(longName.left(100));
    type(ed->edAktName, Qt::Key_X, "x");  // typing stops at the limit
    EXPECT_EQ(ed->edAktName->text(), longName.left(100));
    EXPECT_EQ(pressOk(nullptr), "");
}

TEST_F(StationEditor, ZoneAndLanguageButtons)
{
    TfrmTimezone* tz = w.tz.get();
    whenShown(tz, [&] {
        // Index 4 and the ticked box match SetUp's bias -3600 and daylight 1.
        EXPECT_EQ(tz->cobZones->currentIndex(), 4);
        EXPECT_TRUE(tz->cbxDaylight->isChecked());
        tz->cobZones->setCurrentIndex(7);
        tz->cbxDaylight->setChecked(false);
        tz->bbtOk->click();
    });
    ed->bbtTimezone->click();
    EXPECT_EQ(ed->edTimezoneStr->text(), "(UTC+05:45) Katmandu");
    // The bias is minus the offset in seconds: 5 h 45 min is 20700 s, stored as -20700.
    EXPECT_EQ(ed->edTimezone->text(), "-20700");
    EXPECT_EQ(ed->edDaylight->text(), "0");

    whenShown(tz, [&] { tz->bbtCancel->click(); });
    ed->bbtTimezone->click();
    EXPECT_EQ(ed->edTimezone->text(), "-20700");

    TfrmSelSprache* sp = w.sp.get();
    EXPECT_EQ(ed->bbtCancel->text(), "Abbrechen");
    whenShown(sp, [&] {
        EXPECT_EQ(sp->rdgSprachen->ItemIndex(), 0);
        sp->rdgSprachen->SetItemIndex(1);
        sp->bbtOk->click();
    });
    ed->bbtLanguage->click();
    // The choice goes into CurrentStation, and both the editor's texts and the message texts
    // change while the editor stays open.
    EXPECT_EQ(CurrentStation.CurrentLanguage, 1);
    EXPECT_EQ(ed->bbtCancel->text(), "Cancel");
    EXPECT_EQ(ed->windowTitle(), "Edit Station data:");
    EXPECT_EQ(MsgStationNameMissing, "Enter a name for this station!");
    EXPECT_TRUE(ed->isVisible());
}

TEST_F(StationEditor, ClosingInAnyOtherWayGivesCancel)
{
    ed->hide();
    whenShown(ed, [&] { ed->reject(); });
    // reject() and close() both end exec with 2.
    EXPECT_EQ(ed->exec(), 2);
    whenShown(ed, [&] { ed->close(); });
    EXPECT_EQ(ed->exec(), 2);
    whenShown(ed, [&] {
        ed->edAktName->clear();
        ed->bbtOk->click();  // refused: the window stays and the result is still cancel
        ed->bbtCancel->click();
    });
    EXPECT_EQ(ed->exec(), 2);
}
