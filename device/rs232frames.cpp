/*
 * Builds the ESC-led, CR-ended query, set and command frames from Latin-1 text, and splits a reply
 * text at its first '='.
 */
#include "device/rs232frames.h"

namespace rs232 {

QByteArray QueryFrame(const QString& key)
{
    return Esc + key.toLatin1() + '?' + Cr;
}

QByteArray SetFrame(const QString& key, const QString& value)
{
    return Esc + key.toLatin1() + '=' + value.toLatin1() + Cr;
}

QByteArray CommandFrame(const QString& command)
{
    return Esc + QByteArray("cmd=") + command.toLatin1() + Cr;
}

Reply ParseReply(const QString& data)
{
    Reply r;
    // An empty text is never an error.
    r.error = !data.isEmpty() && data.front() == QLatin1Char('-');
    const qsizetype eq = data.indexOf(QLatin1Char('='));
    if (eq >= 0) {
        r.hasValue = true;
        r.whole = data.mid(eq + 1);
        // Example: 120 characters after '=' give a value of 99 and cut true; exactly 99 leave cut
        // false.
        r.value = r.whole.left(MaxValueLength);
        r.cut = r.whole.size() > MaxValueLength;
    }
    return r;
}

}  // namespace rs232
