/*
 * Checks the codec table and the stream callbacks of the picture library, apart from the pixel
 * formats. Selecting a row changes one library-wide setting that the later calls go by, so the
 * table tests take the library lock first and keep it to their end. They then ask the selected row
 * to describe itself, look rows up by extension, and drive the Null row through each operation.
 * The callback test needs no selected codec and works on a memory stream directly.
 */
#include "image/pixmet/Pixmet.h"
#include "tests/image/PixmetSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// What a row is expected to say about itself; row is the number given to PixmetSelectCodec.
struct sAboutCase
{
    int row;
    Uint32 tag;
    Uint32 flags;
    Uint32 fileType;
    const char* firstExtension;
    const char* shortName;
    const char* longName;
    // Most rows leave this at 100, and the rows that differ name their value last.
    Sint32 quality = 100;
};

TEST(PixmetTable, RowsDescribeThemselves)
{
    const sAboutCase cases[] = {
        {0, 0x4E554C4C, 0x1000, 0, "", "Null", "Not Pixmet"},
        {5, 0x2E424D50, 0x93D7, 0x42494E41, ".bmp", "BMP", "Windows BMP"},
        {6, 0x2E544741, 0x93D7, 0x54504943, ".tga", "TGA", "Targa"},
        {4, 0x00504E47, 0xA3D7, 0x00504E47, ".png", "PNG", "Portable Network Graphics"},
        {2, 0x4A504547, 0xB3D7, 0x4A504547, ".jpg", "JPG", "JPeg", 80},
        {7, 0x2E474946, 0x0201B4D7, 0x47494666, ".gif", "GIF", "Compuserve GIF"},
        // This platform never has the Intel library: its row says so.
        {3, 0x494A5047, 0xB000, 0x2E6A7067, ".jpg", "ijl", "Intel JPeg", 80},
        {1, 0x53485049, 0x0400B7FF, 0x2E667368, ".fsh", "FSH", "PC Shape File", 75},
        // Rows without a codec describe the Null codec.
        {49, 0x4E554C4C, 0x1000, 0, "", "Null", "Not Pixmet"},
    };
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    // The valid rows are 0 to 49, so row 49 in the cases is the last one.
    EXPECT_EQ(PixmetCodecCount(), 50);
    for (const sAboutCase& c : cases)
    {
        SCOPED_TRACE(c.row);
        PixmetSelectCodec(c.row);
        PixmetCodecAbout* about = PixmetAbout();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->tag, c.tag);
        EXPECT_EQ(about->size, 256u);
        EXPECT_EQ(about->version, 345u);
        EXPECT_EQ(about->flags, c.flags);
        EXPECT_EQ(about->quality, c.quality);
        EXPECT_EQ(about->fileType, c.fileType);
        EXPECT_STREQ(about->extensions[0], c.firstExtension);
        EXPECT_STREQ(about->shortName, c.shortName);
        EXPECT_STREQ(about->longName, c.longName);
        // Each description belongs to the caller, and a new one is asked for after every
        // selection.
        PixmetFree(about);
    }
    PixmetSelectCodec(5);
    PixmetCodecAbout* bmp = PixmetAbout();
    EXPECT_EQ(bmp->secondType, 0x2E424D50u);
    EXPECT_STREQ(bmp->versionText, "1.27");
    PixmetFree(bmp);
    PixmetSelectCodec(6);
    PixmetCodecAbout* tga = PixmetAbout();
    EXPECT_STREQ(tga->extensions[3], ".vst");
    EXPECT_STREQ(tga->secondName, "Targa");
    PixmetFree(tga);
    for (int outside : {-1, 50, 1000})
    {
        // Row 6 is selected first so that the fall to row 0 is a visible change. A number outside
        // the table gives back the row count, 50, and leaves the Null row selected.
        PixmetSelectCodec(6);
        EXPECT_EQ(PixmetSelectCodec(outside), 50);
        EXPECT_EQ(PixmetCurrentCodec(), 0) << outside;
    }
}

// Case does not matter, one leading '.', '-' or '+' is skipped, and a '?' ends the extension. A
// leading space is not skipped, and neither a shorter nor a longer word matches. Rows 2 and 3 both
// list .jpg, and the lookup settles on row 2.
TEST(PixmetTable, ExtensionsFindTheirCodec)
{
    const struct
    {
        const char* text;
        int codec;
        int index;
    } cases[] = {
        {"bmp", 5, 0},  {".bmp", 5, 0},  {"-bmp", 5, 0}, {".BMP", 5, 0},  {"bmp?x", 5, 0},
        {"+tga", 6, 0}, {".vst", 6, 3},  {".Vda", 6, 1}, {"", 0, -1},     {" bmp", 0, -1},
        {".", 0, -1},   {".xyz", 0, -1}, {"bm", 0, -1},  {"bmpx", 0, -1},
        {".jpg", 2, 0}, {"JPEG", 2, 1},  {".jfif", 2, 2}, {"png", 4, 0},  {".FSH", 1, 0},
        {".ijpg", 3, 1}, {"ijl", 3, 2},
    };
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts from row 6, so a failed lookup has to move the selection to row 0 and not leave
        // it alone.
        PixmetSelectCodec(6);
        int index = -1;
        EXPECT_EQ(PixmetFindCodecByExtension(c.text, &index), c.codec);
        EXPECT_EQ(PixmetCurrentCodec(), c.codec);
        EXPECT_EQ(index, c.index);
    }
}

TEST(PixmetTable, TheNullRowDoesNothing)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream({'B', 'M', 0, 0}));
    PixmetSelectCodec(0);
    PixmetFile* file = nullptr;
    EXPECT_EQ(PixmetProbe(stream.get()), 0);
    EXPECT_EQ(PixmetOpen(&file, stream.get(), nullptr, 1), 0);
    EXPECT_EQ(PixmetOpenWrite(&file, stream.get(), nullptr, 0), 0);
    EXPECT_EQ(file, nullptr);
    // A zeroed file record lets the calls be made without an open file, since the Null row never
    // hands one out.
    PixmetFile dummy{};
    PixmetImageInfo info{};
    Uint32 pixel = 0;
    EXPECT_EQ(PixmetInfo(&dummy, 0), nullptr);
    EXPECT_EQ(PixmetRead(&dummy, &info, &pixel, 4), 0);
    EXPECT_EQ(PixmetWrite(&dummy, &info, &pixel, 4), 0);
    EXPECT_EQ(PixmetClose(&dummy), 0);
    EXPECT_EQ(PixmetCloseWrite(&dummy), 0);
    // The probe and both opens above were given this stream and must not have read from it.
    EXPECT_EQ(stream->mReads, 0);
}

TEST(PixmetCallbacks, StreamsAreTheGamesFiles)
{
    cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream({1, 2, 3, 4, 5}));
    Uint8 buffer[8] = {};
    // A negative length gives 0 before the stream is touched, as the read counter shows.
    EXPECT_EQ(PixmetStreamRead(stream.get(), buffer, -1), 0);
    EXPECT_EQ(stream->mReads, 0);
    // Eight bytes are asked for and five are there: the result is the number read, not an error.
    EXPECT_EQ(PixmetStreamRead(stream.get(), buffer, 8), 5);
    EXPECT_EQ(PixmetStreamTell(stream.get()), 5);
    // From position 5 the seek lands on 2, so the offset is not added to the current position.
    EXPECT_EQ(PixmetStreamSeek(stream.get(), 2, 2), 1);
    EXPECT_EQ(PixmetStreamTell(stream.get()), 2);
    // The store clamps a seek past its end, so the seek is not where it was asked to be.
    EXPECT_EQ(PixmetStreamSeek(stream.get(), 9, 0), 0);
    EXPECT_EQ(PixmetStreamLength(stream.get()), 5);
    EXPECT_EQ(PixmetStreamWrite(stream.get(), buffer, -3), 0);
    EXPECT_EQ(PixmetStreamOpenByName("picture.bmp"), nullptr);
    // Closing through the callback closes the stream object itself, though the test still holds
    // its reference.
    EXPECT_EQ(PixmetStreamClose(stream.get()), 1);
    EXPECT_FALSE(stream->IsOpen());
}

} // namespace
