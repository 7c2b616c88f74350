#pragma once
// The skinned tab control (tabs over one client area, no pages), and the skinned tab strip that
// it shares with the tab-window adapter.
//
// Without an active skin the control is the host's tab control. With one it composes its card
// and its tabs in its cache: the parent's background behind the strip, every unselected tab row
// by row (the outer rows first), then the card over them; the selected tab is drawn last,
// enlarged, directly on the window, and a hot tab likewise. Tabs on the left read upward, tabs
// on the right downward. The tab scroller is taken over by a skinned up-down adapter.
//
// Threads: the user-interface thread.

#include <functional>

#include "platform/vcl/ComCtrls.h"
#include "skin/controls/vLifeMark.h"
#include "skin/engine/vCommonData.h"

class TvSkinManager;
class TvnSpinWnd;

// The skinned tab strip of a tab window ("SysTabControl32"): geometry read from the window, tabs
// drawn from the TABTOP, TABBOTTOM, TABLEFT and TABRIGHT sections (BUTTON and TOOLBUTTON for the
// button styles) into a target bitmap.
class TvnTabStrip {
public:
    HWND Handle = nullptr;
    TvCommonData* SkinData = nullptr;  // its cache holds the composed control
    TvSkinManager* Manager = nullptr;
    TWinControl* Host = nullptr;  // the class-library control of the window (font, images), or nil
    int Width = 0;
    int Height = 0;
    // Owner drawing of a tab's content; true when it drew (the strip then draws no content).
    // `r` is the tab's rectangle in the target.
    std::function<bool(int tab, int state, const TRect& r, TBitmap* target)> OwnerDraw;
    // Where the strip's users differ: the image's top computed from the image width (the
    // adapter), and the hot caption colour only for sections with more than one state.
    bool ImageTopFromWidth = false;
    bool HotFontNeedsStates = false;

    int TabCount() const;
    int ActiveTabIndex() const;
    TRect TabRect(int index) const;
    // From the window style.
    TTabPosition TabPosition() const;
    TTabStyle Style() const;
    // The display area (TCM_ADJUSTRECT), its top 2 pixels lower.
    TRect ClientRect() const;
    // Without tabs both are the whole window.
    TRect PageRect() const;
    TRect TabsRect() const;
    // The card's section: `own`, else for "PAGECONTROL" the PAGECONTROL section of the tab side.
    String BodySection(const String& own) const;
    // The row of a tab, from the strip's outer edge (1) to the card (the row count).
    int TabRow(int index) const;
    // The rectangle a tab is drawn in: unselected tabs reach into the card, the selected one is
    // larger than the window reports.
    TRect SkinTabRect(int index, bool selected) const;
    // The parent's background behind the strip and every unselected tab into the cache; `pos` is
    // the window's place in its parent.
    void DrawSkinTabs(const TCacheInfo& ci, TPoint pos) const;
    // One tab into `target`, moved by `offset`.
    void DrawSkinTab(int index, int state, TBitmap* target, TPoint offset) const;
    // One tab onto a DC through a bitmap of its own size.
    void DrawSkinTab(int index, int state, HDC dc) const;
    // Renders the control into the cache: the strip (with tabs) and the body section over
    // PageRect, its background taken at `bodyOffset` of `ci`.
    void Compose(const TCacheInfo& ci, TPoint pos, const String& bodySection, TPoint bodyOffset) const;
    // Shows the composed cache on the DC (`copyCache` copies it) without the selected tab's place,
    // then draws the selected tab over it. `savedState` is the state the caller saved on a DC it
    // fetched itself (0 for a DC it was given); it is restored and saved again first.
    void Present(HDC dc, const std::function<void(HDC)>& copyCache, int& savedState) const;
};

// The last mouse move over a tab control found hot tracking in effect (one flag for all).
extern bool HotTrackActive;

class TvTabControl : public TTabControl {
public:
    explicit TvTabControl(TComponent* owner);
    ~TvTabControl() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    TvnSpinWnd* SpinAdapter() const { return spinAdapter_; }
    int HotTab() const { return hotTab_; }

    void CheckUpDown();
    TRect GetClRect();
    TRect PageRect();
    TRect TabsRect();
    TRect SkinTabRect(int tab, bool enlarged);
    int TabRow(int tab);
    int GetTabUnderMouse(const TPoint& p);
    void AC_WMPaint(TMessage& message);
    void DrawSkinTabs(const TCacheInfo& ci);
    void DrawSkinTab(int tab, int state, HDC dc);
    void DrawSkinTab(int tab, int state, TPoint offset, TBitmap* target);
    void RepaintTab(int tab, int state, HDC dc);

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;

private:
    TvnTabStrip strip();
    bool skinCommand(TMessage& message);
    bool skinnedMessage(TMessage& message);
    void afterHost(TMessage& message);
    void repaint(bool whenReady);

    TvCommonData* skinData_;
    TvnSpinWnd* spinAdapter_ = nullptr;
    int hotTab_ = -1;
    // Messages run inside a mouse move may free the control.
    TvLifeMark life_;
};
