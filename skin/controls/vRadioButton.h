#pragma once
// The skinned radio button: the check box's design (read-only mode, auto-size rule,
// OnValueChanged, skinned paint cycle and fading) on the standard radio button, whose grouping
// (checking one clears its siblings) is kept. Its skin glyphs are GLOBALINFO's RADIOCHECKED and
// RADIOUNCHECKED; it has no image list and no grayed state.
//
// Threads: the user-interface thread.

#include "skin/controls/vCheckBox.h"

class TvRadioButton : public TRadioButton {
public:
    explicit TvRadioButton(TComponent* owner);
    ~TvRadioButton() override;
    void AfterConstruction() override;
    // The fade stops before the owned components (its timer among them) go.
    void BeforeDestruction() override;

    // Runs the standard setter (which clears the siblings when checking) and fires
    // OnValueChanged when Checked changed; works while loading too.
    void SetChecked(bool value) override;
    // The window's invalidation; with AutoSize on, WordWrap goes off again.
    void Invalidate() override;

    TvCommonData* SkinData() const { return skinData_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    int Margin() const { return margin_; }
    void SetMargin(int value);
    int TextIndent() const { return textIndent_; }
    void SetTextIndent(int value);
    bool ShowFocus() const { return showFocus_; }
    void SetShowFocus(bool value);
    TvaAlign VerticalAlign() const { return verticalAlign_; }
    void SetVerticalAlign(TvaAlign value);
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    TBitmap* GlyphChecked() const { return glyphChecked_; }
    void SetGlyphChecked(TBitmap* value);
    TBitmap* GlyphUnChecked() const { return glyphUnChecked_; }
    void SetGlyphUnChecked(TBitmap* value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    TvnAnimatEvents AnimatEvents;
    TNotifyEvent OnValueChanged;

    void AdjustSize();
    bool Pressed() const { return pressed_; }
    TvFadeTimer* FadeTimer() const { return fadeTimer_; }

protected:
    void Loaded() override;
    virtual bool CanAutoSize(int& newWidth, int& newHeight);
    void WndProc(TMessage& message) override;
    virtual bool GetReadOnly() const { return readOnly_; }
    // Consulted before a skinned mouse or space-bar release checks the button.
    virtual bool CanModify() const { return true; }
    TLeftRight GetControlsAlignment() const override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TvCheckView view() const;
    void PaintHandler(TMessage& message);
    void stopFading();
    bool skinnedStage(TMessage& message);
    bool unskinnedStage(TMessage& message);
    void takeFocusWithoutClick();

    TvCommonData* skinData_;
    TvFadeTimer* fadeTimer_ = nullptr;
    bool pressed_ = false;
    bool autoSize_ = true;
    int margin_ = 2;
    int textIndent_ = 0;
    bool showFocus_ = true;
    TvaAlign verticalAlign_ = TvaAlign::vaMiddle;
    TvDisabledKind disabledKind_ = dkBlended;
    TBitmap* glyphChecked_;
    TBitmap* glyphUnChecked_;
    bool readOnly_ = false;
};
