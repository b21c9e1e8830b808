/*
 * Checks CPU classification on hand-made register values with known answers, then identification
 * on the host, where the exact vendor and class can't be fixed in advance.
 */
#include "General/stdCpu.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// CPUID function 0 returns the vendor in EBX, EDX, ECX.
void vendorRegs(const char* text, uint32_t* b, uint32_t* d, uint32_t* c) {
    // "GenuineIntel" splits into "Genu", "ineI" and "ntel"; the terminator is not copied.
    memcpy(b, text, 4);
    memcpy(d, text + 4, 4);
    memcpy(c, text + 8, 4);
}

TEST(stdCpuTest, ClassifiesVendorFamilyAndMmx) {
    struct Case {
        const char* vendor;
        // Bits 8 to 11 of eax1 hold the family, so 0x0543 is family 5; bit 23 of edx1 reports MMX.
        uint32_t eax1, edx1;
        int vendorId, cpuClass;
        uint32_t features;
    } cases[] = {
        {"GenuineIntel", 0x0543, 1u << 23, 0, 2, 1},
        {"AuthenticAMD", 0x0600, 0, 1, 3, 0},
        {"CyrixInstead", 0x0400, 0, 2, 0, 0},
        {"HygonGenuine", 0x0F00, 1u << 23, 3, 0, 1},
    };
    for (const Case& c : cases) {
        uint32_t b, d, cx;
        vendorRegs(c.vendor, &b, &d, &cx);
        tCpuInfo info;
        // The nonzero filler makes the string and byte 63 checks depend on what the call writes.
        memset(&info, 0x55, sizeof info);
        stdCpu_Classify(&info, b, d, cx, c.eax1, c.edx1);
        EXPECT_STREQ(info.vendorText, c.vendor);
        EXPECT_EQ(info.vendor, c.vendorId) << c.vendor;
        EXPECT_EQ(info.cpuClass, c.cpuClass) << c.vendor;
        EXPECT_EQ(info.features, c.features) << c.vendor;
        EXPECT_EQ(info.vendorText[63], 0);
    }
}

TEST(stdCpuTest, IdentifiesThisMachine) {
    tCpuInfo info;
    int has = stdCpu_Identify(&info);
#if defined(__x86_64__)
    EXPECT_EQ(has, 1);
    EXPECT_EQ(strlen(info.vendorText), 12u);
#else
    // A zero return requires class 1; otherwise any class passes.
    EXPECT_EQ(info.cpuClass, has ? info.cpuClass : 1);
#endif
}

} // namespace
