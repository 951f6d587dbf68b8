// The transfer window as a whole: its components, showing and closing, the mode table, the
// address fields, the date range and the FTP log list.
#include "device/tfrmftptransfer.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "data/numbertext.h"
#include "data/runtimetexts.h"
#include "data/stationsettings.h"
#include "device/downloadrange.h"
#include "device/programstate.h"
#include "device/tdatamodftp.h"
#include "device/tdatamodudp.h"
#include "device/tfrmconnect.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/eventwait.h"
#include "platform/gui/exceptionguard.h"
#include "platform/core/inetaddr.h"
#include "platform/core/named.h"
#include "platform/gui/octetedits.h"
#include "platform/gui/paintthrottle.h"
#include "platform/core/shortdate.h"
#include "platform/gui/steadywidgets.h"
#include "platform/gui/windowkeys.h"

using platform::Named;

// Global instance of the transfer window; bbtSearchClick uses the connect window through a similar
// global pointer.
TfrmFtpTransfer* frmFtpTransfer = nullptr;

namespace {

// Creates a label that is named and owned by parent; button below does the same for a push button.
QLabel* label(QWidget* parent, const char* name)
{
    return Named(new QLabel(parent), name);
}

QPushButton* button(QWidget* parent, const char* name)
{
    return Named(new QPushButton(parent), name);
}

QDateTimeEdit* picker(QWidget* parent, const char* name)
{
    auto* p = Named(new QDateTimeEdit(parent), name);
    p->setDisplayFormat(platform::ShortDateFormat());
    p->setCalendarPopup(true);
    p->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The width is measured from the widest short date (28 December has a two-digit day and month)
    // plus one digit, with 40 pixels added on top.
    p->setMinimumWidth(p->fontMetrics().horizontalAdvance(platform::ShortDateText(QDate(2000, 12, 28)) + u'0') + 40);
    return p;
}

// Converts at second precision: the milliseconds of value are dropped.
QDateTime ToQDateTime(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TDateTime FromQDateTime(const QDateTime& dt)
{
    // The reverse conversion; the milliseconds are always 0.
    return EncodeDate(dt.date().year(), dt.date().month(), dt.date().day())
           + EncodeTime(dt.time().hour(), dt.time().minute(), dt.time().second(), 0);
}

// An address no device can have: "this network" (0.x.x.x), multicast and the reserved
// range with the broadcast address (224.0.0.0 and above).
bool IsDeviceAddress(const QString& address)
{
    uint32_t a = 0;
    if (!platform::ParseDottedIPv4(address, &a))
        return false;
    const uint32_t first = a >> 24;
    return first != 0 && first < 224;
}

}  // namespace

// What bbtConnect does in a mode, what is shown and hidden, and whether the transfer part
// (everything below the FTP log) belongs to the window.
struct TfrmFtpTransfer::ModeLayout {
    // A member pointer, called by bbtConnect's click, that ApplyMode sets for each show.
    Handler connect;
    std::vector<QWidget*> shown;
    std::vector<QWidget*> hidden;
    // When false, pnlTransfer is hidden and only the connect part and the log remain.
    bool transferPart;
};

TfrmFtpTransfer::TfrmFtpTransfer(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmFtpTransfer"));
    // The window is modal, so the rest of the program waits while a transfer runs.
    setModal(true);
    BuildComponents();
    ConnectHandlers();
    // A transfer changes the window on every reply; 25 pictures a second are enough to follow it.
    m_paintThrottle = new platform::PaintThrottle(this, 40);
    if (DataModFtp)
        ReportFrom(*DataModFtp);
    // While the window waits on the device, the abort button, Escape and the close box leave
    // the wait (while the button is enabled); where the mode shows no abort, Quit does.
    platform::SetAbortButtons(this, {bbtAbort, bbtQuit});
    // A download's held-back view is shown while the next file still runs.
    m_viewTimer = new QTimer(this);
    // Single-shot: each download restarts the timer for one delayed view.
    m_viewTimer->setSingleShot(true);
    connect(m_viewTimer, &QTimer::timeout, this, [this] { ShowDownload(true); });
}

TfrmFtpTransfer::~TfrmFtpTransfer() = default;

void TfrmFtpTransfer::BuildComponents()
{
    auto* top = new QVBoxLayout(this);

    auto* station = new QHBoxLayout;
    lblStatName = label(this, "lblStatName");
    edStatName = Named(new QLineEdit(this), "edStatName");
    edStatName->setReadOnly(true);
    bbtSearch = button(this, "bbtSearch");
    station->addWidget(lblStatName);
    station->addWidget(edStatName, 1);
    station->addWidget(bbtSearch);
    top->addLayout(station);

    auto* conn = new QGridLayout;
    lblUser = label(this, "lblUser");
    edUser = Named(new QLineEdit(this), "edUser");
    lblPassw = label(this, "lblPassw");
    edPassw = Named(new QLineEdit(this), "edPassw");
    edPassw->setEchoMode(QLineEdit::Password);
    // Login name and password are limited to the length a station setting can hold.
    edUser->setMaxLength(MaxStationTextChars);
    edPassw->setMaxLength(MaxStationTextChars);
    lblIPAddr = label(this, "lblIPAddr");
    auto* addr = new QHBoxLayout;
    int i = 0;
    for (QLineEdit** ed : {&edAddr1, &edAddr2, &edAddr3, &edAddr4}) {
        *ed = new QLineEdit(this);
        (*ed)->setObjectName(QStringLiteral("edAddr%1").arg(++i));
        (*ed)->setMaxLength(3);
        (*ed)->setFixedWidth(44);
        (*ed)->setAlignment(Qt::AlignRight);
        // Only digits reach an octet edit, typed or pasted.
        (*ed)->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), *ed));
        (*ed)->installEventFilter(this);
        // textEdited fires only on the operator's edits, not on setText, so SetIpAddressEdits does
        // not call this back.
        connect(*ed, &QLineEdit::textEdited, this, [this] { ShowAddressLine(); });
        if (i > 1)
            addr->addWidget(new QLabel(QStringLiteral("."), this));
        addr->addWidget(*ed);
    }
    auto* octets = new platform::OctetEdits({edAddr1, edAddr2, edAddr3, edAddr4}, this);
    // The address line is also refreshed when OctetEdits reports that the edits are filled.
    octets->OnFilled = [this] { ShowAddressLine(); };
    addr->addStretch(1);
    bbtConnect = button(this, "bbtConnect");
    bbtQuit = button(this, "bbtQuit");
    conn->addWidget(lblIPAddr, 0, 0);
    conn->addLayout(addr, 0, 1);
    conn->addWidget(bbtConnect, 0, 2);
    conn->addWidget(lblUser, 1, 0);
    conn->addWidget(edUser, 1, 1);
    conn->addWidget(bbtQuit, 1, 2);
    conn->addWidget(lblPassw, 2, 0);
    conn->addWidget(edPassw, 2, 1);
    top->addLayout(conn);

    lbxFtp = Named(new QListWidget(this), "lbxFtp");
    // Extended selection lets log lines be selected together; typing into the list is blocked in
    // eventFilter.
    lbxFtp->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QPalette grey = lbxFtp->palette();
    grey.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    lbxFtp->setPalette(grey);
    lbxFtp->setMinimumHeight(90);
    lbxFtp->setUniformItemSizes(true);
    // The filter swallows typed keys here, so the log stays read-only to the keyboard.
    lbxFtp->installEventFilter(this);
    lbxFtp->setAccessibleName(QStringLiteral("FTP log"));
    top->addWidget(lbxFtp);

    pnlTransfer = Named(new QWidget(this), "pnlTransfer");
    auto* lower = new QVBoxLayout(pnlTransfer);
    lower->setContentsMargins(0, 0, 0, 0);
    pnlDateRange = Named(new QFrame(pnlTransfer), "pnlDateRange");
    pnlDateRange->setFrameShape(QFrame::StyledPanel);
    auto* dates = new QGridLayout(pnlDateRange);
    lblDateRange = label(pnlDateRange, "lblDateRange");
    lblFrom = label(pnlDateRange, "lblFrom");
    lblTo = label(pnlDateRange, "lblTo");
    dtpStart = picker(pnlDateRange, "dtpStart");
    dtpEnd = picker(pnlDateRange, "dtpEnd");
    lblLastBackup = label(pnlDateRange, "lblLastBackup");
    lblToday = label(pnlDateRange, "lblToday");
    for (QWidget* w : {static_cast<QWidget*>(dtpStart), static_cast<QWidget*>(dtpEnd)})
        w->installEventFilter(this);
    dates->addWidget(lblDateRange, 0, 0, 1, 3);
    dates->addWidget(lblFrom, 1, 0);
    dates->addWidget(dtpStart, 1, 1);
    dates->addWidget(lblLastBackup, 1, 2);
    dates->addWidget(lblTo, 2, 0);
    dates->addWidget(dtpEnd, 2, 1);
    dates->addWidget(lblToday, 2, 2);
    dates->setColumnStretch(2, 1);
    lower->addWidget(pnlDateRange);

    lblLoading = label(pnlTransfer, "lblLoading");
    lower->addWidget(lblLoading);
    lbxDir = Named(new QListWidget(pnlTransfer), "lbxDir");
    // Multi selection: each click toggles one file, while typing is handled in eventFilter.
    lbxDir->setSelectionMode(QAbstractItemView::MultiSelection);
    QPalette cream = lbxDir->palette();
    cream.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
    lbxDir->setPalette(cream);
    // Entries are sorted by their text, whatever order the transfer adds them in.
    lbxDir->setSortingEnabled(true);
    // One line per entry: a month of entries is not measured anew on every change.
    lbxDir->setUniformItemSizes(true);
    lbxDir->setItemDelegate(new platform::UniformRowDelegate(lbxDir));
    lbxDir->setMinimumSize(520, 200);
    lbxDir->installEventFilter(this);
    lbxDir->setAccessibleName(QStringLiteral("Files"));
    lower->addWidget(lbxDir, 1);

    auto* progress = new QHBoxLayout;
    pgbCopy = Named(new QProgressBar(pnlTransfer), "pgbCopy");
    pgbCopy->setRange(0, 100);
    pgbCopy->setTextVisible(false);
    // Both change with every file: their texts must not lay the window out again each time.
    lblPercent = Named(new platform::SteadyLabel(pnlTransfer), "lblPercent");
    lblPercent->setMinimumWidth(50);
    progress->addWidget(pgbCopy, 1);
    progress->addWidget(lblPercent);
    lower->addLayout(progress);
    lblLoadFile = Named(new platform::SteadyLabel(pnlTransfer), "lblLoadFile");
    lower->addWidget(lblLoadFile);
    lblAfterRange = label(pnlTransfer, "lblAfterRange");
    lblAfterRange->setWordWrap(true);
    lblAfterRange->hide();
    lower->addWidget(lblAfterRange);
    cbxOverwrite = Named(new QCheckBox(pnlTransfer), "cbxOverwrite");
    cbxCopyWww = Named(new QCheckBox(pnlTransfer), "cbxCopyWww");
    lower->addWidget(cbxOverwrite);
    lower->addWidget(cbxCopyWww);

    auto* buttons = new QHBoxLayout;
    bbtExit = button(pnlTransfer, "bbtExit");
    bbtAbort = button(pnlTransfer, "bbtAbort");
    bbtDownLoad = button(pnlTransfer, "bbtDownLoad");
    bbtUpLoad = button(pnlTransfer, "bbtUpLoad");
    buttons->addWidget(bbtDownLoad);
    buttons->addWidget(bbtUpLoad);
    buttons->addStretch(1);
    buttons->addWidget(bbtAbort);
    buttons->addWidget(bbtExit);
    lower->addLayout(buttons);
    top->addWidget(pnlTransfer, 1);

    // Enter presses the focused button; in the edits it connects.
    bbtConnect->setDefault(true);
    // The filter drops auto-repeated key presses on these buttons.
    for (QPushButton* b : {bbtSearch, bbtConnect, bbtQuit, bbtExit, bbtAbort, bbtDownLoad, bbtUpLoad})
        b->installEventFilter(this);
}

void TfrmFtpTransfer::ConnectHandlers()
{
    using platform::Guard;
    connect(bbtConnect, &QPushButton::clicked, this, Guard([this] {
                // The handler is copied before the call and skipped while it is null, that is
                // before any mode has been applied.
                if (const Handler handler = m_connectHandler)
                    (this->*handler)();
            }));
    connect(bbtQuit, &QPushButton::clicked, this, Guard([this] { bbtQuitClick(); }));
    connect(bbtExit, &QPushButton::clicked, this, Guard([this] { bbtQuitClick(); }));
    connect(bbtAbort, &QPushButton::clicked, this, Guard([this] { bbtAbortClick(); }));
    connect(bbtDownLoad, &QPushButton::clicked, this, Guard([this] { bbtDownLoadDataClick(); }));
    connect(bbtUpLoad, &QPushButton::clicked, this, Guard([this] { bbtUpLoadSysClick(); }));
    connect(bbtSearch, &QPushButton::clicked, this, Guard([this] { bbtSearchClick(); }));
    connect(cbxCopyWww, &QCheckBox::clicked, this, Guard([this] { cbxCopyWwwClick(); }));
    for (QDateTimeEdit* p : {dtpStart, dtpEnd})
        connect(p, &QDateTimeEdit::dateChanged, this, Guard([this] {
                    // m_settingDates is true while the program sets the dates itself, so only the
                    // operator's changes start a new scan.
                    if (!m_settingDates)
                        dtpCloseUp();
                }));
    for (QLineEdit* ed : {edUser, edPassw})
        connect(ed, &QLineEdit::textEdited, this, [this, ed](const QString& t) {
            // Rewritten only when the text holds lowercase letters. Because setText does not emit
            // textEdited, this does not loop.
            if (t != t.toUpper())
                SetUpperCaseText(ed, t);
        });
}

void TfrmFtpTransfer::SetUpperCaseText(QLineEdit* ed, const QString& text)
{
    // setText moves the cursor to the end, so the typing position is saved and put back.
    const int cursor = ed->cursorPosition();
    ed->setText(text.toUpper());
    ed->setCursorPosition(cursor);
}

// ---------------------------------------------------------------------------------------
// Showing and closing

void TfrmFtpTransfer::showEvent(QShowEvent* e)
{
    // Set when first needed: each font looked up costs the program's start a millisecond.
    if (!m_fontsSet) {
        m_fontsSet = true;
        QFont bold = edStatName->font();
        bold.setBold(true);
        edStatName->setFont(bold);
        QFont small = lbxFtp->font();
        small.setPointSize(7);
        lbxFtp->setFont(small);
        QFont mono(QStringLiteral("Courier New"));
        mono.setStyleHint(QFont::Monospace);
        lbxDir->setFont(mono);
    }
    QDialog::showEvent(e);
    if (!e->spontaneous())
        platform::Guarded([this] { FormShow(); });
}

void TfrmFtpTransfer::FormShow()
{
    SetUpperCaseText(edUser, CurrentStation.LoginName);
    SetUpperCaseText(edPassw, CurrentStation.LoginPass);
    edStatName->setText(CurrentStation.StationName);
    // The stored address becomes its canonical dotted form, or stays as it was when it is not a
    // dotted address.
    CurrentStation.IPAddress = SetIpAddressEdits(CurrentStation.IPAddress);
    // The FTP log is shown only in the service mode; LogFtpLine checks this visibility.
    lbxFtp->setVisible(ServiceMode);
    lblPercent->clear();
    lblAfterRange->hide();
    bbtConnect->setEnabled(true);
    ShowAddressLine();
    bbtDownLoad->setEnabled(false);
    bbtUpLoad->setEnabled(false);
    bbtAbort->setEnabled(false);
    lbxFtp->clear();
    lbxDir->clear();
    pgbCopy->setValue(0);
    // 2 stays the result until a transfer sets another; done returns it whatever code it was
    // given.
    TransferResult = 2;
    m_settingDates = true;
    SetStartDateTime(DateOf(CurrentStation.LastUpdate));
    // The end date is today at 23:59 by the station's calendar.
    SetEndDateTime(StationToday() + EncodeTime(23, 59, 0, 0));
    m_settingDates = false;
    lblLastBackup->show();
    lblToday->show();

    // Tested in this order: the first flag set decides.
    const ModeLayout logMode{&TfrmFtpTransfer::ConnectOnlyClick, {bbtQuit}, {bbtExit}, false};
    const ModeLayout uploadMode{&TfrmFtpTransfer::UploadConnectClick,
                                {bbtUpLoad, bbtExit},
                                {bbtDownLoad, cbxOverwrite, cbxCopyWww, pnlDateRange, bbtQuit},
                                true};
    const ModeLayout downloadMode{&TfrmFtpTransfer::DownloadConnectClick,
                                  {bbtDownLoad, cbxOverwrite, cbxCopyWww, pnlDateRange, bbtExit},
                                  {bbtUpLoad, bbtQuit},
                                  true};
    const ModeLayout identifyMode{&TfrmFtpTransfer::bbtConnectClick, {bbtQuit}, {bbtExit}, false};
    if (LogDownloadMode)
        ApplyMode(logMode);
    else if (SysUpdateMode)
        ApplyMode(uploadMode);
    else if (DownloadMode)
        ApplyMode(downloadMode);
    else
        ApplyMode(identifyMode);
}

void TfrmFtpTransfer::ApplyMode(const ModeLayout& mode)
{
    // bbtConnect's click now runs this mode's handler.
    m_connectHandler = mode.connect;
    for (QWidget* w : mode.shown)
        w->show();
    for (QWidget* w : mode.hidden)
        w->hide();
    pnlTransfer->setVisible(mode.transferPart);
    // The window is resized to its new content, since the mode shows or hides whole parts.
    adjustSize();
}

void TfrmFtpTransfer::FormClose()
{
    // Every close clears the mode flags, so a show without any flag set falls back to
    // identification.
    SysUpdateMode = false;
    DownloadMode = false;
    LogDownloadMode = false;
}

void TfrmFtpTransfer::done(int)
{
    // FormClose runs under Guarded, so an exception in it cannot keep QDialog::done from closing
    // the window.
    platform::Guarded([this] { FormClose(); });
    QDialog::done(TransferResult);
}

bool TfrmFtpTransfer::eventFilter(QObject* watched, QEvent* event)
{
    const bool isPicker = watched == dtpStart || watched == dtpEnd;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys of the window still work; typing into the lists and pickers does not. A held
        // Enter presses a button once.
        if (platform::IsWindowKey(key))
            return false;
        // Auto-repeat presses on a button are swallowed, so a held key presses it only once.
        if (key->isAutoRepeat() && qobject_cast<QPushButton*>(watched))
            return true;
        if (watched == lbxFtp || isPicker)
            return true;
        if (watched == lbxDir) {
            // Select-all is the only key the file list takes, and it acts only when not all
            // entries are already selected. Every other key is swallowed.
            if (key->matches(QKeySequence::SelectAll) && int(lbxDir->selectedItems().size()) < lbxDir->count())
                lbxDir->selectAll();
            return true;
        }
    }
    // The mouse wheel over a picker is ignored, so scrolling past it cannot change a date.
    if (isPicker && event->type() == QEvent::Wheel)
        return true;
    if (event->type() == QEvent::FocusOut) {
        // Focus-out of an octet edit calls edAddrExit. Its result is not used, and the event goes
        // on to the edit.
        for (QLineEdit* ed : {edAddr1, edAddr2, edAddr3, edAddr4})
            if (watched == ed)
                edAddrExit(ed);
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Address fields

QString TfrmFtpTransfer::SetIpAddressEdits(const QString& address)
{
    // A dotted address goes into the edits in its canonical form; any other text (a host
    // name, an IPv6 literal) stays stored as it is until the operator types an address.
    uint32_t a = 0;
    const bool dotted = platform::ParseDottedIPv4(address, &a);
    int shift = 24;
    for (QLineEdit* ed : {edAddr1, edAddr2, edAddr3, edAddr4}) {
        ed->setText(dotted ? QString::number((a >> shift) & 0xFF) : QString());
        shift -= 8;
    }
    // A dotted address comes back rebuilt from the edits; any other text comes back unchanged.
    return dotted ? OctetAddress() : address;
}

QString TfrmFtpTransfer::TypedAddress()
{
    const QString typed = OctetAddress();
    const QString address = platform::CanonicalIPv4(typed);
    if (address.isEmpty()) {
        // "..." is what four empty edits give. In that case the message names the stored address
        // instead.
        const QString shown = typed == QStringLiteral("...") ? CurrentStation.IPAddress : typed;
        platform::MessageDlg(MsgNotIPv4Address.arg(shown), platform::MsgDlgType::Error, platform::mbOK);
        // address is empty here, so the caller gets an empty string and must not connect.
        return address;
    }
    // Said before any connect: a connect there fails in ways that name no cause.
    if (!IsDeviceAddress(address)) {
        lblLoadFile->setText(MsgNotDeviceAddress.arg(address));
        platform::MessageDlg(MsgNotDeviceAddress.arg(address), platform::MsgDlgType::Error, platform::mbOK);
        return QString();
    }
    SetIpAddressEdits(address);
    return address;
}

QString TfrmFtpTransfer::OctetAddress() const
{
    // Empty edits still give their dots. Example: only the first edit filled with 10 gives
    // "10...".
    return edAddr1->text() + u'.' + edAddr2->text() + u'.' + edAddr3->text() + u'.' + edAddr4->text();
}

bool TfrmFtpTransfer::edAddrExit(QLineEdit* ed)
{
    // The focus goes where the operator puts it; Connect says what is missing.
    return IsByteString(ed->text());
}

void TfrmFtpTransfer::ShowAddressLine()
{
    if (!bbtConnect->isEnabled())
        return;  // connected: the line tells of the transfer
    const QString typed = OctetAddress();
    const QString canonical = platform::CanonicalIPv4(typed);
    QString line;
    if (typed == QStringLiteral("...")) {
        // Nothing typed: a stored address that is no dotted one (a host name) is said.
        if (!CurrentStation.IPAddress.isEmpty() && !platform::ParseDottedIPv4(CurrentStation.IPAddress))
            line = MsgNotIPv4Address.arg(CurrentStation.IPAddress);
    } else if (canonical.isEmpty()) {
        bool outOfRange = false;
        for (const QLineEdit* ed : {edAddr1, edAddr2, edAddr3, edAddr4})
            outOfRange |= !ed->text().isEmpty() && !IsByteString(ed->text());
        if (outOfRange)
            line = MsgNotIPv4Address.arg(typed);
    } else if (!IsDeviceAddress(canonical)) {
        line = MsgNotDeviceAddress.arg(canonical);
    }
    // An empty line clears an earlier message.
    lblLoadFile->setText(line);
}

// ---------------------------------------------------------------------------------------
// Date range, log list, search

TDateTime TfrmFtpTransfer::StartDateTime() const
{
    return FromQDateTime(dtpStart->dateTime());
}

TDateTime TfrmFtpTransfer::EndDateTime() const
{
    return FromQDateTime(dtpEnd->dateTime());
}

void TfrmFtpTransfer::SetStartDateTime(TDateTime value)
{
    dtpStart->setDateTime(ToQDateTime(value));
}

void TfrmFtpTransfer::SetEndDateTime(TDateTime value)
{
    dtpEnd->setDateTime(ToQDateTime(value));
}

void TfrmFtpTransfer::dtpCloseUp()
{
    m_settingDates = true;
    const TDateTime today = StationToday();
    // An end date other than today is moved to 23:59 of that day, while an end date of today keeps
    // the time it has. Example: picking the day before today at 00:00 gives that day at 23:59.
    if (DateOf(EndDateTime()) != today)
        SetEndDateTime(DateOf(EndDateTime()) + EncodeTime(23, 59, 0, 0));
    m_settingDates = false;
    // "Last backup" is shown only when the start is the station's last update date, and "Today"
    // only when the end is today.
    lblLastBackup->setVisible(DateOf(StartDateTime()) == DateOf(CurrentStation.LastUpdate));
    lblToday->setVisible(DateOf(EndDateTime()) == today);
    // The pickers stay disabled during the scan, so no date change can start another one.
    dtpStart->setEnabled(false);
    dtpEnd->setEnabled(false);
    ScanRemoteFiles();
    dtpStart->setEnabled(true);
    dtpEnd->setEnabled(true);
}

void TfrmFtpTransfer::cbxCopyWwwClick()
{
    // Each click of the checkbox rescans with the new setting.
    ScanRemoteFiles();
}

void TfrmFtpTransfer::LogFtpLine(const QString& line)
{
    // Only the service mode shows the log. A line in the hidden list is never seen, and each
    // costs a download some of its time per file, more with a screen reader listening.
    if (!isVisible() || lbxFtp->isHidden())
        return;
    lbxFtp->addItem(line);
    // The list is scrolled so the newest line stays in view.
    if (lbxFtp->isVisible())
        lbxFtp->scrollToBottom();
}

void TfrmFtpTransfer::SetFtpProgressLine(const QString& line)
{
    // Replaces the last log line in place, for progress that repeats. With an empty or hidden log
    // it does nothing.
    if (!isVisible() || lbxFtp->isHidden() || lbxFtp->count() == 0)
        return;
    lbxFtp->item(lbxFtp->count() - 1)->setText(line);
}

void TfrmFtpTransfer::ReportFrom(TDataModFtp& model)
{
    // The module may outlive this window.
    const QPointer<TfrmFtpTransfer> w(this);
    // Each callback holds a guarded pointer, and once the window is gone the calls do nothing.
    model.OnLogLine = [w](const QString& line) {
        if (w)
            w->LogFtpLine(line);
    };
    model.OnProgressLine = [w](const QString& line) {
        if (w)
            w->SetFtpProgressLine(line);
    };
    // The module learns that failures are shown only while this window exists and is visible.
    model.ShowsFailures = [w] { return w && w->isVisible(); };
}

void TfrmFtpTransfer::bbtSearchClick()
{
    // Only a result of 1 from the connect window means a device was taken into CurrentStation. Its
    // name and address are then shown.
    if (!frmConnect || frmConnect->exec() != 1)
        return;
    edStatName->setText(CurrentStation.StationName);
    SetIpAddressEdits(CurrentStation.IPAddress);
}

void TfrmFtpTransfer::bbtQuitClick()
{
    // Also the identification's questions to the device end here.
    if (DataModUDP)
        DataModUDP->AbortQuery();
    if (DataModFtp)
        DataModFtp->FtpLogout(false);
    // close() goes through done, which clears the mode flags and returns TransferResult.
    close();
}

void TfrmFtpTransfer::bbtAbortClick()
{
    if (!DataModFtp)
        return;
    // The running transfer is stopped and the session logged out, while the window stays open.
    DataModFtp->FtpAbort();
    DataModFtp->FtpLogout(false);
}
