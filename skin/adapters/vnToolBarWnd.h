#pragma once
// The adapter of a raw tool bar window ("toolbarwindow32", as standard dialogs contain): it paints
// the bar's background from its section and draws every button itself: buttons from "TOOLBUTTON",
// separators from "DIVIDER", drop-down arrows from the arrow image of "SCROLLBTNBOTTOM", images
// from the bar's own image list, texts in the skin's font colours. The whole bar is composed in
// one bitmap and copied to the window once per paint.
//
// Threads: the user-interface thread.

#include "skin/adapters/vnSBUtils.h"

class TvnToolBarWnd : public TvnMainWnd {
public:
    TvnToolBarWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                  bool repaint = true);
    void vnWndProc(TMessage& message) override;

    int Count();
    // TB_GETITEMRECT; an empty rectangle when the request fails.
    void ButtonRect(int index, TRect& r);
    // TB_GETITEMRECT, the rectangle as the request leaves it.
    void GetButtonRect(int index, TRect& r);
    void PrepareCache();
    void AC_WMPaint(TMessage& message);
    void AC_WMPrint(TMessage& message);
    void AC_WMNCPaint();
    void DrawButtons(TBitmap* bitmap);
    void DrawBtn(int index, const TRect& r, HDC dc);

    TRect FClientArea;
    int FEdgeWidth = 0;
};

// Divides a button's text at spaces into an upper and a lower line: texts of one or two words stay
// whole (upper empty); of three or more words the lower line holds at least the last two words
// and the upper line the words before them that fit `width` on the DC.
void SplitToolButtonText(HDC dc, const String& text, int width, String& upper, String& lower);
