/*
 * Checks the tool that puts text labels on the city map, from its arithmetic up to its dialog. The
 * static snapping and turning functions are run against tables first. Then the tool works on a
 * test city, where mouse and key calls place, drag, turn and delete a label, and the ground under
 * it decides colour, size and place. That fixture must have the prop manager in the city before
 * the tool's Init and keep it until after the tool's Shutdown. Last, the text dialog runs with
 * real toolkit windows under a scripted modal loop.
 */
#include "city/cIVYRPropManager.h"
#include "city/cVYRTextDecalOccupant.h"
#include "gameui/tools/cVYRLabelTool.h"
#include "tests/gameui/ToolCityFixture.h"
#include "tests/ui/LayoutServiceStandIn.h"
#include "tests/ui/WinMgrSupport.h"
#include "ui/controls/KWWinBtn.h"
#include "ui/controls/textedit/KWWinTextEdit.h"
#include "ui/window/KWWinGen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Records the sound ids in the order the tool asks for them instead of playing them, so a test can
// tell which step made a sound and which was silent.
class cHeardLabelTool final : public cVYRLabelTool
{
public:
    void PlaySound(Uint32 id) override { heard.push_back(id); }
    std::vector<Uint32> heard;
};

// Create hands out the general interface, so the label interface is queried from it. The first
// reference ends with this function, and the returned one keeps the label alive.
cKWRefPtr<cIVYRTextDecalOccupant> NewLabel(const char* text)
{
    const cKWRefPtr<cIKWUnknown> made(cVYRTextDecalOccupant::Create());
    cKWRefPtr<cIVYRTextDecalOccupant> label;
    EXPECT_TRUE(made->QueryInterface(kVYRTextDecalOccupantIID, label.AsPPVoid()));
    label->SetText(cPXString(text));
    return label;
}

// Returns a std::string so that comparisons with literals go by content and not by pointer.
std::string TextOf(cIVYRTextDecalOccupant* label)
{
    cPXString text;
    label->GetText(text);
    return text.ToChar();
}

} // namespace

TEST(LabelSnap, RoadPiecesTurnAndShiftTheLabelBySides)
{
    // Side bytes in the order -x, -z, +x, +z; 2 is straight, 1 and 3 diagonal.
    struct sCase
    {
        const char* what;
        Uint8 sides[4];
        Uint32 orientation;
        Sint32 dx, dz;
    };
    // Orientation 0 runs along z, 1 along x, and 2 and 3 are the two diagonals. A straight side
    // next to a diagonal one moves the label by 4, a quarter of a 16-unit cell, towards both
    // sides: {2, 1, 0, 0} gives -4, -4. In the last row 0x0a and 0x1a both leave 2 in their low
    // three bits, so it equals straight along x. Sides that fit no rule fall back to orientation 1
    // with no shift.
    const sCase cases[] = {
        {"straight along x", {2, 0, 2, 0}, 1, 0, 0},
        {"straight along z", {0, 2, 0, 2}, 0, 0, 0},
        {"dead end towards -x", {2, 0, 0, 0}, 1, 0, 0},
        {"dead end towards +z", {0, 0, 0, 2}, 0, 0, 0},
        {"-x with a diagonal -z", {2, 1, 0, 0}, 2, -4, -4},
        {"+x with a diagonal +z", {0, 0, 2, 3}, 2, 4, 4},
        {"-x with a diagonal +z", {2, 0, 0, 1}, 3, -4, 4},
        {"-z with a diagonal +x", {0, 2, 1, 0}, 3, 4, -4},
        {"a T along x", {2, 2, 2, 0}, 1, 0, 0},
        {"-x with a diagonal +x fits no rule", {2, 0, 1, 0}, 1, 0, 0},
        {"a crossing", {2, 2, 2, 2}, 1, 0, 0},
        {"no side", {0, 0, 0, 0}, 1, 0, 0},
        {"only the low three bits count", {0x0a, 0, 0x1a, 0}, 1, 0, 0},
    };
    for (const sCase& c : cases)
    {
        // No case expects 99, so an output the function fails to write is noticed.
        Uint32 orientation = 99;
        Sint32 offset[2] = {99, 99};
        cVYRLabelTool::SnapByRoadSides(c.sides, orientation, offset);
        EXPECT_EQ(orientation, c.orientation) << c.what;
        EXPECT_EQ(offset[0], c.dx) << c.what;
        EXPECT_EQ(offset[1], c.dz) << c.what;
    }
}

TEST(LabelSnap, AvenuesTurnAndShiftTheLabelBySides)
{
    // Bit 2 of a side's byte moves the label towards that side.
    struct sCase
    {
        const char* what;
        Uint8 sides[4];
        Uint32 orientation;
        Sint32 dx, dz;
    };
    // The shift is 8, half a cell, on each axis. In {2, 4, 2 | 4, 0} the sides +x and -z have bit
    // 2 set, which gives 8, -8, while the straight x sides still give orientation 1. Diagonals
    // shift the label without that bit, and four of them cancel out to no shift at all.
    const sCase cases[] = {
        {"no side", {0, 0, 0, 0}, 1, 0, 0},
        {"along x, towards -x", {2 | 4, 0, 2, 0}, 1, -8, 0},
        {"along z, towards +z", {0, 2, 0, 2 | 4}, 0, 0, 8},
        {"along x, towards +x and -z", {2, 4, 2 | 4, 0}, 1, 8, -8},
        {"diagonal -x", {1, 0, 0, 1}, 2, -8, -8},
        {"diagonal -x the other way", {3, 0, 0, 0}, 3, -8, 8},
        {"diagonal +x", {0, 0, 1, 0}, 2, 8, 8},
        {"diagonal +x the other way", {0, 0, 3, 0}, 3, 8, -8},
        {"four diagonals", {1, 3, 1, 3}, 2, 0, 0},
        {"four diagonals the other way", {3, 1, 3, 1}, 3, 0, 0},
        {"two straight -x and +z", {2, 1, 3, 2}, 2, -8, 8},
        {"two straight -x and +x", {2, 1, 2, 3}, 3, -8, -8},
        {"two straight +x and +z", {1, 3, 2, 2}, 3, 8, 8},
        {"two straight +x and -z", {1, 2, 2, 3}, 2, 8, -8},
    };
    for (const sCase& c : cases)
    {
        // Starting values no case expects, as in the road test.
        Uint32 orientation = 99;
        Sint32 offset[2] = {99, 99};
        cVYRLabelTool::SnapByAvenueSides(c.sides, orientation, offset);
        EXPECT_EQ(orientation, c.orientation) << c.what;
        EXPECT_EQ(offset[0], c.dx) << c.what;
        EXPECT_EQ(offset[1], c.dz) << c.what;
    }
}

TEST(LabelSnap, HomeAndEndTurnTheLabelRound)
{
    // The orientation numbers do not follow the angle, so the order is spelled out: Home goes 0,
    // 3, 1, 2 and back to 0, and End goes the opposite way. Each step changes between a straight
    // and a diagonal direction.
    const Uint32 homes[] = {3, 1, 2, 0};
    const Uint32 ends[] = {2, 1, 3, 0};
    Uint32 home = 0, end = 0;
    for (int i = 0; i < 4; ++i)
    {
        home = cVYRLabelTool::TurnedOrientation(home, true);
        end = cVYRLabelTool::TurnedOrientation(end, false);
        EXPECT_EQ(home, homes[i]) << i;
        EXPECT_EQ(end, ends[i]) << i;
    }
    // End must undo Home from all four orientations, not just along the cycle that starts at 0.
    for (Uint32 o = 0; o < 4; ++o)
        EXPECT_EQ(
            cVYRLabelTool::TurnedOrientation(cVYRLabelTool::TurnedOrientation(o, true), false), o);
}

namespace
{

// Puts a real prop manager into the test city and makes the tool under test the view's current
// control.
class LabelTool : public cToolCityTest
{
protected:
    void SetUp() override
    {
        cToolCityTest::SetUp();
        ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRPropManagerCID, kVYRPropManagerIID,
                                                       props.AsPPVoid()));
        // The cached subsystem pointers are taken from the city's slots, so they are refreshed
        // after the slot is filled and before anything is initialised.
        testCity->subsystems[kVYRSubsystemPropManager] = props;
        CacheCitySubsystems();
        ASSERT_TRUE(props->Init());
        tool = new cHeardLabelTool();
        view.current = tool.get();
        ASSERT_TRUE(tool->Init());
    }
    // The reverse of SetUp: the tool shuts down while the prop manager still works. The slot is
    // then emptied and the cache refreshed before the last reference goes, so no cached pointer to
    // a freed manager remains.
    void TearDown() override
    {
        view.current = nullptr;
        tool->Shutdown();
        tool.Reset();
        props->Shutdown();
        testCity->subsystems[kVYRSubsystemPropManager] = nullptr;
        CacheCitySubsystems();
        props.Reset();
        cToolCityTest::TearDown();
    }
    // A piece of the types on the cell with the side word, filed in the traffic map.
    void Lay(Sint32 x, Sint32 z, Uint32 types, Uint32 word)
    {
        cVYRNetworkOccupant& piece = Piece(x, z, types, 0);
        // A piece can carry several network types, and each type whose bit is set gets the same
        // edge word.
        for (Uint8 type = 0; type < 13; ++type)
            if (types & (1u << type))
                piece.SetEdgeWord(type, word);
        // Without this entry the piece would exist but could not be looked up by its cell in the
        // traffic map.
        EXPECT_TRUE(network->InsertCellRecord(x, z, &piece));
    }
    cKWRefPtr<cIVYRPropManager> props;
    cKWRefPtr<cHeardLabelTool> tool;
};

} // namespace

TEST_F(LabelTool, ALabelTakesColourSizeAndPlaceFromTheGroundUnderIt)
{
    // Each network type is one bit of the types mask, and the same bit number picks the edge word
    // in Lay.
    constexpr Uint32 kRoad = 1u << 0, kStreet = 1u << 3, kAvenue = 1u << 6, kRail = 1u << 1;
    struct sCase
    {
        const char* what;
        Uint32 types;
        Uint32 word;
        Float32 colour[3];
        Float32 scale;
        Sint32 dx, dz;
        Uint32 orientation;
        bool snapped;
    };
    // The words lead back to the snapping tables. The bending road's 2 | 1 << 8 unpacks to {2, 1,
    // 0, 0}, hence orientation 2 and a shift of -4, -4. The avenue's first byte is 2 | 4, which
    // moves the label 8 towards -x.
    const sCase cases[] = {
        {"open land", 0, 0, {127.5f, 255.0f, 127.5f}, 2.0f, 0, 0, 1, false},
        {"road along x", kRoad, 2u | 2u << 16, {255.0f, 229.5f, 0.0f}, 0.8f, 0, 0, 1, true},
        {"rail along z", kRail, 2u << 8 | 2u << 24, {255.0f, 229.5f, 0.0f}, 0.8f, 0, 0, 0, true},
        {"street along z",
         kStreet,
         2u << 8 | 2u << 24,
         {255.0f, 229.5f, 0.0f},
         0.64f,
         0,
         0,
         0,
         true},
        {"road bending to a diagonal",
         kRoad,
         2u | 1u << 8,
         {255.0f, 229.5f, 0.0f},
         0.8f,
         -4,
         -4,
         2,
         true},
        {"avenue kept to its -x side",
         kAvenue,
         (2u | 4u) | 2u << 16,
         {255.0f, 229.5f, 0.0f},
         2.0f,
         -8,
         0,
         1,
         true},
    };
    Sint32 cellX = 4;
    for (const sCase& c : cases)
    {
        // The cases stand on cells 7, 10, 13 and so on in one row, so each has untouched ground
        // and no piece touches the one before.
        cellX += 3;
        if (c.types)
            Lay(cellX, 9, c.types, c.word);
        const cKWRefPtr<cIVYRTextDecalOccupant> label = NewLabel("here");
        // The point lies off the cell's centre on both axes, at 3 and 11 of 16, so that snapping
        // to the centre at 8 cannot be mistaken for staying put.
        const Float32 at[3] = {cellX * 16.0f + 3.0f, 0.0f, 9 * 16.0f + 11.0f};
        tool->PlaceLabel(at, label);
        auto* decal = dynamic_cast<cVYRTextDecalOccupant*>(label.get());
        ASSERT_TRUE(decal);
        Float32 r = 0, g = 0, b = 0;
        decal->GetColour(r, g, b);
        EXPECT_FLOAT_EQ(r, c.colour[0]) << c.what;
        EXPECT_FLOAT_EQ(g, c.colour[1]) << c.what;
        EXPECT_FLOAT_EQ(b, c.colour[2]) << c.what;
        EXPECT_FLOAT_EQ(decal->GetScale(), c.scale) << c.what;
        EXPECT_EQ(decal->GetTextOrientation(), c.orientation) << c.what;
        Float32 position[3] = {};
        decal->GetPosition(position);
        // On a network the label leaves the given point for the cell's centre plus the shift; on
        // open land it stays. The avenue case is on cell 22, so x becomes 352 + 8 - 8 = 352, the
        // cell's edge.
        const Float32 wantX = c.snapped ? cellX * 16.0f + 8.0f + c.dx : at[0];
        const Float32 wantZ = c.snapped ? 9 * 16.0f + 8.0f + c.dz : at[2];
        EXPECT_FLOAT_EQ(position[0], wantX) << c.what;
        EXPECT_FLOAT_EQ(position[2], wantZ) << c.what;
    }
}

// One label goes through its whole life here, and each step starts from the state the step before
// left, so the steps cannot be reordered.
TEST_F(LabelTool, LabelsArePlacedPickedDraggedTurnedAndDeleted)
{
    cHeardLabelTool& t = *tool;
    // At serves both as a mouse coordinate and, in the position checks below, as the world
    // coordinate of the cell's centre.
    const Sint32 at = cToolView::At(12);
    // Without a dialog the new label keeps its first text.
    ASSERT_TRUE(t.OnMouseDown(at, at, 0x10));
    t.OnMouseUp(at, at, 0);
    auto* label = dynamic_cast<cVYRTextDecalOccupant*>(t.GetCurrentLabel());
    ASSERT_TRUE(label);
    EXPECT_TRUE(Stands(label->GetOccupant()));
    // The current label is drawn with its own alpha, which tells the user which label a key or a
    // press would act on. Moving the mouse away puts the resting alpha back.
    EXPECT_FLOAT_EQ(label->GetAlpha(), cVYRLabelTool::kCurrentAlpha);
    EXPECT_EQ(t.GetState(), cVYRLabelTool::kStateIdle);
    // Placing a new label is silent, which is why the pick-up below must be the first sound
    // recorded.
    EXPECT_TRUE(t.heard.empty());

    // Hovering off and on.
    t.OnMouseMove(cToolView::At(40), cToolView::At(40), 0);
    EXPECT_EQ(t.GetCurrentLabel(), nullptr);
    EXPECT_FLOAT_EQ(label->GetAlpha(), cVYRLabelTool::kRestAlpha);
    t.OnMouseMove(at, at, 0);
    EXPECT_EQ(t.GetCurrentLabel(), label);

    // A press picks it up, a move drags it to a road where it snaps.
    Lay(20, 12, 1u << 0, 2u | 2u << 16);
    ASSERT_TRUE(t.OnMouseDown(at, at, 0x10));
    // A press alone does not drag yet. The state changes with the first move, so a click without a
    // move leaves the label in place.
    EXPECT_EQ(t.GetState(), cVYRLabelTool::kStatePressed);
    ASSERT_EQ(t.heard.size(), 1u);
    EXPECT_EQ(t.heard.back(), cVYRLabelTool::kSoundPickedUp);
    // The mouse is 5 and -6 away from the centre, and the position check shows that the label
    // follows the snap and not the mouse.
    t.OnMouseMove(cToolView::At(20) + 5, cToolView::At(12) - 6, 0x10);
    EXPECT_EQ(t.GetState(), cVYRLabelTool::kStateDragging);
    // The dynamic layers are on just for the time of the drag; the release below switches them off
    // again.
    EXPECT_TRUE(label->IsDynamicLayers());
    Float32 position[3] = {};
    label->GetPosition(position);
    EXPECT_FLOAT_EQ(position[0], cToolView::At(20));
    EXPECT_FLOAT_EQ(position[2], cToolView::At(12));
    // The key is reported as not handled, and the label must still stand afterwards.
    EXPECT_FALSE(t.OnKeyDown(cVYRLabelTool::kKeyDelete, 0)) << "no deleting while dragging";
    EXPECT_TRUE(Stands(label->GetOccupant()));
    t.OnMouseUp(cToolView::At(20), cToolView::At(12), 0);
    EXPECT_FALSE(label->IsDynamicLayers());
    EXPECT_EQ(t.heard.back(), cVYRLabelTool::kSoundDropped);
    EXPECT_EQ(t.GetState(), cVYRLabelTool::kStateIdle);

    // Back on open land, Home turns it; four Homes bring it back.
    t.OnMouseDown(cToolView::At(20), cToolView::At(12), 0x10);
    EXPECT_EQ(t.GetState(), cVYRLabelTool::kStatePressed) << "the moved label is found anew";
    EXPECT_EQ(t.GetCurrentLabel(), label);
    t.OnMouseMove(at, at, 0x10);
    t.OnMouseUp(at, at, 0);
    ASSERT_EQ(t.GetCurrentLabel(), label);
    // The orientation after the drag is read and not assumed, so the turns are checked relative to
    // it.
    const Uint32 start = label->GetTextOrientation();
    const Uint32 homes[] = {
        cVYRLabelTool::TurnedOrientation(start, true),
        cVYRLabelTool::TurnedOrientation(cVYRLabelTool::TurnedOrientation(start, true), true)};
    // The label turns although the result is false: the tool acts on the key and still lets it
    // travel on.
    EXPECT_FALSE(t.OnKeyDown(cVYRViewInputControl::kKeyHome, 0)) << "the view gets it too";
    EXPECT_EQ(label->GetTextOrientation(), homes[0]);
    t.OnKeyDown(cVYRViewInputControl::kKeyHome, 0);
    EXPECT_EQ(label->GetTextOrientation(), homes[1]);
    t.OnKeyDown(cVYRViewInputControl::kKeyHome, 0);
    t.OnKeyDown(cVYRViewInputControl::kKeyHome, 0);
    EXPECT_EQ(label->GetTextOrientation(), start);

    // Idle, Delete takes it away.
    EXPECT_TRUE(t.OnKeyDown(cVYRLabelTool::kKeyDelete, 0));
    EXPECT_FALSE(Stands(label->GetOccupant()));
    EXPECT_EQ(t.GetCurrentLabel(), nullptr);
    EXPECT_FALSE(t.OnKeyDown(cVYRLabelTool::kKeyDelete, 0));
    // A press where the ground cannot be picked is left to other controls.
    EXPECT_FALSE(t.OnMouseDown(-4, -4, 0x10));
}

namespace
{

// The label's text dialog made of the real toolkit windows under the real window manager; the
// modal run delivers what a frame's action posts until the run's end is posted.
class LabelDialog : public WinMgrServiceFixture
{
protected:
    void SetUp() override
    {
        WinMgrServiceFixture::SetUp();
        frameWork.AddSystemService(layouts.get());
        // Replaces the endless modal loop with at most four frames. Each delivers the posted
        // messages and then looks for the end of the run; if none comes, the result is -1, so a
        // dialog that fails to close cannot hang the test.
        manager->modalLoop = [this](cIKWWin* key)
        {
            for (int frame = 0; frame < 4; ++frame)
            {
                // The action waits for the second frame, so the messages posted while the dialog
                // opened have been delivered before it.
                if (frame == 1 && onFrame)
                    onFrame(key);
                manager->ProcessPostedMessages();
                // Searched from the newest entry back, so the latest end of a run counts. The
                // result passes through Uint32 to Sint32 so that a negative code keeps its value.
                for (auto it = manager->inputs.rbegin(); it != manager->inputs.rend(); ++it)
                    if ((*it)[0] == kKWWinMsgEndModal)
                        return Sint32(Uint32((*it)[2]));
            }
            return Sint32(-1);
        };
        tool = new cVYRLabelTool();
    }
    void TearDown() override
    {
        tool.Reset();
        // The windows go before their manager.
        field.Reset();
        layouts->windows.clear();
        frameWork.RemoveSystemService(layouts.get());
        WinMgrServiceFixture::TearDown();
    }
    // The dialog as its layout lays it out.
    void Dialog()
    {
        cKWRefPtr<KWWinGen> dialog(new KWWinGen(manager.get(), manager->GetKeyboardState()));
        dialog->SetID(cVYRLabelTool::kDialogID);
        dialog->SetArea(0, 0, 300, 100);
        // The field is kept in the fixture as well, so that a test can inspect it after the dialog
        // has been taken down.
        field = new KWWinTextEdit(manager.get(), manager->GetKeyboardState(),
                                  kKWWinTextEditDefaultFlags | kKWWinTextEditSingleLine);
        field->SetID(cVYRLabelTool::kTextFieldID);
        field->SetArea(8, 32, 292, 54);
        dialog->AddChild(field.get());
        // The buttons start at 8, 98 and 188 and are 80 wide, so the last ends at 268, inside the
        // dialog's width of 300.
        Sint32 left = 8;
        for (Uint32 id :
             {cVYRLabelTool::kButtonOK, cVYRLabelTool::kButtonDelete, cVYRLabelTool::kButtonCancel})
        {
            cKWRefPtr<KWWinBtn> button(new KWWinBtn(manager.get(), manager->GetKeyboardState()));
            button->SetID(id);
            button->SetArea(left, 64, left + 80, 88);
            dialog->AddChild(button.get());
            left += 90;
        }
        layouts->windows[{cVYRLabelTool::kDialogInstance, cVYRLabelTool::kDialogID}] =
            static_cast<cIKWWin*>(dialog.get());
    }
    cKWRefPtr<cLayoutServiceStandIn> layouts{new cLayoutServiceStandIn()};
    cKWRefPtr<cVYRLabelTool> tool;
    cKWRefPtr<KWWinTextEdit> field;
    // Called once in each modal run, with the window the run was started for.
    std::function<void(cIKWWin*)> onFrame;
};

} // namespace

TEST_F(LabelDialog, TheDialogsButtonsAndEnterDecideTheLabelsText)
{
    enum eEnd
    {
        kOK,
        kDelete,
        kCancel,
        kEnterKey,
        kEnterKeyAlone,
        kOtherButton,
    };
    struct sCase
    {
        const char* what;
        const char* typed;
        eEnd end;
        bool keep;
        const char* text;
    };
    // The flag is what EditLabelText returns: false tells the caller to remove the label. Delete
    // and an empty OK both return false, but Delete leaves the old text in the label while OK has
    // already stored the empty one.
    const sCase cases[] = {
        {"OK takes the text", "Harbour Road", kOK, true, "Harbour Road"},
        {"Enter is OK", "Mill Lane", kEnterKey, true, "Mill Lane"},
        {"Enter's key without its character is OK", "Quay", kEnterKeyAlone, true, "Quay"},
        {"an empty OK removes", "", kOK, false, ""},
        {"delete removes and keeps the text", "unused", kDelete, false, "Old Town"},
        {"cancel keeps it unchanged", "unused", kCancel, true, "Old Town"},
    };
    for (const sCase& c : cases)
    {
        // Built anew for each case, because the run takes the dialog down and the end of the case
        // clears the table.
        Dialog();
        const cKWRefPtr<cIVYRTextDecalOccupant> label = NewLabel("Old Town");
        // Runs inside EditLabelText, at the second frame of the modal loop, when the tool has
        // already filled the field.
        onFrame = [&](cIKWWin* dialog)
        {
            // The field came with the label's text, all of it selected, and the limit.
            cPXString shown;
            field->GetText(shown);
            EXPECT_STREQ(shown.ToChar(), "Old Town") << c.what;
            Uint32 anchor = 99, end = 99;
            EXPECT_TRUE(field->GetSelection(anchor, end)) << c.what;
            // "Old Town" has 8 characters, so a full selection has its ends at 0 and 8. The sum
            // accepts it whichever end is the anchor.
            EXPECT_EQ(anchor + end, 8u) << c.what << ": the whole text is selected";
            EXPECT_EQ(field->GetMaxText(), cVYRLabelTool::kMaxTextLength) << c.what;
            field->SetTextString(cPXString(c.typed), false);
            // The two Enter cases also come out as the cancel button here, but their branches are
            // taken first and do not use it.
            const Uint32 button = c.end == kOK       ? cVYRLabelTool::kButtonOK
                                  : c.end == kDelete ? cVYRLabelTool::kButtonDelete
                                                     : cVYRLabelTool::kButtonCancel;
            if (c.end == kEnterKey)
            {
                manager->SetFocus(field.get());
                // The key goes to whichever window has the focus, so the field gets it first. 13
                // is the carriage return character.
                manager->HandleKeyInput(KWWinMsg{kKWWinMsgChar, 13, 0, 0});
            }
            else if (c.end == kEnterKeyAlone)
            {
                manager->SetFocus(field.get());
                // The same key as a press and a release with no character message between them,
                // which must end the dialog as OK too.
                manager->HandleKeyInput(KWWinMsg{kKWWinMsgKeyDown, 13, 0, 0});
                manager->HandleKeyInput(KWWinMsg{kKWWinMsgKeyUp, 13, 0, 0});
            }
            else if (auto* pressed = dynamic_cast<KWWinBtn*>(dialog->FindWindowByID(button)))
                pressed->NotifyClick();
            else
                ADD_FAILURE() << c.what;
        };
        // The modal loop searches the whole record, so an end left over from the case before would
        // close this run with the wrong result.
        manager->inputs.clear();
        EXPECT_EQ(tool->EditLabelText(label), c.keep) << c.what;
        EXPECT_EQ(TextOf(label), c.text) << c.what;
        EXPECT_EQ(layouts->requests.back().key.group, cVYRLabelTool::kDialogGroup) << c.what;
        // The dialog must not stay in the window tree after the run, whichever way it ended.
        EXPECT_EQ(field->GetParent(), nullptr) << c.what << ": the dialog is taken down";
        layouts->windows.clear();
    }
    // Without a layout the label stays as it is.
    const cKWRefPtr<cIVYRTextDecalOccupant> label = NewLabel("kept");
    // The table is empty at this point, so no dialog can be made. The answer must be to keep the
    // label, since false would have it removed.
    EXPECT_TRUE(tool->EditLabelText(label));
    EXPECT_EQ(TextOf(label), "kept");
}
