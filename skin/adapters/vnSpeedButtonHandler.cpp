/*
 * Filters the messages arriving at a speed button's WindowProc and passes on what it does not
 * consume to the procedure saved at construction. A paint request runs from vnWndProc through
 * AC_WMPaint to PrepareCache, which rebuilds the image in FSkinData->CacheBitmap. The layout
 * methods measure the caption on that same bitmap's canvas, so the button's font has to be set
 * there before they run. CaptionRect builds on ImgRect, which keeps glyph and caption together,
 * and CurrentState decides both the look and the one-pixel pressed shift.
 */
#include "skin/adapters/vnSpeedButtonHandler.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"

namespace {
constexpr int kMaxCaptionWidth = 255;
}  // namespace

// FreeNotification needs a component to notify, and the handler is not one, so this small
// ownerless component listens for it. Clearing FSpeedButton tells the destructor that there is no
// button left to restore.
class TvnSpeedButtonHandler::Watcher : public TComponent {
public:
    explicit Watcher(TvnSpeedButtonHandler* handler) : TComponent(nullptr), handler_(handler) {}

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        if (operation == opRemove && component == handler_->FSpeedButton) handler_->FSpeedButton = nullptr;
    }

private:
    TvnSpeedButtonHandler* handler_;
};

// A null manager falls back to the one of the skin data. The old WindowProc has to be saved before
// the new one is set, since messages are passed on through it. The installed lambda captures this,
// so the handler must stay alive as long as the lambda is in place.
TvnSpeedButtonHandler::TvnSpeedButtonHandler(TControl* control, TvCommonData* skinData, TvSkinManager* manager,
                                             const String& section, bool)
    : FSpeedButton(control),
      FSkinManager(manager ? manager : skinData->GetSkinManager()),
      FSkinData(skinData),
      watcher_(new Watcher(this)) {
    if (FSkinData->SkinSection.empty()) FSkinData->SetSkinSection(section);
    control->FreeNotification(watcher_);
    FSavedWindowProc = control->WindowProc;
    control->WindowProc = [this](TMessage& message) { vnWndProc(message); };
}

TvnSpeedButtonHandler::~TvnSpeedButtonHandler() {
    if (FSpeedButton) {
        // The button must forget the watcher before the watcher is freed below, or it would later
        // notify a dead component.
        FSpeedButton->RemoveFreeNotification(watcher_);
        FSpeedButton->WindowProc = FSavedWindowProc;
    }
    watcher_->Free();
    FSkinManager = nullptr;
}

// Returns 0 when no procedure was saved. The message is rebuilt locally, so lParam is a reference
// through which a value changed by the saved procedure gets back to the caller.
LRESULT TvnSpeedButtonHandler::CallPrevWndProc(TControl*, UINT msg, WPARAM wParam, LPARAM& lParam) {
    if (!FSavedWindowProc) return 0;
    TMessage message{msg, wParam, lParam, 0};
    FSavedWindowProc(message);
    lParam = message.LParam;
    return message.Result;
}

// Yields 2 for pressed or latched down, 1 for active and 0 for normal. Pressed is tested first and
// so wins over hot; a control that is not a TSpeedButton can only give 0 or 1.
int TvnSpeedButtonHandler::CurrentState() {
    if (TSpeedButton* b = button()) {
        const TButtonState state = b->ButtonState();
        if (state == bsDown || state == bsExclusive) return 2;
    }
    return ControlIsActive(FSkinData) ? 1 : 0;
}

String TvnSpeedButtonHandler::Caption() const { return FSpeedButton->Caption(); }

TSize TvnSpeedButtonHandler::TextRectSize() {
    const String caption = Caption();
    if (caption.empty()) return TSize{0, 0};
    // A caption wraps at 255 pixels whatever the button's width.
    TRect r{0, 0, kMaxCaptionWidth, 0};
    // DT_CALCRECT draws nothing and only adjusts r to the text, using the font currently selected
    // in the cache canvas.
    vnDrawText(FSkinData->CacheBitmap->Canvas()->Handle(), caption, r, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
    return TSize{r.Width(), r.Height()};
}

int TvnSpeedButtonHandler::GlyphWidth() {
    TSpeedButton* b = button();
    if (!b || b->Glyph()->Empty()) return 0;
    // The bitmap holds its state images side by side, so a strip 64 wide with 4 images gives a
    // glyph width of 16.
    return SkinDiv(b->Glyph()->Width(), b->NumGlyphs());
}

int TvnSpeedButtonHandler::GlyphHeight() {
    TSpeedButton* b = button();
    if (!b || b->Glyph()->Empty()) return 0;
    return b->Glyph()->Height();
}

TRect TvnSpeedButtonHandler::ImgRect() {
    TSpeedButton* b = button();
    const int gw = GlyphWidth(), gh = GlyphHeight();
    const TSize text = TextRectSize();
    const int w = FSpeedButton->Width(), h = FSpeedButton->Height();
    const bool hasCaption = !Caption().empty();
    const int spacing = b ? b->Spacing() : 0, margin = b ? b->Margin() : -1;
    // Spacing counts only when there is both a glyph and a caption to separate.
    const int sx = gw > 0 && hasCaption ? spacing : 0, sy = gh > 0 && hasCaption ? spacing : 0;
    // These centre glyph, spacing and text as one block. With a 100 by 30 button, a 16 by 16
    // glyph, 40 by 13 text and spacing 4, cx is (100 - 16 - 4 - 40) / 2 = 20: a left glyph starts
    // at x = 20, a right one at 100 - 20 - 16 = 64.
    const int cx = (w - gw - sx - text.cx) / 2, cy = (h - gh - sy - text.cy) / 2;
    int x = 0, y = 0;
    // A margin of -1 selects the centred block; another value is the distance from the glyph to
    // the edge on its own side.
    switch (b ? b->Layout() : blGlyphLeft) {
    case blGlyphLeft:
        x = margin == -1 ? cx : margin;
        y = (h - gh) / 2;
        break;
    case blGlyphRight:
        x = margin == -1 ? w - cx - gw : w - gw - margin;
        y = (h - gh) / 2;
        break;
    case blGlyphTop:
        x = (w - gw) / 2;
        y = margin == -1 ? cy : margin;
        break;
    case blGlyphBottom:
        x = (w - gw) / 2;
        y = margin == -1 ? h - cy - gh : h - gh - margin;
        break;
    }
    const int d = pressedShift();
    x += d;
    y += d;
    return TRect{x, y, x + gw, y + gh};
}

TRect TvnSpeedButtonHandler::CaptionRect() {
    TSpeedButton* b = button();
    const TSize text = TextRectSize();
    const int tw = text.cx, th = text.cy, w = FSpeedButton->Width(), h = FSpeedButton->Height();
    const int d = pressedShift();
    const int spacing = b ? b->Spacing() : 0, margin = b ? b->Margin() : -1;
    const TButtonLayout layout = b ? b->Layout() : blGlyphLeft;
    int l = 0, t = 0;
    if (b && !b->Glyph()->Empty()) {
        // ImgRect already contains the pressed shift, so the cases below add d only on the axis
        // not derived from g. In the example above a left glyph ends at 36 and the caption runs
        // from 40 to 80.
        const TRect g = ImgRect();
        switch (layout) {
        case blGlyphLeft: l = g.Right + spacing; t = (h - th) / 2 + d; break;
        case blGlyphRight: l = g.Left - spacing - tw; t = (h - th) / 2 + d; break;
        case blGlyphTop: l = (w - tw) / 2 + d; t = g.Bottom + spacing; break;
        case blGlyphBottom: l = (w - tw) / 2 + d; t = g.Top - spacing - th; break;
        }
    } else if (margin == -1) {
        l = (w - tw) / 2 + d;
        t = (h - th) / 2 + d;
    } else {
        // With no glyph the margin positions the caption itself: text 40 wide in a button 100 wide
        // with margin 6 starts at 6 for blGlyphLeft and at 54 for blGlyphRight.
        switch (layout) {
        case blGlyphLeft: l = margin; t = (h - th) / 2 + d; break;
        case blGlyphRight: l = w - margin - tw; t = (h - th) / 2 + d; break;
        case blGlyphTop: l = (w - tw) / 2 + d; t = margin; break;
        case blGlyphBottom: l = (w - tw) / 2 + d; t = h - margin - th; break;
        }
    }
    return TRect{l, t, l + tw, t + th};
}

void TvnSpeedButtonHandler::DoDrawText(TRect& r, UINT flags) {
    // DT_SINGLELINE would defeat the word wrapping for which the rectangle was measured.
    flags = FSpeedButton->DrawTextBiDiModeFlags(flags) & ~static_cast<UINT>(DT_SINGLELINE);
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    canvas->SetFont(FSpeedButton->Font());
    vnWriteTextEx(canvas, Caption(), true, r, flags, FSkinData, CurrentState() != 0);
}

void TvnSpeedButtonHandler::DrawCaption() {
    if (Caption().empty()) return;
    TCanvas* canvas = FSkinData->CacheBitmap->Canvas();
    // The font must be set before CaptionRect, which measures with it.
    canvas->SetFont(FSpeedButton->Font());
    canvas->Brush()->SetStyle(bsClear);
    TRect r = CaptionRect();
    // The wrapping and tab flags match those in TextRectSize, so the text breaks where it was
    // measured to break.
    DoDrawText(r, GetStringFlags(FSpeedButton, taLeftJustify) | DT_WORDBREAK | DT_EXPANDTABS);
}

void TvnSpeedButtonHandler::DrawGlyph() {
    TSpeedButton* b = button();
    if (!b || b->Glyph()->Empty()) return;
    TBitmap* glyph = b->Glyph();
    const TRect r = ImgRect();
    TBitmap* cache = FSkinData->CacheBitmap;
    // This path draws the same image in every state; the strip path below also passes on the
    // state, Enabled and Down.
    if (b->NumGlyphs() == 1 && glyph->PixelFormat() == pf32bit) {
        // A single 32-bit glyph keeps its alpha.
        CopyBmp32(r, TRect{0, 0, glyph->Width(), glyph->Height()}, cache, glyph, EmptyCI, false, clNone, 0, false);
        return;
    }
    DrawGlyphEx(glyph, cache, r, b->NumGlyphs(), b->Enabled(), dgBlended, CurrentState(), 0, b->Down(), false);
}

void TvnSpeedButtonHandler::PrepareCache() {
    InitCacheBmp(FSkinData);
    TBitmap* cache = FSkinData->CacheBitmap;
    cache->Canvas()->SetFont(FSpeedButton->Font());
    TvnBGInfo background;
    GetBGInfo(&background, FSpeedButton->Parent(), false);
    const TCacheInfo ci = BGInfoToCI(&background);
    // A valid parent cache of zero width offers no background to copy, so the method leaves early
    // and BackgroundDirty keeps its value.
    if (ci.IsValid && ci.SourceBitmap && ci.SourceBitmap->Width() == 0) return;
    const int d = pressedShift();
    const TPoint at{FSpeedButton->Left(), FSpeedButton->Top()};
    PaintItem(FSkinData, ci, true, CurrentState(), TRect{0, 0, FSpeedButton->Width(), FSpeedButton->Height()}, at,
              cache, true, d, d);
    UpdateCorners(FSkinData, CurrentState(), kAllCorners);
    DrawCaption();
    DrawGlyph();
    // The disabled look comes last because it works on the finished image, caption and glyph
    // included.
    if (!FSpeedButton->Enabled()) {
        TCacheInfo parentCache;
        GetParentCache(FSkinData, parentCache);
        BmpDisabledKind(cache, dkBlended, FSpeedButton->Parent(), parentCache, at);
    }
    FSkinData->BackgroundDirty = false;
}

void TvnSpeedButtonHandler::AC_WMPaint(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (!dc) return;
    // The DC belongs to the caller, so its state is saved here and restored after the copy.
    const int saved = SaveDC(dc);
    PrepareCache();
    UpdateCorners(FSkinData, 0, kAllCorners);
    BitBlt(dc, 0, 0, FSpeedButton->Width(), FSpeedButton->Height(), FSkinData->CacheBitmap->Canvas()->Handle(), 0, 0,
           SRCCOPY);
    RestoreDC(dc, saved);
}

void TvnSpeedButtonHandler::vnWndProc(TMessage& message) {
    auto passOn = [&] { message.Result = CallPrevWndProc(FSpeedButton, message.Msg, message.WParam, message.LParam); };
    // While SM_SKINCMD is 0 the second test keeps WM_NULL, which is also 0, from being taken for a
    // skin command.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        // The new-skin, remove and refresh commands carry a manager in LParam; those meant for
        // another manager are just passed on.
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(FSkinData->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (!ownManager) break;
            CommonWndProc(message, FSkinData);
            return;
        case SCMD_REMOVESKIN:
            if (!ownManager || InState(FSpeedButton, csDestroying)) break;
            CommonWndProc(message, FSkinData);
            // The button paints itself again from here on.
            FSpeedButton->WindowProc = FSavedWindowProc;
            FDetached = true;
            // WindowProc has been given back by now, so this repaint reaches the button's own
            // painting.
            if (FSpeedButton->Visible()) FSpeedButton->Repaint();
            return;
        case SCMD_REFRESH:
            if (!ownManager) break;
            CommonWndProc(message, FSkinData);
            if (FSpeedButton->Visible()) FSpeedButton->Repaint();
            return;
        case SCMD_PARENTUPDATED:
            if (!FSkinData->GetUpdating()) break;
            FSkinData->PaintSuspended = false;
            FSpeedButton->Repaint();
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_REPAINT:
            FSkinData->PaintSuspended = false;
            FSkinData->BackgroundDirty = true;
            FSpeedButton->Repaint();
            // Unlike the handled commands that return, this one also goes on to the saved
            // procedure.
            break;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        default: break;
        }
        passOn();
        return;
    }
    switch (message.Msg) {
    case WM_PAINT: AC_WMPaint(message); return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        // The class library sends a non-zero LParam when the message concerns a child control, so
        // the button's own hover state stays unchanged.
        if (message.LParam != 0) break;
        FSkinData->MouseInside = message.Msg == CM_MOUSEENTER;
        FSkinData->BackgroundDirty = true;
        // The saved procedure runs before the repaint, so the button has updated its own state by
        // the time CurrentState reads it.
        passOn();
        FSpeedButton->Repaint();
        return;
    default: break;
    }
    passOn();
}
