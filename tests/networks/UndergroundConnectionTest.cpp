/*
 * Exercises the building connections of the underground networks, pipe and subway, from placement
 * in a city to drawing, messages, saving and removal. Placing a connection makes it look for a
 * piece of its network in its cell; with none it shows its own pit and a shaft 15 deep, and with
 * one its shaft ends at the piece. DrawPass rebuilds the vertex lists that the tests inspect and
 * clears the dirty flag, while messages about pieces, buildings and view turns change that state
 * between passes. Drawing goes through a recording driver, so results are compared as lists of
 * calls. Several tests install a scene, view transform or texture service that must be taken out
 * again before they end.
 */
#include "city/VYRViewMessages.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYROccupant.h"
#include "framework/cKWMessage.h"
#include "networks/underground/VYRUndergroundCellQueries.h"
#include "networks/underground/cVYRSubwayConnectionOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/context/cVYRDrawContext.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"
#include "tests/city/OccupantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/networks/UndergroundFixture.h"
#include "tests/networks/UndergroundModels.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RecordedDrawContext.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace
{

using UndergroundConnection = cUndergroundTest;

const cKWPersistResourceKey kConnectionRootKey(0x7e5d3211, 0x7e5d3212, 1);

// A building standing on the cell, made by class id so that a save restores it.
cKWRefPtr<cIVYROccupant> _ConnectionBuilding()
{
    cKWRefPtr<cIVYROccupant> building;
    VYRGetCOMDirector().GetClassObject(kVYROccupantCID, kVYROccupantIID, building.AsPPVoid());
    return building;
}

// Hands the message straight to the connection, so its effect can be checked on the next line
// without running the message queue. What the two pointers mean depends on the type: a building,
// or the view state before and after.
void _ConnectionSend(cVYRUndergroundConnectionOccupant& connection, Uint32 type, const void* one,
                     const void* two = nullptr)
{
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    message->SetDataPointer(1, one);
    message->SetDataPointer(2, two);
    connection.DoMessage(message.get());
}

} // namespace

TEST_F(UndergroundConnection, AloneItShowsItsPitAndAShaftDownToTheNetwork)
{
    // Two different corner heights show which corner each point belongs to: 2 is corner 0, and 4
    // is corner 1 at low x and high z.
    terrain.heights[{10, 10}] = 2;
    terrain.heights[{10, 11}] = 4;
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10);
    EXPECT_EQ(connection->GetOccupantType(), kVYROccupantTypePipeConnection);
    EXPECT_EQ(connection->GetPiece(), nullptr);
    EXPECT_TRUE(connection->IsGeometryDirty());
    // Called without a draw context, the pass still brings the vertex lists up to date, which is
    // how most tests here get geometry to look at.
    EXPECT_EQ(connection->DrawPass(1, false), cVYRUndergroundConnectionOccupant::kDrawDone);
    EXPECT_FALSE(connection->IsGeometryDirty());

    ASSERT_EQ(connection->GetFloor().size(), 4u);
    // Each floor corner lies 15 below the ground at that same corner, so the pit follows the
    // slope: 4 - 15 = -11.
    EXPECT_FLOAT_EQ(connection->GetFloor()[1].y, 4.0f - 15.0f);
    ASSERT_EQ(connection->GetWallCount(), 4u);
    // The first wall runs down the low-x edge from corner 1 to corner 0.
    const VYRUndergroundVertexList& wall = connection->GetWall(0);
    ASSERT_EQ(wall.size(), 4u);
    // The points start with the top and bottom at corner 1, and point 3 is the ground at corner 0.
    // The texture repeats every 16 units down the wall, so a depth of 15 gives v = 15/16.
    EXPECT_FLOAT_EQ(wall[0].y, 4.0f);
    EXPECT_FLOAT_EQ(wall[1].y, -11.0f);
    EXPECT_FLOAT_EQ(wall[1].v, 15.0f / 16);
    EXPECT_FLOAT_EQ(wall[3].y, 2.0f);

    // The shaft reaches from the building's ground (the position's height) 15 down.
    const VYRUndergroundVertexList& shaft = connection->GetShaft();
    ASSERT_EQ(shaft.size(), 12u);
    EXPECT_FLOAT_EQ(connection->GetBottomHeight(), connection->GetTopHeight() - 15.0f);
    // Shaft points alternate between top and bottom. Cell 10 has its centre at 10 * 16 + 8 = 168
    // and the pipe's shaft starts 2 to the low-x side. Its texture repeats every 4 units, so v
    // reaches 3.75 at the foot.
    EXPECT_FLOAT_EQ(shaft[0].y, connection->GetTopHeight());
    EXPECT_FLOAT_EQ(shaft[1].y, connection->GetTopHeight() - 15.0f);
    EXPECT_FLOAT_EQ(shaft[0].x, 168.0f - 2.0f);
    EXPECT_FLOAT_EQ(shaft[1].v, 15.0f / 4);

    Uint8 ends[3];
    connection->GetEndFlags(&ends[0], &ends[1], &ends[2]);
    EXPECT_EQ(std::vector<Uint8>(ends, ends + 3), (std::vector<Uint8>{0, 1, 1}));
}

TEST_F(UndergroundConnection, InTheCityItIsTheRenderersAndTheUndergroundViewShowsItsPitAndShaft)
{
    // The pipe connection's wall, floor and shaft textures.
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    textures->byKey = {{0x095a8d70, 71}, {0xe95a8d8d, 72}, {0x0a08b06e, 73}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cTestRenderScene scene;
    // Has to be current before the connection is placed, because entering the city is what
    // registers it with the renderer.
    VYRSetCurrent3DRender(&scene);
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10);
    auto* drawable = static_cast<cIVYRModelDrawable*>(connection.get());
    EXPECT_EQ(scene.held, std::set<cIVYRModelDrawable*>{drawable});
    Float32 box[6];
    drawable->GetWorldBounds(box);
    // Box entry 1 is the lowest height. If the bounds stopped at the ground, the shaft could be
    // culled while still in sight.
    EXPECT_LE(box[1], connection->GetBottomHeight()) << "the bounds reach down the shaft";

    cRecordedDrawContext recorded;
    cRecordingDriver& driver = recorded.driver;
    cVYRDrawContext& context = recorded.context;
    // Drawing is split by sub-pass: round 0 draws the pit and asks to be drawn again, round 1
    // draws the shaft and any highlight. The pit takes one list for the floor and one for each of
    // the four walls, five in all. The highlight is drawn without a texture, so its row expects a
    // draw but no binding.
    const struct
    {
        const char* name;
        bool underground;
        Uint32 subPass;
        Uint8 highlight;
        bool again;
        // The textures bound, and the lists drawn.
        std::vector<std::string> bound;
        size_t draws;
    } rows[] = {
        {"the surface view draws nothing below the ground", false, 0, 0, false, {}, 0},
        {"the ground round: the pit's floor and four walls", true, 0, 0, true, {"72", "71"}, 5},
        {"the shaft round", true, 1, 0, false, {"73"}, 1},
        {"the highlight round of a highlighted connection", true, 1, 1, false, {}, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        terrain.undergroundView = row.underground;
        connection->SetHighlight(row.highlight, false);
        // Empties the record, so the calls counted for this row are its own and not those of the
        // row before.
        driver.Take();
        context.subPass = row.subPass;
        EXPECT_TRUE(drawable->Draw(context, row.highlight));
        EXPECT_EQ(context.TakeDrawAgainRequest(), row.again);
        const std::vector<std::string> calls = driver.Take();
        std::vector<std::string> bound;
        // Collects the textures in the order of first use. The name must be a whole first or last
        // argument, next to a bracket and a comma, so that 71 is not found inside a longer number.
        for (const std::string& call : calls)
            for (const char* name : {"71", "72", "73"})
                if (call.rfind("BindTexture", 0) == 0 &&
                    (call.find(std::string("(") + name + ",") != std::string::npos ||
                     call.find(std::string(",") + name + ")") != std::string::npos) &&
                    std::find(bound.begin(), bound.end(), name) == bound.end())
                    bound.push_back(name);
        EXPECT_EQ(bound, row.bound);
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& call)
                                { return call.rfind("DrawArrays(", 0) == 0; }),
                  static_cast<std::ptrdiff_t>(row.draws));
    }
    terrain.undergroundView = false;

    Remove(connection.get());
    EXPECT_TRUE(scene.held.empty()) << "taken out of the city, it leaves the renderer";
    // The scene is local to this test, so the global pointer must be cleared before it goes out of
    // scope.
    VYRSetCurrent3DRender(nullptr);
    connection->Shutdown();
    frameWork.RemoveSystemService(textures);
}

// A shaft whose texture goes by index (the subway's) is drawn quad by quad, each four points from
// every second one, after the light vector of its face, of unit length, has gone to the driver
// in the [0, 1] form; the pipe's shaft stays one strip.
TEST_F(UndergroundConnection, AShaftTexturedByIndexIsDrawnQuadByQuadEachLitByItsFace)
{
    cKWRefPtr<cModelTestTextures> textures{new cModelTestTextures()};
    textures->byKey = {{cVYRSubwayConnectionOccupant::GetStyle().shaftTexture, 74},
                       {cVYRPipeConnectionOccupant::GetStyle().shaftTexture, 73}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    terrain.heights[{10, 10}] = 6;
    terrain.undergroundView = true;
    for (const bool subway : {true, false})
    {
        SCOPED_TRACE(subway ? "the subway's shaft" : "the pipe's shaft");
        // The reference pointers returned by the Make calls are temporaries that last until this
        // whole initialisation ends. By then `connection` has taken its own reference, so passing
        // on the raw pointer is sound.
        cKWRefPtr<cVYRUndergroundConnectionOccupant> connection(
            subway ? static_cast<cVYRUndergroundConnectionOccupant*>(
                         MakeConnectionOf<cVYRSubwayConnectionOccupant>(
                             kVYRSubwayConnectionOccupantCID, 10, 10)
                             .get())
                   : MakeConnection(10, 10).get());
        cRecordedDrawContext recorded;
        recorded.context.subPass = 1;
        recorded.driver.Take();
        EXPECT_EQ(connection->DrawPass(1, false, &recorded.context),
                  cVYRUndergroundConnectionOccupant::kDrawDone);
        const VYRUndergroundVertexList& shaft = connection->GetShaft();
        ASSERT_GE(shaft.size(), 6u);
        // The strips of the shaft, each with the light's first component sent before it.
        std::vector<std::string> strips;
        std::string light = "none";
        // Takes the text after the last comma of a light call, closing bracket included, and
        // attaches the latest one to each draw. A quad drawn without a new light would therefore
        // carry the light of the face before it.
        for (const std::string& call : recorded.driver.Take())
        {
            if (call.rfind("TexEnvfv(", 0) == 0)
                light = call.substr(call.rfind(',') + 1);
            if (call.rfind("DrawArrays(", 0) == 0 && !call.empty())
                strips.push_back(call + " " + light);
        }
        std::vector<std::string> expected;
        if (!subway)
            expected.push_back("DrawArrays(" + std::to_string(kKWGDriverPrimitive_TriangleStrip) +
                               ",0," + std::to_string(shaft.size()) + ") none");
        // Neighbouring quads share two points, so the start moves by 2 while 4 are drawn: a list
        // of 12 points gives quads at 0, 2, 4, 6 and 8.
        for (size_t i = 0; subway && i + 2 < shaft.size(); i += 2)
        {
            const Vec3 a{shaft[i + 1].x - shaft[i].x, shaft[i + 1].y - shaft[i].y,
                         shaft[i + 1].z - shaft[i].z};
            const Vec3 b{shaft[i + 2].x - shaft[i].x, shaft[i + 2].y - shaft[i].y,
                         shaft[i + 2].z - shaft[i].z};
            // The cross product of the edges from the quad's first point to its second and third
            // gives the face's normal.
            const Float32 x = a.y * b.z - a.z * b.y, y = a.z * b.x - a.x * b.z,
                          z = a.x * b.y - a.y * b.x;
            const Float32 length = std::sqrt(x * x + y * y + z * z);
            ASSERT_GT(length, 0.0f) << i;
            // Components from -1 to 1 are sent as 0 to 1, so -1 becomes 0 and 0 becomes 0.5. The
            // text is cut at any bracket because the comparison adds exactly one.
            std::string sent = DriverArg(x / length * 0.5f + 0.5f);
            sent = sent.substr(0, sent.find(')'));
            expected.push_back("DrawArrays(" + std::to_string(kKWGDriverPrimitive_TriangleStrip) +
                               ",0," + std::to_string(std::min<size_t>(4, shaft.size() - i)) +
                               ") " + sent + ")");
        }
        EXPECT_EQ(strips, expected);
        // The context keeps the vector before it is mapped to [0, 1]; only in that form can its
        // length be checked against 1.
        const Float32(&vector)[3] = recorded.context.GetScaledVector();
        if (subway)
            EXPECT_NEAR(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2], 1.0f,
                        1e-5f);
        Remove(connection.get());
    }
    terrain.undergroundView = false;
    frameWork.RemoveSystemService(textures);
}

// The light vector of a shaft's quad is its face's normal turned into the view's space, whatever
// the eye's place: a quarter turn of the view turns it a quarter.
TEST(UndergroundConnectionLight, TheQuadsLightTurnsWithTheViewButNotWithTheEye)
{
    const auto point = [](Float32 x, Float32 y, Float32 z)
    {
        VYRNetworkVertex vertex{};
        vertex.x = x, vertex.y = y, vertex.z = z;
        return vertex;
    };
    // A quad in the plane x = 5, its points turning it to face -x.
    const VYRNetworkVertex quad[4] = {point(5, 10, 0), point(5, 0, 0), point(5, 10, 3),
                                      point(5, 0, 3)};
    Float32 out[3];
    // With no view the result stays in world space. The edges are (0, -10, 0) and (0, 0, 3), their
    // cross product is (-30, 0, 0), and scaled to unit length that is (-1, 0, 0).
    VYRShaftQuadLight(quad, nullptr, out);
    EXPECT_NEAR(out[0], -1.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    EXPECT_NEAR(out[2], 0.0f, 1e-6f);
    cVYRViewTransform view;
    // Sets the sines and cosines directly: a yaw of a quarter turn and no pitch. The normal at -x
    // must come out at -z, and the distant eye must add nothing, since a direction has no place.
    view.cosYaw = 0.0f, view.sinYaw = 1.0f, view.cosPitch = 1.0f, view.sinPitch = 0.0f;
    view.eye = {1000.0f, 50.0f, -300.0f};
    VYRShaftQuadLight(quad, &view, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    EXPECT_NEAR(out[2], -1.0f, 1e-6f);
}

TEST_F(UndergroundConnection, ItsModelsAreItsOwnAndDrawnBlendedAtTheTopAndTheFootOfTheShaft)
{
    cUndergroundModels models(frameWork);
    const cVYRConnectionStyle& pipeStyle = cVYRPipeConnectionOccupant::GetStyle();
    const cVYRConnectionStyle& subwayStyle = cVYRSubwayConnectionOccupant::GetStyle();
    ASSERT_EQ(subwayStyle.bottomModel, 0u) << "the subway's shaft has no model at its foot";
    // The subway's bottom model is left out because its id is 0, which stands for no model.
    for (const Uint32 instance : {pipeStyle.topModel, pipeStyle.bottomModel, subwayStyle.topModel})
        models.Add(instance);
    terrain.heights[{10, 10}] = 6;
    terrain.undergroundView = true;
    const struct
    {
        const char* name;
        bool subway;
        bool onPiece;
    } rows[] = {
        {"a pipe connection alone: its foot is 15 below its top", false, false},
        {"a pipe connection on a piece: its foot is at the piece's level", false, true},
        {"a subway connection shows its top model only", true, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cKWRefPtr<cVYRPipeOccupant> pipe;
        // The pipe is placed first so that the connection finds it on entering the city and takes
        // its foot from it.
        if (row.onPiece)
            pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0, true, 20.0f);
        cKWRefPtr<cVYRUndergroundConnectionOccupant> connection(
            row.subway ? static_cast<cVYRUndergroundConnectionOccupant*>(
                             MakeConnectionOf<cVYRSubwayConnectionOccupant>(
                                 kVYRSubwayConnectionOccupantCID, 10, 10)
                                 .get())
                       : MakeConnection(10, 10).get());
        // A fresh context, whose driver learns every state the parts are drawn in.
        cRecordedDrawContext recorded;
        cRecordingDriver& driver = recorded.driver;
        recorded.context.subPass = 1;
        auto* drawable = static_cast<cIVYRModelDrawable*>(connection.get());
        EXPECT_TRUE(drawable->Draw(recorded.context, 0));
        const std::vector<sUndergroundPartDraw> draws =
            UndergroundPartDraws(driver.Take(), driver.matrices);

        // The parts are expected from the top down. The top model sits on the ground at 6; the
        // foot is at the pipe's base height or, with no piece, at 6 - 15 = -9.
        std::vector<Float32> expected = {6.0f};
        if (!row.subway)
            expected.push_back(row.onPiece ? pipe->GetBaseHeight() : 6.0f - 15.0f);
        ASSERT_EQ(draws.size(), expected.size());
        for (size_t i = 0; i < draws.size(); ++i)
        {
            EXPECT_FLOAT_EQ(draws[i].translation[0], 168.0f);
            EXPECT_FLOAT_EQ(draws[i].translation[1], expected[i]);
            EXPECT_FLOAT_EQ(draws[i].translation[2], 168.0f);
            EXPECT_TRUE(draws[i].blended);
            EXPECT_EQ(draws[i].blendFunction, "BlendFunc(4,5)");
        }
        // With the depth test left on, the ground above would hide the models in the underground
        // view.
        EXPECT_EQ(recorded.context.GetCachedState() & cVYRDrawStateBits::kDepthTest, 0u)
            << "seen through the ground, as the shaft is";

        // Each model is told that the connection owns it, and lets go of it as it goes.
        const cKWRefPtr<cIVYRModelDrawable> top(connection->GetTopModel());
        const cKWRefPtr<cIVYRModelDrawable> bottom(connection->GetBottomModel());
        ASSERT_TRUE(top);
        EXPECT_EQ(bottom == nullptr, row.subway);
        // The owner is compared by address. The connection can be seen both as an occupant and as
        // a drawable, so the conversion names the occupant side explicitly.
        cIKWUnknown* owner = static_cast<cIVYROccupant*>(connection.get());
        for (const cKWRefPtr<cIVYRModelDrawable>& model : {top, bottom})
            if (model)
                EXPECT_EQ(model->GetAssociatedObject(), owner);
        Remove(connection.get());
        EXPECT_EQ(connection->GetTopModel(), nullptr);
        for (const cKWRefPtr<cIVYRModelDrawable>& model : {top, bottom})
            if (model)
                EXPECT_EQ(model->GetAssociatedObject(), nullptr);
        if (pipe)
            Remove(pipe->AsOccupant());
    }
    terrain.undergroundView = false;
}

TEST_F(UndergroundConnection, ThePipesShaftFacesTheCameraAndBothModelsTurnWithTheView)
{
    cUndergroundModels models(frameWork);
    // The pipe's bottom model is not added, so each row draws a single part and its matrix is easy
    // to find.
    models.Add(cVYRPipeConnectionOccupant::GetStyle().topModel);
    models.Add(cVYRSubwayConnectionOccupant::GetStyle().topModel);
    cVYRViewTransform view;
    // The transform is global and points to a local, so it has to be reset at the end of the test.
    VYRSetCurrentViewTransform(&view);
    cRecordedDrawContext recorded;
    cRecordingDriver& driver = recorded.driver;
    terrain.undergroundView = true;
    recorded.context.subPass = 1;
    // The shaft follows the yaw and the models follow the rotation, as the row with yaw 0.5 and
    // rotation 0 shows: the shaft's point moves to about (-1.76, -0.96) while the model stays
    // unturned. The subway's shaft ignores both and starts 7.5 from the centre, half a unit inside
    // the cell.
    const struct
    {
        const char* name;
        bool subway;
        Sint32 rotation;
        Float32 yaw;
        // Where the shaft's first point lies about the connection, and the model's turn.
        Float32 shaftX, shaftZ;
        Float32 modelCos, modelSin;
    } rows[] = {
        {"a pipe unturned", false, 0, 0.0f, -2.0f, 0.0f, 1, 0},
        // Turned by minus the heading, the point (-2, 0) goes to (0, -2).
        {"a pipe a quarter turn on", false, 1, std::numbers::pi_v<Float32> / 2, 0.0f, -2.0f, 0, -1},
        {"a pipe turned by the zoom's heading only", false, 0, 0.5f, -2.0f * std::cos(0.5f),
         -2.0f * std::sin(0.5f), 1, 0},
        {"a subway's shaft keeps to the cells", true, 1, std::numbers::pi_v<Float32> / 2, -7.5f,
         -7.5f, 0, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each connection is made and drawn under an unturned view, so what is measured later
        // comes from the message and not from how it was built.
        view.rotation = 0;
        view.yaw = 0;
        cKWRefPtr<cVYRUndergroundConnectionOccupant> connection(
            row.subway ? static_cast<cVYRUndergroundConnectionOccupant*>(
                             MakeConnectionOf<cVYRSubwayConnectionOccupant>(
                                 kVYRSubwayConnectionOccupantCID, 10, 10)
                                 .get())
                       : MakeConnection(10, 10).get());
        connection->DrawPass(1, false);
        view.rotation = row.rotation;
        view.yaw = row.yaw;
        // The view turns to the row's rotation from the one after it.
        const Sint32 before[2] = {1, (row.rotation + 1) % 4};
        const Sint32 after[2] = {1, row.rotation};
        _ConnectionSend(*connection, kVYRMessageViewZRChange3, before, after);
        ASSERT_FALSE(connection->GetShaft().empty());
        // Read right after the message, with no DrawPass between, so the turn itself must already
        // have updated the shaft.
        EXPECT_NEAR(connection->GetShaft()[0].x, 168.0f + row.shaftX, 1e-4f);
        EXPECT_NEAR(connection->GetShaft()[0].z, 168.0f + row.shaftZ, 1e-4f);

        driver.Take();
        // Matrices are kept apart from the calls and are not emptied by Take, so those of earlier
        // rows must be cleared for the two lists to line up.
        driver.matrices.clear();
        EXPECT_TRUE(static_cast<cIVYRModelDrawable*>(connection.get())->Draw(recorded.context, 0));
        const std::vector<sUndergroundPartDraw> draws =
            UndergroundPartDraws(driver.Take(), driver.matrices);
        ASSERT_EQ(draws.size(), 1u);
        // x goes to x cos + z sin: column 0 holds cos and -sin, column 2 sin and cos.
        EXPECT_NEAR(draws[0].matrix[0], row.modelCos, 1e-6f);
        EXPECT_NEAR(draws[0].matrix[8], row.modelSin, 1e-6f);
        EXPECT_FLOAT_EQ(draws[0].translation[0], 168.0f);
        Remove(connection.get());
    }
    terrain.undergroundView = false;
    VYRSetCurrentViewTransform(nullptr);
}

TEST_F(UndergroundConnection, OnAPieceItHoldsItAndHasItRedraw)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
    // Clears the pipe's pending redraw first, otherwise the check after the connection is made
    // would prove nothing.
    pipe->DrawPass(1, false);
    ASSERT_FALSE(pipe->IsRedrawPending());
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10);
    EXPECT_EQ(connection->GetPiece(), pipe.get());
    EXPECT_TRUE(pipe->IsRedrawPending());
    connection->DrawPass(1, false);
    // On a piece the connection adds no floor or walls of its own; what remains is the shaft,
    // which now ends at the piece's base.
    EXPECT_TRUE(connection->GetFloor().empty());
    EXPECT_TRUE(connection->GetWall(0).empty());
    EXPECT_FLOAT_EQ(connection->GetBottomHeight(), pipe->GetBaseHeight());
}

TEST_F(UndergroundConnection, FollowsThePiecesOfItsCellThroughTheirMessages)
{
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10);
    messages->ProcessQueue(1000);

    // News of a pipe in the next cell reaches the connection too, and it must compare cells before
    // adopting the piece.
    cKWRefPtr<cVYRPipeOccupant> beside = MakePipe(11, 10, kVYRUndergroundShapeStraight, 0);
    messages->ProcessQueue(1000);
    EXPECT_EQ(connection->GetPiece(), nullptr);

    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
    messages->ProcessQueue(1000);
    EXPECT_EQ(connection->GetPiece(), pipe.get());
    connection->DrawPass(1, false);
    EXPECT_FLOAT_EQ(connection->GetBottomHeight(), pipe->GetBaseHeight());

    Remove(pipe->AsOccupant());
    // No queue is run here: the connection must drop its pointer as soon as the piece leaves. The
    // next pass then restores the pit and the depth of 15.
    EXPECT_EQ(connection->GetPiece(), nullptr);
    EXPECT_TRUE(connection->IsGeometryDirty());
    connection->DrawPass(1, false);
    EXPECT_EQ(connection->GetFloor().size(), 4u);
    EXPECT_FLOAT_EQ(connection->GetBottomHeight(), connection->GetTopHeight() - 15.0f);
}

TEST_F(UndergroundConnection, GoesWithItsBuildingOnly)
{
    cKWRefPtr<cIVYROccupant> building = _ConnectionBuilding();
    cKWRefPtr<cIVYROccupant> other = _ConnectionBuilding();
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10, building.get());
    ASSERT_EQ(connection->GetBuilding(), building.get());

    // Removal messages concern any building in the city, so the connection must compare the
    // pointer with its own before it acts.
    _ConnectionSend(*connection, kVYRMessageRemoveBuildingOccupant, other.get());
    EXPECT_TRUE(connection->IsInitialized());
    EXPECT_TRUE(occupants->ContainsOccupant(connection.get(), true, nullptr, nullptr));

    // The connection removes itself from the city while handling this message. The test's own
    // reference keeps the object alive for the checks that follow.
    _ConnectionSend(*connection, kVYRMessageRemoveBuildingOccupant, building.get());
    EXPECT_EQ(connection->GetBuilding(), nullptr);
    EXPECT_FALSE(connection->IsInitialized());
    EXPECT_FALSE(occupants->ContainsOccupant(connection.get(), true, nullptr, nullptr));
    placed.clear();

    // Losing its building through SetBuilding takes it out of the city too.
    cKWRefPtr<cVYRPipeConnectionOccupant> second = MakeConnection(12, 12, building.get());
    second->SetBuilding(nullptr);
    EXPECT_FALSE(occupants->ContainsOccupant(second.get(), true, nullptr, nullptr));
    placed.clear();
}

TEST_F(UndergroundConnection, ItsHighlightLiesOnTheGroundAndOnlyATurnRebuildsIt)
{
    // Raises corner 1 alone, so points 0 and 1 of the quad can be told apart by height: 5 against
    // 0.
    terrain.heights[{10, 11}] = 5;
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10);
    connection->DrawPass(1, false);
    // The quad is ready straight after this call, with no draw pass needed, and switching the
    // highlight off empties it in the same way.
    connection->SetHighlight(1, false);
    const VYRUndergroundVertexList& quad = connection->GetHighlightQuad();
    ASSERT_EQ(quad.size(), 4u);
    // Corners 1, 0, 2, 3.
    EXPECT_FLOAT_EQ(quad[0].y, 5.0f);
    EXPECT_FLOAT_EQ(quad[1].y, 0.0f);
    EXPECT_EQ(std::vector<Uint8>({quad[0].blue, quad[0].green, quad[0].red, quad[0].alpha}),
              (std::vector<Uint8>{0xe8, 0x87, 0x7f, 0x64}));
    connection->SetHighlight(0, false);
    EXPECT_TRUE(connection->GetHighlightQuad().empty());
    connection->DrawPass(1, false);

    // Only the zoom differs in the first pair of states and only the rotation in the second. The
    // pass just above left the geometry clean, so a dirty flag can come from these messages alone.
    const Sint32 zoomed[2][2] = {{1, 0}, {2, 0}};
    _ConnectionSend(*connection, kVYRMessageViewZRChange3, zoomed[0], zoomed[1]);
    EXPECT_FALSE(connection->IsGeometryDirty());
    const Sint32 turned[2][2] = {{1, 0}, {1, 1}};
    _ConnectionSend(*connection, kVYRMessageViewZRChange3, turned[0], turned[1]);
    EXPECT_TRUE(connection->IsGeometryDirty());
}

TEST_F(UndergroundConnection, ARecordKeepsItsPieceAndBuildingAndBadRecordsAreRefused)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
    cKWRefPtr<cIVYROccupant> building = _ConnectionBuilding();
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10, building.get());
    // Fills the vertex lists before saving, so the record has a shaft to restore.
    connection->DrawPass(1, false);
    cScratchSaveFile file;
    file.SaveRoot(kConnectionRootKey, {static_cast<cIVYROccupant*>(connection.get())});
    cKWRefPtr<cIVYROccupant> loaded;
    loaded.Attach(
        static_cast<cIVYROccupant*>(file.LoadRoot(kConnectionRootKey, kVYROccupantIID, 1)[0]));
    ASSERT_TRUE(loaded);
    cKWRefPtr<cVYRPipeConnectionOccupant> restored;
    ASSERT_TRUE(loaded->QueryInterface(kVYRPipeConnectionOccupantCID, restored.AsPPVoid()));
    EXPECT_NE(restored.get(), connection.get());
    EXPECT_TRUE(restored->IsLoaded());
    EXPECT_TRUE(restored->IsGeometryDirty());
    // Pointers cannot be saved as they are, so the piece and the building must come back as
    // objects restored from the same save.
    EXPECT_NE(restored->GetPiece(), nullptr);
    EXPECT_NE(restored->GetBuilding(), nullptr);
    EXPECT_EQ(std::vector<Sint32>({restored->GetCellX(), restored->GetCellZ()}),
              std::vector<Sint32>({10, 10}));
    // Compared before the restored connection has drawn, so the shaft must come from the record
    // itself, although the geometry is also marked dirty for the next pass.
    EXPECT_EQ(restored->GetShaft().size(), connection->GetShaft().size());
    EXPECT_FLOAT_EQ(restored->GetTopHeight(), connection->GetTopHeight());
    Float32 position[3];
    restored->GetPosition(position);
    EXPECT_FLOAT_EQ(position[0], 168.0f);
}

TEST_F(UndergroundConnection, TheCellQueriesFindByClassAndKind)
{
    cKWRefPtr<cIVYROccupant> building = _ConnectionBuilding();
    // The bounds 160 to 176 cover exactly cell 10, where the connection also stands, so the
    // building query has to tell the two apart by type.
    cKWRefPtr<cTestOccupant> standing(new cTestOccupant(160, 160, 176, 176));
    standing->SetType(kVYROccupantTypeBuilding);
    Insert(standing.get());
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10);

    cIVYROccupant* found = nullptr;
    EXPECT_TRUE(FindBuildingAtCell(10, 10, &found));
    EXPECT_EQ(found, static_cast<cIVYROccupant*>(standing.get()));
    EXPECT_FALSE(FindBuildingAtCell(11, 10, &found));
    // A failed search clears the result of the search before it, so a caller cannot go on with a
    // stale pointer.
    EXPECT_EQ(found, nullptr);

    cKWRefPtr<cVYRUndergroundConnectionOccupant> joined;
    // The network is named by the class id of its pieces, not by that of the connection. Asking
    // for the subway in the same cell finds nothing and empties the pointer.
    EXPECT_TRUE(FindUndergroundConnectionAtCell(10, 10, joined.AsOutParam(), kVYRPipeOccupantCID));
    EXPECT_EQ(joined.get(), connection.get());
    EXPECT_FALSE(
        FindUndergroundConnectionAtCell(10, 10, joined.AsOutParam(), kVYRSubwayOccupantCID));
    EXPECT_EQ(joined.get(), nullptr);
}

TEST_F(UndergroundConnection, LaysASegmentToEachNeighbourOfItsNetworkUnlessLoaded)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<Sint32, Sint32>> pipes;
        std::vector<std::pair<Sint32, Sint32>> connections;
        size_t segments;
    } cases[] = {
        {"alone", {}, {}, 0},
        {"on a piece", {{10, 10}, {11, 10}}, {}, 0},
        {"beside a piece and a diagonal connection", {{9, 10}}, {{11, 11}}, 2},
        {"two cells away", {{12, 10}}, {}, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<cKWRefPtr<cIVYROccupant>> around;
        for (const auto& [x, z] : c.pipes)
            around.emplace_back(MakePipe(x, z, kVYRUndergroundShapeStraight, 0)->AsOccupant());
        for (const auto& [x, z] : c.connections)
            around.emplace_back(MakeConnection(x, z).get());
        // Placing the neighbours can lay segments as well, so the log is emptied just before the
        // connection under test is made.
        toolLog.clear();
        cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10);
        EXPECT_EQ(ToolLog("Pipe init").size(), c.segments) << c.name;
        // Each segment's tool must be shut down as well as started, so both counts have to agree.
        EXPECT_EQ(ToolLog("Pipe shutdown").size(), c.segments) << c.name;
        // The cases share one city, so the connection and its neighbours must be gone before the
        // next case builds its own.
        Remove(connection.get());
        for (const cKWRefPtr<cIVYROccupant>& occupant : around)
            Remove(occupant.get());
    }

    // Restored beside a piece, it lays nothing.
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(13, 12, kVYRUndergroundShapeStraight, 0);
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(12, 12);
    cScratchSaveFile file;
    file.SaveRoot(kConnectionRootKey, {static_cast<cIVYROccupant*>(connection.get())});
    cKWRefPtr<cIVYROccupant> loaded;
    loaded.Attach(
        static_cast<cIVYROccupant*>(file.LoadRoot(kConnectionRootKey, kVYROccupantIID, 1)[0]));
    ASSERT_TRUE(loaded);
    // The first connection laid a segment when it was placed; clearing the log leaves whatever
    // Init does on the restored one.
    toolLog.clear();
    EXPECT_TRUE(loaded->Init());
    EXPECT_TRUE(ToolLog("Pipe init").empty());
    loaded->Shutdown();
}

TEST_F(UndergroundConnection, RefusesRecordsOfOtherVersionsAndImpossibleLists)
{
    cKWRefPtr<cVYRPipeConnectionOccupant> connection = MakeConnection(10, 10);
    // Without this pass there would be no wall lists, and the offsets used below would point at
    // something else.
    connection->DrawPass(1, false);
    // A plain byte stream takes no object references: the bytes up to them are enough here.
    cBytesWriteStream out;
    connection->Write(out);
    cBytesWriteStream occupantPart;
    // The qualified call writes the base class's part alone, which gives its length without
    // repeating its layout here.
    connection->cVYROccupant::Write(occupantPart);
    // The record starts with a two-byte version, then the base part, then the number of walls in
    // four bytes. The vertex count of the first wall follows directly, at plus 4.
    const size_t wallCountAt = 2 + occupantPart.bytes.size();
    // Encodes through the same stream class as the record, so the patched bytes have its byte
    // order.
    auto bytesOf = [](Uint32 value, bool wide)
    {
        cBytesWriteStream stream;
        if (wide)
            stream.WriteUint32(value);
        else
            stream.WriteUint16(static_cast<Uint16>(value));
        return stream.bytes;
    };
    const struct
    {
        const char* name;
        size_t at;
        std::vector<Uint8> value;
        const char* logged;
    } cases[] = {
        {"version 1", 0, bytesOf(1, false), "Unknown record version"},
        {"version 3", 0, bytesOf(3, false), "Unknown record version"},
        {"five walls", wallCountAt, bytesOf(5, true), "Wall count above 4"},
        {"vertices beyond the record", wallCountAt + 4, bytesOf(0x00100000, true),
         "Vertex list beyond the record"},
    };
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = out.bytes;
        // Overwrites in place and keeps the length, so each case differs from a good record in a
        // single number. The last case claims 0x00100000 vertices, which must be refused against
        // the bytes left and not lead to a huge allocation.
        std::copy(c.value.begin(), c.value.end(), bytes.begin() + c.at);
        cKWRefPtr<cIVYROccupant> made;
        ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRPipeConnectionOccupantCID,
                                                       kVYROccupantIID, made.AsPPVoid()));
        cKWRefPtr<cVYRPipeConnectionOccupant> loaded(
            static_cast<cVYRPipeConnectionOccupant*>(made.get()));
        cBytesReadStream in(bytes);
        // One capture of the error stream can be active at a time, so it is ended right after the
        // read and before the next case starts.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loaded->Read(in)) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("cVYRUndergroundConnectionOccupant::Read : ") + c.logged),
                  std::string::npos)
            << c.name << ": " << log;
        // A refused record must not leave the connection marked as loaded, since that mark keeps
        // Init from laying segments.
        EXPECT_FALSE(loaded->IsLoaded()) << c.name;
    }
}
