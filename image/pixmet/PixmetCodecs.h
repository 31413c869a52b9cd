#pragma once

// The codec rows of the table, each in its own source.

#include "image/pixmet/Pixmet.h"

extern const PixmetCodec kPixmetNullRow;
extern const PixmetCodec kPixmetShapeRow;
extern const PixmetCodec kPixmetBMPRow;
extern const PixmetCodec kPixmetTargaRow;
extern const PixmetCodec kPixmetPNGRow;
extern const PixmetCodec kPixmetJPEGRow;
extern const PixmetCodec kPixmetIntelJPEGRow;
extern const PixmetCodec kPixmetGIFRow;
extern const PixmetCodec kPixmetJPEG2000Row;

// Forgets the search for the JPEG 2000 converters, so that the next About searches PATH again.
void PixmetJPEG2000SearchAgain();
