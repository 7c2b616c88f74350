#pragma once
// The frame adapter: a component dropped onto a frame (which cannot derive from a skinned class).
// Once made it takes over the frame's window procedure: it answers the skin commands for the
// frame, paints the frame's background from the skin (section "GROUPBOX" by default) from a
// cached bitmap or directly, gives the frame's children their background, hooks the frame's popup
// menus into the skinned menus and hands the frame to its form's control adapter. Freed, it gives
// the frame its own procedure back.
//
// Threads: the user-interface thread.

#include "platform/vcl/Forms.h"
#include "skin/engine/vCommonData.h"

class TvnScrollWnd;

class TvFrameAdapter : public TComponent {
public:
    // Raises Exception "TvFrameAdapter adapter must be placed on the handled frame" when the
    // owner is not a frame; no window procedure is replaced then.
    explicit TvFrameAdapter(TComponent* owner);
    ~TvFrameAdapter() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    TCustomFrame* AdaptedFrame() const { return adaptedFrame_; }
    TvnScrollWnd* ScrollAdapter() const { return scrollAdapter_; }
    void PrepareCache();

protected:
    void Loaded() override;

private:
    void NewWndProc(TMessage& message);
    void oldProc(TMessage& message);
    bool skinCommand(TMessage& message);
    void skinnedCommand(TMessage& message);
    void skinnedMessage(TMessage& message);
    void AC_WMPaint(HDC dc);
    void OurPaintHandler(HDC dc);
    TColor backgroundColor();
    void hookPopups();
    void designParentColour(bool skinned);
    bool designing() const;

    TvCommonData* skinData_ = nullptr;
    TCustomFrame* adaptedFrame_ = nullptr;
    TWndMethod savedWindowProc_;
    TvnScrollWnd* scrollAdapter_ = nullptr;
};
