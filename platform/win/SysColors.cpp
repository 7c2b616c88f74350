#include "platform/win/SysColors.h"

#include <array>
#include <mutex>

#include "platform/win/GdiObjects.h"

namespace {

constexpr std::array<COLORREF, COLOR_ENDCOLORS> classicScheme = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // dark shadow
    RGB(212, 208, 200),  // light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(181, 181, 181),  // (alternate button face)
    RGB(0, 0, 128),      // hot light
    RGB(166, 202, 240),  // gradient active caption
    RGB(192, 192, 192),  // gradient inactive caption
    RGB(10, 36, 106),    // menu highlight
    RGB(212, 208, 200),  // menu bar
};

struct Scheme {
    std::mutex mutex;
    std::array<COLORREF, COLOR_ENDCOLORS> colors = classicScheme;
    std::array<std::shared_ptr<gdi::BrushObj>, COLOR_ENDCOLORS> brushes;
};

Scheme& scheme() {
    static Scheme s;
    return s;
}

}  // namespace

DWORD GetSysColor(int index) {
    if (index < 0 || index >= COLOR_ENDCOLORS) return 0;
    auto& s = scheme();
    std::lock_guard lock(s.mutex);
    return s.colors[static_cast<std::size_t>(index)];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= COLOR_ENDCOLORS) return nullptr;
    auto& s = scheme();
    std::lock_guard lock(s.mutex);
    auto& b = s.brushes[static_cast<std::size_t>(index)];
    if (!b) {
        b = std::make_shared<gdi::BrushObj>();
        b->stock = true;
        b->color = s.colors[static_cast<std::size_t>(index)];
        gdi::registerObject(b);
    }
    return reinterpret_cast<HBRUSH>(b.get());
}

BOOL SetSysColors(int count, const INT* elements, const COLORREF* values) {
    if (count < 0 || (count > 0 && (!elements || !values))) return FALSE;
    auto& s = scheme();
    std::lock_guard lock(s.mutex);
    for (int i = 0; i < count; ++i) {
        if (elements[i] < 0 || elements[i] >= COLOR_ENDCOLORS) continue;
        const auto k = static_cast<std::size_t>(elements[i]);
        s.colors[k] = values[i] & 0xFFFFFF;
        if (s.brushes[k]) s.brushes[k]->color = s.colors[k];
    }
    return TRUE;
}

namespace gdi {

void ResetSysColors() {
    auto& s = scheme();
    std::lock_guard lock(s.mutex);
    s.colors = classicScheme;
    for (std::size_t k = 0; k < s.brushes.size(); ++k)
        if (s.brushes[k]) s.brushes[k]->color = s.colors[k];
}

}  // namespace gdi
