#pragma once
// A minimal UDP relay on loopback, set against the station in the benches.

#include "bench/support/StationProgram.h"

#include <poll.h>
#include <pthread.h>
#include <time.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport {

// Processor seconds a thread has used, by its processor clock.
inline double threadCpuSeconds(clockid_t clock) {
    timespec used{};
    ::clock_gettime(clock, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// The calling thread's processor clock.
inline clockid_t ownCpuClock() {
    clockid_t clock{};
    ::pthread_getcpuclockid(::pthread_self(), &clock);
    return clock;
}

// The minimal relay, the floor of a forwarder's cost: one thread sends every datagram it receives
// on to each destination.
class Relay {
public:
    // Processor seconds the relay's thread has used.
    double cpuSeconds() const { return threadCpuSeconds(cpuClock_.load()); }

    explicit Relay(const std::vector<std::uint16_t>& destinations) : in_(boundSocket(0, &port_)) {
        out_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        for (std::uint16_t destination : destinations)
            targets_.push_back(loopback(destination));
        thread_ = std::thread([this] { run(); });
        // The thread's clock is known once it runs.
        while (!running_)
            std::this_thread::yield();
    }
    ~Relay() {
        done_ = true;
        thread_.join();
        ::close(in_);
        ::close(out_);
    }
    std::uint16_t port() const { return port_; }

private:
    void run() {
        cpuClock_ = ownCpuClock();
        running_ = true;
        std::array<char, 65536> buffer{};
        while (!done_) {
            pollfd polled{in_, POLLIN, 0};
            if (::poll(&polled, 1, 20) <= 0)
                continue;
            ssize_t size;
            while ((size = ::recv(in_, buffer.data(), buffer.size(), MSG_DONTWAIT)) >= 0) {
                for (const sockaddr_in& target : targets_)
                    ::sendto(out_, buffer.data(), static_cast<std::size_t>(size), 0,
                             reinterpret_cast<const sockaddr*>(&target), sizeof target);
            }
        }
    }

    std::uint16_t port_ = 0;
    int in_;
    int out_ = -1;
    std::vector<sockaddr_in> targets_;
    std::atomic<bool> done_{false};
    std::atomic<clockid_t> cpuClock_{CLOCK_THREAD_CPUTIME_ID};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// The floor of a forwarder that receives on one thread and sends on another: a reader waits for
// each datagram and hands what it read over to a sender that sleeps until there is something to
// send, through a queue under a mutex, as a listener hands datagrams to a window's thread.
class HandingRelay {
public:
    explicit HandingRelay(const std::vector<std::uint16_t>& destinations) : in_(boundSocket(0, &port_)) {
        out_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        for (std::uint16_t destination : destinations)
            targets_.push_back(loopback(destination));
        reader_ = std::thread([this] { read(); });
        sender_ = std::thread([this] { send(); });
        while (started_ < 2)
            std::this_thread::yield();
    }
    ~HandingRelay() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        ::shutdown(in_, SHUT_RDWR);
        reader_.join();
        sender_.join();
        ::close(in_);
        ::close(out_);
    }
    std::uint16_t port() const { return port_; }
    // Processor seconds of both threads.
    double cpuSeconds() const { return threadCpuSeconds(readerClock_.load()) + threadCpuSeconds(senderClock_.load()); }

private:
    void read() {
        readerClock_ = ownCpuClock();
        ++started_;
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t size = ::recv(in_, buffer.data(), buffer.size(), 0);
            if (size <= 0)
                return;
            bool wake = false;
            {
                std::lock_guard lock(mutex_);
                if (done_)
                    return;
                waiting_.emplace_back(buffer.data(), buffer.data() + size);
                wake = !busy_;
            }
            if (wake)
                changed_.notify_one();
        }
    }
    void send() {
        senderClock_ = ownCpuClock();
        ++started_;
        std::deque<std::string> taken;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                busy_ = false;
                changed_.wait(lock, [&] { return done_ || !waiting_.empty(); });
                if (done_)
                    return;
                busy_ = true;
                taken.swap(waiting_);
            }
            for (const std::string& datagram : taken)
                for (const sockaddr_in& target : targets_)
                    ::sendto(out_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                             sizeof target);
            taken.clear();
        }
    }

    std::uint16_t port_ = 0;
    int in_;
    int out_ = -1;
    std::vector<sockaddr_in> targets_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    bool busy_ = false;
    bool done_ = false;
    std::atomic<int> started_{0};
    std::atomic<clockid_t> readerClock_{CLOCK_THREAD_CPUTIME_ID};
    std::atomic<clockid_t> senderClock_{CLOCK_THREAD_CPUTIME_ID};
    std::thread reader_;
    std::thread sender_;
};

} // namespace benchsupport
