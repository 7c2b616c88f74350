/*
 * Skins an application's menus by putting draw and measure handlers into the events of their
 * items. InitItems walks the components owned by Application and hooks what it finds; menu-line
 * items get handlers with LineItem set, pop-up items without it. To draw a pop-up item,
 * GetMenuInfo looks up the background of its level in MenuInfoArray, PrepareMenuBG paints it if it
 * is missing, and the item is composed over it. Measuring looks in the cache but does not paint.
 * The cached bitmaps live until ClearCache or vSkinMenusFinalization deletes them.
 */
#include "skin/engine/vSkinMenus.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vGraphUtils.h"

// One entry for each menu level painted so far, keyed by the level's first item. The entry owns
// its Bmp; the copies that GetMenuInfo hands out share the pointer and must not delete it.
std::vector<TvnMenuInfo> MenuInfoArray;
bool vnCanHookMenu = false;
// Replaces the screen's menu font in chooseFont while it is not null. Its owner must keep it
// alive, and nothing here deletes it.
TFont* CustomMenuFont = nullptr;
TvSkinProvider* MDISkinProvider = nullptr;

// The platform's system locale reads left to right, so no menu is mirrored and the right-to-left
// placements never apply.

namespace {

// The extra line is a strip along the left side of a pop-up. evaluateExtraLine fills these three
// and PrepareMenuBG reads them right after, so they describe the level evaluated last, not a
// particular menu.
String ExtraLineSection;
String ExtraLineCaption;
std::unique_ptr<TBitmap> ExtraLineGlyph;
// Set while vMeasureItem evaluates the extra line, so that a handler that leads to another
// measurement does not start a second evaluation inside the first.
bool ExtraLineBusy = false;
TvMenuItemType MenuItemType = smNormal;
// Width of the icon column, set by PrepareMenuBG and read by PaintDivider to keep the line clear
// of the column.
int IcoLineWidth = 0;

// The private messages of the manager's main-window hook that draw a pop-up's border later.
constexpr UINT kDrawMenuBorderOfItem = 0xBCB3;
constexpr UINT kDrawMenuBorderOfWindow = 0xBCB4;

// Bitmap sizes here are often differences that can fall below zero: a height of 4 less two borders
// of 3 is -2 and becomes 0.
int safe(int value) { return value < 0 ? 0 : value; }

bool selected(const TOwnerDrawState& state) { return state.Contains(odSelected); }

String shortCutText(TMenuItem* item) { return item->ShortCut() != scNone ? ShortCutToText(item->ShortCut()) : String(); }

String removeAmpersands(String text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// A text measured in a rectangle `width` pixels wide.
TRect measure(TCanvas* canvas, const String& text, int width, UINT flags) {
    // With DT_CALCRECT nothing is drawn: the rectangle is changed to fit the text. With
    // DT_WORDBREAK, width is where lines wrap and the height grows; with DT_SINGLELINE the width
    // itself grows, which is why those callers pass 0.
    TRect r(0, 0, width, 0);
    vnDrawText(canvas->Handle(), text, r, flags);
    return r;
}

bool isMainMenu(TMenu* menu) { return menu && menu->isMainMenu(); }

// The text flag of an alignment: left, right, centre.
UINT alignmentFlag(TAlignment alignment) {
    static const UINT flags[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    return flags[alignment];
}

// The pointer goes into the manager's own image list and is only borrowed. Null covers both a
// missing manager and an index the skin does not have, so callers test just the result.
const TvMaskData* imageOf(TvSkinManager* manager, int index) {
    return manager && manager->IsValidImgIndex(index) ? &manager->SkinImages()[static_cast<std::size_t>(index)] : nullptr;
}

void copyRect(HDC dst, int x, int y, int w, int h, TBitmap* src, int sx, int sy) {
    if (w <= 0 || h <= 0) return;
    BitBlt(dst, x, y, w, h, src->Canvas()->Handle(), sx, sy, SRCCOPY);
}

// Hidden siblings are skipped: with A hidden and B and C shown, B is the first. An item without a
// parent is never first.
bool firstVisible(TMenuItem* item) {
    TMenuItem* parent = item->Parent();
    if (!parent) return false;
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Items(i)->Visible()) return parent->Items(i) == item;
    return false;
}

bool lastVisible(TMenuItem* item) {
    TMenuItem* parent = item->Parent();
    if (!parent) return false;
    for (int i = parent->Count() - 1; i >= 0; --i)
        if (parent->Items(i)->Visible()) return parent->Items(i) == item;
    return false;
}

// Keeps the canvas locked for the whole drawing, and unlocks it once whatever path is taken.
class CanvasLock {
public:
    explicit CanvasLock(TCanvas* canvas) : canvas_(canvas) { canvas_->Lock(); }
    ~CanvasLock() { canvas_->Unlock(); }
    CanvasLock(const CanvasLock&) = delete;
    CanvasLock& operator=(const CanvasLock&) = delete;

private:
    TCanvas* canvas_;
};

} // namespace

// ---- TvnMenuSupport ------------------------------------------------------------------------------

TvnMenuSupport::TvnMenuSupport() : extraLineFont_(new TFont) {}

TvnMenuSupport::~TvnMenuSupport() { delete extraLineFont_; }

// ---- Handlers -------------------------------------------------------------------------------------

void TvnMenuDrawHandler::operator()(TObject* sender, TCanvas* canvas, TRect r, TOwnerDrawState state) const {
    if (LineItem) Owner->vAdvancedDrawLineItem(sender, canvas, r, state);
    else Owner->vAdvancedDrawItem(sender, canvas, r, state);
}

void TvnMenuMeasureHandler::operator()(TObject* sender, TCanvas* canvas, int& width, int& height) const {
    if (LineItem) Owner->vMeasureLineItem(sender, canvas, width, height);
    else Owner->vMeasureItem(sender, canvas, width, height);
}

// ---- TvSkinableMenus: life and hooking -----------------------------------------------------------

TvSkinableMenus::TvSkinableMenus(TvSkinManager* owner) : captionFont_(new TFont), owner_(owner) {}

TvSkinableMenus::~TvSkinableMenus() {
    owner_ = nullptr;
    delete captionFont_;
}

bool TvSkinableMenus::skinnedPopups() const { return owner_ && owner_->SkinnedPopups(); }

bool TvSkinableMenus::designing() const { return owner_ && owner_->ComponentState().Contains(csDesigning); }

// target returns null unless the event holds a TvnMenuDrawHandler, so a handler of the application
// is not taken for ours. Owner and LineItem are compared too, which keeps apart the handlers of
// another TvSkinableMenus and those of the menu line.
bool TvSkinableMenus::holdsDrawHandler(const TAdvancedMenuDrawItemEvent& event, bool lineItem) const {
    const auto* handler = event.target<TvnMenuDrawHandler>();
    return handler && handler->Owner == this && handler->LineItem == lineItem;
}

bool TvSkinableMenus::holdsMeasureHandler(const TMenuMeasureItemEvent& event, bool lineItem) const {
    const auto* handler = event.target<TvnMenuMeasureHandler>();
    return handler && handler->Owner == this && handler->LineItem == lineItem;
}

void TvSkinableMenus::SetActive(bool value) {
    if (value == active_) return;
    active_ = value;
    InitItems(value);
}

void TvSkinableMenus::UpdateMenus() {
    if (owner_ && owner_->SkinData()) SetActive(owner_->SkinData()->SkinActive);
}

// active_ is recorded before the early return, so the state is kept even at design time or without
// an Application, where no item is touched.
void TvSkinableMenus::InitItems(bool value) {
    active_ = value;
    if (designing() || !Application) return;
    for (int i = 0; i < Application->ComponentCount(); ++i) initComponent(Application->Components(i), value);
}

// Recurses through owned components, so that menus owned by forms are found below Application. A
// false value makes popups false too, and the same walk then takes the handlers out.
void TvSkinableMenus::initComponent(TComponent* component, bool value) {
    const bool popups = value && skinnedPopups();
    if (auto* mainMenu = dynamic_cast<TMainMenu*>(component)) {
        InitMenuLine(mainMenu, value);
        // HookItem acts on the children of the item it gets, so each call covers one drop-down;
        // the menu-line items themselves were dealt with by InitMenuLine.
        for (int i = 0; i < mainMenu->Items()->Count(); ++i) HookItem(mainMenu->Items()->Items(i), popups);
    } else if (auto* popup = dynamic_cast<TPopupMenu*>(component)) {
        HookPopupMenu(popup, popups);
    } else if (auto* item = dynamic_cast<TMenuItem*>(component)) {
        if (!isMainMenu(item->GetParentMenu())) HookItem(item, popups);
    }
    for (int i = 0; i < component->ComponentCount(); ++i) initComponent(component->Components(i), value);
}

// The application's own handlers stay: ours go only into empty events and leave only when they
// are ours.
void TvSkinableMenus::hookPopupItem(TMenuItem* item, bool value) {
    if (value) {
        if (!item->OnAdvancedDrawItem) item->OnAdvancedDrawItem = TvnMenuDrawHandler{this, false};
        if (!item->OnMeasureItem) item->OnMeasureItem = TvnMenuMeasureHandler{this, false};
    } else {
        if (holdsDrawHandler(item->OnAdvancedDrawItem, false)) item->OnAdvancedDrawItem = nullptr;
        if (holdsMeasureHandler(item->OnMeasureItem, false)) item->OnMeasureItem = nullptr;
    }
}

// Hooks the whole tree below item but not item itself, which for a pop-up menu is the root that is
// not shown.
void TvSkinableMenus::hookTree(TMenuItem* item, bool value) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        hookPopupItem(child, value);
        hookTree(child, value);
    }
}

void TvSkinableMenus::HookItem(TMenuItem* item, bool value) {
    if (!item) return;
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        // A menu-line item must not get the pop-up handlers. Unhooking needs no such test, since
        // hookPopupItem removes only handlers whose LineItem is false.
        if (!(value && IsTopLine(child))) hookPopupItem(child, value);
        HookItem(child, value);
    }
}

void TvSkinableMenus::HookPopupMenu(TPopupMenu* menu, bool value) {
    if (!menu) return;
    menu->SetOwnerDraw(value && skinnedPopups());
    // Only maNone is added to or taken from the set; the menu's other animation flags stay as they
    // were.
    TMenuAnimation animation = menu->MenuAnimation();
    if (value) animation += maNone;
    else animation -= maNone;
    menu->SetMenuAnimation(animation);
    hookTree(menu->Items(), value);
}

// Hooks one item without its children. A menu-line item has its events replaced outright, while a
// pop-up item goes through hookPopupItem and keeps handlers it already has.
void TvSkinableMenus::InitItem(TMenuItem* item, bool value) {
    if (!item) return;
    if (value) {
        if (IsTopLine(item)) {
            item->OnAdvancedDrawItem = TvnMenuDrawHandler{this, true};
            item->OnMeasureItem = TvnMenuMeasureHandler{this, true};
        } else if (skinnedPopups()) {
            hookPopupItem(item, true);
        }
    } else {
        hookPopupItem(item, false);
    }
}

void TvSkinableMenus::InitMenuLine(TMainMenu* menu, bool value) {
    if (!menu) return;
    TMenuItem* root = menu->Items();
    for (int i = 0; i < root->Count(); ++i) {
        TMenuItem* item = root->Items(i);
        if (value) {
            if (!owner_ || !owner_->Active()) continue;
            // Leaving here also skips SetOwnerDraw below, so with unskinned pop-ups the main menu
            // stays as it is.
            if (!owner_->SkinnedPopups()) return;
            item->OnAdvancedDrawItem = TvnMenuDrawHandler{this, true};
            item->OnMeasureItem = TvnMenuMeasureHandler{this, true};
        } else {
            if (holdsDrawHandler(item->OnAdvancedDrawItem, true)) item->OnAdvancedDrawItem = nullptr;
            if (holdsMeasureHandler(item->OnMeasureItem, true)) item->OnMeasureItem = nullptr;
        }
    }
    if (!menu->ComponentState().Contains(csDestroying) && root->Count() > 0) menu->SetOwnerDraw(value);
}

// ---- Small tests -----------------------------------------------------------------------------------

TSize TvSkinableMenus::GlyphSize(TMenuItem* item, bool bitmapOnly) const {
    // The first source found wins: the item's bitmap, the parent's SubMenuImages, the menu's
    // Images, then 16 by 16. ImageIndex is not looked at, so an item without a picture reserves
    // the same room as neighbours that take theirs from the list, and their captions start at one
    // x.
    if (item->HasBitmap()) return TSize(item->Bitmap()->Width(), item->Bitmap()->Height());
    if (bitmapOnly) return TSize(0, 0);
    if (item->Parent() && item->Parent()->SubMenuImages())
        return TSize(item->Parent()->SubMenuImages()->Width(), item->Parent()->SubMenuImages()->Height());
    if (TMenu* menu = item->GetParentMenu(); menu && menu->Images())
        return TSize(menu->Images()->Width(), menu->Images()->Height());
    return TSize(16, 16);
}

// Tells whether the item lies beyond the first column. A break on any sibling up to and including
// the item counts: with A, B (break) and C, A gives false, B and C give true. The extra line
// stands beside the first column, so vMeasureItem and drawPopupItem count its width just where
// this is false.
bool TvSkinableMenus::Breaked(TMenuItem* item) {
    TMenuItem* parent = item->Parent();
    if (!parent) return item->Break() != mbNone;
    for (int i = 0; i < parent->Count(); ++i) {
        if (parent->Items(i)->Break() != mbNone) return true;
        if (parent->Items(i) == item) break;
    }
    return false;
}

// Matches a caption such as "-Tools-". A lone "-" passes as well, being its own first and last
// character, so callers test for a divider first.
bool TvSkinableMenus::IsDivText(TMenuItem* item) {
    const String caption = item->Caption();
    return !caption.empty() && caption.front() == '-' && caption.back() == '-';
}

bool TvSkinableMenus::IsTopLine(TMenuItem* item) {
    TMenu* menu = item->GetParentMenu();
    return isMainMenu(menu) && item->Parent() == menu->Items();
}

bool TvSkinableMenus::IsPopupItem(TMenuItem* item) { return dynamic_cast<TPopupMenu*>(item->GetParentMenu()) != nullptr; }

// The first item, shown or hidden, stands for the whole level: it is the key of the background
// cache.
TMenuItem* TvSkinableMenus::GetFirstItem(TMenuItem* item) {
    return item->Parent() && item->Parent()->Count() > 0 ? item->Parent()->Items(0) : nullptr;
}

TRect TvSkinableMenus::ItemRect(TMenuItem* item, TRect r) const {
    r.Left += CursorMarginH();
    r.Right -= CursorMarginH();
    if (TMenuItem* parent = item->Parent(); parent && parent->Count() > 0) {
        if (parent->Items(0) == item) r.Top += CursorMarginV();
        if (parent->Items(parent->Count() - 1) == item) r.Bottom -= CursorMarginV();
    }
    return r;
}

// The skinned MDI parent's active child is maximized and shows its system menu.
bool TvSkinableMenus::ChildIconPresent() {
    TCustomForm* form = MDISkinProvider ? MDISkinProvider->Form : nullptr;
    if (!form || form->FormStyle() != fsMDIForm) return false;
    TCustomForm* child = form->ActiveMDIChild();
    return child && child->WindowState() == wsMaximized && child->BorderIcons().Contains(biSystemMenu);
}

// ---- Measuring --------------------------------------------------------------------------------------

void TvSkinableMenus::chooseFont(TFont* font, TMenuItem* item, bool withCharset, bool bold) const {
    if (CustomMenuFont) font->Assign(CustomMenuFont);
    else if (Screen && Screen->MenuFont()) font->Assign(Screen->MenuFont());
    if (withCharset)
        if (TCustomForm* form = GetOwnerForm(item->GetParentMenu())) font->SetCharset(form->Font()->Charset());
    // Bold is set or cleared explicitly, so a menu font that is bold itself does not make ordinary
    // items bold.
    TFontStyles style = font->Style();
    if (bold) style += fsBold;
    else style -= fsBold;
    font->SetStyle(style);
}

void TvSkinableMenus::evaluateExtraLine(TMenuItem* firstItem, bool& visible) {
    // A level that starts with the item of this name has no extra line, and the stored section,
    // caption and glyph are left alone.
    if (firstItem && firstItem->Name() == "SkinSelectItem") {
        visible = false;
        return;
    }
    ExtraLineSection = "EXTRALINE";
    ExtraLineGlyph.reset();
    ExtraLineCaption = "Use OnGetExtraLineData event";
    // Without a handler the level counts as having an extra line with the default caption;
    // ExtraWidth still gives 0 unless the manager's MenuSupport has UseExtraLine set.
    visible = true;
    if (owner_ && owner_->OnGetMenuExtraLineData) {
        TBitmap* glyph = nullptr;
        owner_->OnGetMenuExtraLineData(firstItem, ExtraLineSection, ExtraLineCaption, glyph, visible);
        // The handler gives its bitmap away: ExtraLineGlyph owns and deletes it from here on.
        ExtraLineGlyph.reset(glyph);
    }
    ExtraLineCaption = removeAmpersands(ExtraLineCaption);
    if (!visible) ExtraLineGlyph.reset();
}

void TvSkinableMenus::vMeasureItem(TObject* sender, TCanvas* canvas, int& width, int& height) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || item->ComponentState().Contains(csDestroying)) return;
    vnCanHookMenu = true;
    TvnMenuInfo info;
    // Width 0 makes this a lookup only. A null FirstItem afterwards means the level is not in the
    // cache yet, and the extra line has to be evaluated here.
    GetMenuInfo(item, 0, info, nullptr, 0);
    MenuItemType = item->Caption() == "-" ? smDivider : IsDivText(item) ? smCaption : smNormal;
    if (!info.FirstItem) {
        info.FirstItem = GetFirstItem(item);
        info.HaveExtraLine = false;
        if (!ExtraLineBusy && !designing()) {
            ExtraLineBusy = true;
            evaluateExtraLine(info.FirstItem, info.HaveExtraLine);
            ExtraLineBusy = false;
        }
    }
    chooseFont(canvas->Font(), item, true, item->Default());
    String text;
    if (MenuItemType == smCaption) text = "-" + item->Caption() + "-";
    else if (MenuItemType == smNormal) text = item->Caption() + shortCutText(item);
    // Ordinary text wraps at 800 pixels. A section caption gets 1 pixel, so it breaks at its
    // spaces and asks only for the width of its longest word, which keeps a long caption from
    // widening the menu.
    const int area = MenuItemType == smNormal ? 800 : 1;
    if (owner_ && owner_->OnGetPopupItemData) {
        TvnMenuItemData data{canvas->Font()};
        owner_->OnGetPopupItemData(item, TOwnerDrawState(), data);
        // The handler may have changed the font. Measuring goes through the device context, so the
        // new font is selected into it by hand.
        SelectObject(canvas->Handle(), canvas->Font()->Handle());
    }
    const TRect r = measure(canvas, text, area, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
    // A 16-pixel glyph, 100 pixels of text, a Margin of 2 and a Spacing of 8 give 32 + 100 + 6 + 8
    // = 146 before the extra line.
    width = 2 * GlyphSize(item, false).cx + r.Width() + 3 * Margin + Spacing;
    if (info.HaveExtraLine && !Breaked(item)) width += ExtraWidth(info);
    height = GetItemHeight(canvas, item);
}

// Measures in the font the canvas holds at the time, so vMeasureItem chooses it first. For an
// ordinary item the taller of text and glyph counts: 15 and 16 with a Margin of 2 give 16 + 4 + 2
// = 22.
int TvSkinableMenus::GetItemHeight(TCanvas* canvas, TMenuItem* item) {
    if (item->Caption() == "-") return 2;
    const bool caption = IsDivText(item);
    const String text = caption ? item->Caption() : item->Caption() + shortCutText(item);
    const int textHeight = measure(canvas, text, 800, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP).Height();
    if (caption) return textHeight + 2 * Margin + 2;
    return std::max(textHeight, static_cast<int>(GlyphSize(item, false).cy)) + 2 * Margin + 2;
}

// The height of the tallest column. A break starts the sum again: heights 20, 20 and then 20 with
// a break give columns of 40 and 20, so the result is 40.
int TvSkinableMenus::ParentHeight(TCanvas* canvas, TMenuItem* item) {
    TMenuItem* parent = item->Parent();
    if (!parent) return 0;
    int result = 0, column = 0;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* child = parent->Items(i);
        if (!child->Visible()) continue;
        const int h = GetItemHeight(canvas, child);
        column = child->Break() != mbNone ? h : column + h;
        result = std::max(result, column);
    }
    return result;
}

// Adds 12 to the widest item of each column and 4 between columns: columns of 100 and 80 give 112
// + 4 + 92 = 208. It measures through vMeasureItem, so it leaves MenuItemType and the canvas font
// as the last visible child set them.
int TvSkinableMenus::ParentWidth(TCanvas* canvas, TMenuItem* item) {
    TMenuItem* parent = item->Parent();
    if (!parent) return 0;
    int total = 0, column = 0;
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* child = parent->Items(i);
        if (!child->Visible()) continue;
        if (child->Break() != mbNone) {
            total += column + 4;
            column = 0;
        }
        int w = 0, h = 0;
        vMeasureItem(child, canvas, w, h);
        column = std::max(column, w + 12);
    }
    return total + column;
}

// Takes the kind of item from MenuItemType, so it must follow a vMeasureItem for the same item. It
// measures in one line where vMeasureItem wraps, so a long caption can come out wider.
int TvSkinableMenus::GetItemWidth(TCanvas* canvas, TMenuItem* item, const TvnMenuInfo& info) {
    chooseFont(canvas->Font(), item, true, item->Default());
    int width;
    if (MenuItemType == smNormal) {
        width = measure(canvas, item->Caption() + shortCutText(item), 0,
                        DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE).Width();
    } else {
        const String text = MenuItemType == smCaption ? "-" + item->Caption() + "-" : String("--");
        width = measure(canvas, text, 0, DT_CALCRECT | DT_NOCLIP | DT_EXPANDTABS | DT_SINGLELINE).Width();
    }
    width += 2 * GlyphSize(item, false).cx + 3 * Margin + Spacing;
    if (info.HaveExtraLine) width += ExtraWidth(info);
    return width;
}

int TvSkinableMenus::ExtraWidth(const TvnMenuInfo& info) const {
    TvnMenuSupport* support = owner_ ? owner_->MenuSupport() : nullptr;
    return support && support->UseExtraLine && info.HaveExtraLine ? support->ExtraLineWidth : 0;
}

// Looks the mask up once: a negative SkinBorderWidth means not known yet. No mask gives 0, a mask
// with a BorderSize below 1 gives 3. The value stays until something makes it negative again, as a
// change of skin requires.
int TvSkinableMenus::GetSkinBorderWidth() {
    if (SkinBorderWidth >= 0) return SkinBorderWidth;
    const TvMaskData* border = owner_ ? imageOf(owner_, owner_->GetMaskIndex("MAINMENU", "BORDERSMASK")) : nullptr;
    SkinBorderWidth = !border ? 0 : border->BorderSize < 1 ? 3 : border->BorderSize;
    return SkinBorderWidth;
}

void TvSkinableMenus::vMeasureLineItem(TObject* sender, TCanvas* canvas, int& width, int& height) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    height = GetSystemMetrics(SM_CYMENU) - 1;
    chooseFont(canvas->Font(), item, false, false);
    // Ampersands mark access keys and take no room on screen, so they are dropped before
    // measuring.
    width = canvas->TextWidth(removeAmpersands(item->Caption()));
    TMenu* menu = item->GetParentMenu();
    if (menu && menu->Images() && item->ImageIndex() >= 0) width += menu->Images()->Width() + 6;
    else if (item->HasBitmap()) width += item->Bitmap()->Width() + 6;
}

// ---- Background cache ---------------------------------------------------------------------------------

void TvSkinableMenus::GetMenuInfo(TMenuItem* item, int width, TvnMenuInfo& info, HWND window, int height) {
    info.FirstItem = nullptr;
    info.Bmp = nullptr;
    if (item) {
        TMenuItem* first = GetFirstItem(item);
        // The first pass looks, PrepareMenuBG then adds the entry, and the second pass finds it. A
        // second miss ends the search, which happens when PrepareMenuBG has returned without
        // painting.
        for (int pass = 0; pass < 2; ++pass) {
            for (const TvnMenuInfo& entry : MenuInfoArray)
                if (entry.FirstItem == first) {
                    info = entry;
                    return;
                }
            if (width == 0 || pass == 1) return;
            PrepareMenuBG(first, width, window, height);
        }
        return;
    }
    if (!window) return;
    for (const TvnMenuInfo& entry : MenuInfoArray)
        if (entry.Wnd == window) {
            info = entry;
            return;
        }
}

void TvSkinableMenus::PrepareMenuBG(TMenuItem* firstItem, int width, HWND window, int height) {
    TvSkinManager* manager = owner_;
    if (!manager || !firstItem) return;
    TvnMenuInfo info;
    info.FirstItem = firstItem;
    info.Wnd = window;
    if (!designing()) evaluateExtraLine(firstItem, info.HaveExtraLine);
    // The cache takes the picture only once it is complete; a draw that throws frees it.
    std::unique_ptr<TBitmap> picture(CreateBmp32(safe(width), safe(height)));
    TBitmap* bitmap = picture.get();
    // Declared after picture, so it is undone first: the canvas is unlocked before an exception
    // frees the bitmap.
    CanvasLock lock(bitmap->Canvas());
    IcoLineWidth = Margin + GlyphSize(firstItem, false).cx + Spacing;
    const TRect whole(0, 0, bitmap->Width(), bitmap->Height());

    const int mainMenu = manager->GetSkinIndex("MAINMENU");
    if (manager->IsValidSkinIndex(mainMenu))
        PaintItemBG(mainMenu, "MAINMENU", EmptyCI, 0, whole, TPoint(0, 0), bitmap, manager, -1, -1, 0xFF00FF);

    const int skinBorder = GetSkinBorderWidth();
    const int extra = ExtraWidth(info);
    HWND menuWindow = window;
    const bool rightAligned = menuWindow && (GetWindowLongPtr(menuWindow, GWL_EXSTYLE) & WS_EX_RIGHT) != 0;
    TvnMenuSupport* support = manager->MenuSupport();
    if (!rightAligned && support) {
        const int icoLine = manager->GetSkinIndex(support->IcoLineSkin);
        if (!support->IcoLineSkin.empty() && manager->IsValidSkinIndex(icoLine)) {
            // The column lies inside the skin border and right of the extra line. At height 200
            // and a border of 3 it is 194 high and starts at y 3.
            std::unique_ptr<TBitmap> column(CreateBmp32(IcoLineWidth, safe(height - 2 * skinBorder)));
            PaintItem(icoLine, support->IcoLineSkin, MakeCacheInfo(bitmap), true, 0,
                      TRect(0, 0, column->Width(), column->Height()), TPoint(extra + skinBorder, skinBorder),
                      column.get(), manager);
            copyRect(bitmap->Canvas()->Handle(), extra + skinBorder, skinBorder, column->Width(), column->Height(),
                     column.get(), 0, 0);
        }
    }

    const TvMaskData* border = imageOf(manager, manager->GetMaskIndex("MAINMENU", "BORDERSMASK"));
    if (border) DrawSkinRect(bitmap, whole, false, EmptyCI, *border, 0, false);

    if (support && support->UseExtraLine && info.HaveExtraLine) {
        const int lineSection = manager->GetSkinIndex(ExtraLineSection);
        if (manager->IsValidSkinIndex(lineSection)) {
            std::unique_ptr<TBitmap> line(CreateBmp32(support->ExtraLineWidth, safe(height - 2 * skinBorder)));
            PaintItem(lineSection, ExtraLineSection, MakeCacheInfo(bitmap, skinBorder, skinBorder), true, 0,
                      TRect(0, 0, line->Width(), line->Height()), TPoint(0, 0), line.get(), manager);
            // Distance of the caption's start from the bottom. A glyph 32 high sits 12 above the
            // bottom and moves the caption up to 12 + 32 + 8 = 52.
            int textBottom = 12;
            if (ExtraLineGlyph && !ExtraLineGlyph->Empty()) {
                line->Canvas()->Draw((line->Width() - ExtraLineGlyph->Width()) / 2,
                                     line->Height() - 12 - ExtraLineGlyph->Height(), ExtraLineGlyph.get());
                textBottom += ExtraLineGlyph->Height() + 8;
            }
            if (!ExtraLineCaption.empty()) {
                TFont* source = support->ExtraLineFont();
                LOGFONT lf{};
                lf.lfHeight = source->Height();
                // Tenths of a degree, counted anticlockwise: -270 degrees is the same as 90, so
                // the caption runs upwards from its starting point.
                lf.lfEscapement = lf.lfOrientation = -2700;
                lf.lfWeight = source->Style().Contains(fsBold) ? 700 : 400;
                lf.lfItalic = source->Style().Contains(fsItalic);
                lf.lfUnderline = source->Style().Contains(fsUnderline);
                lf.lfStrikeOut = source->Style().Contains(fsStrikeOut);
                lf.lfCharSet = static_cast<BYTE>(source->Charset());
                std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", source->Name().c_str());
                HDC dc = line->Canvas()->Handle();
                HFONT font = CreateFontIndirect(&lf);
                HGDIOBJ old = SelectObject(dc, font);
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, ColorToRGB(manager->SkinSections()[static_cast<std::size_t>(lineSection)].FontColor));
                TEXTMETRIC metrics;
                GetTextMetrics(dc, &metrics);
                // The text is turned, so its height lies across the strip and tmHeight centres it;
                // y is where the first letter starts.
                TextOut(dc, (line->Width() - metrics.tmHeight) / 2, line->Height() - textBottom, ExtraLineCaption.c_str(),
                        static_cast<int>(ExtraLineCaption.size()));
                // The old font goes back first, because a GDI object must not be deleted while it
                // is selected.
                SelectObject(dc, old);
                DeleteObject(font);
            }
            copyRect(bitmap->Canvas()->Handle(), skinBorder, skinBorder, line->Width(), line->Height(), line.get(), 0, 0);
        }
    }
    ExtraLineGlyph.reset();

    // DrawWndBorder cuts these rectangles out of the window's shape, so they have to be complete
    // before it is called.
    ClipRects.clear();
    if (border) {
        AddRgn(ClipRects, bitmap->Width(), *border, 0, false);
        AddRgn(ClipRects, bitmap->Width(), *border, bitmap->Height() - border->BottomBorder, true);
    }
    if (window) DrawWndBorder(window, bitmap);
    info.Bmp = bitmap;
    // The entry is stored before picture lets go: if push_back throws, picture still owns the
    // bitmap and frees it.
    MenuInfoArray.push_back(info);
    picture.release();
}

void TvSkinableMenus::DrawWndBorder(HWND window, TBitmap* bitmap) {
    // borderDrawing_ turns away a nested call while the region is being set and the border drawn.
    if (borderDrawing_ || !IsNT || !bitmap || !window) return;
    if (SendMessage(window, SM_SKINCMD, SkinCommand(SCMD_SETSUSPENDED, 0), 0) != 0) return;
    SendMessage(window, SM_SKINCMD, SkinCommand(SCMD_MENUBORDER), 0);
    borderDrawing_ = true;
    // Starts as the full rectangle of the picture; taking the clip rectangles away leaves the
    // outline of the skinned window.
    HRGN region = CreateRectRgn(0, 0, bitmap->Width(), bitmap->Height());
    auto cut = [&](const TRect& r) {
        HRGN piece = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
        CombineRgn(region, region, piece, RGN_DIFF);
        DeleteObject(piece);
    };
    if (ClipRects.empty()) cut(TRect(0, 0, 1, 1));
    for (const TRect& r : ClipRects) cut(r);
    // After a successful call the system owns region, so unlike the pieces it is not deleted here.
    SetWindowRgn(window, region, TRUE);
    // The window DC includes the frame, where the border is drawn; a client DC would clip it off.
    HDC dc = GetWindowDC(window);
    BitBltBorder(dc, 0, 0, bitmap->Width(), bitmap->Height(), bitmap->Canvas()->Handle(), 0, 0, 3);
    ReleaseDC(window, dc);
    borderDrawing_ = false;
}

// Leaves each Bmp pointer obtained from GetMenuInfo dangling, so it must not run while an item is
// being drawn. The next draw paints its level again.
void TvSkinableMenus::ClearCache() {
    for (TvnMenuInfo& entry : MenuInfoArray) delete entry.Bmp;
    MenuInfoArray.clear();
}

void vSkinMenusFinalization() {
    for (TvnMenuInfo& entry : MenuInfoArray) delete entry.Bmp;
    MenuInfoArray.clear();
    ExtraLineCaption.clear();
    ExtraLineSection.clear();
    ExtraLineGlyph.reset();
}

// ---- Drawing of pop-up items ------------------------------------------------------------------------

namespace {

// The pop-up window's area at the origin.
TRect windowArea(HWND window) {
    RECT w;
    GetWindowRect(window, &w);
    return TRect(0, 0, w.Width(), w.Height());
}

// The pop-up window's border beside the item, copied from the level's background; an item drawn
// before its window exists leaves the border to the manager's main-window hook, asked once.
void paintBorderBeside(TvSkinableMenus& menus, TMenuItem* item, HWND window, TBitmap* background, const TRect& r,
                       int extra) {
    if (IsNT && window && background) {
        HDC dc = GetWindowDC(window);
        const int bw = menus.BorderWidth;
        // The first shown item paints the top edge and the whole left side, the last one the
        // bottom edge, and each item the right edge beside its own rows, so together they cover
        // the frame.
        if (firstVisible(item)) {
            copyRect(dc, 0, 0, background->Width(), bw, background, 0, 0);
            copyRect(dc, 0, 0, extra + std::max(bw, menus.GetSkinBorderWidth()), background->Height(), background, 0, 0);
        }
        if (lastVisible(item))
            copyRect(dc, 0, background->Height() - bw, background->Width(), bw, background, 0,
                     background->Height() - bw);
        // The window DC starts at the frame and r at the client area, hence bw + r.Top: rows 20 to
        // 40 with a border of 3 are copied at 23 to 43.
        copyRect(dc, background->Width() - bw, bw + r.Top, bw, r.Height(), background, background->Width() - bw,
                 bw + r.Top);
        ReleaseDC(window, dc);
    } else if (!window && Application) {
        MSG waiting;
        const HWND app = Application->Handle();
        // PM_NOREMOVE leaves a waiting request in the queue, so ten items drawn before it is
        // handled post one message and not ten.
        if (!PeekMessage(&waiting, app, kDrawMenuBorderOfItem, kDrawMenuBorderOfWindow, PM_NOREMOVE))
            PostMessage(app, kDrawMenuBorderOfItem, 0, reinterpret_cast<LPARAM>(item));
    }
}

// The background that no item covers: below the last item of a column and left of a column break.
// The background lies 3 pixels up and left of the canvas: its border is the window's.
void paintUncoveredBackground(HDC dc, TMenuItem* item, const TRect& r, TBitmap* background) {
    // The 3 pixels of border above and below are taken off: a background 200 high covers 194 rows
    // of canvas.
    const int bgBottom = background->Height() - 6;
    TMenuItem* parent = item->Parent();
    const int index = parent ? parent->IndexOf(item) : -1;
    const bool last = parent && index == parent->Count() - 1;
    const bool nextBreaks = parent && !last && parent->Items(index + 1)->Break() != mbNone;
    if (nextBreaks || (last && r.Bottom < bgBottom))
        copyRect(dc, r.Left, r.Bottom, r.Width(), bgBottom - r.Bottom, background, r.Left + 3, r.Bottom + 3);
    // Fills the 4-pixel gap before a new column, the same 4 that ParentWidth adds. The source
    // starts at r.Left - 1 because -4 + 3 = -1.
    if (item->Break() != mbNone) copyRect(dc, r.Left - 4, r.Top, 4, bgBottom, background, r.Left - 1, r.Top + 3);
}

// The symbol-font character of a system-menu command (minimise, maximise, close, restore); empty
// for any other item.
String systemMenuSymbol(TMenuItem* item) {
    TMenu* menu = item->GetParentMenu();
    if (!menu || menu->Name().rfind("vnSysMenu", 0) != 0) return String();
    switch (item->Tag()) {
    case 0xF020: return "0";
    case 0xF030: return "1";
    case 0xF060: return "r";
    case 0xF120: return "2";
    default: return String();
    }
}

// The check mark of a checked item without a picture, the item's image or bitmap in a pressed frame
// while checked, or the symbol of a system-menu command.
void paintItemGlyph(TBitmap* image, TMenuItem* item, const TRect& r, TOwnerDrawState state, TvSkinManager* manager,
                    int margin, int menuItem, bool hot) {
    const bool enabled = item->Enabled();
    TCustomImageList* images = item->GetImageList();
    const bool hasImage = images && item->ImageIndex() >= 0;
    if (state.Contains(odChecked) && !item->HasBitmap() && !hasImage) {
        const int global = manager->GetSkinIndex("GLOBALINFO");
        int check = manager->GetMaskIndex(global, "GLOBALINFO", item->RadioItem() ? "RADIOCHECKED" : "CHECK");
        // A skin without CHECK falls back on BOXCHECKED; a radio item has no second choice and
        // stays unmarked.
        if (!manager->IsValidImgIndex(check) && !item->RadioItem())
            check = manager->GetMaskIndex(global, "GLOBALINFO", "BOXCHECKED");
        if (const TvMaskData* md = imageOf(manager, check)) {
            const TPoint at(2 + margin, (r.Height() - HeightOfImage(*md)) / 2);
            DrawSkinGlyph(image, at, enabled && selected(state) ? 1 : 0, 1, *md, MakeCacheInfo(image));
        }
    }
    // Draws only for a checked item, and one pixel wider on each side than the picture. It must
    // run before the picture, which it would otherwise cover.
    auto pressedFrame = [&](const TRect& glyphRect) {
        const int pressed = manager->GetSkinIndex("SPEEDBUTTON_SMALL");
        if (state.Contains(odChecked) && manager->IsValidSkinIndex(pressed))
            PaintItem(pressed, "SPEEDBUTTON_SMALL", MakeCacheInfo(image), true, 2,
                      TRect(glyphRect.Left - 1, glyphRect.Top - 1, glyphRect.Right + 1, glyphRect.Bottom + 1),
                      TPoint(0, 0), image, manager);
    };
    if (item->HasBitmap()) {
        TBitmap* bitmap = item->Bitmap();
        const int top = (image->Height() - bitmap->Height()) / 2;
        // Keeps a small margin equal on both sides: in an image 22 high a 16-pixel bitmap gets top
        // and left 3, a 20-pixel one gets 1 for both, and a 10-pixel one gets top 6 but left 3.
        const int left = std::min(top, 3);
        pressedFrame(TRect(left, top, left + bitmap->Width(), top + bitmap->Height()));
        if (bitmap->PixelFormat() == pf32bit)
            CopyByMask(TRect(left, top, left + bitmap->Width(), top + bitmap->Height()),
                       TRect(0, 0, bitmap->Width(), bitmap->Height()), image, bitmap, EmptyCI, false);
        else
            image->Canvas()->Draw(left, top, bitmap);
        return;
    }
    if (hasImage) {
        const int top = (image->Height() - images->Height()) / 2;
        const int left = std::min(top, 3);
        pressedFrame(TRect(left, top, left + images->Width(), top + images->Height()));
        images->Draw(image->Canvas(), left, top, item->ImageIndex(), true);
        return;
    }
    const String symbol = systemMenuSymbol(item);
    if (symbol.empty()) return;
    TCanvas* c = image->Canvas();
    c->Font()->SetName("Webdings");
    c->Font()->SetSize(10);
    c->Font()->SetStyle(TFontStyles());
    const int th = c->TextHeight(symbol);
    TRect cr(4, (image->Height() - th) / 2, th + 14, (image->Height() - th) / 2 + th);
    vnWriteTextEx(c, symbol, true, cr, DT_LEFT, menuItem, hot, manager);
}

// The caption from `textLeft` on, the shortcut and the text after a tab, in the font already chosen
// for the item. They are written in the MENUITEM section, or in the font's own colour once the
// application's OnGetPopupItemData has changed it.
void paintItemTexts(TvSkinableMenus& menus, TBitmap* image, TMenuItem* item, const TRect& r, TOwnerDrawState state,
                    const TvnMenuInfo& info, int textLeft, int menuItem, bool hot) {
    TvSkinManager* manager = menus.Owner();
    TCanvas* c = image->Canvas();
    int textSection = menuItem;
    if (manager->OnGetPopupItemData) {
        // Compared with the colour after the handler: a change sets textSection to -1, which makes
        // write below use the font's colour in place of the section's.
        const TColor before = c->Font()->Color();
        TvnMenuItemData data{c->Font()};
        manager->OnGetPopupItemData(item, state, data);
        SelectObject(c->Handle(), c->Font()->Handle());
        if (c->Font()->Color() != before) textSection = -1;
    }
    TRect textRect(textLeft, 1, r.Width(), r.Height());
    String caption = item->Caption();
    String tabText;
    UINT flags;
    // A caption of Open, a tab and Ctrl+O becomes the caption Open and the tabText Ctrl+O, which
    // is written right-aligned at the end.
    if (const auto tab = caption.find('\t'); tab != String::npos) {
        tabText = caption.substr(tab + 1);
        caption.erase(tab);
        flags = DT_LEFT;
    } else if (!caption.empty() && caption.front() == '\b') {
        caption = caption.substr(1) + "      ";
        flags = DT_RIGHT;
    } else {
        flags = alignmentFlag(menus.Alignment());
    }
    flags |= DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_NOCLIP;
    if (state.Contains(odNoAccel)) flags |= DT_HIDEPREFIX;
    textRect.Top += menus.Margin;
    textRect.Bottom -= menus.Margin;
    auto write = [&](const String& text, TRect& where, UINT how) {
        if (textSection < 0) {
            SetBkMode(c->Handle(), TRANSPARENT);
            SetTextColor(c->Handle(), ColorToRGB(c->Font()->Color()));
            vnDrawText(c->Handle(), text, where, how);
        } else {
            vnWriteTextEx(c, text, true, where, how, textSection, hot, manager);
        }
    };
    write(caption, textRect, flags);
    TRect current = textRect;
    const String shortcut = shortCutText(item);
    if (!shortcut.empty()) {
        const int tw = measure(c, shortcut, 0, DT_CALCRECT | DT_SINGLELINE).Width();
        // With r from 0 to 200 and a shortcut 50 wide this is 142 to 192. The image is narrower by
        // the extra line, so a line of 20 moves the text to 122 to 172.
        TRect sr(r.Right - tw - 8, 0, r.Width() - 8, r.Height());
        sr = sr.Offset(-menus.ExtraWidth(info), 0);
        write(shortcut, sr, DT_SINGLELINE | DT_VCENTER);
        current = sr;
    }
    if (!tabText.empty()) {
        current.Right -= 8;
        current = current.Offset(-menus.ExtraWidth(info), 0);
        write(tabText, current, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
}

} // namespace

void TvSkinableMenus::vAdvancedDrawItem(TObject* sender, TCanvas* canvas, TRect r, TOwnerDrawState state) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    TvSkinManager* manager = owner_;
    if (!item || !manager || !manager->Active()) return;
    // TempControl gets WM_MOUSELEAVE once; clearing it keeps the items drawn next from sending it
    // again.
    if (TempControl) {
        if (ShowHintStored && Application) Application->SetShowHint(AppShowHint);
        SendAMessage(TempControl, WM_MOUSELEAVE);
        TempControl = nullptr;
    }
    {
        CanvasLock lock(canvas);
        drawPopupItem(item, canvas, r, state);
    }
    // The application's own handler comes after the skin's drawing, on every path of it.
    if (item->OnDrawItem) item->OnDrawItem(item, canvas, r, selected(state));
}

void TvSkinableMenus::drawPopupItem(TMenuItem* item, TCanvas* canvas, const TRect& r, TOwnerDrawState state) {
    TvSkinManager* manager = owner_;
    const bool notBreaked = !Breaked(item);
    // Without a window the size is worked out from the items of the level. GetMenuInfo needs it
    // only when the level is not in the cache and has to be painted.
    HWND window = IsNT ? WindowFromDC(canvas->Handle()) : nullptr;
    const TRect menuRect = window ? windowArea(window)
                                  : TRect(0, 0, ParentWidth(canvas, item) + 2 * BorderWidth,
                                          ParentHeight(canvas, item) + 2 * BorderWidth);
    TvnMenuInfo info;
    GetMenuInfo(item, menuRect.Width(), info, window, menuRect.Height());
    TBitmap* background = info.Bmp;
    // Columns after the first have no extra line beside them, so their items start at r.Left.
    const int extra = ExtraWidth(info) * (notBreaked ? 1 : 0);
    // Comes before the divider and caption branches, so that items of each kind paint their share
    // of the frame.
    paintBorderBeside(*this, item, window, background, r, extra);

    if (item->IsLine()) {
        PaintDivider(canvas, r, info, background, item);
        return;
    }
    if (IsDivText(item)) {
        GetMenuInfo(item, menuRect.Width(), info, window, menuRect.Height());
        PaintCaption(canvas, r, info, info.Bmp, item);
        return;
    }
    // Set again here because ParentWidth may have measured the siblings and left the kind of the
    // last one behind.
    MenuItemType = smNormal;
    if (!background) return;

    HDC dc = canvas->Handle();
    paintUncoveredBackground(dc, item, r, background);

    std::unique_ptr<TBitmap> image(CreateBmp32(std::max(0, r.Width() - extra), safe(r.Height())));
    const bool enabled = item->Enabled();
    const bool hot = enabled && (selected(state) || state.Contains(odHotLight));
    const int menuItem = manager->GetSkinIndex("MENUITEM");
    if (manager->IsValidSkinIndex(menuItem))
        PaintItem(menuItem, "MENUITEM", MakeCacheInfo(background, 3, 3), true, enabled && selected(state) ? 1 : 0,
                  TRect(0, 0, image->Width(), image->Height()), TPoint(extra + r.Left, r.Top), image.get(), manager);
    const int textLeft = GlyphSize(item, false).cx + 2 * Margin + Spacing;
    paintItemGlyph(image.get(), item, r, state, manager, Margin, menuItem, hot);
    // Must follow paintItemGlyph, which may have left the symbol font on this canvas.
    chooseFont(image->Canvas()->Font(), item, true, state.Contains(odDefault));
    paintItemTexts(*this, image.get(), item, r, state, info, textLeft, menuItem, hot);
    // The handler draws on the composed image before a disabled item is faded, so its drawing
    // fades too.
    if (OnDrawItem) OnDrawItem(item, image->Canvas(), TRect(0, 0, image->Width(), image->Height()), state, MenuItemType);

    if (!enabled) {
        TRect source = r;
        // Turns canvas into background coordinates: with an extra line of 20 and a border of 3, an
        // item at 0, 44 is found at 23, 47.
        source = source.Offset(extra + BorderWidth, BorderWidth);
        BlendTransRectangle(image.get(), 0, 0, background, source, 0.4, 0xFF00FF);
    }
    copyRect(dc, extra + r.Left, r.Top, image->Width(), image->Height(), image.get(), 0, 0);
    // The strip of the extra line spans all rows of the level, so it is painted once, with the
    // first item.
    TMenuItem* parent = item->Parent();
    if (parent && parent->Items(0) == item && ExtraWidth(info) > 0)
        copyRect(dc, 0, 0, extra, background->Height(), background, 3, 3);
}

void TvSkinableMenus::PaintDivider(TCanvas* canvas, const TRect& r, const TvnMenuInfo& info, TBitmap* background,
                                   TMenuItem*) {
    TvSkinManager* manager = owner_;
    const int extra = ExtraWidth(info);
    TRect divider(extra + Margin + Spacing, 0, r.Width() - (extra + 2 * Margin + Spacing), r.Height());
    // With no extra line, Margin 2, Spacing 8 and an icon column of 26, Left begins as 10 and is
    // moved to 28, two pixels right of the column.
    if (divider.Left < extra + IcoLineWidth) divider.Left = extra + IcoLineWidth + 2;
    HDC dc = canvas->Handle();
    const TvMaskData* md = manager ? imageOf(manager, manager->GetMaskIndex("DIVIDERV", "BORDERSMASK")) : nullptr;
    if (!md) {
        if (background) copyRect(dc, r.Left, r.Top, r.Width(), r.Height(), background, r.Left + 3, r.Top + 3);
        TColor color = manager ? manager->SkinData()->BorderColor : TColor(0xFF00FF);
        // 0xFF00FF counts as no colour, whether it comes from the skin or from a missing manager,
        // and gives way to clBtnShadow.
        if (color == 0xFF00FF) color = clBtnShadow;
        HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, divider.Left, r.Top, nullptr);
        LineTo(dc, divider.Right, r.Top);
        SelectObject(dc, old);
        DeleteObject(pen);
        return;
    }
    std::unique_ptr<TBitmap> image(CreateBmp32(safe(r.Width()), safe(r.Height())));
    if (background) copyRect(image->Canvas()->Handle(), 0, 0, image->Width(), image->Height(), background, r.Left + 3, r.Top + 3);
    DrawSkinRect(image.get(), divider, true, MakeCacheInfo(image.get()), *md, 0, true);
    copyRect(dc, r.Left, r.Top, image->Width(), image->Height(), image.get(), 0, 0);
}

void TvSkinableMenus::PaintCaption(TCanvas* canvas, const TRect& r, const TvnMenuInfo& info, TBitmap* background,
                                   TMenuItem* item) {
    TvSkinManager* manager = owner_;
    if (!manager) return;
    std::unique_ptr<TBitmap> image(CreateBmp32(safe(r.Width()), safe(r.Height())));
    String sectionName = "MENUCAPTION";
    int section = manager->GetSkinIndex(sectionName);
    if (!manager->IsValidSkinIndex(section)) {
        sectionName = "TOOLBAR";
        section = manager->GetSkinIndex(sectionName);
    }
    const int extra = ExtraWidth(info);
    HDC imageDC = image->Canvas()->Handle();
    if (background) {
        // Only the strip and a one-pixel frame come from the background. The section painted next
        // fills the rest from one pixel in, which is why its background offset is 3 + 1 = 4.
        if (extra > 0) copyRect(imageDC, 0, 0, extra + 1, image->Height(), background, r.Left + 3, r.Top + 3);
        BitBltBorder(imageDC, 0, 0, image->Width(), image->Height(), background->Canvas()->Handle(), r.Left + 3, r.Top + 3, 1);
    }
    if (manager->IsValidSkinIndex(section))
        PaintItem(section, sectionName, MakeCacheInfo(background, 4, 4), true, 0,
                  TRect(extra + 1, 1, image->Width() - 1, image->Height() - 1), TPoint(extra + r.Left, r.Top), image.get(),
                  manager);
    image->Canvas()->Font()->Assign(captionFont_);
    TRect textRect(extra, Margin + 2, image->Width(), image->Height() - Margin - 2);
    // The dashes are the separators, so the first word of "-Tools-" is Tools.
    vnWriteTextEx(image->Canvas(), ExtractWord(1, item->Caption(), TSysCharSet{'-'}), true, textRect,
                  DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_HIDEPREFIX, section, false, nullptr);
    copyRect(canvas->Handle(), r.Left, r.Top, image->Width(), image->Height(), image.get(), 0, 0);
}

// ---- Drawing of menu-line items ---------------------------------------------------------------------------

// The menu line belongs to a form painted by the form skinner: the item is drawn over the
// skinner's menu-line picture. Without a skinner the host draws the item.
void TvSkinableMenus::vAdvancedDrawLineItem(TObject* sender, TCanvas* canvas, TRect r, TOwnerDrawState state) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || !owner_ || !canvas) return;
    // The form skinner, asked through the menu's window (or the DC's), else the MDI parent's.
    HWND window = nullptr;
    if (TMenu* menu = item->GetParentMenu()) window = menu->WindowHandle();
    if (!window) window = WindowFromDC(canvas->Handle());
    TvSkinProvider* provider = nullptr;
    // The window answers with the address of its skinner as the message result; 0 leads on to
    // MDISkinProvider.
    if (window) provider = reinterpret_cast<TvSkinProvider*>(SendMessage(window, SM_SKINCMD, SkinCommand(SCMD_GETPROVIDER), 0));
    if (!provider) provider = MDISkinProvider;
    if (!provider || !provider->SkinData() || !provider->SkinData()->CacheBitmap) return;
    TBitmap* formImage = provider->SkinData()->CacheBitmap;
    TBitmap* lineImage = provider->MenuLineImage();
    const HWND formWindow = provider->Form->Handle();
    TvnBorderForm* border = provider->BorderForm();
    const TRect shadow = provider->ShadowSize();
    const int w = std::max(r.Width(), 0), h = std::max(r.Height(), 0);
    std::unique_ptr<TBitmap> image(CreateBmp32(w, h));
    // The item's place inside the menu line's picture.
    int x, y;
    // When the canvas is that of the form's own picture, r counts from the picture's corner, so
    // caption and border come off: without a border form, r.Top 33 with a caption of 26 and a
    // border of 4 gives row 3. Another canvas needs the DiffTitle and DiffBorder corrections as
    // well.
    if (canvas == formImage->Canvas()) {
        y = r.Top - (border ? provider->CaptionHeight(true) + shadow.Top
                            : SysCaptHeight(provider->Form) + SysBorderHeight(formWindow, nullptr, false));
        x = r.Left - shadow.Left - SysBorderWidth(formWindow, border, false);
    } else {
        y = border ? r.Top + DiffTitle(border) + 4 * (provider->TallTitle ? 1 : 0) - provider->CaptionHeight(true)
                   : r.Top + DiffTitle(border) - SysCaptHeight(provider->Form) - SysBorderHeight(formWindow, nullptr, false);
        x = r.Left + DiffBorder(border) - SysBorderWidth(formWindow, border, false);
    }
    // Lays the matching piece of the menu line under the item, so that it shows wherever the
    // MENUITEM section does not cover it.
    if (lineImage) BitBlt(image->Canvas()->Handle(), 0, 0, w, h, lineImage->Canvas()->Handle(), x, y, SRCCOPY);
    const bool hot = item->Enabled() && (state.Contains(odSelected) || state.Contains(odHotLight));
    const int itemSection = owner_->GetSkinIndex("MENUITEM");
    if (itemSection >= 0)
        PaintItem(itemSection, "MENUITEM", MakeCacheInfo(lineImage ? lineImage : image.get(), x, y), true, hot ? 1 : 0, TRect{0, 0, w, h},
                  TPoint{0, 0}, image.get(), owner_);
    int glyphWidth = 0;
    TMenu* menu = item->GetParentMenu();
    TCustomImageList* images = menu ? menu->Images() : nullptr;
    // The item's own bitmap goes before the image list. glyphWidth includes the 3 pixels left of
    // the picture, so a 16-pixel picture puts the caption at 2 + 19 = 21.
    if (item->HasBitmap() && !item->Bitmap()->Empty()) {
        TBitmap* glyph = item->Bitmap();
        const int top = item->Enabled() ? (h - glyph->Height()) / 2 : 1;
        image->Canvas()->Draw(3, top, glyph);
        glyphWidth = glyph->Width() + 3;
    } else if (images && item->ImageIndex() >= 0) {
        images->Draw(image->Canvas(), 3, (h - images->Height()) / 2, item->ImageIndex(), true);
        glyphWidth = images->Width() + 3;
    }
    TCanvas* c = image->Canvas();
    // The menu font with the owning form's character set, bold for the default item alone.
    chooseFont(c->Font(), item, true, state.Contains(odDefault));
    TRect text{2 + glyphWidth, 0, w - 2 * Margin + 2, h};
    UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOCLIP | alignmentFlag(alignment_);
    if (provider->Form->UseRightToLeftReading()) flags |= DT_RTLREADING;
    if (state.Contains(odNoAccel)) flags |= DT_HIDEPREFIX;
    const int lineSection = owner_->GetSkinIndex("MENULINE");
    if (border) WriteText32(image.get(), item->Caption(), true, text, flags, lineSection, hot, owner_);
    else vnWriteTextEx(c, item->Caption(), true, text, flags, lineSection, hot, owner_);
    if (OnDrawItem) OnDrawItem(item, c, TRect{0, 0, w, h}, state, smTopLine);
    // x and y pick the piece of the menu line that lies under the item, so a disabled item fades
    // into its own background.
    if (!item->Enabled() && lineImage) SumBmpRect(image.get(), lineImage, 102, TPoint{0, 0}, TRect{x, y, x + w, y + h});
    BitBlt(canvas->Handle(), r.Left, r.Top, w, h, image->Canvas()->Handle(), 0, 0, SRCCOPY);
}
