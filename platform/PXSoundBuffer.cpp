/*
 * A software mixer on top of SDL audio: sound buffers are resampled, scaled and summed into 16-bit
 * stereo whenever the output callback asks for frames. A device opens the shared output and
 * creates buffers; secondary ones enter the mixer's list, while a primary one carries the master
 * volume and gives access to the 3D listener. Setters store values under the mixer's lock and the
 * next PXSoundMix picks them up. A device needs a cooperative level before it creates buffers, and
 * deferred 3D values are heard after CommitDeferredSettings.
 */
#include "platform/PXSoundBuffer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

// The interpolator: a Kaiser-windowed sinc of kPXSoundTaps taps, in kPXSoundPhases steps
// between two input frames. It keeps the mirror images of a resampled tone out of the output.
constexpr int kPXSoundTaps = 12;
// Positions are rounded to the nearest step, so a fraction of 0.9995 gives phase 512; the table
// therefore has one row more than this count.
constexpr int kPXSoundPhases = 512;

// Each buffer holds two of these, one being mixed and one collecting deferred values.
struct sPXSound3DParams
{
    cPXSoundVector position;
    cPXSoundVector velocity;
    float minDistance = 1.0f;
    float maxDistance = kPXSoundDefaultMaxDistance;
    Uint32 mode = kPXSound3DModeNormal;
};

struct sPXSoundListenerParams
{
    cPXSoundVector position;
    cPXSoundVector velocity;
    // With these defaults the listener looks along +z with +y up, and top x front puts +x on the
    // right.
    cPXSoundVector front{0.0f, 0.0f, 1.0f};
    cPXSoundVector top{0.0f, 1.0f, 0.0f};
    float doppler = 1.0f;
    float rolloff = 1.0f;
    // Scales speeds in the Doppler term; the loss of gain over distance does not use it.
    float distance = 1.0f;
};

// Deferred settings go to `pending` only; immediate ones to both, so a later commit, which
// copies `pending` over `now`, never brings an older value back.
struct sPXSoundListenerState
{
    sPXSoundListenerParams now;
    sPXSoundListenerParams pending;
};

// The whole state behind a cPXSoundBuffer, which owns it and deletes it in its destructor. The
// mixer reads it on the output thread, so changes to what it reads are made under the mixer's
// lock.
class cPXSoundBufferData
{
public:
    Uint32 refCount = 1;
    Uint32 flags = 0;
    cPXSoundFormat format;
    // Shared between a buffer and its duplicates, so data unlocked into one is heard from the
    // others. Null for a primary buffer, which has no data of its own.
    std::shared_ptr<std::vector<Uint8>> bytes;
    // A locked region is handed out as a copy and written back on unlock under the mixer's
    // lock, so the caller fills it while the output thread goes on mixing the rest.
    struct Locked
    {
        Uint32 offset = 0;
        std::vector<Uint8> copy;
    };
    // Several regions may be locked at a time. Unlock recognises its region by the address of the
    // copy, which must stay put while other regions come and go.
    std::list<Locked> locked;
    // Frames into the data, fractional so that any rate resamples.
    double position = 0.0;
    // The input frames around the position as the mixer read them, the newest last, each kept
    // twice so that any run of kPXSoundTaps lies side by side: the frames it has passed come
    // from here, so a refill behind the cursor never changes what is still being interpolated.
    float window[2][2 * kPXSoundTaps] = {};
    // The slot the next frame goes to. It also holds the oldest frame, so twelve values read from
    // here run from oldest to newest without wrapping.
    Uint32 windowAt = 0;
    // The frame after the newest in the window, counted like the position.
    Sint64 windowNext = 0;
    // Cleared when playback ends or the position is set, which makes the next fill start from
    // silence instead of old frames.
    bool windowValid = false;
    bool playing = false;
    bool looping = false;
    // A lost buffer is skipped by the mixer and refuses Lock and Play until Restore.
    bool lost = false;
    // Stays set after Restore so that the loseBuffers test switch does not take the same buffer
    // away again at its next Play.
    bool restored = false;
    Sint32 volume = 0;
    // In hundredths of a decibel like the volume: a positive value quietens the left side, a
    // negative one the right.
    Sint32 pan = 0;
    // 0 means the rate given by the format.
    Uint32 frequency = 0;
    sPXSound3DParams now3D;
    sPXSound3DParams pending3D;
    // The same object as in the device that created the buffer. Sharing keeps it alive whichever
    // of device, buffers and listeners goes last, and its address tells CommitDeferredSettings
    // which buffers belong together.
    std::shared_ptr<sPXSoundListenerState> listener;
};

// The process-wide state shared by all devices and the output callback.
struct sPXSoundMixer
{
    std::recursive_mutex lock;
    // Guards opening and closing SDL apart from the buffers, as closing waits for the callback,
    // which takes the buffer lock.
    std::mutex openLock;
    // Secondary buffers in order of creation, not owned here; Release takes a buffer out before
    // deleting it.
    std::vector<cPXSoundBuffer*> buffers;
    // The number of devices holding the output open, guarded by openLock. SDL is opened on the
    // step from 0 to 1 and closed on the step back.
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
    // The lowest volume is true silence rather than a very small factor. Above it, 2000 is 20 dB
    // per decade times 100: -600 gives 10^-0.3, about 0.5, and 0 gives 1.
    if (hundredthsDb <= kPXSoundVolumeMin)
        return 0.0;
    return std::pow(10.0, hundredthsDb / 2000.0);
}

Uint32 PXSoundFrameBytes(const cPXSoundBufferData& data)
{
    // Falling back to 1 keeps the divisions by the frame size defined for a format with no
    // alignment set.
    return data.format.blockAlign ? data.format.blockAlign : 1;
}

Uint32 PXSoundFrames(const cPXSoundBufferData& data)
{
    // Bytes after the last whole frame are not counted: 1001 bytes of 4-byte frames are 250
    // frames.
    return data.bytes ? Uint32(data.bytes->size() / PXSoundFrameBytes(data)) : 0;
}

Sint32 PXSoundSample(const cPXSoundBufferData& data, Uint32 frame, Uint32 channel)
{
    const Uint8* at = data.bytes->data() + std::size_t(frame) * data.format.blockAlign;
    // A mono buffer ignores the channel, so both sides read the same sample.
    if (data.format.channels == 2)
        at += channel * (data.format.bitsPerSample / 8);
    // 8-bit samples are unsigned around 128 and are brought to the 16-bit range: 0 becomes -32768,
    // 128 becomes 0 and 255 becomes 32512.
    if (data.format.bitsPerSample == 8)
        return (Sint32(*at) - 128) * 256;
    Sint16 value;
    // Copied rather than read through a cast pointer, as the byte data promises no alignment or
    // type for a Sint16.
    std::memcpy(&value, at, sizeof(value));
    return value;
}

double PXSoundBesselI0(double x)
{
    // The power series of the modified Bessel function, the sum of ((x/2)^k / k!)^2. Each term is
    // made from the one before, and for the arguments up to 9 used here the terms have vanished
    // well before k reaches 30.
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 30; ++k)
    {
        term *= x / 2.0 / k;
        sum += term * term;
    }
    return sum;
}

// Row p weighs the frames at -5 .. +6 around a position p / kPXSoundPhases past a frame; each
// row sums to 1, so a constant stays constant. The cut-off lies below the input's half rate,
// and the window is long enough that a tone's images fall far below -60 dB. The rows are plain
// static data, never destroyed, as the output thread may still mix while the program exits.
const float* PXSoundKernel()
{
    static float rows[(kPXSoundPhases + 1) * kPXSoundTaps];
    // The initialiser of a local static runs once even if several threads arrive together, so the
    // rows are complete before they are returned.
    static const bool built = []
    {
        constexpr double kCutOff = 0.85;
        constexpr double kBeta = 9.0;
        constexpr int kHalf = kPXSoundTaps / 2;
        for (int p = 0; p <= kPXSoundPhases; ++p)
        {
            const double fraction = double(p) / kPXSoundPhases;
            double weights[kPXSoundTaps];
            double sum = 0.0;
            for (int k = 0; k < kPXSoundTaps; ++k)
            {
                // The distance of tap k from the position. Tap 5 is the frame at or just before
                // it: for phase 0 it has t = 0, and the others run from -5 to 6.
                const double t = k - (kHalf - 1) - fraction;
                const double x = M_PI * t * kCutOff;
                // sin(x) / x tends to 1 at 0, where the division itself would be 0 / 0.
                const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(x) / x;
                const double r = t / kHalf;
                // The window reaches zero at six frames either way. Tap 11 at phase 0 has t = 6,
                // so r = 1 and its weight is 0, which also keeps the square root away from
                // negative values.
                const double window =
                    std::fabs(r) < 1.0
                        ? PXSoundBesselI0(kBeta * std::sqrt(1.0 - r * r)) / PXSoundBesselI0(kBeta)
                        : 0.0;
                weights[k] = sinc * window;
                sum += weights[k];
            }
            for (int k = 0; k < kPXSoundTaps; ++k)
                rows[p * kPXSoundTaps + k] = float(weights[k] / sum);
        }
        return true;
    }();
    static_cast<void>(built);
    return rows;
}

// The input frame n of the buffer, counted like its position: a looping buffer repeats, and a
// one-shot one is silent outside its data.
void PXSoundFrameAt(const cPXSoundBufferData& data, Sint64 n, Uint32 count, float& left,
                    float& right)
{
    // The remainder of a negative number is negative or zero in C++, hence the second step: with
    // 100 frames, n = -1 gives -1, then 99, the last frame of the loop.
    if (data.looping)
        n = ((n % count) + count) % count;
    else if (n < 0 || n >= Sint64(count))
    {
        left = right = 0.0f;
        return;
    }
    left = float(PXSoundSample(data, Uint32(n), 0));
    right = data.format.channels == 2 ? float(PXSoundSample(data, Uint32(n), 1)) : left;
}

void PXSoundPush(cPXSoundBufferData& data, float left, float right)
{
    // Both copies have to be written together: slot 3 also goes to slot 15, so a run starting at
    // any slot from 0 to 11 finds its twelve frames in one piece.
    data.window[0][data.windowAt] = data.window[0][data.windowAt + kPXSoundTaps] = left;
    data.window[1][data.windowAt] = data.window[1][data.windowAt + kPXSoundTaps] = right;
    data.windowAt = (data.windowAt + 1) % kPXSoundTaps;
}

// Brings the window to the frames around frame at: read on from where it ended, or afresh after
// a jump of the position, with silence before the frame a play starts at.
void PXSoundFillWindow(cPXSoundBufferData& data, Sint64 at, Uint32 count)
{
    constexpr Sint64 kHalf = kPXSoundTaps / 2;
    // One past the last frame needed, as the kernel reaches six frames beyond at.
    const Sint64 wanted = at + kHalf + 1;
    // The window starts afresh if it was invalidated, if it has already read past the wanted
    // frames because the position went back, or if more than its whole length would have to be
    // read.
    if (!data.windowValid || data.windowNext > wanted || wanted - data.windowNext > kPXSoundTaps)
    {
        data.windowValid = true;
        // Frames at - 5 to at - 1 are filled with silence and the loop below reads at to at + 6,
        // twelve pushes in all, so nothing of the old contents remains.
        data.windowNext = at - kHalf + 1;
        while (data.windowNext < at)
        {
            PXSoundPush(data, 0.0f, 0.0f);
            ++data.windowNext;
        }
    }
    for (; data.windowNext < wanted; ++data.windowNext)
    {
        float left = 0.0f, right = 0.0f;
        PXSoundFrameAt(data, data.windowNext, count, left, right);
        PXSoundPush(data, left, right);
    }
}

bool PXSoundFinite(float value)
{
    return std::isfinite(value);
}

bool PXSoundFinite(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

float PXSoundDot(const cPXSoundVector& a, const cPXSoundVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

cPXSoundVector PXSoundMinus(const cPXSoundVector& a, const cPXSoundVector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

cPXSoundVector PXSoundScaled(const cPXSoundVector& a, float by)
{
    return {a.x * by, a.y * by, a.z * by};
}

// Right-handed cross product; in left-handed axes top x front points right.
cPXSoundVector PXSoundCross(const cPXSoundVector& a, const cPXSoundVector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The listener's right, top and front as unit vectors; false when front and top do not span a
// frame (zero or parallel).
bool PXSoundListenerFrame(const cPXSoundVector& front, const cPXSoundVector& top,
                          cPXSoundVector& right, cPXSoundVector& up, cPXSoundVector& ahead)
{
    // The negated comparison also catches NaN, which would pass a test for <= 0.
    const float frontLength = std::sqrt(PXSoundDot(front, front));
    if (!(frontLength > 0.0f) || !std::isfinite(frontLength))
        return false;
    ahead = PXSoundScaled(front, 1.0f / frontLength);
    // Takes out the part of top that lies along front, so the two need not be perpendicular: front
    // (0, 0, 1) with top (0, 1, 1) leaves (0, 1, 0). If they are parallel nothing is left, and the
    // length test below refuses them.
    up = PXSoundMinus(top, PXSoundScaled(ahead, PXSoundDot(top, ahead)));
    const float upLength = std::sqrt(PXSoundDot(up, up));
    if (!(upLength > 1e-6f) || !std::isfinite(upLength))
        return false;
    up = PXSoundScaled(up, 1.0f / upLength);
    // Already of unit length, as up and ahead are perpendicular unit vectors.
    right = PXSoundCross(up, ahead);
    return true;
}

// What a 3D buffer's place and motion do to its mix: a gain on each side and a rate factor.
struct sPXSound3DMix
{
    double left = 1.0;
    double right = 1.0;
    double rate = 1.0;
};

// Works out gains and rate from the committed values, not the pending ones. Buffers without 3D
// control, or with 3D disabled, keep the neutral factors of 1 and so mix like plain ones. Called
// from PXSoundMix with the mixer's lock held.
sPXSound3DMix PXSound3DMixOf(const cPXSoundBufferData& data)
{
    sPXSound3DMix mix;
    const sPXSound3DParams& source = data.now3D;
    if (!(data.flags & kPXSoundBufferCtrl3D) || !data.listener ||
        source.mode == kPXSound3DModeDisabled)
        return mix;
    const sPXSoundListenerParams& listener = data.listener->now;
    // The local vector is in the listener's axes and serves the left-right balance; line is the
    // direction from listener to source and serves the Doppler speeds. Outside normal mode the
    // position already counts from the listener, so both are the position itself.
    cPXSoundVector local = source.position;
    cPXSoundVector line = source.position;
    float listenerSpeed = 0.0f;
    if (source.mode == kPXSound3DModeNormal)
    {
        cPXSoundVector right, up, ahead;
        if (!PXSoundListenerFrame(listener.front, listener.top, right, up, ahead))
            return mix;
        line = PXSoundMinus(source.position, listener.position);
        local = {PXSoundDot(line, right), PXSoundDot(line, up), PXSoundDot(line, ahead)};
    }
    const double distance = std::sqrt(double(PXSoundDot(local, local)));
    const double nearest = source.minDistance;
    // A maximum set below the minimum is treated as equal to it, which keeps the attenuated
    // distance from falling under nearest.
    const double farthest = std::max(source.maxDistance, source.minDistance);
    double gain = 1.0;
    // Gain falls as the inverse of distance beyond the minimum and stops falling at the maximum,
    // unless the flag mutes it there. With minimum 1 and rolloff 1, a source at distance 4 gets 1
    // / (1 + 3) = 0.25.
    if (distance > farthest && (data.flags & kPXSoundBufferMute3DAtMax))
        gain = 0.0;
    else if (distance > nearest)
        gain = nearest / (nearest + listener.rolloff * (std::min(distance, farthest) - nearest));
    // A source ahead, behind or at the listener is centred; sideways it leaves the far side.
    const double side = distance > 0.0 ? std::clamp(local.x / distance, -1.0, 1.0) : 0.0;
    // The near side keeps its full gain while the far side fades: side = 0.5 gives left 0.5 and
    // right 1, and side = 1 silences the left.
    mix.left = gain * std::min(1.0, 1.0 - side);
    mix.right = gain * std::min(1.0, 1.0 + side);
    // At distance 0 there is no direction to measure speeds along, and a Doppler factor of 0 turns
    // the effect off.
    if (distance > 0.0 && listener.doppler > 0.0f)
    {
        const float lineLength = std::sqrt(PXSoundDot(line, line));
        const cPXSoundVector toSource = PXSoundScaled(line, 1.0f / lineLength);
        // In the other mode the source's velocity is taken relative to the listener, so the
        // listener's own speed stays 0.
        if (source.mode == kPXSound3DModeNormal)
            listenerSpeed = PXSoundDot(listener.velocity, toSource);
        // Positive when the source moves away from the listener.
        const float sourceSpeed = PXSoundDot(source.velocity, toSource);
        const double scale = double(listener.doppler) * listener.distance;
        const double sound = kPXSoundSpeedOfSound;
        // Approaching raises the pitch, receding lowers it; a source outrunning its sound is held.
        const double heard = std::max(0.0, sound + scale * listenerSpeed);
        // The lower bound keeps the divisor positive when a source approaches at the speed of
        // sound or faster. Approaching at half that speed with a scale of 1 halves the divisor and
        // doubles the rate.
        const double sent = std::max(sound * 1e-3, sound + scale * sourceSpeed);
        mix.rate = heard / sent;
    }
    return mix;
}

// Walks the shared list, so the caller has to hold the mixer's lock.
Uint32 PXSound3DCount()
{
    Uint32 count = 0;
    for (cPXSoundBuffer* buffer : sPXSoundMixer::Get().buffers)
        if (buffer->GetFlags() & kPXSoundBufferCtrl3D)
            ++count;
    return count;
}

void SDLCALL PXSoundCallback(void*, Uint8* stream, int length)
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    // A frame is two 16-bit samples, 4 bytes: a request of 1024 bytes is 256 frames.
    const Uint32 frames = Uint32(length) / 4;
    {
        // Held just to read the switch; PXSoundMix takes the lock again for the mixing. While the
        // switch is set, silence goes out and no buffer moves on.
        std::lock_guard<std::recursive_mutex> hold(mixer.lock);
        if (mixer.testSwitch.holdCallback)
        {
            std::memset(stream, 0, std::size_t(length));
            return;
        }
    }
    PXSoundMix(reinterpret_cast<Sint16*>(stream), frames);
}

// Called with openLock held. The first user opens the default output, later ones merely raise the
// count; on failure the count stays 0 and SDL's audio subsystem is given back.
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
    // With no allowed changes SDL converts to the hardware's format itself, so the callback can
    // rely on 16-bit stereo at the mix rate.
    mixer.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (mixer.device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mixer.users = 1;
    // SDL opens a device paused; no callback comes before this call.
    SDL_PauseAudioDevice(mixer.device, 0);
    return true;
}

void PXSoundCloseOutput()
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    // Extra calls with no user left do nothing, so the count cannot wrap below 0.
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
    // The frame size must agree with the other fields, as PXSoundSample steps by it: 16-bit stereo
    // needs 2 * 16 / 8 = 4.
    return format.blockAlign == format.channels * format.bitsPerSample / 8;
}

void PXSoundMix(Sint16* out, Uint32 frames)
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    // The sum is kept in 32 bits so that loud buffers can cancel or add up freely; limiting to 16
    // bits happens once, after the master volume.
    std::vector<Sint32> sum(std::size_t(frames) * 2, 0);
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    for (cPXSoundBuffer* buffer : mixer.buffers)
    {
        cPXSoundBufferData& data = *buffer->mpData;
        const Uint32 count = PXSoundFrames(data);
        // Skipped buffers keep their position, so a stopped one resumes where it was.
        if (!data.playing || data.lost || count == 0)
            continue;
        const Uint32 rate = data.frequency ? data.frequency : data.format.samplesPerSecond;
        const sPXSound3DMix placed = PXSound3DMixOf(data);
        // Input frames per output frame: a buffer at half the mix rate advances by 0.5, and the 3D
        // rate factor stretches that further.
        const double step = double(rate) / kPXSoundMixRate * placed.rate;
        const double gain = PXSoundGain(data.volume);
        const double left = gain * (data.pan > 0 ? PXSoundGain(-data.pan) : 1.0) * placed.left;
        const double right = gain * (data.pan < 0 ? PXSoundGain(data.pan) : 1.0) * placed.right;
        const float* kernel = PXSoundKernel();
        double position = data.position;
        for (Uint32 frame = 0; frame < frames; ++frame)
        {
            // The position is not negative, so cutting off the fraction gives the frame at or
            // before it.
            const Sint64 at = Sint64(position);
            PXSoundFillWindow(data, at, count);
            // The window's newest frame is at + 6, so at - 5 .. at + 6 start at windowAt.
            const float* history[2] = {data.window[0] + data.windowAt,
                                       data.window[1] + data.windowAt};
            double value[2];
            const int phase = int(std::lround((position - double(at)) * kPXSoundPhases));
            // The kernel's cut-off lies below half the input rate, so even phase 0 would dull the
            // sound; unshifted frames therefore bypass it. Index 5 in the window is the frame at
            // the position.
            if (step == 1.0 && phase == 0)
            {
                // Frames at the mix rate pass as they are.
                value[0] = history[0][kPXSoundTaps / 2 - 1];
                value[1] = history[1][kPXSoundTaps / 2 - 1];
            }
            else
            {
                const float* row = kernel + std::size_t(phase) * kPXSoundTaps;
                // A mono buffer has equal history on both sides, so one filter run is enough and
                // its result is copied.
                const int channels = data.format.channels == 2 ? 2 : 1;
                for (int channel = 0; channel < channels; ++channel)
                {
                    double acc = 0.0;
                    for (int k = 0; k < kPXSoundTaps; ++k)
                        acc += double(history[channel][k]) * row[k];
                    value[channel] = acc;
                }
                if (channels == 1)
                    value[1] = value[0];
            }
            sum[frame * 2] += Sint32(std::lround(value[0] * left));
            sum[frame * 2 + 1] += Sint32(std::lround(value[1] * right));
            position += step;
            if (position >= count)
            {
                // A one-shot buffer ends here: the rest of the block gets nothing from it, and the
                // next Play begins at frame 0 with a fresh window.
                if (!data.looping)
                {
                    data.playing = false;
                    data.windowValid = false;
                    position = 0.0;
                    break;
                }
                // A step may jump over a short loop more than once: 10 frames and position 23.5
                // give two wraps and position 3.5. The window's counter moves back by the same
                // amount, so the frames already read stay valid and the loop joins without a gap.
                const double wraps = std::floor(position / count);
                position -= wraps * count;
                data.windowNext -= Sint64(wraps) * count;
            }
        }
        // With frozen cursors the block is still mixed, but the next call starts from the same
        // position.
        if (!mixer.testSwitch.freezeCursors)
            data.position = position;
    }
    const double master = PXSoundGain(mixer.primaryVolume);
    for (std::size_t i = 0; i < sum.size(); ++i)
    {
        // The clamp turns an overflow into clipping at the 16-bit limits, where a plain cast would
        // wrap round to the opposite sign.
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
    // The live switches, not a copy, so a change takes effect the next time one is read.
    return sPXSoundMixer::Get().testSwitch;
}

void PXSoundSetHoldCallback(bool hold)
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    // The output thread reads this switch under the same lock, so once this returns, callbacks
    // that reach the test see the new value.
    std::lock_guard<std::recursive_mutex> held(mixer.lock);
    mixer.testSwitch.holdCallback = hold;
}

Uint32 PXSoundEnumerate(std::vector<cPXSoundDeviceEntry>& out)
{
    // Device names need the audio subsystem, which may not be running yet; SDL counts these calls,
    // and the quit at the end leaves an output already open untouched.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return kPXSoundErrNoDriver;
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string module = driver ? driver : "";
    cPXSoundDeviceEntry primary;
    primary.description = "Primary output";
    primary.module = module;
    // The first entry added stands for the default output and carries no id. Entries are appended,
    // so what the caller's vector held before remains.
    out.push_back(primary);
    const int count = SDL_GetNumAudioDevices(0);
    for (int index = 0; index < count; ++index)
    {
        cPXSoundDeviceEntry entry;
        entry.hasId = true;
        // Counting from 1 keeps the first device's id apart from an id of zero.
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

// Opens or joins the one shared output. The id passed in is not looked at, so each device plays
// through the default output.
Uint32 PXSoundCreateDevice(const Uint8*, cPXSoundDevice** out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    *out = nullptr;
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::mutex> hold(mixer.openLock);
    if (mixer.users == 0)
    {
        // Tried here first to tell a missing driver from an output that will not open, since
        // PXSoundOpenOutput returns false for both. SDL counts the calls, so the quit below just
        // undoes this one.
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
    (*out)->mpListener = std::make_shared<sPXSoundListenerState>();
    return kPXSoundOk;
}

// The device

cPXSoundDevice::~cPXSoundDevice()
{
    // The last device to go closes SDL, which waits for a running callback; the mixer's buffer
    // lock must therefore not be held when a device is released for the last time.
    std::lock_guard<std::mutex> hold(sPXSoundMixer::Get().openLock);
    PXSoundCloseOutput();
}

Uint32 cPXSoundDevice::AddRef()
{
    return ++mRefCount;
}

Uint32 cPXSoundDevice::Release()
{
    // The last release deletes the object and returns 0; the pointer must not be used after that.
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
    out.maxHw3DAll = out.maxHw3DStatic = out.maxHw3DStreaming = 256;
    {
        std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
        // Creation has no limit of 256, so the count is capped; otherwise the unsigned subtraction
        // below would wrap to a huge number.
        const Uint32 used = std::min<Uint32>(PXSound3DCount(), 256);
        out.freeHw3DAll = out.freeHw3DStatic = out.freeHw3DStreaming = 256 - used;
    }
    out.totalHwMemBytes = out.freeHwMemBytes = 0;
    return kPXSoundOk;
}

Uint32 cPXSoundDevice::SetCooperativeLevel(void*, Uint32 level)
{
    if (level < 1 || level > 3)
        return kPXSoundErrInvalidParam;
    // Bit n of the switch refuses level n, so refusing level 2 takes the value 4.
    if (PXSoundTestSwitch().refusedLevels & (1u << level))
        return kPXSoundErrRefused;
    // CreateBuffer refuses to work until a level other than 0 has been stored here.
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
    // Owned by the unique_ptr until the buffer takes it over, so the early returns below free it.
    auto data = std::make_unique<cPXSoundBufferData>();
    data->flags = desc.flags;
    data->listener = mpListener;
    if (desc.flags & kPXSoundBufferPrimary)
    {
        // A primary buffer takes neither size nor format from the caller. It gets 8-bit stereo at
        // 22050 Hz, which makes 2 bytes per frame and 44100 per second.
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
        // The description's format is copied, so the caller's structure is not needed after this
        // call.
        data->format = *desc.format;
        data->bytes =
            std::make_shared<std::vector<Uint8>>(desc.bytes, mixer.testSwitch.newBufferFill);
    }
    cPXSoundBuffer* buffer = new cPXSoundBuffer();
    buffer->mpData = data.release();
    // A primary buffer has no samples to mix and stays out of the list.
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
    // The duplicate takes over sound data and settings but not the playback state: it starts
    // stopped at frame 0, not looping and not lost, and then plays independently of the original.
    const cPXSoundBufferData& from = *original->mpData;
    data->flags = from.flags;
    data->format = from.format;
    data->bytes = from.bytes;
    data->volume = from.volume;
    data->pan = from.pan;
    data->frequency = from.frequency;
    data->now3D = from.now3D;
    data->pending3D = from.pending3D;
    data->listener = from.listener;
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
    // Removal and deletion happen under the lock, so the output thread is not mixing this buffer
    // while it goes. The lock belongs to the mixer and can still be released after the object is
    // gone.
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
    // The format of a secondary buffer is fixed at creation. For a primary one the new format is
    // stored and reported back, but PXSoundMix does not consult it.
    if (!(mpData->flags & kPXSoundBufferPrimary))
        return kPXSoundErrUnsupported;
    if (!PXSoundFormatIsValid(format))
        return kPXSoundErrBadFormat;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    mpData->format = format;
    return kPXSoundOk;
}

// Hands out a writable copy of a region that may run past the end of the buffer and continue at
// its start. What the caller writes reaches the sound at Unlock, which needs the pointers returned
// here.
Uint32 cPXSoundBuffer::Lock(Uint32 offset, Uint32 bytes, void** part1, Uint32* bytes1, void** part2,
                            Uint32* bytes2, Uint32 flags)
{
    if (!part1 || !bytes1 || !mpData->bytes)
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    if (mpData->lost)
        return kPXSoundErrBufferLost;
    const Uint32 size = Uint32(mpData->bytes->size());
    // The whole buffer is locked from its start, whatever offset and size were passed.
    if (flags & kPXSoundLockWhole)
    {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size)
        return kPXSoundErrInvalidParam;
    const Uint8* base = mpData->bytes->data();
    // The part up to the end, then the wrapped rest: 300 bytes at offset 900 of a 1000-byte buffer
    // split into 100 and 200.
    const Uint32 first = std::min(bytes, size - offset);
    const Uint32 second = bytes - first;
    // Checked before a region is added, so a refused call leaves nothing locked.
    if (second > 0 && (!part2 || !bytes2))
        return kPXSoundErrInvalidParam;
    cPXSoundBufferData::Locked& region = mpData->locked.emplace_back();
    region.offset = offset;
    // Both parts sit one after the other in a single copy, the second starting at index first.
    // Pointers are taken after the insert, as growing the vector may move it.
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
    // Regions are matched by the exact pointer Lock returned; an unknown pointer changes nothing.
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    auto region = std::find_if(mpData->locked.begin(), mpData->locked.end(),
                               [&](const cPXSoundBufferData::Locked& at)
                               { return !at.copy.empty() && at.copy.data() == part1; });
    if (region == mpData->locked.end())
        return kPXSoundErrInvalidParam;
    // What was written is the locked region at most: the first part then the wrap.
    const Uint8* copy = region->copy.data();
    const Uint32 size = Uint32(mpData->bytes->size());
    // The split is worked out again from offset and size, giving the same values Lock handed out.
    const Uint32 first = std::min<Uint32>(Uint32(region->copy.size()), size - region->offset);
    const Uint32 second = Uint32(region->copy.size()) - first;
    // Fewer bytes than were locked are fine, and the rest of the region keeps its old sound. More
    // bytes, or a second pointer that does not follow the first part, fail.
    const bool partsFit =
        bytes1 <= first && (!part2 || (part2 == copy + first && bytes2 <= second));
    if (!partsFit)
    {
        // A mismatch still ends the lock, and nothing of the copy is written.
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

// Starts or resumes from the current position; on a buffer already playing it just changes the
// looping. The first two arguments have no effect.
Uint32 cPXSoundBuffer::Play(Uint32, Uint32, Uint32 flags)
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    // The test switch makes Play fail as lost until the buffer has been restored once.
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
    // Position and window are left alone, so a later Play continues without a break in the sound.
    mpData->playing = false;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::GetStatus(Uint32* status)
{
    if (!status)
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    *status = 0;
    // Lost takes precedence: such a buffer is not reported as playing even if its flag is still
    // set.
    if (mpData->lost)
        *status |= kPXSoundStatusLost;
    else if (mpData->playing)
        *status |= kPXSoundStatusPlaying | (mpData->looping ? Uint32(kPXSoundStatusLooping) : 0u);
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::GetCurrentPosition(Uint32* play, Uint32* write)
{
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    // A primary buffer has no data to move through, so both cursors read 0.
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
    // Cut to a whole frame before scaling to bytes, so position 10.7 with 4-byte frames reports
    // 40.
    const Uint32 at = Uint32(mpData->position) * frameBytes;
    if (play)
        *play = at;
    if (write)
    {
        // The mixer reads one period ahead of the play cursor.
        const Uint32 rate = mpData->frequency ? mpData->frequency : mpData->format.samplesPerSecond;
        // The lead is rounded to whole frames before it becomes bytes, which keeps the cursor on a
        // frame boundary. A buffer at half the mix rate leads by half a period's frames, and the
        // result wraps at the end of the data.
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
    // An offset inside a frame moves back to that frame's start: with 4-byte frames, offset 10
    // gives frame 2, at byte 8.
    mpData->position = double(offset / PXSoundFrameBytes(*mpData));
    // A play from a new place starts after silence, not after the frames left behind.
    mpData->windowValid = false;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::SetVolume(Sint32 volume)
{
    if (volume < kPXSoundVolumeMin || volume > kPXSoundVolumeMax)
        return kPXSoundErrInvalidParam;
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    mpData->volume = volume;
    // On a primary buffer the value becomes the master volume for everything mixed; on a secondary
    // one it affects that buffer alone.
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
    // Heard from the next mixed block on, as PXSoundMix works out the side gains once per buffer
    // and call.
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
    // 0 lies outside the allowed range but is accepted, as it returns the buffer to the rate of
    // its format.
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
    // The sound data was kept while the buffer counted as lost, so it is there again at once;
    // playback does not restart by itself unless the playing flag was still set.
    mpData->lost = false;
    mpData->restored = true;
    return kPXSoundOk;
}

// 3D settings

namespace
{
// Whether a buffer answers 3D settings; the caller holds the mixer's lock.
bool PXSoundHas3D(const cPXSoundBufferData& data)
{
    return (data.flags & kPXSoundBufferCtrl3D) && !(data.flags & kPXSoundBufferPrimary) &&
           !sPXSoundMixer::Get().testSwitch.refuse3D;
}

// Shared by the 3D setters, which pass in the one assignment they differ in. It runs on the
// pending values and, for an immediate setting, a second time on those being mixed, so it must
// give the same result twice.
template <typename tSet>
Uint32 PXSoundSet3D(cPXSoundBufferData& data, Uint32 apply, tSet set)
{
    if (apply > kPXSound3DDeferred)
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    if (!PXSoundHas3D(data))
        return kPXSoundErrUnsupported;
    set(data.pending3D);
    if (apply == kPXSound3DImmediate)
        set(data.now3D);
    return kPXSoundOk;
}

// Reads the values in use, so a deferred setting is not visible here until it has been committed.
template <typename tGet>
Uint32 PXSoundGet3D(const cPXSoundBufferData& data, tGet get)
{
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    if (!PXSoundHas3D(data))
        return kPXSoundErrUnsupported;
    get(data.now3D);
    return kPXSoundOk;
}

// Works like PXSoundSet3D without a test for 3D support, as GetListener hands out listeners to 3D
// primary buffers alone.
template <typename tSet>
Uint32 PXSoundSetListener(sPXSoundListenerState& state, Uint32 apply, tSet set)
{
    if (apply > kPXSound3DDeferred)
        return kPXSoundErrInvalidParam;
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    set(state.pending);
    if (apply == kPXSound3DImmediate)
        set(state.now);
    return kPXSoundOk;
}

template <typename tGet>
Uint32 PXSoundGetListener(const sPXSoundListenerState& state, tGet get)
{
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    get(state.now);
    return kPXSoundOk;
}
} // namespace

Uint32 cPXSoundBuffer::GetListener(cPXSoundListener** out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    *out = nullptr;
    // Each call makes a new object with its own reference count, but all of them work on the one
    // state shared through the device, so a setting made through one is seen by the others.
    if (!(mpData->flags & kPXSoundBufferPrimary) || !(mpData->flags & kPXSoundBufferCtrl3D) ||
        !mpData->listener)
        return kPXSoundErrUnsupported;
    *out = new cPXSoundListener();
    (*out)->mpState = mpData->listener;
    return kPXSoundOk;
}

Uint32 cPXSoundBuffer::Set3DPosition(float x, float y, float z, Uint32 apply)
{
    // NaN and infinities are refused before anything is stored, as the mixer divides by lengths
    // derived from these values without checking them again.
    if (!PXSoundFinite(x, y, z))
        return kPXSoundErrInvalidParam;
    return PXSoundSet3D(*mpData, apply, [&](sPXSound3DParams& at) { at.position = {x, y, z}; });
}

Uint32 cPXSoundBuffer::Get3DPosition(float* x, float* y, float* z)
{
    if (!x || !y || !z)
        return kPXSoundErrInvalidParam;
    return PXSoundGet3D(*mpData,
                        [&](const sPXSound3DParams& at)
                        {
                            *x = at.position.x;
                            *y = at.position.y;
                            *z = at.position.z;
                        });
}

Uint32 cPXSoundBuffer::Set3DVelocity(float x, float y, float z, Uint32 apply)
{
    // The velocity bends the pitch and nothing else; the position does not move by it and has to
    // be set separately.
    if (!PXSoundFinite(x, y, z))
        return kPXSoundErrInvalidParam;
    return PXSoundSet3D(*mpData, apply, [&](sPXSound3DParams& at) { at.velocity = {x, y, z}; });
}

Uint32 cPXSoundBuffer::Get3DVelocity(cPXSoundVector* out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    return PXSoundGet3D(*mpData, [&](const sPXSound3DParams& at) { *out = at.velocity; });
}

Uint32 cPXSoundBuffer::Set3DMinDistance(float distance, Uint32 apply)
{
    // The minimum is the numerator of the distance gain and part of its divisor: 0 would silence
    // the buffer at any distance, or give 0 / 0 with a rolloff of 0.
    if (!PXSoundFinite(distance) || !(distance > 0.0f))
        return kPXSoundErrInvalidParam;
    return PXSoundSet3D(*mpData, apply, [&](sPXSound3DParams& at) { at.minDistance = distance; });
}

Uint32 cPXSoundBuffer::Get3DMinDistance(float* out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    return PXSoundGet3D(*mpData, [&](const sPXSound3DParams& at) { *out = at.minDistance; });
}

Uint32 cPXSoundBuffer::Set3DMaxDistance(float distance, Uint32 apply)
{
    // Not compared with the minimum, since the two may be set in either order; the mixer uses the
    // larger one as the far limit.
    if (!PXSoundFinite(distance) || !(distance > 0.0f))
        return kPXSoundErrInvalidParam;
    return PXSoundSet3D(*mpData, apply, [&](sPXSound3DParams& at) { at.maxDistance = distance; });
}

Uint32 cPXSoundBuffer::Get3DMaxDistance(float* out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    return PXSoundGet3D(*mpData, [&](const sPXSound3DParams& at) { *out = at.maxDistance; });
}

Uint32 cPXSoundBuffer::Set3DMode(Uint32 mode, Uint32 apply)
{
    // Of the accepted modes, normal places the source in the world and disabled skips the 3D mix;
    // anything else takes the position as relative to the listener.
    if (mode > kPXSound3DModeDisabled)
        return kPXSoundErrInvalidParam;
    return PXSoundSet3D(*mpData, apply, [&](sPXSound3DParams& at) { at.mode = mode; });
}

Uint32 cPXSoundBuffer::Get3DMode(Uint32* mode)
{
    if (!mode)
        return kPXSoundErrInvalidParam;
    return PXSoundGet3D(*mpData, [&](const sPXSound3DParams& at) { *mode = at.mode; });
}

// The listener

Uint32 cPXSoundListener::AddRef()
{
    std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
    return ++mRefCount;
}

Uint32 cPXSoundListener::Release()
{
    {
        // The inner block lets go of the lock before the deletion. Buffers and the device may
        // still share the state, which therefore outlives this object.
        std::lock_guard<std::recursive_mutex> hold(sPXSoundMixer::Get().lock);
        if (mRefCount > 1)
            return --mRefCount;
    }
    delete this;
    return 0;
}

Uint32 cPXSoundListener::SetPosition(float x, float y, float z, Uint32 apply)
{
    if (!PXSoundFinite(x, y, z))
        return kPXSoundErrInvalidParam;
    return PXSoundSetListener(*mpState, apply,
                              [&](sPXSoundListenerParams& at) {
                                  at.position = {x, y, z};
                              });
}

Uint32 cPXSoundListener::GetPosition(cPXSoundVector* out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    return PXSoundGetListener(*mpState,
                              [&](const sPXSoundListenerParams& at) { *out = at.position; });
}

Uint32 cPXSoundListener::SetOrientation(float frontX, float frontY, float frontZ, float topX,
                                        float topY, float topZ, Uint32 apply)
{
    const cPXSoundVector front{frontX, frontY, frontZ};
    const cPXSoundVector top{topX, topY, topZ};
    // Computed just to learn whether the vectors span a frame; the results are dropped and the
    // mixer derives them again from the stored values.
    cPXSoundVector right, up, ahead;
    if (!PXSoundFinite(frontX, frontY, frontZ) || !PXSoundFinite(topX, topY, topZ) ||
        !PXSoundListenerFrame(front, top, right, up, ahead))
        return kPXSoundErrInvalidParam;
    // Stored as passed in, neither normalised nor made perpendicular, so GetOrientation returns
    // the caller's own numbers.
    return PXSoundSetListener(*mpState, apply,
                              [&](sPXSoundListenerParams& at)
                              {
                                  at.front = front;
                                  at.top = top;
                              });
}

Uint32 cPXSoundListener::GetOrientation(cPXSoundVector* front, cPXSoundVector* top)
{
    if (!front || !top)
        return kPXSoundErrInvalidParam;
    return PXSoundGetListener(*mpState,
                              [&](const sPXSoundListenerParams& at)
                              {
                                  *front = at.front;
                                  *top = at.top;
                              });
}

Uint32 cPXSoundListener::SetVelocity(float x, float y, float z, Uint32 apply)
{
    if (!PXSoundFinite(x, y, z))
        return kPXSoundErrInvalidParam;
    return PXSoundSetListener(*mpState, apply,
                              [&](sPXSoundListenerParams& at) {
                                  at.velocity = {x, y, z};
                              });
}

Uint32 cPXSoundListener::GetVelocity(cPXSoundVector* out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    return PXSoundGetListener(*mpState,
                              [&](const sPXSoundListenerParams& at) { *out = at.velocity; });
}

Uint32 cPXSoundListener::SetDopplerFactor(float factor, Uint32 apply)
{
    // 0 is allowed and switches the Doppler effect off; larger factors exaggerate the speeds.
    if (!PXSoundFinite(factor) || factor < 0.0f || factor > kPXSoundDopplerMax)
        return kPXSoundErrInvalidParam;
    return PXSoundSetListener(*mpState, apply,
                              [&](sPXSoundListenerParams& at) { at.doppler = factor; });
}

Uint32 cPXSoundListener::GetDopplerFactor(float* out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    return PXSoundGetListener(*mpState,
                              [&](const sPXSoundListenerParams& at) { *out = at.doppler; });
}

Uint32 cPXSoundListener::SetRolloffFactor(float factor, Uint32 apply)
{
    // With 0 the gain stays at 1 at any distance, apart from the muting beyond the maximum. With 2
    // and a minimum of 1, distance 4 gives 1 / (1 + 2 * 3), about 0.14.
    if (!PXSoundFinite(factor) || factor < 0.0f || factor > kPXSoundRolloffMax)
        return kPXSoundErrInvalidParam;
    return PXSoundSetListener(*mpState, apply,
                              [&](sPXSoundListenerParams& at) { at.rolloff = factor; });
}

Uint32 cPXSoundListener::GetRolloffFactor(float* out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    return PXSoundGetListener(*mpState,
                              [&](const sPXSoundListenerParams& at) { *out = at.rolloff; });
}

Uint32 cPXSoundListener::SetDistanceFactor(float factor, Uint32 apply)
{
    // Unlike the other two factors this one may not be 0. It is multiplied with the Doppler factor
    // and so changes pitch, not loudness.
    if (!PXSoundFinite(factor) || !(factor > 0.0f))
        return kPXSoundErrInvalidParam;
    return PXSoundSetListener(*mpState, apply,
                              [&](sPXSoundListenerParams& at) { at.distance = factor; });
}

Uint32 cPXSoundListener::GetDistanceFactor(float* out)
{
    if (!out)
        return kPXSoundErrInvalidParam;
    return PXSoundGetListener(*mpState,
                              [&](const sPXSoundListenerParams& at) { *out = at.distance; });
}

// Makes the pending values of the listener and its buffers current in one go. The lock is held
// throughout, so a mixed block has either all the old values or all the new ones.
Uint32 cPXSoundListener::CommitDeferredSettings()
{
    sPXSoundMixer& mixer = sPXSoundMixer::Get();
    std::lock_guard<std::recursive_mutex> hold(mixer.lock);
    mpState->now = mpState->pending;
    // Buffers of other devices have a different state object and keep their deferred values.
    // Copying the whole set is harmless where nothing was deferred, as immediate settings went
    // into both.
    for (cPXSoundBuffer* buffer : mixer.buffers)
        if (buffer->mpData->listener == mpState)
            buffer->mpData->now3D = buffer->mpData->pending3D;
    return kPXSoundOk;
}
