/*
 * Drives a slider through its value interface and its mouse and key calls, then checks the thumb
 * rectangle, the fraction, the notes a recording target receives and the drawn pixels. The
 * position is held as a fraction of the track, and a value is worked out from it and the current
 * range when asked for. The fixture builds slider and target on the draw world's manager, and
 * tests that need a horizontal track set direction and area first.
 */
#include "tests/ui/ValueControlSupport.h"

#include "ui/controls/KWWinSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// The part pointer leads into the slider and holds no reference here, so it may be used only while
// the slider member keeps the control.
class SliderControl : public cControlDrawWorld
{
protected:
    void SetUp() override
    {
        // The world comes first because both controls are built on its manager; TearDown goes the
        // other way round and releases them before the world.
        cControlDrawWorld::SetUp();
        target = new cValueNoteWin(&manager);
        slider = new KWWinSlider(&manager, manager.GetKeyboardState());
        slider->SetID(77);
        slider->SetNotifyTarget(target.get());
        part = slider->GetSliderInterface();
    }
    void TearDown() override
    {
        slider.Reset();
        target.Reset();
        cControlDrawWorld::TearDown();
    }
    void MakeHorizontal(Sint32 width, Sint32 height)
    {
        part->SetDirection(kKWSliderHorizontal);
        slider->SetArea(0, 0, width, height);
    }
    // The note carries the change code and the id 77 from SetUp but not the new value, so a
    // receiver has to ask the slider for it.
    static tValueNote Changed() { return {kKWWinMsgNotify, kKWSliderChanged, 77, 0}; }
    static tValueNote Released() { return {kKWWinMsgNotify, kKWSliderReleased, 77, 0}; }

    cKWRefPtr<cValueNoteWin> target;
    cKWRefPtr<KWWinSlider> slider;
    cIKWWinSlider* part = nullptr;
};

TEST_F(SliderControl, DefaultsAndTheValueKeptAsAFraction)
{
    EXPECT_EQ(slider->GetWidth(), 32);
    EXPECT_EQ(slider->GetHeight(), 96);
    EXPECT_FALSE(slider->GetFlag(kKWWinFlagAcceptFocus));
    Sint32 direction = 0;
    part->GetDirection(direction);
    EXPECT_EQ(direction, kKWSliderVertical);
    EXPECT_EQ(part->GetMinValue(), 0);
    EXPECT_EQ(part->GetMaxValue(), 32);
    EXPECT_EQ(part->GetValue(), 0);
    // A vertical track runs upwards, so value 0 puts the thumb at the bottom. The thumb is as long
    // as the slider is thick, which leaves 96 - 32 = 64 to travel; 16 of 32 then lifts its top to
    // 64 - 0.5 * 64 = 32.
    EXPECT_EQ(slider->GetTrackStart(), 64);
    EXPECT_EQ(ValueRect(slider->GetThumbRect()), (tValueRect{0, 64, 32, 96}));

    EXPECT_TRUE(part->SetValue(16));
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.5f);
    EXPECT_EQ(slider->GetThumbRect().top, 32);
    EXPECT_EQ(part->GetValue(), 16);
    EXPECT_EQ(target->notes, (std::vector<tValueNote>{Changed()}));
    // The range moves, the thumb stays.
    part->SetMaxValue(64);
    EXPECT_EQ(part->GetValue(), 32);
    EXPECT_EQ(slider->GetThumbRect().top, 32);
}

TEST_F(SliderControl, SetValueClampsAndComparesBeforeClamping)
{
    struct Case
    {
        Sint32 value;
        bool changed;
        Sint32 result;
        Sint32 thumbTop;
    };
    // The rows share one slider, so each starts from the value the row before left. -5 differs
    // from 32, is reported and becomes 0; the 0 after it is then no change.
    const Case cases[] = {
        {40, true, 32, 0},
        // 40 is not the current 32, so it is taken (and reported) again.
        {40, true, 32, 0},
        {32, false, 32, 0},
        {-5, true, 0, 64},
        {0, false, 0, 64},
    };
    size_t expectedNotes = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(part->SetValue(c.value), c.changed) << c.value;
        EXPECT_EQ(part->GetValue(), c.result) << c.value;
        EXPECT_EQ(slider->GetThumbRect().top, c.thumbTop) << c.value;
        expectedNotes += c.changed ? 1 : 0;
        EXPECT_EQ(target->notes.size(), expectedNotes) << c.value;
    }
}

TEST_F(SliderControl, AnEmptyRangeOrTrackKeepsTheThumbAtTheStart)
{
    // No division by zero: the thumb rests at the track start.
    part->SetMinValue(5);
    part->SetMaxValue(5);
    // 9 differs from the current 5, so a change is reported although the value cannot leave 5.
    EXPECT_TRUE(part->SetValue(9));
    EXPECT_EQ(part->GetValue(), 5);
    EXPECT_EQ(slider->GetThumbRect().top, slider->GetTrackStart());
    EXPECT_FALSE(std::isnan(slider->GetFraction()));

    // A horizontal slider as wide as its thumb has a track of no length.
    part->SetMaxValue(10);
    MakeHorizontal(20, 20);
    // Starts at -1 to show that PointToFraction writes the 0 itself.
    Float32 fraction = -1;
    EXPECT_TRUE(slider->PointToFraction(fraction, 15, 5));
    EXPECT_EQ(fraction, 0.0f);

    // Fractions outside 0..1, or none at all, never become a wild thumb position.
    MakeHorizontal(100, 20);
    struct Case
    {
        Float32 fraction;
        Sint32 left;
    };
    // The thumb is 20 wide, so the track is 80 long: 7 is held at 1 and gives 80, 0.25 gives 20,
    // and NaN ends at 0.
    const Case cases[] = {{std::numeric_limits<Float32>::quiet_NaN(), 0}, {7.0f, 80}, {-3.0f, 0},
                          {0.25f, 20}};
    for (const Case& c : cases)
    {
        slider->SetFraction(c.fraction);
        // Comparisons with NaN are false, so this pair would also fail if a NaN were kept.
        EXPECT_GE(slider->GetFraction(), 0.0f);
        EXPECT_LE(slider->GetFraction(), 1.0f);
        EXPECT_EQ(slider->GetThumbRect().left, c.left) << c.fraction;
    }
}

// Sets the value again from inside the change notification.
class cReentrantTarget final : public KWWin
{
public:
    explicit cReentrantTarget(cIKWWinMgr* manager) : KWWin(manager, manager->GetKeyboardState()) {}
    bool DoWinMsg(const KWWinMsg&) override
    {
        inner = slider->SetValue(3);
        return true;
    }
    cIKWWinSlider* slider = nullptr;
    // Starts true, so the test's check for false passes only if the handler ran and its SetValue
    // was refused.
    bool inner = true;
};

TEST_F(SliderControl, ASetValueFromTheNotificationIsRefused)
{
    const cKWRefPtr<cReentrantTarget> reentrant(new cReentrantTarget(&manager));
    reentrant->slider = part;
    slider->SetNotifyTarget(reentrant.get());
    EXPECT_TRUE(part->SetValue(16));
    EXPECT_FALSE(reentrant->inner);
    EXPECT_EQ(part->GetValue(), 16);
    // The local reference ends with this body, before TearDown releases the slider, so the slider
    // is detached from the target first.
    slider->SetNotifyTarget(nullptr);
}

TEST_F(SliderControl, DragsWithTheCaptureAndReportsTheRelease)
{
    MakeHorizontal(100, 20);
    EXPECT_EQ(slider->GetTrackEnd(), 80);
    // The pointer holds the thumb's centre: 50 - 10 = 40 of 80.
    EXPECT_TRUE(slider->OnMouseDownL(50, 10, 0));
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.5f);
    EXPECT_TRUE(slider->HasMouseCapture());
    // 90 - 10 = 80 is the end of the track. The release at 30 moves the thumb once more, to 20 of
    // 80, and that change is reported before the release.
    EXPECT_TRUE(slider->OnMouseMove(90, 10, 0));
    EXPECT_FLOAT_EQ(slider->GetFraction(), 1.0f);
    EXPECT_TRUE(slider->OnMouseUpL(30, 10, 0));
    EXPECT_FALSE(slider->HasMouseCapture());
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.25f);
    EXPECT_EQ(target->notes, (std::vector<tValueNote>{Changed(), Changed(), Changed(), Released()}));

    // Without the capture nothing moves and nothing is said.
    target->notes.clear();
    EXPECT_FALSE(slider->OnMouseMove(70, 10, 0));
    EXPECT_FALSE(slider->OnMouseUpL(70, 10, 0));
    EXPECT_TRUE(target->notes.empty());

    // A refused capture leaves the press unconsumed.
    manager.refuseCapture = true;
    // A press at 70 would mean 60 of 80, or 0.75; the fraction staying at 0.25 shows that a failed
    // capture leaves the thumb alone.
    EXPECT_FALSE(slider->OnMouseDownL(70, 10, 0));
    EXPECT_FLOAT_EQ(slider->GetFraction(), 0.25f);
    manager.refuseCapture = false;
}

TEST_F(SliderControl, KeysGoToTheNotifyTargetUnchanged)
{
    // The slider returns whatever the target answers, and no change note appears among the key
    // notes.
    target->answer = false;
    EXPECT_FALSE(slider->OnKeyDown(0x26, 0x5));
    target->answer = true;
    EXPECT_TRUE(slider->OnKeyUp(0x41, 0x2));
    EXPECT_EQ(target->notes, (std::vector<tValueNote>{{kKWWinMsgKeyDown, 0x26, 0x5, 0},
                                                      {kKWWinMsgKeyUp, 0x41, 0x2, 0}}));
}

TEST_F(SliderControl, TheImageStripSetsThicknessAndThumb)
{
    // Four cells of 10 x 8 side by side for a horizontal slider.
    const cKWRefPtr<cKWBitmap> strip = ValueCellStrip(4, 1, 10, 8);
    MakeHorizontal(60, 30);
    EXPECT_TRUE(part->SetImage(strip.get(), nullptr));
    cIKWBitmap* image = nullptr;
    KWRect cell;
    EXPECT_TRUE(part->GetImage(image, cell));
    EXPECT_EQ(image, strip.get());
    EXPECT_EQ(ValueRect(cell), (tValueRect{0, 0, 10, 8}));
    // The cell height replaces the 30 asked for, and the later 40 as well; the cell width is the
    // thumb length, so the track ends at 60 - 10 = 50.
    EXPECT_EQ(slider->GetHeight(), 8);
    slider->SetArea(0, 0, 60, 40);
    EXPECT_EQ(slider->GetHeight(), 8);
    EXPECT_EQ(slider->GetTrackEnd(), 50);
    // Without an image a vertical slider becomes 16 thick.
    part->SetDirection(kKWSliderVertical);
    EXPECT_TRUE(part->SetImage(nullptr, nullptr));
    EXPECT_EQ(slider->GetWidth(), 16);
    part->SetDirection(7);
    EXPECT_FALSE(part->SetImage(strip.get(), nullptr));
}

TEST_F(SliderControl, DrawsPlainOrFromTheFourCellStrip)
{
    // After the move the slider covers x 10 to 50 and y 20 to 30, so row 25 is the track line and
    // row 21 shows only background or thumb.
    MakeHorizontal(40, 10);
    slider->SetFillColorWord(0x204060);
    slider->MoveTo(10, 20);
    root->AddChild(slider.get());
    slider->Init();
    part->SetValue(32);
    Frame();
    const Uint32 fill = 0x204060, complement = 0xdfbf9f;
    // Thumb 10 x 10 at the right end, track line across the middle.
    EXPECT_EQ(Pixel(12, 21), fill);
    EXPECT_EQ(Pixel(12, 25), complement);
    EXPECT_EQ(Pixel(45, 21), complement);
    EXPECT_EQ(Pixel(39, 21), fill);

    const cKWRefPtr<cKWBitmap> strip = ValueCellStrip(4, 1, 10, 10);
    part->SetImage(strip.get(), nullptr);
    part->SetValue(0);
    // Cleared so that pixels of the plain drawing cannot pass for strip cells.
    system->screen->Clear(0, nullptr);
    Frame();
    // Start cap at the left under the thumb, track tiled, end cap at the right.
    EXPECT_EQ(Pixel(15, 25), ValueCellColor(3));
    EXPECT_EQ(Pixel(25, 25), ValueCellColor(1));
    EXPECT_EQ(Pixel(45, 25), ValueCellColor(2));
    part->SetValue(32);
    Frame();
    // The screen is not cleared this time: the start cap has to be painted over the thumb that was
    // here.
    EXPECT_EQ(Pixel(15, 25), ValueCellColor(0));
    EXPECT_EQ(Pixel(45, 25), ValueCellColor(3));
    root->RemoveChild(slider.get());
}

TEST_F(SliderControl, AnswersItsInterfaceAndTheWindowIds)
{
    void* out = nullptr;
    ASSERT_TRUE(slider->QueryInterface(kKWWinSliderIID, &out));
    // Comparing as void pointers does no base class adjustment, so each side must first be cast to
    // the very interface that was asked for.
    EXPECT_EQ(out, static_cast<void*>(part));
    EXPECT_EQ(part->GetWindow(), static_cast<cIKWWin*>(slider.get()));
    // Gives back the reference QueryInterface handed out; the second one, obtained through part,
    // is returned to the same object.
    slider->Release();
    ASSERT_TRUE(part->QueryInterface(kKWWinIID, &out));
    EXPECT_EQ(out, static_cast<void*>(static_cast<cIKWWin*>(slider.get())));
    slider->Release();
}

} // namespace
