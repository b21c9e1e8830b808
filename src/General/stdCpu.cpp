/*
 * Identifies the processor: stdCpu_Identify runs CPUID where it exists, and stdCpu_Classify turns
 * the raw registers into a record.
 */
#include "General/stdCpu.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

void stdCpu_Classify(tCpuInfo* info, uint32_t ebx0, uint32_t edx0, uint32_t ecx0, uint32_t eax1,
                     uint32_t edx1) {
    memset(info, 0, sizeof *info);
    memcpy(info->vendorText + 0, &ebx0, 4);
    memcpy(info->vendorText + 4, &edx0, 4);
    memcpy(info->vendorText + 8, &ecx0, 4);
    info->vendorText[12] = 0;
    // For EAX 0x0683 the family is 6, so the class is 3.
    uint32_t family = (eax1 >> 8) & 0xF;
    info->cpuClass = family == 5 ? 2 : family == 6 ? 3 : 0;
    if (strcmp(info->vendorText, "GenuineIntel") == 0)
        info->vendor = CPU_VENDOR_INTEL;
    else if (strcmp(info->vendorText, "AuthenticAMD") == 0)
        info->vendor = CPU_VENDOR_AMD;
    else if (strcmp(info->vendorText, "CyrixInstead") == 0)
        info->vendor = CPU_VENDOR_CYRIX;
    else
        info->vendor = CPU_VENDOR_OTHER;
    if (edx1 & (1u << 23)) info->features |= 1;
}

int stdCpu_Identify(tCpuInfo* info) {
#if defined(__i386__) || defined(__x86_64__)
    unsigned a0, b0, c0, d0, a1 = 0, b1, c1, d1 = 0;
    if (__get_cpuid(0, &a0, &b0, &c0, &d0)) {
        // When function 1 does not exist, a1 and d1 stay 0, which gives class 0 and no features.
        if (a0 >= 1) __get_cpuid(1, &a1, &b1, &c1, &d1);
        stdCpu_Classify(info, b0, d0, c0, a1, d1);
        return 1;
    }
#endif
    // The fallback for builds or processors without CPUID still fills the record, so callers may
    // read it after a 0.
    memset(info, 0, sizeof *info);
    info->cpuClass = 1;
    info->vendor = CPU_VENDOR_OTHER;
    return 0;
}
