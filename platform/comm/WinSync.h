#pragma once
// Kernel objects of the host that the serial communications need: handles, events, waits on one
// or several objects, overlapped records and the thread's last error, with Windows' names and
// numbers. An event is a waitable object that can be waited on together with a device's pending
// overlapped operation: a thread waiting for the operation's event drives the operation, so no
// helper thread runs behind a port.
//
// Waits with a time-out measure it on the platform clock (platform/rtl/Clock.h); a wait without a
// time-out blocks in the kernel and wakes at once when an event it waits for is set.
//
// Thread safety: every function may be called from any thread. A handle closed while another
// thread waits on it stays alive until that wait returns.

#include <cstdint>

#include "platform/rtl/Clock.h"     // INFINITE
#include "platform/rtl/SysUtils.h"  // GetLastError, SetLastError
#include "platform/win/WinTypes.h"

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t(0));

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Error codes (GetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_SEM_TIMEOUT = 121;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_OPERATION_ABORTED = 995;
constexpr DWORD ERROR_IO_INCOMPLETE = 996;
constexpr DWORD ERROR_IO_PENDING = 997;
constexpr DWORD ERROR_COUNTER_TIMEOUT = 1121;

// The value Internal holds while an overlapped operation is under way.
constexpr ULONG_PTR STATUS_PENDING = 0x103;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void* lpSecurityDescriptor;
    BOOL bInheritHandle;
};

// One overlapped operation. Internal holds its completion code (STATUS_PENDING while under way)
// and InternalHigh the bytes transferred; hEvent is set when the operation completes.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};

BOOL CloseHandle(HANDLE object);

// `name` must be null: named events are not shared between processes here.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, const char* name);
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Returns WAIT_OBJECT_0 (+ index), WAIT_TIMEOUT or WAIT_FAILED. With several objects and
// waitAll false the lowest signalled index wins; a satisfied wait resets an auto-reset event.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);
