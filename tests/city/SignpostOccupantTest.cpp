/*
 * Checks a signpost: its record, its editing state and blinking cursor, its geometry, its hit
 * boxes, and its dealings with the view, the renderer and the draw context. The fixture makes a
 * new sign for each test, and a test calls Init before it relies on messages or geometry. Messages
 * sent through the fixture change the sign's flags and cursor, while Rebuild, a first draw or a
 * zoom message lays out the quads that drawing, bounds and hit tests share. Several tests install
 * a local object as the current renderer or view and have to take it out again before they end.
 */
#include "city/VYRViewMessages.h"
#include "city/cIVYROccupantFilter.h"
#include "city/cVYRSignpostOccupant.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/cVYRRayHitQuery.h"
#include "render/context/cVYRDrawContext.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/city/OccupantFilterStandIn.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordingDriver.h"
#include "tests/render/RenderTestSupport.h"

#include <cmath>

namespace
{

class SignpostOccupant : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        cPropVariantTest::SetUp();
        sign = new cVYRSignpostOccupant();
    }
    // Shutdown comes first because an initialised sign listens for messages and may be held by a
    // renderer. The base fixture is torn down only after the reference is gone. Some tests have
    // already shut the sign down, so a second Shutdown has to be harmless.
    void TearDown() override
    {
        sign->Shutdown();
        sign.Reset();
        cPropVariantTest::TearDown();
    }
    void ViewFilterChanges(cIVYROccupantFilter* filter)
    {
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessagePostViewFilterChange);
        // The sign reads the new filter from object slot 2 of the message.
        message->SetObject(2, filter);
        messages->Send(message);
    }
    static std::vector<Uint8> RecordOf(cVYRSignpostOccupant& from)
    {
        cBytesWriteStream out;
        // An EXPECT is needed here because an ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(from.Write(out));
        return out.bytes;
    }

    cKWRefPtr<cVYRSignpostOccupant> sign;
};

TEST_F(SignpostOccupant, AnswersItsInterfacesAndStartsAsASign)
{
    cKWRefPtr<cIVYRSignpostOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRSignpostOccupantCID, kVYRSignpostOccupantIID,
                                                   made.AsPPVoid()));
    const std::pair<Uint32, bool> ids[] = {
        {kVYRSignpostOccupantIID, true},
        {kVYRPropOccupantIID, true},
        {kVYRPropOccupantCID, true},
        {kKWMessageTargetIID, true},
        {kVYROccupantIID, true},
        {kKWSerializableObjectIID, true},
        {0x26a68449, false} /* drawn, but not asked for as a render object */,
    };
    for (const auto& [iid, answers] : ids)
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_EQ(made->QueryInterface(iid, out.AsPPVoid()), answers) << std::hex << iid;
    }
    EXPECT_EQ(cVYRSignpostOccupant::GetPool().GetBlocksPerPage(), 46u);
    // In whole numbers this is 46 * 3 / 4 = 34. The multiplication has to come first, since 3 / 4
    // alone would be 0.
    EXPECT_EQ(cVYRSignpostOccupant::GetPool().GetReturnCount(),
              cVYRSignpostOccupant::GetPool().GetBlocksPerPage() * 3 / 4);

    // Without a camera the empty sign is laid out for one pixel a unit: a board 1 x 24 pixels
    // in an 8-pixel frame over a 64-pixel post.
    sign->Init();
    EXPECT_EQ(sign->GetPropID(), kVYRSignpostOccupantCID);
    EXPECT_TRUE(sign->TestFlags(cVYRSignpostOccupant::kNewSignFlag));
    Float32 minimum[3], maximum[3];
    sign->GetBoundingBox(minimum, maximum);
    // From the ground up: 8 for the foot, 64 for the post, 8 for the lower frame, 24 for the text
    // area and 8 for the upper frame make 112.
    EXPECT_FLOAT_EQ(maximum[1] - minimum[1], 112);
}

TEST_F(SignpostOccupant, ViewFilterShowsAndHidesIt)
{
    sign->Init();
    cTestOccupantFilter filter;
    // Cleared first, so that finding the flag set afterwards proves that the message set it.
    sign->ClearFlags(kVYROccupantFlagShown);
    ViewFilterChanges(&filter);
    EXPECT_TRUE(sign->TestFlags(kVYROccupantFlagShown));
    filter.accepts = false;
    ViewFilterChanges(&filter);
    EXPECT_FALSE(sign->TestFlags(kVYROccupantFlagShown));

    // A shut-down sign no longer hears the view.
    sign->Shutdown();
    // The filter accepts again, so a sign that still listened would turn its shown flag back on.
    filter.accepts = true;
    ViewFilterChanges(&filter);
    EXPECT_FALSE(sign->TestFlags(kVYROccupantFlagShown));
}

TEST_F(SignpostOccupant, EditingHighlightsAndHighlightOffEndsEditing)
{
    sign->Init();
    sign->SetEditing(true);
    EXPECT_TRUE(sign->IsHighlighted());
    EXPECT_TRUE(sign->IsCursorOn());
    EXPECT_TRUE(IsTicked(sign, cVYRSignpostOccupant::kTickPriority));

    // The dependency runs both ways: editing needs the highlight, so taking the highlight away
    // also ends editing and stops the ticks that drive the cursor.
    sign->SetHighlight(false);
    EXPECT_FALSE(sign->IsEditing());
    EXPECT_FALSE(IsTicked(sign, cVYRSignpostOccupant::kTickPriority));

    sign->SetEditing(true);
    sign->SetEditing(false);
    EXPECT_FALSE(sign->IsHighlighted());
    // A highlight alone leaves editing off.
    sign->SetHighlight(true);
    EXPECT_FALSE(sign->IsEditing());
}

TEST_F(SignpostOccupant, CursorBlinksPast499Milliseconds)
{
    sign->Init();
    sign->SetEditing(true);
    // Times add up until they pass 499, then the cursor flips and the count starts from zero. 200
    // + 299 = 499 leaves it on and 1 more turns it off. The next 499 is not enough, 100 more turns
    // it on, and 600 flips it in a single tick.
    const std::pair<Float32, bool> ticks[] = {{200, true},  {299, true}, {1, false},
                                              {499, false}, {100, true}, {600, false}};
    for (const auto& [milliseconds, on] : ticks)
    {
        EXPECT_TRUE(sign->DoMessage(Tick(milliseconds)));
        EXPECT_EQ(sign->IsCursorOn(), on) << milliseconds;
    }
}

TEST_F(SignpostOccupant, RecordKeepsTextAndPlaceAndReadsTheOlderForm)
{
    sign->Init();
    sign->SetText(cPXString("Harbour 3"));
    sign->SetPosition(40, 2, 60);
    const std::vector<Uint8> record = RecordOf(*sign);
    cKWRefPtr<cVYRSignpostOccupant> read = Restored<cVYRSignpostOccupant>(record);
    cPXString text;
    read->GetText(text);
    EXPECT_EQ(text.str(), "Harbour 3");
    EXPECT_EQ(read->GetTransform().translation[2], 60);
    EXPECT_TRUE(read->GetTransform().flags & cVYROccupantTransform::kTranslated);
    // Writing the restored sign again must give the same bytes, which also covers fields that are
    // not compared one by one.
    EXPECT_EQ(RecordOf(*read), record);

    // Version 1 carries a value after the text.
    std::vector<Uint8> older = record;
    older[1] = 1;
    // The four extra bytes go in before the last 12, which hold the three position floats. A
    // reader that did not skip them would take x from them instead of getting 40.
    older.insert(older.end() - 12, {0xde, 0xad, 0xbe, 0xef});
    cKWRefPtr<cVYRSignpostOccupant> fromOlder = Restored<cVYRSignpostOccupant>(older);
    EXPECT_EQ(fromOlder->GetTransform().translation[0], 40);

    std::vector<Uint8> later = record;
    later[1] = 3;
    cKWRefPtr<cVYRSignpostOccupant> refused(new cVYRSignpostOccupant());
    cBytesReadStream in(later);
    EXPECT_FALSE(refused->Read(in));
    // The string still holds the text of the first sign, so an empty result shows that the refused
    // record left no text behind.
    refused->GetText(text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(SignpostOccupant, LaysOutBoardPostAndCursorInScreenPixelsForTheZoom)
{
    sign->Init();
    // The frame is 8 pixels wide, the post 64 high, the empty text area 1 x 24 pixels (4 x 24
    // while editing); at zoom level 0 every size is halved and at 4 doubled, except the
    // 2-pixel gap before the cursor.
    const struct
    {
        Sint32 zoom;
        Float32 pixelSize;
        bool editing;
        // L and R are the outer sides of the frame and Li is its inner left side. T and Ti are the
        // outer and inner top, Bi and B the inner and outer bottom, and post is the height at
        // which the post meets its foot.
        Float32 L, Li, R, T, Ti, Bi, B, post;
        Float32 cursor[2];
    } kRows[] = {
        {2, 1, false, -8.5f, -0.5f, 8.5f, 112, 104, 80, 72, 8, {}},
        {4, 1, true, -20, -4, 20, 224, 208, 160, 144, 16, {-2, 2}},
        {0, 2, true, -10, -2, 10, 112, 104, 80, 72, 8, {2, 4}},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(testing::Message() << "zoom " << row.zoom);
        // Set before Rebuild, because editing widens the empty text area from 1 to 4 pixels and so
        // moves every side edge.
        sign->SetEditing(row.editing);
        cVYRSignpostOccupant::sView view;
        view.zoomLevel = row.zoom;
        view.pixelSize = row.pixelSize;
        sign->Rebuild(view);
        // Quads run top-left, bottom-left, bottom-right, top-right.
        const auto& corner = sign->GetFrameQuad(0);
        EXPECT_FLOAT_EQ(corner[0].x, row.L);
        EXPECT_FLOAT_EQ(corner[0].y, row.T);
        EXPECT_FLOAT_EQ(corner[2].x, row.Li);
        EXPECT_FLOAT_EQ(corner[2].y, row.Ti);
        const auto& rightEdge = sign->GetFrameQuad(7);
        EXPECT_FLOAT_EQ(rightEdge[2].x, row.R);
        EXPECT_FLOAT_EQ(rightEdge[2].y, row.Bi);
        const auto& area = sign->GetBackgroundQuad();
        EXPECT_FLOAT_EQ(area[0].x, row.Li);
        EXPECT_FLOAT_EQ(area[1].y, row.Bi);
        // The board is centred on x = 0, so the right side of the text area mirrors its left side.
        EXPECT_FLOAT_EQ(area[2].x, -row.Li);
        const auto& bottomEdge = sign->GetFrameQuad(5);
        EXPECT_FLOAT_EQ(bottomEdge[1].y, row.B);
        const auto& post = sign->GetFrameQuad(8);
        EXPECT_FLOAT_EQ(post[0].y, row.B);
        EXPECT_FLOAT_EQ(post[1].y, row.post);
        EXPECT_FLOAT_EQ(post[2].x - post[0].x, row.Li - row.L) << "as wide as the frame";
        const auto& foot = sign->GetFrameQuad(9);
        EXPECT_FLOAT_EQ(foot[0].y, row.post);
        EXPECT_FLOAT_EQ(foot[1].y, 0);
        if (row.editing)
        {
            const auto& cursor = sign->GetCursorQuad();
            EXPECT_FLOAT_EQ(cursor[0].x, row.cursor[0]);
            EXPECT_FLOAT_EQ(cursor[2].x, row.cursor[1]);
            EXPECT_FLOAT_EQ(cursor[0].y, row.Ti);
        }
        Float32 local[6];
        static_cast<const cIVYRModelDrawable&>(*sign).GetLocalBounds(local);
        // The bounds hold the minimum x, y, z followed by the maximum x, y, z, so index 4 is the
        // top of the sign.
        EXPECT_FLOAT_EQ(local[0], row.L);
        EXPECT_FLOAT_EQ(local[4], row.T);
    }

    // The side edges take the edge textures turned: u from bottom to top, v from left to right.
    for (Uint32 piece : {6u, 7u})
    {
        const auto& edge = sign->GetFrameQuad(piece);
        const Float32 uv[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
        for (Uint32 i = 0; i < 4; ++i)
        {
            EXPECT_EQ(edge[i].u, uv[i][0]) << piece << " " << i;
            EXPECT_EQ(edge[i].v, uv[i][1]) << piece << " " << i;
        }
    }
    // The top edge takes its texture unturned: v reaches 1 at the bottom corners and u reaches 1
    // at the right.
    const auto& top = sign->GetFrameQuad(4);
    EXPECT_EQ(top[1].v, 1.0f);
    EXPECT_EQ(top[3].u, 1.0f);

    // The highlight recolours the text area and leaves the cursor.
    for (const auto& [highlighted, colour] :
         {std::pair{false, 0xffbeac90u}, std::pair{true, 0xccffffffu}})
    {
        sign->SetHighlight(highlighted);
        for (const auto& vertex : sign->GetBackgroundQuad())
            EXPECT_EQ(vertex.colour, colour) << highlighted;
        EXPECT_EQ(sign->GetCursorQuad()[0].colour, 0xff6a554eu);
    }
}

TEST_F(SignpostOccupant, FacesTheCameraAndItsHitBoxesFollowItsMoves)
{
    sign->Init();
    sign->SetPosition(100, 5, 200);
    cVYRSignpostOccupant::sView view;
    view.direction[0] = -1; // looking down the x axis: the board lies along z
    view.direction[1] = 0;
    sign->Rebuild(view);
    EXPECT_TRUE(sign->GetTransform().flags & cVYROccupantTransform::kRotated);
    Float32 minimum[3], maximum[3];
    sign->GetBoundingBox(minimum, maximum);
    // Turned to face along x, the flat board has no depth there, so both ends of the box lie at x
    // = 100.
    EXPECT_NEAR(minimum[0], 100, 1e-4);
    EXPECT_NEAR(maximum[0], 100, 1e-4);
    // The width is the 1-unit text area plus 8 units of frame on either side.
    EXPECT_NEAR(maximum[2] - minimum[2], 17, 1e-4) << "the board's width";
    EXPECT_NEAR(minimum[1], 5, 1e-4);
    EXPECT_NEAR(maximum[1], 117, 1e-4);

    // No Rebuild follows, so SetPosition itself has to carry the bounds and both hit boxes along.
    sign->SetPosition(110, 5, 200);
    sign->GetBoundingBox(minimum, maximum);
    EXPECT_NEAR(minimum[0], 110, 1e-4);
    EXPECT_NEAR(sign->GetBoardHitBox()[0][0], 110, 1e-4);
    EXPECT_NEAR(sign->GetPostHitBox()[1][1], 5 + 72, 1e-4);

    // Rays along x, from x = 0, at a height and a z: the board, the post, the gap beside the
    // post below the board, and a nearer hit already found.
    const struct
    {
        Float32 y, z, nearest;
        bool hit;
    } kRays[] = {
        {110, 205, 1000, true}, {20, 200, 1000, true},   {20, 207, 1000, false},
        {110, 200, 50, false},  {130, 200, 1000, false},
    };
    for (const auto& ray : kRays)
    {
        SCOPED_TRACE(testing::Message() << ray.y << " " << ray.z);
        cVYRRayHitQuery query;
        query.origin[1] = ray.y;
        query.origin[2] = ray.z;
        query.direction[0] = 1;
        query.maxDistance = ray.nearest;
        EXPECT_EQ(static_cast<const cIVYRModelDrawable&>(*sign).HitTest(query), ray.hit);
        // A hit shortens the query to the distance of the sign, and a miss leaves it as it was, so
        // several objects can be tested in turn with one query.
        EXPECT_NEAR(query.maxDistance, ray.hit ? 110 : ray.nearest, 1e-3);
    }
}

TEST_F(SignpostOccupant, JoinsTheRendererWhileShownAndTellsItOfItsChanges)
{
    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    sign->Init();
    // Never in the view's static layer, as a pylon.
    EXPECT_EQ(static_cast<const cIVYRModelDrawable&>(*sign).GetPassFlags(), 3u);
    sign->ClearFlags(kVYROccupantFlagShown);
    // Hidden, a change is nobody's business.
    sign->SetHighlight(true);
    EXPECT_TRUE(scene.refreshes.empty());

    // Setting the flag is what puts the sign into the renderer; no separate call is made.
    sign->SetFlags(kVYROccupantFlagShown);
    EXPECT_EQ(scene.held.count(static_cast<cIVYRModelDrawable*>(sign.get())), 1u);
    const auto lastChange = [&scene]
    { return scene.refreshes.empty() ? 0u : scene.refreshes.back().second; };
    sign->SetPosition(10, 0, 10);
    EXPECT_EQ(lastChange(), kVYRRenderChangeMoved);
    sign->SetHighlight(false);
    EXPECT_EQ(lastChange(), kVYRRenderChangeFlags);
    // Emptied so that the single update counted below can only come from SetEditing.
    scene.updates.clear();
    sign->SetEditing(true);
    EXPECT_EQ(lastChange(), kVYRRenderChangeRedrawRegion) << "the rebuild";
    EXPECT_EQ(scene.updates.size(), 1u);

    sign->ClearFlags(kVYROccupantFlagShown);
    EXPECT_TRUE(scene.held.empty());
    // Shut down while shown, the sign leaves the renderer, which would otherwise keep it.
    sign->SetFlags(kVYROccupantFlagShown);
    sign->Shutdown();
    EXPECT_TRUE(scene.held.empty());
    EXPECT_FALSE(sign->TestFlags(kVYROccupantFlagShown));
    // The scene is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(SignpostOccupant, DrawsTheTextAreaTheCursorThenTheTenFramePieces)
{
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    // The post's foot is missing: it is drawn with texture name 0.
    for (Uint32 i = 0; i < 7; ++i)
        textures->byKey[0x8b4a6560 + i] = 0x100 + i;
    // The service is registered before Init, after which the sign already knows its texture names.
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    sign->Init();
    // The corners, pieces 0 to 3, have a texture each. Pieces 4 and 6 share one edge texture and 5
    // and 7 the other, 8 is the post and 9 the foot.
    const Uint32 names[cVYRSignpostOccupant::kFramePieces] = {0x100, 0x101, 0x102, 0x103, 0x104,
                                                              0x105, 0x104, 0x105, 0x106, 0};
    for (Uint32 piece = 0; piece < cVYRSignpostOccupant::kFramePieces; ++piece)
        EXPECT_EQ(sign->GetFrameTextureName(piece), names[piece]) << piece;

    cRecordingDriver driver;
    driver.mode.textureUnits = 1;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    cIVYRModelDrawable& drawable = *sign;
    // Texture binds and the vertex formats drawn: 1 coloured, 2 textured.
    const auto drawn = [&]
    {
        // Empties the log, so that the calls gathered below come from this one draw.
        driver.Take();
        EXPECT_TRUE(drawable.Draw(context, 0));
        std::vector<std::string> calls;
        for (const std::string& call : driver.Take())
            if (call.rfind("BindTextureToUnit", 0) == 0 || call.rfind("SetVertexArray", 0) == 0 ||
                call.rfind("SetMaterialAlpha", 0) == 0)
                calls.push_back(call.substr(0, call.find(',')));
        return calls;
    };
    std::vector<std::string> frame;
    for (Uint32 name : names)
    {
        frame.push_back("BindTextureToUnit(" + std::to_string(name));
        frame.push_back("SetVertexArray(2");
    }
    // The light scale is reset first, then the text area is drawn in its colour.
    std::vector<std::string> expected = {"SetMaterialAlpha(1)", "SetVertexArray(1"};
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(drawn(), expected);

    // While editing with the cursor on, the cursor comes between the text and the frame.
    sign->SetEditing(true);
    // Position 2 is just behind the alpha reset and the text area, ahead of the first frame piece.
    expected.insert(expected.begin() + 2, "SetVertexArray(1");
    EXPECT_EQ(drawn(), expected);
    // One tick of 600 passes the 499 limit and turns the cursor off while editing goes on.
    sign->DoMessage(Tick(600));
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(drawn(), expected) << "the cursor's dark phase";

    sign->Shutdown();
    EXPECT_EQ(sign->GetFrameTextureName(0), 0u);
    driver.Take();
    drawable.Draw(context, 0);
    EXPECT_TRUE(driver.Take().empty()) << "a shut-down sign draws nothing";
    frameWork.RemoveSystemService(textures);
}

// A sign restored before the city view exists is laid out for the view at its first draw, and
// again when the camera's zoom changes.
TEST_F(SignpostOccupant, LaysItselfOutForTheViewItIsFirstDrawnIn)
{
    sign->Init();
    Float32 minimum[3], maximum[3];
    sign->GetBoundingBox(minimum, maximum);
    EXPECT_FLOAT_EQ(maximum[1] - minimum[1], 112) << "one unit a pixel while there is no view";

    cVYRViewTransform view;
    view.valid = true;
    view.worldPerPixel = 2;
    view.zoomIndex = 4;
    view.forward = {0, -1, 1};
    VYRSetCurrentViewTransform(&view);
    cRecordingDriver driver;
    cVYRDrawContext context;
    context.SetDriver(&driver);
    context.Init();
    // The view was installed after Init, so this draw is the first chance for the sign to notice
    // it and lay itself out again.
    EXPECT_TRUE(static_cast<cIVYRModelDrawable&>(*sign).Draw(context, 0));
    sign->GetBoundingBox(minimum, maximum);
    EXPECT_FLOAT_EQ(maximum[1] - minimum[1], 112 * 2 * 2) << "two units a pixel, zoom factor 2";

    view.zoomIndex = 0;
    // The message alone must bring the new layout, as no draw follows. The height drops from 448
    // to 112 * 2 * 0.5 = 112.
    messages->Send(KWCreateMessage(kVYRMessageViewZRChange3));
    sign->GetBoundingBox(minimum, maximum);
    EXPECT_FLOAT_EQ(maximum[1] - minimum[1], 112) << "zoom factor 0.5";
    // The view transform is a local object, so the global pointer to it must not outlive this
    // test.
    VYRSetCurrentViewTransform(nullptr);
}

} // namespace
