#pragma once
// Adapters that make the static windows of skinned dialogs paint on the skin: the parent's
// skinned background (and the section's look) goes behind the text, icon or picture, so that
// labels and pictures do not show the system's dialog colour.
//
// - TvnStaticWnd: a text static; the window text in the section's font colour over the
//   background, in the system's message font. Statics that take the focus (WS_TABSTOP) or carry
//   a static edge keep their own painting.
// - TvnIconWnd: an icon or picture static; the icon in its own size, a 32-bit picture stretched
//   to the window with its alpha, any other picture clipped to the window.
// - TvnEdgeWnd: an icon or picture static with a static edge; only the outer 2 pixels come from
//   the skin, the inside keeps what the window painted itself.
// - TvnLinkWnd: a link window; its text without the "<A>" and "</A>" tags, underlined.
//
// Threads: the user-interface thread.

#include <memory>

#include "skin/adapters/vnSBUtils.h"

class TvnStaticWnd : public TvnMainWnd {
public:
    TvnStaticWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                 bool repaint = true);
    void vnWndProc(TMessage& message) override;

    // Renders the background and the foreground into the cache and copies it to the message's
    // DC (else the window DC) when there is something to show.
    virtual void AC_WMPaint(TMessage& message);
    // Draws the foreground into the cache; true when the cache holds something to show.
    virtual bool PaintText();

protected:
    // For descendants that hook the window themselves once their own fields are set.
    TvnStaticWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, HookWay way)
        : TvnMainWnd(handle, skinData, manager, section, way) {}
    // Steps shared by every paint: the window's geometry read again and the background rendered
    // into a cache of the window's size.
    void RenderBackground();
    // The DC a paint message names, else the window DC (released by ReleasePaintDC).
    HDC PaintDC(const TMessage& message) const;
    void ReleasePaintDC(const TMessage& message, HDC dc) const;
};

class TvnEdgeWnd : public TvnStaticWnd {
public:
    using TvnStaticWnd::TvnStaticWnd;
    void vnWndProc(TMessage& message) override;
    void AC_WMPaint(TMessage& message) override;
};

class TvnLinkWnd : public TvnStaticWnd {
public:
    using TvnStaticWnd::TvnStaticWnd;
    void vnWndProc(TMessage& message) override;
    bool PaintText() override;
};

class TvnIconWnd : public TvnStaticWnd {
public:
    TvnIconWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
               bool repaint = true);
    bool PaintText() override;

    // Not an icon static (the style's low bits are not SS_ICON's).
    bool FIsBitmap = false;
    // A copy of the window's picture, taken at the first paint of a picture static; the window
    // keeps its own bitmap handle whatever becomes of the adapter.
    std::unique_ptr<TBitmap> FBitmap;

private:
    bool paintIcon();
    bool paintBitmap();
};
