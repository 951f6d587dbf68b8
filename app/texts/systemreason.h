#pragma once
#include <QString>

// The system's reason for a failure (an errno value) in the operator's language: no space
// left (ENOSPC), permission denied (EACCES, EPERM), read-only file system (EROFS), no such
// file or folder (ENOENT) and input/output error (EIO) from the text tables; any other, and
// every one before the texts are set, as the C library words it. SetLanguage installs it as
// the wording of the layers below (platform::SystemReason).
QString SystemReasonText(int err);
