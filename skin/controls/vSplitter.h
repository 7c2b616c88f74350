#pragma once
// The skinned splitter: the host splitter painted from the skin section "SPLITTER", hot under the
// mouse and pressed while a live resize runs, with an optional centred glyph and an optional grip
// (the skin's grip image, or a dotted pattern). The application's hints are off while it is held.
//
// Threads: the user-interface thread.

#include <memory>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "skin/engine/vCommonData.h"

class TvSplitter : public TSplitter {
public:
    explicit TvSplitter(TComponent* owner);
    ~TvSplitter() override;
    void AfterConstruction() override;
    void Loaded() override;
    void WndProc(TMessage& message) override;

    TBitmap* Glyph() const { return glyph_.get(); }
    // Takes a copy of the picture.
    void SetGlyph(TBitmap* value);
    bool ShowGrip() const { return showGrip_; }
    void SetShowGrip(bool value);
    TvCommonData* SkinData() const { return skinData_.get(); }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void paintSkinned();
    void paintGlyph(TBitmap* target);
    // The grip's place: 21 x 4 across a top or bottom bar, 4 x 21 along a left or right one.
    TRect gripRect() const;
    bool vertical() const { return Align() == alLeft || Align() == alRight; }

    std::unique_ptr<TvCommonData> skinData_;
    std::unique_ptr<TBitmap> glyph_;
    bool showGrip_ = false;
    bool MousePressed = false;
};

// Dots every second pixel of R: c1 at (x, y) and c2 at (x + 1, y + 1).
void DrawGripDots(TCanvas* canvas, const TRect& r, TColor c1, TColor c2);
