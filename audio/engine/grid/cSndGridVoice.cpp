/*
 * Plays the clip of one grid cell, either through a sound object the voice creates or, when a sink
 * is set, through that sink. Play takes the voice from idle to playing, Stop takes it to fading
 * out or straight to idle, and OnBeat has to be called repeatedly to notice the end of a clip or a
 * fade. Volume, position and distances are stored in the voice and handed over when a clip starts.
 * The owner supplies the random numbers and two of the volume factors, so Play needs both an owner
 * and a cell.
 */
#include "audio/engine/grid/cSndGridVoice.h"

#include "audio/cISnd3DSound.h"
#include "audio/cISndDataSourceManager.h"
#include "audio/cISndEventService.h"
#include "audio/cISndRegisters.h"
#include "audio/cISndSound.h"
#include "audio/cISndUpdatable.h"
#include "audio/engine/grid/cSndGridCell.h"
#include "audio/engine/grid/cSndGridPlayer.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "framework/KWSystemServices.h"
#include "util/PXCRC.h"
#include "util/cPXPathParts.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr Uint32 kSndGridVoiceRegister = 28;
constexpr Uint32 kSndGridUpdateGroup = 250;

// 2^(n/12) for n = 0..12.
const Float64 kSndGridPitchRatios[13] = {
    1.0,
    1.0594630943592953,
    1.122462048309373,
    1.189207115002721,
    1.2599210498948732,
    1.3348398541700344,
    1.4142135623730951,
    1.4983070768766815,
    1.5874010519681994,
    1.681792830507429,
    1.7817974362806785,
    1.8877486253633868,
    2.0,
};

Float64 SndGridPitchRatio(Sint32 offset)
{
    // The clamp keeps the index inside the 13 entries. A negative offset uses the reciprocal: 12
    // gives 2.0 and -12 gives 0.5.
    offset = std::clamp(offset, -12, 12);
    return offset >= 0 ? kSndGridPitchRatios[offset] : 1.0 / kSndGridPitchRatios[-offset];
}

cISndDataSourceManager* SndGridSources()
{
    return KWGetCachedService<cISndDataSourceManager, kSndDataSourceManagerServiceID,
                              kSndDataSourceManagerIID>();
}

bool SndGridIsHexDigit(char c)
{
    // std::strchr also finds the terminating zero of the digit string, so a zero character has to
    // be ruled out separately.
    return std::strchr("0123456789abcdefABCDEF", c) != nullptr && c != '\0';
}

Sint32 SndGridUnit(Sint32 value)
{
    return std::clamp(value, 0, 1024);
}
} // namespace

// Eight hexadecimal digits in a row anywhere in the name mark it as carrying an id. The id itself
// is read from the last eight characters before the first dot, so "snare_0012abcd.wav" gives
// 0x0012abcd.
sSndGridClip SndGridResolveClip(const cPXString& name)
{
    sSndGridClip clip;
    const std::string_view text = name.view();
    Uint32 run = 0;
    for (char c : text)
    {
        // Any other character starts the count again: "feedback.wav" reaches seven at the c and is
        // reset by the k, so it stays a plain file name.
        run = SndGridIsHexDigit(c) ? run + 1 : 0;
        if (run >= 8)
        {
            clip.hasId = true;
            break;
        }
    }
    if (clip.hasId)
    {
        // Without a dot the head is empty and the id stays 0 although hasId is set;
        // PlayThroughSink then uses the name hash.
        const std::size_t dot = text.find('.');
        const std::string_view head =
            dot == std::string_view::npos ? std::string_view() : text.substr(0, dot);
        const std::string_view last =
            head.substr(head.size() - std::min<std::size_t>(8, head.size()));
        Uint32 id = 0;
        for (char c : last)
        {
            // The last eight characters need not be the run found above: "12345678_a.wav" ends in
            // "345678_a" and gives 0x345678.
            if (!SndGridIsHexDigit(c))
                break;
            id = id * 16 + Uint32(std::isdigit(static_cast<unsigned char>(c))
                                      ? c - '0'
                                      : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        }
        clip.id = id;
    }
    clip.fileName = cPXPathParts(name).GetName();
    return clip;
}

cSndGridVoice::~cSndGridVoice()
{
    ReleaseSound();
}

cIKWUnknown* cSndGridVoice::Create()
{
    return static_cast<cISndGridVoice*>(new (std::nothrow) cSndGridVoice(nullptr));
}

bool cSndGridVoice::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kSndGridVoiceIID)
        return false;
    *out = static_cast<cISndGridVoice*>(this);
    AddRef();
    return true;
}

Uint32 cSndGridVoice::Release()
{
    if (mRefCount < 2)
    {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cSndGridVoice::SetCell(cSndGridCell* cell)
{
    // Leaves a running clip alone, but OnBeat and Stop go by the new cell from here on.
    mpCell = cell;
    return true;
}

Sint32 cSndGridVoice::ComputeVolume()
{
    // Every factor is on the 0..1024 scale; a grid text may hold any number, so each is held
    // to it and the 32-bit chain cannot overflow.
    const Sint32 cellVolume = mpCell ? SndGridUnit(mpCell->GetVolume()) : 1024;
    const Sint32 ownerVolume = mpOwner ? SndGridUnit(mpOwner->CurrentVolume()) : 1024;
    const Sint32 tableVolume = mpOwner ? SndGridUnit(mpOwner->TableVolume()) : 1024;
    // Two factors multiply to at most 2^20 and a third brings that to 2^30, which still fits 32
    // bits; dividing by 2^20 returns to the 0..1024 scale. With a cell volume of 512 and the rest
    // at 1024, step1 is 524288, step2 is 512 and the result is 512.
    const Sint32 step1 = cellVolume * SndGridUnit(mRandomFactor);
    const Sint32 step2 = ownerVolume * step1 / 1048576;
    mComputedVolume = tableVolume * SndGridUnit(mVolume) * step2 / 1048576;
    return mComputedVolume;
}

bool cSndGridVoice::PickPitch(Sint32& offset)
{
    const Sint32 low = mpCell->GetPitchMin();
    const Sint32 high = mpCell->GetPitchMax();
    // Two zeros or a reversed range mean no pitch change, and no random number is drawn. The owner
    // and the cell must be set; Play has checked both.
    if ((low == 0 && high == 0) || low > high)
        return false;
    const Sint64 span = Sint64(high) - low + 1;
    // As a signed number the draw can be negative. For a range of -2 to 2 the span is 5, the
    // remainder runs from -4 to 4 and the offset from -6 to 2.
    const Sint32 r = static_cast<Sint32>(mpOwner->Random().NextRaw());
    // The remainder keeps the draw's sign, so a negative draw reaches below the range.
    offset = static_cast<Sint32>(std::clamp<Sint64>(low + Sint64(r) % span, -12, 12));
    return true;
}

bool cSndGridVoice::Play()
{
    // Only an idle voice starts. One that is playing or fading has to come back to idle through
    // OnBeat, Stop or Reset first.
    if (!mpOwner || !mpCell || !KWGetCachedService23CECBA0() || mbDisabled || mState != kIdle)
        return false;
    mbRetire = false;
    if (mpSink)
        return PlayThroughSink();
    cISndDataSourceManager* sources = SndGridSources();
    if (!sources)
        return false;
    const sSndGridClip clip = SndGridResolveClip(mpCell->GetName());
    cKWRefPtr<cISndSound> sound;
    bool made;
    if (clip.hasId)
    {
        mpCell->SetSoundId(clip.id);
        made = sources->CreateSound(clip.id, 0, 0, kSndSoundIID, sound.AsPPVoid());
    }
    else
        made = sources->CreateSoundByName(clip.fileName, 0, 0, kSndSoundIID, sound.AsPPVoid());
    // The state is still idle here, so a failed creation can be tried again.
    if (!made || !sound)
        return false;
    mpSound = sound;
    cKWRefPtr<cISndRegisters> registers;
    if (mpSound->QueryInterface(kSndRegistersIID, registers.AsPPVoid()))
        registers->SetRegister(kSndGridVoiceRegister, 1, false);
    cKWRefPtr<cISnd3DSound> placed;
    if (mpSound->QueryInterface(kSnd3DSoundIID, placed.AsPPVoid()))
    {
        placed->SetHeadRelative(mbHeadRelative);
        placed->SetMinDistance(static_cast<Float32>(mMinDistance));
        placed->SetMaxDistance(static_cast<Float32>(mMaxDistance));
        // Without a SetPosition call the sound keeps its own position.
        if (mbPositionSet)
            placed->SetPosition(Float32(mX), Float32(mY), Float32(mZ));
    }
    const Uint32 fadeTime = static_cast<Uint32>(std::max(0, mpCell->GetFadeTime()));
    // The fade-in value only switches the fade on; its length comes from the fade time, which Stop
    // uses for fading out as well.
    if (mpCell->GetFadeIn() != 0)
    {
        mpSound->Play(0, mpCell->GetLoop(), kSndPlayRestart);
        mpSound->Fade(0, Uint32(SndGridUnit(mComputedVolume)), fadeTime, true);
    }
    else
        mpSound->Play(Uint32(SndGridUnit(mComputedVolume)), mpCell->GetLoop(), kSndPlayRestart);
    mState = kPlaying;
    cKWRefPtr<cISndUpdatable> updatable;
    // Has the event service step the sound. Stop and ReleaseSound take it off the list again.
    if (mpSound->QueryInterface(kSndUpdatableIID, updatable.AsPPVoid()))
        KWGetCachedService23CECBA0()->AddUpdateClient(updatable.get(), kSndGridUpdateGroup);
    mRandomFactor = 1024;
    // Gives 769 to 1024, so the clip loses at most about a quarter of its volume. The absolute
    // value is taken in 64 bits because that of the lowest Sint32 does not fit in 32.
    if (mpCell->GetRandomVolume())
        mRandomFactor = 1024 - Sint32(std::abs(Sint64(Sint32(mpOwner->Random().NextRaw()))) % 256);
    mpSound->SetVolume(Uint32(ComputeVolume()));
    if (mpCell->GetLoop())
        mBeatsLeft = mpCell->GetLoopBeats();
    Sint32 offset = 0;
    if (PickPitch(offset))
    {
        // The shift is relative to the sound's own frequency: 22050 with an offset of 12 becomes
        // 44100.
        const Float64 frequency = Float64(mpSound->GetFrequency());
        mpSound->SetFrequency(static_cast<Uint32>(frequency * SndGridPitchRatio(offset)));
    }
    return true;
}

bool cSndGridVoice::PlayThroughSink()
{
    mState = kPlaying;
    // The volume is drawn before the pitch, as in Play, so both ways use up the owner's random
    // numbers in the same order.
    mRandomFactor = 1024;
    if (mpCell->GetRandomVolume())
        mRandomFactor = 1024 - Sint32(std::abs(Sint64(Sint32(mpOwner->Random().NextRaw()))) % 256);
    ComputeVolume();
    if (mpCell->GetLoop())
        mBeatsLeft = mpCell->GetLoopBeats();
    Sint32 offset = 0;
    const Float64 ratio = PickPitch(offset) ? SndGridPitchRatio(offset) : 1.0;
    const sSndGridClip clip = SndGridResolveClip(mpCell->GetName());
    // A clip without a usable id gets one from its file name. Setting the top eight bits puts
    // these ids at 0xff000000 and above.
    const Uint32 id = clip.hasId && clip.id != 0
                          ? clip.id
                          : (PXStringCRC24(clip.fileName.c_str(), false) | 0xff000000u);
    if (!mpSink->Start(mpCell->GetName().c_str(), id, mpCell, mbHeadRelative, mpCell->GetLoop(),
                       Float32(mpCell->GetFadeIn())))
        return false;
    mpSink->SetPosition(mpCell, Float32(mX), Float32(mY), Float32(mZ));
    mpSink->SetDistances(mpCell, Float32(mMinDistance), Float32(mMaxDistance));
    // The sink takes a fraction, so 512 becomes 0.5.
    mpSink->SetVolume(mpCell, Float32(mComputedVolume) / 1024.0f);
    mpSink->SetPitch(mpCell, Float32(ratio));
    return true;
}

void cSndGridVoice::OnBeat()
{
    if (!mpCell)
        return;
    if (mState == kPlaying)
    {
        // The end of a looping clip is not polled for; it plays on until it is retired, stopped or
        // reset.
        if (mpCell->GetLoop())
        {
            --mBeatsLeft;
            if (!mbRetire)
            {
                // With four loop beats the counter goes 3, 2, 1 and then back to 4.
                if (mBeatsLeft == 0)
                    mBeatsLeft = mpCell->GetLoopBeats();
            }
            else if (mBeatsLeft != 0)
                Reset();
            return;
        }
        if (mpSink)
        {
            if (!mpSink->IsPlaying(mpCell))
            {
                mpSink->Stop(mpCell, Float32(mpCell->GetFadeTime()));
                mState = kIdle;
            }
        }
        else if (mpSound && !mpSound->IsPlaying())
        {
            Stop();
            // With a fade time Stop leaves the state at fading out. The clip has already ended, so
            // the voice is set to idle and can be played again.
            mState = kIdle;
        }
        return;
    }
    // The voice holds on to the sound until it is silent, since releasing it earlier would cut the
    // fade short.
    if (mState == kFadingOut)
    {
        if (mpSink)
        {
            if (!mpSink->IsPlaying(mpCell))
            {
                mpSink->Stop(mpCell, Float32(mpCell->GetFadeTime()));
                mState = kIdle;
            }
        }
        else if (mpSound && mpSound->GetVolume() == 0)
        {
            Reset();
            mState = kIdle;
        }
    }
}

bool cSndGridVoice::Stop()
{
    if (mpSink)
    {
        // A second Stop during a fade changes nothing, here as in the branch without a sink, so
        // the fade is neither restarted nor cut off.
        if (mState == kPlaying)
        {
            mpSink->Stop(mpCell, Float32(mpCell ? mpCell->GetFadeTime() : 0));
            mState = mpCell && mpCell->GetFadeTime() != 0 ? kFadingOut : kIdle;
        }
        else if (mState != kFadingOut)
            mState = kIdle;
        return true;
    }
    if (mpSound)
    {
        cKWRefPtr<cISndEventService> events;
        cKWRefPtr<cISndUpdatable> updatable;
        if (GetSoundSystemService(events) && events &&
            mpSound->QueryInterface(kSndUpdatableIID, updatable.AsPPVoid()))
            events->RemoveUpdateClient(updatable.get());
    }
    if (mState == kPlaying)
    {
        const Sint32 fadeTime = mpCell ? mpCell->GetFadeTime() : 0;
        // A negative fade time also counts as a fade, with a length of 0. Without a fade time
        // Reset releases the sound at once.
        if (fadeTime != 0)
        {
            mState = kFadingOut;
            if (mpSound)
                mpSound->Fade(mpSound->GetVolume(), 0, Uint32(std::max(0, fadeTime)), true);
        }
        else
            Reset();
    }
    else if (mState != kFadingOut)
        mState = kIdle;
    return true;
}

void cSndGridVoice::ReleaseSound()
{
    if (!mpSound)
        return;
    // A sound still on the update list would be stepped after the voice let it go.
    cKWRefPtr<cISndUpdatable> updatable;
    if (cISndEventService* events = KWGetCachedService23CECBA0())
        if (mpSound->QueryInterface(kSndUpdatableIID, updatable.AsPPVoid()))
            events->RemoveUpdateClient(updatable.get());
    // The reference dropped next need not be the last one, so the sound is silenced explicitly.
    mpSound->Stop();
    mpSound.Reset();
}

bool cSndGridVoice::Reset()
{
    // Ends the sound without a fade, whatever the state. It acts on mpSound alone and tells the
    // sink nothing.
    ReleaseSound();
    mState = kIdle;
    mbRetire = false;
    return true;
}

bool cSndGridVoice::SetVolume(Sint32 volume)
{
    mVolume = volume;
    // Without a sound the value just waits for the next Play.
    if (!mpSound)
        return true;
    return mpSound->SetVolume(Uint32(ComputeVolume()));
}

void cSndGridVoice::ApplyPan()
{
    if (!mpCell || !mpSound)
        return;
    const Sint32 panX = mpCell->GetPanX();
    const Sint32 panZ = mpCell->GetPanZ();
    // Maps 0..1024 to -1..1 with 512 as the centre: 768 gives 0.5, which the factor at the end
    // turns into a position of 50.
    Float32 x = Float32(Float64(panX) - 512.0) / 512.0f;
    Float32 z = Float32(Float64(panZ) - 512.0) / 512.0f;
    if (mpCell->GetRandomDirection() && mpOwner)
    {
        // A clip centred on both axes goes to one of four sides. Centred on one axis only, it gets
        // a random side there and keeps its pan on the other.
        if (panX == 512 && panZ == 512)
        {
            static const Float32 kDirections[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
            const Uint32 pick = mpOwner->Random().NextRaw() % 4;
            x = kDirections[pick][0];
            z = kDirections[pick][1];
        }
        else
        {
            if (panX == 512)
                x = (mpOwner->Random().NextRaw() & 1) ? 1.0f : -1.0f;
            if (panZ == 512)
                z = (mpOwner->Random().NextRaw() & 1) ? 1.0f : -1.0f;
        }
    }
    cKWRefPtr<cISnd3DSound> placed;
    if (mpSound->QueryInterface(kSnd3DSoundIID, placed.AsPPVoid()))
        placed->SetPosition(x * 100.0f, 0.0f, z * 100.0f);
}

bool cSndGridVoice::SetHeadRelative(bool headRelative)
{
    // Stored only; a sound already playing is not changed, and the next Play applies it.
    mbHeadRelative = headRelative;
    return true;
}

bool cSndGridVoice::SetPosition(Sint32 x, Sint32 y, Sint32 z)
{
    mX = x;
    mY = y;
    mZ = z;
    // Lets Play tell a position set to 0, 0, 0 from one that was never set.
    mbPositionSet = true;
    return true;
}

bool cSndGridVoice::SetDistances(Uint32 minDistance, Uint32 maxDistance)
{
    // Takes effect with the next clip that starts, not on one already playing.
    mMinDistance = minDistance;
    mMaxDistance = maxDistance;
    return true;
}
