#pragma once
// The skinned masked edit: the cache design of the skinned edit over the host's masked edit. Its
// painting operations are virtual so that the combo edit can make room for its button and draw
// it over the cache. The cache shows the text as the mask shows it (literals and blanks); a
// masked edit has no text hint. Without a skin the cache is a plain picture of the control's
// colour and text, which the control shows when it has graphic children (the combo edit's
// button) so that they paint over the text.
//
// Threads: the user-interface thread.

#include "platform/vcl/Mask.h"
#include "skin/engine/vBoundLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vAlphaGraph.h"

class TvMaskEdit : public TMaskEdit {
public:
    explicit TvMaskEdit(TComponent* owner);
    ~TvMaskEdit() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    TvBoundLabel* BoundLabel() const { return boundLabel_; }

    // Narrows the native edit's formatting rectangle (nothing here).
    virtual void SetEditRect() {}
    // Copies a 2-pixel border from the cache; a zero DC means the window DC.
    virtual void PaintBorder(HDC dc);
    virtual void PaintText();
    // Shows the cache; a zero DC means the window DC.
    virtual void OurPaintHandler(HDC dc);
    // Drawn in the active state?
    virtual bool IsActive();

    void PrepareCache();
    // The text inset and the frame of a printed edit.
    int BorderWidth();

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void Change() override;

private:
    // The skinned messages; true when the message is stopped.
    bool skinnedStage(TMessage& message);
    void paintUnskinned(TMessage& message);

    TvCommonData* skinData_;
    TvDisabledKind disabledKind_ = dkBlended;
    TvBoundLabel* boundLabel_;
};
