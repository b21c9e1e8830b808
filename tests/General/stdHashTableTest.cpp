/*
 * Exercises a string-keyed hash table through its public calls and by looking straight into its
 * bucket array. The tests cover sizing, hashing, adding, finding and removing, the order within a
 * bucket's chain, and the printed diagnostics. A bucket's first entry sits in the array itself and
 * later ones are linked behind it, which makes removing a first entry the delicate case.
 */
#include "General/stdHashTable.h"

#include <string>
#include <vector>

#include "TestHost.h"

namespace {

using stdHashTableTest = HostTest;

// Small sizes come from a sparse list: a request of 23 skips the prime 29 and gets 53. The request
// 1999, itself prime, is kept, while 2000 moves up to 2003.
TEST_F(stdHashTableTest, BucketCountIsFirstPrimeAboveRequest) {
    struct Case {
        int request, buckets;
    } cases[] = {{0, 23},      {22, 23},     {23, 53},     {1000, 1009},
                 {1998, 1999}, {1999, 1999}, {2000, 2003}, {2004, 2011}};
    for (const Case& c : cases) {
        tHashTable* t = stdHashTable_New(c.request);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->numBuckets, c.buckets) << c.request;
        stdHashTable_Free(t);
    }
}

TEST_F(stdHashTableTest, HashTakesBytesAsSigned) {
    // h = -1 for the single byte 0xFF; |(-1) mod 23| is 1 (unsigned would give 2).
    EXPECT_EQ(stdHashTable_Hash("\xff", 23), 1);
    // "ab": 97 * 65599 + 98
    EXPECT_EQ(stdHashTable_Hash("ab", 1009), (97 * 65599 + 98) % 1009);
    EXPECT_EQ(stdHashTable_Hash("", 23), 0);
    // Long keys wrap in 32 bits without going out of range.
    std::string key(300, '\x9c');
    int h = stdHashTable_Hash(key.c_str(), 53);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 53);
}

TEST_F(stdHashTableTest, AddFindRemoveAndDuplicates) {
    tHashTable* t = stdHashTable_New(10);
    int one = 1, two = 2;
    EXPECT_EQ(stdHashTable_Add(t, "Key", &one), 1);
    EXPECT_EQ(stdHashTable_Add(t, "key", &two), 1); // case matters
    EXPECT_EQ(stdHashTable_Add(t, "Key", &two), 0);
    // The refused second add must leave the first value in place.
    EXPECT_EQ(stdHashTable_Find(t, "Key"), &one);
    EXPECT_EQ(stdHashTable_Find(t, "key"), &two);
    EXPECT_EQ(stdHashTable_Find(t, "KEY"), nullptr);
    EXPECT_EQ(stdHashTable_Find(nullptr, "Key"), nullptr);

    EXPECT_EQ(stdHashTable_Remove(t, "Key"), 1);
    EXPECT_EQ(stdHashTable_Remove(t, "Key"), 0);
    EXPECT_EQ(stdHashTable_Find(t, "Key"), nullptr);
    EXPECT_EQ(stdHashTable_Add(t, "Key", &two), 1);
    EXPECT_EQ(stdHashTable_Find(t, "Key"), &two);

    // A key held with a null value does not block a second entry, and lookups
    // keep finding the first one.
    EXPECT_EQ(stdHashTable_Add(t, "nullkey", nullptr), 1);
    EXPECT_EQ(stdHashTable_Add(t, "nullkey", &one), 1);
    // Null here is the stored value of the first entry; a caller cannot tell it from a missing
    // key.
    EXPECT_EQ(stdHashTable_Find(t, "nullkey"), nullptr);
    stdHashTable_Free(t);
}

TEST_F(stdHashTableTest, ChainsKeepOrderAndSurviveHeadRemoval) {
    tHashTable* t = stdHashTable_New(0); // 23 buckets
    // Three keys that land in the same bucket.
    std::vector<std::string> keys;
    int target = stdHashTable_Hash("k0", 23);
    // The search starts at "k0" itself, so keys[0] is "k0" and the other two are the next names
    // that collide with it.
    for (int i = 0; keys.size() < 3; ++i) {
        std::string k = "k" + std::to_string(i);
        if (stdHashTable_Hash(k.c_str(), 23) == target) keys.push_back(k);
    }
    int values[3] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(stdHashTable_Add(t, keys[i].c_str(), &values[i]), 1);
    // This points into the table's own array, so it stays usable after the first entry is removed.
    tLinkNode* head = &t->buckets[target];
    EXPECT_EQ(stdLinkList_GetCount(head), 3);
    EXPECT_EQ(std::string(head->key), keys[0]);
    EXPECT_EQ(std::string(head->next->next->key), keys[2]);

    EXPECT_EQ(stdHashTable_Remove(t, keys[0].c_str()), 1);
    EXPECT_EQ(stdHashTable_Find(t, keys[0].c_str()), nullptr);
    EXPECT_EQ(stdHashTable_Find(t, keys[1].c_str()), &values[1]);
    EXPECT_EQ(stdHashTable_Find(t, keys[2].c_str()), &values[2]);
    EXPECT_EQ(stdLinkList_GetCount(head), 2);
    // The second entry has taken over the array slot, so the node behind it must point back to the
    // slot and not to the entry's former node.
    EXPECT_EQ(head->next->prev, head);

    // Removing from the middle and the end of a chain.
    EXPECT_EQ(stdHashTable_Add(t, keys[0].c_str(), &values[0]), 1);
    // The chain is now keys[1], keys[2], keys[0], so this takes the middle and the next line the
    // end.
    EXPECT_EQ(stdHashTable_Remove(t, keys[2].c_str()), 1);
    EXPECT_EQ(stdHashTable_Remove(t, keys[0].c_str()), 1);
    EXPECT_EQ(stdHashTable_Find(t, keys[1].c_str()), &values[1]);
    EXPECT_EQ(stdLinkList_GetCount(head), 1);
    stdHashTable_Free(t);
}

TEST_F(stdHashTableTest, DiagnosticsPrintThroughDebugSink) {
    tHashTable* t = stdHashTable_New(0);
    stdHashTable_Add(t, "alpha", t);
    stdHashTable_PrintStats(t);
    // One used bucket out of 23 is 1 / 23 = 4.35%.
    EXPECT_NE(testSinks().debug.find(" Filled Indices = 1/23 (4.35%)"), std::string::npos);
    testSinks().clear();
    stdHashTable_Dump(t);
    EXPECT_NE(testSinks().debug.find("Strings: 'alpha'"), std::string::npos);
    stdHashTable_Free(t);
}

} // namespace
