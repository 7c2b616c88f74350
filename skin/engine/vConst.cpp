#include "skin/engine/vConst.h"

TColor vFuchsia = 0xFF00FF;
TCacheInfo EmptyCI{nullptr, -99, -99, 0xFF00FF, false};
