// The serial port component.
#include "serial/CPort.h"

#include <exception>
#include <vector>

namespace {

// The value of baudRate_ is itself the index, so the order has to follow TBaudRate: index 7 gives
// CBR_9600. brCustom never reaches the table, as ApplyLineSettings takes customBaudRate_ instead.
constexpr DWORD kBaudRates[] = {0,         CBR_110,   CBR_300,   CBR_600,   CBR_1200,   CBR_2400,
                                CBR_4800,  CBR_9600,  CBR_14400, CBR_19200, CBR_38400,  CBR_56000,
                                CBR_57600, CBR_115200, CBR_128000, CBR_256000};

} // namespace

TCustomComPort::TCustomComPort(TComponent* owner)
    : TComponent(owner),
      parity_(new TComParity),
      buffer_(new TComBuffer),
      flowControl_(new TComFlowControl),
      timeouts_(new TComTimeouts) {
    parity_->comPort_ = this;
    buffer_->comPort_ = this;
    flowControl_->comPort_ = this;
    timeouts_->comPort_ = this;
}

// A destructor must not let the error out. Close raises at its purge, before the thread and the
// handle are gone, so the handler below does those remaining steps itself; OnAfterClose is not
// fired then.
TCustomComPort::~TCustomComPort() {
    try {
        Close();
    } catch (const EComPort&) {
        // The port could not be purged; it goes anyway.
        stopEventThread();
        ClosePortHandle();
        connected_ = false;
    }
    // The settings go after the closing, because event handling still reads them: CallError asks
    // parity_ through ReadLineErrors.
    buffer_->Free();
    flowControl_->Free();
    timeouts_->Free();
    parity_->Free();
}

// The setters store their value in any case and ask here whether the device can take it now. A
// value set on a closed port waits for Open, which sends all of them through ApplySettings.
bool TCustomComPort::mayApply() const {
    const auto state = ComponentState();
    return connected_ && !state.Contains(csDesigning) && !state.Contains(csLoading);
}

void TCustomComPort::Loaded() {
    TComponent::Loaded();
    if (connected_ && !ComponentState().Contains(csDesigning)) {
        // During loading SetConnected only noted the wish here, with no handle behind it. Open
        // returns at once when connected_ is true, so the flag is cleared first.
        connected_ = false;
        try {
            Open();
        } catch (...) {
            // No caller can take it here: it goes to the application's handler, which serves the
            // main thread's queue.
            TThread::ForceQueue(nullptr, [error = std::current_exception()] { std::rethrow_exception(error); });
        }
    }
}

// ---- Open and close

void TCustomComPort::Open() {
    if (connected_ || ComponentState().Contains(csDesigning)) return;
    DoBeforeOpen();
    OpenPortHandle();
    // An OnException handler took the failure: there is no port to go on with.
    if (handle_ == INVALID_HANDLE_VALUE) return;
    // Set before the settings are applied: mayApply asks for it, and without it the three Apply
    // steps would return silently and leave the port with the driver's values.
    connected_ = true;
    try {
        ApplySettings();
    } catch (...) {
        // A port that refuses its settings is given back, so that a later Open starts afresh; the
        // caller still gets the error.
        ClosePortHandle();
        connected_ = false;
        throw;
    }
    // With no events asked for there is no thread, and threadCreated_ tells stopEventThread that
    // there is nothing to end.
    if (!events_.Empty()) {
        eventThread_ = new TComThread(this);
        threadCreated_ = true;
    } else {
        threadCreated_ = false;
    }
    DoAfterOpen();
    // Events tell only changes, so the handlers are given the level each line has at the start.
    DoCTSChange(ReadModemSignals().Contains(csCTS));
    DoDSRChange(ReadModemSignals().Contains(csDSR));
    DoRLSDChange(ReadModemSignals().Contains(csRLSD));
}

// The handlers first hear that the three lines are off, then OnBeforeClose, all while the port is
// still open. An unconnected port returns without firing anything, so a second call does nothing.
void TCustomComPort::Close() {
    if (!connected_ || ComponentState().Contains(csDesigning)) return;
    DoCTSChange(false);
    DoDSRChange(false);
    DoRLSDChange(false);
    DoBeforeClose();
    // Aborts pending reads and writes, so that a Read waiting without limit comes back before the
    // thread is waited for. When this raises, the port stays connected, with its thread and
    // handle.
    if (!PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT)) RaiseComError(this, CE_PurgeFailed, GetLastError());
    stopEventThread();
    ClosePortHandle();
    // Cleared only after the thread has ended: events served during that wait still pass
    // PortEventMessage's check.
    connected_ = false;
    DoAfterClose();
}

// The flag makes a repeated call harmless, as when the destructor calls it after a Close that
// failed.
void TCustomComPort::stopEventThread() {
    if (!threadCreated_) return;
    // Freeing signals the thread's stop event and waits for it; on the main thread the wait
    // serves the handlers that the thread has already handed over.
    FreeAndNil(eventThread_);
    threadCreated_ = false;
}

void TCustomComPort::OpenPortHandle() {
    // The device prefix is needed for ports from COM10 up and works for the lower ones too: COM12
    // is opened as \\.\COM12.
    const String name = "\\\\.\\" + port_;
    // Serial devices must be opened unshared, so a port in use elsewhere fails here. The
    // overlapped flag is what lets Read pass an OVERLAPPED and wait on its event.
    handle_ = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) RaiseComError(this, CE_OpenFailed, GetLastError());
}

void TCustomComPort::ClosePortHandle() {
    // The handle is forgotten only when it was really closed; a call without a handle does
    // nothing.
    if (handle_ != INVALID_HANDLE_VALUE && CloseHandle(handle_)) handle_ = INVALID_HANDLE_VALUE;
}

void TCustomComPort::ApplySettings() {
    ApplyBufferSizes();
    ApplyLineSettings();
    ApplyTimeouts();
}

// ---- Settings

void TCustomComPort::ApplyLineSettings() {
    if (!mayApply()) return;
    // Starts from zeros, not from the device's present state: every field not set below is off,
    // and each change of one setting sends the whole block.
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = baudRate_ == brCustom ? static_cast<DWORD>(customBaudRate_) : kBaudRates[baudRate_];
    dcb.fBinary = 1;
    dcb.fNull = discardNull_;
    dcb.fOutxCtsFlow = flowControl_->OutCTSFlow();
    dcb.fOutxDsrFlow = flowControl_->OutDSRFlow();
    dcb.fDtrControl = static_cast<DWORD>(flowControl_->ControlDTR());
    dcb.fRtsControl = static_cast<DWORD>(flowControl_->ControlRTS());
    dcb.fOutX = flowControl_->XonXoffOut();
    dcb.fInX = flowControl_->XonXoffIn();
    dcb.fDsrSensitivity = flowControl_->DSRSensitivity();
    dcb.fTXContinueOnXoff = flowControl_->TxContinueOnXoff();
    // A replacement character counts only while parity is checked; otherwise both flags stay 0.
    if (parity_->Check()) {
        dcb.fParity = 1;
        if (parity_->Replace()) {
            dcb.fErrorChar = 1;
            dcb.ErrorChar = parity_->ReplaceChar();
        }
    }
    // Both limits are a quarter of the input buffer. With 1024 bytes, XOFF is sent when fewer than
    // 256 are free, XON when fewer than 256 are left to read.
    dcb.XonLim = static_cast<WORD>(buffer_->InputSize() / 4);
    dcb.XoffLim = dcb.XonLim;
    // dataBits_ counts from five: 3 gives 8 data bits.
    dcb.ByteSize = static_cast<BYTE>(5 + dataBits_);
    // Parity and stop bits pass as plain numbers, so their enumerations must be numbered as the
    // DCB is: parity 0 none, 1 odd, 2 even; stop bits 0 one, 1 one and a half, 2 two.
    dcb.Parity = static_cast<BYTE>(parity_->Bits());
    dcb.StopBits = static_cast<BYTE>(stopBits_);
    dcb.XonChar = flowControl_->XonChar();
    dcb.XoffChar = flowControl_->XoffChar();
    dcb.EvtChar = eventChar_;
    if (!SetCommState(handle_, &dcb)) RaiseComError(this, CE_SetStateFailed, GetLastError());
}

void TCustomComPort::ApplyTimeouts() {
    if (!mayApply()) return;
    // The 32-bit values as they are: -1 is MAXDWORD.
    const COMMTIMEOUTS timeouts{
        static_cast<DWORD>(timeouts_->ReadInterval()), static_cast<DWORD>(timeouts_->ReadTotalMultiplier()),
        static_cast<DWORD>(timeouts_->ReadTotalConstant()), static_cast<DWORD>(timeouts_->WriteTotalMultiplier()),
        static_cast<DWORD>(timeouts_->WriteTotalConstant())};
    // These times bound how long Read waits, as its own wait has no limit.
    if (!SetCommTimeouts(handle_, &timeouts)) RaiseComError(this, CE_TimeoutsFailed, GetLastError());
}

void TCustomComPort::ApplyBufferSizes() {
    if (!mayApply()) return;
    if (!SetupComm(handle_, static_cast<DWORD>(buffer_->InputSize()), static_cast<DWORD>(buffer_->OutputSize())))
        RaiseComError(this, CE_SetupComFailed, GetLastError());
}

void TCustomComPort::SetConnected(bool value) {
    const auto state = ComponentState();
    if (state.Contains(csDesigning) || state.Contains(csLoading)) {
        // Only noted: in a designer nothing is opened, and while loading the port's other
        // properties may still be to come. Loaded does the opening.
        connected_ = value;
        return;
    }
    if (value == connected_) return;
    if (value) Open();
    else Close();
}

void TCustomComPort::SetBaudRate(TBaudRate value) {
    if (value == baudRate_) return;
    baudRate_ = value;
    ApplyLineSettings();
}

void TCustomComPort::SetCustomBaudRate(int value) {
    if (value == customBaudRate_) return;
    customBaudRate_ = value;
    ApplyLineSettings();
}

void TCustomComPort::SetPort(const String& value) {
    if (value == port_) return;
    port_ = value;
    // An open handle cannot change its device, so the port is closed and opened again, with all
    // the events of both. If the opening fails, the new name stays and the port is closed.
    if (mayApply()) {
        Close();
        Open();
    }
}

void TCustomComPort::SetParity(TComParity* value) {
    // The values are taken over into the port's own object, which keeps its link to the port; the
    // pointer itself never changes.
    parity_->Assign(value);
    ApplyLineSettings();
}

void TCustomComPort::SetStopBits(TStopBits value) {
    if (value == stopBits_) return;
    stopBits_ = value;
    ApplyLineSettings();
}

void TCustomComPort::SetDataBits(TDataBits value) {
    if (value == dataBits_) return;
    dataBits_ = value;
    ApplyLineSettings();
}

void TCustomComPort::SetDiscardNull(bool value) {
    if (value == discardNull_) return;
    discardNull_ = value;
    ApplyLineSettings();
}

void TCustomComPort::SetEventChar(char value) {
    if (value == eventChar_) return;
    eventChar_ = value;
    ApplyLineSettings();
}

void TCustomComPort::SetBuffer(TComBuffer* value) {
    buffer_->Assign(value);
    ApplyBufferSizes();
}

void TCustomComPort::SetFlowControl(TComFlowControl* value) {
    flowControl_->Assign(value);
    ApplyLineSettings();
}

void TCustomComPort::SetTimeouts(TComTimeouts* value) {
    timeouts_->Assign(value);
    ApplyTimeouts();
}

void TCustomComPort::SetSyncMethod(TSyncMethod value) {
    if (value == syncMethod_) return;
    // Refused while the port is open; the old method then stays.
    if (mayApply()) RaiseComError(this, CE_ConnChangeProp, 0);
    else syncMethod_ = value;
}

// ---- Reading

int TCustomComPort::Read(void* Buffer, int Count) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    // Closes the event on every way out, including the errors raised below.
    struct EventCloser {
        HANDLE event;
        ~EventCloser() { CloseHandle(event); }
    } closer{overlapped.hEvent};
    if (handle_ == INVALID_HANDLE_VALUE) RaiseComError(this, CEPortNotOpen, 0);
    DWORD transferred = 0;
    // A pending read is the normal case, not a failure; the wait below sees it end.
    if (!ReadFile(handle_, Buffer, static_cast<DWORD>(Count), &transferred, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING)
        RaiseComError(this, CE_ReadFailed, GetLastError());
    if (WaitForSingleObject(overlapped.hEvent, INFINITE) != WAIT_OBJECT_0 ||
        !GetOverlappedResult(handle_, &overlapped, &transferred, FALSE))
        RaiseComError(this, CE_ReadFailed, GetLastError());
    // The count is not used; the call clears the port's error flags through ClearCommError.
    InputCount();
    return static_cast<int>(transferred);
}

int TCustomComPort::InputCount() {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) RaiseComError(this, CE_ClearComFailed, GetLastError());
    return static_cast<int>(status.cbInQue);
}

TComSignals TCustomComPort::ReadModemSignals() {
    DWORD status = 0;
    if (!GetCommModemStatus(handle_, &status)) RaiseComError(this, CE_ModemStatFailed, GetLastError());
    // The line states are bits 4 to 7 (CTS, DSR, ring, RLSD), moved down to 0 to 3. A status of
    // 0x90 gives 9: CTS and RLSD.
    return TComSignals::fromBits((status >> 4) & 0x0F);
}

TComErrors TCustomComPort::ReadLineErrors() {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) RaiseComError(this, CE_ClearComFailed, GetLastError());
    TComErrors result;
    if (errors & CE_FRAME) result += ceFrame;
    // Parity errors are reported only while parity is checked.
    if ((errors & CE_RXPARITY) && parity_->Check()) result += ceRxParity;
    if (errors & CE_OVERRUN) result += ceOverrun;
    if (errors & CE_BREAK) result += ceBreak;
    if (errors & CE_IOE) result += ceIO;
    if (errors & CE_MODE) result += ceMode;
    if (errors & CE_RXOVER) result += ceRxOver;
    if (errors & CE_TXFULL) result += ceTxFull;
    return result;
}

void TCustomComPort::HandleRxChar() {
    int count = InputCount();
    // Without triggersOnRxChar_ the bytes are read here and go to OnRxBuf, and the count of 0
    // keeps OnRxChar quiet. Otherwise they stay in the port, and OnRxChar learns how many wait.
    if (!triggersOnRxChar_ && count > 0) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        Read(bytes.data(), count);
        DoRxBuf(bytes.data(), count);
        count = 0;
    }
    if (count > 0) DoRxChar(count);
}

void TCustomComPort::CallError() {
    const TComErrors errors = ReadLineErrors();
    // The set can be empty, as when the only flag was a parity error with checking off; OnError is
    // not called then.
    if (!errors.Empty()) DoError(errors);
}

void TCustomComPort::PortEventMessage(DWORD eventBit) {
    // An event handed over earlier can arrive after the closing; it is dropped, as there is no
    // port to ask.
    if (!connected_) return;
    // Takes one event bit a call: a mask of several matches no case and is ignored.
    switch (eventBit) {
    case EV_RXCHAR: HandleRxChar(); break;
    case EV_RXFLAG: CallRxFlag(); break;
    case EV_TXEMPTY: CallTxEmpty(); break;
    case EV_CTS: CallCTSChange(); break;
    case EV_DSR: CallDSRChange(); break;
    case EV_RLSD: CallRLSDChange(); break;
    case EV_BREAK: CallBreak(); break;
    case EV_ERR: CallError(); break;
    case EV_RING: CallRing(); break;
    case EV_RX80FULL: CallRx80Full(); break;
    default: break;
    }
}

// ---- Event firing

void TCustomComPort::DoAfterClose() { if (OnAfterClose) OnAfterClose(this); }
void TCustomComPort::DoAfterOpen() { if (OnAfterOpen) OnAfterOpen(this); }
void TCustomComPort::DoBeforeClose() { if (OnBeforeClose) OnBeforeClose(this); }
void TCustomComPort::DoBeforeOpen() { if (OnBeforeOpen) OnBeforeOpen(this); }
void TCustomComPort::DoRxChar(int Count) { if (OnRxChar) OnRxChar(this, Count); }
// From HandleRxChar the buffer lives only for this call, so a handler that keeps the bytes must
// copy them.
void TCustomComPort::DoRxBuf(const void* Buffer, int Count) { if (OnRxBuf) OnRxBuf(this, Buffer, Count); }
void TCustomComPort::DoTxEmpty() { if (OnTxEmpty) OnTxEmpty(this); }
void TCustomComPort::DoBreak() { if (OnBreak) OnBreak(this); }
void TCustomComPort::DoRing() { if (OnRing) OnRing(this); }
void TCustomComPort::DoRxFlag() { if (OnRxFlag) OnRxFlag(this); }
void TCustomComPort::DoCTSChange(bool OnOff) { if (OnCTSChange) OnCTSChange(this, OnOff); }
void TCustomComPort::DoDSRChange(bool OnOff) { if (OnDSRChange) OnDSRChange(this, OnOff); }
void TCustomComPort::DoError(TComErrors Errors) { if (OnError) OnError(this, Errors); }
void TCustomComPort::DoRLSDChange(bool OnOff) { if (OnRLSDChange) OnRLSDChange(this, OnOff); }
void TCustomComPort::DoRx80Full() { if (OnRx80Full) OnRx80Full(this); }
