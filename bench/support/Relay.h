#pragma once
// A minimal UDP relay on loopback, set against the station in the benches.

#include "bench/support/StationProgram.h"

#include <poll.h>
#include <pthread.h>
#include <time.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace benchsupport {

// The minimal relay, the floor of a forwarder's cost: one thread sends every datagram it receives
// on to each destination.
class Relay {
public:
    // Processor seconds the relay's thread has used.
    double cpuSeconds() const {
        timespec used{};
        ::clock_gettime(cpuClock_.load(), &used);
        return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
    }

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
        clockid_t clock{};
        ::pthread_getcpuclockid(::pthread_self(), &clock);
        cpuClock_ = clock;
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

} // namespace benchsupport
