/*
 * Emulates window handles and message delivery on top of Qt. Each THiddenWindow takes a unique
 * nonzero integer handle from a process-wide, mutex-guarded registry that maps handles back to
 * objects. PostMessage queues a custom QEvent to the window, and event() unpacks it and routes it
 * through NoteWindowMessage and WndProc. SendMessageTimeout instead runs WndProc through
 * TApdSyncQueue::Call and looks the handle up only at delivery time, so a window destroyed in the
 * meantime yields false.
 */
#include "comms/core/thiddenwindow.h"

#include "comms/core/oomisc.h"
#include "comms/core/tapdsyncqueue.h"

#include <QCoreApplication>
#include <mutex>
#include <unordered_map>

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<HWND, THiddenWindow*> windows;
    // Starts at 1 and skips 0 when it wraps, so 0 is never handed out as a handle.
    HWND next = 1;
};

Registry& registry()
{
    // Function-local static: built on first use, with initialisation that C++11 makes thread-safe.
    static Registry r;
    return r;
}

class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(uint32_t msg, uint32_t w, int32_t l)
        : QEvent(QEvent::Type(THiddenWindow::EventType())), Msg(msg), wParam(w), lParam(l)
    {
    }
    uint32_t Msg;
    uint32_t wParam;
    int32_t lParam;
};

}  // namespace

int THiddenWindow::EventType()
{
    // Registered on the first call only; every later call returns the same id, so posted events
    // and event() agree on the type.
    static const int type = QEvent::registerEventType();
    return type;
}

THiddenWindow::THiddenWindow(const QString& ClassName, QObject* Parent) : QObject(Parent), className_(ClassName)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Handles are not reused soon, so a message for a closed window cannot reach a new one.
    do {
        handle_ = r.next++;
        if (r.next == 0)
            r.next = 1;
    } while (r.windows.count(handle_));
    r.windows[handle_] = this;
}

THiddenWindow::~THiddenWindow()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.windows.erase(handle_);
}

int32_t THiddenWindow::WndProc(uint32_t Msg, uint32_t wParam, int32_t lParam)
{
    // With no proc_ set, every message is answered with 0.
    return proc_ ? proc_(Msg, wParam, lParam) : 0;
}

THiddenWindow* THiddenWindow::FromHandle(HWND Wnd)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(Wnd);
    return it == r.windows.end() ? nullptr : it->second;
}

bool THiddenWindow::event(QEvent* e)
{
    if (e->type() == EventType()) {
        // The cast holds only because this event type id is used solely for TWindowMessageEvent;
        // returning true stops further handling.
        auto* m = static_cast<TWindowMessageEvent*>(e);
        NoteWindowMessage(m->Msg, handle_);
        WndProc(m->Msg, m->wParam, m->lParam);
        return true;
    }
    return QObject::event(e);
}

bool PostMessage(HWND Wnd, uint32_t Msg, uint32_t wParam, int32_t lParam)
{
    Registry& r = registry();
    // Posting under the registry lock: the window cannot be destroyed in between, and the
    // event dies with it if it goes before delivery.
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.windows.find(Wnd);
    if (it == r.windows.end())
        return false;
    // postEvent takes ownership of the event.
    QCoreApplication::postEvent(it->second, new TWindowMessageEvent(Msg, wParam, lParam));
    return true;
}

bool SendMessageTimeout(HWND Wnd, uint32_t Msg, uint32_t wParam, int32_t lParam, int TimeoutMs, int32_t* Result,
                        const void* Token)
{
    bool delivered = false;
    int32_t answer = 0;
    const auto deliver = [&] {
        if (THiddenWindow* w = THiddenWindow::FromHandle(Wnd)) {
            answer = w->WndProc(Msg, wParam, lParam);
            delivered = true;
        }
    };
    // Any outcome but Done, such as a timeout, returns false and leaves *Result untouched.
    if (TApdSyncQueue::Call(deliver, TimeoutMs, Token) != TApdSyncQueue::Done)
        return false;
    if (Result)
        *Result = answer;
    // Also false when the handle was not registered at delivery time; Result then receives 0.
    return delivered;
}

int32_t SendMessage(HWND Wnd, uint32_t Msg, uint32_t wParam, int32_t lParam)
{
    int32_t result = 0;
    // Passes -1 as the timeout; result stays 0 when the message is not delivered.
    SendMessageTimeout(Wnd, Msg, wParam, lParam, -1, &result);
    return result;
}
