#pragma once
// The skinned combo box. Skinned, it keeps a 32-bit cache with the section's background and
// border, the selected item (drawn by the control's own item drawing) and the drop button (the
// skin's COMBOBTN section with the COMBOBOX section's glyph, pressed while the list is open).
// The drop-down and drop-down-list styles draw their items themselves (owner draw), every list
// item with the SELECTION section behind the selected one; the list window gets a list adapter
// the first time it asks for its colours. A read-only combo box takes the focus but no typing,
// editing or opening of its list.
//
// Threads: the user-interface thread.

#include <functional>

#include "platform/vcl/StdCtrls.h"
#include "skin/engine/vBoundLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vAlphaGraph.h"

class TvnComboListWnd;

// The drop button of a skinned combo box into its cache: the skin's COMBOBTN section in the state
// (0 normal, 1 hot, 2 pressed) and the COMBOBOX glyph centred across `button` and down the
// control's `height`.
void PaintComboButton(TvCommonData* skinData, const TRect& button, int state, int height);
// One frame's height of the skin's combo glyph for a skinned control; 16 without one.
int ComboButtonHeight(TvCommonData* skinData);
// The keys and edits a read-only combo box's inner windows do not take.
bool ReadOnlyComboDrops(UINT message);
// Frees the adapter of a combo box's drop-down list and gives the list its plain border back;
// both are cleared.
void ReleaseComboList(HWND& listWindow, TvnComboListWnd*& adapter);
// A skinned combo box's hot state following the mouse (CM_MOUSEENTER, CM_MOUSELEAVE): not while
// its list is open; a leave with the cursor still over the window is ignored, as is an enter
// while already hot. `host` passes the message on, `repaint` shows the new look; the glow
// follows.
void ComboMouseMoved(TWinControl* control, TvCommonData* data, bool dropped, TMessage& message,
                     const std::function<void(TMessage&)>& host, const std::function<void()>& repaint);

class TvCustomComboBox : public TCustomComboBox {
public:
    explicit TvCustomComboBox(TComponent* owner);
    ~TvCustomComboBox() override;

    TvCommonData* SkinData() const { return skinData_; }
    TvBoundLabel* BoundLabel() const { return boundLabel_; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    bool ShowButton() const { return showButton_; }
    void SetShowButton(bool value);
    // The drop-down list window once it asked for its colours while skinned; 0 before.
    HWND ListHandle() const { return listWindow_; }
    TvnComboListWnd* ListAdapter() const { return listAdapter_; }
    bool DroppedFlag() const { return droppedFlag_; }
    int ItemScaleNum() const { return itemScaleNum_; }
    int ItemScaleDen() const { return itemScaleDen_; }

    // The drop button's rectangle in the control.
    TRect ButtonRect();
    // One frame of the skin's combo glyph; 16 without one.
    int ButtonHeight();
    // The edit or the list has the focus, or the skin data says the control has.
    bool Focused();
    void Invalidate() override;
    // The first item equal to the text (case counts); -1 when none.
    int IndexOf(const String& text) const;
    void SetDropDownCount(int value) override;
    // Scales the item height (kept as a fraction) and remakes the window for a real change.
    void ChangeScale(int multiplier, int divisor);

    void PrepareCache();
    void PaintButton();
    // Shows the cache; a zero DC means the client DC.
    void OurPaintHandler(HDC dc);

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void DrawItem(int index, const TRect& rect, TOwnerDrawState state) override;
    void ComboWndProc(TMessage& message, HWND window, WNDPROC procedure) override;

private:
    bool userDrawing() const;
    bool skinnedStage(TMessage& message);
    bool readOnlySwallows(const TMessage& message) const;
    void mouseMoved(TMessage& message);
    void releaseListAdapter();
    void drawSkinnedItem(int index, const TRect& rect, TOwnerDrawState state);
    void drawPlainItem(int index, const TRect& rect, TOwnerDrawState state);

    TAlignment alignment_ = taLeftJustify;
    bool readOnly_ = false;
    TvDisabledKind disabledKind_ = dkBlended;
    TvCommonData* skinData_;
    TvBoundLabel* boundLabel_;
    bool showButton_ = true;
    HWND listWindow_ = nullptr;
    int itemScaleNum_ = 1;
    int itemScaleDen_ = 1;
    TvnComboListWnd* listAdapter_ = nullptr;
    bool droppedFlag_ = false;
};

class TvComboBox : public TvCustomComboBox {
public:
    explicit TvComboBox(TComponent* owner) : TvCustomComboBox(owner) {}
};
