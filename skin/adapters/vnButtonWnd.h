#pragma once
// Adapters that make push buttons of other classes paint from the skin without replacing them:
// any push-button window (TvnBtnWnd), a class library's bitmap button with its glyph and layout
// (TvnBitBtnWnd), and a class library's push button with an image from its image list
// (TvnButtonWnd). Each renders the whole button (section background and border for the state,
// caption, glyph, focus rectangle, a veil over a disabled button) into the cache of its skin data
// and copies that onto the window; the window's own painting does not run while skinned. The hot
// state follows the skin manager's active control.
//
// Threads: the user-interface thread.

#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBUtils.h"

// The veil over a disabled control's cache of `size` at `position` in its parent: 0.4 of each
// pixel over 0.6 of what lies behind it (the parent's picture, else its colour).
void VeilDisabled(TBitmap* cache, const TCacheInfo& ci, TPoint position, TSize size);

class TvnBtnWnd : public TvnMainWnd {
public:
    // An empty section gives the skin data the section "BUTTON".
    TvnBtnWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
              bool repaint = true);
    void vnWndProc(TMessage& message) override;

    virtual void DrawCaption();
    virtual void DrawGlyph() {}
    virtual TSize GlyphSize() { return TSize{0, 0}; }
    virtual void DoDrawText(TRect& r, UINT flags);
    virtual TRect CaptionRect();
    virtual int MaxCaptionWidth();
    virtual TSize TextRectSize();
    virtual void PrepareCache();

    void AC_WMPaint(TMessage& message);
    // 0 normal, 1 hot (focused, the manager's active control, or the default button), 2 pushed.
    int CurrentState();
    DWORD CtrlStyle() const;
    bool Down() const;
    void Repaint();
};

class TvnBitBtnWnd : public TvnBtnWnd {
public:
    using TvnBtnWnd::TvnBtnWnd;
    void DrawGlyph() override;
    TSize GlyphSize() override;
    TRect CaptionRect() override;
    int MaxCaptionWidth() override;
    TRect GlyphRect();

private:
    TBitBtn* button() const;
};

class TvnButtonWnd : public TvnBtnWnd {
public:
    // The button is the skin data's host control.
    TvnButtonWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                 bool repaint = true);
    void DrawGlyph() override;
    TSize GlyphSize() override;
    TRect CaptionRect() override;
    bool HaveImage() const;
    int GlyphIndex();
    TRect GlyphRect();

    TCustomButton* FButton = nullptr;
};
