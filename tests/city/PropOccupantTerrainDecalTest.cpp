#include "city/cVYRPropOccupantTerrainDecal.h"
#include "city/cVYRTextDecalOccupant.h"
#include "render/text/cVYRTextTextureCache.h"
#include "tests/gfx/GraphicSystemStandIn.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "util/cPXString.h"
#include "render/decals/cIVYRDecalListOwner.h"
#include "render/decals/cVYRDecalGeometry.h"
#include "render/decals/cVYRDecalShadowList.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/TerrainViewStandIn.h"

namespace
{

// The decal's own fields at the end of its record: handle, key, size, position, four fade
// values, mode, self hold and tick flag.
constexpr size_t kDecalFieldBytes = 4 + 12 + 4 + 8 + 16 + 3;
const cKWPersistResourceKey kScorchKey(0x7ab50e44, 0x1abe787d, 0x2a2ef55d);

class PropOccupantTerrainDecal : public cPropVariantTest
{
protected:
    void SetUp() override
    {
        cPropVariantTest::SetUp();
        decal = new cVYRPropOccupantTerrainDecal();
    }
    void TearDown() override
    {
        // The fixture's own reference is given up before the base fixture is torn down.
        decal.Reset();
        cPropVariantTest::TearDown();
    }
    static std::vector<Uint8> RecordOf(cVYRPropOccupantTerrainDecal& from)
    {
        cBytesWriteStream out;
        EXPECT_TRUE(from.Write(out));
        return out.bytes;
    }
    // A decal restored from a save in which it lay in a layer under the handle, then shown.
    cKWRefPtr<cVYRPropOccupantTerrainDecal> PlacedDecal(Float32 seconds, Uint8 mode)
    {
        decal->Init();
        decal->SetTexture(kScorchKey, 8.0f);
        decal->StartFade(seconds, mode, 1.0f, 0.0f);
        std::vector<Uint8> record = RecordOf(*decal);
        // The handle is the first of the decal's own fields, so it starts kDecalFieldBytes, 47
        // bytes, before the end. Its high byte comes first, and 0, 0, 0, 5 reads back as handle 5.
        const Uint8 handle[4] = {0, 0, 0, 5};
        std::memcpy(&record[record.size() - kDecalFieldBytes], handle, sizeof(handle));
        // Shutdown ends the source's fade and any hold on itself, which lets a test call this
        // helper twice on the same decal.
        decal->Shutdown();
        cKWRefPtr<cVYRPropOccupantTerrainDecal> placed =
            Restored<cVYRPropOccupantTerrainDecal>(record);
        placed->Init();
        placed->SetFlags(kVYROccupantFlagShown);
        return placed;
    }

    cKWRefPtr<cVYRPropOccupantTerrainDecal> decal;
};

TEST_F(PropOccupantTerrainDecal, NewDecalHasItsBoxAndNoFade)
{
    decal->Init();
    Float32 minimum[3], maximum[3];
    decal->GetBoundingBox(minimum, maximum);
    // Until a texture and a position are given, the box reaches 16 units out from the origin.
    EXPECT_EQ(minimum[1], -16);
    EXPECT_EQ(maximum[0], 16);
    decal->SetTexture(kScorchKey, 6.0f);
    decal->SetPosition(100, 2, 50);
    decal->GetBoundingBox(minimum, maximum);
    // A size of 6 reaches 3 to each side: 100 - 3 = 97 in x and 50 + 3 = 53 in z. The box starts
    // at the prop's height of 2 and is only 0.2 thick.
    EXPECT_FLOAT_EQ(minimum[0], 97);
    EXPECT_FLOAT_EQ(maximum[2], 53);
    EXPECT_FLOAT_EQ(minimum[1], 2);
    EXPECT_FLOAT_EQ(maximum[1], 2.2f);
    // A rate of 0 leaves a shown decal as it is.
    decal->SetFlags(kVYROccupantFlagShown);
    EXPECT_TRUE(decal->DoMessage(Tick(500)));
    EXPECT_EQ(decal->GetAlpha(), 1.0f);
    // The result tells whether the message was handled, so a message of another type has to give
    // false.
    EXPECT_FALSE(decal->DoMessage(KWCreateMessage(kVYRMessagePropStateChange)));
}

TEST_F(PropOccupantTerrainDecal, FadeKeepsTheLastValueBeforeTheTarget)
{
    cKWRefPtr<cVYRPropOccupantTerrainDecal> placed = PlacedDecal(2.0f, kVYRDecalFadeKeep);
    // Going from 1 to 0 in 2 seconds takes 0.25 off in each tick of 500 ms. The fourth tick would
    // reach the target, so this mode stays at 0.25 from then on.
    const Float32 expected[] = {0.75f, 0.5f, 0.25f, 0.25f, 0.25f};
    for (Float32 alpha : expected)
    {
        placed->DoMessage(Tick(500));
        EXPECT_FLOAT_EQ(placed->GetAlpha(), alpha);
    }
    // Keeping the value also keeps the decal: the handle patched into the record is still there
    // after the fade has ended.
    EXPECT_EQ(placed->GetDecalHandle(), 5);

    // A hidden decal does not fade.
    cKWRefPtr<cVYRPropOccupantTerrainDecal> hidden = PlacedDecal(2.0f, kVYRDecalFadeKeep);
    hidden->ClearFlags(kVYROccupantFlagShown);
    hidden->DoMessage(Tick(500));
    EXPECT_EQ(hidden->GetAlpha(), 1.0f);
}

TEST_F(PropOccupantTerrainDecal, FadeEndDropsTheDecalOrRemovesTheProp)
{
    cKWRefPtr<cVYRPropOccupantTerrainDecal> dropped = PlacedDecal(1.0f, kVYRDecalFadeDrop);
    // One tick covers the whole fade of 1 second, so the end has to be handled on the very first
    // step.
    dropped->DoMessage(Tick(1000));
    EXPECT_EQ(dropped->GetDecalHandle(), cVYRPropOccupantTerrainDecal::kNoDecal);
    EXPECT_TRUE(dropped->IsInitialized()) << "the prop stays";

    cKWRefPtr<cVYRPropOccupantTerrainDecal> removed = PlacedDecal(1.0f, kVYRDecalFadeRemoveProp);
    ASSERT_TRUE(occupants->InsertOccupant(removed, 0));
    // This count includes the test's pointer, the occupant manager's reference and the prop's hold
    // on itself.
    const Uint32 held = CountOf(removed);
    // 400 ms of a 1000 ms fade must leave the prop in the city; the next 600 ms complete it.
    removed->DoMessage(Tick(400));
    EXPECT_TRUE(removed->TestFlags(kVYROccupantFlagFiled));
    removed->DoMessage(Tick(600));
    // The test's own pointer keeps the object alive, so its state can still be read after the prop
    // has removed itself.
    EXPECT_FALSE(removed->IsInitialized());
    EXPECT_FALSE(removed->TestFlags(kVYROccupantFlagFiled));
    EXPECT_FALSE(removed->HoldsSelf());
    EXPECT_EQ(CountOf(removed), held - 2) << "the manager's and the self reference are given back";
}

TEST_F(PropOccupantTerrainDecal, HoldsItselfOnceAndRegistersItsTick)
{
    decal->Init();
    // The count is taken after Init, so the difference below comes from StartFade alone.
    const Uint32 before = CountOf(decal);
    decal->StartFade(1.0f, kVYRDecalFadeRemoveProp, 1.0f, 0.0f);
    // The second start finds the hold already taken. Another reference here would not be given
    // back by the single release in Shutdown.
    decal->StartFade(1.0f, kVYRDecalFadeRemoveProp, 1.0f, 0.0f);
    EXPECT_EQ(CountOf(decal), before + 1);
    EXPECT_TRUE(decal->IsTickRegistered());
    EXPECT_TRUE(IsTicked(decal, cVYRPropOccupantTerrainDecal::kTickPriority));
    decal->Shutdown();
    EXPECT_EQ(CountOf(decal), before);
    EXPECT_FALSE(IsTicked(decal, cVYRPropOccupantTerrainDecal::kTickPriority));
}

TEST_F(PropOccupantTerrainDecal, RestoredSelfHoldIsTakenAgainSoShutdownBalances)
{
    decal->Init();
    decal->SetTexture(kScorchKey, 4.0f);
    decal->StartFade(3.0f, kVYRDecalFadeRemoveProp, 0.8f, 0.2f);
    const std::vector<Uint8> record = RecordOf(*decal);
    decal->Shutdown();

    // The prop is built by hand and not with Restored, so that its count can be taken between
    // construction and Read.
    cKWRefPtr<cVYRPropOccupantTerrainDecal> read(new cVYRPropOccupantTerrainDecal());
    const Uint32 before = CountOf(read);
    cBytesReadStream in(record);
    ASSERT_TRUE(read->Read(in));
    EXPECT_TRUE(read->HoldsSelf());
    // Read itself takes the reference that goes with the restored flag; Init comes later and is
    // not needed for it.
    EXPECT_EQ(CountOf(read), before + 1);
    read->Init();
    EXPECT_TRUE(IsTicked(read, cVYRPropOccupantTerrainDecal::kTickPriority))
        << "a restored fade ticks again";
    read->Shutdown();
    EXPECT_EQ(CountOf(read), before);
}

TEST_F(PropOccupantTerrainDecal, RecordRestoresEveryFieldAndRefusesOtherVersions)
{
    decal->Init();
    decal->SetTexture(kScorchKey, 4.0f);
    decal->SetValue(0.7f);
    decal->SetPosition(20, 1, 30);
    decal->StartFade(2.0f, kVYRDecalFadeDrop, 0.7f, 0.1f);
    const std::vector<Uint8> record = RecordOf(*decal);
    cKWRefPtr<cVYRPropOccupantTerrainDecal> read = Restored<cVYRPropOccupantTerrainDecal>(record);
    // Writing the restored decal again and comparing bytes covers the whole record, including
    // fields that have no getter in use here.
    EXPECT_EQ(RecordOf(*read), record);
    EXPECT_FLOAT_EQ(read->GetAlpha(), 0.7f);

    // The version fills the first two bytes, high byte first. Both a 2 and a 4 put there have to
    // be refused, although the rest of the record is unchanged.
    for (Uint16 version : {Uint16{2}, Uint16{4}})
    {
        std::vector<Uint8> other = record;
        other[0] = 0;
        other[1] = static_cast<Uint8>(version);
        cKWRefPtr<cVYRPropOccupantTerrainDecal> refused(new cVYRPropOccupantTerrainDecal());
        cBytesReadStream in(other);
        EXPECT_FALSE(refused->Read(in)) << version;
        // The record holds 0.7, so an alpha of 1 shows that the refused read left the new decal's
        // value alone.
        EXPECT_EQ(refused->GetAlpha(), 1.0f);
    }
    // Two bytes short, the record ends inside the decal's own fields, and Read has to report that.
    cBytesReadStream cut(std::vector<Uint8>(record.begin(), record.end() - 2));
    EXPECT_FALSE(
        cKWRefPtr<cVYRPropOccupantTerrainDecal>(new cVYRPropOccupantTerrainDecal())->Read(cut));
}

// A decal list owner over no terrain cells: the decals' bookkeeping is all these tests read.
class cNoCellsOwner : public cKWRefCountOf<cIVYRDecalListOwner>
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // An end equal to the first row makes the range empty, so the lists find no cells to work on.
    void GetVisibleRows(Sint32& first, Sint32& end) const override { first = end = 0; }
    void GetVisibleColumns(Sint32, Sint32& first, Sint32& end) const override
    {
        first = end = 0;
    }
    Uint32 AcquireVertexBatch(cVYRDrawContext&) override { return 0; }
    void ReleaseVertexBatch(Uint32) override {}
    void RedrawCells(const cVYRDecalCellRect&, bool) override {}
    Uint32 CountWetPoints(const cVYRDecalCellRect&) const override { return 0; }
    void DrawGroundRect(cVYRDrawContext&, const Sint32 (&)[4], bool) override {}
    void DrawGroundRectBatched(cVYRDrawContext&, const Sint32 (&)[4], Uint32, bool) override {}
    void DrawWaterRect(cVYRDrawContext&, const Sint32 (&)[4], bool) override {}
    void DrawTopSurfaceRect(cVYRDrawContext&, const Sint32 (&)[4], bool) override {}
};

// Textures of 64 x 64 pixels, which the lists need to place a decal; textures made from
// images get names from 0x500 on.
class cSizedTextures : public cModelTestTextures
{
public:
    void GetTextureInfo(cVYRTexture*, cVYRTextureInfo* out) override
    {
        out->width = out->height = 64;
        out->levels = 1;
    }
    bool CreateTexture(const cVYRTextureDesc* desc, cVYRTexture** out) override
    {
        // The size is stored before the name is formed from the count, so the first texture made
        // is named 0x501.
        made.push_back({desc->width, desc->height});
        cVYRTexture* texture = Texture(0x500 + static_cast<Uint32>(made.size()));
        // The caller receives a reference of its own along with the pointer.
        texture->AddRef();
        *out = texture;
        return true;
    }
    std::vector<std::pair<Uint32, Uint32>> made;
};

// Gives the view real decal lists, so the tests read back what a prop did to them. The tests here
// find steady decals in layer 0 and quickly fading ones in layer 2.
class TerrainDecalLayers : public PropOccupantTerrainDecal
{
protected:
    void SetUp() override
    {
        PropOccupantTerrainDecal::SetUp();
        // The lookup goes by the instance part of the key alone.
        textures->byKey = {{kScorchKey.instance, 0x33}};
        ASSERT_TRUE(frameWork.AddSystemService(textures));
        for (auto& layer : view.layers)
        {
            layer = new cVYRDecalShadowList();
            layer->Init(&owner, &terrain, false, false);
        }
        // The view is handed to the terrain last, when its layers are ready to take decals.
        terrain.view = &view;
    }
    void TearDown() override
    {
        // The view is withdrawn and the decal released before the layers shut down, and the
        // texture service stays until the layers are done with it.
        terrain.view = nullptr;
        decal.Reset();
        for (auto& layer : view.layers)
            layer->Shutdown();
        frameWork.RemoveSystemService(textures);
        PropOccupantTerrainDecal::TearDown();
    }

    cKWRefPtr<cSizedTextures> textures{new cSizedTextures()};
    cNoCellsOwner owner;
    cLayeredTerrainView view;
};

TEST_F(TerrainDecalLayers, AShownDecalLiesInTheSteadyLayerAndFollowsItsProp)
{
    decal->Init();
    decal->SetTexture(kScorchKey, 8.0f);
    decal->SetPosition(100, 2, 50);
    EXPECT_EQ(decal->GetDecalLayer(), nullptr) << "nothing is laid before it is shown";
    decal->SetFlags(kVYROccupantFlagShown);
    cIVYRDecalShadowList* layer = view.layers[0].get();
    ASSERT_EQ(decal->GetDecalLayer(), layer);
    const Sint32 handle = decal->GetDecalHandle();
    ASSERT_NE(handle, cVYRPropOccupantTerrainDecal::kNoDecal);
    EXPECT_TRUE(layer->IsEnabled(handle));
    EXPECT_FLOAT_EQ(layer->GetOpacity(handle), 1.0f);

    decal->SetValue(0.25f);
    // A new value goes straight to the decal already laid, under the same handle.
    EXPECT_FLOAT_EQ(layer->GetOpacity(handle), 0.25f);
    // Moving and resizing a shown decal has to update its placement in the list, without hiding
    // and showing it again.
    decal->SetPosition(140, 2, 60);
    decal->SetSize(12.0f);
    cVYRDecalPlacement placement;
    layer->GetPlacement(handle, placement);
    EXPECT_EQ(placement.centreX, 140.0f);
    EXPECT_EQ(placement.centreZ, 60.0f);
    EXPECT_EQ(placement.width, 12.0f);

    // Hidden it stays in its layer, unseen; shown again it is the same decal.
    decal->ClearFlags(kVYROccupantFlagShown);
    EXPECT_FALSE(layer->IsEnabled(handle));
    decal->SetFlags(kVYROccupantFlagShown);
    EXPECT_TRUE(layer->IsEnabled(handle));
    EXPECT_EQ(decal->GetDecalHandle(), handle);

    // The prop is still shown here, so Shutdown itself must take the decal out and forget both the
    // layer and the handle.
    decal->Shutdown();
    EXPECT_EQ(decal->GetDecalLayer(), nullptr);
    EXPECT_EQ(decal->GetDecalHandle(), cVYRPropOccupantTerrainDecal::kNoDecal);
}

TEST_F(TerrainDecalLayers, AFadingDecalLiesInTheFadingLayerUntilItsFadeDropsIt)
{
    // The length of the fade decides the layer: 2 and 10 seconds go to layer 2, while a slow fade
    // of 20 seconds lies in layer 0 with the steady decals.
    const struct
    {
        Float32 seconds;
        Uint32 layer;
    } cases[] = {{2.0f, 2}, {10.0f, 2}, {20.0f, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        cKWRefPtr<cVYRPropOccupantTerrainDecal> fading(new cVYRPropOccupantTerrainDecal());
        fading->Init();
        fading->SetTexture(kScorchKey, 8.0f);
        fading->SetPosition(200, 0, 300);
        // The fade starts before the prop is shown, so its length is known when the layer is
        // chosen.
        fading->StartFade(c.seconds, kVYRDecalFadeDrop, 1.0f, 0.0f);
        fading->SetFlags(kVYROccupantFlagShown);
        cIVYRDecalShadowList* layer = view.layers[c.layer].get();
        ASSERT_EQ(fading->GetDecalLayer(), layer);
        const Sint32 handle = fading->GetDecalHandle();
        // A quarter of the way: a step large enough for the layer to take.
        fading->DoMessage(Tick(c.seconds * 250));
        EXPECT_NEAR(layer->GetOpacity(handle), 0.75f, 1e-5);
        // A full length on top of the quarter overshoots the end, which must still count as
        // finished.
        fading->DoMessage(Tick(static_cast<Uint32>(c.seconds * 1000)));
        EXPECT_EQ(fading->GetDecalLayer(), nullptr) << "the finished fade dropped the decal";
        EXPECT_EQ(fading->GetDecalHandle(), cVYRPropOccupantTerrainDecal::kNoDecal);
        fading->Shutdown();
    }
}

// A font whose every text is 60 x 14 pixels.
class cSignFont : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    // The count is only kept, and reaching 0 deletes nothing, because the font is a member of the
    // service below.
    Uint32 AddRef() override { return ++refCount; }
    Uint32 Release() override { return --refCount; }
    Uint32 GetRenderMode() override { return 1; }
    void SetRenderMode(Uint32) override {}
    Uint32 GetTextWidth(const void*, Uint32) override { return 60; }
    Uint32 GetCellHeight(Uint32, Uint32) override { return 14; }
    bool DrawText(cIKWBitmap*, Sint32, Sint32, const void*, Uint32, Uint32, Uint32, const KWRect*,
                  KWPoint*) override
    {
        // Counting the drawings lets a test tell a reused texture from a text drawn again.
        ++draws;
        return true;
    }
    Uint32 refCount = 1;
    int draws = 0;
};

class cSignFonts : public cWinBuilderServiceStandIn
{
public:
    // Only this style id yields the font. A text that gets drawn therefore also shows that this
    // style was asked for.
    cIKWFont* GetFontStyle(Uint32 id) override { return id == 0xcc1fd62c ? &font : nullptr; }
    cSignFont font;
};

// Text decals over the real decal layers, with their text drawn by the text texture cache.
class TextDecalLayers : public TerrainDecalLayers
{
protected:
    void SetUp() override
    {
        TerrainDecalLayers::SetUp();
        // Graphics and fonts are registered before the cache starts.
        ASSERT_TRUE(frameWork.AddSystemService(graphics));
        ASSERT_TRUE(frameWork.AddSystemService(fonts));
        cache = new cVYRTextTextureCache();
        ASSERT_TRUE(cache->Init());
        sign = new cVYRTextDecalOccupant();
    }
    void TearDown() override
    {
        // The sign lets go of its texture and decals while the cache and the layers are still
        // running.
        if (sign)
            sign->Shutdown();
        sign.Reset();
        cache->Shutdown();
        // SetUp registers only the graphics and the fonts by hand; the cache is removed here from
        // both the idle and the system services before its last reference is dropped.
        frameWork.RemoveIdleService(cache);
        frameWork.RemoveSystemService(cache);
        cache.Reset();
        frameWork.RemoveSystemService(fonts);
        frameWork.RemoveSystemService(graphics);
        TerrainDecalLayers::TearDown();
    }
    // Position and text come before the shown flag, so the decals are laid once with everything
    // known.
    void Show(const char* text)
    {
        sign->Init();
        sign->SetPosition(200, 0, 300);
        sign->SetText(cPXString(text));
        sign->SetFlags(kVYROccupantFlagShown);
    }

    cKWRefPtr<cGraphicSystemStandIn> graphics{new cGraphicSystemStandIn()};
    cKWRefPtr<cSignFonts> fonts{new cSignFonts()};
    cKWRefPtr<cVYRTextTextureCache> cache;
    cKWRefPtr<cVYRTextDecalOccupant> sign;
};

TEST_F(TextDecalLayers, TheTextLiesAsTwoDecalsInTheStaticLayersOnceItIsShown)
{
    Show("Main Street");
    ASSERT_NE(sign->GetTextTexture(), nullptr);
    // 60 x 14 pixels of text in a 64 x 16 texture: four times as long as it is wide.
    EXPECT_EQ(sign->GetTextTexture()->GetTextureWidth(), 64);
    EXPECT_EQ(sign->GetTextTexture()->GetTextureHeight(), 16);
    // The length is in world units: the text lies 16 units deep, and the texture's 64 to 16 shape
    // makes it 64 long.
    EXPECT_FLOAT_EQ(sign->GetLength(), 64.0f);
    EXPECT_EQ(fonts->font.draws, 1);
    // The same text is laid twice, in layers 0 and 1, with the same placement, opacity and colour.
    for (Uint32 which = 0; which < 2; ++which)
    {
        SCOPED_TRACE(which);
        cIVYRDecalShadowList* layer = view.layers[which].get();
        ASSERT_EQ(sign->GetDecalLayer(which), layer);
        const Sint32 handle = sign->GetDecalHandle(which);
        ASSERT_NE(handle, -1);
        cVYRDecalPlacement placement;
        layer->GetPlacement(handle, placement);
        EXPECT_EQ(placement.centreX, 200.0f);
        EXPECT_EQ(placement.centreZ, 300.0f);
        EXPECT_EQ(placement.width, 64.0f);
        // The expected angle comes from the class's own function, so this checks that the decal
        // uses that turn and not what the turn is.
        EXPECT_FLOAT_EQ(placement.rotation, cVYRTextDecalOccupant::GetTextureTurn(1, 0));
        EXPECT_FLOAT_EQ(layer->GetOpacity(handle), 1.0f);
        // The decal's white, 255 each, is the layers' untinted 1.
        Float32 rgb[3];
        layer->GetColour(rgb, handle);
        EXPECT_EQ(std::vector<Float32>(rgb, rgb + 3), std::vector<Float32>(3, 1.0f));
    }
    Float32 minimum[3], maximum[3];
    sign->GetBoundingBox(minimum, maximum);
    // The box follows the text's size around (200, 300): 200 - 64 / 2 = 168 in x and 300 + 16 / 2
    // = 308 in z.
    EXPECT_EQ(minimum[0], 168.0f);
    EXPECT_EQ(maximum[2], 308.0f);

    // Hidden the decals go; shown again they come back without drawing the text again.
    sign->ClearFlags(kVYROccupantFlagShown);
    // Unlike the fading decal, which keeps its handle while hidden, the text gives both handles
    // up.
    EXPECT_EQ(sign->GetDecalHandle(0), -1);
    EXPECT_EQ(sign->GetDecalHandle(1), -1);
    sign->SetFlags(kVYROccupantFlagShown);
    EXPECT_NE(sign->GetDecalHandle(0), -1);
    // The count stays at 1 because the texture outlives the hiding; it is given up only at
    // Shutdown.
    EXPECT_EQ(fonts->font.draws, 1);

    sign->Shutdown();
    EXPECT_EQ(sign->GetDecalLayer(0), nullptr);
    EXPECT_EQ(sign->GetTextTexture(), nullptr);
}

TEST_F(TextDecalLayers, InTheDynamicLayersTheDecalsChangeInPlace)
{
    Show("Harbour");
    // The sign is already shown, so the switch must move both decals from layers 0 and 1 to layers
    // 2 and 3 at once.
    sign->SetDynamicLayers(true);
    ASSERT_EQ(sign->GetDecalLayer(0), view.layers[2].get());
    ASSERT_EQ(sign->GetDecalLayer(1), view.layers[3].get());
    // The handle is read after the switch, since a handle belongs to the list that gave it out.
    const Sint32 handle = sign->GetDecalHandle(0);
    ASSERT_NE(handle, -1);
    sign->SetAlpha(0.5f);
    // A pale green on the decal's 0 to 255 scale tints on the layers' 0 to 1.
    sign->SetColour(51.0f, 204.0f, 102.0f);
    sign->SetPosition(260, 0, 310);
    EXPECT_EQ(sign->GetDecalHandle(0), handle) << "the same decal, not a new one";
    cIVYRDecalShadowList* layer = view.layers[2].get();
    EXPECT_FLOAT_EQ(layer->GetOpacity(handle), 0.5f);
    Float32 rgb[3];
    layer->GetColour(rgb, handle);
    // Each component is divided by 255: 51 gives 0.2, 204 gives 0.8 and 102 gives 0.4.
    EXPECT_FLOAT_EQ(rgb[0], 0.2f);
    EXPECT_FLOAT_EQ(rgb[1], 0.8f);
    EXPECT_FLOAT_EQ(rgb[2], 0.4f);
    cVYRDecalPlacement placement;
    layer->GetPlacement(handle, placement);
    EXPECT_EQ(placement.centreX, 260.0f);

    // A decal whose text was never set has nothing to lay, shown or not.
    cKWRefPtr<cVYRTextDecalOccupant> blank(new cVYRTextDecalOccupant());
    blank->Init();
    blank->SetFlags(kVYROccupantFlagShown);
    EXPECT_EQ(blank->GetTextTexture(), nullptr);
    EXPECT_EQ(blank->GetDecalHandle(0), -1);
    EXPECT_EQ(blank->GetDecalHandle(1), -1);
    // Shutdown has to work as well for a sign that never laid a decal or had a texture.
    blank->Shutdown();
}

} // namespace
