#pragma once
// The caption of one of the main window's statistics or status labels, kept here until the
// window's labels exist: formatted text (byte totals, bandwidths, ratio, distance, the vessel
// count, the input's mode and status) that the input's thread writes and the user-interface
// thread and the KML builder read.
//
// Threads: caption and setCaption may be called from any thread.

#include "platform/rtl/SysUtils.h"

#include <mutex>

class TLabelCaption {
public:
    TLabelCaption() = default;
    explicit TLabelCaption(const String& caption) : caption_(caption) {}

    TLabelCaption(const TLabelCaption&) = delete;
    TLabelCaption& operator=(const TLabelCaption&) = delete;

    String caption() const {
        std::lock_guard lock(mutex_);
        return caption_;
    }
    void setCaption(const String& caption) {
        std::lock_guard lock(mutex_);
        caption_ = caption;
    }

private:
    mutable std::mutex mutex_;
    String caption_;
};
