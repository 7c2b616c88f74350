#include "core/counterlabel.h"

#include <charconv>

TCounterLabel::TCounterLabel(TComponent* owner) : TLabel(owner) {}

TCounterLabel::~TCounterLabel() = default;

void TCounterLabel::add(std::uint64_t amount) {
    counter_.add(amount);
    countChanged();
}

void TCounterLabel::SetText(const String& value) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (error != std::errc() || end != value.data() + value.size())
        count = 0;
    counter_.set(count);
    countChanged();
}

void TCounterLabel::countChanged() {
    if (TThread::CurrentThreadIsMain()) {
        TextChanged();
        return;
    }
    if (repaintQueued_.exchange(true))
        return;
    TThread::Queue(nullptr, [this, alive = std::weak_ptr<int>(alive_)] {
        // Runs on the user-interface thread, which is also the one that frees the label.
        if (alive.expired())
            return;
        repaintQueued_ = false;
        TextChanged();
    });
}
