/*
 * A dialog for choosing a time zone, kept as ZoneBias in seconds west of UTC, plus a
 * daylight-saving flag in Daylight. SelectZone turns ZoneBias into a "+hh:mm" text and selects the
 * combo entry whose offset part matches it. OK parses the chosen entry back into ZoneBias, and
 * Default loads the PC zone saved in the main window's state. Each showing reselects from ZoneBias
 * and Daylight, so callers set these before showing and read them after a result of 1.
 */
#include "app/windows/tfrmtimezone.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "app/windows/mainwindowstate.h"
#include "data/econverterror.h"
#include "platform/gui/steadywidgets.h"

TfrmTimezone* frmTimezone = nullptr;

namespace {
// Offset part of an entry: characters 5 to 10 (what there is of them).
QString offsetOf(const QString& entry)
{
    // For "(UTC-06:00) Chicago, …" this gives "-06:00"; the UTC entry gives " 00:00", with a
    // leading blank.
    return entry.mid(4, 6);
}
}  // namespace

const QStringList& TfrmTimezone::ZoneEntries()
{
    static const QStringList entries = {
        QStringLiteral("(UTC-06:00) Chicago, Dallas, Monterrey"),
        QStringLiteral("(UTC-05:00) Atlanta, Lima, New York, Toronto"),
        QStringLiteral("(UTC-03:00) Buenos Aures, Brasilia"),
        QStringLiteral("(UTC 00:00) Dublin, Casablanca, London, Lissabon, Monrovia"),
        QStringLiteral("(UTC+01:00) Berlin, Belgrad, Bern, Madrid, Prag, Rom, Paris"),
        QStringLiteral("(UTC+02:00) Athen, Bukarest, Insanbul, Helsinki, Kairo, Kiew"),
        QStringLiteral("(UTC+03:00) Bagdat, Kuweit, Moskau, Nairobi"),
        QStringLiteral("(UTC+05:45) Katmandu"),
        QStringLiteral("(UTC+08:00) Peking, Honkong, Singapur, Taipeh, Perth"),
        QStringLiteral("(UTC+09:00) Osaka, Tokio, Seoul"),
        QStringLiteral("(UTC+10:00) Brisbane, Melbourne, Sydney, Wladiwostok"),
    };
    return entries;
}

TfrmTimezone::TfrmTimezone(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmTimezone"));
    cobZones = new QComboBox(this);
    cobZones->setObjectName(QStringLiteral("cobZones"));
    platform::AdjustToContentsWhenPolished(cobZones);
    cbxDaylight = new QCheckBox(this);
    cbxDaylight->setObjectName(QStringLiteral("cbxDaylight"));
    lblPcSummerTime = new QLabel(this);
    lblPcSummerTime->setObjectName(QStringLiteral("lblPcSummerTime"));
    lblPcSummerTime->setWordWrap(true);
    lblPcSummerTime->hide();
    bbtOk = new QPushButton(this);
    bbtOk->setObjectName(QStringLiteral("bbtOk"));
    bbtDefault = new QPushButton(this);
    bbtDefault->setObjectName(QStringLiteral("bbtDefault"));
    bbtCancel = new QPushButton(this);
    bbtCancel->setObjectName(QStringLiteral("bbtCancel"));
    bbtOk->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtDefault);
    buttons->addStretch(1);
    buttons->addWidget(bbtOk);
    buttons->addWidget(bbtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cobZones);
    layout->addWidget(cbxDaylight);
    layout->addWidget(lblPcSummerTime);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(bbtOk, &QPushButton::clicked, this, [this] {
        bbtOkClick();
        done(1);
    });
    connect(bbtDefault, &QPushButton::clicked, this, &TfrmTimezone::bbtDefaultClick);
    connect(bbtCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TfrmTimezone::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Escape and the close box end with 2, the same result as Cancel.
void TfrmTimezone::reject()
{
    done(2);
}

void TfrmTimezone::FormShow()
{
    lblPcSummerTime->hide();
    SelectZone();
    adjustSize();
}

void TfrmTimezone::SelectZone()
{
    // 64 bits: a bias of INT_MIN from a damaged file has no 32-bit magnitude.
    const long long a = std::llabs(static_cast<long long>(ZoneBias));
    // The sign is inverted because the bias counts west. For example, a bias of -20700 gives a =
    // 20700, 20700 / 3600 = 5 and (20700 / 60) % 60 = 345 % 60 = 45, so the text is "+05:45".
    const QString s = QString::asprintf("%s%02lld:%02lld", ZoneBias <= 0 ? "+" : "-", a / 3600, (a / 60) % 60);
    // A zone without an entry selects nothing: OK must not store a zone nobody chose.
    int found = -1;
    for (int i = 0; i < cobZones->count() && found < 0; ++i) {
        const QString e = offsetOf(cobZones->itemText(i));
        // A bias of 0 formats as "+00:00", but the UTC entry reads " 00:00", so it is matched
        // separately.
        if (e == s || (ZoneBias == 0 && e == QLatin1String(" 00:00")))
            found = i;
    }
    // With found still -1, the combo shows no selection.
    cobZones->setCurrentIndex(found);
    cbxDaylight->setChecked(Daylight);
}

QString TfrmTimezone::ZoneText(int32_t bias)
{
    ZoneBias = bias;
    SelectZone();
    // This also overwrites ZoneBias and the combo selection as a side effect.
    return cobZones->currentIndex() < 0 ? QString() : cobZones->currentText();
}

void TfrmTimezone::bbtOkClick()
{
    Daylight = cbxDaylight->isChecked();
    // Without a selection there is nothing to parse: the zone handed in stays.
    if (cobZones->currentIndex() < 0)
        return;
    const QString e = offsetOf(cobZones->currentText());
    const int h = TrimmedStrToIntDef(e.left(3), -99);
    const int m = TrimmedStrToIntDef(e.mid(4, 2), 0);
    // For "+05:45", h = 5 and m = 45, so the bias is -5*3600 - 45*60 = -20700. An hour part that
    // cannot be read falls back to a bias of 0.
    ZoneBias = h != -99 ? -h * 3600 - m * 60 : 0;
}

void TfrmTimezone::bbtDefaultClick()
{
    const platform::PcZone saved = MainWindowState().SavedPcZone();
    ZoneBias = saved.secondsWest;
    Daylight = saved.daylight != 0;
    // The note is shown only when the saved PC zone reports southern-hemisphere summer time.
    lblPcSummerTime->setVisible(saved.southernSummerTime);
    SelectZone();
    adjustSize();
}
