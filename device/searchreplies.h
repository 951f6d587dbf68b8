#pragma once
#include <QString>

// Text rules of the device search protocol. A rule leans only on what every device's replies
// hold: a search reply's fields 0 (id), 2 (address), 3 (mask) and 5 (model); a query reply's
// device id in front, the value after its first '=' and, where it names one, the key before it.
namespace searchreply {

constexpr int FieldCount = 11;
constexpr int FieldId = 0;
constexpr int FieldAddress = 2;
constexpr int FieldMask = 3;
constexpr int FieldModel = 5;
inline const char* const SearchedModel = "QWL620";

// Cuts a reply, trimmed of characters below 33 at both ends, into fields at runs of blanks;
// at most FieldCount fields, every field after the last one taken is emptied.
void Split(const QString& text, QString (&fields)[FieldCount]);

// The value of a query reply ("<id> 6 KEY=001"): the three characters after the first '='
// (the first three when there is none), or "" when the reply does not begin with the id.
QString QueryValue(const QString& reply, const QString& deviceId);

// A search reply: a dotted address and mask in fields 2 and 3.
bool IsSearchReply(const QString& text);
// The answer to a key query: a value after '=', and no search reply.
bool IsQueryReply(const QString& text);

// Whether reply can be the answer to query, the probe "0 1" or "<id> 6 KEY?". The probe is
// answered by anything but a query reply; a key query by a query reply that begins with the
// asked id and names the asked key (in any letter case) or none.
bool Answers(const QString& reply, const QString& query);
// Whether reply can answer only one of the queries: it names its key, or it answers none.
bool TellsItsQuery(const QString& reply);

}  // namespace searchreply
