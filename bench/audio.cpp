// MP3 decoding on the update thread: ten seconds of 128 kbit/s 44.1 kHz joint stereo decoded to
// 16-bit PCM frame by frame through CMpegBase (the fixed-point synthesis the game runs), against
// libmpg123 decoding the same bytes to 16-bit PCM in the same run. The counter time_vs_mpg123 is
// our time over libmpg123's; the goal is at most 3.
#include "audio/engine/mpeg/CMpegBase.h"
#include "audio/engine/mpeg/cSndMP3DataSource.h"
#include "bench/support/ThreadClock.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
// Reads the whole file into memory; if it cannot be opened the vector is empty, and
// BenchDecodeOurs then returns 0 without decoding a frame.
std::vector<Uint8> BenchMP3Bytes()
{
    std::ifstream in(std::string(VH_SOURCE_DIR) + "/tests/audio/mp3/bench-10s.mp3",
                     std::ios::binary);
    return std::vector<Uint8>(std::istreambuf_iterator<char>(in), {});
}

Sint64 BenchDecodeOurs(const std::vector<Uint8>& bytes)
{
    // The flag is a global, so its old value is put back before returning.
    const Uint32 saved = gMpegUseMMX;
    gMpegUseMMX = 1;
    auto decoder = std::make_unique<CMpegBase>();
    decoder->Reset();
    // 1152 samples per channel is the most an MPEG audio frame holds; each frame overwrites the
    // last, and only the count is kept.
    Sint16 left[1152];
    Sint16 right[1152];
    Sint16* out[2] = {left, right};
    Sint64 samples = 0;
    std::size_t at = 0;
    SndMP3FrameInfo info;
    // Stops at the first header that does not parse or frame that runs past the end. A length
    // above 4 also guarantees that the position advances.
    while (at + 4 <= bytes.size() && SndMP3ReadFrameInfo(&bytes[at], info) &&
           info.frameLength > 4 && at + info.frameLength <= bytes.size())
    {
        decoder->SetInput(&bytes[at], static_cast<Sint32>(info.frameLength), -1);
        samples += decoder->DecodeSamples(out, static_cast<Sint32>(info.samplesPerFrame));
        at += info.frameLength;
    }
    benchmark::DoNotOptimize(left[0]);
    gMpegUseMMX = saved;
    return samples;
}

Sint64 BenchDecodeMpg123(const std::vector<Uint8>& bytes)
{
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return 0;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the accepted formats first, so that the one set next is the only output libmpg123 may
    // choose.
    mpg123_format_none(handle);
    mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(handle);
    std::vector<unsigned char> out(1 << 16);
    size_t done = 0;
    Sint64 bytesOut = 0;
    // The first call hands over all the input. The buffer holds 65536 / 4 = 16384 stereo samples,
    // so ten seconds (441000) need about 27 fills, drained below without new input.
    int result = mpg123_decode(handle, bytes.data(), bytes.size(), out.data(), out.size(), &done);
    bytesOut += static_cast<Sint64>(done);
    // A new format is reported before decoding goes on, so it must not end the loop; a request for
    // more input or an error does.
    while (result == MPG123_OK || result == MPG123_NEW_FORMAT)
    {
        result = mpg123_decode(handle, nullptr, 0, out.data(), out.size(), &done);
        bytesOut += static_cast<Sint64>(done);
    }
    benchmark::DoNotOptimize(out[0]);
    mpg123_delete(handle);
    // One stereo sample is two channels of two bytes.
    return bytesOut / 4;
}

void BM_MP3DecodeTenSeconds(benchmark::State& state)
{
    const std::vector<Uint8> bytes = BenchMP3Bytes();
    double ours = 0;
    double reference = 0;
    Sint64 samples = 0;
    for (auto _ : state)
    {
        ours += ThreadSecondsOf([&] { samples = BenchDecodeOurs(bytes); });
        reference += ThreadSecondsOf([&] { benchmark::DoNotOptimize(BenchDecodeMpg123(bytes)); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / n;
    state.counters["mpg123_s"] = reference / n;
    state.counters["time_vs_mpg123"] = reference > 0 ? ours / reference : 0;
    // Seconds of audio per second of decoding: 441000 samples are 10 s, so a mean of 0.05 s gives
    // 200.
    state.counters["realtime_x"] = ours > 0 ? samples / 44100.0 / (ours / n) : 0;
}
BENCHMARK(BM_MP3DecodeTenSeconds)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
