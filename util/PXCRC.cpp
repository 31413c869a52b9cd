#include "util/PXCRC.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

// Both CRCs run most significant bit first, so one table shape serves them: the register
// is kept left-aligned in 32 bits and a byte enters at the top.
constexpr std::array<Uint32, 256> MakeTable(Uint32 alignedPolynomial)
{
    std::array<Uint32, 256> table{};
    for (Uint32 byte = 0; byte < 256; ++byte)
    {
        Uint32 crc = byte << 24;
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ alignedPolynomial : crc << 1;
        }
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<Uint32, 256> kCRC24Table = MakeTable(0x864CFBu << 8);

// Slice k gives what a byte followed by k zero bytes adds to the register, so eight bytes enter
// with eight independent look-ups instead of a chain of eight dependent ones.
constexpr std::array<std::array<Uint32, 256>, 8> MakeCRCSlices(Uint32 polynomial)
{
    std::array<std::array<Uint32, 256>, 8> slices{};
    slices[0] = MakeTable(polynomial);
    for (size_t k = 1; k < 8; ++k)
    {
        for (size_t byte = 0; byte < 256; ++byte)
        {
            const Uint32 previous = slices[k - 1][byte];
            slices[k][byte] = (previous << 8) ^ slices[0][previous >> 24];
        }
    }
    return slices;
}

constexpr std::array<std::array<Uint32, 256>, 8> kCRC32Slices = MakeCRCSlices(0x04C11DB7u);
constexpr Uint32 kCRC32Initial = 0xFFFFFFFFu;

Uint32 CRCReadUint32BE(const Uint8* p)
{
    return (Uint32(p[0]) << 24) | (Uint32(p[1]) << 16) | (Uint32(p[2]) << 8) | Uint32(p[3]);
}

Uint8 LowerAscii(Uint8 c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Uint8>(c - 'A' + 'a') : c;
}

Uint32 _CRC32ByTables(const Uint8* bytes, Uint32 length)
{
    const auto& t = kCRC32Slices;
    Uint32 crc = kCRC32Initial;
    Uint32 i = 0;
    for (; length - i >= 8; i += 8)
    {
        const Uint32 high = CRCReadUint32BE(bytes + i) ^ crc;
        const Uint32 low = CRCReadUint32BE(bytes + i + 4);
        crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^
              t[4][high & 0xFF] ^ t[3][low >> 24] ^ t[2][(low >> 16) & 0xFF] ^
              t[1][(low >> 8) & 0xFF] ^ t[0][low & 0xFF];
    }
    for (; i < length; ++i)
    {
        crc = (crc << 8) ^ t[0][(crc >> 24) ^ bytes[i]];
    }
    return crc;
}

#if defined(__x86_64__)

// The carry-less multiply folds 16 bytes at a time. A block of the message, its bytes reversed so
// that the first bit sits at the top, is a polynomial of degree below 128; whatever is congruent
// to the message so far modulo the polynomial may stand for it, so a block moves n bits along
// the message when its halves are multiplied by x^(n+64) and x^n reduced, and the product, of
// degree below 96, is added to the block there.
constexpr Uint32 kFoldedBlock = 16;
constexpr Uint64 kCRC32Polynomial = 0x104C11DB7u;

// x^n modulo the polynomial.
constexpr Uint64 CRCPowerOfX(Uint32 n)
{
    Uint64 remainder = 1;
    for (Uint32 i = 0; i < n; ++i)
    {
        remainder <<= 1;
        if ((remainder >> 32) != 0)
            remainder ^= kCRC32Polynomial;
    }
    return remainder;
}

// The quotient of x^64 by the polynomial, for the final Barrett reduction.
constexpr Uint64 CRCQuotientOfX64()
{
    Uint64 quotient = Uint64(1) << 32;
    Uint64 remainder = (kCRC32Polynomial & 0xFFFFFFFFu) << 32;
    for (int bit = 63; bit >= 32; --bit)
    {
        if (((remainder >> bit) & 1) != 0)
        {
            quotient |= Uint64(1) << (bit - 32);
            remainder ^= kCRC32Polynomial << (bit - 32);
        }
    }
    return quotient;
}

// The factors that move a block 128 and 512 bits along, and those of the final reduction.
constexpr Uint64 kCRCBy128[2] = {CRCPowerOfX(192), CRCPowerOfX(128)};
constexpr Uint64 kCRCBy512[2] = {CRCPowerOfX(576), CRCPowerOfX(512)};
constexpr Uint64 kCRCReduce[2] = {CRCPowerOfX(64), CRCPowerOfX(96)};
constexpr Uint64 kCRCBarrett[2] = {kCRC32Polynomial, CRCQuotientOfX64()};

// pshufb masks from 16 - n: bytes below n cleared and the rest moved up n places, and, with the
// top bits flipped, the top n bytes moved down to the bottom with the rest cleared.
constexpr Uint8 kCRCShiftMasks[32] = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x8b, 0x8c, 0x8d, 0x8e, 0x8f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

// Until it is set, as when a CRC is asked while static objects are made, the tables serve.
const bool gbCarrylessMultiply = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}();

#define VH_CRC_TARGET [[gnu::target("pclmul,sse4.1")]]

// The high factor first.
VH_CRC_TARGET inline __m128i CRCFactors(const Uint64 (&factors)[2])
{
    return _mm_set_epi64x(static_cast<long long>(factors[0]), static_cast<long long>(factors[1]));
}

VH_CRC_TARGET inline __m128i CRCLoadBlock(const Uint8* at)
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

// The block moved along the message by the distance whose constants the factors hold.
VH_CRC_TARGET inline __m128i CRCFold(__m128i block, __m128i factors)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(block, factors, 0x00),
                         _mm_clmulepi64_si128(block, factors, 0x11));
}

// At least 16 bytes.
VH_CRC_TARGET Uint32 _CRC32Folded(const Uint8* bytes, Uint32 length)
{
    const __m128i by128 = CRCFactors(kCRCBy128);
    const __m128i by512 = CRCFactors(kCRCBy512);
    // The register's first four bytes take the starting value.
    __m128i folded =
        _mm_xor_si128(CRCLoadBlock(bytes), _mm_set_epi32(static_cast<int>(kCRC32Initial), 0, 0, 0));
    Uint32 at = kFoldedBlock;
    if (length - at >= 3 * kFoldedBlock)
    {
        // Four blocks side by side, each moved 512 bits at a time.
        __m128i lanes[4] = {folded, CRCLoadBlock(bytes + at),
                            CRCLoadBlock(bytes + at + kFoldedBlock),
                            CRCLoadBlock(bytes + at + 2 * kFoldedBlock)};
        at += 3 * kFoldedBlock;
        for (; length - at >= 4 * kFoldedBlock; at += 4 * kFoldedBlock)
            for (Uint32 lane = 0; lane < 4; ++lane)
                lanes[lane] = _mm_xor_si128(CRCFold(lanes[lane], by512),
                                            CRCLoadBlock(bytes + at + lane * kFoldedBlock));
        folded = lanes[0];
        for (Uint32 lane = 1; lane < 4; ++lane)
            folded = _mm_xor_si128(CRCFold(folded, by128), lanes[lane]);
    }
    for (; length - at >= kFoldedBlock; at += kFoldedBlock)
        folded = _mm_xor_si128(CRCFold(folded, by128), CRCLoadBlock(bytes + at));
    if (at != length)
    {
        // The last n bytes: the register moves up n bytes, its top n bytes folded over by 128
        // bits, and the message's last 16 bytes fill the n bytes freed.
        const Uint32 n = length - at;
        const __m128i up =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCRCShiftMasks + kFoldedBlock - n));
        const __m128i down = _mm_xor_si128(up, _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i moved = _mm_blendv_epi8(_mm_shuffle_epi8(folded, up),
                                              CRCLoadBlock(bytes + length - kFoldedBlock), up);
        folded = _mm_xor_si128(CRCFold(_mm_shuffle_epi8(folded, down), by128), moved);
    }
    // The CRC is the register times x^32 modulo the polynomial: the top half is multiplied by
    // x^96 reduced and the low half moved up 32 bits, the top 32 bits of that by x^64 reduced, and
    // the 64 bits left are reduced by Barrett's method.
    const __m128i reduce = CRCFactors(kCRCReduce);
    const __m128i barrett = CRCFactors(kCRCBarrett);
    const __m128i wide = _mm_xor_si128(_mm_clmulepi64_si128(folded, reduce, 0x01),
                                       _mm_slli_si128(_mm_move_epi64(folded), 4));
    const __m128i narrow =
        _mm_xor_si128(_mm_clmulepi64_si128(wide, reduce, 0x11), _mm_move_epi64(wide));
    const __m128i quotient =
        _mm_srli_epi64(_mm_clmulepi64_si128(_mm_srli_epi64(narrow, 32), barrett, 0x00), 32);
    return static_cast<Uint32>(
        _mm_cvtsi128_si32(_mm_xor_si128(narrow, _mm_clmulepi64_si128(quotient, barrett, 0x10))));
}

#undef VH_CRC_TARGET

#endif

} // namespace

Uint32 PXStringCRC24(const char* text, bool foldCase)
{
    Uint32 crc = 0xB704CEu << 8;
    if (text != nullptr)
    {
        for (const char* p = text; *p != '\0'; ++p)
        {
            const Uint8 byte =
                foldCase ? LowerAscii(static_cast<Uint8>(*p)) : static_cast<Uint8>(*p);
            crc = (crc << 8) ^ kCRC24Table[(crc >> 24) ^ byte];
        }
    }
    return (crc >> 8) & 0xFFFFFFu;
}

Uint32 PXCRC32ByTables(const void* data, Uint32 length)
{
    return _CRC32ByTables(static_cast<const Uint8*>(data), length);
}

Uint32 PXCRC32(const void* data, Uint32 length)
{
    const Uint8* bytes = static_cast<const Uint8*>(data);
#if defined(__x86_64__)
    if (length >= kFoldedBlock && gbCarrylessMultiply)
        return _CRC32Folded(bytes, length);
#endif
    return _CRC32ByTables(bytes, length);
}
