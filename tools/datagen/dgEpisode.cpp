#include "dgEpisode.h"

#include "dgCog.h"
#include "dgFrontEnd.h"
#include "dgInGame.h"
#include "dgMovie.h"
#include "dgSample.h"
#include "dgSampleVerbs.h"
#include "dgUni.h"

namespace dg {

std::string episodeText(const EpisodeFile& e) {
    const char* eol = e.crlf ? "\r\n" : "\n";
    std::string s;
    if (!e.comment.empty()) s += "# " + e.comment + eol;
    s += "\"" + e.titleKey + "\"" + eol;
    s += "TYPE " + std::to_string(e.type) + eol;
    const int count = e.declaredCount >= 0 ? e.declaredCount : (int)e.entries.size();
    s += "SEQ " + std::to_string(count) + eol;
    s += std::string("# number: disc level kind file a b success failure") + eol;
    for (const EpisodeEntry& n : e.entries)
        s += "  " + std::to_string(n.number) + ": " + std::to_string(n.disc) + " " +
             std::to_string(n.level) + " " + n.kind + " " + n.file + " " + std::to_string(n.a) +
             " " + std::to_string(n.b) + " " + std::to_string(n.gotoSuccess) + " " +
             std::to_string(n.gotoFailure) + eol;
    if (e.writeEnd) s += std::string("end") + eol;
    return s;
}

EpisodeFile sampleEpisode() {
    EpisodeFile e;
    e.titleKey = "EPISODE_SAMPLE";
    e.comment = "The sample episode: two levels, two cut-scenes and a decision";
    e.entries = {
        {5, 1, 1, "CUT", kSampleOpeningMovie, 0, 0, 10, 10},
        {10, 1, 1, "LEVEL", "level1.vxl", 0, 0, 20, 20},
        {20, 1, 1, "CUT", kSampleMidMovie, 0, 0, 30, 30},
        {30, 1, 2, "DECIDE", "choice", 0, 0, 40, 40},
        {40, 1, 2, "LEVEL", "level2.vxl", 0, 0, -1, -1},
    };
    return e;
}

CogFile sampleExitScript() {
    CogFile exit;
    exit.symbols = {
        {"sector", "exit", std::nullopt, {"mask=0x400"}},
        {"int", "done", std::string("0"), {"local"}},
        {"message", "entered", std::nullopt, {}},
    };
    exit.code = "// The level's exit: the player walking in ends the level won.\n"
                "entered:\n"
                "    if (done) return;\n"
                "    if (getsourceref() != getlocalplayerthing()) return;\n"
                "    done = 1;\n"
                "    vxendlevel(1);\n"
                "    return;\n";
    return exit;
}

VxlFile sampleLevel2() {
    enum { kBricks, kPlates, kNoise, kDefault };
    VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}, {"dflt.mat"}};
    f.colormaps = {"sample.cmp"};
    VxlBox room{{0, 0, 0}, {6, 6, 3}, kPlates, kNoise, kBricks};
    room.coloredLight = true;
    VxlBox exit{{6, 2, 0}, {8, 4, 3}, kBricks, kPlates, kPlates};
    exit.light = 1.0f;
    VxlDoor door{0, 1, 2, 4, 0, 2.5f};
    door.distance = 1.0f;
    f = vxlFromBoxes(f, {room, exit}, {door});
    f.models = {"medkit.3do"};
    VxlTemplate medkitTemplate;
    medkitTemplate.name = "medkit";
    medkitTemplate.base = "item";
    medkitTemplate.params = "respawn=30 model3d=medkit.3do cog=medkit.cog";
    f.templates = {medkitTemplate};
    // What the player's bolter and grenade fire, as in the first level:
    // the player brings them, and a level without them fires nothing.
    const std::vector<VxlTemplate> projectiles = sampleProjectileTemplates();
    f.templates.insert(f.templates.end(), projectiles.begin(), projectiles.end());
    f.sprites = {"bolt.spr", "flare.spr"};
    f.thingCapacity = 64;
    // The player wears the fencer's body, whose right hand holds the saber
    // the level gives: a blade cuts from a body's weapon joint as its arm
    // swings. The body is the template's, not the start line's own: a
    // saved thing is read back by what its template shows, and a body
    // given on the line alone made every save of the level unloadable.
    VxlTemplate duellist;
    duellist.name = "duellist";
    duellist.base = "player";
    duellist.params = "model3d=fencer.3do puppet=fencer.pup";
    f.templates.push_back(duellist);
    VxlThing start;
    start.index = 0;
    start.templ = "duellist";
    start.name = "start";
    start.pos = {2, 3, 0.9f};
    start.angles = {0, -90, 0}; // facing the exit
    start.sector = 0;
    VxlThing medkit;
    medkit.index = 1;
    medkit.templ = "medkit";
    medkit.name = "medkit1";
    medkit.pos = {1, 1, 0.1f};
    medkit.sector = 0;
    f.things = {start, medkit};
    f.cogScripts = {"exit.cog", "objectives.cog"};
    f.cogScriptCount = 4;
    // Two goals from text 20, no secrets.
    f.cogs = {{"exit.cog", {"exit=1"}, ""}, {"objectives.cog", {"base=20", "goals=2"}, ""}};
    f.cogCount = 4;
    // A fencer by the far wall with its red saber, facing the start.
    addSampleFencer(f, {4.5f, 4.8f, 0.9f}, 125.0f, 0);
    addSampleVerbScripts(f);
    return f;
}

std::vector<SampleFile> sampleEpisodeFiles(bool smallMovies) {
    std::vector<SampleFile> files = {
        {"episode/sample/episode.vx", episodeText(sampleEpisode())},
        {"episode/sample/vxl/level2.vxl", vxlText(sampleLevel2())},
    };
    for (SampleFile& cog : sampleVerbScriptFiles()) files.push_back(std::move(cog));
    UniOptions uni;
    uni.comment = "The sample episode's texts, shown by number from its scripts, and the "
                  "levels' titles and briefings for the loading screen";
    std::vector<UniEntry> texts = {
        {"EPISODE_SAMPLE", 0, "The Sample Episode"},
        {"COG_00001", 0, "The way out is behind you."},
        {"COG_00002", 0, "Level complete."},
        {"COG_00100", 0, "The Hall"},
        {"COG_00200", 0, "The Way Out"},
    };
    // While the episode is mounted its table is found before the top-level
    // one, so it carries the levels' texts too.
    for (UniEntry& e : sampleLevelTexts()) texts.push_back(std::move(e));
    for (UniEntry& e : sampleVerbTexts()) texts.push_back(std::move(e));
    files.push_back({"episode/sample/misc/cogStrings.uni", uniTable(withGoalTexts(texts), uni)});
    // Each movie the moving scene, the second with a chord and another seed.
    int seed = 3;
    for (const char* name : {kSampleOpeningMovie, kSampleMidMovie}) {
        MovieSceneSpec spec;
        // The full ones fill the cut-scene's picture, which shows a movie
        // from its top left corner.
        spec.width = smallMovies ? 64 : 640;
        spec.height = smallMovies ? 48 : 350;
        spec.seconds = smallMovies ? 1.0 : 3.0;
        spec.chord = seed != 3;
        spec.seed = (uint32_t)seed++;
        const MovieScene scene = movieScene(spec);
        MovieEncodeSpec encode;
        // The mid-episode movie carries the subtitle number whose text
        // "ui\cutStrings.uni" holds ("COG_90001"), over its middle.
        if (name == std::string(kSampleMidMovie))
            encode.subtitles = {{scene.frames / 6, scene.frames * 5 / 6, kSampleMidSubtitle}};
        MovieEncoded movie;
        if (!encodeMovie(scene, encode, &movie)) return {};
        files.push_back({std::string("episode/sample/video/") + name, movie.file});
    }
    return files;
}

} // namespace dg
