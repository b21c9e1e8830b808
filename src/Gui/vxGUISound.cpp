/*
 * Moves the sound settings between the registry, the menu's elements and the sound layer, with
 * vxGUISound_settings as the one copy they all go through. Startup reads and applies the stored
 * values; vxGUISound_Show copies them into the sliders, and back again only after OK. Shutdown
 * stores the volumes and the voice count, while a changed 3-D setting is stored at once by
 * vxGUISound_Show.
 */
#include "Gui/vxGUISound.h"

#include "Engine/veskCDMusic.h"
#include "Engine/veskSoundMixer.h"
#include "General/stdMath.h"
#include "General/stdRegistry.h"
#include "General/stdString.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxStrings.h"
#include "Platform/stdSound.h"

tSoundSettings vxGUISound_settings;

namespace {

// The channel slider starts at 0, so it holds the count less kMinChannels. Its maximum of 16 in
// g_elements is 24 - 8 and has to change along with these limits.
constexpr int kMinChannels = 8;
constexpr int kMaxChannels = 24;

const int32_t kSliderParts[2] = {VXGUI_BM_SLIDER_BACK, VXGUI_BM_SLIDER_THUMB};

// Positions in g_elements, starting after the seven header elements: k3DSound is 7 and kCancel 23.
// The order must match the initializer below, as vxGUISound_Show reaches the elements by these
// names.
enum {
    k3DSound = VXGUISETUP_HEADER,
    kLowRes,
    kMusicLabel,
    kMusic,
    kMusicOff,
    kMusicMax,
    kSfxLabel,
    kSfx,
    kSfxOff,
    kSfxMax,
    kChannelsLabel,
    kChannels,
    kChannels8,
    kChannels16,
    kChannels24,
    kOk,
    kCancel,
};

constexpr tGUIElement text(const char* key, int x, int y, int width, int align) {
    return {.type = GUI_ELEMENT_TEXT,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .value = align | GUI_ALIGN_CENTER_Y,
            .rect = {x, y, width, 20}};
}

constexpr tGUIElement slider(int y, int max, const char* hint) {
    return {.type = GUI_ELEMENT_SLIDER,
            .rect = {300, y, 320, 30},
            .hintKey = hint,
            .extra = kSliderParts,
            .max = max};
}

// A slider with its label above and its scale below.
auto g_elements = vxGUISetup_Screen<VXGUISETUP_HEADER>({
    {.type = GUI_ELEMENT_CHECKBOX,
     .font = VXGUI_FONT_MEDIUM,
     .key = "GUI_ENABLE3DSOUND",
     .rect = {30, 150, 240, 40},
     .hintKey = "GUI_ENABLE3DSOUND_HINT"},
    text("GUI_LOWRESSOUNDS", 30, 270, 240, 0),
    text("GUI_MUSICVOLUME", 300, 138, 320, 0),
    slider(160, 100, "GUI_MUSICVOLUME_HINT"),
    text("GUI_OFF", 300, 190, 100, 0),
    text("GUI_MAX", 520, 190, 100, GUI_ALIGN_CENTER_X),
    text("GUI_SFXVOLUME", 300, 223, 320, 0),
    slider(245, 100, "GUI_SFXVOLUME_HINT"),
    text("GUI_OFF", 300, 275, 100, 0),
    text("GUI_MAX", 520, 275, 100, GUI_ALIGN_CENTER_X),
    text("GUI_DIGICHANNELS", 300, 313, 320, 0),
    slider(335, 16, "GUI_DIGICHANNELS_HINT"),
    text("GUI_8", 300, 365, 40, 0),
    text("GUI_16", 440, 365, 40, GUI_ALIGN_CENTER_X),
    text("GUI_24", 580, 365, 40, GUI_ALIGN_CENTER_X),
    vxGUISetup_OkButton(),
    vxGUISetup_CancelButton(),
});

tGUIMenu g_menu = {.elements = g_elements.data()};

// A stored volume held to 0..1; one that is not a number is the default.
float volume(const char* name, float fallback) {
    const float v = stdRegistry_ReadFloat(name, fallback);
    // Only a NaN differs from itself. It has to be caught before the clamp, whose comparisons are
    // both false for a NaN and would let it through.
    if (v != v) return fallback;
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

void apply() {
    const tSoundSettings& s = vxGUISound_settings;
    veskCDMusic_SetUserVolume(s.musicVolume);
    // The variable serves a sound layer that starts later.
    stdSound_masterVolume = s.sfxVolume;
    stdSound_SetMasterVolume(s.sfxVolume);
    veskSoundMixer_numChannels = s.numChannels;
}

// Drops the fraction, so a stored 0.555 shows as 55.
int percent(float v) {
    return stdMath_TruncToInt(v * 100.0f);
}

} // namespace

int vxGUISound_Startup() {
    vxGUISetup_InitMenu(&g_menu);
    tSoundSettings& s = vxGUISound_settings;
    s.musicVolume = volume("musicVolume", s.musicVolume);
    s.sfxVolume = volume("sfxVolume", 0.8f);
    int32_t channels = stdRegistry_ReadInt("numChannels", 16);
    // A stored 40 becomes 24 and a stored 3 becomes 8. This keeps the slider value, the count less
    // 8, within 0..16.
    s.numChannels = channels < kMinChannels   ? kMinChannels
                    : channels > kMaxChannels ? kMaxChannels
                                              : channels;
    s.bLowRes = stdRegistry_ReadBool("bLowRes", 0);
    stdSound_bLowRate = s.bLowRes;
    // Kept for the next start with a provider; none is here to use it.
    s.b3DSound = stdRegistry_ReadBool("b3DSound", 0);
    apply();
    return 1;
}

// "b3DSound" is not written here because vxGUISound_Show stores it when it changes.
void vxGUISound_Shutdown() {
    const tSoundSettings& s = vxGUISound_settings;
    stdRegistry_WriteFloat("musicVolume", s.musicVolume);
    stdRegistry_WriteFloat("sfxVolume", s.sfxVolume);
    stdRegistry_WriteInt("numChannels", s.numChannels);
}

int vxGUISound_Show() {
    tSoundSettings& s = vxGUISound_settings;
    vxGUISetup_PrepareTab(&g_menu, VXGUISETUP_SOUND, 0, &g_elements[kOk], &g_elements[kCancel]);
    // The elements keep whatever the user last left in them, even after Cancel, so they are set
    // from the settings on every showing.
    g_elements[k3DSound].value = s.b3DSound ? 1 : 0;
    g_elements[k3DSound].visible = stdSound_bProviderInUse ? 1 : 0;
    g_elements[kLowRes].text = u"";
    g_elements[kMusic].value = percent(s.musicVolume);
    g_elements[kSfx].value = percent(s.sfxVolume);
    g_elements[kChannels].value = s.numChannels - kMinChannels;
    // Leaves before any setting is touched; until here the user's changes exist only in the
    // elements.
    if (vxGUISetup_RunMenu(&g_menu) != 1) return -1;

    s.musicVolume = (float)g_elements[kMusic].value * 0.01f;
    s.sfxVolume = (float)g_elements[kSfx].value * 0.01f;
    // Undoes the offset: a slider at 8 means 16 voices.
    s.numChannels = g_elements[kChannels].value + kMinChannels;
    const int want3D = g_elements[k3DSound].value ? 1 : 0;
    // Without a provider the box is hidden and the stored choice stays untouched. With one, a
    // change is stored right away and the user is told that it needs a restart.
    if (stdSound_bProviderInUse && want3D != s.b3DSound) {
        char16_t title[VXGUIDIALOG_TEXT_SIZE];
        // The title is copied out before the second vxStrings_Get, so it does not depend on what
        // that call does with the first result.
        stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUISOUND_WARNING"));
        vxGUIDialog_Message(title, vxStrings_Get("GUISOUND_MUSTRESTART"));
        s.b3DSound = want3D;
        stdRegistry_WriteBool("b3DSound", want3D);
    }
    apply();
    return 1;
}

tGUIMenu* vxGUISound_GetMenu() {
    return &g_menu;
}
