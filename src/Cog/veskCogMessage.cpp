// Message delivery: to one cog, to every cog, to the cogs of a thing and to
// the cogs linked to a sector or a surface; the player-action veto; and
// messages that arrive from another machine. Delivery is synchronous: the
// handler, and all it sends, has run when the sending call returns.
#include <cmath>
#include <initializer_list>

#include "Cog/veskCog.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"

// Carries messages to handlers and gathers their answers. The sending calls all end in deliver,
// which checks whether the cog may run the message here, fills in its context fields and starts
// the handler. The calls for things, sectors and surfaces pick receivers from the cogs attached to
// the object and from veskCog_links, testing each link's mask against the source's type, and
// combine the answers with fold. Because handlers run inside these loops, the loops over links
// take their count beforehand. Messages from other machines are filtered first and then take the
// same path.
tCog* veskCog_pMasterCog = nullptr;
tCog* veskCog_pActionCog = nullptr;
// Bit n turns on the veto check for action n.
uint32_t veskCog_actionMask = 0xFFFFFFFFu;
uint32_t veskCog_numStarted = 0;

namespace {

// The ids that delivery treats specially. Level open and close send 16 and 22 as bare numbers, so
// those two must stay in step with this list.
enum {
    kMsgStartup = 3,
    kMsgTimer = 4,
    kMsgDamaged = 10,
    kMsgPulse = 13,
    kMsgLoading = 16,
    kMsgShutdown = 22,
    kMsgTrigger = 40,
    kMsgPlayerAction = 44,
    kLastRemoteMessage = 46, // the game layer's "exitbubble"
};

// With two handlers for one message the first wins. A cog without a script has none, so -1.
int firstHandler(const tCog* cog, int message) {
    const tCogScript* s = cog->script;
    for (int32_t i = 0; s && i < s->numHandlers && i < COG_MAX_HANDLERS; ++i)
        if (s->handlers[i].message == message) return i;
    return -1;
}

// On a client of a network game a cog that does not run on every machine
// leaves its handlers to the host's copy.
bool runsOnHost(const tCog* cog, int message) {
    // Startup and shutdown are exempt, so each machine runs them on its own copy of the cog.
    const tPlayerValues& p = *veskServices_Players();
    return p.multiplayer && !p.isHost && !(cog->flags & COGFLAG_ALL_MACHINES) &&
           message != kMsgStartup && message != kMsgShutdown;
}

// The order of the checks decides both the trace text and the answer: disabled, no handler,
// paused, then left to the host. The first three answer VESK_NO_ANSWER. `ex` marks a message whose
// answer counts, and `here` skips the hand-over to the host.
float deliver(tCog* cog, int message, int senderType, int sender, int sourceType, int source,
              int linkId, const float p[4], bool ex, bool here = false) {
    if (!cog) return VESK_NO_ANSWER;
    const char* kind = ex ? "MessageEx" : "Message";
    const bool trace = cog->flags & COGFLAG_TRACE;
    if (trace && ex)
        veskCog_Print("Cog %s: MessageEx %d delivered, senderType=%d, senderIndex=%d, "
                      "sourceType=%d, sourceIndex=%d, linkId=%d, param0=%g, param1=%g, "
                      "param2=%g, param3=%g.\n",
                      cog->name, message, senderType, sender, sourceType, source, linkId,
                      (double)p[0], (double)p[1], (double)p[2], (double)p[3]);
    else if (trace)
        veskCog_Print("Cog %s: Message %d delivered, senderType=%d, senderIndex=%d, "
                      "sourceType=%d, sourceIndex=%d, linkId=%d.\n",
                      cog->name, message, senderType, sender, sourceType, source, linkId);
    if (cog->flags & COGFLAG_DISABLED) {
        if (trace) veskCog_Print("Cog %s: Disabled, %s ignored.\n", cog->name, kind);
        return VESK_NO_ANSWER;
    }
    const int handler = firstHandler(cog, message);
    if (handler < 0) {
        if (trace)
            veskCog_Print("--Cog %s: %s %d received but ignored.  No handler.\n", cog->name, kind,
                          message);
        return VESK_NO_ANSWER;
    }
    if (cog->flags & COGFLAG_PAUSED) {
        if (trace)
            veskCog_Print("--Cog %s: %s %d received but COG is paused.\n", cog->name, kind,
                          message);
        return VESK_NO_ANSWER;
    }
    if (!here && runsOnHost(cog, message)) {
        // Pulses and timers are not forwarded, and veskCog_ReceiveMessage refuses them as well.
        if (message != kMsgPulse && message != kMsgTimer)
            veskServices_Tell(veskServices_cur.game.syncSendCogMessage, (int)cog->index, message,
                              senderType, sender, sourceType, source, linkId, p[0], p[1], p[2],
                              p[3], VESK_NET_HOST);
        // The host's answer cannot be waited for. This 0 adds nothing to a sum, but in a "damaged"
        // delivery it becomes the amount on the client.
        return 0.0f;
    }
    // Written only after all the refusals, so a refused message leaves the context of the last
    // accepted one alone.
    cog->linkId = linkId;
    cog->senderType = senderType;
    cog->senderIndex = sender;
    cog->sourceType = sourceType;
    cog->sourceIndex = source;
    for (int i = 0; i < 4; ++i) cog->params[i] = p[i];
    // Cleared first, so a handler that sets no answer does not hand back one from an earlier
    // message. Plain messages leave the old value in place.
    if (ex) cog->returnValue = VESK_NO_ANSWER;
    if (trace)
        veskCog_Print("--Cog %s: %s %d received and accepted for execution.\n", cog->name, kind,
                      message);
    // A handler whose label the code never placed has position -1 and is not counted.
    if (cog->script->handlers[handler].codePos >= 0) ++veskCog_numStarted;
    veskCogVM_StartMessage(cog, handler);
    return cog->returnValue;
}

// Folds one receiver's answer into the result: "damaged" answers replace
// the amount the next receiver gets, any other is summed.
void fold(int message, float answer, float* result, float p[4]) {
    // A receiver without an answer changes neither the result nor the amount passed on.
    if (answer == VESK_NO_ANSWER) return;
    // With damage 20 and a first answer of 15, p[0] becomes 15 and the next receiver is asked
    // about 15. For other messages, answers of 2 and 3 give 5.
    if (message == kMsgDamaged) {
        *result = answer;
        p[0] = answer;
    } else {
        *result += answer;
    }
}

// What a message tells about its source, with the bit that a link's mask must contain.
struct Source {
    int type, index;
    uint32_t maskBit;
};
// No source maps to bit 0 and a thing of type n to bit n, so a source of type 10 needs 0x400 in
// the mask. A type outside 0 to 31 gets no bit and matches no link.
Source sourceOf(const tThing* source) {
    if (!source) return {COGTYPE_NONE, -1, 1u};
    const uint32_t type = (uint32_t)source->type;
    return {COGTYPE_THING, (int)source->index, type < 32 ? 1u << type : 0u};
}

// The links of a sector or a surface: no class cogs, no signatures.
template <typename Link, typename Object>
float toLinks(const Link* links, int32_t count, Object* Link::*field, Object* object,
              int senderType, tThing* source, int message, float p0, float p1, float p2, float p3) {
    float p[4] = {p0, p1, p2, p3};
    const Source src = sourceOf(source);
    float result = 0.0f;
    bool matched = false;
    // The count was passed by value, so links that handlers add during the loop wait for the next
    // message.
    for (int32_t i = 0; i < count; ++i) {
        const Link& l = links[i];
        if (l.*field != object || !(l.mask & src.maskBit)) continue;
        matched = true;
        fold(message,
             veskCog_SendMessageEx(l.cog, message, senderType, (int)object->index, src.type,
                                   src.index, l.linkId, p[0], p[1], p[2], p[3]),
             &result, p);
    }
    // Once a link matched, the amount comes back, unchanged if no cog answered. With no match it
    // is 0, unlike for things, where the amount itself comes back.
    if (message == kMsgDamaged) return matched ? p[0] : 0.0f;
    return result;
}

} // namespace

void veskCog_SendMessage(tCog* cog, int message, int senderType, int sender, int sourceType,
                         int source, int linkId) {
    const float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    deliver(cog, message, senderType, sender, sourceType, source, linkId, p, false);
}

// Returns the handler's answer, or VESK_NO_ANSWER when the cog refused the message or its handler
// gave none.
float veskCog_SendMessageEx(tCog* cog, int message, int senderType, int sender, int sourceType,
                            int source, int linkId, float p0, float p1, float p2, float p3) {
    const float p[4] = {p0, p1, p2, p3};
    return deliver(cog, message, senderType, sender, sourceType, source, linkId, p, true);
}

void veskCog_BroadcastMessage(int message, int senderType, int sender, int sourceType, int source) {
    veskCog_BroadcastMessageEx(message, senderType, sender, sourceType, source, 0, 0, 0, 0);
}

void veskCog_BroadcastMessageEx(int message, int senderType, int sender, int sourceType, int source,
                                float p0, float p1, float p2, float p3) {
    // The static world's cogs come first. The answers are dropped and the link id is 0, since no
    // link led here.
    for (const tWorld* w : {veskWorld_pStaticWorld, veskWorld_pCurWorld})
        for (uint32_t i = 0; w && w->cogs && i < w->numCogs; ++i)
            veskCog_SendMessageEx(&w->cogs[i], message, senderType, sender, sourceType, source, 0,
                                  p0, p1, p2, p3);
}

void veskCog_SendMessageToThing(tThing* thing, tThing* source, int message) {
    veskCog_SendMessageToThingEx(thing, source, message, 0, 0, 0, 0);
}

float veskCog_SendMessageToThingEx(tThing* thing, tThing* source, int message, float p0, float p1,
                                   float p2, float p3) {
    float p[4] = {p0, p1, p2, p3};
    // A "damaged" message starts from the full amount, so without any answer the damage stays as
    // it was.
    float result = message == kMsgDamaged ? p0 : 0.0f;
    if (!thing) return result;
    const Source src = sourceOf(source);
    const int self = (int)thing->index;
    // The list copies both pointers before the first handler runs, so a handler that changes them
    // does not alter this delivery. These cogs are asked before the linked ones, without a mask
    // test and with link id 0.
    for (tCog* cog : {thing->classCog, thing->captureCog})
        if (cog)
            fold(message,
                 veskCog_SendMessageEx(cog, message, COGTYPE_THING, self, src.type, src.index, 0,
                                       p[0], p[1], p[2], p[3]),
                 &result, p);
    const tCogLinks& l = veskCog_links;
    const int32_t count = l.numThings;
    for (int32_t i = 0; i < count; ++i) {
        if (l.thingKeys[i] != thing) continue;
        const tCogThingLink& k = l.things[i];
        // The signature differs when the slot has since been given to another thing; the old link
        // must not reach the new one.
        if (k.signature != thing->signature || !(k.mask & src.maskBit)) continue;
        fold(message,
             veskCog_SendMessageEx(k.cog, message, COGTYPE_THING, self, src.type, src.index,
                                   k.linkId, p[0], p[1], p[2], p[3]),
             &result, p);
    }
    return result;
}

void veskCog_SendMessageToSector(tSector* sector, tThing* source, int message) {
    veskCog_SendMessageToSectorEx(sector, source, message, 0, 0, 0, 0);
}

float veskCog_SendMessageToSectorEx(tSector* sector, tThing* source, int message, float p0,
                                    float p1, float p2, float p3) {
    if (!sector) return 0.0f;
    const tCogLinks& l = veskCog_links;
    // The pointer to member tells the shared loop which field of the link names the object.
    return toLinks(l.sectors, l.numSectors, &tCogSectorLink::sector, sector, COGTYPE_SECTOR, source,
                   message, p0, p1, p2, p3);
}

void veskCog_SendMessageToSurface(tSurface* surface, tThing* source, int message) {
    veskCog_SendMessageToSurfaceEx(surface, source, message, 0, 0, 0, 0);
}

float veskCog_SendMessageToSurfaceEx(tSurface* surface, tThing* source, int message, float p0,
                                     float p1, float p2, float p3) {
    if (!surface) return 0.0f;
    const tCogLinks& l = veskCog_links;
    return toLinks(l.surfaces, l.numSurfaces, &tCogSurfaceLink::surface, surface, COGTYPE_SURFACE,
                   source, message, p0, p1, p2, p3);
}

// Answers 1 to allow the action and 0 to forbid it. Without an action cog, or with the action's
// bit clear, it is allowed.
int veskCog_CheckPlayerAction(int action, int a, float b) {
    // The action is reduced to 0 to 31 to pick its bit, so action 33 shares bit 1 with action 1.
    if (!veskCog_pActionCog || !(veskCog_actionMask & (1u << ((uint32_t)action & 31u)))) return 1;
    // The check answers for this machine's own player: its answer cannot
    // come back from the host, so the action script runs here even on a
    // client.
    const float p[4] = {(float)action, (float)a, b, 0.0f};
    const float answer = deliver(veskCog_pActionCog, kMsgPlayerAction, COGTYPE_NONE, 0,
                                 COGTYPE_NONE, 0, 0, p, true, true);
    // Only an answer of exactly 0 forbids the action.
    return answer == 0.0f ? 0 : 1;
}

int veskCog_ReceiveMessage(int32_t cogIndex, int message, int senderType, int sender,
                           int sourceType, int source, int linkId, const float params[4]) {
    if (!params || message < 0 || message > kLastRemoteMessage) return 0;
    // These no machine forwards; a "loading" from a peer would run the
    // level's set-up again at every join.
    if (message == kMsgStartup || message == kMsgTimer || message == kMsgPulse ||
        message == kMsgShutdown || message == kMsgLoading)
        return 0;
    // Index -1 stands for all cogs and is accepted for "trigger" alone.
    if (cogIndex == -1) {
        if (message != kMsgTrigger) return 0;
        veskCog_BroadcastMessageEx(message, senderType, sender, sourceType, source, params[0],
                                   params[1], params[2], params[3]);
        return 1;
    }
    tCog* cog = veskCog_GetCog(cogIndex);
    if (!cog) return 0;
    // A thing named as sender must exist here and carry the cog flag, or the message is refused.
    // Other sender types are passed on as they came.
    if (senderType == COGTYPE_THING) {
        const tThing* t = veskThing_GetByIndex(sender);
        if (!t || !(t->flags & THINGF_CLASS_COG)) return 0;
    }
    // Goes through the ordinary delivery, so a disabled or paused cog still ignores it. The answer
    // 1 means the message was handed on, not that a handler ran.
    veskCog_SendMessageEx(cog, message, senderType, sender, sourceType, source, linkId, params[0],
                          params[1], params[2], params[3]);
    return 1;
}
