/*
 * Puts a push button inside the right edge of a masked edit and lets it toggle a popup form. The
 * glyph mode decides which image list and picture apply and hands the resulting width and frame
 * count to the button. Painting is layered: the edit fills its cache first, the button copies the
 * part beneath it, draws its glyph on top and goes onto the target DC. Clicks and the click key
 * meet in EditButtonClick, which read-only stops, while the window procedure closes the popup when
 * focus or a cancel message belongs elsewhere. SetEditRect keeps typed text clear of the button
 * and has to run again whenever the window may have reset its text rectangle.
 */
#include "skin/controls/vComboEdit.h"

#include "skin/controls/vButtonGlyphs.h"
#include "skin/controls/vEdit.h"
#include "skin/controls/vNumEdit.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vnAlphaImageList.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

constexpr int kComboEditKind = 138;
// Thickness of the frame that PaintBorder copies from the cache.
constexpr int kNcBorder = 2;

// Null counts as not ready, so callers need no test of their own. While a control loads or is
// destroyed its properties may be half set.
bool controlReady(const TControl* control) {
    return control && !InState(control, csLoading) && !InState(control, csDestroying);
}

}  // namespace

// ---- TvGlyphMode --------------------------------------------------------------------------------

TvGlyphMode::TvGlyphMode(TControl* ownerControl) : OwnerControl(ownerControl) {}

bool TvGlyphMode::buttonReady() const { return controlReady(Button); }

// The pointer is borrowed. The edit's Notification passes null here when the list is removed, and
// the button is then sized for the built-in picture.
void TvGlyphMode::SetImages(TCustomImageList* value) {
    if (value == images_) return;
    images_ = value;
    Invalidate();
}

// The index is not checked here but against the list at each use, so it may be set before the list
// is.
void TvGlyphMode::SetImageIndex(int value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    Invalidate();
}

// An index outside the list, such as the initial -1, means the hot state has no picture of its
// own. The same holds for the pressed index.
void TvGlyphMode::SetImageIndexHot(int value) {
    if (value == imageIndexHot_) return;
    imageIndexHot_ = value;
    Invalidate();
}

void TvGlyphMode::SetImageIndexPressed(int value) {
    if (value == imageIndexPressed_) return;
    imageIndexPressed_ = value;
    Invalidate();
}

int TvGlyphMode::Blend() const { return buttonReady() ? Button->Blend() : 0; }
// A value given while the button is not ready is dropped, not kept for later.
void TvGlyphMode::SetBlend(int value) {
    if (buttonReady()) Button->SetBlend(value);
}

bool TvGlyphMode::Grayed() const { return buttonReady() && Button->Grayed(); }
void TvGlyphMode::SetGrayed(bool value) {
    if (buttonReady()) Button->SetGrayed(value);
}

// The button's hint wins; without a button the owner's own hint is returned.
String TvGlyphMode::Hint() const {
    if (auto* edit = dynamic_cast<TvCustomComboEdit*>(OwnerControl); edit && edit->Button()) return edit->Button()->Hint();
    return OwnerControl ? OwnerControl->Hint() : String();
}

// Writes to the button alone. Without one the value is dropped and the owner's hint stays as it
// is.
void TvGlyphMode::SetHint(const String& value) {
    if (auto* edit = dynamic_cast<TvCustomComboEdit*>(OwnerControl); edit && edit->Button())
        edit->Button()->SetHint(value);
}

// With 3 pictures an index of 2 selects the user's list, while 3 or -1 selects the built-in one.
// The result can be null, so callers test it.
TCustomImageList* TvGlyphMode::listInUse() const {
    if (images_ && imageIndex_ >= 0 && imageIndex_ < GetImageCount(images_)) return images_;
    return vnResImgList;
}

// A 48 by 16 list gives 3 and a 50 by 16 list gives 1. Height is tested first because the
// remainder below would divide by it.
int TvGlyphMode::ImageCount() const {
    const TCustomImageList* list = listInUse();
    if (!list || list->Height() <= 0) return 1;
    return list->Width() % list->Height() == 0 ? SkinDiv(list->Width(), list->Height()) : 1;
}

// A width of 0 also turns off the click key, as KeyDown asks for a glyph wider than 0.
int TvGlyphMode::Width() const {
    if (dynamic_cast<TvCurrencyEdit*>(OwnerControl)) return 0;
    const TCustomImageList* list = listInUse();
    // A list without height has no pictures to show.
    if (!list || list->Height() <= 0) return 0;
    // A 48 by 16 list holds 3 pictures of 16 pixels each; a 50 by 16 list counts as one picture 50
    // pixels wide.
    return SkinDiv(list->Width(), ImageCount());
}

int TvGlyphMode::Height() const {
    const TCustomImageList* list = listInUse();
    return list ? std::max(list->Height(), 0) : 0;
}

// Does nothing once BeforeDestruction has cleared Button, or when the owner is not a combo edit.
void TvGlyphMode::Invalidate() {
    if (!dynamic_cast<TvCustomComboEdit*>(OwnerControl) || !Button) return;
    Button->SetWidth(Width() + 2);
    // ImageCount can be 0 for a list without width; the button still needs one frame.
    Button->SetNumGlyphs(std::max(ImageCount(), 1));
    Button->Invalidate();
}

// ---- TvEditButton -------------------------------------------------------------------------------

TvEditButton::TvEditButton(TComponent* owner) : TvSpeedButton(owner), OwnerEdit(dynamic_cast<TvCustomComboEdit*>(owner)) {
    SkinData()->SetSkinSection("SPEEDBUTTON_SMALL");
    SetDisabledGlyphKind(dgBlended);
    SetFlat(true);
    SetCursor(crArrow);
    SetAlign(alRight);
    // A starting width, replaced by TvGlyphMode::Invalidate once the glyph is known.
    SetWidth(22);
    SetShowCaption(false);
    AnimatEvents = TvnAnimatEvents{aeMouseEnter, aeMouseLeave};
}

// The size comes from the glyph mode because the button's own image list is set just while it
// paints.
int TvEditButton::GlyphWidth() { return OwnerEdit ? OwnerEdit->GlyphMode()->Width() : 0; }
int TvEditButton::GlyphHeight() { return OwnerEdit ? OwnerEdit->GlyphMode()->Height() : 0; }

// Pair each call with EndInitGlyph. Both return early on the same tests, so neither half runs
// without the other.
void TvEditButton::BeginInitGlyph() {
    if (!OwnerEdit || InState(this, csLoading) || ControlState().Contains(csCreating)) return;
    TvCommonData* data = SkinData();
    // Marks the cache as in update while the glyph properties change, since this runs inside the
    // button's own painting.
    data->CacheState |= csfInUpdate;
    TvGlyphMode* mode = OwnerEdit->GlyphMode();
    TCustomImageList* images = mode->Images();
    const int count = images ? GetImageCount(images) : 0;
    // The same test as in TvGlyphMode::listInUse, so the picture drawn and the width reserved come
    // from the same list.
    if (images && mode->ImageIndex() >= 0 && mode->ImageIndex() < count) {
        SetBlend(mode->Blend());
        SetGrayed(mode->Grayed());
        SetImages(images);
        int index = mode->ImageIndex();
        // State 1 is hot and 2 is pressed; other states keep the normal picture.
        switch (CurrentState()) {
        case 1: index = mode->ImageIndexHot(); break;
        case 2: index = mode->ImageIndexPressed(); break;
        default: break;
        }
        // A state without a picture of its own shows the normal one.
        if (index < 0 || index >= count) index = mode->ImageIndex();
        SetImageIndex(index);
        // The state was already chosen by index, so the picture is a single frame. The built-in
        // pictures below are split into three instead.
        SetNumGlyphs(1);
    } else {
        SetImages(vnResImgList);
        SetImageIndex(OwnerEdit->DefaultGlyphIndex());
        SetNumGlyphs(3);
    }
    data->CacheState &= static_cast<std::uint16_t>(~csfInUpdate);
}

// Taking the list away means the button holds no pointer to a user's list between paints.
void TvEditButton::EndInitGlyph() {
    if (!OwnerEdit || InState(this, csLoading) || ControlState().Contains(csCreating)) return;
    TvCommonData* data = SkinData();
    data->CacheState |= csfInUpdate;
    SetImages(nullptr);
    data->CacheState &= static_cast<std::uint16_t>(~csfInUpdate);
}

// The order matters: glyph properties, cache bitmap, background, glyph, then the disabled look.
// The edit's cache must already be up to date, as it is read here but not rebuilt.
void TvEditButton::PrepareCache() {
    BeginInitGlyph();
    TvCommonData* data = SkinData();
    InitCacheBmp(data);
    TBitmap* cache = data->CacheBitmap;
    TBitmap* editCache = OwnerEdit ? OwnerEdit->SkinData()->CacheBitmap : nullptr;
    const int o = OwnerEdit ? OwnerEdit->ButtonInset() : 0;
    // Copying the edit's picture makes the button look transparent. The edit's cache starts at the
    // window corner and the button's position inside the border, so a button at (100, 0) with
    // inset 2 reads from (102, 2).
    if (editCache && editCache->Width() > 0)
        BitBlt(cache->Canvas()->Handle(), 0, 0, Width(), Height(), editCache->Canvas()->Handle(), Left() + o, Top() + o,
               SRCCOPY);
    DrawBtnGlyph(this, cache->Canvas());
    data->BackgroundDirty = false;
    EndInitGlyph();
    // Comes last so that it covers the finished glyph, with the edit's cache as its background.
    if (!Enabled() && editCache)
        BmpDisabledKind(cache, DisabledGlyphKind(), Parent(), MakeCacheInfo(editCache, 2, 2), TPoint{Left(), Top()});
}

// When skinned, the cache is rebuilt at each call, so the glyph follows the button's present state
// without a test of the dirty flag.
void TvEditButton::PaintTo(HDC dc, TPoint p) {
    if (!OwnerEdit || !OwnerEdit->SkinData()->Skinned()) {
        PaintPlainAt(dc, p);
        return;
    }
    PrepareCache();
    if (TBitmap* cache = SkinData()->CacheBitmap)
        BitBlt(dc, p.X, p.Y, Width(), Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TvEditButton::Paint() {
    if (OwnerEdit && OwnerEdit->SkinData()->Skinned()) {
        // A running animation draws the button itself; a plain paint is let through just for
        // printing.
        if (InAnimationProcess && Canvas()->Handle() != SkinData()->PrintTarget) return;
        TvSpeedButton::Paint();
        return;
    }
    // The standard look does not pass through PrepareCache, so the glyph has to be set and taken
    // back here.
    BeginInitGlyph();
    StdPaint(true);
    EndInitGlyph();
}

// ---- TvCustomComboEdit --------------------------------------------------------------------------

TvCustomComboEdit::TvCustomComboEdit(TComponent* owner) : TvMaskEdit(owner) {
    SkinData()->CtrlKind = kComboEditKind;
    SetDisabledKind(dkBlended);
    // No built-in picture in the base class; a derived constructor picks one.
    defaultGlyphIndex_ = -1;
    directInput_ = true;
    // The Alt flag 32768 plus 40, the key code of Down.
    clickKey_ = 32808;
    popupAlign_ = pwaRight;
    showButton_ = true;
    // The edit must be the owner: the button finds its edit by casting the owner, and the owner
    // frees it.
    button_ = NewObject<TvEditButton>(this);
    button_->SetParent(this);
    button_->SetVisible(true);
    // The handler captures this edit, which is why BeforeDestruction clears it.
    button_->OnClick = [this](TObject*) { EditButtonClick(); };
    button_->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {};
    button_->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int, int) {};
    // Made after the button, which it needs before its Invalidate has anything to size.
    glyphMode_ = new TvGlyphMode(this);
    glyphMode_->Button = button_;
    SetHeight(21);
    popupWidth_ = 197;
    popupHeight_ = 166;
}

// The glyph mode is not a component, so no owner frees it and it is deleted here.
TvCustomComboEdit::~TvCustomComboEdit() {
    delete glyphMode_;
    glyphMode_ = nullptr;
}

// Cuts the links between edit, glyph mode and button while the whole object still exists, so a
// late call through the glyph mode finds no button and returns.
void TvCustomComboEdit::BeforeDestruction() {
    OnKeyDown = nullptr;
    if (glyphMode_) glyphMode_->Button = nullptr;
    // The button goes with the edit's owned components; it no longer clicks.
    if (button_) button_->OnClick = nullptr;
    TvMaskEdit::BeforeDestruction();
}

void TvCustomComboEdit::AfterConstruction() {
    TvMaskEdit::AfterConstruction();
    // A control made at run time gets its button's size at once.
    Invalidate();
}

void TvCustomComboEdit::Loaded() {
    TvMaskEdit::Loaded();
    SetEditRect();
}

// A newly made window starts with a default text rectangle, so the button's strip has to be cut
// out each time.
void TvCustomComboEdit::CreateWnd() {
    TvMaskEdit::CreateWnd();
    SetEditRect();
}

void TvCustomComboEdit::CreateParams(TCreateParams& params) {
    TvMaskEdit::CreateParams(params);
    // Indexed by the alignment value, so the order must stay left, right, center.
    static const DWORD alignments[] = {ES_LEFT, ES_RIGHT, ES_CENTER};
    // Windows obeys EM_SETRECTNP in multiline edits alone, so SetEditRect depends on ES_MULTILINE.
    // WS_CLIPCHILDREN keeps the edit from painting over the button.
    params.Style |= alignments[Alignment()] | ES_MULTILINE | WS_CLIPCHILDREN;
}

int TvCustomComboEdit::ButtonInset() { return BorderStyle() == bsSingle && Ctl3D() ? 2 : 0; }

// Leaves without a window, because asking for Handle() would create one; CreateWnd calls this
// again later.
void TvCustomComboEdit::SetEditRect() {
    if (!Parent() || !HandleAllocated()) return;
    const int left = BorderStyle() == bsSingle && !Ctl3D() ? 2 : 0;
    // With a client width of 121 and an 18-pixel button the text ends at 103. A hidden button
    // takes nothing off.
    RECT r = TRect{left, 0, ClientWidth() - (showButton_ && button_ ? button_->Width() : 0), ClientHeight()};
    SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
}

// The window itself is read-only when either flag asks for it, so clearing this one does not bring
// typing back while direct input is off.
void TvCustomComboEdit::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    TvMaskEdit::SetReadOnly(readOnly_ || !directInput_);
}

// Turning direct input off stops typing but leaves readOnly_ alone, so the button and the click
// key can still open the popup.
void TvCustomComboEdit::SetDirectInput(bool value) {
    TvMaskEdit::SetReadOnly(!value || readOnly_);
    directInput_ = value;
}

// Invalidate does the work: it attaches or detaches the button to match the flag.
void TvCustomComboEdit::SetShowButton(bool value) {
    if (value == showButton_) return;
    showButton_ = value;
    Invalidate();
}

void TvCustomComboEdit::SelectAll() {
    if (!Text().empty()) SendMessage(Handle(), EM_SETSEL, 0, -1);
}

// Changes made while the popup is visible are held back and not queued. Code that wants a notice
// for them must raise it after the popup is hidden.
void TvCustomComboEdit::Change() {
    if (!GetDroppedDown()) TvMaskEdit::Change();
}

bool TvCustomComboEdit::GetDroppedDown() const { return popupWindow_ && popupWindow_->Visible(); }

// The button counts as part of the edit, so the edit keeps its active look when the mouse moves
// from the text onto the button.
bool TvCustomComboEdit::IsActive() {
    if (TvMaskEdit::IsActive()) return true;
    return button_ && (button_->SkinData()->MouseInside || ControlIsActive(button_->SkinData()));
}

void TvCustomComboEdit::EditButtonClick() {
    if (!GetReadOnly()) ButtonClick();
}

// The handler runs before the dropped state is read, so a popup that the handler opens is closed
// again here.
void TvCustomComboEdit::ButtonClick() {
    if (OnButtonClick) OnButtonClick(this);
    if (GetDroppedDown())
        PopupWindowClose();
    else
        PopupWindowShow();
}

void TvCustomComboEdit::PopupWindowClose() {
    if (popupWindow_ && popupWindow_->Visible()) popupWindow_->Close();
}

// Sizes the popup, finds its place, focuses the edit and then shows the popup without activating
// it. Does nothing without a popup, when read-only or when already open.
void TvCustomComboEdit::PopupWindowShow() {
    if (!popupWindow_ || GetReadOnly() || GetDroppedDown()) return;
    TCustomForm* popup = popupWindow_;
    popup->Hide();
    const int pw = popupWidth_, ph = popupHeight_;
    popup->SetBounds(popup->Left(), popup->Top(), pw, ph);
    // Left and Top are relative to the parent, so the parent converts them to the screen.
    const TPoint p = Parent() ? Parent()->ClientToScreen(TPoint{Left(), Top()}) : TPoint{Left(), Top()};
    const TRect desktop = Screen ? Screen->DesktopRect() : TRect{};
    // With the edit at 700, a height of 21 and a popup of 166, the popup would end at 887. On a
    // desktop 800 high it moves up to 534.
    int y = p.Y + Height();
    // No room below: above the edit.
    if (desktop.Height() < y + ph) y = p.Y - ph;
    // An edit at 100 that is 121 wide puts a right-aligned popup of 197 at 24. An edit at 50 would
    // give -26, so the popup starts at the edit's left edge instead. The last test pulls in
    // whatever still sticks out.
    int x;
    if (popupAlign_ == pwaRight) {
        x = p.X + Width() - pw;
        if (x < desktop.Left) x = p.X;
    } else {
        x = p.X;
        if (desktop.Width() < x + pw) x = p.X + Width() - pw;
    }
    if (x < desktop.Left)
        x = desktop.Left;
    else if (desktop.Width() < x + pw)
        x = desktop.Width() - pw;
    // The edit takes the focus before the popup shows, since focus on another control closes the
    // popup in WndProc.
    if (CanFocus()) SetFocus();
    if (TCustomForm* form = GetParentForm(this)) {
        if (auto* popupForm = dynamic_cast<TForm*>(popup); popupForm && form->FormStyle() == fsStayOnTop)
            popupForm->SetFormStyle(fsStayOnTop);
        SetWindowPos(popup->Handle(), HWND_TOPMOST, x, y, pw, ph,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOCOPYBITS | SWP_NOOWNERZORDER);
    }
    // GetDroppedDown reads the form's own Visible, so it is set even where SetWindowPos has shown
    // the window. Without a parent form this line alone shows the popup.
    popup->SetVisible(true);
}

// The base class goes first, so a key handler that sets the key to 0 also stops the click key. A
// matching key is used up even when read-only keeps the popup shut.
void TvCustomComboEdit::KeyDown(WORD& key, TShiftState shift) {
    TvMaskEdit::KeyDown(key, shift);
    if (key != 0 &&
        ShortCutOf(key, shift.Contains(ssShift), shift.Contains(ssCtrl), shift.Contains(ssAlt)) == clickKey_ &&
        glyphMode_->Width() > 0) {
        EditButtonClick();
        key = 0;
    }
    SetEditRect();
}

void TvCustomComboEdit::KeyPress(char& key) {
    if (key == 13 || key == 27) {
        // Enter and Escape are the form's first (its default and cancel buttons).
        if (TCustomForm* form = GetParentForm(this))
            form->Perform(CM_DIALOGKEY, static_cast<WPARAM>(static_cast<unsigned char>(key)), 0);
        // Enter is cleared after the base class has seen it, because a multiline edit would
        // otherwise insert a line break. Escape goes on as an ordinary key.
        if (key == 13) {
            TvMaskEdit::KeyPress(key);
            key = 0;
            return;
        }
    }
    TvMaskEdit::KeyPress(key);
}

void TvCustomComboEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!RestrictDrawing) SkinData()->BackgroundDirty = true;
    TvMaskEdit::MouseDown(button, shift, x, y);
    // A press in the text closes the popup; the button is a control of its own and toggles it
    // through its click.
    if (GetDroppedDown()) PopupWindowClose();
    SetEditRect();
}

void TvCustomComboEdit::Notification(TComponent* component, TOperation operation) {
    TvMaskEdit::Notification(component, operation);
    // Uses the setter, not a plain assignment, so the button is resized for the built-in picture.
    if (operation == opRemove && glyphMode_ && component == glyphMode_->Images()) glyphMode_->SetImages(nullptr);
    if (operation == opRemove && component == popupWindow_) popupWindow_ = nullptr;
    if (operation == opRemove && component == button_) button_ = nullptr;
}

// The guards cover calls made during construction, before the button or the glyph mode exists.
void TvCustomComboEdit::Invalidate() {
    TvMaskEdit::Invalidate();
    if (!button_ || InState(button_, csLoading) || !glyphMode_) return;
    if (!RestrictDrawing) button_->SkinData()->BackgroundDirty = true;
    if (showButton_) {
        // A 16-pixel glyph sets 16 here, and the glyph mode's Invalidate at the end makes it 18.
        button_->SetWidth(glyphMode_->Width());
        if (!button_->Visible()) {
            button_->SetParent(this);
            button_->SetVisible(true);
        }
    } else if (button_->Visible()) {
        // The text area widens because SetEditRect and PaintText look at showButton_, not at the
        // width of the detached button.
        button_->SetVisible(false);
        button_->SetParent(nullptr);
        button_->SetWidth(0);
    }
    glyphMode_->Invalidate();
}

// ---- Painting -----------------------------------------------------------------------------------

void TvCustomComboEdit::PaintText() {
    TCanvas* canvas = SkinData()->CacheBitmap->Canvas();
    canvas->Font()->Assign(Font());
    const int b = BorderWidth();
    String text = EditText();
    // With a width of 121, a border of 2 and an 18-pixel button the text ends at 101, short of the
    // button.
    TRect r{Ctl3D() ? b : b + 2, b, Width() - b - (showButton_ && button_ ? button_->Width() : 0), Height() - b};
    const UINT flags = GetStringFlags(this, Alignment()) | DT_NOPREFIX;
    // Text() decides but EditText() is drawn, as the latter can hold mask characters even when
    // nothing has been typed.
    if (!Text().empty()) {
        if (PasswordChar() != 0) text = PasswordText(text, String(1, PasswordChar()));
        vnWriteTextEx(canvas, text, Enabled() || SkinData()->Skinned(), r, flags, SkinData(),
                      ControlIsActive(SkinData()));
    } else if (!TextHint().empty()) {
        canvas->Brush()->SetStyle(bsClear);
        canvas->Font()->SetColor(MixColors(ColorToRGB(Font()->Color()), ColorToRGB(Color()), 0.65));
        vnDrawText(canvas->Handle(), TextHint(), r, flags & ~static_cast<UINT>(DT_VCENTER));
    }
}

void TvCustomComboEdit::OurPaintHandler(HDC dc) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint mark the window as painted even though drawing goes to another DC;
    // without them Windows would keep sending WM_PAINT.
    if (!InAnimationProcess) BeginPaint(Handle(), &ps);
    // A window DC starts at the outer corner, border included, which is why the button's position
    // needs the inset.
    HDC target = dc ? dc : GetWindowDC(Handle());
    const int saved = SaveDC(target);
    TvCommonData* data = SkinData();
    const int o = ButtonInset();
    if (data->Skinned()) {
        data->SetUpdating(data->GetUpdating());
        if (!data->PaintSuspended) {
            // Reads PartlyVisible as the last paint left it, before it is worked out anew. The
            // first paint after the edit comes fully into view therefore still rebuilds the cache.
            data->BackgroundDirty = data->BackgroundDirty || data->PartlyVisible ||
                                    (Parent() && GetBoolMsg(Parent(), SCMD_ISPARTLYVISIBLE));
            data->PartlyVisible = !Parent() || !RectInRect(Parent()->ClientRect(), BoundsRect());
            if (data->BackgroundDirty) PrepareCache();
            UpdateCorners(data, IsActive() ? 1 : 0, kAllCorners);
            TBitmap* cache = data->CacheBitmap;
            BitBlt(target, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
            // With the focus the button is skipped here except when printing; PaintBorder draws it
            // for an active edit.
            if ((!Focused() || target == data->PrintTarget) && button_ && button_->Visible())
                button_->PaintTo(target, TPoint{button_->Left() + o, button_->Top() + o});
        }
    } else {
        PrepareCache();
        TBitmap* cache = data->CacheBitmap;
        // Leaves 3 pixels on each side uncopied, so the frame drawn by the system stays: a width
        // of 121 copies 115.
        BitBlt(target, 3, 3, Width() - 6, Height() - 6, cache->Canvas()->Handle(), 3, 3, SRCCOPY);
        if (button_ && button_->Visible()) button_->PaintTo(target, TPoint{button_->Left() + o, button_->Top() + o});
    }
    RestoreDC(target, saved);
    // A DC passed in stays with the caller; one obtained here must be given back.
    if (!dc) ReleaseDC(Handle(), target);
    if (!InAnimationProcess) EndPaint(Handle(), &ps);
}

// Refreshes the frame from the cache and leaves the text to the window. It stays out while the
// edit is hidden, being created or in an update.
void TvCustomComboEdit::PaintBorder(HDC dc) {
    TvCommonData* data = SkinData();
    if (!Parent() || !Visible() || !Parent()->Visible() || ControlState().Contains(csCreating) || data->GetUpdating())
        return;
    HDC target = dc ? dc : GetWindowDC(Handle());
    const int saved = SaveDC(target);
    if (data->BackgroundDirty) PrepareCache();
    UpdateCorners(data, IsActive() ? 1 : 0, kAllCorners);
    if (TBitmap* cache = data->CacheBitmap; cache && cache->Width() > 0)
        BitBltBorder(target, 0, 0, Width(), Height(), cache->Canvas()->Handle(), 0, 0, kNcBorder);
    // The hot button survives the focused edit's own painting.
    if (ControlIsActive(data) && button_ && button_->Visible())
        button_->PaintTo(target, TPoint{button_->Left() + ButtonInset(), button_->Top() + ButtonInset()});
    RestoreDC(target, saved);
    if (!dc) ReleaseDC(Handle(), target);
}

// The button is hidden while the edit paints and then drawn once, on top of the border.
// showButton_ decides on that last step because Visible is false by then.
void TvCustomComboEdit::printSkinned(TMessage& message) {
    TvCommonData* data = SkinData();
    if (!button_) return;
    data->SetUpdating(false);
    if (data->BackgroundDirty) PrepareCache();
    UpdateCorners(data, IsActive() ? 1 : 0, kAllCorners);
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    const bool visible = button_->Visible();
    button_->SetVisible(false);
    OurPaintHandler(dc);
    if (TBitmap* cache = data->CacheBitmap; cache && cache->Width() > 0)
        BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, BorderWidth());
    if (showButton_) button_->PaintTo(dc, TPoint{button_->Left() + ButtonInset(), button_->Top() + ButtonInset()});
    button_->SetVisible(visible);
}

// Climbs the parents, so a control nested several panels deep in the popup still belongs to it. A
// null sender counts as outside and lets the popup close.
bool TvCustomComboEdit::ownsSender(TControl* sender) const {
    if (!sender) return false;
    if (sender == this || sender == popupWindow_ || sender == button_) return true;
    for (TControl* c = sender->Parent(); c; c = c->Parent())
        if (c == popupWindow_) return true;
    return false;
}

// Messages handled before the base call can be stopped or answered here; those after it react to
// what the base class has done. Without skin data everything goes straight to the base.
void TvCustomComboEdit::WndProc(TMessage& message) {
    TvCommonData* data = SkinData();
    if (!data) {
        TvMaskEdit::WndProc(message);
        return;
    }
    const bool skinned = data->Skinned();
    switch (message.Msg) {
    case WM_ERASEBKGND:
        if (skinned && HandleAllocated() && IsWindowVisible(Handle())) {
            data->SetUpdating(data->GetUpdating());
            if (data->PaintSuspended) return;
        }
        break;
    case WM_PRINT:
        if (skinned) {
            printSkinned(message);
            return;
        }
        break;
    // Both can arrive without a key press, for example from a menu, so turning typing off is not
    // enough to block them.
    case WM_PASTE:
    case WM_CUT:
        if (!directInput_ || GetReadOnly()) return;
        break;
    case CM_CANCELMODE: {
        auto* sender = reinterpret_cast<TControl*>(message.LParam);
        if (popupWindow_ && popupWindow_->HandleAllocated() && IsWindowVisible(popupWindow_->Handle()) &&
            !ownsSender(sender))
            PopupWindowClose();
        break;
    }
    case CM_FOCUSCHANGED:
        // Focus on the edit itself keeps the popup open, as PopupWindowShow sets it on purpose.
        if (GetDroppedDown() && reinterpret_cast<TControl*>(message.LParam) != this) PopupWindowClose();
        break;
    default:
        // A message number of 0 would also match WM_NULL, hence the first test.
        if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD && HIWORD(message.WParam) == SCMD_GETBGINFO) {
            if (auto* info = reinterpret_cast<TvnBGInfo*>(message.LParam)) {
                InitBGInfo(data, info, 0);
                // The cache covers the whole window, so the background starts one border width
                // inside it.
                info->SourceX = info->SourceY = BorderWidth();
            }
            return;
        }
        break;
    }
    TvMaskEdit::WndProc(message);
    // Asked for again because the base class may have dropped the skin data while handling the
    // message.
    if (!SkinData()) return;
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        const WORD command = HIWORD(message.WParam);
        // Depends on the commands from SCMD_NEWSKIN to SCMD_REFRESH being numbered in a row.
        // Messages from another skin manager are ignored.
        if (command >= SCMD_NEWSKIN && command <= SCMD_REFRESH &&
            message.LParam == reinterpret_cast<LPARAM>(data->GetSkinManager())) {
            SkinBroadCast(this, message);
            SetEditRect();
        } else if (command == SCMD_ISWAITING) {
            message.Result = 0;
        }
        return;
    }
    switch (message.Msg) {
    // The window resets its text rectangle on a new size or font, so this must follow the base
    // call.
    case WM_SIZE:
    case CM_FONTCHANGED: SetEditRect(); break;
    case WM_SETFOCUS:
        if (AutoSelect()) SelectAll();
        break;
    case CM_ENABLEDCHANGED:
        // The button's PrepareCache looks at its own Enabled, so the edit passes its state on.
        if (button_) button_->SetEnabled(Enabled());
        break;
    case CM_EXIT: Repaint(); break;
    default: break;
    }
}

// Replaces the -1 left by the base constructor; BeginInitGlyph reads it at each paint that has no
// user picture.
TvComboEdit::TvComboEdit(TComponent* owner) : TvCustomComboEdit(owner) { defaultGlyphIndex_ = 3; }
