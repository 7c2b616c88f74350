#pragma once
// The panel adapters. TvnPanelWnd takes over a standard panel (or a panel class of another library
// named a panel by the skin manager's class lists, or a raw panel window of a skinned dialog): it
// chooses a section from the panel's bevels, renders background, frame and caption into the cache,
// copies the client part on WM_ERASEBKGND and the border strips on WM_NCPAINT, and paints the
// panel's graphic children over it. TvnDlgPanelWnd serves an application panel inside a skinned
// dialog: the panel keeps the skin's global colour, a frame band 6 pixels wider than the window
// border comes from the skin, and the window's own procedure paints the inside.
//
// Threads: the user-interface thread.

#include "platform/vcl/ExtCtrls.h"
#include "skin/adapters/vnSBUtils.h"

class TvnPanelWnd : public TvnMainWnd {
public:
    // Without a section, a host panel's bevels choose it.
    TvnPanelWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                bool repaint = true);
    void vnWndProc(TMessage& message) override;
    // Renders background, frame and caption into the cache.
    virtual void PrepareCache();
    // Copies the client part of the cache to `dc` (nil: the host's window DC).
    virtual void AC_WMPaint(HDC dc);
    // Copies the border strips of the cache to `dc` (nil: the window DC).
    void AC_WMNCPaint(HDC dc);
    // Writes the window's text, one line high and centred vertically, into `r` on the canvas.
    void WriteText(TRect r, TCanvas* canvas, HDC dc);
    // The class-library control of an adapted raw window: the panel it paints from.
    void SetOwnerControl(TWinControl* control);

    TPanel* FHostPanel = nullptr;

private:
    // The host window's client area inside its window rectangle (the width of its border).
    int borderWidth() const;
    TWinControl* host() const;
};

class TvnDlgPanelWnd : public TvnMainWnd {
public:
    TvnDlgPanelWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                   bool repaint = true);
    void vnWndProc(TMessage& message) override;
    void SetSkinParams() override;
    // Renders the section into the cache at the window's size.
    virtual void PrepareCache();
    // The inner area from the cache (skinned only).
    void AC_WMPaint(HDC dc);
    // The frame band from the cache: the window border plus 6 pixels.
    void AC_WMNCPaint(HDC dc);

    TWinControl* FHostPanel = nullptr;

private:
    void takeGlobalColor();
};
