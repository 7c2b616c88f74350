// Threads and the hand-off of closures to the main thread.

#include <pthread.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <system_error>
#include <typeinfo>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Clock.h"

// ---- TObject

void TObject::Free() {
    BeforeDestruction();
    delete this;
}

String TObject::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    String name = status == 0 && demangled ? String(demangled.get()) : String(mangled);
    const std::size_t colons = name.rfind("::");
    return colons == String::npos ? name : name.substr(colons + 2);
}

// ---- The hand-off station: one queue of requests for the main thread.

namespace {

struct Request {
    TThreadMethod method;
    TThread* thread = nullptr;
    bool waited = false;      // Synchronize: the caller waits for `done`
    bool done = false;
    std::exception_ptr error;
};

// Every thread state change and every request goes through this lock and condition, so that a
// WaitFor on the main thread sees both "finished" and "a request arrived".
std::mutex stationLock;
std::condition_variable stationChanged;
std::deque<std::shared_ptr<Request>> requests;
std::function<void()> wakeMainThread;

const std::thread::id mainThreadId = std::this_thread::get_id();
const TThreadID mainThreadNumber = static_cast<TThreadID>(pthread_self());

void wakeMain() {
    std::function<void()> hook;
    {
        std::lock_guard guard(stationLock);
        hook = wakeMainThread;
    }
    stationChanged.notify_all();
    if (hook) hook();
}

void post(const std::shared_ptr<Request>& request) {
    {
        std::lock_guard guard(stationLock);
        requests.push_back(request);
    }
    wakeMain();
}

} // namespace

std::function<void()> SetWakeMainThread(std::function<void()> hook) {
    std::lock_guard guard(stationLock);
    std::swap(hook, wakeMainThread);
    return hook;
}

bool CheckSynchronize(int timeoutMs) {
    if (!TThread::CurrentThreadIsMain()) return false;
    std::size_t waiting = 0;
    {
        std::unique_lock lock(stationLock);
        if (requests.empty() && timeoutMs > 0) {
            rtl::Clock& clock = rtl::Clock::current();
            clock.waitUntil(lock, stationChanged, clock.ticks() + static_cast<rtl::Ticks>(timeoutMs),
                            [] { return !requests.empty(); });
        }
        waiting = requests.size();
    }
    if (waiting == 0) return false;
    // One request at a time, each taken from the shared queue just before it runs: a request
    // that itself waits for another thread (a Stop pressed by a queued action) serves, in that
    // wait, whatever that thread hands over meanwhile, since nothing stands aside in a private
    // batch. Only as many as waited on entry are served, so that a steady stream of new
    // requests cannot keep the caller here.
    for (; waiting > 0; --waiting) {
        std::shared_ptr<Request> request;
        {
            std::lock_guard guard(stationLock);
            if (requests.empty()) break; // a nested wait served the rest
            request = requests.front();
            requests.pop_front();
        }
        if (request->waited) {
            try {
                request->method();
            } catch (...) {
                request->error = std::current_exception();
            }
            {
                std::lock_guard guard(stationLock);
                request->done = true;
            }
            stationChanged.notify_all();
        } else {
            // The rest stay queued, in order, for the next call.
            request->method();
        }
    }
    return true;
}

// ---- TThread

bool TThread::CurrentThreadIsMain() { return std::this_thread::get_id() == mainThreadId; }
TThreadID TThread::MainThreadID() { return mainThreadNumber; }
TThreadID TThread::CurrentThreadID() { return static_cast<TThreadID>(pthread_self()); }

void TThread::Synchronize(TThread* thread, const TThreadMethod& method) {
    if (CurrentThreadIsMain()) {
        method();
        return;
    }
    auto request = std::make_shared<Request>();
    request->method = method;
    request->thread = thread;
    request->waited = true;
    post(request);
    std::unique_lock lock(stationLock);
    stationChanged.wait(lock, [&] { return request->done; });
    if (request->error) std::rethrow_exception(request->error);
}

void TThread::Queue(TThread* thread, const TThreadMethod& method) {
    if (CurrentThreadIsMain()) {
        method();
        return;
    }
    ForceQueue(thread, method);
}

void TThread::ForceQueue(TThread* thread, const TThreadMethod& method) {
    auto request = std::make_shared<Request>();
    request->method = method;
    request->thread = thread;
    post(request);
}

void TThread::RemoveQueuedEvents(TThread* thread) {
    std::lock_guard guard(stationLock);
    std::erase_if(requests, [&](const std::shared_ptr<Request>& r) { return !r->waited && r->thread == thread; });
}

TThread::TThread(bool createSuspended) : createSuspended_(createSuspended) {}

TThread::~TThread() {
    RemoveQueuedEvents(this);
    if (started_ && !Finished() && std::this_thread::get_id() != thread_.get_id()) {
        Terminate();
        waitServingSynchronizeOnly();
    }
    if (thread_.joinable()) {
        if (std::this_thread::get_id() == thread_.get_id()) thread_.detach();
        else thread_.join();
    }
}

void TThread::waitServingSynchronizeOnly() noexcept {
    // A destructor may not raise: serve only the requests whose caller waits (their exceptions go
    // back to that caller); queued ones stay for the message loop.
    const bool onMain = CurrentThreadIsMain();
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::unique_lock lock(stationLock);
            const auto waitedRequest = [] {
                return std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r->waited; });
            };
            stationChanged.wait(lock, [&] { return finished_ || (onMain && waitedRequest() != requests.end()); });
            if (finished_) return;
            const auto it = waitedRequest();
            request = *it;
            requests.erase(it);
        }
        try {
            request->method();
        } catch (...) {
            request->error = std::current_exception();
        }
        {
            std::lock_guard guard(stationLock);
            request->done = true;
        }
        stationChanged.notify_all();
    }
}

void TThread::AfterConstruction() {
    if (!createSuspended_) Start();
}

void TThread::BeforeDestruction() {
    if (started_ && !Finished() && std::this_thread::get_id() != thread_.get_id()) {
        Terminate();
        WaitFor();
    }
}

void TThread::Start() {
    if (started_) throw EThread("Cannot call Start on a running or suspended thread");
    started_ = true;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        started_ = false;
        throw EThread(String("Thread creation error: ") + error.what());
    }
    threadId_ = static_cast<TThreadID>(thread_.native_handle());
    // The thread waits for this before touching the object: with FreeOnTerminate it may delete
    // the object as soon as it ends, so Start must not use it afterwards.
    {
        std::lock_guard guard(stationLock);
        launched_ = true;
        stationChanged.notify_all();
    }
}

void TThread::run() {
    {
        std::unique_lock lock(stationLock);
        stationChanged.wait(lock, [this] { return launched_; });
    }
    try {
        Execute();
    } catch (...) {
        fatalException_ = std::current_exception();
    }
    try {
        DoTerminate();
    } catch (...) {
        if (!fatalException_) fatalException_ = std::current_exception();
    }
    const bool freeSelf = freeOnTerminate_;
    {
        std::lock_guard guard(stationLock);
        finished_ = true;
    }
    stationChanged.notify_all();
    if (freeSelf) delete this;
}

void TThread::DoTerminate() {
    if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

void TThread::Terminate() { terminated_ = true; }

bool TThread::Finished() const {
    std::lock_guard guard(stationLock);
    return finished_;
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard guard(stationLock);
    return finished_ ? fatalException_ : nullptr;
}

void TThread::SetPriority(TThreadPriority priority) {
    // Kept for the program to read back; Linux lowers or raises a thread's priority only with
    // privileges the program does not have.
    priority_ = priority;
}

int TThread::WaitFor() {
    if (std::this_thread::get_id() == thread_.get_id()) throw EThread("Thread cannot wait for itself");
    if (!started_) throw EThread("Cannot wait for a thread that was not started");
    if (CurrentThreadIsMain()) {
        // Serve the requests for the main thread meanwhile (a worker blocked in Synchronize could
        // not end otherwise), in their order, and nothing else: no messages, no timers.
        for (;;) {
            {
                std::unique_lock lock(stationLock);
                stationChanged.wait(lock, [this] { return finished_ || !requests.empty(); });
                if (finished_) break;
            }
            CheckSynchronize(0);
        }
    } else {
        std::unique_lock lock(stationLock);
        stationChanged.wait(lock, [this] { return finished_; });
    }
    if (thread_.joinable()) thread_.join();
    return returnValue_;
}
