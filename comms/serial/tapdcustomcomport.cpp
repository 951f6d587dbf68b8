/*
 * Manages the lifetime of one serial port component: opening it through a device-layer dispatcher,
 * re-applying its stored settings, and closing it, possibly in two steps when the dispatcher is
 * still busy in an event. InitPort and DonePort move FPortState between psClosed, psOpen and
 * psShuttingDown, and FinishClose completes the close either at once or later from WndProc. A
 * hidden window per open port receives the dispatcher's trigger and closing messages, and WndProc
 * turns them into the On* handlers. Registered users (window handles or keyed callbacks) are told
 * of open, closing and closed, last registered first, and an open that fails after telling some
 * users tells those same users it closed.
 */
#include "comms/serial/tapdcustomcomport.h"

#include "comms/core/appexceptionhook.h"
#include "comms/core/eapdexception.h"
#include "comms/core/errorcodes.h"
#include "comms/core/oomisc.h"
#include "comms/serial/portlock.h"
#include "comms/serial/portprompt.h"
#include "comms/serial/serialdevice.h"
#include "comms/core/adexcept.h"
#include "comms/core/tapdsyncqueue.h"
#include "comms/serial/tapdwin32dispatcher.h"
#include "comms/core/thiddenwindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

void raise(int Code)
{
    CheckException(nullptr, Code);
}

// "In use", naming the port and the process that holds it where it is known.
[[noreturn]] void raisePortInUse(uint16_t comNumber)
{
    // The COM number is rebuilt into the "\\.\COM<n>" form so the message names the same device
    // path the open resolved, e.g. COM2 becomes /dev/ttyS1 when no override variable is set.
    const std::string path = ResolveComDeviceName("\\\\.\\COM" + std::to_string(comNumber));
    const std::string holder = PortHolder(path);
    EHardware e(ErrorMsg(ecHardware) + ": " + QString::fromStdString(holder.empty() ? path : path + ", " + holder));
    e.ErrorCode = ecHardware;
    throw e;
}
}  // namespace

TApdCustomComPort::TApdCustomComPort(QObject* Owner) : TApdBaseComponent(Owner)
{
    NotifyOwnerComponents(this, opInsert);
}

TApdCustomComPort::~TApdCustomComPort()
{
    // Set first: it makes DonePort finish the close at once instead of posting it, and turns the
    // Deregister calls from users into no-ops while the list is cleared below.
    FDestroying = true;
    try {
        if (FPortState == psOpen)
            DonePort();
    } catch (const std::exception& e) {
        ApplicationHandleException(e);
    }
    // A close still waiting for its threads finishes here: freeing the dispatcher drops a
    // pending synchronised call and joins the threads.
    if (FDispatcher)
        FinishClose();
    FUsers.clear();
    TApdBaseDispatcher::ClearSaveBuffers(FSavedTriggers);
}

// ---- Dispatcher ----

TApdBaseDispatcher* TApdCustomComPort::Dispatcher()
{
    // Auto-open happens only for a closed, fully loaded port with FAutoOpen set; a port that is
    // shutting down is not reopened here.
    if (!FDispatcher && !IsLoading() && FPortState != psOpen && FAutoOpen && FPortState == psClosed)
        SetOpen(true);
    return FDispatcher;
}

TApdBaseDispatcher* TApdCustomComPort::ValidDispatcher()
{
    TApdBaseDispatcher* d = Dispatcher();
    // Check receives ecCommNotOpen when auto-open did not produce a dispatcher.
    if (!d)
        Check(ecCommNotOpen);
    return d;
}

TApdWin32Dispatcher* TApdCustomComPort::SerialDispatcher() const
{
    // Null when a custom dispatcher of another type is installed; InitializePort then reports
    // ecNullApi.
    return dynamic_cast<TApdWin32Dispatcher*>(FDispatcher);
}

TApdBaseDispatcher* TApdCustomComPort::ActivateDeviceLayer()
{
    if (CustomDispatcher)
        return CustomDispatcher(this);
    if (FDeviceLayer != dlWin32)
        raise(ecNullApi);
    // Ports opened by the telephony interface do not exist here; tmOn fails at the open.
    return new TApdWin32Dispatcher(this);
}

void TApdCustomComPort::FreeDispatcher()
{
    // FDispatcher is cleared before the delete so nothing reaches the dispatcher through the port
    // while it is being freed.
    DeleteOutsideItsEvents(std::exchange(FDispatcher, nullptr));
}

void TApdCustomComPort::DeleteOutsideItsEvents(TApdBaseDispatcher* D)
{
    // Freed inside one of its own events (the port deleted by its handler), it could not join
    // its threads: one waits for that event to return. It goes once the event has returned.
    QCoreApplication* app = QCoreApplication::instance();
    if (!D || !app || !TApdSyncQueue::Running(D)) {
        delete D;
        return;
    }
    // Clearing Owner makes WndProc's lookup find no port for this dispatcher, so its late messages
    // are ignored; the delete is retried every 10 ms until its event has returned.
    D->Owner = nullptr;
    QTimer::singleShot(10, app, [D] { DeleteOutsideItsEvents(D); });
}

// ---- Open and close ----

void TApdCustomComPort::SetOpen(bool Value)
{
    // A close still finishing is told not to open again after all.
    if (!Value && FPortState == psShuttingDown)
        FReopenRequested = false;
    // A close request while shutting down only cancels the pending reopen above; with FOpen
    // already false nothing else happens.
    if (Value == FOpen)
        return;
    if (IsLoading()) {
        // While loading, only the wish is recorded; Loaded performs the actual open.
        FOpen = Value;
        if (Value)
            FOpenWhenLoaded = true;
        return;
    }
    if (Value) {
        if (FPortState == psClosed)
            InitPort();
        else if (FPortState == psShuttingDown)
            FReopenRequested = true;
    } else {
        DonePort();
    }
}

void TApdCustomComPort::ForcePortOpen()
{
    // Only has effect with FAutoOpen; Loaded then opens the port even if Open was not set.
    if (FAutoOpen)
        FOpenWhenLoaded = true;
}

void TApdCustomComPort::Loaded()
{
    if (FOpenWhenLoaded)
        FOpen = true;
    if (!FOpen)
        return;
    FOpenWhenLoaded = false;
    // Reset before InitPort so a failed open leaves FOpen false; InitPort sets it true only on
    // success.
    FOpen = false;
    try {
        InitPort();
    } catch (const std::exception& e) {
        FOpen = false;
        ApplicationHandleException(e);
    }
}

void TApdCustomComPort::ValidateComport()
{
    // Port number 0 means no port was chosen; the user is prompted when that is allowed, and any
    // choice of 0 or less is rejected.
    if (FComNumber != 0)
        return;
    if (!FPromptForPort)
        raise(ecNoPortSelected);
    const int chosen = RunPortPrompt();
    if (chosen <= 0)
        raise(ecNoPortSelected);
    FComNumber = uint16_t(chosen);
}

int TApdCustomComPort::InitializePort()
{
    TApdWin32Dispatcher* d = SerialDispatcher();
    if (!d)
        return ecNullApi;
    const QString name = QString::asprintf("\\\\.\\COM%d", int(FComNumber));
    // DTR and RTS are asserted at open as configured; the hardware flow options turn the same
    // lines into automatic flow control lines.
    uint32_t options = (FDTR ? ipAssertDTR : 0u) | (FRTS ? ipAssertRTS : 0u);
    if (FHWFlowOptions.contains(hwfUseDTR))
        options |= ipAutoDTR;
    if (FHWFlowOptions.contains(hwfUseRTS))
        options |= ipAutoRTS;
    return d->InitPort(name, uint32_t(FBaud), int(FParity), FDataBits, FStopBits, FInSize, FOutSize, options);
}

void TApdCustomComPort::InitPort()
{
    if (FTapiMode != tmOn)
        ValidateComport();
    FDispatcher = ActivateDeviceLayer();
    FDispatcher->DeviceName = ComName(FComNumber);
    bool registered = false;
    // FOpenTold is -1 while no users are being counted; PortOpen sets it to 0 and NotifyUsers
    // counts each user told, so the catch below knows whom to tell "closed".
    FOpenTold = -1;
    try {
        if (FTapiMode == tmOn)
            raise(ecNotOpenedByTapi);  // no telephony interface opens ports here
        int res = InitializePort();
        // The dispatcher's codes are translated: hardware becomes an in-use error naming the
        // holder, access denied becomes already open, and a missing file or path becomes a bad
        // port id.
        if (res == ecHardware)
            raisePortInUse(FComNumber);
        if (res == ecAccessDenied)
            res = ecAlreadyOpen;
        else if (res == ecFileNotFound || res == ecPathNotFound)
            res = ecBadId;
        if (res != 0) {
            Check(res);
            // Reached only when Check returned for this code: the dispatcher is dropped and the
            // state stays psClosed.
            FreeDispatcher();  // a positive code ends the open: nothing more is set up
            return;
        }
        FPortState = psOpen;
        UpdateHandlerFlag();
        // FForce stays set while every stored setting is passed again to the new dispatcher, so
        // each setter applies its value to the opened port.
        FForce = true;
        SetTracing(FTracing);
        SetLogging(FLogging);
        SetHWFlowOptions(FHWFlowOptions);
        SetSWFlowOptions(FSWFlowOptions);
        SetXOnChar(FXOnChar);
        SetXOffChar(FXOffChar);
        SetTriggerLength(FTriggerLength);
        SetDTR(FDTR);
        SetRTS(FRTS);
        SetUseEventWord(FUseEventWord);
        SetRS485Mode(FRS485Mode);
        SetThreadBoost(FThreadBoost);
        FForce = false;
        FOpen = true;
        RegisterComPort(true);
        registered = true;
        // Triggers saved by the last DonePort are given to the new dispatcher.
        if (FTriggersSaved) {
            FTriggersSaved = false;
            FDispatcher->RestoreTriggers(FSavedTriggers);
        }
        FOpenTold = 0;
        PortOpen();
        FOpenTold = -1;
    } catch (...) {
        const int told = FOpenTold;
        FOpenTold = -1;
        // Undo the open; whoever heard "open" hears "closed".
        FForce = false;
        if (told > 0) {
            // Example: with three users, the last is told "open" and the second throws; told is 1,
            // so only index 2 is told "closed". If OnPortOpen throws, told is size+1 and the min
            // clamps it to every user.
            const int users = std::min<int>(told, int(FUsers.size()));
            // Walks from the last user backward, the same order NotifyUsers used, so exactly the
            // users already told are reached.
            for (int i = int(FUsers.size()) - 1, n = 0; i >= 0 && n < users; --i, ++n) {
                UserRecord u = FUsers[size_t(i)];
                try {
                    if (u.Handle)
                        SendMessage(u.Handle, wmPortClose, 0, 0);
                    else if (u.Extended && u.CallbackEx)
                        u.CallbackEx(this, ctClosed);
                    else if (!u.Extended && u.Callback)
                        u.Callback(this, false);
                } catch (...) {
                    // One user failing on the notice must not keep it from the others; the
                    // open's own error is rethrown below.
                }
            }
        }
        // The window is removed only if it was created, and before the dispatcher is freed, since
        // deregistering needs the dispatcher.
        if (registered)
            RegisterComPort(false);
        FOpen = false;
        FPortState = psClosed;
        FreeDispatcher();
        throw;
    }
}

void TApdCustomComPort::DonePort()
{
    if (FPortState != psOpen)
        return;
    // A trace or log that cannot be written must not keep the port open: the close goes on
    // and the error is raised once it is done.
    std::exception_ptr dumpError;
    // Both dumps are attempted even if the first fails; only the first error is kept.
    for (const bool log : {false, true}) {
        try {
            SetTraceLog(tlDump, log);
        } catch (...) {
            if (!dumpError)
                dumpError = std::current_exception();
        }
    }
    // Users are told "closing" while the dispatcher still exists, then its triggers are saved for
    // a later InitPort.
    FPortState = psShuttingDown;
    PortClosing();
    TApdBaseDispatcher::ClearSaveBuffers(FSavedTriggers);
    FDispatcher->SaveTriggers(FSavedTriggers);
    FTriggersSaved = true;
    FDispatcher->DonePort();
    if (FDispatcher->EventBusy() && !FDestroying) {
        // A wait or a notification is running: the window finishes the close later. The
        // port counts as closed from now on.
        FOpen = false;
        // The dispatcher's handle rides in the upper 16 bits of lParam; WndProc reads it back with
        // lParam >> 16, e.g. handle 3 gives 0x00030000.
        PostMessage(FWindow->Handle(), wmPortClosing, 0, int32_t(uint32_t(FDispatcher->Handle) << 16));
        SafeYield();
    } else {
        // During destruction the close always finishes here, since no window message could be
        // handled afterwards.
        FinishClose();
    }
    PortClose();
    if (dumpError)
        std::rethrow_exception(dumpError);
}

void TApdCustomComPort::FinishClose()
{
    // Must run before FreeDispatcher: deregistering the window's trigger handler uses FDispatcher.
    RegisterComPort(false);
    FreeDispatcher();
    FPortState = psClosed;
    FOpen = false;
}

// ---- Notification window ----

void TApdCustomComPort::RegisterComPort(bool Enabling)
{
    if (Enabling) {
        // A new window is created for each open, so its handle differs from any earlier open's.
        FWindow = std::make_unique<THiddenWindow>(QStringLiteral("awComWindow"));
        FWindow->SetWndProc(
            [this](uint32_t Msg, uint32_t wParam, int32_t lParam) { return WndProc(Msg, wParam, lParam); });
        if (FDispatcher)
            FDispatcher->RegisterWndTriggerHandler(FWindow->Handle());
    } else if (FWindow) {
        if (FDispatcher)
            FDispatcher->DeregisterWndTriggerHandler(FWindow->Handle());
        FWindow.reset();
    }
}

HWND TApdCustomComPort::WindowHandle() const
{
    return FWindow ? FWindow->Handle() : 0;
}

int32_t TApdCustomComPort::WndProc(uint32_t Msg, uint32_t wParam, int32_t lParam)
{
    // Only trigger messages in the wmTriggerAvail..wmTriggerStatus range and wmPortClosing are
    // handled; others return 0.
    if ((Msg < wmTriggerAvail || Msg > wmTriggerStatus) && Msg != wmPortClosing)
        return 0;
    // Find the port by the dispatcher's list entry; the list lock is not held while the
    // events run, since a handler may close the port and wait for its threads.
    TApdCustomComPort* port = nullptr;
    {
        TApdBaseDispatcher::LockPortList();
        TApdBaseDispatcher* d = TApdBaseDispatcher::PortListAt(int(uint32_t(lParam) >> 16));
        if (d)
            port = qobject_cast<TApdCustomComPort*>(d->Owner);
        TApdBaseDispatcher::UnlockPortList();
    }
    // Messages whose dispatcher entry is gone, has no owner or belongs to another port are
    // dropped.
    if (!port || port != this || !FDispatcher)
        return 0;
    // The available count travels in wParam; for the other messages the data word is the low half
    // of lParam, whose upper half holds the port-list index.
    const uint16_t data = Msg == wmTriggerAvail ? uint16_t(wParam) : uint16_t(lParam & 0xFFFF);
    try {
        if (Msg == wmPortClosing) {
            // While the dispatcher still runs or has threads, the close is reposted to itself
            // until they are done.
            if (FDispatcher->DispActive || FDispatcher->ThreadCount.load() > 0) {
                PostMessage(FWindow->Handle(), wmPortClosing, 0, lParam);
                return 0;
            }
            FinishClose();
            // A SetOpen(true) made while shutting down is carried out now that the port is closed.
            if (FReopenRequested) {
                FReopenRequested = false;
                InitPort();
            }
            return 0;
        }
        // A handler may delete the port: nothing of it is touched after that.
        const QPointer<TApdCustomComPort> alive(this);
        Trigger(uint16_t(Msg), uint16_t(wParam), data);
        if (!alive)
            return 0;
        switch (Msg) {
        case 0x7E01: TriggerAvail(uint16_t(wParam)); break;
        case 0x7E02: TriggerData(uint16_t(wParam)); break;
        case 0x7E03: TriggerTimer(uint16_t(wParam)); break;
        case 0x7E04:
            TriggerStatus(uint16_t(wParam));
            // A status handler may have deleted or closed the port, so the status is classified
            // only if both still exist.
            if (!alive || !FDispatcher)
                break;
            switch (ClassifyStatusTrigger(int32_t(wParam))) {
            case stModem: TriggerModemStatus(); break;
            case stLine: TriggerLineError(LineError(), LineBreak()); break;
            case stOutBuffFree: TriggerOutbuffFree(); break;
            case stOutBuffUsed: TriggerOutbuffUsed(); break;
            case stOutSent: TriggerOutSent(); break;
            default: break;
            }
            break;
        default: break;
        }
    } catch (const std::exception& e) {
        ApplicationHandleException(e);
    }
    return 0;
}

void TApdCustomComPort::UpdateHandlerFlag()
{
    // The dispatcher is told whether any trigger handler is assigned; InitPort calls this again
    // once the port is open.
    if (FPortState != psOpen || !FDispatcher)
        return;
    const bool any = FOnTrigger || FOnTriggerAvail || FOnTriggerData || FOnTriggerStatus || FOnTriggerTimer
                     || FOnTriggerLineError || FOnTriggerModemStatus || FOnTriggerOutbuffFree || FOnTriggerOutbuffUsed
                     || FOnTriggerOutSent;
    FDispatcher->UpdateHandlerFlags(any ? fuEnablePort : fuDisablePort);
}

void TApdCustomComPort::Trigger(uint16_t Msg, uint16_t TriggerHandle, uint16_t Data)
{
    if (FOnTrigger)
        FOnTrigger(this, Msg, TriggerHandle, Data);
}
void TApdCustomComPort::TriggerAvail(uint16_t Count)
{
    if (FOnTriggerAvail)
        FOnTriggerAvail(this, Count);
}
void TApdCustomComPort::TriggerData(uint16_t TriggerHandle)
{
    if (FOnTriggerData)
        FOnTriggerData(this, TriggerHandle);
}
void TApdCustomComPort::TriggerStatus(uint16_t TriggerHandle)
{
    if (FOnTriggerStatus)
        FOnTriggerStatus(this, TriggerHandle);
}
void TApdCustomComPort::TriggerTimer(uint16_t TriggerHandle)
{
    if (FOnTriggerTimer)
        FOnTriggerTimer(this, TriggerHandle);
}
void TApdCustomComPort::TriggerLineError(uint16_t Error, bool LineBreak)
{
    if (FOnTriggerLineError)
        FOnTriggerLineError(this, Error, LineBreak);
}
void TApdCustomComPort::TriggerModemStatus()
{
    if (FOnTriggerModemStatus)
        FOnTriggerModemStatus(this);
}
void TApdCustomComPort::TriggerOutbuffFree()
{
    if (FOnTriggerOutbuffFree)
        FOnTriggerOutbuffFree(this);
}
void TApdCustomComPort::TriggerOutbuffUsed()
{
    if (FOnTriggerOutbuffUsed)
        FOnTriggerOutbuffUsed(this);
}
void TApdCustomComPort::TriggerOutSent()
{
    if (FOnTriggerOutSent)
        FOnTriggerOutSent(this);
}
void TApdCustomComPort::WaitChar(char C)
{
    if (OnWaitChar)
        OnWaitChar(this, C);
}

// ---- Users ----

void TApdCustomComPort::RegisterUser(HWND Handle)
{
    // Window-handle users; the Extended flag decides whether they also receive the closing notice.
    FUsers.push_back({Handle, nullptr, {}, {}, false});
}
void TApdCustomComPort::RegisterUserEx(HWND Handle)
{
    FUsers.push_back({Handle, nullptr, {}, {}, true});
}
void TApdCustomComPort::RegisterUserCallback(const void* Key, TPortCallback Callback)
{
    // Callback users have handle 0 and are found again by Key on deregistration.
    FUsers.push_back({0, Key, std::move(Callback), {}, false});
}
void TApdCustomComPort::RegisterUserCallbackEx(const void* Key, TPortCallbackEx CallbackEx)
{
    FUsers.push_back({0, Key, {}, std::move(CallbackEx), true});
}

void TApdCustomComPort::DeregisterUser(HWND Handle)
{
    if (FDestroying)
        return;
    // Iterates backward so erasing does not skip an entry; a zero handle matches nothing, which
    // keeps callback users out of this removal.
    for (size_t i = FUsers.size(); i-- > 0;)
        if (FUsers[i].Handle == Handle && Handle != 0)
            FUsers.erase(FUsers.begin() + std::ptrdiff_t(i));
}
void TApdCustomComPort::DeregisterUserCallback(const void* Key)
{
    if (FDestroying)
        return;
    for (size_t i = FUsers.size(); i-- > 0;)
        if (FUsers[i].Handle == 0 && !FUsers[i].Extended && FUsers[i].Key == Key)
            FUsers.erase(FUsers.begin() + std::ptrdiff_t(i));
}
void TApdCustomComPort::DeregisterUserCallbackEx(const void* Key)
{
    if (FDestroying)
        return;
    for (size_t i = FUsers.size(); i-- > 0;)
        if (FUsers[i].Handle == 0 && FUsers[i].Extended && FUsers[i].Key == Key)
            FUsers.erase(FUsers.begin() + std::ptrdiff_t(i));
}

void TApdCustomComPort::NotifyUsers(TApdCallbackType Type, int* Told)
{
    // Last to first; a copy, since a user may deregister while it is told.
    const std::vector<UserRecord> users = FUsers;
    for (size_t i = users.size(); i-- > 0;) {
        const UserRecord& u = users[i];
        // Only extended users hear "closing"; plain users get open and closed only.
        if (Type == ctClosing && !u.Extended)
            continue;
        if (u.Handle) {
            SendMessage(u.Handle, Type == ctOpen ? wmPortOpen : Type == ctClosing ? wmPortClosing : wmPortClose, 0, 0);
        } else if (u.Extended) {
            if (u.CallbackEx)
                u.CallbackEx(this, Type);
        } else if (u.Callback) {
            u.Callback(this, Type == ctOpen);
        }
        // Counts every user reached, even one with no callback, so the rollback in InitPort
        // addresses the same positions.
        if (Told)
            ++*Told;
    }
}

void TApdCustomComPort::PortOpen()
{
    NotifyUsers(ctOpen, FOpenTold >= 0 ? &FOpenTold : nullptr);
    if (FOpenTold >= 0)
        FOpenTold = int(FUsers.size()) + 1;
    if (OnPortOpen)
        OnPortOpen(this);
}

void TApdCustomComPort::PortClosing()
{
    NotifyUsers(ctClosing, nullptr);
}

void TApdCustomComPort::PortClose()
{
    NotifyUsers(ctClosed, nullptr);
    if (OnPortClose)
        OnPortClose(this);
}

// ---- Free functions ----

TApdCustomComPort* SearchComPort(QObject* Owner)
{
    if (!Owner)
        return nullptr;
    TApdCustomComPort* found = nullptr;
    // A port among the direct children is preferred; otherwise the subtrees are searched and the
    // match from the last child that has one is returned.
    for (QObject* c : Owner->children()) {
        if (auto* p = qobject_cast<TApdCustomComPort*>(c))
            return p;
    }
    for (QObject* c : Owner->children())
        if (TApdCustomComPort* p = SearchComPort(c))
            found = p;
    return found;
}

QString ComName(int N)
{
    // For example ComName(3) gives "COM3".
    return QStringLiteral("COM") + QString::number(N);
}
