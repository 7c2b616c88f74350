// The skin provider component and its caption setting objects: construction, preparing the
// form for a skin, the extended borders, the scroll adapter and the published properties. The
// window procedure is in vSkinProviderMessages.cpp (skin commands and window messages) and
// vSkinProviderCaptionInput.cpp (caption mouse and system commands).
#include "skin/forms/vSkinProvider.h"

#include <algorithm>

#include "platform/controls/ComCtl.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/DynLibs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Menu.h"
#include "platform/win/Screen.h"
#include "platform/win/SystemLibraries.h"
#include "platform/win/WinUser.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vScrollBox.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnThreadedTimer.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnCtrlAdapter.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vnTitleBar.h"
#include "skin/forms/vMDIForm.h"
#include "skin/graphics/vAlphaGraph.h"

bool CaptionBtnDown = false;
bool InWheelRouting = false;
TMenuItem* HotItem = nullptr;
TRect HotItemRect;

// ---- Caption setting objects ----

TvTitleIcon::TvTitleIcon(TvSkinProvider* provider) : provider_(provider), glyph_(std::make_unique<TBitmap>()) {}
TvTitleIcon::~TvTitleIcon() = default;

void TvTitleIcon::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    // While the form is loading or in the designer only the field changes. Otherwise the caption
    // is repainted at once.
    if (!InState(provider_, csLoading) && !InState(provider_, csDesigning)) UpdateSkinCaption(provider_);
}

TvTitleButton::TvTitleButton(TCollection* collection) : TCollectionItem(collection), glyph_(std::make_unique<TBitmap>()) {
    // Loading or editing the glyph bitmap in place also reaches OnGlyphChange, not just SetGlyph.
    // The handler captures this button, so the destructor takes it off before the bitmap member
    // goes.
    glyph_->OnChange = [this](TObject*) { OnGlyphChange(); };
    if (Name.empty()) Name = "TvTitleButton";
}

// The fade points into this button's record: it goes with the button.
TvTitleButton::~TvTitleButton() {
    glyph_->OnChange = nullptr;
    freeFade();
}

// The pointer is cleared before the fade is freed, so nothing that runs during the freeing can
// reach the dying fade through BtnData, and a second call finds nothing to do.
void TvTitleButton::freeFade() {
    if (TvnSBAnimation* fade = BtnData.FadeTimer) {
        BtnData.FadeTimer = nullptr;
        fade->Free();
    }
}

// The next fade shows the new picture.
void TvTitleButton::OnGlyphChange() { freeFade(); }

// Another title button receives the settings; a destination of any other class is left to the base
// class. The fade and button state in BtnData are not copied, since they belong to one button's
// place on the caption.
void TvTitleButton::AssignTo(TPersistent* dest) {
    auto* other = dynamic_cast<TvTitleButton*>(dest);
    if (!other) {
        TCollectionItem::AssignTo(dest);
        return;
    }
    other->Enabled = Enabled;
    // The picture is copied, not shared. The copy fires the destination's own OnChange, which
    // drops a fade still showing its old picture.
    other->SetGlyph(glyph_.get());
    other->Hint = Hint;
    other->Name = Name;
    other->UseSkinData = UseSkinData;
    other->OnMouseDown = OnMouseDown;
    other->OnMouseUp = OnMouseUp;
}

void TvTitleButton::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    // A button in some other kind of collection, or in one without a provider, has no caption to
    // repaint, so only the field changes.
    if (auto* buttons = dynamic_cast<TvTitleButtons*>(Collection()); buttons && buttons->Provider)
        UpdateSkinCaption(buttons->Provider);
}

void TvTitleButton::MouseDown(int, TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TvTitleButton::MouseUp(int, TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

// The provider is passed twice: as the collection's owner, and as Provider, through which a button
// finds the caption it must repaint.
TvTitleButtons::TvTitleButtons(TvSkinProvider* provider)
    : TOwnedCollection(provider, TCollection::ItemClass<TvTitleButton>()), Provider(provider) {}

TvnAddedTitle::TvnAddedTitle() : font_(std::make_unique<TFont>()) { font_->SetColor(clNone); }
TvnAddedTitle::~TvnAddedTitle() = default;

// Unlike the text setter this one makes no comparison first, so assigning an equal font still
// repaints the caption.
void TvnAddedTitle::SetFont(TFont* value) {
    font_->Assign(value);
    Repaint();
}

void TvnAddedTitle::SetText(const String& value) {
    if (text_ == value) return;
    text_ = value;
    Repaint();
}

void TvnAddedTitle::SetShowMainCaption(bool value) {
    if (showMainCaption_ == value) return;
    showMainCaption_ = value;
    Repaint();
}

// All setters of this class end here. Without a provider, or while the provider is loading, the
// new value is just stored.
void TvnAddedTitle::Repaint() {
    if (Provider && !InState(Provider, csLoading)) UpdateSkinCaption(Provider);
}

// ---- The component ----

TvSkinProvider::TvSkinProvider(TComponent* owner) : TComponent(owner) { construct(owner); }

// The set-up is the same as in the other constructor, but the two flags change what follows. While
// deferredInit_ is set, AfterConstruction, Loaded and PrepareForm do nothing. runTime_ lets a
// provider constructed later for the same form free this one and take its place.
TvSkinProvider::TvSkinProvider(TComponent* owner, bool) : TComponent(owner) {
    construct(owner);
    deferredInit_ = true;
    runTime_ = true;
}

namespace {
// Where the form's own window starts inside its form image: the border window's extra frame and
// shadow lie before it.
TPoint formImageOffset(TvSkinProvider* provider) {
    TvnBorderForm* border = provider ? provider->BorderForm() : nullptr;
    // Without a border window the image starts at the form window's own corner, so the offset is
    // (0, 0). With one, the two parts add up: a DiffBorder of 4 and a shadow Left of 10 give x =
    // 14.
    if (!border) return TPoint{};
    const TRect shadow = provider->ShadowSize();
    return TPoint{DiffBorder(border) + shadow.Left, DiffTitle(border) + shadow.Top};
}
}  // namespace

// Shared body of both constructors. It refuses owners that are not forms, settles which provider
// serves the form, makes the setting objects, and only then takes over the window procedure. A
// designer instance or a second provider gets all its setting objects too, so the property
// accessors work, but it is never hooked.
void TvSkinProvider::construct(TComponent* owner) {
    // A process-wide hook: the first provider constructed installs it and later ones leave it
    // alone.
    if (!FormSkinnerSeams.FormImageOffset) FormSkinnerSeams.FormImageOffset = formImageOffset;
    auto* form = dynamic_cast<TCustomForm*>(owner);
    if (!form) throw EAbort("TvSkinProvider component may be used with forms only!");
    vnPreviewNeeded = ParamCount() > 0 && ParamStr(1) == "/vnpreview";
    Form = form;
    if (InState(form, csDesigning)) {
        // One provider per form: the designer refuses a second one.
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* other = dynamic_cast<TvSkinProvider*>(form->Components(i)); other && other != this) {
                Form = nullptr;
                throw EAbort("Only one instance of the TvSkinProvider component is allowed!");
            }
    } else if (auto* other = reinterpret_cast<TvSkinProvider*>(form->Perform(SM_SKINCMD, MAKEWPARAM(0, SCMD_GETPROVIDER), 0));
        other && other != this) {
        // A provider made at run time for a form without one gives way; any other stays alone.
        if (other->runTime_) other->Free();
        else secondProvider_ = true;
    }
    // Desktop composition as it was when the provider was made; later changes do not alter this
    // field.
    aeroAtStart_ = AeroIsEnabled();
    skinData_ = new TvCommonData(this, true);
    skinData_->SetSkinSection("FORM");
    skinData_->CtrlKind = 224;
    // A form with any control state set, for example one still being read or created, starts with
    // its skin data held in the updating state.
    if (!form->ControlState().Empty()) skinData_->SetUpdating(true);
    addedTitle_ = std::make_unique<TvnAddedTitle>();
    addedTitle_->Provider = this;
    titleIcon_ = std::make_unique<TvTitleIcon>(this);
    titleButtons_ = std::make_unique<TvTitleButtons>(this);
    sysSubMenu_ = std::make_unique<TvnSysSubMenu>(this);
    // The title bar component when the form has one already (the last one counts).
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* bar = dynamic_cast<TvTitleBar*>(form->Components(i))) titleBar_ = bar;
    // In the designer, and beside another provider, the form keeps its own procedure.
    if (secondProvider_ || InState(form, csDesigning)) return;
    form->SetDoubleBuffered(false);
    buttonsBG_ = std::make_unique<TBitmap>();
    // The procedure found here is kept so that the destructor can put it back. hooked_ records
    // that this happened; the destructor restores nothing for a provider that was never hooked.
    prevWndProc_ = form->WindowProc;
    form->WindowProc = [this](TMessage& message) { NewWndProc(message); };
    hooked_ = true;
    IntSkinForm(form);
    FormActive = true;
}

void TvFreeObject::operator()(TObject* object) const {
    if (object) object->Free();
}

// The order matters throughout. Fades and timers stop first, then the windows that show this
// provider's pictures go, then the scroll adapter, then the form gets its procedure back, and the
// skin data goes last because the border window, the scroll adapter and manager() all use it.
TvSkinProvider::~TvSkinProvider() {
    // The fades point into the button records, which go before the owned components do.
    KillAnimations();
    // A title bar that stays paints with this provider no longer.
    if (titleBar_)
        for (int i = 0; i < titleBar_->Items()->Count(); ++i) {
            TvnTitleBarItem* item = titleBar_->Items()->Items(i);
            // The title bar belongs to the form and may outlive this provider, so its items must
            // keep neither a running fade nor a paint procedure that leads back here.
            item->FreeAnimation();
            item->PaintProc = nullptr;
        }
    if (AnimTimer) AnimTimer->Free();
    AnimTimer = nullptr;
    // Neither cover outlives the form it shows.
    dropHideCover();
    HideCaptionCover();
    // The border window holds a plain pointer to skinData_, so it has to go before the skin data
    // is deleted below.
    exBorderWnd_.reset();
    delete captionGlowActive_;
    delete captionGlowInactive_;
    // The scroll adapter stands in front of this provider's procedure: it goes first, so that the
    // form gets its own procedure back and not this provider's.
    freeScrollAdapter();
    if (hooked_ && Form) {
        IntUnSkinForm(Form);
        Form->WindowProc = prevWndProc_;
        hooked_ = false;
        // A child with a menu leaves the parent's menu line to be drawn again.
        if (Form->FormStyle() == fsMDIChild && Form->Menu() && MDISkinProvider && MDISkinProvider != this &&
            !InState(MDISkinProvider, csDestroying) && !InState(MDISkinProvider->Form, csDestroying)) {
            // The dirty mark and the reset line count come before the paint message, so that the
            // parent paints from fresh values and not from those that included this child's menu.
            // The message is handled before the call returns.
            MDISkinProvider->SkinData()->BackgroundDirty = true;
            MDISkinProvider->ResetMenuLineCount();
            MDISkinProvider->ProcessMessage(WM_NCPAINT, 0, 0);
        }
    }
    // The globals must not keep pointing at a freed provider, as other providers test them and
    // call through them. HookMDI runs while MDISkinProvider still names this one.
    if (MDISkinProvider == this) {
        HookMDI(false);
        MDISkinProvider = nullptr;
    }
    if (MaximizedChildProvider == this) MaximizedChildProvider = nullptr;
    skinSysMenu_.reset();
    FreeAndNil(FCtrlAdapter);
    delete skinData_;
    // manager() tests this pointer and answers nil from here on, instead of reading freed skin
    // data.
    skinData_ = nullptr;
}

// The animations go before the owned components: they point into this provider.
void TvSkinProvider::BeforeDestruction() {
    KillAnimations();
    if (TvnThreadedTimer* timer = AnimTimer) {
        AnimTimer = nullptr;
        timer->Free();
    }
    TComponent::BeforeDestruction();
}

void TvSkinProvider::AfterConstruction() {
    TComponent::AfterConstruction();
    // Serves a provider made while a skin is already active. If the form has no window yet,
    // PrepareForm returns without doing anything.
    if (!secondProvider_ && !deferredInit_ && manager() && manager()->Active() && !InState(this, csDesigning)) PrepareForm();
}

void TvSkinProvider::Loaded() {
    TComponent::Loaded();
    // LoadInit covers more than PrepareForm: it also sets up the window transitions, the control
    // adapter, the title buttons and the MDI client.
    if (!secondProvider_ && !deferredInit_ && manager() && skinData_->Skinned(true)) LoadInit();
}

TvSkinManager* TvSkinProvider::manager() const { return skinData_ ? skinData_->GetSkinManager() : nullptr; }
bool TvSkinProvider::haveBorder() const { return HaveBorder(const_cast<TvSkinProvider*>(this)); }

// Brings the provider in line with the active skin. It may be called repeatedly: the system menu
// is made once, the MDI hook is set on the first full pass, and the rest is looked up anew. It
// needs a form window and an active skin and returns silently without them.
void TvSkinProvider::PrepareForm() {
    TvSkinManager* m = manager();
    if (deferredInit_ || secondProvider_ || !m || !Form || !Form->HandleAllocated() || !m->SkinData()->SkinActive) return;
    // Remembers whether the application's own main menu is owner-drawn; such a menu counts as
    // skinned from the start.
    appMenuOwnerDraw_ = Form->Menu() && Form->Menu()->OwnerDraw();
    if (appMenuOwnerDraw_) menuSkinned_ = true;
    skinData_->Loaded();
    if (!skinSysMenu_) {
        skinSysMenu_.reset(new TvSystemMenu(this));
        skinSysMenu_->FormHost = Form;
        skinSysMenu_->UpdateItems(false);
    }
    CheckSysMenu(true);
    // The flag falls only when the guards at the top have let a call through, so an early call
    // without a window does not use up the one MDI hook.
    if (firstPrepare_) {
        firstPrepare_ = false;
        if (!InState(this, csDesigning)) HookMDI(true);
    }
    // The section indexes belong to the loaded skin, so they are refreshed before the caption and
    // icon lookups that follow.
    skinData_->UpdateIndexes();
    UpdateTitleBar();
    captionSectionIndex_ = m->GetSkinIndex("CAPTION");
    UpdateIconsIndexes();
    if (Form->FormStyle() == fsMDIChild && MDISkinProvider && !InState(MDISkinProvider, csDestroying) &&
        !InState(MDISkinProvider->Form, csDestroying) && skinData_->Skinned()) {
        // The parent's menu line can carry this child's menu and buttons. Marking its image dirty
        // and setting the line count to -1, the value the field starts with, drops what it had
        // worked out before.
        MDISkinProvider->SkinData()->BackgroundDirty = true;
        MDISkinProvider->menuLineCount_ = -1;
    }
    const TControlState state = Form->ControlState();
    if (!state.Contains(TControlStateItem::csReadingState) && !state.Contains(csCreating) && !InState(this, csLoading) && useGlobalColor_ &&
        !skinData_->CustomColor)
        Form->SetColor(m->GetGlobalColor());
    skinSysMenu_->UpdateGlyphs();
    // A form not yet showing gets no border window here, since that window is placed around a
    // visible form.
    if (!InState(Form, csLoading) && Form->Showing()) InitExBorders(extendedBorders());
}

void TvSkinProvider::LoadInit() {
    // InitDwm works on a window handle, so the step is skipped for a form without a window. The
    // system's transitions go off exactly when the provider draws the frame.
    if (Form->HandleAllocated()) InitDwm(Form->Handle(), drawNonClientArea_);
    PrepareForm();
    if (!FCtrlAdapter) AdapterCreate();
    if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
    for (int i = 0; i < titleButtons_->Count(); ++i) {
        TvTitleButton* button = titleButtons_->Items(i);
        // A button that uses skin data gets the skin's title button image; one that does not gets
        // -1, meaning no skin image.
        button->BtnData.MaskIndex = button->UseSkinData ? titleButtonMask_ : -1;
    }
    if (mdiSupport_) mdiSupport_->ConnectToClient();
    if (Form->BorderStyle() == bsSizeToolWin) {
        // A sizable tool window is always dragged without blending and takes the skin's global
        // colour, whatever was set before.
        AllowBlendOnMoving = false;
        SetUseGlobalColor(true);
    }
}

// True when the form image is missing or no longer fits. An image 600 pixels high for a form now
// 601 high counts as changed, even if the width still matches.
bool TvSkinProvider::FormChanged() {
    const TBitmap* image = skinData_->CacheBitmap;
    return !image || image->Width() != CaptionWidth() || image->Height() != Form->Height();
}

// Takes the WS_SYSMENU style from the window (true) or gives it back (false). SysMenuTaken is
// needed because the stripped style no longer shows that the form had a system menu: the first
// call sees the bit, removes it and sets the flag; a second call finds the bit gone but the flag
// set, and takes the same branch. A form that never had the bit is left alone.
void TvSkinProvider::CheckSysMenu(bool value) {
    if (!Form->HandleAllocated()) return;
    const HWND window = Form->Handle();
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    if (value) {
        if ((style & WS_SYSMENU) || SysMenuTaken) {
            // The provider draws the system buttons itself; the system keeps its own off.
            SetWindowLongW(window, GWL_STYLE, drawNonClientArea_ ? style & ~WS_SYSMENU : style | WS_SYSMENU);
            SysMenuTaken = true;
            return;
        }
    } else if (SysMenuTaken) {
        SetWindowLongW(window, GWL_STYLE, style | WS_SYSMENU);
        SendMessage(window, WM_SETICON, 0, SendMessage(window, WM_GETICON, 0, 0));
    }
    SysMenuTaken = false;
}

void TvSkinProvider::FreeCaptionGlows() {
    delete captionGlowActive_;
    delete captionGlowInactive_;
    captionGlowActive_ = captionGlowInactive_ = nullptr;
}

// Makes, updates or drops the border window. The argument is only a wish: the form must also have
// a border, be drawn by the provider, be top-level and not an MDI child, allow extended borders
// and have a window. A maximized form is refused only while vn_NoExtBordersIfMax is set.
void TvSkinProvider::InitExBorders(bool value) {
    const bool wanted = value && haveBorder() && drawNonClientArea_ && !Form->Parent() && Form->FormStyle() != fsMDIChild &&
                        allowExtBorders_ && Form->HandleAllocated() && (!IsZoomed(Form->Handle()) || !vn_NoExtBordersIfMax);
    if (!wanted) {
        if (exBorderWnd_) {
            exBorderWnd_.reset();
            // The form image included the border window's margins, so image and region are made
            // anew, but only if a border window really existed.
            skinData_->BackgroundDirty = true;
            regionChanged_ = true;
        }
        return;
    }
    if (!exBorderWnd_) {
        exBorderWnd_ = std::make_unique<TvnBorderForm>(this);
        exBorderWnd_->SkinData = skinData_;
        regionChanged_ = true;
    }
    // Runs for an existing border window as well, so a repeated call serves as a refresh of its
    // picture and place.
    skinData_->BackgroundDirty = true;
    exBorderWnd_->UpdateExBordersPos(true, 255);
}

bool TvSkinProvider::ExtBordersNeeded() const {
    TvSkinManager* m = manager();
    // A form without a window cannot be maximized yet, so it passes the last test.
    return m && m->ExtendedBorders() && allowExtBorders_ &&
           (!vn_NoExtBordersIfMax || !(Form->HandleAllocated() && IsZoomed(Form->Handle())));
}

// The manager's extended borders switch, as far as layered windows allow it.
bool TvSkinProvider::extendedBorders() const {
    TvSkinManager* m = manager();
    return m && m->GetExtendedBorders();
}
// Safe to repeat: each button's pointer is cleared before its fade is freed, so the second call
// during destruction finds nothing left.
void TvSkinProvider::KillAnimations() {
    auto kill = [](TvCaptionButton& button) {
        if (TvnSBAnimation* fade = button.FadeTimer) {
            button.FadeTimer = nullptr;
            fade->Free();
        }
    };
    kill(BtnMin);
    kill(BtnMax);
    kill(BtnClose);
    kill(BtnHelp);
    if (titleButtons_)
        for (int i = 0; i < titleButtons_->Count(); ++i) kill(titleButtons_->Items(i)->BtnData);
    // Once the provider is being destroyed the title bar's items are skipped here; the destructor
    // goes over them itself.
    if (titleBar_ && !InState(this, csDestroying))
        for (int i = 0; i < titleBar_->Items()->Count(); ++i) titleBar_->Items()->Items(i)->FreeAnimation();
}

// Brings the scroll bars in line with the skin state. The flag in Flags stops a nested call, since
// making or freeing an adapter can send the form messages that lead back here. Any new exit after
// the flag is set must clear it, or the scroll bars are never refreshed again.
void TvSkinProvider::RefreshScrollAdapter() {
    if (InState(this, csDestroying) || !Form->HandleAllocated() || !Form->AutoScroll() || (Flags & kRefreshingScrolls)) return;
    Flags |= kRefreshingScrolls;
    if (skinData_->Skinned()) {
        // The system's flat scroll bars are switched off before the adapter takes over and
        // switched on again only after it is gone, so the two do not work on the window together.
        // Both calls are optional library functions and may be nil.
        if (Ac_UninitializeFlatSB) Ac_UninitializeFlatSB(Form->Handle());
        // An adapter the window let go of (its window was destroyed) makes way for a new one.
        if (FScrollAdapter && FScrollAdapter->FDestroyed) freeScrollAdapter();
        if (!FScrollAdapter) FScrollAdapter = new TvnScrollWnd(Form->Handle(), skinData_, manager(), String(), true);
    } else {
        freeScrollAdapter();
        if (Ac_InitializeFlatSB) Ac_InitializeFlatSB(Form->Handle());
    }
    Flags &= ~kRefreshingScrolls;
}

// The adapter sits in front of this provider's procedure: freeing it gives the form that back.
void TvSkinProvider::freeScrollAdapter() {
    // The member is cleared before the deletion, so messages handled meanwhile see no adapter
    // rather than a half-destroyed one.
    TvnScrollWnd* adapter = FScrollAdapter;
    FScrollAdapter = nullptr;
    delete adapter;
}

// Calls the provider's procedure directly, past the message queue and any hook placed in front of
// it. The message's result is dropped.
void TvSkinProvider::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    TMessage m = MakeMessage(message, wParam, lParam, 0);
    NewWndProc(m);
}

// ---- Property setters ----

void TvSkinProvider::SetAllowExtBorders(bool value) {
    if (allowExtBorders_ == value) return;
    allowExtBorders_ = value;
    // While loading, in the designer or without a window only the field is kept; InitExBorders
    // reads it when it next runs.
    if (InState(this, csLoading) || InState(this, csDesigning) || !Form->HandleAllocated()) return;
    // Only a skin with extended borders gets a border window.
    InitExBorders(extendedBorders() && skinData_->Skinned());
    skinData_->BackgroundDirty = true;
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TvSkinProvider::SetCaptionAlignment(TAlignment value) {
    if (captionAlignment_ == value) return;
    captionAlignment_ = value;
    skinData_->BackgroundDirty = true;
    if (Form->Visible() && !InState(this, csDesigning) && skinData_->Skinned()) UpdateSkinCaption(this);
}

void TvSkinProvider::SetMenuLineSkin(const String& value) {
    if (menuLineSkin_ == value) return;
    menuLineSkin_ = value;
    // Only the designer repaints at once. In a running program the new section name is just stored
    // here.
    if (InState(this, csDesigning)) skinData_->Invalidate();
}

void TvSkinProvider::SetTitleButtons(TvTitleButtons* value) { titleButtons_->Assign(value); }

void TvSkinProvider::SetShowAppIcon(bool value) {
    if (showAppIcon_ == value) return;
    showAppIcon_ = value;
    skinData_->BackgroundDirty = true;
    if (Form->Visible() && Form->HandleAllocated()) SendMessage(Form->Handle(), WM_NCPAINT, 0, 0);
}

void TvSkinProvider::SetTitleSkin(const String& value) {
    if (titleSkin_ == value) return;
    titleSkin_ = value;
    // The cached index belongs to the old section name, so it is reset to -1 together with the
    // name.
    titleSectionIndex_ = -1;
    skinData_->BackgroundDirty = true;
    if (!Form->Visible() || !Form->HandleAllocated()) return;
    // With a border window the title is part of that window's picture, so a non-client paint of
    // the form alone would not show the change.
    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
    else SendMessage(Form->Handle(), WM_NCPAINT, 0, 0);
}

void TvSkinProvider::SetUseGlobalColor(bool value) {
    if (useGlobalColor_ == value) return;
    useGlobalColor_ = value;
    if (skinData_->Skinned() && value && !skinData_->CustomColor && manager())
        Form->SetColor(manager()->GetGlobalColor());
    else
        Form->SetColor(clBtnFace);
}

void TvSkinProvider::SetDrawNonClientArea(bool value) {
    if (drawNonClientArea_ == value) return;
    // Set before the steps below, because CheckSysMenu and InitExBorders both read it: with the
    // old value the first would leave the system menu style on and the second would refuse the
    // border window.
    drawNonClientArea_ = value;
    if (InState(this, csDesigning) || !Form->HandleAllocated()) return;
    if (value) {
        CheckSysMenu(true);
        if (Form->Showing() && skinData_->Skinned()) {
            skinData_->BackgroundDirty = true;
            TryInitMenu();
            InitExBorders(extendedBorders());
            RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_INVALIDATE);
            RefreshScrollAdapter();
        }
    } else {
        // The frame, menu line and scroll bars go back to the system.
        InitExBorders(false);
        if (TvSkinManager* m = manager(); m && m->SkinableMenus() && Form->Menu()) {
            m->SkinableMenus()->InitMenuLine(Form->Menu(), false);
            menuSkinned_ = false;
        }
        // Two nil names give the window back its default visual theme.
        if (uxthemeLib && Ac_SetWindowTheme) Ac_SetWindowTheme(Form->Handle(), nullptr, nullptr);
        freeScrollAdapter();
        // The style returns but SysMenuTaken stays set, so switching the drawing on again makes
        // CheckSysMenu strip the style once more.
        if (SysMenuTaken) SetWindowLongW(Form->Handle(), GWL_STYLE, GetWindowLongW(Form->Handle(), GWL_STYLE) | WS_SYSMENU);
        // A nil region removes the skin's cut corners and leaves the window its full rectangle.
        if (Form->Showing()) SetWindowRgn(Form->Handle(), nullptr, TRUE);
    }
}

// Climbs the owner chain, not the parent chain, up to the first form, and asks that form's window
// for its provider. The answer is a pointer carried in the message result. It is nil when no owner
// is a form or the form has no window; no window is created just to ask.
TvSkinProvider* GetSkinProvider(TComponent* component) {
    while (component && !dynamic_cast<TCustomForm*>(component)) component = component->Owner();
    auto* form = dynamic_cast<TCustomForm*>(component);
    if (!form || !form->HandleAllocated()) return nullptr;
    return reinterpret_cast<TvSkinProvider*>(SendAMessage(form->Handle(), SCMD_GETPROVIDER));
}

bool CtrlIsReadyForHook(TWinControl* control) { return control && control->HandleAllocated(); }

bool DoLayered(HWND window, bool value) {
    const LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
    if (value && vnLayered()) {
        if (ex & WS_EX_LAYERED) return false;
        SetWindowLongW(window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        // Only LWA_ALPHA is given, so the colour key argument is ignored. An alpha of 1 out of 255
        // leaves the window practically invisible until a caller raises it.
        SetLayeredWindowAttributes(window, 0x1FFFFFFF, 1, LWA_ALPHA);
        return true;
    }
    // The visible bit is cleared directly in the style, so the window does not go through the
    // messages of an ordinary hide.
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~WS_VISIBLE);
    SetWindowLongW(window, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
    return false;
}
