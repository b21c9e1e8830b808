#include "dgSample.h"

#include <array>
#include <cmath>
#include <set>

#include "dgAi.h"
#include "dgBytes.h"
#include "dgCharacterLists.h"
#include "dgCog.h"
#include "dgControls.h"
#include "dgEpisode.h"
#include "dgFrontEnd.h"
#include "dgHud.h"
#include "dgInGame.h"
#include "dgMapForce.h"
#include "dgMulti.h"
#include "dgPlayerModels.h"
#include "dgText.h"
#include "dgUni.h"
#include "dgWav.h"

namespace dg {

// The HUD's texts after the game's own.
std::vector<UniEntry> withHudStrings(std::vector<UniEntry> entries) {
    for (UniEntry& e : hudStrings()) entries.push_back(e);
    return entries;
}

namespace {

// The screens' string blocks share some keys (ranks, personalities, "Save"):
// the table keeps the first text of each key, so no key is read two ways.
std::vector<UniEntry> firstOfEachKey(std::vector<UniEntry> entries) {
    std::set<std::string> seen;
    std::vector<UniEntry> out;
    for (UniEntry& e : entries)
        if (seen.insert(e.key).second) out.push_back(std::move(e));
    return out;
}

} // namespace

std::vector<GobMember> sampleArchiveMembers() {
    UniOptions uni;
    uni.comment = "Texts of the game's menus and messages";
    std::string strings = uniTable(
        firstOfEachKey(withMultiStrings(withInGameStrings(withCharacterStrings(
            withMapForceStrings(withHudStrings(withControlStrings(withFrontEndStrings({
                {"ERROR", 0, "Error"},
                {"ERR_NEED_256_COLOR", 0, "Orvane needs a display of at least 256 colours."},
                {"GUI_OK", 0, "OK"},
                {"GUI_CANCEL", 0, "Cancel"},
                {"GUI_YES", 0, "Yes"},
                {"GUI_NO", 0, "No"},
                // The setup screens.
                {"GUI_GENERAL", 0, "General"},
                {"GUI_GENERAL_HINT", 0, "Subtitles, the overlay map and cut-scenes"},
                {"GUI_GAMEPLAY", 0, "Gameplay"},
                {"GUI_GAMEPLAY_HINT", 0, "Aiming, the crosshair and how weapons are taken up"},
                {"GUI_DISPLAY", 0, "Display"},
                {"GUI_DISPLAY_HINT", 0, "The video mode, brightness and view size"},
                {"GUI_SOUND", 0, "Sound"},
                {"GUI_SOUND_HINT", 0, "Music and effects volumes and the voices heard at once"},
                {"GUI_CONTROLS", 0, "Controls"},
                {"GUI_CONTROLS_HINT", 0, "Keyboard, mouse and joystick"},
                {"GUI_KEYBOARD", 0, "Keyboard"},
                {"GUI_KEYBOARD_HINT", 0, "The keys of each control"},
                {"GUI_MOUSE", 0, "Mouse"},
                {"GUI_MOUSE_HINT", 0, "The mouse's buttons and movement"},
                {"GUI_JOYSTICK", 0, "Joystick"},
                {"GUI_JOYSTICK_HINT", 0, "The joystick's buttons and axes"},
                {"GUI_CONTROLOPTIONS", 0, "Options"},
                {"GUI_CONTROLOPTIONS_HINT", 0, "Running, free look and control sets"},
                {"GUI_FULLSUB", 0, "All subtitles"},
                {"GUI_FULLSUB_HINT", 0, "Subtitles for every line of the cut-scenes"},
                {"GUI_ROTATEOVERLAY", 0, "Turn the map"},
                {"GUI_ROTATEOVERLAY_HINT", 0, "The overlay map turns with the player"},
                {"GUI_DISABLECUTSCENES", 0, "No cut-scenes"},
                {"GUI_DISABLECUTSCENES_HINT", 0, "Go straight on where a cut-scene would play"},
                {"GUI_AUTOAIM", 0, "Aim for me"},
                {"GUI_AUTOAIM_HINT", 0, "Shots turn towards the nearest enemy"},
                {"GUI_CROSSHAIR", 0, "Crosshair"},
                {"GUI_CROSSHAIR_HINT", 0, "A mark where the weapon points"},
                {"GUI_SABERCAM", 0, "Saber camera"},
                {"GUI_SABERCAM_HINT", 0, "The view moves behind the player with the saber"},
                {"GUI_SINGLE", 0, "1P"},
                {"GUI_MP", 0, "MP"},
                {"GUI_AUTOPICKUP", 0, "Take up weapons"},
                {"GUI_AUTOPICKUP_HINT", 0, "Pick up a weapon by walking over it"},
                {"GUI_NODANGER", 0, "Not dangerous ones"},
                {"GUI_NODANGER_HINT", 0, "Leave weapons that can hurt the player"},
                {"GUI_NOWEAKER", 0, "Not weaker ones"},
                {"GUI_NOWEAKER_HINT", 0, "Leave weapons weaker than the one held"},
                {"GUI_KEEPSABER", 0, "Keep the saber"},
                {"GUI_KEEPSABER_HINT", 0, "Never put the saber away for another weapon"},
                {"GUI_AUTOSWITCH", 0, "Switch weapons"},
                {"GUI_AUTOSWITCH_HINT", 0, "Change to a better weapon when one is taken"},
                {"GUI_AUTORELOAD", 0, "Change when empty"},
                {"GUI_AUTORELOAD_HINT", 0, "Change weapons when the ammunition runs out"},
                {"GUI_ENABLE3DSOUND", 0, "3-D sound"},
                {"GUI_ENABLE3DSOUND_HINT", 0, "Sounds placed around the listener"},
                {"GUI_LOWRESSOUNDS", 0, "Low-rate sounds"},
                {"GUI_MUSICVOLUME", 0, "Music"},
                {"GUI_MUSICVOLUME_HINT", 0, "How loud the music plays"},
                {"GUI_SFXVOLUME", 0, "Effects"},
                {"GUI_SFXVOLUME_HINT", 0, "How loud the effects play"},
                {"GUI_DIGICHANNELS", 0, "Voices"},
                {"GUI_DIGICHANNELS_HINT", 0, "How many sounds are heard at once"},
                {"GUI_OFF", 0, "Off"},
                {"GUI_MAX", 0, "Max"},
                {"GUI_MIN", 0, "Min"},
                {"GUI_8", 0, "8"},
                {"GUI_16", 0, "16"},
                {"GUI_24", 0, "24"},
                {"GUISOUND_WARNING", 0, "Sound"},
                {"GUISOUND_MUSTRESTART", 0, "The change takes effect when Orvane starts again."},
                {"GUI_3DACCEL", 0, "3-D device"},
                {"GUI_VIDEOMODES", 0, "Video modes"},
                {"GUI_VIDEOMODE_HINT", 0, "The size and colours of the game's picture"},
                {"GUI_BRIGHTNESS", 0, "Brightness"},
                {"GUI_VIEWSIZE", 0, "View size"},
                {"GUI_MINTEXDIM", 0, "Smallest texture side"},
                {"GUI_BACKBUF_IN_SYSMEM", 0, "Draw in memory"},
                {"GUI_RGBVERTEX", 0, "Coloured lights"},
                {"GUI_ADVANCED", 0, "Advanced"},
                {"GUI_ADVANCED_TITLE", 0, "Advanced display"},
                {"GUI_ADVANCED_WARNING", 0, "These choices can leave the game without a picture."},
                {"GUI_DISPLAYDEVICES", 0, "Display devices"},
                {"GUI_3DDEVICES", 0, "3-D devices"},
                {"GUI_CLEAR_DISPLAY", 0, "Clear each frame"},
                {"GUI_DISABLE_PAGE_FLIP", 0, "No page flip"},
                {"GUI_TEXTURE", 0, "Texture"},
                {"GUI_GEOMETRY", 0, "Geometry"},
                {"GUI_LIGHTING", 0, "Lighting"},
                {"GUI_GEOMETRY_VERTEX", 0, "Points"},
                {"GUI_GEOMETRY_WIREFRAME", 0, "Wire frame"},
                {"GUI_GEOMETRY_SOLID", 0, "Solid"},
                {"GUI_GEOMETRY_TEXTURE", 0, "Textured"},
                {"GUI_TEXTURE_AFFINE", 0, "Affine"},
                {"GUI_TEXTURE_PERSPECT", 0, "Perspective"},
                {"GUI_LIGHTING_FULL", 0, "Full"},
                {"GUI_LIGHTING_NONE", 0, "None"},
                {"GUI_LIGHTING_DIFFUSE", 0, "Diffuse"},
                {"GUI_LIGHTING_GOURAUD", 0, "Gouraud"},
                {"GUI_QUIT_CONFIRM", 0, "Leave the game?"},
                {"GUI_LOADING", 0, "Loading"},
                // The game layer's errors, notices and quicksave.
                {"ERR_CANNOT_LOAD_FILE", 0, "The file %s cannot be loaded."},
                {"ERR_CANNOT_LOAD_LEVEL", 0, "The level cannot be loaded."},
                {"ERR_OUT_OF_MEMORY", 0, "Orvane has run out of memory."},
                {"ERR_BAD_EPISODE_FILE", 0,
                 "The episode's entry %d goes to %d, which it does not hold."},
                {"ERR_INVALID_EPISODE", 0, "(%s: no episode)"},
                {"ERR_CHANGING_VIDEO_MODE", 0, "Display"},
                {"ERR_CHANGING_VIDEO_DESC", 0,
                 "The chosen display cannot be opened; the one that last worked is tried again."},
                {"ERR_CHANGING_VIDEO_ABORT", 0, "No display can be opened for the game."},
                {"GAME_INTERNALCAM", 0, "Through the eyes"},
                {"GAME_EXTERNALCAM", 0, "From behind"},
                {"GAME_SCREENSIZE", 0, "View size %d"},
                {"GAME_GAMMA", 0, "Brightness %d"},
                {"GAME_SCREENSHOT", 0, "Screenshot taken"},
                {"GUI_SLQUICKSAVE", 0, "Quick save"},
                {"GUI_SLGAMEQUICKSAVED", 0, "Game saved"},
                {"GUI_SLUNREADABLE", 0, "(cannot be read)"},
            })))))))),
        uni);
    std::string notes =
        textFile({"# Sample notes, read through the text reader", "title=\"Orvane sample content\"",
                  "version=1", "folders resource, episode, player \\", "    controls, video",
                  "; an old-style remark", "end"});
    std::string crlf = textFile(
        {"# Written with CRLF line ends", "speed=2.5 gravity=4.0", "Mixed=Case Stays=When asked"},
        true);
    return {
        {"ui\\vxstrings.uni", strings},
        {"misc\\notes.txt", notes},
        {"misc\\crlf.txt", crlf},
        {"misc\\level.txt", levelStyleText(16 * 1024, 7)},
    };
}

int writeSampleArchive(const std::string& outDir) {
    return writeFile(outDir + "/resource/sample.gob", gobArchive(sampleArchiveMembers()));
}

} // namespace dg

namespace dg {

namespace {

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Smooth value noise in 0..1 that wraps at the texture's sides, from a few
// octaves of lattice values blended with a smoothstep.
double valueNoise(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t seed) {
    double sum = 0, weight = 0, amp = 1;
    for (uint32_t cell = 16; cell >= 2; cell /= 2, amp *= 0.5) {
        uint32_t cw = w / cell ? w / cell : 1, ch = h / cell ? h / cell : 1;
        double fx = (double)x / cell, fy = (double)y / cell;
        uint32_t x0 = (uint32_t)fx, y0 = (uint32_t)fy;
        double tx = fx - x0, ty = fy - y0;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        auto at = [&](uint32_t cx, uint32_t cy) {
            return (hash(cx % cw, cy % ch, seed + cell) & 0xFFFF) / 65535.0;
        };
        double top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
        double bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
        sum += amp * (top * (1 - ty) + bottom * ty);
        weight += amp;
    }
    return sum / weight;
}

char grey(int level) {
    return (char)sampleGrey(level < 32 ? 32 : level > 250 ? 250 : level);
}

} // namespace

std::string sampleBricks(uint32_t w, uint32_t h) {
    std::string px;
    const uint32_t brickW = w / 2 ? w / 2 : 1, brickH = h / 4 ? h / 4 : 1;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t course = y / brickH;
            uint32_t sx = (x + (course & 1) * brickW / 2) % w;
            uint32_t brick = sx / brickW;
            bool mortar = y % brickH < 2 || sx % brickW < 2;
            int shade = mortar ? 180 : 80 + (int)(hash(brick, course, 7) % 40);
            shade += (int)(hash(x, y, 3) % 9) - 4; // grain
            px.push_back(grey(shade));
        }
    return px;
}

std::string samplePlates(uint32_t w, uint32_t h, bool lit) {
    std::string px;
    const uint32_t plate = w / 2 ? w / 2 : 1;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t px0 = x % plate, py0 = y % plate;
            int shade = 140;
            if (px0 == 0 || py0 == 0) shade = 200;                // lit bevel
            if (px0 == plate - 1 || py0 == plate - 1) shade = 70; // shadowed bevel
            uint32_t rx = px0 < plate / 2 ? px0 : plate - 1 - px0;
            uint32_t ry = py0 < plate / 2 ? py0 : plate - 1 - py0;
            if (rx >= 2 && rx <= 3 && ry >= 2 && ry <= 3) shade = lit ? 250 : 110; // rivets
            shade += (int)(hash(x, y, 11) % 7) - 3;
            px.push_back(grey(shade));
        }
    return px;
}

std::string sampleNoise(uint32_t w, uint32_t h, uint32_t seed) {
    std::string px;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            px.push_back(grey(40 + (int)(valueNoise(x, y, w, h, seed) * 200)));
    return px;
}

std::string sampleGrate(uint32_t side) {
    std::string px;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const bool bar = x % 8 < 2 || y % 8 < 2;
            // Bars lit along one edge; the holes are the key.
            const int shade = (x % 8 == 0 || y % 8 == 0) ? 190 : 120;
            px.push_back(bar ? grey(shade + (int)(hash(x, y, 13) % 9) - 4) : (char)0);
        }
    return px;
}

std::string sampleFlare(uint32_t side, uint32_t cel) {
    std::string px;
    const double half = side / 2.0;
    const double ring = 0.45 + 0.12 * cel; // the ring widens cel by cel
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            double dx = (x + 0.5 - half) / half, dy = (y + 0.5 - half) / half;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d >= 1.0) {
                px.push_back(0); // the key: not drawn
            } else if (std::fabs(d - ring) < 0.07) {
                px.push_back((char)(cel % 2 ? 1 : 4)); // red or yellow
            } else if (d < ring) {
                px.push_back(grey(250 - (int)(d / ring * (60 + 30 * cel))));
            } else {
                // A faint halo beyond the ring, with holes that show the key.
                bool hole = hash(x, y, 17 + cel) % 5 == 0;
                px.push_back(hole ? 0 : grey(140 - (int)((d - ring) * 150)));
            }
        }
    return px;
}

namespace {

// A texture whose further levels take one texel of every 2 x 2 (the top
// left): pure colours stay themselves, where averaging 8-bit indices would
// turn them into greys.
MatTexture pointMips(uint32_t w, uint32_t h, std::string level, uint32_t levels) {
    MatTexture t;
    t.width = w;
    t.height = h;
    for (uint32_t i = 0; i < levels && w && h; ++i) {
        t.levels.push_back(level);
        std::string next;
        for (uint32_t y = 0; y + 1 < h; y += 2)
            for (uint32_t x = 0; x + 1 < w; x += 2) next.push_back(level[y * w + x]);
        level = next;
        w /= 2;
        h /= 2;
    }
    return t;
}

// Palette indices of the pure colours.
constexpr char kRed = 1, kGreen = 2, kYellow = 4;

// Boards of a crate: four planks with dark seams inside a darker frame,
// crossed by a brace, the grain running along the planks.
std::string crateBoards(uint32_t side) {
    std::string px;
    const uint32_t frame = side / 8, plank = side / 4;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const bool edge = x < frame || y < frame || x >= side - frame || y >= side - frame;
            const bool brace = (x > y ? x - y : y - x) < frame / 2 + 1;
            int shade = 150 + (int)(hash(y / plank, 0, 21) % 30);
            if (y % plank == 0) shade = 70; // seam
            if (edge || brace) shade = 105 + (int)(hash(x / 4, y / 4, 22) % 12);
            shade += (int)(hash(x / 8, y, 23) % 13) - 6; // grain
            px.push_back(grey(shade));
        }
    return px;
}

// A door's panel: riveted steel in two panels, the rivets dark or lit.
std::string doorPanel(uint32_t side, bool lit) {
    std::string px;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t px0 = x % (side / 2), py0 = y % side;
            int shade = 120 + (int)(hash(x, y, 31) % 7);
            if (px0 < 2 || py0 < 2) shade = 175;         // lit edge of a panel
            if (px0 >= side / 2 - 2) shade = 60;         // shadowed edge
            if (px0 % 8 == 4 && py0 % 8 == 4 && px0 > 2) // a rivet
                shade = lit ? 250 : 90;
            px.push_back(grey(shade));
        }
    return px;
}

// A white case with a red cross and a grey rim.
std::string medkitCase(uint32_t side) {
    std::string px;
    const uint32_t arm = side / 8, mid = side / 2;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const bool rim = x < 2 || y < 2 || x >= side - 2 || y >= side - 2;
            const bool cross = (x + arm >= mid && x < mid + arm && y >= 4 && y < side - 4) ||
                               (y + arm >= mid && y < mid + arm && x >= 4 && x < side - 4);
            px.push_back(rim ? grey(140) : cross ? kRed : grey(235));
        }
    return px;
}

// Chequer plate with yellow and black warning stripes along two sides.
std::string liftPlate(uint32_t side) {
    std::string px;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            if (y < side / 8 || y >= side - side / 8) {
                px.push_back((x + y) / 4 % 2 ? kYellow : grey(40));
                continue;
            }
            const bool bump = (x % 8 == 2 || x % 8 == 3) && (y % 8 == ((x / 8) % 2 ? 6 : 2));
            px.push_back(grey(bump ? 200 : 130 + (int)(hash(x, y, 41) % 9)));
        }
    return px;
}

// A red drum with two yellow hoops and a grey seam; u runs round it.
std::string barrelSides(uint32_t w, uint32_t h) {
    std::string px;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t band = y * 8 / h;
            if (band == 1 || band == 6)
                px.push_back(kYellow);
            else if (x < 2)
                px.push_back(grey(90));
            else
                px.push_back(kRed);
        }
    return px;
}

// A wall switch: a square button, red while off and green while on, in a
// dark plate. The level's switch is 0.4 of a unit across at 32 texels a
// unit, so it shows the first 12.8 texels of each side: the button takes
// texels 3 to 9, in its middle.
std::string switchPlate(uint32_t side, bool on) {
    std::string px;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const bool button = x >= 3 && x < 10 && y >= 3 && y < 10;
            const bool edge = x == 0 || y == 0 || x == 12 || y == 12;
            px.push_back(button ? (on ? kGreen : kRed) : grey(edge ? 60 : 110));
        }
    return px;
}

MatFile textured(std::vector<MatTexture> textures, uint32_t color) {
    MatFile m;
    m.type = 2;
    for (uint32_t i = 0; i < textures.size(); ++i) {
        m.cels.push_back(matTextureCel(i));
        m.cels.back().color = color; // drawn solid (far away), this colour
    }
    m.textures = std::move(textures);
    return m;
}

} // namespace

std::vector<SampleFile> sampleThingMaterials() {
    MatFile lamp;
    lamp.cels = {matSolidCel(70)}; // dark metal
    MatFile glow;
    glow.cels = {matSolidCel(4)}; // pure yellow
    MatFile knob;
    knob.cels = {matSolidCel(210)};
    return {
        {"mat/crate.mat", matBytes(textured({matMipTexture(64, 64, 1, crateBoards(64), 4)}, 150))},
        {"mat/door.mat", matBytes(textured({matMipTexture(64, 64, 1, doorPanel(64, false), 4),
                                            matMipTexture(64, 64, 1, doorPanel(64, true), 4)},
                                           120))},
        {"mat/doorknob.mat", matBytes(knob)},
        {"mat/medkit.mat", matBytes(textured({pointMips(32, 32, medkitCase(32), 3)}, 235))},
        {"mat/lift.mat", matBytes(textured({pointMips(64, 64, liftPlate(64), 4)}, 130))},
        {"mat/barrel.mat", matBytes(textured({pointMips(32, 64, barrelSides(32, 64), 3)}, 1))},
        {"mat/lamp.mat", matBytes(lamp)},
        {"mat/lampglow.mat", matBytes(glow)},
        {"mat/switch.mat", matBytes(textured({pointMips(16, 16, switchPlate(16, false), 3),
                                              pointMips(16, 16, switchPlate(16, true), 3)},
                                             160))},
    };
}

ParFile sampleCloud() {
    ParFile par;
    par.size = 0.06f;
    par.material = "flare.mat";
    par.lightingMode = 0;
    par.radius = 0.6f;
    par.insertOffset = {0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 96; ++i) {
        // Points spread through a ball, denser near the middle.
        double a = (hash(i, 1, 5) % 3600) / 3600.0 * 6.283185307;
        double b = (hash(i, 2, 5) % 1800) / 1800.0 * 3.141592654;
        double r = 0.5 * std::sqrt((hash(i, 3, 5) % 1000) / 1000.0);
        ParParticle p;
        p.x = (float)(r * std::sin(b) * std::cos(a));
        p.y = (float)(r * std::sin(b) * std::sin(a));
        p.z = (float)(r * std::cos(b));
        p.cel = i % 8 == 7 ? -1 : (int32_t)(i % 4);
        par.particles.push_back(p);
    }
    return par;
}

std::vector<SampleFile> sampleMaterials() {
    std::vector<SampleFile> files;

    MatFile bricks;
    bricks.type = 1 | 2;
    bricks.cels = {matTextureCel(0)};
    bricks.cels[0].color = 100;
    bricks.textures = {matMipTexture(64, 64, 1, sampleBricks(64, 64), 4)};
    bricks.palette = samplePalette();
    files.push_back({"mat/bricks.mat", matBytes(bricks)});

    // Two cels that an animated surface steps between: the rivets dark and
    // lit.
    MatFile plates;
    plates.type = 2;
    plates.cels = {matTextureCel(0), matTextureCel(1)};
    plates.textures = {matMipTexture(64, 64, 1, samplePlates(64, 64, false), 4),
                       matMipTexture(64, 64, 1, samplePlates(64, 64, true), 4)};
    files.push_back({"mat/plates.mat", matBytes(plates)});

    MatFile noise;
    noise.type = 2;
    noise.cels = {matTextureCel(0), matSolidCel(60)};
    noise.textures = {matMipTexture(128, 64, 1, sampleNoise(128, 64, 5), 3)};
    files.push_back({"mat/noise.mat", matBytes(noise)});

    // A grate of bars whose holes are the colour key: 8-bit, as the level's
    // palette draws it in software too. Its further levels keep a texel of
    // every 2 x 2, so that bars stay bars and holes holes.
    MatFile grate;
    grate.type = 2;
    grate.cels = {matTextureCel(0)};
    grate.cels[0].color = 120;
    MatTexture t = pointMips(32, 32, sampleGrate(32), 3);
    t.flags = 1;
    t.colorKey = 0;
    grate.textures = {t};
    files.push_back({"mat/grate.mat", matBytes(grate)});

    // A colour-keyed sprite: a glow in four cels, its ring of pure yellow
    // and red widening and fading as the cels step (texel 0 is the key).
    // The cels' colours are what particle squares on it are drawn in.
    MatFile flare;
    flare.type = 2;
    const uint32_t celColors[4] = {4, 1, 250, 3};
    for (uint32_t c = 0; c < 4; ++c) {
        MatTexture glow = matMipTexture(32, 32, 1, sampleFlare(32, c), 1);
        glow.flags = 1;
        glow.colorKey = 0;
        flare.textures.push_back(glow);
        flare.cels.push_back(matTextureCel(c));
        flare.cels.back().color = celColors[c];
    }
    files.push_back({"mat/flare.mat", matBytes(flare)});

    // A beam's side: across it (u) a white core fading to grey, edged in
    // red; along it (v) a faint ripple.
    MatFile beam;
    beam.type = 2;
    beam.cels = {matTextureCel(0)};
    beam.cels[0].color = 250;
    std::string px;
    for (uint32_t v = 0; v < 32; ++v)
        for (uint32_t u = 0; u < 16; ++u) {
            int from = u < 8 ? (int)(7 - u) : (int)(u - 8); // 0 at the core
            if (from == 7) {
                px.push_back((char)1);
                continue;
            }
            int shade = 250 - from * 22 - (int)((v + u) % 4) * 3;
            px.push_back(grey(shade));
        }
    beam.textures = {matMipTexture(16, 32, 1, px, 1)};
    files.push_back({"mat/beam.mat", matBytes(beam)});

    // The default material: one solid cel.
    MatFile dflt;
    dflt.cels = {matSolidCel(200)};
    files.push_back({"mat/dflt.mat", matBytes(dflt)});
    for (SampleFile& f : sampleThingMaterials()) files.push_back(std::move(f));
    for (SampleFile& f : sampleSaberMaterials()) files.push_back(std::move(f));
    return files;
}

SampleFile sampleColormap() {
    return {"misc/cmp/sample.cmp", cmpBytes(cmpFromPalette(samplePalette(), true))};
}

SampleFile sampleKeyframe() {
    // A three-node wave: the root stands still, node 2 swings its arm out and
    // back, and node 1 has no track. Markers at the swing's top and end.
    KeyFile key;
    key.type = 0x4;
    key.frames = 40;
    key.fps = 20.0f;
    key.joints = 3;
    key.markerSection = true;
    key.markers = {{20.0f, 1}, {39.0f, 2}};
    KeyNode root;
    root.number = 0;
    root.mesh = "torso";
    root.entries = {KeyEntry{}};
    KeyNode arm;
    arm.number = 2;
    arm.mesh = "rightarm";
    KeyEntry up;
    up.flags = 2;
    up.pos = {0.05f, 0.0f, 0.1f};
    up.drot = {0.0f, 0.0f, 4.5f};
    KeyEntry down = up;
    down.frame = 20.0f;
    down.rot = {0.0f, 0.0f, 90.0f};
    down.drot = {0.0f, 0.0f, -4.5f};
    arm.entries = {up, down};
    key.nodes = {root, arm};
    return {"3do/key/wave.key", keyText(key)};
}

std::vector<SampleFile> sampleSprites() {
    SprFile dflt;
    dflt.material = "dflt.mat";
    dflt.geometry = 3;
    SprFile plates;
    plates.material = "plates.mat";
    plates.type = 1;
    plates.width = 0.6f;
    plates.height = 0.6f;
    plates.lighting = 2;
    plates.texture = 1;
    plates.offset = {0.0f, 0.0f, 0.2f};
    SprFile flare;
    flare.material = "flare.mat";
    flare.type = 2;
    flare.width = 0.5f;
    flare.height = 0.5f;
    flare.extraLight = 0.5f;
    // A bolt in flight: a small bright glow of the flare.
    SprFile bolt = flare;
    bolt.width = 0.08f;
    bolt.height = 0.08f;
    bolt.extraLight = 1.0f;
    return {{"misc/spr/default.spr", sprText(dflt)},
            {"misc/spr/plates.spr", sprText(plates)},
            {"misc/spr/flare.spr", sprText(flare)},
            {"misc/spr/bolt.spr", sprText(bolt)}};
}

SampleFile sampleCloudFile() {
    return {"misc/par/sample.par", parText(sampleCloud())};
}

SampleFile sampleEngineStrings() {
    UniOptions uni;
    uni.comment = "Texts of the engine's messages to the player";
    return {
        "misc/veskStrings.uni",
        uniTable(
            {
                {"CONSOLE COMMAND NOT RECOGNIZED", 0, "That command is not known."},
                {"%s_IS_%s", 0, "%s is %s."},
                {"ON", 0, "on"},
                {"OFF", 0, "off"},
                {"FLYING_ON", 0, "Flying."},
                {"FLYING_OFF", 0, "Walking again."},
                {"%s_HAS_LEFT_THE_GAME", 0, "%s has left the game."},
                {"SERVER_LEFT_GAME", 0, "The host has left the game."},
                {"PRESS_ACTIVATE_TO_RESPAWN", 0, "Press Activate to play on."},
                {"PRESS_ACTIVATE_TO_RESTART", 0, "Press Activate to start the level again."},
                {"PRESS_ACTIVATE_TO_RESTORE", 0, "Press Activate to go back to your last save."},
                {"GAME_SAVED", 0, "Game saved."},
                {"GAME_NOT_SAVED", 0, "The game could not be saved."},
                {"GAME_NOT_LOADED", 0, "The saved game could not be loaded."},
                {"%s_HAS_JOINED_THE_GAME", 0, "%s has joined the game."},
                {"MULTI_TIMELIMIT", 0, "Time is up."},
                {"MULTI_SCORELIMIT", 0, "The score limit is reached."},
                {"%s_WAS_KILLED_BY_%s", 0, "%s was killed by %s."},
                {"%s_COMMITTED_SUICIDE0", 0, "%s took the short way out."},
                {"%s_COMMITTED_SUICIDE1", 0, "%s tripped over their own feet."},
                {"%s_COMMITTED_SUICIDE2", 0, "%s forgot which end is which."},
                {"%s_COMMITTED_SUICIDE3", 0, "%s scored for the other side."},
                {"%s_DIED", 0, "%s died."},
                {"%s_SAYS_%s", 0, "%s: %s"},
                {"MULTI_EJECTED", 0, "The host has put you out of the game."},
            },
            uni)};
}

std::vector<SampleFile> sampleWorldResources() {
    std::vector<SampleFile> files = sampleModels();
    for (SampleFile& f : sampleSaberModels()) files.push_back(std::move(f));
    for (SampleFile& f : samplePlayerTeamFiles()) files.push_back(std::move(f));
    for (SampleFile& f : sampleSprites()) files.push_back(std::move(f));
    files.push_back(sampleCloudFile());
    files.push_back(sampleEngineStrings());
    for (SampleFile& f : sampleAiClasses()) files.push_back(std::move(f));
    return files;
}

namespace {

AiInstinctLine instinct(const char* name, std::vector<float> params = {},
                        const char* comment = "") {
    AiInstinctLine l;
    l.name = name;
    l.params = std::move(params);
    l.comment = comment;
    return l;
}

} // namespace

AiFile sampleBystanderClass() {
    AiFile f;
    f.comments = {"a bystander: looks about, and runs from danger"};
    f.header = {{"alignment", "0"}, {"fov", "120"}, {"sightdist", "10"}, {"heardist", "8"}};
    f.instincts = {
        instinct("listen", {0.0f, 0.0f}),   instinct("randomturn", {6000, 3}, "every six seconds"),
        instinct("sensedanger", {2.5f, 0}), instinct("flee", {3, 0, 6, 4000}),
        instinct("talk", {8000, 0.2f}),
    };
    return f;
}

AiFile sampleBrawlerClass() {
    AiFile f;
    f.comments = {"a brawler: closes in, charges and claws"};
    f.header = {{"alignment", "-1"}, {"rank", "2"},      {"fov", "140"},     {"sightdist", "15"},
                {"heardist", "15"},  {"maxstep", "0.4"}, {"accuracy", "0.6"}};
    f.instincts = {
        instinct("listen", {1, 1.5f}),
        instinct("lookfortarget", {500, 12000}),
        instinct("follow", {0, 2, 3, 0}),
        // A claw about every second at a body within its reach: ms
        // between, cone, reach, aim error, nearest, delay once alerted.
        instinct("primaryfire", {1000, 0.6f, 0.8f, 0, 0, 1000, 0, 0, 0, 0}),
        // A lunge from two or three units: its speed is the distance times
        // the factor, kept below what a body takes harm from. It claws at
        // touches with a second weapon, which the brawler has not.
        instinct("charge", {2500, 0.6f, 3, 1, 500, 0.8f}, "ms, cone, far, near, delay, factor"),
        instinct("opendoors"),
        instinct("jump", {1500, 0.6f, 1.2f}),
        instinct("retreat", {0.3f, 0.5f, 2000, 2}),
        instinct("flee", {3, 1000, 8}, "step, ms between looks back, longest flight"),
        instinct("returnhome"),
    };
    return f;
}

AiFile sampleGunnerClass(bool sharp) {
    AiFile f;
    f.comments = {sharp ? "a gunner as the hardest difficulty has it: quicker and surer"
                        : "a gunner: keeps its distance and fires bursts"};
    f.header = {
        {"accuracy", sharp ? "0.85" : "0.6"}, {"alignment", "-1"}, {"rank", "1"}, {"fov", "120"},
        {"sightdist", sharp ? "25" : "20"},   {"heardist", "12"}};
    f.instincts = {
        instinct("listen", {1, 0}),
        instinct("lookfortarget", {sharp ? 300.0f : 500.0f, 12000}),
        instinct("follow", {4, 6, 8, 1}),
        // Bursts: ms between, cone, reach, aim error, nearest, delay once
        // alerted, chance to lead, chance of the second weapon, extra shots,
        // ms between shots. The cone is seen from the raised right hand the
        // shots leave, 0.26 beside the line the gunner faces along: a target
        // it faces at the nearest unit stands about as far to the side of
        // the hand's line, so the cone lets 0.35 of it go sideways. Two and
        // a half seconds between bursts leave a player who turns to it and
        // fires time to win: at one and a half, the hall's gunner took a
        // player standing at the start from full health to none in five
        // seconds. The delay once alerted also starts again at every change
        // of the gunner's mode (it steps aside, it runs): at half a second
        // a burst followed the last within a second whenever it moved, and
        // a player turning about to find the hall's gunner lost 90 health
        // in five seconds on the easiest difficulty.
        instinct("primaryfire", {sharp ? 1100.0f : 2500.0f, 0.65f, 12, sharp ? 0.08f : 0.15f, 1,
                                 sharp ? 300.0f : 1500.0f, 1, 0, 2, 250}),
        instinct("dodge", {1, 1.5f}),
        instinct("hitandrun", {4000, 2500}),
        instinct("withdraw", {3000, 2}),
        instinct("returnhome"),
    };
    return f;
}

std::vector<SampleFile> sampleAiClasses() {
    return {{"misc/ai/default.ai", aiText(sampleBystanderClass())},
            {"misc/ai/brawler.ai", aiText(sampleBrawlerClass())},
            {"misc/ai/gunner.ai", aiText(sampleGunnerClass(false))},
            {"misc/ai/" + aiFileName("gunner.ai", 2), aiText(sampleGunnerClass(true))}};
}

int writeSampleRenderData(const std::string& outDir) {
    std::vector<SampleFile> files = sampleMaterials();
    files.push_back(sampleColormap());
    files.push_back(sampleKeyframe());
    for (SampleFile& f : sampleModels()) files.push_back(std::move(f));
    // The second level's fencer and the sabers.
    for (SampleFile& f : sampleSaberModels()) files.push_back(std::move(f));
    // The multiplayer team figures the character screens and the game show.
    for (SampleFile& f : samplePlayerTeamFiles()) files.push_back(std::move(f));
    for (SampleFile& f : sampleSprites()) files.push_back(std::move(f));
    files.push_back(sampleCloudFile());
    for (const SampleFile& f : files)
        if (!writeFile(outDir + "/" + f.path, f.bytes)) return 0;
    return 1;
}

namespace {

constexpr uint32_t kSoundRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

// Samples -1..1 as a 16-bit mono wave.
std::string monoWav(const std::vector<float>& samples) {
    Bytes b;
    for (float v : samples) {
        float c = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
        b.i16((int16_t)std::lround(c * 32767.0f));
    }
    WavSpec spec;
    spec.rate = kSoundRate;
    spec.samples = b.take();
    return wav(spec);
}

// A repeatable noise source, -1..1.
struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return (float)((state >> 8) & 0xFFFF) / 32767.5f - 1.0f;
    }
};

// Scaled so that the loudest sample has the given size.
std::vector<float> normalized(std::vector<float> s, float peak) {
    float most = 0.0f;
    for (float v : s) most = std::fmax(most, std::fabs(v));
    if (most > 0.0f)
        for (float& v : s) v *= peak / most;
    return s;
}

// A footstep: a burst of noise through a one-pole low-pass (the smaller
// `smooth`, the duller), with a ring of the given pitch for metal.
std::vector<float> footstep(float smooth, double ringHz, float ring, uint32_t seed) {
    const uint32_t n = kSoundRate / 8;
    std::vector<float> s(n);
    Noise noise{seed};
    float low = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = (double)i / kSoundRate;
        low += smooth * (noise.next() - low);
        s[i] = (float)(std::exp(-t * 40.0) * low +
                       ring * std::exp(-t * 18.0) * std::sin(kTwoPi * ringHz * t));
    }
    return normalized(s, 0.6f);
}

// A tone gliding from one pitch to another with a few harmonics, faded in
// and out.
std::vector<float> glide(double seconds, double fromHz, double toHz, float peak) {
    const uint32_t n = (uint32_t)(seconds * kSoundRate);
    std::vector<float> s(n);
    double phase = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = (double)i / n;
        phase += kTwoPi * (fromHz + (toHz - fromHz) * t) / kSoundRate;
        const double env = std::fmin(1.0, t * 20.0) * std::fmin(1.0, (1.0 - t) * 8.0);
        s[i] = (float)(peak * env *
                       (0.7 * std::sin(phase) + 0.2 * std::sin(2 * phase) +
                        0.1 * std::sin(3 * phase)));
    }
    return s;
}

std::vector<float> explosion() {
    const uint32_t n = kSoundRate * 6 / 5;
    std::vector<float> s(n);
    Noise noise{77};
    float low = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const double t = (double)i / kSoundRate;
        low += 0.08f * (noise.next() - low);
        s[i] = (float)(std::exp(-t * 3.0) * (low + 0.1 * std::sin(kTwoPi * 45.0 * t)));
    }
    return normalized(s, 0.9f);
}

// The console's chime: two bell tones a fifth apart, the second struck a
// little later.
std::vector<float> chime() {
    const uint32_t n = kSoundRate * 3 / 5;
    std::vector<float> s(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = (double)i / kSoundRate;
        const double late = t > 0.08 ? t - 0.08 : 0.0;
        double v = std::exp(-t * 7.0) *
                   (std::sin(kTwoPi * 880.0 * t) + 0.3 * std::sin(kTwoPi * 2640.0 * t));
        if (t > 0.08)
            v += std::exp(-late * 6.0) *
                 (std::sin(kTwoPi * 1320.0 * late) + 0.25 * std::sin(kTwoPi * 3960.0 * late));
        s[i] = (float)v;
    }
    return normalized(s, 0.5f);
}

// A mains hum of one second: whole periods of every partial, so that it
// loops without a seam.
std::vector<float> hum() {
    std::vector<float> s(kSoundRate);
    for (uint32_t i = 0; i < kSoundRate; ++i) {
        const double t = (double)i / kSoundRate;
        s[i] = (float)(0.25 * std::sin(kTwoPi * 60.0 * t) + 0.12 * std::sin(kTwoPi * 120.0 * t) +
                       0.06 * std::sin(kTwoPi * 180.0 * t));
    }
    return s;
}

// Glides one after another.
std::vector<float> glides(std::initializer_list<std::array<double, 4>> parts) {
    std::vector<float> s;
    for (const auto& [secs, from, to, peak] : parts) {
        const std::vector<float> part = glide(secs, from, to, (float)peak);
        s.insert(s.end(), part.begin(), part.end());
    }
    return s;
}

// A siren of one second, rising and falling twice; it loops.
std::vector<float> siren() {
    std::vector<float> s;
    for (int k = 0; k < 2; ++k)
        for (auto [from, to] : {std::pair{600.0, 950.0}, std::pair{950.0, 600.0}}) {
            const std::vector<float> part = glide(0.25, from, to, 0.5f);
            s.insert(s.end(), part.begin(), part.end());
        }
    return s;
}

SndVariant variant(const char* mode, const char* sound) {
    SndVariant v;
    v.mode = mode;
    v.sound = sound;
    return v;
}

// Footsteps follow the thing; its cries too, louder and heard farther.
SndVariant following(const char* mode, const char* sound, float maxDistance, float volume) {
    SndVariant v = variant(mode, sound);
    v.flags = 0x80;
    v.minDistance = 0.5f;
    v.maxDistance = maxDistance;
    v.volume = volume;
    return v;
}

void footsteps(SndFile& f) {
    const char* grounds[][2] = {
        {"hard", "stephard.wav"}, {"metal", "stepmetal.wav"}, {"earth", "stepearth.wav"}};
    for (const auto& g : grounds)
        for (const char* step : {"lwalk", "rwalk", "lrun", "rrun"})
            f.variants.push_back(following((std::string(step) + g[0]).c_str(), g[1], 3.0f, 0.8f));
}

VxlTemplate templateLine(const char* name, const char* base, const char* params) {
    VxlTemplate t;
    t.name = name;
    t.base = base;
    t.params = params;
    return t;
}

} // namespace

SndFile samplePlayerClass() {
    SndFile f;
    footsteps(f);
    f.variants.push_back(following("jump", "jump.wav", 4.0f, 1.0f));
    f.variants.push_back(following("landhard", "stephard.wav", 3.0f, 1.0f));
    f.variants.push_back(following("landmetal", "stepmetal.wav", 3.0f, 1.0f));
    f.variants.push_back(following("landearth", "stepearth.wav", 3.0f, 1.0f));
    for (const char* cry : {"hurt1.wav", "hurt2.wav", "hurt3.wav"})
        f.variants.push_back(following("hurtimpact", cry, 6.0f, 1.0f));
    f.variants.push_back(following("death1", "death.wav", 8.0f, 1.2f));
    f.variants.push_back(variant("fire1", "fire.wav"));
    return f;
}

SndFile sampleWalkerClass() {
    SndFile f;
    footsteps(f);
    for (const char* cry : {"hurt1.wav", "hurt2.wav", "hurt3.wav"})
        f.variants.push_back(following("hurtimpact", cry, 6.0f, 1.0f));
    f.variants.push_back(following("death1", "death.wav", 8.0f, 1.2f));
    // The enemies' moods: a bark when they find their target, a whine when
    // they are afraid, a rising call when they win.
    f.variants.push_back(following("alert", "alert.wav", 10.0f, 1.0f));
    f.variants.push_back(following("fear", "fear.wav", 8.0f, 1.0f));
    f.variants.push_back(following("victory", "victory.wav", 10.0f, 1.0f));
    // Shots and blasts stay where they were made.
    SndVariant fire = variant("fire1", "fire.wav");
    fire.flags = 0x40;
    fire.minDistance = 1.0f;
    fire.maxDistance = 8.0f;
    f.variants.push_back(fire);
    return f;
}

std::vector<SampleFile> sampleSounds() {
    return {
        {"sound/stephard.wav", monoWav(footstep(0.6f, 0.0, 0.0f, 11))},
        {"sound/stepmetal.wav", monoWav(footstep(0.9f, 1250.0, 0.4f, 12))},
        {"sound/stepearth.wav", monoWav(footstep(0.08f, 0.0, 0.0f, 13))},
        {"sound/hurt1.wav", monoWav(glide(0.25, 330.0, 260.0, 0.4f))},
        {"sound/hurt2.wav", monoWav(glide(0.3, 380.0, 250.0, 0.55f))},
        {"sound/hurt3.wav", monoWav(glide(0.35, 440.0, 230.0, 0.7f))},
        {"sound/death.wav", monoWav(glide(0.9, 420.0, 110.0, 0.7f))},
        {"sound/jump.wav", monoWav(glide(0.15, 200.0, 420.0, 0.3f))},
        {"sound/fire.wav", monoWav(glide(0.25, 1800.0, 300.0, 0.5f))},
        {"sound/explode.wav", monoWav(explosion())},
        {"sound/hum.wav", monoWav(hum())},
        {"sound/set_vlo2.wav", monoWav(chime())},
        {"sound/alarm.wav", monoWav(siren())},
        {"sound/alert.wav",
         monoWav(glides(
             {{0.1, 260.0, 520.0, 0.6}, {0.05, 520.0, 500.0, 0.0}, {0.14, 280.0, 620.0, 0.7}}))},
        {"sound/fear.wav", monoWav(glides({{0.2, 560.0, 480.0, 0.5}, {0.3, 480.0, 260.0, 0.45}}))},
        {"sound/victory.wav",
         monoWav(glides(
             {{0.12, 330.0, 330.0, 0.5}, {0.12, 440.0, 440.0, 0.5}, {0.3, 660.0, 700.0, 0.6}}))},
        {"misc/snd/player.snd", sndText(samplePlayerClass())},
        {"misc/snd/walker.snd", sndText(sampleWalkerClass())},
    };
}

VxlFile sampleStaticWorld() {
    VxlFile f;
    f.withGeometry = false;
    f.materials = {{"dflt.mat"}, {"plates.mat"}};
    f.models = {"crate.3do"};
    // The templates every level shares. Words of modules still to come are
    // written already; the engine skips the ones it does not read yet. Items
    // respawn in both kinds of game.
    f.templates = {
        // The player turns by its rotational thrust (physics flag 0x1000) and
        // pitches its head (type flag 0x1). Its body is the figure's: a
        // sphere of 0.3 at the hips, 0.9 above the floor, that passes the
        // gap a closed door leaves; the eye in the head, 1.75 above the
        // floor. It walks 2 units a second (thrust over drag) and runs 4,
        // and jumps half a unit.
        templateLine("player", "none",
                     "type=player collide=1 move=physics size=0.3 movesize=0.3 "
                     "thingflags=0x20000001 light=0.2 mass=60 physflags=0x5a4f height=0.9 "
                     "eyeoffset=(0/0/0.85) airdrag=0.5 surfdrag=3 staticdrag=0.3 maxvel=1 "
                     "maxthrust=6 maxrotthrust=400 maxrotvel=200 typeflags=0x1 jumpspeed=2 "
                     "health=100 maxhealth=100"),
        // An item lies on the floor under a body's sphere: its own sphere
        // reaches up to the sphere of a body that walks over it.
        templateLine("item", "none",
                     "type=item collide=1 move=none size=0.6 movesize=0.1 typeflags=0x3"),
        templateLine("prop", "none", "type=cog collide=1 move=none size=0.3 movesize=0.3"),
        // Its height keeps the crate resting on the floor, where a thing
        // without one keeps its model's radius above it. Others meet a
        // sphere reaching up to a body's, so that a figure walking into a
        // crate stops at it.
        templateLine("crate", "none",
                     "type=cog collide=1 move=physics size=0.5 movesize=0.25 "
                     "thingflags=0x400000 mass=40 physflags=0x1 airdrag=0.5 surfdrag=3 "
                     "staticdrag=0.3 height=0.25 model3d=crate.3do"),
        // What a player killed in a network game leaves behind: its items,
        // for whoever takes it; it does not come back.
        templateLine("+backpack", "item", "model3d=crate.3do"),
    };
    for (VxlTemplate& t : sampleSaberTemplates()) f.templates.push_back(std::move(t));
    // Room for the scripts of inventory bins, made when the game defines
    // its bins.
    f.cogScriptCount = 8;
    f.cogCount = 8;
    return f;
}

std::vector<VxlTemplate> sampleProjectileTemplates() {
    auto projectile = [](const char* name, const char* move, const VxlWeaponWords& w) {
        return templateLine(name, "none",
                            (std::string("type=weapon collide=1 size=0.05 movesize=0.05 ") + move +
                             " " + vxlWeaponWords(w))
                                .c_str());
    };
    // What a shot leaves where it ends is a flash that harms nothing: the
    // level's own "blast" (a barrel's, a thermal's) is a different thing,
    // and the first template of a name is the one every level keeps.
    VxlWeaponWords bolt;
    // Spares its shooter, explodes at any contact and ends in the body it
    // hits: a bolt that glanced off would lie at the victim's feet and hurt
    // at every touch.
    bolt.typeFlags = 0x1 | 0x4 | 0x8;
    bolt.damageClass = 0x2;
    bolt.damage = 10.0f;
    bolt.explode = "flash";
    bolt.fleshHit = "flash";
    // A thermal: it bounces off walls and floors (its physics) and blows up
    // where it lies when its time is up, or 550 ms after it meets a thing.
    // A fuse alone is armed only by a thing, so one thrown at the floor lay
    // there unseen and went out without a blast.
    VxlWeaponWords grenade;
    grenade.typeFlags = 0x1 | 0x100 | 0x1000;
    grenade.damageClass = 0x2;
    grenade.explode = "blast";
    VxlWeaponWords bouncer;
    bouncer.typeFlags = 0x1 | 0x100 | 0x80000; // bounces twice, explodes at its end
    bouncer.damageClass = 0x2;
    bouncer.damage = 5.0f;
    bouncer.explode = "flash";
    VxlWeaponWords beam;
    beam.typeFlags = 0x1 | 0x2000 | 0x4000 | 0x8000; // a decaying ray with a trail
    beam.damageClass = 0x4;
    beam.damage = 30.0f;
    beam.rate = 2.0f;
    beam.minDamage = 5.0f;
    beam.trail = "spark";
    beam.elementSize = 0.5f;
    beam.range = 12.0f;
    beam.force = 20.0f;
    beam.explode = "flash";
    VxlWeaponWords zigzag;
    zigzag.typeFlags = 0x1 | 0x8000 | 0x10000; // a wandering ray
    zigzag.damageClass = 0x4;
    zigzag.damage = 15.0f;
    zigzag.trail = "spark";
    zigzag.elementSize = 0.4f;
    zigzag.trailCylRadius = 0.3f;
    zigzag.trailRandAngle = 30.0f;
    zigzag.range = 8.0f;
    zigzag.explode = "flash";
    return {
        templateLine("flash", "none",
                     "type=explosion collide=0 move=none timer=0.5 sprite=flare.spr"),
        templateLine("spark", "none", "type=debris collide=0 move=none timer=0.3"),
        // The bolter's muzzle flash: a glow at the barrel's end for a moment.
        templateLine("muzzle", "none", "type=ghost collide=0 move=none timer=0.06 sprite=bolt.spr"),
        projectile("bolt", "move=physics mass=0.1 vel=(0/6/0) timer=4 sprite=bolt.spr", bolt),
        projectile("grenade",
                   "move=physics mass=0.3 physflags=0x21 vel=(0/3/1) timer=2.5 sprite=bolt.spr",
                   grenade),
        projectile("bouncer", "move=physics mass=0.2 physflags=0x20 vel=(0/5/0) timer=3", bouncer),
        projectile("beam", "move=none", beam),
        projectile("zigzag", "move=none", zigzag),
    };
}

namespace {

// A level's thing standing upright, turned by the yaw.
VxlThing placedThing(int index, const char* templ, const char* name, VxlVec3 pos, float yaw,
                     int sector, const char* params = "") {
    VxlThing t;
    t.index = index;
    t.templ = templ;
    t.name = name;
    t.pos = pos;
    t.angles = {0, yaw, 0};
    t.sector = sector;
    t.params = params;
    return t;
}

} // namespace

VxlFile sampleLevel1() {
    enum { kBricks, kPlates, kNoise, kGrate, kDefault, kSwitch };
    VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"},
                   {"grate.mat"},  {"dflt.mat"},   {"switch.mat"}};
    f.colormaps = {"sample.cmp"};
    // The door's riveted leaf is drawn up to 8 units away, its plain leaf
    // beyond.
    f.header.lodDistances = {4.0f, 8.0f, 12.0f, 16.0f};
    VxlBox hall{{0, 0, 0}, {8, 8, 4}, kBricks, kPlates, kNoise};
    hall.coloredLight = true;
    VxlBox corridor{{8, 3, 0}, {14, 5, 3}, kBricks, kPlates, kDefault};
    corridor.light = 0.6f;
    corridor.hasTint = true;
    corridor.tint = {0.1f, 0.0f, 0.2f};
    // A switch of two cels on the north wall, by the door's first frame, at
    // the player's eye (1.75 above the floor): a button, red while off and
    // green while on.
    corridor.panels = {{3, 8.0f, 8.4f, 1.55f, 1.95f, kSwitch}};
    VxlBox court{{14, 0, 0}, {22, 8, 5}, kBricks, kPlates, kNoise};
    court.ceilingFlags = VXL_SURFACE_CEILING_SKY;
    court.light = 1.0f;
    VxlBox store{{14, 8, 0}, {22, 14, 4}, kPlates, kPlates, kNoise};
    store.light = 0.5f;
    store.ambient = 0.3f;
    // Up a ramp east of the court to a landing with a corner cut off.
    VxlBox ramp{{22, 2, 0}, {28, 6, 5}, kBricks, kNoise, kNoise};
    ramp.floorRise = 1.5f;
    ramp.light = 0.7f;
    VxlBox landing{{28, 0, 1.5f}, {34, 8, 6}, kBricks, kNoise, kPlates};
    landing.cornerCut = 2.5f;
    landing.light = 0.9f;
    // A pit north of the landing: whoever falls in dies (sector flag 0x40).
    VxlBox pit{{28.5f, 8, -4}, {31, 11, 6}, kBricks, kNoise, kNoise};
    pit.light = 0.3f;
    pit.sectorFlags = 0x40;
    // The level's exit: a bay along the whole of the hall's south side, to
    // the start's right; walking in ends the level. Opening the whole wall
    // keeps the numbers of the surfaces before it.
    VxlBox exit{{0, -2, 0}, {8, 0, 4}, kPlates, kPlates, kPlates};
    exit.light = 1.0f;
    // The lift's call switches at the eye of a body standing by them: on the
    // east wall over the floor, within reach from the floor beside the lift
    // and from the lift when down; and on the south wall over the lift at
    // its upper level (its top 3.005 high).
    landing.panels = {{1, 0.6f, 2.45f, 3.05f, 3.45f, kPlates},
                      {2, 33.1f, 33.9f, 4.55f, 4.95f, kPlates}};
    // A noise loses a unit crossing each side of a doorway.
    VxlDoor hallToCorridor{0, 1, 3, 5, 0, 3};
    VxlDoor corridorToCourt{1, 2, 3, 5, 0, 3};
    VxlDoor courtToStore{2, 3, 17, 19, 0, 3, kGrate};
    VxlDoor courtToRamp{2, 4, 2.5f, 5.5f, 0, 3};
    VxlDoor rampToLanding{4, 5, 2.5f, 5.5f, 1.5f, 4};
    VxlDoor landingToPit{5, 6, 29, 30.5f, 1.5f, 4};
    VxlDoor hallToExit{0, 7, 0, 8, 0, 4};
    std::vector<VxlDoor> doors = {hallToCorridor, corridorToCourt, courtToStore, courtToRamp,
                                  rampToLanding,  landingToPit,    hallToExit};
    for (VxlDoor& d : doors) d.distance = 1.0f;
    f = vxlFromBoxes(f, {hall, corridor, court, store, ramp, landing, pit, exit}, doors);
    enum { kHall, kCorridor, kCourt, kStore, kRamp, kLanding, kPit, kExit };
    // Every sample sound, with room for a few that scripts load in play;
    // the hum and the footsteps are loaded at once.
    for (const SampleFile& s : sampleSounds()) {
        // The console's chime is no level's.
        if (s.path.rfind("sound/", 0) != 0 || s.path == "sound/set_vlo2.wav") continue;
        const std::string name = s.path.substr(6);
        f.sounds.push_back({name, name == "hum.wav" || name.rfind("step", 0) == 0});
    }
    f.soundCount = (int64_t)f.sounds.size() + 8;
    f.soundClasses = {"player.snd", "walker.snd"};
    // The walker's keyframes, with room for a few that scripts play.
    f.keyframes = {"figure.key",  "figstand.key", "figrun.key",
                   "figfire.key", "figdeath.key", "figfidget.key"};
    f.keyframeCount = (int64_t)f.keyframes.size() + 4;
    f.puppets = {"walker.pup"};
    f.aiClasses = {"default.ai", "gunner.ai", "brawler.ai"};
    f.aiClassCount = 8;
    f.sectors[kStore].sound = "hum.wav";
    f.sectors[kStore].soundVolume = 0.6f;
    // The models of the level's things; the crate's comes with the static
    // world's template.
    f.models = {"door.3do", "medkit.3do", "lift.3do", "barrel.3do", "lamp.3do"};
    f.sprites = {"plates.spr", "bolt.spr", "flare.spr"};
    // The crate's light baked for where it stands: brighter towards its top
    // and warmer towards the lamp.
    VxlArchMesh crateLight;
    const ThreeDoFile crate = sampleCrate();
    for (const auto& v : crate.geosets[0][0].vertices) {
        // The crate's corners at +-0.25 taken to 0..1.
        const float x = 2.0f * v[0] + 0.5f, y = 2.0f * v[1] + 0.5f, z = 2.0f * v[2] + 0.5f;
        float light = 0.35f + 0.5f * z;
        float warm = 0.1f * (x + y);
        crateLight.vertices.push_back({light, light + warm, light, light - warm});
    }
    VxlArchObject crateObject;
    crateObject.meshes = {crateLight};
    f.archLights = {crateObject};
    // The level's own templates build on the shared ones.
    f.templates = {
        templateLine("lamp", "prop", "light=0.6 model3d=lamp.3do"),
        // Taken, it heals the taker.
        templateLine("medkit", "item", "respawn=30 model3d=medkit.3do cog=medkit.cog"),
        // Its feet grip as the player's do: walking thrust levels off at a
        // pace that does not hurt when it meets a wall. The player's body,
        // and a sphere of 0.75 that shots meet from its knees to its brow.
        templateLine("walker", "none",
                     "type=actor collide=1 move=physics size=0.75 movesize=0.3 "
                     "thingflags=0x20000001 mass=60 physflags=0x4a4f height=0.9 "
                     "eyeoffset=(0/0/0.85) health=40 maxhealth=40 airdrag=0.5 surfdrag=2.5 "
                     "soundclass=walker.snd model3d=figure.3do puppet=walker.pup"),
        // Things that move on paths; their frames come with each thing. The
        // door is met by the faces of its leaf (its size holds the leaf);
        // riders stand on the faces of the lift's block, which floor probes
        // find (thing flag 0x40), and its sizes hold the block.
        templateLine("door", "none",
                     "type=cog collide=3 move=path size=2.25 movesize=2.25 model3d=door.3do"),
        templateLine("lift", "none",
                     "type=cog collide=3 move=path size=0.9 movesize=0.9 thingflags=0x400040 "
                     "model3d=lift.3do"),
        // An explosive barrel: shot to death it bursts into a blast that
        // throws three chips, pushes and burns what it sees, and flashes.
        // The first template of a name wins, so the shots' blasts are this
        // one too: it shows the flare, or a thermal's blast was not seen.
        templateLine("chip", "none",
                     "type=debris move=physics size=0.03 movesize=0.03 timer=1.5 mass=1 "
                     "physflags=0x1 airdrag=0.2"),
        templateLine("blast", "none",
                     "type=explosion timer=1 light=0.1 maxlight=1.5 blasttime=0.8 range=1.5 "
                     "force=20 damage=30 damageclass=0x4 flashrgb=(120/80/20) debris=chip "
                     "debris=chip debris=chip sprite=flare.spr"),
        templateLine("barrel", "none",
                     "type=actor collide=1 move=physics size=0.5 movesize=0.2 mass=30 "
                     "physflags=0x4041 health=10 maxhealth=10 typeflags=0x60 explode=blast "
                     "height=0.2 model3d=barrel.3do"),
        templateLine("plaque", "prop", "sprite=plates.spr"),
        templateLine("embers", "none",
                     "type=particle move=none typeflags=0x4 count=48 material=flare.mat "
                     "elementsize=0.05 minsize=0.2 range=0.6"),
        templateLine("sparks", "none", "type=particle move=none particle=sample.par"),
        // A second of sparks where a script makes it.
        templateLine("burst", "sparks", "timer=1"),
        // A plate a player touches to be taken elsewhere (its sphere, 0.3
        // over the floor, reaches up to the sphere of a body walking onto
        // it, as an item's does), and the marks scripts place things at.
        templateLine("pad", "prop", "size=0.5 sprite=plates.spr"),
        templateLine("mark", "none", "type=ghost move=none"),
        // Drawn with the architecture (thing flag 0x8), in its baked light.
        templateLine("litcrate", "crate", "model3d=crate.3do thingflags=0x400008"),
    };
    const std::vector<VxlTemplate> projectiles = sampleProjectileTemplates();
    f.templates.insert(f.templates.end(), projectiles.begin(), projectiles.end());
    // The enemies, on the walker's body, after the weapons they name: a
    // gunner that fires the bolt on its fire keyframe's marker, and a
    // brawler whose weapon is a claw that reaches 1.2 from its centre, past
    // the sphere that others meet. A claw ends in the body or the wall it
    // meets, as a bolt does: one that stayed pressed against a body for its
    // lifetime hurt it at every touch, 8 a frame. It is the brawler's first weapon, fired at
    // its class's pace: a charge claws with the second weapon at every touch
    // of its target, and a brawler pressed against the player touched it
    // ten times a second.
    const std::vector<VxlTemplate> enemies = {
        templateLine("claw", "none",
                     "type=weapon collide=1 size=0.1 movesize=0.1 move=physics mass=0.1 "
                     "vel=(0/3/0) timer=0.4 typeflags=0xd damageclass=0x1 damage=8"),
        // The gunner's shots leave its right hand, held out level at the
        // shoulder as it fires; it walks 0.6 units a second, the brawler 1.2.
        // The brawler's thrust keeps its run from danger (twice its walking
        // pace) at 2.4, below the 2.5 at which a body meeting a wall is
        // hurt: at 4 a fleeing brawler broke itself on the corridor's
        // doorway.
        templateLine("gunner", "walker",
                     "aiclass=gunner.ai weapon=bolt typeflags=0x20000 maxthrust=1.5 "
                     "maxrotthrust=150 fireoffset=(0.26/0.62/0.64)"),
        templateLine("brawler", "walker",
                     "aiclass=brawler.ai weapon=claw maxthrust=3 maxrotthrust=200 health=60 "
                     "maxhealth=60")};
    f.templates.insert(f.templates.end(), enemies.begin(), enemies.end());
    f.thingCapacity = 256;
    auto thing = [](int index, const char* templ, const char* name, VxlVec3 pos, float yaw,
                    int sector, const char* params = "") {
        return placedThing(index, templ, name, pos, yaw, sector, params);
    };
    f.things = {
        thing(0, "player", "start", {2, 4, 0.9f}, -90, kHall, "soundclass=player.snd"),
        thing(1, "medkit", "medkit1", {11, 4.65f, 0.1f}, 0, kCorridor),
        thing(2, "medkit", "medkit2", {20, 12, 0.1f}, 0, kStore),
        thing(3, "crate", "crate1", {16, 2, 0.25f}, 30, kCourt),
        thing(4, "lamp", "lamp1", {7, 7, 0.3f}, 0, kHall),
        // One left out at each difficulty, and one left out of multiplayer.
        thing(5, "crate", "crate_not_easy", {18, 6, 0.25f}, 0, kCourt, "thingflags=0x401000"),
        thing(6, "crate", "crate_not_medium", {19, 6, 0.25f}, 0, kCourt, "thingflags=0x402000"),
        thing(7, "crate", "crate_not_hard", {20, 6, 0.25f}, 0, kCourt, "thingflags=0x404000"),
        thing(8, "medkit", "medkit_single", {1, 1, 0.1f}, 0, kHall, "thingflags=0x8000"),
        // The gunner of the court, the farther of the two: a sentry that
        // walks between its two points while it searches.
        thing(9, "gunner", "walker1", {18, 4, 0.9f}, 180, kCourt,
              "numframes=2 frame=(18/4/0.9) frame=(21/4/0.9)"),
        // A door along the corridor: it slides by frame 1 and turns a
        // quarter by frame 2, with a crate in its way.
        thing(10, "door", "door1", {9, 4, 0.5f}, 0, kCorridor,
              "numframes=3 frame=(9/4/0.5:0/0/0) frame=(11/4/0.5:0/0/0) "
              "frame=(13/4/0.5:0/90/0)"),
        thing(11, "crate", "crate_in_door", {11, 3.6f, 0.25f}, 0, kCorridor),
        // A crate that starts in the air over the court and falls.
        thing(12, "crate", "crate_falling", {18, 3, 3}, 0, kCourt),
        // A lift in the landing's south-east corner, its block's top a unit
        // and a half up and, at its lower frame, level with the floor. It
        // waits up.
        thing(13, "lift", "lift1", {33.45f, 0.55f, 2.505f}, 0, kLanding,
              "numframes=2 frame=(33.45/0.55/2.505:0/0/0) frame=(33.45/0.55/1.005:0/0/0)"),
        thing(14, "barrel", "barrel1", {15, 6, 0.2f}, 0, kCourt),
        thing(15, "plaque", "plaque1", {3, 7, 1.5f}, 0, kHall),
        thing(16, "embers", "embers1", {18, 3, 1.5f}, 0, kCourt),
        thing(17, "sparks", "sparks1", {5, 5, 1.5f}, 0, kHall),
        // The crate whose light is baked: arch-lighting object 0.
        thing(18, "litcrate", "litcrate1", {6, 2, 0.25f}, 0, kHall),
    };
    f.things[18].archLight = 0;
    // A gunner in the hall's far corner that sees the start; a brawler in
    // the court at the corridor's end, whose line to the start the closed
    // door's leaf (y 3.0..4.3 where the door stands) crosses and the slid
    // one (at x 11) leaves; and a brawler on the landing.
    f.things.push_back(thing(19, "gunner", "gunner1", {0.8f, 7.2f, 0.9f}, -155, kHall));
    f.things.push_back(thing(20, "brawler", "brawler1", {15.5f, 4.52f, 0.9f}, 90, kCourt));
    f.things.push_back(thing(21, "brawler", "brawler2", {30.5f, 7.2f, 2.4f}, 135, kLanding));

    // Where the store's pad takes the player, the pad itself, and where the
    // court's crates drop from.
    f.things.push_back(thing(22, "mark", "landing_spot", {31, 5, 2.4f}, 180, kLanding));
    f.things.push_back(thing(23, "pad", "pad1", {16, 11, 0.3f}, 0, kStore));
    f.things.push_back(thing(24, "mark", "drop_spot", {18, 2.5f, 2.5f}, 0, kCourt));

    // The scripts: the door opens when used; the switch on the wall beside
    // it opens it too, through the door's cog (cog 0); the ramp's trap
    // pulses while a body stands on it and sets off the alarm (cog 3); the
    // ambience plays from the start; the court's gunner walks its sentry
    // path; either call switch of the lift sends it to the other floor; the
    // store's pad takes a player to the landing; crates drop into the court;
    // the level's player actions forbid jumping in the store; the player is
    // given its weapons. Room is left for class cogs.
    f.cogScripts = {"door.cog",   "switch.cog",     "trap.cog",     "alarm.cog",   "ambience.cog",
                    "sentry.cog", "lift.cog",       "teleport.cog", "spawner.cog", "actions.cog",
                    "exit.cog",   "objectives.cog", "arms.cog"};
    f.cogScriptCount = 14;
    const auto [lower, upper] = sampleLiftSwitches(f);
    f.cogs = {
        {"door.cog", {"door=10"}, ""},
        {"switch.cog", {"button=" + std::to_string(sampleSwitchSurface(f)), "target=0"}, ""},
        {"trap.cog", {"pit=" + std::to_string((int)kRamp), "alarm=3"}, ""},
        {"alarm.cog", {"pit=" + std::to_string((int)kRamp)}, ""},
        {"ambience.cog",
         {"hall=" + std::to_string((int)kHall), "court=" + std::to_string((int)kCourt),
          "conveyor=" + std::to_string(sampleConveyorSurface(f))},
         ""},
        {"sentry.cog", {"sentry=9"}, ""},
        {"lift.cog",
         {"lift=13", "lower=" + std::to_string(lower), "upper=" + std::to_string(upper)},
         ""},
        {"teleport.cog", {"pad=23", "dest=22"}, ""},
        {"spawner.cog", {"spot=24"}, ""},
        {"actions.cog", {"room=" + std::to_string((int)kStore)}, ""},
        {"exit.cog", {"exit=" + std::to_string((int)kExit)}, ""},
        // Three goals from text 10, the third highlighted; the store reached
        // and the landing (the level's one secret) check theirs; the way
        // out earns three stars, four with the secret: enough for force
        // rank 1, so the force-power screen after it has powers to offer.
        {"objectives.cog",
         {"base=10", "goals=3", "bold=2", "secrets=1", "reached=" + std::to_string((int)kStore),
          "secret=" + std::to_string((int)kLanding), "exit=" + std::to_string((int)kExit),
          "stars=3"},
         ""},
        {"arms.cog", {}, ""},
    };
    f.cogCount = 16;
    return f;
}

std::pair<int, int> sampleLiftSwitches(const VxlFile& level) {
    // The landing's only plates on a wall: the lower on the east wall, the
    // upper on the south.
    const VxlSector& landing = level.sectors.at(5);
    int lower = -1, upper = -1;
    for (int i = landing.firstSurface; i < landing.firstSurface + landing.numSurfaces; ++i) {
        const VxlSurface& s = level.surfaces[i];
        if (s.material != 1 || s.normal.z != 0.0f) continue;
        if (s.normal.x < 0.0f) lower = i;
        if (s.normal.y > 0.0f) upper = i;
    }
    return {lower, upper};
}

int sampleSwitchSurface(const VxlFile& level) {
    // The corridor's surface on the switch's material.
    const VxlSector& corridor = level.sectors.at(1);
    for (int i = corridor.firstSurface; i < corridor.firstSurface + corridor.numSurfaces; ++i) {
        const int m = level.surfaces[i].material;
        if (m >= 0 && (size_t)m < level.materials.size() && level.materials[m].name == "switch.mat")
            return i;
    }
    return -1;
}

int sampleConveyorSurface(const VxlFile& level) {
    // The store's north wall: it faces south.
    const VxlSector& store = level.sectors.at(3);
    for (int i = store.firstSurface; i < store.firstSurface + store.numSurfaces; ++i)
        if (level.surfaces[i].normal.y < -0.5f && level.surfaces[i].adjoin < 0) return i;
    return -1;
}

VxlFile sampleArena() {
    enum { kBricks, kPlates, kNoise };
    VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
    f.colormaps = {"sample.cmp"};
    VxlBox hall{{0, 0, 0}, {12, 12, 4}, kBricks, kPlates, kNoise};
    hall.light = 0.9f;
    // A pit off the hall's east side: whoever falls in dies.
    VxlBox pit{{12, 4, -4}, {15, 8, 4}, kBricks, kNoise, kNoise};
    pit.light = 0.4f;
    pit.sectorFlags = 0x40;
    VxlDoor hallToPit{0, 1, 4.5f, 7.5f, 0, 3};
    hallToPit.distance = 1.0f;
    f = vxlFromBoxes(f, {hall, pit}, {hallToPit});
    enum { kHall, kPit };
    for (const SampleFile& snd : sampleSounds()) {
        if (snd.path.rfind("sound/", 0) != 0 || snd.path == "sound/set_vlo2.wav") continue;
        f.sounds.push_back({snd.path.substr(6), false});
    }
    f.soundCount = (int64_t)f.sounds.size() + 8;
    f.soundClasses = {"player.snd"};
    f.models = {"medkit.3do", "figure.3do"};
    f.keyframes = {"figure.key",  "figstand.key", "figrun.key",
                   "figfire.key", "figdeath.key", "figfidget.key"};
    f.keyframeCount = (int64_t)f.keyframes.size() + 4;
    f.puppets = {"walker.pup"};
    // Taken, it heals the taker; both come back in a network game as in a
    // single-player one. The players wear the walker's body, so that each
    // sees the others.
    f.templates = {
        // Shots meet a fighter's body from its knees to its brow, as they
        // meet the walkers'.
        templateLine("fighter", "player", "size=0.75 model3d=figure.3do puppet=walker.pup"),
        templateLine("medkit", "item", "respawn=30 model3d=medkit.3do cog=medkit.cog"),
        templateLine("supplies", "item", "respawn=20 model3d=crate.3do"),
    };
    // What the players' weapons fire, as in the first level: a level that
    // lacks them leaves the weapons' scripts firing nothing.
    const std::vector<VxlTemplate> projectiles = sampleProjectileTemplates();
    f.templates.insert(f.templates.end(), projectiles.begin(), projectiles.end());
    f.sprites = {"bolt.spr", "flare.spr"};
    f.thingCapacity = 128;
    auto thing = [](int index, const char* templ, const char* name, VxlVec3 pos, float yaw,
                    const char* params = "") {
        return placedThing(index, templ, name, pos, yaw, kHall, params);
    };
    // Four starts, one in each corner facing the middle.
    f.things = {
        thing(0, "fighter", "start0", {2, 2, 0.9f}, -45, "soundclass=player.snd"),
        thing(1, "fighter", "start1", {10, 10, 0.9f}, 135, "soundclass=player.snd"),
        thing(2, "fighter", "start2", {10, 2, 0.9f}, 45, "soundclass=player.snd"),
        thing(3, "fighter", "start3", {2, 10, 0.9f}, -135, "soundclass=player.snd"),
        thing(4, "medkit", "medkit1", {6, 2, 0.1f}, 0),
        thing(5, "medkit", "medkit2", {6, 10, 0.1f}, 0),
        thing(6, "supplies", "supplies1", {6, 6, 0.1f}, 0),
        thing(7, "crate", "crate1", {4, 6, 0.25f}, 20),
    };
    (void)kPit;
    // Each player is armed as play begins, on every machine.
    f.cogScripts = {"arms.cog"};
    f.cogs = {{"arms.cog", {}, ""}};
    f.cogScriptCount = 4;
    f.cogCount = 4;
    return f;
}

std::vector<SampleFile> sampleLevels() {
    std::vector<SampleFile> files = {{"vxl/static.vxl", vxlText(sampleStaticWorld())},
                                     {"vxl/level1.vxl", vxlText(sampleLevel1())},
                                     {"vxl/arena.vxl", vxlText(sampleArena())}};
    for (const auto& [name, cog] : sampleCogScripts())
        files.push_back({"cog/" + name, cogText(cog)});
    files.push_back({"cog/sentry.cog", cogText(sampleSentryScript())});
    files.push_back({"cog/exit.cog", cogText(sampleExitScript())});
    files.push_back({"cog/objectives.cog", cogText(sampleObjectivesScript())});
    return files;
}

} // namespace dg
