/*
 * Answers the program's questions about time zones, stations, folders and online mode by handing
 * them to the application's windows. TAppState overrides TProgramState and forwards each call to
 * the global window objects frmTimezone, frmStation, frmDirSelect and MainFormHvtk.
 * RegisterProgramState installs the single static instance through SetProgramState, and
 * UnregisterProgramState clears it again. The dialogs count an exec() result of 1 as accepted.
 */
#include "app/appstate.h"

#include "app/mainformhvtk.h"
#include "app/windows/tfrmdirselect.h"
#include "app/windows/tfrmstation.h"
#include "app/windows/tfrmtimezone.h"
#include "platform/gui/tstringgrid.h"
#include "device/programstate.h"

namespace {

// Each answer falls back to the base class while its window does not exist.
class TAppState : public TProgramState {
public:
    std::optional<QString> ZoneText(int32_t bias) override
    {
        if (!frmTimezone)
            return std::nullopt;
        return frmTimezone->ZoneText(bias);
    }

    bool ChooseZone(int32_t& bias, bool& daylight) override
    {
        // The dialog is seeded with the caller's values. They are copied back only when exec()
        // returns 1, so a cancelled or missing dialog leaves bias and daylight as they were.
        if (!frmTimezone)
            return false;
        frmTimezone->ZoneBias = bias;
        frmTimezone->Daylight = daylight;
        if (frmTimezone->exec() != 1)
            return false;
        bias = frmTimezone->ZoneBias;
        daylight = frmTimezone->Daylight;
        return true;
    }

    // Grid row 0 is not counted, so the data rows are 1..RowCount()-1. For example, a grid of 5
    // rows reports 4.
    int StationRowCount() const override { return frmStation ? frmStation->stgList->RowCount() - 1 : 0; }

    QStringList StationRow(int row) const override
    {
        // Without the window the count is 0, so every row is out of range and yields an empty
        // list.
        if (!frmStation || row < 1 || row > StationRowCount())
            return {};
        return frmStation->stgList->RowTexts(row);
    }

    void SetStationRow(int row, const QStringList& cells) override
    {
        if (frmStation && row >= 1 && row <= StationRowCount())
            frmStation->stgList->SetRowTexts(row, cells);
    }

    QString StationName(const QString& regionText, const QString& stationText) const override
    {
        return frmStation ? frmStation->StationName(regionText, stationText) : QString();
    }

    bool FindStation(const QString& regionText, const QString& stationText) override
    {
        return frmStation && frmStation->FindStation(regionText, stationText);
    }

    bool ReadStationRow(TStationSettings& rec) override { return frmStation && frmStation->ReadStationRow(rec); }

    void WriteStationRow(const TStationSettings& rec) override
    {
        if (frmStation)
            frmStation->WriteStationRow(rec);
    }

    // A missing window gives 2, which is not the 1 that ChooseZone and ChooseFolder treat as
    // acceptance.
    int ShowStationList() override { return frmStation ? frmStation->exec() : 2; }

    bool ChooseFolder(QString& folder) override
    {
        if (!frmDirSelect)
            return false;
        frmDirSelect->Path = folder;
        if (frmDirSelect->exec() != 1)
            return false;
        folder = frmDirSelect->Path;
        return true;
    }

    bool OnlineMode() const override { return MainFormHvtk && MainFormHvtk->OnlineMode; }
};

// One instance for the whole run; SetProgramState receives its address.
TAppState AppState;

}  // namespace

void RegisterProgramState()
{
    SetProgramState(&AppState);
}

void UnregisterProgramState()
{
    SetProgramState(nullptr);
}
