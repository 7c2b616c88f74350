// The main unit's own state and its start-up: the duplicate filter's list of the messages of the
// last ten seconds.

#include "core/main.h"

#include "platform/rtl/Clock.h"

namespace {

// Used only by the road, under the station mutex.
TDuplicateFilter recentMessages;
int unitStarts = 0;

void buildStaticTables() { recentMessages.clear(); }

void freeStaticTables() { recentMessages.clear(); }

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

bool isNewMessage(std::uint32_t key, const std::uint8_t* message, int bits) {
    return recentMessages.isNew(UnixTime(), key, message, bits);
}

bool isNewMessage(std::uint32_t key) { return isNewMessage(key, nullptr, 0); }

void addToCounter(std::uint32_t amount, TCounterLabel& label) { label.add(amount); }
