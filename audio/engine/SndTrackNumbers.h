#pragma once

#include "util/PXTypes.h"

// Track arithmetic comes from data: results are computed wide, truncated toward zero and held
// to the 32-bit range, NaN giving 0, so no value is undefined.
Sint32 SndTrackSaturate(Sint64 value);
Sint32 SndTrackWhole(double value);
// f x q^t with q the twelfth root of two: f moved by t semitones, held to the unsigned range.
Uint32 SndTrackTranspose(Uint32 frequency, Sint32 semitones);
