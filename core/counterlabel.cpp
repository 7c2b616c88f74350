/*
 * Keeps caption changes apart from painting. A setter stores the new text, count or number and
 * then raises changed_; repaintIfChanged lowers the flag, reads the caption through the virtual
 * GetText and repaints only if the text differs from the one last shown. The subclasses swap the
 * stored string for a number and format it on reading.
 */
#include "core/counterlabel.h"

#include <charconv>

TStatisticLabel::TStatisticLabel(TComponent* owner) : TLabel(owner) {}

TStatisticLabel::~TStatisticLabel() = default;

String TStatisticLabel::GetText() const {
    std::lock_guard lock(textMutex_);
    return text_;
}

void TStatisticLabel::SetText(const String& value) {
    {
        std::lock_guard lock(textMutex_);
        if (value == text_)
            return;
        text_ = value;
    }
    // Raised after the text is stored, so whoever sees the flag also finds the new text.
    markChanged();
}

void TStatisticLabel::repaintIfChanged() {
    // The flag is lowered before the caption is read: a change arriving in between raises it again
    // and is shown by the next call.
    if (!changed_.exchange(false, std::memory_order_acq_rel))
        return;
    String now = GetText();
    if (now == shownText_)
        return;
    shownText_ = std::move(now);
    TextChanged();
}

TCounterLabel::TCounterLabel(TComponent* owner) : TStatisticLabel(owner) {}

TCounterLabel::~TCounterLabel() = default;

void TCounterLabel::add(std::uint64_t amount) {
    counter_.add(amount);
    markChanged();
}

void TCounterLabel::SetText(const String& value) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    // The whole text must be digits: "12x", "-1", an empty text and a number beyond 64 bits all
    // give 0.
    if (error != std::errc() || end != value.data() + value.size())
        count = 0;
    counter_.set(count);
    markChanged();
}

TNumberLabel::TNumberLabel(TComponent* owner, Formatter format) : TStatisticLabel(owner), format_(format) {}

TNumberLabel::~TNumberLabel() = default;

void TNumberLabel::showNumber(double number) {
    const double shown = number_.exchange(number, std::memory_order_relaxed);
    // Equality alone is not enough: number_ starts at 0.0, so a first showNumber(0) must still
    // replace the text on show.
    if (showsNumber_.load(std::memory_order_relaxed) && shown == number)
        return;
    // Release pairs with the acquire in GetText: a reader that sees true also sees the number
    // stored above.
    showsNumber_.store(true, std::memory_order_release);
    markChanged();
}

String TNumberLabel::GetText() const {
    if (showsNumber_.load(std::memory_order_acquire))
        return format_(number_.load(std::memory_order_relaxed));
    return TStatisticLabel::GetText();
}

void TNumberLabel::SetText(const String& value) {
    const bool showedNumber = showsNumber_.exchange(false, std::memory_order_acq_rel);
    TStatisticLabel::SetText(value);
    // The text stored may be the one set before the numbers came: the caption changed all the same.
    if (showedNumber)
        markChanged();
}

namespace statisticText {

// Picks the largest unit that the total reaches: 1536 gives "1.50 K". The choice precedes
// rounding, so 1048575 reads "1024.00 K".
String byteTotal(double bytes) {
    constexpr double kibi = 1024;
    constexpr double mebi = kibi * 1024;
    constexpr double gibi = mebi * 1024;
    if (bytes >= gibi)
        return Format("%.2f G", {bytes / gibi});
    if (bytes >= mebi)
        return Format("%.2f M", {bytes / mebi});
    if (bytes >= kibi)
        return Format("%.2f K", {bytes / kibi});
    return Format("%lu B", {static_cast<unsigned long>(bytes)});
}

String kilobytesPerSecond(double rate) { return Format("%.03f", {rate}); }

String ratio(double ratio) { return Format("%.02f", {ratio}); }

String distance(double miles) { return Format("%.02f nm", {miles}); }

} // namespace statisticText
