#pragma once
// Adapters that paint check boxes, radio buttons and group boxes of other classes from the skin.
// TvnCheckBoxWnd draws the box or radio glyph of the skin's GLOBALINFO section and the caption
// beside it in the skin's font colours; TvnGroupBoxWnd draws the section's frame below the
// caption line, keeps the parent's background behind the caption and writes the caption at the
// top left (top right in right-to-left reading).
//
// Threads: the user-interface thread.

#include <cstdint>

#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBUtils.h"

// The window style of the check box being painted, shared with the form skinner: written at the
// start of every check-box paint and read while the glyph of that paint is chosen.
extern std::uint32_t Style;

class TvnCheckBoxWnd : public TvnMainWnd {
public:
    // An empty section gives the skin data the section "CHECKBOX".
    TvnCheckBoxWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                   bool repaint = true);
    void vnWndProc(TMessage& message) override;

    void AC_WMPaint(TMessage& message);
    void PrepareCache();
    void DrawCheckText();
    TRect CheckRect();
    // 2 pushed, 1 focused or the manager's active control, else 0.
    int CtlState();
    // The skin image of the glyph for the state, box or radio by the shared Style; -1 for none.
    int GlyphMaskIndex(TCheckBoxState state);
    TRect SkinCheckRect(int index);
    int SkinGlyphHeight(int index);
    int SkinGlyphWidth(int index);
    void DrawSkinGlyph(int index);
    TCheckBoxState State();

    bool FIsOwnerDrawn = false;
};

class TvnGroupBoxWnd : public TvnMainWnd {
public:
    // An empty section gives the skin data the section "GROUPBOX".
    TvnGroupBoxWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                   bool repaint = true);
    void vnWndProc(TMessage& message) override;

    void AC_WMPaint(TMessage& message);
    void PrepareCache();
    TRect CaptionRect();
    void WriteText(const TRect& r);

private:
    // The parent's background put back under R of the cache.
    void parentBackground(const TRect& r);
    void setFont();
    TvnBGInfo background_;
};
