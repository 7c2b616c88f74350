#pragma once
// The skinned status bar. Without an active skin it is the host status bar. With one it renders
// the whole bar into its cache: the section's background, every panel (a "STATUSPANELMASK" frame
// per panel, or "DIVIDER" separators between panels when the skin has no panel frame), the panel
// texts or the simple text in the section's font colours, owner-drawn panels through
// OnDrawPanel, and the skin's size grip; the cache is copied to the window and its border.
//
// Threads: the user-interface thread.

#include "platform/vcl/ComCtrls.h"
#include "skin/engine/vCommonData.h"

class TvStatusBar : public TStatusBar {
public:
    explicit TvStatusBar(TComponent* owner);
    ~TvStatusBar() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    // The sum of the widths of the panels before panel i.
    int PanelOffset(int index);

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;
    void PaintWindow(HDC dc) override;
    void DrawPanel(TStatusPanel* panel, const TRect& rect) override;

private:
    void PrepareCache();
    void PaintPanels();
    void PaintGrip();
    void InternalDrawPanel(TStatusPanel* panel, const String& text, const TRect& r);
    void DoDrawText(const String& text, TRect r, UINT flags);
    void OurPaintHandler(HDC dc);
    void copyBorder(HDC dc);
    bool skinnedStage(TMessage& message);

    TvCommonData* skinData_;
};
