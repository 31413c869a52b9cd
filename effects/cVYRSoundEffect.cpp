/*
 * Plays one sound for an effect by sending play, move and stop commands to the sound system.
 * ParseSwitches or Read fills a description, CreateInstance makes an instance that refers back to
 * it, and Start, Update and Stop send the commands through _Send. SetTransform only stores a
 * position, which a later Update passes on. The owner key taken in Start ties the three commands
 * together, and the service is held from Start to Stop.
 */
#include "effects/cVYRSoundEffect.h"

#include "audio/cISndEventService.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWFrameWork.h"
#include "script/KWCommandArguments.h"
#include "script/KWCommandExpressions.h"
#include "script/cParseError.h"
#include "util/cPXString.h"

#include <cmath>
#include <cstdint>
#include <new>

// The limits are tested before the cast because converting a NaN or an out-of-range double to an
// integer is undefined. So -1.9 gives -1 and 3e9 gives 2147483647.
Sint32 VYREffectSaturatedSint32(Float64 value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return static_cast<Sint32>(0x80000000u);
    if (value >= 2147483647.0)
        return 0x7fffffff;
    return static_cast<Sint32>(value);
}

bool cVYRSoundEffectDescription::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYREffectDescription*>(this);
    AddRef();
    return true;
}

cIVYREffectInstance* cVYRSoundEffectDescription::CreateInstance()
{
    // Null when memory runs out; otherwise a reference is added for the caller.
    auto* instance = new (std::nothrow) cVYRSoundEffectInstance(this);
    if (instance)
        instance->AddRef();
    return instance;
}

bool cVYRSoundEffectDescription::Write(cIKWWriteStream& stream) const
{
    // Read takes the fields in this same order, so a change must be made in both.
    stream.WriteUint16(kVersion);
    stream.WriteUint32(options);
    stream.WriteUint32(soundId);
    stream.WriteFloat32(updateInterval);
    stream.WriteFloat32(length);
    return !stream.IsFailed();
}

bool cVYRSoundEffectDescription::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    stream.ReadUint16(&version);
    stream.ReadUint32(&options);
    // Only the lowest bit is kept: a stored 7 becomes 1 and a 6 becomes 0.
    options &= 1;
    stream.ReadUint32(&soundId);
    stream.ReadFloat32(&updateInterval);
    stream.ReadFloat32(&length);
    return !stream.IsFailed();
}

void cVYRSoundEffectDescription::ParseSwitches(cKWTokenList& tokens,
                                               const std::map<std::string, Uint32>& soundIds)
{
    if (tokens.size() > 1 && !KWIsSwitchToken(tokens[1]))
        throw cParseError("sound description unimplemented");
    cKWArgumentList args;
    // args receives positions in tokens, not texts, hence tokens[args[0]] below.
    if (!GetSwitchArguments(args, tokens, "name", 1))
        throw cParseError("Need at least -name for anonymous soundEffect");
    cPXString name(tokens[args[0]]);
    name.MakeLower();
    const auto found = soundIds.find(name.ToChar());
    if (found == soundIds.end())
        throw cParseError("Unknown sound %s", tokens[args[0]].ToChar());
    soundId = found->second;
    if (GetSwitchArguments(args, tokens, "locationUpdateRate", 1))
    {
        const double rate = ParseRealArgument(tokens[args[0]]);
        // A rate of 4 gives an interval of 0.25; zero or a negative rate gives 0, with which
        // Update sends no moves.
        updateInterval = rate > 0 ? static_cast<Float32>(1.0 / rate) : 0.0f;
    }
    if (GetSwitchArguments(args, tokens, "length", 1))
        length = static_cast<Float32>(ParseRealArgument(tokens[args[0]]));
}

// ---- Instance

cVYRSoundEffectInstance::cVYRSoundEffectInstance(cVYRSoundEffectDescription* description)
    : mpDescription(description)
{
}

cVYRSoundEffectInstance::~cVYRSoundEffectInstance() = default;

bool cVYRSoundEffectInstance::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYREffectInstanceIID)
        return false;
    *out = static_cast<cIVYREffectInstance*>(this);
    AddRef();
    return true;
}

void cVYRSoundEffectInstance::_Send(Uint32 command, Uint32 a, Uint32 b, Uint32 c, Uint32 d)
{
    // Without a sound service the command is dropped, yet the instance still becomes active and
    // runs its clock.
    if (mpSound)
        mpSound->PostEventData(command, a, b, c, d);
}

void cVYRSoundEffectInstance::Start(Uint32)
{
    // Without this test a second Start would play the sound again under the same key.
    if (mbActive)
        return;
    mpSound.Reset();
    if (cKWFrameWork* frameWork = KWFrameWork())
    {
        void* raw = nullptr;
        if (frameWork->GetSystemService(kSndEventServiceID, kSndEventServiceIID, &raw))
            mpSound.Attach(static_cast<cISndEventService*>(raw));
    }
    mElapsed = 0;
    mNextUpdate = 0;
    // The sound system tells owners apart by this word alone.
    mOwnerKey = static_cast<Uint32>(reinterpret_cast<uintptr_t>(this));
    _Send(kVYRSoundCommandPlay, mpDescription->soundId, mOwnerKey, 0, 0);
    mbActive = true;
}

void cVYRSoundEffectInstance::Stop(Uint32)
{
    if (!mbActive)
        return;
    mbActive = false;
    // Must come before the reset below, as _Send needs mpSound.
    _Send(kVYRSoundCommandStop, mOwnerKey, 0, 0, 0);
    mpSound.Reset();
}

void cVYRSoundEffectInstance::SetTransform(const cVYREffectTransform& local,
                                           const cVYREffectTransform& parent)
{
    cVYREffectTransform placement;
    VYRCombineEffectTransforms(parent, local, placement);
    for (int i = 0; i < 3; ++i)
        mPosition[i] = placement.translation[i];
}

void cVYRSoundEffectInstance::Update(Float32 dt)
{
    mElapsed += dt;
    const Float32 interval = mpDescription->updateInterval;
    if (interval > 0 && mElapsed > mNextUpdate)
    {
        // With an interval of 0.5 and steps of 0.1, the first update sends a move and sets the
        // next time to 0.6. Counting from the present time means a long frame is not made up for
        // by extra moves.
        mNextUpdate = mElapsed + interval;
        _Send(kVYRSoundCommandMove, mOwnerKey,
              static_cast<Uint32>(VYREffectSaturatedSint32(mPosition[0])),
              static_cast<Uint32>(VYREffectSaturatedSint32(mPosition[1])),
              static_cast<Uint32>(VYREffectSaturatedSint32(mPosition[2])));
    }
    // With a length of 0 or less the sound is not ended here and runs until Stop is called.
    if (mpDescription->length > 0 && mElapsed > mpDescription->length)
        Stop(1);
}
