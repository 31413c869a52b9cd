#include "audio/engine/cSndDataSourceManager.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/LayoutListControls.h"

#include "framework/KWServiceLookups.h"
#include "framework/cKWFrameWork.h"
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cKWBitmap.h"
#include "ui/builder/KWWinBuilderIDs.h"
#include "ui/builder/cKWWinBuilder.h"
#include "ui/controls/KWWinBMP.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/KWWinText.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/controls/cIKWWinBtn.h"
#include "ui/controls/cIKWWinLineInput.h"
#include "ui/controls/cIKWWinListBox.h"
#include "ui/controls/cIKWWinOptGrp.h"
#include "ui/controls/cIKWWinScrollbar.h"
#include "ui/controls/cIKWWinSlider.h"
#include "ui/controls/cIKWWinSpinner.h"
#include "ui/controls/cIKWWinText.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/cIKWWin.h"
#include "ui/window/cIKWWinGen.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Native colours are the bytes packed as 0x00RRGGBB.
class cBuilderDisplay final : public cGraphicSystemStandIn
{
public:
    cBuilderDisplay() { format = cKWPixelFormat(kKWPixelFormat_X8R8G8B8); }
    Uint32 MakeDisplayColor(Uint8 red, Uint8 green, Uint8 blue) override
    {
        return (Uint32(red) << 16) | (Uint32(green) << 8) | blue;
    }
};

// The line height sizes two-state frames and single-line edits, and the fixed colour shows up as
// the native text colour of a created text. The table tests read the count in refs.
class cBuilderFont final : public cCountedFontStandIn
{
public:
    explicit cBuilderFont(Sint32 lineHeight) : mLineHeight(lineHeight) {}
    Sint32 GetLineHeight() override { return mLineHeight; }
    Uint32 GetColor() override { return 0x00123456; }

private:
    Sint32 mLineHeight;
};

// A string on the heap, destroyed by its last Release.
cKWRefPtr<cIKWString> BuilderString(const char* text)
{
    cKWRefPtr<cIKWString> string(cPXString::Create());
    string->FromChar(text);
    return string;
}

cKWRefPtr<cIKWBitmap> BuilderImage(Uint32 width, Uint32 height)
{
    cKWRefPtr<cIKWBitmap> image(new cKWBitmap());
    image->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    return image;
}

// A real builder as the framework's service, with or without a display; no object factory, so
// the builder makes the controls itself.
class WinBuilderService : public ::testing::Test
{
protected:
    // The framework pointer comes first because services are looked up through it. Init is left to
    // each test, so some can look at the builder before it.
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(display.get());
        frameWork.AddSystemService(builder.get());
    }
    // Undoes SetUp in reverse; the framework pointer goes last, before frameWork itself is
    // destroyed as a member of the fixture.
    void TearDown() override
    {
        frameWork.RemoveSystemService(builder.get());
        frameWork.RemoveSystemService(display.get());
        KWSetFrameWork(nullptr);
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cBuilderDisplay> display{new cBuilderDisplay()};
    cKWRefPtr<cKWWinBuilder> builder{new cKWWinBuilder()};
};

TEST_F(WinBuilderService, AnswersItsInterfacesOnOneCount)
{
    cKWRefPtr<cIKWWinBuilder> asBuilder;
    cKWRefPtr<cIKWSystemService> asService;
    cKWRefPtr<cIKWUnknown> asUnknown;
    ASSERT_TRUE(builder->QueryInterface(kKWWinBuilderIID, asBuilder.AsPPVoid()));
    ASSERT_TRUE(asBuilder->QueryInterface(kKWSystemServiceIID, asService.AsPPVoid()));
    ASSERT_TRUE(asBuilder->QueryInterface(kKWUnknownIID, asUnknown.AsPPVoid()));
    // Each base of the builder may sit at its own address, so the answers are compared with casts
    // to the same interface, not with the object's own pointer.
    EXPECT_EQ(asBuilder.get(), static_cast<cIKWWinBuilder*>(builder.get()));
    EXPECT_EQ(asService.get(), static_cast<cIKWSystemService*>(builder.get()));
    void* other = nullptr;
    // A refused query must add no reference, or the count below would be 7.
    EXPECT_FALSE(builder->QueryInterface(kKWWinBtnIID, &other));
    // The test, the framework and the three answers.
    EXPECT_EQ(asBuilder->AddRef(), 6u);
    // The AddRef went through one interface and the Release goes through another: 5 shows that
    // they share the count, and the references are balanced again.
    EXPECT_EQ(asService->Release(), 5u);
    EXPECT_EQ(KWGetCachedWindowBuilder(), asBuilder.get());
}

TEST_F(WinBuilderService, InitRegistersTheStandardColoursInOrderWithoutTheTextColour)
{
    struct sCase
    {
        Uint32 id;
        Uint32 rgb;
    };
    const sCase cases[] = {
        {kKWColorBlack, 0x000000},          {kKWColorMaroon, 0x800000},
        {kKWColorGreen, 0x008000},          {kKWColorOlive, 0x808040},
        {kKWColorNavy, 0x000080},           {kKWColorPurple, 0x800080},
        {kKWColorTeal, 0x008080},           {kKWColorGray, 0x808080},
        {kKWColorSilver, 0xc0c0c0},         {kKWColorRed, 0xff0000},
        {kKWColorLime, 0x00ff00},           {kKWColorYellow, 0xffff00},
        {kKWColorBlue, 0x0000ff},           {kKWColorAqua, 0x00ffff},
        {kKWColorWhite, 0xffffff},          {kKWColorUIShadow, 0x404040},
        {kKWColorUIEdgeDark, 0x404040},     {kKWColorUIEdgeLight, 0xc0c0c0},
        {kKWColorUIFace, 0xffffff},         {kKWColorUIHighlight, 0xc0c0c0},
        {kKWColorUITextDisabled, 0xa0a0a0}, {kKWColorUITextHilite, 0xffffff},
    };
    EXPECT_EQ(builder->GetColor(kKWColorOlive), 0u);
    ASSERT_TRUE(builder->Init());
    for (const sCase& c : cases)
    {
        // Starting at 1 shows that the call writes its outputs even when the colour is 0, as for
        // black.
        Uint8 red = 1, green = 1, blue = 1;
        builder->GetColorRGB(c.id, red, green, blue);
        EXPECT_EQ((Uint32(red) << 16) | (Uint32(green) << 8) | blue, c.rgb) << std::hex << c.id;
        EXPECT_EQ(builder->GetColor(c.id), c.rgb) << std::hex << c.id;
    }
    Uint8 red = 1, green = 1, blue = 1;
    // Init registers no interface text colour, so the id reads as 0 both ways until SetColor gives
    // it one.
    builder->GetColorRGB(kKWColorUIText, red, green, blue);
    EXPECT_EQ(red | green | blue, 0);
    EXPECT_EQ(builder->GetColor(kKWColorUIText), 0u);
    // A second Init keeps what the application changed.
    builder->SetColor(kKWColorOlive, 1, 2, 3);
    ASSERT_TRUE(builder->Init());
    EXPECT_EQ(builder->GetColor(kKWColorOlive), 0x010203u);
}

TEST_F(WinBuilderService, ConvertsColoursThroughTheDisplayOnly)
{
    ASSERT_TRUE(builder->Init());
    builder->SetColor(0x1234, 0x11, 0x22, 0x33);
    builder->SetColor(0x1234, 0x44, 0x55, 0x66);
    EXPECT_EQ(builder->GetColor(0x1234), 0x445566u);
    // The other direction: a native value is split by the display's pixel format, so 0x00abcdef
    // reads back as ab, cd and ef.
    builder->SetColorNative(0x1235, 0x00abcdef);
    Uint8 red = 0, green = 0, blue = 0;
    builder->GetColorRGB(0x1235, red, green, blue);
    EXPECT_EQ((Uint32(red) << 16) | (Uint32(green) << 8) | blue, 0xabcdefu);

    // Without a display the colours stay, but nothing converts.
    builder->Shutdown();
    // The display goes while the builder is shut down, so the following Init finds none and still
    // succeeds.
    frameWork.RemoveSystemService(display.get());
    ASSERT_TRUE(builder->Init());
    // Init registers white as RGB, but a native value needs the display, so 0 comes back.
    EXPECT_EQ(builder->GetColor(kKWColorWhite), 0u);
    builder->SetColorNative(0x1235, 0x00abcdef);
    builder->GetColorRGB(0x1235, red, green, blue);
    EXPECT_EQ(red | green | blue, 0);
    frameWork.AddSystemService(display.get());
}

TEST_F(WinBuilderService, TablesKeepOneReferenceAndNullRemovesAndReleases)
{
    const cKWRefPtr<cBuilderFont> font(new cBuilderFont(14));
    const cKWRefPtr<cBuilderFont> other(new cBuilderFont(20));
    builder->SetFontStyle(7, font.get());
    EXPECT_EQ(font->refs, 2u);
    EXPECT_EQ(builder->GetFontStyle(7), font.get());
    // Replacing an entry releases the old font and takes a reference on the new one.
    builder->SetFontStyle(7, other.get());
    EXPECT_EQ(font->refs, 1u);
    EXPECT_EQ(builder->GetFontStyle(7), other.get());
    builder->SetFontStyle(7, nullptr);
    EXPECT_EQ(other->refs, 1u);
    EXPECT_EQ(builder->GetFontStyle(7), nullptr);
    EXPECT_EQ(builder->GetFontStyle(8), nullptr);

    const cKWRefPtr<cIKWBitmap> image = BuilderImage(4, 4);
    const cKWRefPtr<cIKWString> text = BuilderString("hello");
    builder->SetImage(3, image.get());
    builder->SetText(3, text.get());
    builder->SetName(3, text.get());
    EXPECT_EQ(builder->GetImage(3), image.get());
    EXPECT_EQ(builder->GetText(3), text.get());
    EXPECT_EQ(builder->GetName(3), text.get());
    builder->SetImage(3, nullptr);
    builder->SetText(3, nullptr);
    builder->SetName(3, nullptr);
    EXPECT_EQ(builder->GetImage(3), nullptr);
    EXPECT_EQ(builder->GetText(3), nullptr);
    EXPECT_EQ(builder->GetName(3), nullptr);

    // Storing again what only the table holds keeps it.
    cBuilderFont* onlyHeld = new cBuilderFont(16);
    // The new object starts with no references, so the table's is its only one and removing the
    // entry would destroy the font.
    builder->SetFontStyle(11, onlyHeld);
    ASSERT_EQ(onlyHeld->refs, 1u);
    // GetFontStyle hands out a plain pointer, so the old and the new entry are the same object
    // here. The new reference has to be taken before the old one is released; the other order
    // would drop the count from 1 to 0 and destroy the font while it is being stored.
    builder->SetFontStyle(11, builder->GetFontStyle(11));
    EXPECT_EQ(builder->GetFontStyle(11), onlyHeld);
    EXPECT_EQ(onlyHeld->refs, 1u);

    // Shutdown empties every table, whether or not Init ran.
    builder->SetFontStyle(9, font.get());
    builder->SetColor(9, 1, 1, 1);
    builder->SetName(9, text.get());
    builder->Shutdown();
    EXPECT_EQ(font->refs, 1u);
    EXPECT_EQ(builder->GetFontStyle(9), nullptr);
    EXPECT_EQ(builder->GetName(9), nullptr);
    Uint8 red = 5, green = 5, blue = 5;
    builder->GetColorRGB(9, red, green, blue);
    EXPECT_EQ(red | green | blue, 0);
}

TEST_F(WinBuilderService, FindsNamesWholeAndWithTheirLetterCase)
{
    // The temporary string is released at the end of this statement, so the name stays because the
    // table keeps its own reference.
    builder->SetName(0x111, BuilderString("main9").get());
    builder->SetName(0x222, BuilderString("title12").get());
    struct sCase
    {
        const char* name;
        Uint32 id;
    };
    // 0 is the answer for a name that is not found. Main9 fails on letter case, main and main99 on
    // length, so neither a prefix nor a longer name matches.
    const sCase cases[] = {
        {"main9", 0x111}, {"title12", 0x222}, {"Main9", 0}, {"main", 0}, {"main99", 0}, {"", 0},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(builder->FindIDByName(cPXString(c.name)), c.id) << c.name;
}

TEST_F(WinBuilderService, KeepsTheDoubleClickTimeAndHasNoSoundsWithoutTheAudioService)
{
    EXPECT_EQ(builder->GetDoubleClickTime(), 750u);
    builder->SetDoubleClickTime(400);
    EXPECT_EQ(builder->GetDoubleClickTime(), 400u);
    // With no audio service the two setters have nowhere to store their values, so the getters
    // give 0 rather than what was set.
    builder->SetUISoundParam(5);
    builder->SetDefaultUISound(1, 0x99);
    EXPECT_EQ(builder->GetUISoundParam(), 0u);
    EXPECT_EQ(builder->GetDefaultUISound(1), 0u);
}

TEST_F(WinBuilderService, ForwardsTheSoundSettingsToTheDataSourceManager)
{
    cKWRefPtr<cSndDataSourceManager> audio(new cSndDataSourceManager());
    ASSERT_TRUE(frameWork.AddSystemService(audio.get()));
    ASSERT_TRUE(builder->Init());
    builder->SetUISoundParam(700);
    builder->SetDefaultUISound(2, 0x99);
    EXPECT_EQ(audio->GetDefaultVolume(), 700u);
    EXPECT_EQ(audio->GetAlias(2), 0x99u);
    // Set on the manager itself and read through the builder, which shows that the builder passes
    // the question on instead of keeping a copy.
    audio->SetAlias(0, 0x42);
    EXPECT_EQ(builder->GetDefaultUISound(0), 0x42u);
    EXPECT_EQ(builder->GetUISoundParam(), 700u);
    // The builder is shut down while the manager is still registered, so the manager goes away
    // after the builder has finished with it.
    builder->Shutdown();
    frameWork.RemoveSystemService(audio.get());
}

TEST_F(WinBuilderService, MakesButtonsOfEachStyleWithTheSharedLook)
{
    ASSERT_TRUE(builder->Init());
    const cKWRefPtr<cBuilderFont> font(new cBuilderFont(14));
    const cKWRefPtr<cIKWBitmap> shared = BuilderImage(64, 16);
    const cKWRefPtr<cIKWBitmap> given = BuilderImage(32, 8);
    builder->SetFontStyle(kKWFontStyleButton, font.get());
    builder->SetImage(kKWImageButton, shared.get());
    using Maker = cIKWWinBtn* (cIKWWinBuilder::*)(Uint32, const cIKWString&, cIKWBitmap*,
                                                  const KWRect*, Uint32);
    struct sCase
    {
        // A pointer to an interface method: the seven makers have the same parameters, so a table
        // can run them through the same checks.
        Maker make;
        Uint32 style;
    };
    const sCase cases[] = {
        {&cIKWWinBuilder::CreateStandardButton, kKWWinBtnStyleStandard},
        {&cIKWWinBuilder::CreateStandardButton2, kKWWinBtnStyleStandard},
        {&cIKWWinBuilder::CreateToggleButton, kKWWinBtnStyleToggle},
        {&cIKWWinBuilder::CreateToggleButton2, kKWWinBtnStyleToggle},
        {&cIKWWinBuilder::CreateCheckButton, kKWWinBtnStyleRadioCheck},
        {&cIKWWinBuilder::CreateCheckButton2, kKWWinBtnStyleRadioCheck},
        {&cIKWWinBuilder::CreateCheckButton3, kKWWinBtnStyleRadioCheck},
    };
    cIKWWinBuilder* asBuilder = builder.get();
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIKWWinBtn> button;
        // Create calls return an object whose one reference belongs to the caller; Attach takes it
        // over without adding another. The null image selects the one registered for buttons.
        button.Attach((asBuilder->*c.make)(0x51, cPXString("OK"), nullptr, nullptr, 0x0102));
        ASSERT_TRUE(button);
        cIKWWin* window = button->GetWindow();
        EXPECT_EQ(button->GetStyle(), c.style);
        EXPECT_EQ(window->GetID(), 0x51u);
        EXPECT_STREQ(window->GetCaption().ToChar(), "OK");
        EXPECT_EQ(window->GetPosKey(), 0x0102u);
        EXPECT_EQ(window->GetFillColorWord() & 0xffffff, 0xc0c0c0u);
        cIKWBitmap* image = nullptr;
        button->GetImage(image);
        EXPECT_EQ(image, shared.get());
        // The caller's is the only reference.
        EXPECT_EQ(button->AddRef(), 2u);
        button->Release();
    }
    cKWRefPtr<cIKWWinBtn> button;
    const KWRect rect{0, 0, 32, 8};
    button.Attach(
        builder->CreateButton(kKWWinBtnStyleStandard, 1, cPXString(""), given.get(), &rect, 0));
    cIKWBitmap* image = nullptr;
    button->GetImage(image);
    EXPECT_EQ(image, given.get());
    KWRect frame{};
    button->GetFrameRect(frame);
    // A standard button splits its rectangle into four frames across: 32 / 4 = 8.
    EXPECT_EQ(frame.right, 8);
}

TEST_F(WinBuilderService, MakesTextsAndBitmapsWithTheirSettings)
{
    const cKWRefPtr<cBuilderFont> font(new cBuilderFont(14));
    builder->SetFontStyle(kKWFontStyleDefault, font.get());
    cKWRefPtr<cIKWWinText> text;
    text.Attach(builder->CreateText(0x61, cPXString("Name")));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetWindow()->GetID(), 0x61u);
    EXPECT_STREQ(text->GetWindow()->GetCaption().ToChar(), "Name");
    Uint32 alignment = 0, native = 0;
    ASSERT_TRUE(text->GetAlignment(alignment));
    EXPECT_EQ(alignment, 1u);
    EXPECT_FALSE(text->IsOpaque());
    EXPECT_FALSE(text->GetFlag(kKWWinTextFlagWrapped));
    ASSERT_TRUE(text->GetTextColorNative(native));
    EXPECT_EQ(native, 0x00123456u);

    const cKWRefPtr<cIKWBitmap> image = BuilderImage(30, 20);
    struct sCase
    {
        cIKWBitmap* image;
        bool sizeToImage;
        Sint32 width, height;
    };
    // The image's size counts only when there is an image and sizing was asked for; in the other
    // two rows the control keeps the size the caller sets.
    const sCase cases[] = {
        {image.get(), true, 30, 20},
        {image.get(), false, 5, 5},
        {nullptr, true, 5, 5},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIKWWinBMP> bitmap;
        bitmap.Attach(builder->CreateBMP(0x71, c.image, c.sizeToImage));
        ASSERT_TRUE(bitmap);
        // Asked for after the size the caller would have set.
        cIKWWin* window = bitmap->GetWindow();
        EXPECT_EQ(window->GetID(), 0x71u);
        // Skipped for the row sized to its image, where a SetSize would hide whether the image had
        // set 30 by 20.
        if (!c.sizeToImage || !c.image)
            window->SetSize(5, 5);
        EXPECT_EQ(window->GetWidth(), c.width);
        EXPECT_EQ(window->GetHeight(), c.height);
    }
}

TEST_F(WinBuilderService, SpinnersAreMadeHereWithTheirRangeStepAndDigits)
{
    cKWRefPtr<cIKWWinSpinner> spinner;
    // The numbers are digits 2, minimum 0, maximum 10, step 3 and value 5, with the step before
    // the value. 5 is kept although steps of 3 from 0 do not reach it.
    spinner.Attach(builder->CreateSpinner(0x31, 2, 0, 10, 3, 5));
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->GetWindow()->GetID(), 0x31u);
    EXPECT_EQ(spinner->GetValue(), 5);
    Sint32 digits = 0, step = 0;
    spinner->GetDigits(digits);
    spinner->GetStepSize(step);
    EXPECT_EQ(digits, 2);
    EXPECT_EQ(step, 3);
    Uint32 disabled = 0;
    // Colour index 2 is the one the builder sets; GetFontColor answers false for index 0, which
    // was left unset.
    EXPECT_TRUE(spinner->GetFontColor(2, disabled));
    EXPECT_FALSE(spinner->GetFontColor(0, disabled));
}

TEST_F(WinBuilderService, SlidersAndScrollBarsTakeTheirImageRangeAndValue)
{
    // Strips of four and of twelve 8 x 8 cells.
    const cKWRefPtr<cKWBitmap> horizontal(new cKWBitmap);
    horizontal->Create(32, 8, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    const cKWRefPtr<cKWBitmap> bar(new cKWBitmap);
    bar->Create(96, 8, cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    builder->SetImage(kKWImageSliderHorizontal, horizontal.get());
    builder->SetImage(kKWImageScrollbar, bar.get());

    cKWRefPtr<cIKWWinSlider> slider;
    // The second number is the direction, 1 for horizontal and 2 for vertical, and it also picks
    // which registered image is used. Minimum, maximum and value follow.
    slider.Attach(builder->CreateSlider(3, 1, -10, 10, 5));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->GetWindow()->GetID(), 3u);
    EXPECT_EQ(slider->GetMinValue(), -10);
    EXPECT_EQ(slider->GetMaxValue(), 10);
    EXPECT_EQ(slider->GetValue(), 5);
    cIKWBitmap* image = nullptr;
    KWRect cell;
    slider->GetImage(image, cell);
    EXPECT_EQ(image, horizontal.get());
    EXPECT_EQ(slider->GetWindow()->GetHeight(), 8);
    // The vertical image is not registered: the plain look, 16 wide.
    slider.Attach(builder->CreateSlider(4, 2, 0, 10, 5));
    ASSERT_TRUE(slider);
    slider->GetImage(image, cell);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(slider->GetWindow()->GetWidth(), 16);

    cKWRefPtr<cIKWWinScrollbar> scroll;
    // Both directions share one strip of twelve cells, each 8 wide; direction 2 uses the second
    // half, which begins at 6 × 8 = 48.
    scroll.Attach(builder->CreateScrollbar(5, 2, 0, 50, 20));
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->GetWindow()->GetID(), 5u);
    EXPECT_EQ(scroll->GetDirection(), 2);
    EXPECT_EQ(scroll->GetValue(), 20);
    Uint32 reserved = 9;
    ASSERT_TRUE(scroll->GetImage(cell, image, reserved));
    EXPECT_EQ(image, bar.get());
    // The vertical set starts six cells in.
    EXPECT_EQ(cell.left, 48);
    EXPECT_EQ(scroll->GetWindow()->GetWidth(), 8);
}

TEST_F(WinBuilderService, LineInputsAreMadeDirectlyInTheOutline3DStyle)
{
    ASSERT_TRUE(builder->Init());
    cKWRefPtr<cIKWWinLineInput> input;
    input.Attach(builder->CreateLineInput(7, false));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->GetWindow()->GetID(), 7u);
    EXPECT_FALSE(input->IsEditable());
    Sint32 style = 0;
    input->GetStyle(style);
    EXPECT_EQ(style, kKWWinLineInputStyleOutline3D);
}

TEST_F(WinBuilderService, StandardKindsGiveTheAskedInterfaceWithOneReference)
{
    struct sCase
    {
        Uint32 kind;
        Uint32 iid;
        Uint32 buttonStyle;
    };
    // The asked interface need not be the control's own: a button can be asked for as a plain
    // window, and the vertical scroll bar kind answers to the slider interface.
    const sCase cases[] = {
        {kKWWinKindButtonA, kKWWinBtnIID, kKWWinBtnStyleStandard},
        {kKWWinKindButtonB, kKWWinIID, kKWWinBtnStyleStandard},
        {kKWWinKindToggleA, kKWWinBtnIID, kKWWinBtnStyleToggle},
        {kKWWinKindToggleB, kKWWinBtnIID, kKWWinBtnStyleToggle},
        {kKWWinKindRadioButton, kKWWinBtnIID, kKWWinBtnStyleRadioCheck},
        {kKWWinKindCheckBox, kKWWinBtnIID, kKWWinBtnStyleRadioCheck},
        {kKWWinKindText, kKWWinTextIID, 0},
        {kKWWinKindGen, kKWWinGenIID, 0},
        {kKWWinKindBMP, kKWWinBMPIID, 0},
        {kKWWinKindBMP, kKWWinIID, 0},
        {kKWWinKindHScrollbar, kKWWinScrollbarIID, 0},
        {kKWWinKindVScrollbar, kKWWinSliderIID, 0},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIKWUnknown> made;
        ASSERT_TRUE(builder->CreateWindowByKind(c.kind, c.iid, made.AsPPVoid()))
            << std::hex << c.kind;
        ASSERT_TRUE(made);
        // The reference the builder held while making the control must be gone by now: what is
        // left is the one in made, so AddRef gives 2.
        EXPECT_EQ(made->AddRef(), 2u) << std::hex << c.kind;
        made->Release();
        if (c.buttonStyle == 0)
            continue;
        cKWRefPtr<cIKWWinBtn> button;
        ASSERT_TRUE(made->QueryInterface(kKWWinBtnIID, button.AsPPVoid()));
        EXPECT_EQ(button->GetStyle(), c.buttonStyle);
    }
    // A kind made but asked for an interface it lacks.
    void* out = &out;
    // out holds its own address, a value that neither null nor a new window could equal, so a
    // write on failure would show.
    EXPECT_FALSE(builder->CreateWindowByKind(kKWWinKindText, kKWWinBtnIID, &out));
    EXPECT_EQ(out, &out);
}

TEST_F(WinBuilderService, UnknownAndWaitingKindsLeaveOutUntouched)
{
    for (Uint32 kind : {0u, 0x12345678u})
    {
        void* out = &out;
        EXPECT_FALSE(builder->CreateWindowByKind(kind, kKWWinIID, &out)) << std::hex << kind;
        EXPECT_EQ(out, &out);
    }
}

TEST_F(WinBuilderService, TwoStateKindsTakeTheirImageFontAndColours)
{
    ASSERT_TRUE(builder->Init());
    builder->SetColor(kKWColorUIText, 0x10, 0x20, 0x30);
    struct sCase
    {
        Uint32 kind;
        bool registerImages;
        Sint32 fontLineHeight;
        KWRect frame;
    };
    // Style 4 cuts its rectangle into eight frames across.
    const sCase cases[] = {
        {kKWWinKindRadioButton, false, 0, {0, 0, 16, 32}},
        {kKWWinKindCheckBox, false, 20, {0, 0, 16, 20}},
        {kKWWinKindRadioButton, true, 20, {0, 0, 8, 12}},
        {kKWWinKindCheckBox, true, 0, {0, 0, 6, 10}},
    };
    // An image decides the frame before the font does: 64 / 8 = 8 by 12 and 48 / 8 = 6 by 10.
    // Without one the frame is 16 wide and as high as the font's line, or 32 with no font.
    const cKWRefPtr<cIKWBitmap> radio = BuilderImage(64, 12);
    const cKWRefPtr<cIKWBitmap> check = BuilderImage(48, 10);
    for (const sCase& c : cases)
    {
        const cKWRefPtr<cBuilderFont> font(new cBuilderFont(c.fontLineHeight));
        // Passing null clears the entry of the case before, so cases do not inherit fonts or
        // images from each other.
        builder->SetFontStyle(kKWFontStyleDefault, c.fontLineHeight ? font.get() : nullptr);
        builder->SetImage(kKWImageRadioButton, c.registerImages ? radio.get() : nullptr);
        builder->SetImage(kKWImageCheckBox, c.registerImages ? check.get() : nullptr);
        cKWRefPtr<cIKWWinBtn> button;
        ASSERT_TRUE(builder->CreateWindowByKind(c.kind, kKWWinBtnIID, button.AsPPVoid()));
        KWRect frame{};
        button->GetFrameRect(frame);
        EXPECT_EQ(frame.right, c.frame.right) << std::hex << c.kind;
        EXPECT_EQ(frame.bottom, c.frame.bottom) << std::hex << c.kind;
        Uint32 align = 0, normal = 0, hilite = 0, disabled = 0, x = 0, y = 0;
        button->GetAlign(align);
        EXPECT_EQ(align, 2u);
        button->GetGuttersSymmetric(x, y);
        EXPECT_EQ(x, 2u);
        EXPECT_EQ(y, 2u);
        // Indices 0, 2 and 4 are the normal, highlighted and disabled text colours, taken from the
        // interface text entries of the colour table.
        ASSERT_TRUE(button->GetColor(0, normal));
        ASSERT_TRUE(button->GetColor(2, hilite));
        ASSERT_TRUE(button->GetColor(4, disabled));
        EXPECT_EQ(normal, 0x102030u);
        EXPECT_EQ(hilite, 0xffffffu);
        EXPECT_EQ(disabled, 0xa0a0a0u);
        cIKWBitmap* image = nullptr;
        button->GetImage(image);
        EXPECT_EQ(image, c.registerImages
                             ? (c.kind == kKWWinKindRadioButton ? radio.get() : check.get())
                             : nullptr);
    }
}

TEST_F(WinBuilderService, TextEditKindsTakeTheDefaultFontAndTheirLineMode)
{
    ASSERT_TRUE(builder->Init());
    const cKWRefPtr<cBuilderFont> font(new cBuilderFont(20));
    builder->SetFontStyle(kKWFontStyleDefault, font.get());
    cKWRefPtr<cIKWWinTextEdit> edit;
    ASSERT_TRUE(
        builder->CreateWindowByKind(kKWWinKindTextEdit, kKWWinTextEditIID, edit.AsPPVoid()));
    EXPECT_EQ(edit->GetFontStyle(), font.get());
    EXPECT_FALSE(edit->HasFlags(kKWWinTextEditSingleLine));
    EXPECT_TRUE(edit->HasFlags(kKWWinTextEditOutline));

    // The line kind is the same control with the single-line flag and a height taken from the
    // font: 20 × 3 / 2 = 30.
    cKWRefPtr<cIKWWinTextEdit> line;
    ASSERT_TRUE(
        builder->CreateWindowByKind(kKWWinKindTextEditLine, kKWWinTextEditIID, line.AsPPVoid()));
    EXPECT_TRUE(line->HasFlags(kKWWinTextEditSingleLine));
    EXPECT_EQ(line->GetFontStyle(), font.get());
    EXPECT_EQ(line->GetWindow()->GetHeight(), 30) << "one and a half lines of 20";
}

// An extension that makes every kind in its list as a plain window and notes its calls.
class cTestFactoryExtension final : public cIKWWinFactoryExtension
{
public:
    // The log is held by reference and shared, so two extensions write into one list and their
    // calls can be compared in order. It must outlive the extension.
    cTestFactoryExtension(std::vector<std::string>& log, const char* name,
                          std::vector<Uint32> kinds)
        : mLog(log), mName(name), mKinds(std::move(kinds))
    {
    }
    // On success the caller gets a counted reference; on refusal out and the count stay as they
    // were. With answers false it refuses even its own interface.
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (!answers || (iid != kKWWinFactoryExtensionIID && iid != kKWUnknownIID))
            return false;
        *out = static_cast<cIKWWinFactoryExtension*>(this);
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Reaching 0 deletes nothing: the extensions are locals of the tests, and refs starts at 1 for
    // the test itself.
    Uint32 Release() override { return --refs; }
    bool Start() override
    {
        mLog.push_back(mName + " start");
        return starts;
    }
    void Stop() override { mLog.push_back(mName + " stop"); }
    bool CreateWindowByKind(Uint32 kind, Uint32 iid, void** out) override
    {
        // Logged before the list is searched, so the log shows that the extension was asked even
        // when it declines.
        mLog.push_back(mName + " asked");
        for (Uint32 mine : mKinds)
        {
            if (mine == kind)
            {
                cKWRefPtr<cIKWWin> window(new KWWin());
                // The query adds the caller's reference, then window drops its own, which leaves
                // the caller as owner. If the interface is refused, the window is destroyed and
                // the builder gets false.
                return window->QueryInterface(iid, out);
            }
        }
        return false;
    }

    Uint32 refs = 1;
    bool answers = true;
    bool starts = true;

private:
    std::vector<std::string>& mLog;
    std::string mName;
    std::vector<Uint32> mKinds;
};

TEST_F(WinBuilderService, AsksTheExtensionsInTheirOrderBeforeTheStandardKinds)
{
    std::vector<std::string> log;
    cTestFactoryExtension first(log, "first", {0x77});
    cTestFactoryExtension second(log, "second", {0x77, kKWWinKindText});
    EXPECT_FALSE(builder->AddFactory(nullptr));
    ASSERT_TRUE(builder->AddFactory(&first));
    ASSERT_TRUE(builder->AddFactory(&second));
    // Listed again: stopped, started and moved to the end.
    ASSERT_TRUE(builder->AddFactory(&first));
    // One reference for the test and one for the builder: adding it again left no extra one
    // behind.
    EXPECT_EQ(first.refs, 2u);
    cKWRefPtr<cIKWWin> window;
    ASSERT_TRUE(builder->CreateWindowByKind(0x77, kKWWinIID, window.AsPPVoid()));
    // The extension's kind replaces the standard one.
    cKWRefPtr<cIKWWinText> text;
    ASSERT_TRUE(builder->CreateWindowByKind(kKWWinKindText, kKWWinIID, window.AsPPVoid()));
    EXPECT_FALSE(window->QueryInterface(kKWWinTextIID, text.AsPPVoid()));
    // Neither has the kind: the standard one answers.
    ASSERT_TRUE(builder->CreateWindowByKind(kKWWinKindBMP, kKWWinIID, window.AsPPVoid()));
    // The log reads as two starts, then a stop and start for the repeated add, one question each
    // for 0x77 and the text kind, both answered by second, and two questions for the bitmap kind
    // that both declined.
    EXPECT_EQ(log, (std::vector<std::string>{"first start", "second start", "first stop",
                                             "first start", "second asked", "second asked",
                                             "second asked", "first asked"}));

    log.clear();
    EXPECT_TRUE(builder->RemoveFactory(&second));
    EXPECT_FALSE(builder->RemoveFactory(&second));
    EXPECT_EQ(second.refs, 1u);
    // first is still listed and is a local of this test, so Shutdown must stop and release it
    // before the test returns.
    builder->Shutdown();
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"second stop", "first stop"}));
}

TEST_F(WinBuilderService, RefusesExtensionsThatDoNotAnswerOrDoNotStart)
{
    std::vector<std::string> log;
    cTestFactoryExtension silent(log, "silent", {1});
    cTestFactoryExtension failing(log, "failing", {1});
    silent.answers = false;
    failing.starts = false;
    // Fails at the query for the extension interface, before Start, so silent leaves no entry in
    // the log.
    EXPECT_FALSE(builder->AddFactory(&silent));
    EXPECT_FALSE(builder->AddFactory(&failing));
    // The reference taken by the query is given back when Start fails.
    EXPECT_EQ(failing.refs, 1u);
    void* out = &out;
    // Neither was listed, so no extension is asked for kind 1 and the log keeps its single entry.
    EXPECT_FALSE(builder->CreateWindowByKind(1, kKWWinIID, &out));
    EXPECT_EQ(out, &out);
    EXPECT_EQ(log, (std::vector<std::string>{"failing start"}));
}

// The controls of the object factory are the layout stand-ins, which note what is set on them.
class WinBuilderFactoryControls : public ::testing::Test
{
protected:
    WinBuilderFactoryControls()
    {
        world.frameWork.RemoveSystemService(world.builder.get());
        world.frameWork.AddSystemService(real.get());
        real->Init();
        // Init gives the light edge and silver the same value, 0xc0c0c0. Three distinct values let
        // the log tell which colour a call was given.
        real->SetColor(kKWColorUIEdgeDark, 0x11, 0x11, 0x11);
        real->SetColor(kKWColorUIEdgeLight, 0x22, 0x22, 0x22);
        real->SetColor(kKWColorSilver, 0x33, 0x33, 0x33);
        dark = LayoutHex(real->GetColor(kKWColorUIEdgeDark));
        light = LayoutHex(real->GetColor(kKWColorUIEdgeLight));
        silver = LayoutHex(real->GetColor(kKWColorSilver));
        LayoutLog().clear();
    }
    ~WinBuilderFactoryControls() override
    {
        // Puts the world back as it was before the members are destroyed; real is declared after
        // world and so goes before it.
        world.frameWork.RemoveSystemService(real.get());
        world.frameWork.AddSystemService(world.builder.get());
    }

    cListControlWorld world;
    cKWRefPtr<cKWWinBuilder> real{new cKWWinBuilder()};
    std::string dark, light, silver;
};

TEST_F(WinBuilderFactoryControls, OptionGroupsFillAutomaticallyToTheirAreaOr128)
{
    const KWRect area{10, 20, 110, 70};
    struct sCase
    {
        const KWRect* area;
        const char* fill;
        KWRect expected;
    };
    // With an area the fill length is its height, 70 - 20 = 50; without one it is 128 and the
    // window's area stays at zero.
    const sCase cases[] = {
        {nullptr, "SetAutoFill 0 128", {0, 0, 0, 0}},
        {&area, "SetAutoFill 0 50", area},
    };
    for (const sCase& c : cases)
    {
        LayoutLog().clear();
        cKWRefPtr<cIKWWinOptGrp> group;
        group.Attach(real->CreateOptGrp(0x81, cPXString("Pick"), c.area));
        ASSERT_TRUE(group);
        cIKWWin* window = group->GetWindow();
        EXPECT_EQ(window->GetID(), 0x81u);
        EXPECT_STREQ(window->GetCaption().ToChar(), "Pick");
        KWRect got{};
        window->GetArea(got);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.bottom, c.expected.bottom);
        EXPECT_EQ(LayoutLog(),
                  (std::vector<std::string>{
                      "SetStyleFlag 0x1 1", "SetStyleFlag 0x4 0", "SetStyleFlag 0x8 1",
                      "SetOutlineColors " + dark + " " + dark + " " + light + " " + dark, c.fill}));
    }
}

TEST_F(WinBuilderFactoryControls, SpinnersAndLineInputsGetTheirIdLast)
{
    cKWRefPtr<cIKWWinSpinner> spinner;
    spinner.Attach(real->CreateSpinner(0x91, 2, -5, 50, 5, 10));
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->GetWindow()->GetID(), 0x91u);
    // The range is set before the value, so that 10 is judged against -5 to 50 and not against an
    // earlier range. No image is registered, hence the two nulls.
    EXPECT_EQ(LayoutLog(), (std::vector<std::string>{
                               "SetImage null null", "SetRange -5 50", "SetValue 10",
                               "ValueNotification 10", "SetStepSize 5", "SetDigits 2",
                               "SetOutlineColors " + dark + " " + dark + " " + light + " " + light,
                               "SetFontColor 2 " + silver}));

    LayoutLog().clear();
    cKWRefPtr<cIKWWinLineInput> input;
    input.Attach(real->CreateLineInput(0x92, false));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->GetWindow()->GetID(), 0x92u);
    EXPECT_EQ(LayoutLog(),
              (std::vector<std::string>{"SetEditable 0", "SetStyle 2", "SetOutlineColor 0 " + dark,
                                        "SetOutlineColor 1 " + light}));
}

TEST_F(WinBuilderFactoryControls, ListBoxKindsTakeTheFaceFillAndTheInterfaceColours)
{
    // Init registers white for the face; a different colour shows that the list box takes its fill
    // from the table when it is made.
    real->SetColor(kKWColorUIFace, 0x44, 0x55, 0x66);
    real->SetColor(kKWColorUIText, 0x01, 0x02, 0x03);
    cKWRefPtr<cIKWWinListBox> list;
    ASSERT_TRUE(real->CreateWindowByKind(kKWWinKindListBox, kKWWinListBoxIID, list.AsPPVoid()));
    EXPECT_EQ(list->GetWindow()->GetFillColorWord() & 0xffffff, 0x445566u);
    const std::string text = LayoutHex(real->GetColor(kKWColorUIText));
    const std::string hilite = LayoutHex(real->GetColor(kKWColorUITextHilite));
    const std::string disabled = LayoutHex(real->GetColor(kKWColorUITextDisabled));
    const std::string highlight = LayoutHex(real->GetColor(kKWColorUIHighlight));
    // Text colour index 2 is the highlighted and 1 the disabled one, set after the normal colour
    // at 0. No default font is registered, so SetFont gets null.
    EXPECT_EQ(LayoutLog(), (std::vector<std::string>{
                               "SetFont null", "SetTextColor 0 " + text, "SetTextColor 2 " + hilite,
                               "SetTextColor 1 " + disabled, "SetHighlightColor " + highlight,
                               "SetHighlightAlpha 1", "SetOutline 1", "SetSunken 1",
                               "SetOutlineColors " + dark + " " + light}));
}

} // namespace
