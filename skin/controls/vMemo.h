#pragma once
// The skinned multi-line edit. It keeps no cache of its own: the native memo paints its client
// area, in the colours the control takes from its section before each paint, while an edit-window
// adapter attached to its own window paints the frame and the scroll bars. Removing the skin
// takes the adapter away and recreates the window, after which the memo is a plain memo.
//
// Threads: the user-interface thread.

#include "platform/vcl/StdCtrls.h"
#include "skin/engine/vBoundLabel.h"
#include "skin/engine/vCommonData.h"
#include "skin/graphics/vAlphaGraph.h"

class TvnScrollWnd;

class TvMemo : public TMemo {
public:
    explicit TvMemo(TComponent* owner);
    ~TvMemo() override;
    void AfterConstruction() override;

    TvCommonData* SkinData() const { return skinData_; }
    TvDisabledKind DisabledKind() const { return disabledKind_; }
    void SetDisabledKind(TvDisabledKind value);
    TvBoundLabel* BoundLabel() const { return boundLabel_; }
    // The adapter that paints the frame and scroll bars; nil while unskinned.
    TvnScrollWnd* ScrollAdapter() const { return scrollAdapter_; }

    // Vertical scrolling happened (Sender: the memo).
    TNotifyEvent OnVScroll;
    // The caret was scrolled into view.
    TNotifyEvent OnScrollCaret;

protected:
    void Loaded() override;
    void WndProc(TMessage& message) override;

private:
    void refreshAdapter();
    void removeAdapter();

    TvCommonData* skinData_;
    TvDisabledKind disabledKind_ = dkBlended;
    TvBoundLabel* boundLabel_;
    TvnScrollWnd* scrollAdapter_ = nullptr;
    // An adapter taken off while its own window procedure may still be running (the skin's
    // removal reaches the memo through it): freed once that cannot be the case.
    TvnScrollWnd* retiredAdapter_ = nullptr;
};
