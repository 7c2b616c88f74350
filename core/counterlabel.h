#pragma once
// A counter label of the main window: a bold, right-aligned label whose caption is the decimal
// text of one of the station's 64-bit counters. The count itself is the caption: reading the
// caption reads the count, and setting the caption ("0" by Clear statistics) sets it. Increments
// come from the input's thread many times a second, so they are a lock-free atomic add; the
// label is repainted on the user-interface thread, at most one repaint waiting at a time.
//
// Threads: add, value, clear, caption and Caption/SetCaption may be called from any thread; the
// rest of the label belongs to the user-interface thread.

#include "core/counters.h"
#include "platform/vcl/StdCtrls.h"

#include <atomic>
#include <memory>

class TCounterLabel : public TLabel {
public:
    explicit TCounterLabel(TComponent* owner);
    ~TCounterLabel() override;

    void add(std::uint64_t amount = 1);
    std::uint64_t value() const { return counter_.value(); }
    void clear() { SetCaption("0"); }
    String caption() const { return Caption(); }

protected:
    String GetText() const override { return counter_.caption(); }
    // A caption that is not a decimal number counts as 0.
    void SetText(const String& value) override;

private:
    // Shows the count now, or asks the user-interface thread to, once.
    void countChanged();

    TStationCounter counter_;
    std::atomic<bool> repaintQueued_{false};
    // Lives as long as the label; a queued repaint holds it weakly.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
