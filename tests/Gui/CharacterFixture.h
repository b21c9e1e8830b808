// The character screens and the multiplayer tally over the toolkit in
// memory: the sample content's texts, a local player with the sample items
// and personalities, the renderer started for the editor's preview, and the
// three screens started. writeSample() adds the editor's lists, the figure
// and its variants, their materials, the hilt and the run.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Gameplay/veskInventory.h"
#include "Gameplay/veskMulti.h"
#include "Gameplay/veskPlayer.h"
#include "Gui/vxGUIBuildLoad.h"
#include "Gui/vxGUIBuildMulti.h"
#include "Gui/vxGUIMultiTally.h"
#include "Main/vxHudInventory.h"
#include "Main/vxPlayer.h"
#include "Raster/rastEntries.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"
#include "ScreenFixture.h"
#include "dgCharacter.h"
#include "dgCharacterLists.h"
#include "dgItems.h"
#include "dgSample.h"

class CharacterTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (const dg::GobMember& m : dg::sampleArchiveMembers())
            if (m.name == "ui\\vxstrings.uni") writeFile("ui/vxstrings.uni", m.data);
        vxGUIDialog_Shutdown();
        vxGUI_Shutdown();
        vxStrings_Shutdown();
        ASSERT_EQ(vxStrings_Startup(), 1);
        ASSERT_EQ(vxGUI_Startup(), 1);
        vxGUIDialog_Startup();
        memset(&veskPlayer_aSlots[0], 0, sizeof veskPlayer_aSlots[0]);
        veskPlayer_pLocal = &veskPlayer_aSlots[0];
        veskPlayer_SetCurrentName(u"Tester");
        veskInventory_ClearDefinitions();
        dg::ItemsFile items;
        items.items = {{"shields", 60, 0, 50, 0, {}}, {"battery", 13, 0, 80, 0, {}}};
        put("misc/items.dat", dg::itemsText(items));
        ASSERT_EQ(vxHudInventory_ReadItemList("misc\\items.dat"), 1);
        for (const auto& [name, per] : dg::samplePersonalities())
            put("misc/per/" + name + ".per", dg::personalityText(per));
        std::filesystem::create_directories(tempPath("player/Tester"));
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Startup(hs);
        vxGUIMultiTally_Startup();
        vxGUIBuildMulti_Startup();
        vxGUIBuildLoad_Startup();
    }
    void TearDown() override {
        vxGUIBuildLoad_Shutdown();
        vxGUIBuildMulti_Shutdown();
        vxGUIMultiTally_Shutdown();
        gfxRender_Shutdown();
        veskPlayer_pLocal = nullptr;
        vxHudInventory_Shutdown();
        veskInventory_ClearDefinitions();
        vxPlayer_ResetCharacter(u"");
        ScreenTest::TearDown();
    }

    // The editor's lists and everything they name.
    void writeSample() {
        std::vector<dg::SampleFile> files = dg::sampleCharacterFiles();
        for (dg::SampleFile& f : dg::sampleMaterials()) files.push_back(std::move(f));
        for (dg::SampleFile& f : dg::sampleModels()) files.push_back(std::move(f));
        for (const char* variant : {"figred.3do", "figgold.3do", "figblue.3do", "figgreen.3do"})
            files.push_back({std::string("3do/") + variant, dg::threeDoText(dg::sampleFigure())});
        for (const dg::SampleFile& f : files) put(f.path, f.bytes);
        // The test's files are found by their exact names.
        for (const dg::SampleFile& f : files)
            if (f.path == "misc/cmp/uicolormap.cmp") put("misc/cmp/UIColormap.cmp", f.bytes);
    }

    // Activates the element of the id, as a click on it does.
    static void activate(tGUIMenu* menu, int id) {
        tGUIElement* e = vxGUIRender_FindElement(menu, id);
        ASSERT_NE(e, nullptr) << id;
        vxGUIRender_ActivateElement(e, menu, e->rect.x, e->rect.y, 0);
    }
};
