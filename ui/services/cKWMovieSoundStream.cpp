/*
 * Decodes blocks of 4-bit compressed sound into a ring of 16-bit samples, from which ReadPCM takes
 * them out. Each channel carries its last two output samples from one block to the next, since the
 * decoder predicts from them. Decoding and reading take the same lock. ResetRing has to come
 * first, because without its allocation the ring accepts no samples.
 */
#include "ui/services/cKWMovieSoundStream.h"

#include <algorithm>
#include <cstring>

namespace
{

// The predictor coefficients of filters 0 to 3; a header naming another filter predicts nothing.
constexpr Sint32 kMovieSoundFilters[4][2] = {{0, 0}, {240, 0}, {460, -208}, {392, -220}};

} // namespace

bool cKWMovieSoundStream::QueryInterface(Uint32 iid, void** out)
{
    if (iid != 1 && iid != kSndDataSourceIID)
        return false;
    *out = static_cast<cISndDataSource*>(this);
    return true;
}

bool cKWMovieSoundStream::ResetRing()
{
    if (mRing.size() != kRingSamples)
        mRing.assign(kRingSamples, 0);
    // Equal positions mean an empty ring, so old samples need no clearing. The predictors restart
    // from silence.
    mRead = 0;
    mWrite = 0;
    mChannels[0] = {};
    mChannels[1] = {};
    return true;
}

Sint16 cKWMovieSoundStream::_DecodeNibble(sChannel& channel, Uint32 nibble, Uint8 header) const
{
    // The header's high four bits choose the filter, the low four how far the nibble is scaled
    // down.
    const Uint32 filter = header >> 4;
    const Uint32 shift = header & 0x0f;
    const Sint32* c = filter < 4 ? kMovieSoundFilters[filter] : kMovieSoundFilters[0];
    // Moving the nibble to the top makes its highest bit the sign, which the right shift then
    // spreads. Nibble 9 stands for -7; with shift 0 and filter 0 the sample is -7 * 4096 = -28672.
    const Sint32 e = static_cast<Sint32>(nibble << 28) >> (shift + 8);
    // Coefficients are in 1/256 steps: filter 1 with p1 = 1000 adds 240 * 1000, which is 937 after
    // the shift by 8.
    const Sint64 v = static_cast<Sint64>(e) + static_cast<Sint64>(c[0]) * channel.p1 +
                     static_cast<Sint64>(c[1]) * channel.p2;
    const Sint32 out = static_cast<Sint32>(std::clamp<Sint64>(v >> 8, -32768, 32767));
    channel.p2 = channel.p1;
    // The clamped value is kept, so the next prediction starts from what was really output.
    channel.p1 = out;
    return static_cast<Sint16>(out);
}

// A full ring keeps one slot free: were the write position to reach the read position, the ring
// would read as empty and every buffered sample would be lost.
bool cKWMovieSoundStream::_Store(Sint16 sample)
{
    const Uint32 next = mWrite + 1 == mRing.size() ? 0 : mWrite + 1;
    if (mRing.empty() || next == mRead)
        return false;
    mRing[mWrite] = sample;
    mWrite = next;
    return true;
}

bool cKWMovieSoundStream::DecodeMono(const Uint8* blocks, Uint32 count)
{
    cPXCriticalSectionLock lock(mLock);
    for (Uint32 b = 0; b < count; ++b, blocks += kBlockBytes)
        for (Uint32 i = 1; i < kBlockBytes; ++i)
            if (!_Store(_DecodeNibble(mChannels[0], blocks[i] >> 4, blocks[0])) ||
                !_Store(_DecodeNibble(mChannels[0], blocks[i] & 0x0f, blocks[0])))
                return false;
    return true;
}

bool cKWMovieSoundStream::DecodeStereo(const Uint8* left, const Uint8* right, Uint32 count)
{
    cPXCriticalSectionLock lock(mLock);
    for (Uint32 b = 0; b < count; ++b, left += kBlockBytes, right += kBlockBytes)
        for (Uint32 i = 1; i < kBlockBytes; ++i)
        {
            const Sint16 l1 = _DecodeNibble(mChannels[0], left[i] >> 4, left[0]);
            const Sint16 l2 = _DecodeNibble(mChannels[0], left[i] & 0x0f, left[0]);
            const Sint16 r1 = _DecodeNibble(mChannels[1], right[i] >> 4, right[0]);
            const Sint16 r2 = _DecodeNibble(mChannels[1], right[i] & 0x0f, right[0]);
            // Samples go in as left, right, left, right, so both channels decode two samples
            // before any is stored.
            if (!_Store(l1) || !_Store(r1) || !_Store(l2) || !_Store(r2))
                return false;
        }
    return true;
}

Uint32 cKWMovieSoundStream::_Buffered() const
{
    // With 10 slots, read at 8 and write at 3, this gives 10 - 8 + 3 = 5.
    return mWrite >= mRead ? mWrite - mRead : static_cast<Uint32>(mRing.size()) - mRead + mWrite;
}

Uint32 cKWMovieSoundStream::GetAvailableSamples() const
{
    return _Buffered();
}

Uint32 cKWMovieSoundStream::ReadPCM(void* dest, Uint32 bytes)
{
    cPXCriticalSectionLock lock(mLock);
    const Uint32 copied = std::min(bytes, 2 * _Buffered());
    // Also keeps a ring not yet allocated from reaching the modulo by its size below.
    if (copied == 0)
        return 0;
    Uint8* out = static_cast<Uint8*>(dest);
    const Uint8* ring = reinterpret_cast<const Uint8*>(mRing.data());
    // The copy is in two parts where the data wraps. With 10 slots, read at 8 and 10 bytes wanted,
    // 4 come from the end and 6 from the start, and the read position becomes (8 + 5) % 10 = 3.
    const Uint32 toEnd = 2 * (static_cast<Uint32>(mRing.size()) - mRead);
    const Uint32 first = std::min(copied, toEnd);
    std::memcpy(out, ring + 2 * mRead, first);
    std::memcpy(out + first, ring, copied - first);
    mRead = (mRead + copied / 2) % static_cast<Uint32>(mRing.size());
    return copied;
}
