/*
 * Implements the device-independent core under every port. It keeps a process-wide list of
 * dispatchers and fills the dispatch ring from ReadCom in ExtractData, which the Peek and Get
 * calls drain. PutBlock writes synchronously through WriteCom, and the device layers queue into
 * and drain from the output ring. Both rings count bytes with ever-growing 64-bit head and tail
 * and index by count modulo size. DispLock guards the dispatch ring, OutLock the output ring and
 * ComStatus, and MainLock the trace, log and settings. Methods release DispLock before taking
 * MainLock, and PrepareOpen must run before data flows.
 */
#include "comms/dispatch/tapdbasedispatcher.h"

#include "comms/core/adexcept.h"

#include <algorithm>
#include <cstring>

namespace {

std::recursive_mutex& portListLock()
{
    // Recursive, so a thread holding it through LockPortList can still call PortListCount or
    // PortListAt.
    static std::recursive_mutex m;
    return m;
}

std::vector<TApdBaseDispatcher*>& portList()
{
    static std::vector<TApdBaseDispatcher*> list;
    return list;
}

// The last answer of FindComRec.
int g_cacheCid = -1;
// Cleared by the destructor of the cached dispatcher so it never points at a freed object.
TApdBaseDispatcher* g_cacheRec = nullptr;

}  // namespace

// ---- Construction and the port list ----

TApdBaseDispatcher::TApdBaseDispatcher(QObject* Owner) : Owner(Owner)
{
    std::lock_guard<std::recursive_mutex> lock(portListLock());
    auto& list = portList();
    // Reuses the first free slot so Handle stays small: with list {A, null, C} the new dispatcher
    // gets Handle 1.
    auto slot = std::find(list.begin(), list.end(), nullptr);
    if (slot != list.end()) {
        *slot = this;
        Handle = int32_t(slot - list.begin());
    } else {
        list.push_back(this);
        Handle = int32_t(list.size() - 1);
    }
}

TApdBaseDispatcher::~TApdBaseDispatcher()
{
    std::lock_guard<std::recursive_mutex> lock(portListLock());
    auto& list = portList();
    // Clears the slot only if it still holds this dispatcher.
    if (Handle >= 0 && Handle < int32_t(list.size()) && list[Handle] == this)
        list[Handle] = nullptr;
    // Trailing empty slots are trimmed, so PortListCount ends at the last live dispatcher.
    while (!list.empty() && list.back() == nullptr)
        list.pop_back();
    if (g_cacheRec == this) {
        g_cacheRec = nullptr;
        g_cacheCid = -1;
    }
}

void TApdBaseDispatcher::CloseForDestroy()
{
    // With a close already pending, DonePort has already closed the device and only the release
    // remains.
    if (ClosePending)
        DonePortPrim();
    else
        DonePort();
    // Bounded: a thread that never ends must not hang the program on exit.
    for (int i = 0; i < 2000 && ThreadCount.load() > 0; ++i) {
        if (SafeYield() == 0)
            DelayMS(1);
    }
}

void TApdBaseDispatcher::LockPortList()
{
    // Must be paired with UnlockPortList on the same thread.
    portListLock().lock();
}
void TApdBaseDispatcher::UnlockPortList()
{
    portListLock().unlock();
}

int TApdBaseDispatcher::PortListCount()
{
    std::lock_guard<std::recursive_mutex> lock(portListLock());
    return int(portList().size());
}

TApdBaseDispatcher* TApdBaseDispatcher::PortListAt(int Index)
{
    std::lock_guard<std::recursive_mutex> lock(portListLock());
    auto& list = portList();
    // Out-of-range indexes give nullptr, and so do freed slots inside the range.
    return Index >= 0 && Index < int(list.size()) ? list[Index] : nullptr;
}

TApdBaseDispatcher* TApdBaseDispatcher::FindComRec(int Cid, bool (*IsClass)(const TApdBaseDispatcher*))
{
    std::lock_guard<std::recursive_mutex> lock(portListLock());
    // The cached entry is rechecked against ComHandle and the class test, because the dispatcher
    // may since have been reopened with another handle.
    if (g_cacheRec && g_cacheCid == Cid && g_cacheRec->ComHandle == Cid && IsClass(g_cacheRec))
        return g_cacheRec;
    // Linear scan; the first match wins and becomes the cache, while a miss leaves the cache as it
    // was.
    for (TApdBaseDispatcher* d : portList()) {
        if (d && d->ComHandle == Cid && IsClass(d)) {
            g_cacheCid = Cid;
            g_cacheRec = d;
            return d;
        }
    }
    return nullptr;
}

// ---- Opening and closing ----

void TApdBaseDispatcher::PrepareOpen(int InSize, int OutSize)
{
    {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        // The dispatch ring is always DispatchBufferSize bytes; its storage being non-empty is
        // what marks the port as open to ExtractData and InBuffFree.
        DBuffer.assign(DispatchBufferSize, 0);
        DBufHead = DBufTail = 0;
        DataNotify = false;
        TakenNow = TakenMax = 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(OutLock);
        // A negative OutSize gives an empty output ring, into which OutRingWrite then accepts
        // nothing.
        OBuffer.assign(std::max(OutSize, 0), 0);
        OBufHead = OBufTail = 0;
        ComStatus = TComStat();
    }
    InQue = InSize;
    OutQue = OutSize;
    LastError = 0;
    OutSentPending = false;
    ClosePending = false;
    NotifyBusy = false;
    WaitBusy = false;
    LastCheckPos = 0;
    LastLenPos = 0;
    RemoveAllTriggers();
    ResetStatusHits();
    {
        std::lock_guard<std::recursive_mutex> lock(MainLock);
        PurgePending = false;
        ModemStatus = 0;
        Baud = 115200;
        RS485Mode = false;
        BaseAddress = 0;
        TracingOn = false;
        DLoggingOn = false;
    }
    TimeBase = AdTimeGetTime();
}

void TApdBaseDispatcher::DonePort()
{
    // ComHandle set to -1 makes a second DonePort skip the device close.
    if (ComHandle >= 0) {
        FlushOutBuffer();
        FlushInBuffer();
        CloseCom();
        ComHandle = -1;
    }
    // While a notification or the owner's wait runs, only ClosePending is set and the release is
    // left for later; CloseForDestroy finishes it.
    if (EventBusy())
        ClosePending = true;
    else
        DonePortPrim();
}

void TApdBaseDispatcher::DonePortPrim()
{
    // No lock is held here, so the threads being stopped can still take any of them.
    if (DispActive)
        StopDispatcher();  // no lock held while the threads are stopped
    {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        DBuffer.clear();
        // Frees the storage; an empty DBuffer reads as a closed port.
        DBuffer.shrink_to_fit();
        DBufHead = DBufTail = 0;
    }
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    OBuffer.clear();
    OBuffer.shrink_to_fit();
    OBufHead = OBufTail = 0;
}

void TApdBaseDispatcher::SetThreadBoost(uint8_t Boost)
{
    ThreadBoost = Boost;
}

// ---- Data in ----

uint64_t TApdBaseDispatcher::ReadPos() const
{
    // During a data notification GetBlock advances TakenNow instead of the tail: with tail 100 and
    // TakenNow 5, reading resumes at 105.
    return DBufTail + (DataNotify ? uint64_t(TakenNow) : 0);
}

bool TApdBaseDispatcher::DBufFull() const
{
    // An empty buffer, as on a closed port, is never full.
    return !DBuffer.empty() && DBufHead - DBufTail >= uint64_t(DispatchBufferSize);
}

bool TApdBaseDispatcher::CharReady()
{
    return InBuffUsed() > 0;
}

int TApdBaseDispatcher::InBuffUsed()
{
    std::lock_guard<std::recursive_mutex> lock(DispLock);
    const uint64_t pos = ReadPos();
    // Clamped so a read position past the head counts as nothing available.
    return DBufHead > pos ? int(DBufHead - pos) : 0;
}

int TApdBaseDispatcher::InBuffFree()
{
    std::lock_guard<std::recursive_mutex> lock(DispLock);
    if (DBuffer.empty())
        return 0;
    // InBuffUsed locks DispLock again, which the recursive mutex allows.
    return DispatchBufferSize - InBuffUsed();
}

int TApdBaseDispatcher::PeekChar(char& Ch, int Count)
{
    std::lock_guard<std::recursive_mutex> lock(DispLock);
    if (Count < 1 || InBuffUsed() < Count)
        return ecBufferIsEmpty;
    // Count 1 is the byte at the read position; with ReadPos 8191 and Count 2 the index wraps to
    // 8192 % 8192 = 0.
    Ch = DBuffer[(ReadPos() + uint64_t(Count - 1)) % DispatchBufferSize];
    return ecOK;
}

int TApdBaseDispatcher::GetChar(char& Ch)
{
    const int res = GetBlock(&Ch, 1);
    // GetBlock returns 1 on success, which is mapped to ecOK.
    return res < 0 ? res : ecOK;
}

int TApdBaseDispatcher::PeekBlock(char* Buf, int Len)
{
    std::lock_guard<std::recursive_mutex> lock(DispLock);
    // A Len of 0 succeeds and returns 0; otherwise all Len bytes must be waiting.
    if (Len < 0 || InBuffUsed() < Len)
        return ecBufferIsEmpty;
    const uint64_t pos = ReadPos();
    for (int i = 0; i < Len; ++i)
        Buf[i] = DBuffer[(pos + uint64_t(i)) % DispatchBufferSize];
    return Len;
}

int TApdBaseDispatcher::GetBlock(char* Buf, int Len)
{
    {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        // Peek and consume happen under one hold of DispLock, so the bytes copied are exactly the
        // bytes removed.
        if (PeekBlock(Buf, Len) < 0)
            return ecBufferIsEmpty;
        if (DataNotify)
            TakenNow += Len;  // look ahead: the notification consumes at its end
        else
            DBufTail += uint64_t(Len);
    }
    // The dispatch lock is released before the main lock is taken.
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    if (TracingOn)
        for (int i = 0; i < Len; ++i)
            AddTraceEntry('R', Buf[i]);
    return Len;
}

int TApdBaseDispatcher::FlushInBuffer()
{
    const int res = FlushCom(1);
    {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        // While a notification runs the tail stays put; TakenMax records the whole unread span
        // instead.
        if (DataNotify) {
            TakenMax = int32_t(DBufHead - DBufTail);
        } else {
            DBufTail = DBufHead;
            TakenNow = 0;
        }
    }
    ResetDataTriggers();
    return res;
}

// ---- Data out ----

int TApdBaseDispatcher::PutChar(char Ch)
{
    return PutBlock(&Ch, 1);
}

int TApdBaseDispatcher::PutString(const QByteArray& S)
{
    return PutBlock(S.constData(), int(S.size()));
}

int TApdBaseDispatcher::PutBlock(const char* Buf, int Len)
{
    // A zero or negative length succeeds without touching the device.
    if (Len <= 0)
        return ecOK;
    {
        std::lock_guard<std::recursive_mutex> lock(OutLock);
        TComStat stat;
        // Errors read here are the line's too: they must reach the line-status checks.
        LastError.fetch_or(uint32_t(GetComError(stat)) & 31u);
        ComStatus = stat;
        // With OutQue 4096 and cbOutQue 4000, 96 bytes are free, and a 100-byte block is refused
        // whole.
        const int free = OutQue - int(stat.cbOutQue);
        if (Len > free)
            return ecOutputBufferTooSmall;
        // RS-485 turnaround by the UART register does not exist here; the device layer's
        // RTS handling serves (see the serial layer).
        if (WriteCom(Buf, Len) < 1) {
            // Errors are read again after the failed write so they are not lost.
            LastError.fetch_or(uint32_t(GetComError(stat)) & 31u);
            ComStatus = stat;
            return ecPutBlockFail;
        }
    }
    OutSentPending = true;
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    // Logged under MainLock only after OutLock is released, keeping OutLock last in the lock
    // order.
    AddDispatchEntry(dtDispatch, dstWriteCom, uint32_t(Len), Buf, uint32_t(Len));
    if (TracingOn)
        for (int i = 0; i < Len; ++i)
            AddTraceEntry('T', Buf[i]);
    return ecOK;
}

int TApdBaseDispatcher::OutBuffUsed()
{
    TComStat stat;
    // GetComError runs before OutLock is taken; it may take OutLock itself.
    LastError.fetch_or(uint32_t(GetComError(stat)) & 31u);
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    ComStatus = stat;
    return int(stat.cbOutQue);
}

int TApdBaseDispatcher::OutBuffFree()
{
    return OutQue - OutBuffUsed();
}

int TApdBaseDispatcher::FlushOutBuffer()
{
    return FlushCom(0);
}

void TApdBaseDispatcher::BufferSizes(int& InSize, int& OutSize)
{
    InSize = InQue;
    OutSize = OutQue;
}

// ---- Output ring ----

int TApdBaseDispatcher::OutRingUsed()
{
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    return int(OBufHead - OBufTail);
}

int TApdBaseDispatcher::OutRingFree()
{
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    return int(OBuffer.size()) - int(OBufHead - OBufTail);
}

int TApdBaseDispatcher::OutRingWrite(const char* Buf, int Len)
{
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    const int size = int(OBuffer.size());
    // Clipped to the free space, so size 16, head 20, tail 10 and Len 10 write 6 bytes at indexes
    // 4 to 9; a negative Len writes nothing.
    const int n = std::min(Len, size - int(OBufHead - OBufTail));
    for (int i = 0; i < n; ++i)
        OBuffer[(OBufHead + uint64_t(i)) % uint64_t(size)] = Buf[i];
    OBufHead += uint64_t(std::max(n, 0));
    return std::max(n, 0);
}

int TApdBaseDispatcher::OutRingPeek(const char*& Run)
{
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    Run = nullptr;
    const uint64_t used = OBufHead - OBufTail;
    if (used == 0 || OBuffer.empty())
        return 0;
    const uint64_t at = OBufTail % OBuffer.size();
    Run = OBuffer.data() + at;
    // The run stops at the end of storage: size 16, tail 14, used 5 gives 2 bytes from index 14,
    // and the rest comes from the next peek after consuming.
    return int(std::min<uint64_t>(used, OBuffer.size() - at));
}

void TApdBaseDispatcher::OutRingConsume(int Count)
{
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    // Tail never passes the head; a negative Count consumes nothing.
    OBufTail += std::min<uint64_t>(uint64_t(std::max(Count, 0)), OBufHead - OBufTail);
}

void TApdBaseDispatcher::OutRingClear()
{
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    OBufTail = OBufHead;
}

// ---- Other ----

void TApdBaseDispatcher::SetDataPointer(void* P, int Index)
{
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    // Indexes 1 to 3 map to slots 0 to 2; Set ignores others, and Get answers them with
    // ecBadArgument.
    if (Index >= 1 && Index <= 3)
        DataPointers[Index - 1] = P;
}

int TApdBaseDispatcher::GetDataPointer(void*& P, int Index)
{
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    if (Index < 1 || Index > 3)
        return ecBadArgument;
    P = DataPointers[Index - 1];
    return ecOK;
}

void TApdBaseDispatcher::OptionsOn(uint32_t Flags)
{
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    Options |= Flags;
}

void TApdBaseDispatcher::OptionsOff(uint32_t Flags)
{
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    Options &= ~Flags;
}

bool TApdBaseDispatcher::OptionsAreOn(uint32_t Flags)
{
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    // Every bit of Flags must be set, so Flags 0 is always reported as on.
    return (Options & Flags) == Flags;
}

void TApdBaseDispatcher::CreateDispatcherWindow()
{
    if (!DispatcherWindow)
        DispatcherWindow = std::make_unique<THiddenWindow>(QStringLiteral("awDispatch"));
}

// ---- Moving received bytes into the dispatch ring ----

void TApdBaseDispatcher::RefreshStatus()
{
    TComStat stat;
    const int errors = GetComError(stat);
    // Only the five line-error bits are kept.
    LastError.fetch_or(uint32_t(errors) & 31u);
    std::lock_guard<std::recursive_mutex> lock(OutLock);
    ComStatus = stat;
}

bool TApdBaseDispatcher::ExtractData()
{
    struct Chunk {
        uint64_t from;
        int count;
    };
    // Two chunks, because the free space may wrap past the end of the ring.
    Chunk chunks[2] = {};
    QByteArray logged;
    {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        if (DBuffer.empty())
            return false;
        // A full ring reports data without reading any more from the device.
        if (DBufFull())
            return true;
        TComStat stat;
        {
            const int errors = GetComError(stat);
            LastError.fetch_or(uint32_t(errors) & 31u);
            // OutLock is taken inside DispLock, consistent with OutLock always being last.
            std::lock_guard<std::recursive_mutex> out(OutLock);
            ComStatus = stat;
        }
        if (stat.cbInQue == 0)
            return false;
        // Size 8192, head 8000, tail 100: 7900 used and 292 free. With cbInQue 500, want becomes
        // 292, the first chunk asks 192 at index 8000 and the second asks 100 at index 0.
        const uint64_t freeSpace = uint64_t(DispatchBufferSize) - (DBufHead - DBufTail);
        int want = int(std::min<uint64_t>(freeSpace, stat.cbInQue));
        for (Chunk& c : chunks) {
            if (want <= 0)
                break;
            const uint64_t at = DBufHead % DispatchBufferSize;
            const int ask = int(std::min<uint64_t>(uint64_t(want), DispatchBufferSize - at));
            int got = ReadCom(DBuffer.data() + at, ask);
            // A failed read counts as 0 bytes, and a larger count than asked is cut back to ask.
            if (got < 0)
                got = 0;
            got = std::min(got, ask);
            c = {DBufHead, got};
            DBufHead += uint64_t(got);
            want -= got;
            // A short read ends the fill; the second chunk is not tried.
            if (got < ask)
                break;
        }
        // The bytes are copied while DispLock is held, so logging can run afterwards under
        // MainLock alone.
        for (const Chunk& c : chunks)
            if (c.count > 0)
                logged.append(DBuffer.data() + c.from % DispatchBufferSize, c.count);
    }
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    if (DLoggingOn)
        for (const Chunk& c : chunks) {
            if (c.count <= 0)
                continue;
            AddDispatchEntry(dtDispatch, dstReadCom, uint32_t(c.count), logged.constData(), uint32_t(c.count));
            // Each chunk's bytes are dropped from the front, so the next entry starts at its own
            // bytes.
            logged.remove(0, c.count);
        }
    // True whenever the device reported waiting bytes, even if ReadCom delivered none.
    return true;
}
