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
    // Installs the skinned drawing handlers, or takes them away without a skin.
    void UpdateEvents();

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;

private:
    void PrepareCache();
    void UpdateChangedStrips(int state);
    void CopyCache(const TRect& source, HDC dc, const TRect& dest);
    void OurAdvancedCustomDraw(TToolBar* sender, const TRect& r, TCustomDrawStage stage, bool& defaultDraw);
    void OurAdvancedCustomDrawButton(TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                     TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& defaultDraw);
    // Separators and dividers drawn over the host's paint.
    void DrawDivider(HDC dc, const TRect& r, bool drawImage);
    void DrawDividers(HDC dc);
    // The four border strips of the window copied from the cache.
    void CopyBorderStrips(HDC dc);
    int edgeCount() const;
    bool skinnedStage(TMessage& message);
    void afterHost(TMessage& message);
    void repaintHot(int oldIndex, int newIndex);
    bool leftTheBar();

    TvCommonData* skinData_;
    TvDisabledKind btnDisabledKind_ = dkBlended;
    int hotIndex_ = -1;
    TToolButton* droppedButton_ = nullptr;
};
