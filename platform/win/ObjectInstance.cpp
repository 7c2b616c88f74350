// A pool of distinct procedures, each forwarding to the target stored in its slot.

#include "platform/win/ObjectInstance.h"

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace win {

namespace {

constexpr std::size_t slotCount = 1024;

struct Pool {
    std::mutex mutex;
    std::array<std::shared_ptr<ObjectProcedure>, slotCount> targets;
    std::vector<std::size_t> freeSlots;
    int inUse = 0;

    // Filled downwards because slots are taken from the back: the first instance gets slot 0, and
    // a freed slot is the next to be reused.
    Pool() {
        for (std::size_t i = slotCount; i-- > 0;) freeSlots.push_back(i);
    }
};

Pool& pool() {
    static Pool instance;
    return instance;
}

// One function is generated for each slot, which gives each its own address. The target is copied
// under the lock but called outside it, so it may make, replace or free instances without
// deadlock; the copy also keeps it alive if it frees itself while running.
template <std::size_t Slot>
LRESULT slotProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ObjectProcedure> target;
    {
        std::lock_guard lock(pool().mutex);
        target = pool().targets[Slot];
    }
    return target ? (*target)(hwnd, message, wParam, lParam) : 0;
}

template <std::size_t... Slots>
constexpr std::array<WNDPROC, sizeof...(Slots)> makeTable(std::index_sequence<Slots...>) {
    return {&slotProcedure<Slots>...};
}

const std::array<WNDPROC, slotCount>& table() {
    static const std::array<WNDPROC, slotCount> procedures = makeTable(std::make_index_sequence<slotCount>());
    return procedures;
}

} // namespace

WNDPROC MakeObjectInstance(ObjectProcedure target) {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    // Checked before anything changes, so the pool is intact after the throw.
    if (p.freeSlots.empty()) throw std::runtime_error("Out of window procedure instances");
    const std::size_t slot = p.freeSlots.back();
    p.freeSlots.pop_back();
    p.targets[slot] = std::make_shared<ObjectProcedure>(std::move(target));
    ++p.inUse;
    return table()[slot];
}

void FreeObjectInstance(WNDPROC procedure) {
    if (!procedure) return;
    Pool& p = pool();
    const auto& procedures = table();
    std::lock_guard lock(p.mutex);
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        if (procedures[slot] != procedure) continue;
        // Freeing twice must not list the slot twice, or two later instances would share one
        // procedure.
        if (!p.targets[slot]) return;
        p.targets[slot].reset();
        p.freeSlots.push_back(slot);
        --p.inUse;
        return;
    }
}

void ReplaceObjectInstanceTarget(WNDPROC procedure, ObjectProcedure target) {
    Pool& p = pool();
    const auto& procedures = table();
    std::lock_guard lock(p.mutex);
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        if (procedures[slot] != procedure) continue;
        // A freed slot is not revived. Calls already running finish with the old target.
        if (p.targets[slot]) p.targets[slot] = std::make_shared<ObjectProcedure>(std::move(target));
        return;
    }
}

int ObjectInstancesInUse() {
    std::lock_guard lock(pool().mutex);
    return pool().inUse;
}

} // namespace win
