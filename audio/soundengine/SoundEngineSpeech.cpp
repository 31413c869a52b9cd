/*
 * Decodes the speech codec's data a frame at a time and hands the samples out in blocks of
 * whatever size is asked for. SoundEngineInitSpeech allocates the reader, starts the decoder and
 * installs the read and position callbacks; from then on the reader keeps its place in the current
 * frame between requests, and a result of -1 marks the end.
 */
#include "audio/soundengine/SoundEngineSpeech.h"

#include "audio/engine/SndSpeechDecoder.h"
#include "audio/soundengine/SoundEngine.h"

#include <algorithm>
#include <new>

namespace
{
struct SndSpeechReader : SndStage
{
    SndSpeechDecoder decoder;
    Uint32 length = 0;    // samples the sound has
    Uint32 delivered = 0; // samples handed out
    // Starts at a full frame, which counts as used up, so the first request decodes one before
    // copying.
    Uint32 frameAt = kSndSpeechFrameSamples;
    Uint8 ended = 0;
};

Sint32 SndSpeechPosition(const SndStage* stage)
{
    return static_cast<Sint32>(static_cast<const SndSpeechReader*>(stage)->delivered);
}

Sint32 SndSpeechRead(SndStage* stage, Sint32 count, float*, float* out, Uint8)
{
    SndSpeechReader& reader = *static_cast<SndSpeechReader*>(stage);
    if (reader.ended)
        return -1;
    Sint32 done = 0;
    while (done < count && reader.delivered < reader.length)
    {
        if (reader.frameAt >= kSndSpeechFrameSamples)
        {
            // Data that ends before the length ends the sound there.
            if (!SndSpeechDecodeFrame(reader.decoder))
            {
                reader.length = reader.delivered;
                break;
            }
            reader.frameAt = 0;
        }
        // Bounded by the request, the frame and the sound, so take is at least 1.
        const Uint32 take = std::min({Uint32(count - done), kSndSpeechFrameSamples - reader.frameAt,
                                      reader.length - reader.delivered});
        const float* frame = SndSpeechFrame(reader.decoder) + reader.frameAt;
        std::copy(frame, frame + take, out + done);
        reader.frameAt += take;
        reader.delivered += take;
        done += static_cast<Sint32>(take);
    }
    // The zeros close the sound; the next request learns of its end.
    if (done < count)
    {
        std::fill(out + done, out + count, 0.0f);
        reader.ended = 1;
    }
    return count;
}
} // namespace

Uint32 SoundEngineSpeechStateBytes()
{
    return sizeof(SndSpeechReader);
}

SndStage* SoundEngineInitSpeech(const SndDecoderParams& params, tSndStagePosition* position)
{
    if (!params.data || params.dataBytes == 0)
        return nullptr;
    void* memory = SoundEngineAlloc(sizeof(SndSpeechReader));
    if (!memory)
        return nullptr;
    SndSpeechReader* reader = new (memory) SndSpeechReader();
    reader->length = params.length;
    // A start that fails still yields a reader, one of length 0: its first request gives a block
    // of zeros and the second -1.
    if (!SndSpeechStart(reader->decoder, params.data, params.dataBytes))
        reader->length = 0;
    reader->process = SndSpeechRead;
    if (position)
        *position = SndSpeechPosition;
    return reader;
}
