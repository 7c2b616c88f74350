#pragma once
// The adapter of a popup-menu window ("#32768"): the menu skinner draws the items, this adapter
// the window's frame and client background from the "MAINMENU" section (or from the background
// the skinner keeps for the menu), makes the window translucent when the skin manager's menu
// settings ask for it, and keeps the window invisible until its first skinned frame paint.
//
// Threads: the user-interface thread only.

#include "skin/adapters/vnSBUtils.h"

class TvnMnuWnd : public TvnScrollWnd {
public:
    // The dialog hook passes no skin data (the adapter makes its own), the default manager,
    // "MAINMENU" and no repaint.
    TvnMnuWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, bool repaint = true);
    ~TvnMnuWnd() override;
    void vnWndProc(TMessage& message) override;
    // Renders the frame and the background into the skin data's cache bitmap.
    void PrepareCache();

    bool FFramePainted = false;
    int FBorderDrawn = 0;

private:
    void wmNCPaint(TMessage& message);
    void wmDestroy(TMessage& message);
};
