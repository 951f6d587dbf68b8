/*
 * Edits one station in a modal dialog: region and station numbers, name, time zone, and twelve
 * hour bounds for weekdays and Sundays. Validators limit what can be typed, and bbtOkClick checks
 * the fields, uniqueness and hour overlap through frmStation before it sets m_result to 1. done
 * ignores its argument and passes m_result, which FormShow resets to 2, so every close except a
 * passed OK reports 2. The zone button reads and writes the hidden bias and daylight fields
 * through frmTimezone. The language button changes CurrentStation at once.
 */
#include "app/windows/tfrmstatedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "data/runtimetexts.h"
#include "data/stationsettings.h"
#include "app/texts/tfrmselsprache.h"
#include "data/econverterror.h"
#include "app/windows/mainwindowstate.h"
#include "app/windows/tfrmstation.h"
#include "app/windows/tfrmtimezone.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/exceptionguard.h"

TfrmStatEdit* frmStatEdit = nullptr;

namespace {

// Typing stops at Max characters as a maximum length would, but a longer value that the
// station list puts there stays whole (a maximum length cuts it): the check at OK names it.
class LimitedValidator : public QValidator {
public:
    LimitedValidator(QLineEdit* ed, int max) : QValidator(ed), m_max(max)
    {
        // m_shown follows the length of the text after every change, including text set from code,
        // so TooLong can tell growth from editing.
        connect(ed, &QLineEdit::textChanged, this, [this](const QString& t) { m_shown = t.size(); });
    }

protected:
    // The input is refused only when it exceeds the maximum and also grows past what is shown.
    // With a maximum of 3 and "1234" set from code, replacing a digit is accepted, but typing a
    // fifth is refused. A maximum of 0 sets no limit.
    bool TooLong(const QString& input) const { return m_max > 0 && input.size() > m_max && input.size() > m_shown; }

private:
    int m_max;
    qsizetype m_shown = 0;
};

// Refuses any input (typed or pasted) that holds a character the key filter would drop.
class DigitsValidator : public LimitedValidator {
public:
    using LimitedValidator::LimitedValidator;
    State validate(QString& input, int&) const override
    {
        if (TooLong(input))
            return Invalid;
        for (QChar c : input) {
            QChar k = c;
            // The check runs each character through edNumKeyPress, so typing and pasting accept
            // the same characters: digits and code 8.
            TfrmStatEdit::edNumKeyPress(k);
            if (k.isNull())
                return Invalid;
        }
        return Acceptable;
    }
};

// A name is one line of printable text: control characters (a pasted line end, a tab) go.
QString withoutControls(QString t)
{
    t.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return t;
}

class NameValidator : public LimitedValidator {
public:
    using LimitedValidator::LimitedValidator;
    State validate(QString& input, int& pos) const override
    {
        // The cursor moves left by the number of control characters removed before it. For "a\tb"
        // with the cursor at 3, the cursor moves to 2, after "ab".
        pos -= int(input.left(pos).size() - withoutControls(input.left(pos)).size());
        // The validator strips control characters instead of refusing the text, so a pasted name
        // survives without its line end.
        input = withoutControls(input);
        return TooLong(input) ? Invalid : Acceptable;
    }
};

bool isNumberField(const QString& t)
{
    // Accepts one to three ASCII digits only: "007" passes, while "", "1000" and "12a" fail.
    if (t.isEmpty() || t.size() > 3)
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QLineEdit* numberEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    // A maximum length of 0 sets no length limit, and the hour fields are created that way.
    ed->setValidator(new DigitsValidator(ed, maxLength));
    return ed;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

TfrmStatEdit::TfrmStatEdit(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmStatEdit"));
    edRegNum = numberEdit(this, "edRegNum", 3);
    edStatNum = numberEdit(this, "edStatNum", 3);
    edAktName = new QLineEdit(this);
    edAktName->setObjectName(QStringLiteral("edAktName"));
    edAktName->setValidator(new NameValidator(edAktName, MaxStationTextChars));
    bbtTimezone = new QPushButton(this);
    bbtTimezone->setObjectName(QStringLiteral("bbtTimezone"));
    edTimezoneStr = new QLineEdit(this);
    edTimezoneStr->setObjectName(QStringLiteral("edTimezoneStr"));
    edTimezoneStr->setReadOnly(true);
    int zoneWidth = 0;
    for (const QString& z : TfrmTimezone::ZoneEntries())
        zoneWidth = std::max(zoneWidth, edTimezoneStr->fontMetrics().horizontalAdvance(z));
    // The zone field is wide enough for the widest entry of ZoneEntries, plus 16 pixels.
    edTimezoneStr->setMinimumWidth(zoneWidth + 16);
    // Show a zone text from its start, not scrolled to its end.
    connect(edTimezoneStr, &QLineEdit::textChanged, edTimezoneStr, [this] { edTimezoneStr->setCursorPosition(0); });
    edTimezone = new QLineEdit(this);
    edTimezone->setObjectName(QStringLiteral("edTimezone"));
    edTimezone->setReadOnly(true);
    // edTimezone and edDaylight stay hidden and hold the numeric bias and the daylight flag ("1"
    // or "0") as text. The station list and bbtTimezoneClick read and write them.
    edTimezone->hide();
    edDaylight = new QLineEdit(this);
    edDaylight->setObjectName(QStringLiteral("edDaylight"));
    edDaylight->setReadOnly(true);
    edDaylight->hide();
    edWdNightLow = numberEdit(this, "edWdNightLow", 0);
    edWdNightHigh = numberEdit(this, "edWdNightHigh", 0);
    edWdDay1Low = numberEdit(this, "edWdDay1Low", 0);
    edWdDay1High = numberEdit(this, "edWdDay1High", 0);
    edWdDay2Low = numberEdit(this, "edWdDay2Low", 0);
    edWdDay2High = numberEdit(this, "edWdDay2High", 0);
    edSdNightLow = numberEdit(this, "edSdNightLow", 0);
    edSdNightHigh = numberEdit(this, "edSdNightHigh", 0);
    edSdDay1Low = numberEdit(this, "edSdDay1Low", 0);
    edSdDay1High = numberEdit(this, "edSdDay1High", 0);
    edSdDay2Low = numberEdit(this, "edSdDay2Low", 0);
    edSdDay2High = numberEdit(this, "edSdDay2High", 0);
    bbtOk = new QPushButton(this);
    bbtOk->setObjectName(QStringLiteral("bbtOk"));
    bbtOk->setDefault(true);
    bbtCancel = new QPushButton(this);
    bbtCancel->setObjectName(QStringLiteral("bbtCancel"));
    bbtLanguage = new QPushButton(this);
    bbtLanguage->setObjectName(QStringLiteral("bbtLanguage"));

    lblNum = label(this, "lblNum");
    lblRegion = label(this, "lblRegion");
    lblName = label(this, "lblName");
    lblTimeZone = label(this, "lblTimeZone");
    lblOclock1 = label(this, "lblOclock1");
    lblOclock2 = label(this, "lblOclock2");
    lblOclock3 = label(this, "lblOclock3");
    lblWorkdays = label(this, "lblWorkdays");
    lblSundays = label(this, "lblSundays");
    lblNightRegion = label(this, "lblNightRegion");
    lblDayRegion1 = label(this, "lblDayRegion1");
    lblDayRegion2 = label(this, "lblDayRegion2");
    lblEnterRegion = label(this, "lblEnterRegion");

    // HourEdit takes indices 0 to 11; any other index returns nullptr.
    for (int i = 0; i < 12; ++i)
        HourEdit(i)->setFixedWidth(40);
    edRegNum->setFixedWidth(50);
    edStatNum->setFixedWidth(50);

    // Identity: region, station, name, zone.
    auto* top = new QGridLayout;
    top->addWidget(lblRegion, 0, 0);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(edRegNum);
    numbers->addSpacing(16);
    numbers->addWidget(lblNum);
    numbers->addWidget(edStatNum);
    numbers->addStretch(1);
    top->addLayout(numbers, 0, 1, 1, 2);
    top->addWidget(lblName, 1, 0);
    top->addWidget(edAktName, 1, 1, 1, 2);
    top->addWidget(lblTimeZone, 2, 0);
    top->addWidget(edTimezoneStr, 2, 1);
    top->addWidget(bbtTimezone, 2, 2);

    // Hours: one row each for night, forenoon and afternoon; weekday and Sunday columns.
    auto* hours = new QGridLayout;
    hours->addWidget(lblWorkdays, 0, 1, 1, 3, Qt::AlignLeft);
    hours->addWidget(lblSundays, 0, 5, 1, 3, Qt::AlignLeft);
    QLabel* rowLabels[3] = {lblNightRegion, lblDayRegion1, lblDayRegion2};
    QLabel* oclock[3] = {lblOclock1, lblOclock2, lblOclock3};
    for (int row = 0; row < 3; ++row) {
        hours->addWidget(rowLabels[row], row + 1, 0);
        for (int day = 0; day < 2; ++day) {
            const int col = 1 + day * 4;
            // The low bound has index day*6 + row*2, and the high bound follows it. For example,
            // the Sunday afternoon row (day 1, row 2) uses fields 10 and 11 in columns 5 and 7.
            hours->addWidget(HourEdit(day * 6 + row * 2), row + 1, col);
            hours->addWidget(new QLabel(QStringLiteral("-"), this), row + 1, col + 1, Qt::AlignCenter);
            hours->addWidget(HourEdit(day * 6 + row * 2 + 1), row + 1, col + 2);
        }
        hours->addWidget(oclock[row], row + 1, 9);
    }
    // Column 4 stays empty and forms the gap between the weekday block and the Sunday block.
    hours->setColumnMinimumWidth(4, 24);
    hours->setColumnStretch(10, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtLanguage);
    buttons->addStretch(1);
    buttons->addWidget(bbtOk);
    buttons->addWidget(bbtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addWidget(lblEnterRegion);
    layout->addLayout(hours);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    layout->addWidget(edTimezone);
    layout->addWidget(edDaylight);

    using platform::Guard;
    connect(bbtOk, &QPushButton::clicked, this, Guard([this] { bbtOkClick(); }));
    // The 2 here has no effect because done passes m_result instead, but m_result is 2 unless OK
    // has passed.
    connect(bbtCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(bbtTimezone, &QPushButton::clicked, this, Guard([this] { bbtTimezoneClick(); }));
    connect(bbtLanguage, &QPushButton::clicked, this, Guard([this] { bbtLanguageClick(); }));
}

QLineEdit* TfrmStatEdit::HourEdit(int index) const
{
    // The order is weekday night, forenoon and afternoon, then the same for Sundays, each low
    // before high. TfrmStation fills and reads the list's hour columns by this same index.
    QLineEdit* const edits[12] = {edWdNightLow, edWdNightHigh, edWdDay1Low, edWdDay1High, edWdDay2Low, edWdDay2High,
                                  edSdNightLow, edSdNightHigh, edSdDay1Low, edSdDay1High, edSdDay2Low, edSdDay2High};
    return index >= 0 && index < 12 ? edits[index] : nullptr;
}

void TfrmStatEdit::edNumKeyPress(QChar& key)
{
    // Keeps backspace (code 8) and the digits 0 to 9, and turns any other key into a null
    // character.
    if (key == QChar(8) || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return;
    key = QChar();
}

void TfrmStatEdit::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TfrmStatEdit::FormShow()
{
    // The result is reset on each showing, so an OK from an earlier showing cannot carry over to a
    // later close.
    m_result = 2;
    // Typing starts in the first field, also after a showing that ended on a button.
    edRegNum->setFocus();
    edRegNum->selectAll();
}

// Every way of closing hands over the result that the buttons left.
void TfrmStatEdit::done(int)
{
    QDialog::done(m_result);
}

void TfrmStatEdit::bbtOkClick()
{
    using namespace platform;
    // fail shows the error and selects the field. It returns nothing, so "return fail(...)" ends
    // the click while the dialog stays open.
    auto fail = [](const QString& message, QLineEdit* field) {
        MessageDlg(message, MsgDlgType::Error, mbOK);
        field->selectAll();
        field->setFocus();
    };
    // The fields take digits only; a text put there by other means is caught here.
    if (!isNumberField(edRegNum->text()))
        return fail(MsgInvalidStationNumber, edRegNum);
    if (!isNumberField(edStatNum->text()))
        return fail(MsgInvalidStationNumber, edStatNum);
    // The settings file cannot keep outer blanks (its reader trims values): what is kept is shown.
    edAktName->setText(withoutControls(edAktName->text()).trimmed());
    if (edAktName->text().isEmpty())
        return fail(MsgStationNameMissing, edAktName);
    if (edAktName->text().size() > MaxStationTextChars)
        return fail(MsgStationNameTooLong.arg(MaxStationTextChars), edAktName);
    // The numbers are compared as integers, so "7" and "007" clash. frmStation skips its
    // ActiveRow, which bbtNewClick sets to -1, so a new station is compared with every row.
    if (frmStation && !frmStation->IsUniqueRegionStation(edRegNum->text().toInt(), edStatNum->text().toInt()))
        return fail(MsgStationNotUnique, edStatNum);
    if (frmStation) {
        // CheckHourWindows returns the number (1 to 8) of the rule that failed, and this table
        // maps it to the HourEdit field to focus. For example, 1 focuses field 2 and 5 focuses
        // field 8. Any other value passes.
        static const int focusByRule[9] = {-1, 2, 4, 3, 5, 8, 10, 9, 11};
        const int k = frmStation->CheckHourWindows();
        if (k >= 1 && k <= 8)
            return fail(MsgHourRangesOverlap, HourEdit(focusByRule[k]));
    }
    // m_result is set first because done ignores the 1 and passes m_result.
    m_result = 1;
    done(1);
}

void TfrmStatEdit::bbtTimezoneClick()
{
    if (!frmTimezone)
        return;
    // The hidden fields seed the zone dialog. Only an OK there rewrites all three zone fields; a
    // cancel leaves them as they were.
    frmTimezone->ZoneBias = StrToInt(edTimezone->text());
    frmTimezone->Daylight = StrToInt(edDaylight->text()) != 0;
    if (frmTimezone->exec() != 1)
        return;
    const int z = frmTimezone->ZoneBias;
    const bool d = frmTimezone->Daylight;
    edTimezoneStr->setText(frmTimezone->ZoneText(z));
    edTimezone->setText(QString::number(z));
    edDaylight->setText(d ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfrmStatEdit::bbtLanguageClick()
{
    if (!frmSelSprache)
        return;
    frmSelSprache->SetItemIndex(static_cast<int8_t>(CurrentStation.CurrentLanguage));
    if (frmSelSprache->exec() != 1)
        return;
    // The language goes straight into CurrentStation and MainWindowState, and it stays even if
    // this dialog is then cancelled.
    CurrentStation.CurrentLanguage = frmSelSprache->GetItemIndex();
    MainWindowState().LanguageChosen(CurrentStation.CurrentLanguage);
    update();
}
