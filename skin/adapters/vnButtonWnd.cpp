/*
 * Gives native button windows a skinned look by answering their messages in place of the system's
 * own painting. vnWndProc follows focus, text, press and mouse changes, marks the cached picture
 * stale and asks for a repaint; AC_WMPaint then has PrepareCache compose the button in FSkinData's
 * cache bitmap and copies it to the window in one step. CurrentState chooses the look that
 * background, caption and glyph share. The variants for TBitBtn and TCustomButton supply their own
 * caption and glyph geometry to the same sequence.
 */
#include "skin/adapters/vnButtonWnd.h"

#include <algorithm>

#include "platform/vcl/Buttons.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnGlow.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "skin/graphics/vnAlphaImageList.h"

namespace {

// Both parameters of a paint message may carry the DC.
HDC paintDC(const TMessage& message) { return reinterpret_cast<HDC>(message.WParam); }

}  // namespace

// Fades the finished picture towards what lies behind the button: the parent's cached picture
// where there is one, otherwise the parent's plain colour.
void VeilDisabled(TBitmap* cache, const TCacheInfo& ci, TPoint position, TSize size) {
    if (ci.IsValid && ci.SourceBitmap) {
        const int x = position.X + ci.SourceX, y = position.Y + ci.SourceY;
        // Right and bottom name the last pixel, hence the minus one: a button 75 wide that starts
        // at 15 in the source runs to 89.
        BlendTransRectangle(cache, 0, 0, ci.SourceBitmap, TRect{x, y, x + size.cx - 1, y + size.cy - 1}, 0.4, clFuchsia);
    } else {
        BlendTransBitmap(cache, 0.4, SwapColor(ColorToRGB(ci.PlainColor)));
    }
}

// ---- TvnBtnWnd ----

TvnBtnWnd::TvnBtnWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section, bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {
    // An empty section name selects the general button skin.
    if (section.empty()) FSkinData->SetSkinSection("BUTTON");
}

DWORD TvnBtnWnd::CtrlStyle() const { return static_cast<DWORD>(GetWindowLongPtr(FHandle, GWL_STYLE)); }

bool TvnBtnWnd::Down() const { return (SendMessage(FHandle, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

void TvnBtnWnd::Repaint() { RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

// Returns 2 for pressed, 1 for the hot look and 0 for the normal or disabled look. The order
// matters: pressed wins over the rest, and a disabled button is settled before focus can make it
// hot. The call is not a pure query, since the pressed case also takes down a running glow.
int TvnBtnWnd::CurrentState() {
    if (Down()) {
        HideGlow(FSkinData->GlowIndex);
        ClearGlows(false);
        return 2;
    }
    if (!IsWindowEnabled(FHandle)) return 0;
    if (GetFocus() == FHandle || (DefaultManager && DefaultManager->ActiveControl == FHandle)) return 1;
    // The default button shows the hot look.
    const DWORD style = CtrlStyle();
    // With a VCL host the whole button type must be BS_DEFPUSHBUTTON; without one the lowest bit
    // decides. The types differ under the two tests: BS_OWNERDRAW (0x0B) gives 0 here but would
    // give 1 below.
    if (FSkinData->HostControl) return (style & 0xF) == BS_DEFPUSHBUTTON ? 1 : 0;
    return (style & 1) ? 1 : 0;
}

// Without a glyph the caption may use the window's width plus one; with a glyph, what the glyph
// leaves, but not less than zero. A window 75 wide allows 76, or 59 beside a glyph of 16.
int TvnBtnWnd::MaxCaptionWidth() {
    if (FWindowText.empty()) return 0;
    const int glyphWidth = GlyphSize().cx;
    if (glyphWidth != 0) return std::max(FWindowSize.cx - glyphWidth, 0);
    return FWindowSize.cx + 1;
}

// DT_CALCRECT draws nothing and only resizes the rectangle. The text is measured with the font
// currently set on the cache canvas, so the caller must have chosen the font first.
TSize TvnBtnWnd::TextRectSize() {
    TRect r{0, 0, MaxCaptionWidth() + 2, 0};
    UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_CENTER;
    if (!(CtrlStyle() & BS_MULTILINE)) flags |= DT_WORDBREAK;
    vnDrawText(FSkinData->CacheBitmap->Canvas()->Handle(), FWindowText, r, flags);
    return TSize{r.Width(), r.Height()};
}

// Centres the text and widens the box by one pixel on the left and two on the right. For a 75 by
// 25 window and text of 40 by 13, dx is 17 and dy is 6, giving left 16, top 6, right 60 and bottom
// 19.
TRect TvnBtnWnd::CaptionRect() {
    const TSize text = TextRectSize();
    const int w = FWindowSize.cx, h = FWindowSize.cy;
    const int dx = (w - text.cx) / 2, dy = (h - text.cy) / 2;
    TRect r{dx - 1, dy, w - dx + 2, h - dy};
    if (Down()) r = r.Offset(1, 1);
    return r;
}

void TvnBtnWnd::DoDrawText(TRect& r, UINT flags) {
    vnWriteTextEx(FSkinData->CacheBitmap->Canvas(), FWindowText, true, r, flags, FSkinData, CurrentState() != 0);
}

void TvnBtnWnd::DrawCaption() {
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    // The font has to be set before CaptionRect, which measures the text on this canvas.
    if (TControl* host = FSkinData->HostControl)
        canvas->SetFont(host->Font());
    else
        AssignSystemFont(canvas, 5);
    TRect r = CaptionRect();
    // DoDrawText takes r by reference and may change it; the focus frame needs the box as it was.
    const TRect captionRect = r;
    UINT flags = DT_CENTER | DT_EXPANDTABS;
    if (!(CtrlStyle() & BS_MULTILINE)) flags |= DT_WORDBREAK;
    if (GetWindowLongPtr(FHandle, GWL_EXSTYLE) & WS_EX_RTLREADING) flags |= DT_RTLREADING;
    // Keeps the text from filling its background over the skin.
    SetBkMode(canvas->Handle(), TRANSPARENT);
    DoDrawText(r, flags);
    const TvGeneralData* section = FSkinData->SectionData();
    if (IsWindowEnabled(FHandle) && (SendMessage(FHandle, BM_GETSTATE, 0, 0) & BST_FOCUS) && !FWindowText.empty() &&
        section && section->ShowFocus)
        FocusRect(canvas,
                  TRect{captionRect.Left - 1, captionRect.Top - 1, captionRect.Right + 1, captionRect.Bottom + 1},
                  clBtnFace, clBlack);
}

// Composes the picture from back to front: skin background, caption, glyph. The size and position
// fields are refreshed first because everything after depends on them.
void TvnBtnWnd::PrepareCache() {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    TCacheInfo ci;
    GetParentCacheHwnd(FHandle, ci);
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    cache->SetSize(FWindowSize.cx, FWindowSize.cy);
    const int down = Down() ? 1 : 0;
    PaintItem(FSkinData, ci, true, CurrentState(), TRect{0, 0, FWindowSize.cx, FWindowSize.cy}, FWindowPos, cache, true,
              down, down);
    DrawCaption();
    DrawGlyph();
    // Comes last so that caption and glyph fade together with the background.
    if (!IsWindowEnabled(FHandle)) VeilDisabled(cache, ci, FWindowPos, FWindowSize);
    FSkinData->BackgroundDirty = false;
}

void TvnBtnWnd::AC_WMPaint(TMessage& message) {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    PAINTSTRUCT ps;
    // BeginPaint also marks the window as painted. It runs even when drawing is held back below,
    // as Windows would otherwise keep sending WM_PAINT.
    BeginPaint(FHandle, &ps);
    if (!InAnimationProcess || FSkinData->PrintTarget) {
        // While an update is in progress nothing is drawn, and the flag records the missed paint;
        // SCMD_PARENTUPDATED looks at it later and redraws. An animation step is not held back.
        FSkinData->PaintSuspended = FSkinData->GetUpdating() && !InAnimationProcess;
        if (!FSkinData->PaintSuspended) {
            HDC given = paintDC(message);
            // A DC that came with the message belongs to its sender; one fetched here must be
            // released below.
            HDC dc = given ? given : GetDC(FHandle);
            FSkinData->BackgroundDirty = true;
            PrepareCache();
            BitBlt(dc, 0, 0, FSkinData->CacheBitmap->Width(), FSkinData->CacheBitmap->Height(),
                   FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
            if (!given) ReleaseDC(FHandle, dc);
        }
    }
    EndPaint(FHandle, &ps);
}

void TvnBtnWnd::vnWndProc(TMessage& message) {
    auto base = [&] { TvnMainWnd::vnWndProc(message); };
    auto previous = [&] { passOn(message); };
    // Runs the standard handling with redrawing switched off, so that the system's button cannot
    // flash its own look. Nothing is shown by this step itself, so the callers repaint afterwards.
    auto quietly = [&](auto&& step) {
        SendMessage(FHandle, WM_SETREDRAW, 0, 0);
        step();
        SendMessage(FHandle, WM_SETREDRAW, 1, 0);
    };
    // The second test matters if the message number is zero: WM_NULL is 0 and would be taken for a
    // skin command.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        switch (HIWORD(message.WParam)) {
        case SCMD_PARENTUPDATED:
            if (!FSkinData->PaintSuspended) break;
            FSkinData->PaintSuspended = false;
            // If the update is still going on, the flag stays set and the redraw waits for the
            // next notice.
            FSkinData->PaintSuspended = FSkinData->GetUpdating();
            if (!FSkinData->PaintSuspended)
                RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
            return;
        case SCMD_MOUSEENTER:
            if (!FSkinData->MouseInside && DefaultManager && DefaultManager->ActiveControl == FHandle) {
                TPoint cursor;
                vnMousePos(cursor);
                RECT window;
                GetWindowRect(FHandle, &window);
                // The pointer may already have moved on by the time the command arrives; the hot
                // look is then not started.
                if (!TRect(window).Contains(cursor)) return;
                FSkinData->MouseInside = true;
                FSkinData->BackgroundDirty = true;
                FSkinData->SetUpdating(false);
                // The state above must be in place first, because Repaint paints before it
                // returns. The glow starts after the hot picture is drawn.
                Repaint();
                ShowGlowingIfNeeded(FSkinData, false, FHandle);
            }
            break;
        case SCMD_MOUSELEAVE:
            // Acts only if an enter was recorded, so a repeated leave costs no repaint. The glow
            // goes before the button is redrawn.
            if (FSkinData->MouseInside) {
                HideGlow(FSkinData->GlowIndex);
                ClearGlows(false);
                FSkinData->MouseInside = false;
                FSkinData->SetUpdating(false);
                FSkinData->BackgroundDirty = true;
                Repaint();
            }
            break;
        default: break;
        }
        base();
        return;
    }
    const bool visible = IsWindowVisible(FHandle);
    switch (message.Msg) {
    case WM_MOVE: {
        const TvGeneralData* section = FSkinData->SectionData();
        // A see-through button carries a piece of its background in the cache, which is wrong
        // after a move. Transparency of the hot look counts only while the button is active.
        if (section &&
            (section->Transparency > 0 || (section->HotTransparency > 0 && ControlIsActive(FSkinData)))) {
            FSkinData->BackgroundDirty = true;
            Repaint();
        }
        base();
        return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (!IsWindowEnabled(FHandle)) break;
        quietly(base);
        FSkinData->HasFocus = message.Msg == WM_SETFOCUS;
        FSkinData->BackgroundDirty = true;
        // Without RDW_UPDATENOW the paint is left to the message queue, unlike Repaint.
        RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return;
    case WM_ENABLE:
    case WM_SETTEXT:
        // WM_SETREDRAW with 1 also sets the visible style, so running quietly on a hidden button
        // could make it appear. Hidden buttons take the ordinary route.
        if (!visible) break;
        quietly(base);
        FSkinData->BackgroundDirty = true;
        Repaint();
        return;
    case WM_PAINT:
        // A hidden button is still drawn in print mode.
        if (!visible && !(FSkinData->CacheState & csfPrintMode)) break;
        if (!FSkinParamsApplied) SetSkinParams();
        AC_WMPaint(message);
        return;
    case WM_PRINT: AC_WMPaint(message); return;
    // Answered as done without standard handling, so nothing is erased or drawn between two
    // skinned paints.
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case WM_UPDATEUISTATE: message.Result = 1; return;
    case BM_SETSTATE:
        if (!visible) break;
        // The press has to be processed before repainting, because Down asks the window for its
        // state.
        quietly(previous);
        FSkinData->BackgroundDirty = true;
        Repaint();
        return;
    case WM_MOUSEHOVER:
        SendAMessage(FHandle, SCMD_MOUSEENTER);
        break;
    case WM_MOUSELEAVE:
        if (DefaultManager && DefaultManager->ActiveControl == FHandle) DefaultManager->SetActiveControl(nullptr);
        break;
    default: break;
    }
    base();
    // Runs after the standard handling. While the button has captured the mouse, moves arrive with
    // the pointer outside the window too, so the position decides whether the button becomes
    // active or stops being so.
    if (message.Msg == WM_MOUSEMOVE && DefaultManager && !InState(DefaultManager, csDesigning) &&
        IsWindowEnabled(FHandle)) {
        // Hot tracking is settled by the cursor.
        TPoint cursor;
        vnMousePos(cursor);
        RECT window;
        GetWindowRect(FHandle, &window);
        if (TRect(window).Contains(cursor)) {
            if (DefaultManager->ActiveControl != FHandle) DefaultManager->SetActiveControl(FHandle);
        } else if (DefaultManager->ActiveControl == FHandle) {
            DefaultManager->SetActiveControl(nullptr);
        }
    }
}

// ---- TvnBitBtnWnd ----

TBitBtn* TvnBitBtnWnd::button() const { return dynamic_cast<TBitBtn*>(FSkinData->HostControl); }

// The bitmap holds its pictures side by side, so one picture is a fraction of the width: 64 by 16
// with four pictures gives 16 by 16.
TSize TvnBitBtnWnd::GlyphSize() {
    TBitBtn* b = button();
    if (!b || b->Glyph()->Empty()) return TSize{0, 0};
    return TSize{SkinDiv(b->Glyph()->Width(), b->NumGlyphs()), b->Glyph()->Height()};
}

int TvnBitBtnWnd::MaxCaptionWidth() {
    TBitBtn* b = button();
    if (!b || b->Caption().empty()) return 0;
    int width = b->Width() - 2 * b->Margin();
    const TSize glyph = GlyphSize();
    // A glyph above or below the text takes no width. With width 100, margin 4, glyph 16 and
    // spacing 4, a glyph at the side leaves 100 - 8 - 20 = 72.
    if ((b->Layout() == blGlyphLeft || b->Layout() == blGlyphRight) && glyph.cy != 0) width -= glyph.cx + b->Spacing();
    return width;
}

TRect TvnBitBtnWnd::CaptionRect() {
    TBitBtn* b = button();
    if (!b) return TvnBtnWnd::CaptionRect();
    const TSize glyph = GlyphSize();
    TPoint glyphPos;
    TRect textBounds;
    // The call also yields a glyph position, which is not used here; GlyphRect works out its own.
    CalcButtonLayout(TRect{0, 0, FWindowSize.cx, FWindowSize.cy}, TPoint{glyph.cx, glyph.cy}, TextRectSize(),
                     b->Layout(), taCenter, 0, 0, glyphPos, textBounds, 1);
    if (CurrentState() == 2) textBounds = textBounds.Offset(1, 1);
    return textBounds;
}

TRect TvnBitBtnWnd::GlyphRect() {
    TBitBtn* b = button();
    const TSize glyph = GlyphSize(), text = TextRectSize();
    const int gw = glyph.cx, gh = glyph.cy, tw = text.cx, th = text.cy, w = FWindowSize.cx, h = FWindowSize.cy;
    // Spacing counts only when there are both a glyph and a text to separate.
    const int s = gw > 0 && !FWindowText.empty() && b ? b->Spacing() : 0;
    // Glyph, gap and text are centred as one block. With a window 100 wide, glyph 16, spacing 4
    // and text 40, dx is 20: a left glyph starts at 20, a right one at (100 - 16 + 4 + 40) / 2 =
    // 64, just after text and gap.
    const int dx = (w - gw - tw - s) / 2, dy = (h - gh - th - s) / 2;
    int x = 0, y = 0;
    switch (b ? b->Layout() : blGlyphLeft) {
    case blGlyphLeft:
        x = dx;
        y = (h - gh) / 2;
        break;
    case blGlyphRight:
        x = (w - gw + s + tw) / 2;
        y = (h - gh) / 2;
        break;
    case blGlyphTop:
        x = (w - gw) / 2 + 1;
        y = dy;
        break;
    case blGlyphBottom:
        x = (w - gw) / 2 + 1;
        y = h - dy - gh;
        break;
    }
    // Moves with the caption, which shifts by the same pixel when pressed.
    if (CurrentState() == 2) {
        ++x;
        ++y;
    }
    return TRect{x, y, x + gw, y + gh};
}

void TvnBitBtnWnd::DrawGlyph() {
    TBitBtn* b = button();
    if (!b || b->Glyph()->Empty()) return;
    TBitmap* glyph = b->Glyph();
    const TRect r = GlyphRect();
    TBitmap* cache = FSkinData->CacheBitmap;
    if (b->NumGlyphs() == 1 && glyph->PixelFormat() == pf32bit) {
        // A single 32-bit glyph keeps its alpha.
        CopyBmp32(r, TRect{0, 0, glyph->Width(), glyph->Height()}, cache, glyph, EmptyCI, false, clNone, 0, false);
        return;
    }
    DrawGlyphEx(glyph, cache, r, b->NumGlyphs(), b->Enabled(), dgBlended, CurrentState(), 0, Down(), false);
}

// ---- TvnButtonWnd ----

TvnButtonWnd::TvnButtonWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                           bool repaint)
    : TvnBtnWnd(handle, skinData, manager, section, repaint),
      FButton(skinData ? dynamic_cast<TCustomButton*>(skinData->HostControl) : nullptr) {}

// GlyphIndex and the image geometry dereference the button and its image list without further
// checks, so they may run only after this has returned true.
bool TvnButtonWnd::HaveImage() const {
    return FButton && FButton->Images() && FButton->ImageIndex() >= 0 &&
           FButton->ImageIndex() < FButton->Images()->Count();
}

TSize TvnButtonWnd::GlyphSize() {
    if (!HaveImage()) return TSize{0, 0};
    return TSize{FButton->Images()->Width(), FButton->Images()->Height()};
}

int TvnButtonWnd::GlyphIndex() {
    const int state = CurrentState();
    // Disabled wins over pressed, and pressed over focused. Focus is tested before the plain state
    // because CurrentState already reports 1 for a focused button, which would otherwise pick the
    // hot image.
    const int look = !FButton->Enabled() ? 4 : state == 2 ? 2 : FButton->Focused() ? 3 : state;
    int index = FButton->ImageIndex();
    switch (look) {
    case 1: index = FButton->HotImageIndex(); break;
    case 2: index = FButton->PressedImageIndex(); break;
    case 3: index = FButton->SelectedImageIndex(); break;
    case 4: index = FButton->DisabledImageIndex(); break;
    default: break;
    }
    // A look with no image of its own, such as index -1, falls back to the normal image, which
    // HaveImage has found to be in range.
    return index >= 0 && index < FButton->Images()->Count() ? index : FButton->ImageIndex();
}

TRect TvnButtonWnd::GlyphRect() {
    if (!HaveImage()) return TRect{};
    const int iw = FButton->Images()->Width(), ih = FButton->Images()->Height();
    const int w = FButton->Width(), h = FButton->Height();
    TImageMargins* im = FButton->ImageMargins();
    // Starts centred on both axes; the alignment then replaces one of them, three pixels in from
    // the margin. Aligned right in a button 100 wide, with margin 2 and image 16, left is 100 - 2
    // - 3 - 16 = 79.
    int left = (w - iw) / 2, top = (h - ih) / 2;
    switch (FButton->ImageAlignment()) {
    case iaLeft: left = im->Left() + 3; break;
    case iaRight: left = w - im->Right() - 3 - iw; break;
    case iaTop: top = im->Top() + 3; break;
    case iaBottom: top = h - im->Bottom() - 3 - ih; break;
    case iaCenter: break;
    }
    TRect r{left, top, left + iw, top + ih};
    if (CurrentState() == 2) r = r.Offset(1, 1);
    return r;
}

TRect TvnButtonWnd::CaptionRect() {
    if (!FButton) return TvnBtnWnd::CaptionRect();
    FSkinData->CacheBitmap->Canvas()->SetFont(FButton->Font());
    const TSize text = TextRectSize();
    const int tw = text.cx, th = text.cy, w = FButton->Width(), h = FButton->Height();
    TImageMargins* im = FButton->ImageMargins();
    int l = (w - tw) / 2, r = w - l, t = (h - th) / 2, b = h - t;
    // With a centred image the caption stays centred too, and the two overlap.
    if (HaveImage() && FButton->ImageAlignment() != iaCenter) {
        const int iw = FButton->Images()->Width(), ih = FButton->Images()->Height();
        switch (FButton->ImageAlignment()) {
        case iaLeft:
            l = im->Left() + 3 + iw;
            // Centres the text in what the image leaves free. With width 100, margin 0, image 16
            // and text 40, l is first 19, then 19 + 20 = 39, and r is 79.
            l += (w - l - tw) / 2;
            r = l + tw;
            break;
        case iaRight:
            l = (w - (im->Right() + 3 + iw) - tw) / 2;
            r = l + tw;
            break;
        case iaTop:
            t = im->Top() + 3 + ih;
            t += (h - t - th) / 2;
            b = t + th;
            break;
        // Only iaBottom gets here from the alignments handled in this class, as iaCenter is
        // excluded above.
        default:
            t = (h - (im->Bottom() + 3 + ih) - th) / 2;
            b = t + th;
            break;
        }
    }
    // The same extra pixels as in the base class: one on the left, two on the right.
    TRect result{l - 1, t, r + 2, b};
    if (CurrentState() == 2) result = result.Offset(1, 1);
    return result;
}

void TvnButtonWnd::DrawGlyph() {
    if (!HaveImage()) return;
    const TRect r = GlyphRect();
    TCustomImageList* images = FButton->Images();
    if (dynamic_cast<TvAlphaImageList*>(images))
        DrawAlphaImgList(images, FSkinData->CacheBitmap, r.Left, r.Top, GlyphIndex(), 0, clNone, 0, 1, false);
    else
        images->Draw(FSkinData->CacheBitmap->Canvas(), r.Left, r.Top, GlyphIndex(), true);
}
