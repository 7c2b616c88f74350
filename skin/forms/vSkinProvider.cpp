// The skin provider component, its caption setting objects, and its window procedure: the skin
// commands first, then the window messages of a skinned form (non-client painting, activation,
// sizing, the caption buttons and the system commands).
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

namespace {
// The desktop window manager's requests for the taskbar pictures of a window.
constexpr UINT kDwmSendIconicThumbnail = 0x0323, kDwmSendIconicLivePreviewBitmap = 0x0326;
}  // namespace

// ---- Caption setting objects ----

TvTitleIcon::TvTitleIcon(TvSkinProvider* provider) : provider_(provider), glyph_(std::make_unique<TBitmap>()) {}
TvTitleIcon::~TvTitleIcon() = default;

void TvTitleIcon::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    if (!InState(provider_, csLoading) && !InState(provider_, csDesigning)) UpdateSkinCaption(provider_);
}

TvTitleButton::TvTitleButton(TCollection* collection) : TCollectionItem(collection), glyph_(std::make_unique<TBitmap>()) {
    glyph_->OnChange = [this](TObject*) { OnGlyphChange(); };
    if (Name.empty()) Name = "TvTitleButton";
}

// The fade points into this button's record: it goes with the button.
TvTitleButton::~TvTitleButton() {
    glyph_->OnChange = nullptr;
    freeFade();
}

void TvTitleButton::freeFade() {
    if (TvnSBAnimation* fade = BtnData.FadeTimer) {
        BtnData.FadeTimer = nullptr;
        fade->Free();
    }
}

// The next fade shows the new picture.
void TvTitleButton::OnGlyphChange() { freeFade(); }

void TvTitleButton::AssignTo(TPersistent* dest) {
    auto* other = dynamic_cast<TvTitleButton*>(dest);
    if (!other) {
        TCollectionItem::AssignTo(dest);
        return;
    }
    other->Enabled = Enabled;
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
    if (auto* buttons = dynamic_cast<TvTitleButtons*>(Collection()); buttons && buttons->Provider)
        UpdateSkinCaption(buttons->Provider);
}

void TvTitleButton::MouseDown(int, TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TvTitleButton::MouseUp(int, TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

TvTitleButtons::TvTitleButtons(TvSkinProvider* provider)
    : TOwnedCollection(provider, TCollection::ItemClass<TvTitleButton>()), Provider(provider) {}

TvnAddedTitle::TvnAddedTitle() : font_(std::make_unique<TFont>()) { font_->SetColor(clNone); }
TvnAddedTitle::~TvnAddedTitle() = default;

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

void TvnAddedTitle::Repaint() {
    if (Provider && !InState(Provider, csLoading)) UpdateSkinCaption(Provider);
}

// ---- The component ----

TvSkinProvider::TvSkinProvider(TComponent* owner) : TComponent(owner) { construct(owner); }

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
    if (!border) return TPoint{};
    const TRect shadow = provider->ShadowSize();
    return TPoint{DiffBorder(border) + shadow.Left, DiffTitle(border) + shadow.Top};
}
}  // namespace

void TvSkinProvider::construct(TComponent* owner) {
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
    aeroAtStart_ = AeroIsEnabled();
    skinData_ = new TvCommonData(this, true);
    skinData_->SetSkinSection("FORM");
    skinData_->CtrlKind = 224;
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
    prevWndProc_ = form->WindowProc;
    form->WindowProc = [this](TMessage& message) { NewWndProc(message); };
    hooked_ = true;
    IntSkinForm(form);
    FormActive = true;
}

void TvFreeObject::operator()(TObject* object) const {
    if (object) object->Free();
}

TvSkinProvider::~TvSkinProvider() {
    // The fades point into the button records, which go before the owned components do.
    KillAnimations();
    // A title bar that stays paints with this provider no longer.
    if (titleBar_)
        for (int i = 0; i < titleBar_->Items()->Count(); ++i) {
            TvnTitleBarItem* item = titleBar_->Items()->Items(i);
            item->FreeAnimation();
            item->PaintProc = nullptr;
        }
    if (AnimTimer) AnimTimer->Free();
    AnimTimer = nullptr;
    // Neither cover outlives the form it shows.
    dropHideCover();
    HideCaptionCover();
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
            MDISkinProvider->SkinData()->BackgroundDirty = true;
            MDISkinProvider->ResetMenuLineCount();
            MDISkinProvider->ProcessMessage(WM_NCPAINT, 0, 0);
        }
    }
    if (MDISkinProvider == this) {
        HookMDI(false);
        MDISkinProvider = nullptr;
    }
    if (MaximizedChildProvider == this) MaximizedChildProvider = nullptr;
    skinSysMenu_.reset();
    FreeAndNil(FCtrlAdapter);
    delete skinData_;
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
    if (!secondProvider_ && !deferredInit_ && manager() && manager()->Active() && !InState(this, csDesigning)) PrepareForm();
}

void TvSkinProvider::Loaded() {
    TComponent::Loaded();
    if (!secondProvider_ && !deferredInit_ && manager() && skinData_->Skinned(true)) LoadInit();
}

TvSkinManager* TvSkinProvider::manager() const { return skinData_ ? skinData_->GetSkinManager() : nullptr; }
bool TvSkinProvider::haveBorder() const { return HaveBorder(const_cast<TvSkinProvider*>(this)); }

void TvSkinProvider::PrepareForm() {
    TvSkinManager* m = manager();
    if (deferredInit_ || secondProvider_ || !m || !Form || !Form->HandleAllocated() || !m->SkinData()->SkinActive) return;
    appMenuOwnerDraw_ = Form->Menu() && Form->Menu()->OwnerDraw();
    if (appMenuOwnerDraw_) menuSkinned_ = true;
    skinData_->Loaded();
    if (!skinSysMenu_) {
        skinSysMenu_.reset(new TvSystemMenu(this));
        skinSysMenu_->FormHost = Form;
        skinSysMenu_->UpdateItems(false);
    }
    CheckSysMenu(true);
    if (firstPrepare_) {
        firstPrepare_ = false;
        if (!InState(this, csDesigning)) HookMDI(true);
    }
    skinData_->UpdateIndexes();
    UpdateTitleBar();
    captionSectionIndex_ = m->GetSkinIndex("CAPTION");
    UpdateIconsIndexes();
    if (Form->FormStyle() == fsMDIChild && MDISkinProvider && !InState(MDISkinProvider, csDestroying) &&
        !InState(MDISkinProvider->Form, csDestroying) && skinData_->Skinned()) {
        MDISkinProvider->SkinData()->BackgroundDirty = true;
        MDISkinProvider->menuLineCount_ = -1;
    }
    const TControlState state = Form->ControlState();
    if (!state.Contains(TControlStateItem::csReadingState) && !state.Contains(csCreating) && !InState(this, csLoading) && useGlobalColor_ &&
        !skinData_->CustomColor)
        Form->SetColor(m->GetGlobalColor());
    skinSysMenu_->UpdateGlyphs();
    if (!InState(Form, csLoading) && Form->Showing()) InitExBorders(extendedBorders());
}

void TvSkinProvider::LoadInit() {
    if (Form->HandleAllocated()) InitDwm(Form->Handle(), drawNonClientArea_);
    PrepareForm();
    if (!FCtrlAdapter) AdapterCreate();
    if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
    for (int i = 0; i < titleButtons_->Count(); ++i) {
        TvTitleButton* button = titleButtons_->Items(i);
        button->BtnData.MaskIndex = button->UseSkinData ? titleButtonMask_ : -1;
    }
    if (mdiSupport_) mdiSupport_->ConnectToClient();
    if (Form->BorderStyle() == bsSizeToolWin) {
        AllowBlendOnMoving = false;
        SetUseGlobalColor(true);
    }
}

bool TvSkinProvider::FormChanged() {
    const TBitmap* image = skinData_->CacheBitmap;
    return !image || image->Width() != CaptionWidth() || image->Height() != Form->Height();
}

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

void TvSkinProvider::InitExBorders(bool value) {
    const bool wanted = value && haveBorder() && drawNonClientArea_ && !Form->Parent() && Form->FormStyle() != fsMDIChild &&
                        allowExtBorders_ && Form->HandleAllocated() && (!IsZoomed(Form->Handle()) || !vn_NoExtBordersIfMax);
    if (!wanted) {
        if (exBorderWnd_) {
            exBorderWnd_.reset();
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
    skinData_->BackgroundDirty = true;
    exBorderWnd_->UpdateExBordersPos(true, 255);
}

bool TvSkinProvider::ExtBordersNeeded() const {
    TvSkinManager* m = manager();
    return m && m->ExtendedBorders() && allowExtBorders_ &&
           (!vn_NoExtBordersIfMax || !(Form->HandleAllocated() && IsZoomed(Form->Handle())));
}

// The manager's extended borders switch, as far as layered windows allow it.
bool TvSkinProvider::extendedBorders() const {
    TvSkinManager* m = manager();
    return m && m->GetExtendedBorders();
}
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
    if (titleBar_ && !InState(this, csDestroying))
        for (int i = 0; i < titleBar_->Items()->Count(); ++i) titleBar_->Items()->Items(i)->FreeAnimation();
}

void TvSkinProvider::RefreshScrollAdapter() {
    if (InState(this, csDestroying) || !Form->HandleAllocated() || !Form->AutoScroll() || (Flags & 0x20000)) return;
    Flags |= 0x20000;
    if (skinData_->Skinned()) {
        if (Ac_UninitializeFlatSB) Ac_UninitializeFlatSB(Form->Handle());
        // An adapter the window let go of (its window was destroyed) makes way for a new one.
        if (FScrollAdapter && FScrollAdapter->FDestroyed) freeScrollAdapter();
        if (!FScrollAdapter) FScrollAdapter = new TvnScrollWnd(Form->Handle(), skinData_, manager(), String(), true);
    } else {
        freeScrollAdapter();
        if (Ac_InitializeFlatSB) Ac_InitializeFlatSB(Form->Handle());
    }
    Flags &= ~0x20000u;
}

// The adapter sits in front of this provider's procedure: freeing it gives the form that back.
void TvSkinProvider::freeScrollAdapter() {
    TvnScrollWnd* adapter = FScrollAdapter;
    FScrollAdapter = nullptr;
    delete adapter;
}

void TvSkinProvider::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    TMessage m = MakeMessage(message, wParam, lParam, 0);
    NewWndProc(m);
}

// ---- Property setters ----

void TvSkinProvider::SetAllowExtBorders(bool value) {
    if (allowExtBorders_ == value) return;
    allowExtBorders_ = value;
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
    titleSectionIndex_ = -1;
    skinData_->BackgroundDirty = true;
    if (!Form->Visible() || !Form->HandleAllocated()) return;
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
        if (uxthemeLib && Ac_SetWindowTheme) Ac_SetWindowTheme(Form->Handle(), nullptr, nullptr);
        freeScrollAdapter();
        if (SysMenuTaken) SetWindowLongW(Form->Handle(), GWL_STYLE, GetWindowLongW(Form->Handle(), GWL_STYLE) | WS_SYSMENU);
        if (Form->Showing()) SetWindowRgn(Form->Handle(), nullptr, TRUE);
    }
}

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
        SetLayeredWindowAttributes(window, 0x1FFFFFFF, 1, LWA_ALPHA);
        return true;
    }
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~WS_VISIBLE);
    SetWindowLongW(window, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
    return false;
}

// ---- The window procedure ----

bool TvSkinProvider::skinnedNow() const { return !InState(Form, csDestroying) && skinData_->Skinned(true); }

void TvSkinProvider::callPrevious(TMessage& message) {
    if (prevWndProc_) prevWndProc_(message);
}

bool TvSkinProvider::passOn(TMessage& message) {
    callPrevious(message);
    return true;
}

void TvSkinProvider::NewWndProc(TMessage& message) {
    if (message.Msg == SM_SKINCMD && skinCommand(message)) return;
    if (!skinnedNow()) {
        const UINT msg = message.Msg;
        const LPARAM lParam = message.LParam;
        const bool mdiChild = Form->FormStyle() == fsMDIChild;
        callPrevious(message);
        if (msg == WM_NCDESTROY && mdiChild) mdiChildGone();
        else if (msg == WM_WINDOWPOSCHANGED) hideUnskinned(reinterpret_cast<const WINDOWPOS*>(lParam));
        if (msg == CM_MOUSEWHEEL) AC_CMMouseWheel(message);
        return;
    }
    skinnedMessage(message);
}

// The skin commands: true when the command was answered here.
bool TvSkinProvider::skinCommand(TMessage& message) {
    const WORD command = HIWORD(message.WParam);
    const WORD argument = LOWORD(message.WParam);
    TvSkinManager* m = manager();
    const bool forThisManager = reinterpret_cast<TvSkinManager*>(message.LParam) == m;
    switch (command) {
    case SCMD_NEWSKIN:
        if (!InState(Form, csDestroying) && forThisManager && !skinSysMenu_) PrepareForm();
        break;
    case SCMD_REMOVESKIN:
        if (forThisManager && m) removeSkin(message);
        else SkinBroadCast(Form, message);
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_ENDUPDATE:
        if (skinData_->CacheState & 0x400) {
            skinData_->CacheState &= static_cast<std::uint16_t>(~0x400);
            SendMessage(Form->Handle(), CM_MENUCHANGED, 0, 0);
        }
        break;
    case SCMD_GETBGINFO:
        getBGInfo(reinterpret_cast<TvnBGInfo*>(message.LParam));
        return true;
    case SCMD_CACHESTATE: message.Result = skinData_->CacheState; return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    case SCMD_GETFORMOFFSET:
        message.Result = Form->HandleAllocated() ? MAKELONG(OffsetX(), OffsetY()) : 0;
        return true;
    default: break;
    }
    if (!skinnedNow()) {
        if (command == SCMD_NEWSKIN) {
            if (InState(Form, csDestroying)) callPrevious(message);
            else if (forThisManager) newSkinUnskinned();
            return true;
        }
        if (command == SCMD_GETPROVIDER) {
            message.Result = reinterpret_cast<LRESULT>(this);
            return true;
        }
        callPrevious(message);
        return true;
    }
    switch (command) {
    case SCMD_NEWSKIN:
        if (forThisManager) newSkinSkinned();
        break;
    case SCMD_REFRESH:
        if (forThisManager) {
            refreshAdapter();
            refreshSkin();
            if (Form->Visible()) SendToAdapter(message);
        }
        break;
    case SCMD_ADDTOADAPTER:
        if (FCtrlAdapter && !InState(Form, csLoading))
            FCtrlAdapter->AddAllItems(message.LParam ? reinterpret_cast<TWinControl*>(message.LParam) : Form);
        break;
    case SCMD_GETPROVIDER: message.Result = reinterpret_cast<LRESULT>(this); break;
    case SCMD_PARENTUPDATED:
        if (skinData_->PaintSuspended) {
            skinData_->PaintSuspended = false;
            RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        }
        break;
    case SCMD_SETSUSPENDED:
        skinData_->SetUpdating(argument == 1);
        if (skinData_->GetUpdating()) skinData_->BackgroundDirty = true;
        break;
    case SCMD_SETURGENT:
        skinData_->PaintUrgently = argument == 1;
        if (skinData_->PaintUrgently) PaintAll();
        break;
    case SCMD_ISWAITING:
        message.Result = !InAnimationProcess && IsCached(skinData_) && skinData_->PaintSuspended ? 1 : 0;
        break;
    case SCMD_BGCHANGED: skinData_->BackgroundDirty = true; break;
    case SCMD_NEEDSMOVEREPAINT: {
        const TvGeneralData* section = skinData_->SectionData();
        const LRESULT v = section && section->GradientPercent + section->ImagePercent > 0 ? 1 : 0;
        message.LParam = v;
        message.Result = v;
        break;
    }
    case SCMD_GETBGCOLOR: message.Result = static_cast<LRESULT>(GetBGColor(skinData_, 0)); break;
    case SCMD_MOUSELEAVE:
        SetHotHT(-1, true);
        CaptionBtnDown = false;
        break;
    case SCMD_BEFORESCROLL:
        if (skinData_->RepaintIfMoved()) SendMessage(Form->Handle(), WM_SETREDRAW, 0, 0);
        break;
    case SCMD_AFTERSCROLL:
        if (skinData_->RepaintIfMoved()) {
            SendMessage(Form->Handle(), WM_SETREDRAW, 1, 0);
            RedrawWindow(Form->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            // The MDI client shows the parent's picture under its children: it follows too.
            if (MDISkinProvider == this && Form->ClientHandle())
                RedrawWindow(Form->ClientHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        }
        break;
    case SCMD_TITLEBARCHANGED:
        if (message.LParam == 1) skinData_->BackgroundDirty = true;
        // New or changed items take their sections before the caption is built again.
        UpdateTitleBar();
        UpdateSkinCaption(this);
        break;
    default: break;  // a skinned form answers nothing else
    }
    return true;
}

void TvSkinProvider::getBGInfo(TvnBGInfo* info) {
    if (!info) return;
    info->SourceX = info->SourceY = 0;
    // A suspended form still paints for a child while its show animation is being prepared.
    if (skinData_->BackgroundDirty && (!skinData_->PaintSuspended || PaintingLocked) && IsCached(skinData_)) PaintAll();
    if (info->DrawRequested) {
        info->SourceX += OffsetX();
        info->SourceY += OffsetY();
    }
    if (Form->OnPaint) {
        info->BgBitmap = skinData_->CacheBitmap;
        info->SourceX = OffsetX();
        info->SourceY = OffsetY();
        info->BgKind = btCache;
        return;
    }
    InitBGInfo(skinData_, info, skinData_->SectionIndex < 0 ? 0 : state(), nullptr);
    if (info->BgKind == btCache && !info->DrawRequested && !info->BgBitmap) {
        PaintAll();
        info->BgBitmap = skinData_->CacheBitmap;
    }
    info->SourceX += OffsetX();
    info->SourceY += OffsetY();
}

void TvSkinProvider::removeSkin(TMessage& message) {
    TvSkinManager* m = manager();
    // The system's own bars come back with the skin gone.
    freeScrollAdapter();
    if (Form->HandleAllocated()) InitDwm(Form->Handle(), false);
    CommonWndProc(message, skinData_);
    menuLineCount_ = titleSectionIndex_ = captionSectionIndex_ = -1;
    SkinBroadCast(Form, message);
    AdapterRemove();
    if (m && m->SkinableMenus()) m->SkinableMenus()->DeleteUnusedBmps();
    if (!Form->HandleAllocated() || InState(Form, csDestroying)) return;
    if (m) {
        // The menus go back to the system.
        InitMenuItems(false);
        menuSkinned_ = false;
        CheckSysMenu(false);
        if (Form->FormStyle() == fsMDIForm) HookMDI(false);
        if (haveBorder() && !regionFrozen_) SetWindowRgn(Form->Handle(), nullptr, TRUE);
        UpdateMenu();
        if (Form->ClientHandle())
            RedrawWindow(Form->ClientHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        InitExBorders(false);
        // The system's own frame comes back at once.
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    for (int i = 0; i < Form->ControlCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(Form->Controls(i))) {
            label->Font()->SetColor(clWindowText);
            if (!label->Transparent()) label->SetControlStyle(label->ControlStyle() + TControlStyle{csOpaque});
        }
    if (useGlobalColor_ && !skinData_->CustomColor) Form->SetColor(clBtnFace);
    delete skinData_->CacheBitmap;
    skinData_->CacheBitmap = nullptr;
    skinSysMenu_.reset();
    paintedOnce_ = false;
    regionChanged_ = true;
}

// Maximized with a border window, a skin title more than 4 pixels taller than the system caption
// makes the caption band taller.
void TvSkinProvider::updateTallTitle() {
    TallTitle = exBorderWnd_ && Form->HandleAllocated() && IsZoomed(Form->Handle()) && ExtraTitleHeight() > 0;
}

void TvSkinProvider::newSkinUnskinned() {
    TvSkinManager* m = manager();
    KillAnimations();
    if (m && m->SkinableMenus()) m->SkinableMenus()->DeleteUnusedBmps();
    skinData_->UpdateIndexes();
    UpdateTitleBar();
    titleSectionIndex_ = -1;
    TitleSkinIndex();
    if (m) captionSectionIndex_ = m->GetSkinIndex("CAPTION");
    if (!m) return;
    updateTallTitle();
    if (!skinSysMenu_) PrepareForm();
    CheckSysMenu(true);
    UpdateIconsIndexes();
    if (Form->FormStyle() == fsMDIForm && Screen && Form->ActiveMDIChild() &&
        Form->ActiveMDIChild() == Screen->ActiveForm())
        FormActive = true;
    if (!InState(m, csLoading)) {
        // A menu the application draws itself stays its own; any other is skinned.
        if (Form->Menu() && appMenuOwnerDraw_) menuSkinned_ = true;
        InitMenuItems(true);
        if (!menuSkinned_) menuSkinned_ = UpdateMenu();
    }
    skinData_->BackgroundDirty = true;
    menuLineCount_ = -1;
    regionChanged_ = true;
    if (Form->FormStyle() == fsMDIForm) HookMDI(true);
    if (useGlobalColor_ && !skinData_->CustomColor) Form->SetColor(m->GetGlobalColor());
    if (Form->HandleAllocated()) {
        InitDwm(Form->Handle(), drawNonClientArea_);
        RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    refreshAdapter();
}

void TvSkinProvider::newSkinSkinned() {
    TvSkinManager* m = manager();
    if (m->SkinableMenus()) m->SkinableMenus()->DeleteUnusedBmps();
    skinData_->UpdateIndexes();
    UpdateTitleBar();
    titleSectionIndex_ = -1;
    TitleSkinIndex();
    captionSectionIndex_ = m->GetSkinIndex("CAPTION");
    UpdateIconsIndexes();
    CheckSysMenu(drawNonClientArea_);
    if (m->SkinableMenus()) m->SkinableMenus()->UpdateMenus();
    skinData_->BackgroundDirty = true;
    menuLineCount_ = -1;
    regionChanged_ = true;
    if (Form->Visible()) InitExBorders(extendedBorders());
    ProcessMessage(WM_NCPAINT, 0, 0);
    if (Form->FormStyle() == fsMDIForm) HookMDI(true);
    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
}

void TvSkinProvider::refreshSkin() {
    TvSkinManager* m = manager();
    if (drawNonClientArea_ && DrawClientArea) RefreshScrollAdapter();
    // A form inside another control takes its background from its parent again.
    if (Form->Parent() && Form->FormStyle() != fsMDIChild)
        skinData_->CacheState &= static_cast<std::uint16_t>(~csfNoOwnCache);
    menuLineCount_ = -1;
    if (!InState(m, csLoading)) {
        UpdateMenu();
        InitMenuItems(skinData_->Skinned());
    }
    if (haveBorder()) regionChanged_ = true;
    UpdateTitleBar();
    if (!Form->Visible()) return;
    skinData_->BackgroundDirty = true;
    InitExBorders(extendedBorders());
    if (!InAnimationProcess) {
        TCustomForm* child = Form->FormStyle() == fsMDIForm ? Form->ActiveMDIChild() : nullptr;
        if (child && child->WindowState() == wsMaximized) {
            // The maximized child's buttons lie on this form's menu line.
            ProcessMessage(WM_NCPAINT, 0, 0);
            if (child->HandleAllocated()) InvalidateRect(child->Handle(), nullptr, TRUE);
        } else {
            constexpr UINT kWhole = RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_FRAME;
            RedrawWindow(Form->Handle(), nullptr, nullptr, kWhole);
            if (Form->FormStyle() == fsMDIForm && Form->ClientHandle())
                RedrawWindow(Form->ClientHandle(), nullptr, nullptr, kWhole);
        }
    }
    if (useGlobalColor_ && !skinData_->CustomColor) Form->SetColor(m->GetGlobalColor());
    if (mdiSupport_) mdiSupport_->ConnectToClient();
    skinData_->SetUpdating(false);
    if (skinSysMenu_) skinSysMenu_->UpdateGlyphs();
    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
}

// The window messages of a skinned form.
void TvSkinProvider::skinnedMessage(TMessage& message) {
    if (outlineLoop(message)) return;
    if (mdiMessage(message)) return;
    switch (message.Msg) {
    case WM_INITMENUPOPUP:
        // With unskinned popups the menu is the system's own affair.
        if (TvSkinManager* m = manager(); m && m->SkinnedPopups()) {
            AC_WMInitMenuPopup(message);
            callPrevious(message);
        }
        return;
    case WM_CREATE:
        callPrevious(message);
        if (Form->FormStyle() != fsMDIChild) PrepareForm();
        return;
    case WM_NCCREATE:
        callPrevious(message);
        SysMenuTaken = false;
        if (Form->FormStyle() != fsMDIChild) PrepareForm();
        return;
    case WM_MOVE: {
        KillAnimations();
        // Every glow goes with the move, the caption buttons' too: they hold none any more.
        ClearGlows(false);
        for (TvCaptionButton* button : {&BtnMin, &BtnMax, &BtnClose, &BtnHelp, &MDIBtnMin, &MDIBtnMax, &MDIBtnClose})
            button->GlowHandle = -1;
        for (int i = 0; i < titleButtons_->Count(); ++i) titleButtons_->Items(i)->BtnData.GlowHandle = -1;
        break;
    }
    case WM_SIZE: wmSize(message); return;
    case WM_SETREDRAW:
        if (message.WParam == 1) redrawLocks_ = std::max(0, redrawLocks_ - 1);
        else ++redrawLocks_;
        break;
    case WM_SETTEXT:
        if (Form->HandleAllocated() && IsWindowVisible(Form->Handle()) && drawNonClientArea_ &&
            !Form->ControlState().Contains(csCreating)) {
            setText(message);
            return;
        }
        break;
    case WM_PAINT: wmPaint(message); return;
    case WM_CLOSE: wmClose(message); return;
    case WM_ERASEBKGND: wmEraseBkgnd(message); return;
    case WM_QUERYENDSESSION:
        FadingForbidden = true;
        waitForAnimations();
        break;
    case WM_SETICON:
        if (!InState(this, csLoading) && message.LParam != 0 && !InAnimationProcess && Form->Showing()) {
            // Without composition the system would draw its own caption with the new icon.
            const bool silence = !AeroIsEnabled();
            if (silence) SendMessage(Form->Handle(), WM_SETREDRAW, 0, 0);
            callPrevious(message);
            if (silence) SendMessage(Form->Handle(), WM_SETREDRAW, 1, 0);
            UpdateSkinCaption(this);
            return;
        }
        break;
    case WM_PRINT: wmPrint(message); return;
    case 0x0313:  // the system menu asked for by a taskbar button
    {
        POINT cursor;
        GetCursorPos(&cursor);
        DropSysMenu(cursor.X, cursor.Y);
        return;
    }
    case WM_SETTINGCHANGE:
        skinData_->BackgroundDirty = true;
        if (message.WParam == SPI_SETWORKAREA) {
            if (auto* timer = dynamic_cast<TvnMinTimer*>(AnimTimer)) {
                // A minimized form's flight back starts from its button's new place.
                timer->UpdateDstRect();
                if (timer->AtTaskbar) {
                    timer->PosLeft = timer->DstRect.Left;
                    timer->PosTop = timer->DstRect.Top;
                    timer->PosRight = timer->DstRect.Right;
                    timer->PosBottom = timer->DstRect.Bottom;
                }
            }
        }
        break;
    case WM_SYSCOLORCHANGE:
        callPrevious(message);
        UpdateMenu();
        return;
    case WM_ACTIVATEAPP:
        callPrevious(message);
        wmActivateApp(message);
        return;
    case WM_ACTIVATE:
        callPrevious(message);
        if (!Form->Showing()) return;
        if (!FScrollAdapter && drawNonClientArea_) RefreshScrollAdapter();
        if (Form->ControlState().Contains(csCreating)) return;
        menuLineCount_ = -1;
        if (LOWORD(message.WParam) == WA_ACTIVE) {
            if (TvSkinManager* m = manager(); m && !InState(m, csDesigning)) InitMenuItems(skinData_->Skinned());
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
            if (Form->BorderStyle() == bsNone) SetParentUpdated(Form);
        }
        return;
    case WM_MEASUREITEM:
        if (TvSkinManager* m = manager(); m && m->SkinableMenus() && MenuPresent() && message.LParam) {
            const auto* measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(message.LParam);
            if (measure->CtlType == ODT_MENU)
                if (TMenuItem* item = Form->Menu()->FindItem(measure->itemID, fkCommand))
                    m->SkinableMenus()->InitItem(item, true);
        }
        break;
    case WM_CONTEXTMENU:
        if (TvSkinManager* m = manager(); m && m->SkinableMenus() && Form->PopupMenu())
            m->SkinableMenus()->HookPopupMenu(Form->PopupMenu(), m->SkinnedPopups());
        break;
    case WM_STYLECHANGED:
        callPrevious(message);
        if (message.WParam == static_cast<WPARAM>(GWL_EXSTYLE) && !(Flags & (0x80u | 0x100u | 0x400u)) && exBorderWnd_ &&
            message.LParam) {
            // A form made layered or opaque shows through its border window differently.
            const auto* change = reinterpret_cast<const STYLESTRUCT*>(message.LParam);
            if ((change->styleOld ^ change->styleNew) & WS_EX_LAYERED) exBorderWnd_->UpdateExBordersPos(true, 255);
        }
        return;
    case WM_EXITSIZEMOVE:
        callPrevious(message);
        if (exBorderWnd_ && vnSupportedList) {
            // The skinned dialogs and forms of the hook catch up with a frame that moved.
            for (int i = 0; i < vnSupportedList->Count(); ++i) {
                auto* other = static_cast<TvnProvider*>(vnSupportedList->Get(i));
                if (!other) continue;
                HWND window = other->FDlgHandle;
                if (!window && other->FFormProvider && other->FFormProvider->Form->HandleAllocated())
                    window = other->FFormProvider->Form->Handle();
                if (window) SendMessage(window, SM_SKINCMD, MAKEWPARAM(0, SCMD_REPAINT), 0);
            }
        }
        return;
    case CM_FLOAT:
        callPrevious(message);
        // A floated form has a new window: its bars and skin are made again.
        freeScrollAdapter();
        SendAMessage(Form->Handle(), SCMD_REFRESH, reinterpret_cast<LPARAM>(manager()));
        return;
    case CM_MOUSEWHEEL:
        callPrevious(message);
        AC_CMMouseWheel(message);
        return;
    case WM_GETMINMAXINFO: getMinMaxInfo(message); return;
    case WM_WINDOWPOSCHANGING: windowPosChanging(message); return;
    case WM_WINDOWPOSCHANGED:
        if (drawNonClientArea_) updateTallTitle();
        wmWindowPosChanged(message);
        return;
    case WM_SIZING:
        callPrevious(message);
        if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(false, 255);
        return;
    case WM_NCHITTEST: wmNCHitTest(message); return;
    case WM_NCPAINT: wmNCPaint(message); return;
    case WM_NCACTIVATE: wmNCActivate(message); return;
    case WM_NCMOUSEMOVE:
        if (Form->Enabled()) {
            if (TvSkinManager* m = manager()) m->SetActiveControl(Form->Handle());
            // The caption's hot element goes back to normal when the mouse leaves the frame,
            // also straight out of the window, where no other control takes it over.
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE | TME_NONCLIENT;
            track.hwndTrack = Form->Handle();
            TrackMouseEvent(&track);
            ncMouseMove(message);
        }
        return;
    case WM_NCMOUSELEAVE:
        SetHotHT(-1, true);
        CaptionBtnDown = false;
        break;
    case WM_NCLBUTTONDOWN: ncLButtonDown(message); return;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP: ncLButtonUp(message); return;
    case WM_NCLBUTTONDBLCLK: ncLButtonDblClk(message); return;
    case WM_NCRBUTTONDOWN:
        if (message.WParam == HTCAPTION || message.WParam == HTSYSMENU) return;
        break;
    case WM_NCRBUTTONUP: ncRButtonUp(message); return;
    case WM_SYSCOMMAND: sysCommand(message); return;
    case WM_ENTERIDLE: message.Result = 0; return;
    case WM_MOUSEMOVE:
        callPrevious(message);
        if (DefaultManager && !InState(DefaultManager, csDesigning)) DefaultManager->SetActiveControl(nullptr);
        return;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        SetHotHT(-1, true);
        CaptionBtnDown = false;
        break;
    case WM_PRINTCLIENT: return;
    case WM_NOTIFY:
        callPrevious(message);
        // A tab control changed its page: the new page's controls are taken.
        if (message.LParam && reinterpret_cast<const NMHDR*>(message.LParam)->code == TCN_SELCHANGE &&
            FCtrlAdapter)
            FCtrlAdapter->AddAllItems(nullptr);
        return;
    case kDwmSendIconicThumbnail:
        if (vn_ChangeThumbPreviews && HIWORD(message.LParam) != 0 && LOWORD(message.LParam) != 0)
            message.Result = SetThumbIcon(Form->Handle(), this, HIWORD(message.LParam), LOWORD(message.LParam)) ? 1 : 0;
        return;
    case kDwmSendIconicLivePreviewBitmap:
        if (vn_ChangeThumbPreviews) message.Result = SetPreviewBmp(Form->Handle(), this) ? 1 : 0;
        return;
    case CM_ENABLEDCHANGED:
        callPrevious(message);
        if (drawNonClientArea_) {
            // The frame around a disabled form does not take the mouse either.
            if (exBorderWnd_ && exBorderWnd_->BorderWindow) exBorderWnd_->BorderWindow->SetEnabled(Form->Enabled());
            skinData_->BackgroundDirty = true;
            SendMessage(Form->Handle(), WM_NCPAINT, 0, 0);
        }
        return;
    case CM_MOUSEENTER:
        callPrevious(message);
        if (TvSkinManager* m = manager()) m->SetActiveControl(Form->Handle());
        // A region the border window put off while the form moved with it is made now.
        if (exBorderWnd_ && exBorderWnd_->NeedRgnUpdate && !(Flags & 0x1)) exBorderWnd_->UpdateRgn();
        return;
    case CM_MENUCHANGED:
        if (!Form->ControlState().Contains(csCreating) && Form->Visible() && !InAnimation(this) &&
            !(skinData_->CacheState & csfInUpdate)) {
            menuLineCount_ = -1;
            menuLineDirty_ = true;
            skinData_->BackgroundDirty = true;
        }
        break;
    case CM_VISIBLECHANGED:
        if (deferredInit_ && message.WParam == 1) {
            deferredInit_ = false;
            LoadInit();
            InitExBorders(extendedBorders());
        }
        callPrevious(message);
        if (message.WParam == 1) {
            if (Form->Parent()) SetParentUpdated(Form);
        } else {
            if (skinData_->CacheBitmap && !InState(Form, csDestroying)) skinData_->CacheBitmap->SetSize(0, 0);
            KillAnimations();
            // A hidden form leaves no frame behind.
            if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(false, 255);
        }
        return;
    case 0xB04C:
    case 0xBC4D: message.Result = 0; return;
    case kSkinEditorMessage:
        // The skin editor: 1 closes the form, 3 is the form's own business, 4 asks whether the
        // form is skinned.
        if (message.WParam == 1) Form->Close();
        else if (message.WParam == 3) callPrevious(message);
        else if (message.WParam == 4) message.Result = 1;
        return;
    case WM_COPYDATA:
        callPrevious(message);
        if (message.Result == 0 && Form->HandleAllocated() && Form->Handle() == vnPreviewHandle && !vnSkinPreviewUpdating) {
            vnSkinPreviewUpdating = true;
            if (message.LParam) ReceiveData(message, manager());
            vnSkinPreviewUpdating = false;
        }
        return;
    case WM_SHOWWINDOW: wmShowWindow(message); return;
    case CM_SHOWINGCHANGED: showingChanged(message); return;
    case CM_RECREATEWND:
        callPrevious(message);
        if (vnPreviewHandle && Form->HandleAllocated()) RegisterPreviewWindow(Form->Handle());
        return;
    case WM_PARENTNOTIFY:
        if (!InState(this, csLoading) && !InState(Form, csLoading) &&
            (LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY)) {
            callPrevious(message);
            if (LOWORD(message.WParam) == WM_CREATE && FCtrlAdapter) FCtrlAdapter->AddAllItems(nullptr);
            TMessage cacheState = MakeMessage(SM_SKINCMD, MAKEWPARAM(0, SCMD_CACHESTATE), 1, 0);
            SkinBroadCast(Form, cacheState);
            // A child control came or went: the content's extent, and so the bars, may change.
            if (drawNonClientArea_) UpdateScrolls(FScrollAdapter, true);
            return;
        }
        break;
    case CM_CONTROLLISTCHANGE:
        if (message.WParam == 0) break;
        callPrevious(message);
        if (auto* control = reinterpret_cast<TControl*>(message.WParam)) {
            if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
                if (FCtrlAdapter) FCtrlAdapter->AddNewItem(windowed);
                TMessage cacheState = MakeMessage(SM_SKINCMD, MAKEWPARAM(0, SCMD_CACHESTATE), 1, 0);
                SkinBroadCast(windowed, cacheState);
            }
            control->Perform(SM_SKINCMD, MAKEWPARAM(0, SCMD_CACHESTATE), 1);
        }
        return;
    default: break;
    }
    callPrevious(message);
}

void RegisterPreviewWindow(HWND handle) {
    if (!vnPreviewNeeded || vnPreviewHandle) return;
    if (Application && Application->MainForm()) {
        TCustomForm* main = Application->MainForm();
        if (!main->HandleAllocated() || main->Handle() != handle) return;
    }
    vnPreviewHandle = handle;
    vnPreviewNeeded = false;
    for (int attempt = 0; attempt <= 100; ++attempt) {
        const HWND editor = FindWindowW(nullptr, "Skin Editor");
        if (!editor) return;
        if (SendMessage(editor, kSkinEditorMessage, 3, reinterpret_cast<LPARAM>(handle)) == 1) return;
    }
}

// The main form shown on the taskbar lies minimized while another form is activated: that
// form's redraw is left alone (switching it off and on would bring the minimized main form back).
static bool minimizedMainFormOnTaskbar(TCustomForm* form) {
    if (!Application || !Application->MainFormOnTaskBar()) return false;
    TCustomForm* main = Application->MainForm();
    return main && main != form && main->HandleAllocated() && IsIconic(main->Handle());
}

void TvSkinProvider::wmNCActivate(TMessage& message) {
    if (InState(this, csDestroying) || !drawNonClientArea_ || !Form->HandleAllocated()) {
        callPrevious(message);
        return;
    }
    if (!skinSysMenu_) PrepareForm();
    Flags |= 0x8000;
    const bool active = message.WParam != 0;
    // A form dragged with blend on moving keeps its look.
    if (!(Flags & 0x80)) FormActive = active;
    const TvGeneralData* section = skinData_->SectionData();
    const TvSkinManager* m = manager();
    const bool looksDiffer = !section || !IsBorderUnchanged(skinData_->BorderImageIndex, const_cast<TvSkinManager*>(m)) ||
                             section->StateCount > 1;
    if (looksDiffer) skinData_->BackgroundDirty = true;
    skinData_->SetUpdating(false);
    const HWND window = Form->Handle();
    if (Form->Showing() && IsWindowVisible(window)) {
        if (active != FormActive) skinData_->BackgroundDirty = true;
        if (AeroIsEnabled()) {
            // The system draws its own caption while the message passes. Without a border window
            // the form does not draw at all meanwhile; with one, the border window shows the
            // whole form image over the menu line the system repaints.
            const bool silence = !exBorderWnd_ && !minimizedMainFormOnTaskbar(Form);
            if (silence) SendMessage(window, WM_SETREDRAW, 0, 0);
            if (exBorderWnd_ && skinData_->CacheBitmap && GetLinesCount() > 0) {
                if (!exBorderWnd_->BorderWindow) exBorderWnd_->CreateNewForm();
                const HWND border = exBorderWnd_->BorderWindow->Handle();
                SetWindowRgn(border, exBorderWnd_->MakeRgn(0, 0), FALSE);
                SetFormBlendValue(border, skinData_->CacheBitmap, Form->AlphaBlend() ? Form->AlphaBlendValue() : 255);
                SetWindowPos(border, nullptr, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
            }
            callPrevious(message);
            if (silence) {
                SendMessage(window, WM_SETREDRAW, 1, 0);
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            }
        } else {
            // A form about to animate does not draw at all, any other form hides the system's
            // caption under the caption cover.
            const bool quiet = ShowAnimating || deferredInit_;
            const bool covered = !exBorderWnd_ || MenuPresent();
            if (quiet) SendMessage(window, WM_SETREDRAW, 0, 0);
            else if (covered && !Form->OnPaint) ShowCaptionCover(false);
            // The border window's frame is the form's: its own window keeps the client and menu.
            if (exBorderWnd_ && !ShowAnimating) UpdateRgn(false);
            callPrevious(message);
            if (quiet) {
                SendMessage(window, WM_SETREDRAW, 1, 0);
            } else if (covered) {
                HideCaptionCover();
            }
            if (deferredInit_) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
    } else {
        callPrevious(message);
    }
    if (Form->FormStyle() == fsMDIChild && Form->Showing() && MDISkinProvider && MDISkinProvider->MDISupport() &&
        !InState(MDISkinProvider, csDestroying)) {
        // The parent's menu line shows this child's state.
        TvSkinProvider* parent = MDISkinProvider;
        parent->SkinData()->BackgroundDirty = true;
        parent->ResetMenuLineCount();
        parent->MDISupport()->UpdateMDIIconItem();
        if (parent->Form->HandleAllocated()) {
            SendMessage(parent->Form->Handle(), WM_NCPAINT, 0, 0);
            if (parent->Form->ClientHandle()) SendMessage(parent->Form->ClientHandle(), WM_NCPAINT, 0, 0);
        }
    }
    // A layered form is not painted by the system at all: its frame is drawn again at once.
    if ((GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED) && !AnimTimer) ProcessMessage(WM_NCPAINT, 0, 0);
    if (Form->ControlState().Contains(csCreating)) {
        Flags &= ~0x8000u;
        return;
    }
    if (haveBorder() && !(Flags & 0x80)) {
        if (!MDIButtonsNeeded()) {
            if (active != FormActive) {
                FormActive = active;
                menuLineCount_ = -1;
            }
        } else {
            // The parent of a maximized child looks active while that child is.
            TCustomForm* child = Form->ActiveMDIChild();
            TvSkinProvider* childProvider = child ? GetSkinProvider(child) : nullptr;
            if (active || (childProvider && childProvider->FormActive)) {
                FormActive = true;
                menuLineCount_ = -1;
            }
        }
    }
    Flags &= ~0x8000u;
    if (!(AnimTimer && AnimTimer->Enabled())) {
        // The system painted its own caption while passing on: the skinned one goes back over it.
        ProcessMessage(WM_NCPAINT, 0, 0);
        if (exBorderWnd_ && Form->HandleAllocated()) {
            if (IsZoomed(window) && vn_NoExtBordersIfMax) {
                InitExBorders(false);
                UpdateRgn(false);
            } else if (!IsIconic(window)) {
                exBorderWnd_->UpdateExBordersPos(true, 255);
            }
        }
    }
    TryInitMenu();
    if (skinData_->Skinned() && !FCtrlAdapter) AdapterCreate();
}

void TvSkinProvider::wmNCPaint(TMessage& message) {
    // A skin change in progress repaints every form when it ends.
    if (PaintingLocked) return;
    if (!skinSysMenu_) PrepareForm();
    // A menu line the form shows before its menu knows the window is not drawn yet.
    const bool menuWithoutWindow = MenuPresent() && Form->Menu() && !Form->Menu()->WindowHandle();
    if (drawNonClientArea_ && ((skinData_->CacheState & (csfInUpdate | 0x400)) || menuWithoutWindow || (Flags & 0x200))) return;
    if (deferredInit_) {
        deferredInit_ = false;
        LoadInit();
    }
    if (Form->Parent()) {
        skinData_->PaintSuspended = skinData_->GetUpdating();
        if (skinData_->PaintSuspended) return;
    }
    // A child caught in a window animation is left to the system until the animation is over.
    if (!drawNonClientArea_ || (InAnimationProcess && Form->FormStyle() == fsMDIChild)) {
        callPrevious(message);
        return;
    }
    if (IsIconic(Form->Handle())) skinData_->BackgroundDirty = true;
    if (!Form->Showing() || InState(this, csLoading) || Form->ControlState().Contains(csDestroyingHandle) || !skinSysMenu_ ||
        ShowAnimating)
        return;
    if (!FCtrlAdapter) AdapterCreate();
    if (!skinData_->CacheBitmap) InitExBorders(extendedBorders());
    acWMNCPaint();
    message.Result = 0;
}

void TvSkinProvider::wmSize(TMessage& message) {
    if (skinData_->PaintSuspended) {
        skinData_->BackgroundDirty = true;
        callPrevious(message);
        return;
    }
    traceCorners();
    FreeCaptionGlows();
    menuLineCount_ = -1;
    // A size change ends a drag that blends the form.
    if (Flags & 0x80) FinishBlendOnMoving(this);
    // The form's own sizing must not paint a client whose image is not rebuilt yet.
    const bool quiet = !Form->Parent() && DrawClientArea;
    if (quiet) skinData_->PaintSuspended = true;
    callPrevious(message);
    if (quiet) skinData_->PaintSuspended = false;
    if (!InAnimationProcess) {
        if (!Form->Showing()) {
            skinData_->BackgroundDirty = true;
        } else if (!FormChanged() || (IsIconic(Form->Handle()) && aeroAtStart_)) {
            if (Form->FormStyle() == fsMDIForm && IsCached(skinData_)) {
                ProcessMessage(WM_NCPAINT, 0, 0);
            } else if (message.WParam == SIZE_MAXIMIZED && Form->FormStyle() == fsMDIChild && MDISkinProvider &&
                       IsZoomed(Form->Handle())) {
                MDISkinProvider->SkinData()->BackgroundDirty = true;
                MDISkinProvider->SetMenuLineDirty(true);
                RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
            }
        } else if (!sizeChanged()) {
            return;
        }
    }
    prevClientRect_ = TRect{0, 0, Form->ClientWidth(), Form->ClientHeight()};
}

// The form no longer fits its image: the image, the region and the border window follow the new
// size. False when the form's painting is suspended meanwhile (the rest waits for it).
bool TvSkinProvider::sizeChanged() {
    const HWND window = Form->Handle();
    regionChanged_ = true;
    skinData_->BackgroundDirty = true;
    const TBitmap* image = skinData_->CacheBitmap;
    const bool shrunk =
        IsCached(skinData_) && image && (Form->Width() < image->Width() || Form->Height() < image->Height());
    if (!drawNonClientArea_) {
        // The system draws the frame; the client's new edge is painted again.
        if (shrunk) InvalidateRect(window, nullptr, FALSE);
        return true;
    }
    if (IsZoomed(window) && vn_NoExtBordersIfMax) InitExBorders(false);
    const bool barShown = skinnedBarShown();
    constexpr UINT kBehind = SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
    if (TvnBorderForm* border = exBorderWnd_.get()) {
        if (!border->BorderWindow) border->CreateNewForm();
        // The border window follows at once, without its z-order, while the form sizes itself.
        if (!barShown && ResizeMode == rmStandard) Flags |= 0x1;
        border->UpdateExBordersPos(true, 255);
        skinData_->PaintSuspended = true;
        Flags &= ~0x1u;
        if (border->BorderWindow) {
            const bool inUpdate = border->InUpdate;
            border->InUpdate = true;
            SetWindowPos(border->BorderWindow->Handle(), window, 0, 0, 0, 0, kBehind);
            border->InUpdate = inUpdate;
        }
        UpdateRgn(true);
        skinData_->PaintSuspended = false;
    } else {
        ProcessMessage(WM_NCPAINT, 0, 0);
    }
    if (skinData_->PaintSuspended) return false;
    // A gradient along the changed side is drawn anew by every child that shows it.
    const bool heightChanged = Form->ClientHeight() != prevClientRect_.Height();
    const bool widthChanged = Form->ClientWidth() != prevClientRect_.Width();
    if (((skinData_->BackgroundKind & bkVertical) && heightChanged) || ((skinData_->BackgroundKind & bkHorizontal) && widthChanged)) {
        TMessage moved = MakeMessage(SM_SKINCMD, MAKEWPARAM(1, SCMD_MOVED), 0, 0);
        SkinBroadCast(Form, moved);
    }
    TvnBorderForm* border = exBorderWnd_.get();
    if (!border || barShown) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW | RDW_NOFRAME);
    } else {
        if (!border->BorderWindow) border->CreateNewForm();
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const HWND borderWindow = border->BorderWindow->Handle();
        SetWindowPos(borderWindow, window, 0, 0, 0, 0, kBehind);
        SetWindowRgn(borderWindow, border->MakeRgn(0, 0), FALSE);
        border->InUpdate = false;
    }
    SetParentUpdated(Form);
    return true;
}

// A skinned scroll bar of the form is shown.
bool TvSkinProvider::skinnedBarShown() const {
    const TvnScrollWnd* adapter = FScrollAdapter;
    return adapter && ((adapter->FVertBar && adapter->FVertBar->FVisible) || (adapter->FHorzBar && adapter->FHorzBar->FVisible));
}

// The end of the session waits for running animations to finish, but never longer than this:
// an animation that does not end must not keep the system from shutting down.
constexpr std::uint32_t kEndSessionWait = 3000;

void TvSkinProvider::waitForAnimations() {
    if (!Application || Application->Terminated()) return;
    const std::uint32_t start = GetTickCount();
    // One message at a time, so that the bound is checked between any two of them.
    while (vnAnimCount > 0 && !Application->Terminated() && GetTickCount() - start < kEndSessionWait) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(10);
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void TvSkinProvider::wmPrint(TMessage& message) {
    if (InState(this, csLoading) || Form->ControlState().Contains(csCreating) || InState(Form, csDestroying)) return;
    const HWND window = Form->Handle();
    // A picture of the window is being taken: the system's transitions stay out of it.
    InitDwm(window, true);
    // A child hidden under a maximized sibling has nothing to show.
    if (behindMaximizedChild()) return;
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (!dc) return;
    if (!menuSkinned_ && UpdateMenu()) menuSkinned_ = true;
    skinData_->PrintTarget = dc;
    skinData_->PaintSuspended = false;
    if (BorderForm()) {
        // The form image is the border window's picture: frame, shadow and client, whole.
        if (skinData_->BackgroundDirty) PaintAll();
        if (TBitmap* image = skinData_->CacheBitmap)
            BitBlt(dc, 0, 0, image->Width(), image->Height(), image->Canvas()->Handle(), 0, 0, SRCCOPY);
    } else if (drawNonClientArea_) {
        if (!haveBorder() && HasThickFrame(window)) {
            if (skinData_->BackgroundDirty) PaintAll();
            if (TBitmap* image = skinData_->CacheBitmap) {
                // The frame bands: the sizing frame with the form's own border, and 3 more.
                const int b = BorderWidth(true) + 3;
                const HDC source = image->Canvas()->Handle();
                const int w = Form->Width(), h = Form->Height();
                BitBlt(dc, 0, 0, w, b, source, 0, 0, SRCCOPY);
                BitBlt(dc, 0, b, b, image->Height(), source, 0, b, SRCCOPY);
                BitBlt(dc, b, h - b, w - b, b, source, b, h - b, SRCCOPY);
                BitBlt(dc, image->Width() - b, b, b, image->Height(), source, image->Width() - b, b, SRCCOPY);
            }
        } else {
            PaintCaption(dc);
        }
    }
    // The DC is left at the client's origin and clipped to it: whoever prints the form's windowed
    // children into it next puts them at their places in the client.
    POINT origin;
    GetWindowOrgEx(dc, &origin);
    SetWindowOrgEx(dc, origin.X - OffsetX(), origin.Y - OffsetY(), nullptr);
    IntersectClipRect(dc, 0, 0, Form->ClientWidth(), Form->ClientHeight());
    // A section painted from the form image draws the graphic children with the client.
    const bool plain = (skinData_->CacheState & csfNoOwnCache) != 0;
    bool controlsDrawn = false;
    if (!BorderForm()) {
        if (plain) {
            // The plain fill goes around the windowed children.
            const int saved = SaveDC(dc);
            ExcludeControls(dc, Form, 0, 0, 0);
            PaintForm(dc, true);
            RestoreDC(dc, saved);
        } else {
            PaintForm(dc, true);
            controlsDrawn = true;
        }
    }
    if (Form->FormStyle() == fsMDIForm) {
        // The MDI client lies over the client area: it prints itself there.
        if (Form->ClientHandle()) SendMessage(Form->ClientHandle(), WM_PRINT, message.WParam, message.LParam);
    } else if (!controlsDrawn) {
        const int saved = SaveDC(dc);
        PaintControls(dc, Form, true, TPoint{0, 0}, nullptr, !(Flags & 0x200));
        RestoreDC(dc, saved);
    }
    skinData_->PrintTarget = nullptr;
    if (Form->OnPaint) {
        TCanvas* canvas = Form->Canvas();
        const int kept = SaveDC(dc);
        SetWindowOrgEx(dc, origin.X - OffsetX(), origin.Y - OffsetY(), nullptr);
        canvas->SetHandle(dc);
        Form->OnPaint(Form);
        canvas->SetHandle(nullptr);
        RestoreDC(dc, kept);
    }
}

void TvSkinProvider::wmShowWindow(TMessage& message) {
    const bool shown = message.WParam == 1;
    if (Form->FormStyle() != fsMDIChild) {
        if (shown) {
            if (exBorderWnd_) exBorderWnd_->InUpdate = false;
            // A form shown again keeps only a restore flight running; whatever moved, blended or
            // froze its picture is over. The skin change's own marks stay.
            Flags &= 0x400u | 0x1000u | 0x10000u;
            if (AeroIsEnabled() && !InAnimationProcess && !(GetWindowLongW(Form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED))
                RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
        }
        // The main form coming back with its application flies back on its own.
        TvSkinManager* m = manager();
        if (message.LParam == SW_PARENTOPENING && m && m->AnimEffects()->Minimizing()->Active && Application &&
            Application->MainForm() == Form) {
            callPrevious(message);
            return;
        }
    }
    callPrevious(message);
    if (!shown) return;
    if (Form->FormStyle() == fsMDIChild) {
        // A child shown maximized puts its buttons on the parent's menu line.
        if (IsZoomed(Form->Handle()) && MDISkinProvider && MDISkinProvider != this) MDISkinProvider->RepaintMenu();
    } else if (Form->FormStyle() == fsMDIForm) {
        // Children without a skin of their own get one from the hook's run-time provider.
        for (int i = 0; i < Form->MDIChildCount(); ++i) {
            TCustomForm* child = Form->MDIChildren(i);
            if (child->HandleAllocated() && !GetBoolMsg(child->Handle(), SCMD_ISSKINNED)) AddSupportedForm(child->Handle());
        }
    } else if (Form->Parent()) {
        skinData_->CacheState &= static_cast<std::uint16_t>(~csfNoOwnCache);
        skinData_->BackgroundDirty = true;
    }
}

// The application comes back while the minimize effect is on: a minimized main form without a
// flight picture to fly back from is restored at once.
void TvSkinProvider::wmActivateApp(TMessage& message) {
    TvSkinManager* m = manager();
    if (message.WParam != 1 || !m || !m->AnimEffects()->Minimizing()->Active || (Flags & 0x100)) return;
    if (exBorderWnd_) {
        exBorderWnd_->UpdateExBordersPos(false, 255);
        return;
    }
    if (!Application || Application->MainForm() != Form || !IsIconic(Form->Handle())) return;
    const auto* timer = dynamic_cast<TvnMinTimer*>(AnimTimer);
    if (timer && timer->FrameImage && !timer->FrameImage->Empty()) return;
    Form->SetWindowState(wsNormal);
    InvalidateRect(Form->Handle(), nullptr, TRUE);
    RedrawWindow(Form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
}

namespace {
// The MDI parent that draws around a child: it is held and let go with the child.
TvSkinProvider* drawingParent(TvSkinProvider* provider, bool withParent) {
    TvSkinProvider* parent = MDISkinProvider;
    if (!withParent || provider->Form->FormStyle() != fsMDIChild || !parent || parent == provider ||
        !parent->DrawNonClientArea())
        return nullptr;
    return parent;
}
}  // namespace

void ForbidDrawing(TvSkinProvider* provider, bool withParent) {
    provider->SkinData()->BeginUpdate();
    provider->Form->Perform(WM_SETREDRAW, 0, 0);
    if (TvSkinProvider* parent = drawingParent(provider, withParent)) {
        parent->SkinData()->BeginUpdate();
        parent->Form->Perform(WM_SETREDRAW, 0, 0);
    }
}

void PermitDrawing(TvSkinProvider* provider, bool withParent) {
    provider->SkinData()->EndUpdate(false);
    provider->Form->Perform(WM_SETREDRAW, 1, 0);
    if (TvSkinProvider* parent = drawingParent(provider, withParent)) {
        parent->SkinData()->EndUpdate(false);
        parent->Form->Perform(WM_SETREDRAW, 1, 0);
    }
}

// The grip follows the client's bottom-right corner: the old place is cleaned when the client
// grew, the new one painted when it shrank. The section's right corner pictures drawn at the old
// size are cleaned when the client shrank or had no size yet.
void TvSkinProvider::traceCorners() {
    TvSkinManager* m = manager();
    if (!m) return;
    const HWND window = Form->Handle();
    RECT client;
    GetClientRect(window, &client);
    const bool cached = IsCached(skinData_);
    const bool grew = client.Width() > prevClientRect_.Width() || client.Height() > prevClientRect_.Height();
    const bool shrank = client.Width() < prevClientRect_.Width() || client.Height() < prevClientRect_.Height();
    // The picture's place in the bottom-right corner of the given client rectangle.
    auto cornerOf = [&](const TvMaskData& md, const RECT& r) {
        const int w = WidthOfImage(md), h = HeightOfImage(md);
        const RECT corner{r.Right - w, r.Bottom - h, r.Right, r.Bottom};
        InvalidateRect(window, &corner, cached ? FALSE : TRUE);
    };
    if (IsGripVisible(this) && m->IsValidImgIndex(m->ConstData.GripRightBottom)) {
        const TvMaskData& md = m->SkinImages()[static_cast<std::size_t>(m->ConstData.GripRightBottom)];
        if (grew && !cached && prevClientRect_.Width() > 0) cornerOf(md, prevClientRect_);
        if (shrank) cornerOf(md, client);
    }
    const TvGeneralData* section = skinData_->SectionData();
    if (!section || !(shrank || prevClientRect_.Width() == 0)) return;
    for (const int index : {section->ImgTopRight, section->ImgBottomRight})
        if (m->IsValidImgIndex(index)) cornerOf(m->SkinImages()[static_cast<std::size_t>(index)], prevClientRect_);
}

// ---- Caption mouse ----

namespace {
// The skinned scroll box under a screen point: the windowed child there (enabled ones only), one
// level at a time; nil when the way ends at no windowed control.
TvScrollBox* ControlUnderMouse(TWinControl* control, TPoint point) {
    auto* child = dynamic_cast<TWinControl*>(control->ControlAtPos(control->ScreenToClient(point), false, true));
    if (!child) return nullptr;
    if (auto* box = dynamic_cast<TvScrollBox*>(child)) return box;
    return ControlUnderMouse(child, point);
}
}  // namespace

void TvSkinProvider::AC_CMMouseWheel(TMessage& message) {
    if (InWheelRouting) return;
    struct Routing {
        Routing() { InWheelRouting = true; }
        ~Routing() { InWheelRouting = false; }
    } routing;
    if (message.Result != 0) return;
    const TPoint mouse{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    if (TvScrollBox* box = ControlUnderMouse(Form, mouse); box && box->AutoMouseWheel())
        message.Result = box->Perform(CM_MOUSEWHEEL, message.WParam, message.LParam) != 0 ? 1 : 0;
}


void TvSkinProvider::wmNCHitTest(TMessage& message) {
    if (deferredInit_) {
        deferredInit_ = false;
        LoadInit();
    }
    if (CaptionHeight(true) == 0 || !drawNonClientArea_) {
        callPrevious(message);
        return;
    }
    // With a border window the form's own window still shows the grip and the menu line, whose
    // maximized child's buttons only this procedure knows.
    const int code = HTProcess(message);
    message.Result = code;
    // A child's buttons are drawn only while its system menu stays taken.
    if (Form->FormStyle() == fsMDIChild && (code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE)) CheckSysMenu(true);
    switch (code) {
    case HTNOWHERE:
    case HTCLIENT:
    case HTCAPTION:
    case HTMENU:
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT: {
        TvSkinManager* m = manager();
        if (IsGripVisible(this) && m && m->IsValidImgIndex(m->ConstData.GripRightBottom)) {
            const TPoint p = CursorToPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
            const TPoint corner = gripCornerInWindow(m->ConstData.GripRightBottom);
            if (p.X > corner.X && p.Y > corner.Y) {
                message.Result = HTBOTTOMRIGHT;
                return;
            }
        }
        callPrevious(message);
        return;
    }
    default: return;
    }
}

namespace {
bool hotCode(int code) {
    return code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE || code == HTHELP || (code >= 101 && code <= 103) ||
           (code >= 1000 && code <= 1100) || (code >= 2000 && code <= 2100);
}
}  // namespace

void TvSkinProvider::ncMouseMove(TMessage& message) {
    const int code = HTProcess(message);
    message.WParam = static_cast<WPARAM>(code);
    if (hotCode(code)) {
        SetHotHT(code, true);
        return;
    }
    SetHotHT(0, true);
    callPrevious(message);
}

// A non-client message forwarded by the border window carries -1: the code comes from its point.
void TvSkinProvider::forwardedCode(TMessage& message) {
    if (message.WParam == static_cast<WPARAM>(-1) && exBorderWnd_) {
        const int code = exBorderWnd_->Ex_WMNCHitTest(message);
        message.WParam = static_cast<WPARAM>(code < 0 ? HTNOWHERE : code);
    }
}

// The skinned system menu dropped from the caption's icon; with unskinned popups a moment later,
// unless the form stopped painting meanwhile. With the provider drawing the frame the place is
// measured with the system's frame, without it with the skin's.
void TvSkinProvider::dropSysMenuFromIcon(bool providerDrawsFrame) {
    TvSkinManager* m = manager();
    if (m && !m->SkinnedPopups()) {
        Delay(200);
        if (skinData_->PaintSuspended) return;
    }
    const HWND window = Form->Handle();
    if (Form->FormStyle() == fsMDIChild && MDISkinProvider) {
        const int below = providerDrawsFrame ? SysCaptHeight(Form) : CaptionHeight(true);
        DropSysMenu(Form->Left(), Form->Top() + below + 4 - (IsIconic(window) ? 16 : 0));
        return;
    }
    TvnBorderForm* border = providerDrawsFrame ? nullptr : BorderForm();
    DropSysMenu(Form->Left() + SysBorderWidth(window, border, !providerDrawsFrame),
                Form->Top() + BorderHeight(true) + IconRect.Height() + SysBorderHeight(window, border, !providerDrawsFrame));
}

void TvSkinProvider::ncLButtonDown(TMessage& message) {
    if (!drawNonClientArea_) {
        // The system draws the frame, the skinned system menu still drops from the icon.
        if (message.WParam == HTSYSMENU) {
            SetHotHT(0, true);
            CaptionBtnDown = false;
            dropSysMenuFromIcon(false);
            return;
        }
        callPrevious(message);
        return;
    }
    // The border window's own code for its frame is the system's affair.
    if (exBorderWnd_ && message.WParam == 19) {
        callPrevious(message);
        return;
    }
    forwardedCode(message);
    const int code = static_cast<int>(message.WParam);
    switch (code) {
    case HTSYSMENU: {
        message.Result = 0;
        callPrevious(message);
        if (message.Result != 0) return;
        SetHotHT(0, true);
        CaptionBtnDown = false;
        dropSysMenuFromIcon(true);
        return;
    }
    case HTMENU: callPrevious(message); return;
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
    case HTHELP: SetPressedHT(code); return;
    case HTMDICLOSE:
    case HTMDIMAX:
    case HTMDIMIN: mdiButtonDown(code); return;
    default: break;
    }
    if (code >= HTITEM && code <= HTITEMLAST && titleBar_) {
        titleItemDown(code, message);
        return;
    }
    if (code >= HTUDBTN && code < HTUDBTN + titleButtons_->Count()) {
        SetPressedHT(code);
        titleButtons_->Items(code - HTUDBTN)->MouseDown(code - HTUDBTN, mbLeft, TShiftState{},
                                                        GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        return;
    }
    const HWND window = Form->Handle();
    if (IsIconic(window)) {
        Form->Perform(WM_SYSCOMMAND, SC_MOVE + HTCAPTION, 0);
        return;
    }
    SetHotHT(0, true);
    if (IsZoomed(window)) {
        // A maximized form only takes the focus from a click within its caption band; it does
        // not move.
        const TPoint p = CursorToPoint(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        if (code == HTCAPTION || (p.Y >= 0 && p.Y <= SysBorderHeight(window, BorderForm(), true) + CaptionHeight(true))) {
            if (GetActiveWindow() != window && Form->Enabled()) Form->SetFocus();
            return;
        }
    }
    BOOL fullDrag = FALSE;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &fullDrag, 0);
    if (fullDrag && code == HTCAPTION && Form->FormStyle() != fsMDIChild && AllowBlendOnMoving) {
        // A form without a border window is dragged by its own caption and fades while it moves.
        TvSkinManager* m = manager();
        const TvnBlendOnMoving* blend = m ? m->AnimEffects()->BlendOnMoving() : nullptr;
        if (blend && blend->Active && blend->BlendValue < 255) {
            if (!FormActive) {
                FormActive = true;
                skinData_->BackgroundDirty = true;
            }
            Form->SetFocus();
            StartBlendOnMoving(this);
            return;
        }
    }
    callPrevious(message);
}

void TvSkinProvider::ncLButtonUp(TMessage& message) {
    if (!drawNonClientArea_ || !Form->Enabled()) {
        callPrevious(message);
        return;
    }
    if (message.Msg == WM_NCLBUTTONUP) forwardedCode(message);
    // A client release is read the same way: its key flags stand where the hit code would.
    const int code = static_cast<int>(message.WParam);
    const bool pressed = CaptionBtnDown && HotHitCode == code;
    const HWND window = Form->Handle();
    switch (code) {
    case HTMINBUTTON:
        if (pressed) {
            SetHotHT(0, true);
            CaptionBtnDown = false;
            if (Application && Application->MainForm() == Form) {
                // The main form goes to the taskbar without a hide animation of its own.
                HideAnimating = true;
                sysCommandOf(SC_MINIMIZE);
                HideAnimating = false;
            } else {
                sysCommandOf(IsIconic(window) ? SC_RESTORE : SC_MINIMIZE);
            }
            skinData_->BackgroundDirty = true;
        } else {
            SetHotHT(0, true);
            callPrevious(message);
        }
        return;
    case HTMAXBUTTON:
        if (skinSysMenu_ && !skinSysMenu_->EnabledMax() && (!IsZoomed(window) || !skinSysMenu_->EnabledRestore())) return;
        if (pressed) {
            SetHotHT(0, true);
            CaptionBtnDown = false;
            // A child restored or maximized by its own button no longer shows its buttons on
            // the parent's menu line.
            if (Form->FormStyle() == fsMDIChild && MaximizedChildProvider == this) MaximizedChildProvider = nullptr;
            sysCommandOf(IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE);
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
        } else {
            SetHotHT(0, true);
            callPrevious(message);
        }
        return;
    case HTCLOSE:
        if (pressed) {
            BtnClose.BtnState = 0;
            CaptionBtnDown = false;
            sysCommandOf(SC_CLOSE);
            if (!InState(Form, csDestroying)) {
                // A form that stays (hidden or kept open) has no fade left running.
                KillAnimations();
                if (Form->HandleAllocated() && IsWindowVisible(window)) {
                    skinData_->BackgroundDirty = true;
                    SetHotHT(0, true);
                }
            }
        } else {
            callPrevious(message);
        }
        return;
    case HTHELP:
        if (pressed) {
            CaptionBtnDown = false;
            sysCommandOf(SC_CONTEXTHELP);
            SetHotHT(0, true);
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
            Form->Perform(WM_NCPAINT, 0, 0);
        } else {
            SetHotHT(0, true);
        }
        return;
    case HTMDICLOSE:
    case HTMDIMAX:
    case HTMDIMIN: mdiButtonUp(code); return;
    default: break;
    }
    if (code >= HTITEM && code <= HTITEMLAST && titleBar_) {
        titleItemUp(code, pressed, message);
        return;
    }
    if (code >= HTUDBTN && code < HTUDBTN + titleButtons_->Count()) {
        if (pressed)
            titleButtons_->Items(code - HTUDBTN)->MouseUp(code - HTUDBTN, mbLeft, TShiftState{},
                                                          GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        CaptionBtnDown = false;
        SetHotHT(0, true);
        return;
    }
    CaptionBtnDown = false;
    if (IsIconic(window) && MDISkinProvider) {
        // An iconic child's caption drops its system menu.
        DropSysMenu(Form->Left() + GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        return;
    }
    callPrevious(message);
}

void TvSkinProvider::ncLButtonDblClk(TMessage& message) {
    const HWND window = Form->Handle();
    switch (message.WParam) {
    case HTCAPTION: {
        const bool canSize = skinSysMenu_ && (skinSysMenu_->EnabledMax() || skinSysMenu_->EnabledRestore());
        if ((SysMenuTaken && canSize) || (!haveBorder() && IsIconic(window))) {
            sysCommandOf(IsZoomed(window) || IsIconic(window) ? SC_RESTORE : SC_MAXIMIZE);
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
        } else if (IsIconic(window)) {
            sysCommandOf(SC_RESTORE);
            if (skinSysMenu_) skinSysMenu_->UpdateItems(false);
        }
        message.WParam = 0;
        return;
    }
    case HTSYSMENU:
        // The system menu the first click dropped waits; nothing is painted before the close.
        if (TvSkinManager* m = manager(); m && !m->SkinnedPopups()) skinData_->PaintSuspended = true;
        Form->Close();
        return;
    default: callPrevious(message); return;
    }
}

void TvSkinProvider::ncRButtonUp(TMessage& message) {
    if (!haveBorder()) {
        callPrevious(message);
        return;
    }
    int code;
    if (message.WParam == static_cast<WPARAM>(-1) && exBorderWnd_) {
        forwardedCode(message);
        code = static_cast<int>(message.WParam);
    } else {
        code = HTProcess(message);
    }
    message.WParam = static_cast<WPARAM>(code);
    if (code == HTCAPTION || code == HTSYSMENU) {
        SetHotHT(0, true);
        CaptionBtnDown = false;
        DropSysMenu(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    }
}

// After a minimize: a border window without a flight to show it is dropped until the restore.
void TvSkinProvider::afterMinimize() {
    TvSkinManager* m = manager();
    if (m && m->AnimEffects()->Minimizing()->Active) ShowAnimating = false;
    if (!(Flags & 0x100)) dropBorderWindow();
}

void TvSkinProvider::sysCommandOf(WPARAM command) { SendMessage(Form->Handle(), WM_SYSCOMMAND, command, 0); }

void TvSkinProvider::sysCommand(TMessage& message) {
    const WPARAM command = message.WParam & 0xFFF0;
    const HWND window = Form->Handle();
    const bool mdiParent = Form->FormStyle() == fsMDIForm;
    if (command == SC_KEYMENU && LOWORD(static_cast<std::uintptr_t>(message.LParam)) == ' ' && SysMenuTaken &&
        haveBorder() && !mdiParent) {
        // Alt+Space: the system menu drops below the caption's icon.
        DropSysMenu(Form->Left() + SysBorderWidth(window, nullptr, true),
                    Form->Top() + BorderHeight(true) + IconRect.Height() - (IsIconic(window) ? 16 : 0));
        return;
    }
    const bool mainForm = Application && Application->MainForm() == Form;
    // The form's own flight replaces the system's minimize and restore animation.
    auto withoutSystemAnimation = [&](void (*start)(TvSkinProvider*)) {
        const bool systemAnimation = vnGetAnimation();
        vnSetAnimation(false);
        if (start) start(this);
        callPrevious(message);
        vnSetAnimation(systemAnimation);
    };
    auto startRestoring = [](TvSkinProvider* provider) { StartRestoring(provider); };
    if (Form->FormStyle() != fsMDIChild) {
        // A drag by the caption starts from a form that shows what it is.
        if ((message.WParam & 0xFFFF) == SC_MOVE + HTCAPTION) Form->Repaint();
        if (command == SC_MINIMIZE && !mainForm) {
            withoutSystemAnimation(StartMinimizing);
            afterMinimize();
            return;
        }
        // A form minimized by its flight maximizes by flying back first.
        if (const auto* timer = dynamic_cast<TvnMinTimer*>(AnimTimer);
            command == SC_MAXIMIZE && !Form->Parent() && timer && timer->AtTaskbar) {
            withoutSystemAnimation(startRestoring);
            return;
        }
        if (command == SC_RESTORE) {
            if (Flags & 0x200) {
                // The picture frozen for an animation is let go.
                Flags &= ~0x200u;
                if (exBorderWnd_) exBorderWnd_->InUpdate = false;
                withoutSystemAnimation(nullptr);
                return;
            }
            if (!mainForm && IsIconic(window)) {
                withoutSystemAnimation(startRestoring);
                return;
            }
            if ((exBorderWnd_ && !exBorderWnd_->BorderWindow) || (!exBorderWnd_ && ExtBordersNeeded())) {
                // The border window dropped at the minimize comes back for the restored form.
                InitExBorders(false);
                InitExBorders(true);
                UpdateRgn(false);
            }
            if (mainForm && Application->MainFormOnTaskBar() && IsIconic(window) && !Form->Parent()) {
                if (AnimTimer) {
                    // The flight back belongs to the application window's restore.
                    SendMessage(Application->Handle(), message.Msg, message.WParam, message.LParam);
                    return;
                }
                if (!exBorderWnd_ && AeroIsEnabled()) {
                    callPrevious(message);
                    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
                    InvalidateRect(window, nullptr, TRUE);
                    return;
                }
            }
        }
    }
    if (mdiParent) {
        mdiParentSysCommand(message);
        if (command == SC_MINIMIZE && Form->HandleAllocated() && !InState(Form, csDestroying)) afterMinimize();
        return;
    }
    // The border window is made again for the new size after a restore, and dropped for a
    // maximized form when the library asks for that.
    if ((command == SC_MAXIMIZE && vn_NoExtBordersIfMax) || command == SC_RESTORE) InitExBorders(false);
    callPrevious(message);
    if (!Form->HandleAllocated() || InState(Form, csDestroying)) return;
    if (command == SC_MINIMIZE) afterMinimize();
    if (command == SC_MAXIMIZE || command == SC_RESTORE) {
        if (skinSysMenu_) {
            skinSysMenu_->UpdateItems(false);
            if (skinSysMenu_->VisibleMax()) HotHitCode = HTMAXBUTTON;
        }
        SetHotHT(0, true);
        if (command == SC_RESTORE) {
            skinData_->BackgroundDirty = true;
            if (haveBorder()) {
                if (extendedBorders() && allowExtBorders_ && drawNonClientArea_ && !Form->Parent() &&
                    Form->FormStyle() != fsMDIChild) {
                    InitExBorders(true);
                    if (exBorderWnd_) exBorderWnd_->UpdateExBordersPos(true, 255);
                }
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
            } else {
                SetWindowRgn(window, nullptr, TRUE);
            }
        }
    }
}

// ---- Sizes and positions ----

// A form made smaller without activation (a size set by the program): the border window covers
// it, its hole already at the new size, until the form has painted at that size.
void TvSkinProvider::shrinkUnderBorder(const WINDOWPOS& pos) {
    TvSkinManager* m = manager();
    TForm* border = exBorderWnd_ ? exBorderWnd_->BorderWindow : nullptr;
    if (!m || !vnLayered() || !drawNonClientArea_ || HideAnimating || !border) return;
    if (pos.cx == 0 || pos.cy == 0 || !(pos.flags & SWP_NOACTIVATE) || (pos.flags & (SWP_NOMOVE | SWP_NOSIZE))) return;
    if (pos.cx >= prevClientRect_.Right && pos.cy >= prevClientRect_.Bottom) return;
    if (skinnedBarShown() || !border->HandleAllocated()) return;
    Flags |= 0x1;
    SetWindowRgn(border->Handle(), exBorderWnd_->MakeRgn(pos.cx, pos.cy), FALSE);
    SetWindowPos(Form->Handle(), border->Handle(), 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);
    Flags &= ~0x1u;
}

void TvSkinProvider::getMinMaxInfo(TMessage& message) {
    if (drawNonClientArea_ && Form->BorderStyle() != bsNone && Form->FormStyle() != fsMDIChild && !Form->Parent()) {
        auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
        TRect r;
        vnWorkRect(Form, r);
        const int b = SysBorderWidth(Form->Handle(), nullptr, false);
        // With a border window a skin title taller than the system caption keeps its extra
        // height inside the work area.
        int e = 0;
        if (exBorderWnd_ && (GetWindowLongW(Form->Handle(), GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
            updateTallTitle();
            e = ExtraTitleHeight();
        }
        // The frame lies just outside the work area: the skinned form fills it exactly.
        info->ptMaxPosition = POINT{-b, e - b};
        info->ptMaxSize = POINT{r.Width() + 2 * b, r.Height() + 2 * b - e};
        message.Result = 0;
    }
    callPrevious(message);
}

namespace {
void snapToEdge(int& pos, int edge, int buffer, int offset) {
    if (std::abs(pos + offset - edge) < buffer) pos = edge - offset;
}
}  // namespace

void TvSkinProvider::windowPosChanging(TMessage& message) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(message.LParam);
    if (!regionBusy_ && !InState(Form, csLoading) && pos && !IsZoomed(Form->Handle()) && !(pos->flags & SWP_NOMOVE) &&
        (pos->x != 0 || pos->y != 0)) {
        // A form back from maximized gets the border window it went without.
        if (vn_NoExtBordersIfMax && !IsIconic(Form->Handle()) &&
            !(exBorderWnd_ && exBorderWnd_->BorderWindow && IsWindowVisible(exBorderWnd_->BorderWindow->Handle())) &&
            ExtBordersNeeded())
            InitExBorders(true);
        if (ScreenSnap && Form->Showing()) {
            TRect r;
            vnWorkRect(Form, r);
            // With a border window the visible frame reaches beyond the form by its extra border
            // and the skin's shadow inset: that edge snaps.
            int l = 0, t = 0;
            if (exBorderWnd_) {
                const int inset = manager() ? manager()->SkinData()->FormOffset : 0;
                l = DiffBorder(exBorderWnd_.get()) + inset;
                t = DiffTitle(exBorderWnd_.get()) + inset;
            }
            snapToEdge(pos->x, r.Right, SnapBuffer, Form->Width() + l);
            snapToEdge(pos->y, r.Bottom, SnapBuffer, Form->Height() + l);
            snapToEdge(pos->x, r.Left, SnapBuffer, -l);
            snapToEdge(pos->y, r.Top, SnapBuffer, -t);
        }
        if (Flags & (0x2000u | 0x4000u)) {
            // The first change after a stretch by the border window undoes its vertical part: a
            // change that keeps the top goes back to the saved top and keeps the bottom edge; any
            // other takes the saved height back.
            if (Flags & 0x2000u) {
                if (pos->y == Form->Top()) {
                    pos->cy -= StretchUndo.Top - Form->Top();
                    pos->y = StretchUndo.Top;
                } else {
                    pos->cy = StretchUndo.Height;
                }
                // A move that asked for no new size still takes the height back.
                pos->flags &= ~static_cast<UINT>(SWP_NOSIZE);
            }
            Flags &= ~(0x2000u | 0x4000u);
            message.Result = 0;
            return;
        }
    }
    if (!regionBusy_ && !InState(Form, csLoading) && pos) {
        if ((pos->flags & SWP_HIDEWINDOW) && skinData_->CacheBitmap) prepareHide(pos);
        else shrinkUnderBorder(*pos);
    }
    callPrevious(message);
}
