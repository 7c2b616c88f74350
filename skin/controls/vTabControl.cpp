// The skinned tab strip and the skinned tab control.

#include "skin/controls/vTabControl.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageList.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vPageControl.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

// Shared by all tab controls: a skinned WM_MOUSEMOVE outside design mode overwrites it with the
// answer for the control that received the message.
bool HotTrackActive = false;

namespace {

constexpr int kTabControlKind = 143;
// The text a tab is read into: a longer text arrives cut to its first 4095 characters.
constexpr int kTabTextBuffer = 4096;

}  // namespace

// ---- TvnTabStrip: geometry --------------------------------------------------------------------

int TvnTabStrip::TabCount() const { return static_cast<int>(SendMessage(Handle, TCM_GETITEMCOUNT, 0, 0)); }

int TvnTabStrip::ActiveTabIndex() const { return static_cast<int>(SendMessage(Handle, TCM_GETCURSEL, 0, 0)); }

TRect TvnTabStrip::TabRect(int index) const {
    RECT r{0, 0, 0, 0};
    SendMessage(Handle, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

TTabPosition TvnTabStrip::TabPosition() const {
    const auto style = static_cast<DWORD>(GetWindowLongW(Handle, GWL_STYLE));
    // TCS_RIGHT and TCS_BOTTOM are the same style bit, so TCS_VERTICAL has to be tested first to
    // tell a right-hand strip from a bottom one.
    if (style & TCS_VERTICAL) return (style & TCS_RIGHT) ? tpRight : tpLeft;
    return (style & TCS_BOTTOM) ? tpBottom : tpTop;
}

TTabStyle TvnTabStrip::Style() const {
    const auto style = static_cast<DWORD>(GetWindowLongW(Handle, GWL_STYLE));
    // Flat buttons carry TCS_BUTTONS as well, so the flat style must be tested before the plain
    // one.
    if (style & TCS_FLATBUTTONS) return tsFlatButtons;
    return (style & TCS_BUTTONS) ? tsButtons : tsTabs;
}

TRect TvnTabStrip::ClientRect() const {
    RECT r{0, 0, Width, Height};
    SendMessage(Handle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    r.Top += 2;
    return r;
}

// The card's area, the exact complement of TabsRect: both use the same dividing edge. With tabs on
// top and ClientRect starting at 26, the card begins at 22 and the strip ends at 22. Without tabs
// both return the whole control, so a change to one offset must be made in both methods.
TRect TvnTabStrip::PageRect() const {
    TRect r{0, 0, Width, Height};
    if (TabCount() == 0) return r;
    const TRect c = ClientRect();
    switch (TabPosition()) {
    case tpTop: r.Top = c.Top - 4; break;
    case tpBottom: r.Bottom = c.Bottom + 2; break;
    case tpLeft: r.Left = c.Left - 1; break;
    case tpRight: r.Right = c.Right + 1; break;
    }
    return r;
}

TRect TvnTabStrip::TabsRect() const {
    TRect r{0, 0, Width, Height};
    if (TabCount() == 0) return r;
    const TRect c = ClientRect();
    switch (TabPosition()) {
    case tpTop: r.Bottom = c.Top - 4; break;
    case tpBottom: r.Top = c.Bottom + 2; break;
    case tpLeft: r.Right = c.Left - 1; break;
    case tpRight: r.Left = c.Right + 1; break;
    }
    return r;
}

String TvnTabStrip::BodySection(const String& own) const {
    if (own != "PAGECONTROL") return own;
    // Indexed by TTabPosition, so the names must stay in the order top, bottom, left, right. A
    // section name other than PAGECONTROL is used unchanged on every side.
    static const char* const names[] = {"PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT"};
    return names[TabPosition()];
}

// Rows count from 1 at the outer edge up to the row beside the card, on each of the four sides.
// The half height or width added before dividing rounds to the nearest row: on top, with tabs 20
// high, a bottom edge at 22 gives 32 / 20 = 1 and one at 42 gives 52 / 20 = 2. Bottom and right
// strips count backwards, since their first row touches the card.
int TvnTabStrip::TabRow(int index) const {
    const int rows = static_cast<int>(SendMessage(Handle, TCM_GETROWCOUNT, 0, 0));
    if (rows < 2) return 1;
    const TRect t = TabRect(index), s = TabsRect();
    const int w = t.Width(), h = t.Height();
    // A degenerate tab has no row of its own.
    if (w <= 0 || h <= 0) return 1;
    switch (TabPosition()) {
    case tpTop: return (t.Bottom + h / 2) / h;
    case tpLeft: return (t.Right + w / 2) / w;
    case tpRight: return rows - (t.Right - s.Left + w / 2) / w + 1;
    case tpBottom: return rows - (t.Bottom - s.Top + h / 2) / h + 1;
    }
    return 1;
}

// Turns the host's tab rectangle into the one the skin paints; the selected tab grows over its
// neighbours. On top, {2, 2, 60, 22} becomes {2, 2, 59, 26} unselected and {0, 0, 62, 24}
// selected. Button styles and tabs of zero width keep the host's rectangle, and an index out of
// range gives an empty one.
TRect TvnTabStrip::SkinTabRect(int index, bool selected) const {
    const int count = TabCount();
    if (index < 0 || index >= count) return TRect{0, 0, 0, 0};
    TRect r = TabRect(index);
    if (Style() != tsTabs || r.Left == r.Right) return r;
    const int s = selected ? 1 : 0;
    if (selected) {
        r.Bottom -= 1;
    } else {
        r.Bottom += 3;
        r.Right -= 1;
    }
    switch (TabPosition()) {
    case tpTop:
        r = r.Inflate(2 * s, 2 * s);
        r.Bottom += 1;
        break;
    case tpBottom:
        r = r.Inflate(2 * s, s);
        r.Top -= 2;
        // For an unselected tab the -3 cancels the 3 pixels added to the bottom edge above.
        r.Bottom += selected ? 1 : -3;
        break;
    case tpLeft:
        r = r.Inflate(0, 1);
        r.Right += 2;
        if (selected) {
            r = r.Inflate(1, 1);
        } else {
            r.Bottom -= 4;
            r.Right += 2;
        }
        break;
    case tpRight:
        r = r.Inflate(1, 0).Offset(-1, -1);
        if (selected) {
            r = r.Inflate(1, 1);
            r.Bottom += 3;
        } else {
            r.Bottom -= 2;
        }
        break;
    }
    return r;
}

// ---- TvnTabStrip: painting --------------------------------------------------------------------

void TvnTabStrip::DrawSkinTabs(const TCacheInfo& ci, TPoint pos) const {
    TBitmap* cache = SkinData->CacheBitmap;
    const TRect r = TabsRect();
    // The strip's background is the piece of the parent's picture behind it, found by adding the
    // control's position pos, and cut to the size of the source bitmap. Without a valid source the
    // plain colour fills it.
    if (ci.IsValid && ci.SourceBitmap) {
        const int w = std::min(r.Width(), ci.SourceBitmap->Width());
        const int h = std::min(r.Height(), ci.SourceBitmap->Height());
        BitBlt(cache->Canvas()->Handle(), r.Left, r.Top, w, h, ci.SourceBitmap->Canvas()->Handle(),
               ci.SourceX + pos.X + r.Left, ci.SourceY + pos.Y + r.Top, SRCCOPY);
    } else {
        FillDC(cache->Canvas()->Handle(), r, ci.PlainColor);
    }
    const int rows = static_cast<int>(SendMessage(Handle, TCM_GETROWCOUNT, 0, 0));
    const int selected = ActiveTabIndex();
    const int count = TabCount();
    // Going by rising row number paints the rows nearer the card later, so they cover the outer
    // ones where they overlap. The selected tab is left out, because Present draws it straight to
    // the window.
    for (int row = 1; row <= rows; ++row)
        for (int t = 0; t < count; ++t)
            if (t != selected && TabRow(t) == row) DrawSkinTab(t, 0, cache, TPoint{0, 0});
}

// Draws one tab into target; state 0 is normal, 1 hot and 2 selected. offset moves strip
// coordinates into the target's: {0, 0} for the cache, minus the tab's corner for a bitmap that
// holds just this tab. The background is read from the cache, so the cache must be filled first.
void TvnTabStrip::DrawSkinTab(int index, int state, TBitmap* target, TPoint offset) const {
    if (index == -1 || !target) return;
    HDC tdc = target->Canvas()->Handle();
    const auto font = reinterpret_cast<HFONT>(SendMessage(Handle, WM_GETFONT, 0, 0));
    const HGDIOBJ previousFont = font ? SelectObject(tdc, font) : nullptr;
    // Puts the earlier font back on every way out, including the early returns for a hot tab and
    // for owner drawing.
    struct FontBack {
        HDC dc;
        HGDIOBJ font;
        ~FontBack() {
            if (font) SelectObject(dc, font);
        }
    } fontBack{tdc, previousFont};
    const int selected = ActiveTabIndex();
    // A tab that starts left of the control gets no hot drawing.
    if (state == 1 && SkinTabRect(index, index == selected).Left < 0) return;
    TRect r = SkinTabRect(index, state == 2 && index == selected);
    std::vector<char> text(kTabTextBuffer, '\0');
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_STATE;
    item.dwStateMask = 0x10;
    item.pszText = text.data();
    item.cchTextMax = kTabTextBuffer;
    SendMessage(Handle, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    const String caption(text.data());
    TvSkinManager* manager = Manager;
    int sectionIndex = -1;
    // Without a TabTop section the frame is skipped and sectionIndex stays -1, but the image and
    // caption are still drawn.
    if (manager && manager->ConstData.TabTop > 0) {
        String name;
        int border = -1;
        if (Style() == tsTabs) {
            const TvnSkinIndexCache& c = manager->ConstData;
            const std::int16_t sections[] = {c.TabTop, c.TabBottom, c.TabLeft, c.TabRight};
            const std::int16_t borders[] = {c.MaskTabTop, c.MaskTabBottom, c.MaskTabLeft, c.MaskTabRight};
            static const char* const names[] = {"TABTOP", "TABBOTTOM", "TABLEFT", "TABRIGHT"};
            sectionIndex = sections[TabPosition()];
            border = borders[TabPosition()];
            name = names[TabPosition()];
        } else {
            name = Style() == tsButtons ? "BUTTON" : "TOOLBUTTON";
            sectionIndex = manager->GetSkinIndex(name);
            border = manager->GetMaskIndex(name, "BORDERSMASK");
        }
        // A section may define fewer states than are asked for: with a StateCount of 2, the
        // selected state 2 is painted as state 1.
        int d = state;
        if (manager->IsValidSkinIndex(sectionIndex))
            d = std::min(state, manager->SkinSections()[static_cast<std::size_t>(sectionIndex)].StateCount - 1);
        if (manager->IsValidImgIndex(border)) {
            const int w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
            std::unique_ptr<TBitmap> b(CreateBmp32(w, h));
            TBitmap* cache = SkinData->CacheBitmap;
            // The selected tab is painted directly into target over a copy of the cache. PaintItem
            // places it at (0, 0), which fits the tab-sized bitmap of the HDC overload but not a
            // target that holds the whole strip.
            if (index == selected && state == 2) {
                BitBlt(b->Canvas()->Handle(), 0, 0, w, h, cache->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
                BitBlt(tdc, r.Left + offset.X, r.Top + offset.Y, w, h, b->Canvas()->Handle(), 0, 0, SRCCOPY);
                PaintItem(sectionIndex, name, MakeCacheInfo(b.get(), 0, 0), true, d, TRect{0, 0, w, h}, TPoint{0, 0},
                          target, manager);
            } else {
                // Other tabs are finished in a bitmap of their own first, so that the final copy
                // can be clipped and the part reaching over the card left out.
                PaintItem(sectionIndex, name, MakeCacheInfo(cache, 0, 0), true, d, TRect{0, 0, w, h}, r.TopLeft(),
                          b.get(), manager);
                const int clip = SaveDC(tdc);
                if (TabPosition() == tpTop || TabPosition() == tpLeft) {
                    // The part of the tab under the card stays the card's.
                    const TRect page = PageRect().Offset(offset.X, offset.Y);
                    ExcludeClipRect(tdc, page.Left, page.Top, page.Right, page.Bottom);
                }
                BitBlt(tdc, r.Left + offset.X, r.Top + offset.Y, w, h, b->Canvas()->Handle(), 0, 0, SRCCOPY);
                RestoreDC(tdc, clip);
            }
        }
    }
    r = r.Offset(offset.X, offset.Y);
    // From here on r is in target coordinates. A handler that returns true has drawn the content,
    // so image and caption are skipped; the frame is already in place.
    if (OwnerDraw && OwnerDraw(index, state, r, target)) return;
    TCanvas* canvas = target->Canvas();
    if (Host) canvas->SetFont(Host->Font());
    UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (Host && Host->UseRightToLeftReading()) flags |= DT_RTLREADING;
    // The framework's image list is preferred when the host is a tab control that has one;
    // otherwise the list attached to the native window is used.
    const auto list = reinterpret_cast<HIMAGELIST>(SendMessage(Handle, TCM_GETIMAGELIST, 0, 0));
    auto* tabControl = dynamic_cast<TCustomTabControl*>(Host);
    TCustomImageList* images = tabControl ? tabControl->Images() : nullptr;
    int icx = 0, icy = 0;
    if (images) {
        icx = images->Width();
        icy = images->Height();
    } else if (list) {
        ImageList_GetIconSize(list, &icx, &icy);
    }
    const bool hasImage = (images || list) && item.iImage >= 0;
    auto drawImage = [&](int x, int y, UINT style) {
        if (images)
            images->Draw(canvas, x, y, item.iImage, true);
        else
            ImageList_Draw(list, item.iImage, canvas->Handle(), x, y, style);
    };
    const TTabPosition position = TabPosition();
    if (position == tpTop || position == tpBottom) {
        if (hasImage) {
            // Image and caption are centred as one group with 8 spare pixels. In a tab 100 wide
            // with a 16 pixel image and a 40 pixel caption, the image starts at 18; the caption,
            // centred in what remains after r.Left moves by 16, starts at 38, 4 pixels after the
            // image.
            const int x = r.Left + (r.Width() - (vnTextWidth(canvas, caption) + icx + 8)) / 2;
            const int y = r.Top + (r.Height() - (ImageTopFromWidth ? icx : icy)) / 2;
            drawImage(x, y, ILD_NORMAL);
            r.Left += icx;
        }
        vnWriteTextEx(canvas, caption, true, r, flags, sectionIndex, state != 0, manager);
        return;
    }
    canvas->Brush()->SetStyle(bsClear);
    // Side tabs carry rotated text: it runs upwards on the left and downwards on the right. The
    // font handed back is set on the canvas again at the end, so the rotation does not leak into
    // later drawing.
    std::unique_ptr<TFont> kept = CreateRotatedFont(canvas, position == tpLeft ? -2700 : -900, false);
    if (manager && manager->IsValidSkinIndex(sectionIndex)) {
        const TvGeneralData& section = manager->SkinSections()[static_cast<std::size_t>(sectionIndex)];
        // With HotFontNeedsStates set, a section with a single state keeps its normal font colour
        // even for hot and selected tabs.
        const bool hot = state != 0 && (!HotFontNeedsStates || section.StateCount > 1);
        canvas->Font()->SetColor(hot ? section.Props[1].FontColor : section.Props[0].FontColor);
    }
    const TSize extent = vnTextExtent(canvas, caption);
    const int tw = extent.cx, th = extent.cy;
    if (position == tpLeft) {
        if (hasImage) {
            if (index == selected) r = r.Offset(2, 0);
            // Text runs upwards, so the image sits at the lower end and the caption starts 4
            // pixels above it. In a tab 100 high with a 16 pixel image and a 40 pixel caption, the
            // image's top is 36 pixels above the tab's bottom edge.
            const int y = r.Bottom - (r.Height() - (icy + 4 + tw)) / 2 - icy;
            drawImage(r.Left + (r.Width() - icx) / 2, y, ILD_TRANSPARENT);
            vnTextRect(canvas, r, r.Left + (r.Width() - th) / 2, y - 4, caption);
        } else {
            vnTextRect(canvas, r, r.Left + (r.Width() - th) / 2, r.Bottom - (r.Height() - tw) / 2, caption);
        }
    } else {
        r = r.Offset(-2, -1);
        if (hasImage) {
            if (index == selected) r = r.Offset(2, 0);
            const int y = r.Top + (r.Height() - (icy + 4 + tw)) / 2;
            drawImage(r.Left + (r.Width() - icx) / 2, y, ILD_TRANSPARENT);
            // Text turned downwards extends to the left of its starting point, so th is added to
            // keep it centred across the tab.
            vnTextRect(canvas, r, r.Left + (r.Width() - th) / 2 + th, y + 4 + icy, caption);
        } else {
            vnTextRect(canvas, r, r.Left + (r.Width() - th) / 2 + th, r.Top + (r.Height() - tw) / 2, caption);
        }
    }
    canvas->SetFont(kept.get());
}

// Builds the tab in a bitmap of its own size and copies it in one step, which avoids flicker. The
// negative offset brings the tab's corner to (0, 0) of that bitmap.
void TvnTabStrip::DrawSkinTab(int index, int state, HDC dc) const {
    if (index < 0) return;
    const TRect r = SkinTabRect(index, state == 2);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    std::unique_ptr<TBitmap> b(CreateBmp32(r.Width(), r.Height()));
    DrawSkinTab(index, state, b.get(), TPoint{-r.Left, -r.Top});
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), b->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Fills the cache with the strip, the unselected tabs and the card. The selected tab is still
// missing afterwards, so Present has to follow to complete the picture.
void TvnTabStrip::Compose(const TCacheInfo& ci, TPoint pos, const String& body, TPoint bodyOffset) const {
    InitCacheBmp(SkinData);
    TBitmap* cache = SkinData->CacheBitmap;
    if (cache->Width() != Width || cache->Height() != Height) cache->SetSize(Width, Height);
    if (TabCount() > 0) DrawSkinTabs(ci, pos);
    // The card is painted after the tabs, over them where they overlap.
    PaintItem(SkinData->SectionIndex, body, ci, false, 0, PageRect(), bodyOffset, cache, Manager);
    SkinData->BackgroundDirty = false;
}

// Copies the cache with the selected tab's area clipped out and then draws that tab once, so its
// place never shows the cache without it. With no tabs or no selection the cache is copied whole.
void TvnTabStrip::Present(HDC dc, const std::function<void(HDC)>& copyCache, int& savedState) const {
    const int selected = TabCount() > 0 ? ActiveTabIndex() : -1;
    if (selected < 0) {
        copyCache(dc);
        return;
    }
    const int clip = SaveDC(dc);
    const TRect tab = SkinTabRect(selected, true);
    ExcludeClipRect(dc, tab.Left, tab.Top, tab.Right, tab.Bottom);
    copyCache(dc);
    RestoreDC(dc, clip);
    // Drops whatever copyCache left set on the context. RestoreDC uses up the saved level, so a
    // new one is stored in savedState for the caller's own final restore. Zero means that the
    // caller saved nothing.
    if (savedState != 0) {
        RestoreDC(dc, savedState);
        savedState = SaveDC(dc);
    }
    DrawSkinTab(selected, 2, dc);
}

// ---- TvTabControl -----------------------------------------------------------------------------

TvTabControl::TvTabControl(TComponent* owner) : TTabControl(owner), skinData_(new TvCommonData(this, true)) {
    skinData_->CtrlKind = kTabControlKind;
}

TvTabControl::~TvTabControl() {
    delete skinData_;
    skinData_ = nullptr;
    delete spinAdapter_;
    spinAdapter_ = nullptr;
}

void TvTabControl::AfterConstruction() {
    TTabControl::AfterConstruction();
    skinData_->Loaded();
    CheckUpDown();
}

void TvTabControl::Loaded() {
    TTabControl::Loaded();
    skinData_->Loaded();
    CheckUpDown();
}

// Builds a short-lived view of the control with its current size, window and manager. The callback
// captures this, so the result must not outlive the control.
TvnTabStrip TvTabControl::strip() {
    TvnTabStrip s;
    s.Handle = Handle();
    s.SkinData = skinData_;
    s.Manager = skinData_->GetSkinManager();
    s.Host = this;
    s.Width = Width();
    s.Height = Height();
    s.OwnerDraw = [this](int tab, int, const TRect&, TBitmap* target) {
        // Returning false hands the caption and image back to the strip's own drawing.
        if (!OwnerDraw() || !OnDrawTab) return false;
        const int selected = TabIndex();
        TRect r0 = SkinTabRect(tab, tab == selected);
        // A target other than the cache holds a single tab, so the rectangle moves to the bitmap's
        // corner.
        if (target != skinData_->CacheBitmap) r0 = r0.Offset(-r0.Left, -r0.Top);
        r0 = r0.Inflate(-3, -3);
        // The event draws through the control's own Canvas, which points at the target for the
        // call and then gets its earlier handle back.
        TCanvas* own = Canvas();
        const HDC previous = own->HandleAllocated() ? own->Handle() : nullptr;
        target->Canvas()->Lock();
        own->SetHandle(target->Canvas()->Handle());
        OnDrawTab(this, tab, r0, tab == selected);
        own->SetHandle(previous);
        target->Canvas()->Unlock();
        return true;
    };
    return s;
}

// Keeps the skin adapter in step with the scroller the host creates when the tabs do not fit: a
// new scroller gets a new adapter, and a vanished one loses it. While loading, unskinned or
// without a window it changes nothing, so an existing adapter stays.
void TvTabControl::CheckUpDown() {
    if (InState(this, csLoading) || ControlState().Contains(TControlStateItem::csCreating) || !skinData_->Skinned() ||
        !HandleAllocated())
        return;
    HWND scroller = FindWindowEx(Handle(), nullptr, UPDOWN_CLASS, nullptr);
    // The adapter of the scroller that is there stays: it may be the one whose message is
    // being handled.
    if (spinAdapter_ && scroller && spinAdapter_->FHandle == scroller && !spinAdapter_->FDestroyed) return;
    delete spinAdapter_;
    spinAdapter_ = nullptr;
    if (scroller) spinAdapter_ = new TvnSpinWnd(scroller, nullptr, skinData_->GetSkinManager(), "UPDOWNBTN", true);
}

TRect TvTabControl::GetClRect() { return strip().ClientRect(); }
TRect TvTabControl::PageRect() { return strip().PageRect(); }
TRect TvTabControl::TabsRect() { return strip().TabsRect(); }
TRect TvTabControl::SkinTabRect(int tab, bool enlarged) { return strip().SkinTabRect(tab, enlarged); }
int TvTabControl::TabRow(int tab) { return strip().TabRow(tab); }

// Tests the unenlarged rectangles in index order, so where two overlap the lower index wins; -1
// means that no tab is hit.
int TvTabControl::GetTabUnderMouse(const TPoint& p) {
    const TvnTabStrip s = strip();
    for (int t = 0; t < s.TabCount(); ++t)
        if (s.SkinTabRect(t, false).Contains(p)) return t;
    return -1;
}

void TvTabControl::DrawSkinTabs(const TCacheInfo& ci) { strip().DrawSkinTabs(ci, TPoint{Left(), Top()}); }

void TvTabControl::DrawSkinTab(int tab, int state, HDC dc) { strip().DrawSkinTab(tab, state, dc); }

void TvTabControl::DrawSkinTab(int tab, int state, TPoint offset, TBitmap* target) {
    strip().DrawSkinTab(tab, state, target, offset);
}

// Draws the whole control for WM_ERASEBKGND and WM_PRINT. The context in WParam is used when
// LParam is 1, during an animation or in print mode; otherwise one is fetched here and released at
// the end. For a given context saved stays 0, which keeps Present from restoring it.
void TvTabControl::AC_WMPaint(TMessage& message) {
    skinData_->PaintSuspended = skinData_->GetUpdating();
    if (skinData_->PaintSuspended || !HandleAllocated()) return;
    const bool given = message.LParam == 1 || InAnimationProcess || (skinData_->CacheState & csfPrintMode);
    HDC dc = given ? reinterpret_cast<HDC>(message.WParam) : GetDC(Handle());
    if (!dc) return;
    int saved = given ? 0 : SaveDC(dc);
    skinData_->BackgroundDirty = true;
    const TvnTabStrip s = strip();
    const String section = s.BodySection(skinData_->SkinSection);
    // The section depends on the side the tabs are on, so its index is looked up again for each
    // paint.
    if (TvSkinManager* manager = skinData_->GetSkinManager()) skinData_->SectionIndex = manager->GetSkinIndex(section);
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    const TRect page = s.PageRect();
    s.Compose(ci, TPoint{Left(), Top()}, section, TPoint{Left() + page.Left, Top() + page.Top});
    const TRect whole{0, 0, Width(), Height()};
    s.Present(dc, [&](HDC target) { CopyWinControlCache(this, skinData_, whole, whole, target, false); }, saved);
    SetParentUpdated(this);
    ::PaintControls(dc, this, true, TPoint{0, 0});
    if (!given) {
        RestoreDC(dc, saved);
        ReleaseDC(Handle(), dc);
    }
}

// Draws one tab straight to the window without rebuilding the cache. Without a given context,
// drawing is confined to the host's tab rectangle and kept off the enlarged selected tab, which
// would otherwise be painted over by its neighbour.
void TvTabControl::RepaintTab(int tab, int state, HDC dc) {
    if (!HandleAllocated()) return;
    PAINTSTRUCT ps;
    BeginPaint(Handle(), &ps);
    HDC target = dc ? dc : GetDC(Handle());
    {
        const int saved = SaveDC(target);
        if (!dc) {
            const TRect r = TabRect(tab);
            IntersectClipRect(target, r.Left, r.Top, r.Right, r.Bottom);
            if (TabIndex() >= 0) {
                const TRect selected = SkinTabRect(TabIndex(), true);
                ExcludeClipRect(target, selected.Left, selected.Top, selected.Right, selected.Bottom);
            }
        }
        DrawSkinTab(tab, state, target);
        RestoreDC(target, saved);
    }
    if (!dc) ReleaseDC(Handle(), target);
    EndPaint(Handle(), &ps);
}

void TvTabControl::repaint(bool whenReady) {
    if (whenReady && (InState(this, csReading) || InState(this, csLoading))) return;
    skinData_->BackgroundDirty = true;
    Repaint();
    // While an update is under way the dirty mark stays, so that the paint that comes later still
    // rebuilds the cache.
    if (!skinData_->GetUpdating()) skinData_->BackgroundDirty = false;
}

// Returns true when the command is answered. Commands for another manager mostly leave the switch
// and are offered to CommonWndProc.
bool TvTabControl::skinCommand(TMessage& message) {
    const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
    switch (HIWORD(message.WParam)) {
    case SCMD_NEWSKIN:
        if (!ownManager) break;
        SkinBroadCast(this, message);
        CommonWndProc(message, skinData_);
        return true;
    case SCMD_REMOVESKIN:
        if (ownManager) {
            CommonWndProc(message, skinData_);
            CheckUpDown();
            // CheckUpDown returns early once the control is no longer skinned, so the adapter is
            // removed here explicitly.
            delete spinAdapter_;
            spinAdapter_ = nullptr;
            if (HandleAllocated())
                RedrawWindow(Handle(), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        }
        // Children are told even when the command concerns another manager, since they may use
        // that one.
        SkinBroadCast(this, message);
        if (ownManager) return true;
        break;
    case SCMD_REFRESH:
        if (!ownManager) break;
        CommonWndProc(message, skinData_);
        Repaint();
        if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 0, 0);
        CheckUpDown();
        SkinBroadCast(this, message);
        return true;
    case SCMD_PARENTUPDATED:
        if (skinData_->Skinned() && skinData_->GetUpdating()) {
            skinData_->PaintSuspended = false;
            if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
        }
        return true;
    case SCMD_ISSKINNED: message.Result = 1; return true;
    case SCMD_ISWAITING: message.Result = skinData_->PaintSuspended ? 1 : 0; return true;
    case SCMD_GETBGINFO:
        if (!skinData_->Skinned()) break;
        CommonWndProc(message, skinData_);
        return true;
    case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return true;
    default: break;
    }
    return CommonWndProc(message, skinData_);
}

bool TvTabControl::skinnedMessage(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_ENTER:
    case CM_EXIT:
        if (!TabStop()) return false;
        skinData_->HasFocus = message.Msg == WM_SETFOCUS || message.Msg == CM_ENTER;
        skinData_->MouseInside = false;
        skinData_->BackgroundDirty = true;
        if (!InState(this, csReading) && !InState(this, csLoading) &&
            !ControlState().Contains(TControlStateItem::csCreating)) {
            Repaint();
            if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 0, 0);
            if (!skinData_->GetUpdating()) skinData_->BackgroundDirty = false;
        }
        return false;
    case WM_PAINT:
        if (!InState(this, csDestroying) && Parent() && HandleAllocated()) {
            // The drawing is not done here: invalidating with erase makes BeginPaint send
            // WM_ERASEBKGND, whose case below calls AC_WMPaint. Without the TRUE the control could
            // stay unpainted. EndPaint then closes the cycle.
            InvalidateRect(Handle(), nullptr, TRUE);
            PAINTSTRUCT ps;
            BeginPaint(Handle(), &ps);
            EndPaint(Handle(), &ps);
        }
        message.Result = 0;
        return true;
    case WM_ERASEBKGND:
        if (!HandleAllocated() || !IsWindowVisible(Handle())) return false;
        if (!InAnimationProcess) AC_WMPaint(message);
        message.Result = 0;
        return true;
    case WM_WINDOWPOSCHANGING: skinData_->BackgroundDirty = true; return false;
    case WM_NCPAINT: return true;
    case WM_MOUSEMOVE: {
        if (designing) return false;
        if (DefaultManager && !InState(DefaultManager, csDesigning)) DefaultManager->SetActiveControl(nullptr);
        // Button styles set the flag even without HotTrack, which is why the repaints inside the
        // strip ask HotTrack again.
        HotTrackActive = HotTrack() || Style() != tsTabs;
        if (!HotTrackActive) return false;
        const TPoint p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
        if (TabsRect().Contains(p)) {
            const TvLifeMark::Watch watch = life_.Take();
            Application->ProcessMessages();
            // Answered when a message run here freed the control: nothing of it may be touched.
            if (!watch.Alive()) return true;
            // The messages run here may have selected another tab.
            const int selected = TabIndex();
            const int t = GetTabUnderMouse(p);
            if (t == hotTab_) return false;
            if (hotTab_ != -1 && HotTrack()) RepaintTab(hotTab_, 0, nullptr);
            hotTab_ = t;
            if (t != -1 && HotTrack() && t != selected) RepaintTab(t, 1, nullptr);
            // The selected tab is not kept as hot, so leaving it repaints nothing. Moving from tab
            // 2 to the selected tab 3 redraws tab 2 as normal and ends with hotTab_ at -1.
            if (t == selected) hotTab_ = -1;
        } else {
            if (hotTab_ != -1) RepaintTab(hotTab_, 0, nullptr);
            hotTab_ = -1;
        }
        return false;
    }
    case WM_MOUSEWHEEL:
    case CM_VISIBLECHANGED: repaint(true); return false;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        if (designing || !HotTrack()) return false;
        // The host handles the message here, before the hot tab is cleared; returning true keeps
        // WndProc from passing it on a second time.
        TTabControl::WndProc(message);
        if (hotTab_ != -1 && hotTab_ != TabIndex()) RepaintTab(hotTab_, 0, nullptr);
        hotTab_ = -1;
        return true;
    case WM_PRINT: AC_WMPaint(message); return true;
    case CM_MOUSEENTER:
        if (!skinData_->HasFocus && !designing) skinData_->MouseInside = true;
        return false;
    default: return false;
    }
}

void TvTabControl::afterHost(TMessage& message) {
    if (!skinData_->Skinned() || !HandleAllocated()) return;
    switch (message.Msg) {
    case WM_MOVE:
        // The strip's background is taken from the parent at the control's position, so a move
        // calls for a new picture.
        if (!InState(this, csReading) && !InState(this, csLoading)) Repaint();
        return;
    case WM_SIZE: {
        // A new size can make the host add or drop its scroller, so the adapter is checked once
        // the host has handled the message.
        CheckUpDown();
        RECT r;
        GetWindowRect(Handle(), &r);
        if (r.Width() < Width() || r.Height() < Height())
            RedrawWindow(Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN | RDW_FRAME);
        return;
    }
    case TCM_SETCURSEL: RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME); return;
    case CN_NOTIFY:
        // With button styles a changed selection redraws the whole control; the tab style is left
        // out here.
        if (reinterpret_cast<const NMHDR*>(message.LParam)->code == TCN_SELCHANGE && Style() != tsTabs) {
            skinData_->BackgroundDirty = true;
            RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
        }
        return;
    default: return;
    }
}

// Skin commands are settled first. Other messages of a skinned control go through CommonWndProc
// and skinnedMessage, either of which can end the handling, then to the host, and last to
// afterHost, which reacts to the host's finished work.
void TvTabControl::WndProc(TMessage& message) {
    if (SM_SKINCMD != 0 && message.Msg == SM_SKINCMD) {
        if (skinCommand(message)) return;
        TTabControl::WndProc(message);
        return;
    }
    if (skinData_->Skinned()) {
        if (CommonWndProc(message, skinData_)) return;
        if (skinnedMessage(message)) return;
    }
    TTabControl::WndProc(message);
    afterHost(message);
}
