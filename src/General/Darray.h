// A growable array of fixed-size elements; capacity doubles (at least 4).
#pragma once

#include <cstdint>

constexpr uint32_t DARRAY_MAGIC = 0xDA88DA88;

struct Darray {
    void* data;
    uint32_t elementSize;
    // In elements, not bytes; AddSlot grows the block once count reaches it.
    uint32_t capacity;
    uint32_t count;
    uint32_t magic;
};

int Darray_Init(Darray* array, uint32_t elementSize, uint32_t capacity);
void Darray_Free(Darray* array);
void* Darray_AddSlot(Darray* array);
// The caller keeps index below count.
void* Darray_GetItem(Darray* array, uint32_t index);
void Darray_Clear(Darray* array);
// Gives the index of the first match, or -1.
int Darray_FindIf(Darray* array, int (*test)(void* user, void* element), void* user);
