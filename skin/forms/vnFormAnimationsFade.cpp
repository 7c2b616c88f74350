// The caption-button fade: a layered window over the button shows the image of the button's new
// state at a rising (or falling) constant alpha, one step every 12 ms.
#include <algorithm>

#include "platform/win/Gdi.h"
#include "platform/win/Screen.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vManagerOf.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vnUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/graphics/vAlphaGraph.h"

namespace {

constexpr UINT kFadeInterval = 12;

// These three are also the ones for which Offset() has a margin, so the glow image and the
// enlarged bounds go together.
bool glowingButton(int hitTest) { return hitTest == HTMINBUTTON || hitTest == HTMAXBUTTON || hitTest == HTCLOSE; }

}  // namespace

// The timer is created stopped; StartSBAnimation fills in the fields before the first frame is
// drawn.
TvnSBAnimation::TvnSBAnimation(TComponent* owner) : TTimer(owner) {
    SetEnabled(false);
    SetOnTimer([this](TObject* sender) { OnAnimTimer(sender); });
}

// The timer stops before the window goes, so no tick can rebuild it. The button's reference is
// cleared only while it still names this fade.
TvnSBAnimation::~TvnSBAnimation() {
    SetEnabled(false);
    freeWindow();
    if (Button && Button->FadeTimer == this) Button->FadeTimer = nullptr;
}

// The fields are emptied before the objects are freed, and UpdateForm builds both anew when it
// finds them empty. A shownAlpha_ of -1 means that nothing has been pushed since.
void TvnSBAnimation::freeWindow() {
    TForm* form = FadeForm;
    FadeForm = nullptr;
    if (form) form->Free();
    TBitmap* image = FadeImage;
    FadeImage = nullptr;
    delete image;
    shownAlpha_ = -1;
}

// Integer division: 10 steps give 25, so the multiples stop short of 255 and OnAnimTimer pushes
// the exact 255 at the end. The -1 that marks a finished fade-in also gives 0.
int TvnSBAnimation::Step() const { return MaxSteps > 0 ? 255 / MaxSteps : 0; }

// Only the direction changes; TargetState and the picture stay as they are and the state argument
// is not used.
void TvnSBAnimation::ChangeState(int, bool up) {
    Rising = up;
    SetEnabled(true);
}

void TvnSBAnimation::StartAnimation(int state, bool up) {
    // Asking again for the state being shown must not restart its fade.
    if (state == TargetState) return;
    TargetState = state;
    if (state != 0) {
        if (state == 2) freeWindow();  // the pressed look gets an image of its own
        // The first frame is pushed here without waiting for a tick, so the timer carries on at
        // step 2. With 5 steps the alphas run 51 here, then 102, 153, 204 and 255 from the timer.
        CurStep = 1;
        Rising = up;
        UpdateForm(std::min(Step(), 255));
        CurStep = 2;
    } else {
        Rising = false;
        --CurStep;
        UpdateForm(std::min(Step(), 255));
    }
    // With a single step, Step() is already 255 and a rising picture is complete after the call
    // above.
    if (MaxSteps > 1) SetEnabled(true);
}

void TvnSBAnimation::OnAnimTimer(TObject*) {
    if (Rising) {
        if (CurStep < MaxSteps) {
            UpdateForm(Step() * CurStep);
            ++CurStep;
            return;
        }
        // The timer keeps running after the fade-in, and these ticks serve to notice that the
        // mouse has left the button.
        CheckMouseLeave();
        if (MaxSteps != -1) {
            // Marks the fade-in as done, so 255 is pushed once and CurStep < MaxSteps stays false
            // on later ticks. StartSBAnimation puts a real step count back before a fade-out,
            // which needs it for Step().
            MaxSteps = -1;
            UpdateForm(255);
        }
        FadedIn();
        return;
    }
    // Counts down from wherever the rise had got to. After a full rise in 5 steps CurStep is 5,
    // giving 255, 204, 153, 102 and 51 before the window is freed.
    if (CurStep > 0) {
        UpdateForm(Step() * CurStep);
        --CurStep;
        return;
    }
    // No state equals -1, so the next StartAnimation is not dismissed as a repeat. The object
    // itself stays with the button for reuse.
    TargetState = -1;
    SetEnabled(false);
    freeWindow();
}

HWND TvnSBAnimation::AnchorWindow() const {
    // HandleAllocated is asked first because reading Handle of a VCL control would create its
    // window.
    return ExBorder && ExBorder->BorderWindow && ExBorder->BorderWindow->HandleAllocated() ? ExBorder->BorderWindow->Handle()
                                                                                          : OwnerWnd;
}

void TvnSBAnimation::CheckMouseLeave() {
    if (!Button) return;
    POINT cursor;
    GetCursorPos(&cursor);
    RECT owner;
    if (!GetWindowRect(AnchorWindow(), &owner)) return;
    // BtnRect is relative to the anchor window's top left corner, so the screen position is
    // converted before the test.
    const POINT p{cursor.X - owner.Left, cursor.Y - owner.Top};
    if (!Button->BtnRect.Contains(TPoint{p.X, p.Y})) {
        SetEnabled(false);
        // The message goes to the owner's window even when the position was measured against the
        // border window.
        SendMessage(OwnerWnd, WM_MOUSELEAVE, 0, 0);
    }
}

// The glow image of the button's mask: the mask's key name + "GLOW" + "0" in "GLOBALINFO".
int TvnSBAnimation::glowImage() const {
    TvSkinManager* m = managerOf(SkinData);
    if (!m || !Button || !m->IsValidImgIndex(Button->MaskIndex)) return -1;
    const TvMaskData& md = m->SkinImages()[static_cast<std::size_t>(Button->MaskIndex)];
    return m->GetMaskIndex("GLOBALINFO", md.KeyName + "GLOW0");
}

int TvnSBAnimation::Offset() const {
    TvSkinManager* m = managerOf(SkinData);
    // The margin depends on TargetState: it applies to the hot state 1 alone and drops to 0 when
    // the state changes, even if FadeImage is still glow-sized. UpdateForm allows for that.
    if (!m || !Button || !m->Effects()->GetAllowGlowing() || TargetState != 1) return 0;
    const TvSkinData& global = *m->SkinData();
    switch (Button->HitTest) {
    case HTMINBUTTON: return global.BIMinGlowMargin;
    case HTMAXBUTTON: return global.BIMaxGlowMargin;
    case HTCLOSE: return global.BICloseGlowMargin;
    default: return 0;
    }
}

TRect TvnSBAnimation::GetFormBounds() const {
    RECT window{};
    GetWindowRect(AnchorWindow(), &window);
    const TRect b = Button ? Button->BtnRect : TRect{};
    TRect r{window.Left + b.Left, window.Top + b.Top, 0, 0};
    int offset = Offset();
    const int glow = offset != 0 ? glowImage() : -1;
    if (offset != 0 && glow >= 0) {
        const TvMaskData& md = managerOf(SkinData)->SkinImages()[static_cast<std::size_t>(glow)];
        // The margin moves the corner, but the size comes from the glow image. A button at 10,5 in
        // a window at 100,100 with margin 8 and a 44 by 40 glow gives 102,97 to 146,137.
        r.Left -= offset;
        r.Top -= offset;
        r.Right = r.Left + WidthOfImage(md);
        r.Bottom = r.Top + HeightOfImage(md);
        return r;
    }
    // An inverted button rectangle becomes an empty one here.
    r.Right = r.Left + std::max(b.Width(), 0);
    r.Bottom = r.Top + std::max(b.Height(), 0);
    return r;
}

void TvnSBAnimation::MakeForm() {
    if (FadeForm) return;
    // The form has no owner component, so freeWindow or StartSBAnimation must free it.
    FadeForm = new TForm(nullptr);
    FadeForm->SetTag(-98);
    FadeForm->SetVisible(false);
    FadeForm->SetBorderStyle(bsNone);
    const HWND window = FadeForm->Handle();
    // Never focused, never hit by the mouse.
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | 0x080000A0);
}

void TvnSBAnimation::MakeImg() {
    if (TargetState == 0 && FadeImage) return;  // a fade-out keeps the picture it fades
    TvSkinManager* m = managerOf(SkinData);
    if (!m || !Button) return;
    const TRect r = GetFormBounds();
    int mask = Button->MaskIndex;
    auto* provider = dynamic_cast<TvSkinProvider*>(SkinData ? SkinData->HostObject : nullptr);
    if (!provider) provider = Provider;
    // The minimize button of an iconic window takes a different image from its own mask.
    if (provider && Button->HitTest == HTMINBUTTON && IsIconic(OwnerWnd)) mask = m->GetMaskIndex("GLOBALINFO", "BICONNORM");
    const bool wantGlow = m->Effects()->GetAllowGlowing() && TargetState == 1 && glowingButton(Button->HitTest);
    const int glow = wantGlow && mask >= 0 ? glowImage() : -1;
    // An existing bitmap is drawn over at its old size; a caller that needs another size must drop
    // it first.
    if (!FadeImage) FadeImage = CreateBmp32(std::max(r.Width(), 0), std::max(r.Height(), 0));
    if (glow >= 0) {
        const TvMaskData& md = m->SkinImages()[static_cast<std::size_t>(glow)];
        // A mask has either a bitmap of its own, read from 0,0, or a rectangle within the shared
        // master bitmap.
        TBitmap* source = md.ImageBitmap ? md.ImageBitmap : m->MasterBitmap();
        const TPoint origin = md.ImageBitmap ? TPoint{0, 0} : md.SrcRect.TopLeft();
        BitBlt(FadeImage->Canvas()->Handle(), 0, 0, FadeImage->Width(), FadeImage->Height(), source->Canvas()->Handle(),
               origin.X, origin.Y, SRCCOPY);
    } else {
        FillDC(FadeImage->Canvas()->Handle(), TRect{0, 0, FadeImage->Width(), FadeImage->Height()}, 0);
        FillAlphaRect(FadeImage, TRect{0, 0, FadeImage->Width(), FadeImage->Height()}, 0);
        if (m->IsValidImgIndex(mask)) {
            const TvMaskData& md = m->SkinImages()[static_cast<std::size_t>(mask)];
            // TargetState is -1 after a finished fade-out, hence the lower bound of 0.
            DrawSkinGlyph(FadeImage, TPoint{0, 0}, std::max(TargetState, 0), 1, md, MakeCacheInfo(FadeImage));
        }
        const bool plainMask = !m->IsValidImgIndex(mask) || m->SkinImages()[static_cast<std::size_t>(mask)].MaskKind == 0;
        if (!ExBorder && plainMask) {
            for (int y = 0; y < FadeImage->Height(); ++y) {
                auto* row = static_cast<std::uint32_t*>(FadeImage->ScanLine(y));
                for (int x = 0; x < FadeImage->Width(); ++x)
                    if (row[x] == 0x00FF00FFu) row[x] = 0xFFFF00FFu;
            }
        }
    }
    // User title buttons are numbered upwards from HTUDBTN, so HTUDBTN + 2 is item 2. The count
    // check keeps other, higher hit codes out of the list.
    if (provider && Button->HitTest >= HTUDBTN && Button->HitTest - HTUDBTN < provider->TitleButtons()->Count()) {
        TBitmap* glyph = provider->TitleButtons()->Items(Button->HitTest - HTUDBTN)->Glyph();
        if (!glyph->Empty()) {
            // The pressed look moves the glyph one pixel right and down: a 16-pixel glyph in a
            // 24-pixel image starts at 4, or at 5 when pressed.
            const int shift = TargetState == 2 ? 1 : 0;
            if (glyph->PixelFormat() == pf32bit) {
                const int x = (FadeImage->Width() - glyph->Width()) / 2 + shift;
                const int y = (FadeImage->Height() - glyph->Height()) / 2 + shift;
                CopyByMask(TRect{x, y, x + glyph->Width(), y + glyph->Height()}, TRect{0, 0, glyph->Width(), glyph->Height()},
                           FadeImage, glyph, EmptyCI, true);
            } else {
                const int x = (Button->BtnRect.Width() - glyph->Width()) / 2 + shift;
                const int y = (Button->BtnRect.Height() - glyph->Height()) / 2 + shift;
                // A glyph without an alpha channel takes its bottom left pixel as the transparent
                // colour.
                CopyTransBitmaps(FadeImage, glyph, x, y, static_cast<TvColor>(glyph->Canvas()->Pixel(0, glyph->Height() - 1)));
            }
        }
    }
}

void TvnSBAnimation::UpdateForm(int alpha) {
    if (!FadeImage) MakeImg();
    if (!FadeForm) MakeForm();
    // MakeImg leaves no image when there is no skin manager or button, and then nothing is shown.
    if (!FadeImage || !FadeForm) return;
    TRect r = GetFormBounds();
    if (r.Width() != FadeImage->Width()) {
        // A larger glow image stays centred on the button.
        const int dx = (FadeImage->Width() - r.Width()) / 2, dy = (FadeImage->Height() - r.Height()) / 2;
        // A 44 by 40 image over a 28 by 24 button gives dx and dy of 8, so the window grows by 8
        // on each side.
        r = TRect{r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
    }
    const HWND reference = AnchorWindow();
    HWND anchor = HWND_TOPMOST;
    // A window is inserted below the one named, so naming the window just above the reference
    // places the fade directly over the reference. If there is none, the null result means the
    // top.
    if (!(GetWindowLongW(reference, GWL_EXSTYLE) & WS_EX_TOPMOST)) anchor = GetWindow(reference, GW_HWNDPREV);
    const HWND window = FadeForm->Handle();
    FadeForm->SetBounds(r.Left, r.Top, FadeImage->Width(), FadeImage->Height());
    SetWindowPos(window, anchor, 0, 0, 0, 0, 0x613);
    SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | 0x08080020);
    // Clamped first, because a larger value would wrap round in a byte.
    const BYTE a = static_cast<BYTE>(std::clamp(alpha, 0, 255));
    const HDC screen = GetDC(nullptr);
    SIZE size{FadeImage->Width(), FadeImage->Height()};
    POINT source{0, 0};
    // The constant alpha a scales the bitmap's own per-pixel alpha, so one image serves all steps.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, a, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, screen, nullptr, &size, FadeImage->Canvas()->Handle(), &source, 0x1FFFFFFF, &blend, ULW_ALPHA);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    ReleaseDC(nullptr, screen);
    shownAlpha_ = a;
}

void StartSBAnimation(TvCaptionButton& button, int state, int steps, bool up, TComponent* owner, TvnBorderForm* exBorder,
                      HWND ownerWnd, TvCommonData* skinData) {
    if (TvnSBAnimation* fade = button.FadeTimer) {
        // On the way out TargetState is kept, so an image built during the fall still shows the
        // state that is fading.
        if (up) fade->TargetState = state;
        fade->MaxSteps = steps;
        fade->Rising = up;
        fade->SetEnabled(true);
        if (state == 2) {
            // The pressed look is shown at once, in a fresh window.
            fade->CurStep = steps;
            delete fade->FadeImage;
            fade->FadeImage = nullptr;
            if (fade->FadeForm) fade->FadeForm->Free();
            fade->FadeForm = nullptr;
            fade->MakeForm();
            fade->MakeImg();
        }
        return;
    }
    // Without an owner component nothing would free the fade.
    if (!owner) return;
    auto* fade = new TvnSBAnimation(owner);
    fade->ExBorder = exBorder;
    fade->OwnerWnd = ownerWnd;
    fade->SkinData = skinData;
    fade->Provider = dynamic_cast<TvSkinProvider*>(owner);
    button.FadeTimer = fade;
    fade->SetEnabled(false);
    fade->Button = &button;
    fade->MaxSteps = steps;
    fade->SetInterval(kFadeInterval);
    // Comes last because it draws the first frame at once and needs the button, windows, skin data
    // and step count. A new fade has TargetState 0, so a request for state 0 shows nothing and
    // leaves the timer stopped.
    fade->StartAnimation(state, true);
}

void StartSBAnimation(TvCaptionButton& button, int state, int steps, bool up, TvSkinProvider* provider) {
    if (!provider || !provider->Form) return;
    // The provider is passed as the owner component, so the fade is freed with it and also finds
    // it as Provider.
    StartSBAnimation(button, state, steps, up, provider, provider->BorderForm(), provider->Form->Handle(), provider->SkinData());
}
