/*
 * Keeps a separate last error number for each thread, initially 0.
 */
#include "platform/comm/WinSync.h"

namespace {
thread_local std::uint32_t lastError = 0;
}

std::uint32_t GetLastError() { return lastError; }
void SetLastError(std::uint32_t errorCode) { lastError = errorCode; }
