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
    markChanged();
}

void TStatisticLabel::repaintIfChanged() {
    if (changed_.exchange(false, std::memory_order_acq_rel))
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
    if (error != std::errc() || end != value.data() + value.size())
        count = 0;
    counter_.set(count);
    markChanged();
}
