/*
 * Checks how a font file is read through its stream, wrapped or plain, and how its type is
 * detected. Tests write small files with known bytes and compare what comes back through ReadAll,
 * ReadAt and the scaler's callback, whose positions count from the payload's start and not the
 * file's.
 */
#include "tests/ui/FontFolderTestSupport.h"
#include "ui/fonts/cKWFontFileStream.h"
#include "ui/fonts/cKWFontManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using FontFiles = cFontFolderTest;

// A payload of 200 bytes 0, 1, 2 ...
std::vector<Uint8> FontCounting()
{
    std::vector<Uint8> bytes(200);
    for (Uint32 i = 0; i < 200; ++i)
        bytes[i] = Uint8(i);
    return bytes;
}

TEST_F(FontFiles, TheWrapperUnscramblesOnlyItsCount)
{
    cKWFontFileStream stream(Write("a.qdf", FontWrapped(FontCounting(), 100, 0x5a)));
    // Four bytes of mark, four of count and one of key make nine, and the payload length leaves
    // them out.
    EXPECT_EQ(stream.GetHeaderLength(), 9u);
    EXPECT_EQ(stream.GetScrambledCount(), 100u);
    EXPECT_EQ(stream.PayloadLength(), 200u);
    std::vector<Uint8> all;
    ASSERT_TRUE(stream.ReadAll(all, 0xffffffffu));
    ASSERT_EQ(all.size(), 200u);
    for (Uint32 i = 0; i < 200; ++i)
        ASSERT_EQ(all[i], Uint8(i)) << i;

    // Bytes 90 to 109: only the first ten were scrambled.
    Uint8 part[20];
    ASSERT_TRUE(stream.ReadAt(part, 90, 20));
    for (Uint32 i = 0; i < 20; ++i)
        EXPECT_EQ(part[i], Uint8(90 + i)) << i;
    // The second argument is an upper limit. Above it was far more than the file held; here 5 cuts
    // the read short, and the result replaces the 200 bytes in all.
    EXPECT_TRUE(stream.ReadAll(all, 5));
    EXPECT_EQ(all, (std::vector<Uint8>{0, 1, 2, 3, 4}));
}

TEST_F(FontFiles, ShortAndPlainFilesAreReadUnchanged)
{
    // Nine bytes are too short to hold a header and a payload.
    const std::vector<Uint8> nine = {'Q', 'D', 'F', 'N', 0, 0, 0, 4, 0xff};
    cKWFontFileStream shortFile(Write("nine.qdf", nine));
    EXPECT_EQ(shortFile.GetHeaderLength(), 0u);
    std::vector<Uint8> all;
    ASSERT_TRUE(shortFile.ReadAll(all, 100));
    EXPECT_EQ(all, nine);

    const std::vector<Uint8> plain = {0, 1, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9};
    cKWFontFileStream plainFile(Write("plain.ttf", plain));
    EXPECT_EQ(plainFile.GetHeaderLength(), 0u);
    ASSERT_TRUE(plainFile.ReadAll(all, 100));
    EXPECT_EQ(all, plain);
}

TEST_F(FontFiles, FailedReadsAnswerAnErrorToTheScaler)
{
    cKWFontFileStream stream(Write("a.qdf", FontWrapped(FontCounting(), 100, 7)));
    Uint8 buffer[16];
    EXPECT_EQ(cKWFontFileStream::ReadCallback(&stream, buffer, 0, 16), 1);
    EXPECT_EQ(buffer[3], 3);
    // 195 + 16 is 211, past the payload's 200. The callback answers -1 instead of settling for the
    // five bytes that are left.
    EXPECT_EQ(cKWFontFileStream::ReadCallback(&stream, buffer, 195, 16), -1) << "past the end";
    EXPECT_EQ(cKWFontFileStream::ReadCallback(&stream, buffer, 0, -1), -1);

    cKWFontFileStream missing(cPXString((folder / "none.ttf").string()));
    EXPECT_FALSE(missing.IsOpen());
    std::vector<Uint8> all = {1};
    EXPECT_FALSE(missing.ReadAll(all, 10));
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(cKWFontFileStream::ReadCallback(&missing, buffer, 0, 4), -1);
}

TEST_F(FontFiles, DetectsTheTypeByExtensionThenContent)
{
    std::vector<Uint8> postScript(32, ' ');
    // The mark need not stand at the start: here it begins at byte 20.
    postScript[20] = '%', postScript[21] = '!', postScript[22] = 'P', postScript[23] = 'S';
    std::vector<Uint8> trueType(32, 0);
    trueType[1] = 1;
    std::vector<Uint8> collection(32, 0);
    std::copy_n("ttcf", 4, collection.begin());
    // The first four files are empty, so the name alone decides, in capitals or small letters.
    // i.font starts like g.font but is one byte short of 32, and stays unknown.
    struct
    {
        const char* name;
        std::vector<Uint8> bytes;
        Uint32 type;
    } cases[] = {
        {"a.TTF", {}, 1},
        {"b.ttc", {}, 4},
        {"c.Otf", {}, 4},
        {"d.PFB", {}, 2},
        {"e.ttf", postScript, 1}, // the extension decides
        {"f.font", postScript, 2},
        {"g.font", trueType, 1},
        {"h.qdf", collection, 4},
        {"i.font", std::vector<Uint8>(trueType.begin(), trueType.begin() + 31), 0},
        {"j.font", std::vector<Uint8>(32, 'x'), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cKWFontManager::DetectFontFileType(Write(c.name, c.bytes)), c.type) << c.name;
    EXPECT_EQ(cKWFontManager::DetectFontFileType(cPXString((folder / "none").string())), 0u);
}

} // namespace
