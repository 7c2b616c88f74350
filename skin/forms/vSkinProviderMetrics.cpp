// Frame metrics, the non-client hit test and the window region of a skinned form. The metrics
// read only the window's style and rectangles, the system metrics and the skin's global values
// and images; all rectangles are in form-image coordinates (the window's top-left corner is 0, 0).
#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnTitleBar.h"
#include "skin/forms/vnFormsUtils.h"
#include "skin/graphics/vAlphaGraph.h"

namespace {

// A null window has no style bits, so the callers' tests for frame, border, child and caption all
// fail for it without a separate check.
LONG styleOf(HWND window) { return window ? GetWindowLongW(window, GWL_STYLE) : 0; }

bool isToolWindow(const TCustomForm* form) {
    return form->BorderStyle() == bsToolWindow || form->BorderStyle() == bsSizeToolWin;
}

// Read once: the caption heights never change while the program runs.
int cachedCaption = 0, cachedSmallCaption = 0;

// The window's rectangle and its client rectangle; empty for a window that is gone.

RECT clientRectOf(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return r;
}

// The thickness of an adapter's bar while it is shown, else 0.
int shownBar(TvnScrollWnd* adapter, bool vertical) {
    // A form without an adapter, or with an adapter whose bar is missing, counts as having no bar,
    // so callers can subtract the result unconditionally.
    TvnScrollBar* bar = adapter ? (vertical ? adapter->FVertBar : adapter->FHorzBar) : nullptr;
    return bar && bar->FVisible ? GetScrollMetric(bar, 1, false) : 0;
}

}  // namespace

// ---- Unit routines ----

// With a border window the skin's border width answers when it is set.
int SysBorderWidth(HWND window, TObject* borderForm, bool useSkin) {
    if (useSkin) {
        // The skin answers only when the whole chain from border window to manager exists and its
        // width is not 0. Anything else falls through to the system metrics below, so a skin width
        // of 0 means "use the system's".
        if (auto* bf = dynamic_cast<TvnBorderForm*>(borderForm); bf && bf->SkinData) {
            if (TvSkinManager* m = bf->SkinData->GetSkinManager(); m && m->SkinData()->BorderWidth != 0)
                return m->SkinData()->BorderWidth;
        }
    }
    const LONG style = styleOf(window);
    // The sizing frame is tested first because a window can carry both style bits, and the sizing
    // metric must then win over the dialog frame's.
    if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if (style & WS_BORDER) return GetSystemMetrics(SM_CXDLGFRAME);
    return 0;
}

// With a border window the form contributes no frame height at all. Without one, useSkin changes
// nothing, because SysBorderWidth gets a null border window and goes straight to the system
// metrics.
int SysBorderHeight(HWND window, TObject* borderForm, bool useSkin) {
    if (borderForm) return 0;
    return SysBorderWidth(window, nullptr, useSkin);
}

// A minimized tool window gets the normal caption height, as CaptionHeight does too.
// HandleAllocated is asked first so that merely measuring a form does not create its window. The
// value 0 marks a cache that has not been filled yet.
int SysCaptHeight(TCustomForm* form) {
    if (isToolWindow(form) && !(form->HandleAllocated() && IsIconic(form->Handle()))) {
        if (cachedSmallCaption == 0) cachedSmallCaption = GetSystemMetrics(SM_CYSMCAPTION);
        return cachedSmallCaption;
    }
    if (cachedCaption == 0) cachedCaption = GetSystemMetrics(SM_CYCAPTION);
    return cachedCaption;
}

namespace {
// Null when the object is null, is not a border form, or has no skin data, so the callers below
// return 0 instead of dereferencing it.
TvSkinManager* borderManager(TObject* borderForm) {
    auto* bf = dynamic_cast<TvnBorderForm*>(borderForm);
    return bf && bf->SkinData ? bf->SkinData->GetSkinManager() : nullptr;
}
}  // namespace

int SkinBorderWidth(TObject* borderForm) {
    TvSkinManager* m = borderManager(borderForm);
    return m ? m->SkinData()->BorderWidth : 0;
}

int SkinTitleHeight(TObject* borderForm) {
    TvSkinManager* m = borderManager(borderForm);
    return m ? m->SkinData()->TitleHeight : 0;
}

// The distance by which the skinned title outgrows the system frame's top. With a skinned caption
// of 35, a system caption of 23 and a system border of 8 the result is 35 - 23 - 8 = 4. Hit
// testing adds it to go from window to form-image coordinates, and gripCornerInWindow subtracts it
// to go back.
int DiffTitle(TObject* borderForm) {
    auto* bf = dynamic_cast<TvnBorderForm*>(borderForm);
    if (!bf) return 0;
    return bf->CaptionHeight(true) - bf->CaptionHeight(false) - SysBorderWidth(bf->OwnerHandle(), bf, false);
}

// Negative when the skin's border is thinner than the system's: 4 against 8 gives -4. Callers must
// add it with its sign, as CaptionWidth and the coordinate shifts do.
int DiffBorder(TObject* borderForm) {
    auto* bf = dynamic_cast<TvnBorderForm*>(borderForm);
    if (!bf) return 0;
    return SysBorderWidth(bf->OwnerHandle(), bf, true) - SysBorderWidth(bf->OwnerHandle(), bf, false);
}

int GetWindowWidth(HWND window) { return WindowRectOf(window).Width(); }
int GetWindowHeight(HWND window) { return WindowRectOf(window).Height(); }
int GetClientWidth(HWND window) { return clientRectOf(window).Width(); }
int GetClientHeight(HWND window) { return clientRectOf(window).Height(); }

// The X part is the difference between skinned and system border. SysBorderHeight is 0 on both
// sides here because a border window exists, so Y comes down to the skinned caption less the
// system one, for example 35 - 23 = 12.
TPoint SkinMenuOffset(TvSkinProvider* provider) {
    TvnBorderForm* bf = provider->BorderForm();
    if (!bf) return TPoint{};
    const HWND window = provider->Form->Handle();
    return TPoint{SysBorderWidth(window, bf, true) - SysBorderWidth(window, bf, false),
                  SysBorderHeight(window, bf, true) + provider->CaptionHeight(true) - SysCaptHeight(provider->Form) -
                      SysBorderHeight(window, bf, false)};
}

String GetWndClassName(HWND window) {
    // The limit of 128 passed below counts the terminator, so a longer class name is cut to 127
    // characters. The zeroed buffer yields an empty string when the call fails.
    char name[129] = {};
    GetClassName(window, name, 128);
    return String(name);
}

// A negative index means there is no border image and counts as unchanged, while a valid index
// whose mask data cannot be found does not.
bool IsBorderUnchanged(int maskIndex, TvSkinManager* manager) {
    if (maskIndex < 0) return true;
    const TvMaskData* md = maskOf(manager, maskIndex);
    return md && md->FrameCount == 1;
}

// The style is read from the live window rather than from BorderStyle, and a maximized window
// shows no grip because it has no free corner to drag.
bool IsGripVisible(TvSkinProvider* provider) {
    const HWND window = provider->Form->Handle();
    return provider->GripMode == gmRightBottom && !IsZoomed(window) && (styleOf(window) & WS_THICKFRAME);
}

// A borderless form still counts as bordered when its window is a child or it is an MDI child. The
// handle is checked first so that the style query does not create the window.
bool HaveBorder(TvSkinProvider* provider) {
    TCustomForm* form = provider->Form;
    return form->BorderStyle() != bsNone || (form->HandleAllocated() && (styleOf(form->Handle()) & WS_CHILD)) ||
           form->FormStyle() == fsMDIChild;
}

bool HasThickFrame(HWND window) { return (styleOf(window) & WS_THICKFRAME) != 0; }

void vnWorkRect(TCustomForm* form, TRect& rect) {
    const HMONITOR monitor = MonitorFromWindow(form->Handle(), MONITOR_DEFAULTTONEAREST);
    MONITORINFO info;
    // GetMonitorInfo fails unless the structure's size is filled in beforehand.
    info.cbSize = sizeof(info);
    GetMonitorInfo(monitor, &info);
    // A form that stays on top gets the whole monitor, taskbar area included, and other forms get
    // the work area.
    rect = form->FormStyle() == fsStayOnTop ? info.rcMonitor : info.rcWork;
}

// ---- Provider metrics ----

int TvSkinProvider::BorderWidth(bool useSkin) {
    return SysBorderWidth(Form->Handle(), BorderForm(), useSkin) + Form->BorderWidth();
}

int TvSkinProvider::BorderHeight(bool useSkin) {
    return SysBorderHeight(Form->Handle(), BorderForm(), useSkin) + Form->BorderWidth();
}

// Shadows exist only around a border window. In other cases this is an empty rectangle, so callers
// add its sides without asking which kind of frame is in use.
TRect TvSkinProvider::ShadowSize() const {
    TvSkinManager* m = manager();
    return BorderForm() && m ? m->FormShadowSize : TRect{};
}

int TvSkinProvider::CaptionHeight(bool useSkin) {
    const HWND window = Form->Handle();
    const bool isIconic = IsIconic(window);
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the masked value is compared with
    // the whole constant; a plain non-zero test would also accept a window that has only a border.
    // A minimized window has a caption whatever its style.
    if (!((HaveBorder(this) && (styleOf(window) & WS_CAPTION) == WS_CAPTION) || isIconic)) return 0;
    // The skin's title height applies inside a border window only.
    const int h = useSkin ? SkinTitleHeight(BorderForm()) : 0;
    const int m = isToolWindow(Form) && !isIconic ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    // A tall title takes the larger of the two: with a system caption of 23, a skin height of 30
    // gives 30, but 20 gives 23 + 4 = 27. Otherwise any skin height other than 0 replaces the
    // system's, even a smaller one.
    if (TallTitle) return std::max(h, m + 4);
    return h != 0 ? h : m;
}

int TvSkinProvider::ActualTitleHeight() {
    TvSkinManager* m = manager();
    if (!m) return 0;
    // A MaxHeight of 0 means the skin sets none, and the plain title height stands in.
    return m->SkinData()->MaxHeight != 0 ? m->SkinData()->MaxHeight : m->SkinData()->TitleHeight;
}

// What the skin's title needs beyond the system caption plus 4 pixels, never below 0: a title of
// 40 over a caption of 23 gives 13.
int TvSkinProvider::ExtraTitleHeight() { return std::max(ActualTitleHeight() - SysCaptHeight(Form) - 4, 0); }

int TvSkinProvider::HeaderHeight() {
    const HWND window = Form->Handle();
    if (BorderForm()) return CaptionHeight(true);
    // The non-client height holds the top part, the bottom frame and a shown horizontal bar. The
    // steps below remove the last two: 600 high with a client of 544, a frame of 8 and a bar of 17
    // leaves 56 - 8 - 17 = 31.
    const int nonClient = GetWindowHeight(window) - GetClientHeight(window);
    int result;
    if (CaptionHeight(true) != 0)
        result = nonClient - BorderHeight(true);
    else
        result = nonClient - ((styleOf(window) & WS_BORDER) ? BorderHeight(true) : 0);
    result = std::max(result, 0);
    if (IsIconic(window)) result += SysBorderHeight(window, nullptr, false);
    // The horizontal bar lies between the client and the bottom frame, not above the client.
    if (skinData_->Skinned()) result -= shownBar(FScrollAdapter, false);
    return result;
}

// Without a border window the side frames are taken as equal: 816 wide with a client of 783 and a
// bar of 17 gives (816 - 783 - 17) / 2 = 8. Left in the difference, the bar would shift the client
// by half its width.
int TvSkinProvider::OffsetX() {
    if (BorderForm()) return BorderWidth(true) + ShadowSize().Left;
    const HWND window = Form->Handle();
    // The vertical bar takes its room on one side only.
    return (GetWindowWidth(window) - GetClientWidth(window) - shownBar(FScrollAdapter, true)) / 2;
}

// The border window case adds up the parts from the top: caption, all menu rows, the form's own
// border, the shadow, and one more pixel when there is a menu line. The other case takes the
// non-client height and removes the bottom frame and the horizontal bar.
int TvSkinProvider::OffsetY() {
    if (BorderForm())
        return CaptionHeight(true) + GetLinesCount() * MenuHeight() + Form->BorderWidth() + ShadowSize().Top +
               (MenuHeight() != 0 ? 1 : 0);
    const HWND window = Form->Handle();
    return GetWindowHeight(window) - GetClientHeight(window) - ((styleOf(window) & WS_BORDER) ? BorderWidth(true) : 0) -
           shownBar(FScrollAdapter, false);
}

int TvSkinProvider::CaptionWidth() {
    const HWND window = Form->Handle();
    const TRect shadow = ShadowSize();
    // A minimized form other than the main form is measured from its real window, since the form's
    // Width need not match it. Shadows are added in both cases.
    if (IsIconic(window) && Application && Application->MainForm() != Form) {
        return GetWindowWidth(window) + shadow.Left + shadow.Right;
    }
    // The border difference counts once for each side: 800 wide with a difference of -4 and
    // shadows of 10 gives 800 - 8 + 20 = 812.
    return Form->Width() + 2 * DiffBorder(BorderForm()) + shadow.Left + shadow.Right;
}

TPoint TvSkinProvider::FormLeftTop() {
    const HWND window = Form->Handle();
    if (Form->FormStyle() == fsMDIChild) {
        // From the client origin back over the skinned frame and caption.
        POINT p{0, 0};
        ClientToScreen(window, &p);
        // Here p is the client origin on the screen, so the skinned frame and caption are taken
        // off to reach the corner. A minimized child keeps its caption out of the sum.
        p.X -= SysBorderWidth(window, BorderForm(), true);
        p.Y -= SysBorderHeight(window, BorderForm(), true) + (IsIconic(window) ? 0 : CaptionHeight(true));
        return TPoint{p.X, p.Y};
    }
    const RECT wr = WindowRectOf(window);
    return TPoint{wr.Left, wr.Top};
}

// Takes screen coordinates and makes them relative to the corner from FormLeftTop, so MDI children
// are measured from their skinned corner. The hit test relies on this for each mouse position.
TPoint TvSkinProvider::CursorToPoint(int x, int y) {
    const TPoint corner = FormLeftTop();
    return TPoint{x - corner.X, y - corner.Y};
}

// The skin's image decides the height, and 21 is the fallback without mask data, the same figure
// the two width methods use.
int TvSkinProvider::ButtonHeight() {
    const TvMaskData* md = maskOf(manager(), BtnClose.MaskIndex);
    return md ? HeightOfImage(*md) : 21;
}

int TvSkinProvider::SysButtonWidth(const TvCaptionButton& button) {
    const TvMaskData* md = maskOf(manager(), button.MaskIndex);
    if (!md) return 21;
    // The frame count comes from the skin: divided through the checked helper.
    if (md->ImageBitmap) return SkinDiv(md->ImageBitmap->Width(), md->FrameCount);
    return WidthOfImage(*md);
}

// Close is counted whenever the system menu is taken over, and the others only when visible. Title
// buttons are not included.
int TvSkinProvider::SysButtonsCount() {
    if (!skinSysMenu_ || !SysMenuTaken) return 0;
    int count = 1;
    if (skinSysMenu_->VisibleMax()) ++count;
    if (skinSysMenu_->VisibleMin()) ++count;
    if (Form->BorderIcons().Contains(biHelp)) ++count;
    return count;
}

// The right margin comes first, then each button, with a gap for all but Close. With a margin of
// 6, buttons of 30 and a gap of 2, Close, Max and Min give 6 + 30 + 32 + 32 = 100. Two title
// buttons of 21 then add 6 + 23 + 23, for 152. The gap is 0 unless bigButtons_ is set.
int TvSkinProvider::TitleBtnsWidth() {
    TvSkinManager* m = manager();
    int result = m ? m->SkinData()->BIRight : 0;
    const int space = bigButtons_ && m ? m->SkinData()->BISpace : 0;
    if (skinSysMenu_ && SysMenuTaken) {
        result += SysButtonWidth(BtnClose);
        if (skinSysMenu_->VisibleMax()) result += SysButtonWidth(BtnMax) + space;
        if (skinSysMenu_->VisibleMin()) result += SysButtonWidth(BtnMin) + space;
        if (Form->BorderIcons().Contains(biHelp)) result += SysButtonWidth(BtnHelp) + space;
    }
    if (titleButtons_->Count() > 0) {
        result += 6;
        for (int i = 0; i < titleButtons_->Count(); ++i) result += UserButtonWidth(titleButtons_->Items(i)) + space;
    }
    return result;
}

// A glyph wider than the skin's frame widens the button, with 2 pixels to spare: a glyph of 24 on
// a frame of 21 gives 26.
int TvSkinProvider::UserButtonWidth(TvTitleButton* button) {
    const TvMaskData* md = maskOf(manager(), titleButtonMask_);
    int result = md ? SkinDiv(md->SrcRect.Width(), md->FrameCount) : 21;
    if (!button->Glyph()->Empty()) result = std::max(result, button->Glyph()->Width() + 2);
    return result;
}

int TvSkinProvider::BarWidth(int maskIndex) {
    const TvMaskData* md = maskOf(manager(), maskIndex);
    return 2 * (md ? WidthOfImage(*md) : 0) + TitleBtnsWidth();
}

// Measured from the cached image's lower right corner inward over shadow, border and one pixel. An
// image 800 wide with a grip of 16, a border of 8 and a shadow of 10 gives X = 765. Without mask
// data or a cached image the point is 0, 0.
TPoint TvSkinProvider::RBGripPoint(int maskIndex) {
    const TvMaskData* md = maskOf(manager(), maskIndex);
    const TBitmap* image = skinData_->CacheBitmap;
    if (!md || !image) return TPoint{};
    const int b = SysBorderWidth(Form->Handle(), BorderForm(), true);
    const TRect shadow = ShadowSize();
    return TPoint{image->Width() - WidthOfImage(*md) - b - shadow.Right - 1,
                  image->Height() - HeightOfImage(*md) - b - shadow.Bottom - 1};
}

String TvSkinProvider::TitleSkinSection() const { return titleSkin_.empty() ? String("FORMTITLE") : titleSkin_; }

int TvSkinProvider::TitleSkinIndex() {
    // The index is looked up on first use and kept; -1 means not known yet. After a change of
    // section or skin it has to be set back to -1, or the old index stays in force. A lookup that
    // yields -1 is repeated on the next call.
    if (titleSectionIndex_ == -1 && manager()) titleSectionIndex_ = manager()->GetSkinIndex(TitleSkinSection());
    return titleSectionIndex_;
}

bool TvSkinProvider::IconVisible() {
    return titleIcon_->Visible() && (Form->BorderStyle() == bsSingle || Form->BorderStyle() == bsSizeable) &&
           showAppIcon_ && GetSystemMenu(Form->Handle(), FALSE) != nullptr;
}

namespace {
// Steps down with the caption: up to 8 gives 1, up to 16 gives 8, and anything taller gives 16. It
// applies only where the title icon has no size of its own.
int iconSizeFor(int height) { return height <= 8 ? 1 : height <= 16 ? 8 : 16; }
}  // namespace

int TvSkinProvider::TitleIconWidth() {
    if (!IconVisible()) return 0;
    return titleIcon_->Width != 0 ? titleIcon_->Width : iconSizeFor(CaptionHeight(true));
}

int TvSkinProvider::TitleIconHeight() {
    if (!IconVisible()) return 0;
    return titleIcon_->Height != 0 ? titleIcon_->Height : iconSizeFor(CaptionHeight(true));
}

// ---- The menu line: reserved for a main menu that is not merged into another form ----

bool TvSkinProvider::HasMenuLine() {
    TMainMenu* menu = Form->Menu();
    return menu && !menu->AutoMerge() && menu->Items()->Count() > 0 && Form->FormStyle() != fsMDIChild &&
           Form->BorderStyle() != bsDialog;
}

bool TvSkinProvider::MenuPresent() {
    if (Form->BorderStyle() == bsDialog || Form->FormStyle() == fsMDIChild) return false;
    TMainMenu* menu = Form->Menu();
    if (!menu || menu->AutoMerge()) return false;
    auto anyVisible = [](TMainMenu* m) {
        for (int i = 0; i < m->Items()->Count(); ++i)
            if (m->Items()->Items(i)->Visible()) return true;
        return false;
    };
    if (anyVisible(menu)) return true;
    // An MDI parent's line also shows its active child's menu.
    TCustomForm* child = Form->FormStyle() == fsMDIForm ? Form->ActiveMDIChild() : nullptr;
    return child && child->Menu() && anyVisible(child->Menu());
}

int TvSkinProvider::MenuHeight() { return HasMenuLine() ? GetSystemMetrics(SM_CYMENU) - 1 : 0; }

int TvSkinProvider::GetLinesCount() {
    // The cached count is returned before the menu and the minimized state are looked at, so it
    // must be reset to -1 when the menu or the width changes. The early exits below return 0
    // without caching it, and the next call measures again.
    if (menuLineCount_ != -1) return menuLineCount_;
    if (!Form->Menu() || IsIconic(Form->Handle())) return 0;
    RECT item;
    if (!GetMenuItemRect(Form->Handle(), GetMenu(Form->Handle()), 0, &item)) return 0;
    int result = 1;
    const int clientTop = Form->Top() + Form->Height() - Form->ClientHeight() - BorderHeight(false) -
                          (shownBar(FScrollAdapter, false) ? GetSystemMetrics(SM_CYHSCROLL) : 0) - 2 * Form->BorderWidth();
    const int lineHeight = GetSystemMetrics(SM_CYMENU) - 2;
    // Room between the first item's bottom and the client top means wrapped rows. With a client
    // top of 90, an item bottom of 50 and rows of 18, 40 / 18 adds 2, for 3 lines. The test on
    // lineHeight prevents a division by zero.
    if (clientTop > item.Bottom && lineHeight > 0) result += (clientTop - item.Bottom) / lineHeight;
    menuLineCount_ = result;
    return result;
}

// ---- Hit testing ----

// The ordinal of the caption element under p (system buttons first, then the title buttons); 0
// for none.
int TvSkinProvider::captionItemAt(TPoint p) {
    if (!skinSysMenu_) PrepareForm();
    if (!skinSysMenu_) return 0;
    int n = 0;
    bool closeHit = false;
    if (SysMenuTaken) {
        n = 1;
        // A hit on Close is only remembered and is returned at the very end, so any other element
        // whose rectangle overlaps it wins.
        closeHit = BtnClose.BtnRect.Contains(p);
        if (skinSysMenu_->VisibleMax()) {
            if (BtnMax.BtnRect.Contains(p)) return 2;
            n = 2;
        }
        if (skinSysMenu_->VisibleMin()) {
            ++n;
            if (BtnMin.BtnRect.Contains(p)) return n;
        }
        if (Form->BorderIcons().Contains(biHelp)) {
            ++n;
            if (BtnHelp.BtnRect.Contains(p)) return n;
        }
    }
    for (int i = 0; i < titleButtons_->Count(); ++i) {
        // The ordinal advances for hidden title buttons too, because HTProcess turns it back into
        // an index into the same list. Skipping them would make it address the wrong button.
        ++n;
        TvTitleButton* button = titleButtons_->Items(i);
        if (button->Visible() && button->BtnData.BtnRect.Contains(p)) return n;
    }
    if (titleBar_) {
        // A spacer or an information field ends the search with nothing under the point.
        for (int i = 0; i < titleBar_->Items()->Count(); ++i) {
            ++n;
            TvnTitleBarItem* item = titleBar_->Items()->Items(i);
            if (item->Enabled && item->ItemRect.Contains(p))
                return item->Style() == bsSpacing || item->Style() == bsInfo ? 0 : n;
        }
    }
    return closeHit ? 1 : 0;
}

int TvSkinProvider::HTProcess(TMessage& message) {
    // These macros keep the sign, which matters on monitors left of or above the primary one,
    // where screen coordinates are negative.
    const int mx = GET_X_LPARAM(message.LParam), my = GET_Y_LPARAM(message.LParam);
    const TPoint p = CursorToPoint(mx, my);
    const HWND window = Form->Handle();
    const bool isIconic = IsIconic(window);
    int result = HTCLIENT;
    if (const int a = captionItemAt(p); a > 0) {
        const bool visibleMax = skinSysMenu_ && skinSysMenu_->VisibleMax();
        const bool visibleMin = skinSysMenu_ && skinSysMenu_->VisibleMin();
        const bool help = Form->BorderIcons().Contains(biHelp);
        // The number of system button ordinals, which come before the title buttons. With Close,
        // Max and Min s is 3, so ordinal 5 is title button 5 - 3 - 1 = 1. With two title buttons,
        // ordinal 6 is title bar item 6 - 3 - 2 - 1 = 0.
        int s = 0;
        if (SysMenuTaken) s = 1 + (visibleMax ? 1 : 0) + (visibleMin || isIconic ? 1 : 0) + (help ? 1 : 0);
        const int count = titleButtons_->Count();
        if (a > s && a <= s + count) {
            const int i = a - s - 1;
            if (titleButtons_->Items(i)->Enabled) result = HTUDBTN + i;
        } else if (a > s + count) {
            const int i = a - s - count - 1;
            if (titleBar_ && i < titleBar_->Items()->Count()) {
                TvnTitleBarItem* item = titleBar_->Items()->Items(i);
                // A tab that is down is no button any more.
                if (item->Enabled && (item->Style() != bsTab || !item->Down())) result = HTITEM + i;
            }
        } else if (a == 1) {
            if (SysMenuTaken) result = HTCLOSE;
        } else if (a == 2) {
            if (visibleMax) {
                // The Max button also serves as Restore. With Max disabled it still answers as a
                // button if Restore is enabled and the window is not minimized; otherwise the spot
                // acts as plain caption.
                if (skinSysMenu_->EnabledMax()) result = HTMAXBUTTON;
                else if (!skinSysMenu_->EnabledRestore() || isIconic) result = HTCAPTION;
                else result = HTMAXBUTTON;
            } else if (visibleMin || isIconic) {
                result = skinSysMenu_->EnabledMin() ? HTMINBUTTON : HTCAPTION;
            } else if (help) {
                result = HTHELP;
            }
        } else if (a == 3) {
            if (visibleMin || isIconic) result = isIconic || skinSysMenu_->EnabledMin() ? HTMINBUTTON : HTCAPTION;
            else if (help) result = HTHELP;
        } else if (a == 4) {
            if (help && visibleMax) result = HTHELP;
        }
        // HTCLIENT doubles as "nothing decided": a disabled title button, for instance, leaves it
        // unchanged and the point goes on to the frame and caption tests.
        if (result != HTCLIENT) return result;
    }
    // Frame sides, of a sizing frame only; a border window answers for its own sides.
    const int b = SysBorderWidth(window, BorderForm(), true);
    if (!IsZoomed(window) && HasThickFrame(window) && !BorderForm()) {
        int side = 0;
        if (p.Y < SysBorderHeight(window, nullptr, false)) side = HTTOP;
        else if (p.Y > Form->Height() - b) side = HTBOTTOM;
        // The horizontal test refines the vertical result, so a point within both bands becomes a
        // corner and one within this band alone becomes a plain side.
        if (p.X < b) side = side == HTTOP ? HTTOPLEFT : side == HTBOTTOM ? HTBOTTOMLEFT : HTLEFT;
        else if (p.X > Form->Width() - b) side = side == HTTOP ? HTTOPRIGHT : side == HTBOTTOM ? HTBOTTOMRIGHT : HTRIGHT;
        if (side != 0) return side;
    }
    // The caption band; its last row belongs to the menu line.
    const int c = SysBorderHeight(window, nullptr, true) + SysCaptHeight(Form);
    if (p.Y >= 0 && p.Y <= c) {
        const int menuTop = SysBorderHeight(window, nullptr, false) + SysCaptHeight(Form);
        const int menuBottom = SysBorderHeight(window, nullptr, false) + CaptionHeight(false) + MenuHeight();
        // The caption band includes its bottom row c, where the menu range starts. With a frame of
        // 8 and a caption of 23 both are 31, so row 31 answers as menu and rows 0 to 30 as caption
        // or icon.
        if (p.Y >= menuTop && p.Y <= menuBottom) return HTMENU;
        if (IconRect.Contains(p)) return HTSYSMENU;
        return HTCAPTION;
    }
    // Below all the menu rows lies the client. Only the grip's corner there answers as a sizing
    // corner, and only if the skin has a grip image.
    if (p.Y > c + GetLinesCount() * MenuHeight()) {
        TvSkinManager* m = manager();
        if ((IsGripVisible(this) || inScrollCorner(p)) && m && m->IsValidImgIndex(m->ConstData.GripRightBottom)) {
            const TPoint corner = gripCornerInWindow(m->ConstData.GripRightBottom);
            if (p.X > corner.X && p.Y > corner.Y) return HTBOTTOMRIGHT;
        }
        return HTCLIENT;
    }
    if (MDIButtonsNeeded()) {
        // The maximized child's buttons on the menu line, in form-image coordinates.
        const TRect shadow = ShadowSize();
        const TPoint q{p.X + DiffBorder(BorderForm()) + shadow.Left, p.Y + DiffTitle(BorderForm()) + shadow.Top};
        if (MDIBtnClose.BtnRect.Contains(q)) return HTMDICLOSE;
        if (MDIBtnMax.BtnRect.Contains(q)) return HTMDIMAX;
        if (MDIBtnMin.BtnRect.Contains(q)) return HTMDIMIN;
    }
    return HTMENU;
}

// RBGripPoint answers in form-image coordinates. Taking off the shadow and the border and title
// differences gives the window coordinates in which the hit test holds its point, the reverse of
// the shift used for the MDI buttons.
TPoint TvSkinProvider::gripCornerInWindow(int gripImage) {
    const TRect shadow = ShadowSize();
    const TPoint corner = RBGripPoint(gripImage);
    return TPoint{corner.X - DiffBorder(BorderForm()) - shadow.Left, corner.Y - DiffTitle(BorderForm()) - shadow.Top};
}

// The box between two shown skinned bars (window coordinates): the grip's place then.
bool TvSkinProvider::inScrollCorner(TPoint p) {
    TvnScrollWnd* adapter = FScrollAdapter;
    if (!adapter || !shownBar(adapter, true) || !shownBar(adapter, false)) return false;
    TRect h, v;
    AC_GetHScrollRect(adapter, Form->Handle(), h);
    AC_GetVScrollRect(adapter, Form->Handle(), v);
    const TPoint corner = FormLeftTop();
    // The box runs from the horizontal bar's right end to the vertical bar's right edge, over the
    // horizontal bar's height. Subtracting the form's corner turns the bars' screen rectangles
    // into window coordinates.
    const TRect box{h.Right - corner.X, h.Top - corner.Y, v.Right - corner.X, h.Bottom - corner.Y};
    return box.Contains(p);
}

// ---- The window region: the frame's transparent corners cut away ----

void TvSkinProvider::FillArOR() {
    // The list is rebuilt from scratch, so it ends up empty when there is no manager and
    // GetRgnFromArOR then gives a plain rectangle.
    RegionCuts.clear();
    TvSkinManager* m = manager();
    if (!m) return;
    if (const TvMaskData* border = maskOf(m, skinData_->BorderImageIndex)) {
        AddRgn(RegionCuts, CaptionWidth(), *border, 0, false);
        // The bottom cuts start at the height of the image's bottom border above the form's lower
        // edge, so they depend on the form's current height and must be refilled after a resize.
        AddRgn(RegionCuts, CaptionWidth(), *border, Form->Height() - border->BottomBorder, true);
    }
    const int title = TitleSkinIndex();
    if (m->IsValidSkinIndex(title)) {
        if (const TvMaskData* mask = maskOf(m, m->GetMaskIndex(title, TitleSkinSection(), "BORDERSMASK")))
            AddRgn(RegionCuts, CaptionWidth(), *mask, 0, false);
    }
}

// The caller owns the region returned. The cuts are stored relative to the form, and x and y move
// them together with the outer rectangle.
HRGN TvSkinProvider::GetRgnFromArOR(int x, int y) {
    HRGN region = CreateRectRgn(x, y, x + CaptionWidth(), y + Form->Height());
    for (const TRect& cut : RegionCuts) {
        if (cut.Width() <= 0 || cut.Height() <= 0) continue;
        HRGN hole = CreateRectRgn(x + cut.Left, y + cut.Top, x + cut.Right, y + cut.Bottom);
        CombineRgn(region, region, hole, RGN_DIFF);
        // CombineRgn copies the result into region, so each hole can be deleted at once; kept,
        // they would use up one GDI handle per cut at every update.
        DeleteObject(hole);
    }
    return region;
}

void TvSkinProvider::UpdateRgn(bool repaint) {
    if (!drawNonClientArea_ || !Form->HandleAllocated() || regionFrozen_) return;
    const HWND window = Form->Handle();
    if (!haveBorder() && !IsIconic(window) && !HasThickFrame(window)) return;
    // A form procedure may decline a shaped window until the first full paint.
    if (!paintedOnce_ && SendMessage(window, 0xBC4D, 0x41A2, 0) == 0x41A2) return;
    // A docked form has the shape of its dock site.
    if (Form->Parent() && Form->DragKind() == dkDock) {
        regionSize_ = TPoint{Form->Width(), Form->Height()};
        regionZoomed_ = IsZoomed(window) != 0;
        // A null region removes any earlier shape, so the docked form is a full rectangle again.
        // Size and zoom state are recorded here as they are for a shaped form.
        SetWindowRgn(window, nullptr, FALSE);
        return;
    }
    // Stays set until SetWindowRgn has returned, because that call sends position messages to the
    // window before it comes back.
    regionBusy_ = true;
    HRGN region;
    if (BorderForm()) {
        // The frame lies in the border window behind: the form keeps its client and menu line.
        const int w = SysBorderWidth(window, BorderForm(), false);
        // With a border of 8 and a caption of 23 the top edge is 31 in both cases, since
        // SysBorderHeight gives 0 when there is a border window.
        const int t = TallTitle ? w + SysCaptHeight(Form) : SysBorderHeight(window, BorderForm(), false) + SysCaptHeight(Form) + w;
        region = CreateRectRgn(w, t, Form->Width() - w, Form->Height() - w);
    } else if (IsZoomed(window) && Form->Constraints()->MaxWidth() == 0 && Form->Constraints()->MaxHeight() == 0 &&
        Form->FormStyle() != fsMDIChild) {
        // A maximized form shows exactly its work area: the frame lies outside the screen.
        const int fx = SysBorderWidth(window, nullptr, false), fy = SysBorderHeight(window, nullptr, false);
        region = CreateRectRgn(fx, fy, Form->Width() - fx, Form->Height() - fy);
    } else {
        region = GetRgnFromArOR(0, 0);
    }
    regionChanged_ = false;
    regionSize_ = TPoint{Form->Width(), Form->Height()};
    regionZoomed_ = IsZoomed(window) != 0;
    // The system owns the region after this call, so it must not be used or deleted here.
    SetWindowRgn(window, region, repaint ? TRUE : FALSE);
    regionBusy_ = false;
}
