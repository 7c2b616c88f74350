#pragma once
// The serial port library: a non-visual component that owns one serial port, the event thread that
// reports the port's line events, the four setting objects, the library's errors and the store of
// a port's settings.
//
// Threads: a port's properties, Open, Close and Read belong to the thread that opened it (the
// station opens and closes its port on its receive thread). The event thread only waits and hands
// each set of events on: with smThreadSync (the default) every handler runs on the main (user-
// interface) thread while the event thread waits; with smWindowSync the handlers run on the main
// thread and the event thread goes on at once; with smNone they run on the event thread.

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/comm/WinComm.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"

class TCustomComPort;
class TComThread;

// ---- Value types

enum TBaudRate {
    brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400, br56000,
    br57600, br115200, br128000, br256000
};
enum TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };

enum TComEvent { evRxChar, evTxEmpty, evRxFlag, evRing, evBreak, evCTS, evDSR, evError, evRLSD, evRx80Full };
using TComEvents = TSet<TComEvent>;
inline constexpr TComEvents AllComEvents{evRxChar, evTxEmpty, evRxFlag, evRing, evBreak,
                                         evCTS,    evDSR,     evError,  evRLSD, evRx80Full};

// The modem signals as ReadModemSignals reports them: bit 0 CTS, 1 DSR, 2 ring, 3 RLSD.
enum TComSignal { csCTS, csDSR, csRing, csRLSD };
using TComSignals = TSet<TComSignal>;

enum TComError { ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull };
using TComErrors = TSet<TComError>;

enum TSyncMethod { smThreadSync, smWindowSync, smNone };

enum TStoredProp { spBasic, spFlowControl, spBuffer, spTimeouts, spParity, spOthers };
using TStoredProps = TSet<TStoredProp>;

// The library's failures; the ordinal is the error code minus 1.
enum TComExceptions {
    CE_OpenFailed, CE_WriteFailed, CE_ReadFailed, CE_InvalidAsync, CE_PurgeFailed, CE_AsyncCheck,
    CE_SetStateFailed, CE_TimeoutsFailed, CE_SetupComFailed, CE_ClearComFailed, CE_ModemStatFailed,
    CE_EscapeComFailed, CE_TransmitFailed, CE_ConnChangeProp, CE_EnumPortsFailed, CE_StoreFailed,
    CE_LoadFailed, CE_RegFailed, CE_LedStateFailed, CE_ThreadCreated, CE_WaitFailed, CE_HasLink,
    CE_RegError, CEPortNotOpen
};

using TRxCharEvent = std::function<void(TObject* Sender, int Count)>;
using TRxBufEvent = std::function<void(TObject* Sender, const void* Buffer, int Count)>;
using TComSignalEvent = std::function<void(TObject* Sender, bool OnOff)>;
using TComErrorEvent = std::function<void(TObject* Sender, TComErrors Errors)>;
using TComExceptionEvent = std::function<void(TObject* Sender, TComExceptions TComException,
                                              const String& ComportMessage, std::int64_t WinError,
                                              const String& WinMessage)>;

// ---- Errors

// The error texts by code, 1 to 24 (index 0 is unused).
extern const char* const ComErrorTexts[25];

class EComPort : public Exception {
public:
    // Message: the code's text and " (Error: <winCode>)".
    EComPort(int code, std::int32_t winCode);
    // Message: the code's text alone; WinCode -1.
    explicit EComPort(int code);

    std::uint16_t Code() const { return code_; }
    std::int32_t WinCode() const { return winCode_; }

private:
    std::uint16_t code_;
    std::int32_t winCode_;
};

// Reports failure `code` (1 to 24) of `port` with the Windows error code `winCode` (0: none):
// raises EComPort, or, when the port has an OnException handler, calls it and returns.
void RaiseComError(TCustomComPort* port, int code, std::int64_t winCode);
void RaiseComError(TCustomComPort* port, TComExceptions error, std::int64_t winCode);

// ---- Setting objects
//
// Each setter stores a changed value and asks the owning port (if any) to re-apply its group of
// settings, which takes effect while the port is open. Assign copies every value without asking.
// Threads: as their port.

class TComTimeouts : public TPersistent {
public:
    TComTimeouts() = default;

    int ReadInterval() const { return readInterval_; }
    int ReadTotalMultiplier() const { return readTotalMultiplier_; }
    int ReadTotalConstant() const { return readTotalConstant_; }
    int WriteTotalMultiplier() const { return writeTotalMultiplier_; }
    int WriteTotalConstant() const { return writeTotalConstant_; }
    void SetReadInterval(int value);
    void SetReadTotalMultiplier(int value);
    void SetReadTotalConstant(int value);
    void SetWriteTotalMultiplier(int value);
    void SetWriteTotalConstant(int value);

protected:
    void AssignTo(TPersistent* dest) override;

private:
    friend class TCustomComPort;
    void set(int& field, int value);

    TCustomComPort* comPort_ = nullptr;
    int readInterval_ = -1;
    int readTotalMultiplier_ = 0;
    int readTotalConstant_ = 0;
    int writeTotalMultiplier_ = 100;
    int writeTotalConstant_ = 1000;
};

class TComFlowControl : public TPersistent {
public:
    TComFlowControl() = default;

    // The preset that the current settings amount to (not stored).
    TFlowControl FlowControl() const;
    void SetFlowControl(TFlowControl value);
    bool OutCTSFlow() const { return outCTSFlow_; }
    bool OutDSRFlow() const { return outDSRFlow_; }
    TDTRFlowControl ControlDTR() const { return controlDTR_; }
    TRTSFlowControl ControlRTS() const { return controlRTS_; }
    bool XonXoffOut() const { return xonXoffOut_; }
    bool XonXoffIn() const { return xonXoffIn_; }
    bool DSRSensitivity() const { return dsrSensitivity_; }
    bool TxContinueOnXoff() const { return txContinueOnXoff_; }
    char XonChar() const { return xonChar_; }
    char XoffChar() const { return xoffChar_; }
    void SetOutCTSFlow(bool value);
    void SetOutDSRFlow(bool value);
    void SetControlDTR(TDTRFlowControl value);
    void SetControlRTS(TRTSFlowControl value);
    void SetXonXoffOut(bool value);
    void SetXonXoffIn(bool value);
    void SetDSRSensitivity(bool value);
    void SetTxContinueOnXoff(bool value);
    void SetXonChar(char value);
    void SetXoffChar(char value);

protected:
    void AssignTo(TPersistent* dest) override;

private:
    friend class TCustomComPort;
    template <class T>
    void set(T& field, T value);
    void apply();

    TCustomComPort* comPort_ = nullptr;
    bool outCTSFlow_ = false;
    bool outDSRFlow_ = false;
    TDTRFlowControl controlDTR_ = dtrDisable;
    TRTSFlowControl controlRTS_ = rtsDisable;
    bool xonXoffOut_ = false;
    bool xonXoffIn_ = false;
    bool dsrSensitivity_ = false;
    bool txContinueOnXoff_ = false;
    char xonChar_ = 17;
    char xoffChar_ = 19;
};

class TComParity : public TPersistent {
public:
    TComParity() = default;

    TParityBits Bits() const { return bits_; }
    bool Check() const { return check_; }
    bool Replace() const { return replace_; }
    char ReplaceChar() const { return replaceChar_; }
    void SetBits(TParityBits value);
    void SetCheck(bool value);
    void SetReplace(bool value);
    void SetReplaceChar(char value);

protected:
    void AssignTo(TPersistent* dest) override;

private:
    friend class TCustomComPort;
    template <class T>
    void set(T& field, T value);

    TCustomComPort* comPort_ = nullptr;
    TParityBits bits_ = prNone;
    bool check_ = false;
    bool replace_ = false;
    char replaceChar_ = 0;
};

class TComBuffer : public TPersistent {
public:
    TComBuffer() = default;

    int InputSize() const { return inputSize_; }
    int OutputSize() const { return outputSize_; }
    // A changed positive odd size is stored lowered by one.
    void SetInputSize(int value);
    void SetOutputSize(int value);

protected:
    void AssignTo(TPersistent* dest) override;

private:
    friend class TCustomComPort;
    void set(int& field, int value);

    TCustomComPort* comPort_ = nullptr;
    int inputSize_ = 1024;
    int outputSize_ = 1024;
};

// ---- Settings store

// Where a port's settings are saved as named texts and numbers: an ini file's section or a
// registry object's open key.
class TComSettingsStore {
public:
    virtual ~TComSettingsStore() = default;
    virtual void WriteString(const String& key, const String& value) = 0;
    virtual void WriteInteger(const String& key, int value) = 0;
    // `defaultValue` is what a missing key reads as, for stores that have defaults.
    virtual String ReadString(const String& key, const String& defaultValue) = 0;
    virtual int ReadInteger(const String& key, int defaultValue) = 0;
};

// Conversions between settings and their stored texts. Texts are compared without case; a text
// that matches no value gives the type's fallback (br9600, sbOneStopBit, dbEight, prNone,
// fcCustom, rtsDisable, dtrDisable).
String BaudRateToStr(TBaudRate value);
TBaudRate StrToBaudRate(const String& text);
String StopBitsToStr(TStopBits value);
TStopBits StrToStopBits(const String& text);
String DataBitsToStr(TDataBits value);
TDataBits StrToDataBits(const String& text);
String ParityToStr(TParityBits value);
TParityBits StrToParity(const String& text);
String FlowControlToStr(TFlowControl value);
TFlowControl StrToFlowControl(const String& text);
String RTSToStr(TRTSFlowControl value);
TRTSFlowControl StrToRTS(const String& text);
String DTRToStr(TDTRFlowControl value);
TDTRFlowControl StrToDTR(const String& text);
// "Yes" and "No"; a text is true exactly when it is "YES" in upper case.
String ComBoolToStr(bool value);
bool ComStrToBool(const String& text);
// Characters 33 to 127 as themselves, others as "#" and the decimal code.
String ComCharToStr(char value);
// "" gives 0, "#" and a number gives that code (low 8 bits; not a number: 0), else the first
// character.
char ComStrToChar(const String& text);

// ---- The port

class TCustomComPort : public TComponent {
public:
    explicit TCustomComPort(TComponent* owner);
    ~TCustomComPort() override;

    // Opens the port, applies the settings and starts the event thread (when Events is not
    // empty). Failures: RaiseComError.
    void Open();
    // Stops the event thread and closes the port; returns after the thread has ended.
    void Close();
    // Reads up to `Count` bytes that have arrived; returns the number read.
    int Read(void* Buffer, int Count);
    // Bytes waiting in the driver.
    int InputCount();
    TComSignals ReadModemSignals();
    TComErrors ReadLineErrors();
    // The arrival of characters: OnRxChar with the count waiting (or OnRxBuf with them read).
    void HandleRxChar();

    // Settings of the StoredProps groups in the ini file's section named after the component,
    // or under the registry object's open key. Loading goes through the property setters, so
    // that an open port re-applies what it loads; an ini key that is missing keeps the current
    // value, a registry text that is missing reads as empty and a missing registry number raises
    // the registry's error.
    virtual void SaveSettingsToRegistry(TRegistry* registry);
    virtual void SaveSettingsToIni(TCustomIniFile* iniFile);
    virtual void LoadSettingsFromRegistry(TRegistry* registry);
    virtual void LoadSettingsFromIni(TCustomIniFile* iniFile);
    // The same through any store.
    void StoreSettings(TComSettingsStore& store);
    void LoadSettings(TComSettingsStore& store);

    bool Connected() const { return connected_.load(); }
    void SetConnected(bool value);
    TBaudRate BaudRate() const { return baudRate_; }
    void SetBaudRate(TBaudRate value);
    int CustomBaudRate() const { return customBaudRate_; }
    void SetCustomBaudRate(int value);
    const String& Port() const { return port_; }
    void SetPort(const String& value);
    TComParity* Parity() const { return parity_; }
    void SetParity(TComParity* value);
    TStopBits StopBits() const { return stopBits_; }
    void SetStopBits(TStopBits value);
    TDataBits DataBits() const { return dataBits_; }
    void SetDataBits(TDataBits value);
    bool DiscardNull() const { return discardNull_; }
    void SetDiscardNull(bool value);
    char EventChar() const { return eventChar_; }
    void SetEventChar(char value);
    TComEvents Events() const { return events_; }
    void SetEvents(TComEvents value) { events_ = value; }
    TComBuffer* Buffer() const { return buffer_; }
    void SetBuffer(TComBuffer* value);
    TComFlowControl* FlowControl() const { return flowControl_; }
    void SetFlowControl(TComFlowControl* value);
    TComTimeouts* Timeouts() const { return timeouts_; }
    void SetTimeouts(TComTimeouts* value);
    TStoredProps StoredProps() const { return storedProps_; }
    void SetStoredProps(TStoredProps value) { storedProps_ = value; }
    bool TriggersOnRxChar() const { return triggersOnRxChar_; }
    void SetTriggersOnRxChar(bool value) { triggersOnRxChar_ = value; }
    TSyncMethod SyncMethod() const { return syncMethod_; }
    // Raises "Cannot set property while connected" on an open port.
    void SetSyncMethod(TSyncMethod value);
    TThreadPriority EventThreadPriority() const { return eventThreadPriority_; }
    void SetEventThreadPriority(TThreadPriority value) { eventThreadPriority_ = value; }
    std::uint32_t CodePage() const { return codePage_; }
    void SetCodePage(std::uint32_t value) { codePage_ = value; }

    // The device handle; INVALID_HANDLE_VALUE while closed.
    HANDLE Handle() const { return handle_; }
    // Whether an event thread runs.
    bool ThreadCreated() const { return threadCreated_; }

    TNotifyEvent OnAfterOpen;
    TNotifyEvent OnAfterClose;
    TNotifyEvent OnBeforeOpen;
    TNotifyEvent OnBeforeClose;
    TRxCharEvent OnRxChar;
    TRxBufEvent OnRxBuf;
    TNotifyEvent OnTxEmpty;
    TNotifyEvent OnBreak;
    TNotifyEvent OnRing;
    TNotifyEvent OnRxFlag;
    TNotifyEvent OnRx80Full;
    TComSignalEvent OnCTSChange;
    TComSignalEvent OnDSRChange;
    TComSignalEvent OnRLSDChange;
    TComErrorEvent OnError;
    TComExceptionEvent OnException;

protected:
    void Loaded() override;

    virtual void OpenPortHandle();
    virtual void ClosePortHandle();
    virtual void ApplySettings();

    virtual void DoAfterClose();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoBeforeOpen();
    virtual void DoRxChar(int Count);
    virtual void DoRxBuf(const void* Buffer, int Count);
    virtual void DoTxEmpty();
    virtual void DoBreak();
    virtual void DoRing();
    virtual void DoRxFlag();
    virtual void DoCTSChange(bool OnOff);
    virtual void DoDSRChange(bool OnOff);
    virtual void DoError(TComErrors Errors);
    virtual void DoRLSDChange(bool OnOff);
    virtual void DoRx80Full();
    virtual void ApplyLineSettings();
    virtual void ApplyTimeouts();
    virtual void ApplyBufferSizes();

private:
    friend class TComThread;
    friend class TComTimeouts;
    friend class TComFlowControl;
    friend class TComParity;
    friend class TComBuffer;

    // Line events as the event thread dispatches them.
    void CallTxEmpty() { DoTxEmpty(); }
    void CallBreak() { DoBreak(); }
    void CallRing() { DoRing(); }
    void CallRxFlag() { DoRxFlag(); }
    void CallRx80Full() { DoRx80Full(); }
    void CallCTSChange() { DoCTSChange(ReadModemSignals().Contains(csCTS)); }
    void CallDSRChange() { DoDSRChange(ReadModemSignals().Contains(csDSR)); }
    void CallRLSDChange() { DoRLSDChange(ReadModemSignals().Contains(csRLSD)); }
    void CallError();
    // Runs the handler that the Windows event bit names, on the main thread, while connected
    // (the hand-over of smWindowSync); 512 and other unknown bits do nothing.
    void PortEventMessage(DWORD eventBit);

    // Settings are applied only to an open port that is not being loaded.
    bool mayApply() const;
    // Stops the event thread, if any.
    void stopEventThread();

    // Read on the main thread by hand-overs while the port's own thread may be closing it.
    std::atomic<bool> connected_{false};
    TBaudRate baudRate_ = br9600;
    int customBaudRate_ = 9600;
    String port_ = "COM1";
    TStopBits stopBits_ = sbOneStopBit;
    TDataBits dataBits_ = dbEight;
    bool discardNull_ = false;
    char eventChar_ = 0;
    TComEvents events_ = AllComEvents;
    TStoredProps storedProps_{spBasic};
    bool triggersOnRxChar_ = true;
    TSyncMethod syncMethod_ = smThreadSync;
    TThreadPriority eventThreadPriority_ = tpNormal;
    std::uint32_t codePage_ = 0;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    TComThread* eventThread_ = nullptr;
    bool threadCreated_ = false;
    TComParity* parity_;
    TComBuffer* buffer_;
    TComFlowControl* flowControl_;
    TComTimeouts* timeouts_;
};

// The published form of the port.
class TComPort : public TCustomComPort {
public:
    using TCustomComPort::TCustomComPort;
};

// ---- The event thread

// Windows event mask of a set of events, and back (other Windows bits are dropped).
DWORD EventsToMask(TComEvents events);
TComEvents MaskToEvents(DWORD mask);

// Waits for the line events of one open port and hands each set to the port's handlers on the
// thread its SyncMethod selects. Created by the port's Open (everything set up before the thread
// starts) and freed by its Close, which signals the stop event and waits for the thread; the
// object owns the stop event and closes it after the thread has ended.
//
// Threads: construct and free on the port's thread; Execute runs on the event thread.
class TComThread final : public TThread {
public:
    explicit TComThread(TCustomComPort* port);
    ~TComThread() override;
    void BeforeDestruction() override;

    // The events of the last completed wait.
    TComEvents Events() const { return events_; }
    // Calls the port's handler of each event of `events` in dispatch order: error, rx char, tx
    // empty, break, ring, CTS, DSR, rx flag, RLSD, rx 80 % full.
    static void DispatchEvents(TCustomComPort* port, TComEvents events);

protected:
    void Execute() override;

private:
    void HandleEvents();
    void SendEventMessages();
    void signalStop();

    HANDLE stopEvent_ = nullptr;
    TCustomComPort* comPort_;
    TComEvents events_;
};
