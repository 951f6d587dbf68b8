#include "app/texts/systemreason.h"

#include <cerrno>
#include <cstring>

#include "data/runtimetexts.h"

QString SystemReasonText(int err)
{
    switch (err) {
    case ENOSPC: return TxtErrNoSpace;
    case EACCES:
    case EPERM: return TxtErrAccess;
    case EROFS: return TxtErrReadOnly;
    case ENOENT: return TxtErrNoEntry;
    case EIO: return TxtErrIo;
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}
