// The caption of a skinned form: the images its buttons take from the skin, the layout of its
// icon, buttons and title-bar items, and the buttons redrawn one at a time, with their glow and
// hint, as the mouse moves over them and presses them.
#include <algorithm>
#include <cmath>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/Resources.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/forms/vSysMenu.h"
#include "skin/forms/vnTitleBar.h"
#include "skin/forms/vnFormsUtils.h"
#include "skin/graphics/vAlphaGraph.h"
#include "skin/graphics/vBorders.h"

// ---- Layout of the caption ----

void TvSkinProvider::UpdateIconsIndexes() {
    // Set before the manager check, so the choice between large and small buttons holds even
    // without a skin. CalcItems reads it again for the gap between buttons.
    bigButtons_ = Form->BorderStyle() == bsSingle || Form->BorderStyle() == bsSizeable;
    TvSkinManager* m = manager();
    if (!m) return;
    const int global = m->GetSkinIndex("GLOBALINFO");
    if (!m->IsValidSkinIndex(global)) return;
    auto mask = [&](const char* name) { return m->GetMaskIndex(global, "GLOBALINFO", name); };
    // These codes are the link back from the mouse: buttonOf turns the same code into the button
    // again.
    BtnMin.HitTest = HTMINBUTTON;
    BtnMax.HitTest = HTMAXBUTTON;
    BtnClose.HitTest = HTCLOSE;
    if (bigButtons_) {
        BtnMin.MaskIndex = mask("BICONMIN");
        BtnMax.MaskIndex = mask("BICONMAX");
        // A close button with no maximize or minimize button beside it may have an image of its
        // own. Where the skin lacks that one, the usual close image is used.
        const bool others = skinSysMenu_ && (skinSysMenu_->VisibleMax() || skinSysMenu_->VisibleMin());
        BtnClose.MaskIndex = others ? mask("BICONCLOSE") : mask("BICLOSEALONE");
        if (BtnClose.MaskIndex < 0) BtnClose.MaskIndex = mask("BICONCLOSE");
        BtnHelp.MaskIndex = mask("BICONHELP");
        BtnMin.BigImage = BtnMax.BigImage = BtnClose.BigImage = true;
    } else {
        BtnClose.MaskIndex = mask("SICONCLOSE");
        BtnMin.MaskIndex = mask("SICONMIN");
        BtnMax.MaskIndex = mask("SICONMAX");
        BtnHelp.MaskIndex = mask("SICONHELP");
        // Only the mask is borrowed from the big set here; BigImage still becomes false below, so
        // the button stays centred rather than top-aligned.
        if (BtnHelp.MaskIndex < 0) BtnHelp.MaskIndex = mask("BICONHELP");
        BtnMin.BigImage = BtnMax.BigImage = BtnClose.BigImage = false;
    }
    BtnHelp.BigImage = false;
    const bool mdiParent = Form->FormStyle() == fsMDIForm && !InState(m, csDesigning);
    // One missing close image moves the whole set to the big masks, so that the buttons of one
    // caption don't mix two sizes. BigImage changes with them because CalcItems aligns by it.
    if (BtnClose.MaskIndex < 0) {
        BtnClose.MaskIndex = mask("BICONCLOSE");
        BtnMin.MaskIndex = mask("BICONMIN");
        BtnMax.MaskIndex = mask("BICONMAX");
        BtnHelp.MaskIndex = mask("BICONHELP");
        BtnMin.BigImage = BtnMax.BigImage = BtnClose.BigImage = BtnHelp.BigImage = true;
        if (mdiParent) {
            MDIBtnMin.MaskIndex = mask("BICONMIN");
            MDIBtnMax.MaskIndex = mask("BICONMAX");
            MDIBtnClose.MaskIndex = mask("BICONCLOSE");
            MDIBtnMin.BigImage = MDIBtnMax.BigImage = MDIBtnClose.BigImage = true;
        }
    } else if (mdiParent) {
        // The maximized child's buttons on the menu line take the small set, else the caption's.
        MDIBtnMin.MaskIndex = mask("SICONMIN");
        MDIBtnMax.MaskIndex = mask("SICONMAX");
        MDIBtnClose.MaskIndex = mask("SICONCLOSE");
        MDIBtnMin.BigImage = MDIBtnMax.BigImage = MDIBtnClose.BigImage = false;
        // The minimize image stands for the whole small set: if it is missing, all three buttons
        // take what the caption's buttons received above.
        if (MDIBtnMin.MaskIndex < 0) {
            MDIBtnMin.MaskIndex = BtnMin.MaskIndex;
            MDIBtnMax.MaskIndex = BtnMax.MaskIndex;
            MDIBtnClose.MaskIndex = BtnClose.MaskIndex;
            MDIBtnMin.BigImage = MDIBtnMax.BigImage = MDIBtnClose.BigImage = true;
        }
    }
    // Kept in a field because CalcItems assigns it to the title buttons again at each layout,
    // after checking that the image is valid.
    titleButtonMask_ = mask("TITLEBUTTON");
    for (int i = 0; i < titleButtons_->Count(); ++i) {
        TvTitleButton* button = titleButtons_->Items(i);
        button->BtnData.MaskIndex = button->UseSkinData ? titleButtonMask_ : -1;
    }
}

// Lays the caption out from both ends: the icon from the left, then the buttons from the right
// edge inwards, with x as the running edge. What is left between them goes to the title bar.
// Coordinates are those of the cached image, so with a border window they include its shadow.
void TvSkinProvider::CalcItems() {
    TvSkinManager* m = manager();
    if (!m) return;
    const TvSkinData& global = *m->SkinData();
    const HWND window = Form->Handle();
    const bool maximized = IsZoomed(window);
    const int b = SysBorderWidth(window, BorderForm(), true);
    const TRect shadow = ShadowSize();
    int centre;
    int alignedTop;
    if (BorderForm()) {
        const int title = ActualTitleHeight();
        // The title fills the lowest rows of the caption, and this is the middle of those rows.
        // With a shadow of 10, a caption of 34 and a title of 30, it gives 10 + 15 + 4 = 29, which
        // is 15 above the bottom at 44.
        centre = shadow.Top + title / 2 + CaptionHeight(true) - title;
        captionBottom_ = CaptionHeight(true) + shadow.Top;
        if (maximized) {
            alignedTop = shadow.Top + 4;
            // A maximized title lower than the normal one moves the buttons down by the
            // difference: heights of 30 and 24 add 6. The max with 0 keeps a taller maximized
            // title from moving them up, and a MaxHeight of 0 changes nothing.
            if (global.MaxHeight != 0 && global.MaxHeight != global.TitleHeight)
                alignedTop += std::max(0, global.TitleHeight - global.MaxHeight);
        } else {
            alignedTop = shadow.Top + global.BITop;
        }
        // The skin's offset belongs to the normal title height, so a maximized form takes it only
        // when both heights are equal.
        if (!maximized || global.TitleHeight == global.MaxHeight) centre += global.CenterOffset;
    } else {
        centre = CaptionHeight(true) / 2 + SysBorderWidth(window, nullptr, true) / 2;
        alignedTop = maximized ? 7 : 0;
        captionBottom_ = SysBorderHeight(window, nullptr, true) + CaptionHeight(true) + shadow.Top;
    }
    if (maximized) centre += 2;
    captionCenterY_ = centre;

    IconRect.Left = b + global.BILeft + shadow.Left;
    if (IconVisible()) {
        IconRect.Right = IconRect.Left + TitleIconWidth();
        IconRect.Top = centre - TitleIconHeight() / 2;
        IconRect.Bottom = IconRect.Top + TitleIconHeight();
    } else {
        // A hidden icon becomes an empty rectangle at the left edge. Its Right still counts as the
        // start of the free caption, and its zero width drops the gap after it.
        IconRect.Right = IconRect.Left;
        IconRect.Top = IconRect.Bottom = 0;
    }

    // For example, a caption of 400 with BIRight 5, a right shadow of 10 and a border of 4 starts
    // at 381. A close button 30 wide then takes 351 to 381, and with a BISpace of 2 the next one
    // ends at 349.
    int x = CaptionWidth() - global.BIRight - shadow.Right - b;
    // Saved before x starts to move, since the title bar needs the edge as it was without buttons.
    const int rightLimit = x;
    const int height = ButtonHeight();
    auto place = [&](TvCaptionButton& button, int width) {
        button.BtnRect.Right = x;
        button.BtnRect.Left = x - width;
        // Top alignment needs both a big image and the skin's setting; every other button is
        // centred, so a height of 20 around a centre of 29 starts at 19.
        button.BtnRect.Top = button.BigImage && global.BIVAlign == 1 ? alignedTop : centre - height / 2;
        button.BtnRect.Bottom = button.BtnRect.Top + height;
        x = button.BtnRect.Left - (bigButtons_ ? global.BISpace : 0);
    };
    // Zero width marks a button as absent, and RepaintButton draws nothing directly for such a
    // rectangle. As x doesn't move, the next button closes the gap.
    auto hide = [](TvCaptionButton& button) { button.BtnRect.Right = button.BtnRect.Left; };
    if (skinSysMenu_ && SysMenuTaken) {
        place(BtnClose, SysButtonWidth(BtnClose));
        if (skinSysMenu_->VisibleMax()) {
            // Replaces the mask chosen in UpdateIconsIndexes, because the image depends on the
            // window state at the time of the layout.
            BtnMax.MaskIndex = maximized ? m->ConstData.MaskNormBtn : m->ConstData.MaskMaxBtn;
            place(BtnMax, SysButtonWidth(BtnMax));
        } else {
            hide(BtnMax);
        }
        if (skinSysMenu_->VisibleMin()) {
            // A minimized form other than the main one shows the restore image on its minimize
            // button.
            const bool iconicChild = IsIconic(window) && Application && Application->MainForm() != Form;
            BtnMin.MaskIndex = iconicChild ? m->ConstData.MaskNormBtn : m->ConstData.MaskMinBtn;
            place(BtnMin, SysButtonWidth(BtnMin));
        } else {
            hide(BtnMin);
        }
        if (Form->BorderIcons().Contains(biHelp)) {
            x -= 6;
            BtnHelp.MaskIndex = m->ConstData.MaskHelpBtn;
            place(BtnHelp, SysButtonWidth(BtnHelp));
        } else {
            hide(BtnHelp);
        }
    } else {
        hide(BtnClose);
    }
    if (titleButtons_->Count() > 0) {
        x -= 6;
        for (int i = 0; i < titleButtons_->Count(); ++i) {
            TvTitleButton* button = titleButtons_->Items(i);
            // A hidden button takes no room but keeps its index. If items 0 and 2 are visible,
            // they get HTUDBTN and HTUDBTN + 2, which buttonOf resolves by subtracting HTUDBTN.
            if (!button->Visible()) continue;
            button->BtnData.MaskIndex =
                button->UseSkinData && m->IsValidImgIndex(titleButtonMask_) ? titleButtonMask_ : -1;
            place(button->BtnData, UserButtonWidth(button));
            button->BtnData.HitTest = HTUDBTN + i;
        }
    }
    if (titleBar_) {
        // The free caption between the icon and the buttons belongs to the title bar's items.
        titleBar_->RightLimit = rightLimit;
        // CalcSizes comes last, after the limits and the area are set for the new layout.
        titleBar_->CenterY = centre;
        titleBar_->ItemsArea = TRect{IconRect.Right + (IconRect.Width() > 0 ? 6 : 0), GetTopCoord(), x - 6, captionBottom_};
        titleBar_->CalcSizes();
    }
}

// ---- Caption buttons, one at a time ----

TvCaptionButton* TvSkinProvider::buttonOf(int code) {
    // A null result means that the code is no button; callers then try itemOf. The bound on Count
    // keeps a code past the last title button from indexing the list.
    switch (code) {
    case HTMINBUTTON: return &BtnMin;
    case HTMAXBUTTON: return &BtnMax;
    case HTCLOSE: return &BtnClose;
    case HTHELP: return &BtnHelp;
    case HTMDICLOSE: return &MDIBtnClose;
    case HTMDIMAX: return &MDIBtnMax;
    case HTMDIMIN: return &MDIBtnMin;
    default: break;
    }
    if (code >= HTUDBTN && code - HTUDBTN < titleButtons_->Count()) return &titleButtons_->Items(code - HTUDBTN)->BtnData;
    return nullptr;
}

// Moves the hot state to another code: the old button or item returns to state 0 and loses its
// hint, then the new one gets state 1. A code below 1 only clears. The states are 0 for normal, 1
// for hot and 2 for pressed.
void TvSkinProvider::SetHotHT(int code, bool repaint) {
    if (!drawNonClientArea_) return;
    if (TMenuItem* item = HotItem) {
        // A hot menu-line item goes back to normal as the caption takes the mouse.
        HotItem = nullptr;
        RepaintMenuItem(item, HotItemRect, TOwnerDrawState{});
    }
    // The test for above 0 skips both "nothing hot" and the -1 that SetPressedHT leaves after a
    // tab is pressed, so such a tab keeps its pressed look.
    if (code != HotHitCode && HotHitCode > 0) {
        if (TvCaptionButton* old = buttonOf(HotHitCode)) {
            old->BtnState = 0;
            if (HotHitCode >= HTUDBTN) HideTitleBtnHint(titleButtons_->Items(HotHitCode - HTUDBTN));
            if (repaint) RepaintButton(HotHitCode);
        } else if (TvnTitleBarItem* item = itemOf(HotHitCode)) {
            if (item->OnMouseLeave) item->OnMouseLeave(item);
            item->SetState(0);
            HideHintWnd(item);
            if (repaint) RepaintButton(HotHitCode);
        }
    }
    HotHitCode = code;
    // While a button is held down the code is still recorded, but nothing new lights up under the
    // mouse.
    if (CaptionBtnDown || code < 1) return;
    if (TvCaptionButton* button = buttonOf(code)) {
        button->BtnState = 1;
        if (code >= HTUDBTN) ShowTitleBtnHint(titleButtons_->Items(code - HTUDBTN));
        if (repaint) RepaintButton(code);
    } else if (TvnTitleBarItem* item = itemOf(code)) {
        if (item->OnMouseEnter) item->OnMouseEnter(item);
        item->SetState(1);
        ShowHintWnd(item);
        if (repaint) RepaintButton(code);
    }
}

// Gives the code state 2 and starts tracking the press through CaptionBtnDown. Whatever else was
// hot goes back to normal first, so two buttons never keep a highlight at once.
void TvSkinProvider::SetPressedHT(int code) {
    if (code != HotHitCode && HotHitCode != 0) {
        if (TvCaptionButton* old = buttonOf(HotHitCode)) {
            old->BtnState = 0;
            if (HotHitCode >= HTUDBTN) titleButtons_->Items(HotHitCode - HTUDBTN)->HintWnd.reset();
            RepaintButton(HotHitCode);
        } else if (TvnTitleBarItem* item = itemOf(HotHitCode)) {
            item->SetState(0);
            HideHintWnd(item);
            RepaintButton(HotHitCode);
        }
    }
    HotHitCode = code;
    // A maximize button that can neither maximize nor restore takes no press. Restoring counts
    // only while the form is maximized, and leaving here keeps CaptionBtnDown as it was.
    if (code == HTMAXBUTTON && skinSysMenu_ &&
        !(skinSysMenu_->EnabledMax() || (IsZoomed(Form->Handle()) && skinSysMenu_->EnabledRestore()))) {
        HotHitCode = 0;
        return;
    }
    if (TvCaptionButton* button = buttonOf(code)) {
        // The child's maximize button may be denied the pressed look, yet the press is tracked
        // like any other.
        if (code != HTMDIMAX || (skinSysMenu_ && skinSysMenu_->EnabledMax())) button->BtnState = 2;
        if (code >= HTUDBTN) titleButtons_->Items(code - HTUDBTN)->HintWnd.reset();
    } else if (TvnTitleBarItem* item = itemOf(code)) {
        item->SetState(2);
        HideHintWnd(item);
        if (item->Style() == bsTab) {
            // A tab shows its pressed look as soon as it is down; no fade and no press to track.
            item->FreeAnimation();
            // Returning here skips CaptionBtnDown, and -1 makes the next SetHotHT pass over the
            // tab instead of resetting its state.
            HotHitCode = -1;
            return;
        }
    }
    CaptionBtnDown = true;
    RepaintButton(code);
}

// Shows the current state of one button or item. Title-bar items and most buttons of top-level
// forms go to an animation; otherwise the button is redrawn in the cached image and that rectangle
// is copied to the window. The state must be set before the call, as it is read here.
void TvSkinProvider::RepaintButton(int code) {
    if (!skinData_->CacheBitmap || !Form->HandleAllocated()) return;
    if (TvnTitleBarItem* item = itemOf(code)) {
        // Items always fade, over the border window when there is one.
        if (!item->Visible()) return;
        const int state = item->GetState();
        StartItemAnimation(item, state, 10, state != 0, BorderForm() ? BorderForm()->BorderWindow : nullptr);
        return;
    }
    TvCaptionButton* button = buttonOf(code);
    if (!button) return;
    if (code >= HTUDBTN && !titleButtons_->Items(code - HTUDBTN)->Visible()) return;
    // The range test relies on the code of the child's maximize button lying between the other
    // two.
    const bool mdiButton = code >= HTMDICLOSE && code <= HTMDIMIN;
    if (mdiButton && !MDIButtonsNeeded()) return;
    TvSkinManager* m = manager();
    const HWND window = Form->Handle();
    // Fades run where layered windows can show them, on top-level forms at rest; never for the
    // buttons of a maximized child.
    const bool animated = !mdiButton && m && (m->Effects()->GetAllowGlowing() || BorderForm()) && Flags == 0 &&
                          !Form->Parent() && Form->FormStyle() != fsMDIChild;
    if (animated) {
        if (button->BtnState != -1) {
            const int state = button->BtnState;
            StartSBAnimation(*button, state, state == 2 ? 1 : 10, state != 0, this);
        }
        // The animation takes over the drawing, so the cached image and the glow code below are
        // left alone.
        return;
    }
    // State -1 asks for no drawing at all, only for the glow to end.
    if (button->BtnState == -1) {
        if (button->GlowHandle >= 0) HideGlow(button->GlowHandle);
        button->GlowHandle = -1;
        return;
    }
    TBitmap* image = skinData_->CacheBitmap;
    const TRect r = button->BtnRect;
    if (r.Width() <= 0) return;
    if (r.Left > IconRect.Right && buttonsBG_ && !buttonsBG_->Empty()) {
        // The picture under the button comes back before the button is drawn in its new state.
        const int sx = buttonsBG_->Width() - (CaptionWidth() - r.Left);
        // The saved strip is the right end of the caption, so its columns are counted from there.
        // With a strip of 150, a caption of 400 and a button at 351, the strip begins at 250 and
        // the source column is 101.
        BitBlt(dcOf(image), r.Left, r.Top, SysButtonWidth(*button), ButtonHeight(), dcOf(buttonsBG_.get()), sx, r.Top,
               SRCCOPY);
    }
    int mask = button->MaskIndex;
    bool disabled = false;
    TvSystemMenu* childMenu = MaximizedChildProvider ? MaximizedChildProvider->SkinSysMenu() : nullptr;
    // With a maximized child this button restores it, so it takes the restore image, from the
    // small set first, and is disabled when the child can't be restored.
    if (code == HTMDIMAX) {
        TCustomForm* child = MDISkinProvider ? MDISkinProvider->Form->ActiveMDIChild() : nullptr;
        if (child && child->WindowState() == wsMaximized) {
            mask = m->GetMaskIndex("GLOBALINFO", "SICONNORM");
            if (mask < 0) mask = m->ConstData.MaskNormBtn;
        }
        disabled = childMenu && !childMenu->EnabledRestore();
    }
    if (code == HTMDIMIN && childMenu && !childMenu->EnabledMin()) return;
    if (code == HTMAXBUTTON && IsZoomed(window)) mask = m->ConstData.MaskNormBtn;
    // Comes after the test for a maximized window so that the minimized state decides: the
    // minimize button then restores, and the maximize button shows its plain image again.
    if (IsIconic(window)) {
        if (code == HTMINBUTTON) mask = m->ConstData.MaskNormBtn;
        if (code == HTMAXBUTTON) {
            mask = m->ConstData.MaskMaxBtn;
            disabled = skinSysMenu_ && !skinSysMenu_->EnabledMax();
        }
    }
    // On a maximized form the button restores, so a disabled maximize command doesn't grey it.
    if (code == HTMAXBUTTON && skinSysMenu_ && !skinSysMenu_->EnabledMax() && !IsZoomed(window)) disabled = true;
    if (const TvMaskData* md = maskOf(m, mask)) {
        if (code < HTUDBTN) {
            // Look 2 is for a disabled button in any state, or a normal one on an inactive form. A
            // hot or pressed button that is enabled gets look 1 even when the form is inactive.
            const int look = (disabled || button->BtnState == 0) && (disabled || !FormActive) ? 2 : 1;
            DrawSkinGlyph(image, TPoint{r.Left, r.Top}, button->BtnState, look, *md, MakeCacheInfo(image));
        } else if (titleButtons_->Items(code - HTUDBTN)->UseSkinData) {
            const int look = button->BtnState == 0 && !FormActive ? 2 : 1;
            DrawSkinGlyph(image, TPoint{r.Left, r.Top}, button->BtnState, look, *md, MakeCacheInfo(image));
        }
    }
    if (code >= HTUDBTN) {
        TBitmap* glyph = titleButtons_->Items(code - HTUDBTN)->Glyph();
        if (!glyph->Empty()) {
            // A pressed glyph moves one pixel right and down. A glyph 16 wide in a button 30 wide
            // starts 7 pixels in, or 8 when pressed.
            const int shift = button->BtnState == 2 ? 1 : 0;
            const int x = r.Left + (r.Width() - glyph->Width()) / 2 + shift;
            const int y = r.Top + (r.Height() - glyph->Height()) / 2 + shift;
            // A 32-bit glyph is blended through its own alpha; any other is drawn with the colour
            // of its bottom left pixel taken as transparent.
            if (glyph->PixelFormat() == pf32bit)
                CopyByMask(TRect{x, y, x + glyph->Width(), y + glyph->Height()}, TRect{0, 0, glyph->Width(), glyph->Height()},
                           image, glyph, EmptyCI, true);
            else
                CopyTransBitmaps(image, glyph, x, y, static_cast<TvColor>(glyph->Canvas()->Pixel(0, glyph->Height() - 1)));
        }
    }
    // The window DC covers the caption, which a client DC would leave out, and its origin is the
    // window's corner. It must be released below after its state is restored.
    const HDC dc = GetWindowDC(window);
    const int saved = SaveDC(dc);
    TPoint to{r.Left, r.Top};
    if (TvnBorderForm* border = BorderForm()) {
        // The window shows the image without the border window's margins; a maximized form's
        // caption lies where the border window puts it.
        to.X -= DiffBorder(border) + ShadowSize().Left;
        if (!IsZoomed(window)) to.Y -= DiffTitle(border) + ShadowSize().Top;
        else if (TallTitle) to.Y -= border->WindowOffsetY(true);
        else to.Y -= border->OffsetY();
    }
    BitBlt(dc, to.X, to.Y, r.Width(), r.Height(), dcOf(image), r.Left, r.Top, SRCCOPY);
    RestoreDC(dc, saved);
    ReleaseDC(window, dc);
    showButtonGlow(*button, code);
}

// A hot system button may glow beyond its rectangle; any other state hides the glow.
void TvSkinProvider::showButtonGlow(TvCaptionButton& button, int code) {
    TvSkinManager* m = manager();
    int size = 0, margin = 0;
    if (m && button.BtnState == 1) {
        const TvSkinData& global = *m->SkinData();
        // Only these three buttons can have a glow; for any other code the size stays 0 and the
        // call ends by hiding.
        if (code == HTMINBUTTON) size = global.BIMinGlow, margin = global.BIMinGlowMargin;
        if (code == HTMAXBUTTON) size = global.BIMaxGlow, margin = global.BIMaxGlowMargin;
        if (code == HTCLOSE) size = global.BICloseGlow, margin = global.BICloseGlowMargin;
    }
    const TvMaskData* md = maskOf(m, button.MaskIndex);
    if (size > 0 && md && m->Effects()->GetAllowGlowing() && !Form->Parent() && Form->FormStyle() != fsMDIChild) {
        RECT window;
        // BtnRect is measured in the border window when there is one, so that window's corner must
        // be the base for screen coordinates. A window at 100 and a button at 351 give 451.
        const HWND reference = BorderForm() && BorderForm()->BorderWindow ? BorderForm()->BorderWindow->Handle() : Form->Handle();
        GetWindowRect(reference, &window);
        const TRect r{window.Left + button.BtnRect.Left, window.Top + button.BtnRect.Top, window.Left + button.BtnRect.Right,
                      window.Top + button.BtnRect.Bottom};
        // An existing handle means the glow is already showing, so repeated repaints of a hot
        // button don't stack a second one.
        if (button.GlowHandle < 0)
            button.GlowHandle = ShowGlow(r, TRect{0, 0, r.Width(), r.Height()}, "GLOBALINFO", md->KeyName + "GLOW", margin,
                                         255, reference, m);
        return;
    }
    if (button.GlowHandle >= 0) HideGlow(button.GlowHandle);
    button.GlowHandle = -1;
}

void TvSkinProvider::ShowTitleBtnHint(TvTitleButton* button) {
    // A hint that is still up stays where it is, so moving within the same button doesn't make it
    // jump.
    if (button->HintWnd || button->Hint.empty() || !Form->HandleAllocated()) return;
    TRect work;
    vnWorkRect(Form, work);
    button->HintWnd.reset(ShowCaptionHint(button->Hint, work));
}

// Builds the hint window, places it by the mouse and shows it without taking the focus. The caller
// owns the result; until the release at the end, the smart pointer frees it if a step throws.
THintWindow* ShowCaptionHint(const String& text, const TRect& work) {
    std::unique_ptr<THintWindow, TvFreeObject> hint(new THintWindow(nullptr));
    hint->SetVisible(false);
    hint->SetColor(clInfoBk);
    TRect r = hint->CalcHintRect(800, text, nullptr);
    POINT cursor;
    GetCursorPos(&cursor);
    // Below and right of the mouse, pulled back inside the work area.
    int x = cursor.X + 8, y = cursor.Y + 16;
    // With the mouse at 1900, a hint 120 wide and a work area ending at 1920, the left edge of
    // 1908 is pulled back to 1800.
    if (x + r.Width() > work.Right) x = work.Right - r.Width();
    if (y + r.Height() > work.Bottom) y = work.Bottom - r.Height();
    r = TRect{x, y, x + r.Width(), y + r.Height() + 4};
    hint->SetCaption(text);
    hint->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    const HWND window = hint->Handle();
    SetWindowPos(window, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE);
    // Both start as FALSE, so a setting that can't be read counts as switched off.
    BOOL animation = FALSE, fade = FALSE;
    SystemParametersInfo(SPI_GETTOOLTIPANIMATION, 0, &animation, 0);
    SystemParametersInfo(SPI_GETTOOLTIPFADE, 0, &fade, 0);
    // The fade needs both system settings and a text under 100 characters; a longer hint appears
    // at once through ShowWindow.
    if (text.size() < 100 && animation && fade) AnimateWindow(window, 200, AW_BLEND);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
    return hint.release();
}

void TvSkinProvider::HideTitleBtnHint(TvTitleButton* button) { button->HintWnd.reset(); }

// Keeps a copy of the caption's right end as it is in the cached image at this moment. It must
// therefore be taken before the buttons are drawn, or RepaintButton would bring back their old
// look as background.
void TvSkinProvider::SaveBGForBtns(bool full) {
    TBitmap* image = skinData_->CacheBitmap;
    if (!image) return;
    const HWND window = Form->Handle();
    if (!buttonsBG_) buttonsBG_ = std::make_unique<TBitmap>();
    buttonsBG_->SetPixelFormat(image->PixelFormat());
    // With a border window its frame and shadow lie right and above the buttons too.
    const TRect shadow = ShadowSize();
    const int width = SysBorderWidth(window, BorderForm(), true) + TitleBtnsWidth() + shadow.Right + 10;
    const int height = SysBorderHeight(window, BorderForm(), true) + CaptionHeight(true) +
                       SysBorderWidth(window, BorderForm(), false) + MenuHeight() + shadow.Top;
    buttonsBG_->SetSize(width, height);
    // Without full, only the rows of the caption are copied and the menu line below is left out.
    const int rows = full ? height : SysBorderHeight(window, BorderForm(), true) + CaptionHeight(true);
    // The caption's right end, up to the image's edge: a single button's repaint reads it back there.
    BitBlt(dcOf(buttonsBG_.get()), 0, 0, width, rows, dcOf(image), CaptionWidth() - width, 0, SRCCOPY);
}

// Puts the whole saved strip back. Its place is worked out from the right end with the strip's own
// width, so the caption must be as wide as it was when the strip was saved.
void TvSkinProvider::RestoreBtnsBG() {
    TBitmap* image = skinData_->CacheBitmap;
    if (!image || !buttonsBG_ || buttonsBG_->Empty()) return;
    BitBlt(dcOf(image), CaptionWidth() - buttonsBG_->Width(), 0, buttonsBG_->Width(), buttonsBG_->Height(),
           dcOf(buttonsBG_.get()), 0, 0, SRCCOPY);
}
