/*
 * Implements a tab bar control: its tab data and colour sets, its properties, the selection, and
 * the answers to mouse, keyboard, drag and window messages. Setters do not compute positions; they
 * mark the layout dirty and invalidate, and a hit test recalculates first when it finds the mark.
 * Clicks, arrow keys and accelerators all choose a tab through SetTabIndex, which asks for
 * permission, scrolls or rotates rows, and raises the change events. Hover tracking and tab
 * dragging keep their own state, and each uses a timer for what mouse messages alone do not
 * report.
 */
#include "components/WcTabs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"

// ---- tab data ------------------------------------------------------------------------------------

void TWcTabData::Assign(TPersistent* source) {
    // A source of another type, or null, fails the cast and goes to the base class. The fields are
    // written directly, so no layout or repaint is requested here; that is left to the caller.
    if (auto* other = dynamic_cast<TWcTabData*>(source)) {
        Caption = other->Caption;
        DisabledIndex = other->DisabledIndex;
        ImageIndex = other->ImageIndex;
        Color = other->Color;
        Enabled = other->Enabled;
        Visible = other->Visible;
        Hint = other->Hint;
        return;
    }
    TPersistent::Assign(source);
}

void TWcTabDataList::SetItems(int index, TWcTabData* item) {
    // The slot takes ownership of the item and releases the one it held. An index out of range
    // throws, and so does a negative one, because the cast turns it into a huge position.
    items_.at(static_cast<std::size_t>(index)).reset(item);
}

TWcTabData* TWcTabDataList::Add(TWcTabData* item) {
    // The list owns the item from here on; the returned pointer is for filling it in and must not
    // be deleted by the caller.
    items_.emplace_back(item);
    return item;
}

TWcTabData* TWcTabDataList::Add() { return Add(new TWcTabData); }

void TWcTabDataList::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TWcTabDataList*>(source)) {
        // Without this test, assigning a list to itself would clear it first and then copy
        // nothing.
        if (other == this) return;
        Clear();
        for (int i = 0; i < other->Count(); ++i) {
            // Each entry is copied into a new object, so the two lists share no items and can be
            // freed independently.
            auto* copy = new TWcTabData;
            copy->Assign(other->Items(i));
            Add(copy);
        }
        return;
    }
    TPersistent::Assign(source);
}

// ---- colour sets ---------------------------------------------------------------------------------

void TWcTabColors::changed() {
    // A colour set may exist without a control; its values are then just stored.
    if (control_) control_->InvalidateTabs();
}

// Writes a colour and reports it only when it differs, so setting the same value again causes no
// repaint.
#define WC_COLOR_SETTER(Class, Name, field)  \
    void Class::Set##Name(TColor value) {    \
        if (value == field) return;          \
        field = value;                       \
        changed();                           \
    }

WC_COLOR_SETTER(TWcTabColors, HighlightBar, highlightBar_)
WC_COLOR_SETTER(TWcTabColors, Shadow, shadow_)
WC_COLOR_SETTER(TWcTabColors, Unselected, unselected_)
WC_COLOR_SETTER(TWcTextColors, Disabled, disabled_)
WC_COLOR_SETTER(TWcTextColors, Selected, selected_)
WC_COLOR_SETTER(TWcTextColors, Unselected, unselected_)

void TWcTabColors::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TWcTabColors*>(source)) {
        // Goes through the setters, so each colour that really differs invalidates the control and
        // equal ones cost nothing.
        SetHighlightBar(other->highlightBar_);
        SetShadow(other->shadow_);
        SetUnselected(other->unselected_);
        return;
    }
    TPersistent::Assign(source);
}

void TWcTextColors::changed() {
    if (control_) control_->InvalidateTabs();
}

void TWcTextColors::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TWcTextColors*>(source)) {
        SetDisabled(other->disabled_);
        SetSelected(other->selected_);
        SetUnselected(other->unselected_);
        return;
    }
    TPersistent::Assign(source);
}

// ---- construction --------------------------------------------------------------------------------

namespace {
constexpr UINT_PTR hotTrackTimerId = 1;
constexpr UINT hotTrackInterval = 60;
constexpr UINT uiStateInitialize = 3;  // UIS_INITIALIZE
constexpr UINT uiStateHideFocusAndAccel = 3;  // UISF_HIDEFOCUS | UISF_HIDEACCEL
constexpr UINT changeUiStateMessage = 0x0127;  // WM_CHANGEUISTATE

// Whether `caption` marks `key` (either case) with a single "&".
bool hasAccelerator(char key, const String& caption) {
    // The first single "&" decides. In "A && &B" the doubled pair is skipped as a literal, and B
    // is the key; in "&File &Edit" only F matches. Testing i + 1 against the size ignores a
    // trailing "&" and copes with an empty caption.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // The casts matter for characters above 127: passing a negative value to tolower is
        // undefined.
        return std::tolower(static_cast<unsigned char>(caption[i + 1])) == std::tolower(static_cast<unsigned char>(key));
    }
    return false;
}
} // namespace

namespace {

// The streamed properties of the unit, registered once for every tab control.
void registerTabProperties() {
    static std::once_flag once;
    // Each constructed tab control gets here, but the registrations run once. The page control and
    // the tab sheet have theirs in the same block.
    std::call_once(once, [] {
        using C = TWcCustomTabControl;
        RegisterOrdProperty<C, TWcTabStyle>("TabStyle", &C::TabStyle, &C::SetTabStyle,
                                            {"tsSingleSlant", "tsDoubleSlant", "tsCutCorner", "tsRoundCorners",
                                             "tsBackSlant", "tsSquareCorners"});
        RegisterOrdProperty<C, TWcTabOrientation>("TabOrientation", &C::TabOrientation, &C::SetTabOrientation,
                                                  {"toTop", "toLeft", "toBottom", "toRight"});
        RegisterOrdProperty<C, TWcTabSequence>("TabSequence", &C::TabSequence, &C::SetTabSequence,
                                               {"tsStandard", "tsReverse"});
        RegisterOrdProperty<C, int>("TabIndex", &C::TabIndex, &C::SetTabIndex);
        RegisterOrdProperty<C, int>("FixedDimension", &C::FixedDimension, &C::SetFixedDimension);
        RegisterOrdProperty<C, int>("TabHeight", &C::TabHeight, &C::SetTabHeight);
        RegisterOrdProperty<C, int>("TabWidth", &C::TabWidth, &C::SetTabWidth);
        RegisterOrdProperty<C, int>("Margin", &C::Margin, &C::SetMargin);
        RegisterOrdProperty<C, bool>("MultiLine", &C::MultiLine, &C::SetMultiLine, BooleanNames());
        RegisterOrdProperty<C, bool>("ShowShadow", &C::ShowShadow, &C::SetShowShadow, BooleanNames());
        RegisterOrdProperty<C, bool>("ShowFullFrame", &C::ShowFullFrame, &C::SetShowFullFrame, BooleanNames());
        RegisterOrdProperty<C, bool>("ShowCardFrame", &C::ShowCardFrame, &C::SetShowCardFrame, BooleanNames());
        RegisterOrdProperty<C, bool>("HotTrack", &C::HotTrack, &C::SetHotTrack, BooleanNames());
        RegisterOrdProperty<C, bool>("TabHints", &C::TabHints, &C::SetTabHints, BooleanNames());
        RegisterOrdProperty<C, bool>("ShowCloseButton", &C::ShowCloseButton, &C::SetShowCloseButton, BooleanNames());
        RegisterOrdProperty<C, TColor>("BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor);
        RegisterOrdProperty<C, TColor>("FlatColor", &C::FlatColor, &C::SetFlatColor);
        RegisterOrdProperty<C, int>("FlatColorAdjustment", &C::FlatColorAdjustment, &C::SetFlatColorAdjustment);
        using P = TWcPageControl;
        RegisterObjectProperty<P, TWcTabSheet>("ActivePage", &P::ActivePage, &P::SetActivePage);
        using S = TWcTabSheet;
        RegisterOrdProperty<S, bool>("TabVisible", &S::TabVisible, &S::SetTabVisible, BooleanNames());
        RegisterOrdProperty<S, bool>("TabEnabled", &S::TabEnabled, &S::SetTabEnabled, BooleanNames());
        RegisterOrdProperty<S, int>("ImageIndex", &S::ImageIndex, &S::SetImageIndex);
        RegisterOrdProperty<S, int>("DisabledIndex", &S::DisabledIndex, &S::SetDisabledIndex);
    });
}

} // namespace

TWcCustomTabControl::TWcCustomTabControl(TComponent* owner) : TCustomControl(owner) {
    StartWcCommonUnit();
    registerTabProperties();
    controlStyle_ = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csAcceptsControls};
    // These fields are set directly, not through setters, so nothing is invalidated or laid out
    // during construction.
    width_ = 300;
    height_ = 100;
    tabStop_ = true;
    parentColor_ = true;
    // A private copy of the control's font. It does not follow later changes by itself; the
    // CM_FONTCHANGED handler copies the font again.
    workFont_.Assign(Font());
    bitmap_.SetPixelFormat(pf32bit);
    bitmap_.SetSize(1, 1);
    // Runs when the image list reports a change. The link is connected in SetImages and must be
    // disconnected before this object goes away.
    imageLink_.OnChange = [this](TObject*) { InvalidateTabs(); };
}

TWcCustomTabControl::~TWcCustomTabControl() {
    // Asking HandleAllocated first avoids touching a window that does not exist.
    if (hotTimer_ && HandleAllocated()) KillTimer(handle_, hotTrackTimerId);
    // The link is a member of this control, so a list that outlives the control would otherwise
    // keep the address of a destroyed object.
    if (images_) images_->UnRegisterChanges(&imageLink_);
}

void TWcCustomTabControl::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // These class styles repaint the whole window on each size change. The WM_SIZE handler
    // requests a new layout, which invalidates by itself.
    params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TWcCustomTabControl::CreateWnd() {
    TCustomControl::CreateWnd();
    // Focus rectangles and accelerator underlines stay hidden until the keyboard is used.
    SendMessage(handle_, changeUiStateMessage, MAKEWPARAM(uiStateInitialize, uiStateHideFocusAndAccel), 0);
}

void TWcCustomTabControl::Loaded() {
    TCustomControl::Loaded();
    // Keeps the control's own hint, because hovering replaces Hint with that of the tab;
    // endHotTracking puts this one back.
    savedHint_ = Hint();
    RequestLayout();
    tabIndex_ = 0;  // a streamed TabIndex does not survive loading
    // SetTextOrientation skips the font check while loading, so it is made up for here.
    if (textOrientation_ == orVertical && !IsTrueTypeFont(Font())) Font()->SetName("Verdana");
    // The index already equals the value, so no permission is asked and no change event is raised.
    // The call still matters: with no tabs it turns 0 into -1, and it brings the buttons into step
    // with the selection.
    SetTabIndex(tabIndex_);
}

void TWcCustomTabControl::DefineProperties(TFiler* filer) {
    TCustomControl::DefineProperties(filer);
    // The value is read straight into the field, past the setter, as no layout is wanted during
    // loading; Loaded requests one afterwards. The final true means the value is written on each
    // save.
    filer->DefineProperty(
        "FixedDimension", [this](TReader* reader) { fixedDimension_ = static_cast<int>(reader->ReadInteger()); },
        [this](TWriter* writer) { writer->WriteInteger(fixedDimension_); }, true);
}

void TWcCustomTabControl::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // The image list is being destroyed elsewhere. Dropping it through the setter keeps images_
    // from pointing at freed memory, which the destructor would use.
    if (operation == opRemove && component == images_) SetImages(nullptr);
}

// ---- properties ----------------------------------------------------------------------------------

#define WC_LAYOUT_SETTER(Name, field, Type)        \
    void TWcCustomTabControl::Set##Name(Type value) { \
        if (value == field) return;                 \
        field = value;                              \
        RequestLayout();                            \
    }
// As the layout setter, but a negative value is ignored without an error: setting -1 leaves the
// old value in place.
#define WC_NONNEGATIVE_LAYOUT_SETTER(Name, field)    \
    void TWcCustomTabControl::Set##Name(int value) { \
        if (value < 0 || value == field) return;     \
        field = value;                               \
        RequestLayout();                             \
    }
// For properties that change the look but not the geometry: the computed rectangles stay valid and
// just the picture is redrawn.
#define WC_REPAINT_SETTER(Name, field, Type)        \
    void TWcCustomTabControl::Set##Name(Type value) { \
        if (value == field) return;                 \
        field = value;                              \
        InvalidateTabs();                           \
    }

// Choose the macro by effect. A property that moves or resizes tabs needs a layout variant; with
// the repaint one, the old rectangles would stay in use for painting and hit tests.
WC_LAYOUT_SETTER(TabStyle, tabStyle_, TWcTabStyle)
WC_LAYOUT_SETTER(TabSequence, tabSequence_, TWcTabSequence)
WC_NONNEGATIVE_LAYOUT_SETTER(TabHeight, tabHeight_)
WC_NONNEGATIVE_LAYOUT_SETTER(TabWidth, tabWidth_)
WC_LAYOUT_SETTER(TabOverlap, tabOverlap_, int)
WC_LAYOUT_SETTER(SoftCorners, softCorners_, bool)
WC_LAYOUT_SETTER(MultiLine, multiLine_, bool)
WC_NONNEGATIVE_LAYOUT_SETTER(RowIndent, rowIndent_)
WC_NONNEGATIVE_LAYOUT_SETTER(RowOverlap, rowOverlap_)
WC_NONNEGATIVE_LAYOUT_SETTER(Margin, margin_)
WC_LAYOUT_SETTER(BoldCurrentTab, boldCurrentTab_, bool)
WC_LAYOUT_SETTER(ImagePosition, imagePosition_, TWcImagePosition)
WC_LAYOUT_SETTER(ImageAlignment, imageAlignment_, TWcHorizontalAlignment)
WC_LAYOUT_SETTER(ImageAlignmentVertical, imageAlignmentVertical_, TWcVerticalAlignment)
WC_NONNEGATIVE_LAYOUT_SETTER(ImageMargin, imageMargin_)
WC_LAYOUT_SETTER(TextAlignment, textAlignment_, TWcHorizontalAlignment)
WC_LAYOUT_SETTER(TextAlignmentVertical, textAlignmentVertical_, TWcVerticalAlignment)
WC_LAYOUT_SETTER(ShowCardFrame, showCardFrame_, bool)
WC_LAYOUT_SETTER(CardVisible, cardVisible_, bool)
WC_REPAINT_SETTER(ButtonColor, buttonColor_, TColor)
WC_REPAINT_SETTER(UseColoredTabs, useColoredTabs_, bool)
WC_REPAINT_SETTER(UseGradients, useGradients_, bool)
WC_REPAINT_SETTER(Transparent, transparent_, bool)
WC_REPAINT_SETTER(ShowFocusRect, showFocusRect_, bool)
WC_REPAINT_SETTER(HotTrackColor, hotTrackColor_, TColor)
WC_REPAINT_SETTER(HotTrackColorSource, hotTrackColorSource_, TWcTabHotTrackColorSource)
WC_REPAINT_SETTER(HotTrackColorType, hotTrackColorType_, TWcHotTrackColorType)
WC_REPAINT_SETTER(HotTrackStyle, hotTrackStyle_, TWcTabHotTrackStyle)

void TWcCustomTabControl::SetTabOrientation(TWcTabOrientation value) {
    if (value == tabOrientation_) return;
    tabOrientation_ = value;
    // The new orientation must already be stored, because horizontalBar gets no argument and
    // answers from the control's state.
    if (scroller_) scroller_->SetOrientation(horizontalBar() ? orHorizontal : orVertical);
    if (!ComponentState().Contains(csLoading)) RequestLayout();
}

void TWcCustomTabControl::SetTextOrientation(TOrientation value) {
    if (value == textOrientation_) return;
    textOrientation_ = value;
    // Only outline fonts turn; a bitmap face is replaced by one that does.
    if (!ComponentState().Contains(csLoading) && !IsTrueTypeFont(Font())) Font()->SetName("Verdana");
    RequestLayout();
}

void TWcCustomTabControl::SetCutCornerSize(int value) {
    if (value < 0 || value == cutCornerSize_) return;
    cutCornerSize_ = value;
    // The size matters for this one style. In another style it is just stored, and a later change
    // to tsCutCorner requests a layout itself.
    if (tabStyle_ == tsCutCorner) RequestLayout();
}

void TWcCustomTabControl::SetAlignTabs(bool value) {
    if (value == alignTabs_) return;
    alignTabs_ = value;
    // Kept for later when there is a single row; switching MultiLine on then requests the layout.
    if (multiLine_) RequestLayout();
}

void TWcCustomTabControl::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    if (images_) {
        // The old list must be released before the pointer is replaced, and both ties have to go:
        // the change link and the notice of its destruction.
        images_->UnRegisterChanges(&imageLink_);
        images_->RemoveFreeNotification(this);
    }
    images_ = value;
    if (images_) {
        images_->RegisterChanges(&imageLink_);
        images_->FreeNotification(this);
    }
    // During destruction a layout would be wasted work on a control that is going away.
    if (!ComponentState().Contains(csDestroying)) RequestLayout();
}

void TWcCustomTabControl::SetShowFullFrame(bool value) {
    if (value == showFullFrame_) return;
    showFullFrame_ = value;
    // A shadow requires the full frame. This setter drops the shadow with the frame, and
    // SetShowShadow switches the frame on with the shadow. Both write the other's field directly,
    // so they do not call each other in a circle.
    if (!value) showShadow_ = false;
    RequestLayout();
}

void TWcCustomTabControl::SetShowShadow(bool value) {
    if (value == showShadow_) return;
    showShadow_ = value;
    if (value) showFullFrame_ = true;
    RequestLayout();
    // Not redundant: RequestLayout does nothing when the layout is already dirty, whereas this
    // call still cancels a pending partial repaint.
    InvalidateTabs();
}

void TWcCustomTabControl::SetShowCloseButton(bool value) {
    if (value == showCloseButton_) return;
    showCloseButton_ = value;
    RequestLayout();
    InvalidateTabs();
}

void TWcCustomTabControl::SetShowCloseButtonOnActiveTab(bool value) {
    if (value == showCloseButtonOnActiveTab_) return;
    showCloseButtonOnActiveTab_ = value;
    RequestLayout();
    InvalidateTabs();
}

void TWcCustomTabControl::SetShowMenuButton(bool value) {
    if (value == showMenuButton_) return;
    showMenuButton_ = value;
    RequestLayout();
    InvalidateTabs();
}

void TWcCustomTabControl::SetColor(TColor value) {
    if (value == color_) return;
    if (useColoredTabs_) {
        // The tabs carry their own colours; the children only hear of a parent colour change.
        color_ = value;
        // An explicit colour ends the inheritance from the parent. This branch does not reach the
        // base setter, so it has to clear the flag and notify the children itself.
        parentColor_ = false;
        TMessage message{CM_PARENTCOLORCHANGED, 0, 0, 0};
        Broadcast(message);
        return;
    }
    TCustomControl::SetColor(value);
    InvalidateTabs();
}

void TWcCustomTabControl::SetBackgroundColor(TColor value) {
    // Cleared before the comparison, so setting even the present colour explicitly stops the
    // control from following its parent.
    parentBackgroundColor_ = false;
    if (value == backgroundColor_) return;
    backgroundColor_ = value;
    InvalidateTabs();
}

void TWcCustomTabControl::applyParentBackgroundColor() {
    if (!parentBackgroundColor_ || !Parent() || Parent()->Color() == backgroundColor_) return;
    // Written directly, because SetBackgroundColor would switch off the very following that led
    // here.
    backgroundColor_ = Parent()->Color();
    InvalidateTabs();
}

void TWcCustomTabControl::SetParentBackgroundColor(bool value) {
    if (value == parentBackgroundColor_) return;
    parentBackgroundColor_ = value;
    applyParentBackgroundColor();
}

void TWcCustomTabControl::SetFlatColor(TColor value) {
    if (value == flatColor_) return;
    flatColor_ = value;
    // The buttons keep a frame colour of their own, so the new one is passed on to those that
    // exist. The field must be set first for the adjusted colour to reflect it.
    // SetFlatColorAdjustment does the same.
    if (scroller_) scroller_->SetFrameColor(AdjustedFlatColor());
    if (closeButton_) closeButton_->SetFrameColor(AdjustedFlatColor());
    if (menuButton_) menuButton_->SetFrameColor(AdjustedFlatColor());
    if (activeCloseButton_) activeCloseButton_->SetFrameColor(AdjustedFlatColor());
    InvalidateTabs();
}

void TWcCustomTabControl::SetFlatColorAdjustment(int value) {
    if (value == flatColorAdjustment_) return;
    flatColorAdjustment_ = value;
    if (scroller_) scroller_->SetFrameColor(AdjustedFlatColor());
    if (closeButton_) closeButton_->SetFrameColor(AdjustedFlatColor());
    if (menuButton_) menuButton_->SetFrameColor(AdjustedFlatColor());
    if (activeCloseButton_) activeCloseButton_->SetFrameColor(AdjustedFlatColor());
    InvalidateTabs();
}

void TWcCustomTabControl::SetHotTrack(bool value) {
    if (value == hotTrack_) return;
    hotTrack_ = value;
    // Hover colours and tab hints share the timer and the hovered tab, so tracking ends when both
    // features are off.
    if (!value && !tabHints_) endHotTracking();
}

void TWcCustomTabControl::SetTabHints(bool value) {
    if (value == tabHints_) return;
    tabHints_ = value;
    if (!value && !hotTrack_) endHotTracking();
}

void TWcCustomTabControl::SetRegionCacheCapacity(int value) { regionCache_.SetCapacity(value); }

// ---- layout requests -----------------------------------------------------------------------------

void TWcCustomTabControl::RequestLayout() { SetLayoutDirty(true); }

void TWcCustomTabControl::InvalidateTabs() {
    // Hot tracking sets this flag for repaints limited to the bar. Clearing it here makes the next
    // paint a full one, even if a hover change came just before.
    partialRepaint_ = false;
    Invalidate();
}

void TWcCustomTabControl::SetLayoutDirty(bool value) {
    if (value == layoutDirty_) return;
    layoutDirty_ = value;
    // Several setters in a row cause one invalidation, since the second finds the flag set.
    // Clearing the flag after a layout does not repaint.
    if (value) InvalidateTabs();
}

// ---- events --------------------------------------------------------------------------------------

void TWcCustomTabControl::DoChanging(int newIndex, bool& allowChange) {
    if (OnChanging) OnChanging(this, newIndex, allowChange);
}

void TWcCustomTabControl::DoGetTextColor(int tabIndex, TWcTextStyle style, TColor& color, bool& handled) {
    if (OnGetTextColor) OnGetTextColor(this, tabIndex, style, color, handled);
}

void TWcCustomTabControl::DoTabClick() {
    if (OnTabClick) OnTabClick(this);
}

void TWcCustomTabControl::DoPaintBackground(TCanvas* canvas, const TRect& rect, bool& handled) {
    if (OnPaintBackground) OnPaintBackground(this, canvas, rect, handled);
}

void TWcCustomTabControl::DoPaintCardBackground(TCanvas* canvas, int row, const TRect& rect, bool& handled) {
    if (OnPaintCardBackground) OnPaintCardBackground(this, canvas, row, rect, handled);
}

void TWcCustomTabControl::DoPaintTabBackground(TCanvas* canvas, int tabIndex, const TRect& rect, bool& handled) {
    if (OnPaintTabBackground) OnPaintTabBackground(this, canvas, tabIndex, rect, handled);
}

void TWcCustomTabControl::DoChange() {
    if (OnChange) OnChange(this);
}

void TWcCustomTabControl::DoPageChange() {
    if (OnPageChange) OnPageChange(this);
}

void TWcCustomTabControl::DoTabOrderChange(int oldIndex, int newIndex) {
    if (OnTabOrderChange) OnTabOrderChange(this, oldIndex, newIndex);
}

bool TWcCustomTabControl::DoTabDragging(int tabIndex) {
    // Dragging is allowed unless a handler objects.
    bool allow = true;
    if (OnTabDragging) OnTabDragging(this, tabIndex, allow);
    return allow;
}

bool TWcCustomTabControl::DoClose() {
    // The opposite default to dragging: without a handler that sets the flag to true, nothing is
    // closed.
    bool allow = false;
    if (OnClose) OnClose(this, allow);
    return allow;
}

// ---- selection -----------------------------------------------------------------------------------

bool TWcCustomTabControl::CanSelectTab(int index) {
    // Not a plain query: for an eligible tab other than the current one it raises OnChanging, so
    // calling it twice asks the user's handler twice.
    if (tabs_.Count() == 0 || index < 0 || index >= tabs_.Count()) return false;
    const TWcTabData* tab = tabs_.Items(index);
    // In the designer a disabled tab can be selected, but a hidden one cannot.
    const bool designing = ComponentState().Contains(csDesigning);
    if (!tab->Visible || (!tab->Enabled && !designing)) return false;
    if (index == tabIndex_) return true;
    bool allow = true;
    DoChanging(index, allow);
    return allow;
}

void TWcCustomTabControl::SetTabIndex(int value) {
    // The value is stored as it is, without a range check, permission or events, since the tabs
    // may not be there yet.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading) || IsSelectionLocked()) {
        tabIndex_ = value;
        return;
    }
    if (value < 0 || value >= tabs_.Count()) {
        // Any value outside the range deselects. This path asks no permission and raises no change
        // event.
        tabIndex_ = -1;
        InvalidateTabs();
    } else {
        const int old = tabIndex_;
        // The order saves questions: CanSelectTab is not reached for the current tab, nor when
        // KeyDown has already asked and set the guard.
        const bool allowed = value == old || selectionGuard_ || CanSelectTab(value);
        bool scrolled = false;
        if (allowed) {
            tabIndex_ = value;
            if (!scrollNeeded_) {
                if (multiLine_) RotateRows(value);
            } else if (value < firstTab_) {
                // The tab lies before the visible part, so it becomes the first one shown.
                firstTab_ = value;
                scrolled = true;
            } else {
                // Scrolls on until the tab is shown. If tab 5 first appears once firstTab_ is 3, a
                // bar starting at 0 takes three steps. The first condition stops at the tab
                // itself, even if it is too wide to be shown.
                while (firstTab_ < tabIndex_ && !IsTabShown(tabIndex_)) {
                    ++firstTab_;
                    scrolled = true;
                }
            }
        }
        // Choosing the current tab again can still scroll it into view, so scrolling alone is
        // enough for a repaint.
        if (scrolled || tabIndex_ != old) {
            InvalidateTabs();
            if (scroller_) scroller_->Invalidate();
        }
        // Compared with the index on entry, so a refused or repeated choice raises nothing. When
        // the handlers run, the new index is already in place.
        if (tabIndex_ != old) {
            DoChange();
            DoPageChange();
        }
    }
    if (closeButton_ && showCloseButton_) closeButton_->Invalidate();
    // Also reached after a deselection, where the index is -1 and the button is hidden.
    if (showCloseButtonOnActiveTab_ && activeCloseButton_) activeCloseButton_->SetVisible(tabIndex_ >= 0);
    if (menuButton_ && showMenuButton_) menuButton_->Invalidate();
}

int TWcCustomTabControl::TabAtPoint(int x, int y) {
    // Setters leave the rectangles stale until they are needed, so they are refreshed before
    // anything is compared with them.
    if (layoutDirty_) CalculateLayout();
    const int count = tabs_.Count();
    if (count == 0 || firstTab_ == -1) return -1;
    const TPoint p{x, y};
    auto hit = [&](int i) {
        // The rectangle is a cheap first test; the shape then rules out points beside a slanted or
        // cut edge.
        return IsTabShown(i) && GetTabRect(i).Contains(p) && PointInTabShape(i, p);
    };
    // The selected tab is tried first, so it wins wherever its shape overlaps a neighbour's.
    if (tabIndex_ >= 0 && tabIndex_ < count && hit(tabIndex_)) return tabIndex_;
    int i = firstTab_;
    // Starts at the first visible tab and wraps round: with 5 tabs and firstTab_ 3 the order is 3,
    // 4, 0, 1, 2.
    do {
        if (i != tabIndex_ && hit(i)) return i;
        i = (i + 1) % count;
    } while (i != firstTab_);
    return -1;
}

// Gives the place of the drop mark in control coordinates: 15 by 8 pixels on a horizontal bar, 8
// by 15 on a vertical one, centred on the edge where the dragged tab would land.
TRect TWcCustomTabControl::DragIndicatorRect(int index) {
    const TRect t = GetTabRect(index);
    // A tab dragged towards the start lands before the target, otherwise after it. A reversed
    // sequence swaps the two sides on screen.
    const bool before = tabSequence_ == tsStandard ? index < tabIndex_ : index > tabIndex_;
    const int h = fixedDimension_ / 2;
    const bool slantAtStart = tabStyle_ == tsDoubleSlant || tabStyle_ == tsBackSlant;
    const bool slantAtEnd = tabStyle_ == tsSingleSlant || tabStyle_ == tsDoubleSlant;
    const bool squared = tabStyle_ == tsCutCorner || roundOrSquare();
    switch (tabOrientation_) {
    case toTop:
    case toBottom: {
        const int top = tabOrientation_ == toTop ? t.Top - 2 : t.Bottom - 6;
        const int bottom = tabOrientation_ == toTop ? t.Top + 6 : t.Bottom + 2;
        if (before) {
            // A slanted edge is met half-way along its slope. For a tab at Left 100 and Top 10
            // with fixedDimension_ 20, a double slant shifts by 10 and gives 102, 8, 117, 16.
            const int shift = slantAtStart ? h : 0;
            return TRect{t.Left - 8 + shift, top, t.Left + 7 + shift, bottom};
        }
        const int shift = slantAtEnd ? -h : squared ? 1 : 0;
        return TRect{t.Right - 7 + shift, top, t.Right + 8 + shift, bottom};
    }
    case toLeft:
        // A left bar runs upwards, so the edge before a tab is its bottom one.
        if (before) {
            const int shift = slantAtStart ? -h : squared ? 1 : 0;
            return TRect{t.Left - 2, t.Bottom - 7 + shift, t.Left + 6, t.Bottom + 8 + shift};
        } else {
            const int shift = slantAtEnd ? h : 0;
            return TRect{t.Left - 2, t.Top - 8 + shift, t.Left + 6, t.Top + 7 + shift};
        }
    case toRight:
        if (before) {
            const int shift = slantAtStart ? h + 1 : 0;
            return TRect{t.Right - 5, t.Top - 8 + shift, t.Right + 3, t.Top + 7 + shift};
        } else {
            const int shift = slantAtEnd ? -h : squared ? 1 : 0;
            return TRect{t.Right - 5, t.Bottom - 7 + shift, t.Right + 3, t.Bottom + 8 + shift};
        }
    }
    return TRect{};
}

// Paints the mark by exclusive or, so a second call with the same rectangle removes it. Callers
// must therefore remember whether it is shown and where, and pair each drawing with one erasing.
void TWcCustomTabControl::DrawDragIndicator(const TRect& rect) {
    if (!Parent() || rect.Width() <= 0 || rect.Height() <= 0) return;
    TBitmap mark;
    mark.SetPixelFormat(pf32bit);
    mark.SetSize(rect.Width(), rect.Height());
    TCanvas* canvas = mark.Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    // Combining with the parent's colour cancels out on screen: over a background of that colour,
    // the mark appears in dragIndicatorColor_ itself.
    canvas->Brush()->SetColor(XorColors(dragIndicatorColor_, Parent()->Color()));
    canvas->FillRect(TRect{0, 0, rect.Width(), rect.Height()});
    // Black is zero and leaves the screen unchanged under exclusive or, so these polygons cut the
    // rectangle down to an arrow.
    canvas->Brush()->SetColor(clBlack);
    canvas->Pen()->SetStyle(psClear);
    switch (tabOrientation_) {
    case toTop:
        canvas->Polygon({{0, 0}, {8, 8}, {0, 8}});
        canvas->Polygon({{7, 8}, {15, 0}, {15, 8}});
        break;
    case toLeft:
        canvas->Polygon({{1, 0}, {8, 0}, {8, 8}});
        canvas->Polygon({{-1, 15}, {8, 7}, {8, 15}});
        break;
    case toBottom:
        canvas->Polygon({{-1, 8}, {-1, -1}, {8, -1}});
        canvas->Polygon({{7, -1}, {15, 0}, {15, 8}});
        break;
    case toRight:
        canvas->Polygon({{0, 0}, {7, 0}, {0, 7}});
        canvas->Polygon({{0, 7}, {8, 15}, {0, 15}});
        break;
    }
    HWND parentWindow = Parent()->Handle();
    // Draws on the parent because the mark sticks out 2 pixels beyond the tab's edge and may leave
    // this control. The lock flag allows drawing while window updates are locked. The context must
    // be released afterwards.
    HDC dc = GetDCEx(parentWindow, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    // The rectangle is relative to this control, so the control's position is added to reach the
    // parent's coordinates.
    const TPoint origin{left_ + rect.Left, top_ + rect.Top};
    BitBlt(dc, origin.X, origin.Y, rect.Width(), rect.Height(), canvas->Handle(), 0, 0, SRCINVERT);
    ReleaseDC(parentWindow, dc);
}

void TWcCustomTabControl::RequestCloseActiveTab() {
    if (tabIndex_ == -1) return;
    if (DoClose()) CloseActiveTab();
}

void TWcCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (ComponentState().Contains(csDesigning) && button != mbLeft) return;
    if (!Enabled()) return;
    const int hit = TabAtPoint(x, y);
    // Remembered even for a disabled tab or for none (-1); MouseMove checks it again before a drag
    // begins.
    pressedTab_ = hit;
    if (hit < 0 || !tabs_.Items(hit)->Enabled) return;
    // A click on the current tab moves the focus to the control. If the focus does not arrive, the
    // click ends here without OnTabClick.
    if (hit == tabIndex_ && tabStop_ && !ComponentState().Contains(csDesigning)) {
        if (CanFocus()) SetFocus();
        if (!Focused()) return;
    }
    SetTabIndex(hit);
    // The choice may have been refused, so the click is reported only when the tab is now the
    // selected one.
    if (tabIndex_ == hit) DoTabClick();
}

void TWcCustomTabControl::invalidateBar() {
    if (!HandleAllocated()) return;
    const RECT bar = GetTabBarRect();
    InvalidateRect(handle_, &bar, FALSE);
}

void TWcCustomTabControl::endHotTracking() {
    if (hotTimer_) {
        // The field is reset even without a window, so that the next hover can start a new timer.
        if (HandleAllocated()) KillTimer(handle_, hotTrackTimerId);
        hotTimer_ = 0;
    }
    if (hotTab_ != -1) {
        hotTab_ = -1;
        // Just the bar changes its look, so a partial repaint is announced before it is
        // invalidated.
        partialRepaint_ = true;
        invalidateBar();
    }
    if (tabHints_) SetHint(savedHint_);
}

void TWcCustomTabControl::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    // The order counts: OnTabDragging is asked last, after the button, the pressed tab and its
    // state have been checked. The drag starts with false, that is, after some movement rather
    // than at once.
    if (allowTabDragging_ && shift.Contains(ssLeft) && !Dragging() && pressedTab_ >= 0 &&
        pressedTab_ < tabs_.Count() && tabs_.Items(pressedTab_)->Enabled && DoTabDragging(pressedTab_))
        BeginDrag(false);
    if (ComponentState().Contains(csDesigning) || (!hotTrack_ && !tabHints_)) return;
    const int hit = TabAtPoint(x, y);
    if (hit < 0) {
        // The empty part of the bar shows no hint; the card shows the control's own.
        const bool inBar = GetTabBarRect().Contains(TPoint{x, y});
        String held;
        if (tabHints_) {
            if ((hotTab_ != -1 || inBar) && Application) Application->CancelHint();
            if (inBar) {
                // endHotTracking restores savedHint_ as the hint. Emptying it for the duration of
                // that call leaves the empty part of the bar without a hint; the real text is put
                // back right after.
                held = savedHint_;
                savedHint_.clear();
            }
        }
        endHotTracking();
        if (tabHints_ && inBar) savedHint_ = held;
        return;
    }
    // Moving about within one tab changes nothing and avoids needless repaints.
    if (hit == hotTab_) return;
    hotTab_ = hit;
    if (hotTrack_) {
        partialRepaint_ = true;
        invalidateBar();
    }
    if (tabHints_) {
        if (Application) Application->CancelHint();
        SetHint(tabs_.Items(hit)->Hint);
    }
    // No mouse move arrives once the pointer has left the window, so a timer checks the position
    // and ends the hover.
    if (!hotTimer_ && HandleAllocated()) hotTimer_ = SetTimer(handle_, hotTrackTimerId, hotTrackInterval, nullptr);
}

void TWcCustomTabControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    TCustomControl::DragOver(source, x, y, state, accept);
    // Without a handler, the drag counts as accepted at first; for a dragged tab the target is
    // checked further down.
    if (!OnDragOver) accept = true;
    if (!allowTabDragging_ || source != this) return;
    if (state == dsDragLeave) {
        // Drawing again removes the mark, since the drawing is an exclusive or.
        if (indicatorShown_) DrawDragIndicator(indicatorRect_);
        indicatorShown_ = false;
        lastHovered_ = -1;
        return;
    }
    if (!accept) return;
    const int t = TabAtPoint(x, y);
    if (t == -1) {
        // Created on first need and owned by the control. It serves scrolling while the pointer is
        // over no tab.
        if (!dragTimer_) {
            dragTimer_ = NewObject<TTimer>(this);
            dragTimer_->SetOnTimer([this](TObject*) { dragTimerTick(); });
        }
        dragTimer_->SetInterval(400);
        dragTimer_->SetEnabled(true);
    }
    // Dropping the tab on itself would move nothing, so it is not offered.
    accept = t != -1 && t != tabIndex_;
    // Still over the same tab: drawing the mark a second time would erase it.
    if (t == lastHovered_) return;
    lastHovered_ = t;
    if (accept) {
        // The old mark goes first, while its rectangle is still known.
        if (indicatorShown_) DrawDragIndicator(indicatorRect_);
        indicatorRect_ = DragIndicatorRect(t);
        DrawDragIndicator(indicatorRect_);
        indicatorShown_ = true;
    } else if (indicatorShown_) {
        DrawDragIndicator(indicatorRect_);
        indicatorShown_ = false;
    }
}

void TWcCustomTabControl::DragDrop(TObject* source, int x, int y) {
    if (allowTabDragging_ && source == this) {
        if (dragTimer_) dragTimer_->SetEnabled(false);
        // The mark must be removed before the tabs move, or the exclusive or would meet a changed
        // picture and leave traces.
        if (indicatorShown_) DrawDragIndicator(indicatorRect_);
        indicatorShown_ = false;
        lastHovered_ = -1;
        const int t = TabAtPoint(x, y);
        if (t != -1) MoveActiveTab(t);
    }
    TCustomControl::DragDrop(source, x, y);
}

// While the dragged tab is held beyond an end of the bar, the bar scrolls towards it: first after
// 400 ms, then every 300 ms.
void TWcCustomTabControl::dragTimerTick() {
    if (!Dragging() || !HandleAllocated()) return;
    try {
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(handle_, &p);
        int direction = 0;
        const int w = clientWidth(), h = clientHeight();
        switch (tabOrientation_) {
        case toTop:
        // For a width of 200, x = -5 gives -1 and x = 200 gives 1; anything from 0 to 199 does not
        // scroll. The left bar has its signs turned round, as it runs upwards.
        case toBottom: direction = p.X < 0 ? -1 : p.X >= w ? 1 : 0; break;
        case toLeft: direction = p.Y < 0 ? 1 : p.Y >= h ? -1 : 0; break;
        case toRight: direction = p.Y < 0 ? -1 : p.Y >= h ? 1 : 0; break;
        }
        if (tabSequence_ == tsReverse) direction = -direction;
        if (direction != 0) ScrollTabs(direction > 0);
        dragTimer_->SetInterval(300);
    } catch (...) {
        // Otherwise the timer would fire again and raise the same error repeatedly.
        dragTimer_->SetEnabled(false);
        throw;
    }
}

void TWcCustomTabControl::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    const int n = tabs_.Count();
    if (n == 0) return;
    const bool reverse = tabSequence_ == tsReverse;
    // On a left bar the sequence runs upwards, so the keys' sense turns round.
    const bool keysBackwards = (tabOrientation_ == toLeft) != reverse;
    int result = tabIndex_;
    // Searches from one end towards the other for a tab that may be selected and stops at the
    // current one, so Home cannot move past the present selection.
    auto walk = [&](int start, int step) {
        for (int i = start; i >= 0 && i < n; i += step) {
            if (i == tabIndex_) return tabIndex_;
            if (CanSelectTab(i)) return i;
        }
        return tabIndex_;
    };
    switch (key) {
    case VK_HOME: result = keysBackwards ? walk(n - 1, -1) : walk(0, 1); break;
    case VK_END: result = keysBackwards ? walk(0, 1) : walk(n - 1, -1); break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        bool next = key == VK_RIGHT || key == VK_DOWN;
        // Two reversals cancel out: on a left bar with a reversed sequence, the down key goes to
        // the next index again.
        if (tabOrientation_ == toLeft) next = !next;
        if (reverse) next = !next;
        int i = tabIndex_;
        int steps = 0;
        do {
            // Wraps at both ends. With nothing selected (-1), next starts at 0 and previous at n -
            // 1.
            i = next ? (i + 1) % n : (i <= 0 ? n - 1 : i - 1);
        } while (i != tabIndex_ && ++steps <= n && !CanSelectTab(i));
        // The search ends on returning to the current tab. With index -1 that never happens, so
        // the step count stops it after n refusals and the selection stays as it was.
        result = steps > n ? tabIndex_ : i;
        break;
    }
    default: return;
    }
    if (result != tabIndex_) {
        // The search has already asked OnChanging for this tab; the guard keeps SetTabIndex from
        // asking again. It must be cleared on an exception too, or later choices would go unasked.
        selectionGuard_ = true;
        try {
            SetTabIndex(result);
        } catch (...) {
            selectionGuard_ = false;
            throw;
        }
        selectionGuard_ = false;
        DoTabClick();
    }
}

void TWcCustomTabControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    // Claims the arrow keys, which a dialog would otherwise use to move the focus between
    // controls.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
    case CM_DIALOGCHAR:
        if (CanFocus()) {
            const char key = static_cast<char>(message.WParam);
            for (int i = 0; i < tabs_.Count(); ++i) {
                const TWcTabData* tab = tabs_.Items(i);
                if (!tab->Enabled || !tab->Visible || !hasAccelerator(key, tab->Caption)) continue;
                // The key counts as handled once a tab matches, even if the focus or the selection
                // is then refused, so no other control acts on it.
                message.Result = 1;
                SetFocus();
                if (Focused()) {
                    SetTabIndex(i);
                    if (tabIndex_ == i) DoTabClick();
                }
                return;
            }
        }
        break;
    // Reports the background as erased without painting it, which avoids a flash before the
    // control draws itself.
    case WM_ERASEBKGND: message.Result = 1; return;
    case WM_SIZE:
        // The base class goes first, so the new size is in place before a layout is requested.
        TCustomControl::Dispatch(message);
        RequestLayout();
        return;
    case CM_FONTCHANGED:
        // Refreshes the private copy before the layout is marked stale, as that copy does not
        // follow the control's font.
        workFont_.Assign(Font());
        TCustomControl::Dispatch(message);
        RequestLayout();
        return;
    case CM_PARENTCOLORCHANGED:
        TCustomControl::Dispatch(message);
        applyParentBackgroundColor();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateTabs();
        TCustomControl::Dispatch(message);
        return;
    case WM_TIMER:
        // Acts on its own timer while tracking is active; other timer messages go on to the base
        // class.
        if (message.WParam == hotTrackTimerId && hotTimer_) {
            POINT p;
            GetCursorPos(&p);
            ::ScreenToClient(handle_, &p);
            if (TabAtPoint(p.X, p.Y) < 0) endHotTracking();
            return;
        }
        break;
    default: break;
    }
    TCustomControl::Dispatch(message);
}
