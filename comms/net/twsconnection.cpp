// One socket port's connection: its rings and the telnet processing of both directions.
#include "comms/core/adexcept.h"
#include "comms/net/tapdwinsockdispatcher.h"

#include <algorithm>

namespace {
constexpr uint8_t CR = 13, LF = 10;
// Shared by all connections in every thread; each connection takes the next value, the first being
// 1.
std::atomic<uint64_t> g_serial{0};
}  // namespace

// The input ring holds at least 4 bytes, and the output ring holds OutSize plus 4096, so even a
// size of 0 leaves room. The socket is created only when the SockFuncs table has a socket entry;
// otherwise OwnSocket stays INVALID_SOCKET.
TWsConnection::TWsConnection(int InSize, int OutSize)
    : Serial(++g_serial), InBuf(size_t(std::max(InSize, 4))), OutBuf(size_t(std::max(OutSize, 0) + 4096))
{
    OwnSocket = SockFuncs.socket ? SockFuncs.socket(AF_INET_WS, SOCK_STREAM_WS, 0) : INVALID_SOCKET;
}

TWsConnection::~TWsConnection()
{
    Shutdown();
}

// DataSocket is closed here only when this side did not open it as a client and it is not
// OwnSocket, so one descriptor is never closed twice. Both are set to INVALID_SOCKET, so a second
// call, as from the destructor, does nothing.
void TWsConnection::Shutdown()
{
    if (!IsClient && DataSocket != INVALID_SOCKET && DataSocket != OwnSocket)
        SockFuncs.closesocket(DataSocket);
    DataSocket = INVALID_SOCKET;
    if (OwnSocket != INVALID_SOCKET)
        SockFuncs.closesocket(OwnSocket);
    OwnSocket = INVALID_SOCKET;
}

// Only wcsConnected sets the dispatcher's connected option; every other state clears it.
void TWsConnection::SetState(TWsConnectionState State)
{
    ConnState = State;
    if (!Dispatcher)
        return;
    if (State == wcsConnected)
        Dispatcher->OptionsOn(dispOptConnected);
    else
        Dispatcher->OptionsOff(dispOptConnected);
}

void TWsConnection::Log(int SubType, uint8_t Option, const QByteArray& Text)
{
    if (Dispatcher)
        Dispatcher->AddDispatchEntry(dtTelnet, TDispatchSubType(SubType), Option, Text.constData(),
                                     uint32_t(Text.size()));
}

// ---- Input ----

int TWsConnection::InUsed() const
{
    // InHead and InTail are running totals that never wrap; slots are taken modulo the ring size.
    // With a size of 8, head 6 and tail 10 there are 4 bytes, in slots 6, 7, 0 and 1.
    return int(InTail - InHead);
}

uint8_t TWsConnection::InAt(int Offset) const
{
    return uint8_t(InBuf[(InHead + uint64_t(Offset)) % InBuf.size()]);
}

void TWsConnection::InSkip(int Count)
{
    InHead += uint64_t(std::min(Count, InUsed()));
}

void TWsConnection::FillInput()
{
    if (DataSocket == INVALID_SOCKET)
        return;
    const uint64_t size = InBuf.size();
    // Up to the end of the ring, then from its start.
    for (int piece = 0; piece < 2 && InTail - InHead < size; ++piece) {
        const uint64_t at = InTail % size;
        // Takes the lesser of the slots up to the ring's end and the free space. With a size of 8,
        // head 6 and tail 10: at is 2 and 6 slots run to the end, but only 4 are free, so room is
        // 4.
        const int room = int(std::min(size - at, size - (InTail - InHead)));
        const int got = SockFuncs.recv(DataSocket, InBuf.data() + at, room, 0);
        if (got <= 0)
            break;
        InTail += uint64_t(got);
        // A short read means the socket has nothing more right now, so no second recv is tried.
        if (got < room)
            break;
    }
}

// Returns the number of bytes put in Buf, possibly 0. Plain data is copied as is. An IAC, a CR
// while binary mode is off, or a byte inside a subnegotiation goes to ProcessCommands, which may
// use up input without delivering anything.
int TWsConnection::ReadBuf(char* Buf, int Size)
{
    FillInput();
    int n = 0;
    while (n < Size && InUsed() > 0) {
        const uint8_t c = InAt(0);
        if (!IsTelnet || (!SkippingSB && c != TelnetIAC && (c != CR || OptBinary != tnoFalse))) {
            Buf[n++] = char(c);
            InSkip(1);
            continue;
        }
        // A sequence cut off at the end of the received bytes waits for the rest.
        if (!ProcessCommands(Buf, Size, n))
            break;
    }
    return n;
}

// Handles the sequence at the ring's head. It returns false, leaving the bytes in the ring for the
// next read, when the sequence is still incomplete or when an escaped IAC finds Buf full.
bool TWsConnection::ProcessCommands(char* Buf, int Size, int& Delivered)
{
    const int avail = InUsed();
    const uint8_t c = InAt(0);
    if (SkippingSB) {
        // A subnegotiation runs up to the next IAC; an SE behind it goes too.
        if (c != TelnetIAC) {
            InSkip(1);
            return true;
        }
        if (avail < 2)
            return false;
        InSkip(InAt(1) == TelnetSE ? 2 : 1);
        SkippingSB = false;
        return true;
    }
    // CR NUL delivers one CR. CR followed by any other byte delivers the CR and leaves that byte
    // for the next step. Two bytes are needed to decide.
    if (c == CR) {
        if (avail < 2)
            return false;
        Buf[Delivered++] = char(CR);
        InSkip(InAt(1) == 0 ? 2 : 1);
        return true;
    }
    if (avail < 2)
        return false;
    const uint8_t command = InAt(1);
    // A doubled IAC stands for one data byte 255.
    if (command == TelnetIAC) {
        if (Delivered >= Size)
            return false;
        Buf[Delivered++] = char(TelnetIAC);
        InSkip(2);
        return true;
    }
    // The range test relies on WILL, WONT, DO and DONT having consecutive values. A terminal-type
    // subnegotiation is answered at once, and the rest of it is skipped.
    if (command == TelnetSB || (command >= TelnetWILL && command <= TelnetDONT)) {
        if (avail < 3)
            return false;
        const uint8_t option = InAt(2);
        InSkip(3);
        if (command == TelnetSB) {
            if (option == TelnetOptTermType)
                SendTerminal();
            SkippingSB = true;
        } else {
            HandleCommand(command, option);
        }
        return true;
    }
    // Two-byte commands other than these are only logged through HandleCommand's default case and
    // then dropped.
    HandleCommand(command, 0);  // not handled: logged and skipped
    InSkip(2);
    return true;
}

// State is kept only for binary, echo and SGA. tnoNegotiating means this side asked first, so the
// peer's reply settles the option without a further answer. Returns false only for a command that
// is not one of the four option verbs.
bool TWsConnection::HandleCommand(uint8_t Command, uint8_t Option)
{
    TTelnetOpt* state = Option == TelnetOptBinary ? &OptBinary
                        : Option == TelnetOptEcho ? &OptEcho
                        : Option == TelnetOptSGA  ? &OptSGA
                                                  : nullptr;
    switch (Command) {
    case TelnetWILL:
        Log(dstRWill, Option);
        // Options without kept state, and terminal type, are refused with DONT.
        if (!state || Option == TelnetOptTermType) {
            SendCommand(TelnetDONT, Option);
        } else if (*state == tnoNegotiating) {
            *state = tnoTrue;
        } else {
            SendCommand(TelnetDO, Option);
            if (Option == TelnetOptBinary)
                *state = tnoTrue;
        }
        return true;
    case TelnetWONT:
        Log(dstRWont, Option);
        if (!state) {
            SendCommand(TelnetDONT, Option);
        } else {
            if (*state != tnoNegotiating)
                SendCommand(TelnetDONT, Option);
            *state = tnoFalse;
        }
        return true;
    case TelnetDO:
        Log(dstRDo, Option);
        // Terminal type is agreed to and binary is turned on. SGA is confirmed only when already
        // on and refused otherwise, and every other option, echo included, is refused with WONT.
        if (Option == TelnetOptTermType) {
            SendCommand(TelnetWILL, Option);
        } else if (Option == TelnetOptBinary) {
            if (*state == tnoNegotiating) {
                *state = tnoTrue;
            } else {
                SendCommand(TelnetWILL, Option);
                *state = tnoTrue;
            }
        } else if (Option == TelnetOptSGA) {
            if (*state == tnoNegotiating)
                *state = tnoTrue;
            else
                SendCommand(*state == tnoTrue ? TelnetWILL : TelnetWONT, Option);
        } else {
            SendCommand(TelnetWONT, Option);
        }
        return true;
    case TelnetDONT:
        Log(dstRDont, Option);
        // Turning an option off is answered with WONT only when the peer started the change; it is
        // not answered when this side had asked.
        if (Option == TelnetOptBinary || Option == TelnetOptSGA) {
            if (*state != tnoNegotiating)
                SendCommand(TelnetWONT, Option);
            *state = tnoFalse;
        } else {
            SendCommand(TelnetWONT, Option);
        }
        return true;
    default: Log(dstCommand, Command); return false;
    }
}

// Goes straight to the socket, not through the output ring, so WriteBuf never doubles the IAC. Any
// verb other than WILL, WONT and DO is logged as DONT.
void TWsConnection::SendCommand(uint8_t Verb, uint8_t Option)
{
    const char seq[3] = {char(TelnetIAC), char(Verb), char(Option)};
    SendRaw(seq, 3);
    Log(Verb == TelnetWILL ? dstSWill : Verb == TelnetWONT ? dstSWont : Verb == TelnetDO ? dstSDo : dstSDont, Option);
}

// IAC SB TERMINAL-TYPE, the IS code 0, the type text, then IAC SE.
void TWsConnection::SendTerminal()
{
    const QByteArray type = ApdDeviceSocket().TerminalType;
    QByteArray seq;
    seq.append(char(TelnetIAC)).append(char(TelnetSB)).append(char(TelnetOptTermType)).append('\0');
    seq.append(type).append(char(TelnetIAC)).append(char(TelnetSE));
    SendRaw(seq.constData(), int(seq.size()));
    Log(dstSTerm, 0, type);
}

// Sends directly without buffering; does nothing while there is no data socket.
void TWsConnection::SendRaw(const char* Buf, int Len)
{
    if (DataSocket != INVALID_SOCKET)
        SockFuncs.send(DataSocket, Buf, Len, 0);
}

// Also ends any subnegotiation being skipped, so the next bytes are not dropped as part of it.
void TWsConnection::FlushInBuffer()
{
    InHead = InTail = 0;
    SkippingSB = false;
}

// A full ring returns its size without reading more. Only a connected socket is read.
int TWsConnection::GetInChars()
{
    if (InUsed() >= int(InBuf.size()))
        return int(InBuf.size());
    if (ConnState == wcsConnected)
        FillInput();
    return InUsed();
}

// ---- Output ----

void TWsConnection::FlushOutBuffer()
{
    OutHead = OutTail = 0;
}

// Stops at a failed or short send; the rest stays in the ring for the next call.
void TWsConnection::FlushOutput()
{
    if (DataSocket == INVALID_SOCKET)
        return;
    const uint64_t size = OutBuf.size();
    // At most two contiguous pieces: head to the end, then from the start.
    for (int piece = 0; piece < 2 && OutHead < OutTail; ++piece) {
        const uint64_t at = OutHead % size;
        const int run = int(std::min(size - at, OutTail - OutHead));
        const int sent = SockFuncs.send(DataSocket, OutBuf.data() + at, run, 0);
        if (sent <= 0)
            break;
        OutHead += uint64_t(sent);
        if (sent < run)
            break;
    }
}

// Returns how many bytes of Buf were taken, which can be fewer than Len when the ring fills.
// PendingOutput grows by Len.
int TWsConnection::WriteBuf(const char* Buf, int Len)
{
    PendingOutput += std::max(Len, 0);
    const uint64_t size = OutBuf.size();
    int taken = 0;
    const auto put = [&](char b) { OutBuf[OutTail++ % size] = b; };
    // One scan decides whether any byte needs escaping. When none does, or telnet is off, each
    // byte is copied as is.
    const bool plain = !IsTelnet || std::none_of(Buf, Buf + std::max(Len, 0), [](char b) {
        return uint8_t(b) == TelnetIAC || uint8_t(b) == CR;
    });
    while (taken < Len) {
        const uint64_t room = size - (OutTail - OutHead);
        const uint8_t b = uint8_t(Buf[taken]);
        if (plain) {
            if (room == 0)
                break;
            put(char(b));
        } else if (b == TelnetIAC) {
            if (room < 2)
                break;
            put(char(TelnetIAC));
            put(char(TelnetIAC));
        } else if (b == CR && OptBinary == tnoFalse && !(taken + 1 < Len && uint8_t(Buf[taken + 1]) == LF)) {
            if (room < 2)
                break;
            put(char(CR));
            put('\0');
        } else {
            if (room == 0)
                break;
            put(char(b));
        }
        ++taken;
    }
    FlushOutput();
    return taken;
}

// While connected, an empty ring resets PendingOutput to 0; otherwise WriteBuf with no data only
// flushes the ring.
int TWsConnection::GetOutChars()
{
    if (ConnState == wcsConnected) {
        if (OutHead == OutTail)
            PendingOutput = 0;
        else
            WriteBuf(nullptr, 0);
    }
    return PendingOutput;
}
