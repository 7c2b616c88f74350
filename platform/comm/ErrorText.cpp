/*
 * Maps a system error number to a fixed English sentence through a single switch. It makes no
 * platform call and keeps no state, so the calling thread's last error stays as it was and threads
 * need no lock.
 */
#include "platform/comm/WinComm.h"

std::string SystemErrorText(DWORD errorCode) {
    switch (errorCode) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return "Incorrect function.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    // CreateEventW reports this code when an event's descriptor cannot be created, so the text can
    // appear where no file was involved.
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
    case ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another process.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_SEM_TIMEOUT: return "The semaphore timeout period has expired.";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_OPERATION_ABORTED:
        return "The I/O operation has been aborted because of either a thread exit or an application request.";
    case ERROR_IO_INCOMPLETE: return "Overlapped I/O event is not in a signaled state.";
    // Not a failure: the overlapped call has started and its event is signalled later.
    case ERROR_IO_PENDING: return "Overlapped I/O operation is in progress.";
    case ERROR_COUNTER_TIMEOUT: return "A serial I/O operation completed because the timeout period expired.";
    // A number without a case gives an empty string, so a caller must be ready to show the number
    // itself.
    default: return "";
    }
}
