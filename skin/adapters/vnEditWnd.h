#pragma once
// The adapters of windows whose client area their own procedure paints: edits, memos, list boxes,
// the lists of combo boxes and scroll controls (and, through descendants, list views, grids and
// tree views).
//
// TvnBaseWnd adds to the scroll-window adapter what every scrollable client window shares: the
// scroll bars follow sizing and scrolling, the cursor over a bar is the engine's, and a disabled
// or enabled window repaints its frame. TvnEditWnd paints the window's border from its section's
// cache, the scroll bars over the non-client area, and gives the owning control the section's
// background and font colours (the saved ones come back when the adapter goes); the window's own
// procedure paints the client area.
//
// Threads: the user-interface thread.

#include "skin/adapters/vnSBUtils.h"

class TvnBaseWnd : public TvnScrollWnd {
public:
    TvnBaseWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
               bool repaint = true);
    void vnWndProc(TMessage& message) override;

protected:
    TvnBaseWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, HookWay way,
               ThemeRule rule = ThemeRule::Shared)
        : TvnScrollWnd(handle, skinData, manager, section, way, rule) {}
};

class TvnEditWnd : public TvnBaseWnd {
public:
    // A zero handle leaves the adapter unbound. Without a section the window takes "EDIT".
    TvnEditWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
               bool repaint = true);
    ~TvnEditWnd() override;

    void SaveStdParams() override;
    void RestoreStdParams() override;
    void SetSkinParams() override;
    void vnWndProc(TMessage& message) override;

    // The client rectangle in window coordinates, measured once on first use.
    TRect ClientRect();

    TRect FClientArea{0, -1, 0, 0};  // Top -1: not measured yet
    TColor FBgColor = clWindow;      // the colour last given to the control
    TColor FSavedFocusColor = 0;     // the control's published FocusColor, when it has one
    TColor FBorderColor = 0;         // a raw window's border colour from the skin

protected:
    // Everything of the public constructor but the hooking, which the descendant's constructor
    // does (hookWindow) once its own fields are set. A descendant whose window always keeps its
    // visual style says so here.
    struct Unhooked {
        bool keepTheme = false;
    };
    TvnEditWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, Unhooked);
    void hookWindow(bool repaint);
    // The state the section is drawn in: hot while focused or under the mouse, when it can be.
    int hotState() const;
    // Lets the parent show through the transparent corners of the section's border image.
    void borderOntoCache();
    bool paintingAllowed() const;
    // The scroll-bar engine is sending a scroll message itself.
    bool engineScrolling() const { return FSendingScroll; }

    // Moves the DC's origin to the client's corner (the left border width both ways) and clips it
    // to the cache's size less both borders and each visible bar, for printing the client.
    void clipToClient(HDC dc);
    // Gives the window back, running the most derived RestoreStdParams reachable now: a
    // descendant's destructor calls it while its own is still reachable.
    void unhookWhole();

private:
    void commonPath(TMessage& message);
    void paintNonClient(TMessage& message);
    void print(TMessage& message);
    void hotStateChanged(TMessage& message);
};

// After a skin change: a skinned library control gets an adapter of class `Adapter` (one its
// window let go of is made again), an unskinned one loses it.
template <class Adapter>
void RefreshAdapterScrolls(TvCommonData* skinData, TvnScrollWnd*& scrollWnd) {
    if (!skinData) return;
    auto* control = dynamic_cast<TWinControl*>(skinData->HostControl);
    if (!control) return;
    if (skinData->Skinned()) {
        if (scrollWnd && scrollWnd->FDestroyed) {
            delete scrollWnd;
            scrollWnd = nullptr;
        }
        if (!scrollWnd)
            scrollWnd = new Adapter(control->Handle(), skinData, skinData->GetSkinManager(), skinData->SkinSection, true);
    } else {
        delete scrollWnd;
        scrollWnd = nullptr;
    }
}

// The same with an edit adapter.
void RefreshEditScrolls(TvCommonData* skinData, TvnScrollWnd*& scrollWnd);
