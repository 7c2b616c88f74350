#include "skin/engine/vnUtils.h"

#include "platform/vcl/Controls.h"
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

namespace {

// Start index and length of each word of the text.
template <typename Visit>
void forEachWord(const String& text, const TSysCharSet& separators, Visit visit) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && separators.count(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separators.count(text[i])) ++i;
        if (i > start && !visit(start, i - start)) return;
    }
}

}  // namespace

int WordCount(const String& text, const TSysCharSet& separators) {
    int count = 0;
    forEachWord(text, separators, [&](std::size_t, std::size_t) { ++count; return true; });
    return count;
}

String ExtractWord(int n, const String& text, const TSysCharSet& separators) {
    String word;
    int index = 0;
    forEachWord(text, separators, [&](std::size_t start, std::size_t length) {
        if (++index < n) return true;
        word = text.substr(start, length);
        return false;
    });
    return word;
}

TColor GetControlColor(TControl* control) {
    if (!control) return 0xFF00FF;
    if (control->Perform(SM_SKINCMD, SCMD_ISSKINNED << 16, 0) == 1)
        return ColorToRGB(static_cast<TColor>(control->Perform(SM_SKINCMD, SCMD_GETBGCOLOR << 16, 0xFF00FF)));
    return ColorToRGB(control->Color());
}

TColor GetControlColor(HWND window) {
    if (!window) return 0xFF00FF;
    return ColorToRGB(static_cast<TColor>(SendMessage(window, SM_SKINCMD, SCMD_GETBGCOLOR << 16, 0xFF00FF)));
}
