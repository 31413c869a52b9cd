/*
 * Checks the LZ codec byte for byte on small inputs and by round trips on large ones. Compress
 * makes a stream in either encoder mode, and PixmetLzDecompress must give back the input and
 * report how many stream bytes it used. Streams written by hand cover header forms and errors that
 * Compress does not produce. The round trips also run each stream through cKWRecordCompressor,
 * which holds the two decoders to one format.
 */
#include "image/pixmet/PixmetLz.h"
#include "resdb/cKWRecordCompressor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

using tBytes = std::vector<Uint8>;

tBytes Compress(const tBytes& in, bool matchStartsOnly = false)
{
    // The encoder calls get no room argument, so PixmetLzBound must cover the worst case for the
    // writes to stay inside this buffer.
    tBytes out(PixmetLzBound(in.size()));
    Uint32 size = 0;
    if (matchStartsOnly)
    {
        // The header by hand: only the commands differ between the modes.
        const Uint32 n = static_cast<Uint32>(in.size());
        // This form has a 3-byte size, highest byte first, so this mode suits inputs below 16 MiB
        // only.
        out[0] = 0x10;
        out[1] = 0xFB;
        out[2] = Uint8(n >> 16);
        out[3] = Uint8(n >> 8);
        out[4] = Uint8(n);
        size = 5 + PixmetLzEncode(in.data(), n, out.data() + 5, true);
    }
    else
        size = PixmetLzCompress(out.data(), in.data(), static_cast<Uint32>(in.size()));
    // Even an empty input gives six bytes, the header and an end command, so 0 means failure.
    EXPECT_GT(size, 0u);
    out.resize(size);
    return out;
}

tBytes Text(const std::string& text)
{
    return tBytes(text.begin(), text.end());
}

// Takes the first part by value, so a caller may pass a slice of the same vector as the second
// part and assign the result back to it.
tBytes Cat(tBytes a, const tBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

tBytes Random(std::size_t size, Uint32 seed)
{
    // A fixed seed gives the same bytes each time, which lets a test repeat a block just by asking
    // for it again.
    std::mt19937 random(seed);
    tBytes out(size);
    for (Uint8& byte : out)
        byte = Uint8(random());
    return out;
}

struct sExactCase
{
    const char* name;
    tBytes input;
    tBytes stream;
};

TEST(LzStream, CompressesToExactCommands)
{
    // 0xFC to 0xFF end the stream and carry 0 to 3 last literals; 0xE0 is a run of four. In the
    // 1,000-byte case 0xCD carries one literal and copies 3 * 256 + 0xDE + 5 = 995 bytes from one
    // back, and a run of four completes the 1,000. That copy overlaps its own output, so a decoder
    // must copy forwards byte by byte.
    const sExactCase cases[] = {
        {"empty", {}, {0x10, 0xFB, 0, 0, 0, 0xFC}},
        {"one byte", {0x41}, {0x10, 0xFB, 0, 0, 1, 0xFD, 0x41}},
        {"two bytes", {7, 7}, {0x10, 0xFB, 0, 0, 2, 0xFE, 7, 7}},
        {"three bytes", {1, 2, 3}, {0x10, 0xFB, 0, 0, 3, 0xFF, 1, 2, 3}},
        {"four bytes", {1, 2, 3, 4}, {0x10, 0xFB, 0, 0, 4, 0xE0, 1, 2, 3, 4, 0xFC}},
        {"1,000 equal bytes",
         tBytes(1000, 0x5A),
         {0x10, 0xFB, 0x00, 0x03, 0xE8, 0xCD, 0x00, 0x00, 0xDE, 0x5A, 0xE0, 0x5A, 0x5A, 0x5A, 0x5A,
          0xFC}},
        // Three pending literals ride on a 2-byte copy of five bytes from three back.
        {"near copy",
         Text("abcabcabcxyz"),
         {0x10, 0xFB, 0, 0, 12, 0x0B, 0x02, 'a', 'b', 'c', 0xE0, 'c', 'x', 'y', 'z', 0xFC}},
        // Seven pending literals: a run of four, then three carried by the copy.
        {"run before copy",
         Text("0123456012345601abcd"),
         {0x10, 0xFB, 0, 0, 20, 0xE0, '0', '1', '2', '3', 0x1B, 0x06, '4', '5', '6', 0xE0, 'a',
          'b', 'c', 'd', 0xFC}},
    };
    for (const sExactCase& c : cases)
    {
        EXPECT_EQ(Compress(c.input), c.stream) << c.name;
        // The spare byte gives the empty case a real pointer. It is not part of the room passed
        // on, and it is removed before the comparison.
        tBytes back(c.input.size() + 1, 0xEE);
        std::size_t consumed = 0;
        EXPECT_EQ(PixmetLzDecompress(back.data(), c.input.size(), c.stream.data(),
                                     c.stream.size(), &consumed),
                  c.input.size())
            << c.name;
        // An empty stream and a refused one both return size 0. The consumed count tells them
        // apart: six here, 0 after a refusal.
        EXPECT_EQ(consumed, c.stream.size()) << c.name;
        back.pop_back();
        EXPECT_EQ(back, c.input) << c.name;
    }
}

TEST(LzStream, HeaderWidensAboveTwentyFourBits)
{
    struct sCase
    {
        Uint32 size;
        tBytes header;
    };
    // 0xFFFFFF is the largest size that fits three bytes. One more byte of input switches the
    // first header byte to 0x90 and the size to four bytes.
    const sCase cases[] = {
        {0xFFFFFF, {0x10, 0xFB, 0xFF, 0xFF, 0xFF}},
        {0x1000000, {0x90, 0xFB, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const sCase& c : cases)
    {
        tBytes in(c.size);
        // Runs of 4,096 equal bytes keep the stream small and quick to make at these sizes.
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = Uint8(i / 4096);
        const tBytes stream = Compress(in);
        ASSERT_GT(stream.size(), c.header.size());
        EXPECT_EQ(tBytes(stream.begin(), stream.begin() + c.header.size()), c.header);
        tBytes back(in.size());
        std::size_t consumed = 0;
        EXPECT_EQ(PixmetLzDecompress(back.data(), back.size(), stream.data(), stream.size(),
                                     &consumed),
                  c.size);
        EXPECT_EQ(consumed, stream.size());
        EXPECT_TRUE(back == in);
    }
}

TEST(LzStream, ReadsEveryHeaderForm)
{
    struct sCase
    {
        const char* name;
        tBytes stream;
    };
    // In these forms the 0x80 bit widens the size from three bytes to four, and the lowest bit
    // adds a field of that same width before the size.
    const sCase cases[] = {
        {"0x10FB", {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b', 'c'}},
        {"0x11FB skips a field", {0x11, 0xFB, 0x12, 0x34, 0x56, 0, 0, 3, 0xFF, 'a', 'b', 'c'}},
        {"0x90FB", {0x90, 0xFB, 0, 0, 0, 3, 0xFF, 'a', 'b', 'c'}},
        {"0x91FB skips a field", {0x91, 0xFB, 9, 9, 9, 9, 0, 0, 0, 3, 0xFF, 'a', 'b', 'c'}},
    };
    for (const sCase& c : cases)
    {
        EXPECT_TRUE(PixmetIsLzStream(c.stream.data(), c.stream.size())) << c.name;
        tBytes back(3);
        std::size_t consumed = 0;
        EXPECT_EQ(PixmetLzDecompress(back.data(), 3, c.stream.data(), c.stream.size(), &consumed),
                  3u)
            << c.name;
        // The skipped field counts as consumed, so a caller can find what follows the stream.
        EXPECT_EQ(consumed, c.stream.size()) << c.name;
        EXPECT_EQ(back, Text("abc")) << c.name;
    }
    const tBytes others[] = {{0x10, 0xFA}, {0x12, 0xFB}, {0x18, 0xFB}, {0x10}, {}};
    for (const tBytes& other : others)
        EXPECT_FALSE(PixmetIsLzStream(other.data(), other.size()));
    EXPECT_FALSE(PixmetIsLzStream(nullptr, 4));
}

TEST(LzStream, RejectsMalformedStreamsWithinTheRoom)
{
    struct sCase
    {
        const char* name;
        tBytes stream;
        std::size_t room;
    };
    // Each stream breaks one rule. In the copy before the start, 0x01 0x01 writes one literal and
    // then copies three bytes from two back, when only one exists; the total of four matches the
    // header, so only the distance is wrong. In the copy past the stated size, one literal and
    // three copied bytes make four where the header says three.
    const sCase cases[] = {
        {"stated size above the room", {0x10, 0xFB, 0, 0, 4, 0xE0, 1, 2, 3, 4, 0xFC}, 3},
        {"copy before the start", {0x10, 0xFB, 0, 0, 4, 0x01, 0x01, 'a', 0xFC}, 8},
        {"literals past the stated size", {0x10, 0xFB, 0, 0, 1, 0xFE, 'a', 'b'}, 8},
        {"copy past the stated size", {0x10, 0xFB, 0, 0, 3, 0x01, 0x00, 'a', 0xFC}, 8},
        {"ends before the end command", {0x10, 0xFB, 0, 0, 4, 0xE0, 1, 2, 3, 4}, 8},
        {"literals cut short", {0x10, 0xFB, 0, 0, 3, 0xFF, 'a'}, 8},
        {"end before the stated size", {0x10, 0xFB, 0, 0, 5, 0xFD, 'a'}, 8},
        {"header cut short", {0x90, 0xFB, 0, 0, 0}, 8},
        {"no stream", {0x1F, 0xFB, 0, 0, 0, 0xFC}, 8},
    };
    for (const sCase& c : cases)
    {
        tBytes out(c.room + 8, 0xEE);
        // The start value 99 shows that a refusal sets the count to 0 and does not just leave it
        // alone.
        std::size_t consumed = 99;
        EXPECT_EQ(PixmetLzDecompress(out.data(), c.room, c.stream.data(), c.stream.size(),
                                     &consumed),
                  0u)
            << c.name;
        EXPECT_EQ(consumed, 0u) << c.name;
        // Output inside the room may be partly written by the time an error is found, so only the
        // guard bytes are checked.
        for (std::size_t i = c.room; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << c.name << " wrote past the room at " << i;
    }
    std::size_t consumed = 99;
    EXPECT_EQ(PixmetLzDecompress(nullptr, 0, nullptr, 0, &consumed), 0u);
    EXPECT_EQ(consumed, 0u);
}

// Data that reaches every command form: copies near, middle and far back, short and long.
tBytes Repetitive()
{
    const tBytes block = Random(30000, 7);
    tBytes out = Random(500, 1);
    // Eight bytes repeated from 400 back, a short and near match.
    out = Cat(out, tBytes(out.begin() + 100, out.begin() + 108));
    out = Cat(out, block);
    // Forty bytes from 29,950 back, a short match at a long distance.
    out = Cat(out, tBytes(block.begin() + 50, block.begin() + 90));
    out = Cat(out, Random(2000, 2));
    out = Cat(out, tBytes(block.begin() + 1000, block.begin() + 3000));
    out = Cat(out, tBytes(2000, 0));
    out = Cat(out, Text("the quick brown fox jumps over the lazy dog, the quick brown cat"));
    // The whole 30,000-byte block again, 36,104 bytes after its first copy.
    out = Cat(out, block);
    return out;
}

TEST(LzStream, RoundTripsAndAgreesWithTheRecordDecoder)
{
    struct sCase
    {
        const char* name;
        tBytes input;
    };
    const sCase cases[] = {
        {"random", Random(70000, 3)},
        {"random beyond the window", Random(300000, 4)},
        {"repetitive", Repetitive()},
        {"repeated beyond the window", Cat(Cat(Random(140000, 5), Random(1000, 6)),
                                           Random(140000, 5))},
    };
    for (const sCase& c : cases)
    {
        // The two encoder modes may choose different commands, but both must decode to the same
        // input.
        for (const bool startsOnly : {false, true})
        {
            const tBytes stream = Compress(c.input, startsOnly);
            ASSERT_LE(stream.size(), PixmetLzBound(c.input.size())) << c.name;
            tBytes back(c.input.size());
            std::size_t consumed = 0;
            EXPECT_EQ(PixmetLzDecompress(back.data(), back.size(), stream.data(), stream.size(),
                                         &consumed),
                      c.input.size())
                << c.name;
            EXPECT_EQ(consumed, stream.size()) << c.name;
            EXPECT_TRUE(back == c.input) << c.name << (startsOnly ? " (starts only)" : "");

            // The same bytes behind a record's size word are a record of the resource database.
            tBytes record(4);
            // The size word counts its own four bytes and is stored lowest byte first, unlike the
            // size in the stream header.
            const Uint32 recordSize = static_cast<Uint32>(stream.size() + 4);
            for (int i = 0; i < 4; ++i)
                record[std::size_t(i)] = Uint8(recordSize >> (8 * i));
            record = Cat(record, stream);
            cKWRecordCompressor compressor;
            tBytes plain(c.input.size());
            Uint32 plainSize = 0;
            EXPECT_TRUE(compressor.Decompress(record.data(), recordSize, plain.data(), plainSize))
                << c.name;
            EXPECT_EQ(plainSize, c.input.size()) << c.name;
            EXPECT_TRUE(plain == c.input) << c.name;
        }
    }
    // Repetition pays; random data costs at most a run command per 112 bytes.
    EXPECT_LT(Compress(Repetitive()).size(), Repetitive().size() * 6 / 10);
}

TEST(LzStream, MatchLengthStopsAtTheLimitOrTheFirstDifference)
{
    const tBytes a = Text("abcdef");
    const tBytes b = Text("abcxef");
    EXPECT_EQ(PixmetLzMatchLength(a.data(), b.data(), 0), 0u);
    EXPECT_EQ(PixmetLzMatchLength(a.data(), b.data(), 2), 2u);
    // The texts differ at index 3, so three bytes match although the limit allows six.
    EXPECT_EQ(PixmetLzMatchLength(a.data(), b.data(), 6), 3u);
    EXPECT_EQ(PixmetLzMatchLength(a.data(), a.data(), 6), 6u);
}

} // namespace
