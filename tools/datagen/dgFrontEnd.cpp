/*
 * Supplies the words and lettering of the front end: key and text pairs for its screens, the level
 * briefings, the subtitles and the credits, and fonts drawn from DejaVu Sans. frontEndFiles turns
 * the subtitles, credits and level texts into tables, then renders three fonts through
 * frontEndFont, adding each result to one list of paths and bytes. The screens' strings take
 * another way: withFrontEndStrings hands them back as entries for its caller to use. Nothing is
 * kept between calls.
 */
#include "dgFrontEnd.h"
#include "dgInGame.h"

namespace dg {

// Texts with %s, %d or %c are patterns filled in elsewhere, so the number, order and kind of their
// marks must stay when the wording changes: "GUI_SLHEALTH" takes two numbers, "GUI_VERSION" two
// numbers, a character and a string.
std::vector<UniEntry> frontEndStrings() {
    return {
        // The main menu and the replay list.
        {"GUI_SINGLEPLAYER", 0, "Single player"},
        {"GUI_MULTIPLAYER", 0, "Multiplayer"},
        {"GUI_QUIT", 0, "Quit"},
        {"GUI_CHOOSEPLAYER", 0, "Player"},
        {"GUI_VIEWCUTSCENES", 0, "Cut-scenes"},
        {"GUI_SETUP", 0, "Setup"},
        {"GUI_CREDITS", 0, "Credits"},
        {"GUI_QUITCONFIRM", 0, "Quit"},
        {"GUI_QUITCONFIRM_Q", 0, "Leave Orvane now?"},
        {"vxrintro", 0, "The opening"},
        {"s1l1ocs", 0, "Into the rooms"},
        {"s0open", 0, "The episode begins"},
        {"s1mid", 0, "Between the levels"},
        // The player choice.
        {"GUI_NEWPLAYER", 0, "New player"},
        {"GUI_REMOVE", 0, "Remove"},
        {"GUI_NAME", 0, "Name"},
        {"GUI_DIFFICULTY", 0, "Difficulty"},
        {"GUI_EASY", 0, "Easy"},
        {"GUI_MED", 0, "Medium"},
        {"GUI_HARD", 0, "Hard"},
        {"ERR_NO_PLAYER_NAME", 0, "Type a name for the new player."},
        {"ERR_BAD_PLAYER_NAME", 0, "That name cannot be used: letters, digits and spaces only."},
        {"ERR_PLAYER_ALREADY_EXISTS", 0, "A player of that name exists already."},
        {"GUI_CONFIRM_REMOVE_PLAYER", 0, "Remove the player %s and every saved game?"},
        {"ERR_CANNOT_SET_PLAYER", 0, "The player %s cannot be read."},
        // The single-player menu.
        {"GUI_NEWGAME", 0, "New game"},
        {"GUI_LOAD", 0, "Load"},
        {"GUI_DEBUG_PLAY", 0, "Any level"},
        {"GUI_CHOOSEEPISODE", 0, "Choose an episode"},
        {"GUI_CHOOSELEVEL", 0, "Choose a level"},
        // Save and load.
        {"GUI_SLSAVEGAME", 0, "Save the game"},
        {"GUI_SLLOADGAME", 0, "Load a game"},
        {"GUI_SLENTERGAMENAME", 0, "Name of the saved game"},
        {"GUI_SLGAMESELECT", 0, "Saved games"},
        {"GUI_SLEPISODE", 0, "Episode"},
        {"GUI_SLLEVEL", 0, "Level"},
        {"GUI_SLHEALTH", 0, "Health %d of %d"},
        {"GUI_SLSHIELDS", 0, "Shields %d"},
        {"GUI_SLDELETE", 0, "Delete"},
        {"GUI_SLCONFIRM_DELETE", 0, "Delete this saved game?"},
        {"GUI_SLOVERWRITE", 0, "Overwrite"},
        {"GUI_SLCONFIRM_OVERWRITE", 0, "Save over the game of that name?"},
        {"GUI_CSLMUSTENTERNAME", 0, "Type a name for the saved game."},
        // Loading and cut-scenes.
        {"GUI_NOTICE1", 0, "Orvane: made by its own small team, with its own tools."},
        {"GUI_NOTICE2", 0, "Every picture, sound and text here was made for it."},
        {"GUI_VERSION", 0, "Version %d.%d%c%s"},
        {"GUI_PAUSED", 0, "Paused: Space goes on"},
    };
}

// The list is taken by value and handed back longer; the new strings are moved out of a temporary
// that lives until the loop ends.
std::vector<UniEntry> withFrontEndStrings(std::vector<UniEntry> entries) {
    for (UniEntry& e : frontEndStrings()) entries.push_back(std::move(e));
    return entries;
}

// A level's lines are numbered from 00 without a gap, headings counted with the rest: level 1 runs
// to 04, level 2 to 01.
std::vector<UniEntry> sampleLevelTexts() {
    return {
        {"level1", 0, "The First Rooms"},
        {"level1_TEXT_00", 0, "^Briefing"},
        {"level1_TEXT_01", 0, "The hall, a corridor, a court and the store beyond it."},
        {"level1_TEXT_02", 0, "Sentries guard the court; a lift climbs to the landing."},
        {"level1_TEXT_03", 0, "^Goal"},
        {"level1_TEXT_04", 0, "Find the way out."},
        {"level2", 0, "The Way Out"},
        {"level2_TEXT_00", 0, "^Briefing"},
        {"level2_TEXT_01", 0, "One room and a door: walk through it."},
    };
}

std::vector<UniEntry> sampleCutStrings() {
    // The opening movie's subtitle numbers 1 and 2 read as "COG_80001" and
    // "COG_80002"; a mid-episode movie's 20001 as "COG_90001".
    return {
        {"COG_80001", 0, "|Somewhere under the old city, the rooms wait."},
        {"COG_80002", 0, "|Whoever goes in must find the way out alone."},
        {"COG_90001", 0, "|The first rooms lie behind you. One more waits."},
    };
}

// The blank lines are entries too, with an empty text and a numbered key of their own, so that no
// two keys in the list are the same.
std::vector<UniEntry> sampleCredits() {
    return {
        {"big_title", 0, "Orvane"},
        {"line_00", 0, "A first-person action game and its engine"},
        {"gap_00", 0, ""},
        {"big_made", 0, "Made by"},
        {"line_01", 0, "The Orvane project team"},
        {"gap_01", 0, ""},
        {"big_tools", 0, "Made with"},
        {"line_02", 0, "Its own writers of every data format"},
        {"line_03", 0, "SDL2, OpenGL and OpenAL"},
        {"line_04", 0, "DejaVu Sans for the letters"},
        {"line_05", 0, "The Vorbis encoder for the music"},
        {"gap_02", 0, ""},
        {"big_thanks", 0, "Thank you for playing"},
    };
}

// Draws characters 32 to 126, then rewrites the strip's pixels in place from grey levels to
// palette entries. The range must fit a byte, so first + count - 1 may not pass 255.
int frontEndFont(int pixelHeight, int first, int count, SftFile* out, std::string* error) {
    if (!sftFromTrueType(dejavuSansPath(), pixelHeight, 32, 126, out, error)) return 0;
    // The strip's shades are greys 51..255: spread them over the ramp.
    for (BmFrame& f : out->strip.frames)
        for (char& c : f.pixels) {
            // Through uint8_t because char may be signed: 255 would otherwise read as -1 and come
            // out as the faintest shade.
            const int v = (uint8_t)c;
            // Zero is the empty ground round a letter and stays zero.
            if (!v) continue;
            // With first 1 and count 15, grey 51 gives entry 1, 153 gives 102 * 14 / 204 = 7 and
            // so entry 8, and 255 gives entry 15. Levels under 51 are held at the first entry, so
            // the step never goes negative.
            const int step = v < 51 ? 0 : (v - 51) * (count - 1) / (255 - 51);
            c = (char)(first + step);
        }
    return 1;
}

// Adds to the list without clearing it. When a font fails, the texts and any fonts before it are
// already in the list, so a caller that gets 0 should not take the list as complete.
int frontEndFiles(std::vector<SampleFile>* out, std::string* error) {
    UniOptions cut;
    cut.comment = "Subtitles of the movies, by the number the movie carries";
    UniOptions credits;
    credits.comment = "The credits in order; keys with \"big\" are headings";
    out->push_back({"ui/cutStrings.uni", uniTable(sampleCutStrings(), cut)});
    out->push_back({"ui/credits.uni", uniTable(sampleCredits(), credits)});
    UniOptions levels;
    levels.comment = "The sample levels' titles and briefings, for play outside an episode";
    out->push_back({"misc/cogStrings.uni", uniTable(withGoalTexts(sampleLevelTexts()), levels)});
    // Height in pixels, then the palette range. The credits' range ends at 224 + 32 - 1 = 255, the
    // last entry a byte can name.
    struct {
        const char* path;
        int height, first, count;
    } fonts[] = {{"ui/sft/subtitlefont.sft", 16, 1, 15},
                 {"ui/sft/creditlarge.sft", 28, 224, 32},
                 {"ui/sft/creditsmall.sft", 16, 224, 32}};
    // Each pass starts from an empty font, so nothing of the size before carries over.
    for (const auto& f : fonts) {
        SftFile font;
        if (!frontEndFont(f.height, f.first, f.count, &font, error)) return 0;
        out->push_back({f.path, sftBytes(font)});
    }
    return 1;
}

} // namespace dg
