#pragma once
// The pieces of a body that is sent one piece after another without being joined: a list of
// them, one of which may be a text with another text put in at each of a list of places. That
// text takes no list of its own: a body of many pieces (a shared document with each answer's host
// put in at hundreds of places) costs an answer a few words, whatever the number of places.
//
// Thread safety: a value; what its views refer to is its user's to keep alive and unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class TIdBodyPieces {
public:
    TIdBodyPieces() = default;
    // The pieces in their order.
    TIdBodyPieces(std::vector<std::string_view> list) : list_(std::move(list)) {}
    // `text` with `insert` put in at each of `places`, offsets into the text in ascending order;
    // the places are referred to, not copied.
    TIdBodyPieces(std::string_view text, const std::vector<std::size_t>& places, std::string_view insert)
        : TIdBodyPieces({text}, 0, places, insert) {}
    // The pieces of `list`, with `insert` put in at each of `places` of the one at `at`.
    TIdBodyPieces(std::vector<std::string_view> list, std::size_t at, const std::vector<std::size_t>& places,
                  std::string_view insert)
        : list_(std::move(list)), at_(at), places_(&places), insert_(insert) {}

    std::size_t count() const { return list_.size() + (places_ ? 2 * places_->size() : 0); }
    // The piece at `index` (below count()); a piece may be empty.
    std::string_view operator[](std::size_t index) const {
        if (!places_ || index < at_) return list_[index];
        const std::size_t within = index - at_;
        if (within > 2 * places_->size()) return list_[index - 2 * places_->size()];
        if (within % 2 == 1) return insert_;
        const std::string_view text = list_[at_];
        const std::size_t segment = within / 2;
        const std::size_t from = segment == 0 ? 0 : (*places_)[segment - 1];
        const std::size_t to = segment < places_->size() ? (*places_)[segment] : text.size();
        return text.substr(from, to - from);
    }
    // The bytes of all the pieces.
    std::uint64_t size() const {
        std::uint64_t total = places_ ? std::uint64_t{places_->size()} * insert_.size() : 0;
        for (const std::string_view piece : list_) total += piece.size();
        return total;
    }

private:
    std::vector<std::string_view> list_;
    std::size_t at_ = 0;
    const std::vector<std::size_t>* places_ = nullptr;
    std::string_view insert_;
};
