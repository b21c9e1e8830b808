/*
 * Splices nodes into and out of a doubly linked list that ends in null both ways, and walks it.
 * There is no list object: callers keep their own head pointer and must move it after inserting
 * before the head or unlinking it. Nodes are neither allocated nor freed here.
 */
#include "General/stdLinkList.h"

void stdLinkList_InsertAfter(tLinkNode* node, tLinkNode* newNode) {
    tLinkNode* oldNext = node->next;
    newNode->prev = node;
    newNode->next = oldNext;
    node->next = newNode;
    if (oldNext) oldNext->prev = newNode;
}

void stdLinkList_InsertBefore(tLinkNode* node, tLinkNode* newNode) {
    tLinkNode* oldPrev = node->prev;
    newNode->next = node;
    newNode->prev = oldPrev;
    node->prev = newNode;
    if (oldPrev) oldPrev->next = newNode;
}

// Any node of the list will do, but not null, since the last node found is written through.
void stdLinkList_Append(tLinkNode* anyNode, tLinkNode* newNode) {
    tLinkNode* last = stdLinkList_GetLast(anyNode);
    last->next = newNode;
    newNode->prev = last;
    newNode->next = nullptr;
}

void stdLinkList_Unlink(tLinkNode* node) {
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    // Cleared last, because the lines above still read both links.
    node->prev = nullptr;
    node->next = nullptr;
}

void stdLinkList_Clear(tLinkNode** head) {
    if (*head) (*head)->next = nullptr;
    *head = nullptr;
}

tLinkNode* stdLinkList_InitNode(tLinkNode* node) {
    node->prev = nullptr;
    node->next = nullptr;
    return node;
}

int stdLinkList_GetCount(const tLinkNode* node) {
    int count = 0;
    for (; node; node = node->next) ++count;
    return count;
}

tLinkNode* stdLinkList_GetNth(tLinkNode* node, int n) {
    // Counts from 0 and gives null when the list ends first.
    for (int i = 0; i < n && node; ++i) node = node->next;
    return node;
}

tLinkNode* stdLinkList_GetLast(tLinkNode* node) {
    if (!node) return nullptr;
    while (node->next) node = node->next;
    return node;
}

tLinkNode* stdLinkList_GetFirst(tLinkNode* node) {
    if (!node) return nullptr;
    while (node->prev) node = node->prev;
    return node;
}
