/*
 * Carries the skinned behaviour shared by the push button and the bitmap button, followed by the
 * push button's own captions, images and split part. WndProc takes skin commands first, hands an
 * unready or unskinned button to the host, and otherwise lets skinnedStage and then
 * continueMessage work on the message. Painting goes through OurPaintHandler, which has
 * PrepareCache render into the cache bitmap when needed and then copies that bitmap to the window.
 * BackgroundDirty, the fade timer and windowRegion_ tie these steps together: the first asks for a
 * new render, a running fade holds normal painting back, and the region is built in a render and
 * handed to the window in the same paint.
 */
#include "skin/controls/vButton.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinCtrls.h"
#include "platform/win/WinUser.h"
#include "skin/engine/vFade.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/engine/vnUtils.h"
#include "skin/graphics/vBorders.h"
#include "skin/graphics/vGraphUtils.h"

void StoreAppHints() {
    // A second call before the restore does nothing; it would otherwise save the false set below
    // as the application's own value.
    if (ShowHintStored || !Application) return;
    AppShowHint = Application->ShowHint();
    ShowHintStored = true;
    Application->SetShowHint(false);
}

void RestoreAppHints() {
    // Without a stored value this is a no-op, so MouseDown and MouseUp can both call it for the
    // same click.
    if (!ShowHintStored) return;
    if (Application) Application->SetShowHint(AppShowHint);
    ShowHintStored = false;
}

namespace {

constexpr int kButtonKind = 93;
// How long a click shorter than the fade shows the pressed look.
constexpr std::uint32_t kQuickPressTime = 30;

// Window redrawing off for the life of the object.
class RedrawOff {
public:
    // The window has to outlive this object. Switching redrawing back on does not draw anything by
    // itself, so the picture must be refreshed separately.
    explicit RedrawOff(HWND window) : window_(window) { SendMessage(window_, WM_SETREDRAW, 0, 0); }
    // Redrawing is on again after this even if another RedrawOff for the same window still lives;
    // focusGained uses FocusRedrawLock to avoid such nesting.
    ~RedrawOff() { SendMessage(window_, WM_SETREDRAW, 1, 0); }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    HWND window_;
};

// The result points into the manager's image list and is looked up anew for each render or paint.
// Null means there is no manager or no valid border image, and the button is then drawn without a
// border.
const TvMaskData* borderImage(TvCommonData* data) {
    TvSkinManager* manager = data->GetSkinManager();
    if (!manager || !manager->IsValidImgIndex(data->BorderImageIndex)) return nullptr;
    return &manager->SkinImages()[static_cast<std::size_t>(data->BorderImageIndex)];
}

// The bit with value 2 in DrawFlags turns the border image off in the normal state: DrawFlags 3
// skips state 0 but still draws states 1 to 3.
bool skipsState(const TvMaskData& md, int state) { return state == 0 && (md.DrawFlags & 2); }

}  // namespace

// ---- TvButtonControl ----

template <class Host>
TvButtonControl<Host>::TvButtonControl(TComponent* owner, int kind)
    : Host(owner), skinData_(new TvCtrlSkinData(this, true)) {
    skinData_->CtrlKind = kind;
    skinData_->HostControl = this;
    // An opaque control promises to cover its whole rectangle. This one may let its parent show
    // through at the corners or through a transparent section, so the promise is withdrawn.
    this->SetControlStyle(this->ControlStyle() - csOpaque);
    this->SetWordWrap(true);
}

template <class Host>
TvButtonControl<Host>::~TvButtonControl() {
    // Comes before the delete below, since stopping a fade still needs skinData_.
    stopFading();
    // kNotPainted is a marker and not a region handle, so it must not reach DeleteObject. A region
    // already given to the window has been replaced by null in OurPaintHandler and is not freed
    // here.
    if (windowRegion_ != kNotPainted && windowRegion_) DeleteObject(windowRegion_);
    delete skinData_;
}

template <class Host>
void TvButtonControl<Host>::BeforeDestruction() {
    // The fade is stopped before the host begins its own teardown, ahead of the destructor, which
    // stops it once more.
    stopFading();
    Host::BeforeDestruction();
}

template <class Host>
void TvButtonControl<Host>::AfterConstruction() {
    Host::AfterConstruction();
    // A button created in code gets no Loaded call, so font and skin data are set up here. One
    // read from a form repeats both steps in Loaded, when its stored font is known.
    skinData_->CacheBitmap->Canvas()->SetFont(this->Font());
    skinData_->Loaded();
}

template <class Host>
void TvButtonControl<Host>::Loaded() {
    Host::Loaded();
    skinData_->CacheBitmap->Canvas()->SetFont(this->Font());
    skinData_->Loaded();
}

template <class Host>
void TvButtonControl<Host>::Notification(TComponent* component, TOperation operation) {
    Host::Notification(component, operation);
    // The timer can be freed from elsewhere. Forgetting it here keeps the many fadeTimer_ tests
    // from following a dangling pointer.
    if (operation == opRemove && component == fadeTimer_) fadeTimer_ = nullptr;
}

template <class Host>
void TvButtonControl<Host>::stopFading() {
    StopFading(fadeTimer_, skinData_);
}

template <class Host>
void TvButtonControl<Host>::SetShowFocus(bool value) {
    if (value == showFocus_) return;
    showFocus_ = value;
    skinData_->Invalidate();
}

template <class Host>
void TvButtonControl<Host>::SetDisabledKind(TvDisabledKind value) {
    if (value == disabledKind_) return;
    disabledKind_ = value;
    // While the form is being read the value is just stored, without a render for a half-loaded
    // button.
    if (!InState(this, csLoading)) skinData_->Invalidate();
}

template <class Host>
void TvButtonControl<Host>::SetDown(bool value) {
    if (value == down_) return;
    down_ = value;
    if (!InState(this, csLoading)) skinData_->Invalidate();
}

template <class Host>
void TvButtonControl<Host>::SetReflected(bool value) {
    if (value == reflected_) return;
    reflected_ = value;
    skinData_->Invalidate();
}

template <class Host>
bool TvButtonControl<Host>::focused() const {
    // The handle is tested first because asking for Handle would create the window.
    return this->HandleAllocated() && GetFocus() == const_cast<TvButtonControl*>(this)->Handle();
}

// Returns 0 for normal, 1 for hot, 2 for pressed and 3 for default. The tests run by precedence,
// so a pressed default button under the mouse reports 2, and a hot default button reports 1.
template <class Host>
int TvButtonControl<Host>::CurrentState() {
    // The window itself is asked whether it is pushed. fGlobalFlag stands in for that answer while
    // MouseUp shows a press that is already over.
    const bool pushed = (this->HandleAllocated() && (SendMessage(this->Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED)) ||
                        fGlobalFlag;
    const bool leftHeld = GetKeyState(VK_LBUTTON) < 0;
    // A push dragged off the button with the left button held does not look pressed, while a push
    // by the keyboard does, wherever the mouse is.
    if (pushed && (skinData_->MouseInside || !leftHeld)) return 2;
    if (down_ || ExtraPressed()) return 2;
    if (!InState(this, csDesigning) && ControlIsActive(skinData_)) return 1;
    if (this->Default()) return 3;
    return 0;
}

// Renders the whole button into the cache bitmap. The order matters: background, content, border,
// colour shifts, extras and disabled look each work on what is already there.
template <class Host>
void TvButtonControl<Host>::PrepareCache() {
    TCacheInfo ci;
    GetParentCache(skinData_, ci);
    InitCacheBmp(skinData_);
    TBitmap* cache = skinData_->CacheBitmap;
    cache->Canvas()->SetFont(this->Font());
    const TvGeneralData* section = skinData_->SectionData();
    const int stateCount = section ? section->StateCount : 1;
    // The state is fitted to the looks the section has. With three states, pressed 2 stays 2 and
    // default 3 becomes 1; with two states, pressed 2 is cut to 1.
    const int current = CurrentState();
    // A default button of a section without its own look is drawn hot.
    const int state = current == 3 && stateCount < 4 ? 1 : std::max(0, std::min(current, stateCount - 1));
    const int w = this->Width(), h = this->Height();
    const TRect whole{0, 0, w, h};
    const TPoint at{this->Left(), this->Top()};
    PaintItemBG(skinData_, ci, state, whole, at, cache);
    // Content under the border also goes through the hue and saturation changes below; content
    // over it is drawn after them and keeps its own colours.
    const bool overBorder = ContentOverBorder();
    if (!overBorder) DrawContent();
    if (const TvMaskData* md = borderImage(skinData_)) {
        // A border with corner kind 2 is drawn together with a window region, except during an
        // animation or while a fade timer exists; then it is drawn as a plain image and
        // windowRegion_ is left alone.
        if (md->CornerKind != 2 || InAnimationProcess || fadeTimer_) {
            // The parent's picture is addressed from the button's corner here: a source offset of
            // (5, 5) and a button at (10, 20) give (15, 25). A copy is shifted because ci is used
            // again for the disabled look.
            TCacheInfo shifted = ci;
            shifted.SourceX += at.X;
            shifted.SourceY += at.Y;
            if (!skipsState(*md, state)) DrawSkinRect(cache, whole, true, shifted, *md, state, true);
        } else {
            // The region of an earlier render is freed before the new one replaces it. The new one
            // starts as the full rectangle, and if the normal state is skipped the border drawing
            // does not touch it.
            dropRegion();
            windowRegion_ = CreateRectRgn(0, 0, w, h);
            if (!skipsState(*md, state)) PaintRgnBorder(cache, windowRegion_, true, *md, state);
        }
    }
    if (skinData_->HUEOffset != 0) ChangeBmpHUE(cache, skinData_->HUEOffset);
    if (skinData_->Saturation != 0) ChangeBmpSaturation(cache, skinData_->Saturation);
    if (overBorder) DrawContent();
    // Gets the state before it was fitted to the section, and runs after the colour shifts, so the
    // extras keep their colours.
    DrawExtras(current);
    auto* action = dynamic_cast<TCustomAction*>(this->Action());
    // A disabled action greys the button even if its own Enabled is still true. Everything drawn
    // so far is greyed, while AfterRender draws on the finished result.
    if (!this->Enabled() || (action && !action->Enabled()))
        BmpDisabledKind(cache, disabledKind_, this->Parent(), ci, at);
    AfterRender(cache);
    // From here on a paint can copy the cache until something marks it stale again.
    skinData_->BackgroundDirty = false;
}

template <class Host>
void TvButtonControl<Host>::dropRegion() {
    // Frees a real region and turns the marker into null as well, so the next paint no longer
    // takes the button for one that was not painted yet.
    if (windowRegion_ && windowRegion_ != kNotPainted) DeleteObject(windowRegion_);
    windowRegion_ = nullptr;
}

template <class Host>
void TvButtonControl<Host>::OurPaintHandler(HDC dc) {
    HWND window = this->Handle();
    // During an animation just the print target is served. Other requests are validated, because
    // an update area left open would make the system send WM_PAINT again and again.
    if (InAnimationProcess && (!dc || dc != skinData_->PrintTarget)) {
        ValidateRect(window, nullptr);
        return;
    }
    // Remembers that a paint was put off; SCMD_PARENTUPDATED checks this flag later and repaints
    // the button.
    skinData_->PaintSuspended = skinData_->GetUpdating();
    // A running fade timer holds this picture back. BeginPaint and EndPaint still run below, so
    // the window counts as painted.
    const bool painting = !skinData_->PaintSuspended && !(fadeTimer_ && fadeTimer_->Enabled());
    if (painting) {
        BeforePaint();
        TWinControl* parent = this->Parent();
        // PartlyVisible still holds the result of the previous paint here, so a button that was
        // cut off then is rendered again now. The value for the next paint is worked out
        // afterwards.
        if (skinData_->BackgroundDirty || skinData_->PartlyVisible ||
            (parent && GetBoolMsg(parent, SCMD_ISPARTLYVISIBLE)))
            skinData_->BackgroundDirty = true;
        if (parent) {
            const TRect client = parent->ClientRect();
            const TRect bounds = this->BoundsRect();
            // With a parent area from 0 to 200, a button from 180 to 220 sticks out on the right
            // and counts as partly visible.
            skinData_->PartlyVisible = !(bounds.Left >= client.Left && bounds.Top >= client.Top &&
                                         bounds.Right <= client.Right && bounds.Bottom <= client.Bottom);
        }
        // Has to be read before the next line wipes the marker out. The first paint and a skin
        // change ask the system to redraw along with the new region.
        const bool redrawWithRegion = windowRegion_ == kNotPainted || aSkinChanging;
        if (windowRegion_ == kNotPainted) windowRegion_ = nullptr;
        const TvMaskData* md = borderImage(skinData_);
        // This branch renders on every paint, even with a current cache: the last region went to
        // the window, so a new one has to be built. Designer buttons stay rectangular and take the
        // branch below.
        if (md && md->CornerKind == 2 && !InState(this, csDesigning)) {
            // The corners outside the border image's shape are left out of the window. The region
            // is set before the window's picture is drawn, which the region change would lose.
            PrepareCache();
            UpdateCorners(skinData_, CurrentState(), kAllCorners);
            // Printing leaves the window's shape alone. The region then stays with the button, and
            // the next dropRegion frees it.
            if (!dc || dc != skinData_->PrintTarget) {
                SetWindowRgn(window, windowRegion_, redrawWithRegion ? TRUE : FALSE);
                // A shrinking button leaves its old corners to the parent.
                TvSkinManager* manager = skinData_->GetSkinManager();
                const int wl = manager->MaskWidthLeft(skinData_->BorderImageIndex);
                const int wt = manager->MaskWidthTop(skinData_->BorderImageIndex);
                const int wr = manager->MaskWidthRight(skinData_->BorderImageIndex);
                const int wb = manager->MaskWidthBottom(skinData_->BorderImageIndex);
                const TRect bounds = this->BoundsRect();
                TCacheInfo parentCache;
                GetParentCache(skinData_, parentCache);
                // Matters for a parent without a valid cached picture. The top left corner is left
                // out of the list, since it stays put when a button shrinks in place.
                if (parent && parent->HandleAllocated() && !parentCache.IsValid &&
                    (bounds.Width() < lastBounds_.Width() || bounds.Height() < lastBounds_.Height())) {
                    const TRect& old = lastBounds_;
                    // With old bounds from (0, 0) to (100, 30) and border widths of 5, the first
                    // rectangle runs from (95, 0) to (100, 5).
                    const RECT corners[3] = {{old.Right - wr, old.Top, old.Right, old.Top + wt},
                                             {old.Right - wr, old.Bottom - wb, old.Right, old.Bottom},
                                             {old.Left, old.Bottom - wb, old.Left + wl, old.Bottom}};
                    for (const RECT& corner : corners) InvalidateRect(parent->Handle(), &corner, TRUE);
                }
                lastBounds_ = bounds;
                // The window owns the region now.
                windowRegion_ = nullptr;
            }
        } else if (skinData_->BackgroundDirty) {
            PrepareCache();
        }
    }
    PAINTSTRUCT ps;
    // Read once, so that BeginPaint and EndPaint stay paired even if the flag changes in between.
    const bool animating = InAnimationProcess;
    if (!animating) BeginPaint(window, &ps);
    // A device context passed in is the caller's and is not released here. One from GetDC is not
    // clipped to the update area, so the whole button is copied.
    HDC target = dc ? dc : GetDC(window);
    if (painting) {
        const int saved = SaveDC(target);
        BitBlt(target, 0, 0, this->Width(), this->Height(), skinData_->CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
        RestoreDC(target, saved);
    }
    if (!dc) ReleaseDC(window, target);
    if (!animating) EndPaint(window, &ps);
}

// ---- Mouse ----

template <class Host>
void TvButtonControl<Host>::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Comes first, so that a press the button handles itself, such as on the split part, starts
    // neither a fade nor a click.
    if (OwnMouseDown(button, x, y)) return;
    if (skinData_->Skinned() && this->Enabled() && !InState(this, csDesigning)) {
        skinData_->SetUpdating(false);
        if (button == mbLeft) StoreAppHints();
        // Records that the press began on this button; MouseUp relies on it to tell a real release
        // from a stray one.
        pressed_ = true;
        // A button held by Down already looks pressed, so there is no change to fade.
        if (button == mbLeft && !down_) {
            skinData_->BackgroundDirty = false;
            DoChangePaint(fadeTimer_, skinData_, true, EventEnabled(aeMouseDown, AnimatEvents), fdUp);
        }
        Host::MouseDown(button, shift, x, y);
        // The hints stay off until the host's handling is done.
        if (button == mbLeft) RestoreAppHints();
        return;
    }
    Host::MouseDown(button, shift, x, y);
}

template <class Host>
void TvButtonControl<Host>::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (InState(this, csDestroying)) return;
    if (skinData_->Skinned() && this->Enabled() && !InState(this, csDesigning)) {
        if (button == mbLeft) RestoreAppHints();
        // The release belongs to no press seen here. The bitmap button still passes it to its
        // host, while the push button ends it.
        if (!pressed_) {
            if constexpr (kBitButton) {
                if (fadeTimer_) stopFading();
                Host::MouseUp(button, shift, x, y);
            }
            return;
        }
        pressed_ = false;
        if (button == mbLeft) {
            // With Step at 2 of 5, for example, the user has not seen the full pressed look yet.
            if (fadeTimer_ && fadeTimer_->Step < fadeTimer_->StepCount) {
                // The press was shorter than its fade: its look is shown a moment all the same.
                fadeTimer_->SetEnabled(false);
                // The timer had to be disabled first, as the paint handler draws nothing while it
                // runs. The dirty flag forces a render, and fGlobalFlag makes CurrentState answer
                // 2 although the button is already released.
                skinData_->BackgroundDirty = true;
                fGlobalFlag = true;
                RedrawWindow(this->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                // Cleared before the wait, because CurrentState reports pressed for as long as it
                // is set.
                fGlobalFlag = false;
                Delay(kQuickPressTime);
            }
            skinData_->SetUpdating(false);
            skinData_->BackgroundDirty = false;
            DoChangePaint(fadeTimer_, skinData_, true, EventEnabled(aeMouseUp, AnimatEvents), fdUp);
        }
    }
    // Also reached by an unskinned, disabled or designer button, which skips the skin's steps.
    Host::MouseUp(button, shift, x, y);
}

// ---- Messages ----

template <class Host>
void TvButtonControl<Host>::focusGained(TMessage& message) {
    // The host takes the focus with redrawing off, so its own drawing does not flash through. The
    // lock makes a CM_FOCUSCHANGED arriving meanwhile go to the host without a second RedrawOff,
    // whose end would switch redrawing on too early.
    if (this->Enabled() && !InState(this, csDestroying) && !FocusRedrawLock) {
        {
            RedrawOff off(this->Handle());
            FocusRedrawLock = true;
            Host::WndProc(message);
        }
        FocusRedrawLock = false;
        // Nothing was drawn during the focus change, so the new look is brought in here, by a fade
        // step if a fade is running and otherwise by a new render.
        if (fadeTimer_ && fadeTimer_->Enabled())
            fadeTimer_->Change();
        else
            skinData_->Invalidate();
        return;
    }
    Host::WndProc(message);
}

template <class Host>
void TvButtonControl<Host>::focusLost(TMessage& message) {
    if (!this->Enabled() || InState(this, csDestroying)) {
        Host::WndProc(message);
        return;
    }
    // The fade is ended before redrawing goes off, and the Invalidate further down then renders
    // the look without focus.
    if (fadeTimer_) stopFading();
    {
        RedrawOff off(this->Handle());
        Host::WndProc(message);
    }
    if (skinData_->Skinned()) {
        skinData_->HasFocus = false;
        skinData_->Invalidate();
        skinData_->HideOwnGlow();
    }
}

template <class Host>
void TvButtonControl<Host>::WndProc(TMessage& message) {
    // A dying button ignores the loss of focus, so no focus handling runs on it.
    if (message.Msg == WM_KILLFOCUS && InState(this, csDestroying)) return;
    // 1. Skin commands.
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        // Several managers can send commands. One meant for another manager leaves the switch by
        // break and runs on through the later stages like an ordinary message.
        const bool ownManager = message.LParam == reinterpret_cast<LPARAM>(skinData_->GetSkinManager());
        switch (HIWORD(message.WParam)) {
        case SCMD_NEWSKIN:
            if (!ownManager) break;
            // A fade still running would go on blending pictures of the old skin.
            stopFading();
            CommonWndProc(message, skinData_);
            return;
        case SCMD_REMOVESKIN:
            if (!ownManager || InState(this, csDestroying)) break;
            stopFading();
            CommonWndProc(message, skinData_);
            dropRegion();
            // Gives the window its full rectangle back; without this an unskinned button would
            // keep the skin's rounded corners.
            if (this->HandleAllocated()) SetWindowRgn(this->Handle(), nullptr, TRUE);
            this->Repaint();
            return;
        case SCMD_REFRESH:
            if (!ownManager) break;
            stopFading();
            if (this->HandleAllocated()) SetWindowRgn(this->Handle(), nullptr, TRUE);
            CommonWndProc(message, skinData_);
            // In print mode the command just refreshes the data and leaves the screen alone.
            if (!(skinData_->CacheState & csfPrintMode)) this->Repaint();
            return;
        case SCMD_ISSKINNED: message.Result = 1; return;
        case SCMD_STOPFADE: stopFading(); return;
        case SCMD_GETAPPLICATION: message.Result = reinterpret_cast<LRESULT>(Application); return;
        // This command and the next one do their work and then continue to the later stages,
        // unlike the ones above, which end here.
        case SCMD_PREPARECACHE: PrepareCache(); break;
        case SCMD_PAINTFRAME: dropRegion(); break;
        default: break;
        }
    }
    // 2. Not ready or unskinned: the host, with the hot flag kept.
    if (!ControlIsReady(this) || !skinData_->Skinned(true)) {
        // LParam 0 means the mouse entered or left the button itself and not a child. The flag is
        // kept up even without a skin, so the hot state is right once one is applied.
        if ((message.Msg == CM_MOUSEENTER || message.Msg == CM_MOUSELEAVE) && message.LParam == 0) {
            skinData_->MouseInside = message.Msg == CM_MOUSEENTER;
            if constexpr (!kBitButton) this->Repaint();
        }
        Host::WndProc(message);
        return;
    }
    // 3. Ready and skinned.
    if (skinnedStage(message)) return;
    continueMessage(message);
}

template <class Host>
void TvButtonControl<Host>::continueMessage(TMessage& message) {
    if (CommonWndProc(message, skinData_)) return;
    Host::WndProc(message);
    // The host's handling may have started the destruction, and the steps below must not touch the
    // button then.
    if (InState(this, csDestroying)) return;
    const bool shown = this->Visible() || InState(this, csDesigning);
    switch (message.Msg) {
    case WM_SETFONT:
        if (!shown) break;
        // Updating is ended first, because the paint handler puts painting off while it is on.
        skinData_->SetUpdating(false);
        skinData_->Invalidate();
        break;
    case WM_KEYUP:
        // Releasing the space bar ends a keyboard push, and the cache still shows the pressed
        // look.
        if (message.WParam == VK_SPACE && skinData_->Skinned()) {
            skinData_->BackgroundDirty = true;
            this->Repaint();
        }
        break;
    case CM_CANCELMODE: skinData_->HideOwnGlow(); break;
    case CM_VISIBLECHANGED:
        if constexpr (kBitButton)
            if (!this->Visible()) break;
        skinData_->BackgroundDirty = true;
        skinData_->SetUpdating(false);
        if (shown) this->Repaint();
        break;
    case CM_ENABLEDCHANGED:
        if (!shown) break;
        // A fade towards a hot or pressed look makes no sense on a disabled button, and it would
        // hold the repaint back.
        if (!this->Enabled()) stopFading();
        skinData_->SetUpdating(false);
        skinData_->Invalidate();
        break;
    case CM_ACTIONUPDATE:
        if (auto* action = dynamic_cast<TCustomAction*>(this->Action())) this->SetEnabled(action->Enabled());
        break;
    default: break;
    }
}

// The messages of a ready, skinned button; true when the message ends here.
template <class Host>
bool TvButtonControl<Host>::skinnedStage(TMessage& message) {
    const bool designing = InState(this, csDesigning);
    const bool visible = this->Visible();
    if (message.Msg == SM_SKINCMD && SM_SKINCMD != 0) {
        switch (HIWORD(message.WParam)) {
        case SCMD_PARENTUPDATED:
            // Nothing was put off, so the command goes on to the general handling.
            if (!skinData_->PaintSuspended) return false;
            skinData_->SetUpdating(false);
            this->Repaint();
            return true;
        case SCMD_SETURGENT:
            if (skinData_->PaintUrgently) PrepareCache();
            CommonWndProc(message, skinData_);
            return true;
        default: return false;
        }
    }
    switch (message.Msg) {
    case WM_MOVE: {
        const TvGeneralData* section = skinData_->SectionData();
        // A transparent section shows the parent behind the button, and that part changes with the
        // position. Hot transparency counts just while the button is active; an opaque button can
        // keep its picture.
        if (section && (section->Transparency > 0 || (section->HotTransparency > 0 && ControlIsActive(skinData_)))) {
            skinData_->BackgroundDirty = true;
            this->Repaint();
        }
        break;
    }
    case WM_SIZE:
        if constexpr (!kBitButton) skinData_->HideOwnGlow();
        break;
    case WM_SETFOCUS:
    case CM_ENTER:
        if (designing || !visible) break;
        focusGained(message);
        return true;
    case WM_KILLFOCUS:
    case CM_EXIT:
        if (designing || !visible) break;
        focusLost(message);
        return true;
    // Ends here; the new look is rendered when CM_ENABLEDCHANGED reaches continueMessage.
    case WM_ENABLE: return true;
    case WM_PAINT:
        if (!visible && !designing) break;
        if (this->Parent()) {
            OurPaintHandler(reinterpret_cast<HDC>(message.WParam));
            // In the designer the message goes on after the skin's painting, so the later handling
            // sees it too.
            return !designing;
        }
        break;
    case WM_ERASEBKGND:
        if (visible || designing) {
            // The cached picture serves as the background if it is current and no fade is running,
            // which avoids a flash of plain background before the paint.
            if (message.WParam && skinData_->CacheBitmap && !skinData_->BackgroundDirty &&
                !(fadeTimer_ && fadeTimer_->Enabled()))
                CopyWinControlCache(this, skinData_, TRect{}, TRect{0, 0, this->Width(), this->Height()},
                                    reinterpret_cast<HDC>(message.WParam), false);
            message.Result = 0;
            return true;
        }
        break;
    case WM_WINDOWPOSCHANGED: skinData_->BackgroundDirty = true; break;
    case WM_UPDATEUISTATE:
        if (visible || designing) {
            message.Result = kBitButton ? 0 : 1;
            return true;
        }
        break;
    case WM_SETTEXT:
        // The host stores the bitmap button's text with redrawing off. The new caption is rendered
        // when CM_TEXTCHANGED arrives.
        if constexpr (kBitButton) {
            if (!this->Showing()) break;
            if (fadeTimer_) stopFading();
            RedrawOff off(this->Handle());
            Host::WndProc(message);
            return true;
        }
        break;
    case WM_PRINT:
        skinData_->PaintSuspended = false;
        // WParam is the caller's device context, which the paint handler draws into and does not
        // release.
        OurPaintHandler(reinterpret_cast<HDC>(message.WParam));
        return true;
    case CM_DIALOGCHAR:
        if (message.WParam == VK_SPACE && this->Enabled() && focused()) {
            stopFading();
            skinData_->BackgroundDirty = true;
            skinData_->HideOwnGlow();
            this->Repaint();
        }
        break;
    case CM_FOCUSCHANGED:
        if (!visible) break;
        // During focusGained redrawing is already off, and a second RedrawOff would end that
        // early.
        if (FocusRedrawLock) {
            Host::WndProc(message);
        } else {
            RedrawOff off(this->Handle());
            Host::WndProc(message);
        }
        return true;
    case CM_TEXTCHANGED:
        if (InState(this, csDestroying)) break;
        if constexpr (kBitButton)
            if (!visible && !designing) break;
        skinData_->Invalidate();
        return true;
    case CM_MOUSEENTER:
        if (message.LParam != 0) break;
        // The MouseInside test keeps a repeated enter message from starting the fade over.
        if (this->Enabled() && !designing && !skinData_->MouseInside && !MouseForbidden) {
            // Set before the change is painted, because CurrentState reads it.
            skinData_->MouseInside = true;
            skinData_->BackgroundDirty = false;
            DoChangePaint(fadeTimer_, skinData_, false, EventEnabled(aeMouseEnter, AnimatEvents), fdUp);
        }
        break;
    case CM_MOUSELEAVE:
        if (message.LParam != 0) break;
        if (this->Enabled() && !designing) {
            skinData_->MouseInside = false;
            skinData_->BackgroundDirty = false;
            DoChangePaint(fadeTimer_, skinData_, false, EventEnabled(aeMouseLeave, AnimatEvents), fdUp);
        }
        break;
    case CM_UIACTIVATE: skinData_->SetUpdating(false); break;
    case CN_DRAWITEM:
        // The platform's owner drawing is not used while skinned.
        message.WParam = 0;
        message.LParam = 0;
        message.Result = 1;
        return true;
    default: break;
    }
    return false;
}

// Draws the unskinned frame and shrinks r to the area inside it.
template <class Host>
void TvButtonControl<Host>::drawClassicFrame(HDC dc, TRect& r, bool pressed, bool isFocusedItem, bool disabled,
                                             int splitWidth) {
    TCanvas canvas;
    canvas.SetHandle(dc);
    const TRect client = r;
    UINT flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
    if (pressed) flags |= DFCS_PUSHED;
    if (disabled) flags |= DFCS_INACTIVE;
    // A default or focused button gets a dark outer line, and the rest moves in by one pixel.
    if (isFocused_ || isFocusedItem) {
        canvas.Brush()->SetColor(clWindowFrame);
        canvas.FrameRect(r);
        r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    if (pressed) {
        canvas.Pen()->SetColor(clBtnShadow);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(clBtnFace);
        canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
        r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    } else {
        RECT frame = r;
        // DFCS_ADJUSTRECT makes the call shrink the rectangle to the inside of the frame, which
        // then becomes r.
        DrawFrameControl(dc, &frame, DFC_BUTTON, flags);
        r = frame;
    }
    if (isFocused_) r = TRect{client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1};
    if (pressed) r = r.Offset(1, 1);
    if (isFocused_ && isFocusedItem) {
        // The focus rectangle stays clear of the split part: for a client width of 100 its right
        // edge is 96, or 100 - 4 - 14 = 82 with a split width of 16.
        TRect focus{client.Left + 4, client.Top + 4, client.Right - 4 - (splitWidth ? splitWidth - 2 : 0),
                    client.Bottom - 4};
        canvas.Pen()->SetColor(clWindowFrame);
        canvas.Brush()->SetColor(clBtnFace);
        canvas.DrawFocusRect(focus);
    }
    canvas.SetHandle(nullptr);
}

// The template's bodies live in this source file, so a host not instantiated here would fail to
// link.
template class TvButtonControl<TButton>;
template class TvButtonControl<TBitBtn>;

// ---- TvButton ----

TvButton::TvButton(TComponent* owner) : TvButtonControl<TButton>(owner, kButtonKind) {
    // Without double clicks the second of two quick clicks arrives as an ordinary press.
    SetControlStyle(ControlStyle() - csDoubleClicks);
}

void TvButton::CreateParams(TCreateParams& params) {
    TButton::CreateParams(params);
    // Owner drawing makes the system send the measure and draw messages that CNMeasureItem and
    // CNDrawItem answer.
    params.Style |= BS_OWNERDRAW;
}

void TvButton::SetButtonStyle(bool isDefault) {
    // The host's version is not called, unlike in the bitmap button. The flag feeds the outer line
    // in drawClassicFrame.
    isFocused_ = isDefault;
    skinData_->Invalidate();
}

void TvButton::UpdateImageList() { skinData_->Invalidate(); }

void TvButton::ActionChange(TObject* sender, bool checkDefaults) {
    TButton::ActionChange(sender, checkDefaults);
    if (auto* action = dynamic_cast<TCustomAction*>(sender)) SetEnabled(action->Enabled());
}

void TvButton::CNMeasureItem(TMessage& message) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(message.LParam);
    if (!item) return;
    item->itemWidth = static_cast<UINT>(Width());
    item->itemHeight = static_cast<UINT>(Height());
}

void TvButton::CNDrawItem(TMessage& message) {
    if (skinData_->Skinned()) return;
    if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam)) StdDrawItem(*item);
}

void TvButton::SetStyle(TButtonStyle value) {
    if (value == style_) return;
    style_ = value;
    skinData_->Invalidate();
}

void TvButton::SetContentMargin(int value) {
    if (value == contentMargin_) return;
    contentMargin_ = value;
    skinData_->Invalidate();
}

void TvButton::SetDown(bool value) {
    if (value == down_) return;
    down_ = value;
    if (!InState(this, csLoading)) skinData_->Invalidate();
}

int TvButton::CurrentState() { return TvButtonControl<TButton>::CurrentState(); }

bool TvButton::hasImage() const {
    TCustomImageList* images = Images();
    return images && ImageIndex() >= 0 && ImageIndex() < GetImageCount(images);
}

TSize TvButton::ImageSize(bool withMargins) {
    // Without an image 32 by 32 is assumed, so the text of a command link keeps its column.
    TSize size = hasImage() ? TSize{Images()->Width(), Images()->Height()} : TSize{32, 32};
    if (withMargins) {
        size.cx += ImageMargins()->Left() + ImageMargins()->Right();
        size.cy += ImageMargins()->Top() + ImageMargins()->Bottom();
    }
    return size;
}

TSize TvButton::CaptionSize() {
    const String caption = Caption();
    if (caption.empty()) return TSize{0, 0};
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    canvas->SetFont(Font());
    // The same bold, two points larger font as in DrawCaption; if the two differ, the measured
    // size no longer fits the drawn text.
    if (style_ == bsCommandLink) {
        canvas->Font()->SetStyle(canvas->Font()->Style() + fsBold);
        canvas->Font()->SetSize(canvas->Font()->Size() + 2);
    }
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | DT_CENTER | (WordWrap() ? DT_WORDBREAK : DT_SINGLELINE);
    // Width 200, margin 10 and an image of 32 leave 200 - 20 - 32 - 6 = 142, the same width
    // CaptionRect gives a command link (48 to 190).
    TRect r = style_ == bsCommandLink
                  ? TRect{0, 0, Width() - 2 * contentMargin_ - ImageSize(true).cx - 6, 0}
                  : TRect{0, 0, Width(), 0};
    vnDrawText(canvas->Handle(), caption, r, flags);
    // The cache canvas is shared with the other measuring and drawing code, so the larger font
    // must not stay behind.
    canvas->SetFont(Font());
    return TSize{r.Width(), r.Height()};
}

TSize TvButton::HintSize() {
    const String hint = CommandLinkHint();
    if (hint.empty()) return TSize{0, 0};
    TCanvas* canvas = skinData_->CacheBitmap->Canvas();
    canvas->SetFont(Font());
    TRect r{0, 0, ContentWidth() - ImageSize(true).cx, 0};
    vnDrawText(canvas->Handle(), hint, r, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_CENTER);
    return TSize{r.Width(), r.Height()};
}

TRect TvButton::CaptionRect() {
    const int w = Width() - splitWidth(), h = Height(), cm = contentMargin_;
    const TSize text = CaptionSize();
    const int cw = text.cx, ch = text.cy;
    TImageMargins* im = ImageMargins();
    const TSize image = ImageSize(false);
    TRect r;
    if (style_ == bsCommandLink) {
        r = TRect{ImageSize(true).cx + cm + 6, cm, w - cm, cm + ch};
    } else if (!hasImage() || ImageAlignment() == iaCenter) {
        // Centred with a pixel to spare on both sides: for a width of 100 and a text of 40 the
        // caption runs from 29 to 71.
        r.Left = (w - cw) / 2 - 1;
        r.Right = r.Left + cw + 2;
        r.Top = (h - ch) / 2;
        r.Bottom = h - r.Top;
    } else {
        switch (ImageAlignment()) {
        case iaLeft:
            // The caption gets all the room beside the image, and DT_CENTER centres the text in
            // it.
            r = TRect{im->Left() + cm + image.cx + im->Right(), (h - ch) / 2, w - cm, h - (h - ch) / 2};
            break;
        case iaRight:
            r = TRect{cm, (h - ch) / 2, w - (im->Right() + cm + image.cx + im->Left()), h - (h - ch) / 2};
            break;
        case iaTop:
            r = TRect{cm, im->Top() + 2 * cm + image.cy, w - cm, h - cm};
            // The text is centred in the room below the image. Height 100, margin 4, image 16 and
            // no image margins give 24 to 96, so a 14-pixel text runs from 53 to 67.
            r.Top += (r.Bottom - r.Top - ch) / 2;
            r.Bottom = r.Top + ch;
            break;
        default:
            // Reached for iaBottom, as iaCenter was handled above. With the same numbers the room
            // ends at 80 and the text runs from 33 to 47.
            r.Bottom = h - (im->Bottom() + cm + image.cy + im->Top());
            r.Top = (r.Bottom - im->Top() - ch) / 2 + im->Top();
            r.Bottom = r.Top + ch;
            r.Left = cm;
            r.Right = w - cm;
            break;
        }
    }
    if (CurrentState() == 2) r = r.Offset(1, 1);
    return r;
}

TRect TvButton::GlyphRect() {
    if (!hasImage()) return TRect{};
    const int w = Width() - splitWidth(), h = Height(), cm = contentMargin_;
    const int iw = Images()->Width(), ih = Images()->Height();
    TImageMargins* im = ImageMargins();
    int left = 0, top = 0;
    if (style_ == bsCommandLink) {
        left = im->Left() + cm;
        top = cm;
    } else {
        switch (ImageAlignment()) {
        case iaLeft:
            left = im->Left() + cm;
            top = (h - ih) / 2;
            break;
        case iaRight:
            // Measured from the right edge without the split part: width 100, margin 4 and an
            // image of 16 give 80.
            left = w - im->Right() - cm - iw;
            top = (h - ih) / 2;
            break;
        case iaTop:
            left = (w - iw) / 2;
            top = im->Top() + cm;
            break;
        case iaBottom:
            left = (w - iw) / 2;
            top = h - im->Bottom() - cm - ih;
            break;
        case iaCenter:
            left = (w - iw) / 2;
            top = (h - ih) / 2;
            break;
        }
    }
    TRect r{left, top, left + iw, top + ih};
    if (CurrentState() == 2) r = r.Offset(1, 1);
    return r;
}

int TvButton::GlyphIndex() {
    const int state = CurrentState();
    // Disabled comes before pressed, and focus before hot, so a focused button under the mouse
    // shows its selected image.
    const int look = !Enabled() ? 4 : state == 2 ? 2 : Focused() ? 3 : state;
    const int count = GetImageCount(Images());
    int index = ImageIndex();
    switch (look) {
    case 1: index = HotImageIndex(); break;
    case 2: index = PressedImageIndex(); break;
    case 3: index = SelectedImageIndex(); break;
    case 4: index = DisabledImageIndex(); break;
    default: break;
    }
    // An index that is unset or beyond the list falls back to the normal image.
    return index >= 0 && index < count ? index : ImageIndex();
}

void TvButton::GetBtnGlyphInfo(TvBtnGlyphInfo& info) {
    const int state = CurrentState();
    info.SkinData = skinData_;
    info.Images = Images();
    info.Glyph = nullptr;
    info.ImageIndex = GlyphIndex();
    info.GlyphRect = GlyphRect();
    // The list holds one picture per entry and GlyphIndex has already chosen the one for the
    // state, so there is no strip to divide.
    info.NumGlyphs = 1;
    info.Enabled = Enabled();
    info.Blend = 0;
    info.Down = state == 2;
    info.Grayed = false;
    info.State = state;
    info.DisabledKind = dgBlended;
    info.Reflected = reflected_;
}

void TvButton::DrawCaption(TCanvas* canvas) {
    if (!canvas) canvas = skinData_->CacheBitmap->Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetStyle(bsClear);
    TRect r = CaptionRect();
    const bool skinned = skinData_->Skinned();
    UINT flags;
    if (style_ == bsCommandLink) {
        canvas->Font()->SetStyle(canvas->Font()->Style() + fsBold);
        canvas->Font()->SetSize(canvas->Font()->Size() + 2);
        flags = DT_EXPANDTABS | DT_WORDBREAK;
    } else {
        flags = DT_EXPANDTABS | DT_VCENTER | DT_CENTER | (WordWrap() ? DT_WORDBREAK : 0);
    }
    if (UseRightToLeftReading()) flags |= DT_RTLREADING;
    const bool hot = CurrentState() != 0;
    // Kept aside because the text call may change r; the hint and the focus rectangle need the
    // original bounds.
    const TRect captionRect = r;
    // Skinned text is written as enabled even on a disabled button, since PrepareCache greys the
    // whole picture afterwards.
    vnWriteTextEx(canvas, Caption(), Enabled() || skinned, r, flags, skinData_, hot);
    if (style_ == bsCommandLink) {
        canvas->SetFont(Font());
        if (!CommandLinkHint().empty()) {
            // The hint starts 6 pixels below the caption and reaches down to the content margin.
            TRect hint{captionRect.Left, captionRect.Bottom + 6, captionRect.Right, Height() - contentMargin_};
            vnWriteTextEx(canvas, CommandLinkHint(), Enabled() || skinned, hint, flags, skinData_, hot);
        }
    }
    const TvGeneralData* section = skinData_->SectionData();
    if (Focused() && Enabled() && !Caption().empty() && showFocus_ && skinned && section && section->ShowFocus) {
        const TRect focus{captionRect.Left - focusMargin_, captionRect.Top - focusMargin_,
                          captionRect.Right + focusMargin_, captionRect.Bottom + focusMargin_};
        FocusRect(canvas, focus, clBtnFace, clBlack);
    }
}

void TvButton::DrawGlyph(TCanvas*) {
    if (hasImage()) DrawBtnGlyph(this, nullptr);
}

void TvButton::DrawContent() {
    DrawGlyph(nullptr);
    DrawCaption(nullptr);
}

void TvButton::drawSplitPart(TCanvas* canvas, TColor color) {
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(Width() - 15, 4);
    canvas->LineTo(Width() - 15, Height() - 4);
    // The arrow is centred on the last 16 pixels, the same strip OwnMouseDown tests.
    DrawColorArrow(canvas, color, TRect{Width() - 16, 0, Width(), Height()}, 8);
}

void TvButton::DrawExtras(int state) {
    if (style_ != bsSplitButton) return;
    const TvGeneralData* section = skinData_->SectionData();
    // The first property set colours the normal state and the second one all others; without a
    // section the button's font decides.
    const TColor color = section ? section->Props[state == 0 ? 0 : 1].FontColor : Font()->Color();
    drawSplitPart(skinData_->CacheBitmap->Canvas(), color);
}

void TvButton::StdDrawItem(const DRAWITEMSTRUCT& item) {
    TRect r = ClientRect();
    drawClassicFrame(item.hDC, r, item.itemState & ODS_SELECTED, item.itemState & ODS_FOCUS,
                     item.itemState & ODS_DISABLED, splitWidth());
    TCanvas canvas;
    canvas.SetHandle(item.hDC);
    canvas.SetFont(Font());
    DrawCaption(&canvas);
    DrawBtnGlyph(this, &canvas);
    if (style_ == bsSplitButton) {
        canvas.Pen()->SetColor(clWindowFrame);
        canvas.MoveTo(Width() - 15, 4);
        canvas.LineTo(Width() - 15, Height() - 4);
        DrawColorArrow(&canvas, Font()->Color(), TRect{Width() - 16, 0, Width(), Height()}, 8);
    }
    canvas.SetHandle(nullptr);
}

bool TvButton::OwnMouseDown(TMouseButton, int x, int) {
    // On a button 100 wide, presses from x = 84 on open the menu. Without a menu the split part
    // acts like the rest of the button.
    if (style_ != bsSplitButton || !DropDownMenu() || x < Width() - 16) return false;
    // The flag covers the time the menu is up, and both changes are followed by an Invalidate so
    // the picture can follow.
    dropDownShown_ = true;
    Invalidate();
    const TPoint at = ClientToScreen(TPoint{0, Height()});
    DropDownMenu()->Popup(at.X, at.Y);
    dropDownShown_ = false;
    Invalidate();
    // Tells MouseDown that the press is used up, so the host sees no click.
    return true;
}
