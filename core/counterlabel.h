#pragma once
// Labels of the main window whose captions change with the traffic, many times a second and on
// the input's thread: the counters, and the statistics shown as formatted text. Their caption
// changes at once (reading it reads the new text, as the KML document does), but the label is
// repainted only when the main window's repaint timer asks (repaintIfChanged), so that a flood of
// messages costs no painting and no hand-over to the user-interface thread per message. A count or
// a statistic is kept as a number, and its text is made only when the caption is read: a message
// costs no formatting, however often the value changes between two reads.
//
// Threads: Caption/SetCaption, a counter's add, value, clear and caption, and a number label's
// showNumber may be called from any thread; repaintIfChanged and the rest of the label belong to
// the user-interface thread. One thread at a time sets a number label's caption or number (the
// station mutex orders the road and Clear statistics).

#include "core/counters.h"
#include "platform/vcl/StdCtrls.h"

#include <atomic>
#include <mutex>

// A label showing formatted statistics text.
class TStatisticLabel : public TLabel {
public:
    explicit TStatisticLabel(TComponent* owner);
    ~TStatisticLabel() override;

    // Shows the caption when its text changed since it was last shown: a value that changed but
    // reads the same (a rate to three decimals) is not painted again. User-interface thread.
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
    String shownText_;  // the caption as last shown by repaintIfChanged (user-interface thread)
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

// A label showing a statistic: the number last given to showNumber, in the label's format, or the
// text last set as its caption (such as "0" or "? nm" after Clear statistics), whichever came last.
class TNumberLabel : public TStatisticLabel {
public:
    using Formatter = String (*)(double number);
    TNumberLabel(TComponent* owner, Formatter format);
    ~TNumberLabel() override;

    void showNumber(double number);

protected:
    String GetText() const override;
    void SetText(const String& value) override;

private:
    Formatter format_;
    std::atomic<double> number_{0.0};
    std::atomic<bool> showsNumber_{false};
};

// The formats of the main window's statistics.
namespace statisticText {
// The input byte total: "%.2f G", "%.2f M" or "%.2f K" from a whole 2^30, 2^20 or 1024 bytes up,
// below that "%lu B".
String byteTotal(double bytes);
// Kilobytes per second: "%.03f".
String kilobytesPerSecond(double rate);
// The In/Out ratio: "%.02f".
String ratio(double ratio);
// Nautical miles: "%.02f nm".
String distance(double miles);
} // namespace statisticText
