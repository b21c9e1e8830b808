// The shape the world's named lists share (models, sprites, particle
// clouds, keyframes, puppet classes): an entry is found by its name in the
// list's hash table, or read from its file into the list's next free entry
// of the loading world, hashed under the name the entry holds and counted.
#pragma once

#include <cstdint>

#include "General/stdHashTable.h"

// Reads the list's next entry: `read(entry)` fills it and gives true; an
// entry that does not read, or whose name the table refuses, is emptied by
// `undo(entry)` and gives null with the list unchanged.
template <typename T, typename Read, typename Undo>
T* veskWorldList_LoadNext(tHashTable* hash, T* list, uint32_t* count, Read read, Undo undo) {
    T* entry = &list[*count];
    if (!read(entry) || !stdHashTable_Add(hash, entry->name, entry)) {
        undo(entry);
        return nullptr;
    }
    ++*count;
    return entry;
}

// The entry hashed under the name; else, when there is a table and the
// list (null: none) has room, the name's file read into its next entry
// once `plain(name)` accepts the name as a file name. No table or no room
// gives null with `*full` set (when given).
template <typename T, typename Plain, typename Read, typename Undo>
T* veskWorldList_FindOrLoad(tHashTable* hash, const char* name, T* list, uint32_t* count,
                            uint32_t size, bool* full, Plain plain, Read read, Undo undo) {
    if (full) *full = false;
    if (hash)
        if (auto* found = static_cast<T*>(stdHashTable_Find(hash, name))) return found;
    if (!hash || !list || *count >= size) {
        if (full) *full = true;
        return nullptr;
    }
    if (!plain(name)) return nullptr;
    return veskWorldList_LoadNext(hash, list, count, read, undo);
}
