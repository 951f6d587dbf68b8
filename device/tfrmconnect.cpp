/*
 * The device search window: showing it broadcasts a search through DataModUDP, and every reply
 * that comes in is filed, sorted, into the hidden list lbxMsgs through OnSearchReply. One timer
 * then cycles three phases: collecting replies, evaluating them, and pausing before the next
 * search. Evaluation asks each listed device of the searched model for its region and station and
 * fills one grid row per device. The operator's choice is kept by device id across evaluations, so
 * rewritten rows do not move it. OK writes the chosen device's address into the current station,
 * and closing stops the timer and ends any waiting query.
 */
#include "device/tfrmconnect.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/numbertext.h"
#include "data/runtimetexts.h"
#include "data/stationsettings.h"
#include "device/programstate.h"
#include "device/tdatamodudp.h"
#include "device/ttagtimer.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/eventwait.h"
#include "platform/gui/exceptionguard.h"
#include "platform/core/inetaddr.h"
#include "platform/core/named.h"
#include "platform/gui/tstringgrid.h"

using platform::Guard;
using platform::Named;
using namespace searchreply;

TfrmConnect* frmConnect = nullptr;

namespace {
// Widths of the five grid columns: name, region, station, address and mask, in the column order
// that SetCells uses below.
const int ColumnWidths[5] = {103, 62, 58, 122, 104};
// The first evaluation comes 1000 ms after showing. Each evaluation is followed by a 2500 ms
// pause, and each later search by a 1500 ms collection.
constexpr int FirstEvaluationMs = 1000;
constexpr int PauseMs = 2500;
constexpr int CollectionMs = 1500;

}  // namespace

TfrmConnect::TfrmConnect(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmConnect"));
    lblNetFound = Named(new QLabel(this), "lblNetFound");
    lblScanning = Named(new QLabel(this), "lblScanning");
    lblNoNetwork = Named(new QLabel(this), "lblNoNetwork");
    lblNoNetwork->hide();
    sgrDevices = Named(new TStringGrid(5, this), "sgrDevices");
    for (int c = 0; c < 5; ++c)
        sgrDevices->setColumnWidth(c, ColumnWidths[c]);
    sgrDevices->horizontalHeader()->setStretchLastSection(true);
    sgrDevices->verticalHeader()->setDefaultSectionSize(22);
    sgrDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgrDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    sgrDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Grid rows are numbered from 1 here, and grid row r is table row r - 1 (see DeviceIdOf). A
    // count of 2 leaves one device row, empty until an evaluation fills it.
    sgrDevices->SetRowCount(2);
    lbxMsgs = Named(new QListWidget(this), "lbxMsgs");
    lbxMsgs->hide();
    bbtOK = Named(new QPushButton(this), "bbtOK");
    bbtQuit = Named(new QPushButton(this), "bbtQuit");
    bbtOK->setDefault(true);
    // The phase is not stored in the timer; lblScanning's visibility tells TimerTimer which phase
    // has just ended.
    Timer = new TTagTimer(this);
    Timer->setInterval(CollectionMs);

    // "Scanning..." comes and goes with the cycle: it keeps its place, and the notice of no
    // network has one of its own.
    QSizePolicy steady = lblScanning->sizePolicy();
    steady.setRetainSizeWhenHidden(true);
    lblScanning->setSizePolicy(steady);
    auto* head = new QHBoxLayout;
    head->addWidget(lblNetFound);
    head->addStretch(1);
    head->addWidget(lblScanning);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblNoNetwork);
    buttons->addStretch(1);
    buttons->addWidget(bbtOK);
    buttons->addWidget(bbtQuit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(head);
    main->addWidget(sgrDevices, 1);
    main->addLayout(buttons);
    resize(520, 260);

    // Cancel ends a running query as well; Escape and the close box act as Cancel.
    platform::SetAbortButton(this, bbtQuit);
    connect(Timer, &QTimer::timeout, this, Guard([this] { TimerTimer(); }));
    connect(bbtOK, &QPushButton::clicked, this, Guard([this] { bbtOKClick(); }));
    connect(bbtQuit, &QPushButton::clicked, this, Guard([this] { bbtQuitClick(); }));
    connect(sgrDevices, &QTableWidget::cellClicked, this, Guard([this] { sgrDevicesClick(); }));
    connect(sgrDevices, &QTableWidget::cellDoubleClicked, this, Guard([this] { sgrDevicesDblClick(); }));
    // Keys move the choice as a click does; an evaluation's own moves are no choice.
    connect(sgrDevices, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_evaluating && isVisible())
            NoteChoice();
    });
    if (DataModUDP)
        ReportFrom(*DataModUDP);
}

void TfrmConnect::ReportFrom(TDataModUDP& model)
{
    // The module may outlive this window.
    model.OnSearchReply = [w = QPointer<TfrmConnect>(this)](const QString& text) {
        // Once the window is destroyed, w is null and the reply is dropped.
        if (w)
            w->AddReply(text);
    };
}

void TfrmConnect::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show made by the program starts a new search. A spontaneous show from the window
    // system leaves the running cycle alone.
    if (!e->spontaneous())
        platform::Guarded([this] { FormShow(); });
}

void TfrmConnect::FormShow()
{
    bbtOK->setEnabled(false);
    lblScanning->show();
    lbxMsgs->clear();
    // The choice is reset on every show, so the first evaluation selects row 1.
    m_chosen = false;
    m_chosenId.clear();
    Search();
    // Earlier rows stay until an evaluation replaces them.
    Timer->setInterval(FirstEvaluationMs);
    Timer->start();
}

void TfrmConnect::TimerTimer()
{
    if (!lblScanning->isHidden()) {
        // A collection has run.
        lblScanning->hide();
        // Each device costs up to two queries of up to 1000 ms each. Because start() restarts the
        // timer, the pause is timed from the end of the evaluation.
        EvaluateReplies();
        Timer->setInterval(PauseMs);
        Timer->start();
    } else {
        // The pause is over.
        lblScanning->show();
        // Replies to the previous search are dropped, so the next evaluation lists only devices
        // that answered this one.
        lbxMsgs->clear();
        Search();
        Timer->setInterval(CollectionMs);
        Timer->start();
    }
}

void TfrmConnect::Search()
{
    // The no-network notice is shown when the broadcast reached no network at all.
    if (DataModUDP)
        lblNoNetwork->setVisible(!DataModUDP->SearchDevices());
}

void TfrmConnect::FormClose()
{
    Timer->stop();
    if (DataModUDP)
        DataModUDP->AbortQuery();
    // ResultValue is 1 after a device was taken and 2 after Quit. The search window in the
    // transfer dialog only acts on 1.
    QDialog::done(ResultValue);
}

void TfrmConnect::reject()
{
    // Escape and the close box end up here too, so the timer stops and a waiting query is ended.
    FormClose();
}

void TfrmConnect::AddReply(const QString& text)
{
    // Insertion keeps the list sorted case-insensitively, and an equal text goes after the ones
    // already there. Example: with "a" and "c" listed, "B" is inserted at 1.
    int at = 0;
    while (at < lbxMsgs->count() && QString::compare(lbxMsgs->item(at)->text(), text, Qt::CaseInsensitive) <= 0)
        ++at;
    lbxMsgs->insertItem(at, text);
}

void TfrmConnect::SplitReply(const QString& text)
{
    // ReplyFields is shared state: each split overwrites the fields of the previous one.
    Split(text, ReplyFields);
}

void TfrmConnect::EvaluateReplies()
{
    // A tick of the cycle inside a query's wait finds the evaluation running: one at a time.
    if (m_evaluating)
        return;
    // The rollback clears m_evaluating on every way out of the function, including an exception.
    const QScopedValueRollback evaluating(m_evaluating, true);
    int row = 1;
    // The list may be refilled while a query waits: its count is read at every step. A
    // closed window asks no more.
    for (int i = 0; i < lbxMsgs->count() && isVisible(); ++i) {
        SplitReply(lbxMsgs->item(i)->text());
        if (ReplyFields[FieldModel] != QLatin1String(SearchedModel))
            continue;
        const QString id = ReplyFields[FieldId];
        // Kept, queried, stored and opened in its canonical form ("010.0.0.1" is 10.0.0.1).
        const QString address = platform::CanonicalIPv4(ReplyFields[FieldAddress]);
        const QString mask = ReplyFields[FieldMask];
        // An address that is not dotted IPv4 has an empty canonical form, and such a reply gets no
        // row.
        if (address.isEmpty())
            continue;
        // The grid only grows here; rows left over from an earlier evaluation are trimmed after
        // the loop.
        if (sgrDevices->RowCount() < row + 1)
            sgrDevices->SetRowCount(row + 1);
        // Address and mask are written first, so the row shows them while its queries wait.
        sgrDevices->SetCells(3, row, address);
        sgrDevices->SetCells(4, row, mask);
        QString reply =
            DataModUDP ? DataModUDP->QueryDevice(address, id + QStringLiteral(" 6 STATION.REGION?")) : QString();
        sgrDevices->SetCells(1, row, QueryValue(reply, id));
        reply = DataModUDP ? DataModUDP->QueryDevice(address, id + QStringLiteral(" 6 STATION.STATION?")) : QString();
        sgrDevices->SetCells(2, row, QueryValue(reply, id));
        const QString name = ProgramState().StationName(sgrDevices->Cells(1, row), sgrDevices->Cells(2, row));
        // The name comes from the station settings that match this region and station. With no
        // match, the searched model's name is shown.
        sgrDevices->SetCells(0, row, name.isEmpty() ? QLatin1String(SearchedModel) : name);
        // The device id is kept in the row's first cell, and DeviceIdOf reads it back from there.
        sgrDevices->item(row - 1, 0)->setData(Qt::UserRole, id);
        // Called after every written row, so the selection follows the chosen device while rows
        // are being rewritten.
        KeepChoice();
        ++row;
    }
    // Surplus rows are trimmed only when at least one device row was written. Example: with 5 rows
    // and two devices, row ends at 3 and the count becomes 3; with no device, the earlier rows
    // stay.
    if (1 < row && row < sgrDevices->RowCount())
        sgrDevices->SetRowCount(row);
    // Any collected reply enables OK, even one from another model. Row 1 is selected unless the
    // operator has already chosen a device.
    if (lbxMsgs->count() > 0) {
        if (!m_chosen)
            sgrDevices->SetRow(1);
        bbtOK->setEnabled(true);
    }
    KeepChoice();
}

QString TfrmConnect::DeviceIdOf(int row) const
{
    // Grid row 0, or any row below 1, has no id.
    const QTableWidgetItem* item = row >= 1 ? sgrDevices->item(row - 1, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TfrmConnect::NoteChoice()
{
    // A row that lists no device is no choice.
    m_chosenId = sgrDevices->currentRow() >= 0 ? DeviceIdOf(sgrDevices->currentRow() + 1) : QString();
    m_chosen = !m_chosenId.isEmpty();
}

void TfrmConnect::KeepChoice()
{
    if (!m_chosen)
        return;
    // The device is looked up by id, not by row number, because it may sit on another row after
    // the list is refilled.
    for (int r = 1; r < sgrDevices->RowCount(); ++r)
        if (DeviceIdOf(r) == m_chosenId) {
            // The row is moved only when it differs, which avoids a needless change of the current
            // cell.
            if (sgrDevices->currentRow() != r - 1)
                sgrDevices->SetRow(r);
            return;
        }
    // The chosen device's row has gone: no other device takes its place.
    sgrDevices->clearSelection();
    sgrDevices->setCurrentIndex(QModelIndex());
}

int TfrmConnect::SelectedDeviceRow() const
{
    const int r = sgrDevices->currentRow() + 1;
    // The result is 0 when no row is current or the row's address cell is not a dotted IPv4
    // address, as in an empty row.
    return r >= 1 && platform::ParseDottedIPv4(sgrDevices->Cells(3, r)) ? r : 0;
}

void TfrmConnect::bbtOKClick()
{
    // Without a device nothing is taken: no station may lose its address to an empty row.
    const int r = SelectedDeviceRow();
    if (r == 0)
        return;
    TProgramState& stations = ProgramState();
    // -1 marks a cell that is not a number, for example after an unanswered query.
    const int region = StrToIntDef(sgrDevices->Cells(1, r), -1);
    const int station = StrToIntDef(sgrDevices->Cells(2, r), -1);
    if (region == -1 || station == -1) {
        // When region or station is unknown, the operator may go on. The station list is then
        // shown, and the device is taken for whichever station is current afterwards.
        if (platform::MessageDlg(MsgRegionStationUnknown, platform::MsgDlgType::Confirmation,
                                 platform::mbYes | platform::mbNo)
            != platform::mrYes) {
            bbtQuitClick();
            return;
        }
        stations.ShowStationList();
        TakeDevice(r);
        return;
    }
    stations.WriteStationRow(CurrentStation);  // the station current so far keeps its data
    // The question repeats until a station with this region and station exists, or until the
    // operator declines, which quits the window.
    while (!stations.FindStation(sgrDevices->Cells(1, r), sgrDevices->Cells(2, r))) {
        if (platform::MessageDlg(MsgNoStationForDevice, platform::MsgDlgType::Confirmation,
                                 platform::mbYes | platform::mbNo)
            != platform::mrYes) {
            bbtQuitClick();
            return;
        }
        stations.ShowStationList();
    }
    TakeDevice(r);
}

void TfrmConnect::TakeDevice(int r)
{
    const QString address = sgrDevices->Cells(3, r);
    TProgramState& stations = ProgramState();
    // If the current station's row cannot be read, nothing is stored and the window stays open.
    if (!stations.ReadStationRow(CurrentStation))
        return;
    CurrentStation.IPAddress = address;
    stations.WriteStationRow(CurrentStation);
    ResultValue = 1;
    close();
}

void TfrmConnect::bbtQuitClick()
{
    ResultValue = 2;
    close();
}

void TfrmConnect::sgrDevicesClick()
{
    NoteChoice();
    // OK is enabled even for an empty row; bbtOKClick then finds no device row and does nothing.
    bbtOK->setEnabled(true);
}

void TfrmConnect::sgrDevicesDblClick()
{
    bbtOKClick();
}

// Asks the device at address for its id ("0 1") and then for its region and station. It returns
// true only when both come back as numbers, and it leaves region and station unchanged otherwise.
bool TfrmConnect::QueryRegionStation(const QString& address, int& region, int& station)
{
    if (!DataModUDP)
        return false;
    // A query its caller left (the window's Quit) ends the questions.
    const auto left = [] { return DataModUDP->QueryState() == UdpQueryState::Aborted; };
    SplitReply(DataModUDP->QueryDevice(address, QStringLiteral("0 1")));
    // Without an id the station queries still go out; no reply can then match.
    const QString id = ReplyFields[FieldId];
    QString text = left() ? QString() : DataModUDP->QueryDevice(address, id + QStringLiteral(" 6 STATION.REGION?"));
    // A reply counts only when its first five characters equal the id. Any other text, including
    // an empty reply, gives -1.
    const QString regionText = text.left(5) == id ? QueryValue(text, id) : QStringLiteral("-1");
    text = left() ? QString() : DataModUDP->QueryDevice(address, id + QStringLiteral(" 6 STATION.STATION?"));
    const QString stationText = text.left(5) == id ? QueryValue(text, id) : QStringLiteral("-1");
    const int rg = StrToIntDef(regionText, -1);
    const int st = StrToIntDef(stationText, -1);
    if (rg == -1 || st == -1)
        return false;
    region = rg;
    station = st;
    return true;
}
