#pragma once
// Common controls of the class library over the platform's native classes: the track bar, tab
// controls and page controls, the status bar, the up-down control, the tool bar, the list view
// and the tree view.
//
// Threads: the user-interface thread.

#include <functional>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"

struct TREEITEM__;
using HTREEITEM = TREEITEM__*;

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

// A slider over the whole numbers Min to Max ("msctls_trackbar32"). Position is kept within them
// and every change of it, by the program or the user, fires OnChange.
class TTrackBar : public TWinControl {
public:
    explicit TTrackBar(TComponent* owner);
    int Min() const { return min_; }
    void SetMin(int value) { SetRange(value, max_); }
    int Max() const { return max_; }
    void SetMax(int value) { SetRange(min_, value); }
    void SetRange(int min, int max);
    int Position() const { return position_; }
    void SetPosition(int value);
    int Frequency() const { return frequency_; }
    void SetFrequency(int value);
    int LineSize() const { return lineSize_; }
    void SetLineSize(int value);
    int PageSize() const { return pageSize_; }
    void SetPageSize(int value);
    TTrackBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackBarOrientation value);
    TTickMark TickMarks() const { return tickMarks_; }
    void SetTickMarks(TTickMark value);
    TTickStyle TickStyle() const { return tickStyle_; }
    void SetTickStyle(TTickStyle value);
    int SelStart() const { return selStart_; }
    void SetSelStart(int value);
    int SelEnd() const { return selEnd_; }
    void SetSelEnd(int value);
    int ThumbLength() const { return thumbLength_; }
    void SetThumbLength(int value);
    bool SliderVisible() const { return sliderVisible_; }
    void SetSliderVisible(bool value);
    // A tick mark at a position (tsManual).
    void SetTick(int value);
    TNotifyEvent OnChange;
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Changed() override;

private:
    void updateSelection();

    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    int frequency_ = 1;
    int lineSize_ = 1;
    int pageSize_ = 2;
    TTrackBarOrientation orientation_ = trHorizontal;
    TTickMark tickMarks_ = tmBottomRight;
    TTickStyle tickStyle_ = tsAuto;
    int selStart_ = 0;
    int selEnd_ = 0;
    int thumbLength_ = 20;
    bool sliderVisible_ = true;
    std::vector<int> ticks_;
};

// ---- Drawing in stages ------------------------------------------------------------------------
// The tool bar, the list view and the tree view let their events draw before (cdPrePaint) and
// after (cdPostPaint) the native painting of the control and of each item.

enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
// The CDIS_ flags as a set: bit n of the flags is item n.
enum class TCustomDrawStateItem {
    cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot, cdsMarked, cdsIndeterminate
};
using TCustomDrawState = TSet<TCustomDrawStateItem>;
inline constexpr auto cdsSelected = TCustomDrawStateItem::cdsSelected;
inline constexpr auto cdsGrayed = TCustomDrawStateItem::cdsGrayed;
inline constexpr auto cdsDisabled = TCustomDrawStateItem::cdsDisabled;
inline constexpr auto cdsChecked = TCustomDrawStateItem::cdsChecked;
inline constexpr auto cdsFocused = TCustomDrawStateItem::cdsFocused;
inline constexpr auto cdsDefault = TCustomDrawStateItem::cdsDefault;
inline constexpr auto cdsHot = TCustomDrawStateItem::cdsHot;
inline constexpr auto cdsMarked = TCustomDrawStateItem::cdsMarked;
inline constexpr auto cdsIndeterminate = TCustomDrawStateItem::cdsIndeterminate;

// ---- Tab controls and page controls -------------------------------------------------------------

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TCustomTabControl;
using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TDrawTabEvent = std::function<void(TCustomTabControl* Control, int TabIndex, const TRect& Rect, bool Active)>;
using TTabGetImageEvent = std::function<void(TObject* Sender, int TabIndex, int& ImageIndex)>;

// A row of tabs over a display area ("SysTabControl32"). Its child controls are aligned within
// the display area (DisplayRect). Clicking a tab asks CanChange (OnChanging) and then tells
// Change (OnChange). With OwnerDraw the tabs are drawn by DrawTab (OnDrawTab) on Canvas.
class TCustomTabControl : public TWinControl {
public:
    explicit TCustomTabControl(TComponent* owner);
    ~TCustomTabControl() override;

    TCanvas* Canvas() { return &canvas_; }
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    bool HotTrack() const { return hotTrack_; }
    void SetHotTrack(bool value);
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool value);
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool value);
    bool RaggedRight() const { return raggedRight_; }
    void SetRaggedRight(bool value);
    bool ScrollOpposite() const { return scrollOpposite_; }
    void SetScrollOpposite(bool value);
    TTabPosition TabPosition() const { return tabPosition_; }
    void SetTabPosition(TTabPosition value);
    TTabStyle Style() const { return style_; }
    void SetStyle(TTabStyle value);
    // 0: as wide (high) as the text needs.
    short TabHeight() const { return tabHeight_; }
    void SetTabHeight(short value);
    short TabWidth() const { return tabWidth_; }
    void SetTabWidth(short value);

    // The area inside the tabs and the frame, in client coordinates.
    TRect DisplayRect();
    // A tab's rectangle in client coordinates (empty for no such tab).
    TRect TabRect(int index);
    // The tab at a client point, -1 for none.
    int IndexOfTabAt(int x, int y);
    int RowCount();
    void ScrollTabs(int delta);

    TDrawTabEvent OnDrawTab;
    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TTabGetImageEvent OnGetImageIndex;

    void Dispatch(TMessage& message) override;
    void AdjustClientRect(TRect& rect) override;

protected:
    TStrings* Tabs() const { return tabs_; }
    void SetTabs(TStrings* value) { tabs_->Assign(value); }
    virtual int TabIndex();
    virtual void SetTabIndex(int value);
    virtual bool CanChange();
    virtual void Change();
    virtual void DrawTab(int tabIndex, const TRect& rect, bool active);
    virtual int GetImageIndex(int tabIndex);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Sends the tabs to the window again.
    void UpdateTabs();
    // Tab sizes and tab-dependent layout changed: the children are aligned again.
    virtual void TabsChanged();

    TStringList* tabs_;
    int tabIndex_ = -1;

private:
    void imagesChanged(TObject* sender);

    TControlCanvas canvas_;
    TCustomImageList* images_ = nullptr;
    TChangeLink imageLink_;
    bool hotTrack_ = false;
    bool multiLine_ = false;
    bool ownerDraw_ = false;
    bool raggedRight_ = false;
    bool scrollOpposite_ = false;
    TTabPosition tabPosition_ = tpTop;
    TTabStyle style_ = tsTabs;
    short tabHeight_ = 0;
    short tabWidth_ = 0;
    bool updating_ = false;
};

class TTabControl : public TCustomTabControl {
public:
    explicit TTabControl(TComponent* owner) : TCustomTabControl(owner) {}
    using TCustomTabControl::SetTabIndex;
    using TCustomTabControl::SetTabs;
    using TCustomTabControl::TabIndex;
    using TCustomTabControl::Tabs;
};

class TPageControl;

// A page of a page control: a control of its own, shown when its tab is the selected one. Its
// Caption is its tab's text; a page with TabVisible false has no tab.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* value);
    // The page's place among all the pages.
    int PageIndex() const;
    void SetPageIndex(int value);
    // The page's tab among the tabs shown, -1 without a tab.
    int TabIndex() const;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    bool Highlighted() const { return highlighted_; }
    void SetHighlighted(bool value);

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void CreateParams(TCreateParams& params) override;
    void TextChanged() override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    int imageIndex_ = 0;
    bool highlighted_ = false;
};

// Tabs with a page each (TTabSheet). Selecting a tab shows its page; ActivePage is the page
// shown.
class TPageControl : public TCustomTabControl {
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const { return activePage_; }
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int value);
    // The next (or previous) page after `current` with a tab (when asked), wrapping around.
    TTabSheet* FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible);
    void SelectNextPage(bool goForward, bool checkTabVisible = true);
    using TCustomTabControl::TabIndex;
    // Ctrl+Tab (CM_DIALOGKEY) while the focus is in the page control turns to the next page with
    // a tab, Ctrl+Shift+Tab to the previous one.
    void Dispatch(TMessage& message) override;

protected:
    void Change() override;
    // The page of the selected tab becomes the active one; called after the selection changed.
    virtual void UpdateActivePage();
    int GetImageIndex(int tabIndex) override;
    void TabsChanged() override;
    void Loaded() override;

private:
    friend class TTabSheet;
    void insertPage(TTabSheet* page);
    void removePage(TTabSheet* page);
    void movePage(TTabSheet* page, int index);
    void pagesChanged();
    void placePages();
    TTabSheet* pageOfTab(int tabIndex) const;

    std::vector<TTabSheet*> pages_;
    TTabSheet* activePage_ = nullptr;
};

// ---- Status bar ------------------------------------------------------------------------------

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanels;
class TCustomStatusBar;

// One part of a status bar: Width pixels wide (the last one reaches the end of the bar).
class TStatusPanel : public TCollectionItem {
public:
    explicit TStatusPanel(TCollection* collection);
    String Text() const { return text_; }
    void SetText(const String& value);
    int Width() const { return width_; }
    void SetWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TStatusPanelBevel Bevel() const { return bevel_; }
    void SetBevel(TStatusPanelBevel value);
    TStatusPanelStyle Style() const { return style_; }
    void SetStyle(TStatusPanelStyle value);

private:
    String text_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
    TStatusPanelBevel bevel_ = pbLowered;
    TStatusPanelStyle style_ = psText;
};

class TStatusPanels : public TCollection {
public:
    explicit TStatusPanels(TCustomStatusBar* statusBar);
    TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
    TStatusPanel* Items(int index) const { return static_cast<TStatusPanel*>(TCollection::Items(index)); }
    TStatusPanel* operator[](int index) const { return Items(index); }

protected:
    void Update(TCollectionItem* item) override;
    TPersistent* GetOwner() override;

private:
    TCustomStatusBar* statusBar_;
};

using TDrawPanelEvent = std::function<void(TCustomStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

// A status bar ("msctls_statusbar32") along the bottom of its parent, split into Panels, or one
// panel with SimpleText when SimplePanel is set. Owner-drawn panels are drawn by DrawPanel
// (OnDrawPanel) on Canvas.
class TCustomStatusBar : public TWinControl {
public:
    explicit TCustomStatusBar(TComponent* owner);
    ~TCustomStatusBar() override;
    TStatusPanels* Panels() { return &panels_; }
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool value);
    String SimpleText() const { return simpleText_; }
    void SetSimpleText(const String& value);
    bool SizeGrip() const { return sizeGrip_; }
    void SetSizeGrip(bool value);
    TCanvas* Canvas() { return &canvas_; }
    TDrawPanelEvent OnDrawPanel;
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

private:
    friend class TStatusPanels;
    void updatePanels();
    void updateSimpleText();

    TStatusPanels panels_;
    bool simplePanel_ = false;
    String simpleText_;
    bool sizeGrip_ = true;
    TControlCanvas canvas_;
};

class TStatusBar : public TCustomStatusBar {
public:
    explicit TStatusBar(TComponent* owner) : TCustomStatusBar(owner) {}
};

// ---- Up-down ----------------------------------------------------------------------------------

enum TUDAlignButton { udLeft, udRight };
enum TUDOrientation { udHorizontal, udVertical };
enum TUDBtnType { btNext, btPrev };
enum TUpDownDirection { updNone, updUp, updDown };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TUDChangingEventEx = std::function<void(TObject* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)>;

// Two arrow buttons ("msctls_updown32") stepping Position by Increment between Min and Max; the
// first button (up, or right when horizontal) steps toward Max. With an Associate the control
// sits beside it (AlignButton) and writes the position into it. Each step asks OnChanging and
// OnChangingEx first and then tells OnClick with the button.
class TCustomUpDown : public TWinControl {
public:
    explicit TCustomUpDown(TComponent* owner);
    TWinControl* Associate() const { return associate_; }
    void SetAssociate(TWinControl* value);
    TUDAlignButton AlignButton() const { return alignButton_; }
    void SetAlignButton(TUDAlignButton value);
    bool ArrowKeys() const { return arrowKeys_; }
    void SetArrowKeys(bool value);
    int Increment() const { return increment_; }
    void SetIncrement(int value);
    int Min() const { return min_; }
    void SetMin(int value);
    int Max() const { return max_; }
    void SetMax(int value);
    int Position();
    void SetPosition(int value);
    TUDOrientation Orientation() const { return orientation_; }
    void SetOrientation(TUDOrientation value);
    bool Thousands() const { return thousands_; }
    void SetThousands(bool value);
    bool Wrap() const { return wrap_; }
    void SetWrap(bool value);

    TUDChangingEvent OnChanging;
    TUDChangingEventEx OnChangingEx;
    TUDClickEvent OnClick;
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual bool CanChange();
    virtual bool DoCanChange(int newValue, int delta);
    using TWinControl::Click;
    virtual void Click(TUDBtnType button);

private:
    void setRange();

    TWinControl* associate_ = nullptr;
    TUDAlignButton alignButton_ = udRight;
    bool arrowKeys_ = true;
    int increment_ = 1;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    TUDOrientation orientation_ = udVertical;
    bool thousands_ = true;
    bool wrap_ = false;
};

class TUpDown : public TCustomUpDown {
public:
    explicit TUpDown(TComponent* owner) : TCustomUpDown(owner) {}
};

// ---- Tool bar ---------------------------------------------------------------------------------

class TPopupMenu;
class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider, tbsTextButton };
enum class TTBCustomDrawFlag { tbNoEdges, tbHiliteHotTrack, tbNoOffset, tbNoMark, tbNoEtchedEffect };
using TTBCustomDrawFlags = TSet<TTBCustomDrawFlag>;
inline constexpr auto tbNoEdges = TTBCustomDrawFlag::tbNoEdges;
inline constexpr auto tbHiliteHotTrack = TTBCustomDrawFlag::tbHiliteHotTrack;
inline constexpr auto tbNoOffset = TTBCustomDrawFlag::tbNoOffset;
inline constexpr auto tbNoMark = TTBCustomDrawFlag::tbNoMark;
inline constexpr auto tbNoEtchedEffect = TTBCustomDrawFlag::tbNoEtchedEffect;
enum class TEdgeBorder { ebLeft, ebTop, ebRight, ebBottom };
using TEdgeBorders = TSet<TEdgeBorder>;
inline constexpr auto ebLeft = TEdgeBorder::ebLeft;
inline constexpr auto ebTop = TEdgeBorder::ebTop;
inline constexpr auto ebRight = TEdgeBorder::ebRight;
inline constexpr auto ebBottom = TEdgeBorder::ebBottom;
enum TEdgeStyle { esNone, esRaised, esLowered };

using TTBCustomDrawEvent = std::function<void(TToolBar* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TTBCustomDrawBtnEvent = std::function<void(TToolBar* Sender, class TToolButton* Button, TCustomDrawState State, bool& DefaultDraw)>;
using TTBAdvancedCustomDrawEvent =
    std::function<void(TToolBar* Sender, const TRect& ARect, TCustomDrawStage Stage, bool& DefaultDraw)>;
using TTBAdvancedCustomDrawBtnEvent = std::function<void(TToolBar* Sender, class TToolButton* Button, TCustomDrawState State,
                                                         TCustomDrawStage Stage, TTBCustomDrawFlags& Flags, bool& DefaultDraw)>;

// A button of a tool bar. Its bar places it (its bounds are its native button's rectangle) and
// draws it; a divider is drawn by the button itself as an etched line.
class TToolButton : public TGraphicControl {
public:
    explicit TToolButton(TComponent* owner);
    ~TToolButton() override;
    TToolBar* ToolBar() const { return toolBar_; }
    // The button's place among its bar's buttons, -1 outside a bar.
    int Index() const;
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool Marked() const { return marked_; }
    void SetMarked(bool value);
    bool Indeterminate() const { return indeterminate_; }
    void SetIndeterminate(bool value);
    bool Grouped() const { return grouped_; }
    void SetGrouped(bool value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool value);
    TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
    void SetDropdownMenu(TPopupMenu* value);
    // Shows DropdownMenu below the button; false without one.
    bool CheckMenuDropdown();

    void SetParent(TWinControl* parent) override;
    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;
    void SetBounds(int left, int top, int width, int height) override;

protected:
    void Paint() override;
    void TextChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TToolBar;
    void changed();

    TToolBar* toolBar_ = nullptr;
    TToolButtonStyle style_ = tbsButton;
    int imageIndex_ = -1;
    bool down_ = false;
    bool marked_ = false;
    bool indeterminate_ = false;
    bool grouped_ = false;
    bool allowAllUp_ = false;
    bool wrap_ = false;
    TPopupMenu* dropdownMenu_ = nullptr;
    int command_ = 0;
    bool placing_ = false;
};

// A row of tool buttons over the native "ToolbarWindow32". The bar sends its buttons to the
// window, places each TToolButton at its native button and clicks it when the window says so.
// Its edges (EdgeBorders, in the EdgeInner and EdgeOuter styles) lie in the non-client area.
// Drawing in stages: OnAdvancedCustomDraw (or OnCustomDraw) for the bar and
// OnAdvancedCustomDrawButton (or OnCustomDrawButton) for each button; DefaultDraw false leaves
// the bar or the button undrawn, Flags take parts of a button's default drawing away.
class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* owner);
    ~TToolBar() override;
    int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    TToolButton* Buttons(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    int ButtonWidth() const { return buttonWidth_; }
    void SetButtonWidth(int value);
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonHeight(int value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    bool List() const { return list_; }
    void SetList(bool value);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool value);
    bool Wrapable() const { return wrapable_; }
    void SetWrapable(bool value);
    int Indent() const { return indent_; }
    void SetIndent(int value);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    TCustomImageList* HotImages() const { return hotImages_; }
    void SetHotImages(TCustomImageList* value);
    TCustomImageList* DisabledImages() const { return disabledImages_; }
    void SetDisabledImages(TCustomImageList* value);
    TEdgeBorders EdgeBorders() const { return edgeBorders_; }
    void SetEdgeBorders(TEdgeBorders value);
    TEdgeStyle EdgeInner() const { return edgeInner_; }
    void SetEdgeInner(TEdgeStyle value);
    TEdgeStyle EdgeOuter() const { return edgeOuter_; }
    void SetEdgeOuter(TEdgeStyle value);
    bool Customizable() const { return customizable_; }
    void SetCustomizable(bool value) { customizable_ = value; }
    TCanvas* Canvas() { return &canvas_; }

    TTBCustomDrawEvent OnCustomDraw;
    TTBCustomDrawBtnEvent OnCustomDrawButton;
    TTBAdvancedCustomDrawEvent OnAdvancedCustomDraw;
    TTBAdvancedCustomDrawBtnEvent OnAdvancedCustomDrawButton;

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);
    virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
    virtual bool CustomDrawButton(TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
                                  TTBCustomDrawFlags& flags);

private:
    friend class TToolButton;
    void insertButton(TToolButton* button);
    void removeButton(TToolButton* button);
    // Sends every button to the window again and places the buttons.
    void rebuild();
    void placeButtons();
    void readStates();
    void setImageList(TCustomImageList*& slot, TCustomImageList* value);
    void pushImageLists();
    TToolButton* buttonOfCommand(int command) const;
    int edgeWidth(TEdgeBorder side) const;
    void customDrawNotify(TMessage& message);

    std::vector<TToolButton*> buttons_;
    int nextCommand_ = 1;
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    bool flat_ = false;
    bool list_ = false;
    bool showCaptions_ = false;
    bool wrapable_ = true;
    int indent_ = 0;
    TCustomImageList* images_ = nullptr;
    TCustomImageList* hotImages_ = nullptr;
    TCustomImageList* disabledImages_ = nullptr;
    TChangeLink imageLink_;
    TEdgeBorders edgeBorders_{ebTop};
    TEdgeStyle edgeInner_ = esRaised;
    TEdgeStyle edgeOuter_ = esLowered;
    bool customizable_ = false;
    bool rebuilding_ = false;
    TControlCanvas canvas_;
};

// ---- List view --------------------------------------------------------------------------------

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TItemChange { ctText, ctImage, ctState };
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };

class TCustomListView;
class TListItems;

// A column of the report view.
class TListColumn : public TCollectionItem {
public:
    explicit TListColumn(TCollection* collection);
    String Caption() const { return caption_; }
    void SetCaption(const String& value);
    // The width the column has now (the user may drag it).
    int Width();
    void SetWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);

private:
    friend class TCustomListView;
    String caption_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
    int imageIndex_ = -1;
};

class TListColumns : public TCollection {
public:
    explicit TListColumns(TCustomListView* owner);
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
    TListColumn* operator[](int index) const { return Items(index); }
    TCustomListView* Owner() const { return owner_; }

protected:
    void Update(TCollectionItem* item) override;
    TPersistent* GetOwner() override;

private:
    TCustomListView* owner_;
};

// An item of a list view: its Caption, the texts of the report view's other columns (SubItems),
// an image and its selection.
class TListItem : public TPersistent {
public:
    explicit TListItem(TListItems* owner);
    ~TListItem() override;
    TListItems* Owner() const { return owner_; }
    TCustomListView* ListView() const;
    int Index() const;
    String Caption() const { return caption_; }
    void SetCaption(const String& value);
    TStrings* SubItems() { return subItems_; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    void* Data() const { return data_; }
    void SetData(void* value) { data_ = value; }
    bool Selected() const;
    void SetSelected(bool value);
    bool Focused() const;
    void SetFocused(bool value);
    TRect DisplayRect(TDisplayCode code) const;
    void MakeVisible(bool partialOK);
    // Removes the item from its list and frees it.
    void Delete();

private:
    friend class TListItems;
    friend class TCustomListView;
    void setState(UINT state, UINT mask, bool on);

    TListItems* owner_;
    String caption_;
    TStringList* subItems_;
    int imageIndex_ = -1;
    void* data_ = nullptr;
    UINT state_ = 0;  // kept while the list has no window
};

class TListItems : public TPersistent {
public:
    explicit TListItems(TCustomListView* owner);
    ~TListItems() override;
    TCustomListView* Owner() const { return owner_; }
    TListItem* Add();
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TListItem* Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    TListItem* operator[](int index) const { return Item(index); }
    int IndexOf(const TListItem* item) const;
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

private:
    friend class TListItem;
    friend class TCustomListView;
    TCustomListView* owner_;
    std::vector<TListItem*> items_;
    int updateCount_ = 0;
};

using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVDeletedEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVCustomDrawEvent = std::function<void(TCustomListView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TLVCustomDrawItemEvent = std::function<void(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>;
using TLVCustomDrawSubItemEvent =
    std::function<void(TCustomListView* Sender, TListItem* Item, int SubItem, TCustomDrawState State, bool& DefaultDraw)>;

// Items in one of four views over the native "SysListView32": large icons, small icons, a list,
// or a report with Columns under a header. Selection changes are told by OnSelectItem and
// OnChange; OnCustomDraw, OnCustomDrawItem and OnCustomDrawSubItem draw in stages on Canvas (the
// colours they leave on Canvas's font and brush become the item's text colours).
class TCustomListView : public TWinControl {
public:
    explicit TCustomListView(TComponent* owner);
    ~TCustomListView() override;
    TListColumns* Columns() { return &columns_; }
    TListItems* Items() { return &items_; }
    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle value);
    TCustomImageList* SmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList* value);
    TCustomImageList* LargeImages() const { return largeImages_; }
    void SetLargeImages(TCustomImageList* value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool RowSelect() const { return rowSelect_; }
    void SetRowSelect(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    bool ShowColumnHeaders() const { return showColumnHeaders_; }
    void SetShowColumnHeaders(bool value);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    TCanvas* Canvas() { return &canvas_; }
    // The first selected item, null for none; setting it selects only that item.
    TListItem* Selected();
    void SetSelected(TListItem* item);
    int ItemIndex();
    void SetItemIndex(int value);
    int SelCount();
    TListItem* TopItem();
    int VisibleRowCount();
    void Scroll(int dx, int dy);
    TListItem* GetItemAt(int x, int y);
    void Clear() { items_.Clear(); }

    TLVChangeEvent OnChange;
    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;
    TLVDeletedEvent OnDeletion;
    TLVCustomDrawEvent OnCustomDraw;
    TLVCustomDrawItemEvent OnCustomDrawItem;
    TLVCustomDrawSubItemEvent OnCustomDrawSubItem;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TListColumns;
    friend class TListColumn;
    friend class TListItem;
    friend class TListItems;
    void columnsChanged();
    void pushColumns();
    void pushItem(TListItem* item, bool insert);
    void pushItems();
    void pushColors();
    void setImageList(TCustomImageList*& slot, TCustomImageList* value, WPARAM which);
    void customDrawNotify(TMessage& message);

    TListColumns columns_;
    TListItems items_;
    TViewStyle viewStyle_ = vsIcon;
    TCustomImageList* smallImages_ = nullptr;
    TCustomImageList* largeImages_ = nullptr;
    bool multiSelect_ = false;
    bool rowSelect_ = false;
    bool readOnly_ = false;
    bool showColumnHeaders_ = true;
    bool hideSelection_ = true;
    TControlCanvas canvas_;
};

class TListView : public TCustomListView {
public:
    explicit TListView(TComponent* owner) : TCustomListView(owner) {}
};

// ---- Tree view --------------------------------------------------------------------------------

class TCustomTreeView;
class TTreeNodes;

// A node of a tree view: its Text, Data, images, and children.
class TTreeNode : public TPersistent {
public:
    explicit TTreeNode(TTreeNodes* owner);
    ~TTreeNode() override;
    TTreeNodes* Owner() const { return owner_; }
    TCustomTreeView* TreeView() const;
    HTREEITEM ItemId() const { return itemId_; }
    String Text() const { return text_; }
    void SetText(const String& value);
    void* Data() const { return data_; }
    void SetData(void* value) { data_ = value; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    int SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int value);
    bool Expanded() const;
    void SetExpanded(bool value);
    bool Selected() const;
    void SetSelected(bool value);
    // Children, or a button as if there were some.
    bool HasChildren() const { return !children_.empty() || hasChildren_; }
    void SetHasChildren(bool value);
    TTreeNode* Parent() const { return parent_; }
    int Count() const { return static_cast<int>(children_.size()); }
    TTreeNode* Item(int index) const { return children_.at(static_cast<std::size_t>(index)); }
    int Index() const;
    int Level() const;
    // The node's place among all the nodes, parents before their children.
    int AbsoluteIndex() const;
    TTreeNode* getFirstChild() const { return children_.empty() ? nullptr : children_.front(); }
    TTreeNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back(); }
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;
    // The next node in the order of AbsoluteIndex.
    TTreeNode* GetNext() const;
    void Expand(bool recurse);
    void Collapse(bool recurse);
    TRect DisplayRect(bool textOnly) const;
    void MakeVisible();
    bool IsVisible() const;
    void Delete();
    void DeleteChildren();

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    std::vector<TTreeNode*>& siblings() const;

    TTreeNodes* owner_;
    TTreeNode* parent_ = nullptr;
    std::vector<TTreeNode*> children_;
    HTREEITEM itemId_ = nullptr;
    String text_;
    void* data_ = nullptr;
    int imageIndex_ = -1;
    int selectedIndex_ = -1;
    bool expanded_ = false;
    bool hasChildren_ = false;
    bool deleting_ = false;
};

class TTreeNodes : public TPersistent {
public:
    explicit TTreeNodes(TCustomTreeView* owner);
    ~TTreeNodes() override;
    TCustomTreeView* Owner() const { return owner_; }
    // A new last sibling of `sibling` (a new last top-level node when it is null).
    TTreeNode* Add(TTreeNode* sibling, const String& text);
    TTreeNode* AddFirst(TTreeNode* sibling, const String& text);
    TTreeNode* AddChild(TTreeNode* parent, const String& text);
    TTreeNode* AddChildFirst(TTreeNode* parent, const String& text);
    // A new node just before `sibling`.
    TTreeNode* Insert(TTreeNode* sibling, const String& text);
    TTreeNode* AddObject(TTreeNode* sibling, const String& text, void* data);
    TTreeNode* AddChildObject(TTreeNode* parent, const String& text, void* data);
    void Delete(TTreeNode* node);
    void Clear();
    // All the nodes.
    int Count() const;
    // A node by AbsoluteIndex.
    TTreeNode* Item(int index) const;
    TTreeNode* operator[](int index) const { return Item(index); }
    TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate() { if (updateCount_ > 0) --updateCount_; }

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    TTreeNode* insertNode(TTreeNode* parent, std::size_t at, const String& text, void* data);

    TCustomTreeView* owner_;
    std::vector<TTreeNode*> roots_;
    int updateCount_ = 0;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVCustomDrawEvent = std::function<void(TCustomTreeView* Sender, const TRect& ARect, bool& DefaultDraw)>;
using TTVCustomDrawItemEvent = std::function<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw)>;

// Nodes in a tree over the native "SysTreeView32". Expanding, collapsing and selecting are
// offered to OnExpanding, OnCollapsing and OnChanging and told by OnExpanded, OnCollapsed and
// OnChange. OnCustomDraw and OnCustomDrawItem draw in stages on Canvas (the colours left on
// Canvas become the node's text colours).
class TCustomTreeView : public TWinControl {
public:
    explicit TCustomTreeView(TComponent* owner);
    ~TCustomTreeView() override;
    TTreeNodes* Items() { return &nodes_; }
    TTreeNode* Selected();
    void SetSelected(TTreeNode* node);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* value);
    bool ShowLines() const { return showLines_; }
    void SetShowLines(bool value);
    bool ShowButtons() const { return showButtons_; }
    void SetShowButtons(bool value);
    bool ShowRoot() const { return showRoot_; }
    void SetShowRoot(bool value);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    int Indent();
    void SetIndent(int value);
    TCanvas* Canvas() { return &canvas_; }
    TTreeNode* TopItem();
    TTreeNode* GetNodeAt(int x, int y);
    void FullExpand();
    void FullCollapse();

    TTVChangedEvent OnChange;
    TTVChangingEvent OnChanging;
    TTVExpandingEvent OnExpanding;
    TTVExpandedEvent OnExpanded;
    TTVCollapsingEvent OnCollapsing;
    TTVExpandedEvent OnCollapsed;
    TTVExpandedEvent OnDeletion;
    TTVCustomDrawEvent OnCustomDraw;
    TTVCustomDrawItemEvent OnCustomDrawItem;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    void pushNode(TTreeNode* node);
    void pushColors();
    void customDrawNotify(TMessage& message);
    TTreeNode* nodeOf(HTREEITEM item) const;

    TTreeNodes nodes_;
    TTreeNode* selected_ = nullptr;  // kept while the tree has no window
    TCustomImageList* images_ = nullptr;
    TChangeLink imageLink_;
    bool showLines_ = true;
    bool showButtons_ = true;
    bool showRoot_ = true;
    bool hideSelection_ = true;
    bool readOnly_ = false;
    int indent_ = 19;
    TControlCanvas canvas_;
};

class TTreeView : public TCustomTreeView {
public:
    explicit TTreeView(TComponent* owner) : TCustomTreeView(owner) {}
};
