// The Intel JPEG row, with the library missing as on every Linux system and with a stand-in
// library of the test build in its place.

#include "gfx/2d/cKWBitmap.h"
#include "image/cKWImageIO.h"
#include "image/pixmet/PixmetCodecs.h"
#include "image/pixmet/PixmetIntelJPEG.h"
#include "platform/PXModule.h"
#include "tests/image/PixmetSupport.h"
#include "tests/image/intel/StandInIntelJPEG.h"
#include "tests/util/TestFolder.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

// Put back by the fixture's TearDown and set by the tests that need the row without its library.
// Those tests hold only where none of these three names can be loaded.
const std::vector<std::string> kIntelInstalledNames = {"ijl15.so", "ijl11.so", "ijl10.so"};

// The row with the stand-in library as the one it finds; the script the stand-in follows.
class IntelJPEGPresent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        mModule = PXModuleOpen(VH_TEST_INTEL_JPEG, error);
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks mModule for null.
        ASSERT_NE(mModule, nullptr) << error;
        using tScript = decltype(&StandInIntelScript);
        // The symbol is a function, not the script itself: it is cast to the type of
        // StandInIntelScript and called at once for the pointer. The script is then reset, since a
        // copy that stays loaded would carry one test's settings into the next.
        script = reinterpret_cast<tScript>(PXModuleSymbol(mModule, "StandInIntelScript"))();
        *script = sStandInIntelScript{};
        // The first name cannot be loaded, so the row must pass over a failed entry and go on to
        // the second.
        PixmetIntelJPEGUseLibraries({"no-such-ijl.so", VH_TEST_INTEL_JPEG});
    }
    void TearDown() override
    {
        // The row gets its usual names back before the handle is closed.
        PixmetIntelJPEGUseLibraries(kIntelInstalledNames);
        if (mModule)
            PXModuleClose(mModule);
    }

    // Points into the loaded library, so it is valid only between SetUp and TearDown.
    sStandInIntelScript* script = nullptr;

private:
    PXModuleHandle mModule = nullptr;
};

std::vector<Uint8> _IntelJpegBytes()
{
    // Only the first four bytes matter to the probe. The zeros after them are no picture; the
    // pixels the tests expect come from the script.
    std::vector<Uint8> bytes = {0xFF, 0xD8, 0xFF, 0xE0};
    bytes.resize(64, 0);
    return bytes;
}

} // namespace

TEST_F(IntelJPEGPresent, DescribesReadsAndProbesThroughTheLibrary)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kPixmetCodecIntelJPEG);
    PixmetCodecAbout* about = PixmetAbout();
    ASSERT_NE(about, nullptr);
    // The missing-library test expects 0xB000 from the same call, so a library that loads adds the
    // bits 0x317.
    EXPECT_EQ(about->flags, 0xB317u);
    EXPECT_STREQ(about->extensions[2], ".ijl");
    PixmetFree(about);
    // The fourth byte decides the score: 0xE0, 0xE1 and 0xED give 100, while 0xE2 gives 0.
    for (Uint32 marker : {0xE0u, 0xE1u, 0xEDu, 0xE2u})
    {
        std::vector<Uint8> bytes = _IntelJpegBytes();
        bytes[3] = static_cast<Uint8>(marker);
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        EXPECT_EQ(PixmetProbe(stream.get()), marker == 0xE2 ? 0 : 100) << marker;
    }
    // Longer than the room for it in the record: of 2000 characters 1023 arrive, and the
    // terminator follows them.
    std::string longComment(2000, 'c');
    script->channels = 4;
    script->quality = 62;
    script->jfif = 1;
    script->unit = 1;
    script->density = 300;
    script->comment = longComment.c_str();
    script->commentSize = static_cast<Sint32>(longComment.size());
    // r 200, g 100, b 50 at alpha 128 come out multiplied by alpha, alpha made opaque.
    const Uint8 pixel[4] = {200, 100, 50, 128};
    std::memcpy(script->pixel, pixel, 4);
    const sTestPicture four = TestReadPicture(kPixmetCodecIntelJPEG, _IntelJpegBytes());
    ASSERT_TRUE(four.ok);
    EXPECT_EQ(four.info.variant, 4);
    EXPECT_EQ(four.info.quality, 62);
    EXPECT_EQ(four.info.resolution, 300.0f);
    EXPECT_EQ(four.info.bitsPerPixel, 32);
    EXPECT_EQ(std::strlen(four.info.name + 512), 1023u);
    ASSERT_EQ(four.pixels.size(), 4u);
    // At alpha 128, 200 becomes 200 * 128 / 255 = 100 (0x64), 100 becomes 50 (0x32) and 50 becomes
    // 25 (0x19).
    EXPECT_EQ(four.pixels[0], 0xFF643219u);
    EXPECT_EQ(script->lastRead.dibColour, 5);
    EXPECT_EQ(script->lastRead.jpegColour, 6);
    // A grey file arrives as blue, green, red rows widened to four bytes a pixel.
    script->channels = 1;
    // Unit 1 and density 300 stay set in the script, so the resolution of 0 below comes from jfif
    // alone.
    script->jfif = 0;
    script->comment = nullptr;
    script->commentSize = 0;
    const Uint8 grey[4] = {90, 90, 90, 0};
    std::memcpy(script->pixel, grey, 4);
    const sTestPicture one = TestReadPicture(kPixmetCodecIntelJPEG, _IntelJpegBytes());
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.info.variant, 1);
    EXPECT_EQ(one.info.resolution, 0.0f);
    EXPECT_EQ(one.pixels, std::vector<Uint32>(4, 0xFF5A5A5A));
    EXPECT_EQ(script->lastRead.jpegColour, 4);
    // Two pixels of three bytes fill six bytes, and two more bring the row to a multiple of four.
    EXPECT_EQ(script->lastRead.dibPadBytes, 2);
    // Other channel counts, and a failing library call, read nothing.
    script->channels = 2;
    EXPECT_FALSE(TestReadPicture(kPixmetCodecIntelJPEG, _IntelJpegBytes()).ok);
    script->channels = 3;
    // With three channels the count is no longer the cause; a non-zero freeResult is enough to
    // fail the read.
    script->freeResult = 7;
    EXPECT_FALSE(TestReadPicture(kPixmetCodecIntelJPEG, _IntelJpegBytes()).ok);
}

TEST_F(IntelJPEGPresent, WritesPackedRowsThroughTheLibrary)
{
    PixmetImageInfo info = TestInfo(100, 100, 32, 0, 8, 8, 8);
    info.quality = 40;
    const std::vector<Uint32> pixels(100 * 100, 0xFF102030);
    EXPECT_EQ(TestWritePicture(kPixmetCodecIntelJPEG, info, pixels),
              (std::vector<Uint8>{'S', 'T', 'A', 'N', 'D', 'I', 'N', '!'}));
    // A reference, not a copy: the second write below changes what it shows. The checks on it
    // therefore come before that write.
    const PixmetIntelJPEGProperties& seen = script->lastWrite;
    EXPECT_EQ(seen.jpegSize, 34024);
    EXPECT_EQ(PixmetIntelJPEGOutputRoom(100, 100), 34024u);
    // Without packed the quality is 100.
    EXPECT_EQ(seen.jpegQuality, 100);
    // The record is 32-bit, but the library is handed three channels, so alpha does not reach it.
    EXPECT_EQ(seen.dibChannels, 3);
    EXPECT_EQ(seen.dibColour, 2);
    EXPECT_EQ(seen.jpegColour, 3);
    EXPECT_EQ(seen.jpegSubsampling, 2);
    EXPECT_EQ(seen.colourConversion, 1);
    info.packed = 1;
    TestWritePicture(kPixmetCodecIntelJPEG, info, pixels);
    EXPECT_EQ(script->lastWrite.jpegQuality, 40);
    // 8-bit pictures are refused; so is a write the library fails.
    PixmetImageInfo indexed = TestInfo(4, 4, 8, 0, 8, 8, 8);
    EXPECT_TRUE(TestWritePicture(kPixmetCodecIntelJPEG, indexed, std::vector<Uint32>(16, 0)).empty());
    // The same record and pixels were written a moment ago, so the empty result is due to
    // writeResult alone.
    script->writeResult = 3;
    EXPECT_TRUE(TestWritePicture(kPixmetCodecIntelJPEG, info, pixels).empty());
}

TEST(IntelJPEGMissing, TheRowRefusesAndWritesThroughTheJPEGRow)
{
    // Set here as well, so the outcome does not depend on which test ran before.
    PixmetIntelJPEGUseLibraries(kIntelInstalledNames);
    {
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        PixmetSelectCodec(kPixmetCodecIntelJPEG);
        PixmetCodecAbout* about = PixmetAbout();
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->flags, 0xB000u);
        PixmetFree(about);
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(_IntelJpegBytes()));
        // The same bytes score 100 when the library is present.
        EXPECT_EQ(PixmetProbe(stream.get()), 0);
        PixmetFile* file = nullptr;
        EXPECT_EQ(PixmetOpen(&file, stream.get(), nullptr, 0), 0);
        // The record of a file it could not open is the caller's to close.
        if (file)
            PixmetClose(file);
    }
    const PixmetImageInfo info = TestInfo(8, 8, 32, 0, 8, 8, 8);
    const std::vector<Uint32> pixels(64, 0xFF808080);
    // Equal byte for byte, so a write through the Intel row without its library is the JPEG row's
    // own output.
    EXPECT_EQ(TestWritePicture(kPixmetCodecIntelJPEG, info, pixels),
              TestWritePicture(kPixmetCodecJPEG, info, pixels));
}

class IntelJPEGNames : public cTestFolder
{
};

// ".jpg" keeps the JPEG row; ".ijpg" and ".ijl" name the Intel row, which cannot open without its
// library, so a JPEG named ".ijl" reads only when the codec is chosen by content.
TEST_F(IntelJPEGNames, TheIntelExtensionsChooseItsRow)
{
    PixmetIntelJPEGUseLibraries(kIntelInstalledNames);
    cKWRefPtr<cKWImageIO> io;
    io.Attach(static_cast<cKWImageIO*>(static_cast<cIKWImageIO*>(cKWImageIO::Create())));
    const cKWRefPtr<cIKWUnknown> made(cKWBitmap::Create());
    cKWRefPtr<cIKWBitmap> bitmap;
    made->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid());
    ASSERT_TRUE(bitmap->Create(8, 6, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    for (Uint32 y = 0; y < 6; ++y)
        for (Uint32 x = 0; x < 8; ++x)
            bitmap->SetPixel(x, y, 0xFF406080);
    ASSERT_TRUE(io->WriteToPath(cPXString(PathOf("shot.ijpg").c_str()), bitmap.get(), 90));
    std::ifstream written(PathOf("shot.ijpg"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4u);
    // Real JPEG data was written under the Intel extension, which is what lets the copy below be
    // read by content.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xD8\xFF\xE0"));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loop opens it.
    std::ofstream(PathOf("shot.ijl"), std::ios::binary) << bytes;
    // Both selectors get the same bytes under the same name: 50 goes by content and reads them, 52
    // fails.
    for (Uint32 selector : {52u, 50u})
    {
        // Opened anew on each pass, so the second read does not start where the first one stopped.
        cPXFile file{cPXString(PathOf("shot.ijl").c_str())};
        ASSERT_TRUE(file.Open(kPXFileAccessRead, kPXFileOpenExisting, 0));
        const cKWRefPtr<cIKWUnknown> into(cKWBitmap::Create());
        cKWRefPtr<cIKWBitmap> read;
        into->QueryInterface(kKWBitmapIID, read.AsPPVoid());
        EXPECT_EQ(io->ReadFromStream(&file, selector, read.get(), kKWPixelFormat_A8R8G8B8),
                  selector == 50)
            << selector;
    }
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    EXPECT_EQ(PixmetFindCodecByExtension(".jpg"), kPixmetCodecJPEG);
    EXPECT_EQ(PixmetFindCodecByExtension(".ijpg"), kPixmetCodecIntelJPEG);
    EXPECT_EQ(PixmetFindCodecByExtension(".ijl"), kPixmetCodecIntelJPEG);
}
