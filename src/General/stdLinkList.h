// The doubly linked node the hash table chains through, and walks over it.
#pragma once

struct tLinkNode {
    tLinkNode* prev;
    tLinkNode* next;
    const char* key;
    void* value;
};

void stdLinkList_InsertAfter(tLinkNode* node, tLinkNode* newNode);
void stdLinkList_InsertBefore(tLinkNode* node, tLinkNode* newNode);
void stdLinkList_Append(tLinkNode* anyNode, tLinkNode* newNode);
void stdLinkList_Unlink(tLinkNode* node);
void stdLinkList_Clear(tLinkNode** head);
tLinkNode* stdLinkList_InitNode(tLinkNode* node);
int stdLinkList_GetCount(const tLinkNode* node);
tLinkNode* stdLinkList_GetNth(tLinkNode* node, int n);
tLinkNode* stdLinkList_GetLast(tLinkNode* node);
tLinkNode* stdLinkList_GetFirst(tLinkNode* node);
