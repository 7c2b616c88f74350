#pragma once
// Names shared by the Internet components: byte buffers, time-out and length defaults, line
// terminators, and the exceptions every component raises (each carries its message text).

#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

using TIdBytes = std::vector<std::uint8_t>;
using TIdPort = std::uint16_t;

// Time-out arguments: "use the handler's ReadTimeout" and "wait without limit".
constexpr int IdTimeoutDefault = -1;
constexpr int IdTimeoutInfinite = -2;
constexpr int IdMaxLineLengthDefault = 16 * 1024;

inline const std::string IdCR = "\r";
inline const std::string IdLF = "\n";
inline const std::string IdEOL = "\r\n";

class EIdException : public Exception {
public:
    using Exception::Exception;
};

// The peer closed the connection.
class EIdConnClosedGracefully : public EIdException {
public:
    EIdConnClosedGracefully() : EIdException("Connection Closed Gracefully.") {}
};

// An operation of the system's socket interface failed; LastError is the system's error number.
class EIdSocketError : public EIdException {
public:
    EIdSocketError(int lastError, const std::string& message) : EIdException(message), LastError(lastError) {}
    int LastError;
};

class EIdConnectTimeout : public EIdException {
public:
    EIdConnectTimeout() : EIdException("Connect timed out.") {}
};

// A connect in progress was ended by a stop request.
class EIdConnectAborted : public EIdException {
public:
    EIdConnectAborted() : EIdException("Connect aborted.") {}
};

class EIdCouldNotBindSocket : public EIdException {
public:
    explicit EIdCouldNotBindSocket(const std::string& message, bool addressInUse = false)
        : EIdException(message), AddressInUse(addressInUse) {}
    // Another socket holds the address and port.
    bool AddressInUse;
};

class EIdReadLnMaxLineLengthExceeded : public EIdException {
public:
    EIdReadLnMaxLineLengthExceeded() : EIdException("Max line length exceeded.") {}
};

class EIdNotConnected : public EIdException {
public:
    EIdNotConnected() : EIdException("Not Connected") {}
};

class EIdAlreadyConnected : public EIdException {
public:
    EIdAlreadyConnected() : EIdException("Already connected.") {}
};
