#pragma once
// The component set's owner-drawn tab control: a bar of tabs along one side and a card (the page
// area) filling the rest. TWcCustomTabControl keeps the tabs as data records, lays them out lazily
// at the next paint, paints into an off-screen bitmap and handles selection by mouse and keyboard.
// TWcPageControl builds its tabs from TWcTabSheet pages and shows the page of the selected tab.
//
// Threads: the user-interface thread only.

#include <memory>
#include <vector>

#include "components/WcCommon.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

class EWcTabControlError : public Exception {
public:
    using Exception::Exception;
};

enum TWcTabStyle { tsSingleSlant, tsDoubleSlant, tsCutCorner, tsRoundCorners, tsBackSlant, tsSquareCorners };
enum TWcTabOrientation { toTop, toLeft, toBottom, toRight };
enum TWcTabSequence { tsStandard, tsReverse };
enum TWcImagePosition { ipLeft, ipTop, ipRight, ipBottom, ipBack, ipStretch };
enum TWcHorizontalAlignment { haLeft, haCenter, haRight };
enum TWcVerticalAlignment { vaTop, vaCenter, vaBottom };
enum TWcTextStyle { tsHotTrack, tsSelected, tsUnselected, tsDisabled };
enum TWcTabHotTrackStyle { htsTab, htsText, htsTabBar };
enum TWcTabHotTrackColorSource { htcsTabColor, htcsHotTrackColorProp };

// One tab: what is shown and where the layout placed it.
class TWcTabData : public TPersistent {
public:
    String Caption;
    TColor Color = clBtnFace;
    int DisabledIndex = -1;
    bool Enabled = true;
    String Hint;
    int ImageIndex = -1;
    TRect RawRect;  // bar-local, written by the layout pass
    bool Visible = true;
    int Row = 0;
    // Copies what is shown, not where it lies.
    void Assign(TPersistent* source) override;
};

class TWcTabDataList : public TPersistent {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TWcTabData* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    void SetItems(int index, TWcTabData* item);  // takes ownership, frees the old item
    TWcTabData* Add(TWcTabData* item);           // takes ownership
    TWcTabData* Add();
    void Clear() { items_.clear(); }
    void Assign(TPersistent* source) override;

private:
    std::vector<std::unique_ptr<TWcTabData>> items_;
};

class TWcCustomTabControl;

// One cached tab region, keyed by the tab rectangle; the item owns the region.
class TWcTabRegionCacheItem {
public:
    TWcTabRegionCacheItem() = default;
    ~TWcTabRegionCacheItem() { SetRegion(nullptr); }
    TWcTabRegionCacheItem(const TWcTabRegionCacheItem&) = delete;
    TWcTabRegionCacheItem& operator=(const TWcTabRegionCacheItem&) = delete;
    TRect Key{-1, -1, -1, -1};
    HRGN Region() const { return region_; }
    void SetRegion(HRGN region);

private:
    HRGN region_ = nullptr;
};

// The most recently added regions first, at most Capacity of them (-1: no limit).
class TWcTabRegionCache {
public:
    HRGN Find(const TRect& key) const;
    void Add(const TRect& key, HRGN region);  // takes the region unless the key is cached already
    int Count() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return capacity_; }
    void SetCapacity(int value);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TWcTabRegionCacheItem>> items_;
    int capacity_ = 1;
};

class TWcTabColors : public TPersistent {
public:
    explicit TWcTabColors(TWcCustomTabControl* control) : control_(control) {}
    TColor HighlightBar() const { return highlightBar_; }
    void SetHighlightBar(TColor value);
    TColor Shadow() const { return shadow_; }
    void SetShadow(TColor value);
    TColor Unselected() const { return unselected_; }
    void SetUnselected(TColor value);
    void Assign(TPersistent* source) override;

private:
    void changed();
    TWcCustomTabControl* control_;
    TColor highlightBar_ = clHighlight;
    TColor shadow_ = clBtnFace;
    TColor unselected_ = clWindow;
};

class TWcTextColors : public TPersistent {
public:
    explicit TWcTextColors(TWcCustomTabControl* control) : control_(control) {}
    TColor Disabled() const { return disabled_; }
    void SetDisabled(TColor value);
    TColor Selected() const { return selected_; }
    void SetSelected(TColor value);
    TColor Unselected() const { return unselected_; }
    void SetUnselected(TColor value);
    void Assign(TPersistent* source) override;

private:
    void changed();
    TWcCustomTabControl* control_;
    TColor disabled_ = clGrayText;
    TColor selected_ = clBtnText;
    TColor unselected_ = clBtnText;
};

using TWcTabChangingEvent = std::function<void(TObject* Sender, int NewIndex, bool& AllowChange)>;
using TWcTabDraggingEvent = std::function<void(TObject* Sender, int TabIndex, bool& AllowDrag)>;
using TWcTabOrderChangeEvent = std::function<void(TObject* Sender, int OldIndex, int NewIndex)>;
using TWcTabCloseEvent = std::function<void(TObject* Sender, bool& AllowClose)>;
using TWcTabGetTextColorEvent =
    std::function<void(TObject* Sender, int ATabIndex, TWcTextStyle AStyle, TColor& AColor, bool& Handled)>;
using TWcPaintBackgroundEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool& Handled)>;
using TWcPaintCardBackgroundEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, int ARow, const TRect& ARect, bool& Handled)>;
using TWcPaintTabBackgroundEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, int ATabIndex, const TRect& ARect, bool& Handled)>;

// The two arrows that scroll a single-line bar that cannot show all its tabs.
class TWcTabScroller : public TCustomControl {
public:
    TWcTabScroller(TComponent* owner, TWcCustomTabControl* control);
    TOrientation Orientation() const { return orientation_; }
    void SetOrientation(TOrientation value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    TNotifyEvent OnUpRightClick;
    TNotifyEvent OnDownLeftClick;
    void Dispatch(TMessage& message) override;
    // Whether a half (0 left or lower, 1 right or upper) scrolls towards the first tab.
    bool halfScrollsBack(int half) const;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;

private:
    int halfAt(int x, int y) const;
    bool halfAtLimit(int half) const;
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    void runHalf(int half);
    void stopRepeat();
    TWcCustomTabControl* control_;
    TOrientation orientation_ = orHorizontal;
    TColor frameColor_ = clBtnShadow;
    bool pressed_ = false;
    int pressedHalf_ = 0;
    bool pressedLook_ = false;
    bool repeating_ = false;
};

// The close button at the end of the bar: it asks the control to close the active tab.
class TWcTabControlCloseButton : public TCustomControl {
public:
    TWcTabControlCloseButton(TComponent* owner, TWcCustomTabControl* control);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    TNotifyEvent OnClose;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TWcCustomTabControl* control_;
    TColor frameColor_ = clBtnShadow;
    bool pressed_ = false;
};

// The small close button drawn inside the selected tab.
class TWcActiveTabCloseButton : public TGraphicControl {
public:
    TWcActiveTabCloseButton(TComponent* owner, TWcCustomTabControl* control);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    TNotifyEvent OnClose;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TWcCustomTabControl* control_;
    TColor frameColor_ = clBtnShadow;
    bool pressed_ = false;
    bool hot_ = false;
};

// The drop-down that lists every visible tab; choosing an entry selects its tab.
class TWcTabMenuButton : public TCustomControl {
public:
    TWcTabMenuButton(TComponent* owner, TWcCustomTabControl* control);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    TPopupMenu* Menu() const { return menu_; }
    // Fills the menu afresh from the tabs (sorted by caption when the control asks for it).
    void BuildTabMenu();
    void DisplayTabMenu();
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TWcCustomTabControl* control_;
    TColor frameColor_ = clBtnShadow;
    TPopupMenu* menu_;
};

// The face every bar button shares: a gradient or flat fill, darker while pressed, lighter while hot.
void DrawTabButtonFace(TWcCustomTabControl* control, TCanvas* canvas, const TRect& rect, bool enabled,
                       TColor frameColor, bool hot, bool pressed);

class TWcCustomTabControl : public TCustomControl {
public:
    explicit TWcCustomTabControl(TComponent* owner);
    ~TWcCustomTabControl() override;

    // --- data ---
    TWcTabDataList* Tabs() { return &tabs_; }
    TWcTabColors* TabColors() { return &tabColors_; }
    void SetTabColors(TWcTabColors* value) { tabColors_.Assign(value); }
    TWcTextColors* TextColors() { return &textColors_; }
    void SetTextColors(TWcTextColors* value) { textColors_.Assign(value); }

    // --- properties ---
    TWcTabStyle TabStyle() const { return tabStyle_; }
    virtual void SetTabStyle(TWcTabStyle value);
    TWcTabOrientation TabOrientation() const { return tabOrientation_; }
    virtual void SetTabOrientation(TWcTabOrientation value);
    TWcTabSequence TabSequence() const { return tabSequence_; }
    virtual void SetTabSequence(TWcTabSequence value);
    TOrientation TextOrientation() const { return textOrientation_; }
    virtual void SetTextOrientation(TOrientation value);
    int TabHeight() const { return tabHeight_; }
    virtual void SetTabHeight(int value);
    int TabWidth() const { return tabWidth_; }
    virtual void SetTabWidth(int value);
    int TabOverlap() const { return tabOverlap_; }
    virtual void SetTabOverlap(int value);
    int CutCornerSize() const { return cutCornerSize_; }
    virtual void SetCutCornerSize(int value);
    bool SoftCorners() const { return softCorners_; }
    virtual void SetSoftCorners(bool value);
    bool MultiLine() const { return multiLine_; }
    virtual void SetMultiLine(bool value);
    int RowIndent() const { return rowIndent_; }
    virtual void SetRowIndent(int value);
    int RowOverlap() const { return rowOverlap_; }
    virtual void SetRowOverlap(int value);
    int Margin() const { return margin_; }
    virtual void SetMargin(int value);
    bool AlignTabs() const { return alignTabs_; }
    virtual void SetAlignTabs(bool value);
    bool BoldCurrentTab() const { return boldCurrentTab_; }
    virtual void SetBoldCurrentTab(bool value);
    TWcImagePosition ImagePosition() const { return imagePosition_; }
    virtual void SetImagePosition(TWcImagePosition value);
    TWcHorizontalAlignment ImageAlignment() const { return imageAlignment_; }
    virtual void SetImageAlignment(TWcHorizontalAlignment value);
    TWcVerticalAlignment ImageAlignmentVertical() const { return imageAlignmentVertical_; }
    virtual void SetImageAlignmentVertical(TWcVerticalAlignment value);
    int ImageMargin() const { return imageMargin_; }
    virtual void SetImageMargin(int value);
    TWcHorizontalAlignment TextAlignment() const { return textAlignment_; }
    virtual void SetTextAlignment(TWcHorizontalAlignment value);
    TWcVerticalAlignment TextAlignmentVertical() const { return textAlignmentVertical_; }
    virtual void SetTextAlignmentVertical(TWcVerticalAlignment value);
    TCustomImageList* Images() const { return images_; }
    virtual void SetImages(TCustomImageList* value);
    bool ShowCardFrame() const { return showCardFrame_; }
    virtual void SetShowCardFrame(bool value);
    bool ShowFullFrame() const { return showFullFrame_; }
    virtual void SetShowFullFrame(bool value);
    bool ShowShadow() const { return showShadow_; }
    virtual void SetShowShadow(bool value);
    bool ShowCloseButton() const { return showCloseButton_; }
    virtual void SetShowCloseButton(bool value);
    bool ShowCloseButtonOnActiveTab() const { return showCloseButtonOnActiveTab_; }
    virtual void SetShowCloseButtonOnActiveTab(bool value);
    bool ShowMenuButton() const { return showMenuButton_; }
    virtual void SetShowMenuButton(bool value);
    bool SortTabMenu() const { return sortTabMenu_; }
    void SetSortTabMenu(bool value) { sortTabMenu_ = value; }
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    TColor BackgroundColor() const { return backgroundColor_; }
    virtual void SetBackgroundColor(TColor value);
    bool ParentBackgroundColor() const { return parentBackgroundColor_; }
    virtual void SetParentBackgroundColor(bool value);
    TColor ButtonColor() const { return buttonColor_; }
    virtual void SetButtonColor(TColor value);
    TColor FlatColor() const { return flatColor_; }
    virtual void SetFlatColor(TColor value);
    int FlatColorAdjustment() const { return flatColorAdjustment_; }
    virtual void SetFlatColorAdjustment(int value);
    bool UseColoredTabs() const { return useColoredTabs_; }
    virtual void SetUseColoredTabs(bool value);
    bool UseGradients() const { return useGradients_; }
    virtual void SetUseGradients(bool value);
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value);
    bool ShowFocusRect() const { return showFocusRect_; }
    virtual void SetShowFocusRect(bool value);
    bool HotTrack() const { return hotTrack_; }
    virtual void SetHotTrack(bool value);
    TColor HotTrackColor() const { return hotTrackColor_; }
    virtual void SetHotTrackColor(TColor value);
    TWcTabHotTrackColorSource HotTrackColorSource() const { return hotTrackColorSource_; }
    virtual void SetHotTrackColorSource(TWcTabHotTrackColorSource value);
    TWcHotTrackColorType HotTrackColorType() const { return hotTrackColorType_; }
    virtual void SetHotTrackColorType(TWcHotTrackColorType value);
    TWcTabHotTrackStyle HotTrackStyle() const { return hotTrackStyle_; }
    virtual void SetHotTrackStyle(TWcTabHotTrackStyle value);
    bool TabHints() const { return tabHints_; }
    virtual void SetTabHints(bool value);
    int TabIndex() const { return tabIndex_; }
    virtual void SetTabIndex(int value);
    bool AllowTabDragging() const { return allowTabDragging_; }
    void SetAllowTabDragging(bool value) { allowTabDragging_ = value; }
    TColor DragIndicatorColor() const { return dragIndicatorColor_; }
    void SetDragIndicatorColor(TColor value) { dragIndicatorColor_ = value; }
    bool CardVisible() const { return cardVisible_; }
    virtual void SetCardVisible(bool value);
    int RegionCacheCapacity() const { return regionCache_.Capacity(); }
    TWcTabRegionCache* RegionCache() { return &regionCache_; }
    // The clip and hit region of a tab (owned by the cache), or null for a degenerate outline.
    HRGN GetTabRegion(int index, const TRect& tabRect);
    virtual void SetRegionCacheCapacity(int value);
    int FixedDimension() const { return fixedDimension_; }
    void SetFixedDimension(int value) { fixedDimension_ = value; }
    int RowCount() const { return rowCount_; }
    int FirstTab() const { return firstTab_; }
    bool ScrollNeeded() const { return scrollNeeded_; }
    bool LayoutDirty() const { return layoutDirty_; }
    int HotTab() const { return hotTab_; }
    // The flat colour moved by FlatColorAdjustment: tab outlines, card frames, button frames.
    TColor AdjustedFlatColor() const { return AdjustColorLightness(flatColor_, flatColorAdjustment_); }
    TWcTabScroller* Scroller() const { return scroller_; }
    TWcTabControlCloseButton* CloseButton() const { return closeButton_; }
    TWcTabMenuButton* MenuButton() const { return menuButton_; }
    TWcActiveTabCloseButton* ActiveTabCloseButton() const { return activeCloseButton_; }
    // Places the close button of the selected tab inside its contents rectangle (or hides it).
    void PlaceActiveTabCloseButton(const TRect& contents);

    // --- layout and geometry ---
    virtual void RequestLayout();
    virtual void InvalidateTabs();
    void SetLayoutDirty(bool value);
    void CalculateLayout();
    TRect GetTabBarRect();
    int GetTabBarThickness();
    int GetTabBarLength();
    TRect GetCardRect(int row);
    TRect GetDisplayRect();
    TPoint LocalToClient(const TPoint& p);
    int GetScrollOffset();
    bool IsTabShown(int index);
    void ScrollTabs(bool forward);
    TRect GetRawTabRect(int index);
    TRect GetTabRect(int index);
    int FirstVisibleTab() const;
    int LastVisibleTab() const;
    TSize MeasureText(const String& text, bool horizontal);
    void SelectTabFont(bool bold);
    void RestoreTabFont();
    int ButtonLength();
    int ButtonThickness();
    void RotateRows(int tab);
    void PlaceBarButtons();

    // --- shapes ---
    std::vector<TPoint> TabOutline(int index);  // control coordinates
    bool PointInTabShape(int index, const TPoint& p);
    // The frame commands: each outline and card frame is recorded into the emptied list and
    // replayed at once onto the off-screen bitmap.
    void RecordTabOutline(int index);
    void RecordCardFrame(int row);
    void ReplayFrameCommands(TCanvas* canvas);
    const std::vector<int>& FrameCommands() const { return frameCommands_; }
    // Where image and caption go inside a tab.
    TRect TabContentsRect(int index);
    // The window's keyboard cues (UISF_ flags), 0 before the window exists.
    UINT UIState();

    // --- selection ---
    bool CanSelectTab(int index);
    // Where the insertion mark for a tab dropped on tab `index` goes (control coordinates).
    TRect DragIndicatorRect(int index);
    // Draws the mark on the parent's window with an inverting copy: drawing it twice removes it.
    virtual void DrawDragIndicator(const TRect& rect);
    int TabAtPoint(int x, int y);
    void RequestCloseActiveTab();

    void AdjustClientRect(TRect& rect) override;
    void Dispatch(TMessage& message) override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // "FixedDimension": streamed by the control itself, read and always written.
    void DefineProperties(TFiler* filer) override;

    TWcTabChangingEvent OnChanging;
    TNotifyEvent OnChange;
    TNotifyEvent OnPageChange;
    TNotifyEvent OnTabClick;
    // The timer that scrolls the bar while a dragged tab is held beyond its ends (none before).
    TTimer* DragTimer() const { return dragTimer_; }
    TNotifyEvent OnScrolledTabs;
    TNotifyEvent OnAlignControls;
    TWcTabDraggingEvent OnTabDragging;
    TWcTabOrderChangeEvent OnTabOrderChange;
    TWcTabCloseEvent OnClose;
    TWcTabGetTextColorEvent OnGetTextColor;
    TWcPaintBackgroundEvent OnPaintBackground;
    TWcPaintCardBackgroundEvent OnPaintCardBackground;
    TWcPaintTabBackgroundEvent OnPaintTabBackground;

protected:
    virtual void DoChanging(int newIndex, bool& allowChange);
    virtual void DoGetTextColor(int tabIndex, TWcTextStyle style, TColor& color, bool& handled);
    virtual void DoTabClick();
    virtual void DoPaintBackground(TCanvas* canvas, const TRect& rect, bool& handled);
    virtual void DoPaintCardBackground(TCanvas* canvas, int row, const TRect& rect, bool& handled);
    virtual void DoPaintTabBackground(TCanvas* canvas, int tabIndex, const TRect& rect, bool& handled);
    virtual void CloseActiveTab() {}
    virtual void MoveActiveTab(int) {}
    virtual bool IsSelectionLocked() const { return false; }
    virtual void DoChange();
    virtual void DoPageChange();
    virtual void HideAllTabs() {}
    virtual void ShowAllTabs() {}
    void DoTabOrderChange(int oldIndex, int newIndex);
    bool DoTabDragging(int tabIndex);
    bool DoClose();

    void Paint() override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void AlignControls(TControl* control, TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    // Tabs dragged within the bar: the insertion mark follows the tab under the mouse, the bar
    // scrolls while the mouse is beyond its ends, and a drop moves the active tab there.
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DragDrop(TObject* source, int x, int y) override;

    bool selectionGuard_ = false;
    int tabIndex_ = -1;
    TWcTabDataList tabs_;

private:
    friend class TWcTabScroller;
    bool horizontalBar() const { return tabOrientation_ == toTop || tabOrientation_ == toBottom; }
    bool roundOrSquare() const { return tabStyle_ == tsRoundCorners || tabStyle_ == tsSquareCorners; }
    int overlap(int x) const;
    TSize contentSize(int index, bool withMinimum);
    TSize minimumSize();
    TSize tabSizeFromContent(TSize content);
    int clientWidth();
    int clientHeight();
    void computeRows(const std::vector<int>& lengths, int available);
    void placeTabs(const std::vector<int>& lengths);
    void alignRows();
    void checkSelection();
    void updateScrollWindow();
    bool scrolledTo(int value);
    void endHotTracking();
    void invalidateBar();
    void dragTimerTick();
    void applyParentBackgroundColor();
    void paintCard(TCanvas* canvas, int row);
    void paintTab(TCanvas* canvas, int index);
    void paintTabBackground(TCanvas* canvas, int index, const TRect& rect);
    void paintTabContents(TCanvas* canvas, int index);
    void paintTabBar(TCanvas* canvas, int index, bool selectedBar);
    void drawCaption(const String& caption, bool selected, TRect& text, TColor color);
    bool focusRectsAllowed();
    TWcTabScroller* requireScroller();
    TWcTabControlCloseButton* requireCloseButton();
    TWcTabMenuButton* requireMenuButton();

    TWcTabStyle tabStyle_ = tsSingleSlant;
    TWcTabOrientation tabOrientation_ = toTop;
    TWcTabSequence tabSequence_ = tsStandard;
    TOrientation textOrientation_ = orHorizontal;
    int tabHeight_ = 0;
    int tabWidth_ = 0;
    int tabOverlap_ = -1;
    int cutCornerSize_ = 6;
    bool softCorners_ = false;
    bool multiLine_ = false;
    int rowIndent_ = 5;
    int rowOverlap_ = 5;
    int margin_ = 0;
    bool alignTabs_ = false;
    bool boldCurrentTab_ = false;
    TWcImagePosition imagePosition_ = ipLeft;
    TWcHorizontalAlignment imageAlignment_ = haCenter;
    TWcVerticalAlignment imageAlignmentVertical_ = vaCenter;
    int imageMargin_ = 2;
    TWcHorizontalAlignment textAlignment_ = haCenter;
    TWcVerticalAlignment textAlignmentVertical_ = vaCenter;
    TCustomImageList* images_ = nullptr;
    TChangeLink imageLink_;
    bool showCardFrame_ = true;
    bool showFullFrame_ = true;
    bool showShadow_ = true;
    bool showCloseButton_ = false;
    bool showCloseButtonOnActiveTab_ = false;
    bool showMenuButton_ = false;
    bool sortTabMenu_ = true;
    TColor backgroundColor_ = clBtnFace;
    bool parentBackgroundColor_ = true;
    TColor buttonColor_ = clBtnFace;
    TColor flatColor_ = clBtnShadow;
    int flatColorAdjustment_ = 0;
    bool useColoredTabs_ = false;
    bool useGradients_ = true;
    bool transparent_ = false;
    bool showFocusRect_ = true;
    bool hotTrack_ = true;
    TColor hotTrackColor_ = static_cast<TColor>(1350640);
    TWcTabHotTrackColorSource hotTrackColorSource_ = htcsTabColor;
    TWcHotTrackColorType hotTrackColorType_ = htctActual;
    TWcTabHotTrackStyle hotTrackStyle_ = htsTab;
    bool tabHints_ = false;
    bool allowTabDragging_ = false;
    TColor dragIndicatorColor_ = static_cast<TColor>(5263440);
    bool cardVisible_ = true;
    TWcTabRegionCache regionCache_;

    TWcTabColors tabColors_{this};
    TWcTextColors textColors_{this};
    TBitmap bitmap_;
    TFont workFont_;
    std::vector<HFONT> fontStack_;
    std::vector<int> savedDcs_;
    // The bitmap's DC while a tab font is selected: asking the canvas again would reselect its font.
    HDC fontDc_ = nullptr;
    int fixedDimension_ = 0;
    int firstTab_ = -1;
    bool scrollNeeded_ = false;
    int rowCount_ = 1;
    int hotTab_ = -1;
    UINT_PTR hotTimer_ = 0;
    int pressedTab_ = -1;
    bool layoutDirty_ = true;
    bool partialRepaint_ = false;
    bool paintedOnce_ = false;
    // Dragging: the insertion mark, the tab last hovered and the timer that scrolls the bar.
    bool indicatorShown_ = false;
    TRect indicatorRect_;
    int lastHovered_ = -1;
    TTimer* dragTimer_ = nullptr;
    std::vector<int> frameCommands_;
    String savedHint_;
    TRect lastDisplayRect_{-1, -1, -1, -1};
    std::vector<TSize> contents_;
    TWcTabScroller* scroller_ = nullptr;
    TWcTabControlCloseButton* closeButton_ = nullptr;
    TWcTabMenuButton* menuButton_ = nullptr;
    TWcActiveTabCloseButton* activeCloseButton_ = nullptr;
    TColor lastParentColor_ = clNone;
};

class TWcTabControl : public TWcCustomTabControl {
public:
    using TWcCustomTabControl::TWcCustomTabControl;
};

class TWcPageControl;

using TWcSheetPaintEvent = TWcPaintBackgroundEvent;

class TWcTabSheet : public TCustomControl {
public:
    explicit TWcTabSheet(TComponent* owner);
    ~TWcTabSheet() override;
    void BeforeDestruction() override;

    int DisabledIndex() const { return disabledIndex_; }
    virtual void SetDisabledIndex(int value);
    int ImageIndex() const { return imageIndex_; }
    virtual void SetImageIndex(int value);
    TWcPageControl* PageControl() const { return pageControl_; }
    virtual void SetPageControl(TWcPageControl* value);
    bool TabEnabled() const { return tabEnabled_; }
    virtual void SetTabEnabled(bool value);
    bool TabVisible() const { return tabVisible_; }
    virtual void SetTabVisible(bool value);
    virtual int PageIndex() const;
    virtual void SetPageIndex(int value);
    // -1 while its tab is hidden, else the number of pages with a visible tab before it.
    virtual int TabIndex() const;
    TColor Color() const { return color_; }
    virtual void SetColor(TColor value);
    String Caption() const { return GetText(); }
    void SetCaption(const String& value) { SetText(value); }
    bool Visible() const { return visible_; }
    // Pages are shown and hidden by their page control only.
    void SetVisible(bool value) override;

    TWcSheetPaintEvent OnPaintBackground;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void TextChanged() override;
    virtual void DoShow();
    virtual void DoHide();

private:
    friend class TWcPageControl;
    void setShown(bool value) { TCustomControl::SetVisible(value); }
    void changed();
    int disabledIndex_ = -1;
    int imageIndex_ = -1;
    TWcPageControl* pageControl_ = nullptr;
    bool tabEnabled_ = true;
    bool tabVisible_ = true;
};

class TWcPageControl : public TWcCustomTabControl {
public:
    explicit TWcPageControl(TComponent* owner);
    ~TWcPageControl() override;
    void BeforeDestruction() override;

    TWcTabSheet* Pages(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TWcTabSheet* ActivePage() const { return activePage_; }
    virtual void SetActivePage(TWcTabSheet* page);
    TWcTabSheet* ActivePageDefault() const { return activePageDefault_; }
    void SetActivePageDefault(TWcTabSheet* page) { activePageDefault_ = page; }
    int ActivePageIndex() const;
    void SetActivePageIndex(int value);
    bool SaveResources() const { return saveResources_; }
    virtual void SetSaveResources(bool value);
    bool DblClickUndocks() const { return dblClickUndocks_; }
    void SetDblClickUndocks(bool value) { dblClickUndocks_ = value; }

    void SelectNextPage(bool forward);
    void ShowPage(TWcTabSheet* page);
    TWcTabSheet* PageForTab(int tabIndex) const;
    void RequestLayout() override;
    void SetUseColoredTabs(bool value) override;
    void Loaded() override;
    void Dispatch(TMessage& message) override;

protected:
    void DoChanging(int newIndex, bool& allowChange) override;
    void DoChange() override;
    void DoPageChange() override;
    void DoPaintCardBackground(TCanvas* canvas, int row, const TRect& rect, bool& handled) override;
    void CloseActiveTab() override;
    void MoveActiveTab(int newIndex) override;
    void HideAllTabs() override;
    void ShowAllTabs() override;
    // A press on the tab of a docked control starts dragging that control.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    // Docking host: each docked control gets a page of its own.
    bool CanDockClient(TControl* client) override;
    void DockClient(TControl* client) override;
    void DoAddDockClient(TControl* client) override;
    void UndockClient(TControl* client) override;
    void DoRemoveDockClient(TControl* client) override;
    void DockClientChanged(TControl* client, UINT message) override;

public:
    // The page that holds a docked control, or none.
    TWcTabSheet* PageForDockClient(TControl* client) const;

private:
    friend class TWcTabSheet;
    void insertPage(TWcTabSheet* page);
    void removePage(TWcTabSheet* page);
    void movePage(TWcTabSheet* page, int newIndex);

    TWcTabSheet* activePage_ = nullptr;
    TWcTabSheet* activePageDefault_ = nullptr;
    bool dblClickUndocks_ = true;
    std::vector<TWcTabSheet*> pages_;
    bool saveResources_ = false;
    bool loadingGuard_ = false;
    TWcTabSheet* newDockSheet_ = nullptr;
    TWcTabSheet* undockingPage_ = nullptr;
};
