#pragma once
// The adapter of a skinned MDI parent's client window ("MDIClient"): its background and its
// two-pixel client edge are copied out of the form image that the parent's skin provider renders
// (which holds the "MDIAREA" section at the client's place), its scroll bars are skinned, it
// scrolls its children once when a thumb is released, and it keeps the parent's menu line,
// caption and system menu up to date when children are created, tiled or cascaded or when the
// window menu changes. Made and freed by the provider's MDI support (TvMDIForm).
//
// Threads: the user-interface thread.

#include "skin/adapters/vnEditWnd.h"

class TCustomForm;
class TvSkinProvider;

class TvnMDIWnd : public TvnBaseWnd {
public:
    // Hooks the MDI client of the provider's form; its own skin data takes "CHECKBOX".
    TvnMDIWnd(HWND client, TvSkinManager* manager, TvSkinProvider* provider);
    ~TvnMDIWnd() override;
    void vnWndProc(TMessage& message) override;

    // While a maximized child covers the client, the form brings the background of its
    // splitters up to date.
    void UpdateGraphControls();

    TCustomForm* FParentForm = nullptr;
    TvCommonData* FParentSkinData = nullptr;
    TvSkinProvider* FParentProvider = nullptr;

private:
    void base(TMessage& message);
    bool paintingEnabled() const;
    bool maximizedChild() const;
    TRect clientBounds() const;
    TRect clientImageRect() const;
    void paintArea(HDC dc, bool noOffset);
    void paintFrame(HDC dc);
};
