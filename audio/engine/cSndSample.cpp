/*
 * Plays one sound through a player object while keeping its settings in registers. Setters write
 * to the sample's own register set, the front of mChain, and OnRegisterChanged passes the change
 * to the player; reads fall back through the parent sets behind it. The player is made on demand
 * by EnsurePlayer, which also gives it the data source, parameters and pitch. StartPlayback runs
 * EnsurePlayer, then Prepare, then Play, because pitch needs a loaded player and Play needs the
 * volume that ApplyParameters worked out.
 */
#include "audio/engine/cSndSample.h"

#include "audio/cISndDataSource.h"
#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEffects.h"
#include "audio/cISndRegisterSet.h"
#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndEngineService.h"
#include "audio/engine/cSndRegisterSet.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "resdb/cKWPersistResourceKey.h"

#include <cmath>
#include <limits>
#include <set>

namespace
{
// Register numbers of the sample's parameters.
enum : Uint32
{
    kSampleSoundId = 18,
    kSampleFade = 20,
    kSampleVolume = 21,
    kSamplePan = 22,
    kSampleFrequency = 23,
    kSamplePaused = 24,
    kSample3D = 28,
    kSampleHeadRelative = 29,
    kSampleMinDistance = 30,
    kSampleMaxDistance = 31,
    kSamplePositionX = 32,
    kSamplePositionY = 33,
    kSamplePositionZ = 34,
    kSampleRampActive = 42,
    kSampleLoop = 51,
    kSampleVelocityX = 64,
    kSampleVelocityY = 65,
    kSampleVelocityZ = 66,
    // The first of five consecutive numbers, 74 to 78, which OnRegisterChanged reaches by adding a
    // slot from 0 to 4.
    kSampleEffect74 = 74,
    kSampleEffect79 = 79,
};

constexpr Uint32 kSamplePitchFactor = 0xff3071b9;
// Sent as the maximum distance when the register is absent or zero.
constexpr Float32 kSampleFarDistance = 100000.0f;
constexpr Uint32 kSamplePlayRestart = 1;
// Players always get their data through the stream mode that streams large data only.
constexpr Uint32 kSamplePlayerStreamMode = kSndStreamWhenLarge;

// Stored numbers come from data, so a float's whole part is taken without undefined conversion:
// NaN is 0 and values beyond the range stop at its ends.
template <class tWhole>
tWhole SampleWhole(double value)
{
    // NaN has to be caught first: it fails both comparisons below and would reach the cast.
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // As Sint32, -2.9 gives -2 and 5e9 gives 2147483647; as Uint32, -5 gives 0. Infinities end at
    // the same limits.
    if (truncated <= double(std::numeric_limits<tWhole>::min()))
        return std::numeric_limits<tWhole>::min();
    if (truncated >= double(std::numeric_limits<tWhole>::max()))
        return std::numeric_limits<tWhole>::max();
    return static_cast<tWhole>(truncated);
}

Sint32 SampleSaturate(Sint64 value)
{
    if (value > std::numeric_limits<Sint32>::max())
        return std::numeric_limits<Sint32>::max();
    if (value < std::numeric_limits<Sint32>::min())
        return std::numeric_limits<Sint32>::min();
    return static_cast<Sint32>(value);
}

bool SampleIs(Uint32 id, Uint32 number)
{
    // Registers are stored under mapped ids, so the number has to go through the same mapping
    // before the two can be compared.
    return id == SndRegisterId(number);
}
} // namespace

cSndSample::cSndSample()
{
    KWGetSystemService(kSndDataSourceManagerServiceID, kSndDataSourceManagerIID, mpManager);
    // The chain always has this own set at its front. Register calls use front() without a test,
    // so no code may leave the chain empty.
    mChain.emplace_back(new cSndRegisterSet());
}

cSndSample::~cSndSample()
{
    if (mpPlayer)
        mpPlayer->Close();
}

cIKWUnknown* cSndSample::Create()
{
    return static_cast<cISndSound*>(new cSndSample());
}

bool cSndSample::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Each interface is a separate base of the sample, so the cast in each case matters: it yields
    // the address of that base, which a caller holding a void pointer could not work out.
    switch (iid)
    {
        case kSndSoundIID:
            *out = static_cast<cISndSound*>(this);
            break;
        case kSnd3DSoundIID:
            *out = static_cast<cISnd3DSound*>(this);
            break;
        case kSndUpdatableIID:
            *out = static_cast<cISndUpdatable*>(this);
            break;
        case kSndRegistersIID:
            *out = static_cast<cISndRegisters*>(this);
            break;
        case kSndRefreshableIID:
            *out = static_cast<cISndRefreshable*>(this);
            break;
        case kSndSourceAttachIID:
            *out = static_cast<cISndSourceAttach*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cSndSample::AddRef()
{
    return ++mRefCount;
}

Uint32 cSndSample::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

// --- cISndSound ---

bool cSndSample::Close()
{
    // Drops the reference to the player; the registers stay, so the next EnsurePlayer makes a new
    // player with the same settings.
    mpPlayer.Reset();
    return true;
}

bool cSndSample::IsPlaying()
{
    return mpPlayer && mpPlayer->IsPlaying();
}

bool cSndSample::Stop()
{
    if (mpPlayer)
        mpPlayer->StopNow();
    return true;
}

Uint32 cSndSample::GetSoundId()
{
    return mpPlayer ? mpPlayer->GetSoundId() : 0;
}

void cSndSample::SetSoundId(Uint32 id)
{
    if (mpPlayer)
        mpPlayer->SetSoundId(id);
}

bool cSndSample::Prepare()
{
    // Without a player there is nothing to load, and preparing counts as done. StartPlayback
    // answers true in that case too.
    EnsurePlayer();
    if (!mpPlayer)
        return true;
    const bool prepared = mpPlayer->Prepare();
    // A frequency that EnsurePlayer has just recorded already holds the pitch factor: applying
    // the factor once more would send the player its square.
    const bool hadFrequency = HasRegister(kSampleFrequency);
    // Run a second time because ApplyPitch does nothing until the player is loaded, which Prepare
    // has just seen to.
    EnsurePlayer();
    if (hadFrequency)
        ApplyPitch();
    return prepared;
}

bool cSndSample::Unload()
{
    if (mpPlayer)
        mpPlayer->Unload();
    return true;
}

bool cSndSample::IsLoaded()
{
    return mpPlayer && mpPlayer->IsLoaded();
}

bool cSndSample::Pause(bool)
{
    // The register holds the paused state, so IsPaused answers the same with or without a player;
    // OnRegisterChanged forwards the change if there is one.
    SetRegister(kSamplePaused, 1, false);
    return true;
}

bool cSndSample::Resume()
{
    SetRegister(kSamplePaused, 0, false);
    return true;
}

bool cSndSample::IsPaused()
{
    return GetRegister(kSamplePaused) != 0;
}

Uint32 cSndSample::GetVolume()
{
    return static_cast<Uint32>(GetRegister(kSampleVolume));
}

bool cSndSample::SetVolume(Uint32 volume)
{
    SetRegister(kSampleVolume, volume, false);
    return true;
}

Sint32 cSndSample::GetPan()
{
    return GetRegister(kSamplePan);
}

bool cSndSample::SetPan(Sint32 pan)
{
    SetRegister(kSamplePan, static_cast<Uint32>(pan), false);
    return true;
}

Uint32 cSndSample::GetFrequency()
{
    return static_cast<Uint32>(GetRegister(kSampleFrequency));
}

bool cSndSample::SetFrequency(Uint32 hertz)
{
    SetRegister(kSampleFrequency, hertz, false);
    return true;
}

Uint32 cSndSample::GetBaseFrequency()
{
    return mpPlayer ? mpPlayer->GetBaseFrequency() : 0;
}

// --- cISnd3DSound ---

bool cSndSample::SetWholeRegister(Uint32 number, Float32 value)
{
    // Fractions are dropped and the sign survives as bits: -2.9 becomes -2, is stored as
    // 0xfffffffe, and GetRegister casts it back to -2.
    return SetRegister(number, static_cast<Uint32>(SampleWhole<Sint32>(value)), false);
}

void cSndSample::GetPosition(Float32* x, Float32* y, Float32* z)
{
    GetPositionAndVelocity(x, y, z, nullptr, nullptr, nullptr);
}

bool cSndSample::SetPosition(Float32 x, Float32 y, Float32 z)
{
    // Each write runs ApplyParameters, which sends all three coordinates, so the player has the
    // complete new position after the third.
    SetWholeRegister(kSamplePositionX, x);
    SetWholeRegister(kSamplePositionY, y);
    SetWholeRegister(kSamplePositionZ, z);
    return true;
}

void cSndSample::GetVelocity(Float32* x, Float32* y, Float32* z)
{
    GetPositionAndVelocity(nullptr, nullptr, nullptr, x, y, z);
}

bool cSndSample::SetVelocity(Float32 x, Float32 y, Float32 z)
{
    SetWholeRegister(kSampleVelocityX, x);
    SetWholeRegister(kSampleVelocityY, y);
    SetWholeRegister(kSampleVelocityZ, z);
    return true;
}

void cSndSample::GetPositionAndVelocity(Float32* px, Float32* py, Float32* pz, Float32* vx,
                                        Float32* vy, Float32* vz)
{
    const struct
    {
        Float32* out;
        Uint32 number;
    } outputs[] = {{px, kSamplePositionX}, {py, kSamplePositionY}, {pz, kSamplePositionZ},
                   {vx, kSampleVelocityX}, {vy, kSampleVelocityY}, {vz, kSampleVelocityZ}};
    // Null outputs are skipped, which lets GetPosition and GetVelocity each ask for their half.
    for (const auto& output : outputs)
        if (output.out)
            *output.out = static_cast<Float32>(GetRegister(output.number));
}

bool cSndSample::SetPositionAndVelocity(Float32 px, Float32 py, Float32 pz, Float32 vx, Float32 vy,
                                        Float32 vz)
{
    SetVelocity(vx, vy, vz);
    SetPosition(px, py, pz);
    return true;
}

void cSndSample::GetMinDistance(Float32* out)
{
    if (out)
        *out = static_cast<Float32>(GetRegister(kSampleMinDistance));
}

bool cSndSample::SetMinDistance(Float32 distance)
{
    SetWholeRegister(kSampleMinDistance, distance);
    return true;
}

void cSndSample::GetMaxDistance(Float32* out)
{
    if (out)
        *out = static_cast<Float32>(GetRegister(kSampleMaxDistance));
}

bool cSndSample::SetMaxDistance(Float32 distance)
{
    SetWholeRegister(kSampleMaxDistance, distance);
    return true;
}

bool cSndSample::SetHeadRelative(bool on)
{
    SetRegister(kSampleHeadRelative, on ? 1 : 0, false);
    return true;
}

bool cSndSample::IsHeadRelative()
{
    return GetRegister(kSampleHeadRelative) != 0;
}

// --- cISndRegisters ---

bool cSndSample::SetRegister(Uint32 id, Uint32 value, bool quiet)
{
    // The mapped id is used for the store and for the reaction, as OnRegisterChanged compares
    // mapped ids.
    id = SndRegisterId(id);
    mChain.front()->SetValue(id, AnyUint32(value));
    // The result is that of the reaction, not of the store. A quiet write skips the reaction,
    // which keeps code called from OnRegisterChanged from entering it again.
    return quiet || OnRegisterChanged(id);
}

Sint32 cSndSample::GetRegister(Uint32 id)
{
    id = SndRegisterId(id);
    // The nearest set wins: if the own set holds 5 and a parent 9, the answer is 5. Zero comes
    // back both for a stored zero and for a register no set holds, so callers that must tell these
    // apart use HasRegister.
    for (const cKWRefPtr<cISndRegisterSet>& set : mChain)
    {
        AnyUint32 value;
        if (set->GetValue(id, value))
            return static_cast<Sint32>(value.Get());
    }
    return 0;
}

void cSndSample::ClearRegister(Uint32 id, bool)
{
    // Just the own value goes, so a parent's value may show through afterwards. No reaction runs,
    // and the player keeps what it was last given until parameters are next applied.
    mChain.front()->RemoveValue(SndRegisterId(id));
}

bool cSndSample::HasRegister(Uint32 id)
{
    // Looks at the own set alone; an inherited value does not count, although GetRegister would
    // return it.
    return mChain.front()->HasValue(SndRegisterId(id));
}

bool cSndSample::SetRegisterFloat(Uint32 id, Float32 value, bool quiet)
{
    id = SndRegisterId(id);
    mChain.front()->SetValue(id, AnyFloat32(value));
    return quiet || OnRegisterChanged(id);
}

Float32 cSndSample::GetRegisterFloat(Uint32 id)
{
    id = SndRegisterId(id);
    for (const cKWRefPtr<cISndRegisterSet>& set : mChain)
    {
        AnyFloat32 value;
        if (set->GetValue(id, value))
            return value.Get();
    }
    return 0.0f;
}

// --- cISndSourceAttach ---

bool cSndSample::SetDataSource(cISndDataSource* source, Uint32)
{
    // The source is only held here; the player receives it at the next EnsurePlayer, and until
    // then GetDataSource still answers with the player's earlier one.
    mpDataSource = source;
    return true;
}

cISndDataSource* cSndSample::GetDataSource()
{
    // Both pointers are tested because Close resets mpPlayer and leaves mpPlayerSource alone.
    return mpPlayer && mpPlayerSource ? mpPlayerSource->GetDataSource() : nullptr;
}

// --- playback ---

bool cSndSample::StartPlayback()
{
    EnsurePlayer();
    if (!mpPlayer)
        return true;
    if (!Prepare())
        return false;
    // mEffectiveVolume is current here, since Prepare has just run ApplyParameters through
    // EnsurePlayer.
    mpPlayer->Play(static_cast<Uint32>(mEffectiveVolume), GetRegister(kSampleLoop) != 0,
                   kSamplePlayRestart);
    return true;
}

bool cSndSample::StopPlayer()
{
    if (mpPlayer)
        mpPlayer->StopNow();
    return true;
}

bool cSndSample::IsPlayerPlaying()
{
    return mpPlayer && mpPlayer->IsPlaying();
}

bool cSndSample::CreatePlayer()
{
    // The 3D register picks the player's class at creation. A later change does not replace an
    // existing player; that takes a Close followed by EnsurePlayer.
    const bool threeD = GetRegister(kSample3D) != 0;
    Uint32 classId = 0;
    if (mpManager)
        threeD ? mpManager->GetSettingB(&classId) : mpManager->GetSettingA(&classId);
    mpPlayer.Reset();
    cIKWCOM* com = KWGetCOM();
    if (!com || !com->GetClassObject(classId, kSndSoundIID, mpPlayer.AsPPVoid()) || !mpPlayer)
        return false;
    mpPlayer->Init();
    mpPlayer->QueryInterface(kSndSourceAttachIID, mpPlayerSource.AsPPVoid());
    cKWRefPtr<cISnd3DSound> player3D;
    if (threeD && mpPlayer->QueryInterface(kSnd3DSoundIID, player3D.AsPPVoid()))
    {
        player3D->SetHeadRelative(GetRegister(kSampleHeadRelative) != 0);
        // A distance of zero means none was stored and is not passed on here. ApplyParameters,
        // which EnsurePlayer runs next, sends both distances again with its own handling of zero.
        if (const Sint32 nearest = GetRegister(kSampleMinDistance); nearest != 0)
            player3D->SetMinDistance(static_cast<Float32>(nearest));
        if (const Sint32 farthest = GetRegister(kSampleMaxDistance); farthest != 0)
            player3D->SetMaxDistance(static_cast<Float32>(farthest));
    }
    return mpPlayerSource != nullptr;
}

bool cSndSample::EnsurePlayer()
{
    // Creation alone is skipped when a player exists; source, parameters and pitch are sent on
    // each call. The result is always true, so callers test mpPlayer to learn whether there is
    // one.
    if (!mpPlayer)
        CreatePlayer();
    if (mpPlayerSource)
        mpPlayerSource->SetDataSource(mpDataSource.get(), kSamplePlayerStreamMode);
    ApplyParameters();
    ApplyPitch();
    return true;
}

void cSndSample::ApplyParameters()
{
    if (!mpPlayer)
        return;
    // A 3D sample gets distances, position and velocity, and any other gets pan. Volume is sent to
    // both kinds below.
    if (GetRegister(kSample3D) != 0)
    {
        cKWRefPtr<cISnd3DSound> player3D;
        if (mpPlayer->QueryInterface(kSnd3DSoundIID, player3D.AsPPVoid()))
        {
            player3D->SetMinDistance(static_cast<Float32>(GetRegister(kSampleMinDistance)));
            const Sint32 farthest = GetRegister(kSampleMaxDistance);
            player3D->SetMaxDistance(farthest == 0 ? kSampleFarDistance
                                                   : static_cast<Float32>(farthest));
            player3D->SetPosition(static_cast<Float32>(GetRegister(kSamplePositionX)),
                                  static_cast<Float32>(GetRegister(kSamplePositionY)),
                                  static_cast<Float32>(GetRegister(kSamplePositionZ)));
            player3D->SetVelocity(static_cast<Float32>(GetRegister(kSampleVelocityX)),
                                  static_cast<Float32>(GetRegister(kSampleVelocityY)),
                                  static_cast<Float32>(GetRegister(kSampleVelocityZ)));
        }
    }
    else
    {
        mpPlayer->SetPan(GetRegister(kSamplePan));
    }
    // Stored registers can hold any 32-bit value: the product is taken in 64 bits and only the
    // quotient is brought back to 32.
    const Sint64 product = static_cast<Sint64>(GetRegister(kSampleVolume)) *
                           static_cast<Sint64>(GetRegister(kSampleFade));
    // A fade of 1024 leaves the volume unchanged: volume 80 with fade 512 gives 40960 / 1024 = 40.
    // With volume and fade both at 2147483647 the product still fits 64 bits, and the quotient
    // stops at 2147483647. A missing fade register reads as 0 and makes the volume 0.
    mEffectiveVolume = SampleSaturate(product / 1024);
    mpPlayer->SetVolume(static_cast<Uint32>(mEffectiveVolume));
}

void cSndSample::ApplyPitch()
{
    // An unloaded player is left alone, and nothing is recorded for it; Prepare comes back here
    // after loading.
    if (!mpPlayer || !mpPlayer->IsLoaded())
        return;
    double factor = 1.0;
    AnyFloat32 own;
    // The factor is read from the own set only, so a parent's factor has no effect; without one it
    // is 1.
    if (mChain.front()->GetValue(kSamplePitchFactor, own))
        factor = own.Get();
    // A stored frequency is multiplied on its way to the player and stays unchanged in the
    // register: 20000 with a factor of 1.5 sends 30000.
    if (HasRegister(kSampleFrequency))
    {
        const double hertz = static_cast<Uint32>(GetRegister(kSampleFrequency));
        mpPlayer->SetFrequency(SampleWhole<Uint32>(hertz * factor));
        return;
    }
    // With no own frequency, the player's is recorded with the factor included: 22050 at 1.5 is
    // stored as 33075. The write must be quiet, because the reaction would call ApplyPitch again,
    // find the register present and multiply by 1.5 a second time.
    SetRegister(kSampleFrequency, SampleWhole<Uint32>(mpPlayer->GetFrequency() * factor), true);
}

bool cSndSample::OnRegisterChanged(Uint32 id)
{
    // These registers all feed ApplyParameters, which resends the whole group, so it does not
    // matter which of them changed.
    for (Uint32 number : {kSampleFade, kSampleVolume, kSamplePan, kSampleMinDistance,
                          kSampleMaxDistance, kSamplePositionX, kSamplePositionY, kSamplePositionZ,
                          kSampleVelocityX, kSampleVelocityY, kSampleVelocityZ})
    {
        if (SampleIs(id, number))
        {
            ApplyParameters();
            return true;
        }
    }
    if (SampleIs(id, kSampleFrequency) || id == kSamplePitchFactor)
    {
        ApplyPitch();
        return true;
    }
    // Changing the sound id lets go of the held source; the player is given the empty one at the
    // next EnsurePlayer.
    if (SampleIs(id, kSampleSoundId))
        return SetDataSource(nullptr, 0);
    if (SampleIs(id, kSamplePaused))
    {
        if (mpPlayer)
            GetRegister(kSamplePaused) != 0 ? mpPlayer->Pause(true) : mpPlayer->Resume();
        return true;
    }
    if (SampleIs(id, kSampleRampActive))
    {
        // A ramp cannot stay marked active with nothing playing, so the flag is cleared at once.
        // Quietly, since a reacting write would come back to this branch and repeat without end.
        if (!IsPlayerPlaying())
            SetRegister(kSampleRampActive, 0, true);
        return true;
    }
    if (id == kSndParentRegister)
    {
        // The chain comes first, as the parameters are then read through the new parents. Pitch is
        // not resent, because ApplyPitch takes its factor and frequency from the own set.
        RebuildChain();
        ApplyParameters();
        return true;
    }
    if (SampleIs(id, kSampleEffect79))
        return SetEffectA(GetRegisterFloat(kSampleEffect79));
    // Number 76, for instance, matches at slot 2. Number 79 was handled above and lies outside the
    // five slots.
    for (Uint32 slot = 0; slot < 5; ++slot)
        if (SampleIs(id, kSampleEffect74 + slot))
            return SetEffectB(slot, kSampleEffect74 + slot);
    return true;
}

bool cSndSample::SetEffectA(Float32 value)
{
    cKWRefPtr<cISndEffectA> effect;
    // Without a player, or with one lacking this interface, the result is false; the value is
    // already in its register by then, so the setter returns false although it stored it.
    if (!mpPlayer || !mpPlayer->QueryInterface(kSndEffectAIID, effect.AsPPVoid()))
        return false;
    return effect->SetEffectFloat(value);
}

bool cSndSample::SetEffectB(Uint32 slot, Uint32 number)
{
    cKWRefPtr<cISndEffectB> effect;
    if (!mpPlayer || !mpPlayer->QueryInterface(kSndEffectBIID, effect.AsPPVoid()))
        return false;
    // The slot also decides how the register is read: slots 0, 1 and 4 (numbers 74, 75 and 78) as
    // floats, slots 2 and 3 (76 and 77) as whole numbers.
    switch (slot)
    {
        case 0:
            return effect->SetEffectFloat1(GetRegisterFloat(number));
        case 1:
            return effect->SetEffectFloat2(GetRegisterFloat(number));
        case 2:
            return effect->SetEffectUint1(static_cast<Uint32>(GetRegister(number)));
        case 3:
            return effect->SetEffectUint2(static_cast<Uint32>(GetRegister(number)));
        default:
            return effect->SetEffectFloat3(GetRegisterFloat(number));
    }
}

void cSndSample::RebuildChain()
{
    // A counted copy keeps the own set alive, and valid as an argument, while assign replaces the
    // chain's entries.
    const cKWRefPtr<cISndRegisterSet> own = mChain.front();
    mChain.assign(1, own);
    // Sets name their parents by data: a chain that comes back to an instance already in it
    // would never end, so it stops before the repeat.
    std::set<Uint32> seen;
    cISndRegisterSet* current = own.get();
    for (;;)
    {
        // Each set is asked for its own parent, not the chain as a whole, which would answer with
        // the first parent every time. An absent or zero parent ends the walk.
        AnyUint32 parent;
        if (!current->GetValue(kSndParentRegister, parent) || parent.Get() == 0)
            return;
        // If the own set names 5, 5 names 7 and 7 names 5 again, the chain ends as own, 5, 7.
        if (!seen.insert(parent.Get()).second || !mpManager)
            return;
        cKWRefPtr<cISndRegisterSet> next;
        const cKWPersistResourceKey key(kSndRegisterSetType, kSndRegisterGroup, parent.Get());
        // A parent that cannot be fetched ends the walk, and the sets found so far stay in use.
        if (!mpManager->GetResource(key, kSndRegisterSetIID, next.AsPPVoid()) || !next)
            return;
        // The chain must take its reference before next goes out of scope, because current is a
        // plain pointer that the following round reads through.
        mChain.push_back(next);
        current = next.get();
    }
}
