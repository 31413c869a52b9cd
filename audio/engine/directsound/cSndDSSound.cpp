/*
 * Plays one sound either from a buffer loaded whole or as a stream, and keeps the buffers in
 * mVoices. Play loads on demand: Prepare starts the stream or calls LoadStatic, which opens the
 * data source, creates the first voice and copies the samples in. Further voices are duplicates of
 * the first. While a sound streams, fades or waits for its end, it is registered with the event
 * service, whose calls to Update move that work on. Methods holding mLock call others that take it
 * again, so the lock must allow re-entry by its thread; where the registry lock is needed too, it
 * is taken second.
 */
#include "audio/engine/directsound/cSndDSSound.h"

#include "audio/cISndDevice.h"
#include "audio/cISndEventService.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "platform/PXSoundBuffer.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentDirectoryFiles.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/PXFileSystem.h"
#include "util/cPXTimer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>

namespace
{
// 262144 bytes, shared by all sounds.
Uint32 gSndStreamThreshold = 0x40000;
// Held without a reference and set by SetSharedDevice or AttachAsPrimary. Duplicate voices and 3D
// buffers are made on it.
cPXSoundDevice* gpSharedDevice = nullptr;

// The sounds that exist at present, so that a bare pointer can be checked before it is used.
struct sSndLiveRegistry
{
    cPXCriticalSection lock;
    std::set<const cSndDSSound*> sounds;
};

sSndLiveRegistry& SndRegistry()
{
    // Built on first use, so a sound constructed during static initialisation already finds it.
    static sSndLiveRegistry registry;
    return registry;
}

// Lets a call on another thread that holds the registry finish before the caller goes on.
void SndRegistryBarrier()
{
    // Taking the lock and dropping it at once is the whole effect: it waits for the present
    // holder.
    cPXCriticalSectionLock hold(SndRegistry().lock);
}

// Lets go of a lock taken with TryLock at the end of a scope.
struct sSndHeldLock
{
    cPXCriticalSection& section;
    ~sSndHeldLock() { section.Unlock(); }
};

cPXSoundFormat SndToLayerFormat(const cSndFormat& format)
{
    cPXSoundFormat out;
    out.formatTag = format.formatTag;
    out.channels = format.channels;
    out.samplesPerSecond = format.samplesPerSecond;
    out.averageBytesPerSecond = format.averageBytesPerSecond;
    out.blockAlign = format.blockAlign;
    out.bitsPerSample = format.bitsPerSample;
    out.extraSize = format.extraSize;
    return out;
}

Uint8 SndSilence(const cSndFormat& format)
{
    // Eight-bit PCM is unsigned with its middle at 0x80; wider samples are signed and rest at
    // zero.
    return format.bitsPerSample == 8 ? 0x80 : 0x00;
}

cISndDevice* SndDevice()
{
    return KWGetCachedService<cISndDevice, kSndDeviceServiceID, kSndDeviceIID>();
}

cISndEventService* SndEvents()
{
    return KWGetCachedService23CECBA0();
}
} // namespace

// Turns a linear volume of 0 to 1024 into hundredths of a decibel. Zero is special because the
// straight line would end at -6000, which is quiet but not silent.
Sint32 SndVolumeToDirectSound(Uint32 volume)
{
    if (volume == 0)
        return kPXSoundVolumeMin;
    if (volume >= 1024)
        return 0;
    // 512 gives -3000 and 1 gives -5995. The cast comes first because the result is negative and
    // unsigned arithmetic would wrap.
    return Sint32(volume) * 6000 / 1024 - 6000;
}

cSndDSSound::cSndDSSound()
{
    cPXCriticalSectionLock hold(SndRegistry().lock);
    SndRegistry().sounds.insert(this);
}

cSndDSSound::~cSndDSSound()
{
    // A fade step in Update holds the registry while it works on the sound, so destruction waits
    // for it to finish.
    SndRegistryBarrier();
    if (IsPlaying())
        Stop();
    {
        // The entry goes before the buffers do, so IsLive already answers false while they are
        // released.
        cPXCriticalSectionLock hold(SndRegistry().lock);
        SndRegistry().sounds.erase(this);
    }
    Unload();
    mpSource.Reset();
}

void cSndDSSound::RegistryBarrier()
{
    SndRegistryBarrier();
}

cIKWUnknown* cSndDSSound::Create()
{
    return static_cast<cISndSound*>(new cSndDSSound());
}

// Compares the address without following it, so it may be asked about a deleted sound. The answer
// holds only for the moment of the call, as the lock is let go on return.
bool cSndDSSound::IsLive(const cSndDSSound* sound)
{
    cPXCriticalSectionLock hold(SndRegistry().lock);
    return SndRegistry().sounds.count(sound) != 0;
}

void cSndDSSound::SetSharedDevice(cPXSoundDevice* device)
{
    gpSharedDevice = device;
}

cPXSoundDevice* cSndDSSound::GetSharedDevice()
{
    return gpSharedDevice;
}

bool cSndDSSound::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // Each interface is a different base at its own address, so every case needs its own cast. An
    // unknown id returns false and leaves the output pointer untouched.
    switch (iid)
    {
    case kKWUnknownIID:
    case kSndSoundIID:
        *out = static_cast<cISndSound*>(this);
        break;
    case kSnd3DSystemIID:
        *out = static_cast<cISndDirectBuffer*>(this);
        break;
    case kSndSoundConfigIID:
        *out = static_cast<cISndSoundConfig*>(this);
        break;
    case kSndUpdatableIID:
        *out = static_cast<cISndUpdatable*>(this);
        break;
    case kSndSourceAttachIID:
        *out = static_cast<cISndSourceAttach*>(this);
        break;
    case kSndNotifyIID:
        *out = static_cast<cISndNotify*>(this);
        break;
    default:
        return false;
    }
    AddRef();
    return true;
}

Uint32 cSndDSSound::AddRef()
{
    return ++mRefCount;
}

Uint32 cSndDSSound::Release()
{
    // Counts down while other references remain; when another thread changes the count first, the
    // exchange fails, reloads it and the loop tries again. With two references, one call returns 1
    // and the next tears the sound down and returns 0.
    Uint32 count = mRefCount.load();
    while (count > 1)
        if (mRefCount.compare_exchange_weak(count, count - 1))
            return count - 1;
    mRefCount = 0;
    // Done before delete, while the object is still whole, so the virtual ReleaseVoices reaches a
    // derived class's override.
    Close();
    delete this;
    return 0;
}

bool cSndDSSound::IsSoundDisabled()
{
    cISndEventService* events = SndEvents();
    // Without an event service sound counts as enabled. Callers answer a disabled state with
    // success, so the game carries on as if the sound had played.
    return events && !events->IsSoundEnabled();
}

bool cSndDSSound::IsDeviceInitialised()
{
    cISndDevice* device = SndDevice();
    return device && device->IsInitialised();
}

bool cSndDSSound::Close()
{
    // The order matters: playback stops before its buffers go, and Unload still uses mpStream to
    // drop the reader.
    Stop();
    Unload();
    mpStream.reset();
    mpSource.Reset();
    return true;
}

// Playing

void cSndDSSound::WriteTestOutput()
{
    if (!mpSource)
        return;
    cPXString name;
    // A source without a file name is named through its resource key, by way of the segment that
    // holds it. If any lookup fails, nothing is written.
    if (!mpSource->GetFileName(name))
    {
        cKWPersistResourceKey key;
        if (!mpSource->GetResourceKey(key))
            return;
        cKWRefPtr<cIKWPersistResourceManager> manager;
        if (!KWGetSystemService(kKWPersistResourceManagerServiceID, kKWPersistResourceManagerIID,
                                manager))
            return;
        cKWRefPtr<cIKWDBSegment> segment;
        if (!manager->FindSegmentByID(key.group, segment.AsOutParam()) || !segment)
            return;
        cKWRefPtr<cIKWDBSegmentDirectoryFiles> directory;
        if (!segment->QueryInterface(kKWDBSegmentDirectoryFilesIID, directory.AsPPVoid()) ||
            !directory->GetFileName(key, name))
            return;
    }
    // Opened for appending, so names gather over many calls. The folder is not created; if it is
    // missing, the open fails and the name is dropped.
    if (FILE* file = std::fopen("sounddata/testout.txt", "a"))
    {
        std::fprintf(file, ",%s", name.c_str());
        std::fclose(file);
    }
}

bool cSndDSSound::Play(Uint32 volume, bool loop, Uint32 mode)
{
    // Test output mode comes before the check for disabled sound, so names are logged even with
    // sound off, and nothing is played.
    cISndEventService* events = SndEvents();
    if (events && events->IsTestOutputMode())
    {
        WriteTestOutput();
        return true;
    }
    if (IsSoundDisabled())
        return true;
    cPXCriticalSectionLock hold(mLock);
    mVolume = volume;
    // Set when a streamed sound got a new file or source: the old buffers must go before it plays.
    if (mbReloadPending)
    {
        mbReloadPending = false;
        Unload();
    }
    if (mbStreamed)
        return PlayStream(loop, true);
    if (!IsLoaded() && !Prepare())
        return false;
    if (!IsLoaded())
        // An uninitialised device loads nothing and plays nothing.
        return true;
    // The caller can leave the choice to the sound's own default mode.
    if (mode == kSndPlayDefault)
        mode = mDefaultPlayMode;
    cPXSoundBuffer* voice = mVoices[0];
    // While playing, restart rewinds the first voice, keep leaves everything alone, and add-voice
    // swaps in a free voice and goes on below. A mode that matches none of these also goes on,
    // with the first voice.
    if (IsPlaying())
    {
        if (mode == kSndPlayRestart)
        {
            voice->SetCurrentPosition(0);
            SetVolume(volume);
            if (mpEndListener)
            {
                mbWatchingEnd = true;
                UpdateRegistration();
            }
            return true;
        }
        if (mode == kSndPlayKeep)
            return true;
        if (mode == kSndPlayAddVoice && !GetFreeVoice(voice))
            return false;
    }
    SetVolume(mVolume);
    voice->SetCurrentPosition(0);
    const Uint32 flags = loop ? kPXSoundPlayLooping : 0;
    const Uint32 result = voice->Play(0, 0, flags);
    // A lost buffer has to be restored before it can play, so playing is tried once more after
    // that.
    if (result == kPXSoundErrBufferLost)
    {
        if (voice->Restore() != kPXSoundOk || voice->Play(0, 0, flags) != kPXSoundOk)
            return false;
    }
    else if (result != kPXSoundOk)
        return false;
    // The end is noticed by polling in Update, so the sound must be registered for updates from
    // here on.
    if (mpEndListener)
    {
        mbWatchingEnd = true;
        UpdateRegistration();
    }
    return true;
}

bool cSndDSSound::IsPlaying()
{
    // Slots fill from the front and are emptied together, so the first empty one ends the search.
    for (cPXSoundBuffer* voice : mVoices)
    {
        if (!voice)
            break;
        Uint32 status = 0;
        if (voice->GetStatus(&status) == kPXSoundOk && (status & kPXSoundStatusPlaying))
            return true;
    }
    return false;
}

void cSndDSSound::TellEndListener()
{
    // The local reference keeps the listener alive through its callback, even if that callback
    // clears or replaces mpEndListener.
    if (cKWRefPtr<cISndEndListener> listener = mpEndListener)
        listener->OnSoundEnded(this);
}

bool cSndDSSound::Stop()
{
    cPXCriticalSectionLock hold(mLock);
    // A fade left on would go on changing the volume after the stop, so it ends first, for streams
    // too.
    if (mbFading)
    {
        mbFading = false;
        UpdateRegistration();
    }
    if (mbStreamed)
        return StopStream();
    for (cPXSoundBuffer* voice : mVoices)
    {
        if (!voice)
            break;
        Uint32 status = 0;
        if (voice->GetStatus(&status) != kPXSoundOk || !(status & kPXSoundStatusPlaying))
            continue;
        voice->Stop();
        if (mpEndListener)
        {
            // Cleared before the listener is told, so that Update does not report the same end
            // again. The listener is told for each playing voice, whereas StopAllVoices tells it
            // once.
            mbWatchingEnd = false;
            UpdateRegistration();
            TellEndListener();
        }
    }
    return true;
}

bool cSndDSSound::StopAllVoices()
{
    cPXCriticalSectionLock hold(mLock);
    // Asked before the voices stop, since afterwards the answer would be false and the listener
    // would hear nothing.
    const bool wasPlaying = IsPlaying();
    if (mbStreamed)
        return StopStream();
    for (cPXSoundBuffer* voice : mVoices)
    {
        if (!voice)
            break;
        voice->Stop();
    }
    mbWatchingEnd = false;
    UpdateRegistration();
    if (wasPlaying && mpEndListener)
        TellEndListener();
    return true;
}

Uint32 cSndDSSound::CountVoiceSlots()
{
    Uint32 slot = 0;
    // Counts the filled slots up to the first gap, whether they are playing or not.
    while (slot < kSndVoiceSlots && mVoices[slot])
        ++slot;
    return slot;
}

bool cSndDSSound::GetFreeVoice(cPXSoundBuffer*& out)
{
    // Takes the first slot that is idle or empty. With slots 0 and 1 playing and 2 empty, the
    // first voice is duplicated into slot 2; once all slots are playing the call fails.
    for (Uint32 slot = 0; slot < kSndVoiceSlots; ++slot)
    {
        if (!mVoices[slot])
        {
            cPXSoundDevice* device = gpSharedDevice;
            if (!device || !mVoices[0])
                return false;
            if (device->DuplicateBuffer(mVoices[0], &mVoices[slot]) != kPXSoundOk)
            {
                mVoices[slot] = nullptr;
                return false;
            }
            out = mVoices[slot];
            return true;
        }
        // A voice whose status cannot be read counts as busy and is passed over.
        Uint32 status = 0;
        if (mVoices[slot]->GetStatus(&status) == kPXSoundOk && !(status & kPXSoundStatusPlaying))
        {
            out = mVoices[slot];
            return true;
        }
    }
    return false;
}

// Loading

bool cSndDSSound::Prepare()
{
    // Success here does not mean that a buffer exists, so Play checks IsLoaded again afterwards.
    if (IsSoundDisabled())
        return true;
    cPXCriticalSectionLock hold(mLock);
    if (mbStreamed)
        return mbStreamPrimed || StartStream(true);
    if (IsLoaded())
        return true;
    return LoadStatic();
}

bool cSndDSSound::Unload()
{
    cPXCriticalSectionLock hold(mLock);
    if (IsPlaying())
        Stop();
    // The reader goes, but mpSource stays, so the sound can be loaded again from the same source.
    if (mpStream)
        mpStream->reader.Reset();
    ReleaseVoices();
    return true;
}

bool cSndDSSound::ReleaseVoices()
{
    cPXCriticalSectionLock hold(mLock);
    // Releases all voices, duplicates included, and leaves the slots empty from the front as the
    // other loops expect.
    for (cPXSoundBuffer*& voice : mVoices)
    {
        if (!voice)
            break;
        voice->Release();
        voice = nullptr;
    }
    return true;
}

bool cSndDSSound::OpenSource()
{
    const std::string file(mFileName.c_str(), mFileName.Strlen());
    // The extension is kept with its dot and put in capitals, so "step.wav" is looked up as
    // ".WAV". A name without a dot fails here.
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = file.substr(dot);
    for (char& c : extension)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    cISndEventService* events = SndEvents();
    Uint32 classId = 0;
    if (!events || !events->GetDataSourceClassForExtension(cPXString(extension.c_str()), classId))
        return false;
    cIKWCOM* com = KWGetCOM();
    void* raw = nullptr;
    if (!com || !com->GetClassObject(classId, kSndDataSourceIID, &raw) || !raw)
        return false;
    cKWRefPtr<cISndDataSource> source;
    source.Attach(static_cast<cISndDataSource*>(raw));
    if (!source->SetFileName(mFileName.c_str()))
        return false;
    // The result is not checked here, because LoadStatic opens the source again if it is not open.
    source->Open();
    // Replaced only once everything above has worked; on failure the earlier source stays in
    // place.
    mpSource = source;
    return true;
}

bool cSndDSSound::ShouldStream()
{
    // An unknown size stays at the largest value, so a file that cannot be found counts as large.
    Uint32 size = 0xFFFFFFFFu;
    if (mpSource)
        size = mpSource->GetDataSize();
    else
    {
        const Sint32 found = PXFindFile(mFileName);
        if (found >= 0)
            size = Uint32(found);
    }
    // The limit itself counts as large: at the starting value, 262144 bytes stream and 262143 do
    // not.
    return size >= gSndStreamThreshold;
}

bool cSndDSSound::CreateVoice(cPXSoundBufferDesc* desc)
{
    if (IsSoundDisabled())
        return true;
    // Must outlive the CreateBuffer call below, since the description only points to it.
    cPXSoundFormat format = SndToLayerFormat(mFormat);
    cPXSoundBufferDesc own;
    if (!desc)
    {
        own.flags = mBufferFlags;
        own.bytes = mBufferBytes;
        own.format = &format;
        desc = &own;
    }
    // Below priority 64 the voice is forced into software mixing; otherwise that demand is lifted
    // and the output may choose.
    if (mPriority < 64)
        desc->flags = (desc->flags | kPXSoundBufferLocSoftware) & ~kPXSoundBufferLocHardware;
    else
        desc->flags &= ~kPXSoundBufferLocSoftware;
    cISndDevice* device = SndDevice();
    cPXSoundDevice* output = device ? device->GetDirectSound() : nullptr;
    cPXSoundBuffer* created = nullptr;
    if (!output || output->CreateBuffer(*desc, &created) != kPXSoundOk)
    {
        if (created)
            created->Release();
        mVoices[0] = nullptr;
        return false;
    }
    mVoices[0] = created;
    return true;
}

bool cSndDSSound::LoadStatic()
{
    // An uninitialised device is reported as success with no voice made, which Play then treats as
    // nothing to do.
    if (!IsDeviceInitialised())
        return true;
    if (!mpSource && !OpenSource())
        return false;
    if (!mpSource->IsOpen() && !mpSource->Open())
        return false;
    mBufferBytes = mpSource->GetDataSize();
    // A source that gives no format leaves the earlier one in force.
    if (const cSndFormat* format = mpSource->GetFormat())
        mFormat = *format;
    // CreateVoice also returns true when sound is disabled and no buffer was made, so the slot is
    // tested as well.
    bool loaded = CreateVoice(nullptr) && mVoices[0];
    if (loaded)
    {
        void* part = nullptr;
        Uint32 bytes = 0;
        // Locking the whole buffer from offset 0 cannot wrap round its end, so no second part is
        // asked for.
        loaded = mVoices[0]->Lock(0, mBufferBytes, &part, &bytes, nullptr, nullptr, 0) ==
                 kPXSoundOk;
        if (loaded)
        {
            const Uint32 read = mpSource->Read(part, bytes);
            // What the source could not give plays as silence, not as old memory.
            if (read < bytes)
                std::memset(static_cast<Uint8*>(part) + read, SndSilence(mFormat), bytes - read);
            loaded = mVoices[0]->Unlock(part, bytes, nullptr, 0) == kPXSoundOk;
        }
    }
    // Dropped so that a half-filled buffer is not taken for a loaded sound.
    if (!loaded)
    {
        ReleaseVoices();
        return false;
    }
    // The samples are in the buffer now. A later load opens the source again through the IsOpen
    // test above.
    mpSource->Close();
    return true;
}

// Volume, pan, frequency, position

bool cSndDSSound::SetVolume(Uint32 volume)
{
    cPXCriticalSectionLock hold(mLock);
    mVolume = std::min<Uint32>(volume, 1024);
    // The volume is kept without a voice, and Play applies it once one exists.
    if (!mVoices[0])
        return true;
    // The root lifts low settings before the decibel step. Volume 256 gives 512; with a master of
    // 1024 it stays 512 and becomes -3000.
    const Uint32 curve = Uint32(std::sqrt(mVolume / 1024.0) * 1024.0);
    cISndEventService* events = SndEvents();
    // With no event service the master counts as full volume.
    const Uint32 master = events ? std::min<Uint32>(events->GetMasterVolume(), 1024) : 1024;
    const Uint32 scaled = curve * master / 1024;
    return mVoices[0]->SetVolume(SndVolumeToDirectSound(scaled)) == kPXSoundOk;
}

bool cSndDSSound::Fade(Uint32 from, Uint32 to, Uint32 milliseconds, bool async)
{
    if (IsSoundDisabled() || from == to)
        return true;
    if (async)
    {
        cPXCriticalSectionLock hold(mLock);
        if (mbFading)
            return false;
        // One step for each 20 ms update, so this number must match the interval in
        // UpdateRegistration. From 0 to 1000 in 1000 ms makes 50 steps of 20.
        const Sint32 steps = Sint32(milliseconds / 20);
        const Sint32 step = steps != 0 ? (Sint32(to) - Sint32(from)) / steps : 0;
        // Too short or too slight for whole steps: 0 to 30 in 1000 ms would be 30 / 50 = 0, so the
        // target is set at once.
        if (step == 0)
            return SetVolume(to);
        mFadeStep = step;
        mFadeTarget = to;
        // Sets mVolume, from which Update counts on. It comes before mbFading so the first step
        // starts from the right value.
        SetVolume(from);
        mbFading = true;
        UpdateRegistration();
        return true;
    }
    // The blocking way: ten equal steps, with the calling thread kept busy until the last has been
    // made.
    const Sint32 delta = (Sint32(to) - Sint32(from)) / 10;
    const Uint32 period = milliseconds / 10;
    Sint32 volume = Sint32(from);
    SetVolume(from);
    for (int i = 0; i < 10; ++i)
    {
        cPXTimer timer(cPXTimer::kMilliseconds);
        timer.Start();
        while (timer.GetElapsedTime() < period)
            std::this_thread::yield();
        volume += delta;
        SetVolume(Uint32(std::max(volume, 0)));
    }
    return true;
}

Sint32 cSndDSSound::GetPan()
{
    Sint32 pan = 0;
    if (mVoices[0] && mVoices[0]->GetPan(&pan) == kPXSoundOk)
        return pan;
    return 512;
}

bool cSndDSSound::SetPan(Sint32 pan)
{
    if (!mVoices[0])
        return false;
    pan = std::clamp<Sint32>(pan, 0, 1024);
    // Maps 0 to 1024 onto -10000 to 10000, so 0 is full left, 512 gives 0 for the centre, and 1024
    // is full right.
    return mVoices[0]->SetPan(pan * 20000 / 1024 - 10000) == kPXSoundOk;
}

Uint32 cSndDSSound::GetFrequency()
{
    Uint32 hertz = 0;
    if (mVoices[0] && mVoices[0]->GetFrequency(&hertz) == kPXSoundOk)
        return hertz;
    return GetBaseFrequency();
}

bool cSndDSSound::SetFrequency(Uint32 hertz)
{
    if (IsSoundDisabled())
        return true;
    if (!mVoices[0])
        return false;
    // Zero passes unclamped because DirectSound takes it as a return to the buffer's original
    // rate. Otherwise 500 becomes 1000.
    if (hertz != 0)
        hertz = std::clamp<Uint32>(hertz, 1000, 100000);
    return mVoices[0]->SetFrequency(hertz) == kPXSoundOk;
}

Uint32 cSndDSSound::GetPosition()
{
    // The play position of the first voice alone, in bytes; zero also stands for no voice or a
    // failed query.
    Uint32 play = 0;
    if (!mVoices[0] || mVoices[0]->GetCurrentPosition(&play, nullptr) != kPXSoundOk)
        return 0;
    return play;
}

bool cSndDSSound::SetPosition(Uint32 offset)
{
    if (IsSoundDisabled())
        return true;
    if (!mVoices[0])
        return false;
    return mVoices[0]->SetCurrentPosition(offset) == kPXSoundOk;
}

// Names and sources

void cSndDSSound::SetName(const cIKWString& name)
{
    mName.Copy(name);
}

bool cSndDSSound::GetName(cIKWString& out)
{
    out.Copy(mName);
    return true;
}

bool cSndDSSound::SetFileRange(const char* text, Uint32 length, Uint32 streamMode)
{
    cPXCriticalSectionLock hold(mLock);
    // A null text becomes an empty name, for which OpenSource then returns false.
    mFileName.FromChar(text ? text : "", text ? length : 0);
    mStreamMode = streamMode;
    mbLoopingStream = false;
    mbStreamed = streamMode == kSndStreamAlways ||
                 (streamMode == kSndStreamWhenLarge && ShouldStream());
    // A streamed sound drops its old buffers at the next Play and not here.
    mbReloadPending = mbStreamed;
    return OpenSource();
}

bool cSndDSSound::SetFile(const cIKWString& name, Uint32 streamMode)
{
    return SetFileRange(name.ToChar(), name.Strlen(), streamMode);
}

bool cSndDSSound::SetDataSource(cISndDataSource* source, Uint32 streamMode)
{
    cPXCriticalSectionLock hold(mLock);
    // The same source again changes nothing, not even the stream mode.
    if (source == mpSource.get())
        return true;
    // Noted before Unload, which empties the slots, so that a loaded sound can be loaded again
    // from its new source.
    const bool wasLoaded = IsLoaded();
    if (wasLoaded)
        Unload();
    mpSource = cKWRefPtr<cISndDataSource>(source);
    mbStreamed = streamMode == kSndStreamAlways ||
                 (streamMode == kSndStreamWhenLarge && ShouldStream());
    if (wasLoaded && !mbStreamed)
        Prepare();
    mbReloadPending = mbStreamed;
    return true;
}

cISndDataSource* cSndDSSound::GetDataSource()
{
    cPXCriticalSectionLock hold(mLock);
    // No reference is added, so the pointer is good only while something else keeps the source
    // alive.
    return mpSource.get();
}

// Configuration

Uint32 cSndDSSound::GetStreamThreshold()
{
    return gSndStreamThreshold;
}

bool cSndDSSound::SetStreamThreshold(Uint32 bytes)
{
    // Applies to files and sources set from now on; sounds already set keep their choice.
    gSndStreamThreshold = bytes;
    return true;
}

void cSndDSSound::SetStreamLength(Uint32 length)
{
    // Out-of-range lengths are moved to the nearer end: 0 becomes 1 and 9 becomes 6.
    mStreamLength = std::clamp<Uint32>(length, 1, 6);
}

// The primary buffer

bool cSndDSSound::AttachAsPrimary(cISndDevice* device)
{
    cPXSoundDevice* output = device ? device->GetDirectSound() : nullptr;
    // Stored before the test, so a missing device also clears the shared one.
    gpSharedDevice = output;
    if (!output)
        return false;
    cPXSoundBufferDesc desc;
    // 3D control on the primary buffer is what a DirectSound listener needs. If it is refused, a
    // plain primary still lets ordinary sounds play.
    desc.flags = kPXSoundBufferPrimary | kPXSoundBufferCtrl3D;
    cPXSoundBuffer* primary = nullptr;
    if (output->CreateBuffer(desc, &primary) != kPXSoundOk)
    {
        desc.flags = kPXSoundBufferPrimary;
        if (output->CreateBuffer(desc, &primary) != kPXSoundOk)
            return false;
    }
    // The primary sits in the first voice slot, so ReleaseVoices releases it like any other.
    mVoices[0] = primary;
    return primary->SetFormat(SndToLayerFormat(mFormat)) == kPXSoundOk;
}

// Updates and notification

void cSndDSSound::UpdateRegistration()
{
    cPXCriticalSectionLock hold(mLock);
    // One registration serves all three reasons, so it ends only when the last of them has gone.
    // Call this after changing any of the flags.
    const bool wanted = mbStreamRunning || mbFading || mbWatchingEnd;
    if (wanted == mbRegistered)
        return;
    cISndEventService* events = SndEvents();
    // mbRegistered is left as it was, so the next call tries again.
    if (!events)
        return;
    if (wanted)
    {
        events->AddUpdateClient(static_cast<cISndUpdatable*>(this), 20);
        mbRegistered = true;
    }
    else
    {
        events->RemoveUpdateClient(static_cast<cISndUpdatable*>(this));
        mbRegistered = false;
    }
}

bool cSndDSSound::Update(Uint32)
{
    // The service steps its sounds holding its update list, and a game thread that holds this
    // sound's lock may be waiting for that list: a sound busy elsewhere waits for the next step.
    if (!mLock.TryLock())
        return true;
    // Unlocks on every way out of the function.
    sSndHeldLock held{mLock};
    if (mbStreamRunning)
        Refill();
    if (mbFading)
    {
        cPXCriticalSectionLock hold(SndRegistry().lock);
        if (SndRegistry().sounds.count(this))
        {
            Sint32 volume = Sint32(mVolume) + mFadeStep;
            // The direction decides which side counts as reached. From 100 with step -20 and
            // target 90, the sum 80 has passed the target, and the volume is set to exactly 90.
            if ((mFadeStep < 0 && volume <= Sint32(mFadeTarget)) ||
                (mFadeStep > 0 && volume >= Sint32(mFadeTarget)))
            {
                if (volume == 0)
                    Stop();
                mbFading = false;
                UpdateRegistration();
                volume = Sint32(mFadeTarget);
            }
            SetVolume(Uint32(std::max(volume, 0)));
        }
    }
    if (mbWatchingEnd)
    {
        SndRegistryBarrier();
        if (!IsPlaying())
        {
            TellEndListener();
            mbWatchingEnd = false;
        }
        // Follows the flag, so a sound whose end was the last thing to wait for leaves the update
        // list.
        UpdateRegistration();
    }
    return true;
}

bool cSndDSSound::SetEndListener(cISndEndListener* listener)
{
    cPXCriticalSectionLock hold(mLock);
    mpEndListener = cKWRefPtr<cISndEndListener>(listener);
    mbWatchingEnd = true;
    UpdateRegistration();
    return true;
}

bool cSndDSSound::ClearEndListener()
{
    cPXCriticalSectionLock hold(mLock);
    // Streaming or fading may still need updates, so the registration is worked out anew and not
    // simply removed.
    mpEndListener.Reset();
    mbWatchingEnd = false;
    UpdateRegistration();
    return true;
}

Uint32 cSndDSSound::GetTimeRemaining()
{
    // Widened to 64 bits because the multiplication by 8000 below would overflow 32 bits for large
    // buffers.
    const Uint64 bits = mFormat.bitsPerSample;
    const Uint64 rate = mFormat.samplesPerSecond;
    // A sound with no format yet has nothing left to play.
    if (bits == 0 || rate == 0)
        return 0;
    // A sound that is not playing reports its whole length in milliseconds. For 44100 bytes of
    // mono 16-bit sound at 22050 Hz, 2756 * 8000 / 22050 gives 999. The cap keeps 0xFFFFFFFF free
    // for the endless case below.
    if (!IsPlaying())
        return Uint32(std::min<Uint64>(mBufferBytes / bits * 8000 / rate, 0xFFFFFFFEu));
    if (mbStreamed && mbLoopingStream)
        return 0xFFFFFFFFu;
    // Limited to the buffer size so the unsigned subtraction cannot wrap.
    const Uint32 played = std::min(GetPosition(), mBufferBytes);
    return Uint32(std::min<Uint64>((mBufferBytes - played) / bits * 8000 / rate, 0xFFFFFFFEu));
}
