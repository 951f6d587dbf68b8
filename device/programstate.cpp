/*
 * Gives the base answers of TProgramState, which are those of a program without windows, and keeps
 * the one registered state that ProgramState() hands out. Until SetProgramState registers an
 * object, and again after it is passed nullptr, every caller gets the static base object.
 */
#include "device/programstate.h"

bool ServiceMode = false;
bool ProjectToolRunning = false;

namespace {
TProgramState BaseState;
TProgramState* Registered = nullptr;
}  // namespace

QString TProgramState::DataDirectory() const
{
    // The base takes the data root from the current station's initial directory.
    return CurrentStation.InitialDir;
}
std::optional<QString> TProgramState::ZoneText(int32_t)
{
    return std::nullopt;
}
bool TProgramState::ChooseZone(int32_t&, bool&)
{
    return false;
}
int TProgramState::StationRowCount() const
{
    return 0;
}
QStringList TProgramState::StationRow(int) const
{
    return {};
}
void TProgramState::SetStationRow(int, const QStringList&) {}
QString TProgramState::StationName(const QString&, const QString&) const
{
    return QString();
}
bool TProgramState::FindStation(const QString&, const QString&)
{
    return false;
}
bool TProgramState::ReadStationRow(TStationSettings&)
{
    return false;
}
void TProgramState::WriteStationRow(const TStationSettings&) {}
int TProgramState::ShowStationList()
{
    // The base shows nothing and returns the fixed modal result 2.
    return 2;
}
bool TProgramState::ChooseFolder(QString&)
{
    return false;
}
bool TProgramState::OnlineMode() const
{
    return false;
}

TProgramState& ProgramState()
{
    return Registered ? *Registered : BaseState;
}

void SetProgramState(TProgramState* state)
{
    Registered = state;
}
