/*
 * Draws text labels whose colours come from the active skin, falling back to ordinary label
 * behaviour when there is none. Painting runs from Paint, which copies the result of the virtual
 * GetCurrentFont into Font and draws any skin section, to the base Paint and then DoDrawText, so
 * derived labels change their look by overriding the font or the text step. Two global flags,
 * shared by all the labels, keep font changes made during painting or resizing from starting
 * another round. On top of this sit a clickable link, a label that moves together with another
 * control, and a label with a blurred shadow whose margins feed back into its size and position.
 */
#include "skin/controls/vLabel.h"

#include <algorithm>
#include <memory>

#include "platform/shell/ShellApi.h"
#include "platform/vcl/Forms.h"
#include "skin/engine/vBoundLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

// Set while Paint writes skin colours into a label's font. WndProc drops CM_FONTCHANGED during
// that time; otherwise each paint that changed the colour would invalidate the label and cause
// another paint.
bool LabelPainting = false;
// Set while a font change is resizing the label. A CM_FONTCHANGED arriving meanwhile skips the
// special branch in WndProc and goes to the base class.
bool LabelFontChanging = false;

namespace {

// Null stands for "paint unskinned": there is no manager, it has no data, or its skin is not
// active. Callers test only the pointer.
TvSkinManager* activeManager() {
    return DefaultManager && DefaultManager->SkinData() && DefaultManager->SkinData()->SkinActive ? DefaultManager
                                                                                                   : nullptr;
}

// Accepts a null manager and an invalid index such as -1, giving null for both, so results of
// section lookups can be passed in unchecked.
const TvGeneralData* sectionAt(TvSkinManager* manager, int index) {
    return manager && manager->IsValidSkinIndex(index) ? &manager->SkinSections()[static_cast<std::size_t>(index)]
                                                       : nullptr;
}

// System colours are resolved first, since their raw value holds no channels. A TColor keeps red
// lowest: for 0x00FF8040, shift 0 gives 0x40 (red), 8 gives 0x80 (green) and 16 gives 0xFF (blue).
std::uint8_t rgbChannel(TColor color, int shift) { return static_cast<std::uint8_t>((ColorToRGB(color) >> shift) & 0xFF); }

} // namespace

// Without a control or a parent, the background info is converted just as it was constructed.
TCacheInfo GetParentCache(TControl* control) {
    TvnBGInfo info;
    if (control && control->Parent()) GetBGInfo(&info, control->Parent(), false);
    return BGInfoToCI(&info);
}

// ---- TvCustomLabel -------------------------------------------------------------------------------

TvCustomLabel::TvCustomLabel(TComponent* owner) : TCustomLabel(owner) { SetTransparent(true); }

// Only the name is stored. Paint looks up its index each time, so a change of skin leaves no stale
// index behind.
void TvCustomLabel::SetSkinSection(const String& value) {
    if (value == skinSection_) return;
    skinSection_ = value;
    Repaint();
}

// Writes the skin's colour into the label's own Font and returns that same object. The section
// found for this label comes first, then the global font colour; a colour of 0xFF00FF leaves the
// font as it is.
TFont* TvCustomLabel::GetCurrentFont() {
    if (TvSkinManager* manager = activeManager()) {
        const int index = GetFontIndex(this, -1, manager, 0);
        const TColor c = index >= 0 && sectionAt(manager, index) ? sectionAt(manager, index)->FontColor
                                                                  : manager->GetGlobalFontColor();
        if (c != 0xFF00FF && c != Font()->Color()) Font()->SetColor(c);
    }
    return Font();
}

// SectionIndex is looked up afresh for each paint. The named section's font colour is applied
// after GetCurrentFont, so it wins over the colour chosen there. If another label is already
// adjusting its font, the lookup is skipped and just the text is drawn.
void TvCustomLabel::Paint() {
    SectionIndex = -1;
    if (!destroying()) {
        if (!LabelPainting) {
            LabelPainting = true;
            TFont* f = GetCurrentFont();
            if (f != Font()) Font()->Assign(f);
            TvSkinManager* manager = activeManager();
            if (!skinSection_.empty() && manager) {
                SectionIndex = manager->GetSkinIndex(skinSection_);
                if (const TvGeneralData* s = SectionIndex >= 0 ? sectionAt(manager, SectionIndex) : nullptr)
                    if (Font()->Color() != s->FontColor) Font()->SetColor(s->FontColor);
            }
            LabelPainting = false;
        }
        // Index 0 is the skin's dummy section.
        if (SectionIndex > 0)
            PaintItem(SectionIndex, skinSection_, GetParentCache(this), true, 0, TRect(0, 0, Width(), Height()),
                      TPoint(Left(), Top()), Canvas()->Handle(), DefaultManager);
    }
    TCustomLabel::Paint();
    // Cleared so that a later text measurement does not take this paint's section for a current
    // one; TvLabelFX::DoDrawText chooses its path by the sign of this index.
    SectionIndex = -1;
}

// Handles just the disabled label under an active skin; other cases use the standard drawing. The
// text is faded towards the parent's colour.
void TvCustomLabel::DoDrawText(TRect& rect, UINT flags) {
    if (Enabled() || !activeManager() || destroying()) {
        TCustomLabel::DoDrawText(rect, flags);
        return;
    }
    String text = GetLabelText();
    // A blank is added when measuring a caption that would show nothing, so that an auto-sized
    // label keeps the height of one line. A lone "&" counts as empty when it is read as an
    // accelerator mark.
    if ((flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&"))) text += ' ';
    if (!ShowAccelChar()) flags |= DT_NOPREFIX;
    flags = DrawTextBiDiModeFlags(flags);
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    // The faded colour goes to the canvas font, not to Font. The label thus keeps its enabled
    // colour, and no CM_FONTCHANGED is raised from within drawing.
    canvas->Font()->SetColor(MixColors(ColorToRGB(Font()->Color()), GetControlColor(Parent()), 0.4));
    HDC dc = canvas->Handle();
    SelectObject(dc, canvas->Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(canvas->Font()->Color()));
    DrawText(dc, text.c_str(), -1, &rect, flags);
}

// CM_FONTCHANGED is handled completely here and normally does not reach the base class. Skin
// commands are looked at after the base class has had them.
void TvCustomLabel::WndProc(TMessage& message) {
    if (message.Msg == CM_FONTCHANGED && !destroying() && !LabelFontChanging) {
        if (LabelPainting) return;
        LabelFontChanging = true;
        if (AutoSize()) AdjustBounds();
        Invalidate();
        LabelFontChanging = false;
        return;
    }
    // OnMouseEnter and OnMouseLeave are the host control's events, fired by its own handling.
    TCustomLabel::WndProc(message);
    if (message.Msg == SM_SKINCMD && !destroying()) {
        const WORD command = HIWORD(message.WParam);
        // The skin's colour was written into Font itself, so it would outlast the skin. It is
        // replaced by the window text colour, but only when the manager named in LParam is the
        // default one.
        if (command == SCMD_REMOVESKIN && DefaultManager &&
            message.LParam == reinterpret_cast<LPARAM>(DefaultManager) && Font()->Color() != clWindowText)
            Font()->SetColor(clWindowText);
        else if (command == SCMD_REFRESH && InState(this, csDesigning))
            Invalidate();
    }
}

// ---- TvLabel ---------------------------------------------------------------------------------------

TvLabel::TvLabel(TComponent* owner) : TvCustomLabel(owner) {}

// True for a label on a frame open in the designer. Skin colours are then neither written into its
// font nor reset when the skin goes.
bool TvLabel::onDesignedFrame() const { return InState(this, csDesigning) && GetOwnerFrame(const_cast<TvLabel*>(this)); }

TFont* TvLabel::GetCurrentFont() {
    if (destroying() || !activeManager() || !UseSkinColor || onDesignedFrame()) return Font();
    return TvCustomLabel::GetCurrentFont();
}

// Skin removal is kept from TvCustomLabel::WndProc, which would reset the font colour without
// asking UseSkinColor. A label with its own colour therefore keeps it.
void TvLabel::WndProc(TMessage& message) {
    if (message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_REMOVESKIN) {
        if (!destroying() && DefaultManager && message.LParam == reinterpret_cast<LPARAM>(DefaultManager) &&
            UseSkinColor && !onDesignedFrame() && Font()->Color() != clWindowText)
            Font()->SetColor(clWindowText);
        return;
    }
    TvCustomLabel::WndProc(message);
}

// ---- TvEditLabel -----------------------------------------------------------------------------------

TvEditLabel::TvEditLabel(TComponent* owner, TvBoundLabel* boundLabel) : TvLabel(owner), BoundLabel(boundLabel) {}

// The bound label is told first, while this object is still whole and its pointer valid.
void TvEditLabel::BeforeDestruction() {
    if (BoundLabel) BoundLabel->labelGone(this);
    TvLabel::BeforeDestruction();
}

// ---- TvWebLabel ------------------------------------------------------------------------------------

TvWebLabel::TvWebLabel(TComponent* owner) : TvLabel(owner), normalFont_(new TFont), hoverFont_(new TFont) {
    SetCursor(crHandPoint);
    SetControlStyle(ControlStyle() + csOpaque);
    SetTransparent(true);
}

TvWebLabel::~TvWebLabel() {
    delete hoverFont_;
    delete normalFont_;
}

// After reading the form, the stored normal font replaces whatever Font was read as, so the two
// start equal.
void TvWebLabel::Loaded() {
    TvLabel::Loaded();
    Font()->Assign(normalFont_);
}

void TvWebLabel::SetNormalFont(TFont* value) {
    Font()->Assign(value);
    normalFont_->Assign(value);
    Invalidate();
}

// Returns one of the two owned fonts instead of Font(), and Paint copies it into Font(). Skin
// colours are written into the owned font, replacing the colour set there. The normal state tries
// the label's section, then the global section's TCBottom, then the font's own colour. The
// designer shows the normal state even under the mouse.
TFont* TvWebLabel::GetCurrentFont() {
    if (!hovered_ || InState(this, csDesigning)) {
        TFont* f = normalFont_;
        TvSkinManager* manager = activeManager();
        if (destroying() || !manager || !UseSkinColor || onDesignedFrame()) return f;
        const int index = GetFontIndex(this, -1, manager, 0);
        const TvGeneralData* global = sectionAt(manager, manager->ConstData.GlobalInfo);
        TColor c;
        if (index >= 0 && sectionAt(manager, index)) c = sectionAt(manager, index)->FontColor;
        else if (global) c = global->TCBottom;
        else c = normalFont_->Color();
        if (c == 0xFF00FF) return f;
        f->SetColor(c);
        return f;
    }
    TFont* f = hoverFont_;
    TvSkinManager* manager = activeManager();
    const TvGeneralData* global = manager ? sectionAt(manager, manager->ConstData.GlobalInfo) : nullptr;
    // The hover colour comes from the global section's TCTop if skin colours are wanted, otherwise
    // from the hover font. In both cases -1 is replaced by 255, which is pure red in a TColor.
    TColor c = UseSkinColor && global ? global->TCTop : hoverFont_->Color();
    if (c == static_cast<TColor>(-1)) c = 255;
    f->SetColor(c);
    return f;
}

void TvWebLabel::WndProc(TMessage& message) {
    switch (message.Msg) {
    // Swallowed without erasing, and the base classes do not see it.
    case WM_ERASEBKGND: return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
        TvLabel::WndProc(message);
        // In the VCL a non-zero LParam names a child control the message was passed up from, so it
        // says nothing about the mouse entering or leaving this label.
        if (!Enabled() || message.LParam != 0) return;
        hovered_ = message.Msg == CM_MOUSEENTER;
        // The order matters: Update paints at once, and that paint copies the new font into Font.
        // Only then can AdjustBounds measure with it. It has to be called here because the font
        // change made during painting is dropped by WndProc.
        if (AutoSize()) {
            Invalidate();
            Update();
            AdjustBounds();
        }
        // The parent is repainted with erasing under the label's new bounds, since a transparent
        // label does not clear its old text itself.
        if (Parent() && Parent()->HandleAllocated()) {
            const RECT r = BoundsRect();
            InvalidateRect(Parent()->Handle(), &r, TRUE);
        }
        return;
    }
    case CM_PARENTFONTCHANGED:
        TvLabel::WndProc(message);
        // The normal font follows the parent completely, while the hover font takes only name and
        // size and so keeps its own colour and style.
        if (ParentFont() && Parent()) {
            normalFont_->Assign(Parent()->Font());
            hoverFont_->SetName(Parent()->Font()->Name());
            hoverFont_->SetSize(Parent()->Font()->Size());
        }
        return;
    // The link opens when the button goes down, after the base handling, and not on release.
    case WM_LBUTTONDOWN:
        TvLabel::WndProc(message);
        // The shell's failures are not reported.
        if (!URL.empty())
            ShellExecuteW(Application ? Application->Handle() : nullptr, "open", URL.c_str(), nullptr, nullptr,
                          static_cast<int>(ShowMode));
        return;
    default:
        TvLabel::WndProc(message);
    }
}

// ---- TvStickyLabel ---------------------------------------------------------------------------------

TvStickyLabel::TvStickyLabel(TComponent* owner) : TvLabel(owner) {}

// Detaching comes first because the attached control's WindowProc holds a lambda with this label's
// pointer, which would be called after the label is gone.
void TvStickyLabel::BeforeDestruction() {
    SetAttachTo(nullptr);
    TvLabel::BeforeDestruction();
}

// Gives the old control its saved window procedure back before hooking the new one. Null just
// detaches, and setting the same control again does nothing, so the hook is not stacked upon
// itself.
void TvStickyLabel::SetAttachTo(TControl* value) {
    if (value == attachTo_) return;
    if (attachTo_) {
        if (oldWindowProc_) attachTo_->WindowProc = oldWindowProc_;
        attachTo_->RemoveFreeNotification(this);
    }
    oldWindowProc_ = nullptr;
    attachTo_ = value;
    if (!value) return;
    // Asks to be told when the control is destroyed; Notification then detaches from it.
    value->FreeNotification(this);
    // Place, enabled state and visibility are taken over once here. Later changes arrive as
    // messages through the hook.
    Adjust(true);
    SetEnabled(value->Enabled());
    SetVisible(value->Visible());
    oldWindowProc_ = value->WindowProc;
    value->WindowProc = [this](TMessage& message) { NewWinProc(message); };
}

void TvStickyLabel::SetAlignTo(TAlignTo value) {
    if (value == alignTo_) return;
    alignTo_ = value;
    Adjust(true);
}

void TvStickyLabel::SetGap(int value) {
    if (value == gap_) return;
    gap_ = value;
    Adjust(true);
}

void TvStickyLabel::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component == attachTo_) SetAttachTo(nullptr);
    TvLabel::Notification(component, operation);
}

// Runs in place of the attached control's window procedure. The label reacts first, then the
// message goes to the saved procedure, also when the label ignored it.
void TvStickyLabel::NewWinProc(TMessage& message) {
    // Kept before the message runs: the control may be detached while handling it.
    const TWndMethod old = oldWindowProc_;
    TControl* control = attachTo_;
    // The flag breaks the circle in which moving the label moves the control, whose message would
    // move the label again.
    if (!destroying() && attachTo_ && !adjusting_) {
        adjusting_ = true;
        try {
            switch (message.Msg) {
            case WM_MOVE:
            case WM_WINDOWPOSCHANGED: Adjust(true); break;
            // On a size change the label stays and the control is moved to keep the gap, unlike
            // the move messages above, where the label follows.
            case WM_SIZE: Adjust(false); break;
            case CM_VISIBLECHANGED: SetVisible(control->Visible()); break;
            case CM_ENABLEDCHANGED: SetEnabled(control->Enabled()); break;
            default: break;
            }
        } catch (...) {
            // Cleared on an exception as well; if it stayed set, neither side would follow the
            // other any more.
            adjusting_ = false;
            throw;
        }
        adjusting_ = false;
    }
    if (old) old(message);
}

// The opposite direction of NewWinProc: when the label itself is moved, the attached control is
// taken along.
void TvStickyLabel::WndProc(TMessage& message) {
    if (!destroying() && attachTo_ && !adjusting_) {
        adjusting_ = true;
        try {
            if (message.Msg == WM_WINDOWPOSCHANGED) Adjust(false);
        } catch (...) {
            adjusting_ = false;
            throw;
        }
        adjusting_ = false;
    }
    TvLabel::WndProc(message);
}

// Moves m next to c, which stays put; sizes are unchanged. For altLeft with the control at (100,
// 50) and 21 high, a 40 by 13 label and a gap of 4, the label goes to x = 100 - 40 - 4 = 56 and y
// = 50 + (21 - 13) / 2 = 54.
void TvStickyLabel::Adjust(bool moveLabel) {
    if (!attachTo_) return;
    // The earlier value is restored at the end instead of false, because Adjust also runs inside
    // NewWinProc and WndProc, which still need the flag set.
    const bool wasAdjusting = adjusting_;
    adjusting_ = true;
    TControl* m = moveLabel ? static_cast<TControl*>(this) : attachTo_;
    TControl* c = moveLabel ? attachTo_ : static_cast<TControl*>(this);
    TAlignTo side = alignTo_;
    // AlignTo describes the label's side of the control. When the control is the one that moves,
    // the side has to be seen from the label.
    if (!moveLabel) {
        // Indexed by the numeric value of TAlignTo, so reordering that enumeration changes which
        // side is picked.
        static const TAlignTo opposite[] = {altRight, altBottom, altTop, altLeft};
        side = opposite[side];
    }
    int x = 0, y = 0;
    switch (side) {
    case altLeft:
        x = c->Left() - m->Width() - gap_;
        y = c->Top() + (c->Height() - m->Height()) / 2;
        break;
    case altTop:
        x = c->Left();
        y = c->Top() - m->Height() - gap_;
        break;
    case altRight:
        x = c->Left() + c->Width() + gap_;
        y = c->Top() + (c->Height() - m->Height()) / 2;
        break;
    case altBottom:
        x = c->Left();
        y = c->Top() + c->Height() + gap_;
        break;
    }
    m->SetBounds(x, y, m->Width(), m->Height());
    adjusting_ = wasAdjusting;
}

// ---- TvShadow and TvKind ---------------------------------------------------------------------------

TvShadow::TvShadow(TComponent*, TvLabelFX* label) : fxLabel_(label) {}

// Blur and distance decide how much room the shadow takes, so the label is repositioned before it
// is repainted. Colour and opacity do not affect the room and only repaint.
void TvShadow::SetBlurCount(int value) {
    if (value == blurCount_) return;
    blurCount_ = value;
    fxLabel_->UpdatePosition();
    fxLabel_->Invalidate();
}

void TvShadow::SetDistance(int value) {
    if (value == distance_) return;
    distance_ = value;
    fxLabel_->UpdatePosition();
    fxLabel_->Invalidate();
}

void TvShadow::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    UpdateRGB();
    fxLabel_->Invalidate();
}

// The mode can switch between the label's own values and the skin's, which changes blur and
// distance too; hence the repositioning.
void TvShadow::SetMode(TvShadowMode value) {
    if (value == mode_) return;
    mode_ = value;
    UpdateRGB();
    fxLabel_->UpdatePosition();
    fxLabel_->Invalidate();
}

void TvShadow::SetAlphaValue(std::uint8_t value) {
    if (value == alphaValue_) return;
    alphaValue_ = value;
    fxLabel_->Invalidate();
}

// These channels last until the next shadowed drawing, where DoDrawText overwrites them with the
// colour then in effect, possibly the skin's.
void TvShadow::UpdateRGB() {
    ShadowR = rgbChannel(color_, 0);
    ShadowG = rgbChannel(color_, 8);
    ShadowB = rgbChannel(color_, 16);
}

void TvKind::SetKindType(TvKindType value) {
    if (value == kindType_) return;
    kindType_ = value;
    control_->Invalidate();
}

void TvKind::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    control_->Invalidate();
}

// ---- TvLabelFX ---------------------------------------------------------------------------------------

void BlurShadowPass(std::vector<std::uint8_t>& buffer, int w2, int h2) {
    // Each inner cell becomes the mean of its four neighbours, its own value not counting. The
    // work is done in place, so the upper and left neighbours already hold this pass's results.
    // The outermost ring is read but not written, which keeps all indices inside the buffer.
    for (int y = 1; y < h2 - 1; ++y)
        for (int x = 1; x < w2 - 1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w2) + static_cast<std::size_t>(x);
            const int sum = buffer[i - static_cast<std::size_t>(w2)] + buffer[i + static_cast<std::size_t>(w2)] +
                            buffer[i - 1] + buffer[i + 1];
            // Four cells of 255 sum to 1020, and 1020 >> 2 is 255, so the result fits a byte. A
            // single lit neighbour gives 255 >> 2 = 63.
            buffer[i] = static_cast<std::uint8_t>(sum >> 2);
        }
}

TvLabelFX::TvLabelFX(TComponent* owner)
    : TvCustomLabel(owner), shadowBitmap_(CreateBmp32(0, 0)), shadow_(new TvShadow(owner, this)), kind_(new TvKind(this)) {
    SectionIndex = -1;
}

TvLabelFX::~TvLabelFX() {
    delete shadow_;
    delete shadowBitmap_;
    delete kind_;
}

TColor TvLabelFX::CurrentFontColor() {
    switch (kind_->KindType()) {
    case ktStandard: return ColorToRGB(Color());
    case ktCustom: return ColorToRGB(kind_->Color());
    case ktSkin: break;
    }
    // For the skin kind the order is the label's own section, the global section's TCLeft unless
    // it is -1, and finally the kind's colour, which also serves when no skin is active.
    TvSkinManager* manager = activeManager();
    if (!manager) return ColorToRGB(kind_->Color());
    // This changes the member, not a local: DoDrawText calls this method before it tests
    // SectionIndex to choose how the text is written.
    if (!SkinSection().empty()) SectionIndex = manager->GetSkinIndex(SkinSection());
    // With a section of its own the label's Paint has already given its font that section's
    // colour: the text keeps it.
    if (SectionIndex >= 0 && sectionAt(manager, SectionIndex)) return ColorToRGB(sectionAt(manager, SectionIndex)->FontColor);
    const TvGeneralData* global = sectionAt(manager, manager->ConstData.GlobalInfo);
    if (global && global->TCLeft != static_cast<TColor>(-1)) return ColorToRGB(global->TCLeft);
    return ColorToRGB(kind_->Color());
}

// No shadow yields zeros, so margins and shift vanish. The skin's shadow is used only if its blur
// is not -1, otherwise the label's own values apply. The opacity is the label's own in both cases.
TvLabelFX::ShadowData TvLabelFX::CurrentShadowData() const {
    switch (shadow_->Mode()) {
    case smNone: return ShadowData{0, 0, 0, 0};
    case smSkin1:
        if (TvSkinManager* manager = activeManager(); manager && manager->SkinData()->Shadow1Blur != -1) {
            const TvSkinData* data = manager->SkinData();
            return ShadowData{data->Shadow1Color, data->Shadow1Blur, data->Shadow1Offset, shadow_->AlphaValue()};
        }
        [[fallthrough]];
    case smCustom: break;
    }
    return ShadowData{shadow_->Color(), shadow_->BlurCount(), shadow_->Distance(), shadow_->AlphaValue()};
}

// Keeps the glyphs in place when the shadow's margin changes. If offset minus blur goes from -2 to
// -3, a left-aligned label moves one pixel left and up, because its text is then drawn one pixel
// further in. A right-aligned label moves right instead, and a centred one is only resized.
void TvLabelFX::UpdatePosition() {
    const ShadowData data = CurrentShadowData();
    const int s = data.offset - data.blur;
    // -777 means that no shift has been recorded. The first call just stores one, so the label's
    // initial position is left alone.
    if (LastShift == -777) {
        LastShift = s;
        return;
    }
    if (s == LastShift) return;
    if (LastShift <= 0) {
        const int delta = s - LastShift;
        if (Alignment() == taLeftJustify) SetBounds(Left() + delta, Top() + delta, Width(), Height());
        else if (Alignment() == taRightJustify) SetBounds(Left() - delta, Top() + delta, Width(), Height());
    }
    AdjustBounds();
    LastShift = s;
}

void TvLabelFX::WndProc(TMessage& message) {
    TvCustomLabel::WndProc(message);
    if (message.Msg == SM_SKINCMD && !destroying()) {
        const WORD command = HIWORD(message.WParam);
        // Shadow values may come from the skin, so both its arrival and its removal can change the
        // margins.
        if (command == SCMD_NEWSKIN || command == SCMD_REMOVESKIN) UpdatePosition();
    }
}

// Measures with DT_CALCRECT or paints, and the two must agree on the margins: room added when
// measuring is taken off again when painting. While loading, or with neither shadow nor section,
// the plain label's drawing is used.
void TvLabelFX::DoDrawText(TRect& rect, UINT flags) {
    if (ComponentState().Contains(csLoading) || (shadow_->Mode() == smNone && SectionIndex < 0)) {
        TvCustomLabel::DoDrawText(rect, flags);
        return;
    }
    const ShadowData data = CurrentShadowData();
    shadow_->ShadowR = rgbChannel(data.color, 0);
    shadow_->ShadowG = rgbChannel(data.color, 8);
    shadow_->ShadowB = rgbChannel(data.color, 16);
    const int b = data.blur, d = data.offset;
    // How far the shadow reaches beyond the text, at most 0 to the left and top and at least 0 to
    // the right and bottom. Offset 2 with blur 5 gives -3 and 7.
    ShadowLeftTop = std::min(d - b, 0);
    ShadowRightBottom = std::max(d + b, 0);
    if (LastShift == -777) LastShift = ShadowLeftTop;

    String text = GetLabelText();
    if ((flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&"))) text += ' ';
    if (!ShowAccelChar()) flags |= DT_NOPREFIX;
    flags = DrawTextBiDiModeFlags(flags);
    TCanvas* canvas = Canvas();
    canvas->Font()->Assign(Font());
    HDC dc = canvas->Handle();
    auto drawIn = [&](HDC target, TFont* font, TColor color, TRect& r) {
        SelectObject(target, font->Handle());
        SetBkMode(target, TRANSPARENT);
        SetTextColor(target, ColorToRGB(color));
        vnDrawText(target, text, r, flags);
    };

    // A disabled label gets no shadow, only an embossed look: a light copy one pixel down and
    // right beneath a dark one. The two offsets cancel out, so rect ends where it began.
    if (!Enabled()) {
        rect = rect.Offset(1, 1);
        drawIn(dc, canvas->Font(), clBtnHighlight, rect);
        rect = rect.Offset(-1, -1);
        drawIn(dc, canvas->Font(), clBtnShadow, rect);
        return;
    }
    canvas->Font()->SetColor(CurrentFontColor());
    const bool realShadow = data.color != clNone && b != 0;
    if ((flags & DT_CALCRECT) || !realShadow) {
        drawIn(dc, canvas->Font(), canvas->Font()->Color(), rect);
        if ((flags & DT_CALCRECT) && realShadow) {
            // With margins of -3 and 7, a text of 60 by 13 is reported as 70 by 23.
            rect.Right += ShadowRightBottom - ShadowLeftTop;
            rect.Bottom += ShadowRightBottom - ShadowLeftTop;
        }
        return;
    }

    // The shadow: the text in white on black, blurred, then laid over the label's background.
    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return;
    shadowBitmap_->SetSize(w, h);
    HDC shadowDC = shadowBitmap_->Canvas()->Handle();
    FillDC(shadowDC, TRect(0, 0, w, h), clBlack);
    shadowBitmap_->Canvas()->Font()->Assign(canvas->Font());
    shadowBitmap_->Canvas()->Font()->SetColor(clWhite);
    // Takes the margins off and adds the offset. In a 70 wide rect at 0 with offset 2 and blur 5,
    // the shadow text spans 5 to 65, leaving 5 pixels on both sides for the blur.
    TRect shadowRect(rect.Left - ShadowLeftTop + d, rect.Top - ShadowLeftTop + d, rect.Right - ShadowRightBottom + d,
                     rect.Bottom - ShadowRightBottom + d);
    drawIn(shadowDC, shadowBitmap_->Canvas()->Font(), clWhite, shadowRect);

    // One extra cell on each side, since BlurShadowPass does not write the outer ring; image pixel
    // (x, y) is cell (x + 1, y + 1).
    const int w2 = w + 2, h2 = h + 2;
    const std::size_t needed = static_cast<std::size_t>(w2) * static_cast<std::size_t>(h2) * 2;
    if (blurBuffer_.size() < needed) blurBuffer_.resize(needed);
    std::fill(blurBuffer_.begin(), blurBuffer_.end(), 0);
    auto pixel = [&](TBitmap* bmp, int x, int y) -> std::uint32_t& {
        return static_cast<std::uint32_t*>(bmp->ScanLine(y))[x];
    };
    // The glyph pixels are set to 255 again before each pass, so the shadow's core stays strong
    // while its edge spreads with the number of passes. Testing the low byte is enough because the
    // text is white on black.
    for (int pass = 0; pass < b; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixel(shadowBitmap_, x, y) & 0xFF)
                    blurBuffer_[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(w2) + static_cast<std::size_t>(x + 1)] = 255;
        BlurShadowPass(blurBuffer_, w2, h2);
    }

    const bool transparent = Transparent();
    // Must follow the blur passes: it overwrites the white text they read with the background
    // already on the canvas, which the blending below needs.
    if (transparent) BitBlt(shadowDC, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    const TColor back = ColorToRGB(Color());
    // Blue first, matching the byte order of a 32-bit bitmap pixel, where k = 0 is the lowest
    // byte.
    const int shadow[3] = {shadow_->ShadowB, shadow_->ShadowG, shadow_->ShadowR};
    const int background[3] = {rgbChannel(back, 16), rgbChannel(back, 8), rgbChannel(back, 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t& cell = blurBuffer_[static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(w2) + static_cast<std::size_t>(x + 1)];
            // The blurred value is scaled by the opacity. A full cell of 255 at alpha 128 becomes
            // 127, so the background keeps a weight of 128 and a black shadow on white gives 255 *
            // 128 >> 8 = 127.
            cell = static_cast<std::uint8_t>((cell * data.alpha) >> 8);
            const int m = cell, i = 255 - m;
            std::uint32_t& p = pixel(shadowBitmap_, x, y);
            std::uint32_t out = p & 0xFF000000u;
            for (int k = 0; k < 3; ++k) {
                const int c = static_cast<int>((p >> (8 * k)) & 0xFF);
                // A transparent label blends with the pixel copied from the canvas, an opaque one
                // with its own Color.
                const int value = transparent ? (c * i + shadow[k] * m) >> 8 : (shadow[k] * m + i * background[k]) >> 8;
                out |= static_cast<std::uint32_t>(value & 0xFF) << (8 * k);
            }
            p = out;
        }
    BitBlt(dc, 0, 0, w, h, shadowDC, 0, 0, SRCCOPY);

    // The text lies d pixels left of and above its shadow.
    const TRect saved = rect;
    // In the 70 wide example the text spans 3 to 63, two pixels left of the shadow at 5.
    rect = TRect(rect.Left - ShadowLeftTop, rect.Top - ShadowLeftTop, rect.Right - ShadowRightBottom,
                 rect.Bottom - ShadowRightBottom);
    if (SectionIndex < 0) {
        drawIn(dc, canvas->Font(), canvas->Font()->Color(), rect);
    } else {
        vnWriteTextEx(canvas, text, Enabled(), rect, flags, SectionIndex, false, DefaultManager);
    }
    // The caller gets its rectangle back unchanged after painting; only measuring alters its size.
    rect = saved;
}
