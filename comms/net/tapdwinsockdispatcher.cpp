/*
 * The winsock layer behind a socket port: one process-wide device socket owns every TWsConnection,
 * receives the socket notifications and passes them to the owning port's window and to its
 * dispatcher. Each dispatcher opens its connection through InitSocket (OpenCom, then SetupCom),
 * runs Dispatcher from a timer and from its own window, and serves the serial-style device calls
 * from the connection's rings. Everything is routed by socket: a dispatcher's ComHandle is its
 * connection's own socket, FindConnection maps the own or the accepted data socket back to the
 * connection, and FindSerial finds it again after a handler may have freed it. A close asked for
 * inside a handler is deferred through ClosePending and EventBusy and finished by DonePortPrim.
 */
#include "comms/net/tapdwinsockdispatcher.h"

#include "comms/core/adexcept.h"
#include "comms/core/eapdexception.h"
#include "comms/serial/tapdcustomcomport.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Timer period of every dispatcher; read notifications also run Dispatcher between ticks.
constexpr int kPollMs = 50;
// Listen backlog of a server connection.
constexpr int kBacklog = 5;
constexpr int32_t kSelectEvents = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;  // 59

// Created by ApdDeviceSocket on first use and deleted by freeDeviceSocket, which is registered as
// a Qt post routine.
TApdDeviceSocket* g_deviceSocket = nullptr;

void freeDeviceSocket()
{
    // Nulling the pointer lets a later ApdDeviceSocket call build a new instance instead of using
    // the deleted one.
    delete g_deviceSocket;
    g_deviceSocket = nullptr;
}

TApdWinsockDispatcher* dispatcherOf(TSocket Socket)
{
    // INVALID_SOCKET never reaches the dispatcher look-up.
    return Socket == INVALID_SOCKET ? nullptr : TApdBaseDispatcher::GetTComRecPtr<TApdWinsockDispatcher>(Socket);
}

bool resetsConnection(int Code)
{
    // These three codes mean the peer ended the connection; DoError then frees a server's accepted
    // socket.
    return Code == wsaENetReset || Code == wsaEConnAborted || Code == wsaEConnReset;
}

}  // namespace

TApdDeviceSocket& ApdDeviceSocket()
{
    if (!g_deviceSocket) {
        g_deviceSocket = new TApdDeviceSocket;
        // Registered only when the instance is created, so the post routine runs once per
        // instance.
        qAddPostRoutine(freeDeviceSocket);
    }
    return *g_deviceSocket;
}

// ---- Device socket ----

TApdDeviceSocket::TApdDeviceSocket(QObject* Owner) : TApdSocket(Owner) {}

TApdDeviceSocket::~TApdDeviceSocket()
{
    // The connections, and whatever their destructors release, are destroyed here under the list
    // lock.
    std::lock_guard<std::recursive_mutex> lock(FListLock);
    FConnections.clear();
}

TWsConnection* TApdDeviceSocket::AddConnection(std::unique_ptr<TWsConnection> Connection)
{
    std::lock_guard<std::recursive_mutex> lock(FListLock);
    FConnections.push_back(std::move(Connection));
    return FConnections.back().get();
}

void TApdDeviceSocket::FreeConnection(TWsConnection* Connection)
{
    std::lock_guard<std::recursive_mutex> lock(FListLock);
    // The cache is cleared before the erase so FindConnection can never return the freed pointer.
    FLastSocket = INVALID_SOCKET;
    FLastConnection = nullptr;
    for (auto it = FConnections.begin(); it != FConnections.end(); ++it) {
        if (it->get() == Connection) {
            FConnections.erase(it);
            return;
        }
    }
}

TWsConnection* TApdDeviceSocket::FindConnection(TSocket Socket)
{
    std::lock_guard<std::recursive_mutex> lock(FListLock);
    if (Socket == INVALID_SOCKET)
        return nullptr;
    // One-entry cache: repeated notifications for the same socket skip the scan.
    if (FLastConnection && Socket == FLastSocket)
        return FLastConnection;
    for (auto& c : FConnections) {
        // Both sockets match: a server gets notifications on its listening own socket and on the
        // accepted data socket; a client's DataSocket becomes its own socket on connect.
        if (c->DataSocket == Socket || c->OwnSocket == Socket) {
            FLastSocket = Socket;
            FLastConnection = c.get();
            return c.get();
        }
    }
    return nullptr;
}

TWsConnection* TApdDeviceSocket::FindSerial(uint64_t Serial)
{
    std::lock_guard<std::recursive_mutex> lock(FListLock);
    for (auto& c : FConnections)
        if (c->Serial == Serial)
            return c.get();
    return nullptr;
}

TSocket TApdDeviceSocket::TweakSocket(TSocket Socket)
{
    TWsConnection* c = FindConnection(Socket);
    // Maps a data socket to the own socket, the handle dispatchers are found by; INVALID_SOCKET
    // when unknown.
    return c ? c->OwnSocket : INVALID_SOCKET;
}

int32_t TApdDeviceSocket::DispatcherNotice(TSocket Socket, int32_t LParam)
{
    TApdWinsockDispatcher* d = dispatcherOf(Socket);
    if (!d || !d->DispatcherWindow)
        return 0;
    // SendMessage runs the dispatcher window's procedure before returning, so the dispatcher has
    // run when DoRead goes on; wParam carries the own socket that procedure looks the dispatcher
    // up by.
    return SendMessage(d->DispatcherWindow->Handle(), wmApdSocket, uint32_t(Socket), LParam);
}

int32_t TApdDeviceSocket::DoWsMessage(TSocket Socket, uint32_t Event, int32_t LParam)
{
    TApdWinsockDispatcher* d = dispatcherOf(Socket);
    if (!d)
        return 0;
    auto* port = qobject_cast<TApdCustomComPort*>(d->Owner);
    const HWND wnd = port ? port->WindowHandle() : 0;
    // Without a port window the reply is 0, which DoAccept treats as a refusal.
    if (!wnd)
        return 0;
    // Event-busy keeps a close asked for by the port's handler from freeing the dispatcher
    // under this call; the close is finished here once the handler has returned.
    bool wasBusy = false;
    d->SetEventBusy(wasBusy, true);
    const int32_t reply = SendMessage(wnd, wmApdSocket, Event, LParam);
    bool busy = false;
    d->SetEventBusy(busy, wasBusy);
    if (d->ClosePending && !d->EventBusy())
        d->DonePortPrim();
    return reply;
}

void TApdDeviceSocket::DoAccept(TSocket Socket)
{
    TWsConnection* c = FindConnection(Socket);
    if (c && c->Dispatcher) {
        TApdWinsockDispatcher* d = c->Dispatcher;
        if (c->DataSocket != INVALID_SOCKET) {
            // One client at a time: a second one is let in and sent away at once.
            TSockAddrIn peer;
            // The extra client is closed without the port hearing of it.
            const TSocket extra = AcceptSocket(Socket, peer);
            if (extra != INVALID_SOCKET)
                SockFuncs.closesocket(extra);
            return;
        }
        // The peer's address goes straight into the dispatcher's RemoteAddress and, as lParam, to
        // the port.
        const TSocket accepted = AcceptSocket(Socket, d->RemoteAddress);
        if (accepted == INVALID_SOCKET) {
            d->RemoteAddress = TSockAddrIn();
            return;
        }
        c->DataSocket = accepted;
        const uint64_t serial = c->Serial;
        // Only a reply of 1 keeps the client; any other value closes it.
        const int32_t reply = DoWsMessage(Socket, wsEventAccept, int32_t(d->RemoteAddress.sin_addr));
        // The port may have closed meanwhile, and its connection with it.
        c = FindSerial(serial);
        // With the connection gone, only the accepted socket is left to close.
        if (!c) {
            SockFuncs.closesocket(accepted);
        } else if (reply != 1) {
            SockFuncs.closesocket(accepted);
            c->DataSocket = INVALID_SOCKET;
            if (c->Dispatcher)
                c->Dispatcher->RemoteAddress = TSockAddrIn();
        } else {
            c->SetState(wcsConnected);
        }
    }
    TApdSocket::DoAccept(Socket);
}

void TApdDeviceSocket::DoConnect(TSocket Socket)
{
    if (TWsConnection* c = FindConnection(Socket)) {
        c->SetState(wcsConnected);
        // A client reads and writes on its own socket once connected.
        if (c->IsClient)
            c->DataSocket = Socket;
        // Sent through OwnSocket, the handle DoWsMessage finds the dispatcher by.
        DoWsMessage(c->OwnSocket, wsEventConnect, 0);
    }
    TApdSocket::DoConnect(Socket);
}

void TApdDeviceSocket::DoDisconnect(TSocket Socket)
{
    if (TWsConnection* c = FindConnection(Socket)) {
        if (c->Dispatcher)
            c->Dispatcher->RemoteAddress = TSockAddrIn();
        c->DataSocket = INVALID_SOCKET;
        c->SetState(wcsInit);
        const TSocket own = c->OwnSocket;
        // A different socket is a server's accepted client: it is closed here and the listening
        // socket stays open; otherwise the port's own connection ended.
        if (Socket != own) {
            DoWsMessage(own, wsEventAcceptedClosed, 0);
            SockFuncs.closesocket(Socket);
        } else {
            DoWsMessage(own, wsEventClosed, 0);
        }
    }
    TApdSocket::DoDisconnect(Socket);
}

void TApdDeviceSocket::DoError(TSocket Socket, int ErrCode)
{
    TWsConnection* c = FindConnection(Socket);
    const TSocket own = c ? c->OwnSocket : INVALID_SOCKET;
    if (own != INVALID_SOCKET) {
        const uint64_t serial = c->Serial;
        // Worked out before DoWsMessage, whose handler may close the port and free c.
        const bool acceptedEnded = Socket != own && Socket == c->DataSocket && resetsConnection(ErrCode);
        // The error code itself travels as the event value.
        DoWsMessage(own, uint32_t(ErrCode), 0);
        // A server's client that was reset is gone: free its socket so the next can come in.
        if (acceptedEnded) {
            c = FindSerial(serial);
            if (c && c->DataSocket == Socket) {
                c->DataSocket = INVALID_SOCKET;
                c->SetState(wcsInit);
                if (c->Dispatcher)
                    c->Dispatcher->RemoteAddress = TSockAddrIn();
            }
            // Closed even when the connection was freed during the message.
            SockFuncs.closesocket(Socket);
        }
    }
    // The base DoError is not called, so an unset OnWsError raises nothing here.
    if (OnWsError)
        OnWsError(this, Socket, ErrCode);
}

void TApdDeviceSocket::DoRead(TSocket Socket)
{
    // Read notifications on a data socket are forwarded under the own socket.
    const TSocket own = TweakSocket(Socket);
    if (own != INVALID_SOCKET)
        DispatcherNotice(own, 0);
    TApdSocket::DoRead(Socket);
}

// ---- Dispatcher ----

TApdWinsockDispatcher::TApdWinsockDispatcher(QObject* Owner) : TApdBaseDispatcher(Owner) {}

TApdWinsockDispatcher::~TApdWinsockDispatcher()
{
    CloseForDestroy();
    if (DispatcherWindow)
        DispatcherWindow.release()->deleteLater();
}

TWsConnection* TApdWinsockDispatcher::Connection() const
{
    // A negative ComHandle means no connection is open.
    return ComHandle < 0 ? nullptr : ApdDeviceSocket().FindConnection(ComHandle);
}

void TApdWinsockDispatcher::InitSocketData(int32_t, TInAddr Address, uint16_t Port, bool Client, bool Telnet)
{
    IsClient = Client;
    IsTelnet = Telnet;
    RemoteAddress = TSockAddrIn();
    RemoteAddress.sin_port = Port;
    RemoteAddress.sin_addr = Address;
    LocalAddress = TSockAddrIn();
    // A client binds port 0 so the system picks one; a server binds the port it listens on.
    LocalAddress.sin_port = Client ? 0 : Port;
}

int TApdWinsockDispatcher::InitSocket(int InSize, int OutSize)
{
    if (ComHandle >= 0 || DispActive)
        return ecAlreadyOpen;
    const int handle = OpenCom(DeviceName, InSize, OutSize);
    if (handle < 0)
        return handle;
    ComHandle = handle;
    if (!SetupCom(InSize, OutSize)) {
        // SetupCom fails with SetupError 0 only when no connection was found; wsaEInVal is
        // reported then.
        const int err = SetupError ? SetupError : wsaEInVal;
        // Frees the connection opened by OpenCom before the failure is returned.
        DonePort();
        return -err;
    }
    PrepareOpen(InSize, OutSize);
    StartDispatcher();
    return 0;
}

int TApdWinsockDispatcher::OpenCom(const QString&, int InQueue, int OutQueue)
{
    TApdDeviceSocket& ds = ApdDeviceSocket();
    // A failed start-up of the sockets interface is returned as the negated error.
    if (ds.StartupError() != 0)
        return -ds.StartupError();
    // The list lock is held from creating the connection to adding it.
    ds.LockList();
    auto conn = std::make_unique<TWsConnection>(InQueue, OutQueue);
    // The connection's constructor creates the socket; INVALID_SOCKET means that failed.
    if (conn->OwnSocket == INVALID_SOCKET) {
        ds.UnLockList();
        return -SockFuncs.WSAGetLastError();
    }
    conn->Dispatcher = this;
    const TSocket s = ds.AddConnection(std::move(conn))->OwnSocket;
    ds.UnLockList();
    // The own socket becomes the dispatcher's ComHandle.
    return s;
}

int TApdWinsockDispatcher::CloseCom()
{
    TApdDeviceSocket& ds = ApdDeviceSocket();
    ds.LockList();
    TWsConnection* c = ds.FindConnection(ComHandle);
    int res = -1;
    if (c) {
        // Shut down before it is freed; -1 when ComHandle names no connection.
        c->Shutdown();
        ds.FreeConnection(c);
        res = 0;
    }
    ds.UnLockList();
    return res;
}

bool TApdWinsockDispatcher::SetupCom(int, int)
{
    TWsConnection* c = Connection();
    if (!c)
        return false;
    const TSocket s = c->OwnSocket;
    // A would-block result counts as success: WSAAsyncSelect makes the socket non-blocking, so
    // connect normally returns it and completes later by notification.
    const auto failed = [this](int r) {
        if (r != SOCKET_ERROR)
            return false;
        const int err = SockFuncs.WSAGetLastError();
        if (err == wsaEWouldBlock)
            return false;
        SetupError = err;
        return true;
    };
    SetupError = 0;
    const int32_t on = -1;
    // SO_REUSEADDR must precede bind, and the selection must precede connect or listen so that
    // their completions are notified.
    if (failed(SockFuncs.setsockopt(s, SOL_SOCKET_WS, SO_REUSEADDR_WS, reinterpret_cast<const char*>(&on), 4))
        || failed(SockFuncs.bind(s, &LocalAddress, sizeof LocalAddress))
        || failed(SockFuncs.WSAAsyncSelect(s, ApdDeviceSocket().Handle(), wmApdSocket, kSelectEvents)))
        return false;
    if (IsClient ? failed(SockFuncs.connect(s, &RemoteAddress, sizeof RemoteAddress))
                 : failed(SockFuncs.listen(s, kBacklog)))
        return false;
    // Copied to the connection only once every step succeeded.
    c->IsClient = IsClient;
    c->IsTelnet = IsTelnet;
    c->Dispatcher = this;
    return true;
}

void TApdWinsockDispatcher::StartDispatcher()
{
    if (DispActive)
        throw EAPDException(QStringLiteral("Dispatcher already started"));
    DispActive = true;
    if (!FTimer) {
        FTimer = std::make_unique<QTimer>();
        // Timer runs call Dispatcher with PollOnly false, so triggers are checked.
        QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Dispatcher(0, false, int32_t(AdTimeGetTime())); });
    }
    FTimer->start(kPollMs);
    CreateDispatcherWindow();
    // Found by its handle, the socket, so a message for a closed port finds nothing.
    DispatcherWindow->SetWndProc([](uint32_t Msg, uint32_t wParam, int32_t lParam) -> int32_t {
        if (Msg != wmApdSocket)
            return 0;
        if (TApdWinsockDispatcher* d = dispatcherOf(TSocket(wParam)))
            return d->Dispatcher(wmApdSocket, false, lParam);
        return 0;
    });
}

void TApdWinsockDispatcher::StopDispatcher()
{
    if (!DispActive)
        return;
    if (FTimer)
        FTimer->stop();
    // It may be the window whose message is running now.
    if (DispatcherWindow)
        DispatcherWindow.release()->deleteLater();
    DispActive = false;
}

int TApdWinsockDispatcher::Dispatcher(uint32_t, bool PollOnly, int32_t)
{
    // Re-entry guard: a handler that pumps events could otherwise run Dispatcher inside itself.
    if (FInDispatcher)
        return 0;
    FInDispatcher = true;
    if (!ClosePending) {
        RefreshStatus();
        bool received;
        {
            std::lock_guard<std::recursive_mutex> lock(OutLock);
            received = ComStatus.cbInQue > 0;
        }
        if (received)
            ExtractData();
        // Triggers run only on a full pass while no event handler is busy; otherwise a dtError
        // entry is logged instead.
        if (!PollOnly && !EventBusy()) {
            {
                std::lock_guard<std::recursive_mutex> lock(MainLock);
                StatHit = false;
            }
            // At most 1000 CheckTriggers rounds per run, stopping as soon as a close is pending,
            // so a trigger that keeps firing cannot hold the thread.
            for (int round = 0; round < 1000 && !ClosePending && CheckTriggers(); ++round) {
            }
            bool hit;
            {
                std::lock_guard<std::recursive_mutex> lock(MainLock);
                hit = StatHit;
            }
            if (hit)
                ResetStatusHits();
        } else {
            std::lock_guard<std::recursive_mutex> lock(MainLock);
            AddDispatchEntry(dtError, dstNone, 0, nullptr, 0);
        }
    }
    FInDispatcher = false;
    // A close requested while a handler was busy is finished here.
    if (ClosePending && !EventBusy())
        DonePortPrim();
    return 0;
}

// ---- Device operations ----

int TApdWinsockDispatcher::FlushCom(int Queue)
{
    if (TWsConnection* c = Connection()) {
        // Queue 0 flushes the output ring; any other value flushes the input ring.
        if (Queue == 0)
            c->FlushOutBuffer();
        else
            c->FlushInBuffer();
    }
    return 0;
}

int TApdWinsockDispatcher::GetComError(TComStat& Stat)
{
    Stat = TComStat();
    if (TWsConnection* c = Connection()) {
        Stat.cbInQue = uint32_t(c->GetInChars());
        Stat.cbOutQue = uint32_t(c->GetOutChars());
    }
    // Line errors do not exist on a socket, and its error numbers travel by notification:
    // taken as line-error flags they would light errors that never happened.
    return 0;
}

int TApdWinsockDispatcher::GetComState(TDCB& Dcb)
{
    // Fixed values; SetComState ignores what it is given.
    Dcb.BaudRate = 19200;
    Dcb.ByteSize = 8;
    Dcb.Parity = 0;
    Dcb.StopBits = 1;
    return 0;
}

int TApdWinsockDispatcher::ReadCom(char* Buf, int Size)
{
    // Bytes already taken from the socket are delivered also after the peer closed.
    TWsConnection* c = Connection();
    return c ? c->ReadBuf(Buf, Size) : 0;
}

int TApdWinsockDispatcher::WriteCom(const char* Buf, int Size)
{
    TWsConnection* c = Connection();
    // 0 bytes are taken when no connection is open.
    return c ? c->WriteBuf(Buf, Size) : 0;
}
