// ".cog" script files: an optional "flags=0x.." line, the "symbols" section
// (one declaration a line: a type word, a name with an optional "=default",
// then options such as "local", "desc=..", "mask=0x..", "linkid=N",
// "nolink"), "end", the "code" line, and the code section in the script
// language up to "end".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dg {

struct CogSymbol {
    std::string type; // "thing", "flex", "message", ... or any word
    std::string name;
    std::optional<std::string> value; // written as name=value
    std::vector<std::string> options; // written as they stand
};

struct CogFile {
    std::optional<std::string> flags; // the text after "flags="
    std::vector<CogSymbol> symbols;
    std::vector<std::string> extraSymbolLines; // written after the symbols, as they stand
    std::string code;                          // the code section's text
    bool symbolsLine = true;                   // false: a broken file without "symbols"
    bool symbolsEnd = true;
    bool codeLine = true;
    bool codeEnd = true; // "end" after the code
    bool crlf = false;
};

std::string cogText(const CogFile& cog);
int writeCog(const std::string& path, const CogFile& cog);

// Valid code of every statement and expression form, about `statements`
// statements long (one a line), deterministic for a seed. Handlers for
// `messages` are placed as labels; the variables are x0..x7, the verbs
// called are general ones with their argument counts.
std::string cogRandomCode(uint32_t seed, int statements, const std::vector<std::string>& messages);
// A whole script around such code: references of every kind and option,
// variables, and messages "startup", "activated", "pulse" and "user0".
CogFile cogRandomScript(uint32_t seed, int statements);

// The sample scripts of the game content: "door.cog", "switch.cog",
// "trap.cog", "alarm.cog", "ambience.cog", "lift.cog", "teleport.cog",
// "spawner.cog", "medkit.cog", "actions.cog" (the level's player actions: no
// jumping in the room it names), "bolter.cog" (a weapon bin's script that
// fires bolts while its trigger is held) and "arms.cog" (the player's weapons
// given and the best drawn as the level starts).
std::vector<std::pair<std::string, CogFile>> sampleCogScripts();
// "sentry.cog": the AI verbs walk a gunner between its path points while it
// searches. Apart, as it needs the AI's verb table.
CogFile sampleSentryScript();

} // namespace dg
