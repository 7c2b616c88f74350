#pragma once
// The adapter of a class-library tool bar that is not a skinned control: it takes over the bar's
// drawing in stages (its own handlers for the bar and for each button, installed in place of the
// application's), paints the background from its cache and every button from the skin, keeps a
// hot button on bars that are not flat, remembers the button whose drop-down menu is open and
// paints the border strips.
//
// Threads: the user-interface thread.

#include "platform/vcl/ComCtrls.h"
#include "skin/adapters/vnSBUtils.h"

class TvnToolBarVCLWnd : public TvnMainWnd {
public:
    TvnToolBarVCLWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                     bool repaint = true);
    void vnWndProc(TMessage& message) override;

    void OurAdvancedCustomDraw(TToolBar* sender, const TRect& r, TCustomDrawStage stage, bool& defaultDraw);
    void OurAdvancedCustomDrawButton(TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                     TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& defaultDraw);
    TRect GetButtonRect(int index);
    int IndexByMouse(TPoint p);
    // The client rectangle in window coordinates.
    TRect DisplayRect();
    void PrepareCache();
    void RepaintButton(int index);
    void WMNCPaint(HDC dc);

    TToolBar* FHostToolBar = nullptr;
    TToolButton* FDropDownButton = nullptr;
    int FHotButtonIndex = -1;

private:
    void installHandlers();
    bool skinned() const;
    void afterInherited(TMessage& message);
};
