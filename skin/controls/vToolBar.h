#pragma once
// The skinned tool bar. Without an active skin it is the host tool bar. With one it paints
// through the host's drawing in stages: its own handlers take the bar's and each button's
// pre-paint stage, the bar's background comes from the cache (the section painted over the
// parent's background), every button is composed in a bitmap of its own from the "TOOLBUTTON"
// section with its caption, image and drop-down arrow, and after the host's paint the separators
// and dividers are drawn from the "DIVIDER" section. The non-client edges are copied from the
// cache. Bars that are not flat keep their own hot button under the mouse.
//
// Threads: the user-interface thread.

#include "platform/vcl/ComCtrls.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vAlphaGraph.h"

#include <functional>

// ---- Routines the skinned tool bar shares with the tool bar adapter ----
// The host's rectangle of button i; a failed request gives a rectangle without width.
TRect ToolBarButtonRect(TToolBar* bar, int index);
// The push, check or drop-down button at a client point; -1 for any other or none.
int ToolBarIndexByMouse(TToolBar* bar, TPoint p);
// The edges present: inner and outer, one each.
int ToolBarEdgeCount(TToolBar* bar);
// Copies the cache's `source` to `dest` of the DC, leaving out the children that paint
// themselves (opaque ones and graphic ones, tool buttons included).
void CopyToolBarCache(TToolBar* bar, TBitmap* cache, const TRect& source, HDC dc, const TRect& dest);
// The four border strips of the window copied from the cache to the same places.
void CopyToolBarBorderStrips(TToolBar* bar, TBitmap* cache, HDC dc);

// How one tool button is composed: its bar, the skin data whose cache is the background, the
// look of a disabled button and whether a bar with disabled images of its own goes without it,
// whether the caption is written enabled, whether the button's frame leaves out the drop-down
// part, and the button whose drop-down menu is open.
struct TvToolButtonLook {
    TToolBar* Bar = nullptr;
    TvCommonData* SkinData = nullptr;
    TvDisabledKind DisabledKind = dkBlended;
    bool DisabledImagesReplaceLook = true;
    bool CaptionEnabled = true;
    bool BorderOverFace = false;
    TToolButton* Dropped = nullptr;
    // The bar is a host tool bar skinned by the adapter (its image is copied the host's way).
    bool Adapted = false;
};
// Composes the button in a bitmap of its own (section "TOOLBUTTON", caption, image, drop-down
// arrow, disabled look) and copies it to the bar's canvas at the button's place.
void DrawSkinnedToolButton(const TvToolButtonLook& look, TToolButton* button, TCustomDrawState state,
                           TCustomDrawStage stage, TTBCustomDrawFlags& flags);
// Draws button i at once on the bar's window DC (origin at the client area) through `draw`.
void RepaintToolButton(TToolBar* bar, int index,
                       const std::function<void(TToolButton*, TCustomDrawState, TTBCustomDrawFlags&)>& draw);

// The mouse has left the bar's window (not only moved onto one of its buttons, which are controls
// of their own and so make the bar hear of leaving too).
bool MouseLeftToolBar(TToolBar* bar);

class TvToolBar : public TToolBar {
public:
    explicit TvToolBar(TComponent* owner);
    ~TvToolBar() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    TvDisabledKind BtnDisabledKind() const { return btnDisabledKind_; }
    void SetBtnDisabledKind(TvDisabledKind value);
    // The button under the mouse on a bar that is not flat; -1 for none.
    int HotIndex() const { return hotIndex_; }
    // The button whose drop-down menu is open.
    TToolButton* DroppedButton() const { return droppedButton_; }

    // Where the client area lies inside the window (and so inside the cache).
    int OffsetX() const;
    int OffsetY() const;
    // The host's rectangle of button i; a failed request gives a rectangle without width.
    TRect GetButtonRect(int index);
    // The enabled-style button (push, check, drop-down) at a client point; -1 otherwise.
    int IndexByMouse(TPoint p);
    // Draws button i at once on the window.
    void RepaintButton(int index);
    // Installs the skinned drawing handlers, or takes them away without a skin. The handlers the
    // application put into these events are kept: while skinned they run after the skinned
    // drawing (to draw over it), without a skin they are the events' handlers again.
    void UpdateEvents();

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;
    bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) override;

private:
    void PrepareCache();
    void UpdateChangedStrips(int state);
    void CopyCache(const TRect& source, HDC dc, const TRect& dest);
    void OurAdvancedCustomDraw(TToolBar* sender, const TRect& r, TCustomDrawStage stage, bool& defaultDraw);
    void OurAdvancedCustomDrawButton(TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                     TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& defaultDraw);
    // The skinned drawing followed by the application's handler, which may draw over it but
    // does not change what the host draws.
    void skinnedBarDraw(const TRect& r, TCustomDrawStage stage, bool& defaultDraw);
    void skinnedButtonDraw(TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
                           TTBCustomDrawFlags& flags, bool& defaultDraw);
    // The application's button handler back in its event (the host's customize dialog draws
    // the buttons its own way).
    void restoreButtonEvent();
    // Separators and dividers drawn over the host's paint.
    void DrawDivider(HDC dc, const TRect& r, bool drawImage);
    void DrawDividers(HDC dc);
    // The four border strips of the window copied from the cache.
    void CopyBorderStrips(HDC dc);
    int edgeCount() const;
    bool skinnedStage(TMessage& message);
    void afterHost(TMessage& message);
    void repaintHot(int oldIndex, int newIndex);

    TvCommonData* skinData_;
    TvDisabledKind btnDisabledKind_ = dkBlended;
    int hotIndex_ = -1;
    TToolButton* droppedButton_ = nullptr;
    // The application's handlers while the skinned ones are in their events.
    TTBAdvancedCustomDrawEvent userBarDraw_;
    TTBAdvancedCustomDrawBtnEvent userButtonDraw_;
    // The host's customize dialog is drawing the buttons its own way.
    bool customizing_ = false;
};
