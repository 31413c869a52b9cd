/*
 * Checks the binary stream bases and the text stream, using small in-memory streams.
 * cBufferWriteStream and cBufferReadStream supply the raw byte access, and their base classes
 * build numbers, texts and objects on it. Written bytes are compared with literal tables and
 * handed to a reader, which needs the same swap setting as the writer. Once a typed read or write
 * runs out of bytes or room, the stream stays failed; a null destination or text is refused
 * without that effect.
 */
#include "framework/KWByteOrder.h"
#include "framework/cIKWSerializableObject.h"
#include "framework/cKWReadStreamBase.h"
#include "framework/cKWTextWriteStream.h"
#include "framework/cKWWriteStreamBase.h"
#include "util/cKWRefCount.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using cBytes = std::vector<Uint8>;

// Gathers what is written, or refuses once its room is used up.
class cBufferWriteStream : public cKWWriteStreamBase
{
public:
    // Takes a block whole or not at all: with room 3 and 2 bytes held, another 2 are refused and
    // the first 2 stay as they were. The default room is the largest size_t, in effect no limit.
    bool WriteBytes(const void* data, Uint32 size) override
    {
        if (bytes.size() + size > room)
            return false;
        const auto* first = static_cast<const Uint8*>(data);
        bytes.insert(bytes.end(), first, first + size);
        return true;
    }
    cBytes bytes;
    std::size_t room = std::numeric_limits<std::size_t>::max();
};

// Reads from a fixed buffer, checking every count against what remains.
class cBufferReadStream : public cKWReadStreamBase
{
public:
    explicit cBufferReadStream(cBytes data) : mData(std::move(data)) {}
    bool ReadBytes(void* data, Uint32 size) override
    {
        // mPosition never passes the end, so the subtraction cannot wrap below zero. A refused
        // read copies nothing and leaves the position where it was.
        if (size > mData.size() - mPosition)
            return false;
        std::memcpy(data, mData.data() + mPosition, size);
        mPosition += size;
        return true;
    }
    bool Skip(Uint32 bytes) override
    {
        // Tests mbFailed itself because callers reach Skip directly: after a failed read it has to
        // refuse even if enough bytes remain.
        if (mbFailed || bytes > mData.size() - mPosition)
            return false;
        mPosition += bytes;
        return true;
    }
    std::size_t Remaining() const { return mData.size() - mPosition; }

private:
    cBytes mData;
    std::size_t mPosition = 0;
};

// Writes and reads two numbers of its own.
class cPoint : public cKWRefCount, public cIKWSerializableObject
{
public:
    // This and the next two overrides give both bases one shared count, the one kept by
    // cKWRefCount.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        return cKWRefCount::QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return cKWRefCount::AddRef(); }
    Uint32 Release() override { return cKWRefCount::Release(); }
    bool Write(cIKWWriteStream& stream) override
    {
        return stream.WriteSint32(x) && stream.WriteSint32(y);
    }
    bool Read(cIKWReadStream& stream) override
    {
        // The && stops at the first failure, so x may already be new when y cannot be read.
        return stream.ReadSint32(&x) && stream.ReadSint32(&y);
    }
    Uint32 GetClassID() const override { return 0x7e575001; }
    Sint32 x = 0;
    Sint32 y = 0;
};

// Runs write on a fresh stream and returns a copy of its bytes, as the stream dies on return. It
// also demands that nothing in write marked the stream as failed.
cBytes _Written(bool swap, const std::function<void(cIKWWriteStream&)>& write)
{
    cKWRefPtr<cBufferWriteStream> stream(new cBufferWriteStream());
    stream->SetSwapBytes(swap);
    write(*stream);
    EXPECT_FALSE(stream->IsFailed());
    return stream->bytes;
}

} // namespace

TEST(Stream, IntegersFollowTheSwapFlagAndFloatsNever)
{
    struct cCase
    {
        const char* name;
        std::function<void(cIKWWriteStream&)> write;
        std::function<bool(cIKWReadStream&)> readsBack;
        cBytes plain;
        cBytes swapped;
    };
    // Unswapped integers put the highest byte first, swapped ones the lowest: 0x1234 is 12 34 or
    // 34 12.
    const cCase cases[] = {
        {"Sint8",
         [](cIKWWriteStream& s) { s.WriteSint8(-2); },
         [](cIKWReadStream& s)
         {
             // As in the other rows, v starts at a value other than the one expected, so a read
             // that reports success without storing anything fails the row.
             Sint8 v = 0;
             return s.ReadSint8(&v) && v == -2;
         },
         {0xfe},
         {0xfe}},
        {"Uint8",
         [](cIKWWriteStream& s) { s.WriteUint8(0x81); },
         [](cIKWReadStream& s)
         {
             Uint8 v = 0;
             return s.ReadUint8(&v) && v == 0x81;
         },
         {0x81},
         {0x81}},
        {"Sint16",
         [](cIKWWriteStream& s) { s.WriteSint16(-2); },
         [](cIKWReadStream& s)
         {
             Sint16 v = 0;
             return s.ReadSint16(&v) && v == -2;
         },
         {0xff, 0xfe},
         {0xfe, 0xff}},
        {"Uint16",
         [](cIKWWriteStream& s) { s.WriteUint16(0x1234); },
         [](cIKWReadStream& s)
         {
             Uint16 v = 0;
             return s.ReadUint16(&v) && v == 0x1234;
         },
         {0x12, 0x34},
         {0x34, 0x12}},
        {"Sint32",
         [](cIKWWriteStream& s) { s.WriteSint32(-5); },
         [](cIKWReadStream& s)
         {
             // -5 is 0xfffffffb in two's complement, so the fb byte shows which end came first.
             Sint32 v = 0;
             return s.ReadSint32(&v) && v == -5;
         },
         {0xff, 0xff, 0xff, 0xfb},
         {0xfb, 0xff, 0xff, 0xff}},
        {"Uint32",
         [](cIKWWriteStream& s) { s.WriteUint32(0x00000042); },
         [](cIKWReadStream& s)
         {
             Uint32 v = 0;
             return s.ReadUint32(&v) && v == 0x42;
         },
         {0, 0, 0, 0x42},
         {0x42, 0, 0, 0}},
        {"Sint64", [](cIKWWriteStream& s) { s.WriteSint64(-1); },
         [](cIKWReadStream& s)
         {
             // Minus one is 0xff in each of its eight bytes, so this row checks width and sign and
             // leaves byte order to the Uint64 row.
             Sint64 v = 0;
             return s.ReadSint64(&v) && v == -1;
         },
         cBytes(8, 0xff), cBytes(8, 0xff)},
        {"Uint64",
         [](cIKWWriteStream& s) { s.WriteUint64(0x0102030405060708); },
         [](cIKWReadStream& s)
         {
             Uint64 v = 0;
             return s.ReadUint64(&v) && v == 0x0102030405060708;
         },
         {1, 2, 3, 4, 5, 6, 7, 8},
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"Float32",
         [](cIKWWriteStream& s) { s.WriteFloat32(1.0f); },
         [](cIKWReadStream& s)
         {
             // 1.0f is 0x3f800000 and goes out lowest byte first under both settings, so the two
             // columns match. That is the opposite of an unswapped integer.
             Float32 v = 0;
             return s.ReadFloat32(&v) && v == 1.0f;
         },
         {0, 0, 0x80, 0x3f},
         {0, 0, 0x80, 0x3f}},
        {"Float64",
         [](cIKWWriteStream& s) { s.WriteFloat64(-2.0); },
         [](cIKWReadStream& s)
         {
             Float64 v = 0;
             return s.ReadFloat64(&v) && v == -2.0;
         },
         {0, 0, 0, 0, 0, 0, 0, 0xc0},
         {0, 0, 0, 0, 0, 0, 0, 0xc0}},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool swap : {false, true})
        {
            const cBytes bytes = _Written(swap, c.write);
            EXPECT_EQ(bytes, swap ? c.swapped : c.plain) << "swap " << swap;
            cKWRefPtr<cBufferReadStream> reader(new cBufferReadStream(bytes));
            // The bytes carry no mark of their order, so the reader has to be given the writer's
            // setting.
            reader->SetSwapBytes(swap);
            EXPECT_TRUE(c.readsBack(*reader));
            // Nothing left over means that the read took exactly as many bytes as the write
            // produced.
            EXPECT_EQ(reader->Remaining(), 0u);
            EXPECT_TRUE(reader->IsOK());
        }
    }
}

TEST(Stream, TextsCarryASevenBitLengthAndReadBackWhole)
{
    struct cCase
    {
        Uint32 length;
        cBytes prefix;
    };
    // The length goes out in groups of seven bits, lowest first, with the high bit set while more
    // follow. 200 is 0x48 with that bit, c8, then 1. 70000 gives 0x70, 0x22 and 4, hence f0 a2 04.
    // 127 is the last length to fit in one byte.
    const cCase cases[] = {{0, {0x00}},         {5, {0x05}},         {127, {0x7f}},
                           {128, {0x80, 0x01}}, {200, {0xc8, 0x01}}, {70000, {0xf0, 0xa2, 0x04}}};
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'a');
        // Cycling letters make a lost, repeated or misplaced piece visible, which a run of one
        // letter would hide.
        for (Uint32 i = 0; i < c.length; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        const cBytes chars =
            _Written(false, [&](cIKWWriteStream& s) { s.WriteChars(text.c_str()); });
        const cBytes object =
            _Written(false, [&](cIKWWriteStream& s) { s.WriteString(cPXString(text)); });
        EXPECT_EQ(chars, object);
        ASSERT_EQ(chars.size(), c.prefix.size() + c.length);
        EXPECT_EQ(cBytes(chars.begin(), chars.begin() + c.prefix.size()), c.prefix);

        cKWRefPtr<cBufferReadStream> reader(new cBufferReadStream(chars));
        // Starts filled, so even the empty text of the first case has to replace what was there.
        cPXString back("left over");
        EXPECT_TRUE(reader->ReadString(back));
        EXPECT_EQ(back.str(), text);
    }
    // A null text is refused without a byte written and without failing the stream, which _Written
    // checks.
    EXPECT_EQ(_Written(false, [](cIKWWriteStream& s) { EXPECT_FALSE(s.WriteChars(nullptr)); }),
              cBytes{});
}

TEST(Stream, ReadCStringCutsToTheBufferAndAlwaysTerminates)
{
    const cBytes bytes = _Written(false,
                                  [](cIKWWriteStream& s)
                                  {
                                      // Written through two different calls and read back through
                                      // one, so both must use the same form.
                                      s.WriteCString("hello");
                                      s.WriteChars("hi");
                                  });
    cKWRefPtr<cBufferReadStream> reader(new cBufferReadStream(bytes));
    // Filled without a terminator, so the one found later was put there by the read. Four bytes
    // hold "hel" and the terminator; the "lo" that does not fit must still be consumed, or the
    // next read would not start at "hi".
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(reader->ReadCString(small, sizeof small));
    EXPECT_STREQ(small, "hel");
    char large[16];
    EXPECT_TRUE(reader->ReadCString(large, sizeof large));
    EXPECT_STREQ(large, "hi");
    EXPECT_FALSE(reader->ReadCString(large, sizeof large));
    EXPECT_STREQ(large, "") << "a failed read leaves an empty text";
}

TEST(Stream, ClaimedLengthsAreNeverTrusted)
{
    struct cCase
    {
        const char* name;
        cBytes bytes;
    };
    // Five prefix bytes carry 35 bits, so the fifth may add only four of them: 0x0f completes
    // 0xffffffff, while 0x1f would set bit 32.
    const cCase cases[] = {
        // 0xffffffff bytes announced, ten present: nothing near that size is made.
        {"huge length", {0xff, 0xff, 0xff, 0xff, 0x0f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"length beyond 32 bits", {0xff, 0xff, 0xff, 0xff, 0x1f}},
        {"prefix that never ends", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
        {"prefix cut off", {0x80}},
        {"text cut off", {0x04, 'a', 'b'}},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cBufferReadStream> reader(new cBufferReadStream(c.bytes));
        cPXString text;
        EXPECT_FALSE(reader->ReadString(text));
        EXPECT_TRUE(reader->IsFailed());
        EXPECT_LE(text.size(), 255u);
    }

    // A long text that fails part-way keeps what arrived, in pieces of at most 255 bytes.
    cBytes partial = {0xe8, 0x07};
    // The prefix e8 07 announces 0x68 + 7 * 128 = 1000 bytes, and 600 follow. Two pieces of 255
    // arrive; the third is refused whole with 90 left, which gives the 510 below.
    partial.insert(partial.end(), 600, 'z');
    cKWRefPtr<cBufferReadStream> reader(new cBufferReadStream(partial));
    cPXString text;
    EXPECT_FALSE(reader->ReadString(text));
    EXPECT_EQ(text.size(), 510u);
}

TEST(Stream, AFailureSticksAndLeavesTheDestinationsAlone)
{
    cKWRefPtr<cBufferReadStream> reader(new cBufferReadStream({1, 2, 3, 4, 5}));
    Uint32 word = 0x7e57;
    Uint16 half = 0x7e57;
    EXPECT_FALSE(reader->ReadUint8(nullptr));
    EXPECT_FALSE(reader->IsFailed()) << "a missing destination reads nothing";
    // Gets bytes 1 and 2, which shows that the refused null read used up nothing.
    EXPECT_TRUE(reader->ReadUint16(&half));
    EXPECT_EQ(half, 0x0102);
    EXPECT_FALSE(reader->ReadUint32(&word)) << "three bytes remain";
    EXPECT_EQ(word, 0x7e57u);
    EXPECT_TRUE(reader->IsError());
    EXPECT_FALSE(reader->IsOK());
    EXPECT_FALSE(reader->ReadUint16(&half)) << "the two bytes there are not read any more";
    EXPECT_EQ(half, 0x0102);
    EXPECT_FALSE(reader->Skip(1));

    cKWRefPtr<cBufferWriteStream> writer(new cBufferWriteStream());
    // The first number fills 2 of the 3 bytes; the second would need 4 and is refused whole. The
    // single byte tried next would fit, so only the earlier failure can be what refuses it.
    writer->room = 3;
    EXPECT_TRUE(writer->WriteUint16(1));
    EXPECT_FALSE(writer->WriteUint16(2));
    EXPECT_TRUE(writer->IsFailed());
    EXPECT_FALSE(writer->WriteUint8(3)) << "the room left is not used any more";
    EXPECT_EQ(writer->bytes, (cBytes{0, 1}));
}

TEST(Stream, ObjectsWriteAndReadThemselvesThroughTheStream)
{
    cKWRefPtr<cPoint> point(new cPoint());
    point->x = 3;
    point->y = -4;
    cKWRefPtr<cBufferWriteStream> writer(new cBufferWriteStream());
    EXPECT_TRUE(writer->WriteObject(point));
    EXPECT_FALSE(writer->WriteObject(nullptr));
    // ReadObject fills an object that the caller has already made, so the copy exists before the
    // read.
    cKWRefPtr<cPoint> copy(new cPoint());
    cKWRefPtr<cBufferReadStream> reader(new cBufferReadStream(writer->bytes));
    EXPECT_TRUE(reader->ReadObject(copy));
    EXPECT_EQ(copy->x, 3);
    EXPECT_EQ(copy->y, -4);
    EXPECT_FALSE(reader->ReadObject(copy)) << "nothing left";
    EXPECT_FALSE(reader->ReadObject(nullptr));

    // The cast names the base that supplies the cIKWUnknown pointer, and GetContextObject has to
    // give back that same address. The stream holds a counted reference: the count goes to 2 and
    // drops back to 1 when the context is cleared.
    cIKWUnknown* context = static_cast<cKWRefCount*>(point.get());
    reader->SetContextObject(context);
    EXPECT_EQ(reader->GetContextObject(), context);
    EXPECT_EQ(point->GetRefCount(), 2u);
    reader->SetContextObject(nullptr);
    EXPECT_EQ(point->GetRefCount(), 1u);
}

TEST(Stream, TheBaseWriteStreamDropsEverythingAndNeverFails)
{
    cKWRefPtr<cKWWriteStreamBase> stream(new cKWWriteStreamBase());
    void* out = nullptr;
    ASSERT_TRUE(stream->QueryInterface(kKWWriteStreamIID, &out));
    EXPECT_EQ(out, static_cast<cIKWWriteStream*>(stream.get()));
    // The lookup added a reference; giving it back leaves the one held by stream.
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_FALSE(stream->QueryInterface(kKWReadStreamIID, &out));
    EXPECT_TRUE(stream->WriteUint64(1));
    EXPECT_TRUE(stream->WriteChars("text"));
    // A null block with a length is accepted because the base drops the data without reading it.
    EXPECT_TRUE(stream->WriteBytes(nullptr, 100));
    EXPECT_TRUE(stream->Flush());
    EXPECT_FALSE(stream->IsFailed());
}

TEST(Stream, TheTextStreamRendersValuesAsText)
{
    cKWRefPtr<cKWTextWriteStream> stream(new cKWTextWriteStream());
    // Unlike in the binary streams, texts come out here with no length prefix, and the 8-bit
    // number below appears as digits, not as a character.
    stream->WriteChars("n=");
    stream->WriteSint8(-8);
    stream->WriteChars(" ");
    stream->WriteUint16(65535);
    stream->WriteChars(" ");
    // The lowest 32-bit value, built by subtraction because the literal 2147483648 does not fit a
    // 32-bit int before it is negated.
    stream->WriteSint32(-2147483647 - 1);
    stream->WriteChars(" ");
    stream->WriteUint32(4294967295u);
    stream->WriteChars(" ");
    stream->WriteSint64(-9000000000);
    stream->WriteChars(" ");
    stream->WriteUint64(18446744073709551615u);
    stream->WriteChars(" ");
    // Has to come out in its short form, not as 0.100000001, the nearest float's value to nine
    // digits.
    stream->WriteFloat32(0.1f);
    stream->WriteChars(" ");
    stream->WriteFloat64(1e20);
    stream->WriteString(cPXString(" end"));
    stream->WriteBytes("\n", 1);
    EXPECT_EQ(stream->GetText().str(),
              "n=-8 65535 -2147483648 4294967295 -9000000000 18446744073709551615 0.1 1e+20 "
              "end\n");
    stream->ClearText();
    EXPECT_TRUE(stream->GetText().IsEmpty());
}

TEST(Stream, ReversesTheEightBytesOfAWord)
{
    EXPECT_EQ(KWReverseBytes64(0x0102030405060708), 0x0807060504030201u);
    EXPECT_EQ(KWReverseBytes64(0xff), 0xff00000000000000u);
    // Checked at compile time, so KWReverseBytes64 must stay usable in constant expressions.
    // Reversing twice gives the word back.
    static_assert(KWReverseBytes64(KWReverseBytes64(0x123456789abcdef0)) == 0x123456789abcdef0);
}
