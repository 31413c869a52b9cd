/*
 * Opens the sound output, keeps one primary sound on it for the output format and master volume,
 * and creates the other sounds. Init lists the devices, prepares the primary sound, creates the
 * output, attaches the primary buffer and starts it, then registers with the event service;
 * Shutdown takes this down again. A failing step in Init goes through _Fail, which drops the
 * output but keeps the primary sound for another attempt. Init and Shutdown hold the same lock,
 * and mbInitialised decides whether either has work to do.
 */
#include "audio/engine/directsound/cSndDevice.h"

#include "audio/cISndEventService.h"
#include "audio/engine/directsound/cSndDSSound.h"
#include "framework/KWSystemServices.h"

#include <cstring>

// Records

cSndDeviceRecord::cSndDeviceRecord(const Uint8* id, const char* description, const char* module)
    : mDescription(description ? description : ""), mModule(module ? module : "")
{
    // An entry may come without an id; mpId then stays null, which GetPreferredDeviceInfo looks
    // for.
    if (id)
    {
        mpId = std::make_unique<Uint8[]>(16);
        std::memcpy(mpId.get(), id, 16);
    }
}

cSndDeviceRecord::cSndDeviceRecord(const cSndDeviceRecord& other)
    : mDescription(other.mDescription), mModule(other.mModule)
{
    // The id is owned through a unique_ptr, so a copied record needs its own 16 bytes.
    if (other.mpId)
    {
        mpId = std::make_unique<Uint8[]>(16);
        std::memcpy(mpId.get(), other.mpId.get(), 16);
    }
}

cSndDeviceRecord& cSndDeviceRecord::operator=(const cSndDeviceRecord& other)
{
    if (this != &other)
    {
        // The id is duplicated before anything here changes. Moving it in also clears mpId when
        // the other record has none.
        cSndDeviceRecord copy(other);
        mpId = std::move(copy.mpId);
        mDescription = other.mDescription;
        mModule = other.mModule;
    }
    return *this;
}

// The device

cSndDevice::cSndDevice() = default;

cSndDevice::~cSndDevice()
{
    Shutdown();
    // Shutdown returns early if Init failed, and _Fail keeps mpPrimary, so the reference may still
    // be held here. After a completed Shutdown the pointer is null.
    if (mpPrimary)
        static_cast<cISndSound*>(mpPrimary)->Release();
}

cIKWUnknown* cSndDevice::Create()
{
    return static_cast<cISndDevice*>(new cSndDevice());
}

// Each interface has its own address within the object, so every id needs its own cast. Success
// adds a reference that the caller must release; on failure out is left as it was.
bool cSndDevice::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid == kKWUnknownIID || iid == kSndDeviceIID)
        *out = static_cast<cISndDevice*>(this);
    else if (iid == kKWSystemServiceIID)
        *out = static_cast<cIKWSystemService*>(this);
    else if (iid == kSndOutputIID)
        *out = static_cast<cISndOutput*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cSndDevice::AddRef()
{
    return ++mRefCount;
}

Uint32 cSndDevice::Release()
{
    // A count of 0 or 1 both end in deletion, so releasing an object that was never referenced
    // does not wrap the counter.
    if (mRefCount > 1)
        return --mRefCount;
    mRefCount = 0;
    delete this;
    return 0;
}

// The interface reference is held only inside this method. The returned buffer is borrowed from
// the primary sound and must not be kept beyond it. kSnd3DSystemIID is the id that yields
// cISndDirectBuffer here.
cPXSoundBuffer* cSndDevice::GetPrimaryBuffer()
{
    if (!mpPrimary)
        return nullptr;
    cKWRefPtr<cISndDirectBuffer> direct;
    if (!mpPrimary->QueryInterface(kSnd3DSystemIID, direct.AsPPVoid()))
        return nullptr;
    return direct->GetDirectSoundBuffer();
}

bool cSndDevice::CreateSoundFromSource(cISndSound** out, cISndDataSource* source,
                                       Uint32 streamMode)
{
    if (!out)
        return false;
    cSndDSSound* sound = new cSndDSSound();
    if (!sound->QueryInterface(kSndSoundIID, reinterpret_cast<void**>(out)))
    {
        // Deleted through cISndSound because the destructor of cSndDSSound is protected.
        delete static_cast<cISndSound*>(sound);
        return false;
    }
    // streamMode matters only together with a source; without one it is ignored here.
    if (source)
        static_cast<cISndSourceAttach*>(sound)->SetDataSource(source, streamMode);
    (*out)->Init();
    return true;
}

// Creates the sound without a source and passes streamMode on with the name. The result of SetFile
// is not returned, so true means that the sound exists, not that the file could be used.
bool cSndDevice::CreateSoundFromFile(cISndSound** out, const cIKWString& name, Uint32 streamMode)
{
    if (!CreateSoundFromSource(out, nullptr, streamMode))
        return false;
    (*out)->SetFile(name, streamMode);
    return true;
}

bool cSndDevice::CreateSound(cISndSound** out)
{
    return CreateSoundFromSource(out, nullptr, 0);
}

bool cSndDevice::_FillPrimaryFormat()
{
    if (!mpPrimary)
        return false;
    cSndFormat* format = mpPrimary->GetFormat();
    if (!format)
        return false;
    format->formatTag = 1;
    format->channels = Uint16(mPrimaryChannels);
    format->samplesPerSecond = mPrimaryRate;
    // For 16 bits, 44100 Hz and 2 channels this gives 2 * 44100 * 2 = 176400 bytes per second,
    // with a blockAlign of 4.
    format->averageBytesPerSecond = mPrimaryBits / 8 * mPrimaryRate * mPrimaryChannels;
    format->blockAlign = Uint16(mPrimaryChannels * mPrimaryBits / 8);
    format->bitsPerSample = Uint16(mPrimaryBits);
    format->extraSize = 0;
    return true;
}

// The values are stored before anything can fail. A call made before Init returns false, yet Init
// still picks them up when it fills the primary format.
bool cSndDevice::SetPrimaryFormat(Uint32 bits, Uint32 rate, Uint32 channels)
{
    mPrimaryBits = bits;
    mPrimaryRate = rate;
    mPrimaryChannels = channels;
    if (!_FillPrimaryFormat())
        return false;
    cPXSoundBuffer* primary = GetPrimaryBuffer();
    if (!primary)
        return false;
    const cSndFormat& format = *mpPrimary->GetFormat();
    cPXSoundFormat layer;
    layer.formatTag = format.formatTag;
    layer.channels = format.channels;
    layer.samplesPerSecond = format.samplesPerSecond;
    layer.averageBytesPerSecond = format.averageBytesPerSecond;
    layer.blockAlign = format.blockAlign;
    layer.bitsPerSample = format.bitsPerSample;
    return primary->SetFormat(layer) == kPXSoundOk;
}

// Queries the output anew and refreshes mCaps as well, which ClampToCaps relies on. On failure out
// is not touched.
bool cSndDevice::GetCaps(cSndDeviceCaps& out)
{
    if (!mpOutput || mpOutput->GetCaps(mCaps) != kPXSoundOk)
        return false;
    out.minSecondaryRate = mCaps.minSecondaryRate;
    out.maxSecondaryRate = mCaps.maxSecondaryRate;
    out.primaryBuffers = mCaps.primaryBuffers;
    out.maxHwMixingAll = mCaps.maxHwMixingAll;
    out.maxHwMixingStatic = mCaps.maxHwMixingStatic;
    out.maxHwMixingStreaming = mCaps.maxHwMixingStreaming;
    out.freeHwMixingAll = mCaps.freeHwMixingAll;
    out.freeHwMixingStatic = mCaps.freeHwMixingStatic;
    out.freeHwMixingStreaming = mCaps.freeHwMixingStreaming;
    out.totalHwMemBytes = mCaps.totalHwMemBytes;
    out.freeHwMemBytes = mCaps.freeHwMemBytes;
    return true;
}

// Lowers requests to what the hardware reports and never raises them: with 32 mixing buffers, a
// wish for 64 becomes 32 and one for 16 stays.
bool cSndDevice::ClampToCaps(Uint32& buffers, Uint32& streaming, Uint32& memory)
{
    cSndDeviceCaps caps;
    if (!GetCaps(caps))
        return false;
    if (mCaps.maxHwMixingAll < buffers)
        buffers = mCaps.maxHwMixingAll;
    if (mCaps.maxHwMixingStreaming < streaming)
        streaming = mCaps.maxHwMixingStreaming;
    if (mCaps.totalHwMemBytes < memory)
        memory = mCaps.totalHwMemBytes;
    return true;
}

bool cSndDevice::GetDeviceInfo(cIKWString& description, cIKWString& module, Uint32 index)
{
    // An index past the list empties both strings, so the caller is not left with an earlier
    // device's text.
    if (index >= mDevices.size())
    {
        description.FromChar("");
        module.FromChar("");
        return false;
    }
    description.Copy(mDevices[index].GetDescription());
    module.Copy(mDevices[index].GetModule());
    return true;
}

bool cSndDevice::GetPreferredDeviceInfo(cIKWString& description, cIKWString& module)
{
    Uint32 index = 0;
    // Of two entries, the second is taken if the first one's description begins with "Primary",
    // otherwise the first. With three or more, the first entry that has no id or starts with eight
    // zero bytes wins, and index 0 if there is none. An empty list fails in GetDeviceInfo.
    if (mDevices.size() == 2)
        index = std::strncmp(mDevices[0].GetDescription().c_str(), "Primary", 7) == 0 ? 1 : 0;
    else if (mDevices.size() != 1)
    {
        for (Uint32 i = 0; i < mDevices.size(); ++i)
        {
            const Uint8* id = mDevices[i].GetId();
            static const Uint8 zero[8] = {};
            if (!id || std::memcmp(id, zero, 8) == 0)
            {
                index = i;
                break;
            }
        }
    }
    return GetDeviceInfo(description, module, index);
}

void cSndDevice::AddSoundCount(Uint32 count)
{
    mSoundCount += count;
    UpdateStatusText();
}

void cSndDevice::SubSoundCount(Uint32 count)
{
    // The count is unsigned, so only what was added before may be taken off.
    mSoundCount -= count;
    UpdateStatusText();
}

void cSndDevice::UpdateStatusText()
{
    mStatusText.Sprintf("Sound: %u, 3D: %u", mSoundCount, m3DCount);
}

bool cSndDevice::_Fail()
{
    // The primary sound's buffers were made by the output, so they are released before it. The
    // fixed result of false lets callers write return _Fail().
    if (mpPrimary)
        mpPrimary->ReleaseVoices();
    if (mpOutput)
    {
        mpOutput->Release();
        mpOutput = nullptr;
    }
    cSndDSSound::SetSharedDevice(nullptr);
    mbInitialised = false;
    return false;
}

bool cSndDevice::Init()
{
    cPXCriticalSectionLock hold(mLock);
    // True is also returned when sound is disabled, so success alone does not prove that an output
    // exists.
    if (!mbEnabled || mbInitialised)
        return true;
    mExtraCount = m3DCount = mSoundCount = 0;
    std::vector<cPXSoundDeviceEntry> entries;
    if (PXSoundEnumerate(entries) != kPXSoundOk)
        return _Fail();
    for (const cPXSoundDeviceEntry& entry : entries)
        mDevices.emplace_back(entry.hasId ? entry.id : nullptr, entry.description.c_str(),
                              entry.module.c_str());
    if (!mpPrimary)
    {
        mpPrimary = new cSndDSSound();
        static_cast<cISndSound*>(mpPrimary)->AddRef();
    }
    if (!_FillPrimaryFormat())
        return _Fail();
    if (PXSoundCreateDevice(nullptr, &mpOutput) != kPXSoundOk)
    {
        // Cleared so that _Fail does not call Release on whatever the failed creation left in the
        // pointer.
        mpOutput = nullptr;
        return _Fail();
    }
    if (mpOutput->GetCaps(mCaps) != kPXSoundOk)
        return _Fail();
    mHwMixingBuffers = mCaps.maxHwMixingAll;
    mHwStreamingBuffers = mCaps.maxHwMixingStreaming;
    mHwMemory = mCaps.totalHwMemBytes;
    mExtraCount = m3DCount = mSoundCount = 0;
    Uint32 level = 3;
    // Tries levels 3, 2 and 1 and keeps the first one accepted. If all are refused the loop ends
    // at 0, which is the failure test below.
    for (; level >= 1; --level)
    {
        const Uint32 result = mpOutput->SetCooperativeLevel(nullptr, level);
        if (result == kPXSoundOk)
            break;
        CheckResult(result);
    }
    if (level == 0)
        return _Fail();
    cKWRefPtr<cISndDirectBuffer> direct;
    // The primary buffer is fetched only after AttachAsPrimary has succeeded, as attaching is what
    // ties the sound to this device.
    if (!mpPrimary->QueryInterface(kSnd3DSystemIID, direct.AsPPVoid()) ||
        !direct->AttachAsPrimary(this))
        return _Fail();
    cPXSoundBuffer* primary = direct->GetDirectSoundBuffer();
    if (!primary || primary->Play(0, 0, kPXSoundPlayLooping) != kPXSoundOk)
        return _Fail();
    // Registered last, so no earlier failure has to take the output back out of the service.
    if (cISndEventService* events = KWGetCachedService23CECBA0())
        events->AddOutput(static_cast<cISndOutput*>(this));
    mbInitialised = true;
    return true;
}

bool cSndDevice::Shutdown()
{
    cPXCriticalSectionLock hold(mLock);
    if (!mbInitialised)
        return false;
    // Leaves the event service first, so that it no longer holds this output while the rest is
    // taken down.
    if (cISndEventService* events = KWGetCachedService23CECBA0())
        events->RemoveOutput(static_cast<cISndOutput*>(this));
    if (mpPrimary)
    {
        mpPrimary->Stop();
        static_cast<cISndSound*>(mpPrimary)->Release();
        mpPrimary = nullptr;
    }
    // The shared pointer is cleared before the output is released, so no sound can pick up a
    // device that is already gone.
    cSndDSSound::SetSharedDevice(nullptr);
    if (mpOutput)
    {
        mpOutput->Release();
        mpOutput = nullptr;
    }
    mbInitialised = false;
    return true;
}

// Master volume is the primary sound's own volume, on the same 0..1024 scale, and cannot be set
// while there is no primary sound.
bool cSndDevice::ApplyMasterVolume(Uint32 volume)
{
    if (!mpPrimary)
        return false;
    return mpPrimary->SetVolume(volume);
}

// 0 can mean silence or that no primary sound exists.
Uint32 cSndDevice::GetMasterVolume()
{
    return mpPrimary ? mpPrimary->GetVolume() : 0;
}
