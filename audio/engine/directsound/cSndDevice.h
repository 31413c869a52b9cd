/*
 * Holds the state of the sound output: the opened device, the primary sound, the enumerated device
 * records and several plain counters. One object answers three interfaces that share this state
 * and a single reference count. A number of calls are settled inline with a fixed answer, so they
 * succeed or fail without storing anything. The initialised and enabled flags are plain values
 * that callers can set, separate from the real work in Init and Shutdown.
 */
#pragma once

#include "audio/cISndDevice.h"
#include "audio/cISndOutput.h"
#include "framework/cIKWSystemService.h"
#include "platform/PXSoundBuffer.h"
#include "util/cKWRefPtr.h"
#include "util/cPXCriticalSection.h"
#include "util/cPXString.h"

#include <memory>
#include <vector>

class cSndDSSound;

// One output device as enumerated: no id for the default device.
class cSndDeviceRecord
{
public:
    // Leaves mpId null, the state that stands for the default device.
    cSndDeviceRecord() = default;
    cSndDeviceRecord(const Uint8* id, const char* description, const char* module);
    // Written by hand because the unique_ptr member rules out an implicit copy, while the
    // push_back in AddDeviceRecord needs one.
    cSndDeviceRecord(const cSndDeviceRecord& other);
    cSndDeviceRecord& operator=(const cSndDeviceRecord& other);

    // The pointer belongs to the record and dies with it.
    const Uint8* GetId() const { return mpId.get(); }
    const cPXString& GetDescription() const { return mDescription; }
    const cPXString& GetModule() const { return mModule; }

private:
    // No length is kept beside the bytes, so code that copies an id has to know its size from
    // elsewhere.
    std::unique_ptr<Uint8[]> mpId;
    cPXString mDescription;
    cPXString mModule;
};

// The sound output device service: opens the output, owns the primary buffer through a sound,
// passes the master volume on to it and makes sounds.
class cSndDevice : public cISndDevice, public cIKWSystemService, public cISndOutput
{
public:
    cSndDevice();
    cSndDevice(const cSndDevice&) = delete;
    cSndDevice& operator=(const cSndDevice&) = delete;

    // The object starts with a count of zero; the first AddRef gives it its first reference.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cISndDevice
    bool IsInitialised() override { return mbInitialised; }
    // Handed out without adding a reference, and null as long as no output is stored.
    cPXSoundDevice* GetDirectSound() override { return mpOutput; }
    cPXSoundBuffer* GetPrimaryBuffer() override;
    bool TakeThreeArguments(Uint32, Uint32, Uint32) override { return false; }
    bool CreateSoundFromSource(cISndSound** out, cISndDataSource* source,
                               Uint32 streamMode) override;
    bool CreateSoundFromFile(cISndSound** out, const cIKWString& name, Uint32 streamMode) override;
    bool CreateSound(cISndSound** out) override;
    bool SetEnvironment(Uint32) override { return false; }
    Uint32 GetEnvironment() override { return mEnvironment; }
    void* GetReverbUnit() override { return nullptr; }
    bool IsInitialisedAgain() override { return mbInitialised; }
    // Changes the flag alone; nothing is opened or closed by it.
    void SetInitialised(bool initialised) override { mbInitialised = initialised; }
    bool IsEnabled() override { return mbEnabled; }
    void SetEnabled(bool enabled) override { mbEnabled = enabled; }
    bool TakeOneArgument(Uint32) override { return true; }
    bool SetPrimaryFormat(Uint32 bits, Uint32 rate, Uint32 channels) override;
    bool GetCaps(cSndDeviceCaps& out) override;
    // All three are references, so the limits can be written back into the caller's variables.
    bool ClampToCaps(Uint32& buffers, Uint32& streaming, Uint32& memory) override;
    bool ProbeReverb() override { return false; }
    Uint32 GetDeviceCount() override { return Uint32(mDevices.size()); }
    bool GetDeviceInfo(cIKWString& description, cIKWString& module, Uint32 index) override;
    bool GetPreferredDeviceInfo(cIKWString& description, cIKWString& module) override;
    void AddSoundCount(Uint32 count) override;
    void SubSoundCount(Uint32 count) override;
    Uint32 GetSoundCount() override { return mSoundCount; }
    void IncrementExtraCount() override { ++mExtraCount; }
    // Must pair with an earlier increment: the counter is unsigned, and going below 0 would give
    // 4294967295. The 3D counter follows the same rule.
    void DecrementExtraCount() override { --mExtraCount; }
    Uint32 GetExtraCount() override { return mExtraCount; }
    void Increment3DCount() override { ++m3DCount; }
    void Decrement3DCount() override { --m3DCount; }
    Uint32 Get3DCount() override { return m3DCount; }
    // Zero alone counts as success; a nonzero code that merely carries information is answered
    // with false.
    bool CheckResult(Uint32 result) override { return result == 0; }
    void UpdateStatusText() override;

    // cIKWSystemService
    Uint32 GetServiceID() const override { return mServiceId; }
    void SetServiceID(Uint32 serviceId) override { mServiceId = serviceId; }
    Sint32 GetServicePriority() const override { return 500000; }
    // The service reports itself as running at all times, and SetServiceRunning drops its
    // argument.
    bool IsServiceRunning() const override { return true; }
    void SetServiceRunning(bool) override {}
    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(Uint32) override { return false; }
    // No work is done per tick or when idle; the two answers differ, so keep them apart when
    // editing.
    bool OnTick(Uint32) override { return true; }
    Sint32 GetServiceIdlePriority() const override { return 500000; }

    // cISndOutput
    bool ApplyMasterVolume(Uint32 volume) override;
    Uint32 GetMasterVolume() override;
    bool SetOutputFlag(Uint32) override
    {
        mbOutputFlag = true;
        return true;
    }
    bool MarkOutput() override
    {
        mbOutputFlag = true;
        return true;
    }
    bool GetOutputFlag() override { return mbOutputFlag; }

    const cPXString& GetStatusText() const { return mStatusText; }
    // Borrowed pointer: the device keeps the sound, and the result may be null.
    cSndDSSound* GetPrimarySound() const { return mpPrimary; }
    // Adds a record as the enumeration does.
    void AddDeviceRecord(const cSndDeviceRecord& record) { mDevices.push_back(record); }

private:
    // Private, so the object can't live on the stack or be deleted from outside; its life ends
    // through the reference count.
    ~cSndDevice();
    bool _FillPrimaryFormat();
    bool _Fail();

    Uint32 mRefCount = 0;
    Uint32 mServiceId = kSndDeviceServiceID;
    bool mbEnabled = true;
    bool mbInitialised = false;
    bool mbOutputFlag = false;
    cPXCriticalSection mLock;
    cPXSoundDevice* mpOutput = nullptr;
    cPXSoundCaps mCaps;
    cSndDSSound* mpPrimary = nullptr;
    // Format of the primary buffer until another is set: 16 bits and 2 channels make 4 bytes a
    // frame, which at 22050 frames a second is 88200 bytes.
    Uint32 mPrimaryBits = 16;
    Uint32 mPrimaryRate = 22050;
    Uint32 mPrimaryChannels = 2;
    Uint32 mEnvironment = 0;
    Uint32 mHwMixingBuffers = 0;
    Uint32 mHwStreamingBuffers = 0;
    Uint32 mHwMemory = 0;
    Uint32 mExtraCount = 0;
    Uint32 m3DCount = 0;
    Uint32 mSoundCount = 0;
    cPXString mStatusText;
    std::vector<cSndDeviceRecord> mDevices;
};
