/*
 * Draws network occupants against fake services and checks which textures they ask for, how they
 * are lit and which draw state they take. The fixture registers the fake texture manager with the
 * framework, and pieces reach it through their texture cache; lighting, where a test needs it, is
 * passed in the draw context. The texture detail is held for the whole occupant class and not per
 * piece, so it stays in force until a flush or a draw with another detail replaces it. The fake's
 * request list tells a fresh load from a cached one.
 */
#include "framework/cKWSystemService.h"
#include "render/cIVYRTextureManager.h"
#include "render/cVYRDrawContext.h"
#include "resdb/cKWPersistResourceKey.h"
#include "tests/networks/NetworkOccupantFixture.h"
#include "tests/render/TextureManagerDefaults.h"
#include "tests/render/cTestLighting.h"

#include <set>

namespace
{

// Hands out a distinct texture for every instance it is asked for, except the missing ones,
// and notes every request.
class cFakeTextureManager : public cKWSystemService, public cTextureManagerDefaults
{
public:
    cFakeTextureManager() : cKWSystemService(kVYRTextureManagerServiceID, 0) {}
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (iid != kVYRTextureManagerIID)
            return cKWSystemService::QueryInterface(iid, out);
        *out = static_cast<cIVYRTextureManager*>(this);
        AddRef();
        return true;
    }
    // A reference taken through either base counts on the service's one count.
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }
    bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) override
    {
        // Noted before the missing check, so failed requests show in the list too. On a miss the
        // out pointer is left as it was.
        requests.push_back(key->instance);
        EXPECT_EQ(key->type, kVYRTextureResourceType);
        EXPECT_EQ(key->group, 0x1abe787du);
        if (missing.count(key->instance))
            return false;
        *out = Texture(key->instance);
        return true;
    }
    // The texture handed out for the instance.
    cVYRTexture* Texture(Uint32 instance)
    {
        // Instances with the same remainder by 64 share a slot: 0x1203 and 0x2003 both use slot 3.
        // Tests that compare texture pointers need ids with different remainders, or must look at
        // the request list.
        cVYRTexture& texture = storage[instance % 64];
        // Held here for good: the cache's releases never free it.
        if (texture.refCount == 0)
            texture.refCount = 1000;
        return &texture;
    }

    std::vector<Uint32> requests;
    std::set<Uint32> missing;
    cVYRTexture storage[64];
};

// Gives every corner a colour from its height and every surface one from its normal.
class cFakeLighting : public cTestLighting
{
public:
    void GetTerrainPointColour(const Float32 (&position)[3], Uint8 (&rgb)[3]) const override
    {
        ++pointCalls;
        // The height becomes the red byte, so a corner at height 7 is expected to have red 7.
        // Heights have to stay within 0 to 255 for the cast.
        rgb[0] = static_cast<Uint8>(position[1]);
        rgb[1] = 2;
        rgb[2] = 3;
    }
    void GetShadedColourBytes(Uint8 (&rgb)[3], const Float32 (&normal)[3],
                              const Float32 (&)[3]) const override
    {
        lastNormal[0] = normal[0];
        lastNormal[1] = normal[1];
        lastNormal[2] = normal[2];
        rgb[0] = rgb[1] = rgb[2] = 200;
    }
    mutable int pointCalls = 0;
    mutable Float32 lastNormal[3] = {};
};

class NetworkOccupantDrawing : public cNetworkOccupantTest
{
protected:
    void SetUp() override
    {
        cNetworkOccupantTest::SetUp();
        frameWork.AddSystemService(textures);
    }
    void TearDown() override
    {
        cNetworkOccupantTest::TearDown();
        frameWork.RemoveSystemService(textures);
    }
    // A one-way road piece with the edge word.
    cKWRefPtr<cVYRNetworkOccupant> OneWayPiece(Uint32 word)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
        piece->SetFlags(1u << kVYRNetworkOneWayRoad);
        piece->SetEdgeWord(kVYRNetworkOneWayRoad, word);
        return piece;
    }

    cKWRefPtr<cFakeTextureManager> textures{new cFakeTextureManager()};
};

TEST_F(NetworkOccupantDrawing, TextureCoordinatesFollowTheOrientation)
{
    struct sCase
    {
        Uint8 orientation;
        Float32 uv[4][2];
    };
    // The low two bits shift the list: with 0x01 each corner takes the pair that the next corner
    // has under 0x00. Bit 7 mirrors u and makes the shift run the other way, so 0x81 starts with
    // (0, 0), the last pair of 0x80. For 0xfe only bit 7 and the low value 2 count, which gives
    // the row of 0x82.
    const sCase cases[] = {
        {0x00, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        {0x01, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {0x02, {{1, 1}, {1, 0}, {0, 0}, {0, 1}}},
        {0x80, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {0x81, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {0x03, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
        {0x82, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
        {0x83, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        // Bits 2 to 6 play no part.
        {0x7d, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {0xfe, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    };
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    for (const sCase& c : cases)
    {
        piece->SetTexture(0x1000, c.orientation);
        for (Uint32 k = 0; k < 4; ++k)
        {
            EXPECT_EQ(piece->GetCorners()[k].u, c.uv[k][0]) << int(c.orientation) << " " << k;
            EXPECT_EQ(piece->GetCorners()[k].v, c.uv[k][1]) << int(c.orientation) << " " << k;
        }
    }
}

TEST_F(NetworkOccupantDrawing, TheTextureCacheKeepsMissesUntilAFlush)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    cVYRDrawContext context;
    context.SetTextureDetail(3);
    piece->FlushTextureCache(context);

    // The detail value goes only to ids whose low 4 bits are clear.
    EXPECT_EQ(piece->GetTexture(0x1200, 0), textures->Texture(0x1203));
    EXPECT_EQ(piece->GetTexture(0x1205, 0), textures->Texture(0x1205));
    EXPECT_EQ(textures->requests, (std::vector<Uint32>{0x1203, 0x1205}));
    EXPECT_EQ(piece->GetTexture(0x1200, 0), textures->Texture(0x1203));
    EXPECT_EQ(textures->requests.size(), 2u) << "loaded once";

    // A missing texture is asked for once; the fallback serves instead.
    textures->missing = {0x2003, 0x3003};
    textures->requests.clear();
    // 0x2000 becomes 0x2003, which is missing, so the fallback 0x1200 serves from the cache as
    // 0x1203 and adds no request. After five calls the list therefore holds only the two misses.
    EXPECT_EQ(piece->GetTexture(0x2000, 0x1200), textures->Texture(0x1203));
    EXPECT_EQ(piece->GetTexture(0x2000, 0x1200), textures->Texture(0x1203));
    EXPECT_EQ(piece->GetTexture(0x2000, 0x2000), nullptr) << "the same id is no fallback";
    EXPECT_EQ(piece->GetTexture(0x2000, 0x3000), nullptr);
    EXPECT_EQ(piece->GetTexture(0x2000, 0x3000), nullptr);
    EXPECT_EQ(textures->requests, (std::vector<Uint32>{0x2003, 0x3003}));

    // A flush forgets the misses and takes the new detail value.
    textures->missing.clear();
    context.SetTextureDetail(1);
    piece->FlushTextureCache(context);
    EXPECT_EQ(cVYRNetworkOccupant::GetStaticsTextureDetail(), 1u);
    EXPECT_EQ(piece->GetTexture(0x2000, 0), textures->Texture(0x2001));
}

TEST_F(NetworkOccupantDrawing, DrawingFlushesOnANewDetailAndLightsOnlyChangedPieces)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece(2, 3, 7);
    piece->SetTexture(0x1200, 0);
    cFakeLighting lighting;
    cVYRDrawContext context;
    context.SetSceneLighting(&lighting);
    context.SetTextureDetail(4);
    // The draw finds detail 4 in the context, flushes by itself and loads 0x1200 as 0x1204.
    EXPECT_TRUE(piece->Draw(context, false));
    EXPECT_EQ(cVYRNetworkOccupant::GetStaticsTextureDetail(), 4u);
    EXPECT_EQ(textures->requests, std::vector<Uint32>{0x1204});
    EXPECT_EQ(lighting.pointCalls, 4);
    EXPECT_TRUE(piece->HasAllFlags(kVYRNetworkFlagLightingValid));
    EXPECT_EQ(piece->GetCorners()[0].red, 7);
    EXPECT_EQ(piece->GetCorners()[0].blue, 3);
    EXPECT_EQ(piece->GetCorners()[0].alpha, 0xff) << "the alpha is not the light's";

    // Kept until the geometry changes.
    EXPECT_TRUE(piece->Draw(context, false));
    EXPECT_EQ(lighting.pointCalls, 4);
    EXPECT_EQ(textures->requests.size(), 1u);
    // The edges from the first point are (0, 0, 16) and (16, 0, 0); their cross product is (0,
    // 256, 0), which gives the unit normal (0, 1, 0).
    const Float32 points[3][3] = {{32, 0, 48}, {32, 0, 64}, {48, 0, 48}};
    const Float32 uvs[3][2] = {};
    // Adding a triangle ends the valid lighting, so the next draw lights the four corners again, 4
    // + 4 = 8 point calls. The triangle is coloured through the shaded call, which the counter
    // does not see.
    piece->AddTriangle(points, uvs, {0, 1, 2}, 0x3300);
    EXPECT_TRUE(piece->Draw(context, false));
    EXPECT_EQ(lighting.pointCalls, 8);
    EXPECT_FLOAT_EQ(lighting.lastNormal[1], 1) << "the unit normal of a flat triangle";
    EXPECT_EQ(piece->GetTriangles()[0].vertices[2].green, 200);
    EXPECT_EQ(textures->requests, (std::vector<Uint32>{0x1204, 0x3304}));
}

TEST_F(NetworkOccupantDrawing, HighlightingAPieceWithoutHighlightDrawsNothing)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    piece->SetTexture(0x1200, 0);
    cVYRDrawContext context;
    // The second argument asks for the highlight pass. With no highlight set it still returns
    // true, but not even a texture is asked for.
    EXPECT_TRUE(piece->Draw(context, true));
    EXPECT_TRUE(textures->requests.empty());
    piece->SetHighlight(1, true);
    EXPECT_TRUE(piece->Draw(context, true));
    EXPECT_EQ(textures->requests, std::vector<Uint32>{0x1200});
}

TEST_F(NetworkOccupantDrawing, RaisedAndRunPiecesDrawWithTheAlternateStateUnlessDiagonal)
{
    struct sCase
    {
        const char* what;
        Uint32 flags;
        bool translucent;
        Uint32 word;
        cVYRNetworkOccupant::eDrawState state;
    };
    // Translucency cancels the alternate state for a raised piece but not for a run one. A
    // diagonal word cancels it for both.
    const sCase cases[] = {
        {"plain", 0, false, 0x00020002, cVYRNetworkOccupant::kDrawStateNormal},
        {"run", kVYRNetworkFlagTunnel, false, 0x00020002, cVYRNetworkOccupant::kDrawStateAlternate},
        {"raised", kVYRNetworkFlagRaised, false, 0x00020002,
         cVYRNetworkOccupant::kDrawStateAlternate},
        {"raised, translucent", kVYRNetworkFlagRaised, true, 0x00020002,
         cVYRNetworkOccupant::kDrawStateNormal},
        {"run, translucent", kVYRNetworkFlagTunnel, true, 0x00020002,
         cVYRNetworkOccupant::kDrawStateAlternate},
        {"raised diagonal", kVYRNetworkFlagRaised, false, 0x03010000,
         cVYRNetworkOccupant::kDrawStateNormal},
        {"run diagonal end", kVYRNetworkFlagTunnel, false, 0x00000003,
         cVYRNetworkOccupant::kDrawStateNormal},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
        piece->SetTexture(0x1200, 0);
        piece->SetEdgeWord(kVYRNetworkRoad, c.word);
        piece->SetFlags(c.flags | (c.translucent ? kVYRNetworkFlagTranslucent : 0));
        EXPECT_EQ(piece->ChooseDrawState(), c.state) << c.what;
        cVYRDrawContext context;
        piece->Draw(context, false);
        EXPECT_EQ(piece->GetDrawState(), c.state) << c.what;
    }
}

TEST_F(NetworkOccupantDrawing, OneWayArrowsPointAlongTheCode)
{
    struct sCase
    {
        Uint32 word;
        Uint8 code;
        bool drawn;
        Uint32 texture;
        Uint8 orientation;
    };
    // For 0x00020002 the low four bits of the code decide: 0x21 turns like 0x11, although its high
    // half is that of 0x22. On the straight words low halves of 1, 2, 4 and 8 give orientations 1,
    // 3, 2 and 0. The high half counts for 0x03010000, whose edges lie in the upper bytes: 0x40
    // alone yields an arrow.
    const sCase cases[] = {
        {0x00020002, 0x11, true, 0x0be35eb0, 0x01},
        {0x00020002, 0x22, true, 0x0be35eb0, 0x03},
        {0x00020002, 0x21, true, 0x0be35eb0, 0x01},
        {0x02000200, 0x44, true, 0x0be35eb0, 0x02},
        {0x02000200, 0x88, true, 0x0be35eb0, 0x00},
        // Diagonals: sides 1 and 2 exchange their directions first.
        {0x00000301, 0x01, true, 0x0be35ec0, 0x83},
        {0x00000301, 0x08, true, 0x0be35ec0, 0x83},
        {0x00000301, 0x04, true, 0x0be35ec0, 0x02},
        {0x03010000, 0x40, true, 0x0be35ec0, 0x81},
        // Words that show no arrow.
        {0x00020202, 0x11, false, 0, 0},
        {0x00060002, 0x11, false, 0, 0},
        {0x00000202, 0x11, false, 0, 0},
        {0, 0x11, false, 0, 0},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cVYRNetworkOccupant> piece = OneWayPiece(c.word);
        Uint32 texture = 0;
        Uint8 orientation = 0;
        ASSERT_EQ(piece->GetOneWayArrow(c.code, texture, orientation), c.drawn)
            << std::hex << c.word << " " << int(c.code);
        if (!c.drawn)
            continue;
        EXPECT_EQ(texture, c.texture) << std::hex << c.word << " " << int(c.code);
        EXPECT_EQ(orientation, c.orientation) << std::hex << c.word << " " << int(c.code);
    }
}

TEST_F(NetworkOccupantDrawing, ArrowsAskForTheirTextureAndLeaveTheQuadsCoordinates)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = OneWayPiece(0x00020002);
    piece->SetTexture(0x1200, 0x01);
    // Code 0x22 on this word gives the arrow orientation 3, while the quad has 1. Corner 0 would
    // read (1, 0) under 3, so finding (0, 1) after the draw shows that the arrow's turn does not
    // stay on the quad.
    piece->SetOneWayCode(0x22);
    cVYRDrawContext context;
    EXPECT_TRUE(piece->Draw(context, false));
    EXPECT_EQ(textures->requests, (std::vector<Uint32>{0x1200, 0x0be35eb0}));
    EXPECT_EQ(piece->GetCorners()[0].u, 0);
    EXPECT_EQ(piece->GetCorners()[0].v, 1) << "orientation 1 again";

    // Without the quad's texture no arrow is asked for.
    textures->requests.clear();
    textures->missing = {0x1300};
    piece->SetTexture(0x1300, 0);
    piece->Draw(context, false);
    EXPECT_EQ(textures->requests, std::vector<Uint32>{0x1300});
}

TEST_F(NetworkOccupantDrawing, AvenueLooksAndMaterialKeys)
{
    cKWRefPtr<cVYRNetworkOccupant> piece = MakePiece();
    piece->SetTexture(0x04005300, 0);
    // The look needs both the Avenue flag and a listed texture id: 0x04005300 counts only once the
    // flag is set, and 0x04005310 does not count even then.
    EXPECT_FALSE(piece->UsesListedAvenueTexture()) << "no Avenue carried";
    piece->SetFlags(1u << kVYRNetworkAvenue);
    EXPECT_TRUE(piece->UsesListedAvenueTexture());
    piece->SetTexture(0x04005310, 0);
    EXPECT_FALSE(piece->UsesListedAvenueTexture());

    // The key comes from the quad's texture while its triangle flags are set, from an added
    // triangle once they are cleared, and is the occupant interface id when there is neither.
    Uint32 key = 0;
    piece->GetMaterialKey(key);
    EXPECT_EQ(key, 0x04005310u);
    piece->ClearFlags(kVYRNetworkFlagFirstTriangle | kVYRNetworkFlagSecondTriangle);
    piece->GetMaterialKey(key);
    EXPECT_EQ(key, kVYRNetworkOccupantIID);
    const Float32 points[3][3] = {};
    const Float32 uvs[3][2] = {};
    piece->AddTriangle(points, uvs, {0, 1, 2}, 0x5500);
    piece->GetMaterialKey(key);
    EXPECT_EQ(key, 0x5500u);
}

} // namespace
