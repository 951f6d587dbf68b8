// The main window's pointer read-out, zoom clicks, time and day steps, pickers,
// average switch, scroll bar and numeric view.
#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QToolButton>

#include "data/daymodel.h"
#include "data/timerules.h"
#include "app/graph/graphcursors.h"
#include "app/mainformhvtk.h"
#include "app/graph/readout.h"
#include "app/graph/viewnavigation.h"
#include "app/windows/tfrmnumview.h"

using namespace graph;

namespace {

// Null-safe: true only when the numeric window exists and is currently shown.
bool NumViewVisible()
{
    return frmNumView && frmNumView->isVisible();
}

// Keeps only the calendar part of the TDateTime and drops any time of day.
QDate CalendarDate(TDateTime date)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    return QDate(y, m, d);
}

}  // namespace

// All four edges count as inside, so a pointer exactly on PlotRect.Right is still in the plot.
bool TMainFormHvtk::InPlot(int x, int y) const
{
    return PlotRect.Left <= x && x <= PlotRect.Right && PlotRect.Top <= y && y <= PlotRect.Bottom;
}

void TMainFormHvtk::ShowReadout(const TReadout& readout)
{
    QPalette palette = lblPos->palette();
    palette.setColor(QPalette::WindowText, ToQColor(readout.Color));
    lblPos->setPalette(palette);
    lblPos->setText(readout.Text);
}

// The label is cleared first, so it stays empty outside the plot or on a day without data. p is
// the pixel offset from the plot's left edge.
void TMainFormHvtk::ImageMouseMove(Qt::KeyboardModifiers, int x, int y)
{
    lblPos->setText(QString());
    if (!DayHasData)
        return;
    if (!InPlot(x, y)) {
        imgGraph->setCursor(Qt::ArrowCursor);
        return;
    }
    const int p = x - PlotRect.Left;
    const bool numView = NumViewVisible();
    // Zoom 0 treats p as the minute of the day, so p = 754 gives 754/60 = 12 and 754%60 = 34, i.e.
    // 12:34. Zoom 1 is the hour view. Every other level takes the minute branch, which also passes
    // tenths of a second.
    switch (ZoomLevel) {
    case 0:
        if (numView)
            FillNumViewDay(p, p / 60, p % 60);
        else
            ShowReadout(DayReadout(p, MinuteLevels));
        break;
    case 1:
        if (numView) {
            const THourTime t = HourViewTime(ViewHour, p);
            FillNumViewHour(p, t.Hour, t.Minute, t.Second);
        } else {
            ShowReadout(HourReadout(p, ViewHour, HourLevels));
        }
        break;
    default:
        if (numView) {
            const TMinuteTime t = MinuteViewTime(ViewHour, ViewMinute, p);
            FillNumViewMinute(p, t.Hour, t.Minute, t.Second, t.Tenth);
        } else {
            ShowReadout(MinuteReadout(p, ViewHour, ViewMinute, SampleBuffer));
        }
        break;
    }
    // The cursor follows the mode chosen above: a range cursor while the numeric window is
    // visible, otherwise the zoom level's cursor.
    if (numView)
        imgGraph->setCursor(RangeCursor());
    else
        imgGraph->setCursor(ZoomLevel == 2 ? TracCursor() : MagCursor());
}

// The blocker stops the programmatic setTime from emitting the picker's signals, so no change
// handler runs during the update.
void TMainFormHvtk::SetTimePicker()
{
    const QSignalBlocker block(TimePicker);
    TimePicker->setTime(QTime(ViewHour, ViewMinute, 0));
}

void TMainFormHvtk::SetDatePicker()
{
    const QSignalBlocker block(DatePicker);
    DatePicker->setDate(CalendarDate(DisplayedDate));
}

// With signals blocked the reset emits nothing, so callers draw the graph once, through their own
// DrawGraph.
void TMainFormHvtk::ResetScrollBar()
{
    const QSignalBlocker block(ScrollBar);
    ScrollBar->setValue(0);
}

// Any non-left button applies the numeric-view checkbox's current state. If the window is then
// visible, it is filled at once for the pointer position.
void TMainFormHvtk::ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    DatePicker->setFocus();
    if (button != Qt::LeftButton) {
        cbxNumViewClick();
        if (NumViewVisible())
            ImageMouseMove(shift, x, y);
        return;
    }
    if (!InPlot(x, y))
        return;
    // The move is computed from the view before it changes. At zoom 2 the result is discarded,
    // because a click there always returns to the day view.
    const TViewMove move = ZoomClick({ZoomLevel, ViewHour, ViewMinute}, x - PlotRect.Left);
    if (ZoomLevel == 2) {
        ZoomLevel = 0;
        SetZoomButtons(0);
        ResetScrollBar();
        DrawGraph();
        return;
    }
    if (ZoomLevel == 0)
        lblClick->hide();
    // The view is normalised to the new day before that day is loaded.
    ZoomLevel = move.View.ZoomLevel;
    ViewHour = move.View.ViewHour;
    ViewMinute = move.View.ViewMinute;
    if (move.DayStep > 0)
        spbDatumVorClick();
    SetTimePicker();
    SetZoomButtons(ZoomLevel);
    ResetScrollBar();
    DrawGraph();
}

// Does nothing in the day view. ViewHour, ViewMinute and the scroll bar keep their values, and the
// redraw is requested through Invalidate.
void TMainFormHvtk::spbZoomAusClick()
{
    if (ZoomLevel == 0)
        return;
    ZoomLevel = 0;
    SetZoomButtons(0);
    Invalidate();
}

// Only the hour and minute are copied. The zoom level in the move is ignored. Any negative DayStep
// loads exactly one day back and any positive one exactly one day forward.
void TMainFormHvtk::ApplyStep(const TViewMove& move)
{
    ViewHour = move.View.ViewHour;
    ViewMinute = move.View.ViewMinute;
    if (move.DayStep < 0)
        spbDatumZurckClick();
    else if (move.DayStep > 0)
        spbDatumVorClick();
}

void TMainFormHvtk::spbZoomHrZurckClick()
{
    ApplyStep(StepHour({ZoomLevel, ViewHour, ViewMinute}, -1));
    SetTimePicker();
    Invalidate();
}

void TMainFormHvtk::spbZoomHrVorClick()
{
    ApplyStep(StepHour({ZoomLevel, ViewHour, ViewMinute}, 1));
    SetTimePicker();
    Invalidate();
}

void TMainFormHvtk::spbZoomMinZurckClick()
{
    ApplyStep(StepTenMinutes({ZoomLevel, ViewHour, ViewMinute}, -1));
    spbZoomMinZurck->setEnabled(false);
    SetTimePicker();
    spbZoomMinZurck->setEnabled(true);
    Invalidate();
}

void TMainFormHvtk::spbZoomMinVorClick()
{
    ApplyStep(StepTenMinutes({ZoomLevel, ViewHour, ViewMinute}, 1));
    spbZoomMinVor->setEnabled(false);
    SetTimePicker();
    spbZoomMinVor->setEnabled(true);
    Invalidate();
}

// DisplayedDate moves first, while the date picker still shows the old day. The month test
// therefore compares the new date with the old one, and the remote file list is cleared when a
// month boundary is crossed. The button stays disabled while LoadDay runs, and its result decides
// whether the pointer read-out works.
void TMainFormHvtk::StepDay(double days, QToolButton* button)
{
    DisplayedDate += days;
    button->setEnabled(false);
    if (MonthChanged(DisplayedDate,
                     EncodeDate(DatePicker->date().year(), DatePicker->date().month(), DatePicker->date().day())))
        RemoteFileList->Clear();
    SetDatePicker();
    DayHasData = LoadDay(DisplayedDate);
    button->setEnabled(true);
    Invalidate();
}

void TMainFormHvtk::spbDatumZurckClick()
{
    StepDay(-1.0, spbDatumZurck);
}

void TMainFormHvtk::spbDatumVorClick()
{
    StepDay(1.0, spbDatumVor);
}

// Left empty: a typed or scrolled date takes effect only when the picker closes.
void TMainFormHvtk::DatePickerChange() {}

// Picking the day already shown returns without reloading. DisplayedDate is stored through DateOf,
// and the remote file list is cleared when the month changes.
void TMainFormHvtk::DatePickerCloseUp()
{
    const QDate d = DatePicker->date();
    const TDateTime picked = EncodeDate(d.year(), d.month(), d.day());
    if (picked == DisplayedDate)
        return;
    if (MonthChanged(DisplayedDate, picked))
        RemoteFileList->Clear();
    DisplayedDate = DateOf(picked);
    SetDatePicker();
    DayHasData = LoadDay(DisplayedDate);
    Invalidate();
}

// If TakePickedTime refuses the picked time, the view keeps its hour and minute and nothing is
// redrawn.
void TMainFormHvtk::TimePickerChange()
{
    TViewWindow view{ZoomLevel, ViewHour, ViewMinute};
    const QTime t = TimePicker->time();
    if (!TakePickedTime(view, t.hour(), t.minute()))
        return;
    ViewHour = view.ViewHour;
    ViewMinute = view.ViewMinute;
    Invalidate();
}

// Changes made while the window is hidden, such as restoring the setting at start-up, cause no
// redraw.
void TMainFormHvtk::cbxAverageClick()
{
    if (isVisible())
        Invalidate();
}

void TMainFormHvtk::ScrollBarChange()
{
    DrawGraph();
}

// Unchecking only hides the window's rows; the window itself stays open. Checking places the
// window flush with the main window's right edge, below the top of the graph panel, and brings it
// to the front.
void TMainFormHvtk::cbxNumViewClick()
{
    if (!frmNumView)
        return;
    if (!cbxNumView->isChecked()) {
        frmNumView->HideRows();
        return;
    }
    const QRect frame = frameGeometry();
    frmNumView->move(frame.left() + frame.width() - frmNumView->frameGeometry().width(),
                     pnlGraph->y() + frame.top() + 43);
    frmNumView->show();
    frmNumView->raise();
}

// The rows are built lazily through a lambda that captures by reference, so ShowRowsFrom must call
// it before it returns.
void TMainFormHvtk::FillNumViewDay(int p, int hh, int mm)
{
    if (NumViewVisible())
        frmNumView->ShowRowsFrom(p, [&] { return NumViewDayRows(p, hh, mm, MinuteLevels); });
}

void TMainFormHvtk::FillNumViewHour(int p, int hh, int mm, int ss)
{
    if (NumViewVisible())
        frmNumView->ShowRowsFrom(p, [&] { return NumViewHourRows(p, hh, mm, ss, HourLevels); });
}

// Here the pixel offset is turned into a position in SampleBuffer through MinuteViewSample before
// the rows are built.
void TMainFormHvtk::FillNumViewMinute(int p, int hh, int mm, int ss, int t)
{
    if (!NumViewVisible())
        return;
    frmNumView->ShowRowsFrom(
        p, [&] { return NumViewMinuteRows(MinuteViewSample(ViewHour, ViewMinute, p), hh, mm, ss, t, SampleBuffer); });
}
