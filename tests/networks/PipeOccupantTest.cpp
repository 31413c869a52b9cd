/*
 * Builds underground pipe pieces and connection markers over the fixture's city and checks how
 * they draw, save, answer lookups and pass the pipe view's filter. The water state runs through
 * several tests: it picks the tint, asks for a redraw, sets the ambient light of the tubes and
 * closes the stored record. The record test writes one good pipe, then patches single fields in
 * copies of its bytes, which is what the two helpers at the top serve. Pipes made with false as
 * the last argument are shut down by the test that made them.
 */
#include "city/cIVYROccupantFilter.h"
#include "networks/underground/cVYRPipeFilter.h"
#include "resdb/KWPropertyFunctions.h"
#include "tests/networks/UndergroundFixture.h"
#include "tests/render/RecordedDrawContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace
{

using PipeOccupant = cUndergroundTest;

// The stored bytes of a value as the streams write it.
template <typename tValue>
std::vector<Uint8> _PipeBytesOf(tValue value)
{
    cBytesWriteStream stream;
    // The width of the type picks the writer, so the caller names it: _PipeBytesOf<Uint16>(2)
    // gives two bytes, while _PipeBytesOf<Uint32>(5) gives four. A type of another size would also
    // go out through the 32-bit writer.
    if constexpr (sizeof(tValue) == 2)
        stream.WriteUint16(value);
    else
        stream.WriteUint32(value);
    return stream.bytes;
}

// Overwrites in place and does not grow the record, so at plus the size of value must stay within
// bytes. Later fields keep their offsets.
void _PipePatch(std::vector<Uint8>& bytes, size_t at, const std::vector<Uint8>& value)
{
    std::copy(value.begin(), value.end(), bytes.begin() + at);
}

} // namespace

TEST_F(PipeOccupant, TheColourShowsTheWaterAndOnlyAChangeRedraws)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
    Float32 colour[3];
    pipe->GetTint(colour);
    EXPECT_EQ(std::vector<Float32>(colour, colour + 3), (std::vector<Float32>{0.8f, 0.23f, 0.23f}));
    // Drawing clears the pending redraw, so the next check sees what SetWatered alone caused.
    pipe->DrawPass(1, false);
    ASSERT_FALSE(pipe->IsRedrawPending());

    pipe->SetWatered(true);
    pipe->GetTint(colour);
    EXPECT_EQ(std::vector<Float32>(colour, colour + 3), (std::vector<Float32>{1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(pipe->IsRedrawPending());
    pipe->DrawPass(1, false);
    // The pipe is already watered and freshly drawn, so setting the same state again must leave
    // nothing pending. Going back to dry is a real change and does.
    pipe->SetWatered(true);
    EXPECT_FALSE(pipe->IsRedrawPending());
    pipe->SetWatered(false);
    EXPECT_TRUE(pipe->IsRedrawPending());
}

// Below the ground a pipe's tubes are lit in its colour, red while dry and white once watered,
// and the light is given back after them.
TEST_F(PipeOccupant, TheTubeRoundLightsThePipeInItsColour)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
    cRecordedDrawContext recorded;
    cRecordingDriver& driver = recorded.driver;
    cVYRDrawContext& context = recorded.context;
    context.subPass = 1;
    terrain.undergroundView = true;
    for (const auto& [watered, light] : {std::pair{false, "SetAmbientColor(0.8,0.23,0.23)"},
                                         std::pair{true, "SetAmbientColor(1,1,1)"}})
    {
        SCOPED_TRACE(watered ? "watered" : "dry");
        pipe->SetWatered(watered);
        // Takes off what was recorded before this point, so that the list read after Draw holds
        // the calls of this round alone.
        driver.Take();
        EXPECT_TRUE(static_cast<cIVYRModelDrawable&>(*pipe).Draw(context, 0));
        const std::vector<std::string> calls = driver.Take();
        const auto lit = std::find(calls.begin(), calls.end(), light);
        ASSERT_NE(lit, calls.end());
        // The search starts one past the lighting call. For a watered pipe both calls read
        // SetAmbientColor(1,1,1), and a search from the lighting call itself would find that one
        // and pass even if the light were not given back.
        EXPECT_NE(std::find(std::next(lit), calls.end(), "SetAmbientColor(1,1,1)"), calls.end())
            << "the light is given back";
    }
    terrain.undergroundView = false;
}

TEST_F(PipeOccupant, TheRoundTubeGivesTheSharedEndRatios)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeCurve, 0, false);
    const cVYRPipeOccupant::sPipeGeometry& geometry = cVYRPipeOccupant::GetPipeGeometry();
    ASSERT_TRUE(geometry.ready);
    const Float32 expected[4] = {0.648f, 0.562f, 0.438f, 0.352f};
    for (Uint32 i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(geometry.ratios[i], expected[i], 0.01f) << i;
        EXPECT_EQ(geometry.defaultRatios[i], geometry.ratios[i]) << i;
    }
    // The ratios lie evenly about the middle of the piece, so the outer pair and the inner pair
    // each add up to one: 0.648 + 0.352 and 0.562 + 0.438.
    EXPECT_FLOAT_EQ(geometry.ratios[0] + geometry.ratios[3], 1.0f);
    EXPECT_FLOAT_EQ(geometry.ratios[1] + geometry.ratios[2], 1.0f);
    pipe->Shutdown();
}

TEST_F(PipeOccupant, AnswersItsIdsWithItselfAndKeysItsDrawingByItsTriangles)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0, false);
    for (Uint32 iid : {kVYRPipeOccupantCID, kVYRNetworkObjectIID, kVYRUndergroundOccupantIID,
                       kVYRNetworkOccupantIID})
    {
        // The answer comes back through a void pointer and is held as a cIVYRNetworkOccupant
        // whatever id was asked for. That works because these four ids give the address of that
        // same base, which the pointer comparison checks.
        cKWRefPtr<cIVYRNetworkOccupant> answer;
        ASSERT_TRUE(pipe->QueryInterface(iid, answer.AsPPVoid())) << std::hex << iid;
        EXPECT_EQ(answer.get(), static_cast<cIVYRNetworkOccupant*>(pipe.get()));
    }
    cKWRefPtr<cIKWUnknown> marker;
    EXPECT_FALSE(pipe->QueryInterface(kVYRPipeConnectionOccupantCID, marker.AsPPVoid()));

    // A straight piece's end flags leave both triangle bits clear.
    EXPECT_EQ(pipe->GetDrawKey(), kVYRPipeOccupantCID);
    // With a triangle bit set the key changes from the class id to the shape of the piece, so a
    // caller that groups drawing by key must ask again after the flags change.
    pipe->SetFlags(kVYRNetworkFlagSecondTriangle);
    EXPECT_EQ(pipe->GetDrawKey(), kVYRUndergroundShapeStraight);
    pipe->Shutdown();
}

TEST_F(PipeOccupant, ARecordRestoresThePipeAndBadRecordsAreRefused)
{
    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 1);
    pipe->SetWatered(true);
    pipe->RebuildGeometry(false);
    cBytesWriteStream out;
    ASSERT_TRUE(pipe->Write(out));
    cBytesWriteStream networkPart;
    // The qualified call skips the pipe's own Write and stores the network part alone. Its length
    // is needed to find the fields behind it, so the offsets below follow any change in the size
    // of that part.
    pipe->cVYRNetworkOccupant::Write(networkPart);
    // Two versions, the network record, the reserved bytes and value, then the wall count and
    // the first wall's vertex count.
    const size_t wallCountAt = 4 + networkPart.bytes.size() + 6;
    // The wall count is a 32-bit value, so the first wall's vertex count starts four bytes after
    // it.
    const size_t firstWallAt = wallCountAt + 4;

    // Reads the bytes into a new pipe made by its class id, so nothing from an earlier load can
    // hide a field that Read leaves unset. The new pipe is handed out even when Read fails.
    auto load = [](const std::vector<Uint8>& bytes, cKWRefPtr<cVYRPipeOccupant>& loaded)
    {
        cKWRefPtr<cIVYRNetworkOccupant> made;
        VYRGetCOMDirector().GetClassObject(kVYRPipeOccupantCID, kVYRNetworkOccupantIID,
                                           made.AsPPVoid());
        loaded = static_cast<cVYRPipeOccupant*>(made.get());
        cBytesReadStream in(bytes);
        return loaded->Read(in);
    };
    cKWRefPtr<cVYRPipeOccupant> loaded;
    ASSERT_TRUE(load(out.bytes, loaded));
    EXPECT_TRUE(loaded->IsWatered());
    // A load restores the walls and the cap but no mesh. The piece is left dirty, unbuilt and
    // waiting for a redraw, so the mesh has yet to be made from the restored outline.
    EXPECT_TRUE(loaded->IsMeshDirty());
    EXPECT_FALSE(loaded->IsMeshBuilt());
    EXPECT_TRUE(loaded->IsRedrawPending());
    EXPECT_EQ(loaded->GetWallCount(), pipe->GetWallCount());
    EXPECT_EQ(loaded->GetWall(0).size(), 4u);
    EXPECT_EQ(loaded->GetCap().size(), 4u);
    EXPECT_FLOAT_EQ(loaded->GetBaseHeight(), pipe->GetBaseHeight());
    EXPECT_EQ(loaded->GetUndergroundClassId(), kVYRPipeOccupantCID);
    EXPECT_EQ(std::vector<Sint32>({loaded->GetCellX(), loaded->GetCellZ()}),
              std::vector<Sint32>({10, 10}));
    Float32 ground[4];
    loaded->GetGroundHeights(ground);
    EXPECT_EQ(std::vector<Float32>(ground, ground + 4), (std::vector<Float32>(4, 0.0f)));
    EXPECT_EQ(loaded->GetOrientation(), 1);

    // A stored state other than 0 or 1 reads as watered: the colour table has two rows.
    std::vector<Uint8> odd = out.bytes;
    // The water state is the last 32-bit value of the record, so it starts four bytes before the
    // end.
    _PipePatch(odd, odd.size() - 4, _PipeBytesOf<Uint32>(7));
    ASSERT_TRUE(load(odd, loaded));
    EXPECT_TRUE(loaded->IsWatered());
    Float32 colour[3];
    loaded->GetTint(colour);
    EXPECT_EQ(std::vector<Float32>(colour, colour + 3), (std::vector<Float32>{1.0f, 1.0f, 1.0f}));

    // Each case spoils a single field of the good record and names the message expected for it, so
    // a refusal by some other check fails the test. The versions are two bytes each, at 0 and 2.
    // The last case claims 0x00100000, or 1048576, vertices, far more than the bytes that follow
    // could hold.
    const struct
    {
        const char* name;
        size_t at;
        std::vector<Uint8> value;
        const char* logged;
    } cases[] = {
        {"pipe version 2", 0, _PipeBytesOf<Uint16>(2), "cVYRPipeOccupant::Read : Unknown record"},
        {"piece version 2", 2, _PipeBytesOf<Uint16>(2),
         "cVYRUndergroundOccupant::Read : Unknown record"},
        {"five walls", wallCountAt, _PipeBytesOf<Uint32>(5),
         "cVYRUndergroundOccupant::Read : Wall count above 4"},
        {"vertices beyond the record", firstWallAt, _PipeBytesOf<Uint32>(0x00100000),
         "cVYRUndergroundOccupant::Read : Vertex list beyond the record"},
    };
    for (const auto& c : cases)
    {
        std::vector<Uint8> bytes = out.bytes;
        _PipePatch(bytes, c.at, c.value);
        // The capture has to begin before the load and be fetched in the same round, since gtest
        // allows one capture of stderr at a time.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load(bytes, loaded)) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << ": " << log;
    }
}

TEST_F(PipeOccupant, TheManagerFindsPipesAndMarkersByCell)
{
    // The pointer starts out holding a pipe from another cell, so finding it null after a miss
    // shows that a failed lookup does not leave the old occupant in place.
    cKWRefPtr<cIVYROccupant> out(MakePipe(30, 30, kVYRUndergroundShapeStraight, 0)->AsOccupant());
    EXPECT_FALSE(networks->GetPipeOccupantAt(10, 10, out.AsOutParam()));
    EXPECT_EQ(out.get(), nullptr);
    EXPECT_FALSE(networks->GetUndergroundOccupantAt(10, 10, out.AsOutParam()));
    EXPECT_EQ(out.get(), nullptr);

    cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0);
    cKWRefPtr<cVYRPipeConnectionOccupant> marker = MakeConnection(10, 10);
    // A pipe and a marker share this cell, and the two lookups tell them apart: the pipe lookup
    // gives the pipe, the underground lookup gives the marker.
    ASSERT_TRUE(networks->GetPipeOccupantAt(10, 10, out.AsOutParam()));
    EXPECT_EQ(out.get(), pipe->AsOccupant());
    ASSERT_TRUE(networks->GetUndergroundOccupantAt(10, 10, out.AsOutParam()));
    EXPECT_EQ(out.get(), static_cast<cIVYROccupant*>(marker.get()));
    EXPECT_TRUE(networks->FindPipeMarkerAt(10, 10, out.AsOutParam()));
    EXPECT_FALSE(networks->FindPipeAt(11, 10, out.AsOutParam()));
}

TEST_F(PipeOccupant, ThePipeViewShowsSurfaceNetworksMarkersAndMarkedOccupants)
{
    cKWRefPtr<cIVYROccupantFilter> filter(networks->CreatePipeFilter());
    ASSERT_TRUE(filter);
    cKWRefPtr<cVYRNetworkOccupant> road(static_cast<cVYRNetworkOccupant*>(
        static_cast<cIVYRNetworkOccupant*>(cVYRNetworkOccupant::Create())));
    road->SetFlags(1u << kVYRNetworkRoad);
    cKWRefPtr<cVYRPipeConnectionOccupant> marker = MakeConnection(12, 12);
    // For the two kind properties being present is enough, so they show the pipe although their
    // value is false. The last property is judged by its value, and false leaves the pipe hidden.
    // A property of 0 means that none is set.
    const struct
    {
        const char* name;
        Uint32 property;
        bool value;
        bool shown;
    } pipes[] = {
        {"a plain pipe", 0, false, false},
        {"a pipe of a connected kind", cVYRPipeFilter::kPipeConnectionProperty, false, true},
        {"a pipe of the other listed kind", cVYRPipeFilter::kPipeViewProperty, false, true},
        {"a pipe asked to show", cVYRPipeFilter::kPipeViewBoolProperty, true, true},
        {"a pipe asked not to show", cVYRPipeFilter::kPipeViewBoolProperty, false, false},
    };
    EXPECT_TRUE(filter->IsOccupantIncluded(road->AsOccupant()));
    EXPECT_TRUE(filter->IsOccupantIncluded(marker.get()));
    for (const auto& c : pipes)
    {
        // A new pipe for each case keeps a property set in one round from deciding the next.
        cKWRefPtr<cVYRPipeOccupant> pipe = MakePipe(10, 10, kVYRUndergroundShapeStraight, 0, false);
        if (c.property)
            SetPropertyBool(pipe->GetPropertyHolder(), c.property, c.value);
        EXPECT_EQ(filter->IsOccupantIncluded(pipe->AsOccupant()), c.shown) << c.name;
        pipe->Shutdown();
    }
}
