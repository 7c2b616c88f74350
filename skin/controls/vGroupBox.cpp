/*
 * Composes a group box in a cache bitmap, from the parent's picture, a frame and a caption box,
 * and copies it to the device context before the child controls are painted. Setters invalidate
 * the skin data, and a paint measures the caption and rebuilds the cache unless an urgent request
 * already did. Without an active skin, painting falls back to the standard group box. The radio
 * group keeps one button per item in the same order, so a button's place in the vector is its item
 * index. A click passes the group's veto, then updates the selected index and raises the group's
 * events.
 */
#include "skin/controls/vGroupBox.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kGroupBoxKind = 74;
// The standard control's bevel width, which a caption box never gets narrower than twice.
constexpr int kHostBevelWidth = 1;
constexpr int kMaxColumns = 16;

}  // namespace

// ---- TvMargin -----------------------------------------------------------------------------------

TvMargin::TvMargin(TControl* control) : Control(control) {}

// An index outside 0 to 3 stores nothing. Invalidate runs in either case, so setting an unchanged
// value still invalidates the box.
void TvMargin::SetMargin(int index, int value) {
    if (index >= 0 && index < 4 && values_[index] != value) values_[index] = value;
    Invalidate();
}

// Does nothing while the control is loading, and the cast leaves a Control that is not a group box
// alone.
void TvMargin::Invalidate() {
    if (InState(Control, csLoading)) return;
    if (auto* box = dynamic_cast<TvGroupBox*>(Control)) box->SkinData()->Invalidate();
}

// ---- TvGroupBox ---------------------------------------------------------------------------------

TvGroupBox::TvGroupBox(TComponent* owner)
    : TGroupBox(owner), skinData_(new TvCommonData(this, true)), captionMargin_(new TvMargin(this)) {
    TControlStyle style = ControlStyle();
    // csOpaque promises the VCL that a control fills its whole area. Here the parent's picture
    // shows above the frame and through its corners, so the flag must be off.
    style.Exclude(csOpaque);
    SetControlStyle(style);
    skinData_->CtrlKind = kGroupBoxKind;
    skinData_->HostControl = this;
}

// The member is cleared before the object is deleted, so a message or paint that arrives during
// the deletion finds null and takes the early exits in WndProc, Dispatch, Paint and PaintToDC.
TvGroupBox::~TvGroupBox() {
    TvCommonData* data = skinData_;
    skinData_ = nullptr;
    delete data;
    delete captionMargin_;
}

// The VCL calls Loaded only for controls read from a form, so one created in code gets its skin
// data initialised here. A streamed control passes through both.
void TvGroupBox::AfterConstruction() {
    TGroupBox::AfterConstruction();
    skinData_->Loaded();
}

void TvGroupBox::Loaded() {
    TGroupBox::Loaded();
    skinData_->Loaded();
}

// Aligned children start lower by a positive caption offset and higher by a negative one, in step
// with the caption box.
void TvGroupBox::AdjustClientRect(TRect& rect) {
    if (InState(this, csDestroying)) return;
    TGroupBox::AdjustClientRect(rect);
    rect.Top += captionYOffset_;
}

void TvGroupBox::Paint() {
    if (skinData_ && skinData_->Skinned(true))
        PaintToDC(Canvas()->Handle());
    else
        TGroupBox::Paint();
}

void TvGroupBox::SetCaptionLayout(vGroupBox::TvCaptionLayout value) {
    if (value == captionLayout_) return;
    captionLayout_ = value;
    // The layout only moves the caption, so a box without a caption has nothing to redraw.
    if (!Caption().empty()) skinData_->Invalidate();
}

void TvGroupBox::SetCaptionSkin(const String& value) {
    if (value == captionSkin_) return;
    captionSkin_ = value;
    skinData_->Invalidate();
}

void TvGroupBox::SetCaptionWidth(int value) {
    if (value == captionWidth_) return;
    captionWidth_ = value;
    skinData_->Invalidate();
}

void TvGroupBox::SetCaptionYOffset(int value) {
    if (value == captionYOffset_) return;
    captionYOffset_ = value;
    skinData_->Invalidate();
}

// The inherited handling runs first. The cache canvas must then take the font as well, because
// TextHeight and CaptionRect measure with that canvas and would otherwise size the caption box for
// the old font.
void TvGroupBox::WMFontChanged(TMessage& message) {
    TGroupBox::Dispatch(message);
    InitCacheBmp(skinData_);
    skinData_->CacheBitmap->Canvas()->Font()->Assign(Font());
    if (!Caption().empty()) skinData_->Invalidate();
}

void TvGroupBox::Dispatch(TMessage& message) {
    if (message.Msg == CM_FONTCHANGED && skinData_) {
        WMFontChanged(message);
        return;
    }
    TGroupBox::Dispatch(message);
}

// Measures one line in the cache's font, with a floor of 4 and 2 pixels of air: a height of 13
// gives 15, and a height of 0 gives 6.
int TvGroupBox::TextHeight() {
    InitCacheBmp(skinData_);
    return std::max(4, vnTextHeight(skinData_->CacheBitmap->Canvas(), "W")) + 2;
}

// Returns the caption box in the control's own coordinates; Top can be negative. PrepareCache uses
// it for the parent strip and the frame's start, and WriteText draws into it, so all three agree
// on the same box.
TRect TvGroupBox::CaptionRect() {
    const TvMargin& margin = *captionMargin_;
    const int h = margin.Left() + margin.Right();
    TRect c;
    c.Top = 0;
    c.Bottom = TextHeight() + margin.Top() + margin.Bottom();
    if (skinData_->Skinned()) {
        // A positive offset makes the box taller and a negative one moves it up. With a text
        // height of 15 and no margins, offset 5 gives 0 to 20, while offset -5 gives -5 to 10,
        // still 15 high.
        c.Bottom += captionYOffset_;
        if (captionYOffset_ < 0) c.Top = captionYOffset_;
    }
    const bool rightToLeft = UseRightToLeftAlignment();
    // A width of 0 means the box fits its text. In a control 200 wide, with text of 40 and side
    // margins of 2 each, h is 4: left layout gives 6 to 54, centred 75 to 123 and right 146 to
    // 194. Right-to-left alignment swaps the left and right cases.
    if (captionWidth_ == 0) {
        InitCacheBmp(skinData_);
        const int w = vnTextWidth(skinData_->CacheBitmap->Canvas(), Caption());
        switch (captionLayout_) {
        case clTopCenter: c.Left = (Width() - w - h - 6) / 2; break;
        case clTopRight: c.Left = rightToLeft ? 6 : Width() - w - 2 * h - 6; break;
        default: c.Left = rightToLeft ? Width() - w - 2 * h - 6 : 6; break;
        }
        c.Left = std::max(c.Left, 0);
        c.Right = std::min(c.Left + w + 2 * h, Width());
    } else {
        // A fixed width ignores the text's length; WriteText shortens what does not fit. In a
        // control 200 wide, with width 80 and side margins of 2, the left layout gives 8 to 90 and
        // the right one 112 to 194.
        const int w = captionWidth_;
        switch (captionLayout_) {
        case clTopCenter: c.Left = (Width() - w - 6) / 2; break;
        case clTopRight: c.Left = rightToLeft ? margin.Left() + 6 : Width() - w - margin.Right() - 6; break;
        default: c.Left = rightToLeft ? Width() - w - margin.Right() - 6 : margin.Left() + 6; break;
        }
        c.Left = std::max(c.Left, 0);
        c.Right = std::min(c.Left + w + margin.Left(), Width());
    }
    // An empty caption without margins gives equal edges; moving each out by one pixel leaves a
    // box 2 wide.
    if (c.Right - c.Left < 2 * kHostBevelWidth) {
        c.Left -= kHostBevelWidth;
        c.Right += kHostBevelWidth;
    }
    return c;
}

// Builds the picture from back to front: parent strip, frame, caption. The caption comes last
// because it lies over the frame's top edge. PaintToDC calls this for ordinary paints, and WndProc
// calls it ahead of an urgent one.
void TvGroupBox::PrepareCache() {
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    const TRect c = CaptionRect();
    HDC cacheDC = cache->Canvas()->Handle();
    // The parent is needed only above the frame, so a strip as high as the caption box is enough.
    // The source point is the control's place in its parent plus the parent picture's own offset.
    if (ci.IsValid && ci.SourceBitmap)
        BitBlt(cacheDC, 0, 0, Width(), c.Height(), ci.SourceBitmap->Canvas()->Handle(), Left() + ci.SourceX,
               Top() + ci.SourceY, SRCCOPY);
    else if (Parent())
        FillDC(cacheDC, TRect{0, 0, Width(), c.Bottom}, ci.PlainColor);
    // The frame starts halfway down the caption box, or at the top when the box rises above it.
    // It is drawn in a picture of its own so that its transparent corners find the parent's
    // picture at the frame's own place.
    const int y0 = captionYOffset_ < 0 ? 0 : c.Height() / 2;
    // A control no taller than half its caption box has no room for a frame, and the test keeps a
    // bitmap of zero or negative height from being requested. With a caption box 20 high the frame
    // starts at row 10.
    if (Height() - y0 > 0) {
        std::unique_ptr<TBitmap> frame(CreateBmp32(Width(), Height() - y0));
        PaintItem(skinData_, ci, false, 0, TRect{0, 0, frame->Width(), frame->Height()}, TPoint{Left(), Top() + y0},
                  frame.get(), true);
        BitBlt(cacheDC, 0, y0, frame->Width(), frame->Height(), frame->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    if (!Caption().empty()) WriteText(c, ci);
    skinData_->BackgroundDirty = false;
}

// Paints the control and its children into dc. It returns without drawing when there is no skin,
// during destruction, or when the control is hidden outside the designer.
void TvGroupBox::PaintToDC(HDC dc) {
    if (!skinData_ || !skinData_->Skinned(true) || InState(this, csDestroying)) return;
    if (!Visible() && !InState(this, csDesigning)) return;
    // While an animation is being prepared, only the context registered as its print target is
    // painted.
    if (InAnimationProcess && dc != skinData_->PrintTarget) return;
    // The flag records that a paint was skipped during an update. The SCMD_PARENTUPDATED branch of
    // WndProc looks at it later and redraws the control.
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (skinData_->PaintSuspended) return;
    if (skinData_->RepaintIfMoved() && Parent()) {
        const TRect client = Parent()->ClientRect();
        // Tests the top left and bottom right corners, one pixel inside: if either lies outside
        // the parent's client area, the control counts as partly visible.
        skinData_->PartlyVisible = !client.Contains(TPoint{Left() + 1, Top() + 1}) ||
                                   !client.Contains(TPoint{Left() + Width() - 1, Top() + Height() - 1});
    } else {
        skinData_->PartlyVisible = false;
    }
    // In urgent mode the cache was already built when SCMD_SETURGENT arrived, so it is only copied
    // here.
    if (!skinData_->PaintUrgently) PrepareCache();
    CopyWinControlCache(this, skinData_, TRect{0, 0, Width(), Height()}, TRect{0, 0, Width(), Height()}, dc, false, 0,
                        0);
    ::PaintControls(dc, this, true, TPoint{0, 0});
    SetParentUpdated(this);
}

// Draws the caption box and its text into the cache. Without a caption skin the box takes its
// background from the parent's picture and hides the frame behind it; with one it is laid over the
// cache, so the frame drawn earlier can show through.
void TvGroupBox::WriteText(const TRect& c, const TCacheInfo& ci) {
    TvSkinManager* manager = skinData_->GetSkinManager();
    if (!manager) return;
    TBitmap* cache = skinData_->CacheBitmap;
    const TvMargin& margin = *captionMargin_;
    // A measured box fits its text, so the text is centred. A fixed width may be too small, so the
    // text starts at the left and ends in an ellipsis when cut.
    UINT flags = DT_SINGLELINE | DT_VCENTER | (captionWidth_ == 0 ? DT_CENTER : DT_END_ELLIPSIS);
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    const int state = Focused() ? 1 : 0;
    if (captionSkin_.empty()) {
        const int section = manager->GetSkinIndex("CHECKBOX");
        // Needs a valid parent picture and a box with an area, since a bitmap cannot be made from
        // an empty one. Otherwise the parent's plain colour fills the place.
        if (ci.IsValid && c.Width() > 0 && c.Height() > 0) {
            // In a picture of its own, as the frame, also where the box rises above the top.
            std::unique_ptr<TBitmap> box(CreateBmp32(c.Width(), c.Height()));
            PaintItem(section, "CHECKBOX", ci, true, state, TRect{0, 0, c.Width(), c.Height()},
                      TPoint{Left() + c.Left, Top() + c.Top}, box.get(), manager, -1, -1);
            BitBlt(cache->Canvas()->Handle(), c.Left, c.Top, c.Width(), c.Height(), box->Canvas()->Handle(), 0, 0,
                   SRCCOPY);
        } else {
            FillDC(cache->Canvas()->Handle(), c, ci.PlainColor);
        }
        TRect text{c.Left + margin.Left(), c.Top + margin.Top(), c.Right - margin.Right(), c.Bottom - margin.Bottom()};
        vnWriteTextEx(cache->Canvas(), Caption(), true, text, flags, skinData_, false);
        return;
    }
    const int section = manager->GetSkinIndex(captionSkin_);
    std::unique_ptr<TBitmap> box(CreateBmp32(c.Width(), c.Height()));
    // The background source is this control's own cache, so the point is relative to the control
    // and not to its parent as above. The parent strip and frame must already be in the cache.
    PaintItem(section, captionSkin_, MakeCacheInfo(cache, 0, 0), true, state, TRect{0, 0, box->Width(), box->Height()},
              TPoint{c.Left, c.Top}, box.get(), manager, -1, -1);
    TRect text{margin.Left(), margin.Top(), box->Width() - margin.Right(), box->Height() - margin.Bottom()};
    // With CustomFont the control's own font is used and no skin section is passed to the text
    // call. Otherwise the cache's font is used and the caption's section goes along.
    if (skinData_->CustomFont) {
        box->Canvas()->Font()->Assign(Font());
        vnWriteText(box->Canvas(), Caption(), true, text, flags);
    } else {
        box->Canvas()->Font()->Assign(cache->Canvas()->Font());
        vnWriteTextEx(box->Canvas(), Caption(), true, text, flags, section, false, manager);
    }
    BitBlt(cache->Canvas()->Handle(), c.Left, c.Top, box->Width(), box->Height(), box->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Works in stages: the first group of skin commands is answered even when the control is unskinned
// or not ready, then an unskinned control hands everything to the base class, and only after that
// come the messages that rely on a skin.
void TvGroupBox::WndProc(TMessage& message) {
    if (!skinData_) {
        TGroupBox::WndProc(message);
        return;
    }
    const bool skinCommand = message.Msg == SM_SKINCMD && SM_SKINCMD != 0;
    if (skinCommand) {
        // LParam names the skin manager the command concerns. Children hear of the command in
        // either case, because they may use another manager than this box; the box itself reacts
        // only to its own.
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            SkinBroadCast(this, message);
            if (ownManager) CommonWndProc(message, skinData_);
            return;
        case SCMD_REMOVESKIN:
        case SCMD_REFRESH:
            if (ownManager) {
                // Here the box updates its own skin data before the children are told, the reverse
                // of the new-skin case, and repaints once both are done.
                CommonWndProc(message, skinData_);
                SkinBroadCast(this, message);
                Repaint();
            } else {
                SkinBroadCast(this, message);
            }
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_GETBGINFO:
            // With a caption skin, a request for the background is answered directly with this
            // control's cache at offset 0, 0. Without one the request goes on to the common
            // handling below.
            if (captionSkin_.empty()) break;
            if (auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam)) {
                info->BgBitmap = skinData_->CacheBitmap;
                info->SourceX = 0;
                info->SourceY = 0;
                info->BgKind = btCache;
            }
            return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
    }
    if (!ControlIsReady(this) || !skinData_->Skinned()) {
        TGroupBox::WndProc(message);
        return;
    }
    if (skinCommand) {
        switch (HIWORD(message.WParam)) {
        case SCMD_PARENTUPDATED:
            // Only a control whose paint was skipped needs this. The flag is worked out again, so
            // if an update is still running it stays suspended and waits for the next notice.
            if (!skinData_->PaintSuspended) break;
            skinData_->PaintSuspended = false;
            skinData_->PaintSuspended = skinData_->GetUpdating();
            if (Showing() && !skinData_->PaintSuspended) RedrawWindow(Handle(), nullptr, nullptr, kRedrawAll);
            return;
        case SCMD_SETURGENT:
            CommonWndProc(message, skinData_);
            // Building the cache now lets the following paint copy it without delay.
            if (skinData_->PaintUrgently) PrepareCache();
            return;
        case SCMD_ISWAITING:
            message.Result = skinData_->BackgroundDirty || skinData_->GetUpdating() ? 1 : 0;
            return;
        default: CommonMessage(message, skinData_); return;
        }
        genericHandling(message);
        return;
    }
    switch (message.Msg) {
    // A move can only add the dirty mark; one already set by another change is kept.
    case WM_MOVE: skinData_->BackgroundDirty = skinData_->BackgroundDirty || skinData_->RepaintIfMoved(); break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: TGroupBox::WndProc(message); return;
    // BeginPaint and EndPaint validate the update region, while the drawing goes to a separate
    // context. A context passed in WParam belongs to the sender and is not released here; one
    // obtained by GetDC is released on both the normal and the exception path.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(Handle(), &ps);
        HDC given = reinterpret_cast<HDC>(message.WParam);
        HDC target = given ? given : GetDC(Handle());
        try {
            PaintToDC(target);
        } catch (...) {
            if (!given) ReleaseDC(Handle(), target);
            EndPaint(Handle(), &ps);
            throw;
        }
        if (!given) ReleaseDC(Handle(), target);
        EndPaint(Handle(), &ps);
        return;
    }
    case WM_ERASEBKGND:
        if (InState(this, csDesigning)) TGroupBox::WndProc(message);
        // A result of 1 tells Windows the background is dealt with. The cache covers the whole
        // control, so a separate erase would only flicker.
        message.Result = 1;
        return;
    case WM_WINDOWPOSCHANGED:
    case CM_VISIBLECHANGED: skinData_->BackgroundDirty = true; break;
    case WM_PRINT:
        // A control still marked as updating would return from PaintToDC without drawing and leave
        // the caller's picture blank.
        skinData_->SetUpdating(false);
        PaintToDC(reinterpret_cast<HDC>(message.WParam));
        return;
    case CM_TEXTCHANGED: skinData_->Invalidate(); return;
    default: break;
    }
    genericHandling(message);
}

void TvGroupBox::genericHandling(TMessage& message) {
    // A true result means the message is finished, and the base class must not see it again.
    if (CommonWndProc(message, skinData_)) return;
    TGroupBox::WndProc(message);
    // In the designer a resize is painted at once. HandleAllocated is tested first because asking
    // for Handle would create the window.
    if (message.Msg == WM_SIZE && InState(this, csDesigning) && HandleAllocated())
        SendMessage(Handle(), WM_PAINT, 0, 0);
}

// ---- TvGroupButton ------------------------------------------------------------------------------

TvGroupButton::TvGroupButton(TvRadioGroup* group) : TvRadioButton(group), group_(group) {
    SkinData()->SetSkinManager(group->SkinData()->OwnManager);
    SkinData()->SetSkinSection("CHECKBOX");
    SetAutoSize(false);
    SetShowFocus(true);
    // Registered before the parent is set, so ownIndex already finds the button if a message
    // arrives from then on.
    group->buttons_.push_back(this);
    // Stays hidden until ArrangeButtons gives it a place and shows it.
    SetVisible(false);
    SetEnabled(group->Enabled());
    SetParentShowHint(false);
    OnClick = [group](TObject* sender) { group->buttonClick(sender); };
    SetTabStop(false);
    SkinData()->CustomFont = group->SkinData()->CustomFont;
    AnimatEvents = group->AnimatEvents;
    SetParent(group);
}

// setButtonCount relies on this removal: it frees the last button until the count fits, and the
// count falls only here.
TvGroupButton::~TvGroupButton() {
    auto& buttons = group_->buttons_;
    buttons.erase(std::remove(buttons.begin(), buttons.end(), this), buttons.end());
}

int TvGroupButton::ownIndex() const {
    const auto& buttons = group_->buttons_;
    const auto it = std::find(buttons.begin(), buttons.end(), this);
    return it == buttons.end() ? -1 : static_cast<int>(it - buttons.begin());
}

bool TvGroupButton::CanModify() const {
    // The group's OnChanging handler may run other code, such as a dialog. While the flag is set,
    // Dispatch drops click notifications for this button, so the question is not asked again from
    // within itself.
    inCanModify_ = true;
    const bool allowed = group_->CanModify(ownIndex());
    inCanModify_ = false;
    return allowed;
}

// CN_COMMAND is the button's own click notification, sent back to it by the VCL. A click the group
// refuses never reaches the inherited handling, so neither the checked state nor OnClick follows
// from it.
void TvGroupButton::Dispatch(TMessage& message) {
    if (message.Msg != CN_COMMAND) {
        TvRadioButton::Dispatch(message);
        return;
    }
    if (inClick_ || inCanModify_ || InState(this, csLoading)) return;
    inClick_ = true;
    const WORD code = HIWORD(message.WParam);
    if ((code == BN_CLICKED || code == BN_DOUBLECLICKED) && group_->CanModify(ownIndex())) {
        try {
            TvRadioButton::Dispatch(message);
        } catch (const std::exception&) {
            // The exception is reported here so that control reaches the reset of inClick_; left
            // set, the flag would make the button ignore later clicks.
            Application->HandleException(this);
        }
    }
    inClick_ = false;
}

void TvGroupButton::KeyPress(char& key) {
    TvRadioButton::KeyPress(key);
    group_->KeyPress(key);
    // Backspace and space are swallowed when the group refuses the change. The test comes after
    // the group's KeyPress, which takes the key by reference and may already have altered it.
    if ((key == 8 || key == ' ') && !group_->CanModify(ownIndex())) key = 0;
}

void TvGroupButton::KeyDown(WORD& key, TShiftState shift) {
    TvRadioButton::KeyDown(key, shift);
    group_->KeyDown(key, shift);
}

// ---- TvRadioGroup -------------------------------------------------------------------------------

TvRadioGroup::TvRadioGroup(TComponent* owner)
    : TvGroupBox(owner), AnimatEvents{aeGlobalDef}, items_(new TStringList) {
    // Replaces the whole style set, which also drops csAcceptsControls, the style that lets a
    // designer place other controls inside.
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    items_->OnChange = [this](TObject* sender) { itemsChange(sender); };
}

TvRadioGroup::~TvRadioGroup() {
    // The buttons go first because each one's destructor edits buttons_, which no longer exists
    // once this class's members are destroyed. The list's event is cut before the list is deleted,
    // so it cannot call back into a half-destroyed group.
    setButtonCount(0);
    items_->OnChange = nullptr;
    delete items_;
}

bool TvRadioGroup::reading() const { return InState(this, csReading); }
bool TvRadioGroup::loading() const { return InState(this, csLoading); }

void TvRadioGroup::Loaded() {
    // The inherited call ends the loading state; before it, updateButtons would return without
    // creating a button.
    TvGroupBox::Loaded();
    updateButtons();
    if (itemIndex_ >= 0 && itemIndex_ < ButtonCount()) {
        // The selection read with the form is shown without a click.
        updating_ = true;
        buttons_[static_cast<std::size_t>(itemIndex_)]->SetChecked(true);
        updating_ = false;
    }
}

void TvRadioGroup::itemsChange(TObject*) {
    if (!reading() && !loading()) {
        // Keeps the selection inside a shortened list: index 4 with three items left becomes 2,
        // and an emptied list gives -1.
        if (itemIndex_ >= items_->Count()) itemIndex_ = items_->Count() - 1;
        updateButtons();
    }
    // The buttons take their skin data again.
    for (TvGroupButton* button : std::vector<TvGroupButton*>(buttons_)) button->Loaded();
}

void TvRadioGroup::updateButtons() {
    if (reading() || loading()) return;
    // The count is matched first, then every caption is rewritten by position, so existing buttons
    // are reused and not recreated when items change.
    setButtonCount(items_->Count());
    for (int i = 0; i < ButtonCount(); ++i) buttons_[static_cast<std::size_t>(i)]->SetCaption(items_->Strings(i));
    ArrangeButtons();
    Invalidate();
}

// The new button is not stored here because its constructor adds it to buttons_ and the group owns
// it. Surplus buttons leave from the end, so the others keep their indexes.
void TvRadioGroup::setButtonCount(int count) {
    while (ButtonCount() < count) new TvGroupButton(this);
    while (ButtonCount() > count) buttons_.back()->Free();
}

void TvRadioGroup::SetColumns(int value) {
    // The lower bound also protects ArrangeButtons, which divides by columns_: 0 becomes 1, and 40
    // becomes 16.
    value = std::clamp(value, 1, kMaxColumns);
    if (value == columns_) return;
    columns_ = value;
    ArrangeButtons();
    Invalidate();
}

void TvRadioGroup::SetItemIndex(int value) {
    // While the form is being read the buttons may not exist, so the value is kept unchecked and
    // Loaded applies it.
    if (reading()) {
        itemIndex_ = value;
        return;
    }
    // With three buttons, 7 becomes 2 and -5 becomes -1, which means no selection. Without buttons
    // only -1 is possible.
    value = std::clamp(value, -1, ButtonCount() - 1);
    if (value == itemIndex_) return;
    if (itemIndex_ >= 0 && itemIndex_ < ButtonCount()) buttons_[static_cast<std::size_t>(itemIndex_)]->SetChecked(false);
    // Stored before the new button is checked, so code that runs from SetChecked reads the new
    // selection.
    itemIndex_ = value;
    if (value >= 0) buttons_[static_cast<std::size_t>(value)]->SetChecked(true);
}

// Takes the index from the sender's place in the vector, or -1 if it is not there, and stores it
// before Changed and Click so their handlers see the new value.
void TvRadioGroup::buttonClick(TObject* sender) {
    if (updating_) return;
    const auto it = std::find(buttons_.begin(), buttons_.end(), sender);
    itemIndex_ = it == buttons_.end() ? -1 : static_cast<int>(it - buttons_.begin());
    Changed();
    Click();
}

// Without a handler every change is allowed; a handler refuses by setting allow to false.
bool TvRadioGroup::CanModify(int newIndex) {
    bool allow = true;
    if (OnChanging) OnChanging(this, newIndex, allow);
    return allow;
}

// Fills the columns from top to bottom. Seven buttons in 3 columns, width 310, height 120 and a
// text height of 13 give 3 per column, each 100 by 34, from row 14. Button 4 is then in column 1,
// row 1, at 108, 48.
void TvRadioGroup::ArrangeButtons() {
    if (buttons_.empty() || reading() || loading()) return;
    // The screen's context is enough to measure the font, so the group needs no window yet. The
    // old font is selected back before the context is released.
    HDC screen = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(screen, Font()->Handle());
    TEXTMETRIC metrics{};
    GetTextMetrics(screen, &metrics);
    SelectObject(screen, oldFont);
    ReleaseDC(nullptr, screen);
    const int tm = metrics.tmHeight;
    const int n = ButtonCount();
    const int perColumn = (n + columns_ - 1) / columns_;
    const int buttonWidth = (Width() - 10) / columns_;
    const int inner = Height() - tm - 5;
    const int buttonHeight = inner / perColumn;
    // Pixels left over by the division are halved to centre the rows, below a band kept free for
    // the caption.
    const int topMargin = (inner % perColumn) / 2 + tm + 1;
    HDWP positions = BeginDeferWindowPos(n);
    for (int i = 0; i < n; ++i) {
        TvGroupButton* button = buttons_[static_cast<std::size_t>(i)];
        button->SkinData()->SetSkinManager(SkinData()->OwnManager);
        button->SetBiDiMode(BiDiMode());
        button->SetShowFocus(ShowFocus);
        int x = (i / perColumn) * buttonWidth + 8;
        if (button->UseRightToLeftAlignment()) x += buttonWidth - button->Width();
        const int y = (i % perColumn) * buttonHeight + topMargin;
        // A button whose window is not made yet takes its place directly.
        if (button->HandleAllocated() && positions)
            positions = DeferWindowPos(positions, button->Handle(), nullptr, x, y, buttonWidth, buttonHeight,
                                       SWP_NOZORDER | SWP_NOACTIVATE);
        else
            button->SetBounds(x, y, buttonWidth, buttonHeight);
        button->SetVisible(true);
    }
    if (positions) EndDeferWindowPos(positions);
}

// The inherited handling runs first in each case, so the buttons are updated from the group's new
// state, font or size.
void TvRadioGroup::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_ENABLEDCHANGED:
        TvGroupBox::Dispatch(message);
        for (TvGroupButton* button : buttons_) {
            button->SetEnabled(Enabled());
            button->SkinData()->BackgroundDirty = true;
        }
        return;
    case CM_FONTCHANGED:
        TvGroupBox::Dispatch(message);
        ArrangeButtons();
        return;
    case WM_SIZE:
        TvGroupBox::Dispatch(message);
        ArrangeButtons();
        return;
    default: TvGroupBox::Dispatch(message); return;
    }
}

// On a refresh by the group's own manager the buttons are given their manager and places before
// the inherited code passes the command on to them.
void TvRadioGroup::WndProc(TMessage& message) {
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && HIWORD(message.WParam) == SCMD_REFRESH &&
        message.LParam == reinterpret_cast<LPARAM>(SkinData()->GetSkinManager()))
        ArrangeButtons();
    TvGroupBox::WndProc(message);
}
