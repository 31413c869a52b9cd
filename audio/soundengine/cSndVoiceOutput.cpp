/*
 * Joins the voice code to the channels, the output device and the hardware sample buffers.
 * Starting and stopping order the device, the channels and the mixer thread; the per-voice calls
 * look up the channel of a set's first voice and pass values from its record to the operations
 * that channel carries. An operation a channel lacks is skipped without an error.
 */
#include "audio/soundengine/cSndVoiceOutput.h"

#include "audio/soundengine/SoundEngine.h"
#include "audio/soundengine/SoundEngineChannel.h"
#include "audio/soundengine/SoundEngineOutput.h"

namespace
{

// Null both for a voice without a channel and for a channel without operations, so callers need a
// single test.
const SndChannelOperations* SndOperationsOf(Sint32 voiceIndex)
{
    const SndChannel* channel = SoundEngineChannel(voiceIndex);
    return channel ? channel->operations : nullptr;
}

} // namespace

cSndVoiceOutput& cSndVoiceOutput::Get()
{
    // Built on the first call and shared by all callers from then on.
    static cSndVoiceOutput output;
    return output;
}

Sint32 cSndVoiceOutput::StartOutput()
{
    // The channels must exist before the mixer thread runs, so the thread starts last. If the
    // output does not open, the channels are freed again and no thread is left behind.
    if (!SoundEngineCreateChannels(gSoundEngine.voiceCount))
        return kSoundEngineNoFreeEntry;
    const Sint32 opened = SoundEngineOpenOutput();
    if (opened < 0)
    {
        SoundEngineFreeChannels();
        return opened;
    }
    SoundEngineStartMixerThread();
    return kSoundEngineOK;
}

void cSndVoiceOutput::StopOutput()
{
    // The thread is stopped before the lock is taken and before the channels go.
    SoundEngineStopMixerThread();
    cPXCriticalSectionLock hold(gSoundEngine.lock);
    SoundEngineFreeChannels();
    // Entry 0 is skipped, as index 0 is the failure answer of CreateHardwareSample. The buffers
    // are released while the output is still open.
    for (Uint32 i = 1; i < kSndHardwareSampleCount; ++i)
        SoundEngineReleaseHardwareSampleBuffer(i);
    SoundEngineCloseOutput();
}

Uint32 cSndVoiceOutput::CreateHardwareSample(Uint32 index)
{
    return SoundEngineCreateHardwareSampleBuffer(index);
}

void cSndVoiceOutput::ReleaseHardwareSample(Uint32 index)
{
    SoundEngineReleaseHardwareSampleBuffer(index);
}

Sint32 cSndVoiceOutput::Start(Sint32 voiceIndex, const SndOutputStart& start)
{
    return SoundEngineStartChannel(voiceIndex, start);
}

void cSndVoiceOutput::Release(Sint32 voiceIndex)
{
    SoundEngineReleaseChannel(voiceIndex);
}

void cSndVoiceOutput::ApplyRate(Sint32 voiceIndex)
{
    // With no operation to call, the new rate simply stays in the voice record; the other Apply
    // calls do the same with their values.
    const SndChannelOperations* ops = SndOperationsOf(voiceIndex);
    if (ops && ops->setRate)
        ops->setRate(voiceIndex, gSoundEngine.voices[voiceIndex].rateFactor);
}

void cSndVoiceOutput::ApplyVolume(Sint32 voiceIndex)
{
    const SndChannelOperations* ops = SndOperationsOf(voiceIndex);
    if (ops && ops->setVolume)
        ops->setVolume(voiceIndex);
}

void cSndVoiceOutput::ApplySpeed(Sint32 voiceIndex)
{
    const SndChannelOperations* ops = SndOperationsOf(voiceIndex);
    if (ops && ops->setSpeed)
        ops->setSpeed(voiceIndex, gSoundEngine.voices[voiceIndex].speed);
}

void cSndVoiceOutput::ApplyPosition(Sint32 voiceIndex)
{
    const SndChannelOperations* ops = SndOperationsOf(voiceIndex);
    const SndVoice& voice = gSoundEngine.voices[voiceIndex];
    if (ops && ops->setPosition)
        ops->setPosition(voiceIndex, voice.azimuth, voice.elevation);
}

void cSndVoiceOutput::ApplySend(Sint32 voiceIndex)
{
    const SndChannelOperations* ops = SndOperationsOf(voiceIndex);
    if (ops && ops->setSend)
        ops->setSend(voiceIndex, gSoundEngine.voices[voiceIndex].sendValue);
}

void cSndVoiceOutput::SetLowPass(Sint32 voiceIndex, Uint16 hertz)
{
    const SndChannelOperations* ops = SndOperationsOf(voiceIndex);
    if (ops && ops->setLowPass)
        ops->setLowPass(voiceIndex, hertz);
}

void cSndVoiceOutput::SetHighPass(Sint32 voiceIndex, Uint16 hertz)
{
    const SndChannelOperations* ops = SndOperationsOf(voiceIndex);
    if (ops && ops->setHighPass)
        ops->setHighPass(voiceIndex, hertz);
}

Sint32 cSndVoiceOutput::GetPlayPosition(Sint32 voiceIndex)
{
    const SndChannelOperations* ops = SndOperationsOf(voiceIndex);
    // The -1 makes SoundEngineGetRemainingTime leave the voice out of its result.
    return ops && ops->playPosition ? ops->playPosition(voiceIndex) : -1;
}
