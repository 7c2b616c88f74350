#pragma once
// The skinned push button. The platform button is created owner-drawn in both modes: without an
// active skin the owner-draw request paints a classic frame, the caption and the image; with one
// the button paints itself from its cache bitmap in its own WM_PAINT: the section's background and
// border image for its state (normal, hot, pressed, default), the image, the caption and the focus
// rectangle; state changes cross-fade, a quick click shows its pressed look for 30 ms, and a
// border image with cut corners gives the window a region so that the parent shows there.
//
// The bitmap button (vBitBtn) shares this paint cycle, its mouse handling and its window
// procedure through TvButtonControl, which stands on either host class.
//
// Threads: the user-interface thread.

#include <type_traits>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/controls/vButtonGlyphs.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"

class TvFadeTimer;

// A skinned button held down switches the application's hints off until it is released; these
// keep and give back the application's setting (AppShowHint, ShowHintStored).
void StoreAppHints();
void RestoreAppHints();

// The paint cycle, fading, mouse handling and window procedure shared by the push button
// (Host = TButton) and the bitmap button (Host = TBitBtn). Each host class has its own focus
// redraw lock.
template <class Host>
class TvButtonControl : public Host, public TvGlyphButton {
public:
    explicit TvButtonControl(TComponent* owner, int kind);
    ~TvButtonControl() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    TvCtrlSkinData* SkinData() const { return skinData_; }
    TvnAnimatEvents AnimatEvents{aeGlobalDef};
    bool ShowFocus() const { return showFocus_; }
    void SetShowFocus(bool value);
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    bool Down() const { return down_; }
    virtual void SetDown(bool value);
    int FocusMargin() const { return focusMargin_; }
    void SetFocusMargin(int value) { focusMargin_ = value; }
    bool Reflected() const { return reflected_; }
    void SetReflected(bool value);
    TvFadeTimer* FadeTimer() const { return fadeTimer_; }
    // The region prepared for the window: nullptr none, kNotPainted before the first skinned
    // paint.
    HRGN WindowRegion() const { return windowRegion_; }

    // 0 normal, 1 hot, 2 pressed, 3 the form's default button.
    virtual int CurrentState();
    // Renders the whole picture into the cache.
    virtual void PrepareCache();

    static inline HRGN const kNotPainted = reinterpret_cast<HRGN>(1);
    // Held while a button of this host class handles a focus gain with redrawing off.
    static inline bool FocusRedrawLock = false;

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

    // What the two buttons add to the shared paint cycle.
    virtual void DrawContent() = 0;          // caption and glyph into the cache
    virtual void DrawExtras(int) {}          // the split part
    virtual bool ContentOverBorder() const { return true; }
    virtual bool ExtraPressed() const { return false; }
    virtual void AfterRender(TBitmap*) {}
    // Before a paint decides whether the cache is rendered anew.
    virtual void BeforePaint() {}
    virtual void StdDrawItem(const DRAWITEMSTRUCT& item) = 0;
    // A press that the button handles itself (the split part); true when handled.
    virtual bool OwnMouseDown(TMouseButton, int, int) { return false; }

    void OurPaintHandler(HDC dc);
    void stopFading();
    // The classic frame of an owner-draw request (themes are not available); R comes back as
    // the rectangle left for the content.
    void drawClassicFrame(HDC dc, TRect& r, bool pressed, bool focused, bool disabled, int splitWidth);
    bool focused() const;

    TvCtrlSkinData* skinData_;
    TvFadeTimer* fadeTimer_ = nullptr;
    bool pressed_ = false;
    bool down_ = false;
    bool isFocused_ = false;
    HRGN windowRegion_ = kNotPainted;
    TRect lastBounds_;
    bool showFocus_ = true;
    TvDisabledKind disabledKind_ = dkBlended;
    int focusMargin_ = 1;
    bool reflected_ = false;

private:
    bool skinnedStage(TMessage& message);
    void continueMessage(TMessage& message);
    void focusGained(TMessage& message);
    void focusLost(TMessage& message);
    void keyUp(TMessage& message);
    void dropRegion();
    static constexpr bool kBitButton = std::is_base_of_v<TBitBtn, Host>;
};

class TvButton : public TvButtonControl<TButton> {
public:
    explicit TvButton(TComponent* owner);
    void GetBtnGlyphInfo(TvBtnGlyphInfo& info) override;

    TButtonStyle Style() const { return style_; }
    void SetStyle(TButtonStyle value);
    int ContentMargin() const { return contentMargin_; }
    void SetContentMargin(int value);
    void SetDown(bool value) override;
    bool DropDownShown() const { return dropDownShown_; }

    int CurrentState() override;
    TRect CaptionRect();
    TRect GlyphRect();
    int GlyphIndex();
    // The image's size with its margins; 32 x 32 without an image.
    TSize ImageSize(bool withMargins);
    TSize CaptionSize();
    // The width inside the content margins.
    int ContentWidth() const { return Width() - 2 * contentMargin_; }
    // The command link's hint, word-wrapped beside the image: (0, 0) without a hint.
    TSize HintSize();

protected:
    void CreateParams(TCreateParams& params) override;
    void SetButtonStyle(bool isDefault) override;
    void UpdateImageList() override;
    void UpdateImages() override {}
    void CNMeasureItem(TMessage& message) override;
    void CNDrawItem(TMessage& message) override;
    void ActionChange(TObject* sender, bool checkDefaults) override;

    void DrawContent() override;
    void DrawExtras(int state) override;
    bool ExtraPressed() const override { return dropDownShown_; }
    void StdDrawItem(const DRAWITEMSTRUCT& item) override;
    bool OwnMouseDown(TMouseButton button, int x, int y) override;
    virtual void DrawCaption(TCanvas* canvas);
    virtual void DrawGlyph(TCanvas* canvas);

private:
    bool hasImage() const;
    int splitWidth() const { return style_ == bsSplitButton ? 16 : 0; }
    void drawSplitPart(TCanvas* canvas, TColor color);

    TButtonStyle style_ = bsPushButton;
    int contentMargin_ = 6;
    bool dropDownShown_ = false;
};

extern template class TvButtonControl<TButton>;
extern template class TvButtonControl<TBitBtn>;
