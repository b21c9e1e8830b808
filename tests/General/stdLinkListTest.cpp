/*
 * Tests a doubly linked list whose nodes belong to the caller, here plain stack variables, by
 * checking links, counts and positions after each change.
 */
#include "General/stdLinkList.h"

#include <gtest/gtest.h>

namespace {

TEST(stdLinkListTest, InsertUnlinkAndWalk) {
    tLinkNode a{}, b{}, c{}, d{};
    stdLinkList_InitNode(&a);
    stdLinkList_Append(&a, &c);
    stdLinkList_InsertAfter(&a, &b);  // a b c
    stdLinkList_InsertBefore(&a, &d); // d a b c
    EXPECT_EQ(stdLinkList_GetFirst(&c), &d);
    EXPECT_EQ(stdLinkList_GetLast(&d), &c);
    EXPECT_EQ(stdLinkList_GetCount(&d), 4);
    // Positions count from 0, so 2 is b in d, a, b, c.
    EXPECT_EQ(stdLinkList_GetNth(&d, 2), &b);
    EXPECT_EQ(stdLinkList_GetNth(&d, 9), nullptr);
    EXPECT_EQ(b.prev, &a);
    EXPECT_EQ(c.prev, &b);

    stdLinkList_Unlink(&b); // d a c
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.prev, &a);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.prev, nullptr);
    EXPECT_EQ(stdLinkList_GetCount(&d), 3);
    EXPECT_EQ(stdLinkList_GetCount(nullptr), 0);

    tLinkNode* head = &d;
    // Takes the address of the head pointer so that it can null it as well as the node links.
    stdLinkList_Clear(&head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(d.next, nullptr);
}

} // namespace
