/*
 * Exercises the JPEG 2000 row, which codes by running converter programs found on PATH and passing
 * the picture through temporary files named after a base name. The fixture points PATH at the test
 * converters or at an empty folder and makes the row search again before it is used. A write needs
 * a base name, converters and an installed opener; it leaves its result in the caller's stream and
 * no temporary behind. The selected codec, the opener and the search are state shared by the whole
 * process, so tests select the row under the library lock and TearDown undoes the rest.
 */
#include "image/pixmet/Pixmet.h"
#include "image/pixmet/PixmetCodecs.h"
#include "tests/image/PixmetSupport.h"
#include "util/cPXFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr int kJPEG2000 = 8;

// The opener tests install: the game itself opens no stream by name.
void* OpenFileByName(const char* name)
{
    // The opener is given no mode, so this one open has to serve files that are read and files
    // that are written. On success the reference from Create passes to the caller as a plain
    // pointer; on failure it is released here.
    cPXFile* file = cPXFile::Create();
    file->SetPath(name);
    if (!file->Open(kPXFileAccessRead | kPXFileAccessWrite, kPXFileOpenAlways, 0))
    {
        file->Release();
        return nullptr;
    }
    return file;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class JPEG2000Codec : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of each other's folder.
        // Whatever an earlier process with the same id left is cleared first.
        folder = fs::temp_directory_path() / ("vh_jp2_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "empty");
        // Copied into a string at once, because the pointer from getenv may not outlive the setenv
        // in UseConverters.
        const char* path = std::getenv("PATH");
        pathBefore = path ? path : "";
    }
    void TearDown() override
    {
        PixmetSetOpenByName(nullptr);
        // PATH goes back before the new search; in the other order the row would search the test's
        // PATH once more.
        setenv("PATH", pathBefore.c_str(), 1);
        {
            cPXCriticalSectionLock lock(PixmetLibraryLock());
            PixmetJPEG2000SearchAgain();
        }
        fs::remove_all(folder);
    }
    // Converters on PATH or none, searched afresh; the About flags.
    Uint32 UseConverters(bool present)
    {
        // The temporary path lives to the end of this statement, and setenv makes its own copy of
        // the text.
        setenv("PATH", present ? VH_TEST_CONVERTERS : (folder / "empty").c_str(), 1);
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        // Changing PATH is not enough by itself: the row has to be told to search again.
        PixmetJPEG2000SearchAgain();
        PixmetSelectCodec(kJPEG2000);
        PixmetCodecAbout* about = PixmetAbout();
        const Uint32 flags = about ? about->flags : 0;
        if (about)
            PixmetFree(about);
        return flags;
    }
    // Write through the row with a base name; the bytes the caller's stream got.
    std::vector<Uint8> Write(const std::string& base, const PixmetImageInfo& info,
                             const std::vector<Uint32>& pixels, int* result)
    {
        cPXCriticalSectionLock lock(PixmetLibraryLock());
        cKWRefPtr<cTestMemoryStream> stream(
            new cTestMemoryStream({}, kPXFileAccessRead | kPXFileAccessWrite));
        PixmetSelectCodec(kJPEG2000);
        PixmetFile* file = nullptr;
        *result = -1;
        // The result stays -1 when the open is refused, which tells that case from a write that
        // ran and returned 0.
        if (!PixmetOpenWrite(&file, stream.get(), base.c_str(), 0))
            return {};
        *result = PixmetWrite(file, &info, pixels.data(), info.width * 4);
        // Closed whether or not the write succeeded, and before the stream's bytes are taken.
        PixmetCloseWrite(file);
        return stream->mBytes;
    }
    bool AnyTemporary(const std::string& base) const
    {
        // The extensions are added to the whole base name, so "shot" gives "shot.bmp", "shot.jp2"
        // and so on.
        for (const char* extension : {".bmp", ".jp2", ".lst", ".err"})
            if (fs::exists(base + extension))
                return true;
        return false;
    }

    fs::path folder;
    std::string pathBefore;
};

TEST(JPEG2000Probe, KnowsTheCodeStreamOnly)
{
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kJPEG2000);
    // The raw code stream scores 100. The boxed file form scores 0, as do three bytes of a code
    // stream, too few to judge.
    for (const auto& [bytes, score] : std::vector<std::pair<std::vector<Uint8>, int>>{
             {{0xFF, 0x4F, 0xFF, 0x51}, 100},
             {{0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' '}, 0},
             {{0xFF, 0x4F, 0xFF}, 0}})
    {
        cKWRefPtr<cTestMemoryStream> stream(new cTestMemoryStream(bytes));
        EXPECT_EQ(PixmetProbe(stream.get()), score) << bytes.size();
    }
}

TEST_F(JPEG2000Codec, WithoutConvertersOrOpenerNothingIsCoded)
{
    // Without converters the flags lack the bits 0x317 that the second call, with them, shows.
    EXPECT_EQ(UseConverters(false), 0xF000u);
    const std::string base = (folder / "shot").string();
    // Planted before the write, so the check below shows that even a failed write clears files of
    // these names.
    for (const char* extension : {".bmp", ".jp2", ".lst", ".err"})
        std::ofstream(base + extension) << "left over";
    // The game's own case: converters found, but no stream opens by name.
    EXPECT_EQ(UseConverters(true), 0xF317u);
    int result = 0;
    EXPECT_TRUE(Write(base, TestInfo(2, 1, 32, 0, 8, 8, 8), {1, 2}, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(AnyTemporary(base));
    // No base name is refused at once, as the game's reader and writer pass none.
    EXPECT_TRUE(Write("", TestInfo(2, 1, 32, 0, 8, 8, 8), {1, 2}, &result).empty());
    // Still -1, so the empty name was turned away by the open and no write was tried.
    EXPECT_EQ(result, -1);
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kJPEG2000);
    PixmetFile* file = nullptr;
    EXPECT_EQ(PixmetOpenWrite(&file, nullptr, nullptr, 0), 0);
    EXPECT_EQ(PixmetOpen(&file, nullptr, nullptr, 1), 0);
    EXPECT_EQ(PixmetOpen(&file, nullptr, base.c_str(), 1), 0);
    // None of the three refused opens left a record, so there is nothing to close.
    EXPECT_EQ(file, nullptr);
}

TEST_F(JPEG2000Codec, ConvertersCodeThroughTemporaryBitmaps)
{
    ASSERT_EQ(UseConverters(true), 0xF317u);
    PixmetSetOpenByName(OpenFileByName);
    const std::string base = (folder / "shot").string();
    const std::vector<Uint32> pixels = {0xFF102030, 0x80405060, 0x00708090,
                                        0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};
    PixmetImageInfo info = TestInfo(3, 2, 32, 8, 8, 8, 8);
    // The ratio handed to the encoder is 101 - quality: 100 gives 1, 1 gives 100 and 75 gives 26.
    for (const auto& [quality, ratio] : std::vector<std::pair<Sint32, std::string>>{
             {100, "1"}, {1, "100"}, {75, "26"}})
    {
        SCOPED_TRACE(quality);
        info.quality = quality;
        int result = 0;
        const std::vector<Uint8> coded = Write(base, info, pixels, &result);
        EXPECT_EQ(result, 1);
        // The test encoder's output carries the ratio as text after four bytes, ended by a
        // newline. The size is checked first because the slice below would otherwise run past the
        // end.
        ASSERT_GT(coded.size(), 4 + ratio.size() + 1);
        EXPECT_EQ(std::string(coded.begin() + 4, coded.begin() + 4 + static_cast<long>(ratio.size()) + 1),
                  ratio + "\n");
        EXPECT_FALSE(AnyTemporary(base));
        // Each pass overwrites this file, so the decoder below gets the one written at quality 75.
        std::ofstream(folder / "picture.jp2", std::ios::binary)
            .write(reinterpret_cast<const char*>(coded.data()), static_cast<long>(coded.size()));
    }
    // The last file back through the decoder.
    const std::string name = (folder / "picture.jp2").string();
    const long length = static_cast<long>(fs::file_size(name));
    cPXCriticalSectionLock lock(PixmetLibraryLock());
    PixmetSelectCodec(kJPEG2000);
    PixmetFile* file = nullptr;
    ASSERT_EQ(PixmetOpen(&file, nullptr, name.c_str(), 1), 1);
    // The decoder's output and error text lie beside the picture while the file is open, so they
    // must be read before PixmetClose.
    EXPECT_EQ(ReadBytes(name + ".lst"), "decoder ran\n");
    EXPECT_EQ(ReadBytes(name + ".err"), "converter note\n");
    PixmetImageInfo* read = PixmetInfo(file, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->tag, 0x2E4A5032u);
    EXPECT_EQ(read->width, 3);
    EXPECT_EQ(read->height, 2);
    EXPECT_EQ(read->packed, 1);
    // Quality is estimated from size: 3 * 3 * 2 = 18 bytes of raw pixels divided by the file
    // length, in whole numbers. Any file longer than 18 bytes gives 101 - 0 = 101.
    EXPECT_EQ(read->quality, 101 - 3 * 3 * 2 / length);
    std::vector<Uint32> back(6);
    EXPECT_TRUE(PixmetRead(file, read, back.data(), 12));
    EXPECT_EQ(read->packed, 1);
    // Alpha is masked off: the pixels went in with alphas from 0x00 to 0xFF, and only the colours
    // are expected back.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(back[i] & 0xFFFFFF, pixels[i] & 0xFFFFFF) << i;
    PixmetFree(read);
    EXPECT_TRUE(PixmetClose(file));
    EXPECT_FALSE(fs::exists(name + ".bmp"));
    EXPECT_FALSE(fs::exists(name + ".lst"));
    // The close removes the temporaries but must leave the caller's own picture.
    EXPECT_TRUE(fs::exists(name));

    // Only 32-bit records are written, and nothing runs for the others.
    int result = -1;
    EXPECT_TRUE(Write(base, TestInfo(3, 2, 8, 0, 8, 8, 8), {1, 2, 3, 4, 5, 6}, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(AnyTemporary(base));
}

TEST_F(JPEG2000Codec, NamesAreNeverRunAsCommands)
{
    ASSERT_EQ(UseConverters(true), 0xF317u);
    PixmetSetOpenByName(OpenFileByName);
    // A shell would make the marker in the working folder.
    const fs::path marker = fs::current_path() / "vh_jp2_ran";
    // Quotes, both forms of command substitution and a semicolon: under a shell, each way of
    // breaking out of the name would run touch.
    const std::string base =
        (folder / "a \"b\" $(touch vh_jp2_ran) `touch vh_jp2_ran`; touch vh_jp2_ran").string();
    int result = 0;
    const std::vector<Uint8> coded =
        Write(base, TestInfo(1, 1, 32, 0, 8, 8, 8), {0xFF123456}, &result);
    // The write must also succeed, which shows that the name was used literally as a file name and
    // not merely rejected.
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(coded.empty());
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(AnyTemporary(base));
}

} // namespace
