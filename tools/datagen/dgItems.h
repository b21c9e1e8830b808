// "items.dat", the item list: one inventory bin a line (name, bin number,
// minimum, maximum, descriptor flags in hexadecimal, then optional
// "cog=NAME" fields naming the bin's script), ended by a line "end".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dg {

struct ItemLine {
    std::string name;
    int bin = 0;
    float min = 0.0f, max = 0.0f;
    std::optional<uint32_t> flags; // none: a line of four fields
    std::vector<std::string> cogs; // each written as "cog=NAME"
};

struct ItemsFile {
    std::vector<std::string> comments; // "# ..." lines at the top
    std::vector<ItemLine> items;
    std::vector<std::string> extraLines; // written as they stand before "end"
    bool endLine = true;
};

std::string itemsText(const ItemsFile& f);
int writeItems(const std::string& path, const ItemsFile& f);

// The sample's item list: fists, the bolter and the grenade with their
// scripts, ammunition, the medkits, shields 60, battery 13, force 14, the
// force bins 16..39 (powers flagged 0x8 on 19 and 21..39), secrets 70..71,
// the alignment bins 72..75 and the goals 99..149.
ItemsFile sampleItems();
// A sample weapon bin's number (its place among the weapon bins in bin
// order), which its script makes the current weapon when it is selected;
// -1 for a bin that is no weapon.
int sampleWeaponNumber(int bin);

// Everything the inventory needs beside the item list, as files of the
// sample content: "misc/items.dat", the bins' scripts "cog/grenade.cog" and
// "cog/medkits.cog", the five "misc/per/*.per", the icons of the item and
// power bins "ui/bm/icNAME8.bm" and "...16.bm" (NAME the bin name's first
// five characters), the brackets "icBrack" and "forceBrack" (two frames,
// 32 x 32) and the default icon "IcDefau" in both depths, and the number
// fonts "ui/sft/HelthNum.sft" and "HelthNum16.sft". Paths are lower case.
std::vector<std::pair<std::string, std::string>> sampleInventoryFiles();

} // namespace dg
