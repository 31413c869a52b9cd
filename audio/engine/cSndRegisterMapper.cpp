/*
 * Carries a sound's settings from a source set of numbered registers to a target set. Attach
 * copies one group of registers; Update copies another and then writes a computed volume. The 2D
 * and 3D mappers differ in the registers they carry but share the volume rule, which depends on
 * the engine's global duck level.
 */
#include "audio/engine/cSndRegisterMapper.h"

#include "audio/cISndEngine.h"
#include "audio/cISndRegisters.h"

#include <initializer_list>
#include <limits>

namespace
{
Sint32 SndMapperSaturate(Sint64 value)
{
    if (value > std::numeric_limits<Sint32>::max())
        return std::numeric_limits<Sint32>::max();
    if (value < std::numeric_limits<Sint32>::min())
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(value);
}

void SndMapperCopy(cISndRegisters& source, cISndRegisters& target,
                   std::initializer_list<Uint32> registers)
{
    // Registers are copied one at a time in list order, each passing through the unsigned form
    // SetRegister takes.
    for (Uint32 number : registers)
        target.SetRegister(number, static_cast<Uint32>(source.GetRegister(number)), true);
}

constexpr Uint32 kSndMapperVolume = 21;
constexpr Uint32 kSndMapperGain = 20;
} // namespace

bool cSndRegisterMapper::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndRegisterMapperIID))
        return false;
    *out = static_cast<cISndRegisterMapper*>(this);
    AddRef();
    return true;
}

Uint32 cSndRegisterMapper::Release()
{
    if (mRefCount == 1)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cSndRegisterMapper::GetName(cIKWString& out)
{
    out.Copy(mName);
    return true;
}

Sint32 cSndRegisterMapper::Volume(cISndRegisters& source, Uint32 globalDuckLevel)
{
    // Stored registers can hold any 32-bit value: the product and the quotient stay in 64 bits,
    // truncated toward zero as before, and only the result is brought back to 32 bits.
    const Sint64 product = static_cast<Sint64>(source.GetRegister(kSndMapperVolume)) *
                           static_cast<Sint64>(source.GetRegister(kSndMapperGain));
    // A gain of 1024 leaves the volume as it is. Volume 800 with gain 512 gives 409600 / 1024 =
    // 400, and 200 when ducked.
    Sint32 volume = SndMapperSaturate(product / 1024);
    const auto limit = static_cast<Sint32>(globalDuckLevel);
    // A global level of zero means no ducking. A source whose own level equals the global one
    // keeps its full volume.
    if (limit != 0 && source.GetRegister(kSndDuckLevelRegister) < limit)
        volume /= 2;
    return volume;
}

bool cSndEmbeddedRegisterMapper::WriteVolume(cISndRegisters& source, cISndRegisters& target)
{
    const Sint32 volume = Volume(source, mEngine.GetGlobalRegister(kSndDuckLevelRegister));
    // The copies pass true as the last argument; this write passes false so that the target is
    // told. Both Update methods make it last, when the other registers are already in place.
    return target.SetRegister(kSndMapperVolume, static_cast<Uint32>(volume), false);
}

cSndRegisterMapper2D::cSndRegisterMapper2D(cISndEngine& engine)
    : cSndEmbeddedRegisterMapper("2D default", kSndRegisterMapper2DID, engine)
{
}

bool cSndRegisterMapper2D::Update(cISndRegisters* source, cISndRegisters* target)
{
    if (!source || !target)
        return false;
    SndMapperCopy(*source, *target, {22});
    WriteVolume(*source, *target);
    return true;
}

bool cSndRegisterMapper2D::Attach(cISndRegisters* source, cISndRegisters* target)
{
    if (!source || !target)
        return false;
    SndMapperCopy(*source, *target, {19, 25, 26, 27, 35, 36, 37, 38, 51});
    return true;
}

cSndRegisterMapper3D::cSndRegisterMapper3D(cISndEngine& engine)
    : cSndEmbeddedRegisterMapper("3D default", kSndRegisterMapper3DID, engine)
{
}

bool cSndRegisterMapper3D::Update(cISndRegisters* source, cISndRegisters* target)
{
    if (!source || !target || source == target)
        return false;
    SndMapperCopy(*source, *target, {32, 33, 34, 64, 65, 66});
    // A nonzero register 31 means the source brings its own pair of distances. Otherwise both are
    // derived from register 56: zero becomes 4, which gives 4 and 2000.
    if (source->GetRegister(31) != 0)
    {
        SndMapperCopy(*source, *target, {30, 31});
    }
    else
    {
        Sint32 distance = source->GetRegister(56);
        if (distance == 0)
            distance = 4;
        target->SetRegister(30, static_cast<Uint32>(distance), true);
        // The product is formed in 64 bits: 5000000 * 500 exceeds the 32-bit range and is held at
        // 2147483647.
        const Sint32 far = SndMapperSaturate(static_cast<Sint64>(distance) * 500);
        target->SetRegister(31, static_cast<Uint32>(far), true);
    }
    return WriteVolume(*source, *target);
}

bool cSndRegisterMapper3D::Attach(cISndRegisters* source, cISndRegisters* target)
{
    if (!source || !target)
        return false;
    // Register 28 is set to 1 whatever the source holds. Registers 30 and 31 are copied raw here;
    // a later Update replaces them when the source's 31 is zero.
    target->SetRegister(28, 1, true);
    SndMapperCopy(*source, *target, {29, 19, 25, 26, 27, 35, 36, 37, 38, 51, 30, 31});
    return true;
}
