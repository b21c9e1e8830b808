// A count of the datagrams a test's own stdComm endpoints send, by the port
// each goes to, and of those each endpoint reads, by its own port. A loopback
// datagram that was sent arrives, though on a busy machine not always by the
// time the send returns: with the count a test reads an endpoint until all
// that was sent to it has come, and then knows that nothing else is on its
// way. No wait here ends on a time; each ends on the count, and its bound of
// steps is only for a datagram that truly never comes (a failure).
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>

#include <cstdint>
#include <map>

#include "Platform/stdComm.h"

namespace commledger {

class Ledger {
public:
    // Counts what the state in use sends and reads from now on (call it
    // before the state's first datagram); `tap`, when given, still sees
    // every datagram. Called again it only changes the tap.
    void watch(tCommTapFunc tap = nullptr, void* user = nullptr) {
        Forward& f = forwards_[stdComm_pState];
        f = Forward{this, tap, user};
        stdComm_SetTap(onDatagram, &f);
    }

    // A datagram sent to `port` by a socket that is no watched endpoint.
    void sentTo(int port) { ++sent_[port]; }

    // Datagrams sent to the state in use that it has not read yet.
    uint32_t unread() {
        const int port = stdComm_GetLocalPort();
        return sent_[port] > read_[port] ? sent_[port] - read_[port] : 0;
    }

    // Waits until a datagram sent to the state in use and not read yet is
    // on its socket; false when none is owed or it never comes.
    bool awaitQueued() {
        if (!unread()) return false;
        const int fd = socketOf(stdComm_GetLocalPort());
        if (fd < 0) return false;
        pollfd p{fd, POLLIN, 0};
        for (int i = 0; i < kSteps; ++i)
            if (poll(&p, 1, kStepMs) == 1) return true;
        ADD_FAILURE() << "a datagram sent to port " << stdComm_GetLocalPort() << " never came";
        return false;
    }

    // Waits until a datagram, whoever sent it (another process, whose sends
    // no ledger here counts), is on the socket of the state in use; false
    // when none comes within the ledger's bound.
    bool awaitArrival() {
        const int fd = socketOf(stdComm_GetLocalPort());
        if (fd < 0) return false;
        pollfd p{fd, POLLIN, 0};
        for (int i = 0; i < kSteps; ++i)
            if (poll(&p, 1, kStepMs) == 1) return true;
        return false;
    }

    // The memory the datagrams waiting on the socket of the state in use
    // take; it grows with each one that arrives while nothing reads.
    uint32_t queueMemory() {
        const int fd = socketOf(stdComm_GetLocalPort());
        uint32_t info[SK_MEMINFO_VARS] = {};
        socklen_t len = sizeof info;
        if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_MEMINFO, info, &len) != 0) return 0;
        return info[SK_MEMINFO_RMEM_ALLOC];
    }

    // Waits until one more datagram than at `before` (a queueMemory) waits
    // on the socket of the state in use.
    bool awaitQueueGrowth(uint32_t before) {
        for (int i = 0; i < 1000000; ++i) {
            if (queueMemory() > before) return true;
            sched_yield();
        }
        ADD_FAILURE() << "a datagram sent to port " << stdComm_GetLocalPort() << " never came";
        return false;
    }

    // Runs `read` (one receive of the state in use, true while it gave
    // something) until every datagram sent to the state has been read and a
    // receive gives nothing.
    template <class Read> void drain(Read read) {
        for (int steps = 0; steps < 1000000; ++steps) {
            if (read()) continue;
            if (!unread() || !awaitQueued()) return;
        }
        ADD_FAILURE() << "the receive never ran dry";
    }

private:
    static constexpr int kSteps = 100;  // 100 waits of
    static constexpr int kStepMs = 100; // 100 ms: ten seconds for one datagram

    struct Forward {
        Ledger* ledger;
        tCommTapFunc tap;
        void* user;
    };

    // The tap runs inside an operation of the state in use, the one that
    // sends or reads.
    static void onDatagram(void* user, int outgoing, uint32_t ipv4, uint16_t port,
                           const uint8_t* data, size_t size) {
        auto* f = static_cast<Forward*>(user);
        if (outgoing)
            ++f->ledger->sent_[port];
        else
            ++f->ledger->read_[stdComm_GetLocalPort()];
        if (f->tap) f->tap(f->user, outgoing, ipv4, port, data, size);
    }

    // Whether `fd` is a UDP socket bound to `port`.
    static bool isSocketOf(int fd, int port) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        int type = 0;
        socklen_t typeLen = sizeof type;
        return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
               a.sin_family == AF_INET && ntohs(a.sin_port) == port &&
               getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) == 0 && type == SOCK_DGRAM;
    }

    // The UDP socket of this process bound to `port`.
    int socketOf(int port) {
        auto known = fds_.find(port);
        if (known != fds_.end() && isSocketOf(known->second, port)) return known->second;
        for (int fd = 3; fd < 4096; ++fd)
            if (isSocketOf(fd, port)) return fds_[port] = fd;
        ADD_FAILURE() << "no socket on port " << port;
        return -1;
    }

    std::map<const tCommState*, Forward> forwards_;
    std::map<int, uint32_t> sent_, read_;
    std::map<int, int> fds_; // socket by port
};

} // namespace commledger
