/*
 * Checks the growth, search and clearing of Darray, then its behaviour when memory runs out. The
 * first test fills one array past two doublings, and its later checks reuse those elements. The
 * second swaps the host's allocation hooks for ones that fail on demand.
 */
#include "General/Darray.h"
#include "General/stdMemory.h"

#include "TestHost.h"

namespace {

using DarrayTest = HostTest;

TEST_F(DarrayTest, GrowsFromZeroToFourThenDoubles) {
    Darray a;
    ASSERT_EQ(Darray_Init(&a, sizeof(int), 0), 1);
    EXPECT_EQ(a.magic, DARRAY_MAGIC);
    EXPECT_EQ(a.data, nullptr);
    // Capacity after each add: the fifth finds 4 of 4 slots used and doubles to 8, the ninth
    // doubles to 16.
    uint32_t expected[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        int* slot = static_cast<int*>(Darray_AddSlot(&a));
        ASSERT_NE(slot, nullptr);
        *slot = i * 7;
        EXPECT_EQ(a.capacity, expected[i]);
    }
    EXPECT_EQ(a.count, 9u);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(*static_cast<int*>(Darray_GetItem(&a, i)), (int)i * 7);

    // The predicate returns 0 for a match, as a comparison function does.
    auto isTwentyOne = [](void* user, void* e) {
        return *static_cast<int*>(e) == *static_cast<int*>(user) ? 0 : 1;
    };
    int want = 21;
    EXPECT_EQ(Darray_FindIf(&a, isTwentyOne, &want), 3);
    want = 22;
    EXPECT_EQ(Darray_FindIf(&a, isTwentyOne, &want), -1);

    Darray_Clear(&a);
    EXPECT_EQ(a.count, 0u);
    EXPECT_EQ(a.capacity, 16u);
    // Slot 5 held 35, so clearing zeroes the kept block as well as the count.
    EXPECT_EQ(*static_cast<int*>(Darray_GetItem(&a, 5)), 0);
    // Zeroed slots would match 0 if the search ran to capacity instead of count.
    want = 0;
    EXPECT_EQ(Darray_FindIf(&a, isTwentyOne, &want), -1); // empty
    Darray_Free(&a);
}

TEST_F(DarrayTest, FailedAllocationsKeepTheArrayConsistent) {
    // Static, so the lambdas can read it without a capture and still convert to plain function
    // pointers.
    static bool refuse = false;
    hs->memAlloc = [](size_t n) { return refuse ? nullptr : stdMemory_Alloc(n); };
    hs->memRealloc = [](void* p, size_t n) { return refuse ? nullptr : stdMemory_Realloc(p, n); };

    // A failed initial allocation leaves no capacity to write into.
    Darray a;
    refuse = true;
    EXPECT_EQ(Darray_Init(&a, 8, 10), 0);
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(testSinks().error, "Ran out of memory initializing Darray.\n");
    refuse = false;

    // A failed grow keeps the old block and its elements.
    ASSERT_EQ(Darray_Init(&a, sizeof(int), 2), 1);
    *static_cast<int*>(Darray_AddSlot(&a)) = 5;
    *static_cast<int*>(Darray_AddSlot(&a)) = 6;
    // Both slots are taken, so the next add has to reallocate.
    refuse = true;
    testSinks().clear();
    EXPECT_EQ(Darray_AddSlot(&a), nullptr);
    refuse = false;
    EXPECT_EQ(testSinks().error, "Ran out of memory reallocating data for Darray.\n");
    EXPECT_EQ(a.count, 2u);
    EXPECT_EQ(a.capacity, 2u);
    EXPECT_EQ(*static_cast<int*>(Darray_GetItem(&a, 1)), 6);
    ASSERT_NE(Darray_AddSlot(&a), nullptr);
    EXPECT_EQ(a.capacity, 4u);
    EXPECT_EQ(*static_cast<int*>(Darray_GetItem(&a, 0)), 5);
    Darray_Free(&a);
}

} // namespace
