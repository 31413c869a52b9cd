/*
 * Declares the interface through which callers reach the sound output; the interface itself holds
 * no data. Callers make sounds from a source, from a file or bare, read capabilities into a struct
 * they own, and keep running counts through paired calls. New sounds and device texts come back
 * through out parameters, with a bool as the direct result.
 */
#pragma once

#include "util/cIKWUnknown.h"

// Forward declarations are enough because these types appear here only as pointers or references;
// code that uses their members needs their own headers.
class cIKWString;
class cISndDataSource;
class cISndSound;
class cPXSoundBuffer;
class cPXSoundDevice;

// All three ids are plain Uint32 values, so the compiler does not notice when one is passed in
// place of another.
constexpr Uint32 kSndDeviceIID = 0x49d28666;
constexpr Uint32 kSndDeviceServiceID = 0xe9d27715;
constexpr Uint32 kSndDeviceClassID = 0xe9d28415;

// The capability words a device reports: the first is left as the caller set it.
struct cSndDeviceCaps
{
    // Starts at 0, whereas cSnd3DCaps presets its own size, so a caller who needs a size here has
    // to write it.
    Uint32 size = 0;
    // From here on 0 is the starting value, so an unfilled field looks the same as a reported
    // zero; cSnd3DCaps starts its counts at ~0 instead.
    Uint32 minSecondaryRate = 0;
    Uint32 maxSecondaryRate = 0;
    Uint32 primaryBuffers = 0;
    Uint32 maxHwMixingAll = 0;
    Uint32 maxHwMixingStatic = 0;
    Uint32 maxHwMixingStreaming = 0;
    Uint32 freeHwMixingAll = 0;
    Uint32 freeHwMixingStatic = 0;
    Uint32 freeHwMixingStreaming = 0;
    Uint32 totalHwMemBytes = 0;
    Uint32 freeHwMemBytes = 0;
};

// The sound output device: the output, its primary buffer, sounds made on it and a few counts.
class cISndDevice : public cIKWUnknown
{
public:
    virtual bool IsInitialised() = 0;
    virtual cPXSoundDevice* GetDirectSound() = 0;
    virtual cPXSoundBuffer* GetPrimaryBuffer() = 0;
    virtual bool TakeThreeArguments(Uint32 a, Uint32 b, Uint32 c) = 0;
    virtual bool CreateSoundFromSource(cISndSound** out, cISndDataSource* source,
                                       Uint32 streamMode) = 0;
    virtual bool CreateSoundFromFile(cISndSound** out, const cIKWString& name,
                                     Uint32 streamMode) = 0;
    virtual bool CreateSound(cISndSound** out) = 0;
    virtual bool SetEnvironment(Uint32 environment) = 0;
    virtual Uint32 GetEnvironment() = 0;
    virtual void* GetReverbUnit() = 0;
    virtual bool IsInitialisedAgain() = 0;
    virtual void SetInitialised(bool initialised) = 0;
    virtual bool IsEnabled() = 0;
    // Takes effect at the next Init.
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool TakeOneArgument(Uint32 a) = 0;
    virtual bool SetPrimaryFormat(Uint32 bits, Uint32 rate, Uint32 channels) = 0;
    virtual bool GetCaps(cSndDeviceCaps& out) = 0;
    // Lowers buffers, streaming buffers and memory to what the device has; never raises.
    virtual bool ClampToCaps(Uint32& buffers, Uint32& streaming, Uint32& memory) = 0;
    virtual bool ProbeReverb() = 0;
    virtual Uint32 GetDeviceCount() = 0;
    virtual bool GetDeviceInfo(cIKWString& description, cIKWString& module, Uint32 index) = 0;
    virtual bool GetPreferredDeviceInfo(cIKWString& description, cIKWString& module) = 0;
    // Takes an amount, unlike the extra and 3D counts, which have no argument. The amount is
    // unsigned, so lowering goes through SubSoundCount and not through a negative value.
    virtual void AddSoundCount(Uint32 count) = 0;
    virtual void SubSoundCount(Uint32 count) = 0;
    virtual Uint32 GetSoundCount() = 0;
    virtual void IncrementExtraCount() = 0;
    virtual void DecrementExtraCount() = 0;
    virtual Uint32 GetExtraCount() = 0;
    // cISnd3DSystem declares calls of the same names, but neither interface derives from the
    // other, so a pointer to one cannot stand in for the other.
    virtual void Increment3DCount() = 0;
    virtual void Decrement3DCount() = 0;
    virtual Uint32 Get3DCount() = 0;
    virtual bool CheckResult(Uint32 result) = 0;
    virtual void UpdateStatusText() = 0;
};
