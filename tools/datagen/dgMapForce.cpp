/*
 * Supplies a fixed table of keys and English texts for the interface, and can append it to a list
 * that the caller is putting together.
 */
#include "dgMapForce.h"

namespace dg {

// The keys are what a lookup goes by, so a text may be reworded while its key must stay as
// spelled. "GUI_CHOOSE_N" has to keep its single %d. The nine rank keys, 0 to 8, cover the range
// of the sample's "rank" bin.
std::vector<UniEntry> mapForceStrings() {
    return {
        {"GUI_RESET", 0, "Reset"},
        {"GUI_NO_STARS", 0, "No stars to spend"},
        {"GUI_CHOOSE_N", 0, "Choose %d"},
        {"GUI_ABORT_GAME", 0, "Leave the game"},
        {"GUI_CONFIRM_ABORTCD", 0, "Leave this game for the main menu?"},
        // Force ranks, lowest first.
        {"RANK_0_L", 0, "Untried"},
        {"RANK_1_L", 0, "Initiate"},
        {"RANK_2_L", 0, "Listener"},
        {"RANK_3_L", 0, "Seeker"},
        {"RANK_4_L", 0, "Warden"},
        {"RANK_5_L", 0, "Keeper"},
        {"RANK_6_L", 0, "Guardian"},
        {"RANK_7_L", 0, "Sage"},
        {"RANK_8_L", 0, "Master"},
        // Personalities of multiplayer characters.
        {"GUI_PERSONALITY0", 0, "Single player"},
        {"GUI_PERSONALITY1", 0, "Zarn"},
        {"GUI_PERSONALITY2", 0, "Bounty hunter"},
        {"GUI_PERSONALITY3", 0, "Scout"},
        {"GUI_PERSONALITY4", 0, "Soldier"},
        // The powers.
        {"GUI_HINT_JUMP", 0, "Jump: leap higher and further"},
        {"GUI_HINT_PROJECTION", 0, "Projection: a false self draws the enemies' fire"},
        {"GUI_HINT_SEEING", 0, "Seeing: see what hides in the dark"},
        {"GUI_HINT_SPEED", 0, "Speed: run faster for a while"},
        {"GUI_HINT_PULL", 0, "Pull: take a weapon from an enemy's hands"},
        {"GUI_HINT_SABERTHROW", 0, "Saber throw: the blade flies out and back"},
        {"GUI_HINT_GRIP", 0, "Grip: hold an enemy fast and hurt it"},
        {"GUI_HINT_FARSIGHT", 0, "Far sight: look ahead through the walls"},
        {"GUI_HINT_PERSUASION", 0, "Persuasion: walk past enemies unseen"},
        {"GUI_HINT_HEALING", 0, "Healing: mend your wounds"},
        {"GUI_HINT_BLINDING", 0, "Blinding: dazzle the enemies before you"},
        {"GUI_HINT_CHAINLIGHT", 0, "Chain light: a bolt that leaps from foe to foe"},
        {"GUI_HINT_ABSORB", 0, "Absorb: drink in the powers thrown at you"},
        {"GUI_HINT_DESTRUCTION", 0, "Destruction: a blast that breaks what it meets"},
        {"GUI_HINT_PROTECTION", 0, "Protection: a shield against every harm"},
        {"GUI_HINT_DEADLYSIGHT", 0, "Deadly sight: your gaze burns"},
        {"GUI_HINT_PUSH", 0, "Push: throw enemies back"},
        {"GUI_HINT_DEFENSE", 0, "Defense: stand against the powers of others"},
    };
}

// The list is taken by value and returned, so the caller may move it in. Its own entries stay in
// front and nothing is checked for duplicates, which lets a caller override a text by giving the
// key first.
std::vector<UniEntry> withMapForceStrings(std::vector<UniEntry> entries) {
    // The temporary vector lives until the loop ends, so its entries can be moved out.
    for (UniEntry& e : mapForceStrings()) entries.push_back(std::move(e));
    return entries;
}

} // namespace dg
