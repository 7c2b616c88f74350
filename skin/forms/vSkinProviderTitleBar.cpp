// The form skinner's side of the title bar component: the items' skin sections, their painting
// into the form image (or into a fade's own picture), and their part in the caption's mouse work.
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnTitleBar.h"
#include "skin/graphics/vAlphaGraph.h"

namespace {

// The item's caption: end ellipsis, one line.
constexpr UINT kItemTextFlags = 0x8020;
// The drop-down arrow of the symbol font.
const String kArrowGlyph = "u";

// Without a manager there is no skin to look in, so the answer is false and the index is not
// tested.
bool sectionValid(TvSkinManager* m, int index) { return m && m->IsValidSkinIndex(index); }

// Null stands for an item without a section. The painting code tests for it before reading any
// property, so an item the skin knows nothing about still gets its picture and text.
const TvGeneralData* sectionOf(TvSkinManager* m, int index) {
    return sectionValid(m, index) ? &m->SkinSections()[static_cast<std::size_t>(index)] : nullptr;
}

// What the text of one item is written with.
struct TextLook {
    int section = -1;  // the section whose colours write the text; -1: the canvas font's colour
    bool hot = false;
    int glowSize = 0;
    TColor glowColor = 0;
};

}  // namespace

// Setting the same bar again does nothing. A new bar is bound to the skin at once if there is one;
// otherwise paintTitleItems binds it on the first paint. The caption is redrawn for null too, so
// that the items of a removed bar disappear.
void TvSkinProvider::SetTitleBar(TvTitleBar* value) {
    if (titleBar_ == value) return;
    titleBar_ = value;
    if (titleBar_ && skinData_->Skinned()) UpdateTitleBar();
    UpdateSkinCaption(this);
}

// Hit-test codes map to items by their distance from HTITEM: HTITEM + 2 is the item at index 2. A
// code outside the range, or one past the current number of items, gives null, which callers must
// test for.
TvnTitleBarItem* TvSkinProvider::itemOf(int code) const {
    if (!titleBar_ || code < HTITEM || code > HTITEMLAST) return nullptr;
    const int index = code - HTITEM;
    return index < titleBar_->Items()->Count() ? titleBar_->Items()->Items(index) : nullptr;
}

// Without a border form or a manager the answer is a fixed 6 for a maximized form and 0 otherwise.
// With both, the shadow's top is always counted in, because the border form's picture includes the
// shadow.
int TvSkinProvider::GetTopCoord() {
    const HWND window = Form->Handle();
    const bool maximized = IsZoomed(window);
    TvSkinManager* m = manager();
    if (!BorderForm() || !m) return maximized ? 6 : 0;
    const TvSkinData& global = *m->SkinData();
    const TRect shadow = ShadowSize();
    if (!maximized) return shadow.Top + global.BITop;
    int top = shadow.Top + 4;
    // A maximized title lower than the normal one moves down by the difference: with a shadow top
    // of 10, TitleHeight 30 and MaxHeight 24 the result is 10 + 4 + 6 = 20. A MaxHeight of 0 or
    // one above TitleHeight adds nothing.
    if (global.MaxHeight != 0 && global.MaxHeight != global.TitleHeight) top += std::max(0, global.TitleHeight - global.MaxHeight);
    return top;
}

// Binds each item to the current skin: its section, its border mask and its paint callback. It can
// be run again at any time, as every index is looked up afresh.
void TvSkinProvider::UpdateTitleBar() {
    TvSkinManager* m = manager();
    if (!titleBar_ || !m) return;
    TvnTitleItems* items = titleBar_->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TvnTitleBarItem* item = items->Items(i);
        if (!item->ItemSkinData) item->ItemSkinData = std::make_unique<TvnItemSkinData>();
        TvnItemSkinData& data = *item->ItemSkinData;
        // Cleared before the search, so that an item whose section is not found does not keep an
        // index from an earlier binding.
        data.ItemSectionIndex = -1;
        data.ItemSection.clear();
        data.ItemBorderIndex = -1;
        // The first section that exists wins: the item's own, then one by its style.
        std::vector<String> names;
        // The order of this list is the order of preference. A style without a case here adds no
        // name, so such an item has a section only if it names one itself.
        if (!item->SkinSection().empty()) names.push_back(item->SkinSection());
        switch (item->Style()) {
        case bsButton: names.insert(names.end(), {"TB_BTN", "TOOLBUTTON"}); break;
        case bsMenu: names.push_back("TB_MENUBTN"); break;
        case bsTab: names.insert(names.end(), {"TB_TAB", "TABTOP"}); break;
        default: break;
        }
        for (const String& name : names) {
            const int index = m->GetSkinIndex(name);
            if (index < 0) continue;
            data.ItemSectionIndex = index;
            data.ItemSection = name;
            break;
        }
        if (data.ItemSectionIndex >= 0)
            data.ItemBorderIndex = m->GetMaskIndex(data.ItemSectionIndex, data.ItemSection, "BORDERSMASK");
        // The callback holds a bare pointer to this provider, so it must not be called after the
        // provider is gone.
        item->PaintProc = [this](TvnTitleBarItem* target, TRect r, TBitmap* bitmap, bool flag) {
            PaintTitleItem(target, r, bitmap, flag);
        };
    }
}

// Paints one item into b, with r in b's own coordinates. The steps build on each other: the text
// look is chosen first, the style then paints the background and may change both the look and r,
// and the content is laid out last in what r has become.
void TvSkinProvider::PaintTitleItem(TvnTitleBarItem* item, TRect r, TBitmap* b, bool) {
    TvSkinManager* m = manager();
    if (!item || !item->ItemSkinData || !b || !m || !titleBar_) return;
    const TvnItemSkinData& data = *item->ItemSkinData;
    TBitmap* formImage = skinData_->CacheBitmap;
    const bool intoFormImage = b == formImage;
    // A disabled item is drawn on a copy that is blended back at half strength.
    std::unique_ptr<TBitmap> copy;
    TBitmap* t = b;
    if (!item->Enabled) {
        // The copy has the full size of b, so the same coordinates hold in both and the
        // see-through parts find the same background beneath them.
        copy.reset(CreateBmp32(b->Width(), b->Height()));
        BitBlt(copy->Canvas()->Handle(), 0, 0, b->Width(), b->Height(), b->Canvas()->Handle(), 0, 0, SRCCOPY);
        t = copy.get();
    }
    TvnFontData* fd = item->FontData();
    TFont* font = t->Canvas()->Font();
    font->Assign(fd->UsedFont());
    const TvGeneralData* section = sectionOf(m, data.ItemSectionIndex);
    const int state = item->GetState();
    int s = 0;
    // Text has two looks, normal and hot, so a pressed state shares the hot one: state 2 gives 1
    // with three states in the section, and 0 with a single state.
    if (section) s = std::clamp(state, 0, section->StateCount >= 2 ? 1 : section->StateCount - 1);
    // The text's colours and glow follow the section's state s under the switches.
    TextLook look;
    // Each switch is judged on its own: when off, the item's own colour or glow is used, when on,
    // the section's. With no section the font colour and the glow set so far stay as they are.
    auto takeSection = [&](const TvGeneralData* from, int index, int lookState) {
        look.section = fd->UseSysColor() ? index : -1;
        look.hot = lookState >= 1;
        if (!fd->UseSysColor()) font->SetColor(fd->Font()->Color());
        else if (from) font->SetColor(from->Props[lookState >= 1 ? 1 : 0].FontColor);
        if (!fd->UseSysGlowing()) {
            look.glowSize = fd->GlowSize();
            look.glowColor = fd->GlowColor();
        } else if (from) {
            look.glowSize = lookState >= 1 ? from->HotGlowSize : from->GlowSize;
            look.glowColor = lookState >= 1 ? from->HotGlowColor : from->GlowColor;
        }
    };
    takeSection(section, section ? data.ItemSectionIndex : -1, s);
    if (!fd->UseSysFontName()) font->SetName(fd->Font()->Name());
    if (!fd->UseSysSize()) font->SetHeight(fd->Font()->Height());
    if (!fd->UseSysStyle()) font->SetStyle(fd->Font()->Style());
    font->SetCharset(vn_UseSysCharSet ? DEFAULT_CHARSET : Form->Font()->Charset());
    // A separate picture starts out empty under the item. The form image is not cleared, since it
    // already holds the caption that the item lies on.
    if (!intoFormImage) FillRect32(t, r, 0, 0);

    // The section's background of one state: through a DC over the form image when the look is
    // see-through, else with alpha.
    auto paintSection = [&](const TRect& area, int itemState) {
        if (!section) return;
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires, when a section has no states.
        const int limited = std::clamp(itemState, 0, std::max(section->StateCount - 1, 0));
        const int lookIndex = std::min(limited, 1);
        const bool clear = section->Props[lookIndex].Transparency == 100;
        const TvMaskData* border = m->IsValidImgIndex(data.ItemBorderIndex)
                                       ? &m->SkinImages()[static_cast<std::size_t>(data.ItemBorderIndex)]
                                       : nullptr;
        const bool skipsRest = border && (border->DrawFlags & 4);
        // The DC way needs a fully transparent look and a form image to take the background from.
        // A section with a border mask qualifies only at rest and with flag 4 set; in its hot
        // state the same section goes through PaintItem32.
        if (clear && (!border || limited == 0) && (!border || skipsRest) && formImage) {
            // The background is looked up in form image coordinates. In a picture of its own the
            // item starts near 0, so its place is added: an area at left 0 of an item at 40 reads
            // from 40.
            const TPoint place = intoFormImage ? area.TopLeft() : TPoint{item->ItemRect.Left + area.Left, item->ItemRect.Top + area.Top};
            PaintItem(data.ItemSectionIndex, data.ItemSection, MakeCacheInfo(formImage, place.X, place.Y), true, limited, area,
                      TPoint{0, 0}, t->Canvas()->Handle(), m);
            return;
        }
        PaintItem32(data.ItemSectionIndex, true, limited, area, TPoint{0, 0}, t, m);
    };

    const int bandHeight = titleBar_->ItemsArea.Height() - 2;
    switch (item->Style()) {
    case bsButton:
    case bsInfo:
        paintSection(r, state);
        // An item that names its own section keeps that section's text look even at rest.
        if (item->SkinSection().empty() && state == 0) {
            // At rest the text follows the caption's.
            s = FormActive ? 1 : 0;
            const int title = TitleSkinIndex();
            takeSection(sectionOf(m, title), title, std::min(s, 1));
        }
        break;
    case bsMenu:
        if (section) {
            paintSection(r, state);
        } else {
            // A menu button that is too tall loses height at the bottom, whereas a tab below loses
            // it at the top and so stays on the band's lower edge.
            if (r.Height() > bandHeight) r.Bottom = r.Top + bandHeight;
            TBitmap* picture = titleBar_->MenuBtnImage();
            if (picture && !picture->Empty()) {
                // The picture holds three frames side by side, one for each state: at a width of
                // 90, state 2 is taken from 60 to 90.
                const int frame = picture->Width() / 3;
                const int f = std::clamp(state, 0, 2);
                PaintItemNoAlpha(t, picture, r, TRect{f * frame, 0, (f + 1) * frame, picture->Height()}, TRect{8, 2, 8, 4});
            }
            if (fd->UseSysColor()) {
                font->SetColor(static_cast<TColor>(0xFFFFFF));
                look.section = -1;
            }
            if (fd->UseSysGlowing()) {
                look.glowSize = 2;
                look.glowColor = static_cast<TColor>(0x0E5A8D);
            }
        }
        break;
    case bsTab:
        s = std::min(state, 1);
        if (r.Height() > bandHeight) r.Top = r.Bottom - bandHeight;
        if (section) {
            // A tab that is not down starts two pixels lower and keeps its bottom: 5 to 30 becomes
            // 7 to 30. The down tab therefore stands out above its neighbours.
            if (!item->Down()) r = TRect{r.Left, r.Top + 1 + 1, r.Right, r.Bottom - 1 + 1};
            paintSection(r, state);
            // Here the glow follows the item's state alone. A hot tab whose section has a single
            // state gets the hot glow, though takeSection had chosen the resting one.
            if (fd->UseSysGlowing()) {
                look.glowSize = s >= 1 ? section->HotGlowSize : section->GlowSize;
                look.glowColor = s >= 1 ? section->HotGlowColor : section->GlowColor;
            }
        }
        // From here on r is just the content's width, centred in the tab: a tab 100 wide with
        // content of 60 gives 39 / 2 = 19, so the content runs from 19 to 79.
        r.Left = r.Left + (r.Width() - item->ContentWidth - 1) / 2;
        r.Right = r.Left + item->ContentWidth;
        break;
    case bsSpacing: s = FormActive ? 1 : 0; break;
    }

    // The content: picture, caption and drop-down arrow, from the left margin on.
    int x = item->IntXMargin() + titleBar_->ItemsMargin() + r.Left;
    const String& caption = item->Caption();
    int index = !item->Enabled ? item->DisabledImageIndex()
                : state == 1   ? item->HotImageIndex()
                : state == 2   ? item->PressedImageIndex()
                               : item->ImageIndex();
    // An item without a picture for its present state falls back to the normal one. If that is
    // missing too, or lies beyond the list, the glyph is tried instead.
    if (index < 0) index = item->ImageIndex();
    TCustomImageList* images = titleBar_->Images();
    if (images && index >= 0 && index < images->Count()) {
        images->Draw(t->Canvas(), x, r.Top + (item->Height() - images->Height()) / 2, index);
        if (!caption.empty()) x += images->Width() + item->Spacing();
    } else if (TBitmap* glyph = item->Glyph(); !glyph->Empty()) {
        // The glyph's frames lie side by side, and the first one is drawn whatever the state.
        const int frameWidth = SkinDiv(glyph->Width(), item->NumGlyphs());
        const int y = r.Top + (item->Height() - glyph->Height()) / 2;
        if (glyph->PixelFormat() == pf32bit) {
            CopyBmp32(TRect{x, y, x + frameWidth, y + glyph->Height()}, TRect{0, 0, frameWidth, glyph->Height()}, t, glyph,
                      EmptyCI, false, clNone, 0, false);
        } else {
            // A glyph without an alpha channel takes its top left pixel as the transparent colour.
            // This is set on the item's own bitmap and stays there.
            glyph->SetTransparentColor(glyph->Canvas()->Pixel(0, 0));
            glyph->SetTransparent(true);
            t->Canvas()->Draw(x, y, glyph);
        }
        if (!caption.empty()) x += frameWidth + item->Spacing();
    }
    auto writeText = [&](const String& text, const TRect& area) {
        // The glow goes first so that the text lies on top of it.
        if (look.glowSize > 0) vnDrawGlowForText(t, text, area, kItemTextFlags, 15, look.glowSize, look.glowColor, fd->GlowMask);
        WriteText32(t, text, Form->Enabled(), area, kItemTextFlags, look.section, look.hot, m);
    };
    const int margin = item->IntXMargin() + titleBar_->ItemsMargin();
    if (!caption.empty()) {
        const TSize extent = TextSize(font, caption);
        const int top = r.Top + (item->Height() - extent.cy) / 2;
        // The caption is cut at the right margin but never gets a negative width. From x 20 with a
        // text of 80 and a limit of 85 it ends at 85; with a limit of 15 it ends at 20 and is
        // empty.
        const TRect area{x, top, std::max(x, std::min(x + extent.cx, r.Right - margin)), top + extent.cy};
        writeText(caption, area);
        x = area.Right;
    }
    if ((item->Style() == bsButton || item->Style() == bsMenu) && item->DropdownMenu) {
        x += item->Style() == bsMenu ? 3 : 1;
        // Colour and height are carried over the change of font, so the arrow matches the caption
        // beside it.
        const TColor colour = font->Color();
        const int height = font->Height();
        font->SetName("Marlett");
        font->SetCharset(DEFAULT_CHARSET);
        font->SetHeight(height);
        font->SetColor(colour);
        const TSize extent = TextSize(font, kArrowGlyph);
        const int top = r.Top + (item->Height() - extent.cy) / 2;
        writeText(kArrowGlyph, TRect{x, top, x + extent.cx, top + extent.cy});
    }
    if (copy) SumBmpRect(b, copy.get(), 128, r.TopLeft(), r);
}

// The items over the caption: down tabs last, so that they lie on top of their neighbours.
void TvSkinProvider::paintTitleItems() {
    TBitmap* image = skinData_->CacheBitmap;
    if (!titleBar_ || !image || titleBar_->Items()->Count() == 0) return;
    TvnTitleItems* items = titleBar_->Items();
    bool unbound = false;
    // One item without skin data, such as one added after the last binding, is enough to bind them
    // all again; PaintTitleItem would skip it otherwise.
    for (int i = 0; i < items->Count(); ++i) unbound = unbound || !items->Items(i)->ItemSkinData;
    if (unbound) UpdateTitleBar();
    const int width = CaptionWidth();
    // The first pass paints everything but down tabs, the second just those. Each runs from the
    // last item to the first, so where two overlap in a pass, the one with the lower index lies on
    // top.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = items->Count() - 1; i >= 0; --i) {
            TvnTitleBarItem* item = items->Items(i);
            const bool downTab = item->Style() == bsTab && item->Down();
            if (downTab != (pass == 1) || !item->Visible()) continue;
            // An item must lie strictly inside the caption: one that starts at 0 or reaches the
            // caption's right edge is left out whole, not cut.
            if (item->ItemRect.Left > 0 && item->ItemRect.Right < width) PaintTitleItem(item, item->ItemRect, image, false);
        }
}

// The code is marked as pressed before the item hears of the click. The coordinates are passed on
// as the message carries them, signed, so positions left of or above the origin stay negative.
void TvSkinProvider::titleItemDown(int code, TMessage& message) {
    TvnTitleBarItem* item = itemOf(code);
    if (!item) return;
    SetPressedHT(code);
    item->DoMouseDown(mbLeft, TShiftState{}, GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
}

// The item gets the mouse up only if the press had begun on it, as told by the caller, but the
// button flag is cleared in either case.
void TvSkinProvider::titleItemUp(int code, bool pressed, TMessage& message) {
    if (TvnTitleBarItem* item = itemOf(code); item && pressed)
        item->DoMouseUp(mbLeft, TShiftState{}, GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    CaptionBtnDown = false;
    // Tested after the item's mouse up, because a click can lead to the form being closed; the hot
    // mark needs a form that still has its window.
    if (Form->HandleAllocated() && !InState(Form, csDestroying)) SetHotHT(code, true);
}
