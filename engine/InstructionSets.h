#pragma once

// What the processor offers, for the files that choose an instruction set at run time,
// and the region markers of the files whose own functions are all compiled for AVX.
#if defined(__x86_64__) && defined(__GNUC__)

// Every function defined between the two markers is compiled for AVX. Put the standard
// and project headers before the first: their functions must run on every processor.
#if defined(__clang__)
#define SLG4_BEGIN_AVX_FUNCTIONS _Pragma ("clang attribute push (__attribute__ ((target (\"avx\"))), apply_to = function)")
#define SLG4_END_AVX_FUNCTIONS _Pragma ("clang attribute pop")
#else
#define SLG4_BEGIN_AVX_FUNCTIONS _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx\")")
#define SLG4_END_AVX_FUNCTIONS _Pragma ("GCC pop_options")
#endif

// Each file asks once, for a constant initialised before main, so that the audio thread
// never waits on the answer.
namespace slg4::cpu
{
inline bool hasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}

inline bool hasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

// AVX-512 with its 256-bit forms: 32 vector registers for 256-bit code.
inline bool hasAvx512Vl() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") != 0 && __builtin_cpu_supports ("avx512vl") != 0;
}

// AVX-512DQ with its 256-bit forms (vreduceps on eight floats).
inline bool hasAvx512DqVl() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512dq") != 0 && __builtin_cpu_supports ("avx512vl") != 0;
}
} // namespace slg4::cpu

#endif
