#include "skin/engine/vMessages.h"

UINT SM_SKINCMD = 0;

namespace {
int initCount = 0;
}  // namespace

void vMessagesInitialization() {
    if (initCount++ != 0) return;
    SM_SKINCMD = 0xA100;
}

void vMessagesFinalization() {
    if (initCount == 0 || --initCount != 0) return;
    // The number stays: windows may still be destroyed (and answer commands) after the library.
}
