#pragma once

#include "util/PXTypes.h"

// The linear-prediction speech codec: a 15-bit stream header, then frames of 432 samples, each
// twelve reflection coefficients and four 108-sample subframes of pitch and excitation,
// synthesised through an order-12 filter. The bits are read least significant first from a
// bounded span; a frame that needs bits past its end does not decode.

constexpr Uint32 kSndSpeechFrameSamples = 432;
constexpr Uint32 kSndSpeechSubframeSamples = 108;
constexpr Uint32 kSndSpeechHistory = 324;
constexpr Uint32 kSndSpeechOrder = 12;
// The stream header's bits: the bandwidth flag, the threshold, the gain and its ratio.
constexpr Uint32 kSndSpeechHeaderBits = 15;
// The fewest bits a frame can take: its indexes and its subframe headers.
constexpr Uint32 kSndSpeechLeastFrameBits = 136;

struct SndSpeechDecoder
{
    const Uint8* data = nullptr;
    Uint32 size = 0;
    Uint32 bitAt = 0; // bits read so far
    bool reducedBandwidth = false;
    Uint32 threshold = 32;
    float gain[64] = {};
    float rc[kSndSpeechOrder] = {};
    float memory[kSndSpeechOrder] = {}; // y(n-1) first
    // The excitation history, then the current frame; after synthesis the frame holds the
    // output samples, each an integer.
    float buffer[kSndSpeechHistory + kSndSpeechFrameSamples] = {};
};

// Over size bytes of data: reads the stream header, builds the gain table and clears the
// coefficients, the filter memory and the history. False when the header's bits are missing.
bool SndSpeechStart(SndSpeechDecoder& decoder, const Uint8* data, Uint32 size);
// The next frame into decoder.buffer[kSndSpeechHistory...]; false when the data ends inside it.
bool SndSpeechDecodeFrame(SndSpeechDecoder& decoder);
// The frame's samples after a successful decode.
inline const float* SndSpeechFrame(const SndSpeechDecoder& decoder)
{
    return decoder.buffer + kSndSpeechHistory;
}

// The reflection coefficient of a coded index, 0 to 63.
float SndSpeechReflection(Uint32 index);
// Reflection coefficients to prediction coefficients, as the synthesis uses them.
void SndSpeechToPrediction(const float rc[kSndSpeechOrder], float lpc[kSndSpeechOrder]);
