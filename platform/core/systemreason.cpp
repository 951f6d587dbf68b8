/*
 * Words an errno value through the installed function, or through strerror in the local 8-bit
 * encoding while none is installed.
 */
#include "platform/core/systemreason.h"

#include <cstring>

namespace platform {

namespace {
QString (*g_text)(int) = nullptr;
}  // namespace

QString SystemReason(int error)
{
    return g_text ? g_text(error) : QString::fromLocal8Bit(std::strerror(error));
}

void SetSystemReasonText(QString (*text)(int error))
{
    g_text = text;
}

}  // namespace platform
