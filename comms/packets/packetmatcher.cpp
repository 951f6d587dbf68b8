/*
 * Matches data packets against start and end patterns. BuildWildcardMask turns a pattern into
 * literal bytes plus a '?' mask, PatternByteMatches tests one byte against one pattern position,
 * and TPacketMatcher builds on both. Prepare checks the settings, builds the internal patterns and
 * resets the match. Scan then walks received bytes in dpWaitStart or dpCollecting mode, keeping
 * its progress in StartMatch, EndMatch, BeginMatch and LocalMatch between calls. DeliveredPiece
 * and CollectedPiece turn that state into the offset and length handed to the owner, and Scan
 * relies on Prepare having built the internal strings.
 */
#include "comms/packets/packetmatcher.h"

#include "comms/core/errorcodes.h"

namespace {

uint8_t asciiUpper(uint8_t b)
{
    // Only ASCII a..z change; bytes above 127 pass through unchanged.
    return (b >= 'a' && b <= 'z') ? uint8_t(b - 'a' + 'A') : b;
}

QByteArray asciiUpper(const QByteArray& s)
{
    QByteArray out = s;
    for (char& c : out)
        c = char(asciiUpper(uint8_t(c)));
    return out;
}

}  // namespace

void BuildWildcardMask(const QByteArray& pattern, QByteArray& internal, QByteArray& mask)
{
    internal.clear();
    mask.clear();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 >= pattern.size())
                break;  // a trailing lone escape is dropped
            // The escaped character is kept literally with mask '0', so "\?" matches only a real
            // '?'. For example, the pattern "a\?b?" gives internal "a?b?" and mask "0001".
            internal.append(pattern[++i]);
            mask.append('0');
        } else {
            internal.append(c);
            mask.append(c == '?' ? '1' : '0');
        }
    }
}

bool PatternByteMatches(const QByteArray& internal, const QByteArray& mask, int p, uint8_t b, bool ignoreCase)
{
    if (p < 0 || p >= internal.size())
        return false;
    // A wildcard position accepts any byte, before any case folding.
    if (p < mask.size() && mask[p] == '1')
        return true;
    const uint8_t c = uint8_t(internal[p]);
    // With IgnoreCase, Prepare has already upper-cased the pattern, so only the received byte
    // needs folding here.
    return ignoreCase ? asciiUpper(b) == c : b == c;
}

int TPacketMatcher::Prepare()
{
    // Every check before any state changes, so a refused enable leaves nothing half set.
    if (StartCond == scString) {
        if (StartString.isEmpty())
            return ecStartStringEmpty;
        // A start string longer than the packet size could never fit inside a packet.
        if (EndCond.contains(ecPacketSize) && StartString.size() > PacketSize)
            return ecPacketTooSmall;
    } else if (EndCond.empty()) {
        // With scAnyData and no end condition, nothing could ever end a packet.
        return ecNoEndCharCount;
    }
    if (EndCond.contains(ecString) && EndString.isEmpty())
        return ecEmptyEndString;
    if (EndCond.contains(ecPacketSize) && PacketSize == 0)
        return ecZeroSizePacket;

    InternalStartString.clear();
    StartMatchMask.clear();
    InternalEndString.clear();
    EndMatchMask.clear();
    // The pattern is upper-cased before the mask is built, and '\' and '?' are unaffected by
    // folding.
    if (StartCond == scString)
        BuildWildcardMask(IgnoreCase ? asciiUpper(StartString) : StartString, InternalStartString, StartMatchMask);
    if (EndCond.contains(ecString))
        BuildWildcardMask(IgnoreCase ? asciiUpper(EndString) : EndString, InternalEndString, EndMatchMask);
    ResetMatch();
    return 0;
}

void TPacketMatcher::ResetMatch()
{
    Limit = PacketSize;
    StartMatch = 1;
    BeginMatch = -1;
    EndMatch = 1;
    LocalMatch = -1;
}

TPacketMatcher::Result TPacketMatcher::Scan(const uint8_t* buf, int32_t len, int32_t& i)
{
    Result r;
    const int32_t startLen = int32_t(InternalStartString.size());
    const int32_t endLen = int32_t(InternalEndString.size());
    // The packet ends at byte i, which is consumed.
    const auto complete = [&](TPacketEndCond cond) {
        r.step = Step::Complete;
        r.cond = cond;
        r.begin = BeginMatch;
        // The size counts both ends. For example, BeginMatch 3 and i 7 give a size of 5.
        r.size = i - BeginMatch + 1;
        ++i;
        return r;
    };
    while (i < len && i >= 0) {
        const uint8_t b = buf[i];
        if (Mode == dpWaitStart) {
            if (startLen == 0)
                return r;  // an unescaped pattern of only '\' leaves nothing to look for
            if (PatternByteMatches(InternalStartString, StartMatchMask, StartMatch - 1, b, IgnoreCase)) {
                if (BeginMatch == -1)
                    BeginMatch = i;
                if (StartMatch >= startLen) {
                    // A size no longer than the start string ends the packet with it.
                    if (EndCond.empty() || (EndCond.contains(ecPacketSize) && i - BeginMatch + 1 >= Limit))
                        return complete(ecPacketSize);
                    ++i;
                    r.step = Step::StartFound;
                    return r;
                }
                ++StartMatch;
                ++i;
            } else if (BeginMatch == -1) {
                ++i;
            } else {
                // Naive search: retry from the byte after the failed match's first byte.
                i = BeginMatch + 1;
                StartMatch = 1;
                BeginMatch = -1;
            }
        } else if (Mode == dpCollecting) {
            // After a start string, BeginMatch still points at its first byte, so Limit counts the
            // start string too. With scAnyData it becomes the first collected byte.
            if (BeginMatch == -1)
                BeginMatch = i;
            // This is checked before the end string, so the size limit wins when both land on the
            // same byte.
            if (EndCond.contains(ecPacketSize) && i - BeginMatch + 1 >= Limit)
                return complete(ecPacketSize);
            // With only a size condition, bytes are just counted.
            if (!EndCond.contains(ecString) || endLen == 0) {
                ++i;
                continue;
            }
            if (PatternByteMatches(InternalEndString, EndMatchMask, EndMatch - 1, b, IgnoreCase)) {
                if (EndMatch == 1)
                    LocalMatch = i;
                if (EndMatch >= endLen)
                    return complete(ecString);
                ++EndMatch;
                ++i;
            } else if (EndMatch <= 1) {
                // A mismatch at the first end position leaves no partial match to retry.
                EndMatch = 1;
                LocalMatch = -1;
                ++i;
            } else {
                // A partial end match failed: look again from the byte after its first byte,
                // so an end string that begins inside it (or at this byte) is still found.
                i = LocalMatch + 1;
                EndMatch = 1;
                LocalMatch = -1;
            }
        } else {
            return r;
        }
    }
    return r;
}

void TPacketMatcher::DeliveredPiece(const Result& r, int32_t& offset, int32_t& length) const
{
    offset = r.begin;
    length = r.size;
    // Strings are stripped from the piece. For example, begin 10, size 8, start "AB" and end "Z"
    // give offset 12 and length 5.
    if (StartCond == scString && !IncludeStrings) {
        const int32_t s = int32_t(InternalStartString.size());
        offset += s;
        length -= s;
    }
    // The end string is removed only when it is what ended the piece.
    if (!IncludeStrings && r.cond == ecString)
        length -= int32_t(InternalEndString.size());
    if (length < 0)
        length = 0;
}

void TPacketMatcher::CollectedPiece(int32_t dataLen, int32_t& offset, int32_t& length) const
{
    // This covers the case where collecting never saw a byte, or the match lies past the data
    // held.
    if (BeginMatch < 0 || BeginMatch >= dataLen) {
        offset = 0;
        length = 0;
        return;
    }
    offset = BeginMatch + (StartCond == scString ? int32_t(InternalStartString.size()) : 0);
    if (offset > dataLen)
        offset = dataLen;
    length = dataLen - offset;
}
