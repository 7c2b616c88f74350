#pragma once
// The window system's public names in one include, as code written against the host system
// expects them.

#include "platform/win/Gdi.h"
#include "platform/win/Mdi.h"
#include "platform/win/Menu.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "platform/win/SysColors.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WinTypes.h"
#include "platform/win/WinUser.h"
