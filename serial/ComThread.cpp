// The event thread of a port.
#include "serial/CPort.h"

namespace {

struct EventBit {
    TComEvent event;
    DWORD bit;
};

// In dispatch order.
constexpr EventBit kDispatchOrder[] = {
    {evError, EV_ERR},   {evRxChar, EV_RXCHAR}, {evTxEmpty, EV_TXEMPTY}, {evBreak, EV_BREAK},
    {evRing, EV_RING},   {evCTS, EV_CTS},       {evDSR, EV_DSR},         {evRxFlag, EV_RXFLAG},
    {evRLSD, EV_RLSD},   {evRx80Full, EV_RX80FULL},
};

} // namespace

DWORD EventsToMask(TComEvents events) {
    DWORD mask = 0;
    for (const auto& item : kDispatchOrder) {
        if (events.Contains(item.event)) mask |= item.bit;
    }
    return mask;
}

TComEvents MaskToEvents(DWORD mask) {
    TComEvents events;
    for (const auto& item : kDispatchOrder) {
        if (mask & item.bit) events += item.event;
    }
    return events;
}

TComThread::TComThread(TCustomComPort* port) : TThread(true), comPort_(port) {
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetPriority(port->EventThreadPriority());
    SetCommMask(port->Handle(), EventsToMask(port->Events()));
    // Last: the thread finds its stop event and the port's event mask in place.
    Start();
}

void TComThread::signalStop() {
    if (stopEvent_) SetEvent(stopEvent_);
}

void TComThread::BeforeDestruction() {
    signalStop();
    Sleep(0);
    TThread::BeforeDestruction();
}

TComThread::~TComThread() {
    signalStop();
    if (Started() && !Finished()) {
        Terminate();
        WaitFor();
    }
    // The thread has ended: nobody waits on the stop event any more.
    if (stopEvent_) CloseHandle(stopEvent_);
}

void TComThread::Execute() {
    const HANDLE handle = comPort_->Handle();
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    DWORD mask = 0;
    // Also when a handler's exception ends the thread: the port reports no more events, both
    // buffers are emptied and the record's event goes. Declared after `overlapped` and `mask`,
    // which a pending wait writes into until the mask is cleared.
    struct Leaving {
        HANDLE handle;
        HANDLE event;
        ~Leaving() {
            SetCommMask(handle, 0);
            PurgeComm(handle, PURGE_TXCLEAR | PURGE_RXCLEAR);
            CloseHandle(event);
        }
    } leaving{handle, overlapped.hEvent};
    const HANDLE pair[2] = {stopEvent_, overlapped.hEvent};
    for (;;) {
        // A wait that fails at once would leave the record's event signalled and the loop
        // spinning: the port is gone, so the thread ends.
        if (!WaitCommEvent(handle, &mask, &overlapped) && GetLastError() != ERROR_IO_PENDING) break;
        // The stop event has the lower index and wins when both are signalled.
        if (WaitForMultipleObjects(2, pair, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
        DWORD transferred = 0;
        if (GetOverlappedResult(handle, &overlapped, &transferred, FALSE)) {
            events_ = MaskToEvents(mask);
            HandleEvents();
        }
    }
}

void TComThread::HandleEvents() {
    switch (comPort_->SyncMethod()) {
    case smThreadSync: Synchronize([this] { DispatchEvents(comPort_, events_); }); break;
    case smWindowSync: SendEventMessages(); break;
    case smNone: DispatchEvents(comPort_, events_); break;
    }
}

// One hand-over per event to the main thread, which runs the handler there while the port is
// connected; the thread goes on at once. Hand-overs not yet run when the thread is freed are
// dropped with it.
void TComThread::SendEventMessages() {
    TCustomComPort* port = comPort_;
    for (const auto& item : kDispatchOrder) {
        if (events_.Contains(item.event)) {
            const DWORD bit = item.bit;
            Queue([port, bit] { port->PortEventMessage(bit); });
        }
    }
}

void TComThread::DispatchEvents(TCustomComPort* port, TComEvents events) {
    if (events.Contains(evError)) port->CallError();
    if (events.Contains(evRxChar)) port->HandleRxChar();
    if (events.Contains(evTxEmpty)) port->CallTxEmpty();
    if (events.Contains(evBreak)) port->CallBreak();
    if (events.Contains(evRing)) port->CallRing();
    if (events.Contains(evCTS)) port->CallCTSChange();
    if (events.Contains(evDSR)) port->CallDSRChange();
    if (events.Contains(evRxFlag)) port->CallRxFlag();
    if (events.Contains(evRLSD)) port->CallRLSDChange();
    if (events.Contains(evRx80Full)) port->CallRx80Full();
}
