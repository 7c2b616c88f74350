#include "skin/engine/vConst.h"

TColor vFuchsia = 0xFF00FF;
TCacheInfo EmptyCI{nullptr, -99, -99, 0xFF00FF, false};

UINT SM_SKINCMD = 0xA100;
bool StdTransparency = false;
bool vnOldGlyphsOrder = false;
bool vn_CheckEmptyAlpha = false;
