#pragma once
// The window system's public names in one include, as code written against the host system
// expects them.

#include "platform/win/WinTypes.h"
#include "platform/win/WinUser.h"
