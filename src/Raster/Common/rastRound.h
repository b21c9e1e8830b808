// Single-precision arithmetic rounded toward zero, for the stretches of the
// perspective spans that the fixed-point rules were made under: the 8-bit
// opaque spans divide, multiply and add that way throughout (their
// conversions truncate anyway), the direct fillers' other perspective spans
// up to their first conversion.
//
// The rounding mode of the SSE unit is switched for the stretch and set back
// after it; the library is built with -frounding-math so that the compiler
// folds nothing across a mode it cannot see. Values that must be computed
// inside the stretch are pinned to its start (rastRound_After), values that
// must be ready before it ends to its end (rastRound_Before): the compiler
// may otherwise move arithmetic on them across the switch.
#pragma once

#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

inline void rastRound_AfterOne(float& v) {
#if defined(__SSE__)
    asm volatile("" : "+x"(v));
#else
    asm volatile("" : "+m"(v));
#endif
}

inline void rastRound_BeforeOne(const float& v) {
#if defined(__SSE__)
    asm volatile("" ::"x"(v));
#else
    asm volatile("" ::"m"(v));
#endif
}

// Pins each float to this point: computations that use it come after.
template <class... F> inline void rastRound_After(F&... v) {
    (rastRound_AfterOne(v), ...);
}

// Makes each float ready at this point: computations that make it come
// before.
template <class... F> inline void rastRound_Before(const F&... v) {
    (rastRound_BeforeOne(v), ...);
}

// Rounds toward zero from construction until end() or destruction, then
// restores the mode that was in force.
class tRastTowardZero {
public:
    tRastTowardZero() {
#if defined(__SSE__)
        asm volatile("stmxcsr %0" : "=m"(saved_));
        uint32_t csr = saved_ | 0x6000u; // rounding control 11: toward zero
        // Memory values are read after the switch, and written before the
        // switch back.
        asm volatile("ldmxcsr %0" ::"m"(csr) : "memory");
#else
        saved_ = (uint32_t)fegetround();
        fesetround(FE_TOWARDZERO);
        asm volatile("" ::: "memory");
#endif
    }
    ~tRastTowardZero() {
        end();
    }
    tRastTowardZero(const tRastTowardZero&) = delete;
    tRastTowardZero& operator=(const tRastTowardZero&) = delete;

    void end() {
        if (ended_) return;
        ended_ = true;
#if defined(__SSE__)
        asm volatile("ldmxcsr %0" ::"m"(saved_) : "memory");
#else
        asm volatile("" ::: "memory");
        fesetround((int)saved_);
#endif
    }

private:
    uint32_t saved_ = 0;
    bool ended_ = false;
};
