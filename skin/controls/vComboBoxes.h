#pragma once
// The skinned extended combo box: the standard image combo box whose closed face is painted from
// a 32-bit cache (section background and frame, drop button, the current item with its image) and
// whose list items are drawn with the skin's EDIT and SELECTION sections; its drop-down list gets
// a list adapter when it first asks for its colours. It can be made read-only and carries a bound
// caption label. Without a skin it is the standard extended combo box.
//
// Threads: the user-interface thread.

#include "platform/vcl/ComboBoxEx.h"
#include "skin/engine/vBoundLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vAlphaGraph.h"

class TvnComboListWnd;

class TvCustomComboBoxEx : public TCustomComboBoxEx {
public:
    explicit TvCustomComboBoxEx(TComponent* owner);
    ~TvCustomComboBoxEx() override;

    TvCommonData* SkinData() const { return skinData_; }
    TvBoundLabel* BoundLabel() const { return boundLabel_; }
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool ShowButton() const { return showButton_; }
    void SetShowButton(bool value);
    bool ListDropped() const { return listDropped_; }
    // The combo box inside the control's window.
    HWND ComboHandle() const { return comboHandle_; }
    // The drop-down list once it asked for its colours while skinned; 0 before.
    HWND ListWindow() const { return listWindow_; }
    TvnComboListWnd* ListAdapter() const { return listAdapter_; }

    int BrdWidth() const { return 2; }
    // One frame of the skin's combo glyph; 16 without one.
    int ButtonHeight();
    // The drop button in the control (no width for the simple style or without the button).
    TRect ButtonRect();
    // The item of ItemIndex; nil without a selection.
    TComboExItem* GetSelectedItem();

    // WM_DRAWITEM while skinned: the item drawn from the skin; Result 1 when drawn.
    virtual void WMDrawItem(TMessage& message);
    // Draws item `index` into `r` of `dc` (nil: the cache); `state` holds ODS_ flags (0x1000 the
    // closed face, 1 selected, 0x10 focused, 4 disabled). True when drawn.
    virtual bool DrawSkinItem(int index, TRect r, HDC dc, UINT state);
    void PrepareCache();
    void PaintButton();
    // Shows the cache on `dc` (nil: the control's DC).
    void WMPaint(HDC dc);

    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void ComboWndProc(TMessage& message, HWND window, WNDPROC procedure) override;
    int GetItemHt() override;

    TvCommonData* skinData_;

private:
    bool skinCommand(TMessage& message);
    bool readOnlySwallows(TMessage& message);
    bool skinnedMessage(TMessage& message);
    void mouseEnterOrLeave(TMessage& message);
    void releaseList();
    void listColours();
    void redrawCombo(UINT flags);
    bool hasFocus();

    TvDisabledKind disabledKind_ = dkBlended;
    TvBoundLabel* boundLabel_;
    bool readOnly_ = false;
    bool listDropped_ = false;
    bool showButton_ = true;
    HWND comboHandle_ = nullptr;
    HWND listWindow_ = nullptr;
    TvnComboListWnd* listAdapter_ = nullptr;
};

class TvComboBoxEx : public TvCustomComboBoxEx {
public:
    using TvCustomComboBoxEx::TvCustomComboBoxEx;
};
