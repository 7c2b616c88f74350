/*
 * Shows application hints as balloons through two cooperating objects. The TWcBalloonHints
 * component holds the settings and makes the application create TWcCustomHintWindow as its hint
 * window; LinkBalloonHints then joins the two and copies the settings over, and later setter calls
 * pass changes on. For each hint, the show-hint handler stores the details in hintInfo_,
 * ActivateHint uses them to choose the size, place and corner, and Paint draws the result. The
 * chosen corner lives in currentCorner_, which the body rectangle, tail, region and picture all
 * read, so it must be final before the region is built.
 */
#include "components/WcBHints.h"

#include <algorithm>

#include "components/WcGraphics.h"

namespace {

// Height in pixels of the strip kept for the tail. ActivateHint adds it to the window and bodyRect
// takes it off again, so both must use the same value.
constexpr int tailZone = 20;
// The foot of the tail reaches 30 pixels in from one side, so a narrower window would leave it
// little body to stand on.
constexpr int minimumWidth = 55;

// The corner names the side of the anchor point on which the balloon lies: a lower right balloon
// hangs below and to the right, so its tail is at its top left.
bool lowerCorner(TWcHintCorner corner) { return corner == hcLowerRight || corner == hcLowerLeft; }
bool upperCorner(TWcHintCorner corner) { return corner == hcUpperLeft || corner == hcUpperRight; }
bool rightSide(TWcHintCorner corner) { return corner == hcLowerRight || corner == hcUpperRight; }

bool designing(TComponent* component) { return component->ComponentState().Contains(csDesigning); }

// A copy of a picture turned left-right and/or upside down.
std::unique_ptr<TBitmap> turned(TBitmap* source, bool mirror, bool flip) {
    const int w = source->Width(), h = source->Height();
    auto result = std::make_unique<TBitmap>(w, h);
    result->SetPixelFormat(pf32bit);
    HDC from = source->Canvas()->Handle(), to = result->Canvas()->Handle();
    // Each source pixel goes to its opposite place: with a width of 3 and mirror set, column 0
    // lands in column 2 and column 1 stays.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(to, mirror ? w - 1 - x : x, flip ? h - 1 - y : y, GetPixel(from, x, y));
    return result;
}

} // namespace

// ---- Pictures --------------------------------------------------------------------------------

TWcBalloonBitmaps::TWcBalloonBitmaps() {
    // Each slot gets an empty bitmap instead of null, which lets AnyPicture and paintPicture call
    // Empty() without a null test.
    for (auto& picture : pictures_) picture = std::make_unique<TBitmap>();
}

TWcBalloonBitmaps::~TWcBalloonBitmaps() = default;

void TWcBalloonBitmaps::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TWcBalloonBitmaps*>(source);
    if (!other) {
        // A source of another type, or null, is left to the base class, and no change is reported
        // here.
        TPersistent::Assign(source);
        return;
    }
    // Contents are copied into the existing bitmaps, so pointers handed out earlier by Picture
    // stay valid. The change is reported once, after the pictures and the colour are both in
    // place.
    for (int corner = 0; corner < 4; ++corner) pictures_[corner]->Assign(other->pictures_[corner].get());
    transparentColor_ = other->transparentColor_;
    if (OnChange) OnChange(this);
}

void TWcBalloonBitmaps::SetPicture(TWcHintCorner corner, TBitmap* picture) {
    // hcNone has the value 4, one past the last slot. Picture makes no such test, so its callers
    // must replace hcNone first, as paintPicture does.
    if (corner == hcNone) return;
    pictures_[corner]->Assign(picture);
    if (OnChange) OnChange(this);
}

// One filled slot is enough for Paint to choose pictures over the drawn balloon, because
// paintPicture can derive the other corners from it.
bool TWcBalloonBitmaps::AnyPicture() const {
    return std::any_of(std::begin(pictures_), std::end(pictures_), [](const auto& p) { return !p->Empty(); });
}

void TWcBalloonBitmaps::SetTransparentColor(TColor value) {
    transparentColor_ = value;
    if (OnChange) OnChange(this);
}

// ---- The hint window -------------------------------------------------------------------------

TWcCustomHintWindow::TWcCustomHintWindow(TComponent* owner) : THintWindow(owner) {
    StartWcCommonUnit();
    // Only a window owned by the application answers its hint event. For any other owner
    // application_ stays null, which also skips the search for components below and leaves the
    // event alone in the destructor.
    if (owner && owner == Application) {
        application_ = Application;
        // This replaces the handler that the component installed. The lambda holds this window's
        // address, so the destructor has to clear it.
        application_->OnShowHint = [this](String& hintStr, bool& canShow, THintInfo& info) {
            showHint(hintStr, canShow, info);
        };
    }
    font_.SetName("Tahoma");
    font_.SetSize(8);
    Canvas()->SetFont(&font_);
    Canvas()->Brush()->SetStyle(bsClear);
    if (!application_ || designing(this)) return;
    // Every balloon-hints component of the application's forms links itself; the last one wins.
    for (int i = 0; i < application_->ComponentCount(); ++i) {
        auto* form = dynamic_cast<TCustomForm*>(application_->Components(i));
        if (!form) continue;
        for (int j = 0; j < form->ComponentCount(); ++j)
            if (auto* hints = dynamic_cast<TWcBalloonHints*>(form->Components(j))) LinkBalloonHints(hints, this);
    }
}

TWcCustomHintWindow::~TWcCustomHintWindow() {
    // The component may have been linked to another window since, so its pointer is cleared only
    // if it still points here.
    if (linked_ && linked_->hintWindow_ == this) linked_->hintWindow_ = nullptr;
    if (application_) application_->OnShowHint = nullptr;
}

// Sets the pointers in both directions and copies the component's current settings. The bitmaps
// are only borrowed: the component owns them and takes the pointer back in its destructor. The
// font is copied.
void LinkBalloonHints(TWcBalloonHints* component, TWcCustomHintWindow* window) {
    component->hintWindow_ = window;
    window->linked_ = component;
    window->captionWidth_ = component->captionWidth_;
    window->SetColor(component->color_);
    window->frameColor_ = component->frameColor_;
    window->centerThreshold_ = component->centerThreshold_;
    window->corner_ = component->corner_;
    window->showBalloon_ = component->showBalloon_;
    window->alignment_ = component->alignment_;
    window->bitmaps_ = component->bitmaps_.get();
    window->OnSetHintWinSize = component->OnSetHintWinSize;
    window->OnSetHintRect = component->OnSetHintRect;
    if (component->font_) window->SetHintFont(component->font_.get());
    // The details of the first hint reached the component before this window existed. They are
    // taken over here so that the first ActivateHint knows the control and the cursor position.
    // The colour comes from them too, since an OnShowHint handler may have changed it. Clearing
    // the flag keeps the component's destructor from removing the window's handler.
    if (component->handlesShowHint_) {
        window->hintInfo_ = component->pendingInfo_;
        window->SetColor(component->pendingInfo_.HintColor);
        // The window answers the application from now on.
        component->handlesShowHint_ = false;
    }
}

// The window keeps its own copy, which both the measuring in CM_TEXTCHANGED and the drawing in
// Paint use.
void TWcCustomHintWindow::SetHintFont(TFont* font) {
    font_.Assign(font);
    Canvas()->SetFont(&font_);
}

void TWcCustomHintWindow::SetShowBalloon(bool value) {
    if (value == showBalloon_) return;
    showBalloon_ = value;
    // The border style is fixed in CreateParams when the window is made, so an existing window
    // must be made again. Without a handle, the next creation picks up the new value.
    if (HandleAllocated()) RecreateWnd();
}

// Defaults are filled in first, so that the component's OnShowHint handler can override the colour
// and width or refuse the hint. The outcome is then kept for ActivateHint and for the mouse
// handling in Dispatch.
void TWcCustomHintWindow::showHint(String& hintStr, bool& canShow, THintInfo& info) {
    if (linked_) info.HintColor = linked_->color_;
    canShow = true;
    info.HintMaxWidth = captionWidth_;
    if (linked_ && linked_->OnShowHint) linked_->OnShowHint(hintStr, canShow, info);
    hintInfo_ = info;
    SetColor(info.HintColor);
}

// A balloon has no border of its own; the plain rectangle keeps the one-pixel border.
void TWcCustomHintWindow::CreateParams(TCreateParams& params) {
    THintWindow::CreateParams(params);
    if (showBalloon_) params.Style &= ~WS_BORDER;
}

// For a window of 120 by 50, a lower right balloon has its body at (0, 20, 120, 50) and an upper
// right one at (0, 0, 120, 30). A plain window ignores the corner and loses one pixel on each side
// instead.
TRect TWcCustomHintWindow::bodyRect() const {
    TRect body(0, 0, width_, height_);
    if (!showBalloon_) body = body.Inflate(-1, -1);
    if (showBalloon_ && lowerCorner(currentCorner_)) body.Top += tailZone;
    if (showBalloon_ && upperCorner(currentCorner_)) body.Bottom -= tailZone;
    return body;
}

// Gives the foot nearest the side edge, the tip straight above or below it, and the foot 20 pixels
// further in. For the body (0, 20, 120, 50) at lower right these are (10, 21), (10, 1) and (30,
// 21). hcNone leaves the points unset, so callers must test for it first.
void TWcCustomHintWindow::tailPoints(const TRect& b, TPoint p[3]) const {
    const TRect c(0, 0, width_, height_);
    switch (currentCorner_) {
    case hcLowerRight: p[0] = {b.Left + 10, b.Top + 1}; p[1] = {b.Left + 10, c.Top + 1}; p[2] = {b.Left + 30, b.Top + 1}; break;
    case hcLowerLeft: p[0] = {b.Right - 10, b.Top + 1}; p[1] = {b.Right - 10, c.Top + 1}; p[2] = {b.Right - 30, b.Top + 1}; break;
    case hcUpperLeft:
        p[0] = {b.Right - 10, b.Bottom - 2}; p[1] = {b.Right - 10, c.Bottom - 2}; p[2] = {b.Right - 30, b.Bottom - 2};
        break;
    case hcUpperRight:
        p[0] = {b.Left + 10, b.Bottom - 2}; p[1] = {b.Left + 10, c.Bottom - 2}; p[2] = {b.Left + 30, b.Bottom - 2};
        break;
    case hcNone: break;
    }
}

// Joins rectangles to form the stepped corners: the top row starts 4 pixels in, the next 2, the
// two after that 1, and from the fifth row the body has its full width. The bottom mirrors this.
// The caller owns the returned region.
HRGN TWcCustomHintWindow::BuildBalloonRegion() const {
    const TRect b = bodyRect();
    HRGN region = CreateRectRgn(b.Left, b.Top + 4, b.Right, b.Bottom - 4);
    const TRect steps[] = {{b.Left + 4, b.Top, b.Right - 4, b.Bottom},
                           {b.Left + 2, b.Top + 1, b.Right - 2, b.Bottom - 1},
                           {b.Left + 1, b.Top + 2, b.Right - 1, b.Bottom - 2}};
    for (const TRect& r : steps) {
        HRGN part = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
        CombineRgn(region, region, part, RGN_OR);
        // CombineRgn copies the result into region, so each part must be deleted here or its GDI
        // handle would leak.
        DeleteObject(part);
    }
    if (currentCorner_ != hcNone) {
        TPoint p[3];
        tailPoints(b, p);
        // Widened by a pixel, so that the filled tail lies inside the region.
        switch (currentCorner_) {
        case hcLowerRight: p[1].Y -= 1; p[2].X += 1; break;
        case hcLowerLeft: p[0].X += 1; p[1].X += 1; p[1].Y -= 1; break;
        case hcUpperLeft: p[0].X += 1; p[1].X += 1; p[1].Y += 1; break;
        case hcUpperRight: p[1].Y += 1; p[2].X += 1; break;
        case hcNone: break;
        }
        const POINT points[3] = {p[0], p[1], p[2]};
        HRGN tail = CreatePolygonRgn(points, 3, WINDING);
        CombineRgn(region, region, tail, RGN_OR);
        DeleteObject(tail);
    }
    return region;
}

void TWcCustomHintWindow::ActivateHint(const TRect& rect, const String& hint) {
    // Starts again from the configured corner, so a flip made for the previous hint does not carry
    // over. It comes before the caption, because the CM_TEXTCHANGED handling passes this corner to
    // the event handlers.
    currentCorner_ = corner_;
    SetCaption(hint);
    TRect r = rect;
    if (OnSetHintRect) OnSetHintRect(this, Canvas(), r, Caption(), currentCorner_);
    // Also sets left_ and top_, which serve below as the anchor when the hint has no control.
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
    const bool tail = showBalloon_ && currentCorner_ != hcNone;
    // Adds room around the text that matches the vertical inset used by Paint, 4 or 2 pixels. A
    // text of 100 by 13 becomes 108 by 21 with a tail, and 108 by 41 once the tail strip is added.
    r = tail ? r.Inflate(4, 4) : r.Inflate(2, 2);
    if (showBalloon_ && lowerCorner(currentCorner_)) r.Top -= tailZone;
    if (showBalloon_ && upperCorner(currentCorner_)) r.Bottom += tailZone;

    TPoint anchor(left_, top_);
    if (TControl* control = hintInfo_.HintControl) {
        anchor = hintInfo_.CursorPos;
        // On a control no larger than the threshold in both directions, the tail points at its
        // middle instead of the cursor: a 24 by 24 button is pointed at (12, 12). Larger controls
        // keep the cursor position.
        if (showBalloon_ && control->Width() <= centerThreshold_ && control->Height() <= centerThreshold_)
            anchor = control->ClientToScreen(TPoint(control->Width() / 2, control->Height() / 2));
    }
    // From here r.Left and r.Top are the anchor point, and only the size of the rectangle still
    // matters. Without a tail it stays where the application asked for it.
    if (tail) r = r.Offset(anchor.X - r.Left, anchor.Y - r.Top);

    int w = std::max(r.Width(), minimumWidth);
    int h = r.Height();
    if (OnSetHintWinSize) OnSetHintWinSize(this, Canvas(), w, h, Caption(), currentCorner_);
    // The handler may have made the window too narrow, so the lower limit is applied again. The
    // height is taken as the handler left it.
    w = std::max(w, minimumWidth);
    // A plain window has no corner of its own. Treating it as lower right lets it share the
    // placement and flipping code, while the drawing code tests showBalloon_ first.
    if (!showBalloon_) currentCorner_ = hcLowerRight;

    TPoint p;
    // The 10 pixels match the distance of the tail's tip from the side edge, which puts the tip
    // over the anchor. With the anchor at (300, 200) and a size of 120 by 41, upper right gives
    // (290, 159) and upper left gives (190, 159); in both the tip is at x 300.
    switch (currentCorner_) {
    case hcLowerLeft: p = {r.Left - w + 10, r.Top}; break;
    case hcUpperLeft: p = {r.Left - w + 10, r.Top - h}; break;
    case hcUpperRight: p = {r.Left - 10, r.Top - h}; break;
    default: p = {r.Left - 10, r.Top}; break;
    }
    HMONITOR monitor = MonitorFromScreenPoint(p);
    // The work area of the monitor at the planned position is used, with the main screen and then
    // a fixed size as fallbacks.
    const TRect work = monitor ? MonitorWorkArea(monitor) : (Screen ? Screen->WorkAreaRect() : TRect(0, 0, 1024, 768));
    // Too high: the balloon moves below the anchor and its corner flips with it. The height needs
    // no change, because both directions reserve the same tail strip. A cornerless balloon moves
    // without a flip.
    if (p.Y < work.Top) {
        if (currentCorner_ == hcUpperRight) currentCorner_ = hcLowerRight;
        if (currentCorner_ == hcUpperLeft) currentCorner_ = hcLowerLeft;
        p.Y = r.Top;
    }
    // Tested after the upper edge, so when there is no room on either side the balloon ends up
    // above the anchor.
    if (p.Y + h > work.Bottom) {
        if (currentCorner_ == hcLowerRight) currentCorner_ = hcUpperRight;
        if (currentCorner_ == hcLowerLeft) currentCorner_ = hcUpperLeft;
        p.Y = r.Top - h;
    }
    // The sideways flips keep the upper or lower half of the corner. The moved window ends one
    // pixel before the anchor, without the 10 pixel overlap of the normal placement.
    if (p.X + w > work.Right) {
        if (currentCorner_ == hcLowerRight) currentCorner_ = hcLowerLeft;
        if (currentCorner_ == hcUpperRight) currentCorner_ = hcUpperLeft;
        p.X = r.Left - w - 1;
    }
    if (p.X < work.Left) {
        if (currentCorner_ == hcLowerLeft) currentCorner_ = hcLowerRight;
        if (currentCorner_ == hcUpperLeft) currentCorner_ = hcUpperRight;
        p.X = r.Left + 1;
    }

    balloonRect_ = TRect(p.X, p.Y, p.X + w, p.Y + h);
    // SetWindowPos and SetWindowRgn below need a real window handle.
    HandleNeeded();
    SetBounds(p.X, p.Y, w, h);
    // Puts the hint above other windows without activating it, so the user's window keeps the
    // focus.
    SetWindowPos(Handle(), HWND_TOPMOST, p.X, p.Y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // The region depends on width_, height_ and currentCorner_, so it is built only after all
    // three are settled. The system owns it after this call, and it must not be deleted here.
    if (showBalloon_) SetWindowRgn(Handle(), BuildBalloonRegion(), TRUE);
    Invalidate();
    // Arms the WM_MOUSEMOVE test in Dispatch that ends the hint when the cursor moves away.
    tracking_ = true;
}

void TWcCustomHintWindow::paintPicture() {
    TBitmap* picture = bitmaps_->Picture(currentCorner_ == hcNone ? hcUpperRight : currentCorner_);
    // Owns the turned copy until the drawing is done, so it must outlive the loop.
    std::unique_ptr<TBitmap> turnedPicture;
    if (!picture || picture->Empty()) {
        // With no picture for the wanted corner, the first filled one is turned to fit. If only
        // upper right is filled and lower left is wanted, both the side and the height differ, so
        // it is mirrored and flipped.
        for (TWcHintCorner source : {hcUpperRight, hcUpperLeft, hcLowerRight, hcLowerLeft}) {
            TBitmap* candidate = bitmaps_->Picture(source);
            if (candidate->Empty()) continue;
            const TWcHintCorner wanted = currentCorner_ == hcNone ? hcUpperRight : currentCorner_;
            turnedPicture = turned(candidate, rightSide(source) != rightSide(wanted),
                                   upperCorner(source) != upperCorner(wanted));
            picture = turnedPicture.get();
            break;
        }
    }
    if (!picture || picture->Empty()) return;
    TCanvas* canvas = Canvas();
    canvas->SetCopyMode(cmSrcCopy);
    SetBkMode(canvas->Handle(), OPAQUE);
    SetBkColor(canvas->Handle(), 0xFFFFFF);
    // The picture is stretched over the whole window, tail strip included, so it has to bring its
    // own tail.
    StretchDrawTransparent(canvas, picture, TRect(0, 0, picture->Width(), picture->Height()),
                           bitmaps_->TransparentColor(), TRect(0, 0, width_, height_));
}

void TWcCustomHintWindow::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(color_);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Pen()->SetColor(clBlack);
    canvas->Pen()->SetWidth(1);
    canvas->SetFont(&font_);
    TRect b = bodyRect();
    // The handler receives the body here, not the measured text as in ActivateHint. Its changes
    // move the drawn box, the tail and the text, but not the window region, which comes from
    // bodyRect alone.
    if (OnSetHintRect) OnSetHintRect(this, canvas, b, Caption(), currentCorner_);
    const bool pictures = bitmaps_ && bitmaps_->AnyPicture();
    if (pictures) {
        paintPicture();
    } else if (showBalloon_) {
        canvas->FillRect(TRect(0, 0, width_, height_));
        DrawBox(canvas, b, frameColor_);
        // DrawBox draws square corners that the region cuts off. These sixteen pixels, four at
        // each corner, continue the frame along the steps and must match those in
        // BuildBalloonRegion.
        const TPoint corners[] = {{b.Left + 1, b.Top + 3},     {b.Left + 1, b.Top + 2},     {b.Left + 2, b.Top + 1},
                                  {b.Left + 3, b.Top + 1},     {b.Right - 4, b.Top + 1},    {b.Right - 3, b.Top + 1},
                                  {b.Right - 2, b.Top + 2},    {b.Right - 2, b.Top + 3},    {b.Right - 2, b.Bottom - 4},
                                  {b.Right - 2, b.Bottom - 3}, {b.Right - 3, b.Bottom - 2}, {b.Right - 4, b.Bottom - 2},
                                  {b.Left + 3, b.Bottom - 2},  {b.Left + 2, b.Bottom - 2},  {b.Left + 1, b.Bottom - 3},
                                  {b.Left + 1, b.Bottom - 4}};
        for (const TPoint& c : corners) canvas->SetPixel(c.X, c.Y, frameColor_);
        if (currentCorner_ != hcNone) {
            TPoint tail[3];
            tailPoints(b, tail);
            canvas->Pen()->SetColor(frameColor_);
            canvas->Brush()->SetColor(color_);
            canvas->Polygon({tail[0], tail[1], tail[2]});
            // The body and the tail are one shape: the line between them goes.
            const bool fromLeft = currentCorner_ == hcLowerRight || currentCorner_ == hcUpperRight;
            // Covers the same 20 pixel foot that tailPoints sets out: in a body 120 wide, 10 to 30
            // or 90 to 110.
            const int x1 = fromLeft ? b.Left + 10 : b.Right - 30;
            const int x2 = fromLeft ? b.Left + 30 : b.Right - 10;
            if (lowerCorner(currentCorner_))
                canvas->FillRect(TRect(x1, b.Top + 1, x2, b.Top + 2));
            else
                canvas->FillRect(TRect(x1, b.Bottom - 3, x2, b.Bottom - 1));
        }
    } else {
        // Only the inside is filled here; paintFrameRing draws the frame in the window's border.
        canvas->FillRect(TRect(0, 0, width_, height_));
    }
    const bool tail = showBalloon_ && currentCorner_ != hcNone;
    int dx, dy;
    if (tail) {
        dy = 4;
        dx = alignment_ == taRightJustify ? -8 : alignment_ == taCenter ? (captionWidth_ < b.Width() ? 8 : 0) : 8;
    } else {
        dy = 2;
        dx = alignment_ == taRightJustify ? -2 : alignment_ == taCenter ? 0 : 2;
    }
    // The rectangle is moved, not shrunk; the block below then limits its width.
    b = b.Offset(dx, dy);
    const int savedMode = SetBkMode(canvas->Handle(), TRANSPARENT);
    // The text must wrap at the width it was measured with. With a caption width of 100 and a body
    // 120 wide, left and centred text gets 8 to 108, and right-aligned text 12 to 112.
    if (captionWidth_ < b.Width()) {
        if (alignment_ == taRightJustify)
            b.Left = b.Right - captionWidth_;
        else
            b.Right = b.Left + captionWidth_;
    }
    const UINT align = alignment_ == taRightJustify ? DT_RIGHT : alignment_ == taCenter ? DT_CENTER : DT_LEFT;
    canvas->Font()->SetColor(font_.Color());
    canvas->Brush()->SetStyle(bsClear);
    // Uses the same word-break and no-prefix flags as the measuring in CM_TEXTCHANGED, so the
    // lines break alike and an ampersand shows as itself.
    DrawTextInRect(canvas, Caption(), b, align | DT_WORDBREAK | DT_NOPREFIX);
    SetBkMode(canvas->Handle(), savedMode);
}

void TWcCustomHintWindow::paintFrameRing() {
    if (showBalloon_ || !HandleAllocated()) return;
    // The border lies outside the client area, so the ring needs the DC of the whole window.
    HDC dc = GetWindowDC(Handle());
    TCanvas canvas;
    canvas.SetHandle(dc);
    DrawSideLines(&canvas, TRect(0, 0, width_, height_), frameColor_, frameColor_);
    // Detaches the borrowed DC from the canvas before it is given back to the system.
    canvas.SetHandle(nullptr);
    ReleaseDC(Handle(), dc);
}

void TWcCustomHintWindow::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_SETFOCUS:
        // A hint never keeps the focus.
        if (message.WParam) ::SetFocus(reinterpret_cast<HWND>(message.WParam));
        return;
    case WM_NCPAINT:
        THintWindow::Dispatch(message);
        // Runs after the default handling, which would otherwise paint its own border over the
        // ring.
        paintFrameRing();
        return;
    case CM_TEXTCHANGED: {
        THintWindow::Dispatch(message);
        // A memory DC measures the text without the window's own canvas. The old font has to be
        // selected back before the DC is deleted.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font_.Handle());
        RECT measured = Rect(0, 0, captionWidth_, 0);
        const String text = Caption();
        // Only measures: the height grows from 0 to fit the text wrapped at captionWidth_.
        DrawText(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteDC(dc);
        TRect r = measured;
        if (OnSetHintRect) OnSetHintRect(this, Canvas(), r, text, currentCorner_);
        int w = std::max(r.Width(), minimumWidth), h = r.Height();
        if (OnSetHintWinSize) OnSetHintWinSize(this, Canvas(), w, h, text, currentCorner_);
        SetBounds(left_, top_, std::max(w, minimumWidth), h);
        return;
    }
    default: break;
    }
    const bool mouse = message.Msg >= WM_MOUSEMOVE && message.Msg <= WM_MOUSEWHEEL;
    if (message.Msg == WM_MOUSEMOVE && tracking_ && HandleAllocated()) {
        // The cursor may move about 2 pixels each way from where the hint arose: around (400, 300)
        // that is 398 to 402 by 298 to 302. Both corners are converted to client coordinates, as
        // the message's position is.
        const TPoint centre = hintInfo_.CursorPos;
        const TPoint topLeft = ScreenToClient(TPoint(centre.X - 2, centre.Y - 2));
        const TPoint bottomRight = ScreenToClient(TPoint(centre.X + 2, centre.Y + 2));
        // The casts to short keep negative coordinates negative.
        const TPoint at(static_cast<short>(LOWORD(message.LParam)), static_cast<short>(HIWORD(message.LParam)));
        if (!TRect(topLeft, bottomRight).Contains(at)) {
            // Cleared first, so that one activation cancels the hint only once.
            tracking_ = false;
            if (Application) Application->CancelHint();
        }
    }
    // Mouse messages go to the control the hint belongs to, and its answer is returned in place of
    // the window's own handling.
    if (mouse && hintInfo_.HintControl) {
        message.Result = hintInfo_.HintControl->Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    THintWindow::Dispatch(message);
}

// ---- The component ---------------------------------------------------------------------------

TWcBalloonHints::TWcBalloonHints(TComponent* owner)
    : TComponent(owner), bitmaps_(std::make_unique<TWcBalloonBitmaps>()), font_(std::make_unique<TFont>()) {
    StartWcCommonUnit();
    font_->SetName("Tahoma");
    font_->SetSize(8);
    font_->SetColor(clInfoText);
    // Catches changes made directly through the pointer that Font() returns.
    font_->OnChange = [this](TObject*) {
        if (hintWindow_) hintWindow_->SetHintFont(font_.get());
    };
    if (Application) {
        hintPause_ = Application->HintPause();
        hintShortPause_ = Application->HintShortPause();
    }
    // At design time, or without an application, nothing is hooked; the destructor makes the same
    // tests before it undoes the hooks.
    if (designing(this) || !Application) return;
    previousClass_ = Application->HintWindowClass;
    // Hints are off while the window class is swapped, and the former setting is restored
    // afterwards.
    const bool showing = Application->ShowHint();
    Application->SetShowHint(false);
    Application->HintWindowClass = [](TComponent* windowOwner) -> THintWindow* {
        return new TWcCustomHintWindow(windowOwner);
    };
    Application->SetShowHint(showing);
    handlesShowHint_ = true;
    // Serves until a hint window links itself. The details are kept in pendingInfo_, since there
    // is no window yet to receive them.
    Application->OnShowHint = [this](String& hintStr, bool& canShow, THintInfo& info) {
        info.HintColor = color_;
        canShow = true;
        info.HintMaxWidth = captionWidth_;
        if (OnShowHint) OnShowHint(hintStr, canShow, info);
        pendingInfo_ = info;
    };
}

TWcBalloonHints::~TWcBalloonHints() {
    // The window may live longer than the component, so it must lose its pointers to the component
    // and to the bitmaps that die with it.
    if (hintWindow_) {
        hintWindow_->linked_ = nullptr;
        hintWindow_->bitmaps_ = nullptr;
    }
    // Once a window has taken over the event, the flag is false and clearing the handler is left
    // to that window.
    if (handlesShowHint_ && Application) Application->OnShowHint = nullptr;
    if (Application && !Application->ComponentState().Contains(csDestroying) && !designing(this)) {
        const bool showing = Application->ShowHint();
        Application->SetShowHint(false);
        Application->HintWindowClass = previousClass_;
        Application->SetShowHint(showing);
    }
}

// At run time the application holds the valid value; the stored one serves at design time or
// without an application.
int TWcBalloonHints::HintPause() const {
    return Application && !designing(const_cast<TWcBalloonHints*>(this)) ? Application->HintPause() : hintPause_;
}

void TWcBalloonHints::SetHintPause(int value) {
    hintPause_ = value;
    if (Application && !designing(this)) Application->SetHintPause(value);
}

int TWcBalloonHints::HintShortPause() const {
    return Application && !designing(const_cast<TWcBalloonHints*>(this)) ? Application->HintShortPause()
                                                                         : hintShortPause_;
}

void TWcBalloonHints::SetHintShortPause(int value) {
    hintShortPause_ = value;
    if (Application && !designing(this)) Application->SetHintShortPause(value);
}

void TWcBalloonHints::SetFont(TFont* value) {
    font_->Assign(value);
    if (hintWindow_) hintWindow_->SetHintFont(font_.get());
}

// Like the other setters, stores the value for windows linked later and passes it to the current
// one. Here it is the width at which the text wraps.
void TWcBalloonHints::SetCaptionWidth(int value) {
    captionWidth_ = value;
    if (hintWindow_) hintWindow_->SetCaptionWidth(value);
}

void TWcBalloonHints::SetColor(TColor value) {
    color_ = value;
    // Holds until the next hint, when showHint sets the colour again from color_ and the
    // OnShowHint handler.
    if (hintWindow_) hintWindow_->TControl::SetColor(value);
}

void TWcBalloonHints::SetFrameColor(TColor value) {
    frameColor_ = value;
    if (hintWindow_) hintWindow_->SetFrameColor(value);
}

void TWcBalloonHints::SetAlignment(TAlignment value) {
    alignment_ = value;
    if (hintWindow_) hintWindow_->SetHintAlignment(value);
}

void TWcBalloonHints::SetCorner(TWcHintCorner value) {
    corner_ = value;
    // Takes effect with the next ActivateHint; a balloon already on screen keeps its corner.
    if (hintWindow_) hintWindow_->SetCorner(value);
}

void TWcBalloonHints::SetShowBalloon(bool value) {
    showBalloon_ = value;
    if (hintWindow_) hintWindow_->SetShowBalloon(value);
}

void TWcBalloonHints::SetCenterThreshold(int value) {
    centerThreshold_ = value;
    if (hintWindow_) hintWindow_->SetCenterThreshold(value);
}

void TWcBalloonHints::SetOnSetHintWinSize(TSetHintWinSizeEvent handler) {
    // The component's copy is made first, because the handler may be moved into the window on the
    // next line. Assigning the public member directly would reach only windows linked later.
    OnSetHintWinSize = handler;
    if (hintWindow_) hintWindow_->OnSetHintWinSize = std::move(handler);
}

void TWcBalloonHints::SetOnSetHintRect(TSetHintRectEvent handler) {
    OnSetHintRect = handler;
    if (hintWindow_) hintWindow_->OnSetHintRect = std::move(handler);
}

void TWcBalloonHints::DefineProperties(TFiler* filer) {
    TComponent::DefineProperties(filer);
    // With no writer and no data to store, these names are accepted on loading and never written
    // back.
    filer->DefineProperty("BalloonStyle", TWcOldPropReader::ReadIdent, nullptr, false);
    filer->DefineProperty("Shadow", TWcOldPropReader::ReadBoolean, nullptr, false);
}
