#pragma once
// Skins a class library's speed button, a graphic control without a window of its own: the
// handler takes over the control's WindowProc, through which the parent's paint (WM_PAINT with
// the parent's DC), the mouse entering and leaving and the skin commands reach the button, and
// renders the button into its skin data's cache (parent's background, section for the state,
// caption, glyph, disabled look) before copying that onto the DC. The button's own painting does
// not run while the handler is installed; on skin removal the handler gives the WindowProc back.
//
// Threads: the user-interface thread.

#include "platform/vcl/Buttons.h"
#include "skin/engine/vCommonData.h"

class TvSkinManager;

class TvnSpeedButtonHandler : public TObject {
public:
    // Gives the skin data the section when it has none and takes over the control's WindowProc.
    TvnSpeedButtonHandler(TControl* control, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                          bool repaint = true);
    ~TvnSpeedButtonHandler() override;
    virtual void vnWndProc(TMessage& message);

    LRESULT CallPrevWndProc(TControl* control, UINT msg, WPARAM wParam, LPARAM& lParam);
    void AC_WMPaint(TMessage& message);
    void PrepareCache();
    int CurrentState();
    String Caption() const;
    TSize TextRectSize();
    TRect CaptionRect();
    int GlyphWidth();
    int GlyphHeight();
    TRect ImgRect();
    void DrawCaption();
    void DrawGlyph();
    void DoDrawText(TRect& r, UINT flags);

    TControl* FSpeedButton;
    TWndMethod FSavedWindowProc;
    TvSkinManager* FSkinManager;
    TvCommonData* FSkinData;
    // Set when the WindowProc was given back on skin removal (the owner then frees the handler).
    bool FDetached = false;

private:
    class Watcher;
    // Hears of the button's destruction, after which nothing is given back to it.
    Watcher* watcher_;
    TSpeedButton* button() const { return dynamic_cast<TSpeedButton*>(FSpeedButton); }
    int pressedShift() { return CurrentState() == 2 ? 1 : 0; }
};
