#pragma once
// The uploads of the export files, on a thread of their own: the export keeps its schedule
// whatever the server does (slow, failing, or taking its time to confirm). One upload at a time;
// an export handed over while one goes waits for its end, and a newer export takes its place.
//
// Thread safety: Hand from any thread; the upload runs on the queue's thread.

#include "platform/rtl/Classes.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

class TUploadQueue {
public:
    // `upload` sends one export file, by its name; `stop` ends the wait for the next one (and is
    // the one that ends an upload under way, given to the upload's client by its owner).
    TUploadQueue(std::stop_token stop, std::function<void(const String&)> upload);
    // Waits for the upload under way, which a stop of the token ends at once.
    ~TUploadQueue();
    TUploadQueue(const TUploadQueue&) = delete;
    TUploadQueue& operator=(const TUploadQueue&) = delete;

    // Hands over the export file `name`; returns false when an upload was still under way, so that
    // this one waits for its end.
    bool Hand(const String& name);

private:
    void run();

    std::stop_token stop_;
    std::function<void(const String&)> upload_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<String> next_;
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;
};
