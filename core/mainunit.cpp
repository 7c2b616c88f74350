// The main unit's own state and its start-up: the duplicate filter's list of the messages of the
// last ten seconds.

#include "core/main.h"

#include "platform/rtl/Clock.h"

#include <deque>

namespace {

// A message is a repeat when first seen at most this many whole seconds earlier.
constexpr std::uint32_t duplicateWindowSeconds = 10;

// Newest first. Used only by the road, under the station mutex.
std::deque<NMEABE> recentMessages;
int unitStarts = 0;

void buildStaticTables() { recentMessages.clear(); }

void freeStaticTables() { std::deque<NMEABE>().swap(recentMessages); }

// Runs the unit's start-up before the program's entry and its shut-down after it.
struct MainUnit {
    MainUnit() { Main::Initialize(); }
    ~MainUnit() { Main::Finalize(); }
    MainUnit(const MainUnit&) = delete;
    MainUnit& operator=(const MainUnit&) = delete;
} mainUnit;

} // namespace

TfrmMain* frmMain = nullptr;

namespace Main {

void Initialize() {
    if (unitStarts++ > 0)
        return;
    buildStaticTables();
}

void Finalize() {
    if (unitStarts == 0 || --unitStarts > 0)
        return;
    freeStaticTables();
}

} // namespace Main

bool isNewMessage(std::uint32_t key) {
    const std::time_t now = UnixTime();
    // Compared as unsigned seconds, so that an entry from a clock set back is dropped as well.
    while (!recentMessages.empty() &&
           static_cast<std::uint32_t>(now - recentMessages.back().time) > duplicateWindowSeconds)
        recentMessages.pop_back();
    for (const NMEABE& entry : recentMessages) {
        // A repeat keeps the first sighting's time: it does not extend the window.
        if (entry.key == key)
            return false;
    }
    recentMessages.push_front(NMEABE{now, key});
    return true;
}

void addToCounter(std::uint32_t amount, TCounterLabel& label) { label.add(amount); }
