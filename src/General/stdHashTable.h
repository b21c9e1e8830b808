// String-keyed chained hash table. Keys and values are stored, never copied
// or freed: a key must stay valid while its entry exists. The bucket count is
// a prime fixed at creation; tables never grow.
#pragma once

#include "General/stdLinkList.h"

struct tHashTable {
    int numBuckets;
    tLinkNode* buckets; // first entry of each chain lives inline
    int (*hashFunc)(const char* key, int numBuckets);
};

tHashTable* stdHashTable_New(int size);
void stdHashTable_Free(tHashTable* table);
int stdHashTable_Add(tHashTable* table, const char* key, void* value);
void* stdHashTable_Find(tHashTable* table, const char* key);
int stdHashTable_Remove(tHashTable* table, const char* key);
int stdHashTable_Hash(const char* key, int numBuckets);

int stdHashTable_GetBucketCount(int size);
tLinkNode* stdHashTable_GetLastNode(tLinkNode* node);
tLinkNode* stdHashTable_FreeChain(tLinkNode* node);
void stdHashTable_PrintStats(tHashTable* table);
void stdHashTable_Dump(tHashTable* table);
