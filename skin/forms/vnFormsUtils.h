#pragma once
// Small lookups that the form skinning units share.

#include "platform/vcl/Graphics.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vSkinManager.h"

// The skin image at `index` of the manager's list; nil without a manager or for an index the
// list does not hold.
inline const TvMaskData* maskOf(TvSkinManager* manager, int index) {
    return manager && manager->IsValidImgIndex(index) ? &manager->SkinImages()[static_cast<std::size_t>(index)] : nullptr;
}

// A window's rectangle on the screen; empty for a window that is gone.
inline TRect windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// The device context a bitmap draws through.
inline HDC dcOf(TBitmap* bitmap) { return bitmap->Canvas()->Handle(); }
