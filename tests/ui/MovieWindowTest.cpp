#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/MovieClips.h"
#include "tests/ui/WinMgrStandIn.h"
#include "tests/util/FakeClock.h"

#include "audio/cISndSound.h"
#include "framework/cKWCOM.h"
#include "framework/cKWFrameWork.h"
#include "gfx/platform/cKWCanvasMessage.h"
#include "ui/services/KWMovieColor.h"
#include "ui/services/cKWMovieWindow.h"
#include "ui/window/KWWin.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"
#include "programs/makedata/VYRMovieWriter.h"
#include "web/cIKWMovieFrameDecoder.h"
#include "web/movie/cKWMovieFrameDecoder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace MovieClips;

// Key frames set every byte of a macroblock to the frame's value; predicted frames add it to
// the reference. The reference's first byte of each frame is noted.
class cTestFrameDecoder final : public cIKWMovieFrameDecoder
{
public:
    void StartFrame(const Uint8* data, Uint32 size, Uint32 predicted, Uint32 quantizer) override
    {
        // An empty payload counts as value 0, so the data is not read when size is 0.
        value = size > 0 ? data[0] : 0;
        isPredicted = predicted != 0;
        quantizers.push_back(quantizer);
        firstBlock = true;
    }
    void DecodeMacroblock(const Uint8* reference, Uint8* current, Uint32 width) override
    {
        // Noted before the block is written. The reference must be readable for key frames too,
        // although their pixels do not depend on it.
        if (firstBlock)
            referenceSeen.push_back(reference[0]);
        firstBlock = false;
        // A macroblock is 16 rows of 16 pixels at two bytes each. The width is in pixels, so a row
        // starts width * 2 bytes after the one before.
        for (Uint32 row = 0; row < 16; ++row)
            for (Uint32 byte = 0; byte < 32; ++byte)
            {
                const std::size_t at = std::size_t(row) * width * 2 + byte;
                // Sums wrap at 256, as bytes do.
                current[at] = Uint8(isPredicted ? reference[at] + value : value);
            }
    }

    Uint8 value = 0;
    bool isPredicted = false;
    bool firstBlock = false;
    std::vector<Uint32> quantizers;
    std::vector<Uint8> referenceSeen;
};

// The graphics system with its driver host, noting where frames are drawn.
class cMovieGraphics final : public cGraphicSystemWithHost
{
public:
    bool DrawBitmap(cIKWBitmap* bitmap, const KWRect* source, const KWRect* destination) override
    {
        // Both rectangles are copied, so neither may be null. The bitmap is kept as a bare pointer
        // for comparison and takes no reference.
        drawn.push_back({bitmap, *source, *destination});
        return true;
    }
    struct Drawn
    {
        cIKWBitmap* bitmap;
        KWRect source, destination;
    };
    std::vector<Drawn> drawn;
};

class MovieWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The framework has to be in place before the graphics system is added to it and before
        // any window is made.
        KWSetFrameWork(&frameWork);
        graphics = new cMovieGraphics;
        // With 32 bit pixels the frame image can be compared directly with the output of
        // ConvertRow32.
        graphics->format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8);
        ASSERT_TRUE(frameWork.AddSystemService(graphics.get()));
        // A test that wants no sound clears this before it calls MakeMovie.
        com.sound = &sound;
        KWSetCOM(&com);
        KWMovieFrameDecoder() = &decoder;
        root = new KWWin(&winMgr, nullptr);
        winMgr.SetMainWindow(root.get());
        SetRoot(1024, 768);
        folder = std::filesystem::path(::testing::TempDir()) / "movie-window-test";
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The movie goes first, while the sound, decoder, graphics system and window manager it
        // may still use are in place. Tests that make several movies reset the pointer themselves,
        // so it can be null here.
        if (movie)
        {
            movie->Shutdown();
            movie.Reset();
        }
        winMgr.SetMainWindow(nullptr);
        root.Reset();
        // The decoder is a member of the fixture, so the global pointer must not be left aimed at
        // it. This also undoes a test's own choice of decoder.
        KWMovieFrameDecoder() = nullptr;
        KWSetCOM(nullptr);
        frameWork.RemoveSystemService(graphics.get());
        KWSetFrameWork(nullptr);
        // Removed last, once the movie that may hold clips open is gone.
        std::filesystem::remove_all(folder);
    }
    void SetRoot(Sint32 width, Sint32 height) { root->SetArea(0, 0, width, height); }

    cKWRefPtr<cIPXFile> Clip(const Bytes& bytes)
    {
        // The counter gives each clip its own file, so queuing a second clip does not overwrite
        // the one still playing.
        const std::filesystem::path path = folder / ("clip" + std::to_string(clips++) + ".mad");
        // The stream is a temporary: it closes at the end of this statement, and the bytes are in
        // the file before it is opened for reading.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        cKWRefPtr<cIPXFile> file(cPXFile::Create());
        file->SetPath(cPXString(path.string()));
        EXPECT_TRUE(file->Open(kPXFileAccessRead, kPXFileOpenExisting, kPXFileShareRead));
        return file;
    }
    void MakeMovie()
    {
        movie = new cKWMovieWindow(&winMgr, nullptr);
        // An ASSERT here ends only this helper; the calling test is marked as failed but carries
        // on. The same holds for Queue.
        ASSERT_TRUE(movie->Init());
    }
    void Queue(const Bytes& bytes, Uint32 flags = 0)
    {
        // The reference returned by Clip lasts only for this statement, so the movie has to hold
        // on to the file itself.
        ASSERT_TRUE(movie->QueueStream(Clip(bytes).get(), flags));
    }
    void Canvas(Uint32 code)
    {
        cKWRefPtr<cKWCanvasMessage> message(new cKWCanvasMessage);
        message->SetCode(code);
        // Hands the message straight to the window, so its effect can be checked on return.
        movie->DoMessage(message.get());
    }
    size_t Notifications(Uint32 id) const
    {
        size_t count = 0;
        // Counts messages posted to the notify window with this id; the same id sent to another
        // window does not count.
        for (const auto& [window, msg] : winMgr.posted)
            count += msg.type == id && window == notified.get();
        return count;
    }

    // Members are destroyed in reverse order. The window pointers come after winMgr, which their
    // windows are built with, and the services come before the movie that uses them.
    cFakeClock clock;
    cKWFrameWork frameWork;
    cKWRefPtr<cMovieGraphics> graphics;
    cMovieSoundStandIn sound;
    cMovieCOM com;
    cTestFrameDecoder decoder;
    cLocalWinMgr winMgr;
    cKWRefPtr<KWWin> root;
    cKWRefPtr<KWWin> notified{new KWWin(&winMgr, nullptr)};
    cKWRefPtr<cKWMovieWindow> movie;
    std::filesystem::path folder;
    int clips = 0;
};

TEST_F(MovieWindowTest, TheFirstFrameSizesAndCentresTheWindow)
{
    struct Case
    {
        Sint32 rootWidth, rootHeight;
        Uint32 flags;
        KWRect area;
    };
    // The frame is 768 by 384. At 1600 by 1200 it doubles to 1536 by 768, which leaves margins of
    // (1600 - 1536) / 2 = 32 and (1200 - 768) / 2 = 216. Without the scale flag the margins are
    // 416 and 408. The 1024 by 768 root keeps the frame at its own size, centred at 128 and 192,
    // even with the flag set.
    const Case cases[] = {
        {1024, 768, cKWMovieWindow::kClipScaleUp, {128, 192, 896, 576}},
        {1600, 1200, cKWMovieWindow::kClipScaleUp, {32, 216, 1568, 984}},
        // Twice the width would not fit: the window covers the root and the frame stretches.
        {1280, 1024, cKWMovieWindow::kClipScaleUp, {0, 0, 1280, 1024}},
        {1600, 1200, 0, {416, 408, 1184, 792}},
    };
    for (const Case& c : cases)
    {
        SetRoot(c.rootWidth, c.rootHeight);
        MakeMovie();
        // The second frame keeps the clip going after the first draw.
        Queue(JoinChunks({VideoChunk("MADk", 768, 384, 1), VideoChunk("MADm", 768, 384, 1)}),
              c.flags);
        movie->OnDraw();
        KWRect area;
        movie->GetArea(area);
        EXPECT_EQ(area.left, c.area.left) << c.rootWidth << " " << c.flags;
        EXPECT_EQ(area.top, c.area.top) << c.rootWidth << " " << c.flags;
        EXPECT_EQ(area.right, c.area.right) << c.rootWidth << " " << c.flags;
        EXPECT_EQ(area.bottom, c.area.bottom) << c.rootWidth << " " << c.flags;
        ASSERT_TRUE(movie->GetFrameImage());
        EXPECT_EQ(movie->GetFrameImage()->GetWidth(), 768u);
        ASSERT_FALSE(graphics->drawn.empty());
        KWRect screen;
        movie->GetScreenArea(screen);
        // Drawing uses screen coordinates, while the source stays the whole 768 pixel frame
        // however far the window stretches it.
        EXPECT_EQ(graphics->drawn.back().destination.right, screen.right);
        EXPECT_EQ(graphics->drawn.back().source.right, 768);
        movie->Shutdown();
        movie.Reset();
    }
}

TEST_F(MovieWindowTest, FramesAreDecodedWhenTheClockMakesThemDueAndConverted)
{
    MakeMovie();
    // The two extra frames keep the clip playing past the checks below.
    Queue(JoinChunks({VideoChunk("MADk", 32, 16, 10), VideoChunk("MADm", 32, 16, 2),
                      VideoChunk("MADm", 32, 16, 3), VideoChunk("MADk", 32, 16, 50)}));
    movie->OnDraw();
    EXPECT_EQ(movie->GetFramesPlayed(), 0);
    // Not yet 40 ms: no frame is due.
    clock.AdvanceMilliseconds(39);
    movie->OnDraw();
    EXPECT_EQ(movie->GetFramesPlayed(), 0);
    clock.AdvanceMilliseconds(1);
    movie->OnDraw();
    EXPECT_EQ(movie->GetFramesPlayed(), 1);
    // The pixels are the second frame's: 10 + 2 in every sample.
    cIKWBitmap* image = movie->GetFrameImage();
    ASSERT_TRUE(image->Lock(kKWBitmapLockRenderSource));
    // Chroma is predicted like luma, so all four bytes of the group are 12.
    const Uint8 group[4] = {12, 12, 12, 12};
    Uint32 expected[2];
    ConvertRow32(group, expected, 1);
    const Uint32* row = static_cast<const Uint32*>(image->GetBits());
    EXPECT_EQ(row[0], expected[0]);
    // Pixel 31 is the right one of its pair, hence the second expected value.
    EXPECT_EQ(row[31], expected[1]);
    image->Unlock(kKWBitmapLockRenderSource);
    // Two entries show that the early draw at 39 ms decoded nothing.
    EXPECT_EQ(decoder.quantizers, (std::vector<Uint32>{7, 7}));
    EXPECT_TRUE(movie->IsPlaying());
}

TEST_F(MovieWindowTest, ADroppableFrameNeverServesAsTheReference)
{
    MakeMovie();
    // Frame by frame the values are 10, then 15 for the droppable one, then 11, predicted from 10.
    // The second droppable frame is skipped, and the next predicted frame gives 12. The closing
    // key frame keeps the clip from ending before the checks.
    Queue(JoinChunks({VideoChunk("MADk", 16, 16, 10), VideoChunk("MADe", 16, 16, 5),
                      VideoChunk("MADm", 16, 16, 1), VideoChunk("MADe", 16, 16, 9),
                      VideoChunk("MADm", 16, 16, 1), VideoChunk("MADk", 16, 16, 1)}));
    movie->OnDraw();
    clock.AdvanceMilliseconds(40);
    movie->OnDraw();
    clock.AdvanceMilliseconds(40);
    movie->OnDraw();
    // The predicted frame after the droppable one predicts from the key frame.
    ASSERT_EQ(decoder.referenceSeen.size(), 3u);
    // It would be 15 if the droppable frame had replaced the reference.
    EXPECT_EQ(decoder.referenceSeen[2], 10);
    // Two frames due at once: the droppable one is skipped undecoded and still counts.
    clock.AdvanceMilliseconds(80);
    movie->OnDraw();
    EXPECT_EQ(movie->GetFramesPlayed(), 4);
    // One more entry, not two: only the predicted frame reached the decoder.
    ASSERT_EQ(decoder.referenceSeen.size(), 4u);
    // The last kept frame is the predicted one, 10 + 1.
    EXPECT_EQ(decoder.referenceSeen[3], 11);
}

TEST_F(MovieWindowTest, QueuedClipsPlayBackToBackAndTheTargetIsToldOnce)
{
    MakeMovie();
    movie->SetNotifyTarget(notified.get(), 0x5eed);
    Queue(JoinChunks({VideoChunk("MADk", 16, 16, 1), VideoChunk("MADm", 16, 16, 1)}));
    Queue(JoinChunks({VideoChunk("MADk", 16, 16, 1), VideoChunk("MADm", 16, 16, 1)}));
    // Far more draws than the four frames need, so a second notification would show up in the
    // count.
    for (int draw = 0; draw < 12; ++draw)
    {
        movie->OnDraw();
        clock.AdvanceMilliseconds(40);
        // Draws 0 to 2 cover the first clip and the start of the second; the end of the first clip
        // alone must not notify.
        if (draw < 3)
            EXPECT_EQ(Notifications(0x5eed), 0u) << draw;
    }
    EXPECT_EQ(Notifications(0x5eed), 1u);
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(movie->GetQueuedClipCount(), 0u);
    // The last frame stays on screen.
    EXPECT_TRUE(movie->GetFrameImage());
}

TEST_F(MovieWindowTest, OnlySkippableClipsStopOnRequest)
{
    MakeMovie();
    // With nothing playing there is nothing to stop, and the call says so.
    EXPECT_FALSE(movie->StopIfSkippable());
    const Bytes clip = JoinChunks({VideoChunk("MADk", 16, 16, 1), VideoChunk("MADm", 16, 16, 1),
                                   VideoChunk("MADm", 16, 16, 1)});
    Queue(clip, cKWMovieWindow::kClipNotSkippable);
    Queue(clip, 0);
    movie->OnDraw();
    EXPECT_FALSE(movie->StopIfSkippable());
    EXPECT_TRUE(movie->IsPlaying());
    // Its end starts the next clip on the next draw, which can be skipped.
    clock.AdvanceMilliseconds(200);
    movie->OnDraw();
    // The draw before ended the first clip; this one starts the second.
    movie->OnDraw();
    ASSERT_TRUE(movie->IsPlaying());
    EXPECT_TRUE(movie->StopIfSkippable());
    EXPECT_FALSE(movie->IsPlaying());
}

TEST_F(MovieWindowTest, AnInactiveCanvasPausesTheClipWhereItStands)
{
    MakeMovie();
    Queue(JoinChunks({VideoChunk("MADk", 16, 16, 1), VideoChunk("MADm", 16, 16, 1),
                      VideoChunk("MADm", 16, 16, 1), VideoChunk("MADm", 16, 16, 1)}));
    movie->OnDraw();
    clock.AdvanceMilliseconds(40);
    movie->OnDraw();
    ASSERT_EQ(movie->GetFramesPlayed(), 1);
    Canvas(kKWCanvasCodeDeactivated);
    EXPECT_TRUE(movie->IsPaused());
    // Neither the frame count nor the number of draws may change while paused.
    const size_t drawn = graphics->drawn.size();
    // If this time counted, both remaining frames would be due as soon as the canvas is active
    // again.
    clock.AdvanceMilliseconds(1000);
    movie->OnDraw();
    EXPECT_EQ(movie->GetFramesPlayed(), 1);
    EXPECT_EQ(graphics->drawn.size(), drawn);
    Canvas(kKWCanvasCodeActivated);
    EXPECT_FALSE(movie->IsPaused());
    movie->OnDraw();
    // Playback picks up where it stood, and the next frame still needs its own 40 ms.
    EXPECT_EQ(movie->GetFramesPlayed(), 1);
    clock.AdvanceMilliseconds(40);
    movie->OnDraw();
    EXPECT_EQ(movie->GetFramesPlayed(), 2);
}

TEST_F(MovieWindowTest, SoundIsBufferedBeforeThePlayerStarts)
{
    MakeMovie();
    ASSERT_TRUE(movie->IsSoundAvailable());
    // The player is tied to the movie's own stream as soon as the window is made, before any clip
    // is queued.
    EXPECT_EQ(sound.source, &movie->GetSoundStream());
    EXPECT_EQ(sound.sourceMode, kSndStreamAlways);
    // 4777 blocks of 28 samples stay below the start level; one block more passes it.
    Queue(JoinChunks({SoundHeader({0x82, 1, 1, 0x84, 2, 0x56, 0x22}), MonoSoundData(4777),
                      VideoChunk("MADk", 16, 16, 1), MonoSoundData(1),
                      VideoChunk("MADm", 16, 16, 1), VideoChunk("MADm", 16, 16, 1)}));
    movie->OnDraw();
    EXPECT_TRUE(sound.plays.empty());
    EXPECT_EQ(movie->GetSoundStream().GetFormat()->samplesPerSecond, 22050u);
    // One channel of 16 bit samples.
    EXPECT_EQ(movie->GetSoundStream().GetFormat()->blockAlign, 2u);
    clock.AdvanceMilliseconds(40);
    movie->OnDraw();
    ASSERT_EQ(sound.plays.size(), 1u);
    // The arguments in order, with the bool stored as 0.
    EXPECT_EQ(sound.plays[0], (std::vector<Uint32>{1024, 0, 1}));
    // Pausing the canvas pauses the sound; activation resumes it.
    Canvas(kKWCanvasCodeDeactivated);
    EXPECT_TRUE(sound.paused);
    Canvas(kKWCanvasCodeActivated);
    EXPECT_TRUE(sound.playing);
    EXPECT_TRUE(movie->StopIfSkippable());
    EXPECT_FALSE(sound.playing);
}

TEST_F(MovieWindowTest, StereoSoundInterleavesBothChannels)
{
    MakeMovie();
    Queue(JoinChunks({SoundHeader({0x82, 1, 2}), StereoSoundData(10), VideoChunk("MADk", 16, 16, 1),
                      VideoChunk("MADm", 16, 16, 1)}));
    movie->OnDraw();
    EXPECT_TRUE(movie->IsPlaying());
    // Ten blocks of 28 samples for each of two channels.
    EXPECT_EQ(movie->GetSoundStream().GetAvailableSamples(), 560u);
    EXPECT_EQ(movie->GetSoundStream().GetFormat()->blockAlign, 4u);
}

TEST_F(MovieWindowTest, TheSoundHeaderAcceptsOnlyItsOwnCompression)
{
    struct Case
    {
        Bytes fields;
        bool plays;
    };
    // 0xFC stands alone, with no length or value, so the next field follows at once. In field 0xA0
    // the value 10 is accepted and 9 stops the clip.
    const Case cases[] = {
        {{0x82, 1, 1}, true},
        {{0xFC, 0x82, 1, 1, 0xA0, 1, 10}, true},
        {{0xA0, 1, 9}, false},
        // A field whose length runs past the chunk ends the fields.
        {{0x84, 40, 1}, true},
    };
    for (const Case& c : cases)
    {
        MakeMovie();
        Queue(JoinChunks(
            {SoundHeader(c.fields), VideoChunk("MADk", 16, 16, 1), VideoChunk("MADm", 16, 16, 1)}));
        movie->OnDraw();
        // Cast to int so that the byte prints as a number and not as a character.
        EXPECT_EQ(movie->IsPlaying(), c.plays) << int(c.fields[0]);
        movie->Shutdown();
        movie.Reset();
    }
}

TEST_F(MovieWindowTest, WithoutASoundPlayerTheVideoPlaysAlone)
{
    // Must come before MakeMovie, which is when the window asks the factory for its sound.
    com.sound = nullptr;
    MakeMovie();
    EXPECT_FALSE(movie->IsSoundAvailable());
    // The compression value 9 stops a clip when there is a player; without one the sound chunks do
    // not hold up the video.
    Queue(JoinChunks({SoundHeader({0xA0, 1, 9}), MonoSoundData(3), VideoChunk("MADk", 16, 16, 1),
                      VideoChunk("MADm", 16, 16, 1)}));
    movie->OnDraw();
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_EQ(movie->GetFramesPlayed(), 0);
}

TEST_F(MovieWindowTest, DamagedClipsStopAtTheBadChunk)
{
    // Overwrites the size field, bytes 4 to 7 with the lowest first, and leaves the chunk's real
    // length as it was. The chunk is taken by value, so the caller's copy stays intact.
    const auto withSize = [](Bytes chunk, Uint32 size)
    {
        chunk[4] = Uint8(size);
        chunk[5] = Uint8(size >> 8);
        chunk[6] = Uint8(size >> 16);
        chunk[7] = Uint8(size >> 24);
        return chunk;
    };
    Bytes unknown;
    MovieTagBytes(unknown, "XXXX");
    MoviePut32(unknown, 8);
    Bytes stereo;
    MovieTagBytes(stereo, "SCDl");
    MoviePut32(stereo, 12 + 8 + 8);
    MoviePut32(stereo, 0);
    MoviePut32(stereo, 0);
    // The right channel's offset. Read as a signed number it is -16, which would place the channel
    // ahead of the left one.
    MoviePut32(stereo, 0xfffffff0);
    MoviePut32(stereo, 0);
    MoviePut32(stereo, 0);
    // Sound data whose chunk size claims far more than the clip holds.
    Bytes oversized = MonoSoundData(2);
    // The size becomes 0xff000076, which is negative if it is read as a signed number. The real
    // chunk is 50 bytes long.
    oversized[4] = 0x76;
    oversized[7] = 0xff;
    struct Case
    {
        const char* name;
        Bytes clip;
    };
    // Good chunks follow the bad one in each clip, so a player that merely skipped the damage
    // would find more to show. For the largest frame, 60000 * 60000 pixels at two bytes each is
    // 7.2 billion bytes, more than 32 bits can hold.
    const Case cases[] = {
        {"a chunk size below its header",
         JoinChunks({withSize(unknown, 3), VideoChunk("MADk", 16, 16, 1)})},
        {"a video chunk shorter than its header",
         JoinChunks({withSize(VideoChunk("MADk", 16, 16, 1), 20), VideoChunk("MADk", 16, 16, 1)})},
        {"a frame of width 0",
         JoinChunks({VideoChunk("MADk", 0, 16, 1), VideoChunk("MADk", 16, 16, 1)})},
        {"a frame too large for any screen",
         JoinChunks({VideoChunk("MADk", 60000, 60000, 1), VideoChunk("MADk", 16, 16, 1)})},
        {"a later frame larger than the first",
         JoinChunks({VideoChunk("MADk", 16, 16, 1), VideoChunk("MADm", 64, 64, 1),
                     VideoChunk("MADk", 16, 16, 1)})},
        {"a payload beyond the stream",
         JoinChunks(
             {withSize(VideoChunk("MADk", 16, 16, 1), 1000000), VideoChunk("MADk", 16, 16, 1)})},
        {"sound data larger than the clip",
         JoinChunks({SoundHeader({0x82, 1, 1}), oversized, VideoChunk("MADk", 16, 16, 1),
                     VideoChunk("MADk", 16, 16, 1)})},
        {"sound channels whose offsets run backwards",
         JoinChunks({SoundHeader({0x82, 1, 2}), stereo, VideoChunk("MADk", 16, 16, 1),
                     VideoChunk("MADk", 16, 16, 1)})},
    };
    for (const Case& c : cases)
    {
        MakeMovie();
        Queue(c.clip);
        // Two draws, because some clips begin with a good frame and reach the bad chunk only when
        // the second one is wanted.
        movie->OnDraw();
        clock.AdvanceMilliseconds(40);
        movie->OnDraw();
        EXPECT_FALSE(movie->IsPlaying()) << c.name;
        // The bad chunk may come before or after the first good frame, so the count has an upper
        // limit and no exact value.
        EXPECT_LE(movie->GetFramesPlayed(), 1) << c.name;
        movie->Shutdown();
        movie.Reset();
    }
}

TEST_F(MovieWindowTest, FrameSizesBetweenMacroblocksStayInsideTheBuffers)
{
    MakeMovie();
    // Whole macroblocks need 32 by 32 pixels for this 24 by 20 frame, so the decoder writes beyond
    // the visible edge.
    Queue(JoinChunks({VideoChunk("MADk", 24, 20, 30), VideoChunk("MADm", 24, 20, 1),
                      VideoChunk("MADm", 24, 20, 1)}));
    movie->OnDraw();
    cIKWBitmap* image = movie->GetFrameImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 24u);
    EXPECT_EQ(image->GetHeight(), 20u);
    const Uint8 group[4] = {30, 30, 30, 30};
    Uint32 expected[2];
    ConvertRow32(group, expected, 1);
    ASSERT_TRUE(image->Lock(kKWBitmapLockRenderSource));
    const Uint8* bits = static_cast<const Uint8*>(image->GetBits());
    // The bottom right pixel, row 19 and column 23, lies in the last, partly visible macroblock.
    // The pitch is in bytes, so the row is found through a byte pointer.
    const Uint32* last = reinterpret_cast<const Uint32*>(bits + 19 * image->GetPitch());
    EXPECT_EQ(last[23], expected[1]);
    image->Unlock(kKWBitmapLockRenderSource);
}

TEST_F(MovieWindowTest, AClipOfSoundAloneEndsWithoutAFrame)
{
    MakeMovie();
    movie->SetNotifyTarget(notified.get(), 0x77);
    // No video chunk at all, so there is no frame time to wait for and the clock stays still.
    Queue(JoinChunks({SoundHeader({0x82, 1, 1}), MonoSoundData(2)}));
    for (int draw = 0; draw < 4; ++draw)
        movie->OnDraw();
    EXPECT_FALSE(movie->IsPlaying());
    // The end is still reported, and just once over the four draws.
    EXPECT_EQ(Notifications(0x77), 1u);
}

TEST_F(MovieWindowTest, TheCanvasListenerIsTheWindowsSecondFace)
{
    MakeMovie();
    cKWRefPtr<cIKWMessageTarget> target;
    // The message target may sit at another address than the window, so it is reached by a query
    // and not by a cast.
    ASSERT_TRUE(movie->QueryInterface(kKWMessageTargetIID, target.AsPPVoid()));
    Queue(JoinChunks({VideoChunk("MADk", 16, 16, 1), VideoChunk("MADm", 16, 16, 1)}));
    movie->OnDraw();
    cKWRefPtr<cKWCanvasMessage> message(new cKWCanvasMessage);
    message->SetCode(kKWCanvasCodeDeactivated);
    EXPECT_TRUE(target->DoMessage(message.get()));
    EXPECT_TRUE(movie->IsPaused());
    cKWRefPtr<cIKWWin> window;
    EXPECT_TRUE(target->QueryInterface(kKWWinIID, window.AsPPVoid()));
    // Querying back from the target leads to the same window object.
    EXPECT_EQ(window.get(), static_cast<cIKWWin*>(movie.get()));
}

} // namespace

namespace
{

// The frame image's rows as the window converts the decoder's frame.
void ExpectFrameImage(cIKWBitmap* image, const VYRMovie::sFrame& frame, int index)
{
    // Call this after the window has drawn: ConvertRow32 works from shared colour tables, which
    // this test does not build itself.
    ASSERT_TRUE(image->Lock(kKWBitmapLockRenderSource));
    const Uint8* bits = static_cast<const Uint8*>(image->GetBits());
    std::vector<Uint32> expected(frame.width);
    for (Uint32 row = 0; row < frame.height; ++row)
    {
        // Takes the row from the frame the writer kept; the count is in pixel pairs, hence half
        // the width.
        ConvertRow32(frame.Frame() + row * frame.RowBytes(), expected.data(),
                     Sint32(frame.width / 2));
        const Uint32* got = reinterpret_cast<const Uint32*>(bits + row * image->GetPitch());
        for (Uint32 x = 0; x < frame.width; ++x)
            ASSERT_EQ(got[x], expected[x]) << "frame " << index << " at " << x << "," << row;
    }
    image->Unlock(kKWBitmapLockRenderSource);
}

} // namespace

TEST_F(MovieWindowTest, TheFrameDecoderPlaysTheWritersClip)
{
    // Replaces the simple decoder from SetUp with the real one; TearDown clears the pointer again.
    KWMovieFrameDecoder() = KWGetMovieFrameDecoder();
    // Frames moved by a whole macroblock read 16 rows past the frame's edge.
    std::vector<VYRMovie::sFrame> frames;
    MakeMovie();
    // The writer also fills frames with the pictures it expects, one per frame, and they serve as
    // the reference below.
    Queue(VYRMovie::BlocksClip(64, 48, 4, -16, 16, 40, 2, &frames));
    movie->OnDraw();
    ASSERT_TRUE(movie->GetFrameImage());
    // Each pass checks the picture on screen before moving on, so frame 0 is compared before the
    // clock has advanced. The last pass ends with one more draw after the clip is over.
    for (int k = 0; k < 4; ++k)
    {
        // The last frame ends the clip and stays on screen.
        if (k < 3)
            EXPECT_EQ(movie->GetFramesPlayed(), k);
        ExpectFrameImage(movie->GetFrameImage(), frames[std::size_t(k)], k);
        clock.AdvanceMilliseconds(40);
        movie->OnDraw();
    }
}
