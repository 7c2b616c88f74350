// The title bar component, its items and their fades and hints.
#include "skin/forms/vnTitleBar.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/Resources.h"
#include "platform/win/Screen.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// Milliseconds between two steps of an item's fade. StartItemAnimation gives it to each new fade
// as its timer interval.
constexpr UINT kTitleFadeInterval = 12;

// Tells the form that its caption must be rebuilt (and its background marked dirty).
void notifyForm(HWND window) {
    // SendMessage returns only after the form has handled the command, so callers must have stored
    // their new values first. IsWindow is asked because a kept handle, such as NotifyWnd, can
    // outlive its window.
    if (window && IsWindow(window)) SendMessage(window, SM_SKINCMD, MAKEWPARAM(0, SCMD_TITLEBARCHANGED), 1);
}

// While the form is loading, property setters store their values without measuring or sending
// anything. TvTitleBar::Loaded measures the auto-sized items afterwards.
bool formUsable(TCustomForm* form) { return form && !InState(form, csLoading); }

// Asks HandleAllocated first, so that looking up the handle does not create the form's window as a
// side effect. The result is null until that window exists.
HWND handleOf(TCustomForm* form) { return form && form->HandleAllocated() ? form->Handle() : nullptr; }

}  // namespace

// ---- Font data ----

TvnFontData::TvnFontData(HWND notifyWnd)
    : NotifyWnd(notifyWnd), font_(std::make_unique<TFont>()), usedFont_(std::make_unique<TFont>()) {}

// GlowMask is a raw pointer that the painter fills, but it is owned here.
TvnFontData::~TvnFontData() { delete GlowMask; }

void TvnFontData::SetGlowColor(TColor value) {
    if (glowColor_ == value) return;
    glowColor_ = value;
    Invalidate();
}

void TvnFontData::SetGlowSize(int value) {
    if (glowSize_ == value) return;
    glowSize_ = value;
    Invalidate();
}

bool TvnFontData::GetBool(int index) const {
    switch (index) {
    case 0: return useSysColor_;
    case 1: return useSysFontName_;
    case 2: return useSysGlowing_;
    case 3: return useSysSize_;
    case 4: return useSysStyle_;
    default: return false;
    }
}

// An unknown index returns before Invalidate, so it changes nothing and sends nothing. A known
// index notifies the form even when the value stays the same.
void TvnFontData::SetBool(int index, bool value) {
    switch (index) {
    case 0: useSysColor_ = value; break;
    case 1: useSysFontName_ = value; break;
    case 2: useSysGlowing_ = value; break;
    case 3: useSysSize_ = value; break;
    case 4: useSysStyle_ = value; break;
    default: return;
    }
    Invalidate();
}

// Only sends the command. The item's size is not measured here, because the font data holds no
// link back to its item.
void TvnFontData::Invalidate() { notifyForm(NotifyWnd); }

// ---- The collection ----

TvnTitleItems::TvnTitleItems(TvTitleBar* owner)
    : TOwnedCollection(owner, TCollection::ItemClass<TvnTitleBarItem>()), owner_(owner) {}

// The cast holds because the collection is constructed with TvnTitleBarItem as its item class.
TvnTitleBarItem* TvnTitleItems::Items(int index) const { return static_cast<TvnTitleBarItem*>(TCollection::Items(index)); }

// Copies the properties of `value` into the item already at that index. The collection does not
// take `value` over.
void TvnTitleItems::SetItem(int index, TvnTitleBarItem* value) { Items(index)->Assign(value); }

TvnTitleBarItem* TvnTitleItems::Add() { return static_cast<TvnTitleBarItem*>(TCollection::Add()); }

TvnTitleBarItem* TvnTitleItems::Insert(int index) { return static_cast<TvnTitleBarItem*>(TCollection::Insert(index)); }

// ---- Items ----

TvnTitleBarItem::TvnTitleBarItem(TCollection* collection)
    : TCollectionItem(collection), glyph_(std::make_unique<TBitmap>()) {
    // The form may have no window yet, which leaves NotifyWnd null. UpdateSize fills it in later.
    fontData_ = std::make_unique<TvnFontData>(handleOf(TitleBarForm()));
    if (name_.empty()) name_ = "TvnTitleBarItem";
}

TvnTitleBarItem::~TvnTitleBarItem() {
    FreeAnimation();
    HintWnd.reset();
}

// Gives null for an item that sits in no collection or in one of another type, so callers must
// test the result.
TvTitleBar* TvnTitleBarItem::TitleBar() const {
    auto* items = dynamic_cast<TvnTitleItems*>(Collection());
    return items ? items->Owner() : nullptr;
}

TCustomForm* TvnTitleBarItem::TitleBarForm() const {
    TvTitleBar* bar = TitleBar();
    return bar ? bar->OwnerForm() : nullptr;
}

// Both links are cut before Free. With fade->Item null, the fade's destructor no longer touches
// the item, which may itself be in the middle of its destruction. Calling this without a running
// fade does nothing.
void TvnTitleBarItem::FreeAnimation() {
    if (TvnItemAnimation* fade = Animation) {
        Animation = nullptr;
        fade->Item = nullptr;
        fade->Free();
    }
}

// Goes through the setters where there are any, so the target measures itself and notifies its
// form as the values arrive. A target of another type is left to the base class.
void TvnTitleBarItem::AssignTo(TPersistent* dest) {
    auto* other = dynamic_cast<TvnTitleBarItem*>(dest);
    if (!other) {
        TCollectionItem::AssignTo(dest);
        return;
    }
    other->SetAutoSize(autoSize_);
    other->SetAlignment(alignment_);
    other->SetCaption(caption_);
    other->Enabled = Enabled;
    other->SetGlyph(glyph_.get());
    other->SetGroupIndex(groupIndex_);
    other->Hint = Hint;
    other->SetImageIndex(1, imageIndex_);
    other->SetName(name_);
    other->SetNumGlyphs(numGlyphs_);
    other->SetStyle(style_);
    other->SetVisible(visible_);
    other->OnMouseDown = OnMouseDown;
    other->OnMouseUp = OnMouseUp;
}

// A tab that is down reads as pressed whatever FState holds, so hot and normal states stored by
// mouse movement do not change its look.
int TvnTitleBarItem::GetState() const {
    if ((style_ == bsTab && down_) || DropdownOpen) return 2;
    return FState;
}

void TvnTitleBarItem::SetState(int value) {
    if (value == FState) return;
    // While the drop-down shows, a different value is stored as 2. With FState 1 and the menu
    // open, SetState(0) leaves FState at 2, so the mouse moving off the item does not lose the
    // pressed look.
    FState = DropdownOpen ? 2 : value;
}

void TvnTitleBarItem::Invalidate(bool resize) {
    TCustomForm* form = TitleBarForm();
    if (!formUsable(form)) return;
    // Measuring comes before the command is sent, so that a rebuild of the caption finds the new
    // width and height.
    if (resize && autoSize_) UpdateSize();
    // The fade's picture shows the old look: the next frame is made afresh.
    if (Animation) {
        delete Animation->FadeImage;
        Animation->FadeImage = nullptr;
        if (TForm* window = Animation->FadeForm) {
            // The pointer is cleared before the window is freed, so nothing reached from Free can
            // find a half-destroyed window through it. The fade object itself stays and can build
            // a new window.
            Animation->FadeForm = nullptr;
            window->Free();
        }
    }
    notifyForm(handleOf(form));
}

void TvnTitleBarItem::Changed() {
    if (OnItemChange) OnItemChange(this);
}

void TvnTitleBarItem::DoClick() {
    // Cleared before the handler runs. When a press has already clicked, as with a drop-down or a
    // tab, the later DoMouseUp sees no pending press and does not click again.
    MouseIsDown = false;
    if (OnClick) OnClick(this);
}

void TvnTitleBarItem::DoMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A second button pressed while the first is still held is ignored, so one press cannot open
    // the menu or switch the tab twice.
    if (MouseIsDown || !Enabled) return;
    MouseIsDown = true;
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
    switch (style_) {
    case bsButton:
    case bsMenu: {
        TPopupMenu* menu = DropdownMenu;
        TCustomForm* form = TitleBarForm();
        // Without a menu to show, MouseIsDown stays true and the click follows from DoMouseUp when
        // the button is released.
        if (!menu || menu->Items()->Count() == 0 || !form) return;
        // ItemRect is relative to OriginForm's window when there is one, otherwise to the form, so
        // the screen position must start from the same window. With that window at (200, 100) and
        // ItemRect.Left 30 and Bottom 25, the menu opens at (230, 125), directly under the item.
        const HWND reference = OriginForm && OriginForm->HandleAllocated() ? OriginForm->Handle() : handleOf(form);
        RECT origin{};
        if (reference) GetWindowRect(reference, &origin);
        menu->SetWindowHandle(handleOf(form));
        // The flag must surround Popup, because GetState reports 2 from it for as long as the menu
        // is being shown.
        DropdownOpen = true;
        menu->Popup(origin.Left + ItemRect.Left, origin.Top + ItemRect.Bottom);
        DropdownOpen = false;
        // States that arrived while the menu was open were stored as 2, so the item is put back to
        // rest here. The fade that shows the pressed look goes with it, and the form then repaints
        // the normal one.
        FState = 0;
        FreeAnimation();
        Invalidate(false);
        menu->SetWindowHandle(nullptr);
        DoClick();
        return;
    }
    case bsTab: {
        // Pressing the tab that is already down makes no click. DoMouseUp later clears
        // MouseIsDown.
        if (down_) return;
        // The click runs before the down state moves, so an OnClick handler still finds the
        // previous tab of the group down and this one up.
        DoClick();
        auto* items = dynamic_cast<TvnTitleItems*>(Collection());
        for (int i = 0; items && i < items->Count(); ++i) {
            TvnTitleBarItem* other = items->Items(i);
            // Hidden tabs are passed over, so a hidden tab of the same group keeps its down state.
            // Tabs with another GroupIndex are not affected.
            if (other != this && other->visible_ && other->groupIndex_ == groupIndex_ && other->down_) other->SetDown(false);
        }
        SetDown(true);
        return;
    }
    default: return;
    }
}

void TvnTitleBarItem::DoMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (!Enabled) return;
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    // Tabs have already clicked on the press. For the other styles a click needs a press that was
    // seen by DoMouseDown and not yet used up by DoClick.
    if (MouseIsDown && style_ != bsTab) DoClick();
    MouseIsDown = false;
}

void TvnTitleBarItem::UpdateSize() {
    // A hidden item keeps its last size. SetVisible measures it again when it is shown.
    if (!visible_) return;
    TvTitleBar* bar = TitleBar();
    if (!fontData_->NotifyWnd) fontData_->NotifyWnd = handleOf(TitleBarForm());
    TCustomImageList* images = bar ? bar->Images() : nullptr;
    // A valid image index takes precedence over the glyph. An index of -1 or one past the end of
    // the list falls through to the glyph instead.
    if (images && imageIndex_ >= 0 && imageIndex_ < images->Count()) {
        ContentWidth = images->Width();
        ContentHeight = images->Height();
    } else if (!glyph_->Empty()) {
        // The glyph holds NumGlyphs frames side by side, so only the width of one frame counts.
        ContentWidth = SkinDiv(glyph_->Width(), numGlyphs_);
        ContentHeight = glyph_->Height();
    } else {
        ContentWidth = ContentHeight = 0;
    }
    TFont* used = fontData_->UsedFont();
    if (!caption_.empty()) {
        // UsedFont starts from the system's caption font, and the item's own style, name and
        // height are laid over it. The handle must be set first, since it replaces the whole font
        // and would wipe out the parts set before it.
        used->SetHandle(CaptionFont());
        TFont* own = fontData_->Font();
        if (!fontData_->UseSysStyle()) used->SetStyle(own->Style());
        if (!fontData_->UseSysFontName()) used->SetName(own->Name());
        used->SetHeight(fontData_->UseSysSize() ? CaptionFontHeight() : own->Height());
        const TSize extent = TextSize(used, caption_);
        // Spacing separates picture and text, so it is added only when there is a picture. A
        // 16-pixel picture, spacing 4 and a 50-pixel caption make 70, and a tab adds 4 more.
        if (ContentWidth != 0) ContentWidth += spacing_;
        ContentWidth += extent.cx + (style_ == bsTab ? 4 : 0);
        ContentHeight = std::max(static_cast<int>(extent.cy), ContentHeight);
    }
    if ((style_ == bsButton || style_ == bsMenu) && DropdownMenu) {
        ContentWidth += style_ == bsMenu ? 4 : 1;
        // The arrow is measured in a font of its own: the caption keeps the font it is written in.
        TFont arrow;
        arrow.SetName("Marlett");
        arrow.SetCharset(DEFAULT_CHARSET);
        // The arrow follows the height of the caption's font, so it grows with the text.
        arrow.SetHeight(used->Height());
        ContentWidth += TextSize(&arrow, "u").cx;
    }
    if (style_ == bsMenu || style_ == bsTab) ContentHeight += 1;
    // A spacer keeps the width and height it was given. Only its content measures are refreshed.
    if (style_ == bsSpacing) return;
    const int margin = bar ? bar->ItemsMargin() : 3;
    // Margins count on both sides, and no item gets smaller than 16 by 16. With margin 3, a bsMenu
    // item whose content is 60 by 17 becomes 2 * (4 + 3) + 60 = 74 wide and 2 * 3 + 17 = 23 high.
    // An empty button would come to 6 and is raised to 16.
    width_ = std::max(16, 2 * (IntXMargin() + margin) + ContentWidth);
    height_ = std::max(16, 2 * margin + ContentHeight);
}

// Shared body of the integer setters. An unchanged value returns early, which saves a rebuild of
// the caption.
void TvnTitleBarItem::setInt(int& field, int value, bool resize) {
    if (field == value) return;
    field = value;
    Invalidate(resize);
}

void TvnTitleBarItem::SetAlignment(TvnItemAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    Invalidate(true);
}

void TvnTitleBarItem::SetAutoSize(bool value) {
    if (autoSize_ == value) return;
    autoSize_ = value;
    Invalidate(true);
}

void TvnTitleBarItem::SetCaption(const String& value) {
    if (caption_ == value) return;
    caption_ = value;
    Invalidate(true);
}

void TvnTitleBarItem::SetDown(bool value) {
    if (down_ == value) return;
    down_ = value;
    // Keeps the stored state in step with the flag, so that an item released by its group goes
    // back to the normal look and not to an old hot or pressed one.
    SetState(value ? 2 : 0);
    Invalidate(false);
}

void TvnTitleBarItem::SetGlyph(TBitmap* value) {
    // The item copies into its own bitmap, and the caller keeps `value`.
    glyph_->Assign(value);
    Invalidate(true);
}

// On a visible auto-sized item of a loaded form, the resize that follows measures again and
// replaces the height just set. A fixed height or width therefore needs AutoSize off, except for
// spacers, which UpdateSize leaves alone.
void TvnTitleBarItem::SetHeight(int value) { setInt(height_, value, true); }
void TvnTitleBarItem::SetNumGlyphs(int value) { setInt(numGlyphs_, value, true); }
void TvnTitleBarItem::SetSpacing(int value) { setInt(spacing_, value, true); }
void TvnTitleBarItem::SetWidth(int value) { setInt(width_, value, true); }
void TvnTitleBarItem::SetGroupIndex(int value) { setInt(groupIndex_, value, false); }

void TvnTitleBarItem::SetStyle(TvnBtnStyle value) {
    if (style_ == value) return;
    style_ = value;
    Invalidate(true);
}

void TvnTitleBarItem::SetVisible(bool value) {
    if (visible_ == value) return;
    // Stored before Invalidate, because UpdateSize skips hidden items and would otherwise not
    // measure the one being shown.
    visible_ = value;
    Invalidate(true);
}

void TvnTitleBarItem::SetSkinSection(const String& value) {
    if (skinSection_ == value) return;
    skinSection_ = value;
    Invalidate(false);
    // Besides the repaint, OnItemChange is raised so that a listener can react to the new section
    // name.
    Changed();
}

int TvnTitleBarItem::GetImageIndex(int index) const {
    switch (index) {
    case 0: return disabledImageIndex_;
    case 1: return imageIndex_;
    case 2: return hotImageIndex_;
    case 3: return pressedImageIndex_;
    default: return -1;
    }
}

void TvnTitleBarItem::SetImageIndex(int index, int value) {
    // A new picture of any state shows the item at rest.
    SetState(0);
    // Uses the same numbering as GetImageIndex. An unknown index gives no field, and the call ends
    // after the state was reset.
    int* field = index == 0 ? &disabledImageIndex_ : index == 1 ? &imageIndex_ : index == 2 ? &hotImageIndex_
                                                                            : index == 3 ? &pressedImageIndex_ : nullptr;
    if (!field || *field == value) return;
    *field = value;
    Invalidate(false);
}

// ---- The component ----

namespace {
TForm* requireForm(TComponent* owner) {
    auto* form = dynamic_cast<TForm*>(owner);
    // Runs inside the constructor's base initializer, so a wrong owner is refused before the
    // component exists. The static_cast in the constructor body relies on this check.
    if (!form) throw EAbort("TvTitleBar component may be used with forms only!");
    return form;
}
}  // namespace

TvTitleBar::TvTitleBar(TComponent* owner) : TComponent(requireForm(owner)) {
    ownerForm_ = static_cast<TForm*>(owner);
    menuBtnImage_ = std::make_unique<TBitmap>();
    // The picture is optional: without the resource the bitmap stays empty and no load is
    // attempted.
    if (FindResource(HInstance, "MENUBTN", RT_BITMAP)) {
        menuBtnImage_->LoadFromResourceName(HInstance, "MENUBTN");
        // Must come before PrepareMenuBtn, which leaves a bitmap of another pixel format
        // untouched.
        menuBtnImage_->SetPixelFormat(pf32bit);
        PrepareMenuBtn(menuBtnImage_.get());
    }
    items_ = new TvnTitleItems(this);
    // The form's provider hears of the component only now that it is whole.
    for (int i = 0; i < ownerForm_->ComponentCount(); ++i)
        if (auto* provider = dynamic_cast<TvSkinProvider*>(ownerForm_->Components(i)); provider && !provider->TitleBar())
            provider->SetTitleBar(this);
}

TvTitleBar::~TvTitleBar() {
    // The items' fades are owned by the form and point at the items.
    for (int i = 0; items_ && i < items_->Count(); ++i) items_->Items(i)->FreeAnimation();
    delete items_;
    items_ = nullptr;
}

void TvTitleBar::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // SetImages registers for this notice. When the image list is destroyed first, the pointer is
    // dropped here, and UpdateSize then falls back to the glyphs.
    if (operation == opRemove && component == images_) images_ = nullptr;
}

void TvTitleBar::Loaded() {
    // Makes up for the measuring that the setters skipped while the form was loading.
    for (int i = 0; i < items_->Count(); ++i)
        if (items_->Items(i)->AutoSize()) items_->Items(i)->UpdateSize();
    TComponent::Loaded();
}

void TvTitleBar::Invalidate() {
    if (formUsable(ownerForm_)) notifyForm(handleOf(ownerForm_));
}

void TvTitleBar::SetImages(TCustomImageList* value) {
    if (images_ == value) return;
    // The old list must be told to forget this component before the pointer moves on to the new
    // one.
    if (images_) images_->RemoveFreeNotification(this);
    images_ = value;
    if (images_) images_->FreeNotification(this);
    Invalidate();
}

void TvTitleBar::SetItems(TvnTitleItems* value) {
    if (value == items_ || !value) return;
    delete items_;
    items_ = value;
}

void TvTitleBar::SetShowCaption(bool value) {
    if (showCaption_ == value) return;
    showCaption_ = value;
    Invalidate();
}

// Works in two passes. The first adds up the widths of each alignment group, because the right and
// centred groups need their totals to find their starting points. The second hands out rectangles
// from left to right in collection order. Hidden items take no room, and their old ItemRect is
// left as it was.
void TvTitleBar::CalcSizes() {
    WidthLeft = WidthRight = WidthCenter = WidthInSpace = 0;
    for (int i = 0; i < items_->Count(); ++i) {
        TvnTitleBarItem* item = items_->Items(i);
        if (!item->Visible()) continue;
        switch (item->Alignment()) {
        case TvnItemAlignment::taLeftJustify: WidthLeft += item->Width(); break;
        case TvnItemAlignment::taRightJustify: WidthRight += item->Width(); break;
        case TvnItemAlignment::taCenter: WidthCenter += item->Width(); break;
        case TvnItemAlignment::taCenterInSpace: WidthInSpace += item->Width(); break;
        }
    }
    int left = ItemsArea.Left;
    int right = ItemsArea.Right - WidthRight;
    // Example with ItemsArea from 10 to 310, RightLimit 400 and group widths left 60, right 40,
    // centre 50, in space 80. The right group starts at 310 - 40 = 270, the centre group at 10 +
    // (400 - 10 - 50) / 2 = 180, and the in-space group at 10 + 60 + (300 - 40 - 60 - 80) / 2 =
    // 130. Nothing here keeps groups from overlapping when the band is too narrow.
    int centre = ItemsArea.Left + (RightLimit - ItemsArea.Left - WidthCenter) / 2;
    int inSpace = ItemsArea.Left + WidthLeft + (ItemsArea.Right - ItemsArea.Left - WidthRight - WidthLeft - WidthInSpace) / 2;
    for (int i = 0; i < items_->Count(); ++i) {
        TvnTitleBarItem* item = items_->Items(i);
        if (!item->Visible()) continue;
        TRect& r = item->ItemRect;
        // Menus hang from the top of the band and tabs stand on its bottom edge. The other styles
        // are centred on CenterY: with CenterY 15 and height 21 the item spans 5 to 26.
        switch (item->Style()) {
        case bsMenu: r.Top = ItemsArea.Top; break;
        case bsTab: r.Top = ItemsArea.Bottom - item->Height(); break;
        default: r.Top = CenterY - item->Height() / 2; break;
        }
        r.Bottom = r.Top + item->Height();
        // Each group has its own cursor, which moves on by the item's width, so neighbours of a
        // group touch without a gap.
        int* cursor = nullptr;
        switch (item->Alignment()) {
        case TvnItemAlignment::taLeftJustify: cursor = &left; break;
        case TvnItemAlignment::taRightJustify: cursor = &right; break;
        case TvnItemAlignment::taCenter: cursor = &centre; break;
        case TvnItemAlignment::taCenterInSpace: cursor = &inSpace; break;
        }
        r.Left = *cursor;
        r.Right = r.Left + item->Width();
        *cursor += item->Width();
    }
}

// ---- Item fades ----

TvnItemAnimation::TvnItemAnimation(TComponent* owner) : TvnSBAnimation(owner) {}

// The fade can also go together with the form that owns it. It then clears the item's pointer
// itself, so the item is not left holding a dead fade. After FreeAnimation, Item is already null
// and this step is skipped.
TvnItemAnimation::~TvnItemAnimation() {
    SetEnabled(false);
    freeOld();
    if (Item && Item->Animation == this) Item->Animation = nullptr;
}

void TvnItemAnimation::freeOld() {
    if (TForm* old = OldFadeForm) {
        OldFadeForm = nullptr;
        old->Free();
    }
}

// The new look now covers the old one, so the window kept underneath for the cross-fade can go.
void TvnItemAnimation::FadedIn() { freeOld(); }

// Positions and mouse tests must start from the window that ItemRect is relative to: OriginForm
// while it has a handle, otherwise the form's own window.
HWND TvnItemAnimation::AnchorWindow() const {
    TForm* origin = Item ? Item->OriginForm : nullptr;
    return origin && origin->HandleAllocated() ? origin->Handle() : OwnerWnd;
}

void TvnItemAnimation::StartAnimation(int state, bool up) {
    // Asking again for the look already being shown or approached does not restart the fade.
    if (state == TargetState) return;
    TargetState = state;
    if (state != 0) {
        // A pressed look starts with a fresh window. In a cross-fade the earlier window has
        // already been moved to OldFadeForm, so it survives this call.
        if (state == 2) freeWindow();
        // The first frame is shown at once at step 1, and the timer goes on from step 2.
        CurStep = 1;
        Rising = up;
        UpdateForm(std::min(Step(), 255));
        CurStep = 2;
    } else {
        // The normal look's picture is made anew for the fade-out.
        freeWindow();
        Rising = false;
        // The fade-out begins one step below where the fade-in had got to, so a half-risen look
        // falls from about its present alpha without jumping to full.
        --CurStep;
        UpdateForm(std::min(Step(), 255));
    }
    // With a single step the frame just shown is the whole fade, and no timer is started from
    // here.
    if (MaxSteps > 1) SetEnabled(true);
}

void TvnItemAnimation::CheckMouseLeave() {
    if (!Item) return;
    POINT cursor;
    GetCursorPos(&cursor);
    RECT origin;
    if (!GetWindowRect(AnchorWindow(), &origin)) return;
    // The cursor is in screen coordinates and ItemRect is relative to the anchor window, so the
    // window's corner is subtracted before the test.
    if (!Item->ItemRect.Contains(TPoint{cursor.X - origin.Left, cursor.Y - origin.Top})) {
        // The timer is stopped before the message goes out. SendMessage runs the handler to its
        // end, and stopping afterwards could switch off a fade-out that the handler had just
        // started.
        SetEnabled(false);
        SendMessage(OwnerWnd, WM_MOUSELEAVE, 0, 0);
    }
}

TRect TvnItemAnimation::GetFormBounds() const {
    RECT window{};
    GetWindowRect(AnchorWindow(), &window);
    const TRect item = Item ? Item->ItemRect : TRect{};
    const int left = window.Left + item.Left, top = window.Top + item.Top;
    // A reversed rectangle gives a size of zero, never a negative one, since MakeImg creates its
    // bitmap from this size.
    return TRect{left, top, left + std::max(item.Width(), 0), top + std::max(item.Height(), 0)};
}

void TvnItemAnimation::MakeImg() {
    // During a fade-out the picture is painted once and then kept, as only its alpha changes from
    // step to step.
    if (TargetState == 0 && FadeImage) return;
    const TRect r = GetFormBounds();
    delete FadeImage;
    FadeImage = CreateBmp32(r.Width(), r.Height());
    const TRect whole{0, 0, r.Width(), r.Height()};
    // Normally the item's painter fills the picture. Without one the item shows as an opaque
    // yellow block.
    if (Item && Item->PaintProc) {
        Item->PaintProc(Item, whole, FadeImage, true);
    } else {
        FillOpaque(FadeImage, whole, static_cast<TColor>(0x0000FFFF));
        SetAlphaRect(FadeImage, whole, 255, false);
    }
}

void StartItemAnimation(TvnTitleBarItem* item, int, int steps, bool up, TForm* form) {
    if (!item) return;
    // The look comes from the item's own state, so the caller must have set that state before
    // starting the fade.
    const int state = item->GetState();
    if (TvnItemAnimation* fade = item->Animation) {
        // Covers going from pressed back to hot, and anything that ends in pressed. An older
        // window still kept from an earlier cross-fade is freed first, since only one can be held.
        if ((state == 1 && fade->TargetState == 2) || state == 2) {
            // A cross-fade: the shown window stays under the new one until that one is whole.
            if (TForm* old = fade->OldFadeForm) {
                fade->OldFadeForm = nullptr;
                old->Free();
            }
            fade->OldFadeForm = fade->FadeForm;
            fade->FadeForm = nullptr;
            delete fade->FadeImage;
            fade->FadeImage = nullptr;
        }
        // With `up` set the target already equals the state, so StartAnimation below returns at
        // once and the running timer carries on. Without it StartAnimation sees a new target and
        // sets up the step and the first frame.
        if (up) fade->TargetState = state;
        fade->MaxSteps = steps;
        fade->Rising = up;
        fade->SetEnabled(true);
        item->OriginForm = form;
        fade->StartAnimation(state, true);
        // A pressed look goes straight to its last step, so the press is answered without a slow
        // rise.
        if (state == 2) fade->CurStep = steps;
        return;
    }
    TCustomForm* owner = item->TitleBarForm();
    // Without a window there is nothing to place the fade over, so the item changes its look
    // without one.
    if (!owner || !owner->HandleAllocated()) return;
    // The form owns the fade and the item only points at it. Item and Animation must be set as a
    // pair, because FreeAnimation and the fade's destructor rely on both links.
    auto* fade = new TvnItemAnimation(owner);
    item->OriginForm = form;
    fade->OwnerWnd = owner->Handle();
    fade->SetEnabled(false);
    fade->Item = item;
    fade->MaxSteps = steps;
    fade->SetInterval(kTitleFadeInterval);
    item->Animation = fade;
    fade->StartAnimation(state, true);
}

// ---- Hints ----

void ShowHintWnd(TvnTitleBarItem* item) {
    // An item has at most one hint window. While it is held, repeated calls from mouse movement do
    // nothing, and HideHintWnd must run before a changed hint text can show.
    if (!item || item->HintWnd || !item->ShowHint || item->Hint.empty()) return;
    TCustomForm* form = item->TitleBarForm();
    TRect work;
    const HMONITOR monitor = MonitorFromWindow(handleOf(form), MONITOR_DEFAULTTONEAREST);
    MONITORINFO info;
    // The size must be filled in before the call, because GetMonitorInfo uses it to tell which
    // structure it was given.
    info.cbSize = sizeof(info);
    GetMonitorInfo(monitor, &info);
    work = info.rcWork;
    item->HintWnd.reset(ShowCaptionHint(item->Hint, work));
}

void HideHintWnd(TvnTitleBarItem* item) {
    if (item) item->HintWnd.reset();
}

// ---- Pixels and fonts ----

void PrepareMenuBtn(TBitmap* bitmap) {
    // Run this only once per bitmap: a second pass would invert the alpha back and darken the
    // colours again.
    if (!bitmap || bitmap->PixelFormat() != pf32bit) return;
    for (int y = 0; y < bitmap->Height(); ++y) {
        auto* row = static_cast<std::uint32_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < bitmap->Width(); ++x) {
            const std::uint32_t p = row[x];
            if (p == 0x00FF00FFu) continue;
            const std::uint32_t a = 255 - (p >> 24);
            // A white pixel 0x00FFFFFF gets alpha 255 and channels of 255 * 255 / 256 = 254,
            // giving 0xFFFEFEFE. Dividing by 256 rounds down, so a channel never exceeds its
            // alpha, as premultiplied pixels require.
            const std::uint32_t r = ((p >> 16) & 0xFF) * a / 256, g = ((p >> 8) & 0xFF) * a / 256, b = (p & 0xFF) * a / 256;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

namespace {
bool captionLogFont(LOGFONT& font) {
    NONCLIENTMETRICS metrics;
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return false;
    font = metrics.lfCaptionFont;
    return true;
}
}  // namespace

// Creates a new GDI font at each call, so the handle has to be handed to an owner. UpdateSize
// gives it to UsedFont.
HFONT CaptionFont() {
    LOGFONT font;
    return captionLogFont(font) ? CreateFontIndirect(&font) : nullptr;
}

int CaptionFontHeight() {
    LOGFONT font;
    // The value is passed on with its sign. In a LOGFONT a negative height means the character
    // height and a positive one the cell height.
    return captionLogFont(font) ? font.lfHeight : 0;
}

TSize TextSize(TFont* font, const String& text) {
    SIZE size{0, 0};
    const HDC dc = GetDC(nullptr);
    if (!dc) return TSize{0, 0};
    const HGDIOBJ old = SelectObject(dc, font->Handle());
    if (!GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size)) size = SIZE{0, 0};
    // The previous font goes back before the context is released, so that the caller's font is not
    // left selected in it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return TSize{size.cx, size.cy};
}

void PaintItemNoAlpha(TBitmap* dst, TBitmap* src, const TRect& dstRect, const TRect& srcRect, const TRect& margins) {
    if (!dst || !src || dst->PixelFormat() != pf32bit || src->PixelFormat() != pf32bit) return;
    src->SetTransparentColor(static_cast<TColor>(0xFF00FF));
    dst->SetTransparentColor(static_cast<TColor>(0xFF00FF));
    const HDC dc = dst->Canvas()->Handle(), sdc = src->Canvas()->Handle();
    // COLORONCOLOR drops or repeats whole rows and columns instead of blending them, so stretched
    // pixels keep exact source colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    // One corner, pixel by pixel, without the key colour.
    auto corner = [&](int sx, int sy, int dx, int dy, int w, int h) {
        for (int y = 0; y < h; ++y) {
            const int srow = sy + y, drow = dy + y;
            // Rows and columns outside either bitmap are skipped, so margins larger than a picture
            // cannot read or write past its pixels.
            if (srow < 0 || srow >= src->Height() || drow < 0 || drow >= dst->Height()) continue;
            const auto* in = static_cast<const std::uint32_t*>(src->ScanLine(srow));
            auto* out = static_cast<std::uint32_t*>(dst->ScanLine(drow));
            for (int x = 0; x < w; ++x) {
                const int scol = sx + x, dcol = dx + x;
                if (scol < 0 || scol >= src->Width() || dcol < 0 || dcol >= dst->Width()) continue;
                if (in[scol] != 0x00FF00FFu) out[dcol] = in[scol];
            }
        }
    };
    const int l = margins.Left, t = margins.Top, r = margins.Right, b = margins.Bottom;
    corner(srcRect.Left, srcRect.Top, dstRect.Left, dstRect.Top, l, t);
    corner(srcRect.Left, srcRect.Bottom - b, dstRect.Left, dstRect.Bottom - b, l, b);
    corner(srcRect.Right - r, srcRect.Top, dstRect.Right - r, dstRect.Top, r, t);
    corner(srcRect.Right - r, srcRect.Bottom - b, dstRect.Right - r, dstRect.Bottom - b, r, b);
    // Only the middle parts stretch. A 20 by 20 source with margins of 4 has a 12 by 12 middle,
    // which fills 92 by 22 in a 100 by 30 target, while the corners stay 4 by 4.
    const int srcMiddleH = srcRect.Height() - t - b, dstMiddleH = dstRect.Height() - t - b;
    const int srcMiddleW = srcRect.Width() - l - r, dstMiddleW = dstRect.Width() - l - r;
    if (srcMiddleH > 0) {
        // The stretched parts are plain copies: unlike the corners, they carry key-coloured pixels
        // over into the target.
        StretchBlt(dc, dstRect.Left, dstRect.Top + t, l, dstMiddleH, sdc, srcRect.Left, srcRect.Top + t, l, srcMiddleH, SRCCOPY);
        StretchBlt(dc, dstRect.Right - r, dstRect.Top + t, r, dstMiddleH, sdc, srcRect.Right - r, srcRect.Top + t, r, srcMiddleH,
                   SRCCOPY);
    }
    if (srcMiddleW > 0) {
        StretchBlt(dc, dstRect.Left + l, dstRect.Top, dstMiddleW, t, sdc, srcRect.Left + l, srcRect.Top, srcMiddleW, t, SRCCOPY);
        StretchBlt(dc, dstRect.Left + l, dstRect.Bottom - b, dstMiddleW, b, sdc, srcRect.Left + l, srcRect.Bottom - b, srcMiddleW, b,
                   SRCCOPY);
    }
    StretchBlt(dc, dstRect.Left + l, dstRect.Top + t, dstMiddleW, dstMiddleH, sdc, srcRect.Left + l, srcRect.Top + t, srcMiddleW,
               srcMiddleH, SRCCOPY);
}

void FillOpaque(TBitmap* bitmap, const TRect& r, TColor color) {
    if (!bitmap || bitmap->PixelFormat() != pf32bit) return;
    // A TColor keeps red in its lowest byte and a 32-bit bitmap pixel keeps blue there, so the two
    // are exchanged. 0x0000FFFF becomes 0x00FFFF00, and with full alpha 0xFFFFFF00.
    const std::uint32_t pixel = SwapRB(static_cast<std::uint32_t>(color)) | 0xFF000000u;
    // The rectangle is clipped to the bitmap. One that lies wholly outside ends up with its right
    // or bottom before its start, and the loops do not run.
    const TRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, bitmap->Width()), std::min(r.Bottom, bitmap->Height())};
    for (int y = c.Top; y < c.Bottom; ++y) {
        auto* row = static_cast<std::uint32_t*>(bitmap->ScanLine(y));
        for (int x = c.Left; x < c.Right; ++x) row[x] = pixel;
    }
}

void SetAlphaRect(TBitmap* bitmap, const TRect& r, std::uint8_t alpha, bool skipKey) {
    if (!bitmap || bitmap->PixelFormat() != pf32bit) return;
    const TRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, bitmap->Width()), std::min(r.Bottom, bitmap->Height())};
    for (int y = c.Top; y < c.Bottom; ++y) {
        auto* row = static_cast<std::uint32_t*>(bitmap->ScanLine(y));
        for (int x = c.Left; x < c.Right; ++x) {
            // Giving a key pixel another alpha would change its value, and later comparisons with
            // 0x00FF00FF would no longer recognise it. Pass skipKey where the key must survive.
            if (skipKey && row[x] == 0x00FF00FFu) continue;
            // Replaces only the alpha byte. The colours are not premultiplied to match, so an
            // alpha below 255 leaves that to the caller.
            row[x] = (row[x] & 0x00FFFFFFu) | static_cast<std::uint32_t>(alpha) << 24;
        }
    }
}
