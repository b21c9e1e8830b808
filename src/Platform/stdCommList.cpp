// Listing the sessions on the LAN and at given addresses.
#include "Platform/stdCommPrivate.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace stdcomm {

// ---------------------------------------------------------------------------
// Session listing

void collectAnswer(tCommState* st, const sockaddr_in& src, const tCommMessage& m) {
    tCommEndpoint* ep = st->pEndpoint;
    int n = -1;
    // The 16-byte instance identifies a session, so a repeated answer refreshes its existing slot
    // instead of listing the session twice.
    for (int i = 0; i < st->numSessions; ++i)
        if (!memcmp(st->aSessions[i].instance, m.desc.instance, 16)) n = i;
    if (n < 0) {
        // A full table turns away only sessions not yet listed; known ones are still updated.
        if (st->numSessions >= STDCOMM_MAX_SESSIONS) return;
        n = st->numSessions++;
        memset(&st->aSessions[n], 0, sizeof st->aSessions[n]);
    }
    // sessionMissed and sessionAddr are indexed by the same n as aSessions, so the three must stay
    // in step.
    ep->sessionMissed[n] = 0;
    tCommSessionDesc d;
    fromWire(&m.desc, &d);
    stdComm_SessionFromDesc(&d, &st->aSessions[n]);
    ep->sessionAddr[n] = src;
}

void sendQueries(tCommEndpoint* ep) {
    tCommMessage q{};
    q.kind = STDCOMMPROTO_QUERY;
    memcpy(q.appId, ep->appId, 16);
    q.queryNonce = ep->queryNonce;
    // Encoded once for all targets: sendRaw sends the first n bytes of outBuf, so nothing may
    // overwrite that buffer before the last send. The tag stays 0, as the encoder requires for a
    // query.
    size_t n = stdCommProto_Encode(&q, ep->outBuf, sizeof ep->outBuf);
    for (int i = 0; i < ep->numTargets; ++i) {
        sockaddr_in to = ep->targets[i].addr;
        if (!to.sin_port) to.sin_port = htons(ep->port);
        sendRaw(ep, to, n);
    }
    if (!ep->lanSearch) return;
    int on = 1;
    // Without this option the kernel refuses sends to a broadcast address.
    setsockopt(ep->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ifaddrs* list = nullptr;
    bool any = false;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            if (!(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr) continue;
            sockaddr_in to;
            memcpy(&to, i->ifa_broadaddr, sizeof to);
            to.sin_port = htons(ep->port);
            any |= sendRaw(ep, to, n);
        }
        freeifaddrs(list);
    }
    // Falls back to the limited broadcast address when no interface's own broadcast address took
    // the query.
    if (!any) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(ep->port);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        sendRaw(ep, to, n);
    }
}

} // namespace stdcomm
