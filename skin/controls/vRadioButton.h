#pragma once
// The skinned radio button: the check box's design (read-only mode, auto-size rule,
// OnValueChanged, skinned paint cycle and fading) on the standard radio button, whose grouping
// (checking one clears its siblings) is kept. Its skin glyphs are GLOBALINFO's RADIOCHECKED and
// RADIOUNCHECKED; it has no image list and no grayed state.
//
// Threads: the user-interface thread.

#include "skin/controls/vCheckBox.h"

class TvRadioButton : public TvCheckControl<TRadioButton> {
public:
    explicit TvRadioButton(TComponent* owner);

    // Runs the standard setter (which clears the siblings when checking) and fires
    // OnValueChanged when Checked changed; works while loading too.
    void SetChecked(bool value) override;
    // The window's invalidation; with AutoSize on, WordWrap goes off again.
    void Invalidate() override;

    void SetGlyphChecked(TBitmap* value);
    void SetGlyphUnChecked(TBitmap* value);

protected:
    // Consulted before a skinned mouse or space-bar release checks the button.
    virtual bool CanModify() const { return true; }

    TvCheckView view() const override;
    void PaintHandler(TMessage& message) override;
    WPARAM hostCheckState() const override { return Checked() ? 1 : 0; }
    // The skinned picture is drawn whole; resizing need not redraw the window.
    void beforeRefresh() override;
    void repaintForParent() override;
    bool skinnedStage(TMessage& message) override;
};
