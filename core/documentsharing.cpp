#include "core/documentsharing.h"

#include "platform/net/IdHTTPConnectionShares.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace {

// A document held by answers not cut, as the rules weigh it.
struct THeldDocument {
    const void* document = nullptr;
    // The last time any of its answers' clients was seen to take something.
    std::uint64_t lastMoved = 0;
    // The least time any of its answers still needs at its client's pace.
    double timeLeft = 0;
    // A client that has shown it reads holds it, and has not stalled since.
    bool readerHolds = false;
};

// Adds the document of `answer` to `documents`, in the order first held, or weighs it further;
// `reading`: the answer's client has shown it reads and has not stalled since.
void weigh(std::vector<THeldDocument>& documents, const TAnswerUnderWay& answer, std::uint64_t now, bool reading) {
    const double timeLeft = TDocumentSharing::answerTimeLeft(answer, now);
    const auto known = std::find_if(documents.begin(), documents.end(),
                                    [&](const THeldDocument& held) { return held.document == answer.document; });
    if (known == documents.end()) {
        documents.push_back({answer.document, answer.lastMoved, timeLeft, reading});
        return;
    }
    known->lastMoved = std::max(known->lastMoved, answer.lastMoved);
    known->timeLeft = std::min(known->timeLeft, timeLeft);
    known->readerHolds = known->readerHolds || reading;
}

// Of those stalled as long, the one held longest (the order given) first.
void longestStalledFirst(std::vector<THeldDocument>& documents) {
    std::stable_sort(documents.begin(), documents.end(),
                     [](const THeldDocument& a, const THeldDocument& b) { return a.lastMoved < b.lastMoved; });
}

} // namespace

double TDocumentSharing::answerTimeLeft(const TAnswerUnderWay& answer, std::uint64_t now) {
    if (now <= answer.began)
        return 0;
    if (answer.taken == 0)
        return std::numeric_limits<double>::infinity();
    const std::uint64_t remaining = answer.size > answer.taken ? answer.size - answer.taken : 0;
    return static_cast<double>(remaining) * static_cast<double>(now - answer.began) /
           static_cast<double>(answer.taken);
}

bool TDocumentSharing::unjudged(const TAnswerUnderWay& answer, std::uint64_t now) const {
    return !answer.shown && answer.taken > 0 && now < answer.began + limits_.stallLimit;
}

bool TDocumentSharing::freshFor(const TRequestWaiting& request, std::uint64_t newestBegan) const {
    return request.newestShowsAllItSaw || request.arrived <= newestBegan + limits_.freshness;
}

TRoomDecision TDocumentSharing::roomForABuild(const std::vector<TAnswerUnderWay>& answers,
                                              const std::vector<TRequestWaiting>& waiting,
                                              std::optional<std::uint64_t> newestBegan, std::uint64_t now) const {
    std::vector<bool> cut(answers.size(), false);
    const auto reading = [&](const TAnswerUnderWay& answer) {
        return answer.shown && answer.lastMoved + limits_.stallLimit > now;
    };
    const auto documentsHeld = [&] {
        std::vector<THeldDocument> documents;
        for (std::size_t i = 0; i < answers.size(); ++i)
            if (!cut[i])
                weigh(documents, answers[i], now, reading(answers[i]));
        return documents;
    };
    const auto decision = [&](bool build) {
        TRoomDecision made;
        made.build = build;
        for (std::size_t i = 0; i < answers.size(); ++i)
            if (cut[i])
                made.cut.push_back(i);
        return made;
    };
    // Cuts every answer of the first `count` documents.
    const auto cutFirst = [&](const std::vector<THeldDocument>& documents, std::size_t count) {
        for (std::size_t next = 0; next < count; ++next)
            for (std::size_t i = 0; i < answers.size(); ++i)
                if (answers[i].document == documents[next].document)
                    cut[i] = true;
    };
    const std::size_t bound = limits_.olderDocumentsHeld;
    if (documentsHeld().size() <= bound)
        return decision(true);

    // Each client back to its share; those asking count among the clients the room is shared by.
    // A client is counted as the server counts its connections: an IPv6 client by its /64.
    std::vector<std::string> clientOfAnswer;
    std::map<std::string, std::vector<THeldDocument>> clients;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        clientOfAnswer.push_back(idnet::clientOf(answers[i].client));
        weigh(clients[clientOfAnswer.back()], answers[i], now, reading(answers[i]));
    }
    for (const TRequestWaiting& request : waiting)
        clients[idnet::clientOf(request.client)];
    const std::size_t share = std::max<std::size_t>(1, bound / clients.size());
    std::set<std::pair<std::string, const void*>> beyondShare;
    for (auto& [client, documents] : clients) {
        longestStalledFirst(documents);
        for (std::size_t next = 0; next + share < documents.size(); ++next)
            beyondShare.emplace(client, documents[next].document);
    }
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (beyondShare.count({clientOfAnswer[i], answers[i].document}) != 0)
            cut[i] = true;
    std::vector<THeldDocument> documents = documentsHeld();
    if (documents.size() <= bound)
        return decision(true);

    // Documents whose clients take nothing cost no one: cut when enough of them make room.
    const std::size_t excess = documents.size() - bound;
    const auto stalled = [&](const THeldDocument& held) { return held.lastMoved + limits_.stallLimit <= now; };
    longestStalledFirst(documents);
    if (stalled(documents[excess - 1])) {
        cutFirst(documents, excess);
        return decision(true);
    }
    if (newestBegan && std::all_of(waiting.begin(), waiting.end(), [&](const TRequestWaiting& request) {
            return freshFor(request, *newestBegan);
        }))
        return decision(false);
    // Clients not yet judged hold documents: a fresh build would cut by pace a reader or one of
    // them, and their pace tells nothing yet.
    const bool someUnjudged = std::any_of(answers.begin(), answers.end(), [&](const TAnswerUnderWay& answer) {
        return !cut[static_cast<std::size_t>(&answer - answers.data())] && unjudged(answer, now);
    });
    if (someUnjudged && newestBegan && std::all_of(waiting.begin(), waiting.end(), [&](const TRequestWaiting& request) {
            return request.arrived <= *newestBegan + limits_.stallLimit;
        }))
        return decision(false);

    // A fresh document needs room: what costs least goes. A reader's pace counts its whole answer,
    // while a newcomer that took its buffer a moment ago looks fast: a document a reader holds goes
    // only after those no reader holds.
    std::stable_sort(documents.begin(), documents.end(), [&](const THeldDocument& a, const THeldDocument& b) {
        const bool aStalled = stalled(a);
        if (aStalled != stalled(b))
            return aStalled;
        if (!aStalled && a.readerHolds != b.readerHolds)
            return b.readerHolds;
        if (!aStalled && a.timeLeft != b.timeLeft)
            return a.timeLeft > b.timeLeft;
        return a.lastMoved < b.lastMoved;
    });
    cutFirst(documents, excess);
    return decision(true);
}
