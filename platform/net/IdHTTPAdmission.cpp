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
    if (admission.closing) end_(*admission.closing);
    if (admission.owesRoom) roomOwed_.push_back({id, std::string(client)});
    held_.hold(id, client, ConnectionUse::waiting, now);
    return true;
}

bool ConnectionAdmission::beyondLimit() const {
    return held_.size() > static_cast<std::size_t>(held_.shares().connections);
}

void ConnectionAdmission::sweep(std::int64_t now) {
    while (const std::optional<HeldConnection> head = held_.oldestHead()) {
        if (!headTooSlow(*head, held_.shares(), now)) break;
        end_(head->id);
    }
    while (!roomOwed_.empty() && beyondLimit()) {
        const auto& [id, client] = roomOwed_.front();
        // A newcomer that has gone owes nothing, and one never makes room by going itself.
        if (held_.find(id)) {
            const std::optional<std::uint64_t> room = held_.roomFor(client, now);
            if (!room || *room == id) break;
            end_(*room);
        }
        roomOwed_.pop_front();
    }
    if (!beyondLimit()) roomOwed_.clear();
}

} // namespace idnet
