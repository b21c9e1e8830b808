/*
 * Builds the multiplayer front end's data in memory: a table of screen texts by key, a merge of
 * that table into another list, and the files of the arena episode. The merge calls the table
 * builder and adds only the keys its input lacks, so texts already present win. The episode gives
 * its title as a key, EPISODE_ARENA, whose text stands in the same table, so the two have to
 * change together.
 */
#include "dgMulti.h"

#include <set>
#include <string>

#include "dgEpisode.h"

namespace dg {

// Each call builds a new list, so a caller may move entries out of it, as withMultiStrings does.
// That merge compares keys alone, so a key repeated here would be added once, with its first text.
// Texts such as "%d of %d players." carry printf-style placeholders; a rewording should keep their
// number, order and kind.
std::vector<UniEntry> multiStrings() {
    return {
        // The hub and the connection.
        {"GUI_JOINGAME", 0, "Join a game"},
        {"GUI_STARTGAME", 0, "Host a game"},
        {"GUI_MULTIPLAYER_CHARACTERS", 0, "Characters"},
        {"GUI_CHOOSEAPROVIDER", 0, "Connect through"},
        {"GUI_PROVIDER_HINT", 0, "The network the games are played over"},
        {"GUINET_NETERROR", 0, "Network"},
        {"GUINET_NOTAVAIL", 0, "This network cannot be used on this computer."},
        {"GUINET_NOCONNECT", 0, "The network connection could not be made."},
        // The game list.
        {"GUINET_ADDRESS", 0, "Host address"},
        {"GUI_CHOOSEAGAME", 0, "Choose a game"},
        {"GUI_NOGAMESTOJOIN", 0, "No games found yet"},
        {"GUINET_PASSWORD", 0, "Password"},
        {"GUI_LEVEL", 0, "%s: %S, %S"},
        {"GUINET_NUMPLAYERS", 0, "%d of %d players."},
        {"GUINET_GAMEPASSWORD", 0, "A password is asked."},
        {"GUINET_GAMETEAM", 0, "Team game."},
        {"GUINET_GAMECLOSED", 0, "This game takes no new players."},
        {"GUINET_GAMESABERONLY", 0, "Blades only, ranked powers."},
        {"GUINET_GAMEZARNONLY", 0, "Ranked powers only."},
        {"GUINET_GAMEPERSONALITIES", 0, "Characters bring their personalities."},
        {"GUINET_MAXRANK", 0, "Highest rank: %s (%d)."},
        {"RANK_0_L", 0, "Novice"},
        {"RANK_1_L", 0, "Initiate"},
        {"RANK_2_L", 0, "Apprentice"},
        {"RANK_3_L", 0, "Adept"},
        {"RANK_4_L", 0, "Warden"},
        {"RANK_5_L", 0, "Keeper"},
        {"RANK_6_L", 0, "Master"},
        {"RANK_7_L", 0, "Elder"},
        {"RANK_8_L", 0, "Grand Elder"},
        // Joining.
        {"GUINET_JOINERROR", 0, "Joining"},
        {"GUINET_WRONGVERSION", 0, "That game runs another version of Orvane."},
        {"GUINET_GAMEFULL", 0, "That game is full or takes no new players."},
        {"GUINET_WRONGPASSWORD", 0, "The password is not that game's."},
        {"GUINET_NOGAMECONNECT", 0, "The game could not be reached."},
        {"GUI_SYNCHRONIZING", 0, "Waiting for the host..."},
        {"GUINET_JOININGOK", 0, "The host is sending the level..."},
        {"GUINET_JOININGBUSY", 0, "The host is busy with another player; waiting..."},
        {"GUINET_JOINCANCEL", 0, "The host is ending the game."},
        {"GUINET_WRONGCHECKSUM", 0, "This level differs from the host's."},
        {"GUINET_WRONGLEVEL", 0, "That game's level is not installed here."},
        {"GUINET_WAITHOSTSETTINGS", 0, "Waiting for the host's settings..."},
        // Hosting.
        {"GUI_DEFAULT_GAME_NAME", 0, "%s's game"},
        {"GUINET_HOSTERROR", 0, "Hosting"},
        {"GUINET_USERCANCEL", 0, "Hosting was cancelled."},
        {"GUI_GAMENAME", 0, "Game name"},
        {"GUI_MAXPLAYERS", 0, "Players at most"},
        {"GUI_SCORELIMIT", 0, "Score limit"},
        {"GUI_SCORELIMIT_HINT", 0, "The game ends when a player or team reaches this score"},
        {"GUI_TIMELIMIT", 0, "Minutes"},
        {"GUI_TIMELIMIT_HINT", 0, "The game ends after this many minutes"},
        {"GUI_TEAMMODE", 0, "Teams"},
        {"GUI_TEAMMODE_HINT", 0, "Players play in two teams"},
        {"GUI_SINGLELEVEL", 0, "One level"},
        {"GUI_SINGLELEVEL_HINT", 0, "The game ends with its level"},
        {"GUI_RANK", 0, "Rank %d: %s"},
        {"GUI_TYPEPERSONALITIES", 0, "Personalities"},
        {"GUI_PERSONALITIES_HINT", 0, "Each character plays with its personality"},
        {"GUI_TYPEZARNONLY", 0, "Ranked powers"},
        {"GUI_ZARNONLY_HINT", 0, "Powers by rank, up to the highest rank"},
        {"GUI_CHOOSEEPISODE", 0, "Choose an episode"},
        {"GUI_CHOOSELEVEL", 0, "Choose a level"},
        {"GUI_NO_LEVELS_IN_EPISODE", 0, "This episode has no levels"},
        {"GUI_ADVANCED", 0, "Advanced"},
        {"GUI_ADVANCED_HINT", 0, "How often the machines exchange positions"},
        {"GUI_TICKRATE", 0, "Update every (ms)"},
        {"EPISODE_ARENA", 0, "The Arena"},
    };
}

// Existing entries keep their order and text, and the new ones follow in the order of
// multiStrings. If the list already holds GUI_LEVEL, that entry stays as it is and only the other
// missing keys are appended; an empty list comes back as the whole table.
std::vector<UniEntry> withMultiStrings(std::vector<UniEntry> entries) {
    // The screens share some keys with the single-player and setup screens;
    // a table holds each key once.
    std::set<std::string> keys;
    // Repeats already within the input are not removed; the set only stops a key from being added
    // again.
    for (const UniEntry& e : entries) keys.insert(e.key);
    // insert gives true in second only for a key not seen before. The set holds its own copy of
    // the key, so moving the entry afterwards leaves the set intact.
    for (UniEntry& e : multiStrings())
        if (keys.insert(e.key).second) entries.push_back(std::move(e));
    return entries;
}

std::vector<SampleFile> sampleMultiEpisodeFiles() {
    EpisodeFile e;
    e.titleKey = "EPISODE_ARENA";
    e.type = 2;
    e.comment = "The multiplayer episode: the arena, played again and again";
    // The level is named here, not made: arena.vxl is one of the shared levels, so a new name
    // there has to be followed here.
    e.entries = {{10, 1, 1, "LEVEL", "arena.vxl", 0, 0, 10, 10}};
    UniOptions uni;
    uni.comment = "The arena's title";
    return {{"episode/arena/episode.vx", episodeText(e)},
            {"episode/arena/misc/cogStrings.uni",
             uniTable({{"arena", 0, "The Arena"}, {"level1", 0, "The First Rooms"}}, uni)}};
}

} // namespace dg
