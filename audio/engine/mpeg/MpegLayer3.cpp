// Layer III: side information, bit reservoir, scale factors, Huffman decoding and the spectral
// stages up to the subband samples that the synthesis takes.
#include "audio/engine/mpeg/CMpegBase.h"
#include "audio/engine/mpeg/MpegTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kMpegPi = 3.14159265358979323846;

// Bits per scale factor, by the 4-bit scalefac_compress: the first row serves the lower bands, the
// second the upper ones. A value of 10 means 2 bits and 3 bits.
constexpr Uint8 kMpegSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};

// Values each of the four MPEG-2 lengths reads, by row and block kind (long, short, mixed).
constexpr Uint8 kMpegLsfBands[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

// Added to the long-band scale factors when preflag is set, which lowers the gain of the upper
// bands further.
constexpr Uint8 kMpegPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

// The MPEG-2 scale factors are read into one list before they go to their bands.
Uint32 gMpegLsfValues[45];

// Constants of the Layer III stages, computed once and only read afterwards.
struct sMpegTables
{
    // Magnitudes to the power 4/3, the inverse of the encoder's quantiser curve. MpegPower
    // computes those beyond the table.
    float power[8192];
    // Each step is a factor of 2^-0.5, so index 2 halves the value. Requantize clamps its index to
    // 63 to stay inside.
    float gain[64];
    float ratio[16];
    float lsfFactor[2][32][2];
    float cs[8];
    float ca[8];
    float window[4][36];
    float longCos[36][18];
    float shortCos[6][12];
    Uint16 reorder[6][576];

    sMpegTables()
    {
        for (int k = 0; k < 8192; ++k)
            power[k] = static_cast<float>(std::pow(static_cast<double>(k), 4.0 / 3.0));
        for (int k = 0; k < 64; ++k)
            gain[k] = static_cast<float>(std::pow(2.0, -k / 2.0));
        // Position 6 is a right angle, where the tangent has no finite value. The large constant
        // makes ratio / (1 + ratio) come out as 1 and keeps infinity over infinity, a NaN, out of
        // Stereo.
        for (int p = 0; p < 16; ++p)
            ratio[p] = p == 6 ? 1e11f : static_cast<float>(std::tan(p * kMpegPi / 12));
        for (int scale = 0; scale < 2; ++scale)
        {
            const double io = scale == 0 ? std::pow(2.0, -0.25) : std::pow(2.0, -0.5);
            for (int p = 0; p < 32; ++p)
            {
                float left = 1.0f;
                float right = 1.0f;
                // An odd position lowers the left channel and an even one the right; position 0
                // leaves both at 1. With scale 0, position 3 gives left 2^-0.5, about 0.707, and
                // position 4 gives the right channel the same.
                if (p % 2 == 1)
                    left = static_cast<float>(std::pow(io, (p + 1) / 2));
                else if (p > 0)
                    right = static_cast<float>(std::pow(io, p / 2));
                lsfFactor[scale][p][0] = left;
                lsfFactor[scale][p][1] = right;
            }
        }
        constexpr double ci[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
        for (int i = 0; i < 8; ++i)
        {
            // Dividing both by the root makes the squares of cs and ca add up to 1, so each
            // butterfly in Antialias is a rotation that keeps the energy. For -0.6 they are about
            // 0.857 and -0.514.
            const double root = std::sqrt(1.0 + ci[i] * ci[i]);
            cs[i] = static_cast<float>(1.0 / root);
            ca[i] = static_cast<float>(ci[i] / root);
        }
        for (int i = 0; i < 36; ++i)
        {
            // The first index of window is the block type. Type 0 is a full sine, type 1 rises
            // slowly and falls with the short slope, type 3 is its mirror image, and type 2 uses
            // only the first 12 entries. The slopes must match between neighbouring granules for
            // the overlap to cancel aliasing.
            const double longWindow = std::sin(kMpegPi / 36 * (i + 0.5));
            window[0][i] = static_cast<float>(longWindow);
            double start = 0;
            if (i < 18)
                start = longWindow;
            else if (i < 24)
                start = 1;
            else if (i < 30)
                start = std::sin(kMpegPi / 12 * (i - 18 + 0.5));
            window[1][i] = static_cast<float>(start);
            double stop = 0;
            if (i >= 18)
                stop = longWindow;
            else if (i >= 12)
                stop = 1;
            else if (i >= 6)
                stop = std::sin(kMpegPi / 12 * (i - 6 + 0.5));
            window[3][i] = static_cast<float>(stop);
            window[2][i] = i < 12 ? static_cast<float>(std::sin(kMpegPi / 12 * (i + 0.5))) : 0.0f;
            // Inverse MDCT terms. The long table is indexed by output and then coefficient, the
            // short one below by coefficient and then output.
            for (int k = 0; k < 18; ++k)
                longCos[i][k] =
                    static_cast<float>(std::cos(kMpegPi / 72 * (2 * i + 1 + 18) * (2 * k + 1)));
        }
        for (int k = 0; k < 6; ++k)
            for (int i = 0; i < 12; ++i)
                shortCos[k][i] =
                    static_cast<float>(std::cos(kMpegPi / 24 * (2 * i + 1 + 6) * (2 * k + 1)));
        for (int row = 0; row < 6; ++row)
        {
            const Uint16* bands = kMpegBandShort[row];
            for (int band = 0; band < 13; ++band)
            {
                const int start = 3 * bands[band];
                const int width = bands[band + 1] - bands[band];
                for (int w = 0; w < 3; ++w)
                    for (int i = 0; i < width; ++i)
                        reorder[row][start + 3 * i + w] =
                            static_cast<Uint16>(start + w * width + i);
            }
        }
    }
};

// The function-local static is built on first use, so a decoder run by start-up code before this
// file's own globals are set still finds finished tables.
const sMpegTables& MpegTables()
{
    static const sMpegTables tables;
    return tables;
}

// Loaded while the program starts, so that decoding never builds them.
const sMpegTables& gMpegTablesAtStart = MpegTables();

// An escaped value can pass the table: 15 plus 13 extra bits reaches 8206.
float MpegPower(Uint32 magnitude)
{
    if (magnitude < 8192)
        return MpegTables().power[magnitude];
    return static_cast<float>(std::pow(static_cast<double>(magnitude), 4.0 / 3.0));
}
} // namespace

// The unread bits of the current byte sit at the top of mCurrentByte. mReadIndex counts on without
// wrapping and is reduced only when the ring is accessed, which keeps BitPosition a plain running
// count.
Uint32 CMpegBase::Get1Bit()
{
    if (mBitsLeft == 0)
    {
        mCurrentByte = Uint32{mReservoir[mReadIndex % kReservoirBytes]} << 24;
        ++mReadIndex;
        mBitsLeft = 8;
    }
    const Uint32 bit = mCurrentByte >> 31;
    mCurrentByte <<= 1;
    --mBitsLeft;
    return bit;
}

// Reads up to 32 bits, the first one read ending up highest, and gives 0 for a count of 0. With 3
// bits left in the current byte, a read of 12 takes 3, then 8, then 1.
Uint32 CMpegBase::GetBits(int count)
{
    Uint32 value = 0;
    while (count > 0)
    {
        if (mBitsLeft == 0)
        {
            mCurrentByte = Uint32{mReservoir[mReadIndex % kReservoirBytes]} << 24;
            ++mReadIndex;
            mBitsLeft = 8;
        }
        const int take = std::min<int>(count, static_cast<int>(mBitsLeft));
        // At most 8 bits are left in a byte, so take runs from 1 to 8 and the shift by 32 - take
        // stays in range.
        value = (take == 32 ? 0 : value << take) | (mCurrentByte >> (32 - take));
        mCurrentByte = take == 32 ? 0 : mCurrentByte << take;
        mBitsLeft -= static_cast<Uint32>(take);
        count -= take;
    }
    return value;
}

// Works out the absolute bit position, drops the current byte and reads again up to that bit. From
// position 29, going back 2 gives 27: byte 3, of which 3 bits are read again. The bytes must still
// be in the ring, and count must not exceed the position.
void CMpegBase::UngetBits(Uint32 count)
{
    const Uint32 position = BitPosition() - count;
    mReadIndex = position / 8;
    mBitsLeft = 0;
    if (position % 8 != 0)
        GetBits(static_cast<int>(position % 8));
}

void CMpegBase::UngetBytes(Uint32 count)
{
    UngetBits(count * 8);
}

Uint32 CMpegBase::FrameBits(int count)
{
    // The side information lies inside the frame, whose length ReadSideInfo's caller checked.
    Uint32 value = 0;
    for (int i = 0; i < count; ++i)
    {
        const Uint32 byte = mpInput[mBitCursor / 8];
        value = value << 1 | ((byte >> (7 - mBitCursor % 8)) & 1);
        ++mBitCursor;
    }
    return value;
}

// Fills mGranules from the frame itself, not from the reservoir. The fields add up to whole bytes:
// in MPEG-1 stereo 20 bits plus four blocks of 59 make 256 bits, in MPEG-2 stereo 10 plus two
// blocks of 63 make 136. These are the 32 and 17 bytes that DecodeLayer3 reckons with.
bool CMpegBase::ReadSideInfo()
{
    const int channels = static_cast<int>(mChannels);
    if (mLowSampling)
    {
        mMainDataBegin = FrameBits(8);
        mPrivateBits = FrameBits(channels == 1 ? 1 : 2);
    }
    else
    {
        mMainDataBegin = FrameBits(9);
        mPrivateBits = FrameBits(channels == 1 ? 5 : 3);
        for (int channel = 0; channel < channels; ++channel)
            for (int group = 0; group < 4; ++group)
                mScfsi[channel][group] = FrameBits(1);
    }
    for (int granule = 0; granule < mGranuleCount; ++granule)
        for (int channel = 0; channel < channels; ++channel)
        {
            sGranule& info = mGranules[channel][granule];
            info.part23Length = FrameBits(12);
            info.bigValues = FrameBits(9);
            info.globalGain = FrameBits(8);
            info.scalefacCompress = FrameBits(mLowSampling ? 9 : 4);
            info.windowSwitching = FrameBits(1);
            // Both branches read 22 bits, so the fields after them sit at the same place whichever
            // is taken.
            if (info.windowSwitching)
            {
                info.blockType = FrameBits(2);
                info.mixedBlock = FrameBits(1);
                info.tableSelect[0] = FrameBits(5);
                info.tableSelect[1] = FrameBits(5);
                // Such a granule names two tables only. DecodeHuffman sets the start of region 2
                // to 576 for it, so this entry is not used.
                info.tableSelect[2] = 0;
                for (Uint32& gain : info.subblockGain)
                    gain = FrameBits(3);
                // Block type 0 is not allowed together with window switching.
                if (info.blockType == 0)
                    return false;
                // DecodeHuffman takes fixed region bounds for a window-switching granule and uses
                // these counts only for the others.
                info.region0Count = info.blockType == 2 && !info.mixedBlock ? 8 : 7;
                if (!mLowSampling)
                    info.region1Count = 20 - info.region0Count;
                else if (info.region0Count == 7)
                    info.region1Count = 13;
            }
            else
            {
                info.blockType = 0;
                info.mixedBlock = 0;
                for (Uint32& table : info.tableSelect)
                    table = FrameBits(5);
                info.subblockGain[0] = info.subblockGain[1] = info.subblockGain[2] = 0;
                info.region0Count = FrameBits(4);
                info.region1Count = FrameBits(3);
            }
            // MPEG-2 has no bit for this; ReadLsfScaleFactors derives it from scalefac_compress.
            if (!mLowSampling)
                info.preflag = FrameBits(1);
            info.scalefacScale = FrameBits(1);
            info.count1Table = FrameBits(1);
        }
    return true;
}

// Reads the MPEG-1 scale factors of one channel from the reservoir. mScaleFactors has one set per
// channel, not per granule, so values that are not read again carry over from the first granule to
// the second.
void CMpegBase::ReadScaleFactors(int channel, int granule)
{
    const sGranule& info = mGranules[channel][granule];
    sScaleFactors& factors = mScaleFactors[channel];
    const int slen1 = kMpegSlen[0][info.scalefacCompress & 15];
    const int slen2 = kMpegSlen[1][info.scalefacCompress & 15];
    if (info.windowSwitching && info.blockType == 2)
    {
        int band = 0;
        // A mixed block has eight long bands, which cover the first 36 lines at the MPEG-1 rates;
        // short band 3 takes over from there.
        if (info.mixedBlock)
        {
            for (; band < 8; ++band)
                factors.longBands[band] = static_cast<Uint8>(GetBits(slen1));
            band = 3;
        }
        for (; band < 12; ++band)
            for (auto& window : factors.shortBands)
                window[band] = static_cast<Uint8>(GetBits(band < 6 ? slen1 : slen2));
        // The last band is never sent. It must be cleared because the array still holds what an
        // earlier block left.
        for (auto& window : factors.shortBands)
            window[12] = 0;
        return;
    }
    constexpr int groupStart[5] = {0, 6, 11, 16, 21};
    for (int group = 0; group < 4; ++group)
    {
        // A set flag means the second granule shares this group with the first: nothing is read
        // and the values already there stay.
        if (granule == 1 && mScfsi[channel][group])
            continue;
        // Bands 0 to 10 use the first length and bands 11 to 20 the second.
        for (int band = groupStart[group]; band < groupStart[group + 1]; ++band)
            factors.longBands[band] = static_cast<Uint8>(GetBits(group < 2 ? slen1 : slen2));
    }
    factors.longBands[21] = factors.longBands[22] = 0;
}

// Reads the MPEG-2 scale factors. The 9-bit scalefac_compress is unpacked into up to four bit
// lengths, and the range it falls in picks the row of kMpegLsfBands that tells how many values
// each length reads.
void CMpegBase::ReadLsfScaleFactors(int channel, int granule)
{
    sGranule& info = mGranules[channel][granule];
    sScaleFactors& factors = mScaleFactors[channel];
    Uint32 slen[4] = {};
    int row = 0;
    if (channel == 1 && (mModeExtension & 1))
    {
        // For the right channel under intensity stereo the lowest bit is the intensity scale,
        // which Stereo reads, so just the upper eight bits give lengths.
        Uint32 compress = info.scalefacCompress >> 1;
        if (compress < 180)
        {
            // Digits in base 6: 100 gives lengths 2, 4 and 4.
            slen[0] = compress / 36;
            slen[1] = compress % 36 / 6;
            slen[2] = compress % 36 % 6;
            row = 3;
        }
        else if (compress < 244)
        {
            compress -= 180;
            slen[0] = compress % 64 >> 4;
            slen[1] = compress % 16 >> 2;
            slen[2] = compress % 4;
            row = 4;
        }
        else
        {
            compress -= 244;
            slen[0] = compress / 3;
            slen[1] = compress % 3;
            row = 5;
        }
        info.preflag = 0;
    }
    else
    {
        Uint32 compress = info.scalefacCompress;
        if (compress < 400)
        {
            // The upper five bits split in base 5 and the lower four into two pairs of bits: 300
            // gives 3, 3, 3 and 0.
            slen[0] = (compress >> 4) / 5;
            slen[1] = (compress >> 4) % 5;
            slen[2] = (compress & 15) >> 2;
            slen[3] = compress & 3;
            info.preflag = 0;
        }
        else if (compress < 500)
        {
            compress -= 400;
            slen[0] = (compress >> 2) / 5;
            slen[1] = (compress >> 2) % 5;
            slen[2] = compress & 3;
            row = 1;
            info.preflag = 0;
        }
        else
        {
            compress -= 500;
            slen[0] = compress / 3;
            slen[1] = compress % 3;
            row = 2;
            // This range alone turns the preflag on; the other branches must clear it, since the
            // field keeps its value from the last frame.
            info.preflag = 1;
        }
    }
    const bool isShort = info.windowSwitching && info.blockType == 2;
    const int kind = !isShort ? 0 : info.mixedBlock ? 2 : 1;
    std::memset(gMpegLsfValues, 0, sizeof gMpegLsfValues);
    int count = 0;
    // A length of 0 reads no bits and gives zeros. The counts of a row add up to 21 values for
    // long blocks, 36 for short and 33 for mixed ones, just what the loops below take out again.
    for (int part = 0; part < 4; ++part)
        for (int i = 0; i < kMpegLsfBands[row][kind][part]; ++i, ++count)
            gMpegLsfValues[count] = slen[part] ? GetBits(static_cast<int>(slen[part])) : 0;

    const Uint32* value = gMpegLsfValues;
    if (kind == 0)
    {
        for (int band = 0; band < 21; ++band)
            factors.longBands[band] = static_cast<Uint8>(*value++);
        factors.longBands[21] = factors.longBands[22] = 0;
        return;
    }
    int band = 0;
    if (kind == 2)
    {
        for (; band < 6; ++band)
            factors.longBands[band] = static_cast<Uint8>(*value++);
        band = 3;
    }
    for (; band < 12; ++band)
        for (auto& window : factors.shortBands)
            window[band] = static_cast<Uint8>(*value++);
    for (auto& window : factors.shortBands)
        window[12] = 0;
}

// Decodes the 576 quantised lines of one channel: pairs with the region's table up to big_values,
// then quads of -1, 0 or 1 until the granule's bits run out, then zeros. It leaves the reader
// exactly at the end of the granule and the number of decoded lines in mNonzero, which Requantize
// relies on.
void CMpegBase::DecodeHuffman(int channel, int granule, Sint32* spectrum, Uint32 part2Start)
{
    const sGranule& info = mGranules[channel][granule];
    // part23Length counts the scale factors too, so the end is measured from where they began and
    // not from the current position.
    const Uint32 end = part2Start + info.part23Length;
    const Uint16* bands = kMpegBandLong[mTableRow];
    // Long windows of a switching granule start region 1 at long band 8: line 36 at the MPEG-1
    // rates, but line 54 at the lower ones.
    Uint32 region1 = info.blockType == 2 ? 36 : bands[8];
    Uint32 region2 = 576;
    if (!info.windowSwitching)
    {
        const Uint32 first = info.region0Count + 1;
        const Uint32 second = info.region0Count + info.region1Count + 2;
        region1 = first < 23 ? bands[first] : 576;
        region2 = second < 23 ? bands[second] : 576;
    }
    // A corrupt big_values would reach past the spectrum.
    const Uint32 bigEnd = std::min<Uint32>(info.bigValues * 2, 576);
    Uint32 line = 0;
    for (; line < bigEnd; line += 2)
    {
        const Uint32 region = line < region1 ? 0 : line < region2 ? 1 : 2;
        const sMpegHuffTable& table = kMpegHuffTables[info.tableSelect[region]];
        // A table without a tree stands for pairs of zeros and takes no bits from the stream.
        if (!table.tree)
        {
            spectrum[line] = spectrum[line + 1] = 0;
            continue;
        }
        Sint32 node = 0;
        Sint32 child;
        // A positive entry is the next node, and a leaf holds the complement of its symbol. Symbol
        // 0x21 is stored as -34 and comes back as the pair 2, 1.
        while ((child = table.tree[2 * node + static_cast<Sint32>(Get1Bit())]) > 0)
            node = child;
        const Uint32 symbol = static_cast<Uint32>(~child);
        Sint32 pair[2] = {static_cast<Sint32>(symbol >> 4), static_cast<Sint32>(symbol & 15)};
        for (Sint32& value : pair)
        {
            // In a table with linbits, 15 is an escape and extra bits are added to it. The order
            // is fixed by the stream: extra bits, then a sign, and a sign only for a value other
            // than 0.
            if (table.linbits && value == 15)
                value += static_cast<Sint32>(GetBits(table.linbits));
            if (value && Get1Bit())
                value = -value;
        }
        spectrum[line] = pair[0];
        spectrum[line + 1] = pair[1];
    }

    // The two quad tables follow the 32 pair tables.
    const Sint16* quadTree = kMpegHuffTables[32 + info.count1Table].tree;
    while (line < 576 && BitPosition() < end)
    {
        Sint32 node = 0;
        Sint32 child;
        while ((child = quadTree[2 * node + static_cast<Sint32>(Get1Bit())]) > 0)
            node = child;
        const Uint32 symbol = static_cast<Uint32>(~child);
        // The four low bits of the symbol are the magnitudes, highest first: 1010 sets the first
        // and third line. The sign bits follow the symbol in the same order.
        for (int shift = 3; shift >= 0; --shift)
        {
            Sint32 value = static_cast<Sint32>((symbol >> shift) & 1);
            if (value && Get1Bit())
                value = -value;
            if (line < 576)
                spectrum[line] = value;
            ++line;
        }
    }
    const Uint32 position = BitPosition();
    // The last code took bits that belong to the next granule or channel. They are given back, and
    // the four lines they produced are dropped.
    if (position > end)
    {
        UngetBits(position - end);
        line = line >= 4 ? line - 4 : 0;
    }
    else if (position < end)
    {
        // Stuffing bits are skipped so that the next channel starts at its own data. GetBits takes
        // no more than 32 at once.
        for (Uint32 rest = end - position; rest > 0;)
        {
            const Uint32 take = std::min<Uint32>(rest, 32);
            GetBits(static_cast<int>(take));
            rest -= take;
        }
    }
    line = std::min<Uint32>(line, 576);
    mNonzero[channel] = static_cast<Uint16>(line);
    // The caller's array is not initialised, so the rest has to be set here.
    std::fill(spectrum + line, spectrum + 576, 0);
}

// Turns each integer into sign * |value|^(4/3) * gain, with the gain built from the granule's
// global gain and the scale factor of its band. Lines from mNonzero on become 0, so the output is
// always fully written.
void CMpegBase::Requantize(float* out, int channel, int granule, const Sint32* spectrum)
{
    const sMpegTables& tables = MpegTables();
    const sGranule& info = mGranules[channel][granule];
    const sScaleFactors& factors = mScaleFactors[channel];
    // A global gain of 210 means a factor of 1, and four steps double the amplitude.
    const float gain =
        static_cast<float>(std::pow(2.0, (static_cast<double>(info.globalGain) - 210.0) / 4.0));
    const int count = mNonzero[channel];
    const Uint16* longBands = kMpegBandLong[mTableRow];
    const Uint16* shortBands = kMpegBandShort[mTableRow];
    const bool isShort = info.windowSwitching && info.blockType == 2;
    const int longEnd = !isShort ? 576 : info.mixedBlock ? 36 : 0;

    int line = 0;
    for (int band = 0; line < count && line < longEnd; ++band)
    {
        Uint32 index =
            factors.longBands[band] + (info.preflag ? kMpegPretab[std::min(band, 21)] : 0u);
        // scalefacScale doubles the step: a factor of 3 with scale 1 gives index 6, which is 2^-3.
        // The clamp keeps the index inside the gain table.
        index = std::min<Uint32>(index << info.scalefacScale, 63);
        const float scale = gain * tables.gain[index];
        const int bandEnd = std::min<int>(longBands[band + 1], longEnd);
        for (; line < bandEnd && line < count; ++line)
        {
            const Sint32 value = spectrum[line];
            const float magnitude = MpegPower(static_cast<Uint32>(value < 0 ? -value : value));
            out[line] = scale * (value < 0 ? -magnitude : magnitude);
        }
    }
    for (int band = longEnd == 0 ? 0 : 3; line < count && band < 13; ++band)
    {
        const int start = 3 * shortBands[band];
        const int width = shortBands[band + 1] - shortBands[band];
        for (int w = 0; w < 3; ++w)
        {
            // One unit of subblock gain counts as four steps of 2^-0.5, a factor of 1/4, and
            // applies to its window alone. Unlike the scale factor, it is not affected by
            // scalefacScale.
            Uint32 index = (Uint32{factors.shortBands[w][band]} << info.scalefacScale) +
                           4 * info.subblockGain[w];
            const float scale = gain * tables.gain[std::min<Uint32>(index, 63)];
            // The windows of a band still lie one after another here; Reorder interleaves them
            // later, after Stereo has worked on the same layout.
            for (int i = start + w * width, e = i + width; i < e && line < count; ++i, ++line)
            {
                const Sint32 value = spectrum[i];
                const float magnitude = MpegPower(static_cast<Uint32>(value < 0 ? -value : value));
                out[i] = scale * (value < 0 ? -magnitude : magnitude);
            }
        }
    }
    std::fill(out + std::min(line, 576), out + 576, 0.0f);
}

// Rebuilds left and right from the two coded channels, choosing line by line between intensity,
// mid/side and a plain copy. Intensity covers just the bands above the last one in which the
// second channel has a nonzero line; there its scale factors are read as positions.
void CMpegBase::Stereo(int granule, float (*in)[576], float (*out)[576])
{
    if (mChannels == 1)
    {
        std::copy(in[0], in[0] + 576, out[0]);
        return;
    }
    const sMpegTables& tables = MpegTables();
    // Mode 1 is joint stereo. The mode extension bits mean something only in that mode, so both
    // tests include it.
    const bool midSide = mMode == 1 && (mModeExtension & 2);
    const bool intensity = mMode == 1 && (mModeExtension & 1);
    // Per line: the intensity position, or -1 where the line is not intensity coded.
    Sint8 position[576];
    std::fill(position, position + 576, Sint8{-1});
    if (intensity)
    {
        const sGranule& info = mGranules[0][granule];
        const sScaleFactors& right = mScaleFactors[1];
        const Uint16* longBands = kMpegBandLong[mTableRow];
        const Uint16* shortBands = kMpegBandShort[mTableRow];
        const float* second = in[1];
        // Position 7 marks a band that is not intensity coded, which then falls back to mid/side
        // or a plain copy. The upper bound keeps the index inside the ratio table.
        auto positionOk = [](Uint32 p) { return p != 7 && p < 16; };
        if (info.windowSwitching && info.blockType == 2)
        {
            const int firstShort = info.mixedBlock ? 3 : 0;
            bool anyShortNonzero = false;
            for (int w = 0; w < 3; ++w)
            {
                // Starts just below the first short band, so that a window with no nonzero line is
                // intensity coded from its first band. Each window has its own limit.
                int top = firstShort - 1;
                for (int band = firstShort; band < 13; ++band)
                {
                    const int start = 3 * shortBands[band];
                    const int width = shortBands[band + 1] - shortBands[band];
                    for (int i = start + w * width; i < start + (w + 1) * width; ++i)
                        if (second[i] != 0.0f)
                            top = band;
                }
                anyShortNonzero = anyShortNonzero || top >= firstShort;
                for (int band = top + 1; band < 13; ++band)
                {
                    const Uint32 p = right.shortBands[w][band];
                    if (!positionOk(p))
                        continue;
                    const int start = 3 * shortBands[band];
                    const int width = shortBands[band + 1] - shortBands[band];
                    for (int i = start + w * width; i < start + (w + 1) * width; ++i)
                        position[i] = static_cast<Sint8>(p);
                }
            }
            // The long bands lie below the short ones, so they can be intensity coded only when
            // the second channel is empty in the short part of all three windows.
            if (info.mixedBlock && !anyShortNonzero)
            {
                int top = -1;
                for (int band = 0; band < 8 && longBands[band] < 36; ++band)
                    for (int i = longBands[band]; i < longBands[band + 1]; ++i)
                        if (second[i] != 0.0f)
                            top = band;
                for (int band = top + 1; band < 8 && longBands[band] < 36; ++band)
                {
                    const Uint32 p = right.longBands[band];
                    if (positionOk(p))
                        for (int i = longBands[band]; i < std::min<int>(longBands[band + 1], 36);
                             ++i)
                            position[i] = static_cast<Sint8>(p);
                }
            }
        }
        else
        {
            int top = -1;
            for (int band = 0; band < 22; ++band)
                for (int i = longBands[band]; i < longBands[band + 1]; ++i)
                    if (second[i] != 0.0f)
                        top = band;
            for (int band = top + 1; band < 22; ++band)
            {
                const Uint32 p = right.longBands[band];
                if (positionOk(p))
                    for (int i = longBands[band]; i < longBands[band + 1]; ++i)
                        position[i] = static_cast<Sint8>(p);
            }
        }
    }
    // The second channel's scalefac_compress carries its intensity scale in its lowest bit, beside
    // the lengths its upper bits give.
    const int lsfScale = mGranules[1][granule].scalefacCompress & 1;
    for (int i = 0; i < 576; ++i)
    {
        const float m = in[0][i];
        const float s = in[1][i];
        if (position[i] >= 0)
        {
            if (mLowSampling)
            {
                out[0][i] = m * tables.lsfFactor[lsfScale][position[i]][0];
                out[1][i] = m * tables.lsfFactor[lsfScale][position[i]][1];
            }
            else
            {
                // Splits the one transmitted signal by the ratio: position 3 gives 1 and each side
                // half, position 0 gives everything to the second channel, position 6 everything
                // to the first.
                const float ratio = tables.ratio[position[i]];
                out[0][i] = m * ratio / (1 + ratio);
                out[1][i] = m / (1 + ratio);
            }
        }
        else if (midSide)
        {
            // The factor is 1/sqrt(2). Equal m and s put the whole signal in the left channel and
            // nothing in the right.
            out[0][i] = (m + s) * 0.70710677f;
            out[1][i] = (m - s) * 0.70710677f;
        }
        else
        {
            out[0][i] = m;
            out[1][i] = s;
        }
    }
}

// Interleaves the three windows of short bands so that Hybrid finds coefficient k of window w at 3
// * k + w. Other blocks pass through unchanged.
void CMpegBase::Reorder(const float* in, int channel, int granule, float* out)
{
    const sGranule& info = mGranules[channel][granule];
    if (!(info.windowSwitching && info.blockType == 2))
    {
        std::copy(in, in + 576, out);
        return;
    }
    const Uint16* table = MpegTables().reorder[mTableRow];
    if (!info.mixedBlock)
    {
        for (int i = 0; i < 576; ++i)
            out[i] = in[table[i]];
        return;
    }
    // The long part of a mixed block is already in order. The table would shuffle it, so it is
    // used only from short band 3 on.
    std::copy(in, in + 36, out);
    const int start = 3 * kMpegBandShort[mTableRow][3];
    for (int i = start; i < 576; ++i)
        out[i] = in[table[i]];
}

// Undoes the aliasing between neighbouring subbands with eight butterflies across each boundary.
// Short blocks have none; a mixed block has one, between its two long subbands.
void CMpegBase::Antialias(int channel, int granule, float* spectrum)
{
    const sMpegTables& tables = MpegTables();
    const sGranule& info = mGranules[channel][granule];
    const bool isShort = info.windowSwitching && info.blockType == 2;
    if (isShort && !info.mixedBlock)
        return;
    const int boundaries = isShort ? 1 : 31;
    for (int sb = 1; sb <= boundaries; ++sb)
    {
        float* edge = spectrum + 18 * sb;
        for (int i = 0; i < 8; ++i)
        {
            // Both values are read before either is written, as each result needs the two old
            // ones.
            const float lower = edge[-1 - i];
            const float upper = edge[i];
            edge[-1 - i] = lower * tables.cs[i] - upper * tables.ca[i];
            edge[i] = upper * tables.cs[i] + lower * tables.ca[i];
        }
    }
}

// Turns the 18 lines of each subband into 18 time samples, in place. The inverse transform gives
// 36 values: the first half is added to what the last granule left in mOverlap, the second half is
// kept for the next. Granules must therefore be decoded in order, and once each.
void CMpegBase::Hybrid(int channel, int granule, float* spectrum)
{
    const sMpegTables& tables = MpegTables();
    const sGranule& info = mGranules[channel][granule];
    const Uint32 granuleType = info.windowSwitching ? info.blockType : 0;
    for (int sb = 0; sb < 32; ++sb)
    {
        float* x = spectrum + 18 * sb;
        float* overlap = mOverlap[channel] + 18 * sb;
        // The two lowest subbands of a mixed block are long and use the normal window, whatever
        // the granule's type.
        const Uint32 type = info.windowSwitching && info.mixedBlock && sb < 2 ? 0 : granuleType;
        float result[36];
        if (type == 2)
        {
            std::fill(result, result + 36, 0.0f);
            for (int w = 0; w < 3; ++w)
                for (int i = 0; i < 12; ++i)
                {
                    float sum = 0;
                    for (int k = 0; k < 6; ++k)
                        sum += x[3 * k + w] * tables.shortCos[k][i];
                    // The three short transforms start at 6, 12 and 18 and overlap each other by
                    // half, so they are summed. Outputs 0 to 5 and 30 to 35 stay 0.
                    result[6 + 6 * w + i] += sum * tables.window[2][i];
                }
        }
        else
        {
            // An empty subband skips the transform, but the overlap step below still has to play
            // out the tail of the last granule.
            bool silent = true;
            for (int k = 0; k < 18 && silent; ++k)
                silent = x[k] == 0.0f;
            if (silent)
                std::fill(result, result + 36, 0.0f);
            else
            {
                // Outputs 9..17 mirror 0..8 with the sign turned, and 27..35 mirror 18..26.
                float raw[36];
                for (int half = 0; half < 2; ++half)
                    for (int i = 18 * half; i < 18 * half + 9; ++i)
                    {
                        float sum = 0;
                        for (int k = 0; k < 18; ++k)
                            sum += x[k] * tables.longCos[i][k];
                        raw[i] = sum;
                    }
                for (int i = 0; i < 9; ++i)
                {
                    raw[17 - i] = -raw[i];
                    raw[35 - i] = raw[18 + i];
                }
                for (int i = 0; i < 36; ++i)
                    result[i] = raw[i] * tables.window[type][i];
            }
        }
        for (int i = 0; i < 18; ++i)
        {
            x[i] = result[i] + overlap[i];
            overlap[i] = result[18 + i];
        }
    }
}

// Decodes one Layer III frame into pcm. The frame's main data goes into the reservoir first,
// because a granule may start in bytes sent with earlier frames. Each granule then passes through
// scale factors, Huffman decoding, requantising, stereo, reordering, antialiasing, the hybrid
// filter and synthesis. On -1 pcm is not written, and DecodeSamples fills in silence.
Sint32 CMpegBase::DecodeLayer3(Sint16* pcm)
{
    const Uint32 sideBytes = mLowSampling ? (mChannels == 1 ? 9 : 17) : (mChannels == 1 ? 17 : 32);
    const Uint32 crcBytes = mProtection == 0 ? 2 : 0;
    // A frame cut short, or too small for its own side information, is not read.
    if (mFrameBytes < static_cast<Sint32>(mPayloadLength + 4) ||
        mPayloadLength < sideBytes + crcBytes)
        return -1;
    // A protection bit of 0 means that a 16-bit CRC follows the header. It is stepped over, not
    // checked.
    mBitCursor += 8 * crcBytes;
    // Must be worked out before ReadSideInfo, which moves the bit cursor.
    const Uint8* mainData = mpInput + mBitCursor / 8 + sideBytes;
    ReadSideInfo();

    const Uint32 mainBytes = mPayloadLength - sideBytes - crcBytes;
    // The bytes are stored before the reservoir is checked, so that a frame which cannot be
    // decoded itself still supplies the data later frames point back to.
    for (Uint32 i = 0; i < mainBytes; ++i)
    {
        mReservoir[mWriteIndex] = mainData[i];
        mWriteIndex = (mWriteIndex + 1) % kReservoirBytes;
    }
    // Main data starts on a byte boundary, so leftover bits of the last frame are thrown away.
    // mReadIndex already stands past their byte.
    mBitsLeft = 0;
    const Uint32 read = mReadIndex;
    // Distance from the read position to the start of this frame's main data. With 1000 bytes
    // stored before this frame, a back pointer of 200 and 780 bytes read, 20 unused bytes are
    // skipped. Signed 64-bit arithmetic lets a shortage show as a negative number.
    const Sint64 skip = Sint64{mReservoirBytes} - mMainDataBegin - read;
    mReservoirBytes += mainBytes;
    // The frame needs bytes the reservoir does not have, as after a start in mid-stream.
    if (skip < 0)
        return -1;
    // Both counters drop by one ring length, which keeps them small without changing their
    // difference or the ring position they stand for.
    if (read > static_cast<Uint32>(kReservoirBytes))
    {
        mReservoirBytes -= kReservoirBytes;
        mReadIndex -= kReservoirBytes;
    }
    mReadIndex += static_cast<Uint32>(skip);

    const bool fixed = gMpegUseMMX != 0;
    const int channels = static_cast<int>(mChannels);
    for (int granule = 0; granule < mGranuleCount; ++granule)
    {
        Sint32 integers[576];
        float requantised[2][576];
        float stereo[2][576];
        float hybrid[576];
        union
        {
            float floats[18][64];
            Sint16 fixed[18][64];
        } slots;
        for (int channel = 0; channel < channels; ++channel)
        {
            // Taken before the scale factors are read, because the length in the side information
            // includes them.
            const Uint32 part2Start = BitPosition();
            if (mLowSampling)
                ReadLsfScaleFactors(channel, granule);
            else
                ReadScaleFactors(channel, granule);
            DecodeHuffman(channel, granule, integers, part2Start);
            Requantize(requantised[channel], channel, granule, integers);
        }
        // Needs both channels requantised, so it stands between the two channel loops.
        Stereo(granule, requantised, stereo);
        for (int channel = 0; channel < channels; ++channel)
        {
            Reorder(stereo[channel], channel, granule, hybrid);
            Antialias(channel, granule, hybrid);
            Hybrid(channel, granule, hybrid);
            // Every second sample of the odd subbands is negated, to undo the frequency inversion
            // of the synthesis filter bank.
            for (int sb = 1; sb < 32; sb += 2)
                for (int t = 1; t < 18; t += 2)
                    hybrid[18 * sb + t] = -hybrid[18 * sb + t];
            // Turns the data from subband order into time slots, since synthesis takes 32 subband
            // samples per channel at a time. The second channel starts at 32 within its slot.
            for (int t = 0; t < 18; ++t)
                for (int sb = 0; sb < 32; ++sb)
                {
                    const float value = hybrid[18 * sb + t];
                    if (!fixed)
                    {
                        slots.floats[t][32 * channel + sb] = value;
                        continue;
                    }
                    // Out of the 16-bit range saturates rather than wraps.
                    const float scaled = value * 16384.0f;
                    // Stays 0 for a NaN, which fails both limits and the comparison with itself.
                    Sint16 sample = 0;
                    if (scaled >= 32767.0f)
                        sample = 32767;
                    else if (scaled <= -32768.0f)
                        sample = -32768;
                    else if (scaled == scaled)
                        sample = static_cast<Sint16>(std::lrint(scaled));
                    slots.fixed[t][32 * channel + sb] = sample;
                }
        }
        // Synthesis carries its ring from slot to slot, so slots must go in time order. Each one
        // yields 32 samples per channel, and 18 of them make the 576 of a granule.
        for (int t = 0; t < 18; ++t)
        {
            if (fixed)
                SynthesisMMX(pcm, slots.fixed[t]);
            else
                SynthesisFloat(pcm, slots.floats[t]);
            pcm += mSlotSamples;
        }
    }
    return 0;
}
