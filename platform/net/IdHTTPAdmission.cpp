#include "platform/net/IdHTTPAdmission.h"

namespace idnet {

ConnectionAdmission::ConnectionAdmission(ConnectionShares shares,
                                         std::function<void(std::uint64_t, std::int64_t)> lookAt,
                                         std::function<void(std::uint64_t)> end)
    : held_(shares), lookAt_(std::move(lookAt)), end_(std::move(end)) {}

Admission ConnectionAdmission::decide(std::string_view client, std::int64_t now) {
    Admission admission = held_.admit(client, now);
    if (!admission.closing) return admission;
    // Once: a crowd that changed within a look's interval (heads begun on connections that waited,
    // all of them) would cost a newcomer a look at each, and the next look finds them anyway.
    const HeldConnection chosen = *held_.find(*admission.closing);
    lookAt_(chosen.id, now);
    const HeldConnection* seen = held_.find(chosen.id);
    if (seen && seen->use == chosen.use && seen->since == chosen.since) return admission;
    return held_.admit(client, now);
}

bool ConnectionAdmission::admit(std::uint64_t id, std::string_view client, std::int64_t now) {
    const Admission admission = decide(client, now);
    if (!admission.admitted) return false;
    if (admission.closing) {
        end_(*admission.closing);
        // A newcomer owed room that goes for this one leaves as many held beyond the limit: this
        // one takes its place there, and the room owed with it. (Its client's next newcomer takes
        // it first while it waits for its request: the room was otherwise never made.)
        if (const auto owed = owedTo_.find(*admission.closing); owed != owedTo_.end()) {
            const auto place = owed->second;
            owedTo_.erase(owed);
            *place = {id, std::string(client)};
            owedTo_.emplace(id, place);
        }
    } else if (admission.owesRoom) {
        owedTo_.emplace(id, roomOwed_.insert(roomOwed_.end(), {id, std::string(client)}));
    }
    held_.hold(id, client, ConnectionUse::waiting, now);
    return true;
}

bool ConnectionAdmission::beyondLimit() const {
    return held_.size() > static_cast<std::size_t>(held_.shares().connections);
}

bool ConnectionAdmission::settled(std::uint64_t id) {
    const auto owed = owedTo_.find(id);
    if (owed == owedTo_.end()) return false;
    roomOwed_.erase(owed->second);
    owedTo_.erase(owed);
    return true;
}

void ConnectionAdmission::sweep(std::int64_t now) {
    while (const std::optional<HeldConnection> head = held_.oldestHead()) {
        if (!headTooSlow(*head, held_.shares(), now)) break;
        end_(head->id);
    }
    while (!roomOwed_.empty() && beyondLimit()) {
        const std::uint64_t id = roomOwed_.front().id;
        // A newcomer that has gone owes nothing, and one never makes room by going itself.
        if (held_.find(id)) {
            const std::optional<std::uint64_t> room = held_.roomFor(roomOwed_.front().client, now);
            if (!room || *room == id) break;
            end_(*room);
            // Another newcomer owed room gives back only its own place: this one's is still owed.
            if (settled(*room)) continue;
        }
        settled(id);
    }
    if (!beyondLimit()) {
        roomOwed_.clear();
        owedTo_.clear();
    }
}

} // namespace idnet
