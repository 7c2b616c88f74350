#pragma once
// The adapter of a status bar window (normally a class-library status bar that is not a skinned
// control): it renders the whole bar into its cache (the section, then each part's frame image
// or, without one, dividers between the parts, then the part's text or the owner's drawing) and
// copies the cache to the window; the border strips follow on WM_NCPAINT.
//
// Threads: the user-interface thread.

#include "platform/vcl/ComCtrls.h"
#include "skin/adapters/vnSBUtils.h"

class TvnStatusBarWnd : public TvnMainWnd {
public:
    TvnStatusBarWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                    bool repaint = true);
    void vnWndProc(TMessage& message) override;

    int PartsCount();
    void PartRect(int index, TRect& r);
    bool SimplePanel();
    void PartText(int index, String& text);
    void DoDrawText(const String& text, TRect r, UINT flags);
    void DrawPanel(int index, const TRect& r);
    void InternalDrawPanel(int index, const String& text, const TRect& r);
    void PaintPanels();
    void PrepareCache();
    void WMPaint(HDC dc);
    void WMNCPaint(HDC dc);

    TStatusBar* FHostStatusBar = nullptr;
};
