#include "platform/PXSoundBuffer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class cPXSoundBufferData
{
public:
    Uint32 refCount = 1;
    Uint32 flags = 0;
    cPXSoundFormat format;
    std::shared_ptr<std::vector<Uint8>> bytes;
    // A locked region is handed out as a copy and written back on unlock under the mixer's
    // lock, so the caller fills it while the output thread goes on mixing the rest.
    struct Locked
    {
        Uint32 offset = 0;
        std::vector<Uint8> copy;
    };
    std::list<Locked> locked;
    // Frames into the data, fractional so that any rate resamples.
    double position = 0.0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    bool restored = false;
    Sint32 volume = 0;
    Sint32 pan = 0;
    Uint32 frequency = 0;
    float x = 0, y = 0, z = 0;
    Uint32 mode3D = 0;
};

struct sPXSoundMixer
{
    std::recursive_mutex lock;
    // Guards opening and closing SDL apart from the buffers, as closing waits for the callback,
    // which takes the buffer lock.
    std::mutex openLock;
    std::vector<cPXSoundBuffer*> buffers;
    Uint32 users = 0;
    SDL_AudioDeviceID device = 0;
    Sint32 primaryVolume = 0;
    cPXSoundTestSwitch testSwitch;

    static sPXSoundMixer& Get()
    {
        static sPXSoundMixer mixer;
        return mixer;
    }
};

namespace
{
double PXSoundGain(Sint32 hundredthsDb)
{
    if (hundredthsDb <= kPXSoundVolumeMin)
        return 0.0;
    return std::pow(10.0, hundredthsDb / 2000.0);
}

Uint32 PXSoundFrameBytes(const cPXSoundBufferData& data)
{
    return data.format.blockAlign ? data.format.blockAlign : 1;
}

Uint32 PXSoundFrames(const cPXSoundBufferData& data)
{
    return data.bytes ? Uint32(data.bytes->size() / PXSoundFrameBytes(data)) : 0;
}

Sint32 PXSoundSample(const cPXSoundBufferData& data, Uint32 frame, Uint32 channel)
{
    const Uint8* at = data.bytes->data() + std::size_t(frame) * data.format.blockAlign;
    if (data.format.channels == 2)
        at += channel * (data.format.bitsPerSample / 8);
    if (data.format.bitsPerSample == 8)
        return (Sint32(*at) - 128) * 256;
    Sint16 value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void SDLCALL PXSoundCallback(void*, Uint8* stream, int length)
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    const Uint32 frames = Uint32(length) / 4;
    {
        std::lock_guard<std::recursive_mutex> hold(mixer.lock);
        if (mixer.testSwitch.holdCallback)
        {
            std::memset(stream, 0, std::size_t(length));
            return;
        }
    }
    PXSoundMix(reinterpret_cast<Sint16*>(stream), frames);
}

bool PXSoundOpenOutput()
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    if (mixer.users > 0)
    {
        ++mixer.users;
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = int(kPXSoundMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = Uint16(kPXSoundMixPeriodFrames);
    want.callback = PXSoundCallback;
    SDL_AudioSpec have{};
    mixer.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (mixer.device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixer.users = 1;
    SDL_PauseAudioDevice(mixer.device, 0);
    return true;
}

void PXSoundCloseOutput()
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    if (mixer.users == 0 || --mixer.users > 0)
        return;
    SDL_CloseAudioDevice(mixer.device);
    mixer.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
} // namespace

bool PXSoundFormatIsValid(const cPXSoundFormat& format)
{
    if (format.formatTag != 1 || (format.channels != 1 && format.channels != 2))
        return false;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
        return false;
    if (format.samplesPerSecond < kPXSoundFrequencyMin ||
        format.samplesPerSecond > kPXSoundFrequencyMax)
        return false;
    return format.blockAlign == format.channels * format.bitsPerSample / 8;
}

void PXSoundMix(Sint16* out, Uint32 frames)
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::vector<Sint32> sum(std::size_t(frames) * 2, 0);
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    for (cPXSoundBuffer* buffer : mixer.buffers)
    {
        cPXSoundBufferData& data = *buffer->mpData;
        const Uint32 count = PXSoundFrames(data);
        if (!data.playing || data.lost || count == 0)
            continue;
        const Uint32 rate = data.frequency ? data.frequency : data.format.samplesPerSecond;
        const double step = double(rate) / kPXSoundMixRate;
        const double gain = PXSoundGain(data.volume);
        const double left = gain * (data.pan > 0 ? PXSoundGain(-data.pan) : 1.0);
        const double right = gain * (data.pan < 0 ? PXSoundGain(data.pan) : 1.0);
        double position = data.position;
        for (Uint32 frame = 0; frame < frames; ++frame)
        {
            const Uint32 at = Uint32(position);
            sum[frame * 2] += Sint32(std::lround(PXSoundSample(data, at, 0) * left));
            sum[frame * 2 + 1] += Sint32(std::lround(PXSoundSample(data, at, 1) * right));
            position += step;
            if (position >= count)
            {
                if (!data.looping)
                {
                    data.playing = false;
                    position = 0.0;
                    break;
                }
                position = std::fmod(position, double(count));
            }
        }
        if (!mixer.testSwitch.freezeCursors)
            data.position = position;
    }
    const double master = PXSoundGain(mixer.primaryVolume);
    for (std::size_t i = 0; i < sum.size(); ++i)
    {
        const long value = std::lround(sum[i] * master);
        out[i] = Sint16(std::clamp<long>(value, -32768, 32767));
    }
}

bool PXSoundIsOutputOpen()
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::mutex> hold(mixer.openLock);
    return mixer.users > 0;
}

cPXSoundTestSwitch& PXSoundTestSwitch()
{
    return sPXSoundMixer::Get().testSwitch;
}

Uint32 PXSoundEnumerate(std::vector<cPXSoundDeviceEntry>& out)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return kPXSoundErrNoDriver;
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string module = driver ? driver : "";
    cPXSoundDeviceEntry primary;
    primary.description = "Primary output";
    primary.module = module;
    out.push_back(primary);
    const int count = SDL_GetNumAudioDevices(0);
    for (int index = 0; index < count; ++index)
    {
        cPXSoundDeviceEntry entry;
        entry.hasId = true;
        const Uint32 word = Uint32(index) + 1;
        std::memcpy(entry.id, &word, sizeof(word));
        const char* name = SDL_GetAudioDeviceName(index, 0);
        entry.description = name ? name : "";
        entry.module = module;
        out.push_back(entry);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return kPXSoundOk;
}

Uint32 PXSoundCreateDevice(const Uint8*, cPXSoundDevice** out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    *out = nullptr;
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::mutex> hold(mixer.openLock);
    if (mixer.users == 0)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return kPXSoundErrNoDriver;
        const bool opened = PXSoundOpenOutput();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (!opened)
            return kPXSoundErrBusy;
    }
    else
        PXSoundOpenOutput();
    *out = new cPXSoundDevice();
    return kPXSoundOk;
}

// The device

cPXSoundDevice::~cPXSoundDevice()
{
    std::lock_guard<std::mutex> hold(sPXSoundMixer::Get().openLock);
    PXSoundCloseOutput();
}

Uint32 cPXSoundDevice::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXSoundDevice::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

Uint32 cPXSoundDevice::GetCaps(cPXSoundCaps& out)
{
    // Every buffer is mixed alike, so all of them count as hardware ones, 3D included.
    out = cPXSoundCaps();
    out.minSecondaryRate = kPXSoundFrequencyMin;
    out.maxSecondaryRate = kPXSoundFrequencyMax;
    out.primaryBuffers = 1;
    out.maxHwMixingAll = out.maxHwMixingStatic = out.maxHwMixingStreaming = 256;
    out.freeHwMixingAll = out.freeHwMixingStatic = out.freeHwMixingStreaming = 256;
    out.maxHw3DAll = out.freeHw3DAll = 256;
    out.totalHwMemBytes = out.freeHwMemBytes = 0;
    return kPXSoundOk;
}

Uint32 cPXSoundDevice::SetCooperativeLevel(void*, Uint32 level)
{
    if (level < 1 || level > 3)
        return kPXSoundErrInvalidParam;
    if (PXSoundTestSwitch().refusedLevels & (1u << level))
        return kPXSoundErrRefused;
    mLevel = level;
    return kPXSoundOk;
}

Uint32 cPXSoundDevice::CreateBuffer(const cPXSoundBufferDesc& desc, cPXSoundBuffer** out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    *out = nullptr;
    if (mLevel == 0)
        return kPXSoundErrUnsupported;
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    if (mixer.testSwitch.refuseBuffers)
        return kPXSoundErrRefused;
    auto data = std::make_unique<cPXSoundBufferData>();
    data->flags = desc.flags;
    if (desc.flags & kPXSoundBufferPrimary)
    {
        if (desc.bytes != 0 || desc.format)
            return kPXSoundErrInvalidParam;
        data->format.channels = 2;
        data->format.samplesPerSecond = 22050;
        data->format.bitsPerSample = 8;
        data->format.blockAlign = 2;
        data->format.averageBytesPerSecond = 44100;
    }
    else
    {
        if (desc.bytes < kPXSoundBufferMinBytes || desc.bytes > kPXSoundBufferMaxBytes)
            return kPXSoundErrInvalidParam;
        if (!desc.format || !PXSoundFormatIsValid(*desc.format))
            return kPXSoundErrBadFormat;
        data->format = *desc.format;
        data->bytes = std::make_shared<std::vector<Uint8>>(desc.bytes, Uint8(0));
    }
    cPXSoundBuffer* buffer = new cPXSoundBuffer();
    buffer->mpData = data.release();
    if (!(desc.flags & kPXSoundBufferPrimary))
        mixer.buffers.push_back(buffer);
    *out = buffer;
    return kPXSoundOk;
}

Uint32 cPXSoundDevice::DuplicateBuffer(cPXSoundBuffer* original, cPXSoundBuffer** out)
{
    if (!out || !original || (original->mpData->flags & kPXSoundBufferPrimary))
        return kPXSoundErrInvalidParam;
    *out = nullptr;
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    if (mixer.testSwitch.refuseBuffers)
        return kPXSoundErrRefused;
    auto data = std::make_unique<cPXSoundBufferData>();
    const cPXSoundBufferData& from = *original->mpData;
    data->flags = from.flags;
    data->format = from.format;
    data->bytes = from.bytes;
    data->volume = from.volume;
    data->pan = from.pan;
    data->frequency = from.frequency;
    cPXSoundBuffer* buffer = new cPXSoundBuffer();
    buffer->mpData = data.release();
    mixer.buffers.push_back(buffer);
    *out = buffer;
    return kPXSoundOk;
}

// Buffers

cPXSoundBuffer::~cPXSoundBuffer()
{
    delete mpData;
}

Uint32 cPXSoundBuffer::AddRef()
{
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    return ++mpData->refCount;
}

Uint32 cPXSoundBuffer::Release()
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    if (mpData->refCount > 1)
        return --mpData->refCount;
    mixer.buffers.erase(std::remove(mixer.buffers.begin(), mixer.buffers.end(), this),
                        mixer.buffers.end());
    // The next device's primary buffer starts at full volume.
    if (mpData->flags & kPXSoundBufferPrimary)
        mixer.primaryVolume = 0;
    delete this;
    return 0;
}

Uint32 cPXSoundBuffer::GetFlags() const
{
    return mpData->flags;
}

Uint32 cPXSoundBuffer::GetBytes() const
{
    return mpData->bytes ? Uint32(mpData->bytes->size()) : 0;
}

Uint32 cPXSoundBuffer::GetFormat(cPXSoundFormat& out) const
{
    out = mpData->format;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::SetFormat(const cPXSoundFormat& format)
{
    if (!(mpData->flags & kPXSoundBufferPrimary))
        return kPXSoundErrUnsupported;
    if (!PXSoundFormatIsValid(format))
        return kPXSoundErrBadFormat;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    mpData->format = format;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Lock(Uint32 offset, Uint32 bytes, void** part1, Uint32* bytes1,
                            void** part2, Uint32* bytes2, Uint32 flags)
{
    if (!part1 || !bytes1 || !mpData->bytes)
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    if (mpData->lost)
        return kPXSoundErrBufferLost;
    const Uint32 size = Uint32(mpData->bytes->size());
    if (flags & kPXSoundLockWhole)
    {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size)
        return kPXSoundErrInvalidParam;
    const Uint8* base = mpData->bytes->data();
    const Uint32 first = std::min(bytes, size - offset);
    const Uint32 second = bytes - first;
    if (second > 0 && (!part2 || !bytes2))
        return kPXSoundErrInvalidParam;
    cPXSoundBufferData::Locked& region = mpData->locked.emplace_back();
    region.offset = offset;
    region.copy.assign(base + offset, base + offset + first);
    region.copy.insert(region.copy.end(), base, base + second);
    *part1 = region.copy.data();
    *bytes1 = first;
    if (part2)
        *part2 = second ? region.copy.data() + first : nullptr;
    if (bytes2)
        *bytes2 = second;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Unlock(void* part1, Uint32 bytes1, void* part2, Uint32 bytes2)
{
    if (!mpData->bytes)
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    auto region = std::find_if(mpData->locked.begin(), mpData->locked.end(),
                               [&](const cPXSoundBufferData::Locked& at) {
                                   return !at.copy.empty() && at.copy.data() == part1;
                               });
    if (region == mpData->locked.end())
        return kPXSoundErrInvalidParam;
    // What was written is the locked region at most: the first part then the wrap.
    const Uint8* copy = region->copy.data();
    const Uint32 size = Uint32(mpData->bytes->size());
    const Uint32 first = std::min<Uint32>(Uint32(region->copy.size()), size - region->offset);
    const Uint32 second = Uint32(region->copy.size()) - first;
    const bool partsFit = bytes1 <= first &&
                          (!part2 || (part2 == copy + first && bytes2 <= second));
    if (!partsFit)
    {
        mpData->locked.erase(region);
        return kPXSoundErrInvalidParam;
    }
    Uint8* base = mpData->bytes->data();
    std::memcpy(base + region->offset, copy, bytes1);
    if (part2 && bytes2)
        std::memcpy(base, copy + first, bytes2);
    mpData->locked.erase(region);
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Play(Uint32, Uint32, Uint32 flags)
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    if (mixer.testSwitch.loseBuffers && !mpData->restored)
        mpData->lost = true;
    if (mpData->lost)
        return kPXSoundErrBufferLost;
    mpData->playing = true;
    mpData->looping = (flags & kPXSoundPlayLooping) != 0;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Stop()
{
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    mpData->playing = false;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::GetStatus(Uint32* status)
{
    if (!status)
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    *status = 0;
    if (mpData->lost)
        *status |= kPXSoundStatusLost;
    else if (mpData->playing)
        *status |= kPXSoundStatusPlaying | (mpData->looping ? kPXSoundStatusLooping : 0);
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::GetCurrentPosition(Uint32* play, Uint32* write)
{
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    if (!mpData->bytes)
    {
        if (play)
            *play = 0;
        if (write)
            *write = 0;
        return kPXSoundOk;
    }
    const Uint32 frameBytes = PXSoundFrameBytes(*mpData);
    const Uint32 size = Uint32(mpData->bytes->size());
    const Uint32 at = Uint32(mpData->position) * frameBytes;
    if (play)
        *play = at;
    if (write)
    {
        // The mixer reads one period ahead of the play cursor.
        const Uint32 rate = mpData->frequency ? mpData->frequency : mpData->format.samplesPerSecond;
        const Uint64 lead = Uint64(kPXSoundMixPeriodFrames) * rate / kPXSoundMixRate * frameBytes;
        *write = mpData->playing ? Uint32((at + lead) % size) : at;
    }
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::SetCurrentPosition(Uint32 offset)
{
    if (!mpData->bytes || offset >= mpData->bytes->size())
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    mpData->position = double(offset / PXSoundFrameBytes(*mpData));
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::SetVolume(Sint32 volume)
{
    if (volume < kPXSoundVolumeMin || volume > kPXSoundVolumeMax)
        return kPXSoundErrInvalidParam;
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    mpData->volume = volume;
    if (mpData->flags & kPXSoundBufferPrimary)
        mixer.primaryVolume = volume;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::GetVolume(Sint32* volume)
{
    if (!volume)
        return kPXSoundErrInvalidParam;
    *volume = mpData->volume;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::SetPan(Sint32 pan)
{
    if (pan < kPXSoundPanLeft || pan > kPXSoundPanRight)
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    mpData->pan = pan;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::GetPan(Sint32* pan)
{
    if (!pan)
        return kPXSoundErrInvalidParam;
    *pan = mpData->pan;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::SetFrequency(Uint32 hertz)
{
    if (hertz != 0 && (hertz < kPXSoundFrequencyMin || hertz > kPXSoundFrequencyMax))
        return kPXSoundErrInvalidParam;
    if (mpData->flags & kPXSoundBufferPrimary)
        return kPXSoundErrUnsupported;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    mpData->frequency = hertz;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::GetFrequency(Uint32* hertz)
{
    if (!hertz)
        return kPXSoundErrInvalidParam;
    *hertz = mpData->frequency ? mpData->frequency : mpData->format.samplesPerSecond;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Restore()
{
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    mpData->lost = false;
    mpData->restored = true;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Set3DPosition(float x, float y, float z)
{
    if (!(mpData->flags & kPXSoundBufferCtrl3D))
        return kPXSoundErrUnsupported;
    mpData->x = x;
    mpData->y = y;
    mpData->z = z;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Get3DPosition(float* x, float* y, float* z)
{
    if (!(mpData->flags & kPXSoundBufferCtrl3D) || !x || !y || !z)
        return kPXSoundErrUnsupported;
    *x = mpData->x;
    *y = mpData->y;
    *z = mpData->z;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Set3DMode(Uint32 mode)
{
    if (!(mpData->flags & kPXSoundBufferCtrl3D))
        return kPXSoundErrUnsupported;
    if (mode > 2)
        return kPXSoundErrInvalidParam;
    mpData->mode3D = mode;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Get3DMode(Uint32* mode)
{
    if (!(mpData->flags & kPXSoundBufferCtrl3D) || !mode)
        return kPXSoundErrUnsupported;
    *mode = mpData->mode3D;
    return kPXSoundOk;
}
