/*
 * Drives the running main window on the fixture's generated data: header lines and layout, repaint
 * timing, scrolling, mouse read-out and click zoom through day, two-hour and twelve-minute views,
 * step buttons across midnight, the date and time pickers, the numeric view, band colours, and
 * layout at fixed sizes. Most tests move or click through the fixture's Move and Click, which
 * offset from the plot's left edge, and then read labels, view state or pixels of GraphImage. The
 * levels of the generated data follow WholeDbOfMinute, so expected values are computed from the
 * minute of the day.
 */
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>

#include "app/graphwindow.h"
#include "app/windows/tfrmnumview.h"
#include "platform/gui/tradiogroup.h"
#include "app/setlanguage.h"
#include "app/graph/graphsamples.h"

namespace {
const QColor Blue(0, 0, 255);

// Sends press and release straight to the widget, so no window focus or event loop is needed.
void Key(QWidget* w, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

QColor TextColor(const QLabel* label)
{
    // The read-out's colour is read from the label's palette, which is where the form sets it.
    return label->palette().color(QPalette::WindowText);
}
}  // namespace

TEST_F(GraphWindow, HeaderLinesAndLayout)
{
    EXPECT_EQ(form->lblDatum->text(), "Mittwoch, 31. Januar 2007");
    EXPECT_EQ(form->lblStation->text(), "Hafen (002/015)");
    // The dB height follows the window height: 330 pixels are reserved and the rest is split into
    // 100 dB, with at least 1 pixel per dB.
    EXPECT_EQ(form->PixelsPerDb, std::max(1, (form->height() - 330) / 100));
    EXPECT_EQ(form->pnlGraph->height(), 100 * form->PixelsPerDb + 94);
    EXPECT_EQ(form->imgGraph->height(), form->pnlGraph->height() - 8);
    EXPECT_EQ(form->GraphImage.size(), form->imgGraph->size());
    EXPECT_EQ(form->ScrollBar->y(), form->pnlGraph->y() + form->pnlGraph->height() + 4);
    EXPECT_EQ(form->PlotRect.Bottom - form->PlotRect.Top, 100 * form->PixelsPerDb);

    // The day the clock goes back says which of its two 02:xx hours the graph shows.
    CurrentStation.ZoneBias = -3600, CurrentStation.Daylight = true;
    for (const int lang : {0, 1}) {
        SetLanguage(lang);
        form->DayHasData = form->LoadDay(form->DisplayedDate = EncodeDate(2007, 10, 28));
        form->FormPaint();
        EXPECT_TRUE(form->lblDatum->text().endsWith(lang ? "2007 (02:00-02:59 twice, shown: standard time)"
                                                         : "2007 (02:00-02:59 doppelt, angezeigt: Winterzeit)"));
    }
}

TEST_F(GraphWindow, RepaintWaitsForTheLoadAndOneDroppedWhilePrintingBlocksNoLaterOne)
{
    // The load's pumps would draw the day half loaded: the repaint comes after it.
    form->lblDatum->clear();
    // The window is invalidated before the load, and the label stays empty right after LoadDay:
    // the repaint must not run inside the load's own pumping, only in the next pump after it.
    form->DisplayedDate = EncodeDate(2007, 1, 30);
    form->Invalidate();
    form->DayHasData = form->LoadDay(form->DisplayedDate);
    EXPECT_TRUE(form->lblDatum->text().isEmpty());
    pumpFor(5);
    EXPECT_EQ(form->lblDatum->text(), "Dienstag, 30. Januar 2007");

    // A repaint requested while printing is dropped. The test then clears the label and checks
    // that a later request, with printing off, still paints.
    form->Printing = true;
    form->Invalidate();
    pumpFor(5);
    form->Printing = false;
    form->lblDatum->clear();
    form->Invalidate();
    pumpFor(5);
    EXPECT_EQ(form->lblDatum->text(), "Dienstag, 30. Januar 2007");
}

TEST_F(GraphWindow, ScrollBarFollowsTheImageAndMovesTheDrawing)
{
    // Narrower than the whole day on any screen.
    form->resize(1000, form->height());
    Paint();
    const int w = form->imgGraph->width();
    ASSERT_LT(w, 1550);
    EXPECT_EQ(form->ScrollBar->maximum(), 1550 - w);
    form->ScrollBar->setValue(100);
    EXPECT_EQ(form->DrawOriginX, -100);
    EXPECT_EQ(form->PlotRect.Left, -50);
}

TEST_F(GraphWindow, ReadoutAndZoomChainThroughTheThreeViews)
{
    ASSERT_TRUE(form->DayHasData);
    ASSERT_EQ(form->ZoomLevel, 0);
    // In the day view x 845 is minute 845, 14:05. A minute level of 0.0 is shown as 0.0 in grey,
    // and a point left of the plot clears the read-out and keeps the arrow cursor.
    Move(845);
    const double v = form->MinuteLevels[845];
    EXPECT_NEAR(v, WholeDbOfMinute(845) + 0.5, 0.6);
    EXPECT_EQ(form->lblPos->text(), QString::asprintf("14:05 Uhr = %03.1f dB(A)", v));
    EXPECT_EQ(TextColor(form->lblPos), QColor(0, 0, 0));
    form->MinuteLevels[100] = 0.0;
    Move(100);
    EXPECT_EQ(form->lblPos->text(), "01:40 Uhr = 0.0 dB(A)");
    EXPECT_EQ(TextColor(form->lblPos), QColor(160, 160, 164));
    Move(-5);
    EXPECT_TRUE(form->lblPos->text().isEmpty());
    EXPECT_EQ(form->imgGraph->cursor().shape(), Qt::ArrowCursor);

    // A click in the day view opens the two-hour view from the clicked hour, 845 / 60 = 14, and
    // switches to the hour step buttons.
    Click(845);
    EXPECT_EQ(form->ZoomLevel, 1);
    EXPECT_EQ(form->ViewHour, 14);
    EXPECT_EQ(form->TimePicker->time(), QTime(14, 0));
    EXPECT_TRUE(form->lblClick->isHidden());
    EXPECT_FALSE(form->spbZoomHrVor->isHidden());
    EXPECT_TRUE(form->spbZoomMinVor->isHidden());
    EXPECT_FALSE(form->spbZoomAus->isHidden());
    // Each pixel of the two-hour view is 6 seconds: 757 * 6 = 4542 s after 14:00 is 15:15:42.
    Move(757);
    // The second hour: 15:15:42.
    EXPECT_EQ(form->lblPos->text(), QString::asprintf("15:15:42 Uhr = %05.1f dB(A)", form->HourLevels[757]));
    EXPECT_NEAR(form->HourLevels[757], WholeDbOfMinute(15 * 60 + 15) + 0.5, 0.6);
    EXPECT_EQ(form->imgGraph->cursor().shape(), Qt::BitmapCursor);

    // 1043 * 6 s after 14:00 is 15:44:18, so the twelve-minute view starts at the ten-minute
    // boundary 15:40.
    Click(1043);
    EXPECT_EQ(form->ZoomLevel, 2);
    EXPECT_EQ(form->ViewHour, 15);
    EXPECT_EQ(form->ViewMinute, 40);
    EXPECT_EQ(form->TimePicker->time(), QTime(15, 40));
    EXPECT_FALSE(form->spbZoomMinVor->isHidden());
    EXPECT_TRUE(form->spbZoomHrVor->isHidden());
    // Sample 15:50:25.8: minute 950 of the day (80 dB), 43rd sample (43/64 dB).
    Move(1043);
    EXPECT_EQ(form->lblPos->text(), "15:50:25,8 Uhr = 080,7 dB(A)");
    // The index is the start of 15:40 (15 * 6000 + 40 * 100) plus the column; setting Overload
    // there turns the read-out magenta.
    form->SampleBuffer[15 * 6000 + 4000 + 1043] |= Overload;
    Move(1043);
    EXPECT_EQ(TextColor(form->lblPos), QColor(255, 0, 255));

    // A left click in the twelve-minute view goes back to the day view, which hides the zoom-out
    // button and the time picker.
    Click(300);
    EXPECT_EQ(form->ZoomLevel, 0);
    EXPECT_FALSE(form->lblClick->isHidden());
    EXPECT_TRUE(form->spbZoomAus->isHidden());
    EXPECT_TRUE(form->TimePicker->isHidden());
    // Clicks outside the plot do nothing.
    form->ImageMouseDown(Qt::LeftButton, Qt::NoModifier, X0() - 10, Y0() + 10);
    EXPECT_EQ(form->ZoomLevel, 0);
}

// Both presses of a double-click count, where the pointer then is: two levels of zoom.
TEST_F(GraphWindow, EveryPressOfADoubleClickCounts)
{
    // The plain press zooms to hour 14 at column 845. The double-click event then counts as a
    // second press at 1043 and opens 15:40.
    for (const auto& [type, p] : {std::pair{QEvent::MouseButtonPress, 845}, {QEvent::MouseButtonDblClick, 1043}}) {
        QMouseEvent press(type, QPointF(X0() + p, Y0() + 10), QPointF(), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(form->imgGraph, &press);
    }
    EXPECT_EQ(form->TimePicker->time(), QTime(15, 40));
}

TEST_F(GraphWindow, RightEdgeOfTheDayAndOfTheTwoHoursFrom2300)
{
    // Column 1440 is 24:00, and the test expects it to open hour 23 rather than a 24th hour.
    Click(1440);  // the day's right edge zooms into hour 23
    EXPECT_EQ(form->ZoomLevel, 1);
    EXPECT_EQ(form->ViewHour, 23);
    // Column 1200 is one past the last of the 1200 hour levels.
    Move(1200);  // no level of its own: nothing shown, nothing read past the levels
    EXPECT_TRUE(form->lblPos->text().isEmpty());
    EXPECT_NEAR(form->HourLevels[1199], WholeDbOfMinute(59) + 0.5, 0.6);  // next day's 00:59

    // In the two-hour view from 23:00, column 1200 is 7200 s later: 01:00 on the next day, so the
    // next day is loaded and its twelve-minute view opened. SampleBuffer[6000] is that day's
    // 01:00, whose high byte is the whole dB.
    Click(1200);
    EXPECT_EQ(form->DisplayedDate, EncodeDate(2007, 2, 1));
    EXPECT_TRUE(form->DayHasData);
    EXPECT_EQ(form->ZoomLevel, 2);
    EXPECT_EQ(form->ViewHour, 1);
    EXPECT_EQ(form->ViewMinute, 0);
    EXPECT_EQ(form->DatePicker->date(), QDate(2007, 2, 1));
    EXPECT_EQ(form->TimePicker->time(), QTime(1, 0));
    EXPECT_EQ(form->SampleBuffer[6000] >> 8, WholeDbOfMinute(60));
}

TEST_F(GraphWindow, TenMinuteStepsAcrossMidnightOn31January)
{
    Click(1440);
    // 599 * 6 s after 23:00 is 23:59:54, which opens the twelve-minute view at 23:50.
    Click(599);  // 23:50
    ASSERT_EQ(form->ZoomLevel, 2);
    ASSERT_EQ(form->ViewMinute, 50);
    // The list entry is placed only to see it cleared: stepping from 31 January into 1 February
    // changes the month.
    form->RemoteFileList->Add("4746CED0.DBB");
    form->spbZoomMinVorClick();
    EXPECT_EQ(form->DisplayedDate, EncodeDate(2007, 2, 1));
    EXPECT_EQ(form->ViewHour, 0);
    EXPECT_EQ(form->ViewMinute, 0);
    EXPECT_EQ(form->RemoteFileList->Count(), 0);  // the month changed
    EXPECT_EQ(form->DatePicker->date(), QDate(2007, 2, 1));
    EXPECT_EQ(form->TimePicker->time(), QTime(0, 0));
    EXPECT_TRUE(form->spbZoomMinVor->isEnabled());
    EXPECT_TRUE(form->DayHasData);

    form->spbZoomMinZurckClick();
    EXPECT_EQ(form->DisplayedDate, EncodeDate(2007, 1, 31));
    EXPECT_EQ(form->ViewHour, 23);
    EXPECT_EQ(form->ViewMinute, 50);
    EXPECT_EQ(form->TimePicker->time(), QTime(23, 50));

    // Hour steps carry the same way; the zoom level stays.
    form->ZoomLevel = 1;
    form->spbZoomHrVorClick();
    EXPECT_EQ(form->DisplayedDate, EncodeDate(2007, 2, 1));
    EXPECT_EQ(form->ViewHour, 0);
    form->spbZoomHrZurckClick();
    EXPECT_EQ(form->DisplayedDate, EncodeDate(2007, 1, 31));
    EXPECT_EQ(form->ViewHour, 23);
    EXPECT_EQ(form->ZoomLevel, 1);
}

TEST_F(GraphWindow, DatePickerTakesTheCalendarOnlyAndTimePickerMovesTheView)
{
    form->DatePicker->setFocus();
    // Keyboard edits in the date picker must not change its date or the displayed day.
    Key(form->DatePicker, Qt::Key_Up);
    Key(form->DatePicker, Qt::Key_1, "1");
    Key(form->DatePicker, Qt::Key_5, "5");
    Key(form->DatePicker, Qt::Key_Down);
    EXPECT_EQ(form->DatePicker->date(), QDate(2007, 1, 31));
    EXPECT_EQ(form->DisplayedDate, EncodeDate(2007, 1, 31));

    // A date chosen in the calendar loads that day when the calendar closes.
    QWidget* popup = form->DatePicker->calendarWidget()->window();
    // The form loads a picked date only when the calendar popup closes, so the helper shows the
    // popup, sets the date and hides it again.
    const auto pick = [&](const QDate& d) {
        popup->show();
        form->DatePicker->setDate(d);
        popup->hide();
    };
    form->DatePicker->setDate(QDate(2007, 1, 30));
    EXPECT_EQ(form->DisplayedDate, EncodeDate(2007, 1, 31));  // not closed yet
    pick(QDate(2007, 1, 30));
    EXPECT_EQ(form->DisplayedDate, EncodeDate(2007, 1, 30));
    EXPECT_TRUE(form->DayHasData);
    form->RemoteFileList->Add("4746CED0.DBB");
    // Moving to 5 February changes the month (clearing the list) and loads a day without data.
    pick(QDate(2007, 2, 5));
    EXPECT_FALSE(form->DayHasData);
    EXPECT_EQ(form->RemoteFileList->Count(), 0);

    form->ZoomLevel = 2;
    // In the twelve-minute view the picked time is rounded down to the ten-minute boundary, 9:47
    // to 9:40. In the day view the time picker leaves the view hour alone.
    form->TimePicker->setTime(QTime(9, 47));
    EXPECT_EQ(form->ViewHour, 9);
    EXPECT_EQ(form->ViewMinute, 40);
    form->ZoomLevel = 0;
    form->TimePicker->setTime(QTime(11, 0));
    EXPECT_EQ(form->ViewHour, 9);
}

TEST_F(GraphWindow, NumericViewRowsInTheThreeViews)
{
    ASSERT_NE(frmNumView, nullptr);
    form->cbxNumView->setChecked(true);
    ASSERT_TRUE(frmNumView->isVisible());
    EXPECT_EQ(frmNumView->RowCount(), 0);
    // In the day view a column lists the ten minutes of its block, 23:50 to 23:59 for minute 1430,
    // while the text read-out stays empty. Column 1440 lies past the day and empties the list.
    Move(1430);
    EXPECT_TRUE(form->lblPos->text().isEmpty());
    ASSERT_EQ(frmNumView->RowCount(), 10);
    EXPECT_EQ(frmNumView->RowTime(0), "23:50");
    EXPECT_EQ(frmNumView->RowLevel(0), QString::asprintf("%05.1f", form->MinuteLevels[1430]));
    EXPECT_EQ(frmNumView->RowTime(9), "23:59");
    EXPECT_EQ(form->imgGraph->cursor().shape(), Qt::BitmapCursor);
    Move(1440);
    EXPECT_EQ(frmNumView->RowCount(), 0);

    Click(845);  // two hours from 14:00
    // The two-hour view lists 16 levels at 6-second steps, from 15:15:42 to 15:17:12.
    Move(757);
    ASSERT_EQ(frmNumView->RowCount(), 16);
    EXPECT_EQ(frmNumView->RowTime(0), "15:15:42");
    EXPECT_EQ(frmNumView->RowTime(1), "15:15:48");
    EXPECT_EQ(frmNumView->RowTime(15), "15:17:12");
    EXPECT_EQ(frmNumView->RowLevel(0), QString::asprintf("%05.1f", form->HourLevels[757]));

    Click(1043);  // twelve minutes from 15:40
    // Sample index of 15:47:00 (15 * 6000 + 40 * 100 + 700). The three words set there give an
    // under-range level, an overload level and an empty sample.
    const int k = 15 * 6000 + 40 * 100 + 700;
    form->SampleBuffer[k] = uint16_t((29 << 8) | (32 << 2) | UnderRange);
    form->SampleBuffer[k + 1] = uint16_t((131 << 8) | Overload);
    form->SampleBuffer[k + 2] = 0;
    // The rows are cached by column, and column 757 was listed last, so they still show the
    // two-hour view's times.
    Move(757);  // same column as before: the rows stay until the pointer moves on
    EXPECT_EQ(frmNumView->RowTime(0), "15:15:42");
    Move(700);
    ASSERT_EQ(frmNumView->RowCount(), 16);
    // In the twelve-minute view the rows are single samples of 0.6 s: under-range is marked with
    // <<, overload with >>, and an empty word gives a blank level. The third row is 1.2 s after
    // 15:47:00.
    EXPECT_EQ(frmNumView->RowTime(0), "15:47:00,0");
    EXPECT_EQ(frmNumView->RowLevel(0), "029,5 <<");
    EXPECT_EQ(frmNumView->RowLevel(1), "131,0 >>");
    EXPECT_EQ(frmNumView->RowLevel(2), " ");
    EXPECT_EQ(frmNumView->RowTime(2), "15:47:01,2");

    // Unchecked: hidden, cache reset; a right click then changes nothing.
    form->cbxNumView->setChecked(false);
    EXPECT_FALSE(frmNumView->isVisible());
    EXPECT_EQ(frmNumView->ListViewTag, -1);
    // With the view unchecked, a right click neither shows it nor changes the zoom.
    Click(700, Qt::RightButton);
    EXPECT_FALSE(frmNumView->isVisible());
    EXPECT_EQ(form->ZoomLevel, 2);
    // Checked again: empty, then filled by a right click on a column.
    form->cbxNumView->setChecked(true);
    EXPECT_EQ(frmNumView->RowCount(), 0);
    // A right click on column 701 fills the rows from sample k + 1, the overload word.
    Click(701, Qt::RightButton);
    EXPECT_TRUE(frmNumView->isVisible());
    EXPECT_EQ(frmNumView->RowLevel(0), "131,0 >>");
    // The window's own close unchecks the box.
    frmNumView->reject();
    EXPECT_FALSE(form->cbxNumView->isChecked());
    EXPECT_FALSE(frmNumView->isVisible());
}

TEST_F(GraphWindow, PixelsOfBandsCurveAndNoDataText)
{
    // Ranges for weekdays and Sundays are set on the current station. The checks only read back
    // the bands at the top of the plot, at known minute columns.
    const int32_t weekday[10] = {22, 24, 0, 6, 6, 7, 20, 22, -1, -1};
    const int32_t sunday[10] = {0, 12, -1, -1, -1, -1, -1, -1, -1, -1};
    std::copy(weekday, weekday + 10, CurrentStation.WeekdayRanges);
    std::copy(sunday, sunday + 10, CurrentStation.SundayRanges);
    Paint();
    const int y = Y0() + 3, L = form->PixelsPerDb;
    EXPECT_EQ(Pixel(X0() + 10, y), Night);
    EXPECT_EQ(Pixel(X0() + 400, y), Edge);
    EXPECT_EQ(Pixel(X0() + 700, y), White);
    // Minute 600: 90 dB and a fraction, blue within the dB above the 90-dB line.
    int blue = 0;
    // Minute 600 generates 30 + 600 % 90 = 90 dB, which is 60 dB above the bottom. Its fraction
    // lifts it a few pixels, so the test looks for blue within 5 pixels above that line.
    for (int yy = Y1() - 60 * L - 5; yy <= Y1() - 60 * L; ++yy)
        blue += Pixel(X0() + 600, yy) == Blue;
    EXPECT_GE(blue, 1);
    EXPECT_EQ(form->lblPos->text(), QString());

    // On a day without data the Sunday ranges paint minute 700 as night, and the no-data text must
    // appear.
    ShowDay(2007, 1, 28);  // a Sunday without data
    EXPECT_FALSE(form->DayHasData);
    EXPECT_EQ(Pixel(X0() + 700, y), Night);
    int noData = 0;
    for (int yy = Y0(); yy < Y1(); ++yy)
        for (int x = X0(); x < X0() + 600; ++x)
            noData += Pixel(x, yy) == QColor(248, 48, 16);
    EXPECT_GT(noData, 20);
    Move(300);
    EXPECT_TRUE(form->lblPos->text().isEmpty());

    // 25 December: Sunday colours while holidays count as Sundays (German texts).
    form->HolidayAsSunday = true;
    ShowDay(2006, 12, 25);
    EXPECT_EQ(Pixel(X0() + 700, y), Night);
    form->HolidayAsSunday = false;
    Paint();
    EXPECT_EQ(Pixel(X0() + 700, y), White);
    EXPECT_EQ(Pixel(X0() + 10, y), Night);
}

TEST_F(AppFixture, StoredNumericViewOpensBesideTheGraphAtStartUp)
{
    // ViewNum=1 stored in the settings must open the numeric view at start-up, empty and with its
    // cached column reset. Its title and column headers follow a later language switch.
    writeIni(
        "[Station]\nInitialDir=" + dir.path().toUtf8()
        + "\nSprache=0\n[View]\nViewNum=1\n[Stations]\nActiv=1\nCount=0\nCount2=1\n[Station1]\nRegion=002\nNumber=015\n"
          "Name=Hafen\n");
    driveModals([](QWidget* w) { w->close(); });
    start();
    ASSERT_NE(frmNumView, nullptr);
    EXPECT_TRUE(MainFormHvtk->cbxNumView->isChecked());
    EXPECT_TRUE(frmNumView->isVisible());
    EXPECT_EQ(frmNumView->RowCount(), 0);
    EXPECT_EQ(frmNumView->ListViewTag, -1);
    EXPECT_EQ(frmNumView->windowTitle(), "Numerische Anzeige");
    EXPECT_EQ(frmNumView->ListView->horizontalHeaderItem(1)->text(), "db(A)");
    SetLanguage(1);
    EXPECT_EQ(frmNumView->windowTitle(), "Numerical representation");
    EXPECT_EQ(frmNumView->ListView->horizontalHeaderItem(0)->text(), "Time");
}

// A 4K screen: the whole scale down to 30 dB and the read-out there; a click in the scroll
// bar's trough moves by its large change, 60.
TEST_F(GraphWindow, TallWindowDrawsTheWholeScaleAndTheTroughStepsBy60)
{
    // At 2160 pixels high the whole drawing fits in the image, down to the black 30-dB mark left
    // of the plot. A read-out 2 pixels above the bottom still resolves to minute 845.
    form->resize(3840, 2160);
    Paint();
    ASSERT_GE(form->GraphImage.height(), form->DrawExtentY);
    EXPECT_EQ(form->GraphImage.pixelColor(form->PlotRect.Left - 4, form->PlotRect.Bottom), QColor(Qt::black));  // 30 dB
    form->ImageMouseMove(Qt::NoModifier, form->PlotRect.Left + 845, form->PlotRect.Bottom - 2);
    EXPECT_TRUE(form->lblPos->text().startsWith("14:05 Uhr"));
    form->resize(1000, 730);
    Paint();
    // After shrinking the window again, one page step of the scroll bar moves by 60.
    form->ScrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(form->ScrollBar->value(), 60);
}

// At 1024 pixels, both languages, every zoom level: the groups of the button row keep their
// places, captions and the longest read-out are whole; the numeric view holds its sixteen
// rows, their texts and its title without scroll bars.
TEST_F(GraphWindow, ButtonRowAndNumericViewHoldTheirTextsAtTheDesignedSize)
{
    form->cbxNumView->setChecked(true);
    for (const int lang : {0, 1}) {
        SetLanguage(lang);
        form->resize(1024, 730);
        QList<int> places;
        // For each language and zoom level, the five widgets must keep the x positions recorded at
        // the first zoom level and be at least as wide as their size hints. The position panel
        // must end inside the button row, and the read-out label must fit the widest read-out
        // text.
        for (const int zoom : {0, 1, 2}) {
            form->SetZoomButtons(form->ZoomLevel = zoom);
            Paint();
            form->pnlButtons->layout()->activate();
            QList<int> now;
            for (QWidget* w : QList<QWidget*>{form->lblDatNav, form->spbStatistik, form->cbxAverage, form->rdgOnline,
                                              form->pnlPos}) {
                now << w->x();
                EXPECT_GE(w->width(), std::max(w->minimumSizeHint().width(), w->sizeHint().width()))
                    << w->objectName().toStdString();
            }
            EXPECT_LE(form->pnlPos->geometry().right(), form->pnlButtons->width());
            EXPECT_EQ(now, places.isEmpty() ? (places = now) : places) << lang << zoom;
            EXPECT_GE(form->lblPos->width(),
                      form->lblPos->fontMetrics().horizontalAdvance("23:59:59,4 Uhr = 128,0 dB(A)"));
        }
        // Column 700 in the last zoom level fills the numeric view's 16 rows. All of them must be
        // visible without scroll bars and have time cells wide enough for their text.
        Move(700);
        QTableWidget* list = frmNumView->ListView;
        ASSERT_EQ(list->rowCount(), 16);
        EXPECT_FALSE(list->verticalScrollBar()->isVisible() || list->horizontalScrollBar()->isVisible());
        for (int r = 0; r < 16; ++r) {
            const QRect cell = list->visualRect(list->model()->index(r, 0));
            EXPECT_TRUE(list->viewport()->rect().contains(cell)) << r;
            EXPECT_GE(cell.width(), list->fontMetrics().horizontalAdvance(frmNumView->RowTime(r)));
        }
        const QFontMetrics title(TfrmNumView::TitleBarFont());
        // The window must be wider than its title plus three title-bar heights.
        EXPECT_GT(frmNumView->width(), title.horizontalAdvance(frmNumView->windowTitle()) + 3 * title.height()) << lang;
    }
}
