/*
 * Shows a port's state on status lamps by hooking the port's avail, status and timer trigger
 * handlers, adding triggers only for the lamps that are present, and chaining each event on to the
 * handler that was installed before. SetMonitoring decides between starting now and waiting: on a
 * closed port the request is kept in m_pending, and the open/close callback registered by Attach
 * starts it on open, or turns a running watch back into a pending one on close. StartMonitoring
 * and StopMonitoring always pair handler swaps with AddTriggers and RemoveTriggers and end with
 * InitLights, so the lamps never show stale state.
 */
#include "comms/widgets/tapdslcontroller.h"

#include "comms/core/adexcept.h"
#include "comms/core/eapdexception.h"
#include "comms/serial/tapdcustomcomport.h"

namespace {

// Status trigger kinds and what they are armed with.
constexpr int KindModem = 1;
constexpr int KindLine = 2;
constexpr int KindOutSent = 5;
// Values passed to SetStatusTrigger for the line-error and break triggers, both when first armed
// and when rearmed after the off-time.
constexpr uint16_t LineErrors = 7;
constexpr uint16_t LineBreakMask = 8;

}  // namespace

// An owner that holds a port attaches it right away; with no owner the controller waits for
// SetComPort, Notification or Loaded.
TApdCustomSLController::TApdCustomSLController(QObject* owner) : TApdBaseComponent(owner)
{
    if (owner)
        m_port = SearchComPort(owner);
    // Attach does nothing while m_port is null.
    Attach();
}

TApdCustomSLController::~TApdCustomSLController()
{
    if (m_monitoring && m_port)
        StopMonitoring();
    Detach();
}

void TApdCustomSLController::Attach()
{
    if (!m_port)
        return;
    // This callback is the only path by which a port opening or closing reaches StatPortClose.
    m_port->RegisterUserCallback(this, [this](QObject* port, bool opening) { StatPortClose(port, opening); });
    // The port going away ends the watch.
    connect(m_port, &QObject::destroyed, this, [this] {
        // m_port is a QPointer and clears itself; the flags are reset here so a later port is not
        // armed from a stale request.
        m_monitoring = false;
        m_pending = false;
    });
}

void TApdCustomSLController::Detach()
{
    if (!m_port)
        return;
    // Both the callback and the destroyed connection are dropped, so Attach can run again without
    // doubling either one.
    m_port->DeregisterUserCallback(this);
    disconnect(m_port, nullptr, this, nullptr);
}

// Detach first makes this safe whether or not the constructor already attached.
void TApdCustomSLController::Loaded()
{
    // The constructor may have joined the port already: one callback, not two.
    Detach();
    Attach();
}

void TApdCustomSLController::Notification(QObject* component, TOperation operation)
{
    // Only a port arriving while none is set is taken; a second port leaves the current one alone.
    if (operation == opInsert) {
        if (auto* port = qobject_cast<TApdCustomComPort*>(component); port && !m_port)
            SetComPort(port);
        return;
    }
    // Monitoring is stopped while m_port still points at the port, so its saved handlers are put
    // back and its triggers removed before it is let go.
    if (component && component == m_port) {
        if (m_monitoring)
            StopMonitoring();
        m_pending = false;
        Detach();
        m_port = nullptr;
    }
    // Every lamp pointer is compared, because one component might be assigned to several lamps.
    for (QPointer<TApdCustomStatusLight>* lamp :
         {&Lights.CTSLight, &Lights.DSRLight, &Lights.DCDLight, &Lights.RINGLight, &Lights.TXDLight, &Lights.RXDLight,
          &Lights.ERRORLight, &Lights.BREAKLight})
        if (*lamp && *lamp == component)
            *lamp = nullptr;
}

void TApdCustomSLController::SetComPort(TApdCustomComPort* port)
{
    if (port == m_port)
        return;
    // Either a running or a waiting watch carries over to the new port, where SetMonitoring either
    // starts it or leaves it pending again.
    const bool was = m_monitoring || m_pending;
    if (m_monitoring && m_port)
        StopMonitoring();
    m_pending = false;
    Detach();
    m_port = port;
    Attach();
    if (was && m_port)
        SetMonitoring(true);
}

void TApdCustomSLController::SetMonitoring(bool value)
{
    // Requests made while loading are ignored; monitoring is not restored from a stored layout.
    if (IsLoading())
        return;
    // This returns early only when both flags already equal the request; for example, a request to
    // switch on while running with nothing pending (true, true, false) still reaches the open
    // check below.
    if (value == m_monitoring && value == m_pending)
        return;
    if (!m_port)
        CheckException(this, ecPortNotAssigned);
    if (!m_port->Open()) {
        // Takes effect when the port opens; switching off again cancels that.
        m_pending = value;
        if (!value && m_monitoring)
            StopMonitoring();
        return;
    }
    // With the port open there is nothing left to wait for.
    m_pending = false;
    if (value == m_monitoring)
        return;
    if (value)
        StartMonitoring();
    else
        StopMonitoring();
}

void TApdCustomSLController::StartMonitoring()
{
    // The current handlers are kept so each Stat handler can call them and StopMonitoring can put
    // them back.
    m_savedAvail = m_port->OnTriggerAvail();
    m_savedStatus = m_port->OnTriggerStatus();
    m_savedTimer = m_port->OnTriggerTimer();
    m_port->SetOnTriggerAvail([this](TApdCustomComPort* p, uint16_t n) { StatTriggerAvail(p, n); });
    m_port->SetOnTriggerStatus([this](TApdCustomComPort* p, uint16_t h) { StatTriggerStatus(p, h); });
    m_port->SetOnTriggerTimer([this](TApdCustomComPort* p, uint16_t h) { StatTriggerTimer(p, h); });
    // This is set before triggers and lamps are set up, because InitLights reads the line states
    // only while monitoring is on.
    m_monitoring = true;
    try {
        AddTriggers();
    } catch (...) {
        // Nothing of the watch stays behind.
        m_port->SetOnTriggerAvail(m_savedAvail);
        m_port->SetOnTriggerStatus(m_savedStatus);
        m_port->SetOnTriggerTimer(m_savedTimer);
        m_monitoring = false;
        InitLights();
        throw;
    }
    InitLights();
}

void TApdCustomSLController::StopMonitoring()
{
    // Clearing the flag first makes trigger events that arrive during the teardown pass straight
    // to the saved handlers.
    m_monitoring = false;
    if (m_port) {
        m_port->SetOnTriggerAvail(m_savedAvail);
        m_port->SetOnTriggerStatus(m_savedStatus);
        m_port->SetOnTriggerTimer(m_savedTimer);
        RemoveTriggers();
    }
    // Without clearing these, a later StartMonitoring would keep chaining to handlers saved for an
    // earlier port.
    m_savedAvail = nullptr;
    m_savedStatus = nullptr;
    m_savedTimer = nullptr;
    InitLights();
}

void TApdCustomSLController::AddTriggers()
{
    try {
        // Each lamp that is present adds its bit; with CTS and RING only, the mask is 0x10 | 0x04
        // = 0x14, giving one modem trigger plus the ring timer and nothing else.
        m_modemMask = 0;
        if (Lights.CTSLight)
            m_modemMask |= 0x10;
        if (Lights.DSRLight)
            m_modemMask |= 0x20;
        if (Lights.DCDLight)
            m_modemMask |= 0x80;
        if (Lights.RINGLight)
            m_modemMask |= 0x04;
        // No modem lamp means no modem trigger; the handle stays 0, which the Stat handlers read
        // as unused.
        if (m_modemMask) {
            m_modemTrigger = m_port->AddStatusTrigger(KindModem);
            if (Lights.RINGLight)
                m_ringTimer = m_port->AddTimerTrigger();
            m_port->SetStatusTrigger(m_modemTrigger, m_modemMask, true);
        }
        if (Lights.ERRORLight) {
            m_lineErrorTrigger = m_port->AddStatusTrigger(KindLine);
            m_errorTimer = m_port->AddTimerTrigger();
            m_port->SetStatusTrigger(m_lineErrorTrigger, LineErrors, true);
        }
        if (Lights.BREAKLight) {
            m_breakTrigger = m_port->AddStatusTrigger(KindLine);
            m_breakTimer = m_port->AddTimerTrigger();
            m_port->SetStatusTrigger(m_breakTrigger, LineBreakMask, true);
        }
        if (Lights.RXDLight)
            m_rxdTimer = m_port->AddTimerTrigger();
        if (Lights.TXDLight) {
            m_outSentTrigger = m_port->AddStatusTrigger(KindOutSent);
            m_txdTimer = m_port->AddTimerTrigger();
            // The out-sent trigger is armed with a zero mask, both here and when it is rearmed
            // after the TXD lamp goes dark.
            m_port->SetStatusTrigger(m_outSentTrigger, 0, true);
        }
    } catch (...) {
        // Triggers created before the failure are removed, so no part of a failed set-up stays on
        // the port.
        RemoveTriggers();
        throw;
    }
}

void TApdCustomSLController::RemoveTriggers()
{
    for (int* h : {&m_modemTrigger, &m_ringTimer, &m_lineErrorTrigger, &m_errorTimer, &m_breakTrigger, &m_breakTimer,
                   &m_rxdTimer, &m_outSentTrigger, &m_txdTimer}) {
        // Handles of 0 or less were never created; every handle is zeroed afterwards, so calling
        // this twice does no harm.
        if (*h > 0 && m_port) {
            try {
                m_port->RemoveTrigger(*h);
            } catch (...) {
                // A closed port has dropped its triggers already.
            }
        }
        *h = 0;
    }
}

void TApdCustomSLController::Light(TApdCustomStatusLight* lamp, bool lit)
{
    if (lamp)
        lamp->SetLit(lit);
}

void TApdCustomSLController::FollowLines()
{
    // Callers must have a port; the three line lamps follow the live line states instead of
    // events.
    Light(Lights.CTSLight, m_port->CTS());
    Light(Lights.DSRLight, m_port->DSR());
    Light(Lights.DCDLight, m_port->DCD());
}

void TApdCustomSLController::InitLights()
{
    for (TApdCustomStatusLight* lamp :
         {Lights.CTSLight.data(), Lights.DSRLight.data(), Lights.DCDLight.data(), Lights.RINGLight.data(),
          Lights.TXDLight.data(), Lights.RXDLight.data(), Lights.ERRORLight.data(), Lights.BREAKLight.data()})
        Light(lamp, false);
    // Reading the lines needs an open port; otherwise every lamp simply stays dark.
    if (m_monitoring && m_port && m_port->Open())
        FollowLines();
}

void TApdCustomSLController::StatTriggerStatus(TApdCustomComPort* port, uint16_t handle)
{
    if (m_monitoring && m_port) {
        // A handle matches a branch only when that trigger exists, so an unused handle of 0 never
        // matches.
        if (m_modemTrigger > 0 && handle == m_modemTrigger) {
            FollowLines();
            // The ring lamp lights on a ring change and its timer starts only if the lamp is dark,
            // so further rings while it is lit do not push back its off-time.
            if (m_port->DeltaRI() && Lights.RINGLight && !Lights.RINGLight->Lit()) {
                Lights.RINGLight->SetLit(true);
                m_port->SetTimerTrigger(m_ringTimer, RingOffTimeout, true);
            }
            // The modem trigger is rearmed on every event, whereas the error and break triggers
            // are rearmed only by their timers.
            m_port->SetStatusTrigger(m_modemTrigger, m_modemMask, true);
        } else if (m_lineErrorTrigger > 0 && handle == m_lineErrorTrigger) {
            Light(Lights.ERRORLight, true);
            // Errors that arrive during the off-time are not seen, because the error trigger is
            // rearmed only when the ERROR lamp goes dark.
            m_port->SetTimerTrigger(m_errorTimer, ErrorOffTimeout, true);
            m_port->LineError();
        } else if (m_breakTrigger > 0 && handle == m_breakTrigger) {
            Light(Lights.BREAKLight, true);
            m_port->SetTimerTrigger(m_breakTimer, BreakOffTimeout, true);
            m_port->LineBreak();
        } else if (m_outSentTrigger > 0 && handle == m_outSentTrigger) {
            Light(Lights.TXDLight, true);
            m_port->SetTimerTrigger(m_txdTimer, TXDOffTimeout, true);
        }
    }
    // The earlier handler gets every event, including those for its own triggers and those that
    // arrive when monitoring is off.
    if (m_savedStatus)
        m_savedStatus(port, handle);
}

void TApdCustomSLController::StatTriggerAvail(TApdCustomComPort* port, uint16_t count)
{
    // Only the first data after a quiet spell lights the lamp and starts its timer; later data is
    // left to the timer's buffer check.
    if (m_monitoring && m_port && Lights.RXDLight && !Lights.RXDLight->Lit()) {
        Lights.RXDLight->SetLit(true);
        m_port->SetTimerTrigger(m_rxdTimer, RXDOffTimeout, true);
    }
    if (m_savedAvail)
        m_savedAvail(port, count);
}

void TApdCustomSLController::StatTriggerTimer(TApdCustomComPort* port, uint16_t handle)
{
    if (m_monitoring && m_port) {
        if (m_errorTimer > 0 && handle == m_errorTimer) {
            Light(Lights.ERRORLight, false);
            // The lamp goes dark and only then is the error trigger rearmed, so each off-time
            // covers one error event.
            m_port->SetStatusTrigger(m_lineErrorTrigger, LineErrors, true);
        } else if (m_breakTimer > 0 && handle == m_breakTimer) {
            Light(Lights.BREAKLight, false);
            m_port->SetStatusTrigger(m_breakTrigger, LineBreakMask, true);
        } else if (m_rxdTimer > 0 && handle == m_rxdTimer) {
            // The lamp stays lit while input is buffered; with an off-time of 1 tick, the buffer
            // is checked again every tick until it is empty.
            if (m_port->InBuffUsed() > 0)
                m_port->SetTimerTrigger(m_rxdTimer, RXDOffTimeout, true);
            else
                Light(Lights.RXDLight, false);
        } else if (m_txdTimer > 0 && handle == m_txdTimer) {
            // TXD keeps its lamp lit while output is still queued, and it rearms the out-sent
            // trigger only once the queue is empty.
            if (m_port->OutBuffUsed() > 0) {
                m_port->SetTimerTrigger(m_txdTimer, TXDOffTimeout, true);
            } else {
                Light(Lights.TXDLight, false);
                m_port->SetStatusTrigger(m_outSentTrigger, 0, true);
            }
        } else if (m_ringTimer > 0 && handle == m_ringTimer) {
            Light(Lights.RINGLight, false);
        }
    }
    if (m_savedTimer)
        m_savedTimer(port, handle);
}

void TApdCustomSLController::StatPortClose(QObject*, bool opening)
{
    // Opening starts a pending watch; a failure is swallowed here because there is no caller to
    // report it to.
    if (opening) {
        if (m_pending) {
            m_pending = false;
            try {
                StartMonitoring();
            } catch (...) {
                // Triggers that cannot be set up leave the lights off; the port stays open.
            }
        }
        return;
    }
    // Closing turns a running watch into a pending one, so it resumes by itself when the port
    // opens again.
    if (m_monitoring) {
        m_pending = true;
        StopMonitoring();
    }
}
