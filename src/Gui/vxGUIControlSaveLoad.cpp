/*
 * Saves the current control bindings as named files in a folder and loads them back, with one menu
 * serving both jobs. Each file holds a fixed-size head, with version and description, followed by
 * the bindings. Showing the menu lists the files whose head can be read, and the list's items own
 * one allocated record per file until the list is freed. The click handlers and the menu loop
 * share the list, its count and the save/load mode through g. A load keeps a copy of the live
 * bindings so that a failed read can be undone; a save writes a temporary file first and then puts
 * it in place.
 */
#include "Gui/vxGUIControlSaveLoad.h"

#include <cstring>

#include "Gameplay/veskControl.h"
#include "General/stdBinReader.h"
#include "General/stdConffile.h"
#include "General/stdFileUtil.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"

namespace {

constexpr int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};
// Numbers run from 0 to 9999, the range that fits the four digits of "set%04d.ctm".
constexpr int kMaxSetNumber = 9999;

// Positions in g_elements; a change of order in one needs the same change in the other.
enum {
    kTitle,
    kNamePrompt,
    kNameEntry,
    kListHeading,
    kList,
    kOk,
    kCancel,
    kDelete,
};

int clickList(tGUIElement* e, tGUIMenu* menu, int, int, int doubleClick);
int clickDelete(tGUIElement* e, tGUIMenu* menu, int, int, int);

// The text box edits this buffer in place, and saving takes the description straight from it.
char16_t g_entryText[VXCONTROLSET_DESCRIPTION_SIZE];

tGUIElement g_elements[] = {
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_LARGE,
     .value = GUI_ALIGN_CENTER,
     .rect = {70, 35, 500, 100}},
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_SMALL,
     .key = "GUI_CSLENTERSETNAME",
     .rect = {400, 160, 200, 40}},
    {.type = GUI_ELEMENT_TEXTBOX,
     .font = VXGUI_FONT_SMALL,
     .value = VXCONTROLSET_DESCRIPTION_SIZE,
     .rect = {400, 205, 200, 20},
     .buffer = g_entryText},
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_SMALL,
     .key = "GUI_CSLSETSELECT",
     .rect = {40, 135, 330, 20}},
    {.type = GUI_ELEMENT_LISTBOX,
     .id = VXCONTROLSET_ACCEPT,
     .font = VXGUI_FONT_SMALL,
     .rect = {40, 160, 330, 241},
     .activate = clickList,
     .extra = kListArrows},
    vxGUISetup_OkButton(),
    vxGUISetup_CancelButton(),
    {.type = GUI_ELEMENT_BUTTON,
     .font = VXGUI_FONT_MEDIUM,
     .key = "GUI_CSLDELETE",
     .value = GUI_ALIGN_CENTER,
     .rect = {230, 430, 180, 40},
     .activate = clickDelete},
    {.type = GUI_ELEMENT_END},
};

tGUIMenu g_menu = {.elements = g_elements};

// numSets must follow sets whenever the list is rebuilt, because button visibility and the search
// for an equal description rely on it. saving is 1 for the save mode, 0 for loading.
struct {
    tGUIStrList sets;
    int numSets;
    int saving;
} g;

// The pointer is borrowed from the list item and dies with vxGUIControlSaveLoad_FreeSets. Null
// when nothing is selected.
tControlSet* selectedSet() {
    tGUIListItem* item = vxGUIRender_GetSelected(&g_elements[kList]);
    return item ? static_cast<tControlSet*>(item->data) : nullptr;
}

// Delete needs a set to work on. OK needs one only for loading, since a save can start from an
// empty list.
void showButtons() {
    vxGUIRender_SetVisible(&g_elements[kDelete], &g_menu, g.numSets > 0);
    vxGUIRender_SetVisible(&g_elements[kOk], &g_menu, g.saving || g.numSets > 0);
}

int clickList(tGUIElement* e, tGUIMenu* menu, int, int, int doubleClick) {
    if (e->state.escape) return -1;
    tControlSet* set = selectedSet();
    if (!set) return 0;
    // Picking a set fills in its description, so saving under it finds the same set again and asks
    // to overwrite.
    vxGUIRender_SetEntryText(&g_elements[kNameEntry], set->description);
    vxGUIRender_DrawElement(&g_elements[kNameEntry], menu, 1);
    // A double click ends the menu with the code that vxGUIControlSaveLoad_Show handles like OK.
    return doubleClick ? VXCONTROLSET_ACCEPT : 0;
}

// Deletes the selected set after a confirmation, then lists the folder anew. Returning 0 in every
// case leaves the menu running.
int clickDelete(tGUIElement*, tGUIMenu* menu, int, int, int) {
    vxGUIRender_PlaySound(menu->clickSound);
    tControlSet* set = selectedSet();
    if (!set) return 0;
    if (!vxGUIDialog_YesNo(vxStrings_Get("GUI_CSLDELETE"), vxStrings_Get("GUI_CSLCONFIRM_DELETE")))
        return 0;
    char path[VXCONTROLSET_NAME_SIZE + 16];
    stdString_Format(path, sizeof path, "%s\\%s", VXCONTROLSET_FOLDER, set->fileName);
    stdFileUtil_DeleteFile(path);
    // This frees the record that set points to, so the path had to be built and used before it.
    vxGUIControlSaveLoad_FreeSets(&g.sets);
    g.numSets = vxGUIControlSaveLoad_ListSets(&g.sets);
    vxGUIRender_AttachStrList(&g_elements[kList], &g.sets);
    // The old position may lie past the end of the shorter list.
    g_elements[kList].value = 0;
    showButtons();
    vxGUIRender_Redraw(menu);
    return 0;
}

void setPath(char* out, int size, const char* fileName) {
    stdString_Format(out, size, "%s\\%s", VXCONTROLSET_FOLDER, fileName);
}

void showError(const char* key, const char16_t* name) {
    char16_t text[VXGUIDIALOG_TEXT_SIZE];
    vxStrings_Format(text, VXGUIDIALOG_TEXT_SIZE, key, "s", name);
    vxGUIDialog_Message(vxStrings_Get("ERROR"), text);
}

} // namespace

// Snapshot of the live bindings and flags, held in memory while a set is read.
struct tControlBindingsCopy {
    tControlFunc funcs[CONTROL_NUM_FUNCTIONS];
    uint32_t flags;
};

tControlBindingsCopy* vxGUIControlSaveLoad_CopyBindings() {
    auto* copy =
        static_cast<tControlBindingsCopy*>(stdPlatform_pHS->memAlloc(sizeof(tControlBindingsCopy)));
    if (!copy) return nullptr;
    memcpy(copy->funcs, veskControl_aFuncs, sizeof copy->funcs);
    copy->flags = veskControl_state.flags;
    return copy;
}

// Clears the live bindings and binds each saved one again in its old order, then restores the
// flags. It also frees the copy, so the caller must not use it afterwards. A null copy changes
// nothing.
void vxGUIControlSaveLoad_RestoreBindings(tControlBindingsCopy* copy) {
    if (!copy) return;
    veskControl_ClearBindings();
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f)
        for (uint32_t n = 0; n < copy->funcs[f].count; ++n) {
            const tControlBinding& b = copy->funcs[f].bindings[n];
            tControlBinding* made = b.flags & BINDING_KEY
                                        ? veskControl_BindKey(f, (int)b.input, b.flags)
                                        : veskControl_BindAxis(f, (int)b.input, b.flags);
            // Copies the whole saved record over the new one, which brings back fields the bind
            // calls take no argument for.
            if (made) *made = b;
        }
    veskControl_state.flags = copy->flags;
    vxGUIControlSaveLoad_FreeBindings(copy);
}

void vxGUIControlSaveLoad_FreeBindings(tControlBindingsCopy* copy) {
    if (copy) stdPlatform_pHS->memFree(copy);
}

// Accepts a head only if it has the expected version, a complete description field and a zero
// within that field. The caller's description is written only on success.
int vxGUIControlSaveLoad_ReadHead(const uint8_t* data, size_t size,
                                  char16_t description[VXCONTROLSET_DESCRIPTION_SIZE]) {
    tBinReader r;
    stdBinReader_InitMemory(&r, data, size);
    int32_t version = 0;
    if (!stdBinReader_I32(&r, &version) || version != VXCONTROLSET_VERSION) return 0;
    char16_t text[VXCONTROLSET_DESCRIPTION_SIZE];
    bool ended = false;
    // The loop does not stop at the first zero: data that breaks off after the terminator but
    // inside the field is still refused.
    for (char16_t& c : text) {
        uint16_t v = 0;
        if (!stdBinReader_U16(&r, &v)) return 0;
        c = v;
        if (!v) ended = true;
    }
    // A description that runs to the end of its field is a broken head.
    if (!ended) return 0;
    memcpy(description, text, sizeof text);
    return 1;
}

// Builds a new list from the folder and returns the number of sets in it. A list already held must
// be freed first, as clickDelete does, or its records are lost.
int vxGUIControlSaveLoad_ListSets(tGUIStrList* list) {
    vxGUIRender_NewStrList(list, 50, 1);
    stdFileUtil_CreateDirectory(VXCONTROLSET_FOLDER);
    tFileSearch* search = stdFileUtil_NewSearch(VXCONTROLSET_FOLDER, STDFILEUTIL_EXTENSION, "ctm");
    if (!search) return 0;
    int count = 0;
    tFileSearchEntry entry;
    while (stdFileUtil_NextFile(search, &entry)) {
        // A name shorter than VXCONTROLSET_NAME_SIZE leaves room for the terminator in the strcpy
        // below.
        if (entry.isDirectory || strlen(entry.name) >= VXCONTROLSET_NAME_SIZE) continue;
        char path[VXCONTROLSET_NAME_SIZE + 16];
        setPath(path, sizeof path, entry.name);
        stdFile_t file = stdPlatform_pHS->fileOpen(path, "rb");
        if (!file) continue;
        uint8_t head[VXCONTROLSET_HEAD_SIZE];
        const size_t got = stdPlatform_pHS->fileRead(file, head, sizeof head);
        stdPlatform_pHS->fileClose(file);
        tControlSet set{};
        // got may be less than a full head; the reader is bounded by it and refuses such a file.
        if (!vxGUIControlSaveLoad_ReadHead(head, got, set.description)) continue;
        // Allocated only once the head is accepted, so a skipped file leaves nothing to free.
        auto* record = static_cast<tControlSet*>(stdPlatform_pHS->memAlloc(sizeof(tControlSet)));
        if (!record) break;
        strcpy(set.fileName, entry.name);
        stdString_ToLower(set.fileName);
        *record = set;
        // The item refers to the allocated record, not to the local set, which ends with this pass
        // of the loop.
        vxGUIRender_AddStr(list, record->description, count, record);
        ++count;
    }
    stdFileUtil_FreeSearch(search);
    return count;
}

// The records go before the list, because its items hold the only pointers to them.
void vxGUIControlSaveLoad_FreeSets(tGUIStrList* list) {
    const int n = vxGUIRender_GetStrCount(list);
    for (int i = 0; i < n; ++i) {
        tGUIListItem* item = vxGUIRender_GetStrItem(list, i);
        if (item && item->data) stdPlatform_pHS->memFree(item->data);
    }
    vxGUIRender_FreeStrList(list);
}

// Takes the lowest free number: with set0000.ctm and set0002.ctm present the result is
// "set0001.ctm". Returns 0 when all 10000 names are taken.
int vxGUIControlSaveLoad_NewFileName(char* out, int size) {
    // Every file of the folder counts, also one that is not listed: a new
    // set never takes the place of a file it cannot read.
    for (int n = 0; n <= kMaxSetNumber; ++n) {
        char path[64];
        stdString_Format(path, sizeof path, "%s\\set%04d.ctm", VXCONTROLSET_FOLDER, n);
        if (stdFileUtil_FileFound(path)) continue;
        return stdString_Format(out, size, "set%04d.ctm", n) > 0;
    }
    return 0;
}

// Writes head and bindings to "NAME.new" and replaces the real file only after both succeed, so a
// failed write leaves an existing set as it was. Returns 1 on success, 0 on failure.
int vxGUIControlSaveLoad_WriteSet(const char* fileName, const char16_t* description) {
    char path[VXCONTROLSET_NAME_SIZE + 16], temp[VXCONTROLSET_NAME_SIZE + 20];
    setPath(path, sizeof path, fileName);
    stdString_Format(temp, sizeof temp, "%s.new", path);
    stdFileUtil_CreateDirectory(VXCONTROLSET_FOLDER);
    if (!stdConffile_OpenWrite(temp)) return 0;
    // The zeros supply the upper three bytes of the version and the end of the description.
    uint8_t head[VXCONTROLSET_HEAD_SIZE] = {};
    head[0] = VXCONTROLSET_VERSION;
    // Stops one character short of the field, so the last one stays zero as
    // vxGUIControlSaveLoad_ReadHead demands. Characters go low byte first: 0x0141 at i = 0 gives
    // head[4] = 0x41 and head[5] = 0x01. A null description is stored as an empty one.
    for (int i = 0; i < VXCONTROLSET_DESCRIPTION_SIZE - 1 && description && description[i]; ++i) {
        head[4 + 2 * i] = (uint8_t)(description[i] & 0xFF);
        head[5 + 2 * i] = (uint8_t)(description[i] >> 8);
    }
    const int written = stdConffile_Write(head, sizeof head) && veskControl_WriteBindings();
    // The temporary file has to be closed before it is renamed or deleted.
    stdConffile_CloseWrite();
    if (!written || !stdFileUtil_ReplaceFile(temp, path)) {
        stdFileUtil_DeleteFile(temp);
        return 0;
    }
    return 1;
}

// Returns 1 when the set is in force, 0 when the file cannot be opened or its head is refused,
// with the bindings untouched, and -1 when the bindings could not be read and the earlier ones
// were put back.
int vxGUIControlSaveLoad_ReadSet(const char* fileName) {
    char path[VXCONTROLSET_NAME_SIZE + 16];
    setPath(path, sizeof path, fileName);
    if (!stdConffile_OpenMode(path, "rb")) return 0;
    uint8_t head[VXCONTROLSET_HEAD_SIZE];
    char16_t description[VXCONTROLSET_DESCRIPTION_SIZE];
    // Reading the head also moves the file on to where the bindings start.
    if (!stdConffile_Read(head, sizeof head) ||
        !vxGUIControlSaveLoad_ReadHead(head, sizeof head, description)) {
        stdConffile_Close();
        return 0;
    }
    // Must come before veskControl_ReadBindings, which changes the live bindings.
    tControlBindingsCopy* before = vxGUIControlSaveLoad_CopyBindings();
    const int read = veskControl_ReadBindings();
    stdConffile_Close();
    if (!read) {
        vxGUIControlSaveLoad_RestoreBindings(before);
        return -1;
    }
    vxGUIControlSaveLoad_FreeBindings(before);
    // The loaded flags may differ in the Windows-keys bit, so the hook is set to match.
    vxWin_SetKeyboardHook((veskControl_state.flags & CONTROL_NO_WINDOWS_KEYS) != 0);
    return 1;
}

// Runs the dialog for saving (nonzero) or loading (0). Returns 1 when a set was written or loaded,
// otherwise -1.
int vxGUIControlSaveLoad_Show(int save) {
    g.saving = save ? 1 : 0;
    g.numSets = vxGUIControlSaveLoad_ListSets(&g.sets);
    vxGUIRender_AttachStrList(&g_elements[kList], &g.sets);
    g_elements[kTitle].text = vxStrings_Get(save ? "GUI_CSLSAVESET" : "GUI_CSLLOADSET");
    g_elements[kNamePrompt].visible = g.saving;
    g_elements[kNameEntry].visible = g.saving;
    g_elements[kListHeading].visible = !g.saving;
    g_elements[kDelete].visible = g.numSets > 0;
    g_elements[kOk].visible = g.saving || g.numSets > 0;
    g_elements[kList].value = 0;
    // Drops the name left from an earlier showing.
    g_entryText[0] = 0;
    vxGUIRender_SetDefault(&g_menu, &g_elements[kOk]);
    vxGUIRender_SetCancel(&g_menu, &g_elements[kCancel]);

    int answer = -1;
    for (;;) {
        const int result = vxGUISetup_RunMenu(&g_menu);
        // OK and a double click in the list go on; any other result leaves with -1.
        if (result != 1 && result != VXCONTROLSET_ACCEPT) break;
        tControlSet* chosen = selectedSet();
        if (!g.saving) {
            if (!chosen) break;
            const int read = vxGUIControlSaveLoad_ReadSet(chosen->fileName);
            if (read < 0) showError("ERR_CANNOT_LOAD_FILE", chosen->description);
            answer = read > 0 ? 1 : -1;
            break;
        }
        if (!g_entryText[0]) {
            vxGUIDialog_Message(vxStrings_Get("ERROR"), vxStrings_Get("GUI_CSLMUSTENTERNAME"));
            continue;
        }
        // Saving: over the set of the same description once confirmed, else
        // into a new file.
        const tControlSet* same = nullptr;
        // Descriptions, not file names, decide whether a set already exists, as the user only sees
        // the former.
        for (int i = 0; i < g.numSets && !same; ++i) {
            tGUIListItem* item = vxGUIRender_GetStrItem(&g.sets, i);
            auto* set = static_cast<const tControlSet*>(item->data);
            if (!stdString_WideCompare(set->description, g_entryText)) same = set;
        }
        char fileName[VXCONTROLSET_NAME_SIZE];
        if (same) {
            // A refusal returns to the menu with the typed name still in the buffer.
            if (!vxGUIDialog_YesNo(vxStrings_Get("GUI_CSLOVERWRITE"),
                                   vxStrings_Get("GUI_CSLCONFIRM_OVERWRITE")))
                continue;
            strcpy(fileName, same->fileName);
        } else if (!vxGUIControlSaveLoad_NewFileName(fileName, sizeof fileName)) {
            showError("ERR_CANNOT_SAVE_FILE", g_entryText);
            break;
        }
        if (vxGUIControlSaveLoad_WriteSet(fileName, g_entryText)) {
            answer = 1;
        } else {
            showError("ERR_CANNOT_SAVE_FILE", g_entryText);
        }
        break;
    }
    // Freed only here because chosen and same point into the list's records. The element's list
    // pointer is then cleared so it does not refer to the freed list.
    vxGUIControlSaveLoad_FreeSets(&g.sets);
    g_elements[kList].list = nullptr;
    return answer;
}

int vxGUIControlSaveLoad_Startup() {
    g_menu.cursorColor = VXGUI_CURSOR_COLOR;
    g_menu.frameColor = VXGUI_FRAME_COLOR;
    g_menu.checkBitmap = VXGUI_BM_CHECK;
    vxGUI_InitMenu(&g_menu, vxGUI_FindBitmap("bkSetup"));
    return 1;
}

void vxGUIControlSaveLoad_Shutdown() {}

tGUIMenu* vxGUIControlSaveLoad_GetMenu() {
    return &g_menu;
}
