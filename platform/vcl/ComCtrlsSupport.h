#pragma once
// What the class library's common controls (and menus) share. Internal to platform/vcl.
//
// Threads: the user-interface thread.

#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"

namespace vcl_internal {

// A control's canvas drawing into a DC it is given (an owner-draw or custom-draw DC) for as long
// as the scope lasts, in the control's font on a solid brush of `color`; the canvas lets the DC go
// when the scope ends, an exception included.
class CanvasOnDC {
public:
    CanvasOnDC(TCanvas& canvas, HDC dc, TFont* font, TColor color) : canvas_(canvas) {
        canvas_.Lock();
        canvas_.SetHandle(dc);
        canvas_.SetFont(font);
        canvas_.Brush()->SetColor(color);
        canvas_.Brush()->SetStyle(bsSolid);
    }
    ~CanvasOnDC() {
        canvas_.SetHandle(nullptr);
        canvas_.Unlock();
    }
    CanvasOnDC(const CanvasOnDC&) = delete;
    CanvasOnDC& operator=(const CanvasOnDC&) = delete;

private:
    TCanvas& canvas_;
};

// Moves `owner`'s image-list property `slot` to `value`: the change link and the free
// notification follow the list. False when nothing changed.
inline bool switchImageList(TComponent* owner, TChangeLink& link, TCustomImageList*& slot, TCustomImageList* value) {
    if (value == slot) return false;
    if (slot) {
        slot->UnRegisterChanges(&link);
        slot->RemoveFreeNotification(owner);
    }
    slot = value;
    if (slot) {
        slot->RegisterChanges(&link);
        slot->FreeNotification(owner);
    }
    return true;
}

} // namespace vcl_internal
