/*
 * Runs uploads one after another on a worker thread that sleeps until Hand leaves a name in the
 * single slot next_; mutex_ guards that slot with busy_ and ending_, and is released while upload_
 * runs.
 */
#include "core/uploadqueue.h"

#include <utility>

TUploadQueue::TUploadQueue(std::stop_token stop, std::function<void(const String&)> upload)
    : stop_(std::move(stop)), upload_(std::move(upload)), thread_([this] { run(); }) {}

TUploadQueue::~TUploadQueue() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool TUploadQueue::Hand(const String& name) {
    bool free = false;
    {
        std::lock_guard lock(mutex_);
        free = !busy_ && !next_;
        next_ = name;
    }
    changed_.notify_all();
    return free;
}

void TUploadQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!changed_.wait(lock, stop_, [this] { return ending_ || next_.has_value(); }) || ending_)
            return;
        const String name = std::move(*next_);
        // The slot is emptied before unlocking, so a name handed over during the upload survives.
        next_.reset();
        busy_ = true;
        lock.unlock();
        upload_(name);
        lock.lock();
        busy_ = false;
    }
}
