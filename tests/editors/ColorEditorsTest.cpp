/*
 * Drives the colour wheel, the "Pick color" dialog, the swatch and the colour ramp editor with
 * direct mouse, button and grid calls, then checks their state, their pixels or the words they
 * store. Helpers make each control, add it to the fixture's root and keep a reference in a shared
 * list, which the destructor shuts down. For the dialog, a test first installs a handler for modal
 * runs and then calls PickColor, which runs it. Ramp tests load position and colour words, act on
 * the grid or the buttons and read the value back; their picker is a plain function, so no dialog
 * opens.
 */
#include "editors/controls/cVYRWinColorRampEditor.h"
#include "editors/controls/cVYRWinColorWheel.h"
#include "gfx/2d/cKWBitmap.h"
#include "tests/editors/PropertyEditorFixture.h"
#include "ui/controls/grid/cIKWWinGrid.h"
#include "ui/controls/textedit/cIKWWinTextEdit.h"
#include "ui/window/KWWinMsg.h"
#include "ui/window/cIKWWinGen.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

class ColorEditors : public cPropertyEditorWorld
{
protected:
    ColorEditors() : cPropertyEditorWorld("") {}
    ~ColorEditors() override
    {
        // Each window is shut down while its reference is still held. The list lets go of the
        // references after this body, and the base fixture with its root is destroyed later still.
        for (const cKWRefPtr<KWWin>& window : windows)
            window->Shutdown();
    }

    // A wheel of the size at (0, 0), added to the root.
    cVYRWinColorWheel* Wheel(Sint32 width, Sint32 height)
    {
        auto* wheel = new cVYRWinColorWheel;
        // The list's reference keeps the wheel alive until the fixture ends, so tests may use the
        // raw pointer that is returned.
        windows.emplace_back(wheel);
        wheel->SetArea(0, 0, width, height);
        EXPECT_TRUE(root->AddChild(wheel));
        // The centre, radii and triangle box come from the area, so this has to follow SetArea.
        wheel->ComputeGeometry();
        return wheel;
    }
    static void Click(cVYRWinColorWheel* wheel, Sint32 x, Sint32 y)
    {
        wheel->OnMouseDownL(x, y, 0);
        wheel->OnMouseUpL(x, y, 0);
    }
    // Runs each "Pick color" dialog through the test's function on its wheel.
    void OnPicker(std::function<void(cVYRWinColorWheel*)> run)
    {
        // The handler stands in for the modal loop and runs inside PickColor. A later OnPicker
        // call replaces it, so each dialog needs its handler installed beforehand.
        manager->onModal = [this, run](cIKWWin* dialog) -> Sint32
        {
            captions.push_back(dialog->GetCaption().ToChar());
            EXPECT_EQ(dialog->GetParent(), root.get());
            KWRect area;
            dialog->GetArea(area);
            EXPECT_EQ(area.left, 320 - 200);
            EXPECT_EQ(area.bottom, 240 + 139);
            auto* wheel = static_cast<cVYRWinColorWheel*>(dialog->GetChildByID(kVYRColorWheelID));
            EXPECT_NE(wheel, nullptr);
            if (wheel)
                run(wheel);
            // The answer is 0 in runs that pick a colour as well as in the one that doesn't, so
            // PickColor's result comes from the wheel and not from this number.
            return 0;
        };
    }
    cKWRefPtr<cKWBitmap> Surface(Uint32 width, Uint32 height)
    {
        cKWRefPtr<cKWBitmap> surface(new cKWBitmap);
        EXPECT_TRUE(surface->Create(width, height, cKWPixelFormat(kKWPixelFormat_X8R8G8B8)));
        // This fill is the mark of an untouched pixel: tests compare with 0x123456 to prove that
        // nothing was drawn there.
        surface->Clear(0x123456, nullptr);
        return surface;
    }
    static Uint32 At(cIKWBitmap* surface, Sint32 x, Sint32 y)
    {
        // The format leaves the top byte unused, so it is masked off and only red, green and blue
        // are compared.
        return surface->GetPixel(Uint32(x), Uint32(y)) & 0xffffff;
    }

    std::vector<cKWRefPtr<KWWin>> windows;
    std::vector<std::string> captions;
};

} // namespace

TEST_F(ColorEditors, TheWheelsGeometryFollowsItsArea)
{
    cVYRWinColorWheel* wheel = Wheel(400, 280);
    EXPECT_EQ(wheel->GetCentreX(), 140.0f);
    EXPECT_EQ(wheel->GetCentreY(), 140.0f);
    EXPECT_EQ(wheel->GetOuterRadius(), 139.0f);
    // Three quarters of the outer radius: 139 * 0.75 = 104.25.
    EXPECT_EQ(wheel->GetInnerRadius(), 104.25f);
    const KWRect& box = wheel->GetTriangleBox();
    // The triangle stands in the inner circle with its upright side on the left and its apex on
    // the right. That side lies half the inner radius left of the centre: 140 - 52.125 = 87.875,
    // cut to 87. The width is 1.5 * 104.25, about 156, and the height is 104.25 times the root of
    // 3, about 180.
    EXPECT_EQ(box.left, 87);
    EXPECT_EQ(box.top, 49);
    EXPECT_EQ(box.right, 87 + 156);
    EXPECT_EQ(box.bottom, 49 + 180);
}

// Radii 160 and 120 about (161, 161): the ring's edges lie on whole pixels.
TEST_F(ColorEditors, TheRingSetsHueAndOpacityAndItsDragFollowsOffTheRing)
{
    cVYRWinColorWheel* wheel = Wheel(400, 322);
    wheel->SetColor(0xffff0000);
    Click(wheel, 161 + 120, 161);
    EXPECT_EQ(wheel->GetColor(), 0x00ff0000u) << "the inner edge is transparent";
    Click(wheel, 161 + 160, 161);
    EXPECT_EQ(wheel->GetColor(), 0xffff0000u);
    // Opacity grows linearly across the ring: radius 140 is half way from 120 to 160, and 127.5
    // rounds to 0x80. The angle of 90 degrees gives the hue.
    Click(wheel, 161, 161 - 140);
    EXPECT_EQ(wheel->GetColor(), 0x807fff00u)
        << "a quarter turn, just short of half way from yellow to green";

    wheel->OnMouseDownL(161 + 140, 161, 0);
    ASSERT_TRUE(wheel->IsDragging());
    // The pointer is now 300 from the centre. Once a drag has begun on the ring, the radius is
    // held to the ring's range, so opacity stops at 0xff instead of growing further.
    wheel->OnMouseMove(161, 161 - 300, 0);
    EXPECT_EQ(wheel->GetColor(), 0xff7fff00u) << "outside the ring: opaque";
    wheel->OnMouseMove(160, 160, 0);
    EXPECT_EQ(wheel->GetColor() >> 24, 0u) << "inside it: transparent";
    EXPECT_EQ(wheel->GetSaturation(), 1.0f) << "the triangle's part stays";
    wheel->OnMouseUpL(160, 160, 0);
    EXPECT_FALSE(wheel->IsDragging());
    const Uint32 held = wheel->GetColor();
    wheel->OnMouseMove(300, 161, 0);
    EXPECT_EQ(wheel->GetColor(), held) << "no drag, no change";

    // In the triangle's box but outside the triangle and off the ring: nothing starts.
    wheel->OnMouseDownL(141, 62, 0);
    // The point is about 101 from the centre, inside the inner radius of 120. It lies 40 right of
    // the triangle's left side, where the sloping edge is some 23 below the box's top, but is
    // itself only about 5 below it.
    EXPECT_FALSE(wheel->IsDragging());
    EXPECT_EQ(wheel->GetColor(), held);
}

TEST_F(ColorEditors, PickColorShowsTheStartingColourAndReturnsThePickedOne)
{
    OnPicker(
        [](cVYRWinColorWheel* wheel)
        {
            // A grey has no hue of its own, so the wheel falls back to red with saturation 0. The
            // grey level is 128 / 255 = 0.502.
            EXPECT_EQ(wheel->GetHue().red, 1.0f);
            EXPECT_EQ(wheel->GetHue().green, 0.0f);
            EXPECT_EQ(wheel->GetSaturation(), 0.0f);
            EXPECT_NEAR(wheel->GetGrey(), 0.502f, 0.0005f);
            wheel->ComputeGeometry();
            const KWRect& box = wheel->GetTriangleBox();
            Click(wheel, box.left, box.top + (box.bottom - box.top) / 2);
        });
    EXPECT_EQ(PickColor(0xff808080), 0xff808080u) << "the triangle's left middle is that grey";
    // Three quarters down the left edge: the grey of that level, whatever the hue was.
    Uint32 grey = 0;
    OnPicker(
        [&grey](cVYRWinColorWheel* wheel)
        {
            wheel->ComputeGeometry();
            const KWRect& box = wheel->GetTriangleBox();
            const Sint32 span = box.bottom - box.top - 1;
            Click(wheel, box.left, box.top + 3 * span / 4);
            // Repeats the click's integer division so that both use the same pixel row. For a box
            // 180 high, span is 179, the row is 3 * 179 / 4 = 134, and the grey is 134 / 179 *
            // 255, rounded to 191.
            grey = static_cast<Uint32>(static_cast<double>(3 * span / 4) / span * 255 + 0.5);
        });
    const Uint32 picked = PickColor(0xff00ff00);
    EXPECT_GT(grey, 180u);
    // The start colour was pure green, yet the result has equal channels: on the left edge the hue
    // has no weight. The opacity stays 0xff because the ring was not clicked.
    EXPECT_EQ(picked, 0xff000000u | grey << 16 | grey << 8 | grey);
    OnPicker([](cVYRWinColorWheel*) {});
    const Uint32 children = root->GetChildCount();
    EXPECT_EQ(PickColor(0x4012abcd), 0x4012abcdu) << "closed at once";
    EXPECT_EQ(captions, (std::vector<std::string>(3, "Pick color")));
    EXPECT_EQ(root->GetChildCount(), children) << "the dialog is gone";
}

TEST_F(ColorEditors, TheSwatchLaysTheColourOverACheckerboard)
{
    cKWRefPtr<cKWBitmap> surface = Surface(10, 10);
    VYRDrawColorSwatch(surface, KWRect{1, 1, 7, 7}, 0x80ff0000);
    // At opacity 0x80, red adds 0x80 to the red byte alone: 0xef is 0x80 + 0x6f. The two lower
    // bytes show what is left of the checkerboard's grey.
    const Uint32 light = 0xef6f6f;
    const Uint32 dark = 0xdf5f5f;
    EXPECT_EQ(At(surface, 1, 1), light);
    EXPECT_EQ(At(surface, 4, 4), light);
    EXPECT_EQ(At(surface, 5, 1), dark) << "the cell at (5, 1): 5 ^ 1 has bit 2";
    // The cells are 4 pixels wide and count from the rectangle's corner. This pixel is at offset
    // (5, 3), and 5 ^ 3 = 6 has bit 2, so it is dark; (5, 5) is at offset (4, 4), which gives 0
    // and is light.
    EXPECT_EQ(At(surface, 6, 4), dark);
    EXPECT_EQ(At(surface, 1, 5), dark);
    EXPECT_EQ(At(surface, 5, 5), light);
    // The right and bottom edges are exclusive: column 6 is the last one painted.
    EXPECT_EQ(At(surface, 7, 1), 0x123456u) << "cut to the rectangle";
    EXPECT_EQ(At(surface, 0, 0), 0x123456u);
}

TEST_F(ColorEditors, TheWheelDrawsRingTriangleAndSwatch)
{
    cVYRWinColorWheel* wheel = Wheel(400, 322);
    wheel->SetColor(0xffff0000);
    cKWRefPtr<cKWBitmap> surface = Surface(400, 322);
    wheel->DrawInto(surface, 0, 0, 400);
    const Uint32 ring = At(surface, 161 + 159, 161);
    EXPECT_GE(ring >> 16, 250u);
    // Radius 159 is 39/40 opaque. Even a white ground would add no more than 255 / 40, about 6, to
    // green and blue.
    EXPECT_LE(ring & 0xffff, 0x0808u) << "red near the outer edge at angle 0";
    const KWRect& box = wheel->GetTriangleBox();
    EXPECT_EQ(At(surface, box.left, box.top + (box.bottom - box.top) / 2), 0x7f7f7fu)
        << "the left edge is grey, a little darker than its place for the 1.001";
    EXPECT_EQ(At(surface, box.left + 1, box.top + 1), 0x020101u) << "black at the top";
    // At the centre black, white and the hue weigh a third each: red gets 2/3 of 255 = 0xaa, green
    // and blue get 1/3 = 0x55.
    EXPECT_EQ(At(surface, 161, 161), 0xaa5555u) << "a third of the way to the red apex";
    EXPECT_EQ(At(surface, box.left + 120, box.top + 10), 0x123456u) << "outside the triangle";
    EXPECT_EQ(At(surface, 330, 10), 0xff0000u) << "an opaque swatch";
    EXPECT_EQ(At(surface, 5, 5), 0x123456u) << "outside the ring nothing is drawn";
}

class ColorRamp : public ColorEditors
{
protected:
    cVYRWinColorRampEditor* Open(std::vector<Uint32> words)
    {
        cKWRefPtr<cIVYRPropertyValueEditor> made;
        EXPECT_TRUE(com.GetClassObject(kVYRColorRampEditorCID, kVYRPropertyValueEditorIID,
                                       made.AsPPVoid()));
        cKWVariant value;
        value.SetUint32Array(words.data(), static_cast<Uint32>(words.size()));
        // The value is set before the window has an area or a parent, so the editor has to accept
        // it in that state.
        made->SetValue(value);
        auto* ramp = static_cast<cVYRWinColorRampEditor*>(made->GetWindow());
        windows.emplace_back(ramp);
        ramp->SetArea(0, 0, 300, 200);
        EXPECT_TRUE(root->AddChild(ramp));
        // Inverts the colour and keeps the opacity. Applied twice it gives the old colour back, so
        // an unwanted second pick would show.
        ramp->SetPicker([](Uint32 colour) { return colour ^ 0xffffff; });
        return ramp;
    }
    static cKWRefPtr<cIKWWinGrid> Grid(cVYRWinColorRampEditor* ramp)
    {
        cKWRefPtr<cIKWWinGrid> grid;
        ramp->GetChildByIDAs(kVYRRampGridID, kKWWinGridIID, grid.AsPPVoid());
        return grid;
    }
    static std::vector<Uint32> Stored(cVYRWinColorRampEditor* ramp)
    {
        cKWVariant value;
        ramp->StoreValue(value);
        const Uint32* words = value.GetUint32Array();
        // An empty value may have no array, so null is read as no words.
        return words ? std::vector<Uint32>(words, words + value.GetCount()) : std::vector<Uint32>();
    }
    static void ClickColour(cVYRWinColorRampEditor* ramp, Sint32 row)
    {
        cKWRefPtr<cIKWWinGrid> grid = Grid(ramp);
        grid->SelectOnly(2, row);
        // The hit is a local whose address travels in the message, so it is valid only while
        // DoWinMsg runs.
        KWWinGridHit hit{kKWWinGridPartCell, 2, row};
        ramp->DoWinMsg({kKWWinGridNotifyClick, reinterpret_cast<std::uintptr_t>(grid.get()),
                        reinterpret_cast<std::uintptr_t>(&hit)});
    }
};

TEST_F(ColorRamp, PairsBecomeRowsAndAnOddLastWordIsDropped)
{
    cVYRWinColorRampEditor* ramp = Open({10, 0xff112233, 20, 0x80445566, 30});
    ASSERT_EQ(ramp->GetEntries().size(), 2u);
    EXPECT_EQ(Stored(ramp), (std::vector<Uint32>{10, 0xff112233, 20, 0x80445566}));
    cKWRefPtr<cIKWWinGrid> grid = Grid(ramp);
    cPXString text;
    grid->GetCellText(1, 1, text);
    EXPECT_STREQ(text.ToChar(), "80445566");
    grid->GetCellText(0, 0, text);
    EXPECT_STREQ(text.ToChar(), "10");
    grid->GetColTitle(2, text);
    EXPECT_STREQ(text.ToChar(), "Color");

    ClickColour(ramp, 1);
    EXPECT_EQ(ramp->GetEntries()[1].colour, 0x80bbaa99u) << "the picker's colour";
    ClickColour(ramp, 0);
    grid->SelectOnly(1, 0);
    ramp->DoWinMsg({kKWWinGridNotifyClick, reinterpret_cast<std::uintptr_t>(grid.get()), 0});
    // 0xff112233 was inverted once, by the click before. Had the second notification picked too,
    // the entry would be 0xff112233 again.
    EXPECT_EQ(ramp->GetEntries()[0].colour, 0xffeeddccu) << "only the Color column picks";
}

// The three buttons stand in a row in the order Add, Delete, Refresh, apart from each other, so
// that each reads as a button of its own, and above the grid.
TEST_F(ColorRamp, ItsButtonsStandApartInARowAboveTheGrid)
{
    cVYRWinColorRampEditor* ramp = Open({10, 0xff112233});
    cIKWWin* add = ramp->GetChildByID(kVYRRampAddID);
    cIKWWin* remove = ramp->GetChildByID(kVYRRampDeleteID);
    cIKWWin* refresh = ramp->GetChildByID(kVYRRampRefreshID);
    ASSERT_TRUE(add && remove && refresh);
    EXPECT_GE(remove->GetLeft(), add->GetRight() + 4);
    EXPECT_GE(refresh->GetLeft(), remove->GetRight() + 4);
    EXPECT_EQ(add->GetTop(), remove->GetTop());
    EXPECT_EQ(add->GetTop(), refresh->GetTop());
    EXPECT_LE(add->GetBottom(), Grid(ramp)->GetWin()->GetTop());
}

TEST_F(ColorRamp, OneEntryCannotBeDeletedNorRecoloured)
{
    cVYRWinColorRampEditor* ramp = Open({5, 0xff000000});
    Grid(ramp)->SelectOnly(0, 0);
    // The button reports the click as handled although the last entry stays, so the proof is in
    // the stored words.
    EXPECT_TRUE(ramp->OnButton(kVYRRampDeleteID));
    ClickColour(ramp, 0);
    EXPECT_EQ(Stored(ramp), (std::vector<Uint32>{5, 0xff000000}));
}

TEST_F(ColorRamp, AddCopiesTheSelectedEntryAndAnEmptyRampGainsBlack)
{
    cVYRWinColorRampEditor* ramp = Open({1, 0x11, 2, 0x22, 3, 0x33});
    Grid(ramp)->SelectOnly(0, 1);
    EXPECT_TRUE(ramp->OnButton(kVYRRampAddID));
    // The copy goes next to its source with the same position and colour; the entries after it
    // keep their order.
    EXPECT_EQ(Stored(ramp), (std::vector<Uint32>{1, 0x11, 2, 0x22, 2, 0x22, 3, 0x33}));
    cPXString text;
    Grid(ramp)->GetCellText(0, 3, text);
    EXPECT_STREQ(text.ToChar(), "3") << "the rows after the copy moved down";
    Grid(ramp)->SelectOnly(1, 1);
    EXPECT_TRUE(ramp->OnButton(kVYRRampDeleteID));
    EXPECT_EQ(Stored(ramp), (std::vector<Uint32>{1, 0x11, 2, 0x22, 3, 0x33}));

    cVYRWinColorRampEditor* empty = Open({});
    EXPECT_TRUE(empty->OnButton(kVYRRampAddID));
    EXPECT_EQ(Stored(empty), (std::vector<Uint32>{0, 0xff000000}));
}

// Typed texts count at "Refresh", which sorts by position first; positions beyond an int are
// read modulo 2^32.
// The positions and colours are text fields: what is typed into them is stored in the rows'
// order, and Refresh sorts the rows by position first.
TEST_F(ColorRamp, RefreshSortsAndReadsTheTypedTexts)
{
    cVYRWinColorRampEditor* ramp = Open({1, 0x11, 2, 0x22, 3, 0x33});
    cKWRefPtr<cIKWWinGrid> grid = Grid(ramp);
    // A failed ASSERT leaves this lambda only, and the test body goes on.
    const auto type = [&grid](Sint32 col, Sint32 row, const char* text)
    {
        cIKWWin* field = nullptr;
        ASSERT_TRUE(grid->GetCellWindow(col, row, field) && field) << col << ", " << row;
        cKWRefPtr<cIKWWinTextEdit> edit;
        ASSERT_TRUE(field->QueryInterface(kKWWinTextEditIID, edit.AsPPVoid()));
        edit->SetText(text, Uint32(std::strlen(text)), false);
    };
    type(0, 0, "12abc");
    type(1, 0, "zz");
    // 4294967297 is 2^32 + 1 and reads as 1. "12abc" counts up to its first letter, and "zz",
    // having no hex digit, gives 0.
    type(0, 1, "4294967297");
    type(0, 2, "-7");
    type(1, 2, "FF00ff00");
    EXPECT_EQ(Stored(ramp),
              (std::vector<Uint32>{12, 0, 1, 0x22, static_cast<Uint32>(-7), 0xff00ff00}))
        << "stored as typed, in the rows' order";
    EXPECT_TRUE(ramp->OnButton(kVYRRampRefreshID));
    // The sort compares positions as signed numbers: -7 is stored as 0xfffffff9 but comes first.
    // Each colour moves with its position.
    EXPECT_EQ(Stored(ramp),
              (std::vector<Uint32>{static_cast<Uint32>(-7), 0xff00ff00, 1, 0x22, 12, 0}));
    cPXString text;
    grid->GetCellText(0, 1, text);
    EXPECT_STREQ(text.ToChar(), "1");
    grid->GetCellText(1, 2, text);
    EXPECT_STREQ(text.ToChar(), "00000000");
}
