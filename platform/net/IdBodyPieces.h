#pragma once
// The pieces of a body that is sent one piece after another without being joined: a list of
// them, or a text with another text put in at each of a list of places. The second takes no list
// of its own: a body of many pieces (a shared document with each answer's host put in at hundreds
// of places) costs an answer a few words, whatever the number of places.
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
        : text_(text), places_(&places), insert_(insert) {}

    std::size_t count() const { return places_ ? 2 * places_->size() + 1 : list_.size(); }
    // The piece at `index` (below count()); a piece may be empty.
    std::string_view operator[](std::size_t index) const {
        if (!places_) return list_[index];
        if (index % 2 == 1) return insert_;
        const std::size_t segment = index / 2;
        const std::size_t from = segment == 0 ? 0 : (*places_)[segment - 1];
        const std::size_t to = segment < places_->size() ? (*places_)[segment] : text_.size();
        return text_.substr(from, to - from);
    }
    // The bytes of all the pieces.
    std::uint64_t size() const {
        if (places_) return text_.size() + std::uint64_t{places_->size()} * insert_.size();
        std::uint64_t total = 0;
        for (const std::string_view piece : list_) total += piece.size();
        return total;
    }

private:
    std::vector<std::string_view> list_;
    std::string_view text_;
    const std::vector<std::size_t>* places_ = nullptr;
    std::string_view insert_;
};
