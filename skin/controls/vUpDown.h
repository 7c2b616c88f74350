#pragma once
// The skinned up-down control: the host's up-down painted with the skin's scroll-button sections
// and their arrow glyphs. It follows the default skin manager, or its parent's when the parent is
// a skinned page control. Each button shows hot (the mouse over it) and pressed, and the disabled
// look when the control is disabled or, with ShowInaccessibility, when the position already sits
// at the limit that button moves toward. Without an active skin it is the plain up-down.
//
// Threads: the user-interface thread.

#include "platform/vcl/ComCtrls.h"
#include "skin/graphics/vAlphaGraph.h"

// "Prev" is the first button (top, or left when horizontal), "Next" the second; "Up" is hot,
// "Down" pressed.
enum TvDrawingState { dsDefault, dsPrevUp, dsNextUp, dsPrevDown, dsNextDown };
enum TvBtnKind { sbkTop, sbkLeft, sbkBottom, sbkRight };

class TvUpDown : public TCustomUpDown {
public:
    explicit TvUpDown(TComponent* owner);

    // A section for both buttons in place of the scroll-button sections.
    const String& ButtonSkin() const { return buttonSkin_; }
    void SetButtonSkin(const String& value);
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    bool ShowInaccessibility() const { return showInaccessibility_; }
    void SetShowInaccessibility(bool value);
    TvDrawingState DrawingState() const { return drawingState_; }
    void SetDrawingState(TvDrawingState value);
    bool MousePressed() const { return mousePressed_; }

    // The first button's rectangle.
    TRect BtnRect();
    // Paints one button into a 32-bit bitmap; the second button's bitmap takes the rest of the
    // control's height (width).
    void DrawBtn(TBitmap* bmp, TvBtnKind kind);

protected:
    void WndProc(TMessage& message) override;

private:
    // The position the button moves toward: Max for the top and the right button, Min for the
    // others.
    int limitOf(bool firstButton) const;
    bool atLimit(bool firstButton);
    void pressButton();
    bool paintSkinned(TMessage& message);

    bool mousePressed_ = false;
    String buttonSkin_;
    TvDisabledKind disabledKind_ = dkBlended;
    bool showInaccessibility_ = true;
    TvDrawingState drawingState_ = dsDefault;
};
