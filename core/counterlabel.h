#pragma once
// Labels of the main window whose captions change with the traffic, many times a second and on
// the input's thread: the counters, and the statistics shown as formatted text. Their caption
// changes at once (reading it reads the new text, as the KML document does), but the label is
// repainted only when the main window's repaint timer asks (repaintIfChanged), so that a flood of
// messages costs no painting and no hand-over to the user-interface thread per message.
//
// Threads: Caption/SetCaption and a counter's add, value, clear and caption may be called from
// any thread; repaintIfChanged and the rest of the label belong to the user-interface thread.

#include "core/counters.h"
#include "platform/vcl/StdCtrls.h"

#include <atomic>
#include <mutex>

// A label showing formatted statistics text.
class TStatisticLabel : public TLabel {
public:
    explicit TStatisticLabel(TComponent* owner);
    ~TStatisticLabel() override;

    // Shows the caption when it changed since the last call. User-interface thread.
    void repaintIfChanged();

protected:
    String GetText() const override;
    void SetText(const String& value) override;
    // The caption changed: the next repaintIfChanged shows it.
    void markChanged() { changed_.store(true, std::memory_order_release); }

private:
    mutable std::mutex textMutex_;
    String text_;
    std::atomic<bool> changed_{false};
};

// A counter label: a bold, right-aligned label whose caption is the decimal text of one of the
// station's 64-bit counters. The count itself is the caption: reading the caption reads the
// count, and setting the caption ("0" by Clear statistics) sets it. Increments are a lock-free
// atomic add.
class TCounterLabel : public TStatisticLabel {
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
    TStationCounter counter_;
};
