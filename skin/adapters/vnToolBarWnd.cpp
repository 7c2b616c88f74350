/*
 * Takes over the painting of a tool bar window while its skin data is active and leaves the
 * remaining messages to the base class. A paint message runs AC_WMPaint, then AC_WMPrint, which
 * refreshes the cached background, lets DrawButtons lay the buttons over a copy of it and copies
 * the client part to the window. The frame goes its own way through AC_WMNCPaint, from the same
 * cache. PrepareCache has to come first on both paths, because it measures the window, sets
 * FEdgeWidth and renews the background when BackgroundDirty is set.
 */
#include "skin/adapters/vnToolBarWnd.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/controls/ComCtl.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageList.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// Runs of spaces and spaces at either end give no empty words: " Save  As " yields "Save" and
// "As". After a trailing space `start` equals the text's size, which the loop condition allows;
// the search then fails and the loop ends.
std::vector<String> wordsOf(const String& text) {
    std::vector<String> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::size_t end = space == String::npos ? text.size() : space;
        if (end > start) words.push_back(text.substr(start, end - start));
        if (space == String::npos) break;
        start = space + 1;
    }
    return words;
}

// Joins the half-open range [from, to) with single spaces, so wider gaps in the original text are
// not kept.
String joined(const std::vector<String>& words, std::size_t from, std::size_t to) {
    String result;
    for (std::size_t i = from; i < to; ++i) result += (i > from ? " " : "") + words[i];
    return result;
}

// Measures in the font currently selected into the DC, so the caller selects the font first. If
// the measurement fails the width stays 0 and the text counts as fitting.
int textWidth(HDC dc, const String& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

}  // namespace

// "Save All Open Files" first splits into "Save All" and "Open Files". If "Save All" is wider than
// `width`, "All" moves down and the result is "Save" over "All Open Files". The first word stays
// in the upper line even when it alone is too wide.
void SplitToolButtonText(HDC dc, const String& text, int width, String& upper, String& lower) {
    const std::vector<String> words = wordsOf(text);
    upper.clear();
    lower = text;
    // Short texts leave with an empty upper line, by which DrawBtn recognises that it has to draw
    // the text in one piece.
    if (words.size() < 3) return;
    // The lower line keeps the last two words; words move down while the upper line is too wide.
    std::size_t split = words.size() - 2;
    while (split > 1 && textWidth(dc, joined(words, 0, split)) > width) --split;
    upper = joined(words, 0, split);
    lower = joined(words, split, words.size());
}

TvnToolBarWnd::TvnToolBarWnd(HWND handle, TvCommonData* skinData, TvSkinManager* manager, const String& section,
                             bool repaint)
    : TvnMainWnd(handle, skinData, manager, section, repaint) {}

int TvnToolBarWnd::Count() { return static_cast<int>(SendMessage(FHandle, TB_BUTTONCOUNT, 0, 0)); }

void TvnToolBarWnd::ButtonRect(int index, TRect& r) {
    if (!SendMessage(FHandle, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) r = TRect{};
}

void TvnToolBarWnd::GetButtonRect(int index, TRect& r) {
    SendMessage(FHandle, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
}

// The geometry is measured on each call, even when the background is still valid, because the
// callers use the window size for the frame.
void TvnToolBarWnd::PrepareCache() {
    InitCtrlData(FHandle, FParentHandle, FWindowRect, FParentRect, FWindowSize, FWindowPos);
    if (!FSkinData->BackgroundDirty) return;
    GetClientRect(FHandle, &FClientArea);
    ::PrepareCache(FSkinData, FHandle, false);
    UpdateCornerPixels(FSkinData, 0, this);
    // Half the height difference between window and client is taken as the edge on each side: a
    // window 30 high with a client 26 high gives 2.
    FEdgeWidth = (FWindowSize.cy - FClientArea.Height()) / 2;
    // Later calls now stop at the check above until the flag is set again, as the size and
    // position messages do.
    FSkinData->BackgroundDirty = false;
}

// Buttons are drawn on a copy, so the cache keeps the bare background and can serve the next paint
// and the blending of disabled buttons. The bar reports client coordinates while the bitmap covers
// the whole window, hence the shift by the edge: with an edge of 2, a button at (0, 0) lands at
// (2, 2).
void TvnToolBarWnd::DrawButtons(TBitmap* bitmap) {
    TBitmap* cache = FSkinData->CacheBitmap;
    BitBlt(bitmap->Canvas()->Handle(), 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        TRect r;
        GetButtonRect(i, r);
        DrawBtn(i, r.Offset(FEdgeWidth, FEdgeWidth), bitmap->Canvas()->Handle());
    }
}

// Composes one button in a bitmap of its own size and copies it to `dc` when finished. `r` is in
// window coordinates, which are also the cache's coordinates, so the same rectangle finds the
// background behind the button.
void TvnToolBarWnd::DrawBtn(int index, const TRect& r, HDC dc) {
    TBBUTTON button;
    if (!SendMessage(FHandle, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))) return;
    TvSkinManager* manager = DefaultManager;
    TBitmap* cache = FSkinData->CacheBitmap;
    if (!manager || !cache) return;
    const int bw = std::max(r.Width(), 0), bh = std::max(r.Height(), 0);
    if (bw == 0 || bh == 0) return;
    std::unique_ptr<TBitmap> work(CreateBmp32(bw, bh));
    HDC workDC = work->Canvas()->Handle();
    const TCacheInfo ci = MakeCacheInfo(cache, 0, 0);

    if (button.fsStyle & TBSTYLE_SEP) {
        const int s = manager->GetSkinIndex("DIVIDER");
        const int m = manager->GetMaskIndex(s, "DIVIDER", "BORDERSMASK");
        // Without a divider image the bar's background shows.
        if (!manager->IsValidImgIndex(m)) return;
        BitBlt(workDC, 0, 0, bw, bh, cache->Canvas()->Handle(), r.Left, r.Top, SRCCOPY);
        // The divider strip is 4 pixels wide around the middle and leaves 2 pixels free above and
        // below: a separator 8 wide gets the columns from 3 up to 7.
        const TRect divider{bw / 2 - 1, 2, bw / 2 + 3, bh - 2};
        PaintItem(s, "DIVIDER", ci, true, 0, divider, TPoint{r.Left + divider.Left, r.Top + divider.Top}, work.get(), nullptr,
                  -1, -1);
        BitBlt(dc, r.Left, r.Top, bw, bh, workDC, 0, 0, SRCCOPY);
        return;
    }

    // State 0 is normal or disabled, 1 is hot and 2 is pressed. Disabled is tested first, so such
    // a button never looks hot or pressed; its paleness comes from the blend at the end.
    int state = 0;
    if (!(button.fsState & TBSTATE_ENABLED)) {
        state = 0;
    } else if (button.fsState & TBSTATE_PRESSED) {
        state = 2;
    } else {
        POINT cursor;
        GetCursorPos(&cursor);
        RECT window;
        GetWindowRect(FHandle, &window);
        // The hot state is read from the cursor at the moment of painting. `r` counts from the
        // window's corner, so adding the window's screen position makes it comparable: a left edge
        // of 10 in a window at 100 becomes 110.
        if (r.Offset(window.Left, window.Top).Contains(cursor)) state = 1;
    }
    // A pressed button moves its image, arrow and text one pixel right and down.
    const int offset = state == 2 ? 1 : 0;
    PaintItem(manager->GetSkinIndex("TOOLBUTTON"), "TOOLBUTTON", ci, true, state, TRect{0, 0, bw, bh}, r.TopLeft(),
              work.get(), nullptr, -1, -1);

    // Both sizes stay 0 when the bar has no image list, and the text then starts at the top of the
    // button.
    int cx = 0, cy = 0;
    if (auto list = reinterpret_cast<HIMAGELIST>(SendMessage(FHandle, TB_GETIMAGELIST, 0, 0))) {
        ImageList_GetIconSize(list, &cx, &cy);
        // Without a background colour the images are drawn transparently over the button face.
        ImageList_SetBkColor(list, CLR_NONE);
        int aw = 0;
        const int arrow = manager->ConstData.MaskArrowBottom;
        if ((button.fsStyle & BTNS_WHOLEDROPDOWN) && manager->IsValidImgIndex(arrow)) {
            const TvMaskData& md = manager->SkinImages()[static_cast<std::size_t>(arrow)];
            // A malformed entry (no frames, a negative mask kind) has no frame to draw.
            aw = SkinDiv(md.SrcRect.Width(), md.FrameCount);
            const int ah = SkinDiv(md.SrcRect.Height(), md.MaskKind + 1);
            if (aw > 0 && ah > 0)
                DrawSkinGlyph(work.get(), TPoint{bw - 2 - aw + offset, (bh - ah) / 2 + offset}, state, 1, md,
                              MakeCacheInfo(work.get(), 0, 0));
            else
                aw = 0;
        }
        // A negative index means there is no picture to draw. The image is centred in the width
        // the arrow leaves: a button 60 wide, an image of 16 and an arrow of 8 put it at 18.
        if (button.iBitmap >= 0)
            ImageList_Draw(list, button.iBitmap, workDC, (bw - cx - aw) / 2 + offset, 4 + offset, ILD_NORMAL);
    }

    // The text's length first, then a buffer it fits.
    const LRESULT length = SendMessage(FHandle, TB_GETBUTTONTEXTW, static_cast<WPARAM>(button.idCommand), 0);
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
        SendMessage(FHandle, TB_GETBUTTONTEXTW, static_cast<WPARAM>(button.idCommand), reinterpret_cast<LPARAM>(buffer.data()));
        const String text(buffer.data());
        if (!text.empty()) {
            // The font has to be in the DC before the metrics are read and the text is split,
            // since both the line height and the word widths depend on it.
            HFONT font = reinterpret_cast<HFONT>(SendMessage(FHandle, WM_GETFONT, 0, 0));
            HGDIOBJ previous = font ? SelectObject(workDC, font) : nullptr;
            TEXTMETRIC metrics{};
            GetTextMetrics(workDC, &metrics);
            // Below an image 16 high the text starts at 2 + 18 = 20, without an image at 2.
            TRect t{2 + offset, 2 + offset + (cy != 0 ? cy + 2 : 0), bw - 2 + offset, bh - 2 + offset};
            work->Canvas()->Brush()->SetStyle(bsClear);
            int section = manager->GetSkinIndex("TOOLBUTTON");
            // In state 0 the bar's own section may supply the text colours, if it asks for that;
            // hot and pressed texts keep those of "TOOLBUTTON".
            if (state == 0) {
                const TvGeneralData* own = FSkinData->SectionData();
                if (own && own->GiveOwnFont) section = FSkinData->SectionIndex;
            }
            String upper, lower;
            SplitToolButtonText(workDC, text, bw, upper, lower);
            if (!upper.empty() && !lower.empty()) {
                TRect first{t.Left, t.Top, t.Right, t.Top + metrics.tmHeight};
                vnWriteTextEx(work->Canvas(), upper, true, first, DT_CENTER, section, state != 0, manager);
                TRect second{t.Left, t.Top + metrics.tmHeight, t.Right, t.Bottom};
                vnWriteTextEx(work->Canvas(), lower, true, second, DT_END_ELLIPSIS, section, state != 0, manager);
            } else {
                vnWriteTextEx(work->Canvas(), text, true, t, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS,
                              section, state != 0, manager);
            }
            // The font belongs to the bar, so it is taken out before the bitmap and its DC go
            // away.
            if (previous) SelectObject(workDC, previous);
        }
    }

    // A disabled button keeps 0.4 of itself over 0.6 of the bar's background.
    if (!(button.fsState & TBSTATE_ENABLED))
        BlendTransRectangle(work.get(), 0, 0, cache, TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}, 0.4, clFuchsia);
    BitBlt(dc, r.Left, r.Top, bw, bh, workDC, 0, 0, SRCCOPY);
}

// Serves WM_PRINT, which brings a DC, and painting, where a null WParam makes it fetch the
// window's own. Only the client part is copied: a cache of 200 by 30 with an edge of 2 gives 196
// by 26, starting at (2, 2).
void TvnToolBarWnd::AC_WMPrint(TMessage& message) {
    PrepareCache();
    TBitmap* cache = FSkinData->CacheBitmap;
    if (!cache) return;
    std::unique_ptr<TBitmap> whole(CreateBmp32(cache->Width(), cache->Height()));
    DrawButtons(whole.get());
    HDC given = reinterpret_cast<HDC>(message.WParam);
    HDC dc = given ? given : GetDC(FHandle);
    BitBlt(dc, 0, 0, cache->Width() - 2 * FEdgeWidth, cache->Height() - 2 * FEdgeWidth, whole->Canvas()->Handle(), FEdgeWidth,
           FEdgeWidth, SRCCOPY);
    if (!given) ReleaseDC(FHandle, dc);
}

// BeginPaint and EndPaint run even when painting is suspended, because they validate the update
// region; otherwise Windows would keep sending WM_PAINT.
void TvnToolBarWnd::AC_WMPaint(TMessage& message) {
    PAINTSTRUCT paint;
    BeginPaint(FHandle, &paint);
    FSkinData->PaintSuspended = GetBoolMsg(GetParent(FHandle), SCMD_ISWAITING) || FSkinData->GetUpdating();
    if (!FSkinData->PaintSuspended) AC_WMPrint(message);
    EndPaint(FHandle, &paint);
}

// A bar without the client edge style has no frame painted here, and the message ends without
// drawing.
void TvnToolBarWnd::AC_WMNCPaint() {
    if (!(GetWindowLongPtr(FHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return;
    FSkinData->PaintSuspended = GetBoolMsg(GetParent(FHandle), SCMD_ISWAITING) || FSkinData->GetUpdating();
    HDC dc = GetWindowDC(FHandle);
    const int saved = SaveDC(dc);
    if (!FSkinData->PaintSuspended) {
        PrepareCache();
        RECT client;
        GetClientRect(FHandle, &client);
        TBitmap* cache = FSkinData->CacheBitmap;
        // Copies just a ring as thick as half the width difference between window and client, so
        // the buttons inside stay untouched.
        BitBltBorder(dc, 0, 0, cache->Width(), cache->Height(), cache->Canvas()->Handle(), 0, 0,
                     (FWindowSize.cx - client.Width()) / 2);
    }
    RestoreDC(dc, saved);
    ReleaseDC(FHandle, dc);
}

void TvnToolBarWnd::vnWndProc(TMessage& message) {
    if (!FSkinData || FDestroyed || !FSkinData->Skinned(true)) {
        TvnMainWnd::vnWndProc(message);
        return;
    }
    switch (message.Msg) {
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
        // The flag is set before the base class and the frame repaint run, so whatever paints next
        // rebuilds the cache for the new size and place.
        FSkinData->BackgroundDirty = true;
        TvnMainWnd::vnWndProc(message);
        SendMessage(FHandle, WM_NCPAINT, 0, 0);
        return;
    case WM_PAINT:
        if (IsWindowVisible(FHandle)) {
            AC_WMPaint(message);
            return;
        }
        break;
    // Nothing is erased, since painting covers the whole client area in one copy and erasing first
    // would flicker.
    case WM_ERASEBKGND: return;
    case WM_NCPAINT: AC_WMNCPaint(); return;
    case WM_PRINT: AC_WMPrint(message); return;
    case WM_MOUSEMOVE:
        TvnMainWnd::vnWndProc(message);
        // The bar becomes the manager's active control only outside the designer and while it is
        // enabled.
        if (DefaultManager && !InState(DefaultManager, csDesigning) && IsWindowEnabled(FHandle))
            DefaultManager->SetActiveControl(FHandle);
        return;
    default:
        // The command travels in the high word of WParam. The test against 0 keeps an unset
        // message number from matching WM_NULL.
        if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0 && HIWORD(message.WParam) == SCMD_PARENTUPDATED &&
            FSkinData->GetUpdating()) {
            FSkinData->PaintSuspended = false;
            RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_INVALIDATE);
            return;
        }
        break;
    }
    TvnMainWnd::vnWndProc(message);
}
