#pragma once
#include <QString>

// The system's reason for a failure (an errno value) in the language of the texts: the
// common ones from the text tables, any other as the system words it.
QString SystemReasonText(int err);
