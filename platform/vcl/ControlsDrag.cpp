// Drag and drop between the controls of the program: one drag at a time, on the user-interface
// thread, driven by the mouse messages that reach the dragged control while it holds the capture.

#include <algorithm>
#include <cstdlib>

#include "platform/vcl/Controls.h"

namespace {

struct DragState {
    TControl* source = nullptr;
    bool started = false;      // the threshold was passed (or the drag was immediate)
    TPoint start{};            // screen position where the drag was asked for
    int threshold = 5;
    TControl* target = nullptr;
    bool accepted = false;
    TPoint last{};             // last screen position
};

DragState& drag() {
    static DragState state;
    return state;
}

TPoint screenPointOf(TControl* control, LPARAM lParam) {
    const TPoint local{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return control->ClientToScreen(local);
}

} // namespace

void TControl::BeginDrag(bool immediate, int threshold) {
    DragState& d = drag();
    if (d.source) return;
    d = DragState{};
    d.source = this;
    d.threshold = threshold < 0 ? 5 : threshold;
    POINT p{};
    GetCursorPos(&p);
    d.start = d.last = TPoint{p.X, p.Y};
    SetCaptureControl(this);
    if (immediate) {
        d.started = true;
        dragTo(d.start);
    }
}

bool TControl::Dragging() const { return drag().source == this; }

void TControl::EndDrag(bool drop) {
    DragState& d = drag();
    if (d.source != this) return;
    const DragState ended = d;
    d = DragState{};
    if (CaptureControl() == this) SetCaptureControl(nullptr);
    controlState_ -= csLButtonDown;
    controlState_ -= csClicked;
    if (dragKind_ == dkDock) {
        // Dropped on a dock site it docks there; anywhere else it floats.
        if (ended.started && drop) ManualDock(ended.accepted ? static_cast<TWinControl*>(ended.target) : nullptr);
        if (ended.started) DoEndDrag(drop && ended.accepted ? ended.target : nullptr, 0, 0);
        return;
    }
    TControl* target = ended.started ? ended.target : nullptr;
    TPoint local{};
    if (target) local = target->ScreenToClient(ended.last);
    if (target && drop && ended.accepted) {
        target->DragDrop(this, local.X, local.Y);
    } else {
        if (target) {
            bool accept = false;
            target->DragOver(this, local.X, local.Y, dsDragLeave, accept);
        }
        target = nullptr;
    }
    if (ended.started) DoEndDrag(target, target ? local.X : 0, target ? local.Y : 0);
}

void TControl::dragTo(const TPoint& at) {
    DragState& d = drag();
    d.last = at;
    if (dragKind_ == dkDock) {
        // The dock site under the mouse that takes the control, if any.
        TControl* under = FindDragTarget(at, false);
        TWinControl* site = under ? dynamic_cast<TWinControl*>(under) : nullptr;
        if (!site && under) site = under->Parent();
        while (site && !(site->DockSite() && site != this && site->CanDockClient(this))) site = site->Parent();
        d.target = site;
        d.accepted = site != nullptr;
        return;
    }
    TControl* target = FindDragTarget(at, false);
    if (target != d.target) {
        if (d.target) {
            const TPoint old = d.target->ScreenToClient(at);
            bool accept = false;
            d.target->DragOver(this, old.X, old.Y, dsDragLeave, accept);
        }
        d.target = target;
        d.accepted = false;
        if (target) {
            const TPoint p = target->ScreenToClient(at);
            bool accept = false;
            target->DragOver(this, p.X, p.Y, dsDragEnter, accept);
        }
    }
    if (d.target && d.source == this) {
        const TPoint p = d.target->ScreenToClient(at);
        bool accept = false;
        d.target->DragOver(this, p.X, p.Y, dsDragMove, accept);
        if (d.source == this) d.accepted = accept;
    }
}

bool TControl::dragMessage(TMessage& message) {
    DragState& d = drag();
    if (d.source != this) return false;
    switch (message.Msg) {
    case WM_MOUSEMOVE: {
        const TPoint at = screenPointOf(this, message.LParam);
        if (!d.started) {
            if (std::abs(at.X - d.start.X) < d.threshold && std::abs(at.Y - d.start.Y) < d.threshold) return false;
            d.started = true;
        }
        dragTo(at);
        return true;
    }
    case WM_LBUTTONUP:
        if (!d.started) {
            // Released before the threshold: no drag, the click goes on as usual.
            d = DragState{};
            return false;
        }
        d.last = screenPointOf(this, message.LParam);
        EndDrag(true);
        return true;
    case WM_RBUTTONDOWN:
        EndDrag(false);
        return true;
    case WM_KEYDOWN:
        if (message.WParam == VK_ESCAPE) {
            EndDrag(false);
            return true;
        }
        return false;
    default: return false;
    }
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

namespace vcl_internal {

// A control that goes away stops being the drag's source or target.
void dragControlGone(TControl* control) {
    DragState& d = drag();
    if (d.source == control) d = DragState{};
    if (d.target == control) {
        d.target = nullptr;
        d.accepted = false;
    }
}

} // namespace vcl_internal

// ---- docking --------------------------------------------------------------------------------------

void TControl::ManualDock(TWinControl* newDockSite) {
    if (newDockSite == hostDockSite_ && newDockSite) return;
    if (newDockSite && !newDockSite->CanDockClient(this)) return;
    TWinControl* old = hostDockSite_;
    if (old) {
        old->UndockClient(this);
        old->dockClients_.erase(std::remove(old->dockClients_.begin(), old->dockClients_.end(), this),
                                old->dockClients_.end());
        hostDockSite_ = nullptr;
    }
    if (newDockSite) {
        newDockSite->DockClient(this);
    } else if (parent_) {
        // Floating: the control leaves its parent and, as a window, stands on its own.
        SetParent(nullptr);
    }
    // The old site hears of the departure once the control has left it.
    if (old) old->DoRemoveDockClient(this);
}

bool TWinControl::CanDockClient(TControl*) { return dockSite_; }

void TWinControl::DockClient(TControl* client) {
    DoAddDockClient(client);
    dockClients_.push_back(client);
    client->hostDockSite_ = this;
}

void TWinControl::DoAddDockClient(TControl* client) { client->SetParent(this); }

void TWinControl::UndockClient(TControl*) {}

void TWinControl::DoRemoveDockClient(TControl*) {}

void TWinControl::DockClientChanged(TControl*, UINT) {}
