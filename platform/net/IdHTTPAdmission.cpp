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

void ConnectionAdmission::endByRule(std::uint64_t id, std::int64_t now, std::string_view forClient) {
    // A client that gives up its own connection for its own newcomer is not cut, nor one that has
    // left.
    if (const HeldConnection* connection = held_.find(id);
        connection && connection->client != forClient && connection->use != ConnectionUse::leaving)
        held_.ended(connection->client, now);
    end_(id);
}

bool ConnectionAdmission::admit(std::uint64_t id, std::string_view client, std::int64_t now) {
    const Admission admission = decide(client, now);
    if (!admission.admitted) {
        // A client refused its only connection returns as one whose connection was ended.
        if (held_.heldBy(client) == 0) held_.ended(client, now);
        return false;
    }
    if (admission.closing) {
        endByRule(*admission.closing, now, client);
        // A newcomer owed room that goes for this one leaves as many held beyond the limit: this
        // one takes its place there, and the room owed with it. (Its client's next newcomer takes
        // it first while it waits for its request: the room was otherwise never made.)
        if (const auto owed = owedTo_.find(*admission.closing); owed != owedTo_.end()) {
            const auto place = owed->second;
            owedTo_.erase(owed);
            *place = {id, std::string(client), place->since};
            owedTo_.emplace(id, place);
        }
    } else if (admission.owesRoom) {
        owedTo_.emplace(id, roomOwed_.insert(roomOwed_.end(), {id, std::string(client), now}));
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
        endByRule(head->id, now);
    }
    // An idle connection is closed as any client's would be: its client does not count as cut.
    while (const std::optional<HeldConnection> idle = held_.longestWaiting()) {
        if (!idleTooLong(*idle, held_.shares(), now)) break;
        end_(idle->id);
    }
    while (!roomOwed_.empty() && beyondLimit()) {
        const Owed& owed = roomOwed_.front();
        const std::uint64_t id = owed.id;
        // A newcomer that has gone owes nothing.
        if (const HeldConnection* newcomer = held_.find(id)) {
            // A returning crowd's newcomer makes room by going itself as its newest answer not shown
            // to be read; another never does, and as the last resort (owed a while: a viewer's
            // answer would have gone by then) an answer of another client not shown to be read goes.
            const bool returning = held_.returning(owed.client, now);
            const bool lastResort = !returning && now - owed.since >= held_.shares().recentlyTaken;
            const std::optional<std::uint64_t> room =
                held_.roomFor(owed.client, now, lastResort, returning ? std::nullopt : std::optional(id));
            if (!room || (*room == id && newcomer->use != ConnectionUse::unproven)) break;
            endByRule(*room, now, *room == id ? std::string_view() : std::string_view(owed.client));
            // Another newcomer owed room gives back only its own place: this one's is still owed.
            if (*room != id && settled(*room)) continue;
        }
        settled(id);
    }
    if (!beyondLimit()) {
        roomOwed_.clear();
        owedTo_.clear();
    }
}

} // namespace idnet
