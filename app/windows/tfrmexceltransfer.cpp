/*
 * Exports days of the current station's hour files from the local data tree as CSV files, one day
 * at a time. The two date pickers set the range, and every change of range refills the file list.
 * Each list entry shows a file's path relative to the data folder and its start time, and the
 * files of an hour the clock shows twice are marked as summer or standard time. Showing the dialog
 * resets the range to the whole day of ExportDate. The export goes through a save dialog, made on
 * first showing, whose chosen file is the prefix of every CSV written. However the window closes,
 * it returns 2.
 */
#include "app/windows/tfrmexceltransfer.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "data/daymodel.h"
#include "data/datatree.h"
#include "data/dayfill.h"
#include "data/daycsv.h"
#include "data/dbbnames.h"
#include "data/localpath.h"
#include "data/stationsettings.h"
#include "app/windows/tdayloader.h"
#include "app/windows/tdayloaderhost.h"
#include "app/texts/sprachen.h"
#include "app/windows/tfrmdirselect.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/exceptionguard.h"
#include "platform/core/named.h"
#include "platform/core/shortdate.h"
#include "platform/core/windows1252.h"
#include "platform/gui/windowkeys.h"

using platform::Named;

TfrmExcelTransfer* frmExcelTransfer = nullptr;

namespace {

constexpr int ListMinimumWidth = 520;

// Splits the day number and the part of a day into calendar fields, keeping milliseconds, so the
// pickers show the same moment.
QDateTime ToQDateTime(TDateTime t)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(t, y, mo, d);
    DecodeTime(t, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// The inverse of ToQDateTime: the whole days and the part of a day are added, so a date with 23:59
// comes back as that day plus 23:59 of it.
TDateTime FromQDateTime(const QDateTime& q)
{
    const QDate d = q.date();
    const QTime t = q.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// Every frame is sunken and carries the object name it is looked up by.
QFrame* Frame(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

}  // namespace

// The export's own day: loaded from the local tree only, whatever mode the main window is in.
struct TfrmExcelTransfer::DayBuffers {
    TSampleBuffer samples{};
    TMinuteLevels levels{};
    TRepeatedHour repeated{};
    TDayLoaderHost offline;
    // Declared last on purpose: members are built in declaration order, so the buffers and host
    // the loader holds are built before it.
    TDayLoader loader{samples, levels, offline, &repeated};
};

// Builds and lays out the widgets and wires their signals; no refill of the list runs here,
// because the first range is set with signals blocked.
TfrmExcelTransfer::TfrmExcelTransfer(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmExcelTransfer"));
    lbxFiles = Named(new QListWidget(this), "lbxFiles");
    // Sorted once as filled, and one line each: years of files fill it at once.
    lbxFiles->setUniformItemSizes(true);
    // Entries cannot be selected; a click also clears the current row in lbxFilesClick, so nothing
    // stays marked.
    lbxFiles->setSelectionMode(QAbstractItemView::NoSelection);
    lbxFiles->setMinimumSize(ListMinimumWidth, 220);
    QPalette cream = lbxFiles->palette();
    cream.setColor(QPalette::Base, QColor(255, 251, 240));
    lbxFiles->setPalette(cream);
    lbxFiles->installEventFilter(this);
    pgbCopy = Named(new QProgressBar(this), "pgbCopy");
    pgbCopy->setRange(0, 100);
    pgbCopy->setValue(0);
    bbtQuit = Named(new QPushButton(this), "bbtQuit");
    bbtConvert = Named(new QPushButton(this), "bbtConvert");
    lblLoading = Named(new QLabel(this), "lblLoading");
    lblDate = Named(new QLabel(this), "lblDate");
    Bevel1 = Frame(this, "Bevel1", QFrame::HLine);
    Panel1 = Frame(this, "Panel1", QFrame::Panel);
    lblStatName = Named(new QLabel(Panel1), "lblStatName");
    edStatName = Named(new QLineEdit(Panel1), "edStatName");
    edStatName->setReadOnly(true);
    Panel2 = Frame(this, "Panel2", QFrame::Panel);
    lblDateRange = Named(new QLabel(Panel2), "lblDateRange");
    lblFrom = Named(new QLabel(Panel2), "lblFrom");
    lblTo = Named(new QLabel(Panel2), "lblTo");
    const QString shortDate = platform::ShortDateFormat();
    // Both pickers get the same setup, and a change of either one refills the list through
    // dtpCloseUp.
    for (QDateTimeEdit** p : {&dtpStart, &dtpEnd}) {
        *p = new QDateTimeEdit(Panel2);
        (*p)->setCalendarPopup(true);
        (*p)->setDisplayFormat(shortDate);
        (*p)->installEventFilter(this);
        connect(*p, &QDateTimeEdit::dateTimeChanged, this, platform::Guard([this] { dtpCloseUp(); }));
    }
    dtpStart->setObjectName(QStringLiteral("dtpStart"));
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    Bevel2 = Frame(this, "Bevel2", QFrame::HLine);
    // The constructor's range: today to now.
    {
        // The blockers keep both setDateTime calls from firing dateTimeChanged, so the list is not
        // filled here.
        const QSignalBlocker b1(dtpStart), b2(dtpEnd);
        dtpStart->setDateTime(ToQDateTime(DateOf(Now())));
        dtpEnd->setDateTime(ToQDateTime(Now()));
    }

    using platform::Guard;
    connect(bbtConvert, &QPushButton::clicked, this, Guard([this] { bbtConvertClick(); }));
    connect(bbtQuit, &QPushButton::clicked, this, Guard([this] { bbtQuitClick(); }));
    connect(lbxFiles, &QListWidget::itemClicked, this, Guard([this] { lbxFilesClick(); }));

    auto* station = new QHBoxLayout(Panel1);
    station->addWidget(lblStatName);
    station->addWidget(edStatName, 1);
    auto* range = new QGridLayout(Panel2);
    range->addWidget(lblDateRange, 0, 0, 1, 4);
    range->addWidget(lblFrom, 1, 0);
    range->addWidget(dtpStart, 1, 1);
    range->addWidget(lblTo, 1, 2);
    range->addWidget(dtpEnd, 1, 3);
    range->setColumnStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblDate, 1);
    buttons->addWidget(bbtConvert);
    buttons->addWidget(bbtQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2);
    layout->addWidget(Bevel1);
    layout->addWidget(lblLoading);
    layout->addWidget(lbxFiles, 1);
    layout->addWidget(pgbCopy);
    layout->addWidget(Bevel2);
    layout->addLayout(buttons);
}

TfrmExcelTransfer::~TfrmExcelTransfer() = default;

// The pickers' moments are converted back to TDateTime for loading and for the file search.
TDateTime TfrmExcelTransfer::StartDateTime() const
{
    return FromQDateTime(dtpStart->dateTime());
}

TDateTime TfrmExcelTransfer::EndDateTime() const
{
    return FromQDateTime(dtpEnd->dateTime());
}

// Both ends are set with signals blocked, and then the list is refilled once. Without the
// blockers, it would refill after the first set, with the new start and the old end.
void TfrmExcelTransfer::SetRange(TDateTime start, TDateTime end)
{
    {
        const QSignalBlocker b1(dtpStart), b2(dtpEnd);
        dtpStart->setDateTime(ToQDateTime(start));
        dtpEnd->setDateTime(ToQDateTime(end));
    }
    FillFileList();
}

void TfrmExcelTransfer::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show made by the program runs FormShow, and a show from the window system does not.
    // Restoring a minimized window therefore keeps the range the user chose.
    if (!e->spontaneous())
        platform::Guarded([this] { FormShow(); });
}

bool TfrmExcelTransfer::eventFilter(QObject* watched, QEvent* event)
{
    // The pickers take no typing and no wheel; the list takes no typing. Escape, Tab and the
    // short-cuts still reach the window.
    const QEvent::Type t = event->type();
    // A key press counts as typing unless platform::IsWindowKey accepts it; returning true
    // swallows the event.
    const bool typing = t == QEvent::KeyPress && !platform::IsWindowKey(static_cast<QKeyEvent*>(event));
    if ((watched == dtpStart || watched == dtpEnd) && (typing || t == QEvent::Wheel))
        return true;
    if (watched == lbxFiles && typing)
        return true;
    return QDialog::eventFilter(watched, event);
}

QFileDialog* TfrmExcelTransfer::PrefixDialog()
{
    // Made when the export is first shown, not at start-up: the dialog reads its folder and
    // loads its icons when made.
    if (!SaveDialog) {
        SaveDialog = Named(new QFileDialog(this), "SaveDialog");
        SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
        SaveDialog->setDefaultSuffix(QStringLiteral("csv"));
        SaveDialog->setNameFilter(QStringLiteral("Comma separated file (*.csv)"));
        // The title may have been set before the dialog existed, so it is taken from the stored
        // title.
        SaveDialog->setWindowTitle(m_prefixDialogTitle);
    }
    return SaveDialog;
}

// Stores the title for a dialog not yet made, and passes it on at once to one that exists.
void TfrmExcelTransfer::SetPrefixDialogTitle(const QString& title)
{
    m_prefixDialogTitle = title;
    if (SaveDialog)
        SaveDialog->setWindowTitle(title);
}

void TfrmExcelTransfer::FormShow()
{
    PrefixDialog();
    // The range becomes 00:00 to 23:59 of ExportDate's day, whatever time ExportDate holds.
    const TDateTime day = DateOf(ExportDate);
    {
        const QSignalBlocker b1(dtpStart), b2(dtpEnd);
        dtpStart->setDateTime(ToQDateTime(day));
        dtpEnd->setDateTime(ToQDateTime(day + EncodeTime(23, 59, 0, 0)));
    }
    edStatName->setText(CurrentStation.StationName);
    // The date of the last exported day is cleared, so no earlier run's progress text stays.
    lblDate->clear();
    FillFileList();
}

// Lists the station's hour files below InitialDir whose names fall between the picker times, and
// enables Convert only when at least one is found.
void TfrmExcelTransfer::FillFileList()
{
    const TStationSettings& st = CurrentStation;
    lbxFiles->clear();
    QStringList files;
    const QString root = st.InitialDir;
    CollectLocalDbbFiles(files, JoinLocalPath({root, StationDir(st.RegionNumber, st.StationNumber)}), st.StationNumber,
                         StartDateTime(), EndDateTime());
    const QLocale locale = QLocale::system();
    const QString shortDate = platform::ShortDateFormat();
    QStringList entries;
    entries.reserve(files.size());
    int widest = 0;  // of the entries with a mark, longer than the others
    for (const QString& path : files) {
        // The root and its slash are cut off; for example, root "/data" and path "/data/001/x"
        // give "001/x". A path outside the root stays whole.
        const QString rel = path.startsWith(root + u'/') ? path.mid(root.size() + 1) : path;
        const QDateTime start = ToQDateTime(DatedNameToDateTime(FileNamePart(path)));
        QString time = start.time().toString(QStringLiteral("HH:mm:ss"));
        // The two files of the hour the clock shows twice.
        const int pass = RepeatedHourPass(DatedNameToUnix(FileNamePart(path)), StationZone());
        if (pass)
            time += u' ' + (pass == 1 ? TxtSummerTime : TxtStandardTime);
        entries << rel + QStringLiteral(" ( ") + locale.toString(start.date(), shortDate) + u' ' + time
                       + QStringLiteral(" )");
        if (pass)
            widest = std::max(widest, lbxFiles->fontMetrics().horizontalAdvance(entries.back()));
    }
    // The list is as wide as its marked entries, which it would cut off.
    const int frame = 2 * lbxFiles->frameWidth() + lbxFiles->verticalScrollBar()->sizeHint().width() + 8;
    lbxFiles->setMinimumWidth(std::max(ListMinimumWidth, widest + frame));
    // The whole entry strings are sorted, so the list is ordered by relative path text.
    std::sort(entries.begin(), entries.end());
    lbxFiles->addItems(entries);
    bbtConvert->setEnabled(lbxFiles->count() > 0);
    // The progress bar goes back to empty when the list changes.
    pgbCopy->setValue(0);
}

void TfrmExcelTransfer::bbtConvertClick()
{
    QFileDialog* dialog = PrefixDialog();
    // The save dialog opens in the data folder with the suggested name QWL. A cancel, or no file
    // chosen, exports nothing.
    dialog->setDirectory(CurrentStation.InitialDir);
    dialog->selectFile(QStringLiteral("QWL"));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return;
    Convert(dialog->selectedFiles().first());
}

// Loads each day from the start date's midnight up to the end moment and writes its CSV files
// under prefix. Returns false when the writing of any day failed.
bool TfrmExcelTransfer::Convert(const QString& prefix)
{
    // Convert stays off until the next FillFileList sets it from the list again.
    bbtConvert->setEnabled(false);
    const TDateTime end = EndDateTime();
    TDateTime d = DateOf(StartDateTime());
    // For example, a start of 3 Mar 10:00 gives d as 3 Mar 00:00, and an end of 5 Mar 23:59 gives
    // floor(2.999) + 1 = 3 days. A start after the end gives 0 days.
    const int days = d <= end ? int(std::floor(end - d)) + 1 : 0;
    // The maximum is never 0, which would turn the bar into a busy indicator when no day is
    // exported.
    pgbCopy->setRange(0, std::max(days, 1));
    pgbCopy->setValue(0);
    // The buffers are made on the first export and kept for later ones.
    if (!m_day)
        m_day = std::make_unique<DayBuffers>();
    const TStationSettings& st = CurrentStation;
    const TCsvStation station{st.StationName, st.RegionNumber, st.StationNumber, st.ZoneBias};
    bool allWritten = true;
    bool exported = false;
    for (int i = 0; i < days; ++i, d += 1.0) {
        lblDate->setText(platform::ShortDateText(ToQDateTime(d).date()));
        // A day that does not load is skipped without a message, and the progress still moves on.
        if (m_day->loader.LoadDay(d)) {
            QString failed;
            // The rest of that day is skipped; the next day is exported.
            if (!WriteDayCsvFiles(prefix, d, m_day->samples.data(), station, &failed, &m_day->repeated)) {
                // The message names the file that could not be written.
                platform::AppMessageBox(MsgFileOpenError + u'\'' + failed + u'\'', QStringLiteral("Error"));
                allWritten = false;
            }
            // A day counts as exported once it loaded, even if writing it failed.
            exported = true;
        }
        pgbCopy->setValue(i + 1);
        // Only paint and timer work runs here: clicks and keys wait until the loop ends, so the
        // range cannot change in mid-export.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    lblDate->setText(TxtExportDone);
    // The warning comes once after all days, and only when something was exported and the station
    // name holds a character that Windows-1252 lacks.
    if (exported && !platform::Windows1252CanHold(station.StationName))
        platform::MessageDlg(MsgCsvNameCut, platform::MsgDlgType::Information, platform::mbOK);
    return allWritten;
}

void TfrmExcelTransfer::bbtQuitClick()
{
    done(2);
}

// The argument is ignored, so Quit, Escape and the close box all end the dialog with 2.
void TfrmExcelTransfer::done(int)
{
    QDialog::done(2);
}

void TfrmExcelTransfer::dtpCloseUp()
{
    FillFileList();
}

// Clicking only clears the current row, so clicking an entry leaves nothing marked.
void TfrmExcelTransfer::lbxFilesClick()
{
    lbxFiles->setCurrentRow(-1);
}

// A result of 1 from the folder chooser is taken as acceptance. The chosen path becomes the
// station's InitialDir, shared with the rest of the program, and the list is rebuilt from it.
void TfrmExcelTransfer::btnChangeClick()
{
    TfrmDirSelect* chooser = frmDirSelect;
    if (!chooser)
        return;
    chooser->Path = CurrentStation.InitialDir;
    if (chooser->exec() != 1)
        return;
    CurrentStation.InitialDir = chooser->Path;
    FillFileList();
}
