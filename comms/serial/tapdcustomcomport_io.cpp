// I/O wrappers and the waits of the port component. While the port shuts down every wrapper
// returns its neutral result without touching the dispatcher.
#include "comms/core/appexceptionhook.h"
#include "comms/core/oomisc.h"
#include "comms/serial/tapdcustomcomport.h"
#include "comms/serial/tapdwin32dispatcher.h"

#include <QCoreApplication>
#include <QThread>
#include <cctype>

// Like the wrappers below, this one calls ValidDispatcher, which opens the port on demand or
// raises when there is no dispatcher.
void TApdCustomComPort::PutChar(char C)
{
    if (!ShuttingDown())
        Check(ValidDispatcher()->PutChar(C));
}

void TApdCustomComPort::PutString(const QByteArray& S)
{
    if (!ShuttingDown())
        Check(ValidDispatcher()->PutBlock(S.constData(), int(S.size())));
}

int TApdCustomComPort::PutBlock(const char* Buf, int Len)
{
    if (ShuttingDown())
        return 0;
    Check(ValidDispatcher()->PutBlock(Buf, Len));
    return 0;
}

char TApdCustomComPort::GetChar()
{
    if (ShuttingDown())
        return 0;
    char c = 0;
    // c is returned only when Check yields 0; any other code gives 0, the same value as a received
    // NUL.
    return Check(ValidDispatcher()->GetChar(c)) == 0 ? c : 0;
}

char TApdCustomComPort::PeekChar(int Count)
{
    if (ShuttingDown())
        return 0;
    char c = 0;
    return Check(ValidDispatcher()->PeekChar(c, Count)) == 0 ? c : 0;
}

int TApdCustomComPort::GetBlock(char* Buf, int Len)
{
    return ShuttingDown() ? 0 : Check(ValidDispatcher()->GetBlock(Buf, Len));
}

int TApdCustomComPort::PeekBlock(char* Buf, int Len)
{
    return ShuttingDown() ? 0 : Check(ValidDispatcher()->PeekBlock(Buf, Len));
}

bool TApdCustomComPort::CharReady()
{
    // The readiness test goes straight to the dispatcher, without Check.
    return !ShuttingDown() && ValidDispatcher()->CharReady();
}

void TApdCustomComPort::FlushInBuffer()
{
    if (!ShuttingDown())
        Check(ValidDispatcher()->FlushInBuffer());
}

void TApdCustomComPort::FlushOutBuffer()
{
    if (!ShuttingDown())
        Check(ValidDispatcher()->FlushOutBuffer());
}

int TApdCustomComPort::ProcessCommunications()
{
    return ShuttingDown() ? 0 : Check(ValidDispatcher()->ProcessCommunications());
}

int TApdCustomComPort::AddDataTrigger(const QByteArray& S, bool IgnoreCase)
{
    return ShuttingDown() ? 0 : Check(ValidDispatcher()->AddDataTriggerLen(S, IgnoreCase, int(S.size())));
}

int TApdCustomComPort::AddTimerTrigger()
{
    return ShuttingDown() ? 0 : Check(ValidDispatcher()->AddTimerTrigger());
}

int TApdCustomComPort::AddStatusTrigger(int Kind)
{
    return ShuttingDown() ? 0 : Check(ValidDispatcher()->AddStatusTrigger(Kind));
}

void TApdCustomComPort::SetTimerTrigger(int Handle, int32_t Ticks, bool Activate)
{
    if (!ShuttingDown())
        Check(ValidDispatcher()->SetTimerTrigger(Handle, Ticks, Activate));
}

void TApdCustomComPort::SetStatusTrigger(int Handle, uint16_t Value, bool Activate)
{
    if (!ShuttingDown())
        Check(ValidDispatcher()->SetStatusTrigger(Handle, Value, Activate));
}

void TApdCustomComPort::RemoveTrigger(int Handle)
{
    // Unlike the wrappers above, removing triggers never opens the port; it does nothing unless
    // the port is open.
    if (FPortState == psOpen && FDispatcher)
        Check(FDispatcher->RemoveTrigger(Handle));
}

void TApdCustomComPort::RemoveAllTriggers()
{
    if (FPortState == psOpen && FDispatcher) {
        FDispatcher->RemoveAllTriggers();
        // Resetting the length lets a later SetTriggerLength with the old value pass the
        // unchanged-value test.
        FTriggerLength = 0;
    }
}

void TApdCustomComPort::SendBreak(int32_t Ticks, bool Yield)
{
    if (ShuttingDown())
        return;
    // Called only to open the port or raise; the break itself needs the serial layer.
    ValidDispatcher();
    if (TApdWin32Dispatcher* d = SerialDispatcher())
        d->SendBreak(Ticks, Yield);
}

void TApdCustomComPort::SetBreak(bool On)
{
    if (ShuttingDown())
        return;
    ValidDispatcher();
    if (TApdWin32Dispatcher* d = SerialDispatcher())
        d->SetBreak(On);
}

void TApdCustomComPort::AddTraceEntry(char Kind, char C)
{
    if (!ShuttingDown())
        ValidDispatcher()->AddTraceEntry(Kind, C);
}

void TApdCustomComPort::AddStringToLog(const QByteArray& S)
{
    if (!ShuttingDown())
        ValidDispatcher()->AddStringToLog(S);
}

TFlowControlState TApdCustomComPort::FlowState()
{
    if (ShuttingDown())
        return fcOff;
    ValidDispatcher();
    TApdWin32Dispatcher* d = SerialDispatcher();
    if (!d)
        return fcOff;
    const int hw = Check(d->HWFlowState());
    const int sw = Check(d->SWFlowState());
    // The dispatcher's codes are one above the TFlowControlState values. A hardware state other
    // than fcOff wins; otherwise the software state is used, clamped at 0. For example, hw - 1
    // equal to fcOff and sw 3 return state 2.
    if (hw - 1 != fcOff)
        return TFlowControlState(hw - 1);
    return TFlowControlState(std::max(sw - 1, 0));
}

uint8_t TApdCustomComPort::ModemStatus()
{
    if (ShuttingDown())
        return 0;
    ValidDispatcher();
    TApdWin32Dispatcher* d = SerialDispatcher();
    return d ? d->GetModemStatus() : 0;
}

// Each line check reads only while open on the serial layer and never opens the port.
#define QWL_LINE_CHECK(Name, Op)                                                                                       \
    bool TApdCustomComPort::Name()                                                                                     \
    {                                                                                                                  \
        TApdWin32Dispatcher* d = FPortState == psOpen ? SerialDispatcher() : nullptr;                                  \
        return d && d->Op();                                                                                           \
    }
QWL_LINE_CHECK(DSR, CheckDSR)
QWL_LINE_CHECK(CTS, CheckCTS)
QWL_LINE_CHECK(RI, CheckRI)
QWL_LINE_CHECK(DCD, CheckDCD)
QWL_LINE_CHECK(DeltaDSR, CheckDeltaDSR)
QWL_LINE_CHECK(DeltaCTS, CheckDeltaCTS)
QWL_LINE_CHECK(DeltaRI, CheckDeltaRI)
QWL_LINE_CHECK(DeltaDCD, CheckDeltaDCD)
QWL_LINE_CHECK(LineBreak, CheckLineBreak)
#undef QWL_LINE_CHECK

uint16_t TApdCustomComPort::LineError()
{
    TApdWin32Dispatcher* d = FPortState == psOpen ? SerialDispatcher() : nullptr;
    // Only the low 16 bits of the checked line error are kept.
    return d ? uint16_t(Check(d->GetLineError()) & 0xFFFF) : 0;
}

int TApdCustomComPort::InBuffUsed()
{
    return FPortState == psOpen && FDispatcher ? FDispatcher->InBuffUsed() : 0;
}

// While closed, the full dispatch buffer counts as free.
int TApdCustomComPort::InBuffFree()
{
    return FPortState == psOpen && FDispatcher ? FDispatcher->InBuffFree() : DispatchBufferSize;
}

int TApdCustomComPort::OutBuffUsed()
{
    return FPortState == psOpen && FDispatcher ? FDispatcher->OutBuffUsed() : 0;
}

// While closed, the configured output size counts as free.
int TApdCustomComPort::OutBuffFree()
{
    return FPortState == psOpen && FDispatcher ? FDispatcher->OutBuffFree() : FOutSize;
}

// ---- Waiting for text ----

namespace {

char upper(char C)
{
    // The cast to unsigned char keeps std::toupper defined for characters above 127.
    return char(std::toupper(static_cast<unsigned char>(C)));
}

// One step of the match of S against the received stream, restarting at the first
// character after a mismatch.
bool matchStep(int& Index, char C, const QByteArray& S, bool IgnoreCase)
{
    // An empty S never matches. An Index left out of range by a caller starts over at 0.
    if (S.isEmpty())
        return false;
    if (Index < 0 || Index >= S.size())
        Index = 0;
    const char c = IgnoreCase ? upper(C) : C;
    const char want = IgnoreCase ? upper(S[Index]) : S[Index];
    if (c == want) {
        if (++Index == S.size()) {
            Index = 0;
            return true;
        }
        return false;
    }
    // On a mismatch, the match restarts at 1 if the character equals S's first character. For
    // example, S "abc" over "ababc" goes 1, 2, then 1 on the second 'a', then 2 and 3, and
    // matches.
    const char first = IgnoreCase ? upper(S[0]) : S[0];
    Index = c == first ? 1 : 0;
    if (Index == S.size()) {  // a one-character string
        Index = 0;
        return true;
    }
    return false;
}

bool terminating()
{
    return ApplicationTerminated();
}

// Lets the event loop run briefly without spinning.
void idle(bool HandleEvents)
{
    // processEvents runs for at most 5 ms. The 2 ms sleep follows even when events are not
    // handled, so the wait loops never spin.
    if (HandleEvents)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
}

}  // namespace

bool TApdCustomComPort::CheckForString(uint8_t& Index, char C, const QByteArray& S, bool IgnoreCase)
{
    if (ShuttingDown())
        return false;
    // The int copy gives matchStep its index type; the result is stored back into the caller's
    // byte.
    int i = Index;
    const bool hit = matchStep(i, C, S, IgnoreCase);
    Index = uint8_t(i);
    return hit;
}

void TApdCustomComPort::PrepareWait()
{
    if (ShuttingDown())
        return;
    FWaitPrepared = true;
    // The earlier busy flag goes into FPreparedBusy. The wait's own SetEventBusy would see busy
    // already set, so EndWait uses this one instead.
    ValidDispatcher()->SetEventBusy(FPreparedBusy, true);
}

void TApdCustomComPort::EndWait(bool OldBusy)
{
    // Busy is cleared only if it was clear before the first marking. For example, PrepareWait on a
    // clear flag stores false, the wait then sees true, and EndWait still clears it.
    const bool clear = FWaitPrepared ? !FPreparedBusy : !OldBusy;
    if (clear && FDispatcher) {
        bool previous;
        FDispatcher->SetEventBusy(previous, false);
    }
    FWaitPrepared = false;
    FPreparedBusy = false;
}

bool TApdCustomComPort::WaitForString(const QByteArray& S, int32_t Timeout, bool HandleEvents, bool IgnoreCase)
{
    // An empty string counts as found at once.
    if (S.isEmpty() || ShuttingDown())
        return true;
    bool old = false;
    // Events stay busy for the whole wait; old keeps the previous flag for EndWait.
    ValidDispatcher()->SetEventBusy(old, true);
    EventTimer et;
    NewTimer(et, Timeout);
    int index = 0;
    bool matched = false, expired = false, ended = false;
    while (!matched && !expired && !ended) {
        // Rechecked every pass, because events handled in idle can close the port.
        if (FPortState != psOpen || !FDispatcher)
            break;  // closed meanwhile: not found
        if (FDispatcher->CharReady()) {
            char c = 0;
            // A failed read is retried instead of ending the wait.
            if (FDispatcher->GetChar(c) != 0)
                continue;
            WaitChar(c);
            matched = matchStep(index, c, S, IgnoreCase);
            continue;
        }
        // The timer is read only when no character is waiting, so a steady stream keeps the loop
        // reading past the timeout.
        expired = TimerExpired(et);
        idle(HandleEvents);
        ended = terminating();
    }
    EndWait(old);
    // A port closed or a program ending meanwhile is no match.
    return matched;
}

int TApdCustomComPort::WaitForMultiString(const QByteArray& S, int32_t Timeout, bool HandleEvents, bool IgnoreCase,
                                          char SepChar)
{
    if (S.isEmpty() || ShuttingDown())
        return 0;
    // For example, "OK|ERROR|" with '|' splits into "OK", "ERROR" and an empty part. The empty
    // part is dropped, so a match returns 1 for OK and 2 for ERROR.
    QList<QByteArray> parts = S.split(SepChar);
    if (!parts.isEmpty() && parts.back().isEmpty())
        parts.removeLast();  // a trailing separator adds no alternative
    // At most 127 alternatives are kept; the later ones are dropped.
    while (parts.size() > 127)
        parts.removeLast();
    // Each alternative keeps its own match progress.
    std::vector<int> indexes(size_t(parts.size()), 0);
    bool old = false;
    ValidDispatcher()->SetEventBusy(old, true);
    EventTimer et;
    NewTimer(et, Timeout);
    int found = 0;
    while (found == 0) {
        if (FPortState != psOpen || !FDispatcher || terminating() || TimerExpired(et))
            break;
        if (!FDispatcher->CharReady()) {
            idle(HandleEvents);
            continue;
        }
        char c = 0;
        if (FDispatcher->GetChar(c) != 0)
            continue;
        WaitChar(c);
        // Every alternative advances on each character. When several complete together, the
        // lowest-numbered one wins.
        for (int i = 0; i < parts.size(); ++i) {
            if (matchStep(indexes[size_t(i)], c, parts[i], IgnoreCase) && found == 0)
                found = i + 1;
        }
    }
    EndWait(old);
    return found;
}
