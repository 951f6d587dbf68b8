/*
 * Holds the default answers of TMainWindowState, those of a program without a main window: no
 * station line, empty source line, offline, a default zone and reports ignored. MainWindowState()
 * returns the registered instance, falling back to a static default one.
 */
#include "app/windows/mainwindowstate.h"

namespace {
TMainWindowState NoMainWindow;
TMainWindowState* RegisteredMainWindow = nullptr;
}  // namespace

std::optional<QString> TMainWindowState::StationShown() const
{
    return std::nullopt;
}
QString TMainWindowState::SourceLine() const
{
    return QString();
}
bool TMainWindowState::OnlineMode() const
{
    return false;
}
platform::PcZone TMainWindowState::SavedPcZone() const
{
    return {};
}
void TMainWindowState::StationListChanged(const QStringList&, int) {}
void TMainWindowState::NumViewClosed() {}
void TMainWindowState::LanguageChosen(int) {}
void TMainWindowState::DeviceLost() {}

TMainWindowState& MainWindowState()
{
    return RegisteredMainWindow ? *RegisteredMainWindow : NoMainWindow;
}

void SetMainWindowState(TMainWindowState* state)
{
    RegisteredMainWindow = state;
}
