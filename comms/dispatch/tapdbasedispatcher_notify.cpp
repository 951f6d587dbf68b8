// The dispatcher thread's side of TApdBaseDispatcher: checking the triggers and telling the
// handlers.
#include "comms/dispatch/tapdbasedispatcher.h"

#include "comms/core/tapdsyncqueue.h"

#include <QChar>
#include <algorithm>

namespace {

// Timeout in milliseconds that SendNotify passes to SendMessageTimeout for each window handler.
constexpr int kWndTimeoutMs = 3000;

uint32_t makeLParam(int32_t handle, uint32_t data)
{
    // The handle goes into the upper 16 bits and Data is added below it. For example, handle 2 and
    // data 5 give 0x20005. The two parts stay apart only while Data fits in 16 bits.
    return (uint32_t(handle) << 16) + data;
}

}  // namespace

bool TApdBaseDispatcher::CheckTriggers()
{
    // The checks run in this order and stop at the first one that returns true. Each check returns
    // false both when nothing fired and when its notification returned false, so in either case
    // the next kind of trigger is still checked.
    return CheckTimerTriggers() || CheckStatusTriggers() || CheckReceiveTriggers();
}

bool TApdBaseDispatcher::CheckTimerTriggers()
{
    // Handle 0 means nothing fired. Handles from GetTriggerHandle start at 8, so no live trigger
    // has handle 0.
    int32_t handle = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(MainLock);
        for (auto& t : TimerTriggers) {
            if (t.Active && TimerExpired(t.ET)) {
                // Only the first expired timer is taken on each call. It is made inactive before
                // the notification, so it fires once per SetTimerTrigger activation.
                t.Active = false;
                handle = t.Handle;
                break;
            }
        }
        if (handle == 0)
            return false;
        // The entry is logged under MainLock, but the notification is sent after the lock is
        // released, so this thread does not hold MainLock while the handlers run.
        AddDispatchEntry(dtTrigger, dstTimer, uint32_t(handle), nullptr, 0);
    }
    return SendNotify(wmTriggerTimer, uint32_t(handle), 0);
}

bool TApdBaseDispatcher::CheckStatusTriggers()
{
    int32_t handle = 0;
    uint32_t data = 0;
    {
        // The output figures are read once, before MainLock is taken. Every output-buffer trigger
        // in this pass is compared against the same values.
        const int outUsed = OutRingUsed();
        const int outFree = OutQue - outUsed;
        std::lock_guard<std::recursive_mutex> lock(MainLock);
        for (auto& t : StatusTriggers) {
            // A trigger that has fired keeps Hit set until ResetStatusHits clears it, and it stays
            // skipped even if it is armed again.
            if (!t.Armed || t.Hit)
                continue;
            bool fires = false;
            switch (t.Kind) {
            // The low byte holds the line states seen when the trigger was armed and the high byte
            // holds the mask of lines to watch. For example, with Value 0x1010 and ModemStatus
            // 0x00, (0x10 ^ 0x00) & 0x10 is nonzero, so the trigger fires.
            case stModem: fires = (((t.Value & 0xFF) ^ ModemStatus) & (t.Value >> 8)) != 0; break;
            case stLine:
                // The mask was set by SetStatusTrigger. On a hit, the trigger's Value is replaced
                // by the current LastError bits.
                if ((t.Value & LastError) != 0) {
                    fires = true;
                    t.Value = uint16_t(LastError.load());
                }
                break;
            case stOutBuffFree:
                fires = outFree >= int(t.Value);
                // The free count is sent as the notification data, clamped to 0 when OutQue is
                // smaller than the used count.
                data = uint32_t(std::max(outFree, 0));
                break;
            case stOutBuffUsed:
                fires = outUsed <= int(t.Value);
                data = uint32_t(std::max(outUsed, 0));
                break;
            // The exchange clears the pending flag, so one completed send fires only the first
            // armed stOutSent trigger in the list.
            case stOutSent: fires = OutSentPending.exchange(false); break;
            default: break;
            }
            if (fires) {
                t.Armed = false;
                t.Hit = true;
                StatHit = true;
                handle = t.Handle;
                break;
            }
            // This resets data set by a trigger that did not fire, so a later trigger of another
            // kind sends 0.
            data = 0;
        }
        if (handle == 0)
            return false;
        AddDispatchEntry(dtTrigger, dstStatus, uint32_t(handle), nullptr, 0);
    }
    // wParam carries the trigger handle; the free or used count goes into the low part of lParam.
    return SendNotify(wmTriggerStatus, uint32_t(handle), data);
}

bool TApdBaseDispatcher::MatchDataTrigger(TDataTrigger& T, char C)
{
    // Str was stored in upper case by AddDataTriggerLen, so both sides compare in upper case.
    if (T.IgnoreCase)
        C = char(QChar::toUpper(uchar(C)));
    const int len = T.Length;
    bool started = false;
    bool scan = true;
    bool matched = false;
    // Each slot of Counters tracks one partial match that may overlap the others, holding the
    // index of the next expected character. A slot is visited only if it is in progress, or if no
    // slot started on this character and C begins the pattern. For example, with "AAB" and the
    // input A, A, A, B, slot 1 picks up the second A and completes on B, while slot 0 restarts.
    for (int i = 0; i < len; ++i) {
        if (scan) {
            const int p = T.Counters[i];
            if (T.Str[p] == C) {
                if (p == len - 1) {
                    // A full match clears every slot, so overlapping partial matches do not carry
                    // over past a match.
                    std::fill(std::begin(T.Counters), std::end(T.Counters), 0);
                    matched = true;
                } else {
                    T.Counters[i] = p + 1;
                }
            } else if (T.Str[0] == C) {
                T.Counters[i] = 1;
                started = true;
            } else {
                T.Counters[i] = 0;
            }
        }
        if (T.Counters[i] == 1)
            started = true;
        if (i + 1 >= len)
            scan = false;
        else if (started)
            scan = T.Counters[i + 1] != 0;
        else
            scan = T.Counters[i + 1] != 0 || T.Str[0] == C;
    }
    return matched;
}

bool TApdBaseDispatcher::CheckReceiveTriggers()
{
    uint64_t head;
    uint64_t tail;
    {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        if (DBuffer.empty())
            return false;
        head = DBufHead;
        // Positions are 64-bit running byte counts. The ring index is pos % DispatchBufferSize.
        tail = DBufTail;
    }
    // Bytes behind the read position were taken or flushed away: they fire nothing. Bytes
    // more than a ring behind the head have been overwritten.
    uint64_t pos = std::max({LastCheckPos, tail, head > uint64_t(DispatchBufferSize) ? head - DispatchBufferSize : 0});
    // Only this thread writes the ring, so bytes below the head stay put while we read them.
    const char* ring = DBuffer.data();

    int32_t lenTrigger;
    std::vector<std::pair<int32_t, int32_t>> fired;  // handle, length; last in the list first
    // This is the length of the longest trigger matched at the byte where the scan stops. It is
    // excluded from the available count below.
    int longest = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(MainLock);
        lenTrigger = LenTrigger;
        // The scan stops at the first byte on which any trigger matches. Every trigger sees that
        // byte first, so several triggers can match together.
        for (; pos != head; ++pos) {
            const char c = ring[pos % DispatchBufferSize];
            bool any = false;
            for (auto& t : DataTriggers) {
                // A trigger of length 0 is never matched.
                if (t.Length <= 0)
                    continue;
                // A matched trigger is fed no more bytes until the loop below clears its Matched
                // flag.
                if (!t.Matched)
                    t.Matched = MatchDataTrigger(t, c);
                if (t.Matched) {
                    any = true;
                    longest = std::max(longest, int(t.Length));
                }
            }
            if (any)
                break;
        }
    }

    if (pos != head) {
        bool result = true;
        if (lenTrigger > 0 && LastLenPos != pos) {
            // This counts the bytes from the tail through the matched byte, minus the matched
            // string. For example, with tail 100, pos 109 and longest 4, the count is 10 − 4 = 6,
            // so a length trigger of 6 or less fires.
            const int64_t n = int64_t(pos - tail + 1) - longest;
            if (n >= lenTrigger) {
                {
                    std::lock_guard<std::recursive_mutex> lock(MainLock);
                    AddDispatchEntry(dtTrigger, dstAvail, uint32_t(n), nullptr, 0);
                }
                result = SendNotify(wmTriggerAvail, uint32_t(n), 0);
                // LastLenPos keeps the length trigger from firing twice at the same position.
                LastLenPos = pos;
            }
        }
        // From the last trigger in the list to the first; no record is kept across a handler.
        for (int i = int(DataTriggers.size()) - 1; i >= 0; --i) {
            int32_t handle = 0;
            int32_t length = 0;
            {
                std::lock_guard<std::recursive_mutex> lock(MainLock);
                // This re-checks the size under the lock on each pass, because a handler may have
                // removed triggers meanwhile.
                if (i >= int(DataTriggers.size()))
                    break;
                TDataTrigger& t = DataTriggers[i];
                if (!t.Matched)
                    continue;
                // The flag is cleared before the handler runs, so the trigger can match again from
                // the next scan on.
                t.Matched = false;
                handle = t.Handle;
                length = t.Length;
                AddDispatchEntry(dtTrigger, dstData, uint32_t(handle), nullptr, 0);
            }
            // The result kept is that of the last notification sent.
            result = SendNotify(wmTriggerData, uint32_t(handle), uint32_t(length));
        }
        // The next check starts after the matched byte.
        LastCheckPos = pos + 1;
        return result;
    }

    // No trigger matched, so every byte up to the head has been checked.
    LastCheckPos = pos;
    const int n = InBuffUsed();
    // The length trigger fires at most once per head position, using the full count of bytes in
    // the input buffer.
    if (lenTrigger > 0 && LastLenPos != pos && n >= lenTrigger) {
        {
            std::lock_guard<std::recursive_mutex> lock(MainLock);
            AddDispatchEntry(dtTrigger, dstAvail, uint32_t(n), nullptr, 0);
        }
        LastLenPos = pos;
        return SendNotify(wmTriggerAvail, uint32_t(n), 0);
    }
    return false;
}

bool TApdBaseDispatcher::SendNotify(uint32_t Msg, uint32_t wParam, uint32_t Data)
{
    // With no handlers installed, the trigger counts as handled.
    if (!HandlersInstalled)
        return true;
    {
        std::lock_guard<std::recursive_mutex> lock(MainLock);
        // While NotifyBusy is set, deregistration only marks handlers as Deleted, so the lists
        // keep their indexes during the loops below.
        NotifyBusy = true;
    }
    const bool dataNotify = Msg == wmTriggerAvail || Msg == wmTriggerData;
    {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        // For avail and data notifications, TakenNow counts what one handler took from the ring,
        // and TakenMax keeps the most taken by any handler.
        TakenMax = 0;
        TakenNow = 0;
        DataNotify = dataNotify;
    }
    const int32_t lParam = int32_t(makeLParam(Handle, Data));
    bool result = true;
    bool closed = false;

    // Always at the end, also when a handler throws: leave the busy state and free the
    // handlers that were removed meanwhile.
    struct Finish {
        TApdBaseDispatcher* d;
        ~Finish() { d->EndNotify(); }
    } finish{this};

    // After each handler: stop at a close, else note how far it read.
    const auto afterHandler = [&] {
        if (ClosePending) {
            closed = true;
            return false;
        }
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        TakenMax = std::max(TakenMax, TakenNow);
        return true;
    };
    const auto beforeHandler = [&] {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        TakenNow = 0;
    };

    std::size_t count;
    {
        std::lock_guard<std::recursive_mutex> lock(MainLock);
        // The count is read once, so handlers added during this notification are not called in
        // this round.
        count = EventTriggerHandlers.size();
    }
    for (std::size_t i = 0; i < count && !closed; ++i) {
        TApdNotifyEvent method;
        bool sync = false;
        {
            std::lock_guard<std::recursive_mutex> lock(MainLock);
            if (i >= EventTriggerHandlers.size())
                break;
            const EventHandler& h = EventTriggerHandlers[i];
            if (h.Deleted || !h.Method)
                continue;
            // The handler is copied out so it runs without MainLock held by this thread.
            method = h.Method;
            sync = h.Sync;
        }
        beforeHandler();
        // Sync handlers go through TApdSyncQueue::Call; all others are called directly on this
        // thread.
        if (sync)
            TApdSyncQueue::Call([&] { method(Msg, wParam, lParam); }, -1, this);
        else
            method(Msg, wParam, lParam);
        if (!afterHandler())
            break;
    }

    {
        std::lock_guard<std::recursive_mutex> lock(MainLock);
        count = ProcTriggerHandlers.size();
    }
    for (std::size_t i = 0; i < count && !closed; ++i) {
        TApdNotifyProc proc = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(MainLock);
            if (i >= ProcTriggerHandlers.size())
                break;
            if (ProcTriggerHandlers[i].Deleted)
                continue;
            proc = ProcTriggerHandlers[i].Proc;
        }
        if (!proc)
            continue;
        beforeHandler();
        proc(Msg, wParam, lParam);
        if (!afterHandler())
            break;
    }

    bool windows;
    {
        std::lock_guard<std::recursive_mutex> lock(MainLock);
        count = WndTriggerHandlers.size();
        // Windows are notified only when there are at least two window handlers or PortNotify is
        // set. This is the same test UpdateHandlerFlags uses.
        windows = count >= 2 || PortNotify;
    }
    for (std::size_t i = 0; windows && i < count && !closed; ++i) {
        HWND wnd = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(MainLock);
            if (i >= WndTriggerHandlers.size())
                break;
            if (WndTriggerHandlers[i].Deleted)
                continue;
            wnd = WndTriggerHandlers[i].Wnd;
        }
        beforeHandler();
        SendMessageTimeout(wnd, Msg, wParam, lParam, kWndTimeoutMs, nullptr, this);
        if (!afterHandler())
            break;
    }

    // A close during the handlers makes the notification report false and skips the tail update.
    if (closed) {
        result = false;
    } else if (dataNotify) {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        DataNotify = false;
        // The tail moves by the most any handler took, capped at the bytes present, with a
        // negative count treated as 0. For example, with 20 bytes present and TakenMax 12, the
        // tail advances by 12.
        DBufTail += std::min<uint64_t>(uint64_t(std::max(TakenMax, 0)), DBufHead - DBufTail);
        // An avail notification succeeds only if some handler took exactly the announced count.
        // For example, announcing 6 and taking 6 returns true.
        if (Msg == wmTriggerAvail && uint32_t(TakenMax) != wParam)
            result = false;
    }

    return result;
}

void TApdBaseDispatcher::EndNotify()
{
    {
        std::lock_guard<std::recursive_mutex> lock(DispLock);
        DataNotify = false;
        TakenNow = 0;
    }
    std::lock_guard<std::recursive_mutex> lock(MainLock);
    NotifyBusy = false;
    // Handlers marked Deleted during the notification are erased now, in reverse index order so
    // the indexes still to be visited stay valid. The flags are then recomputed.
    if (PurgePending) {
        const auto purge = [](auto& list) {
            for (auto i = list.size(); i-- > 0;)
                if (list[i].Deleted)
                    list.erase(list.begin() + std::ptrdiff_t(i));
        };
        purge(WndTriggerHandlers);
        purge(ProcTriggerHandlers);
        purge(EventTriggerHandlers);
        PurgePending = false;
        UpdateHandlerFlags(fuKeepPort);
    }
}
