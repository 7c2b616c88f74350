// The library's errors: texts by code, the exception class and the one reporting routine.
#include "serial/CPort.h"

// The index is the error code, so the order must follow TComExceptions shifted by one:
// CE_OpenFailed has ordinal 0 and code 1, CEPortNotOpen ordinal 23 and code 24.
const char* const ComErrorTexts[25] = {
    "",
    "Unable to open com port",
    "WriteFile function failed",
    "ReadFile function failed",
    "Invalid Async parameter",
    "PurgeComm function failed",
    "Unable to get async status",
    "SetCommState function failed",
    "SetCommTimeouts failed",
    "SetupComm function failed",
    "ClearCommError function failed",
    "GetCommModemStatus function failed",
    "EscapeCommFunction function failed",
    "TransmitCommChar function failed",
    "Cannot set property while connected",
    "EnumPorts function failed",
    "Failed to store settings",
    "Failed to load settings",
    "Link (un)registration failed",
    "Cannot change led state if ComPort is selected",
    "Cannot wait for event if event thread is created",
    "WaitForEvent method failed",
    "A component is linked to OnRxBuf event",
    "Registry error",
    "Port Not Open",
};

namespace {

// A code outside 1 to 24 gives an empty text instead of an index beyond the table.
String errorText(int code) { return code >= 1 && code <= 24 ? ComErrorTexts[code] : ""; }

} // namespace

// EComPort(1, 5) reads "Unable to open com port (Error: 5)".
EComPort::EComPort(int code, std::int32_t winCode)
    : Exception(errorText(code) + " (Error: " + IntToStr(winCode) + ")"),
      code_(static_cast<std::uint16_t>(code)),
      winCode_(winCode) {}

EComPort::EComPort(int code) : Exception(errorText(code)), code_(static_cast<std::uint16_t>(code)), winCode_(-1) {}

void RaiseComError(TCustomComPort* port, int code, std::int64_t winCode) {
    // With a handler set, this routine returns normally, so a caller must expect execution to go
    // on after a failure.
    if (port == nullptr || !port->OnException) {
        // The casts keep the low 32 bits, so a code above 2147483647 ends up negative in WinCode.
        if (winCode > 0) throw EComPort(code, static_cast<std::int32_t>(static_cast<std::uint32_t>(winCode)));
        throw EComPort(code);
    }
    // The text belongs to the code that failed, not to whatever the thread's last error is now.
    const String winMessage = winCode > 0 ? SysErrorMessage(static_cast<int>(winCode)) : String();
    // Code 3 arrives as ordinal 2, CE_ReadFailed; a winCode of zero or less comes with an empty
    // Windows text.
    port->OnException(port, static_cast<TComExceptions>(code - 1), errorText(code), winCode, winMessage);
}

void RaiseComError(TCustomComPort* port, TComExceptions error, std::int64_t winCode) {
    RaiseComError(port, static_cast<int>(error) + 1, winCode);
}
