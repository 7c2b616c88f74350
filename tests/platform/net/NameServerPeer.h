#pragma once
// A name server on 127.0.0.1 for the tests of name look-ups, speaking the DNS protocol over UDP
// (RFC 1035): it answers a query for a name it knows with that name's IPv4 address (one A
// record), answers "no such name" for the others, or, when told to swallow, answers nothing at
// all, as a dead name server does. It counts the queries it received, by name.

#include "LoopbackPeer.h"

#include <poll.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace nettest {

class NameServerPeer {
public:
    NameServerPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("name server cannot bind");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~NameServerPeer() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    NameServerPeer(const NameServerPeer&) = delete;
    NameServerPeer& operator=(const NameServerPeer&) = delete;

    // "127.0.0.1:port", as a client names its name server.
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    void add(const std::string& name, const std::string& ip) {
        std::lock_guard lock(mutex_);
        names_[name] = ip;
    }
    void swallow(bool on) { swallow_ = on; }
    int queries(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = queries_.find(name);
        return found == queries_.end() ? 0 : found->second;
    }

private:
    void serve() {
        while (!done_) {
            pollfd polled{fd_, POLLIN, 0};
            if (::poll(&polled, 1, 20) <= 0)
                continue;
            unsigned char query[512];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t size = ::recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (size < 12)
                continue;
            // The question: labels of one length byte each, ended by a zero byte, then type and class.
            std::string name;
            std::size_t at = 12;
            while (at < static_cast<std::size_t>(size) && query[at] != 0) {
                const std::size_t label = query[at++];
                if (!name.empty())
                    name += '.';
                for (std::size_t i = 0; i < label && at < static_cast<std::size_t>(size); ++i)
                    name += static_cast<char>(std::tolower(query[at++]));
            }
            const std::size_t questionEnd = at + 5; // the zero byte, type and class
            if (questionEnd > static_cast<std::size_t>(size))
                continue;
            const bool typeA = query[at + 1] == 0 && query[at + 2] == 1;
            std::string ip;
            {
                std::lock_guard lock(mutex_);
                ++queries_[name];
                const auto found = names_.find(name);
                if (found != names_.end())
                    ip = found->second;
            }
            if (swallow_)
                continue;
            std::string answer(reinterpret_cast<const char*>(query), questionEnd);
            answer[2] = static_cast<char>(0x84 | (query[2] & 0x01)); // a response, authoritative, RD echoed
            answer[3] = static_cast<char>(ip.empty() ? 0x83 : 0x80); // recursion available; no such name
            answer[6] = 0;
            answer[7] = static_cast<char>(!ip.empty() && typeA ? 1 : 0);
            answer[8] = answer[9] = answer[10] = answer[11] = 0;
            if (!ip.empty() && typeA) {
                in_addr address{};
                inet_pton(AF_INET, ip.c_str(), &address);
                // The question's name by pointer, type A, class IN, 60 s, four bytes of address.
                const unsigned char record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
                answer.append(reinterpret_cast<const char*>(record), sizeof record);
                answer.append(reinterpret_cast<const char*>(&address), 4);
            }
            ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> done_{false};
    std::atomic<bool> swallow_{false};
    mutable std::mutex mutex_;
    std::map<std::string, std::string> names_;
    std::map<std::string, int> queries_;
    std::thread thread_;
};

} // namespace nettest
