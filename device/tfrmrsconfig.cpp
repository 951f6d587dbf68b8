/*
 * Carries the configuration dialog from construction to closing: it builds the widgets and the
 * request objects, wires each control to its handler, and filters keys and checks the text typed
 * into marked edits. Values flow through the key table: ApplyValue puts a value from the device
 * into the control its entry names, and ControlValue gives that control's value back as it is
 * written. FormShow runs once per showing: it scans the ports, chooses one and puts the window
 * back on the port panel. FormClose stops the clock, ends any waiting request and closes the port
 * unless a write is still running. Modified is set by the change handlers and cleared by FormShow.
 * It decides whether leaving the window asks first.
 */
#include "device/tfrmrsconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>

#include "data/numbertext.h"
#include "data/runtimetexts.h"
#include "device/programstate.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/eventwait.h"
#include "platform/gui/exceptionguard.h"
#include "platform/gui/pressgate.h"
#include "platform/core/pczone.h"
#include "platform/gui/tradiogroup.h"

using namespace rsconfig;

TfrmRSConfig* frmRSConfig = nullptr;

namespace {

void enableAll(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

// Index of a combo box or radio group; a value without an item takes the default.
int checkedIndex(int index, int count, int defaultIndex)
{
    // The default itself is not checked against count. Example: index 5 with 3 items and default 0
    // gives 0; index -1 also gives 0.
    return index >= 0 && index < count ? index : defaultIndex;
}

// Marks edits by what their key filter and exit check are.
const char* const FilterProperty = "rsconfigFilter";
// Stored on an edit as an int property. An edit that was never marked reads 0 from the empty
// property, which is NoFilter, so every key passes for it.
enum Filter { NoFilter, IntegerFilter, IpAddressFilter, TimeFilter };

}  // namespace

TfrmRSConfig::TfrmRSConfig(QWidget* owner) : QDialog(owner)
{
    // The widgets must exist before the protocol objects, the handlers and the resets that use
    // them.
    BuildComponents();
    CreateProtocolComponents();

    // Each tick writes the current date and time into the date and time edits.
    TimeTimer = new QTimer(this);
    TimeTimer->setObjectName("TimeTimer");
    TimeTimer->setInterval(1000);

    // Every edit starts empty; the dial-up panels show the analog one.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (e->objectName().startsWith("ed"))
            e->clear();

    // FormShow and FormClose reset this gate each time.
    m_finishGate = new PressGate(bbtContinue);
    // Runs before ConnectHandlers, so the resets cannot reach edChanged and mark the window
    // modified.
    ResetControls();
    ConnectHandlers();
    ConnectOperatorChanges();
    TimeTimer->start();
    platform::SetAbortButton(this, bbtExit);
}

TfrmRSConfig::~TfrmRSConfig()
{
    // Clears the global only when it still names this window, so a newer window's pointer is kept.
    if (frmRSConfig == this)
        frmRSConfig = nullptr;
}

void TfrmRSConfig::ConnectHandlers()
{
    using platform::Guard;
    connect(TimeTimer, &QTimer::timeout, this, Guard([this] { TimeTimerTimer(); }));
    connect(bbtContinue, &QPushButton::clicked, this, Guard([this] { bbtContinueClick(); }));
    connect(bbtExit, &QPushButton::clicked, this, Guard([this] { bbtExitClick(); }));
    connect(bbtTest, &QPushButton::clicked, this, Guard([this] { bbtTestClick(); }));
    connect(bbtSetTime, &QPushButton::clicked, this, Guard([this] { bbtSetTimeClick(); }));
    connect(bbtSelTimezone, &QPushButton::clicked, this, Guard([this] { bbtSelTimezoneClick(); }));
    // Combo boxes react to the operator only, as their change events did.
    connect(cbxPorts, &QComboBox::activated, this, Guard([this] { cbxPortsChange(); }));
    // activated is emitted only for the operator's choice, so setCurrentIndex in ApplyValue does
    // not mark the window modified.
    connect(cbxDHCP, &QComboBox::activated, this, Guard([this] { cbxDHCPChange(); }));
    connect(cbxModem, &QComboBox::activated, this, Guard([this] { cbxModemChange(); }));
    connect(cbxWahlArt, &QComboBox::activated, this, Guard([this] { cbxWahlArtChange(); }));
    connect(cbxUpdtDo, &QComboBox::activated, this, Guard([this] { cbxUpdtDoChange(); }));
    connect(cbxWahl, &QComboBox::activated, this, Guard([this] { edChanged(); }));
    connect(rgpLanguage, &TRadioGroup::clicked, this, Guard([this] { edChanged(); }));
    // dateChanged and timeChanged also fire for changes made in code; TimeTimerTimer blocks them,
    // so only other changes stop the clock.
    connect(dtpDate, &QDateEdit::dateChanged, this, Guard([this] { dtpDateTimeChange(); }));
    connect(dtpTime, &QTimeEdit::timeChanged, this, Guard([this] { dtpDateTimeChange(); }));
    // The two handlers write each other's control. The edit sets the bar, the bar rewrites the
    // edit, and the repeated edit handler returns at its equality check.
    connect(edContrast, &QLineEdit::textChanged, this, Guard([this] { edContrastChange(); }));
    connect(tbContrast, &QSlider::valueChanged, this, Guard([this] { tbContrastChange(); }));

    // Edits whose changes mark the window modified; an edit's change event also ran for
    // changes made in code.
    for (QLineEdit* e :
         {edStationsnr, edRegionsnr, edChecksum, edServer,    edPath,     edUser,    edPassword, edIPAddress,
          edSubnet,     edGateway,   edDNS1,     edDNS2,      edAmt,      edTelProv, edUserProv, edPassProv,
          edWahlZt1,    edWahlZt2,   edWahlZt3,  edWebUser,   edWebPassw, edUser0,   edPassw0,   edTimeServ1,
          edTimeServ2,  edUpdtHost,  edUpdtUser, edUpdtPassw, edUpdtDir})
        connect(e, &QLineEdit::textChanged, this, Guard([this] { edChanged(); }));

    // The property tells eventFilter which key check and which exit check apply; the dialog itself
    // is the filter of each marked edit.
    auto filter = [this](QLineEdit* e, Filter f) {
        e->setProperty(FilterProperty, int(f));
        e->installEventFilter(this);
    };
    for (QLineEdit* e : {edRegionsnr, edStationsnr, edChecksum, edContrast})
        filter(e, IntegerFilter);
    for (QLineEdit* e : {edIPAddress, edSubnet, edGateway, edDNS1, edDNS2})
        filter(e, IpAddressFilter);
    filter(edWahlZt1, TimeFilter);
}

// ---------------------------------------------------------------------------------------
// Showing and closing

void TfrmRSConfig::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example when the window is restored. So
    // FormShow runs only for a showing started by code.
    if (!e->spontaneous())
        platform::Guarded([this] { FormShow(); });
}

void TfrmRSConfig::done(int r)
{
    // Counted before FormClose, so a wait that pumps events sees the window end.
    ++m_closings;
    platform::Guarded([this] { FormClose(); });
    QDialog::done(r);
}

// A spontaneous close comes from the window system's close box.
void TfrmRSConfig::closeEvent(QCloseEvent* e)
{
    // The window's close box asks as the exit button does; closing from code does not.
    if (e->spontaneous() && Modified && !DiscardConfirmed()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmRSConfig::keyPressEvent(QKeyEvent* e)
{
    // QDialog would reject on Escape without the modified check; Escape goes through the exit
    // button instead.
    if (e->key() == Qt::Key_Escape) {
        platform::Guarded([this] { bbtExitClick(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmRSConfig::bbtExitClick()
{
    // Ended inside its showing, a modal window would wait for an end that came before it.
    if (m_showing) {
        // FormShow reads this flag at its end and queues done(2) then.
        m_leftWhileShowing = true;
        return;
    }
    // Leaving during the read discards nothing of the operator's.
    if (Modified && !m_reading && !DiscardConfirmed())
        return;
    done(2);
}

// ---------------------------------------------------------------------------------------
// Enable rules

void TfrmRSConfig::cbxDHCPChange()
{
    // Index 1 disables the static address fields; every other index enables them.
    enableAll({lblIPAddress, lblSubnet, lblGateway, lblDNS1, lblDNS2, edIPAddress, edSubnet, edGateway, edDNS1, edDNS2},
              cbxDHCP->currentIndex() != 1);  // off, or not known
    Modified = true;
}

void TfrmRSConfig::cbxModemChange()
{
    // Index 0 disables every dial-up field of both panels.
    enableAll({lblProtokoll, lblEigNr, cbxProtokoll, edEigNr, lblWahl, cbxWahl, lblAmt, edAmt, lblTelProv, lblUserProv,
               lblPassProv, edTelProv, edUserProv, edPassProv},
              cbxModem->currentIndex() != 0);
    Modified = true;
}

void TfrmRSConfig::cbxWahlArtChange()
{
    enableAll({lblWahlZt1, lblWahlZt2, lblWahlZt3, edWahlZt1, edWahlZt2, edWahlZt3}, cbxWahlArt->currentIndex() != 0);
    Modified = true;
}

void TfrmRSConfig::cbxUpdtDoChange()
{
    // Unlike the rules above, only index 0 enables the update fields.
    enableAll({lblUpdtHost, edUpdtHost, lblUpdtUser, edUpdtUser, lblUpdtPassw, edUpdtPassw, lblUpdtDir, edUpdtDir},
              cbxUpdtDo->currentIndex() == 0);
    Modified = true;
}

void TfrmRSConfig::edChanged()
{
    // Also reached by setText from code, because textChanged fires for every change.
    Modified = true;
}

// ---------------------------------------------------------------------------------------
// Contrast pair: the edit moves the bar, the bar writes the edit.

void TfrmRSConfig::edContrastChange()
{
    // Example: "250" is more than 199, so the edit becomes "199". That change re-enters this
    // handler, moves the bar to 199 and marks the window modified.
    const int v = StrToIntDef(edContrast->text(), -1);
    // This equality ends the re-entry caused by the bar's own write and by a clamp.
    if (v == tbContrast->value())
        return;
    if (v < 1)
        edContrast->setText("1");
    else if (v > 199)
        edContrast->setText("199");
    else
        tbContrast->setValue(v);
    Modified = true;
}

void TfrmRSConfig::tbContrastChange()
{
    // While the window is hidden the bar does not write the edit; ApplyValue keeps the two in step
    // itself.
    if (isVisible())
        edContrast->setText(QString::number(tbContrast->value()));
}

// ---------------------------------------------------------------------------------------
// Key filters and the checks on leaving an edit

bool TfrmRSConfig::eventFilter(QObject* watched, QEvent* event)
{
    auto* ed = qobject_cast<QLineEdit*>(watched);
    // Only line edits are filtered; all other watched objects go to QDialog.
    if (!ed)
        return QDialog::eventFilter(watched, event);
    const auto filter = Filter(ed->property(FilterProperty).toInt());
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without a character (arrows, Delete) and the dialog keys pass, as only
        // typed characters reached the key filters.
        if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape
            || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
        // Only the first character of the key's text is checked.
        const QChar c = text.at(0);
        const bool accepted = filter == IntegerFilter     ? IntegerKeyAccepted(c)
                              : filter == IpAddressFilter ? IpAddressKeyAccepted(c)
                              : filter == TimeFilter      ? TimeKeyAccepted(c)
                                                          : true;
        // Returning true swallows the key, so a refused character never reaches the edit.
        return !accepted;
    }
    // Skipped during an exit check: its message box takes the focus and would start another check.
    if (event->type() == QEvent::FocusOut && !m_inExitCheck && isVisible()) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that goes to another window or to a popup has not left the edit.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // Checked once the focus has moved, so that the edit can take it back.
        if (filter == IpAddressFilter || filter == TimeFilter)
            QMetaObject::invokeMethod(
                this,
                [this, ed = QPointer<QLineEdit>(ed), filter] {
                    // The edit may be gone, or the window closed, before the queued check runs.
                    if (!ed || !isVisible() || m_inExitCheck)
                        return;
                    platform::Guarded([&] {
                        if (filter == IpAddressFilter)
                            edIPAddressExit(ed);
                        else
                            edUhrzeitExit(ed);
                    });
                },
                Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

// Refuses a text: the message, then the text selected and the edit focused again (on its
// own page, when the operator left it by changing the page).
void refuse(QTabWidget* pages, QLineEdit* ed, const QString& message)
{
    // The refused text follows the message.
    platform::MessageDlg(message + ed->text(), platform::MsgDlgType::Error, platform::mbOK);
    // Switches to the tab page that contains the edit, so the edit can take the focus.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(ed))
            pages->setCurrentIndex(i);
    ed->selectAll();
    ed->setFocus(Qt::OtherFocusReason);
}

}  // namespace

bool TfrmRSConfig::edIPAddressExit(QLineEdit* ed)
{
    // An empty edit is always accepted.
    if (ed->text().isEmpty() || IsIpAddressText(ed->text()))
        return true;
    // Set around refuse, because the modal message causes a FocusOut on the edit.
    m_inExitCheck = true;
    refuse(PageControl, ed, MsgInvalidIpAddress);
    m_inExitCheck = false;
    return false;
}

bool TfrmRSConfig::edUhrzeitExit(QLineEdit* ed)
{
    if (ed->text().isEmpty() || IsTimeText(ed->text()))
        return true;
    m_inExitCheck = true;
    refuse(PageControl, ed, MsgInvalidTime);
    m_inExitCheck = false;
    return false;
}

// ---------------------------------------------------------------------------------------
// Clock and time zone

void TfrmRSConfig::TimeTimerTimer()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(platform::CurrentUnixMs());
    // Blocked so that the clock's own updates do not stop the clock through dtpDateTimeChange.
    const QSignalBlocker blockDate(dtpDate);
    const QSignalBlocker blockTime(dtpTime);
    dtpDate->setDate(now.date());
    dtpTime->setTime(now.time());
}

void TfrmRSConfig::dtpDateTimeChange()
{
    // Keeps the operator's date and time in the edits; FormShow starts the clock again.
    TimeTimer->stop();
}

void TfrmRSConfig::ShowZoneOfOffset()
{
    // edTimezone holds seconds east of UTC; ZoneText takes the negated bias. Example: "3600" is
    // asked as -3600. With no zone text the shown name is left unchanged.
    if (const auto text = ProgramState().ZoneText(-StrToIntDef(edTimezone->text(), 0))) {
        edTimezoneStr->setText(*text);
        edTimezoneStr->setCursorPosition(0);
    }
}

void TfrmRSConfig::bbtSelTimezoneClick()
{
    int32_t bias = -StrToIntDef(edTimezone->text(), 0);
    bool daylight = StrToIntDef(edDaylight->text(), 0) != 0;
    if (!ProgramState().ChooseZone(bias, daylight))
        return;
    edTimezoneStr->setText(ProgramState().ZoneText(bias).value_or(QString()));
    edTimezoneStr->setCursorPosition(0);
    // Back to seconds east of UTC: a bias of -7200 is stored as "7200".
    edTimezone->setText(QString::number(-bias));
    edDaylight->setText(daylight ? "1" : "0");
    // The change is reported for the "time.offset" entry.
    if (const KeyEntry* k = FindKey(QStringLiteral("time.offset")))
        OperatorChanged(*k);
}

// ---------------------------------------------------------------------------------------
// Values of the key table

void TfrmRSConfig::ApplyValue(const KeyEntry& key, const QString& value)
{
    // An empty control name means no control. A control of another type fails its qobject_cast and
    // is left unchanged.
    QWidget* control = key.control[0] ? findChild<QWidget*>(QLatin1String(key.control)) : nullptr;
    switch (key.conversion) {
    case Conversion::Text:
        if (auto* e = qobject_cast<QLineEdit*>(control))
            e->setText(value);
        break;
    case Conversion::Index:
        if (auto* c = qobject_cast<QComboBox*>(control))
            c->setCurrentIndex(checkedIndex(IndexFromValue(value, key.defaultValue), c->count(), key.defaultValue));
        else if (auto* r = qobject_cast<TRadioGroup*>(control))
            r->SetItemIndex(checkedIndex(IndexFromValue(value, key.defaultValue), r->Count(), key.defaultValue));
        break;
    case Conversion::Protokoll:
        cbxProtokoll->setCurrentIndex(
            checkedIndex(ProtokollIndexFromValue(value), cbxProtokoll->count(), key.defaultValue));
        break;
    case Conversion::Contrast:
        tbContrast->setValue(ContrastFromValue(value));
        // The bar writes the edit only when it moves; keep the two in step.
        if (StrToIntDef(edContrast->text(), -1) != tbContrast->value())
            edContrast->setText(QString::number(tbContrast->value()));
        break;
    case Conversion::Led:
        // Turns off the third state, so the box shows only the read value.
        chbLight->setTristate(false);
        chbLight->setChecked(LedFromValue(value));
        break;
    case Conversion::ModemType:
        m_readPanel = PanelFromModemType(value);
        // With no modem the combo box is hidden and the not-installed label is shown. The combo
        // box is only ever enabled here.
        lblModemNotInstalled->setVisible(m_readPanel == ModemPanel::None);
        if (m_readPanel != ModemPanel::None)
            cbxModem->setEnabled(true);
        cbxModem->setVisible(m_readPanel != ModemPanel::None);
        pnlAnalog->setVisible(m_readPanel != ModemPanel::Isdn);
        pnlISDN->setVisible(m_readPanel == ModemPanel::Isdn);
        break;
    case Conversion::ZoneOffset:
        edTimezone->setText(value);
        // The device value is the offset alone, so summer time is reset to "0".
        edDaylight->setText("0");
        ShowZoneOfOffset();
        break;
    }
}

QString TfrmRSConfig::ControlValue(const KeyEntry& key) const
{
    QWidget* control = key.control[0] ? findChild<QWidget*>(QLatin1String(key.control)) : nullptr;
    switch (key.conversion) {
    case Conversion::Text:
    case Conversion::ZoneOffset:
        if (auto* e = qobject_cast<QLineEdit*>(control))
            return e->text();
        return QString();
    case Conversion::Index:
        if (auto* c = qobject_cast<QComboBox*>(control))
            return ValueFromIndex(c->currentIndex());
        if (auto* r = qobject_cast<TRadioGroup*>(control))
            return ValueFromIndex(r->ItemIndex());
        return QString();
    case Conversion::Protokoll: return ValueFromProtokollIndex(cbxProtokoll->currentIndex());
    case Conversion::Contrast: return QString::number(tbContrast->value());
    case Conversion::Led: return ValueFromLed(chbLight->isChecked());
    // The modem type is only read; its value is empty when written.
    case Conversion::ModemType: return QString();
    }
    return QString();
}

// ---------------------------------------------------------------------------------------
// Each showing starts on the port page.

void TfrmRSConfig::FormShow()
{
    // Cleared before m_showing is set, so only an exit during this showing is remembered.
    m_leftWhileShowing = false;
    const QScopedValueRollback showing(m_showing, true);
    // Scans ports 1..2 when ProjectToolRunning is set, otherwise ports 1..8.
    const int found = ScanPorts(ProjectToolRunning ? 2 : 8);
    cbxPorts->clear();
    int selected = -1;
    for (int i = 0; i < found; ++i) {
        cbxPorts->addItem("COM " + QString::number(PortList[i]));
        if (selected < 0 && PortList[i] == CurrentStation.PortNumber)
            selected = i;
    }
    // When the station's port was not found, the first port found becomes the station's port. When
    // no port was found, the index stays -1 and the port is left unchanged.
    if (selected < 0 && found > 0) {
        CurrentStation.PortNumber = PortList[0];
        selected = 0;
    }
    cbxPorts->setCurrentIndex(selected);

    gbxTimeServer->setVisible(ServiceMode);
    gbxSWChecksum->setVisible(ServiceMode);
    PageControl->setTabVisible(PageControl->indexOf(tabService), ServiceMode);

    ProgressBar->setValue(0);
    ProgressBar->setMaximum(ServiceMode ? 37 : 26);
    PrepareRequests();

    bbtContinue->setText(TxtContinue);
    m_finishGate->Reset();
    lblStatus->setText(TxtNotConnected);
    lblAction->clear();
    lblInfo->setText(TxtSelectPort);

    PageControl->hide();
    pnlCOM->show();

    // Cleared after the setup, whose changes also passed through the change handlers.
    Modified = false;
    TimeTimer->start();
    // Queued, so that done runs after the showing has finished and the modal loop is running.
    if (m_leftWhileShowing)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible())
                    done(2);
            },
            Qt::QueuedConnection);
}

void TfrmRSConfig::FormClose()
{
    TimeTimer->stop();
    m_finishGate->Reset();
    // A request still waiting would otherwise go on pumping events after the window has ended.
    EndWaitingRequest();
    if (!m_writing)  // else once the write has told what the device holds
        ClosePortOnExit();
    RestoreDefaultCursor();
}

void TfrmRSConfig::RestoreDefaultCursor()
{
    // Override cursors stack, and each restore removes one, so the loop empties the stack.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
