// The packet manager's side that talks to its port and the port's dispatcher.
#include "comms/dispatch/tapdbasedispatcher.h"
#include "comms/serial/tapdcustomcomport.h"
#include "comms/packets/tapddatapacket.h"
#include "comms/packets/tapddatapacketmanager.h"

// LogPacket builds the dispatch-log subtype as dstEnable plus the step, so for example
// plCollecting becomes dstCollecting; this assertion stops the build when the two enumerations no
// longer line up.
static_assert(int(dstEnable) + int(plCollecting) == int(dstCollecting),
              "packet log steps follow the dispatch-log packet subtypes");

void TApdDataPacketManager::AttachPort()
{
    if (!comPort_)
        return;
    comPort_->RegisterUserCallbackEx(this,
                                     [this](QObject* Sender, TApdCallbackType Type) { PortOpenCloseEx(Sender, Type); });
    // The window is the context: the connection goes with the manager.
    portGone_ = QObject::connect(comPort_, &QObject::destroyed, notifyWindow_, [this] { PortDestroyed(); });
    // An open port that is still loading is not enabled here; the next line then leaves
    // enablePending_ true, so EnableIfPending can switch the manager on later.
    if (PortIsOpen() && !PortIsLoading())
        SetEnabled(true);
    enablePending_ = PortIsOpen() && !enabled_;
}

void TApdDataPacketManager::DetachPort()
{
    // Disconnected first, so PortDestroyed cannot run for a manager that is being torn down.
    QObject::disconnect(portGone_);
    if (comPort_)
        comPort_->DeregisterUserCallbackEx(this);
}

TApdBaseDispatcher* TApdDataPacketManager::PortDispatcher() const
{
    // While shutting down the dispatcher still exists and the handler must leave it; a closed
    // port is never opened from here.
    if (!comPort_ || comPort_->PortState() == psClosed)
        return nullptr;
    return comPort_->Dispatcher();
}

bool TApdDataPacketManager::PortIsOpen() const
{
    return comPort_ && comPort_->PortState() == psOpen;
}

bool TApdDataPacketManager::PortIsLoading() const
{
    return comPort_ && comPort_->IsLoading();
}

int32_t TApdDataPacketManager::InstallHandler()
{
    TApdBaseDispatcher* d = PortDispatcher();
    if (!d)
        return 0;
    // Synchronised: the packets' state is touched on the user-interface thread only.
    d->RegisterSyncEventTriggerHandler(
        this, [this](uint32_t Msg, uint32_t WParam, int32_t LParam) { PacketTriggerHandler(Msg, WParam, LParam); });
    const int h = d->AddTimerTrigger();
    // A non-positive trigger handle becomes 0, which the manager reads as "no timer": SetCapture
    // and ReleaseCapture then never arm it, and PacketTriggerHandler ignores timer messages.
    return h > 0 ? h : 0;
}

void TApdDataPacketManager::RemoveHandler(int32_t TimerTrigger)
{
    TApdBaseDispatcher* d = PortDispatcher();
    if (!d)
        return;
    if (TimerTrigger > 0)
        d->RemoveTrigger(TimerTrigger);
    d->DeregisterEventTriggerHandler(this);
}

int32_t TApdDataPacketManager::TakeBytes(uint8_t* Dest, int32_t Count)
{
    TApdBaseDispatcher* d = PortDispatcher();
    if (!d || Count <= 0)
        return 0;
    const int r = d->GetBlock(reinterpret_cast<char*>(Dest), Count);
    // A negative GetBlock result is reported as 0 bytes taken, so PacketTriggerHandler hands
    // nothing to DataReceived.
    return r > 0 ? r : 0;
}

int32_t TApdDataPacketManager::SetCaptureTimer(int32_t TimerTrigger, int32_t Ticks, bool Activate)
{
    TApdBaseDispatcher* d = PortDispatcher();
    if (!d)
        return 0;
    return d->SetTimerTrigger(TimerTrigger, Ticks, Activate);
}

void TApdDataPacketManager::LogPacket(TPacketLogStep Step, const TApdDataPacket* Packet, const char* Data, int32_t Size)
{
    TApdBaseDispatcher* d = PortDispatcher();
    if (!d)
        return;
    const TDispatchSubType sub = TDispatchSubType(int(dstEnable) + int(Step));
    // With data, the record carries the bytes themselves. Without data (Data null or Size
    // negative), it carries "Packet:" followed by the packet's object name in Latin-1, or just
    // "Packet:" when there is no packet.
    if (Data && Size >= 0) {
        d->AddDispatchEntry(dtPacket, sub, uint32_t(Size), Data, uint32_t(Size));
        return;
    }
    const QByteArray text = "Packet:" + (Packet ? Packet->objectName().toLatin1() : QByteArray());
    d->AddDispatchEntry(dtPacket, sub, 0, text.constData(), uint32_t(text.size()));
}
