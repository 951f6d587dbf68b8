#pragma once
#include <QString>

// The system's reason for a failure (an errno value) as the program shows it. The layers
// below the program's texts word reasons through here; the program installs its own wording
// (the operator's language) when it sets its language.
namespace platform {

// The installed wording of error, else the C library's.
QString SystemReason(int error);
// nullptr: back to the C library's wording. GUI thread only.
void SetSystemReasonText(QString (*text)(int error));

}  // namespace platform
