/*
 * Keeps elements of one run-time size in a single block taken from the host's allocator. Init
 * fixes the element size, AddSlot hands out the next slot and grows the block when it is full, and
 * GetItem and FindIf read what was added. Free gives the block back.
 */
#include "General/Darray.h"

#include <cstring>

#include "General/stdPlatform.h"

int Darray_Init(Darray* array, uint32_t elementSize, uint32_t capacity) {
    memset(array, 0, sizeof *array);
    array->elementSize = elementSize;
    array->magic = DARRAY_MAGIC;
    if (capacity == 0) return 1;
    array->data = stdPlatform_pHS->memAlloc((size_t)capacity * elementSize);
    if (!array->data) {
        // Capacity stays 0: the array holds no storage it could write into.
        stdPlatform_pHS->printError("Ran out of memory initializing Darray.\n");
        return 0;
    }
    array->capacity = capacity;
    return 1;
}

void Darray_Free(Darray* array) {
    if (array->data) stdPlatform_pHS->memFree(array->data);
    array->data = nullptr;
}

// A slot gained by growing holds no defined contents until the caller fills it. Growing may move
// the block, so pointers from earlier calls are good only until the next one.
void* Darray_AddSlot(Darray* array) {
    if (array->count == array->capacity) {
        uint32_t grown = array->capacity < 2 ? 4 : array->capacity * 2;
        void* data = nullptr;
        // Past half the range the doubled capacity would wrap to a small number.
        if (array->capacity <= UINT32_MAX / 2)
            data = stdPlatform_pHS->memRealloc(array->data, (size_t)grown * array->elementSize);
        if (!data) {
            // The old block and its elements stay as they were.
            stdPlatform_pHS->printError("Ran out of memory reallocating data for Darray.\n");
            return nullptr;
        }
        array->data = data;
        array->capacity = grown;
    }
    void* slot = static_cast<char*>(array->data) + (size_t)array->count * array->elementSize;
    ++array->count;
    return slot;
}

void* Darray_GetItem(Darray* array, uint32_t index) {
    return static_cast<char*>(array->data) + (size_t)index * array->elementSize;
}

void Darray_Clear(Darray* array) {
    array->count = 0;
    if (array->data) memset(array->data, 0, (size_t)array->capacity * array->elementSize);
}

// As with strcmp, a result of 0 from test means a match.
int Darray_FindIf(Darray* array, int (*test)(void* user, void* element), void* user) {
    for (uint32_t i = 0; i < array->count; ++i)
        if (test(user, Darray_GetItem(array, i)) == 0) return (int)i;
    return -1;
}
