// Thread hooks. Only the computer-based-training hook is carried: the class library and the
// skinning library watch window creation, activation and destruction through it.

#include <algorithm>
#include <atomic>

#include "platform/win/WindowManager.h"

namespace win {

LRESULT callCbtHooks(int code, WPARAM wParam, LPARAM lParam) {
    ThreadQueue& queue = Desktop::instance().currentQueue();
    // Only the first matching hook runs here; older ones are reached when it calls CallNextHookEx.
    // Returning at once also means the loop does not go on over a list that the procedure may have
    // changed. Without a hook the result is 0, which lets the operation proceed.
    for (const HookEntry& hook : queue.hooks)
        if (hook.kind == WH_CBT) return hook.procedure(code, wParam, lParam);
    return 0;
}

} // namespace win

using namespace win;

HHOOK SetWindowsHookEx(int kind, HOOKPROC procedure, HINSTANCE, DWORD threadId) {
    if (kind != WH_CBT || !procedure) return nullptr;
    static std::atomic<std::uintptr_t> nextHook{0x20000};
    // A thread id of 0 means the calling thread.
    ThreadQueue& queue = Desktop::instance().queue(threadId ? threadId : GetCurrentThreadId());
    HookEntry entry;
    // The atomic counter keeps handles distinct when several threads install hooks.
    entry.handle = reinterpret_cast<HHOOK>(nextHook.fetch_add(4));
    entry.kind = kind;
    entry.procedure = procedure;
    // The newest hook is called first.
    queue.hooks.insert(queue.hooks.begin(), entry);
    return entry.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    // Only the calling thread's hooks are searched, so a hook installed for another thread is not
    // found from here.
    ThreadQueue& queue = Desktop::instance().currentQueue();
    auto found = std::find_if(queue.hooks.begin(), queue.hooks.end(), [&](const HookEntry& e) { return e.handle == hook; });
    if (found == queue.hooks.end()) return FALSE;
    queue.hooks.erase(found);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    ThreadQueue& queue = Desktop::instance().currentQueue();
    auto found = std::find_if(queue.hooks.begin(), queue.hooks.end(), [&](const HookEntry& e) { return e.handle == hook; });
    if (found == queue.hooks.end()) return 0;
    const int kind = found->kind;
    // The search continues behind the given hook, towards older entries of the same kind. A hook
    // that has already been removed ends the chain with 0.
    for (auto next = found + 1; next != queue.hooks.end(); ++next)
        if (next->kind == kind) return next->procedure(code, wParam, lParam);
    return 0;
}
