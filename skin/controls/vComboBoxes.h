#pragma once
// The skinned extended combo box: the standard image combo box whose closed face is painted from
// a 32-bit cache (section background and frame, drop button, the current item with its image) and
// whose list items are drawn with the skin's EDIT and SELECTION sections; its drop-down list gets
// a list adapter when it first asks for its colours. It can be made read-only and carries a bound
// caption label. Without a skin it is the standard extended combo box.
//
// The colour box is a drop-down list of named colours from the host's colour table (optionally
// with the none and default entries, a "Custom..." entry that opens the library's colour dialog,
// the dialog's saved colours and the application's own colours). Each item's text is its name and
// its object in Items its TColor. It draws its items itself, skinned or not: a swatch twice as
// wide as high and the name.
//
// Threads: the user-interface thread.

#include "platform/vcl/ComboBoxEx.h"
#include "skin/engine/vBoundLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vAlphaGraph.h"

class TvnComboListWnd;
class TvColorDialog;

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

// ---- Colour box ---------------------------------------------------------------------------------

enum class TvColorBoxStyles {
    cbStandardColors, cbExtendedColors, cbSystemColors, cbIncludeNone, cbIncludeDefault, cbCustomColor,
    cbPrettyNames, cbCustomColors, cbSavedColors
};
using TvColorBoxStyle = TSet<TvColorBoxStyles>;
inline constexpr auto cbStandardColors = TvColorBoxStyles::cbStandardColors;
inline constexpr auto cbExtendedColors = TvColorBoxStyles::cbExtendedColors;
inline constexpr auto cbSystemColors = TvColorBoxStyles::cbSystemColors;
inline constexpr auto cbIncludeNone = TvColorBoxStyles::cbIncludeNone;
inline constexpr auto cbIncludeDefault = TvColorBoxStyles::cbIncludeDefault;
inline constexpr auto cbCustomColor = TvColorBoxStyles::cbCustomColor;
inline constexpr auto cbPrettyNames = TvColorBoxStyles::cbPrettyNames;
inline constexpr auto cbCustomColors = TvColorBoxStyles::cbCustomColors;
inline constexpr auto cbSavedColors = TvColorBoxStyles::cbSavedColors;

class TvCustomColorBox;
// Adds the application's own colours to Items (names, with the colour as each line's object).
using TGetColorsEvent = std::function<void(TvCustomColorBox* Sender, TStrings* Items)>;
// Gives the name shown for a colour; ColorName comes in as the table's name.
using TOnColorName = std::function<void(TvCustomColorBox* Sender, TColor Value, String& ColorName)>;

// The colour dialog that every colour box's custom entry shares: made on first need, freed at the
// library's shut-down (vComboBoxesFinalization).
extern TvColorDialog* ColorBoxDialog;
void vComboBoxesFinalization();

class TvCustomColorBox : public TvCustomComboBoxEx {
public:
    explicit TvCustomColorBox(TComponent* owner);

    // Which colours the list holds. (The host style of the combo box stays a drop-down list.)
    TvColorBoxStyle Style() const { return style_; }
    void SetStyle(TvColorBoxStyle value);
    TColor DefaultColorColor() const { return defaultColorColor_; }
    void SetDefaultColorColor(TColor value);
    TColor NoneColorColor() const { return noneColorColor_; }
    void SetNoneColorColor(TColor value);
    bool ShowColorName() const { return showColorName_; }
    void SetShowColorName(bool value);
    // The inset of the swatch in the closed face; at most half the height.
    int Margin() const { return margin_; }
    void SetMargin(int value);
    // The selected colour: without a window the one to select; 0xFF000000 without a selection.
    TColor Selected() { return GetSelected(); }
    TColor GetSelected();
    void SetSelected(TColor value);
    TGetColorsEvent OnGetColors;
    TOnColorName OnColorName;

    bool NeedToPopulate = true;
    bool ListSelected = false;
    TColor SelectedColor = 0;

    // clNone for a negative index.
    TColor GetColor(int index) const;
    String GetColorName(int index) const;
    void PopulateList();
    // Adds the named colour of the table, under its shown name.
    void ColorCallBack(const String& name);
    // Opens the shared colour dialog for the custom entry; true when a colour was chosen.
    virtual bool PickCustomColor();
    // The swatch's rectangle inside an item's rectangle.
    TRect ColorRect(TRect r, UINT state) const;

    void WMDrawItem(TMessage& message) override;
    bool DrawSkinItem(int index, TRect r, HDC dc, UINT state) override;
    void WndProc(TMessage& message) override;

protected:
    void CreateWnd() override;
    void DropDown() override;
    void CloseUp() override;
    void Select() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char& key) override;
    // Keys typed into the inner combo box go through KeyDown and KeyPress first.
    void ComboWndProc(TMessage& message, HWND window, WNDPROC procedure) override;

private:
    void setItemColor(int index, TColor color);

    TvColorBoxStyle style_{cbStandardColors, cbExtendedColors, cbSystemColors};
    TColor defaultColorColor_ = 0;
    TColor noneColorColor_ = 0;
    bool showColorName_ = true;
    int margin_ = 0;
    // The selection when the list dropped down, given back when the custom pick is cancelled.
    int dropIndex_ = -1;
};

class TvColorBox : public TvCustomColorBox {
public:
    using TvCustomColorBox::TvCustomColorBox;
};
