/*
 * Supplies two interchangeable sets of bulk copy and fill routines and picks one for the process
 * by a processor probe. The streaming set writes whole 16-byte blocks past the cache, so callers
 * finish a batch with SWFinishBulk. Builds without SSE2 put the plain routines in both sets.
 */
#include "gfx/software/SWBulk.h"

#include "gfx/soft/KWSoftSpanRoutine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

void SWBulkCopyPlain(void* dst, const void* src, std::size_t n)
{
    std::memcpy(dst, src, n);
}

void SWBulkFillPlain(Uint32* dst, Uint32 value, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = value;
}

#if defined(__SSE2__)
void SWBulkCopyStreaming(void* dst, const void* src, std::size_t n)
{
    auto* d = static_cast<Uint8*>(dst);
    const auto* s = static_cast<const Uint8*>(src);
    // Plain bytes up to a 16-byte boundary of the destination, then whole streamed blocks.
    const std::size_t head =
        std::min<std::size_t>((16 - reinterpret_cast<std::uintptr_t>(d) % 16) % 16, n);
    std::memcpy(d, s, head);
    std::size_t i = head;
    // The streaming store faults on an unaligned destination, hence the head: an address ending in
    // 5 takes 11 plain bytes first. The source may have any alignment.
    for (; i + 16 <= n; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    std::memcpy(d + i, s + i, n - i);
}

void SWBulkFillStreaming(Uint32* dst, Uint32 value, std::size_t n)
{
    std::size_t i = 0;
    // A destination aligned to 4 bytes needs at most three single stores to reach a 16-byte
    // boundary. One that is not never reaches it, and this loop then fills everything.
    while (i < n && reinterpret_cast<std::uintptr_t>(dst + i) % 16 != 0)
        dst[i++] = value;
    const __m128i block = _mm_set1_epi32(static_cast<int>(value));
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), block);
    for (; i < n; ++i)
        dst[i] = value;
}
#endif

const SWBulkRoutines kSWBulkPlain = {SWBulkCopyPlain, SWBulkFillPlain};
#if defined(__SSE2__)
const SWBulkRoutines kSWBulkStreaming = {SWBulkCopyStreaming, SWBulkFillStreaming};
#else
const SWBulkRoutines kSWBulkStreaming = kSWBulkPlain;
#endif

} // namespace

const SWBulkRoutines& SWGetPlainBulkRoutines()
{
    return kSWBulkPlain;
}

const SWBulkRoutines& SWGetStreamingBulkRoutines()
{
    return kSWBulkStreaming;
}

const SWBulkRoutines& SWGetBulkRoutines()
{
    // Chosen once, at first use.
    static const SWBulkRoutines& chosen = KWSoftProbeSSE() ? kSWBulkStreaming : kSWBulkPlain;
    return chosen;
}

void SWFinishBulk()
{
#if defined(__SSE2__)
    // Ordinary stores need no fence, so it is issued just when the streaming set is the chosen
    // one.
    if (&SWGetBulkRoutines() == &kSWBulkStreaming)
        _mm_sfence();
#endif
}
