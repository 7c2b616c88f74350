#pragma once
// Waiting for work that may need the user-interface thread.
//
// Thread safety: any thread.

#include <functional>

namespace idnet {

// Runs `work` and returns when it has finished. Called on the user-interface thread, the work runs
// on a helper thread while this thread serves Synchronize/Queue requests (nothing else), so work
// that waits for threads which synchronise cannot dead-lock. An exception of the work is raised
// again here.
void runServingSynchronize(const std::function<void()>& work);

} // namespace idnet
