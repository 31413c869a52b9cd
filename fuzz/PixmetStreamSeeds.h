/*
 * Runs small fixed inputs through the encoders and stores each result as a file in the folder of
 * the target that reads it. One 1024-byte picture feeds the LZ, block and lossy encoders, while
 * the movie seeds come from a frame callback and from hand-written codes. A single flag carries
 * success through the whole run: after the first failed write the later streams are still encoded,
 * but no more files are written.
 */
#pragma once

// The seeds of the picture library's stream targets and the movie frame target, made by our own
// writers: LZ, block texture and lossy streams of small pictures, and coded movie frames.

#include "image/pixmet/PixmetLz.h"
#include "image/pixmet/blocks/PixmetBlocks.h"
#include "image/pixmet/lossy/PixmetLossy.h"
#include "programs/makedata/VYRMovieWriter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline bool _WriteStreamSeed(const std::filesystem::path& folder, const std::string& name,
                             const std::vector<Uint8>& bytes)
{
    // The folder must exist already, since opening a file does not create it. A failed open makes
    // the write do nothing, and the result is then false.
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// A 16 x 16 picture of gradients, block by block as the block compressors take it.
inline std::vector<Uint8> _StreamSeedPixels()
{
    std::vector<Uint8> pixels;
    // The casts wrap the ramps at 256: pixel 100 becomes 44, 155, 188, 100.
    for (Uint32 i = 0; i < 256; ++i)
        pixels.insert(pixels.end(), {Uint8(i * 3), Uint8(255 - i), Uint8(i * 7), Uint8(i)});
    return pixels;
}

inline bool WritePixmetStreamSeeds(const std::filesystem::path& root)
{
    std::error_code error;
    for (const char* target : {"lz_stream", "block_stream", "lossy_stream", "movie_frame"})
        std::filesystem::create_directories(root / target, error);
    if (error)
        return false;
    bool written = true;
    const std::vector<Uint8> pixels = _StreamSeedPixels();

    // The buffer is allocated at the bound for this input size, then cut to the length the
    // compressor returns, so no unused tail reaches the seed.
    std::vector<Uint8> lz(PixmetLzBound(pixels.size()));
    lz.resize(PixmetLzCompress(lz.data(), pixels.data(), Uint32(pixels.size())));
    written = written && _WriteStreamSeed(root / "lz_stream", "pixels", lz);
    const std::vector<Uint8> text = {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'x', 'y', 'z'};
    std::vector<Uint8> small(PixmetLzBound(text.size()));
    small.resize(PixmetLzCompress(small.data(), text.data(), Uint32(text.size())));
    written = written && _WriteStreamSeed(root / "lz_stream", "text", small);

    int index = 0;
    for (const Uint32 options : {0u, 2u, 4u, 8u, 0x100u, 0x200u})
    {
        // Room for 8 bytes plus a quarter of the input, here 264: that is 16 bytes for each of the
        // sixteen 4 x 4 blocks.
        std::vector<Uint8> stream(8 + pixels.size() / 4);
        stream.resize(PixmetBlockCompressFast(stream.data(), pixels.data(), Uint32(pixels.size()),
                                              &options));
        // The number is the position in the option list, not the option value: kind3 is made with
        // 8 and kind4 with 0x100.
        written = written && _WriteStreamSeed(root / "block_stream",
                                              "kind" + std::to_string(index++), stream);
    }

    for (const Sint32 alphaBits : {0, 4, 8})
    {
        // Both flags follow from alphaBits: 0 gives false and false, 4 gives true and true, 8
        // gives true and false.
        std::vector<Uint8> stream(8192);
        stream.resize(PixmetLossyEncode(pixels.data(), stream.data(), stream.size(), 16, 16, 64,
                                        alphaBits > 0, 5, alphaBits == 4));
        written = written && _WriteStreamSeed(root / "lossy_stream",
                                              "alpha" + std::to_string(alphaBits), stream);
    }

    // The movie target reads a quantiser byte, then the coded data of both frames.
    VYRMovie::sFrame key(64, 48);
    // The remainder keeps each of the six values below 128: mx 3, my 2 and i 5 give 155, stored as
    // 27.
    std::vector<Uint8> coded = VYRMovie::KeyFrame(key, [](Uint32 mx, Uint32 my, Uint32* s) {
        for (int i = 0; i < 6; ++i)
            s[i] = (mx * 20 + my * 30 + Uint32(i) * 7) % 128;
    });
    coded.insert(coded.begin(), 8);
    written = written && _WriteStreamSeed(root / "movie_frame", "key", coded);
    VYRMovie::sFrame moved;
    std::vector<Uint8> predicted = VYRMovie::MovedFrame(key, moved, -16, 16, 3);
    predicted.insert(predicted.begin(), 8);
    written = written && _WriteStreamSeed(root / "movie_frame", "moved", predicted);
    // These codes are written directly, without a frame, to reach extreme values. The six blocks
    // match the six values per callback above, and 255 is the largest quantiser a byte can hold.
    VYRMovie::cFrameBits escapes;
    for (int block = 0; block < 6; ++block)
    {
        escapes.DC(-128);
        escapes.Escape(0, -512);
        escapes.RunLevel(3, 2);
        escapes.End();
    }
    std::vector<Uint8> extreme = escapes.Finish();
    extreme.insert(extreme.begin(), 255);
    return written && _WriteStreamSeed(root / "movie_frame", "escapes", extreme);
}
