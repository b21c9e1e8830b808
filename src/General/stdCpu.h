// Processor identification.
#pragma once

#include <cstdint>

enum CPU_VENDOR {
    CPU_VENDOR_INTEL = 0,
    CPU_VENDOR_AMD = 1,
    CPU_VENDOR_CYRIX = 2,
    CPU_VENDOR_OTHER = 3
};

struct tCpuInfo {
    int32_t cpuClass;  // 1 no CPUID, 2 family 5, 3 family 6, 0 any other family
    int32_t vendor;    // CPU_VENDOR
    uint32_t features; // bit 0: MMX
    char vendorText[64];
};

// 1 when the processor answers CPUID, 0 otherwise.
int stdCpu_Identify(tCpuInfo* info);

// Fills the record from raw CPUID results (vendor registers EBX, EDX, ECX of
// function 0, EAX and EDX of function 1); split out so that every vendor and
// family can be checked on any machine.
void stdCpu_Classify(tCpuInfo* info, uint32_t ebx0, uint32_t edx0, uint32_t ecx0, uint32_t eax1,
                     uint32_t edx1);
