// The credits: the table's entries in file order scrolled at 40 rows a
// second, the fonts chosen by the key, the end after a blank screen, Escape,
// and stalls longer than a screen.
#include <cmath>
#include <set>

#include "Gui/vxGUICredits.h"
#include "ScreenFixture.h"
#include "dgSft.h"

namespace {

class vxGUICreditsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Told apart by their ink: the large font 255, the small one 240.
        ASSERT_TRUE(dg::writeSft(tempPath("ui/sft/creditlarge.sft"), dg::sftTinyFont(255)));
        ASSERT_TRUE(dg::writeSft(tempPath("ui/sft/creditsmall.sft"), dg::sftTinyFont(240)));
        put("ui/credits.uni", dg::uniTable({{"big_title", 0, "ORVANE"},
                                            {"line_01", 0, "MADE BY ITS OWN TEAM"},
                                            {"gap", 0, ""},
                                            {"big_end", 0, "THE END"}}));
        ASSERT_EQ(vxGUICredits_Startup("ui\\credits.uni"), 1);
    }
    void TearDown() override {
        vxGUICredits_Shutdown();
        ScreenTest::TearDown();
    }

    // Which inks the screen shows in rows y0..y1.
    static std::set<int> inks(int y0, int y1) {
        const tVBuffer* f = stdDisplay_GetFrontBuffer();
        std::set<int> out;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 640; ++x)
                if (int p = f->pixels[y * f->format.strideBytes + x]) out.insert(p);
        return out;
    }
    // Ticks in 25 ms steps (one row each) until done; the ticks taken.
    static int runToEnd(int limit) {
        int ticks = 0;
        while (ticks < limit) {
            guitest::g_clock += 25;
            ++ticks;
            if (vxGUICredits_Tick()) break;
        }
        return ticks;
    }
};

TEST_F(vxGUICreditsTest, EntriesScrollInFileOrderInTheirFontsAndEndAfterABlankScreen) {
    ASSERT_EQ(vxGUICredits_Open(), 1);
    EXPECT_EQ(vxGUICredits_Open(), 0);
    // Lines five rows high and one apart: the big title comes first, in
    // the large font, just above the bottom edge's fade.
    guitest::g_clock += 250; // 10 rows
    EXPECT_EQ(vxGUICredits_Tick(), 0);
    EXPECT_EQ(vxGUICredits_GetScrolled(), 10);
    EXPECT_EQ(vxGUICredits_GetNextEntry(), 2);
    // Row 470..479 is faded: the ink there is the ramp's, not the font's.
    for (int ink : inks(470, 480)) EXPECT_LT(ink, 224);
    // Past the fade the fonts show their own inks in file order.
    guitest::g_clock += 1250; // 50 rows more
    vxGUICredits_Tick();
    EXPECT_EQ(inks(420, 426), std::set<int>{255});
    EXPECT_EQ(inks(426, 432), std::set<int>{240});
    // The empty entry still takes a line: "THE END" follows one line later.
    EXPECT_EQ(inks(432, 438), std::set<int>{});
    EXPECT_EQ(inks(438, 444), std::set<int>{255});
    // Four lines of 6 rows, then a screen of blank rows, then the end.
    const int ticks = runToEnd(2000);
    EXPECT_EQ(vxGUICredits_GetScrolled(), 4 * 6 + 480 + 1) << ticks;
    EXPECT_EQ(vxGUICredits_Tick(), 1);
    EXPECT_EQ(inks(0, 480), std::set<int>{});
    EXPECT_EQ(vxGUICredits_Close(), 1);
    EXPECT_EQ(vxGUICredits_Close(), 0);
}

TEST_F(vxGUICreditsTest, EscapeEndsThemOnTheNextTickAndStallsScrollOneScreenAtMost) {
    ASSERT_EQ(vxGUICredits_Open(), 1);
    // A stall of 5 s, then one of a minute: 200 rows, then a held screen;
    // nothing is written outside the buffers.
    for (uint32_t stall : {5000u, 60000u}) {
        guitest::g_clock += stall;
        vxGUICredits_Tick();
    }
    EXPECT_EQ(vxGUICredits_GetScrolled(), (5000 + 60000) * 40 / 1000);
    int32_t result = 0;
    EXPECT_EQ(vxGUICredits_WindowHandler(nullptr, WM_CHAR, VK_ESCAPE, 0, &result), 1);
    EXPECT_EQ(vxGUICredits_Tick(), 1);
    vxGUICredits_Close();
    // Open again, they start over; the window's close ends them too.
    ASSERT_EQ(vxGUICredits_Open(), 1);
    guitest::g_clock += 100;
    EXPECT_EQ(vxGUICredits_Tick(), 0);
    EXPECT_EQ(vxGUICredits_WindowHandler(nullptr, WM_CLOSE, 0, 0, &result), 0);
    EXPECT_EQ(vxGUICredits_Tick(), 1);
}

TEST_F(vxGUICreditsTest, AFrameWithTheTitleFadingAtTheTop) {
    ASSERT_EQ(vxGUICredits_Open(), 1);
    // 460 rows in steps of 20: the title inside the top edge's fade.
    for (int i = 0; i < 23; ++i) {
        guitest::g_clock += 500;
        vxGUICredits_Tick();
    }
    const tVBuffer* f = stdDisplay_GetFrontBuffer();
    uint32_t crc = 0;
    for (int y = 0; y < 480; ++y)
        crc = testCrc32(f->pixels + (size_t)y * f->format.strideBytes, 640, crc);
    // The colours as well: the text must read on the black.
    crc = testCrc32(vxGUICredits_GetPalette(), 768, crc);
    if (crc != 0xb855f962u) {
        testWritePng8(testPictureDir() + "/gui-credits.png", f->pixels, 640, 480,
                      f->format.strideBytes, vxGUICredits_GetPalette());
        ADD_FAILURE() << "credits frame CRC " << std::hex << crc;
    }
}

} // namespace
