/*
 * Applies the text rules of the device search protocol. Split cuts a reply into blank-separated
 * fields, and IsSearchReply and IsQueryReply tell the two reply kinds apart by a dotted address
 * and mask. Answers and TellsItsQuery match a query reply to its query through the key named
 * before its '='.
 */
#include "device/searchreplies.h"

#include <algorithm>

#include "platform/core/inetaddr.h"

namespace searchreply {

void Split(const QString& text, QString (&fields)[FieldCount])
{
    for (QString& f : fields)
        f.clear();
    qsizetype begin = 0, end = text.size();
    // Characters below 33, blanks and control characters, are dropped at both ends only. Inside
    // the text only the space splits.
    while (begin < end && text[begin].unicode() < 33)
        ++begin;
    while (end > begin && text[end - 1].unicode() < 33)
        --end;
    int k = 0;
    for (qsizetype i = begin; i < end && k < FieldCount;) {
        qsizetype j = i;
        while (j < end && text[j] != QLatin1Char(' '))
            ++j;
        fields[k++] = text.mid(i, j - i);
        while (j < end && text[j] == QLatin1Char(' '))
            ++j;
        i = j;
    }
}

QString QueryValue(const QString& reply, const QString& deviceId)
{
    // The reply's first five characters are compared, so a deviceId of any other length never
    // matches.
    if (reply.left(5) != deviceId)
        return QString();
    return reply.mid(reply.indexOf(QLatin1Char('=')) + 1, 3);
}

namespace {

constexpr int IdChars = 5;

// The key a reply names: the word right before its first '=', after the device id. A number
// there (a command number) names none; keys are dotted names.
QString KeyOf(const QString& reply)
{
    const qsizetype eq = reply.indexOf(QLatin1Char('='));
    // A reply with no '=', or with one inside the id, names no key.
    if (eq < IdChars)
        return QString();
    const QString before = reply.mid(IdChars, eq - IdChars).trimmed();
    // With no blank before the '=', the whole text is the word.
    const QString word = before.mid(before.lastIndexOf(QLatin1Char(' ')) + 1);
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }) ? word : QString();
}

}  // namespace

bool IsSearchReply(const QString& text)
{
    QString fields[FieldCount];
    Split(text, fields);
    return platform::ParseDottedIPv4(fields[FieldAddress]) && platform::ParseDottedIPv4(fields[FieldMask]);
}

bool IsQueryReply(const QString& text)
{
    return text.contains(QLatin1Char('=')) && !IsSearchReply(text);
}

bool Answers(const QString& reply, const QString& query)
{
    // Our own queries: the probe, or "<id> 6 KEY?".
    if (!query.endsWith(QLatin1Char('?')))
        return !IsQueryReply(reply);
    // The id is the query's text up to its first blank, and the key is its last word without the
    // '?'.
    const QString id = query.left(query.indexOf(QLatin1Char(' ')));
    if (reply.left(IdChars) != id || !IsQueryReply(reply))
        return false;
    QString key = query.mid(query.lastIndexOf(QLatin1Char(' ')) + 1);
    key.chop(1);
    const QString named = KeyOf(reply);
    // A reply that names no key is accepted for any key query with the right id.
    return named.isEmpty() || named.compare(key, Qt::CaseInsensitive) == 0;
}

bool TellsItsQuery(const QString& reply)
{
    return !IsQueryReply(reply) || !KeyOf(reply).isEmpty();
}

}  // namespace searchreply
