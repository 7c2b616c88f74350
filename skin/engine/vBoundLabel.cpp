/*
 * Keeps a caption label next to a host control. SetActive creates the label, gives it its texts
 * and state and frees it again; the setters store their value and, while a label is active, pass
 * it on and have AlignLabel place it anew. The label points back through BoundLabel, so either
 * side may go first: labelGone handles the label's end, the destructor and SetActive(false) this
 * object's.
 */
#include "skin/engine/vBoundLabel.h"

#include "skin/controls/vLabel.h"
#include "skin/engine/vCommonData.h"

TvBoundLabel::TvBoundLabel(TvCommonData* commonData) : commonData_(commonData), ownFont_(new TFont) {}

TvBoundLabel::~TvBoundLabel() {
    delete ownFont_;
    // Both links are cut before Free, so the dying label can no longer reach this object.
    if (TvEditLabel* label = label_) {
        label_ = nullptr;
        label->BoundLabel = nullptr;
        label->Free();
    }
}

void TvBoundLabel::labelGone(TvEditLabel* label) {
    // A label that is no longer the current one must not switch off its successor.
    if (label != label_) return;
    active_ = false;
    // The freed label is forgotten too, so that a later activation makes a new one.
    label_ = nullptr;
}

void TvBoundLabel::SetActive(bool value) {
    if (value == active_) return;
    TControl* control = commonData_ ? commonData_->HostControl : nullptr;
    if (value) {
        // Without a host control there is nothing to attach to, and the object stays inactive.
        if (!control) return;
        if (!label_) label_ = new TvEditLabel(control, this);
        label_->SetVisible(false);
        label_->SetParent(control->Parent());
        label_->SetFocusControl(dynamic_cast<TWinControl*>(control));
        UpdateAlignment();
        label_->SetName(control->Name() + "Label");
        if (caption_.empty()) caption_ = control->Name();
        // Set after the name, because the VCL can copy a new name into the caption. A control
        // "Edit1" without a text gets the label "Edit1Label" showing "Edit1".
        label_->SetCaption(caption_);
        // Must come before AlignLabel, which skips a hidden label.
        label_->SetVisible(control->Visible() || label_->ComponentState().Contains(csDesigning));
        label_->SetEnabled(control->Enabled());
        label_->SetAutoSize(true);
        active_ = true;
        AlignLabel();
    } else {
        active_ = false;
        if (TvEditLabel* label = label_) {
            label_ = nullptr;
            label->BoundLabel = nullptr;
            label->Free();
        }
    }
}

void TvBoundLabel::SetText(const String& value) {
    if (value == caption_) return;
    caption_ = value;
    // While inactive the text is only stored; SetActive hands it to the label later.
    if (active_ && label_) {
        label_->SetCaption(value);
        AlignLabel();
    }
}

void TvBoundLabel::SetIndent(int value) {
    if (value == indent_) return;
    indent_ = value;
    if (active_) AlignLabel();
}

void TvBoundLabel::SetMaxWidth(int value) {
    if (value == maxWidth_) return;
    maxWidth_ = value;
    if (active_) AlignLabel();
}

void TvBoundLabel::SetLayout(TvCaptionLayout value) {
    if (value == layout_) return;
    layout_ = value;
    UpdateAlignment();
    if (active_) AlignLabel();
}

// The font belongs to the label or to this object, so a pointer kept by the caller dies with the
// label on deactivation.
TFont* TvBoundLabel::GetFont() const { return label_ ? label_->Font() : ownFont_; }

void TvBoundLabel::SetFont(TFont* value) {
    if (!label_) return;
    label_->Font()->Assign(value);
    if (TControl* control = commonData_ ? commonData_->HostControl : nullptr) label_->SetParent(control->Parent());
    // A new font changes the size of an auto-sized label, so its place has to be worked out again.
    AlignLabel();
}

bool TvBoundLabel::GetUseSkin() const { return label_ ? label_->UseSkinColor : true; }

void TvBoundLabel::SetUseSkin(bool value) {
    if (label_) label_->UseSkinColor = value;
}

void TvBoundLabel::UpdateAlignment() {
    if (!label_) return;
    switch (layout_) {
    case sclLeft:
    case sclTopRight:
    case sclBottomRight: label_->SetAlignment(taRightJustify); break;
    case sclTopCenter:
    case sclBottomCenter: label_->SetAlignment(taCenter); break;
    case sclTopLeft:
    case sclLeftTop:
    case sclBottomLeft: label_->SetAlignment(taLeftJustify); break;
    }
}

void TvBoundLabel::AlignLabel() {
    TControl* c = commonData_ ? commonData_->HostControl : nullptr;
    TvEditLabel* l = label_;
    if (!l || !c || !l->Visible()) return;
    // The width limit and alNone come first: the positions below use the label's final width, and
    // an alignment left from before would override SetBounds.
    l->Constraints()->SetMaxWidth(maxWidth_);
    l->SetAlign(alNone);
    int left = l->Left(), top = l->Top();
    switch (layout_) {
    case sclLeft:
        // Control at left 100, top 20, height 21, with a label of 40 by 13 and an indent of 2:
        // left = 100 - 40 - 2 - 4 = 54, top = 20 + (21 - 13) / 2 = 24.
        left = c->Left() - l->Width() - indent_ - 4;
        top = c->Top() + (c->Height() - l->Height()) / 2;
        // A left-aligned control would otherwise be laid out without regard to the label, so the
        // label joins the same alignment.
        if (c->Align() == alLeft) l->SetAlign(alLeft);
        break;
    case sclTopLeft:
        left = c->Left();
        top = c->Top() - l->Height() - indent_;
        break;
    case sclTopCenter:
        left = c->Left() + (c->Width() - l->Width()) / 2;
        top = c->Top() - l->Height() - indent_;
        break;
    case sclTopRight:
        left = c->Left() + c->Width() - l->Width();
        top = c->Top() - l->Height() - indent_;
        break;
    case sclLeftTop:
        left = c->Left() - l->Width() - indent_ - 4;
        top = c->Top() + 3;
        break;
    case sclBottomLeft:
        left = c->Left();
        top = c->Top() + c->Height() + indent_;
        break;
    case sclBottomCenter:
        left = c->Left() + (c->Width() - l->Width()) / 2;
        top = c->Top() + c->Height() + indent_;
        break;
    case sclBottomRight:
        left = c->Left() + c->Width() - l->Width();
        top = c->Top() + c->Height() + indent_;
        break;
    }
    l->SetBounds(left, top, l->Width(), l->Height());
    l->SetParent(c->Parent());
    // Wrapping starts just short of the limit: with a maximum of 100, a label 96 wide already
    // wraps. A maximum of 0 means no limit and leaves the wrap setting alone.
    if (maxWidth_ != 0) l->SetWordWrap(l->Width() >= maxWidth_ - 4);
}
