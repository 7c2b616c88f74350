/*
 * Runs a callable in place off the main thread; on it, a helper thread runs the callable and
 * carries any exception back.
 */
#include "platform/net/IdThreadSupport.h"

#include "platform/rtl/Classes.h"

#include <exception>

namespace idnet {
namespace {

class WorkThread : public TThread {
public:
    explicit WorkThread(const std::function<void()>& work) : TThread(true), work_(work) {}
    std::exception_ptr failure;

protected:
    void Execute() override {
        try {
            work_();
        } catch (...) {
            failure = std::current_exception();
        }
    }

private:
    // Only a reference: the caller's function outlives the thread because runServingSynchronize
    // waits before returning.
    const std::function<void()>& work_;
};

} // namespace

void runServingSynchronize(const std::function<void()>& work) {
    if (!TThread::CurrentThreadIsMain()) {
        work();
        return;
    }
    auto* thread = NewObject<WorkThread>(work);
    thread->Start();
    thread->WaitFor();
    // Copied out first, since Free destroys the thread and its member.
    std::exception_ptr failure = thread->failure;
    thread->Free();
    if (failure) std::rethrow_exception(failure);
}

} // namespace idnet
