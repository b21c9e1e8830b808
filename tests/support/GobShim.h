// A stand-in for the resource manager's file entries, for tests and
// benchmarks: it copies the host record and puts archive-backed functions
// into the record's file entries, so that a member of the mounted archive
// opens and reads like a loose file, and every other name goes to the saved
// entries. Handles are slot numbers plus one, as the resource manager's are.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "General/stdGob.h"
#include "General/stdHost.h"

// Swaps the file entries of a host record for static functions that route each call either to the
// mounted archive or to the saved loose-file entry. An open claims one of 32 slots and returns a
// handle, and the later calls turn that handle back into the slot and follow its `member` or
// `loose` side. The static functions find their slots through one process-wide pointer, so one
// shim serves at a time. The record and the archive must outlive it, and files should be closed
// before it goes away, since its handles mean nothing to the restored entries.
class GobShim {
public:
    // Takes over the record's eleven file entries until the shim goes away.
    GobShim(tHostServices* record, tGobFile* gob) : record_(record), gob_(gob), saved_(*record) {
        current() = this;
        record->fileOpen = doOpen;
        record->fileClose = doClose;
        record->fileRead = doRead;
        record->fileReadLine = doReadLine;
        record->fileWrite = doWrite;
        record->fileAtEnd = doAtEnd;
        record->fileTell = doTell;
        record->fileSeek = doSeek;
        record->fileSizeByName = doSizeByName;
        record->filePrintf = doPrintf;
        record->fileReadWideLine = doReadWideLine;
    }
    // Puts the whole record back, so an entry changed elsewhere during the shim's life is undone
    // as well.
    ~GobShim() {
        *record_ = saved_;
        current() = nullptr;
    }
    GobShim(const GobShim&) = delete;
    GobShim& operator=(const GobShim&) = delete;

    // Counts archive members only; an open loose file does not add to it. It falls back to 0 once
    // each member opened through the record has been closed.
    int openMembers() const {
        int n = 0;
        for (const Slot& s : slots_) n += s.inUse && s.member ? 1 : 0;
        return n;
    }

private:
    struct Slot {
        bool inUse = false;
        tGobHandle* member = nullptr;
        stdFile_t loose = 0;
    };

    // The record's entries are plain function pointers with no context argument, so the shim has
    // to be reachable from a static.
    static GobShim*& current() {
        static GobShim* shim = nullptr;
        return shim;
    }
    // Valid handles run from 1 to 32, handle 1 being slots_[0]. Null comes back for a handle out
    // of range, a closed slot or no shim, and each caller turns that into its own failure value.
    static Slot* slot(stdFile_t handle) {
        GobShim* s = current();
        if (!s || handle < 1 || handle > 32 || !s->slots_[handle - 1].inUse) return nullptr;
        return &s->slots_[handle - 1];
    }

    static stdFile_t doOpen(const char* name, const char* mode) {
        GobShim* s = current();
        int i = 0;
        while (i < 32 && s->slots_[i].inUse) ++i;
        // With all 32 slots taken the open fails with 0, the same result as for a file that is not
        // found.
        if (i == 32) return 0;
        Slot& sl = s->slots_[i];
        // A mode with 'w' or 'a' skips the archive and goes to the loose files. For other modes
        // the archive comes first, so a member hides a loose file of the same name.
        if (!strchr(mode, 'w') && !strchr(mode, 'a')) sl.member = stdGob_OpenMember(s->gob_, name);
        if (!sl.member) sl.loose = s->saved_.fileOpen(name, mode);
        // The slot is marked in use only after one side has opened, so a failed open leaves it
        // free for the next call.
        if (!sl.member && !sl.loose) return 0;
        sl.inUse = true;
        return i + 1;
    }
    static int doClose(stdFile_t handle) {
        Slot* sl = slot(handle);
        if (!sl) return 0;
        if (sl->member)
            stdGob_CloseMember(sl->member);
        else
            current()->saved_.fileClose(sl->loose);
        *sl = Slot();
        return 0;
    }
    static size_t doRead(stdFile_t handle, void* buffer, size_t size) {
        Slot* sl = slot(handle);
        if (!sl) return 0;
        return sl->member ? stdGob_ReadMember(sl->member, buffer, size)
                          : current()->saved_.fileRead(sl->loose, buffer, size);
    }
    static char* doReadLine(stdFile_t handle, char* buffer, int size) {
        Slot* sl = slot(handle);
        if (!sl) return nullptr;
        return sl->member ? stdGob_ReadMemberLine(sl->member, buffer, size)
                          : current()->saved_.fileReadLine(sl->loose, buffer, size);
    }
    static char16_t* doReadWideLine(stdFile_t handle, char16_t* buffer, int size) {
        Slot* sl = slot(handle);
        if (!sl) return nullptr;
        return sl->member ? stdGob_ReadMemberWideLine(sl->member, buffer, size)
                          : current()->saved_.fileReadWideLine(sl->loose, buffer, size);
    }
    static size_t doWrite(stdFile_t handle, const void* buffer, size_t size) {
        Slot* sl = slot(handle);
        if (!sl || sl->member) return 0; // archives are read only
        return current()->saved_.fileWrite(sl->loose, buffer, size);
    }
    static int doAtEnd(stdFile_t handle) {
        Slot* sl = slot(handle);
        // An unknown handle counts as at its end, so a loop that reads until the end stops.
        if (!sl) return 1;
        return sl->member ? stdGob_IsMemberEnd(sl->member) : current()->saved_.fileAtEnd(sl->loose);
    }
    static int64_t doTell(stdFile_t handle) {
        Slot* sl = slot(handle);
        if (!sl) return -1;
        return sl->member ? stdGob_TellMember(sl->member) : current()->saved_.fileTell(sl->loose);
    }
    static int doSeek(stdFile_t handle, int64_t offset, int origin) {
        Slot* sl = slot(handle);
        if (!sl) return -1;
        // The archive call reports success as nonzero, while this entry gives 0 for success and -1
        // for failure.
        if (sl->member) return stdGob_SeekMember(sl->member, offset, origin) ? 0 : -1;
        return current()->saved_.fileSeek(sl->loose, offset, origin);
    }
    static int64_t doSizeByName(const char* name) { return current()->saved_.fileSizeByName(name); }
    static int doPrintf(stdFile_t handle, const char* format, ...) {
        Slot* sl = slot(handle);
        if (!sl || sl->member) return 0;
        char buf[2048];
        va_list args;
        va_start(args, format);
        int n = vsnprintf(buf, sizeof buf, format, args);
        va_end(args);
        // vsnprintf returns the full length even when the text was cut. A text of 3000 characters
        // leaves 2047 and a terminator in the buffer, so 2047 bytes are written.
        if (n > 0) current()->saved_.fileWrite(sl->loose, buf, n < 2048 ? (size_t)n : 2047);
        return 0;
    }

    tHostServices* record_;
    tGobFile* gob_;
    // Copied before the constructor body replaces the entries, so calls through it reach the
    // earlier functions and not the shim again.
    tHostServices saved_;
    Slot slots_[32];
};
