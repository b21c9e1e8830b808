/*
 * Maps strings to caller-supplied pointers. A key is hashed to a bucket and its chain is searched
 * by string comparison. The first entry of a chain sits in the bucket array itself and later ones
 * are heap nodes, so adding, removing and freeing treat the head apart from the rest. A head with
 * a null key means an empty bucket, and removal keeps this true by moving the next entry up into
 * the head.
 */
#include "General/stdHashTable.h"

#include <cstdlib>
#include <cstring>

#include "General/stdPlatform.h"

namespace {

// Must stay in ascending order, since the first prime above the requested size is taken.
constexpr int kPrimes[32] = {23,   53,   79,   101,  151,  211,  251,  307,  353,  401, 457,
                             503,  557,  601,  653,  701,  751,  809,  853,  907,  953, 1009,
                             1103, 1201, 1301, 1409, 1511, 1601, 1709, 1801, 1901, 1999};

bool isPrime(int n) {
    if (n < 2) return false;
    // Squared in 64 bits, because d * d could overflow an int for n near its maximum.
    for (int d = 2; (int64_t)d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

// The result may be an inline head or a heap node; whoever frees it must tell them apart.
tLinkNode* findNode(tHashTable* table, const char* key) {
    tLinkNode* node = &table->buckets[table->hashFunc(key, table->numBuckets)];
    for (; node && node->key; node = node->next)
        if (strcmp(node->key, key) == 0) return node;
    return nullptr;
}

} // namespace

int stdHashTable_GetBucketCount(int size) {
    // Strictly greater: 23 gives 53, and zero or a negative size gives 23.
    for (int p : kPrimes)
        if (p > size) return p;
    // Sizes past the list search upwards, so 2000 gives 2003, while 1999 is returned as it is.
    int n = size;
    while (n > 1999 && !isPrime(n)) ++n;
    return n;
}

// h = h * 65599 + byte over the key's bytes taken as signed; the arithmetic
// wraps in 32 bits, so it is done unsigned and read back as signed.
int stdHashTable_Hash(const char* key, int numBuckets) {
    uint32_t h = 0;
    // For "ab" this gives 97, then 97 * 65599 + 98 = 6363201, which falls in bucket 1097 of 1103.
    for (const char* p = key; *p; ++p) h = h * 65599u + (uint32_t)(int32_t)(signed char)*p;
    int32_t r = (int32_t)h % numBuckets;
    // The sign is dropped after the remainder, when the value is smaller than numBuckets; negating
    // the full hash could overflow.
    return r < 0 ? -r : r;
}

tHashTable* stdHashTable_New(int size) {
    tHostServices* hs = stdPlatform_pHS;
    auto* table = static_cast<tHashTable*>(hs->memAlloc(sizeof(tHashTable)));
    if (!table) return nullptr;
    memset(table, 0, sizeof *table);
    table->numBuckets = stdHashTable_GetBucketCount(size);
    table->buckets = static_cast<tLinkNode*>(hs->memAlloc(sizeof(tLinkNode) * table->numBuckets));
    if (!table->buckets) {
        hs->memFree(table);
        return nullptr;
    }
    // Zeroing is what marks each bucket as empty.
    memset(table->buckets, 0, sizeof(tLinkNode) * table->numBuckets);
    // Must not change once entries exist, or they would be sought in the wrong buckets.
    table->hashFunc = stdHashTable_Hash;
    return table;
}

tLinkNode* stdHashTable_GetLastNode(tLinkNode* node) {
    return stdLinkList_GetLast(node);
}

// Frees the nodes behind the given head but not the head, which belongs to the bucket array and
// keeps its key and value. The node must not be null.
tLinkNode* stdHashTable_FreeChain(tLinkNode* node) {
    tLinkNode* p = node->next;
    while (p) {
        tLinkNode* next = p->next;
        stdPlatform_pHS->memFree(p);
        p = next;
    }
    node->next = nullptr;
    return nullptr;
}

void stdHashTable_Free(tHashTable* table) {
    if (!table) return;
    // The chains go first, as they can only be reached through the array.
    for (int i = 0; i < table->numBuckets; ++i) stdHashTable_FreeChain(&table->buckets[i]);
    stdPlatform_pHS->memFree(table->buckets);
    stdPlatform_pHS->memFree(table);
}

// Gives 0 when the key already has a non-null value, which is left alone, or when no node can be
// allocated.
int stdHashTable_Add(tHashTable* table, const char* key, void* value) {
    tLinkNode* found = findNode(table, key);
    if (found && found->value) return 0;
    tLinkNode* head = &table->buckets[table->hashFunc(key, table->numBuckets)];
    tLinkNode* last = stdLinkList_GetLast(head);
    // A chain of one entry also has last == head; the null key tells an empty bucket from it. The
    // first entry thus needs no allocation.
    if (last == head && !head->key) {
        memset(head, 0, sizeof *head);
        head->key = key;
        head->value = value;
        return 1;
    }
    auto* node = static_cast<tLinkNode*>(stdPlatform_pHS->memAlloc(sizeof(tLinkNode)));
    if (!node) return 0;
    memset(node, 0, sizeof *node);
    node->key = key;
    node->value = value;
    stdLinkList_InsertAfter(last, node);
    return 1;
}

void* stdHashTable_Find(tHashTable* table, const char* key) {
    if (!table) return nullptr;
    tLinkNode* node = findNode(table, key);
    // A stored null value looks the same as a missing key.
    return node ? node->value : nullptr;
}

int stdHashTable_Remove(tHashTable* table, const char* key) {
    tLinkNode* node = findNode(table, key);
    if (!node) return 0;
    tLinkNode* head = &table->buckets[table->hashFunc(key, table->numBuckets)];
    if (node != head) {
        stdLinkList_Unlink(node);
        stdPlatform_pHS->memFree(node);
        return 1;
    }
    // The head cannot be freed by itself. Removing A from the chain A, B, C copies B into the head
    // and points C back at it, since B's old node goes away.
    tLinkNode* follower = head->next;
    if (follower) {
        // The inline head takes over the second entry; its node is freed.
        head->next = follower->next;
        head->key = follower->key;
        head->value = follower->value;
        head->prev = nullptr;
        if (follower->next) follower->next->prev = head;
        stdPlatform_pHS->memFree(follower);
    } else {
        memset(head, 0, sizeof *head);
    }
    return 1;
}

// With 23 buckets and two chains of 1 and 3 entries, the maximum is 3, the filled share 8.70%, the
// average over filled buckets 2.00 and the average over all buckets 0.17.
void stdHashTable_PrintStats(tHashTable* table) {
    tPrintFunc print = stdPlatform_pHS->printDebug;
    if (!print) return;
    int maxLookups = 0, filled = 0, total = 0;
    for (int i = 0; i < table->numBuckets; ++i) {
        if (!table->buckets[i].key) continue;
        int len = stdLinkList_GetCount(&table->buckets[i]);
        ++filled;
        total += len;
        if (len > maxLookups) maxLookups = len;
    }
    print("\nHASHTABLE Diagnostics\n");
    print("---------------------\n");
    print(" Maximum Lookups = %d\n", maxLookups);
    print(" Filled Indices = %d/%d (%2.2f%%)\n", filled, table->numBuckets,
          (double)filled * 100.0 / table->numBuckets);
    print(" Average Lookup = %2.2f\n", filled ? (double)total / filled : 0.0);
    print(" Weighted Lookup = %2.2f\n", (double)total / table->numBuckets);
    print("---------------------\n");
}

void stdHashTable_Dump(tHashTable* table) {
    tPrintFunc print = stdPlatform_pHS->printDebug;
    if (!print) return;
    print("\nHASHTABLE\n---------\n");
    for (int i = 0; i < table->numBuckets; ++i) {
        print("Index: %d\t", i);
        print("Strings:");
        // The key test keeps an empty bucket's head from being printed.
        for (tLinkNode* n = &table->buckets[i]; n && n->key; n = n->next) print(" '%s'", n->key);
        print("\n");
    }
}
