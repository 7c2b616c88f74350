/*
 * Implements the timer, panel, radio group, splitter, shape and image controls. Property setters
 * mostly leave when the value is unchanged, store it, then refresh just what depends on it: a
 * repaint, a new layout or a new window. The radio group's string list drives its buttons through
 * OnChange, and a button's click travels back to set the group's index. The splitter works as a
 * drag from MouseDown through MouseMove to MouseUp, sharing the control found, the size limits and
 * the current split; a null control_ means no drag is under way.
 */
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

namespace {

// One fixed id is enough because each TTimer allocates a window of its own.
constexpr UINT_PTR timerId = 1;

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    window_ = AllocateHWnd([this](TMessage& message) { windowProcedure(message); });
}

void TTimer::BeforeDestruction() {
    // Disabling first makes updateTimer kill the timer without starting it again, and this must
    // happen while the window still exists. The null window_ afterwards keeps a later updateTimer
    // from reaching SetTimer.
    enabled_ = false;
    updateTimer();
    DeallocateHWnd(window_);
    window_ = nullptr;
    TComponent::BeforeDestruction();
}

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    updateTimer();
}

void TTimer::SetInterval(UINT value) {
    if (value == interval_) return;
    interval_ = value;
    updateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    // There is no comparison with the old handler, so assigning even the same one restarts the
    // interval.
    OnTimer = std::move(handler);
    updateTimer();
}

void TTimer::Loaded() {
    // The base goes first because updateTimer starts nothing while ComponentState still contains
    // csLoading; properties read during loading take effect here.
    TComponent::Loaded();
    updateTimer();
}

// The window timer runs while the timer is enabled, has an interval and a handler, and is not
// being loaded; each change starts the interval afresh.
void TTimer::updateTimer() {
    if (running_) KillTimer(window_, timerId);
    // Cleared before the checks and before SetTimer can fail, so an exception leaves running_
    // false and no later call kills a timer that was not started.
    running_ = false;
    if (!window_ || !enabled_ || interval_ == 0 || !OnTimer || ComponentState().Contains(csLoading)) return;
    if (!SetTimer(window_, timerId, interval_, nullptr)) throw EOutOfResources("Not enough timers available");
    running_ = true;
}

void TTimer::Timer() {
    // KillTimer does not take back a WM_TIMER already in the queue, so a late tick may arrive
    // after disabling; the check drops it.
    if (enabled_ && OnTimer) OnTimer(this);
}

void TTimer::windowProcedure(TMessage& message) {
    if (message.Msg == WM_TIMER) {
        try {
            Timer();
        } catch (...) {
            // Errors from the handler go to the application's handler rather than through the
            // window procedure; with none installed they pass on to the caller.
            if (!ApplicationHandleException) throw;
            ApplicationHandleException(this);
        }
        return;
    }
    message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    controlStyle_ += csAcceptsControls;
    controlStyle_ += csSetCaption;
    // Paint fills the whole client rectangle itself, so nothing behind the panel has to be drawn
    // first.
    controlStyle_ += csOpaque;
    setBoundsFields(0, 0, 185, 41);
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    if (value == bevelInner_) return;
    bevelInner_ = value;
    // Bevels take room from the aligned children (see AdjustClientRect), so the layout changes as
    // well as the picture.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    if (value == bevelOuter_) return;
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int value) {
    if (value == bevelWidth_) return;
    bevelWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TCustomPanel::SetVerticalAlignment(TVerticalAlignment value) {
    if (value == verticalAlignment_) return;
    verticalAlignment_ = value;
    Invalidate();
}

void TCustomPanel::SetShowCaption(bool value) {
    if (value == showCaption_) return;
    showCaption_ = value;
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TFormBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    // The border is a window style that CreateParams supplies at creation, so the window has to be
    // made again.
    RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (borderStyle_ != bsSingle) return;
    if (ctl3D_)
        params.ExStyle |= WS_EX_CLIENTEDGE;
    else
        params.Style |= WS_BORDER;
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // Each bevel other than bvNone costs its width on every side, bvSpace included. With both
    // present and a width of 2 the inset is 4, so an area of 185 by 41 leaves 177 by 33.
    int inset = 0;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    rect = rect.Inflate(-inset, -inset);
}

void TCustomPanel::Paint() {
    TRect rect = ClientRect();
    Canvas()->Brush()->SetColor(color_);
    Canvas()->FillRect(rect);
    HDC dc = Canvas()->Handle();
    // Each pass draws a ring one pixel wide and shrinks rect past it, so the inner bevel starts
    // where the outer one and the border end, and rect finishes as the caption's area. bvSpace
    // shrinks without drawing.
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        for (int i = 0; i < bevelWidth_; ++i) {
            if (cut != bvSpace) DrawEdge(dc, &rect, cut == bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            rect = rect.Inflate(-1, -1);
        }
    };
    bevel(bevelOuter_);
    rect = rect.Inflate(-borderWidth_, -borderWidth_);
    bevel(bevelInner_);
    if (!showCaption_) return;
    // Both tables are indexed by the enumerations' values, so their order must match the
    // declarations. DT_BOTTOM and DT_VCENTER work only together with DT_SINGLELINE.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    static const UINT vertical[] = {DT_TOP, DT_BOTTOM, DT_VCENTER};
    HGDIOBJ oldFont = SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font()->Color()));
    const String caption = GetText();
    DrawText(dc, caption.c_str(), -1, &rect, alignments[alignment_] | vertical[verticalAlignment_] | DT_SINGLELINE);
    SelectObject(dc, oldFont);
}

// ---- Radio groups ---------------------------------------------------------------------------

TGroupButton::TGroupButton(TCustomRadioGroup* group) : TRadioButton(group), group_(group) {
    // The button registers itself, which is why setButtonCount can drop the result of new. Its
    // place in buttons_ is the index of its item.
    group->buttons_.push_back(this);
    // Hidden until arrangeButtons has given it a position.
    SetVisible(false);
    SetEnabled(group->Enabled());
    SetParentShowHint(false);
    OnClick = [group, this](TObject*) { group->buttonClicked(this); };
    SetParent(group);
}

void TGroupButton::Dispatch(TMessage& message) {
    if (message.Msg == CN_COMMAND) {
        // A read-only group keeps its check; a click made while one is handled is not repeated.
        if (inClick_) return;
        inClick_ = true;
        try {
            const WORD code = HIWORD(message.WParam);
            if ((code == BN_CLICKED || code == BN_DOUBLECLICKED) && group_->CanModify()) TRadioButton::Dispatch(message);
        } catch (...) {
            // Without this reset an exception from a click handler would leave the button deaf to
            // later clicks.
            inClick_ = false;
            throw;
        }
        inClick_ = false;
        return;
    }
    TRadioButton::Dispatch(message);
}

void TGroupButton::KeyDown(WORD& key, TShiftState shift) {
    TRadioButton::KeyDown(key, shift);
    // A key set to zero by the button's own handling counts as used up and does not reach the
    // group.
    if (key) group_->KeyDown(key, shift);
}

void TGroupButton::KeyPress(char& key) {
    TRadioButton::KeyPress(key);
    if (key) group_->KeyPress(key);
    // Space and Backspace are swallowed in a read-only group, after the group's own handlers have
    // seen them.
    if ((key == '\b' || key == ' ') && !group_->CanModify()) key = 0;
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner) : TCustomGroupBox(owner), items_(new TStringList) {
    controlStyle_ -= csAcceptsControls;
    items_->OnChange = [this](TObject* sender) { itemsChanged(sender); };
}

TCustomRadioGroup::~TCustomRadioGroup() {
    // Detached first, so nothing the list does while being deleted can call back into a group that
    // is going away.
    items_->OnChange = nullptr;
    delete items_;
}

void TCustomRadioGroup::itemsChanged(TObject*) {
    if (reading_) return;
    // Keeps the index inside the shortened list: with index 2 and two items left it becomes 1, and
    // with none left -1.
    if (itemIndex_ >= items_->Count()) itemIndex_ = items_->Count() - 1;
    updateButtons();
}

void TCustomRadioGroup::setButtonCount(int count) {
    while (static_cast<int>(buttons_.size()) < count) new TGroupButton(this);
    while (static_cast<int>(buttons_.size()) > count) {
        TGroupButton* last = buttons_.back();
        // Taken out of the list before it is freed, so buttons_ does not hold a dead pointer while
        // the destructor runs.
        buttons_.pop_back();
        last->Free();
    }
}

void TCustomRadioGroup::updateButtons() {
    setButtonCount(items_->Count());
    // Checking a button below clicks it; the flag makes buttonClicked ignore that, so editing the
    // items does not fire the group's OnClick.
    updating_ = true;
    for (int i = 0; i < ButtonCount(); ++i) {
        TGroupButton* button = buttons_[static_cast<std::size_t>(i)];
        button->SetCaption(items_->Strings(i));
        button->SetWordWrap(wordWrap_);
    }
    if (itemIndex_ >= 0 && itemIndex_ < ButtonCount()) buttons_[static_cast<std::size_t>(itemIndex_)]->SetChecked(true);
    updating_ = false;
    arrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::arrangeButtons() {
    if (buttons_.empty() || reading_) return;
    // The text height is measured on a screen DC, so the layout does not need the group's own
    // window.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    const int count = ButtonCount();
    // Rounded up so that every item finds a place: 5 items in 2 columns give 3 rows, filled column
    // by column, and item 4 lands in the second column, second row.
    const int perColumn = (count + columns_ - 1) / columns_;
    const int buttonWidth = (Width() - 10) / columns_;
    // Below the caption line the height is shared by the rows; what is left over goes above.
    const int room = Height() - metrics.tmHeight - 5;
    const int buttonHeight = room / perColumn;
    // With a height of 105, a text height of 13 and 4 rows, room is 87, each button gets 21, and
    // half of the 3 pixels left over moves the top margin from 14 to 15.
    const int topMargin = metrics.tmHeight + 1 + (room % perColumn) / 2;
    for (int i = 0; i < count; ++i) {
        TGroupButton* button = buttons_[static_cast<std::size_t>(i)];
        button->SetBounds((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin, buttonWidth,
                          buttonHeight);
        button->SetVisible(true);
    }
}

void TCustomRadioGroup::buttonClicked(TGroupButton* button) {
    if (updating_) return;
    const auto found = std::find(buttons_.begin(), buttons_.end(), button);
    // The index is stored before Changed and Click, so their handlers already read the new choice.
    itemIndex_ = found == buttons_.end() ? -1 : static_cast<int>(found - buttons_.begin());
    Changed();
    Click();
}

void TCustomRadioGroup::SetItemIndex(int value) {
    if (reading_) {
        // While reading, the buttons may not match the items yet, so the value is kept unchecked;
        // updateButtons tests its range before using it.
        itemIndex_ = value;
        return;
    }
    if (value < -1) value = -1;
    // With 3 buttons a value of 7 becomes 2; with no buttons any value becomes -1.
    if (value >= ButtonCount()) value = ButtonCount() - 1;
    if (value == itemIndex_) return;
    if (itemIndex_ >= 0) buttons_[static_cast<std::size_t>(itemIndex_)]->SetChecked(false);
    itemIndex_ = value;
    // Checking the button clicks it, and the group's OnClick follows.
    if (itemIndex_ >= 0) buttons_[static_cast<std::size_t>(itemIndex_)]->SetChecked(true);
}

void TCustomRadioGroup::SetColumns(int value) {
    // The lower limit also protects arrangeButtons, which divides by columns_.
    value = std::clamp(value, 1, 16);
    if (value == columns_) return;
    columns_ = value;
    arrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    updateButtons();
}

void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    // Makes up for the layouts that arrangeButtons skipped while reading_ was set.
    arrangeButtons();
}

void TCustomRadioGroup::BoundsChanged(const TRect& oldBounds) {
    TCustomGroupBox::BoundsChanged(oldBounds);
    arrangeButtons();
}

void TCustomRadioGroup::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_ENABLEDCHANGED:
        TCustomGroupBox::Dispatch(message);
        for (TGroupButton* button : buttons_) button->SetEnabled(Enabled());
        return;
    case CM_FONTCHANGED:
        TCustomGroupBox::Dispatch(message);
        // Row height and top margin come from the font's text height.
        arrangeButtons();
        return;
    default: TCustomGroupBox::Dispatch(message); return;
    }
}

// ---- Splitters ------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    align_ = alLeft;
    setBoundsFields(0, 0, 3, 100);
    cursor_ = crSizeWE;
}

void TSplitter::SetBeveled(bool value) {
    if (value == beveled_) return;
    beveled_ = value;
    Repaint();
}

TControl* TSplitter::findControl() {
    if (!parent_) return nullptr;
    // The point just outside the splitter on its aligned side.
    TPoint p(left_, top_);
    switch (align_) {
    case alLeft: p.X = left_ - 1; break;
    case alRight: p.X = left_ + width_; break;
    case alTop: p.Y = top_ - 1; break;
    case alBottom: p.Y = top_ + height_; break;
    default: return nullptr;
    }
    for (int i = 0; i < parent_->ControlCount(); ++i) {
        TControl* control = parent_->Controls(i);
        if (control == this || !control->Visible() || !control->Enabled()) continue;
        TRect r = control->BoundsRect();
        // A collapsed control is found at its edge.
        if (r.Width() == 0) {
            // The hit test below leaves out the right and bottom edges, so an empty rectangle
            // would contain no point. For a left splitter at 0 the point is -1, and widening a
            // control at 0..0 to -1..0 catches it.
            if (align_ == alTop || align_ == alLeft) --r.Left;
            else ++r.Right;
        }
        if (r.Height() == 0) {
            if (align_ == alTop || align_ == alLeft) --r.Top;
            else ++r.Bottom;
        }
        if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return control;
    }
    return nullptr;
}

void TSplitter::calcSplitSize(int x, int y, int& newSize, int& split) {
    // Mouse positions are relative to the splitter, so the split is the distance from where it was
    // grabbed. A control on the right or bottom shrinks as this grows, hence the minus signs
    // below.
    split = horizontal() ? y - downPos_.Y : x - downPos_.X;
    int size = 0;
    switch (align_) {
    case alLeft: size = control_->Width() + split; break;
    case alRight: size = control_->Width() - split; break;
    case alTop: size = control_->Height() + split; break;
    case alBottom: size = control_->Height() - split; break;
    default: break;
    }
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires; when room is short, minSize_ wins.
    newSize = std::clamp(size, minSize_, std::max(minSize_, maxSize_));
    if (size != newSize) {
        // The split follows the clamped size.
        split += (align_ == alRight || align_ == alBottom) ? size - newSize : newSize - size;
    }
}

bool TSplitter::CanResize(int& newSize) {
    bool accept = true;
    if (OnCanResize) OnCanResize(this, newSize, accept);
    return accept;
}

bool TSplitter::DoCanResize(int& newSize) {
    const bool accepted = CanResize(newSize);
    // calcSplitSize does not go below minSize_, so reaching the minimum is what snaps the control
    // shut. findControl can still find it at size 0.
    if (accepted && newSize <= minSize_ && autoSnap_) newSize = 0;
    return accepted;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    control_ = findControl();
    downPos_ = TPoint(x, y);
    if (!control_) return;
    // The room: the parent's client less MinSize and the other controls aligned the same way.
    const bool vertical = !horizontal();
    maxSize_ = (vertical ? parent_->ClientWidth() : parent_->ClientHeight()) - minSize_;
    for (int i = 0; i < parent_->ControlCount(); ++i) {
        TControl* control = parent_->Controls(i);
        if (!control->Visible()) continue;
        const bool sameAxis = vertical ? (control->Align() == alLeft || control->Align() == alRight)
                                       : (control->Align() == alTop || control->Align() == alBottom);
        if (sameAxis) maxSize_ -= vertical ? control->Width() : control->Height();
    }
    // The loop also subtracted the control being resized, so its size is given back. A client of
    // 400, a minimum of 30, a control of 100 and a splitter of 3 give 370 - 103 + 100 = 367, which
    // leaves 30 free beside control and splitter.
    maxSize_ += vertical ? control_->Width() : control_->Height();
    // No real size equals -1, so the first updateControlSize of the drag is not skipped as a
    // repeat.
    oldSize_ = -1;
    calcSplitSize(x, y, newSize_, split_);
    if (resizeStyle_ == rsLine || resizeStyle_ == rsPattern) drawLine();
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    cursor_ = horizontal() ? crSizeNS : crSizeWE;
    if (!control_ || !shift.Contains(ssLeft)) return;
    int newSize = 0, split = 0;
    calcSplitSize(x, y, newSize, split);
    // A refused size leaves newSize_ and split_ at the last accepted ones, and those are what
    // MouseUp applies.
    if (!DoCanResize(newSize)) return;
    const bool line = resizeStyle_ == rsLine || resizeStyle_ == rsPattern;
    // This call erases the bar at the old split_ and the one at the end draws it at the new, so
    // split_ must change between the two.
    if (line) drawLine();
    newSize_ = newSize;
    split_ = split;
    if (resizeStyle_ == rsUpdate) updateControlSize();
    if (line) drawLine();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!control_) return;
    // The bar goes before the resize: its position depends on left_ and top_, which can move with
    // the control, and inverting elsewhere would leave the old bar on screen.
    if (lineVisible_) drawLine();
    updateControlSize();
    StopSizing();
}

void TSplitter::StopSizing() {
    if (lineVisible_) drawLine();
    control_ = nullptr;
}

void TSplitter::updateControlSize() {
    // With rsUpdate the size was already applied during the move, so the release does not repeat
    // it.
    if (newSize_ == oldSize_ || !control_) return;
    switch (align_) {
    case alLeft: control_->SetWidth(newSize_); break;
    case alTop: control_->SetHeight(newSize_); break;
    case alRight:
        // The far edge stays put: a control at 300 and 100 wide that shrinks to 80 moves to 320.
        // Alignment is held off so the parent does not rearrange its children in the middle of the
        // change.
        parent_->DisableAlign();
        control_->SetBounds(control_->Left() + control_->Width() - newSize_, control_->Top(), newSize_, control_->Height());
        parent_->EnableAlign();
        break;
    case alBottom:
        parent_->DisableAlign();
        control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - newSize_, control_->Width(), newSize_);
        parent_->EnableAlign();
        break;
    default: break;
    }
    Update();
    if (OnMoved) OnMoved(this);
    oldSize_ = newSize_;
}

void TSplitter::drawLine() {
    // An inverted bar where the splitter would go: drawing it twice takes it away.
    if (!parent_ || !parent_->HandleAllocated()) return;
    // Flipped after the handle check, so the flag changes only when the bar is really inverted.
    lineVisible_ = !lineVisible_;
    const TPoint at = horizontal() ? TPoint(left_, top_ + split_) : TPoint(left_ + split_, top_);
    // Without DCX_CLIPCHILDREN the bar is drawn over the parent's child windows too, and
    // DCX_LOCKWINDOWUPDATE lets it through while window updating is locked.
    HDC dc = GetDCEx(parent_->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    PatBlt(dc, at.X, at.Y, width_, height_, DSTINVERT);
    ReleaseDC(parent_->Handle(), dc);
}

void TSplitter::Paint() {
    TRect r = ClientRect();
    Canvas()->Brush()->SetColor(color_);
    Canvas()->FillRect(r);
    if (beveled_) {
        // Stretching by 2 along the bar pushes the frames' short ends outside the control, so just
        // the long lines show. On a splitter 3 wide the highlight falls in column 2 and the shadow
        // in column 0.
        r = horizontal() ? r.Inflate(2, -1) : r.Inflate(-1, 2);
        r = Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
        Canvas()->Brush()->SetColor(clBtnHighlight);
        Canvas()->FrameRect(r);
        r = Rect(r.Left - 2, r.Top - 2, r.Right - 2, r.Bottom - 2);
        Canvas()->Brush()->SetColor(clBtnShadow);
        Canvas()->FrameRect(r);
    }
    if (OnPaint) OnPaint(this);
}

void TSplitter::Dispatch(TMessage& message) {
    // Derived afresh before the base handles the message, so the pointer follows a changed
    // alignment.
    if (message.Msg == WM_SETCURSOR || message.Msg == WM_MOUSEMOVE) cursor_ = horizontal() ? crSizeNS : crSizeWE;
    TGraphicControl::Dispatch(message);
}

// ---- Shapes ---------------------------------------------------------------------------------

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
    controlStyle_ += csReplicatable;
    setBoundsFields(0, 0, 65, 65);
    pen_.OnChange = [this](TObject*) { Invalidate(); };
    brush_.OnChange = [this](TObject*) { Invalidate(); };
}

void TShape::SetShape(TShapeType value) {
    if (value == shape_) return;
    shape_ = value;
    Invalidate();
}

void TShape::Paint() {
    TCanvas* canvas = Canvas();
    canvas->SetPen(&pen_);
    canvas->SetBrush(&brush_);
    // The pen's middle runs half its width inside the control's edge.
    const int penWidth = pen_.Width();
    // With a pen of 3 in a width of 65, x is 1 and w is 63. Rectangle leaves out its right edge,
    // so the outline is centred on pixels 1 and 63 and its thickness just fills 0 to 64.
    int x = penWidth / 2, y = x;
    int w = width_ - penWidth + 1, h = height_ - penWidth + 1;
    if (penWidth == 0) {
        // A pen of width 0 still draws one pixel, so it must give the same size as width 1: 65
        // rather than 66.
        --w;
        --h;
    }
    const int s = std::min(w, h);
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        // Centres the largest square that fits: 101 by 65 with a pen of 1 gives a side of 65,
        // moved 18 to the right.
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = s;
        h = s;
    }
    switch (shape_) {
    case stRectangle:
    case stSquare: canvas->Rectangle(x, y, x + w, y + h); break;
    case stRoundRect:
    case stRoundSquare: canvas->RoundRect(x, y, x + w, y + h, s / 4, s / 4); break;
    case stEllipse:
    case stCircle: canvas->Ellipse(x, y, x + w, y + h); break;
    }
}

// ---- TImage -------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(Left(), Top(), 105, 105);
    picture_.OnChange = [this](TObject*) { Invalidate(); };
}

void TImage::SetStretch(bool value) {
    if (value == stretch_) return;
    stretch_ = value;
    Invalidate();
}

void TImage::Paint() {
    TGraphic* graphic = picture_.Graphic();
    if (!graphic || graphic->Empty()) return;
    // Unstretched, the target has the picture's own size, so StretchDraw does not scale it and it
    // sits at the top left corner.
    const TRect area = stretch_ ? ClientRect() : TRect(0, 0, graphic->Width(), graphic->Height());
    Canvas()->StretchDraw(area, graphic);
}
