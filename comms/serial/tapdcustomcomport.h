/*
 * Declares the serial port component. Line settings, flow control, trace and log options live in
 * its own fields, and while FPortState is psOpen each change is pushed to the dispatcher at once.
 * Reads, writes and triggers go through ValidDispatcher, which can open the port on demand, and
 * they return neutral results while the port shuts down. Registered users, by window handle or by
 * keyed callback, are kept in FUsers to hear the open and close notices. Trigger handlers are set
 * only through setters that call UpdateHandlerFlag. Descendants extend the component through the
 * protected virtual hooks and WndProc.
 */
#pragma once
#include "comms/core/adporttypes.h"
#include "comms/core/eapdexception.h"
#include "comms/core/tapdbasecomponent.h"
#include "comms/dispatch/tapdbasedispatcher.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// Held only through FWindow's unique_ptr, so the destructor is declared here and defined where
// this type is complete.
class THiddenWindow;
// Only pointers to the serial layer appear here, so a declaration is enough; SerialDispatcher
// returns it.
class TApdWin32Dispatcher;

// The serial port component: line settings and options as properties, a dispatcher while
// open, trigger events delivered on the thread that owns the port (through a hidden window),
// and registered users told when the port opens, is about to close and has closed.
//
// Thread rules: everything runs on the thread that owns the port (the user-interface thread);
// the dispatcher's threads reach it only through its window.
class TApdCustomComPort : public TApdBaseComponent {
    Q_OBJECT
public:
    explicit TApdCustomComPort(QObject* Owner = nullptr);
    ~TApdCustomComPort() override;

    // Copies through the setters, so an open target applies each value at once. It also copies
    // FUsers and the saved triggers, and leaves FOpen false.
    virtual void Assign(const TApdCustomComPort& Source);
    virtual void Loaded();
    void ForcePortOpen();

    // ---- Properties ----
    TDeviceLayer DeviceLayer() const { return FDeviceLayer; }
    void SetDeviceLayer(TDeviceLayer Value);
    // While open, SetComNumber closes, switches and reopens the port; while closed it only stores
    // the value.
    uint16_t ComNumber() const { return FComNumber; }
    void SetComNumber(uint16_t Value);
    // Baud, Parity, DataBits and StopBits have no unchanged-value check. While open, each setter
    // resends all four line settings together.
    int32_t Baud() const { return FBaud; }
    void SetBaud(int32_t Value);
    bool PromptForPort() const { return FPromptForPort; }
    void SetPromptForPort(bool Value) { FPromptForPort = Value; }
    TParity Parity() const { return FParity; }
    void SetParity(TParity Value);
    uint16_t DataBits() const { return FDataBits; }
    void SetDataBits(uint16_t Value);
    uint16_t StopBits() const { return FStopBits; }
    void SetStopBits(uint16_t Value);
    // InSize also sets the default BufferFull and BufferResume when a handshake is enabled with
    // those limits at 0.
    uint16_t InSize() const { return FInSize; }
    void SetInSize(uint16_t Value);
    uint16_t OutSize() const { return FOutSize; }
    void SetOutSize(uint16_t Value);
    bool AutoOpen() const { return FAutoOpen; }
    void SetAutoOpen(bool Value) { FAutoOpen = Value; }
    bool Open() const { return FOpen; }
    void SetOpen(bool Value);
    bool DTR() const { return FDTR; }
    void SetDTR(bool Value);
    bool RTS() const { return FRTS; }
    void SetRTS(bool Value);
    THWFlowOptionSet HWFlowOptions() const { return FHWFlowOptions; }
    void SetHWFlowOptions(THWFlowOptionSet Value);
    TSWFlowOptions SWFlowOptions() const { return FSWFlowOptions; }
    void SetSWFlowOptions(TSWFlowOptions Value);
    char XOnChar() const { return FXOnChar; }
    void SetXOnChar(char Value);
    char XOffChar() const { return FXOffChar; }
    void SetXOffChar(char Value);
    // A BufferFull of 0 means unset: the flow setters derive it from InSize when a handshake is
    // turned on.
    uint16_t BufferFull() const { return FBufferFull; }
    void SetBufferFull(uint16_t Value);
    uint16_t BufferResume() const { return FBufferResume; }
    void SetBufferResume(uint16_t Value);
    TTraceLogState Tracing() const { return FTracing; }
    void SetTracing(TTraceLogState Value);
    // SetTraceSize caps the value at 4000000 and SetLogSize caps its value at 16000000. While a
    // trace or log runs, the setter restarts it with the new size.
    uint32_t TraceSize() const { return FTraceSize; }
    void SetTraceSize(uint32_t Value);
    QString TraceName() const { return FTraceName; }
    void SetTraceName(const QString& Value) { FTraceName = Value; }
    bool TraceHex() const { return FTraceHex; }
    void SetTraceHex(bool Value) { FTraceHex = Value; }
    bool TraceAllHex() const { return FTraceAllHex; }
    void SetTraceAllHex(bool Value) { FTraceAllHex = Value; }
    TTraceLogState Logging() const { return FLogging; }
    void SetLogging(TTraceLogState Value);
    uint32_t LogSize() const { return FLogSize; }
    void SetLogSize(uint32_t Value);
    QString LogName() const { return FLogName; }
    void SetLogName(const QString& Value) { FLogName = Value; }
    bool LogHex() const { return FLogHex; }
    void SetLogHex(bool Value) { FLogHex = Value; }
    bool LogAllHex() const { return FLogAllHex; }
    void SetLogAllHex(bool Value) { FLogAllHex = Value; }
    bool UseMSRShadow() const { return FUseMSRShadow; }
    // The base ignores the value; a descendant that overrides this uses StoreUseMSRShadow to keep
    // the field.
    virtual void SetUseMSRShadow(bool Value) {}
    bool UseEventWord() const { return FUseEventWord; }
    void SetUseEventWord(bool Value);
    uint16_t CommNotificationLevel() const { return FCommNotificationLevel; }
    void SetCommNotificationLevel(uint16_t Value) { FCommNotificationLevel = Value; }
    TTapiMode TapiMode() const { return FTapiMode; }
    void SetTapiMode(TTapiMode Value) { FTapiMode = Value; }
    bool RS485Mode() const { return FRS485Mode; }
    void SetRS485Mode(bool Value);
    int32_t Tag = 0;
    TApThreadBoost ThreadBoost() const { return FThreadBoost; }
    void SetThreadBoost(TApThreadBoost Value);
    // Changed live through the dispatcher's length trigger. RemoveAllTriggers resets it to 0.
    uint16_t TriggerLength() const { return FTriggerLength; }
    void SetTriggerLength(uint16_t Value);
    // Not const because it reads the serial dispatcher. It gives 0 while closed or on another
    // device layer.
    uint16_t BaseAddress();
    void SetBaseAddress(uint16_t Value);
    TPortState PortState() const { return FPortState; }
    // The allowed device layers and an activation function that replaces the built-in ones.
    TDeviceLayers AllowedDeviceLayers = {dlWin32};
    std::function<TApdBaseDispatcher*(QObject* Owner)> CustomDispatcher;

    // ---- Events ----
    TNotifyEvent OnPortOpen, OnPortClose;
    // The text waits pass every character they read to WaitChar.
    TWaitCharEvent OnWaitChar;
    // Every trigger setter stores the handler and then calls UpdateHandlerFlag. Assigning the
    // private field directly would skip that call.
    void SetOnTrigger(TTriggerEvent E)
    {
        FOnTrigger = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerAvail(TTriggerAvailEvent E)
    {
        FOnTriggerAvail = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerData(TTriggerDataEvent E)
    {
        FOnTriggerData = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerStatus(TTriggerStatusEvent E)
    {
        FOnTriggerStatus = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerTimer(TTriggerTimerEvent E)
    {
        FOnTriggerTimer = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerLineError(TTriggerLineErrorEvent E)
    {
        FOnTriggerLineError = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerModemStatus(TNotifyEvent E)
    {
        FOnTriggerModemStatus = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerOutbuffFree(TNotifyEvent E)
    {
        FOnTriggerOutbuffFree = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerOutbuffUsed(TNotifyEvent E)
    {
        FOnTriggerOutbuffUsed = std::move(E);
        UpdateHandlerFlag();
    }
    void SetOnTriggerOutSent(TNotifyEvent E)
    {
        FOnTriggerOutSent = std::move(E);
        UpdateHandlerFlag();
    }
    // The handlers set above, for components that chain them (the status lights).
    const TTriggerAvailEvent& OnTriggerAvail() const { return FOnTriggerAvail; }
    const TTriggerStatusEvent& OnTriggerStatus() const { return FOnTriggerStatus; }
    const TTriggerTimerEvent& OnTriggerTimer() const { return FOnTriggerTimer; }

    // ---- Dispatcher ----
    // Opens the port on demand (AutoOpen) and returns the dispatcher, nullptr while closed.
    TApdBaseDispatcher* Dispatcher();
    // As Dispatcher, raising ecCommNotOpen when there is none.
    TApdBaseDispatcher* ValidDispatcher();
    // The port's notification window (0 while closed).
    HWND WindowHandle() const;

    // ---- Users ----
    void RegisterUser(HWND Handle);
    // The Ex forms register users whose records are marked Extended. A keyed callback is found
    // again by the same Key for deregistering.
    void RegisterUserEx(HWND Handle);
    // Callbacks are named by a key (the object they belong to) for deregistering.
    void RegisterUserCallback(const void* Key, TPortCallback Callback);
    void RegisterUserCallbackEx(const void* Key, TPortCallbackEx CallbackEx);
    void DeregisterUser(HWND Handle);
    void DeregisterUserCallback(const void* Key);
    void DeregisterUserCallbackEx(const void* Key);

    // ---- I/O and triggers ----
    void PutChar(char C);
    void PutString(const QByteArray& S);
    // Returns 0 after the write; the dispatcher's result goes only through Check.
    int PutBlock(const char* Buf, int Len);
    char GetChar();
    char PeekChar(int Count);
    int GetBlock(char* Buf, int Len);
    int PeekBlock(char* Buf, int Len);
    bool CharReady();
    void FlushInBuffer();
    void FlushOutBuffer();
    // Returns 0 while shutting down, otherwise the dispatcher's code passed through Check.
    virtual int ProcessCommunications();
    // Returns the dispatcher's trigger handle, or 0 while shutting down; S's full length is
    // passed, so embedded NULs count.
    int AddDataTrigger(const QByteArray& S, bool IgnoreCase);
    int AddTimerTrigger();
    int AddStatusTrigger(int Kind);
    void SetTimerTrigger(int Handle, int32_t Ticks, bool Activate);
    void SetStatusTrigger(int Handle, uint16_t Value, bool Activate);
    void RemoveTrigger(int Handle);
    void RemoveAllTriggers();
    // These two can open the port through ValidDispatcher, but they act only on the serial layer;
    // other layers ignore them.
    void SendBreak(int32_t Ticks, bool Yield);
    void SetBreak(bool On);
    void AddTraceEntry(char Kind, char C);
    void AddStringToLog(const QByteArray& S);
    TFlowControlState FlowState();
    uint8_t ModemStatus();
    // The line checks never open the port. They give false unless the port is open on the serial
    // layer.
    bool DSR();
    bool CTS();
    bool RI();
    bool DCD();
    bool DeltaDSR();
    bool DeltaCTS();
    bool DeltaRI();
    bool DeltaDCD();
    uint16_t LineError();
    bool LineBreak();
    // While closed, InBuffFree reports DispatchBufferSize and OutBuffFree reports OutSize; the
    // Used counts are 0.
    int InBuffUsed();
    int InBuffFree();
    int OutBuffUsed();
    int OutBuffFree();

    // ---- Waiting for text ----
    bool CheckForString(uint8_t& Index, char C, const QByteArray& S, bool IgnoreCase);
    // True for an empty S. False on timeout, on a close during the wait or when the application
    // terminates.
    bool WaitForString(const QByteArray& S, int32_t Timeout, bool HandleEvents, bool IgnoreCase);
    // Returns the 1-based number of the first alternative matched, or 0.
    int WaitForMultiString(const QByteArray& S, int32_t Timeout, bool HandleEvents, bool IgnoreCase, char SepChar);
    // Marks the dispatcher's events busy before a wait and remembers the earlier flag so that the
    // wait's EndWait restores it.
    void PrepareWait();

protected:
    virtual TApdBaseDispatcher* ActivateDeviceLayer();
    virtual void DeviceLayerChanged() {}
    virtual int InitializePort();
    virtual void RegisterComPort(bool Enabling);
    virtual void ValidateComport();
    virtual void Trigger(uint16_t Msg, uint16_t TriggerHandle, uint16_t Data);
    virtual void TriggerAvail(uint16_t Count);
    virtual void TriggerData(uint16_t TriggerHandle);
    virtual void TriggerStatus(uint16_t TriggerHandle);
    virtual void TriggerTimer(uint16_t TriggerHandle);
    virtual void UpdateHandlerFlag();
    virtual void TriggerLineError(uint16_t Error, bool LineBreak);
    virtual void TriggerModemStatus();
    virtual void TriggerOutbuffFree();
    virtual void TriggerOutbuffUsed();
    virtual void TriggerOutSent();
    virtual void WaitChar(char C);
    virtual void DonePort();
    virtual void InitPort();
    virtual void PortOpen();
    virtual void PortClose();
    virtual void PortClosing();

    // The port window's procedure; a descendant handles its own messages and passes the
    // others on.
    virtual int32_t WndProc(uint32_t Msg, uint32_t wParam, int32_t lParam);
    // The serial layer of the dispatcher, nullptr for any other layer.
    TApdWin32Dispatcher* SerialDispatcher() const;
    // Every I/O wrapper tests this first, so a close in progress never reaches the dispatcher.
    bool ShuttingDown() const { return FPortState == psShuttingDown; }
    // Sets the field without side effects, for descendants that override SetUseMSRShadow.
    void StoreUseMSRShadow(bool Value) { FUseMSRShadow = Value; }
    // Passes Res to CheckException with this component. The callers use its return value as their
    // own result.
    int Check(int Res) const { return CheckException(this, Res); }

private:
    // One registered user: a window Handle, or a Key with its Callback or CallbackEx. Extended
    // marks the Ex registrations.
    struct UserRecord {
        HWND Handle = 0;
        const void* Key = nullptr;
        TPortCallback Callback;
        TPortCallbackEx CallbackEx;
        bool Extended = false;
    };

    void FinishClose();
    void FreeDispatcher();
    static void DeleteOutsideItsEvents(TApdBaseDispatcher* D);
    // Re-sends both handshakes with FForce set, so that a changed limit reaches the dispatcher
    // even though the option sets are unchanged.
    void ApplyFlowOptions();
    // OldBusy is the busy flag a wait saw when it started; EndWait prefers the one PrepareWait
    // stored.
    void EndWait(bool OldBusy);
    // Told reports how many users were notified.
    void NotifyUsers(TApdCallbackType Type, int* Told);
    void SetTraceLog(TTraceLogState Value, bool Log);

    // When set, setters act even on an unchanged value. ApplyFlowOptions sets it briefly and
    // Assign copies it.
    bool FForce = false;
    TPortState FPortState = psClosed;
    bool FReopenRequested = false;
    bool FOpenWhenLoaded = false;
    bool FDestroying = false;
    std::vector<UserRecord> FUsers;
    bool FTriggersSaved = false;
    // Triggers saved from a dispatcher, and FTriggersSaved says whether they hold anything. Assign
    // fills them from an open source.
    TTriggerSave FSavedTriggers;
    int FOpenTold = -1;  // users told "open" by the running InitPort; -1 before the notices
    // Set by PrepareWait, and read and cleared by EndWait.
    bool FWaitPrepared = false;
    bool FPreparedBusy = false;
    std::unique_ptr<THiddenWindow> FWindow;
    // Owned by the component; nullptr while closed.
    TApdBaseDispatcher* FDispatcher = nullptr;
    uint16_t FTapiDeviceId = 0;

    TDeviceLayer FDeviceLayer = dlWin32;
    uint16_t FComNumber = 0;
    int32_t FBaud = 19200;
    bool FPromptForPort = true;
    TParity FParity = pNone;
    uint16_t FDataBits = 8;
    uint16_t FStopBits = 1;
    uint16_t FInSize = 4096;
    uint16_t FOutSize = 4096;
    bool FAutoOpen = true;
    bool FOpen = false;
    bool FDTR = true;
    bool FRTS = true;
    THWFlowOptionSet FHWFlowOptions;
    TSWFlowOptions FSWFlowOptions = swfNone;
    char FXOnChar = 17;
    char FXOffChar = 19;
    uint16_t FBufferFull = 0;
    uint16_t FBufferResume = 0;
    TTraceLogState FTracing = tlOff;
    uint32_t FTraceSize = 10000;
    QString FTraceName = QStringLiteral("LNKR.TRC");
    bool FTraceHex = true;
    bool FTraceAllHex = false;
    TTraceLogState FLogging = tlOff;
    uint32_t FLogSize = 10000;
    QString FLogName = QStringLiteral("LNKR.LOG");
    bool FLogHex = true;
    bool FLogAllHex = false;
    bool FUseMSRShadow = true;
    bool FUseEventWord = true;
    uint16_t FCommNotificationLevel = 10;
    TTapiMode FTapiMode = tmAuto;
    bool FRS485Mode = false;
    TApThreadBoost FThreadBoost = tbNone;
    uint16_t FTriggerLength = 1;

    // Written only through the SetOnTrigger setters so that UpdateHandlerFlag follows each change.
    TTriggerEvent FOnTrigger;
    TTriggerAvailEvent FOnTriggerAvail;
    TTriggerDataEvent FOnTriggerData;
    TTriggerStatusEvent FOnTriggerStatus;
    TTriggerTimerEvent FOnTriggerTimer;
    TTriggerLineErrorEvent FOnTriggerLineError;
    TNotifyEvent FOnTriggerModemStatus, FOnTriggerOutbuffFree, FOnTriggerOutbuffUsed, FOnTriggerOutSent;
};

// The first port component among Owner's children (searching their children too), or nullptr.
TApdCustomComPort* SearchComPort(QObject* Owner);
// "COM" followed by the number.
QString ComName(int N);
