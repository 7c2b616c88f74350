#pragma once
// Glows: a halo drawn from a skin section's glow image around a control, shown in a separate
// top-level layered window that lets the mouse through and never takes the focus, placed just
// above the control's form. Controls keep the index of their glow in the glow list.
//
// Threads: the user-interface thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/win/Gdi.h"

class TForm;
class TvSkinManager;

// One glow and its window.
class TvnGlowEffect : public TObject {
public:
    TvnGlowEffect() = default;
    ~TvnGlowEffect() override;

    // A new W x H 32-bit picture, transparent, with the glow image drawn into it as a nine-part
    // frame (the previous picture freed).
    virtual void CreateAlphaBmp(int width, int height);
    // Shows the glow around R (screen), cut to the visible part V (the control's own
    // coordinates), just above OwnerWnd. Nothing when the window exists already.
    void Show(const TRect& r, const TRect& visible, HWND ownerWnd);
    // Gives the window its own procedure back and frees it now.
    void FreeWindow();
    // How far inside the control the glow's own border reaches.
    static int IntBorderWidth() { return 2; }

    TForm* GlowWindow = nullptr;
    TWndMethod SavedWndProc;
    TvSkinManager* Manager = nullptr;
    std::int32_t ImageIndex = -1;
    std::int32_t Inset = 0;
    std::unique_ptr<TBitmap> Picture;

private:
    // Lets the mouse through (HTTRANSPARENT); everything else goes to the window's own procedure.
    void WndProc(TMessage& message);
};

// The glows shown; a hidden glow leaves an empty slot so that other indexes stay valid.
extern std::vector<TvnGlowEffect*> vnGlowList;
// The blend of every glow window: source over, per-pixel alpha, constant alpha 255.
extern BLENDFUNCTION vnGlowBlend;
// True while a glow window is being freed.
extern bool bGlowingDestroying;

// Shows a glow of section `section` (its image `prop` + "0") around R; the new index, or -1 when
// the system has no layered windows or the section no glow image. `alpha` is not read.
int ShowGlow(const TRect& r, const TRect& visible, const String& section, const String& prop, int inset, int alpha,
             HWND ownerWnd, TvSkinManager* manager);
// Frees the glow and sets the index to -1; nothing for an index without a glow.
void HideGlow(std::int32_t& index);
// Frees every glow (their windows at once with `restore`) and empties the list.
void ClearGlows(bool restore = true);

// The unit's start-up (empty list, the blend record) and shut-down (the glows left are freed).
void vnGlowInitialization();
void vnGlowFinalization();
