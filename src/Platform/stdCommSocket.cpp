// The network sessions' socket: one non-blocking UDP socket per endpoint.
#include "Platform/stdCommPrivate.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace stdcomm {

// ---------------------------------------------------------------------------
// Sockets

int openSocket(uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Bursts of 2 KB datagrams overflow the default queue quickly.
    int bufSize = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufSize, sizeof bufSize);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufSize, sizeof bufSize);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void closeSocket(tCommEndpoint* ep) {
    if (ep->fd >= 0) close(ep->fd);
    ep->fd = -1;
}

static void tapDatagram(tCommEndpoint* ep, int outgoing, const sockaddr_in& peer,
                        const uint8_t* data, size_t size) {
    if (ep->tap)
        ep->tap(ep->tapUser, outgoing, ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port), data,
                size);
}

static bool sendOne(tCommEndpoint* ep, const sockaddr_in& to, const uint8_t* data, size_t size) {
    for (;;) {
        ssize_t n = sendto(ep->fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                           sizeof to);
        if (n == (ssize_t)size) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// The bad link of the test hook: a number 0..99 from its own seeded
// generator.
static int lossyRoll(tCommEndpoint* ep) {
    ep->lossy.rng = ep->lossy.rng * 1103515245u + 12345u;
    return (int)((ep->lossy.rng >> 16) % 100);
}

// Sends the datagram as the bad link would: maybe not at all, maybe twice,
// maybe held back until the next one has gone. Always reported sent.
static bool sendLossy(tCommEndpoint* ep, const sockaddr_in& to, size_t size) {
    auto& l = ep->lossy;
    const int roll = lossyRoll(ep);
    if (roll < l.dropPercent) return true;
    if (!l.heldSize && lossyRoll(ep) < l.reorderPercent) {
        memcpy(l.held, ep->outBuf, size);
        l.heldSize = size;
        l.heldTo = to;
        return true;
    }
    sendOne(ep, to, ep->outBuf, size);
    if (roll < l.dropPercent + l.dupPercent) sendOne(ep, to, ep->outBuf, size);
    if (l.heldSize) {
        sendOne(ep, l.heldTo, l.held, l.heldSize);
        l.heldSize = 0;
    }
    return true;
}

bool sendRaw(tCommEndpoint* ep, const sockaddr_in& to, size_t size) {
    if (ep->fd < 0 || size == 0) return false;
    tapDatagram(ep, 1, to, ep->outBuf, size);
    const bool sent = ep->lossy.on ? sendLossy(ep, to, size) : sendOne(ep, to, ep->outBuf, size);
    if (sent) ep->stats.sent++;
    return sent;
}

bool sendMsg(tCommEndpoint* ep, const sockaddr_in& to, const tCommMessage& m) {
    size_t n = stdCommProto_Encode(&m, ep->outBuf, sizeof ep->outBuf);
    return n && sendRaw(ep, to, n);
}

// Reads one datagram into inBuf; its real size (which may exceed the
// buffer: MSG_TRUNC), or a ReadResult.
ssize_t readDatagram(tCommEndpoint* ep, sockaddr_in* src) {
    if (ep->fd < 0) return READ_ERROR;
    for (;;) {
        socklen_t len = sizeof *src;
        ssize_t n = recvfrom(ep->fd, ep->inBuf, sizeof ep->inBuf, MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(src), &len);
        if (n >= 0) {
            if (len < sizeof *src || src->sin_family != AF_INET) return READ_SKIP;
            tapDatagram(ep, 0, *src, ep->inBuf,
                        n < (ssize_t)sizeof ep->inBuf ? (size_t)n : sizeof ep->inBuf);
            return n;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return READ_NONE;
        // An ICMP report about an earlier send: not this socket's failure.
        if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH ||
            errno == EHOSTDOWN)
            return READ_SKIP;
        return READ_ERROR;
    }
}

} // namespace stdcomm
