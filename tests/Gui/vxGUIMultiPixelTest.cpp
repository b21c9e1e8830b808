// Pixels of the joining and hosting screens as they first show, with the
// sample texts in the hand-drawn glyphs and fake games listed, pinned by the
// CRCs of reviewed pictures.
#include "MultiFixture.h"

namespace {

using multitest::g_net;
using multitest::session;

class vxGUIMultiPixelTest : public MultiTest {};

TEST_F(vxGUIMultiPixelTest, EveryScreenAsItFirstShows) {
    const auto shot = [](const char* name, uint32_t crc, int result) {
        return [=](tGUIMenu*) {
            screenCrc(name, crc);
            return result;
        };
    };
    // The hub, the game list with a chosen game asking a password, back.
    answer(shot("multi-hub", 0xf89e5417, VXGUIMULTI_JOIN));
    answer(shot("multi-provider", 0xe055e358, 1));
    g_net.listed = {session(1, u"Tester's game", 0x400, 0x1001, 4), session(2, u"Open duel")};
    answer([](tGUIMenu* menu) {
        stdString_WideCopy(vxGUIMulti_GetAddress(), VXGUIMULTI_ADDRESS_SIZE, u"192.168.1.20");
        vxGUIMulti_RefreshSessions(menu);
        guitest::g_clock += VXGUIMULTI_LIST_MS;
        vxGUIMulti_RefreshSessions(menu);
        tGUIElement* list = &menu->elements[5];
        list->value = 0;
        vxGUIMulti_ClickSession(list, menu, 0, 0, 0);
        vxGUIRender_Redraw(menu);
        screenCrc("multi-sessions", 0x36e415dd);
        return -1;
    });
    // The host settings and the tick rate.
    answer(shot("multi-hub-again", 0xf89e5417, VXGUIMULTI_START));
    answer(1);
    answer(shot("host-settings", 0x42c518a2, 200));
    answer(shot("host-tickrate", 0xde30f8bb, -1));
    answer(-1);
    answer(-1);
    EXPECT_EQ(vxGUIMulti_Show(), -1);
    EXPECT_TRUE(allAnswered());
}

// In the sample's own title font, descenders and all, the title ends
// above the background's rule.
TEST_F(vxGUIMultiPixelTest, TheTitleStandsClearOfTheRule) {
    useSampleFonts();
    // Its menus bound at start-up: bound again over the new toolkit's pictures.
    vxGUIMulti_Shutdown();
    ASSERT_EQ(vxGUIMulti_Startup(), 1);
    answer([](tGUIMenu* menu) {
        EXPECT_EQ(rulePixelsCovered(menu), 0);
        return -1;
    });
    EXPECT_EQ(vxGUIMulti_Show(), -1);
}

TEST_F(vxGUIMultiPixelTest, TheWaitWithTheHostsStatus) {
    veskNetMsg_hostId = 5;
    answer([](tGUIMenu* menu) {
        tNetMsg m{};
        m.id = NETMSG_JOINSTATUS;
        m.sender = 5;
        m.length = 8;
        m.data[0] = 1; // busy
        vxGUIMulti_HandleJoinReply(&m);
        screenCrc("multi-wait", 0x3b7c60aa);
        return menu->result ? menu->result : -1;
    });
    EXPECT_EQ(vxGUIMulti_ShowSynchronizing(), -1);
}

} // namespace
