/*
 * Checks the pictures a city leaves for the region view: their size and place in the view, the
 * ring and triangle helpers for cells, averaging, opaque bounds and cropping. The image tests
 * build small surfaces from literal pixels and compare the rows that come back. The focus test
 * runs GenerateCityImages against a scripted game whose clock moves only when the code sleeps, so
 * ten seconds of waiting pass at once. The last test feeds focus messages to the watcher directly.
 */
#include "framework/KWFrameWorkIDs.h"
#include "framework/KWLog.h"
#include "framework/cKWMessage.h"
#include "region/VYRCityRegionImages.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "tests/region/RegionTestImages.h"
#include "tests/simulation/KeptLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
const VYRImageMaker& kCityPictureMaker = RegionTestImageMaker();

// A game whose foreground state follows a script, one answer per look, the last one repeated.
class cScriptedCapture final : public cIVYRCityImageCapture
{
public:
    // The script needs at least one answer, because IsAppForeground repeats the last one once the
    // script runs out.
    explicit cScriptedCapture(std::vector<bool> script) : foreground(std::move(script)) {}

    bool CaptureAndStorePictures(cIKWDBSegment*) override
    {
        // Counts attempts, failed ones included, so the test can tell a retry from a single try.
        ++captures;
        return captureWorks;
    }
    bool StoreDefaultPictures(cIKWDBSegment*) override
    {
        ++defaults;
        return true;
    }
    bool IsAppForeground() override
    {
        // With {true, false}, look 0 gives true and each later look gives false, which is how a
        // case says that focus never returns.
        const bool answer = foreground[std::min(look, foreground.size() - 1)];
        ++look;
        return answer;
    }
    Uint64 GetMilliseconds() override { return now; }
    // Sleeping only moves the clock on, so `now` ends as the total time waited.
    void SleepMilliseconds(Uint32 milliseconds) override { now += milliseconds; }

    std::vector<bool> foreground;
    size_t look = 0;
    Uint64 now = 0;
    bool captureWorks = true;
    int captures = 0;
    int defaults = 0;
};
} // namespace

TEST(CityRegionImages, PictureSizesFollowTheCitySize)
{
    // Each rectangle is centred on x = 400, as in 335 + 465 = 800, and starts at the top of the
    // view. A size that is neither 64 nor 128, such as 100, takes the largest index.
    const struct
    {
        Sint32 cells;
        Uint32 index;
        sVYRIntRect capture; // in an 800 x 600 view
    } cases[] = {
        {64, 0, {335, 0, 465, 332}},
        {128, 1, {271, 0, 529, 364}},
        {256, 2, {143, 0, 657, 428}},
        {100, 2, {143, 0, 657, 428}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VYRCityImageSizeIndex(c.cells), c.index) << c.cells;
        sVYRIntRect rect;
        VYRGetCaptureRect(800, 600, c.index, rect);
        EXPECT_EQ(rect.right - rect.left, c.capture.right - c.capture.left) << c.cells;
        EXPECT_EQ(rect.left, c.capture.left) << c.cells;
        EXPECT_EQ(rect.bottom, c.capture.bottom) << c.cells;
        EXPECT_EQ(rect.top, 0);
    }
}

TEST(CityRegionImages, EdgeRingsAndCellTriangles)
{
    // In a 64 x 64 city the outermost cells are white, the ring just inside them has the second
    // colour, and from two cells in there is none, given as 0.
    const struct
    {
        Sint32 x, z;
        Uint32 colour;
    } cells[] = {{0, 5, 0xFFFFFFFF}, {63, 63, 0xFFFFFFFF}, {1, 1, 0xFF00FFFF},
                 {62, 10, 0xFF00FFFF}, {2, 2, 0}, {30, 30, 0}};
    for (const auto& c : cells)
        EXPECT_EQ(VYRCityEdgeRingColour(VYRCityEdgeRing(c.x, c.z, 64, 64)), c.colour)
            << c.x << "," << c.z;
    // The flag picks the diagonal that splits the quad: these triangles share the edge 1-2, the
    // ones below share 0-3.
    EXPECT_EQ(std::vector<Uint16>(VYRCellQuadIndices(true), VYRCellQuadIndices(true) + 6),
              (std::vector<Uint16>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(std::vector<Uint16>(VYRCellQuadIndices(false), VYRCellQuadIndices(false) + 6),
              (std::vector<Uint16>{0, 2, 3, 0, 3, 1}));
}

TEST(CityRegionImages, AverageRoundsEachColourByteApart)
{
    const auto a = MakeRegionTestImage({{0xFF000001u, 0x00FFFFFFu}});
    const auto b = MakeRegionTestImage({{0x00000002u, 0x00FFFFFFu}});
    const auto c = MakeRegionTestImage({{0x00000002u, 0x00FFFFFEu}});
    const auto d = MakeRegionTestImage({{0x00000002u, 0x00FFFF00u}});
    cIKWPixelSurface* const samples[4] = {a.get(), b.get(), c.get(), d.get()};
    const auto average = VYRAverageImages4(samples, kCityPictureMaker);
    ASSERT_TRUE(average);
    // (1 + 2 + 2 + 2 + 2) / 4 = 2; no byte carries into the next; the top byte is 0.
    EXPECT_EQ(RegionTestImageRows(*average), (std::vector<std::vector<Uint32>>{{0x00000002u, 0x00FFFFBFu}}));
    // One missing sample fails the whole average; it is not taken over the remaining three.
    cIKWPixelSurface* const missing[4] = {a.get(), b.get(), nullptr, d.get()};
    EXPECT_FALSE(VYRAverageImages4(missing, kCityPictureMaker));
}

TEST(CityRegionImages, OpaqueBoundsAndCrop)
{
    // An empty sky row, then a pixel that counts (3 | 4) and one that does not (1 | 2).
    const auto image = MakeRegionTestImage({{0x00000000u, 0x00000000u, 0x00000000u},
                                    {0x00000003u, 0x00000400u, 0x00000102u},
                                    {0x00000000u, 0x00000000u, 0x00000004u}});
    // Right and bottom are exclusive: the pixels that count stand at (1, 1) and (2, 2), so both
    // come out as 3.
    sVYRIntRect bounds;
    ASSERT_TRUE(VYRFindOpaqueBounds(*image, bounds));
    EXPECT_EQ(bounds.left, 1);
    EXPECT_EQ(bounds.top, 1);
    EXPECT_EQ(bounds.right, 3);
    EXPECT_EQ(bounds.bottom, 3);
    // The crop keeps the full width and drops only the sky row. Pixels that count now have 0xFF as
    // their top byte, while 0x00000003 and 0x00000102 keep their values.
    const auto cropped = VYRCropImage(image, {0, bounds.top, 3, 3}, kCityPictureMaker);
    ASSERT_TRUE(cropped);
    EXPECT_EQ(RegionTestImageRows(*cropped),
              (std::vector<std::vector<Uint32>>{{0x00000003u, 0xFF000400u, 0x00000102u},
                                                {0x00000000u, 0x00000000u, 0xFF000004u}}));
    EXPECT_EQ(VYRCropImage(image, {0, 0, 3, 3}, kCityPictureMaker), image) << "whole: itself";
    EXPECT_FALSE(VYRCropImage(image, {0, 2, 3, 4}, kCityPictureMaker)) << "beyond the image";
    // A picture in which no pixel counts is still a success, but with bounds of zero width and its
    // pixels unchanged.
    const auto black = MakeRegionTestImage({{0x00000003u, 0u}});
    ASSERT_TRUE(VYRFindOpaqueBounds(*black, bounds));
    EXPECT_EQ(bounds.right - bounds.left, 0);
    EXPECT_EQ(RegionTestImageRows(*black), (std::vector<std::vector<Uint32>>{{0x00000003u, 0u}}));
}

TEST(CityRegionImages, FocusLossAllowsThreeAttempts)
{
    struct Case
    {
        const char* name;
        std::vector<bool> foreground; // each attempt looks at entry and exit, then while waiting
        bool captureWorks;
        int captures;
        int defaults;
        Uint64 waited;
    };
    // Only a change from foreground at entry to background at exit counts as a loss, so a capture
    // begun in the background stands. In the 2 s case, looks 0 and 1 are the first attempt, the
    // four false looks after them are the wait, and the last two answers serve the second attempt.
    // A failed capture goes straight to the defaults without another try.
    const Case cases[] = {
        {"focus kept", {true}, true, 1, 0, 0},
        {"capture failed", {true}, false, 1, 1, 0},
        {"capture failed with the window gone", {true, false}, false, 1, 1, 0},
        {"lost and regained once", {true, false, true, true}, true, 2, 0, 0},
        {"lost in every attempt",
         {true, false, true, true, false, true, true, false, true},
         true,
         3,
         1,
         0},
        {"never regained", {true, false}, true, 1, 1, 10000},
        {"regained after 2 s",
         {true, false, false, false, false, false, true, true},
         true,
         2,
         0,
         2000},
        {"in the background throughout", {false, false}, true, 1, 0, 0},
        {"brought to the front during the capture", {false, true}, true, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        cScriptedCapture capture(c.foreground);
        capture.captureWorks = c.captureWorks;
        cKeptLog log;
        // The log is local to this pass, so it is detached again before it goes out of scope.
        KWSetLogService(&log);
        const bool stored = GenerateCityImages(nullptr, capture);
        KWClearLogService(&log);
        EXPECT_EQ(capture.captures, c.captures) << c.name;
        EXPECT_EQ(capture.defaults, c.defaults) << c.name;
        EXPECT_EQ(capture.now, c.waited) << c.name;
        // The result follows the capture, not the kind of pictures kept: losing focus three times
        // stores the defaults and still returns true.
        EXPECT_EQ(stored, c.captureWorks) << c.name;
        // Only a capture that failed is logged: a focus loss is the player's doing.
        ASSERT_EQ(log.texts.size(), c.captureWorks ? 0u : 1u) << c.name;
        if (!c.captureWorks)
            EXPECT_NE(log.texts[0].find("default pictures"), std::string::npos) << log.texts[0];
    }
}

TEST(CityRegionImages, WatcherFollowsFocusMessages)
{
    cKWRefPtr<cVYRAppFocusWatcher> watcher(new cVYRAppFocusWatcher());
    EXPECT_TRUE(watcher->HasFocus());
    EXPECT_FALSE(watcher->FocusLost());
    cKWRefPtr<cKWMessage> message = KWCreateMessage(kMessageTypeAppGainLoseFocus);
    // The second argument carries the focus state: 0 for lost, 1 for gained.
    message->SetData(1, 0);
    EXPECT_TRUE(watcher->DoMessage(message.get()));
    EXPECT_FALSE(watcher->HasFocus());
    message->SetData(1, 1);
    watcher->DoMessage(message.get());
    EXPECT_TRUE(watcher->HasFocus());
    EXPECT_TRUE(watcher->FocusLost()) << "a loss is remembered";
    void* out = nullptr;
    EXPECT_TRUE(watcher->QueryInterface(kVYRAppFocusWatcherIID, &out));
    // Gives back the reference that the successful QueryInterface took; the smart pointer still
    // holds its own.
    watcher->Release();
    EXPECT_FALSE(watcher->QueryInterface(0x1234, &out));
}
