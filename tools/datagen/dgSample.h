// What the sample content holds, shared by orvane-mkdata and the tests that
// check the game's readers open what it writes.
#pragma once

#include <string>
#include <vector>

#include "dg3do.h"
#include "dgAi.h"
#include "dgCmp.h"
#include "dgCog.h"
#include "dgGob.h"
#include "dgKey.h"
#include "dgMat.h"
#include "dgPar.h"
#include "dgPup.h"
#include "dgSnd.h"
#include "dgSpr.h"
#include "dgVxl.h"

namespace dg {

// The members of the sample resource archive: the game's string table
// "ui\vxstrings.uni" and a few text files.
std::vector<GobMember> sampleArchiveMembers();
// Writes OUTDIR/resource/sample.gob. 1 on success.
int writeSampleArchive(const std::string& outDir);

// Procedural textures of 8-bit indices into samplePalette() (whose entries
// from 5 up are a grey ramp): brick courses, riveted metal plates, and value
// noise. Sides are powers of two.
std::string sampleBricks(uint32_t width, uint32_t height);
std::string samplePlates(uint32_t width, uint32_t height, bool lit);
std::string sampleNoise(uint32_t width, uint32_t height, uint32_t seed);
// A grate of bars two texels wide every eight, the holes between them
// texel 0 (the colour key).
std::string sampleGrate(uint32_t side);
// A round glow of side x side 8-bit texels for flare cel `cel` (0..3), texel
// 0 outside it and in holes of its halo.
std::string sampleFlare(uint32_t side, uint32_t cel);

struct SampleFile {
    std::string path; // relative to OUTDIR, lower case, "/" separated
    std::string bytes;
};
// The sample materials ("mat/"), the colormap of the sample palette
// ("misc/cmp/"), a keyframe ("3do/key/") and a particle cloud
// ("misc/par/").
std::vector<SampleFile> sampleMaterials();
// The materials of the models of the level's things (among
// sampleMaterials()): "crate.mat" (braced boards), "door.mat" (riveted
// panels, the rivets dark and lit in two cels), "doorknob.mat", "medkit.mat"
// (a red cross on white), "lift.mat" (chequer plate, warning stripes),
// "barrel.mat" (a red drum with yellow hoops), "lamp.mat" and "lampglow.mat"
// (dark metal, a yellow shade) and "switch.mat" (a button, red off and
// green on, in two cels, for the level's switch on a wall).
std::vector<SampleFile> sampleThingMaterials();
SampleFile sampleColormap();
SampleFile sampleKeyframe();
// The sample models, each on materials of its own, sized to the things
// that show them about their centres: a wooden crate, a door leaf of two
// geosets (riveted near, a plain leaf far) with a handle, a medkit, a lift's
// block, an explosive barrel and a standing lamp; and a jointed figure
// (hips, torso, head, arms, thighs and shins; node types 1 hips, 2 torso, 4
// head, 8 arms, 0x10 legs) with its walk of 32 frames, footfall markers 1
// and 2.
ThreeDoFile sampleCrate();
// The model a level gets in place of a missing one: a small solid box on
// the default material.
ThreeDoFile sampleDefaultModel();
ThreeDoFile sampleDoor();
ThreeDoFile sampleMedkit();
ThreeDoFile sampleLift();
ThreeDoFile sampleBarrel();
ThreeDoFile sampleLamp();
// The figures' height, feet to crown, and how high over the floor the
// things that show them keep their centres (the figure's hips, the model's
// origin).
constexpr float kSampleFigureHeight = 1.9f;
constexpr float kSampleBodyHeight = 0.9f;
// The eye over the body's centre: in the head, 1.75 over the floor.
constexpr float kSampleEyeOffset = 0.85f;
ThreeDoFile sampleFigure();
KeyFile sampleFigureWalk();
// "3do/dflt.3do", "3do/crate.3do", "3do/door.3do", "3do/medkit.3do",
// "3do/lift.3do", "3do/barrel.3do", "3do/lamp.3do", "3do/figure.3do",
// "3do/key/figure.key".
std::vector<SampleFile> sampleModels();
// The figure's other keyframes and its puppet class: a breathing stand, a
// run (run footfall markers 8 and 9), a shot of the right arm (AI fire
// marker 3), a fall that holds its last frame (corpse marker 10) and a look
// about played once; the class "walker.pup" plays them by submode on land,
// armed and swimming, and names its head and torso joints.
KeyFile sampleFigureStand();
KeyFile sampleFigureRun();
KeyFile sampleFigureFire();
KeyFile sampleFigureDeath();
KeyFile sampleFigureFidget();
PupFile sampleWalkerPuppet();
// "3do/key/figstand.key", "figrun.key", "figfire.key", "figdeath.key",
// "figfidget.key" and "misc/pup/walker.pup".
std::vector<SampleFile> sampleAnimation();
// A burst of 96 sparks on the flare material's cels, about a unit across.
ParFile sampleCloud();
// "misc/spr/default.spr" (the default material), "misc/spr/plates.spr" (a
// riveted plate standing a little above its owner) and "misc/spr/flare.spr"
// (the four-cel glow), each a sprite a level can name.
std::vector<SampleFile> sampleSprites();
// "misc/par/sample.par": sampleCloud().
SampleFile sampleCloudFile();
// The engine's string table "misc/veskStrings.uni": the texts of the
// messages the engine shows the player.
SampleFile sampleEngineStrings();
// Everything a sample level names besides its materials and colormap: the
// models, sprites, the cloud, the engine's strings and the AI classes.
std::vector<SampleFile> sampleWorldResources();
// Writes them all under OUTDIR. 1 on success.
int writeSampleRenderData(const std::string& outDir);

// The sample sounds, synthesised as 16-bit mono waves at 22050 Hz
// ("sound/"): footsteps on hard ground, metal and earth, three hurt cries
// rising in pain, a death, a jump, a shot, an explosion, a hum that loops
// without a seam and the console's chime ("set_vlo2.wav"); and the sound classes of the sample
// player and actor
// ("misc/snd/player.snd", "misc/snd/walker.snd") that play them.
std::vector<SampleFile> sampleSounds();
// The sound classes alone.
SndFile samplePlayerClass();
SndFile sampleWalkerClass();

// The AI classes of the sample level ("misc/ai/"), naming the instincts
// of the engine: "default.ai" a bystander, "brawler.ai" a fighter at close
// quarters, "gunner.ai" a marksman and "gunner.ai2" the same, sharper, for
// the hardest difficulty.
AiFile sampleBystanderClass();
AiFile sampleBrawlerClass();
AiFile sampleGunnerClass(bool sharp);
std::vector<SampleFile> sampleAiClasses();

// The static world: the materials every level shares ("dflt.mat" first)
// and the shared templates: "player", "item", "prop" and "crate"; room for
// the scripts of inventory bins.
VxlFile sampleStaticWorld();
// Projectile templates of the first level, with what they leave: "blast"
// (an explosion) and "spark" (a trail thing). "bolt" explodes on contact,
// "grenade" is armed by its first contact and explodes 550 ms later,
// "bouncer" bounces twice off anything and explodes when its lifetime ends,
// "beam" is an instant ray whose damage decays with distance, leaving
// sparks, and "zigzag" an instant ray with a wandering trail.
std::vector<VxlTemplate> sampleProjectileTemplates();
// The first level: a hall lit in colours, a corridor, a court under a
// ceiling sky, a store behind a keyed grate, a ramp up from the court and a
// landing with a corner cut off and a deadly pit north of the landing
// (sector flag 0x40), all on "sample.cmp", the store humming. Its
// sounds and sound classes are those of sampleSounds(). Things (capacity
// 256): the player start, medkits, a lamp and crates, three crates each left
// out at one difficulty and a medkit left out of multiplayer, a walking
// actor in the court, a door on a path of three frames whose leaf pushes a
// crate in its way, a crate falling into the court and a lift on the landing
// (0-13); then an explosive barrel, a plate sprite on a post, a cloud of
// embers scattered about a point, a burst of sparks from "sample.par" and a
// crate lit by the level's arch lighting (14-18); then the enemies (19-21);
// then a mark on the landing, a pad in the store and a mark over the court
// (22-24). Every thing that stands for something seen shows its model
// (sampleModels()); the door and the lift are met by their faces (collide
// type 3), the lift's riders standing on its block. The enemies are driven
// by the classes of sampleAiClasses(): a gunner in the court ("walker1", 9)
// and one in the hall that sees the player start, a brawler in the court
// that the corridor's closed door hides from the start, and one on the
// landing. Each doorway's adjoins have a distance of 1. Its cogs: 0
// "door.cog" on the door (thing 10), 1 "switch.cog" on a switch of the
// corridor's north wall beside it (on "switch.mat", off and on), which opens
// the door through cog 0, 2 "trap.cog" on the ramp (sector 4), which sets
// off 3 "alarm.cog" there, 4 "ambience.cog": music, the court's hum, the
// hall's flickering light, the court's sky and a conveyor on the store's
// north wall sliding, 5 "sentry.cog" on the court's gunner, 6 "lift.cog" on
// the lift's two call switches (plates on the landing's walls), 7
// "teleport.cog", the pad taking a player to the landing's mark, 8
// "spawner.cog", three crates dropped at the court's mark, and 9
// "actions.cog", the level's player actions, which refuses jumps in the
// store (sector 3), and 10 "exit.cog" on a bay open along the whole of the
// hall's south side, to the start's right (sector 7), which ends the
// level. The
// medkits' template names "medkit.cog", which heals the taker 25.
VxlFile sampleLevel1();
// The index of the level's switch surface, and of its conveyor.
int sampleSwitchSurface(const VxlFile& level);
int sampleConveyorSurface(const VxlFile& level);
// The indices of the lift's call switches on the landing: at the floor and
// at the lift's upper level.
std::pair<int, int> sampleLiftSwitches(const VxlFile& level);
// The network game's arena: a hall with a player start in each corner,
// items that come back, and a deadly pit off one side.
VxlFile sampleArena();
// "vxl/static.vxl", "vxl/level1.vxl" and "vxl/arena.vxl", and the scripts
// of the levels ("cog/door.cog", "cog/switch.cog", "cog/trap.cog",
// "cog/alarm.cog", "cog/ambience.cog", "cog/sentry.cog", "cog/lift.cog",
// "cog/teleport.cog", "cog/spawner.cog", "cog/medkit.cog",
// "cog/actions.cog", "cog/bolter.cog", "cog/exit.cog").
std::vector<SampleFile> sampleLevels();

// The light-saber: "mat/sabergreen0.mat" and "mat/saberred0.mat" (the
// blade's caps) and "mat/sabergreen1.mat" and "mat/saberred1.mat" (its
// beam), colour-keyed; the templates every level shares of the sparks a
// blade makes ("+ssparks_wall", "+ssparks_blood", "+ssparks_saber") and of
// the persuasion twinkle ("+twinkle"), clouds of "flare.mat"; the
// first-person view model "3do/saberview.3do" (a hand holding a hilt, the
// blade's emitter at node 5) and the one-mesh hilt "3do/saberhilt.3do" that
// a thing holds at its weapon joint; the fencer, the figure with a node at
// each hand ("3do/fencer.3do"), whose puppet class ("misc/pup/fencer.pup")
// moves it as the walker's and names its hands as its weapon joints.
std::vector<SampleFile> sampleSaberMaterials();
std::vector<VxlTemplate> sampleSaberTemplates();
ThreeDoFile sampleSaberView();
ThreeDoFile sampleSaberHilt();
// The bolter's and the thermal's view models, and the view models' moves:
// the bolter's kick, the thermal's throw and the saber's swing.
ThreeDoFile sampleBolterView();
ThreeDoFile sampleThermalView();
std::vector<KeyFile> sampleViewKeys();
constexpr int kFencerRightHand = 9; // the left hand follows
ThreeDoFile sampleFencer();
PupFile sampleFencerPuppet();
// Adds a fencer standing in the sector at the place, facing the yaw, with
// its template (a walker with a saber, actor flag 0x200, that blocks one in
// four of the blows it faces, driven by "saberguard.ai") and what the level
// must list for it; the thing takes the next index.
void addSampleFencer(VxlFile& level, VxlVec3 pos, float yaw, int sector);
// The fencer's fight: four cuts of its right arm ("3do/key/figcut1.key" to
// "figcut4.key", its puppet's "fire" to "fire4" with the saber out) and a
// held lunge ("figlunge.key", its "charge"), each letting the blade cut
// between its markers; and its AI class "misc/ai/saberguard.ai", which
// closes in, swings or guards, charges now and then and calls on its
// scripts' force powers; its class script "cog/saberguard.cog" shows the
// blade and carries out the powers (a push, a heal, a jolt).
std::vector<KeyFile> sampleSaberCuts();
KeyFile sampleSaberLunge();
AiFile sampleSaberGuardClass();
CogFile sampleSaberGuardScript();
std::vector<SampleFile> sampleSaberModels();

} // namespace dg
