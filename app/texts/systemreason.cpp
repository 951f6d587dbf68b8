/*
 * Picks a text global for the errno value through the switch. A code without an entry, or whose
 * text is still empty, falls back to strerror decoded as local 8-bit.
 */
#include "app/texts/systemreason.h"

#include <cerrno>
#include <cstring>

#include "data/runtimetexts.h"

QString SystemReasonText(int err)
{
    const QString* text = nullptr;
    switch (err) {
    case ENOSPC: text = &TxtErrNoSpace; break;
    case EACCES:
    case EPERM: text = &TxtErrAccess; break;
    case EROFS: text = &TxtErrReadOnly; break;
    case ENOENT: text = &TxtErrNoEntry; break;
    case EIO: text = &TxtErrIo; break;
    default: break;
    }
    return text && !text->isEmpty() ? *text : QString::fromLocal8Bit(std::strerror(err));
}
