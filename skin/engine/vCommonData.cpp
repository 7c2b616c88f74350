/*
 * Resolves a skin section name to indexes in a skin manager and derives from them how a control or
 * form is painted: whether it needs its own cache, how its background varies, which colours its
 * host takes and whether a glow is shown. When the manager has sections, changing the section or
 * the manager leads to UpdateIndexes, which refreshes SectionIndex first because the background
 * kind, image indexes and cache state are computed from it. Repaint requests go through
 * Invalidate, which marks the cache dirty and leaves the rendering to the owner's paint code. Host
 * controls are reached with SM_SKINCMD messages, a TvSkinProvider through its form's window.
 */
#include "skin/engine/vCommonData.h"

#include <algorithm>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

bool hasSections(const TvSkinManager* manager) { return manager && !manager->SkinSections().empty(); }

}  // namespace

// ---- Construction ----

TvCommonData::TvCommonData(TObject* owner, bool createCache)
    : HostControl(dynamic_cast<TControl*>(owner)), HostObject(owner) {
    if (createCache) {
        CacheBitmap = CreateBmp32(0, 0);
        // With no change handler on its canvas, drawing into the cache notifies nobody.
        // InitCacheBmp sets up a bitmap it has to create in the same way.
        CacheBitmap->Canvas()->OnChange = nullptr;
    }
}

// The indexes and host pointers are cleared before the bitmap is freed, so Skinned() and
// SkinProvider() already answer false and nil by then. HideOwnGlow can still run last because it
// needs nothing but GlowIndex.
TvCommonData::~TvCommonData() {
    SectionIndex = BorderImageIndex = PatternIndex = HotPatternIndex = -1;
    HostControl = nullptr;
    HostObject = nullptr;
    OwnManager = nullptr;
    delete CacheBitmap;
    CacheBitmap = nullptr;
    HideOwnGlow();
}

// Also nil when HostObject is nil, so callers test this result instead of keeping a separate owner
// kind.
TvSkinProvider* TvCommonData::SkinProvider() const { return dynamic_cast<TvSkinProvider*>(HostObject); }

// The index is checked against the current manager at each call. The result points into that
// manager's section array, so fetch it again after a skin change instead of keeping it.
const TvGeneralData* TvCommonData::SectionData() const {
    const TvSkinManager* manager = GetSkinManager();
    if (!manager || !manager->IsValidSkinIndex(SectionIndex)) return nullptr;
    return &manager->SkinSections()[static_cast<std::size_t>(SectionIndex)];
}

// Resetting GlowIndex makes a second call do nothing and lets ShowGlowingIfNeeded create a new
// glow, since it takes an index of 0 or more as one already shown.
void TvCommonData::HideOwnGlow() {
    if (GlowIndex >= 0) HideGlow(GlowIndex);
    GlowIndex = -1;
}

TvSkinManager* TvCommonData::GetSkinManager() const { return OwnManager ? OwnManager : DefaultManager; }

// ---- Setters ----

void TvCommonData::SetSkinManager(TvSkinManager* value) {
    if (value == OwnManager) return;
    // The default manager is stored as nil, so the control follows DefaultManager if that is
    // replaced, and ManagerStored reports nothing to save.
    OwnManager = value == DefaultManager ? nullptr : value;
    // While the host is loading only the pointer is kept; the lookup is left to Loaded.
    if (InState(HostControl, csLoading)) return;
    if (hasSections(value))
        UpdateIndexes();
    else
        SectionIndex = -1;
    if (SkinProvider() || !HostControl || !HostControl->Parent() || InState(HostControl, csDestroying)) return;
    // A section name that the new manager does not know is treated like having no skin: the host
    // is told to remove it.
    const WORD command = hasSections(value) && value->IsValidSkinIndex(SectionIndex) ? SCMD_REFRESH : SCMD_REMOVESKIN;
    HostControl->Perform(SM_SKINCMD, SkinCommand(command), reinterpret_cast<LPARAM>(value));
}

void TvCommonData::SetSkinSection(const String& value) {
    // Setting an empty name on data that never had one returns here and leaves it empty, so
    // UpdateData can still choose the default; clearing an existing name stores "UNKNOWN" instead.
    if (value == SkinSection) return;
    SkinSection = value.empty() ? String("UNKNOWN") : AnsiUpperCase(value);
    TvSkinManager* manager = GetSkinManager();
    if (hasSections(manager))
        UpdateIndexes();
    else
        SectionIndex = -1;
    if (HostControl && !InState(HostControl, csLoading) && !InState(HostControl, csReading) &&
        !InState(HostControl, csDestroying) && HostControl->Parent()) {
        // Suspended painting holds back the command but not the hiding of the glow, which was made
        // from the previous section's image.
        if (!PaintSuspended) {
            const WORD command =
                hasSections(manager) && manager->IsValidSkinIndex(SectionIndex) ? SCMD_REFRESH : SCMD_REMOVESKIN;
            HostControl->Perform(SM_SKINCMD, SkinCommand(command), reinterpret_cast<LPARAM>(manager));
        }
        HideOwnGlow();
    }
    // A form's provider gets no command here; its cache is only marked dirty for the next paint.
    if (SkinProvider()) BackgroundDirty = true;
}

void TvCommonData::SetCustomColor(bool value) {
    if (value == CustomColor) return;
    CustomColor = value;
    // Switching the flag off copies the section colour to the host again; switching it on leaves
    // the colour the host has at that moment. UpdateColors does this for the edit-like kinds only.
    if (HostControl && !InState(HostControl, csLoading)) UpdateColors(this, true);
}

void TvCommonData::SetCustomFont(bool value) {
    if (value == CustomFont) return;
    CustomFont = value;
    if (HostControl && !InState(HostControl, csLoading)) UpdateColors(this, true);
}

void TvCtrlSkinData::SetHUEOffset(int value) {
    if (value == HUEOffset) return;
    HUEOffset = value;
    // Loaded recolours the host through UpdateColors without asking for a repaint, so Invalidate
    // has to follow. SetSaturation relies on the same order.
    Loaded();
    Invalidate(false);
}

void TvCtrlSkinData::SetSaturation(int value) {
    if (value == Saturation) return;
    Saturation = value;
    Loaded();
    Invalidate(false);
}

// ---- Painting state ----

bool TvCommonData::GetUpdating() const {
    const TvSkinManager* manager = GetSkinManager();
    if (!manager || InState(manager, csDesigning)) return false;
    // The cast is needed because IsCached takes a non-const pointer; it only reads the data.
    auto* self = const_cast<TvCommonData*>(this);
    // A control painted without its own cache does not ask the parent; only its own suspension
    // makes it wait.
    if (!IsCached(self)) return PaintSuspended;
    if (HostControl) {
        if (InState(HostControl, csDestroying) || PaintSuspended || !HostControl->Parent()) return PaintSuspended;
        // A cached control may copy its parent's background, so it waits for as long as the parent
        // reports that it is waiting itself.
        return GetBoolMsg(HostControl->Parent(), SCMD_ISWAITING);
    }
    if (const TvSkinProvider* provider = SkinProvider()) {
        const TCustomForm* form = provider->Form;
        // Only a form placed inside another control has a parent to wait for.
        if (!form || !form->Parent()) return false;
        return GetBoolMsg(form->Parent(), SCMD_ISWAITING);
    }
    return false;
}

void TvCommonData::BeginUpdate() {
    ++UpdateLevel;
    PaintSuspended = true;
    CacheState |= csfInUpdate;
    if (HostControl)
        HostControl->Perform(SM_SKINCMD, SkinCommand(SCMD_BEGINUPDATE), 0);
    else if (TvSkinProvider* provider = SkinProvider(); provider && provider->Form)
        SendAMessage(provider->Form->Handle(), SCMD_BEGINUPDATE, 0);
}

void TvCommonData::EndUpdate(bool repaint) {
    --UpdateLevel;
    PaintSuspended = false;
    CacheState &= static_cast<std::uint16_t>(~csfInUpdate);
    // After two BeginUpdate calls the first EndUpdate lowers UpdateLevel from 2 to 1 and stops
    // here; the second reaches 0, sends SCMD_ENDUPDATE and repaints. SCMD_BEGINUPDATE is sent at
    // every level, so a receiver must not count one against the other.
    if (UpdateLevel != 0) return;
    if (HostControl)
        HostControl->Perform(SM_SKINCMD, SkinCommand(SCMD_ENDUPDATE), 0);
    else if (TvSkinProvider* provider = SkinProvider(); provider && provider->Form)
        SendAMessage(provider->Form->Handle(), SCMD_ENDUPDATE, 0);
    if (repaint) Invalidate(false);
}

void TvCommonData::Invalidate(bool updateNow) {
    if (HostControl) {
        if (InState(HostControl, csDestroying) || InState(HostControl, csLoading)) return;
        // Marked before the readiness test, so a host that cannot be repainted yet still renders a
        // fresh cache at its first paint.
        BackgroundDirty = true;
        if (!ControlIsReady(HostControl)) return;
        auto* windowed = dynamic_cast<TWinControl*>(HostControl);
        // A control without a window of its own cannot be given to RedrawWindow, so it repaints
        // through the VCL.
        if (!windowed) {
            HostControl->Repaint();
        } else if (windowed->HandleAllocated()) {
            // The frame is included because skinned borders may lie outside the client area, and
            // the children because they can show this control's background. Without RDW_UPDATENOW
            // the painting waits for the message loop.
            UINT flags = RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE;
            if (updateNow) flags |= RDW_UPDATENOW;
            RedrawWindow(windowed->Handle(), nullptr, nullptr, flags);
        }
        return;
    }
    // For a form the redraw is always queued; updateNow has no effect on this path.
    BackgroundDirty = true;
    if (TvSkinProvider* provider = SkinProvider(); provider && provider->Form && provider->Form->HandleAllocated())
        RedrawWindow(provider->Form->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void TvCommonData::Loaded() {
    // Must come first: Skinned tests SectionIndex, which is looked up here.
    UpdateData(this);
    if (Skinned() && HostControl && HostControl->Parent() && !InState(HostControl, csLoading)) {
        if (auto* windowed = dynamic_cast<TWinControl*>(HostControl)) AddToAdapter(windowed);
        UpdateColors(this, false);
    }
}

bool TvCommonData::RepaintIfMoved() const {
    // (A skinned tab sheet always repaints; that control joins this test when it exists.)
    if (PaintUrgently || !Skinned()) return true;
    if (!HostControl || !HostControl->Enabled()) return true;
    const TvGeneralData* section = SectionData();
    // An opaque section looks the same wherever the control stands, so a move needs no repaint.
    // With some transparency the parent decides, as its background may differ at the new place.
    if (!section || section->Transparency <= 0) return false;
    TWinControl* parent = HostControl->Parent();
    return parent && parent->HandleAllocated() && GetBoolMsg(parent, SCMD_NEEDSMOVEREPAINT);
}

bool TvCommonData::Skinned(bool needActiveSkin) const {
    // Paint and message code calls this at awkward moments such as shutdown, so an exception
    // derived from std::exception counts as "not skinned" and does not reach the caller.
    try {
        const TvSkinManager* manager = GetSkinManager();
        if (SkinSection.empty() || !manager || InState(manager, csDestroying)) return false;
        if (!manager->IsValidSkinIndex(SectionIndex)) return false;
        if (auto* component = dynamic_cast<const TComponent*>(HostObject); InState(component, csDestroying))
            return false;
        // Callers that pass needActiveSkin get false during a skin broadcast, when the section is
        // already valid but the skin data still reads inactive.
        return !needActiveSkin || manager->SkinData()->SkinActive;
    } catch (const std::exception&) {
        return false;
    }
}

void TvCommonData::UpdateIndexes() {
    // Inside a frame at design time the section is left unresolved, so the control counts as
    // unskinned there.
    if (auto* component = dynamic_cast<TComponent*>(HostObject);
        InState(component, csDesigning) && GetOwnerFrame(component)) {
        SectionIndex = PatternIndex = HotPatternIndex = -1;
        return;
    }
    BackgroundDirty = true;
    TvSkinManager* manager = GetSkinManager();
    // The manager being on is what counts: its skin data reads inactive while a new skin is
    // broadcast, which is when the controls look their sections up again.
    SectionIndex = manager && manager->Active() ? manager->GetSkinIndex(SkinSection) : -1;
    UpdateBackgroundKind(this);
    // The whole word is replaced, so csfNoOwnCache from the previous section goes too;
    // UpdateSkinState sets it again if the new section allows painting without a cache.
    CacheState = csfNotComputed;
    if (manager && manager->IsValidSkinIndex(SectionIndex)) {
        BorderImageIndex = manager->GetMaskIndex(SectionIndex, SkinSection, "BORDERSMASK");
        PatternIndex = manager->GetTextureIndex(SectionIndex, SkinSection, "PATTERN");
        HotPatternIndex = manager->GetTextureIndex(SectionIndex, SkinSection, "HOTPATTERN");
        // Has to follow the image lookups, because IsCacheRequired reads BorderImageIndex and
        // PatternIndex. The children are not told here.
        UpdateSkinState(this, false);
    } else {
        PatternIndex = HotPatternIndex = -1;
    }
}

// ---- Free functions ----

String DefaultSectionOfKind(int kind) {
    struct Range {
        int first;
        int last;
        const char* section;
    };
    // Both ends of a range are included: kind 84 falls in 83 to 85 and gives "EDIT", while kind 9
    // matches no row and gives an empty string. The first match wins, so keep the ranges from
    // overlapping.
    static constexpr Range kSections[] = {
        {2, 8, "EDIT"},         {10, 10, "EDIT"},        {41, 41, "EDIT"},        {76, 76, "EDIT"},
        {78, 78, "EDIT"},       {83, 85, "EDIT"},        {96, 96, "EDIT"},        {131, 131, "EDIT"},
        {140, 140, "EDIT"},     {227, 227, "EDIT"},      {11, 18, "COMBOBOX"},    {81, 82, "COMBOBOX"},
        {19, 19, "BAR"},        {20, 20, "BARTITLE"},    {32, 33, "CHECKBOX"},    {152, 152, "CHECKBOX"},
        {51, 51, "PANEL"},      {59, 59, "PANEL"},       {68, 68, "PANEL"},       {73, 73, "PANEL"},
        {52, 52, "PANEL_LOW"},  {58, 58, "PANEL_LOW"},   {53, 54, "TOOLBAR"},     {60, 60, "TOOLBAR"},
        {56, 56, "DRAGBAR"},    {57, 57, "TABSHEET"},    {74, 74, "GROUPBOX"},    {226, 226, "GROUPBOX"},
        {75, 75, "SPLITTER"},   {92, 92, "SPEEDBUTTON"}, {95, 95, "SPEEDBUTTON"}, {93, 94, "BUTTON"},
        {98, 98, "TOOLBUTTON"}, {141, 141, "PAGECONTROL"}, {143, 143, "PAGECONTROL"}, {151, 151, "STATUSBAR"},
        {161, 161, "GAUGE"},    {165, 165, "TRACKBAR"},
    };
    for (const Range& range : kSections)
        if (kind >= range.first && kind <= range.last) return range.section;
    return {};
}

void UpdateData(TvCommonData* data) {
    if (!data) return;
    if (!data->SkinSection.empty()) {
        data->UpdateIndexes();
        return;
    }
    String section = DefaultSectionOfKind(data->CtrlKind);
    if (section.empty() && data->HostObject) section = data->HostObject->ClassName();
    // SetSkinSection turns a class name into upper case and runs UpdateIndexes when the manager
    // has sections. With neither a listed kind nor a host the name is still empty and it returns
    // at once.
    data->SetSkinSection(section);
}

namespace {

// Hosts that decide by themselves whether they keep a cache of their own: panels, page controls
// and scrolling controls (scroll boxes and frames among them).
bool decidesOwnCache(const TControl* host) {
    return dynamic_cast<const TScrollingWinControl*>(host) || dynamic_cast<const TPanel*>(host) ||
           dynamic_cast<const TPageControl*>(host);
}

}  // namespace

// The tests run from the cheapest reason for a cache to the last one; only a plain opaque section
// without wide borders, images or gradients falls through to 1.
int IsCacheRequired(TvCommonData* data) {
    TvSkinManager* manager = data->GetSkinManager();
    const TvGeneralData* section = data->SectionData();
    // Without a section there is no skin to render, hence no cache.
    if (!manager || !section || data->SkinSection.empty()) return 1;
    if (manager->IsValidImgIndex(data->BorderImageIndex)) {
        const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(data->BorderImageIndex)];
        if (md.DrawFlags & 4) return 0;
        // Left and right mask widths count together: 16 + 16 = 32 asks for a cache, 15 + 15 = 30
        // does not. Top and bottom are measured the same way.
        if (manager->MaskWidthLeft(data->BorderImageIndex) + manager->MaskWidthRight(data->BorderImageIndex) > 30)
            return 0;
        if (manager->MaskWidthTop(data->BorderImageIndex) + manager->MaskWidthBottom(data->BorderImageIndex) > 30)
            return 0;
    }
    // A fully transparent section shows its parent, so the parent's answer is taken over unless a
    // tiled pattern is drawn on top. The reply is the parent's flag word, which is why callers
    // test only its lowest bit. A parent whose sole flag is csfNotComputed answers 2, the same
    // "cannot tell yet" as a parent without a window.
    if (section->Transparency == 100) {
        if (manager->IsValidImgIndex(data->PatternIndex) &&
            manager->SkinImages()[static_cast<std::size_t>(data->PatternIndex)].DrawFlags == fmDisTiled)
            return 0;
        TControl* host = data->HostControl;
        if (host && host->Parent()) {
            TWinControl* parent = host->Parent();
            return parent->HandleAllocated() ? static_cast<int>(SendAMessage(parent, SCMD_CACHESTATE, 0)) : 2;
        }
        return 0;
    }
    // Partial transparency has to be blended with the background behind, which is done in a cache.
    if (section->Transparency > 0 && section->Transparency < 100) return 0;
    if (section->ImagePercent != 0 || section->GradientPercent != 0) return 0;
    // A form with its own OnPaint handler keeps a cache even if its section is plain.
    if (const TvSkinProvider* provider = data->SkinProvider(); provider && provider->Form && provider->Form->OnPaint)
        return 0;
    for (const int corner : {section->ImgTopLeft, section->ImgTopRight, section->ImgBottomLeft, section->ImgBottomRight})
        if (manager->IsValidImgIndex(corner)) return 0;
    return 1;
}

void UpdateSkinState(TvCommonData* data, bool tellChildren) {
    if (!data) return;
    data->CacheState &= static_cast<std::uint16_t>(~csfNoOwnCache);
    if (TControl* host = data->HostControl) {
        // Other controls leave with csfNoOwnCache clear and so count as cached.
        if (decidesOwnCache(host)) {
            const int required = IsCacheRequired(data);
            // While the parent cannot answer, csfNoOwnCache stays clear and csfNotComputed stays
            // as it was; the children are not told either, as their answer may depend on this one.
            if (required == 2) return;
            // A transparent section takes its parent's whole state; only its lowest bit counts.
            if (required & 1) data->CacheState |= csfNoOwnCache;
            data->CacheState &= static_cast<std::uint16_t>(~csfNotComputed);
        }
        // Sent after the host's own flag is settled, because children with transparent sections
        // ask this host for its state.
        if (auto* windowed = dynamic_cast<TWinControl*>(host); windowed && tellChildren)
            for (int i = 0; i < windowed->ControlCount(); ++i) {
                TControl* child = windowed->Controls(i);
                child->Perform(SM_SKINCMD, SkinCommand(SCMD_CACHESTATE), 1);
            }
        return;
    }
    if (const TvSkinProvider* provider = data->SkinProvider()) {
        const int required = IsCacheRequired(data);
        if (required != 2 && (required & 1)) {
            // An MDI form keeps its own cache even when its section needs none.
            if (!provider->Form || provider->Form->FormStyle() != fsMDIForm) data->CacheState |= csfNoOwnCache;
            data->CacheState &= static_cast<std::uint16_t>(~csfNotComputed);
        }
    }
}

// A focused or hot control is painted through the cache even if its normal state does without, so
// the answer can change with focus and mouse while CacheState stays the same.
bool IsCached(TvCommonData* data) { return !(data->CacheState & csfNoOwnCache) || ControlIsActive(data); }

bool ControlIsActive(TvCommonData* data) {
    TControl* host = data ? data->HostControl : nullptr;
    if (!host || InState(host, csDestroying) || !host->Enabled() || InState(host, csDesigning)) return false;
    if (data->HasFocus) return true;
    // Catches real window focus that HasFocus does not record. A panel holding that focus is not
    // active, even with the mouse inside, because the mouse test below is not reached.
    if (auto* windowed = dynamic_cast<TWinControl*>(host);
        windowed && windowed->HandleAllocated() && GetFocus() == windowed->Handle())
        return !dynamic_cast<TCustomPanel*>(host);
    return data->MouseInside && !vForbidMouse.Contains(data->CtrlKind);
}

bool BgIsTransparent(TvCommonData* data) {
    const TvGeneralData* section = data ? data->SectionData() : nullptr;
    // One percent is enough; a missing section counts as opaque.
    return section && section->Transparency > 0;
}

void InitCacheBmp(TvCommonData* data) {
    if (!data) return;
    if (!data->CacheBitmap) {
        data->CacheBitmap = CreateBmp32(0, 0);
        data->CacheBitmap->Canvas()->OnChange = nullptr;
    }
    data->CacheBitmap->SetHandleType(bmDIB);
    if (TControl* host = data->HostControl) {
        // Negative control sizes are raised to 0 before they reach the bitmap.
        const int w = std::max(host->Width(), 0);
        const int h = std::max(host->Height(), 0);
        // Resized only on a real change, so repeated paints reuse the same pixels. A form's
        // provider has no HostControl, so its bitmap size is left untouched here.
        if (data->CacheBitmap->Width() != w || data->CacheBitmap->Height() != h) data->CacheBitmap->SetSize(w, h);
    }
}

int SkinBorderMaxWidth(TvCommonData* data) {
    TvSkinManager* manager = data ? data->GetSkinManager() : nullptr;
    if (!manager || !manager->IsValidImgIndex(data->BorderImageIndex)) return 0;
    const int image = data->BorderImageIndex;
    if (manager->SkinImages()[static_cast<std::size_t>(image)].DrawFlags & 2) return 0;
    // Mask widths of 3, 5, 3 and 4 give 5, a single margin wide enough for every side.
    return std::max({manager->MaskWidthLeft(image), manager->MaskWidthTop(image), manager->MaskWidthRight(image),
                     manager->MaskWidthBottom(image)});
}

// Walks up the parents until one is opaque enough to decide. A parent for which no valid section
// is found ends the search with defaultIndex.
int GetFontIndex(TControl* control, int defaultIndex, TvSkinManager* manager, int state) {
    if (!control || !manager) return defaultIndex;
    for (TWinControl* parent = control->Parent(); parent;) {
        int index = -1;
        // The parent's published skin data, else its answer to the section-index command.
        if (GetPropInfo(parent, "SkinData"))
            if (const auto* data = dynamic_cast<TvCommonData*>(GetObjectProp(parent, "SkinData"));
                data && manager->IsValidSkinIndex(data->SectionIndex))
                index = data->SectionIndex;
        if (index < 0) {
            TvnSectionInfo info;
            parent->Perform(SM_SKINCMD, SkinCommand(SCMD_GETSKININDEX), reinterpret_cast<LPARAM>(&info));
            if (manager->IsValidSkinIndex(info.SectionIndex)) index = info.SectionIndex;
        }
        if (index < 0) return defaultIndex;
        const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(index)];
        // Reduces the state to normal or hot and to what the section has: state 2 with three
        // states gives 1, state 2 with a single state gives 0.
        const int used = std::min(state > 0 ? 1 : 0, std::max(section.StateCount - 1, 0));
        // The text is really seen against something further up, so the next parent is examined in
        // its normal state. A topmost parent decides by itself however transparent it is.
        if (section.Props[used].Transparency >= 51 && parent->Parent()) {
            parent = parent->Parent();
            state = 0;
            continue;
        }
        return section.GiveOwnFont ? index : defaultIndex;
    }
    return defaultIndex;
}

void ShowGlowingIfNeeded(TvCommonData* data, bool pressed, HWND window) {
    if (!data) return;
    TvSkinManager* manager = data->GetSkinManager();
    const TvGeneralData* section = data->SectionData();
    if (!manager || !manager->Effects()->GetAllowGlowing() || !section || section->Glow <= 0) return;
    TRect area;
    TRect visible;
    HWND owner = nullptr;
    if (TControl* host = data->HostControl) {
        // With the mouse outside or the left button down a glow is removed and none is created; a
        // press also ends one already shown.
        if (!data->MouseInside || host->ControlState().Contains(csLButtonDown) || (pressed && data->GlowIndex >= 0)) {
            data->HideOwnGlow();
            return;
        }
        TCustomForm* form = GetParentForm(host);
        if (!form) return;
        // The glow's owner window is the container of an embedded form, the main form for an MDI
        // child, else the form itself.
        if (form->Parent())
            owner = form->Parent()->Handle();
        else if (form->FormStyle() == fsMDIChild && Application->MainForm())
            owner = Application->MainForm()->Handle();
        else
            owner = form->Handle();
        if (data->GlowIndex >= 0) return;
        if (auto* windowed = dynamic_cast<TWinControl*>(host)) {
            if (!GetWindowRect(windowed->Handle(), &area)) return;
            HDC dc = GetWindowDC(windowed->Handle());
            const int kind = GetClipBox(dc, &visible);
            // Released before the result is tested, so a failed clip query does not leak the
            // device context.
            ReleaseDC(windowed->Handle(), dc);
            if (kind == ERROR) return;
        } else {
            TWinControl* parent = host->Parent();
            if (!parent) return;
            // A control without a window takes its screen rectangle from its parent's coordinates.
            const TPoint origin = parent->ClientToScreen(TPoint{host->Left(), host->Top()});
            area = TRect{origin.X, origin.Y, origin.X + host->Width(), origin.Y + host->Height()};
            RECT clip{};
            HDC dc = GetDC(parent->Handle());
            GetClipBox(dc, &clip);
            ReleaseDC(parent->Handle(), dc);
            // Moves the parent's clip into the control's own coordinates and limits it to the
            // control. With Left 10, Width 50 and a clip from 0 to 40, the visible part runs from
            // max(0, -10) = 0 to min(50, 30) = 30.
            visible = TRect{std::max(0, clip.Left - host->Left()), std::max(0, clip.Top - host->Top()),
                            std::min(host->Width(), clip.Right - host->Left()),
                            std::min(host->Height(), clip.Bottom - host->Top())};
        }
    } else {
        // For owners that are not controls neither the mouse nor pressed is looked at, so the
        // caller decides when to call and hides the glow itself.
        if (!window) return;
        if (!GetWindowRect(window, &area)) return;
        HDC dc = GetWindowDC(window);
        const int kind = GetClipBox(dc, &visible);
        ReleaseDC(window, dc);
        if (kind == ERROR) return;
        owner = GetParentFormHandle(window);
        if (data->GlowIndex >= 0) return;
    }
    data->GlowIndex = ShowGlow(area, visible, data->SkinSection, "GLOW", section->GlowMargin, 255, owner, manager);
}

void UpdateColors(TvCommonData* data, bool repaint) {
    if (!data || !vEditCtrls.Contains(data->CtrlKind) || !data->Skinned()) return;
    TControl* host = data->HostControl;
    if (!host) return;
    // A windowed host without a handle is left alone, so its colours are set by a later call, once
    // the window exists.
    if (auto* windowed = dynamic_cast<TWinControl*>(host); windowed && !windowed->HandleAllocated()) return;
    const TvGeneralData* section = data->SectionData();
    // The hue is shifted first and the saturation is changed on the result; background and font
    // colour take the same path.
    auto transform = [data](TColor colour) {
        return ChangeSaturation(ChangeHue(data->HUEOffset, colour), data->Saturation);
    };
    if (!data->CustomColor) {
        const TColor colour = transform(section->Color);
        // Assigned only when different, so an unchanged colour causes no change notification and
        // no extra repaint.
        if (host->Color() != colour) host->SetColor(colour);
    }
    if (!data->CustomFont) {
        const TColor colour = transform(section->Props[0].FontColor);
        if (host->Font()->Color() != colour) host->Font()->SetColor(colour);
    }
    if (repaint) data->Invalidate(false);
}

void UpdateBackgroundKind(TvCommonData* data) {
    data->BackgroundKind = 0;
    const TvGeneralData* section = data->SectionData();
    if (!section || data->SkinSection.empty()) return;
    if (section->ImagePercent != 0) data->BackgroundKind |= bkImage;
    // Only the first gradient entry sets the direction. An image together with a gtTopBottom
    // gradient gives bkImage | bkVertical, 0x0006.
    if (section->GradientPercent != 0 && !section->GradientArray.empty()) switch (section->GradientArray[0].Mode) {
            case gtTopBottom: data->BackgroundKind |= bkVertical; break;
            case gtLeftRight: data->BackgroundKind |= bkHorizontal; break;
            case gtAsBorder: data->BackgroundKind |= bkHorizontal | bkVertical; break;
            default: break;
        }
}

void AlignShadow(TvCommonData*) {}
