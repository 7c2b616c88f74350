#include "skin/engine/vnUtils.h"

#include "platform/win/WinUser.h"

std::int32_t WidthOf(const TRect& r, bool noNegative) {
    const std::int32_t w = r.Right - r.Left;
    return noNegative && w < 0 ? 0 : w;
}

std::int32_t HeightOf(const TRect& r, bool noNegative) {
    const std::int32_t h = r.Bottom - r.Top;
    return noNegative && h < 0 ? 0 : h;
}

TCacheInfo MakeCacheInfo(TBitmap* bitmap, std::int32_t x, std::int32_t y) {
    return TCacheInfo{bitmap, x, y, 0xFF00FF, true};
}

bool IsNTFamily() {
    OSVERSIONINFO info;
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionEx(&info)) return false;
    return info.dwMajorVersion > 5 || (info.dwMajorVersion == 5 && info.dwMinorVersion >= 1);
}
