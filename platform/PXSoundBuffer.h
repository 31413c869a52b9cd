#pragma once

// Sound buffers mixed in software into one SDL audio device: a device object, a primary buffer
// and secondary buffers with the operations, flags and answers the sound output layers rely on.
// Every device object shares the one SDL device; it is opened by the first and closed by the
// last one let go.

#include "util/PXTypes.h"

#include <memory>
#include <string>
#include <vector>

enum ePXSoundResult : Uint32
{
    kPXSoundOk = 0,
    kPXSoundErrNoDriver = 0x80a10001,
    kPXSoundErrBusy = 0x80a10002,
    kPXSoundErrInvalidParam = 0x80a10003,
    kPXSoundErrBadFormat = 0x80a10004,
    kPXSoundErrBufferLost = 0x80a10005,
    kPXSoundErrUnsupported = 0x80a10006,
    kPXSoundErrRefused = 0x80a10007,
};

enum ePXSoundBufferFlags : Uint32
{
    kPXSoundBufferPrimary = 0x1,
    kPXSoundBufferStatic = 0x2,
    kPXSoundBufferLocHardware = 0x4,
    kPXSoundBufferLocSoftware = 0x8,
    kPXSoundBufferCtrl3D = 0x10,
    kPXSoundBufferCtrlFrequency = 0x20,
    kPXSoundBufferCtrlPan = 0x40,
    kPXSoundBufferCtrlVolume = 0x80,
    kPXSoundBufferCursorAccurate = 0x10000,
    // A 3D buffer falls silent past its maximum distance instead of holding its gain there.
    kPXSoundBufferMute3DAtMax = 0x20000,
};

// When a 3D setting takes effect: at once, or at the listener's next commit.
enum ePXSound3DApply : Uint32
{
    kPXSound3DImmediate = 0,
    kPXSound3DDeferred = 1,
};

enum ePXSound3DMode : Uint32
{
    kPXSound3DModeNormal = 0,
    kPXSound3DModeHeadRelative = 1,
    kPXSound3DModeDisabled = 2,
};

enum ePXSoundStatus : Uint32
{
    kPXSoundStatusPlaying = 0x1,
    kPXSoundStatusLost = 0x2,
    kPXSoundStatusLooping = 0x4,
};

constexpr Uint32 kPXSoundPlayLooping = 0x1;
constexpr Uint32 kPXSoundLockWhole = 0x2;
constexpr Uint32 kPXSoundBufferMinBytes = 4;
constexpr Uint32 kPXSoundBufferMaxBytes = 0x0fffffff;
constexpr Sint32 kPXSoundVolumeMin = -10000;
constexpr Sint32 kPXSoundVolumeMax = 0;
constexpr Sint32 kPXSoundPanLeft = -10000;
constexpr Sint32 kPXSoundPanRight = 10000;
constexpr Uint32 kPXSoundFrequencyMin = 100;
constexpr Uint32 kPXSoundFrequencyMax = 100000;
constexpr Uint32 kPXSoundMixRate = 44100;
constexpr Uint32 kPXSoundMixPeriodFrames = 256;
constexpr float kPXSoundRolloffMax = 10.0f;
constexpr float kPXSoundDopplerMax = 10.0f;
constexpr float kPXSoundDefaultMaxDistance = 1e9f;
// Metres per second, scaled by the listener's distance factor (metres per unit).
constexpr float kPXSoundSpeedOfSound = 343.0f;

// A PCM format in the wave-format layout.
struct cPXSoundFormat
{
    Uint16 formatTag = 1;
    Uint16 channels = 0;
    Uint32 samplesPerSecond = 0;
    Uint32 averageBytesPerSecond = 0;
    Uint16 blockAlign = 0;
    Uint16 bitsPerSample = 0;
    Uint16 extraSize = 0;
};

// 8- or 16-bit PCM of one or two channels with a block align that matches.
bool PXSoundFormatIsValid(const cPXSoundFormat& format);

struct cPXSoundCaps
{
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
    Uint32 maxHw3DAll = 0;
    Uint32 maxHw3DStatic = 0;
    Uint32 maxHw3DStreaming = 0;
    Uint32 freeHw3DAll = 0;
    Uint32 freeHw3DStatic = 0;
    Uint32 freeHw3DStreaming = 0;
    bool emulated = false;
    bool eax = false;
};

struct cPXSoundDeviceEntry
{
    bool hasId = false;
    Uint8 id[16] = {};
    std::string description;
    std::string module;
};

struct cPXSoundBufferDesc
{
    Uint32 flags = 0;
    Uint32 bytes = 0;
    const cPXSoundFormat* format = nullptr;
};

class cPXSoundBufferData;
struct sPXSoundListenerState;

struct cPXSoundVector
{
    float x = 0, y = 0, z = 0;
};

// The listener of one device object, taken from its primary buffer. Left-handed axes: x right,
// y up, z front. Settings refuse NaN, infinities and values out of range, keeping the last ones.
class cPXSoundListener
{
public:
    Uint32 AddRef();
    Uint32 Release();

    Uint32 SetPosition(float x, float y, float z, Uint32 apply);
    Uint32 GetPosition(cPXSoundVector* out);
    Uint32 SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                          float topZ, Uint32 apply);
    Uint32 GetOrientation(cPXSoundVector* front, cPXSoundVector* top);
    Uint32 SetVelocity(float x, float y, float z, Uint32 apply);
    Uint32 GetVelocity(cPXSoundVector* out);
    // 0 to kPXSoundDopplerMax.
    Uint32 SetDopplerFactor(float factor, Uint32 apply);
    Uint32 GetDopplerFactor(float* out);
    // 0 to kPXSoundRolloffMax.
    Uint32 SetRolloffFactor(float factor, Uint32 apply);
    Uint32 GetRolloffFactor(float* out);
    // Metres per unit, above 0.
    Uint32 SetDistanceFactor(float factor, Uint32 apply);
    Uint32 GetDistanceFactor(float* out);
    // Deferred settings of the listener and of its device's buffers take effect together.
    Uint32 CommitDeferredSettings();

private:
    friend class cPXSoundBuffer;
    cPXSoundListener() = default;
    ~cPXSoundListener() = default;
    Uint32 mRefCount = 1;
    std::shared_ptr<sPXSoundListenerState> mpState;
};

// One buffer: the primary one (format, play, volume) or a secondary one holding PCM.
class cPXSoundBuffer
{
public:
    Uint32 AddRef();
    Uint32 Release();

    Uint32 GetFlags() const;
    Uint32 GetBytes() const;
    Uint32 GetFormat(cPXSoundFormat& out) const;
    // The primary buffer only.
    Uint32 SetFormat(const cPXSoundFormat& format);
    // One or two parts: the second is the wrap to the buffer's start.
    Uint32 Lock(Uint32 offset, Uint32 bytes, void** part1, Uint32* bytes1, void** part2,
                Uint32* bytes2, Uint32 flags);
    Uint32 Unlock(void* part1, Uint32 bytes1, void* part2, Uint32 bytes2);
    Uint32 Play(Uint32 reserved, Uint32 priority, Uint32 flags);
    Uint32 Stop();
    Uint32 GetStatus(Uint32* status);
    Uint32 GetCurrentPosition(Uint32* play, Uint32* write);
    Uint32 SetCurrentPosition(Uint32 offset);
    Uint32 SetVolume(Sint32 volume);
    Uint32 GetVolume(Sint32* volume);
    Uint32 SetPan(Sint32 pan);
    Uint32 GetPan(Sint32* pan);
    // 0 plays at the format's own rate.
    Uint32 SetFrequency(Uint32 hertz);
    Uint32 GetFrequency(Uint32* hertz);
    Uint32 Restore();
    // The primary buffer of a device whose primary was made with the 3D flag.
    Uint32 GetListener(cPXSoundListener** out);
    // The rest answer only on buffers made with the 3D flag.
    Uint32 Set3DPosition(float x, float y, float z, Uint32 apply = kPXSound3DImmediate);
    Uint32 Get3DPosition(float* x, float* y, float* z);
    Uint32 Set3DVelocity(float x, float y, float z, Uint32 apply = kPXSound3DImmediate);
    Uint32 Get3DVelocity(cPXSoundVector* out);
    // Above 0; a maximum below the minimum counts as the minimum.
    Uint32 Set3DMinDistance(float distance, Uint32 apply = kPXSound3DImmediate);
    Uint32 Get3DMinDistance(float* out);
    Uint32 Set3DMaxDistance(float distance, Uint32 apply = kPXSound3DImmediate);
    Uint32 Get3DMaxDistance(float* out);
    Uint32 Set3DMode(Uint32 mode, Uint32 apply = kPXSound3DImmediate);
    Uint32 Get3DMode(Uint32* mode);

private:
    friend class cPXSoundDevice;
    friend class cPXSoundListener;
    friend struct sPXSoundMixer;
    friend void PXSoundMix(Sint16* out, Uint32 frames);
    cPXSoundBuffer() = default;
    ~cPXSoundBuffer();
    cPXSoundBufferData* mpData = nullptr;
};

class cPXSoundDevice
{
public:
    Uint32 AddRef();
    Uint32 Release();

    Uint32 GetCaps(cPXSoundCaps& out);
    // 1 normal, 2 priority, 3 exclusive; no window is needed.
    Uint32 SetCooperativeLevel(void* window, Uint32 level);
    Uint32 CreateBuffer(const cPXSoundBufferDesc& desc, cPXSoundBuffer** out);
    // A new secondary buffer sharing the original's data, stopped at 0.
    Uint32 DuplicateBuffer(cPXSoundBuffer* original, cPXSoundBuffer** out);

private:
    friend Uint32 PXSoundCreateDevice(const Uint8* id, cPXSoundDevice** out);
    cPXSoundDevice() = default;
    ~cPXSoundDevice();
    Uint32 mRefCount = 1;
    Uint32 mLevel = 0;
    // Each device object hears through its own listener, so one engine's camera never turns
    // another's buffers.
    std::shared_ptr<sPXSoundListenerState> mpListener;
};

// The default device first (no id, "Primary output"), then SDL's output devices.
Uint32 PXSoundEnumerate(std::vector<cPXSoundDeviceEntry>& out);
// Opens (or shares) the SDL device; null id for the default one.
Uint32 PXSoundCreateDevice(const Uint8* id, cPXSoundDevice** out);

// Mixes every playing buffer into frames of S16 stereo at kPXSoundMixRate, as the SDL callback
// does; tests call it for exact checks.
void PXSoundMix(Sint16* out, Uint32 frames);
// Whether the SDL device is open.
bool PXSoundIsOutputOpen();

// Switches for tests: refuse a cooperative level or buffers, lose buffers, freeze cursors.
struct cPXSoundTestSwitch
{
    Uint32 refusedLevels = 0; // bit n refuses level n
    bool refuseBuffers = false;
    // A buffer not yet restored is lost at its next Play.
    bool loseBuffers = false;
    bool freezeCursors = false;
    // Stops the SDL callback from mixing, so only PXSoundMix moves cursors.
    bool holdCallback = false;
    // Buffers made with the 3D flag answer no 3D setting, as on an output without 3D.
    bool refuse3D = false;
    // New secondary buffers start with this byte instead of silence, as a sound card's memory
    // holds what was last in it.
    Uint8 newBufferFill = 0;
};
cPXSoundTestSwitch& PXSoundTestSwitch();
// Sets the switch's hold under the mixer's lock, for a test whose SDL thread is mixing.
void PXSoundSetHoldCallback(bool hold);
