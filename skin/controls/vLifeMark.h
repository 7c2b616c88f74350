#pragma once
// Lets a message handler that runs other messages (Application->ProcessMessages) learn whether
// its control survived them: the control keeps a mark among its members, the handler takes a
// watch before it pumps and asks the watch afterwards, without touching the control.
//
// Threads: the user-interface thread.

#include <memory>

class TvLifeMark {
public:
    class Watch {
    public:
        bool Alive() const { return *alive_; }

    private:
        friend class TvLifeMark;
        explicit Watch(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}
        std::shared_ptr<const bool> alive_;
    };

    TvLifeMark() = default;
    TvLifeMark(const TvLifeMark&) = delete;
    TvLifeMark& operator=(const TvLifeMark&) = delete;
    ~TvLifeMark() { *alive_ = false; }

    Watch Take() const { return Watch(alive_); }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
