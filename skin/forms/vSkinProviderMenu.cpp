// The menu line of a skinned form: the line's section drawn into the form image, and each top
// item drawn over it by the skinned menus' owner-draw handler; the system then shows the line as
// part of the frame and only tracks the menu (its hot item and popups draw through the same
// handler).
#include <algorithm>
#include <limits>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Menu.h"
#include "platform/win/Metrics.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/graphics/vAlphaGraph.h"

// Draws the skinned menu line into the form image and keeps the menus hooked to the skinned
// drawing. paintMenuLine paints the section, copies it as the items' background, has TryInitMenu
// hook the items if that is still to be done, and then draws the parent's items from left to
// right. Between them paintChildMenuItems merges in the groups of the active MDI child. Both share
// childMenuRun_, which holds the drawing place, the last child group drawn, the next child item
// and the position in the system's menu bar.
bool TvSkinProvider::MenuLineSkinned() {
    TvSkinManager* m = manager();
    return m && HasMenuLine() && MenuPresent() && MenuHeight() > 0 && drawNonClientArea_ && m->SkinnedPopups() &&
           m->SkinableMenus();
}

bool TvSkinProvider::UpdateMenu() {
    // The flag keeps the routine from running inside itself: a call made while MenuChanged is at
    // work answers false and changes nothing.
    if (fGlobalFlag) return false;
    fGlobalFlag = true;
    bool result = false;
    if (TMainMenu* menu = Form->Menu(); menu && menu->Items()->Count() > 0) {
        // The rebuild is asked for through the first item, so a menu without items has nothing to
        // rebuild and gives false.
        menu->Items()->Items(0)->MenuChanged(true);
        menu->AdjustBiDiBehavior();
        result = true;
    }
    fGlobalFlag = false;
    return result;
}

void TvSkinProvider::TryInitMenu() {
    if (menuSkinned_) return;
    TvSkinManager* m = manager();
    if (!m || !m->SkinableMenus()) return;
    m->SkinableMenus()->InitMenuLine(Form->Menu(), drawNonClientArea_);
    // Stays false while the form has no menu or an empty one, so the next call tries again.
    menuSkinned_ = UpdateMenu();
}

void TvSkinProvider::InitMenuItems(bool enable) {
    TvSkinManager* m = manager();
    // A form run by a manager other than the default one leaves its components as they are.
    if (InState(this, csDesigning) || !m || !m->SkinableMenus() || m != DefaultManager) return;
    for (int i = 0; i < Form->ComponentCount(); ++i) InitMenuComponent(Form->Components(i), enable);
}

void TvSkinProvider::InitMenuComponent(TComponent* component, bool enable) {
    // The manager and its menus must exist here; InitMenuItems makes sure of that before its first
    // call.
    TvSkinableMenus* menus = manager()->SkinableMenus();
    const bool popups = enable && manager()->SkinnedPopups();
    auto ownedComponents = [&](TComponent* owner) {
        for (int i = 0; i < owner->ComponentCount(); ++i) InitMenuComponent(owner->Components(i), enable);
    };
    // A frame owns the components placed on it, so its menus are reached only by descending into
    // it.
    if (auto* frame = dynamic_cast<TCustomFrame*>(component)) {
        ownedComponents(frame);
    } else if (auto* mainMenu = dynamic_cast<TMainMenu*>(component)) {
        // The line needs a frame drawn by the skin, while the items' popups follow the manager's
        // SkinnedPopups: either can be on without the other.
        menus->InitMenuLine(mainMenu, enable && drawNonClientArea_);
        for (int i = 0; i < mainMenu->Items()->Count(); ++i) menus->HookItem(mainMenu->Items()->Items(i), popups);
    } else if (auto* popup = dynamic_cast<TPopupMenu*>(component)) {
        menus->HookPopupMenu(popup, popups);
    } else if (auto* item = dynamic_cast<TMenuItem*>(component)) {
        // An item of a main menu is not hooked here, since the main menu branch takes the line's
        // top items; only the components it owns are walked.
        if (item->GetParentMenu() && item->GetParentMenu()->isMainMenu()) ownedComponents(item);
        else menus->HookItem(item, popups);
    }
}

void TvSkinProvider::RepaintMenu() {
    skinData_->BackgroundDirty = true;
    menuLineDirty_ = true;
    menuLineCount_ = -1;
    // Sent, so the frame is painted before this returns. Without a window the marks stay for the
    // first painting.
    if (Form->HandleAllocated()) SendMessage(Form->Handle(), WM_NCPAINT, 0, 0);
}

void TvSkinProvider::RepaintMenuItem(TMenuItem* item, const TRect& r, TOwnerDrawState state) {
    TMainMenu* menu = Form->Menu();
    TBitmap* image = skinData_->CacheBitmap;
    if (!MenuPresent() || !menu || !item || !image || item->GetParentMenu() != menu || !item->OnAdvancedDrawItem) return;
    // Drawn into the form image first and then copied from there, so image and screen stay the
    // same. The rectangle serves both, so r has to hold in image and window coordinates alike.
    item->OnAdvancedDrawItem(item, image->Canvas(), r, state);
    const HDC dc = GetWindowDC(Form->Handle());
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), image->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
    ReleaseDC(Form->Handle(), dc);
}

// The menu line layer of the form image.
void TvSkinProvider::paintMenuLine() {
    TvSkinManager* m = manager();
    TBitmap* image = skinData_->CacheBitmap;
    TMainMenu* menu = Form->Menu();
    if (!m || !image || !menu) return;
    const HWND window = Form->Handle();
    const TRect shadow = ShadowSize();
    const int lines = GetLinesCount();
    const int height = MenuHeight();
    const String sectionName = menuLineSkin_.empty() ? String("MENULINE") : menuLineSkin_;
    const int section = m->GetSkinIndex(sectionName);
    const int top = captionBottom_;
    if (m->IsValidSkinIndex(section)) {
        // One pixel higher than the lines: two lines of 20 give 41. paintMDIArea starts below that
        // extra row.
        const TRect r{shadow.Left, top, image->Width() - shadow.Right, top + lines * height + 1};
        const TvGeneralData& data = m->SkinSections()[static_cast<std::size_t>(section)];
        const int st = std::min(FormActive ? 1 : 0, std::max(data.StateCount - 1, 0));
        PaintItem(section, sectionName, EmptyCI, true, st, r, r.TopLeft(), image, m);
    }
    // The line's picture: the items' background.
    const int lineWidth = std::max(image->Width() - shadow.Left - shadow.Right, 0);
    const int lineHeight = lines * height + 1;
    if (!menuLineImage_) menuLineImage_ = std::unique_ptr<TBitmap>(CreateBmp32(lineWidth, lineHeight));
    menuLineImage_->SetSize(lineWidth, lineHeight);
    // Copied after the section is painted and before any item is, so the picture holds the bare
    // line.
    BitBlt(menuLineImage_->Canvas()->Handle(), 0, 0, lineWidth, lineHeight, image->Canvas()->Handle(),
           OffsetX() - Form->BorderWidth(), OffsetY() - lines * height - Form->BorderWidth() - 1, SRCCOPY);
    // Has to come before the loop, because an item without a draw handler is not drawn.
    TryInitMenu();
    RECT formRect;
    GetWindowRect(window, &formRect);
    // GetMenuItemRect answers in screen coordinates, and these shifts turn them into image
    // coordinates: with the form at 100, a shadow of 10 and no border difference, an item at 108
    // lands at 18.
    const int dx = DiffBorder(BorderForm()) + shadow.Left - formRect.Left;
    const int dy = DiffTitle(BorderForm()) + shadow.Top - formRect.Top + (TallTitle ? 4 : 0);
    TMenuItem* items = menu->Items();
    // Where the next item goes on the line (the maximized child's items are placed one after the
    // other from here), the child's last group drawn, and the place in the menu bar.
    childMenuRun_ = ChildMenuRun{SysBorderWidth(window, BorderForm(), true) + shadow.Left, top, -1, 0, 0};
    ChildMenuRun& run = childMenuRun_;
    // A maximized child's icon takes the line's first place.
    if (MDISkinProvider == this && TvSkinableMenus::ChildIconPresent()) {
        paintChildIcon();
        RECT r;
        if (GetMenuItemRect(window, menu->Handle(), 0, &r)) run.x += r.Right - r.Left;
        // The icon takes a place in the system's menu bar, so the position moves on even when its
        // rectangle could not be read.
        ++run.position;
    }
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem* item = items->Items(i);
        // A group the child's items were drawn for is the child's.
        if (!item->Visible() || item->GroupIndex() == run.lastGroup) continue;
        // The child's groups up to this item's come first, and an equal group replaces the
        // parent's item. With child groups 3 and 5 before parent group 5 the call returns false,
        // since it began with 3, but lastGroup is then 5 and the second test leaves the parent's
        // item out.
        if (paintChildMenuItems(item->GroupIndex()) || item->GroupIndex() == run.lastGroup) continue;
        if (!item->OnAdvancedDrawItem || !item->OnMeasureItem) {
            // An item lost the skinned drawing: the menu is skinned again.
            if (menu->OwnerDraw()) m->SkinableMenus()->InitMenuLine(menu, true);
            else {
                // Cleared first, because TryInitMenu does nothing while it is set.
                menuSkinned_ = false;
                TryInitMenu();
            }
        }
        RECT r;
        // The position counts places in the merged menu bar and not the index i: hidden items and
        // items replaced by the child's take none.
        if (GetMenuItemRect(window, menu->Handle(), static_cast<UINT>(run.position), &r) && item->OnAdvancedDrawItem) {
            const TRect inImage{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
            item->OnAdvancedDrawItem(item, image->Canvas(), inImage, TOwnerDrawState{odNoAccel, odReserved1});
            run.x += r.Right - r.Left;
        }
        ++run.position;
    }
    // The child's groups above the parent's last one are still to be drawn.
    paintChildMenuItems(std::numeric_limits<int>::max());
}

// Draws the child's items from run.next up to the given group. True means the first one drawn has
// exactly that group; false also stands for nothing drawn.
bool TvSkinProvider::paintChildMenuItems(int group) {
    TCustomForm* child = Form->FormStyle() == fsMDIForm ? Form->ActiveMDIChild() : nullptr;
    TMainMenu* childMenu = child ? child->Menu() : nullptr;
    TBitmap* image = skinData_->CacheBitmap;
    TMainMenu* menu = Form->Menu();
    if (!childMenu || !image || !menu) return false;
    ChildMenuRun& run = childMenuRun_;
    TMenuItem* items = childMenu->Items();
    // Only a group above the last one drawn can begin a run, so no group is begun twice.
    auto starts = [&](TMenuItem* item) {
        return item->Visible() && item->OnAdvancedDrawItem && item->OnMeasureItem && item->GroupIndex() > run.lastGroup &&
               item->GroupIndex() <= group;
    };
    int first = run.next;
    while (first < items->Count() && !starts(items->Items(first))) ++first;
    if (first >= items->Count()) return false;
    const bool sameGroup = items->Items(first)->GroupIndex() == group;
    const HWND window = Form->Handle();
    const int frame = SysBorderWidth(window, BorderForm(), true);
    const int limit = Form->Width() - 2 * frame - 2 * Form->BorderWidth();
    // Only the last call, after the parent's items, takes the child's groups above all of them.
    const bool parentHasMore = group != std::numeric_limits<int>::max();
    for (int i = first; i < items->Count(); ++i) {
        TMenuItem* item = items->Items(i);
        // Leaves before run.next moves on, so this item is the first one looked at in the next
        // call.
        if (item->GroupIndex() > group && parentHasMore) break;
        run.next = i + 1;
        if (!item->Visible()) continue;
        // The item's width: its place in the menu bar, which shows the child's menu merged.
        RECT r{};
        const int width = GetMenuItemRect(window, menu->Handle(), static_cast<UINT>(run.position), &r) ? r.Right - r.Left : 0;
        // An item that would pass the limit starts a new line: with a limit of 300, a width of 50
        // at 260 would end at 310.
        if (run.x + width > limit) {
            run.x = frame + ShadowSize().Left;
            run.y += MenuHeight();
        }
        if (item->OnAdvancedDrawItem)
            item->OnAdvancedDrawItem(item, image->Canvas(), TRect{run.x, run.y, run.x + width, run.y + MenuHeight()},
                                     TOwnerDrawState{});
        // An item without a draw handler still takes up its width and its position, as it does in
        // the system's bar.
        run.x += width;
        run.lastGroup = item->GroupIndex();
        ++run.position;
    }
    return sameGroup;
}
