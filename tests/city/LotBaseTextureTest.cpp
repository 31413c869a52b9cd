/*
 * Tests the ground textures of a lot: an occupant that stores texture cells, and the models it
 * makes from them, one to a cell. SetTextures is the main way in. It settles open variants, pairs
 * the new cells with the stored ones by place, measures the bounding box, and then rewrites or
 * drops the models. Models come later, from BuildModels or from showing the occupant, and a record
 * read back brings cells and a box but no models. The variant counts and the random generator
 * belong to the occupant class, and the current renderer is global, so tests seed, clear or reset
 * them around their work.
 */
#include "city/cVYRLot.h"
#include "city/cVYRLotBaseTextureModel.h"
#include "city/cVYRLotBaseTextureOccupant.h"
#include "render/VYRCurrentView.h"
#include "tests/city/HandMadeRecord.h"
#include "tests/city/OccupantFilterStandIn.h"
#include "tests/city/PropVariantFixture.h"
#include "tests/city/ScratchSaveFile.h"
#include "tests/render/ModelTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/simulation/WrappedLot.h"
#include "util/cPXRandom.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace
{

// Fields not set here keep the cell's own defaults, which count as opaque in HasTextureAt. A
// variant of 0xFF is open and gets drawn by SetTextures; other values, such as the default 0, are
// kept as given.
cVYRLotBaseTextureCell TextureCell(Uint32 texture, Uint8 x, Uint8 z, Uint8 variant = 0)
{
    cVYRLotBaseTextureCell cell;
    cell.texture = texture;
    cell.x = x;
    cell.z = z;
    cell.variant = variant;
    return cell;
}

class LotBaseTexture : public cPropVariantTest
{
protected:
    void TearDown() override
    {
        // The counts are shared by the whole class and outlive an occupant. A count left behind,
        // such as 0 for texture 0x300, would keep a later test from asking the texture service for
        // it.
        cVYRLotBaseTextureOccupant::GetVariantCounts().clear();
        cPropVariantTest::TearDown();
    }
    cKWRefPtr<cVYRLotBaseTextureOccupant> Made()
    {
        return cKWRefPtr<cVYRLotBaseTextureOccupant>(new cVYRLotBaseTextureOccupant());
    }
    // A lot known to the lot map, levelled at the elevation when it is not negative.
    cKWRefPtr<cVYRLot> Lot(Uint8 x, Uint8 z, Uint8 width, Uint8 depth, Float32 elevation)
    {
        cKWRefPtr<cVYRLot> lot(new cVYRLot(x, z, width, depth, 0));
        lot->Init();
        // Zero is a real level, so Lot(x, z, w, d, 0) makes a lot levelled at 0, while a negative
        // value leaves both the elevation and the flag as Init left them.
        if (elevation >= 0)
        {
            lot->SetElevation(elevation);
            // Bit 1 is what marks the lot as levelled; an elevation without it is ignored and the
            // ground is followed. The bit is added to the flags so that others already set stay.
            lot->SetFlags(lot->GetFlags() | 1);
        }
        // Many tests drop the returned pointer, so this entry is what lets the occupants find the
        // lot afterwards.
        lotMap.lots.emplace_back(lot);
        return lot;
    }
    // Gives an empty list both when there is no attachment and when there is one without models,
    // so an empty result does not tell the two apart. Asking does not create an attachment.
    static std::vector<cIKWUnknown*> Items(cIVYROccupant& occupant)
    {
        cIVYROccupantAttachment* attachment = occupant.GetAttachment();
        if (!attachment)
            return {};
        // The list is sized from the item count first, because GetItems fills a buffer the caller
        // provides. The count is passed as a named 16-bit variable, far above the twelve models
        // used at most here.
        std::vector<cIKWUnknown*> items(attachment->GetItemCount());
        Sint16 count = static_cast<Sint16>(items.size());
        attachment->GetItems(items.data(), count);
        return items;
    }
    static cVYRLotBaseTextureModel* Model(cIKWUnknown* item)
    {
        // The cast goes through the interface first, because the item points at that interface's
        // base part and the model may hold several such parts. Nothing is checked at run time, so
        // the item must really be one of these models.
        return static_cast<cVYRLotBaseTextureModel*>(static_cast<cIVYRLotBaseTextureModel*>(item));
    }
    // Expected values run minimum x, y, z and then maximum x, y, z. The tolerance is there because
    // edges such as 48.1 have no exact Float32 value.
    static void ExpectBox(cIVYROccupant& occupant, const std::vector<Float32>& expected)
    {
        Float32 minimum[3];
        Float32 maximum[3];
        occupant.GetBoundingBox(minimum, maximum);
        const std::vector<Float32> box = {minimum[0], minimum[1], minimum[2],
                                          maximum[0], maximum[1], maximum[2]};
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(box[i], expected[i], 1e-4) << i;
    }
};

TEST_F(LotBaseTexture, AnswersItsInterfacesAndStartsEmpty)
{
    cKWRefPtr<cIVYRLotBaseTextureOccupant> made;
    ASSERT_TRUE(VYRGetCOMDirector().GetClassObject(kVYRLotBaseTextureOccupantCID,
                                                   kVYRLotBaseTextureOccupantIID, made.AsPPVoid()));
    EXPECT_EQ(made->GetOccupant()->GetOccupantType(), kVYROccupantTypeLotBaseTexture);
    for (Uint32 iid : {1u, kVYROccupantIID, kVYRLotBaseTextureOccupantIID, kKWSerializableObjectIID,
                       kKWPropertyHolderIID})
    {
        cKWRefPtr<cIKWUnknown> out;
        EXPECT_TRUE(made->QueryInterface(iid, out.AsPPVoid())) << std::hex << iid;
    }
    made->SetOwnerTag(-2);
    EXPECT_EQ(made->GetOwnerTag(), -2);
    // The list starts with one pair in it to show that GetCells empties its output before filling
    // it, rather than adding to it.
    std::vector<std::pair<Sint32, Sint32>> cells{{1, 1}};
    // The second list is optional, so null is accepted when the caller does not need the opacity.
    EXPECT_EQ(made->GetCells(cells, nullptr), 0);
    EXPECT_TRUE(cells.empty());
    Uint32 auxiliary = 0;
    EXPECT_FALSE(made->GetOccupant()->GetAuxiliaryID(auxiliary));
}

// Cells pair when the counts match and each new cell finds a stored cell at the same x and z that
// is not yet taken. Then the contents are overwritten in the stored order and the models live on.
// Otherwise the new list replaces the old one in the given order and the models go.
TEST_F(LotBaseTexture, NewCellsPairWithOldOnesByPlaceOrReplaceThem)
{
    Lot(0, 0, 4, 4, 50);
    // In the repeated-place case the stored places are (1,1), (1,1), (2,2). Texture 13 at (2,2)
    // takes slot 2, 11 takes the first (1,1) in slot 0 and 12 the next one in slot 1, so the
    // result reads 11, 12, 13 although 13 was given first.
    const struct
    {
        const char* name;
        std::vector<cVYRLotBaseTextureCell> first;
        std::vector<cVYRLotBaseTextureCell> second;
        std::vector<Uint32> textures; // after the second call, in stored order
        bool keepsModels;
    } cases[] = {
        {"same cells in another order rewrite in place",
         {TextureCell(1, 0, 0), TextureCell(2, 1, 0), TextureCell(3, 2, 0)},
         {TextureCell(13, 2, 0), TextureCell(11, 0, 0), TextureCell(12, 1, 0)},
         {11, 12, 13},
         true},
        {"repeated places pair in order of first match",
         {TextureCell(1, 1, 1), TextureCell(2, 1, 1), TextureCell(3, 2, 2)},
         {TextureCell(13, 2, 2), TextureCell(11, 1, 1), TextureCell(12, 1, 1)},
         {11, 12, 13},
         true},
        {"one cell fewer rebuilds",
         {TextureCell(1, 0, 0), TextureCell(2, 1, 0), TextureCell(3, 2, 0)},
         {TextureCell(11, 0, 0), TextureCell(12, 1, 0)},
         {11, 12},
         false},
        {"x and z swapped name another place",
         {TextureCell(1, 1, 2), TextureCell(2, 2, 1)},
         {TextureCell(12, 2, 1), TextureCell(11, 1, 2)},
         {11, 12},
         true},
        {"the same x on another z has no partner",
         {TextureCell(1, 1, 1), TextureCell(2, 1, 2)},
         {TextureCell(11, 1, 1), TextureCell(12, 1, 3)},
         {11, 12},
         false},
        {"a cell without partner rebuilds in the new order",
         {TextureCell(1, 0, 0), TextureCell(2, 1, 0), TextureCell(3, 2, 0)},
         {TextureCell(11, 0, 0), TextureCell(13, 3, 3), TextureCell(12, 1, 0)},
         {11, 13, 12},
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
        ground->SetTextures(c.first.data(), static_cast<Uint32>(c.first.size()), nullptr);
        ground->BuildModels(false);
        // The models are noted by address, so that the later comparison tells models that were
        // kept and rewritten from new ones with equal contents.
        const std::vector<cIKWUnknown*> before = Items(*ground);
        ASSERT_EQ(before.size(), c.first.size());

        ground->SetTextures(c.second.data(), static_cast<Uint32>(c.second.size()), nullptr);
        std::vector<Uint32> textures;
        for (const cVYRLotBaseTextureCell& cell : ground->GetTextureCells())
            textures.push_back(cell.texture);
        EXPECT_EQ(textures, c.textures);
        const std::vector<cIKWUnknown*> after = Items(*ground);
        // Kept models must also show the new texture, not just survive. Dropped ones are not
        // replaced here, since the occupant is hidden and no view filter exists.
        if (c.keepsModels)
        {
            EXPECT_EQ(after, before);
            for (size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ(Model(after[i])->GetCell().texture, c.textures[i]);
        }
        else
            EXPECT_TRUE(after.empty());
    }

    // An occupant without cells appends even repeated places; a count of 0 changes nothing.
    cKWRefPtr<cVYRLotBaseTextureOccupant> fresh = Made();
    // With nothing stored there is nothing to pair, so both cells at (5,5) are taken over.
    const cVYRLotBaseTextureCell twice[] = {TextureCell(1, 5, 5), TextureCell(2, 5, 5)};
    fresh->SetTextures(twice, 2, nullptr);
    EXPECT_EQ(fresh->GetTextureCells().size(), 2u);
    // Starting from true shows that a count of 0 returns without writing the flag at all.
    bool changed = true;
    fresh->SetTextures(twice, 0, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(fresh->GetTextureCells().size(), 2u);
}

TEST_F(LotBaseTexture, RebuiltCellsMakeModelsOnlyUnderTheViewFilter)
{
    Lot(0, 0, 4, 4, 50);
    const cVYRLotBaseTextureCell first[] = {TextureCell(1, 0, 0), TextureCell(2, 1, 0)};
    // Place (3,3) has no partner among the first cells, which forces the rebuilding path. With
    // matching places the old cells would be rewritten in place.
    const cVYRLotBaseTextureCell second[] = {TextureCell(11, 0, 0), TextureCell(13, 3, 3)};
    cTestRenderScene scene;
    cTestOccupantFilter filter;
    // The renderer is a global pointer to an object on this test's stack, so it has to be set back
    // to null before the test ends.
    VYRSetCurrent3DRender(&scene);
    const struct
    {
        const char* name;
        bool withFilter;
        bool accepts;
        size_t models;
        bool active;
    } cases[] = {
        {"no view filter builds nothing", false, true, 0, false},
        {"an including filter builds and activates", true, true, 2, true},
        {"an excluding filter builds without activating", true, false, 2, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        scene.viewFilter = c.withFilter ? &filter : nullptr;
        filter.accepts = c.accepts;
        cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
        ground->SetTextures(first, 2, nullptr);
        // Showing the occupant builds nothing yet, because it has no attachment. The models
        // counted below therefore come from the second SetTextures.
        ground->SetFlags(kVYROccupantFlagShown);
        ground->SetTextures(second, 2, nullptr);
        const std::vector<cIKWUnknown*> items = Items(*ground);
        ASSERT_EQ(items.size(), c.models);
        if (!items.empty())
        {
            // New models follow the given order, so the second one carries texture 13. The filter
            // decides whether the attachment becomes active, not whether models are made.
            EXPECT_EQ(Model(items[1])->GetCell().texture, 13u);
            EXPECT_EQ(ground->GetAttachment()->IsActive(), c.active);
        }
        // The models are cleared while the scene is still the current renderer, before the next
        // case changes its filter.
        ground->ClearModels();
    }
    VYRSetCurrent3DRender(nullptr);
}

TEST_F(LotBaseTexture, RefreshedModelsOfAShownOccupantTellTheRenderer)
{
    Lot(0, 0, 4, 4, 50);
    const cVYRLotBaseTextureCell cells[] = {TextureCell(1, 0, 0), TextureCell(2, 1, 0)};
    // These are the same two places in reverse order, so the cells pair and the models in
    // drawables stay the ones under test.
    const cVYRLotBaseTextureCell moved[] = {TextureCell(12, 1, 0), TextureCell(11, 0, 0)};
    cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
    ground->SetTextures(cells, 2, nullptr);
    ground->BuildModels(false);
    std::vector<cIVYRModelDrawable*> drawables;
    // A dynamic cast is used because the drawable interface is reached sideways from the item's
    // base part, and it also gives null for an item that is not drawable.
    for (cIKWUnknown* item : Items(*ground))
        drawables.push_back(dynamic_cast<cIVYRModelDrawable*>(item));
    ASSERT_EQ(drawables.size(), 2u);
    ASSERT_NE(drawables[0], nullptr);

    cTestRenderScene scene;
    VYRSetCurrent3DRender(&scene);
    ground->SetTextures(moved, 2, nullptr);
    EXPECT_TRUE(scene.refreshes.empty()) << "a hidden occupant tells nothing";

    ground->SetFlags(kVYROccupantFlagShown);
    // Cells matched in place notify a change of the object; a forced refresh updates it.
    ground->SetTextures(cells, 2, nullptr);
    // The notices come in stored order and are exactly two, so neither the hidden call before nor
    // the change of flags added one.
    const std::vector<std::pair<cIVYRModelDrawable*, Uint32>> changed = {
        {drawables[0], kVYRRenderChangeRedrawObject}, {drawables[1], kVYRRenderChangeRedrawObject}};
    EXPECT_EQ(scene.refreshes, changed);
    ground->Refresh(false, true, nullptr);
    EXPECT_EQ(scene.updates, drawables);

    // A view filter that leaves the occupant out takes the models out of the renderer.
    cTestOccupantFilter filter;
    filter.accepts = false;
    scene.viewFilter = &filter;
    // The drawables are put into the renderer by hand so that the refresh has something to take
    // out.
    for (cIVYRModelDrawable* drawable : drawables)
        scene.AddRenderObject(drawable);
    ground->Refresh(false, true, nullptr);
    EXPECT_TRUE(scene.held.empty());
    // The count is still the two updates of the refresh before, so a filtered occupant is taken
    // out without being updated first.
    EXPECT_EQ(scene.updates.size(), 2u);
    VYRSetCurrent3DRender(nullptr);
    ground->ClearModels();
}

TEST_F(LotBaseTexture, AnOpenVariantIsDrawnFromTheTexturesVariantCount)
{
    auto& counts = cVYRLotBaseTextureOccupant::GetVariantCounts();
    // A count of 1 leaves no choice and gives variant 0; a count of 5 gives a draw from 0 to 4.
    counts[0x100] = 1;
    counts[0x200] = 5;
    std::set<Uint8> drawn;
    // With even draws, the chance of missing one given variant of five in 200 rounds is 0.8 to the
    // power of 200, about 4e-20, so seeing all five is as good as certain.
    for (int i = 0; i < 200; ++i)
    {
        cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
        const cVYRLotBaseTextureCell cells[] = {
            TextureCell(0x100, 0, 0, 0xFF), TextureCell(0x200, 1, 0, 0xFF),
            TextureCell(0x300, 2, 0, 0xFF), TextureCell(0x200, 3, 0, 7)};
        ground->SetTextures(cells, 4, nullptr);
        const auto& stored = ground->GetTextureCells();
        EXPECT_EQ(stored[0].variant, 0);
        EXPECT_LT(stored[1].variant, 5);
        drawn.insert(stored[1].variant);
        EXPECT_EQ(stored[2].variant, 0) << "an unknown texture has no variants";
        EXPECT_EQ(stored[3].variant, 7) << "a chosen variant stays";
    }
    EXPECT_EQ(drawn.size(), 5u);
    // A failed lookup is stored as 0 rather than left out, which spares a new search each time the
    // texture is used.
    ASSERT_EQ(counts.count(0x300), 1u);
    EXPECT_EQ(counts[0x300], 0) << "a missing texture is remembered";
}

// Lot textures of the lot group whose images are their variants.
class cVariantTextures : public cModelTestTextures
{
public:
    // Answers for instances listed in images, and then only for the expected resource type and
    // group. A miss leaves the output pointer alone.
    bool GetTextureByKey(const cKWPersistResourceKey* key, cVYRTexture** out) override
    {
        // The request is noted before it can be refused, so the list also shows the misses and the
        // order in which fallbacks are tried.
        asked.push_back(key->instance);
        const auto found = images.find(key->instance);
        if (key->type != kVYRTextureResourceType || key->group != 0x0986135e ||
            found == images.end())
            return false;
        // Map entries keep their address when others are added, so a texture handed out earlier
        // stays valid and can be compared by address.
        cVYRTexture& texture = made[key->instance];
        texture.names = names;
        // The image count is what the occupant reads as the number of variants. On the first
        // request the reference count becomes 2, so releasing the caller's reference does not
        // bring it to zero.
        texture.nameCount = found->second;
        // The stand-in's own and the caller's.
        texture.refCount = texture.refCount == 0 ? 2 : texture.refCount + 1;
        *out = &texture;
        return true;
    }
    // Texture instance to its number of images; an instance not listed here does not exist for the
    // caller.
    std::map<Uint32, Uint32> images;
    std::vector<Uint32> asked;
    // Textures made so far, kept so that the tests can look at their addresses and reference
    // counts.
    std::map<Uint32, cVYRTexture> made;
    // Shared by all the textures made here, which point into this array and must not be used after
    // this object is gone. It has eight names, so an image count above 8 would run past its end.
    Uint32 names[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

TEST_F(LotBaseTexture, VariantCountsAreTheImagesOfTheLotTexture)
{
    cKWRefPtr<cVariantTextures> textures{new cVariantTextures()};
    // Texture 0x100 has an entry of its own with 6 images, but 0x104 is tried first and has 3, so
    // 3 is the count. For 0x200 the try at 0x204 fails and the texture itself gives 2. For 0x300
    // both fail.
    textures->images = {{0x104, 3}, {0x100, 6}, {0x200, 2}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
    // The fourth cell names 0x100 again, to show that a count learnt earlier in the same call is
    // used without a second request.
    const cVYRLotBaseTextureCell cells[] = {TextureCell(0x100, 0, 0, 0xFF),
                                            TextureCell(0x200, 1, 0, 0xFF),
                                            TextureCell(0x300, 2, 0, 0xFF),
                                            TextureCell(0x100, 3, 0, 0xFF)};
    ground->SetTextures(cells, 4, nullptr);
    frameWork.RemoveSystemService(textures);
    const auto& counts = cVYRLotBaseTextureOccupant::GetVariantCounts();
    EXPECT_EQ(counts.at(0x100), 3) << "the texture four steps on comes first";
    EXPECT_EQ(counts.at(0x200), 2) << "else the texture itself";
    EXPECT_EQ(counts.at(0x300), 0) << "a texture neither way has none";
    // Each texture is asked for once; what was learnt is remembered.
    EXPECT_EQ(textures->asked, (std::vector<Uint32>{0x104, 0x204, 0x200, 0x304, 0x300}));
    // Texture 0x300 has no variants, so its limit of 1 allows variant 0 and nothing else.
    for (const auto& cell : ground->GetTextureCells())
        EXPECT_LT(cell.variant, cell.texture == 0x300 ? 1 : counts.at(cell.texture));
}

// The order of draws matters because one generator serves all cells: drawing in stored order would
// give other variants than drawing in the given order, even though the cells end up in the same
// slots.
TEST_F(LotBaseTexture, VariantsAskedForAgainAreDrawnInTheGivenOrder)
{
    auto& counts = cVYRLotBaseTextureOccupant::GetVariantCounts();
    counts[0x100] = 7;
    counts[0x200] = 5;
    counts[0x300] = 1;
    // The stored variants are already chosen, so setting these cells draws nothing.
    const cVYRLotBaseTextureCell stored[] = {TextureCell(1, 0, 0), TextureCell(2, 1, 0),
                                             TextureCell(3, 2, 0), TextureCell(4, 3, 0)};
    const struct
    {
        const char* name;
        std::vector<cVYRLotBaseTextureCell> again;
    } cases[] = {
        {"all in the stored order",
         {TextureCell(0x100, 0, 0, 0xFF), TextureCell(0x300, 1, 0, 0xFF),
          TextureCell(0x200, 2, 0, 0xFF), TextureCell(0x100, 3, 0, 4)}},
        {"the stored order, then the rest reordered",
         {TextureCell(0x200, 0, 0, 0xFF), TextureCell(0x100, 1, 0, 0xFF),
          TextureCell(0x100, 3, 0, 0xFF), TextureCell(0x200, 2, 0, 0xFF)}},
        {"out of order from the first",
         {TextureCell(0x100, 3, 0, 0xFF), TextureCell(0x200, 0, 0, 2),
          TextureCell(0x200, 2, 0, 0xFF), TextureCell(0x100, 1, 0, 0xFF)}},
        {"a place without partner",
         {TextureCell(0x100, 0, 0, 0xFF), TextureCell(0x200, 1, 0, 0xFF),
          TextureCell(0x100, 5, 5, 0xFF), TextureCell(0x200, 3, 0, 0xFF)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
        ground->SetTextures(stored, 4, nullptr);
        // Seeding right before the second call puts the class generator in step with the local one
        // below, which starts from the same seed.
        cVYRLotBaseTextureOccupant::GetRandom().Seed(77);
        ground->SetTextures(c.again.data(), 4, nullptr);
        // One draw for each open variant of a texture with variants, in the given order.
        cPXRandom random(77);
        for (const cVYRLotBaseTextureCell& cell : c.again)
        {
            Sint32 wanted = cell.variant;
            // A count below 2 gives 0 without a draw. Drawing there anyway would shift every later
            // variant.
            if (cell.variant == 0xFF)
                wanted = counts[cell.texture] >= 2
                             ? static_cast<Sint32>(random.Uniform(counts[cell.texture]))
                             : 0;
            const auto& now = ground->GetTextureCells();
            // The cell is found by place, since paired cells sit in stored order and not in the
            // given one. No place repeats within a case, so the first hit is the right one.
            const auto at = std::find_if(now.begin(), now.end(),
                                         [&](const auto& kept)
                                         { return kept.x == cell.x && kept.z == cell.z; });
            ASSERT_NE(at, now.end());
            EXPECT_EQ(at->variant, wanted) << int(cell.x) << ", " << int(cell.z);
        }
    }
}

// The cells a plain reading stores when `again` is set over `stored`: every open variant is
// drawn in the given order; each given cell then takes the first stored cell of its place not
// yet taken, and when one finds none the cells are the given ones in the given order. Paired
// tells whether every cell found its partner.
std::vector<cVYRLotBaseTextureCell> PairedByPlace(const std::vector<cVYRLotBaseTextureCell>& stored,
                                                  std::vector<cVYRLotBaseTextureCell> again,
                                                  const std::map<Uint32, Sint32>& counts,
                                                  cPXRandom& random, bool& paired)
{
    // Stays false through both early returns and turns true only once the last cell has found a
    // partner.
    paired = false;
    for (cVYRLotBaseTextureCell& cell : again)
        if (cell.variant == 0xFF)
        {
            // The map is searched with find, so an unknown texture is not added to it. It gets
            // variant 0 without a draw, like a texture with a single variant.
            const auto count = counts.find(cell.texture);
            cell.variant = count != counts.end() && count->second >= 2
                               ? static_cast<Uint8>(random.Uniform(count->second))
                               : 0;
        }
    // The sizes are compared after the variants are drawn, so the generator moves on by the same
    // number of draws whether or not the cells pair.
    if (again.size() != stored.size())
        return again;
    std::vector<cVYRLotBaseTextureCell> kept = stored;
    // Without this mark, two new cells at one place would both take the first stored cell there
    // and leave the second one unchanged.
    std::vector<bool> taken(stored.size(), false);
    for (const cVYRLotBaseTextureCell& cell : again)
    {
        // The search starts from the first stored cell each time, so repeated places are used up
        // in stored order.
        size_t partner = 0;
        while (partner < stored.size() &&
               (taken[partner] || stored[partner].x != cell.x || stored[partner].z != cell.z))
            ++partner;
        // Cells already written into kept are thrown away here; the result is the given list with
        // its drawn variants.
        if (partner == stored.size())
            return again;
        // The whole cell is replaced, including colour and spare bytes. Only the slot belongs to
        // the stored cell.
        kept[partner] = cell;
        taken[partner] = true;
    }
    paired = true;
    return kept;
}

// Compares SetTextures with the plain reading above over 980 combinations: the cell counts add up
// to 49 positions, each run with five changes and four patterns of open variants.
TEST_F(LotBaseTexture, CellsSetAgainMatchAPlainPairingByPlace)
{
    auto& counts = cVYRLotBaseTextureOccupant::GetVariantCounts();
    // Texture 0x200 has one variant, so its open cells must take 0 without a draw while their
    // neighbours do draw.
    const std::map<Uint32, Sint32> variants = {{0x100, 6}, {0x200, 1}, {0x300, 3}};
    counts.insert(variants.begin(), variants.end());
    // Groups of four cells pair at once: counts around them, and a change of place, an open
    // variant or both in the first group, in the second or in the cells after them.
    const struct
    {
        const char* name;
        // Changes the cells about to be set, at the given position. Positions wrap round, so with
        // a single cell the neighbour is the cell itself and nothing changes.
        void (*change)(std::vector<cVYRLotBaseTextureCell>& cells, size_t at);
    } changes[] = {
        {"in order", [](std::vector<cVYRLotBaseTextureCell>&, size_t) {}},
        {"swapped with the next", [](std::vector<cVYRLotBaseTextureCell>& cells, size_t at)
         { std::swap(cells[at], cells[(at + 1) % cells.size()]); }},
        {"a place of no stored cell",
         [](std::vector<cVYRLotBaseTextureCell>& cells, size_t at) { cells[at].z = 9; }},
        {"the place of the one before", [](std::vector<cVYRLotBaseTextureCell>& cells, size_t at)
         { cells[at].x = cells[(at + cells.size() - 1) % cells.size()].x; }},
        {"x and z swapped", [](std::vector<cVYRLotBaseTextureCell>& cells, size_t at)
         { std::swap(cells[at].x, cells[at].z); }},
    };
    const struct
    {
        const char* name;
        // Tells whether the cell at a position asks for an open variant. The fifth cell, at index
        // 4, is the first one after a group of four.
        bool (*open)(size_t at);
    } opens[] = {
        {"no open variant", [](size_t) { return false; }},
        {"every third open", [](size_t at) { return at % 3 == 1; }},
        {"only the fifth open", [](size_t at) { return at == 4; }},
        {"all open", [](size_t) { return true; }},
    };
    for (size_t count : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 12u})
        for (const auto& change : changes)
            for (const auto& open : opens)
                for (size_t at = 0; at < count; ++at)
                {
                    SCOPED_TRACE(testing::Message() << count << " cells, " << change.name << " at "
                                                    << at << ", " << open.name);
                    std::vector<cVYRLotBaseTextureCell> stored;
                    std::vector<cVYRLotBaseTextureCell> again;
                    for (size_t i = 0; i < count; ++i)
                    {
                        // Places run in rows of five, so cell 7 lies at x 2, z 1. The largest
                        // count of 12 reaches z 2, which leaves z 9 free as a place no stored cell
                        // has.
                        const auto x = static_cast<Uint8>(i % 5);
                        const auto z = static_cast<Uint8>(i / 5);
                        // Stored cells have variant 1 and the new ones 2 or an open one, so a
                        // stored cell left unwritten would show up.
                        stored.push_back(TextureCell(static_cast<Uint32>(i), x, z, 1));
                        cVYRLotBaseTextureCell cell =
                            TextureCell(0x100 * (1 + i % 3), x, z, open.open(i) ? 0xFF : 2);
                        // Red and the spare byte carry the cell's index, so the byte comparison
                        // below also notices cells that were mixed up or copied in part.
                        cell.red = static_cast<Uint8>(i);
                        cell.spare[1] = static_cast<Uint8>(0x40 + i);
                        again.push_back(cell);
                    }
                    // Not every change breaks the pairing: swapping x and z leaves cell 0 at (0,0)
                    // and cell 6 at (1,1) where they were. Swapping two neighbours always pairs.
                    // The plain reading decides what to expect.
                    change.change(again, at);
                    cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
                    ground->SetTextures(stored.data(), static_cast<Uint32>(count), nullptr);
                    // The models are built before the second call, so their presence afterwards
                    // shows whether the cells paired.
                    ground->BuildModels(false);
                    cVYRLotBaseTextureOccupant::GetRandom().Seed(91);
                    ground->SetTextures(again.data(), static_cast<Uint32>(count), nullptr);
                    cPXRandom random(91);
                    bool paired = false;
                    // The cells are passed by value and the generator by reference, so again stays
                    // as it is while random ends where the plain reading stopped.
                    const std::vector<cVYRLotBaseTextureCell> wanted =
                        PairedByPlace(stored, again, variants, random, paired);
                    EXPECT_EQ(Items(*ground).size(), paired ? count : 0u)
                        << "paired cells keep their models";
                    // The box of the cells as a new occupant measures it.
                    cKWRefPtr<cVYRLotBaseTextureOccupant> fresh = Made();
                    // The wanted cells have no open variant left, so this call takes nothing from
                    // the class generator and does not disturb the check of the next draw below.
                    fresh->SetTextures(wanted.data(), static_cast<Uint32>(count), nullptr);
                    Float32 minimum[3];
                    Float32 maximum[3];
                    fresh->GetBoundingBox(minimum, maximum);
                    ExpectBox(*ground, {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1],
                                        maximum[2]});
                    const auto& now = ground->GetTextureCells();
                    ASSERT_EQ(now.size(), wanted.size());
                    for (size_t i = 0; i < now.size(); ++i)
                        EXPECT_EQ(std::memcmp(&now[i], &wanted[i], sizeof now[i]), 0)
                            << "cell " << i << ": texture " << now[i].texture << " variant "
                            << int(now[i].variant) << ", wanted texture " << wanted[i].texture
                            << " variant " << int(wanted[i].variant);
                    // A later draw comes from where the plain reading left the generator.
                    EXPECT_EQ(cVYRLotBaseTextureOccupant::GetRandom().Uniform(1000),
                              random.Uniform(1000));
                }
}

// The lot map may answer with the city's own lot class or with another class behind the same
// interface. Each case runs the same steps with both and compares every number.
TEST_F(LotBaseTexture, TheCitysOwnLotAndALotOfAnotherClassGiveTheSameBox)
{
    const struct
    {
        const char* name;
        // Bit 1 alone decides: 0xFE has all the other bits set and still follows the ground. Even
        // with the bit, an elevation below 0 does not count as levelled.
        Uint8 flags;
        Float32 elevation;
        // Expected minimum and maximum height. A flat box gets a thickness of 0.1, as in 40 to
        // 40.1, while uneven ground spans its own heights, 7 to 12.
        Float32 low, high;
    } cases[] = {
        {"levelled", 1, 40, 40, 40.1f},
        {"levelled at 0", 1, 0, 0, 0.1f},
        {"levelled below 0 follows the ground", 1, -2, 7, 12},
        {"not levelled follows the ground", 0, 40, 7, 12},
        {"other flags only follow the ground", 0xFE, 40, 7, 12},
    };
    const cVYRLotBaseTextureCell cells[] = {TextureCell(1, 2, 3), TextureCell(2, 3, 3)};
    const cVYRLotBaseTextureCell swapped[] = {cells[1], cells[0]};
    const cVYRLotBaseTextureCell other[] = {TextureCell(3, 3, 3)};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The box and the change reported after each step, for a lot of either class.
        const auto steps = [&](bool wrapped)
        {
            // The terrain is shared by the runs, so it is set afresh before each. The height of 12
            // at corner (3,4) belongs to both cells, whose corners run from (2,3) to (4,4).
            terrain.heights.clear();
            terrain.altitude = 7;
            terrain.heights[{3, 4}] = 12;
            // The first cell's lot, and a neighbour under the second cell levelled elsewhere.
            cKWRefPtr<cVYRLot> lot(new cVYRLot(2, 3, 1, 1, 0));
            cKWRefPtr<cVYRLot> neighbour(new cVYRLot(3, 3, 1, 1, 0));
            lot->Init();
            lot->SetElevation(c.elevation);
            lot->SetFlags(c.flags);
            neighbour->Init();
            // The neighbour lies under the second cell at 60. That height must not appear in the
            // box until the cell at (3,3) becomes the first one, because the first cell's lot sets
            // the level.
            neighbour->SetElevation(60);
            neighbour->SetFlags(1);
            const auto answer = [&](cVYRLot* own)
            {
                // Wrapped or not, the lots underneath are the same objects, so later calls to
                // SetElevation reach both kinds of answer.
                return cKWRefPtr<cIVYRLot>(wrapped ? static_cast<cIVYRLot*>(new cWrappedLot(own))
                                                   : static_cast<cIVYRLot*>(own));
            };
            const cKWRefPtr<cIVYRLot> first = answer(lot);
            const cKWRefPtr<cIVYRLot> second = answer(neighbour);
            lotMap.answers[{2, 3}] = first;
            lotMap.answers[{3, 3}] = second;
            cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
            std::vector<Float32> seen;
            const auto note = [&](bool changed)
            {
                Float32 minimum[3];
                Float32 maximum[3];
                ground->GetBoundingBox(minimum, maximum);
                // Each note adds seven numbers, the box and then the change flag. Index 1 is thus
                // the first minimum height, index 4 the first maximum height, and 7 and 14 start
                // the second and third notes.
                seen.insert(seen.end(), {minimum[0], minimum[1], minimum[2], maximum[0], maximum[1],
                                         maximum[2], changed ? 1.0f : 0.0f});
            };
            bool changed = false;
            ground->SetTextures(cells, 2, &changed);
            note(changed);
            EXPECT_NEAR(seen[1], c.low, 1e-4) << wrapped;
            EXPECT_NEAR(seen[4], c.high, 1e-4) << wrapped;
            ground->SetTextures(cells, 2, &changed);
            note(changed);
            // The swapped cells pair with the stored ones, so the cell at (2,3) stays first and
            // its lot still gives the height.
            ground->SetTextures(swapped, 2, &changed);
            note(changed);
            EXPECT_TRUE(std::equal(seen.begin() + 7, seen.begin() + 14, seen.begin() + 14))
                << "cells paired out of order keep the first cell and its lot";
            // The lot rises without the cells being told. What the refresh makes of it is not
            // fixed here, only that it is the same for both lot classes.
            lot->SetElevation(c.elevation + 5);
            ground->Refresh(false, false, &changed);
            note(changed);
            lot->SetElevation(c.elevation);
            ground->SetTextures(cells, 2, &changed);
            note(changed);
            // One cell against two cannot pair, so the list is replaced and (3,3) becomes the
            // first cell, which puts the box on the neighbour's level.
            ground->SetTextures(other, 1, &changed);
            note(changed);
            EXPECT_EQ(seen.back(), 1.0f) << "a new first cell moves the box";
            EXPECT_NEAR(seen[seen.size() - 6], 60, 1e-4) << "onto the lot under it";
            // The answers hold this run's lots, and would otherwise stay known to the lot map
            // after the run.
            lotMap.answers.clear();
            return seen;
        };
        // The two runs are compared exactly, without a tolerance, since the same arithmetic should
        // give the same numbers for both classes.
        EXPECT_EQ(steps(false), steps(true));
    }
}

TEST_F(LotBaseTexture, TheBoxLiesOnTheLevelledLotOrSpansTheGround)
{
    Lot(3, 5, 1, 1, 200);
    cKWRefPtr<cVYRLotBaseTextureOccupant> flat = Made();
    // A cell is 16 units wide and the box is drawn in by 0.1 at each side, so x 3 gives 48.1 to
    // 63.9 and z 5 gives 80.1 to 95.9.
    const cVYRLotBaseTextureCell one[] = {TextureCell(1, 3, 5)};
    bool changed = false;
    flat->SetTextures(one, 1, &changed);
    EXPECT_TRUE(changed);
    ExpectBox(*flat, {48.1f, 200, 80.1f, 63.9f, 200.1f, 95.9f});
    Float32 centre[3];
    // The position is the middle of the box: x is (48.1 + 63.9) / 2 = 56, and the height is half
    // the thickness above 200.
    flat->GetPosition(centre);
    EXPECT_NEAR(centre[0], 56, 1e-4);
    EXPECT_NEAR(centre[1], 200.05f, 1e-4);
    flat->SetTextures(one, 1, &changed);
    EXPECT_FALSE(changed) << "the same cell leaves the box";

    terrain.altitude = 10;
    // Heights are given at cell corners. The two cells cover corners x 20 to 22 and z 20 to 21, so
    // both odd heights count and the box runs from 4 to 17. The thickness of 0.1 is added only
    // where the ground is flat.
    terrain.heights[{20, 21}] = 4;
    terrain.heights[{22, 20}] = 17;
    cKWRefPtr<cVYRLotBaseTextureOccupant> sloped = Made();
    const cVYRLotBaseTextureCell two[] = {TextureCell(1, 20, 20), TextureCell(1, 21, 20)};
    sloped->SetTextures(two, 2, nullptr);
    ExpectBox(*sloped, {320.1f, 4, 320.1f, 351.9f, 17, 335.9f});

    terrain.heights.clear();
    cKWRefPtr<cVYRLotBaseTextureOccupant> level = Made();
    level->SetTextures(two, 2, nullptr);
    ExpectBox(*level, {320.1f, 10, 320.1f, 351.9f, 10.1f, 335.9f});

    // Refresh reports a change of the ground and files the occupant anew.
    occupants->InsertOccupant(level, 0);
    terrain.altitude = 30;
    level->Refresh(true, false, &changed);
    EXPECT_TRUE(changed);
    ExpectBox(*level, {320.1f, 30, 320.1f, 351.9f, 30.1f, 335.9f});
    // The ground has not moved since the last refresh, so the second one measures the same box and
    // reports no change.
    level->Refresh(true, false, &changed);
    EXPECT_FALSE(changed);
    occupants->RemoveOccupant(level, true, 0);
}

TEST_F(LotBaseTexture, TheBoxFollowsThePlacesOfNewCellsAndOfAReadRecord)
{
    // These cells cover x 48 to 80 and z 80 to 96 on ground at height 0. The boxes in the table
    // follow from the places alone; the new textures have no effect on them.
    const std::vector<cVYRLotBaseTextureCell> first = {TextureCell(1, 3, 5), TextureCell(2, 4, 5)};
    const struct
    {
        const char* name;
        std::vector<cVYRLotBaseTextureCell> second;
        std::vector<Float32> box;
        bool changed;
    } cases[] = {
        {"the same places in another order keep it",
         {TextureCell(7, 4, 5), TextureCell(8, 3, 5)},
         {48.1f, 0, 80.1f, 79.9f, 0.1f, 95.9f},
         false},
        {"a place without partner moves it",
         {TextureCell(7, 3, 5), TextureCell(8, 3, 6)},
         {48.1f, 0, 80.1f, 63.9f, 0.1f, 111.9f},
         true},
        {"fewer cells move it",
         {TextureCell(7, 4, 5)},
         {64.1f, 0, 80.1f, 79.9f, 0.1f, 95.9f},
         true},
        {"more cells move it",
         {TextureCell(7, 2, 5), TextureCell(8, 3, 5), TextureCell(9, 4, 4)},
         {32.1f, 0, 64.1f, 79.9f, 0.1f, 95.9f},
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
        ground->SetTextures(first.data(), static_cast<Uint32>(first.size()), nullptr);
        // The second round sets the same cells again, so it must report no change even where the
        // first round moved the box.
        for (int twice = 0; twice < 2; ++twice)
        {
            // Starts as the opposite of the first expected answer, so a call that forgot to write
            // the flag would be noticed.
            bool changed = !c.changed;
            ground->SetTextures(c.second.data(), static_cast<Uint32>(c.second.size()), &changed);
            EXPECT_EQ(changed, c.changed && twice == 0);
            ExpectBox(*ground, c.box);
        }
    }

    // A record whose box disagrees with its cells: the cells' places win once they are set.
    cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
    ground->SetTextures(first.data(), 2, nullptr);
    std::vector<Uint8> record = StoredRecord(*ground);
    // The offset is counted from the end, because the base part in front has a length not known
    // here. The tail holds six floats for the box, one byte for the owner tag, four for the cell
    // count and then the two cells.
    const size_t boxAt = record.size() - 2 * cVYRLotBaseTextureOccupant::kStoredCellBytes - 4 - 1 -
                         6 * sizeof(Float32);
    // Clears the first float of the box, so the minimum x reads back as 0 while the cells place it
    // at 48.1.
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(boxAt), sizeof(Float32), 0);
    // Read over an occupant whose box was measured from the same places, and a record refused
    // for its cell count after its box.
    std::vector<Uint8> refused = record;
    // Overwrites the cell count, which comes after the box in the record, so reading has already
    // taken the box when it refuses the count.
    std::fill_n(refused.end() - 2 * cVYRLotBaseTextureOccupant::kStoredCellBytes - 4, 4, 0xFF);
    for (const std::vector<Uint8>* stored : {&record, &refused})
    {
        SCOPED_TRACE(stored == &record ? "read" : "refused");
        cKWRefPtr<cVYRLotBaseTextureOccupant> read = Made();
        // The occupant has measured these same places before. Reading must make it forget that, or
        // setting the cells again would look like no change and leave the box from the record in
        // place.
        read->SetTextures(first.data(), 2, nullptr);
        cBytesReadStream in(*stored);
        EXPECT_EQ(read->Read(in), stored == &record);
        ExpectBox(*read, {0, 0, 80.1f, 79.9f, 0.1f, 95.9f});
        bool changed = false;
        read->SetTextures(first.data(), 2, &changed);
        EXPECT_TRUE(changed);
        ExpectBox(*read, {48.1f, 0, 80.1f, 79.9f, 0.1f, 95.9f});
    }
}

TEST_F(LotBaseTexture, ItFindsCellsAndTellsWhetherTheyAreOpaque)
{
    cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
    cVYRLotBaseTextureCell cells[] = {TextureCell(1, 4, 4), TextureCell(2, 6, 4),
                                      TextureCell(3, 6, 4)};
    // The two cells at (6,4) differ: the second cell has opacity 0x80 and the third keeps its
    // opaque default. One opaque cell is enough to make the place opaque.
    cells[0].opacity = 0x80;
    cells[1].opacity = 0x80;
    ground->SetTextures(cells, 3, nullptr);
    const struct
    {
        Uint32 x, z;
        bool found, opaque;
    } cases[] = {{4, 4, true, false}, {6, 4, true, true}, {5, 4, false, false}};
    for (const auto& c : cases)
    {
        // Starts as true to show that the flag is written as false when no cell is found.
        bool opaque = true;
        EXPECT_EQ(ground->HasTextureAt(c.x, c.z, &opaque), c.found) << c.x;
        EXPECT_EQ(opaque, c.opaque) << c.x;
        EXPECT_EQ(ground->HasTextureAt(c.x, c.z, nullptr), c.found) << c.x;
    }
    std::vector<std::pair<Sint32, Sint32>> places;
    std::vector<bool> opaque;
    // The list has one entry for each cell, so (6,4) appears twice and each entry tells the
    // opacity of its own cell.
    EXPECT_EQ(ground->GetCells(places, &opaque), 3);
    EXPECT_EQ(places, (std::vector<std::pair<Sint32, Sint32>>{{4, 4}, {6, 4}, {6, 4}}));
    EXPECT_EQ(opaque, (std::vector<bool>{false, false, true}));
}

TEST_F(LotBaseTexture, TurningShownBuildsTheMissingModels)
{
    Lot(0, 0, 2, 2, 5);
    cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
    const cVYRLotBaseTextureCell cells[] = {TextureCell(1, 0, 0), TextureCell(2, 1, 1)};
    ground->SetTextures(cells, 2, nullptr);
    ground->SetFlagByte(kVYROccupantFlagShown);
    EXPECT_TRUE(Items(*ground).empty()) << "without an attachment nothing is built";

    // The occupant is hidden again first, so that the next call is once more a change from hidden
    // to shown, this time with an empty attachment ready.
    ground->SetFlagByte(0);
    ground->GetOrCreateAttachment();
    ground->SetFlagByte(kVYROccupantFlagShown);
    const std::vector<cIKWUnknown*> items = Items(*ground);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(Model(items[1])->GetCell().texture, 2u);
    EXPECT_EQ(Model(items[1])->GetPassFlags(), 10u);
    EXPECT_TRUE(Model(items[1])->IsFlat());
    EXPECT_EQ(ground->GetAttachment()->GetField4(), 15u);
    EXPECT_EQ(ground->GetAttachment()->GetField5(), 31u);
    EXPECT_EQ(ground->GetFlags(), kVYROccupantFlagShown);

    // Building again must not double the models: with two already there the same two objects
    // remain.
    ground->BuildModels(true);
    EXPECT_EQ(Items(*ground), items) << "an attachment with models keeps them";
    EXPECT_TRUE(ground->GetAttachment()->IsActive());
    ground->ClearModels();
    EXPECT_TRUE(Items(*ground).empty());
}

TEST_F(LotBaseTexture, RecordRestoresEveryStoredByte)
{
    cKWRefPtr<cVYRLotBaseTextureOccupant> ground = Made();
    ground->SetOwnerTag(2);
    cVYRLotBaseTextureCell cells[] = {TextureCell(0x11223344, 7, 9, 3), TextureCell(5, 8, 9, 1)};
    cells[0].orientation = 2;
    cells[0].mirror = 1;
    cells[0].red = 10;
    cells[0].green = 20;
    cells[0].blue = 30;
    cells[0].opacity = 40;
    cells[0].blendMode = 3;
    // The spare bytes are not part of the record. They are 0 here and come back as the default
    // 0xFF.
    cells[0].spare[0] = cells[0].spare[1] = 0;
    ground->SetTextures(cells, 2, nullptr);
    const std::vector<Uint8> record = StoredRecord(*ground);
    // The version takes the first two bytes with the low byte second, which is why the loop below
    // changes index 1.
    EXPECT_EQ(record[1], 2);

    cKWRefPtr<cVYRLotBaseTextureOccupant> read = Restored<cVYRLotBaseTextureOccupant>(record);
    EXPECT_EQ(read->GetOwnerTag(), 2);
    ExpectBox(*read, {112.1f, 0, 144.1f, 143.9f, 0.1f, 159.9f});
    ASSERT_EQ(read->GetTextureCells().size(), 2u);
    const cVYRLotBaseTextureCell& first = read->GetTextureCells()[0];
    EXPECT_EQ(std::vector<Uint32>({first.texture, first.x, first.z, first.orientation, first.mirror,
                                   first.red, first.green, first.blue, first.opacity,
                                   first.blendMode, first.variant, first.spare[0], first.spare[1]}),
              std::vector<Uint32>({0x11223344, 7, 9, 2, 1, 10, 20, 30, 40, 3, 3, 0xFF, 0xFF}));
    // Writing the restored occupant again must give the same bytes, which also covers the base
    // part that is not compared field by field.
    EXPECT_EQ(StoredRecord(*read), record);
    EXPECT_TRUE(Items(*read).empty()) << "reading makes no models";

    // Both an older and a newer version are refused. The position of 2 shows that reading stops
    // right after the version.
    for (Uint16 version : {1, 3})
    {
        std::vector<Uint8> other = record;
        other[1] = static_cast<Uint8>(version);
        cKWRefPtr<cVYRLotBaseTextureOccupant> refused = Made();
        cBytesReadStream in(other);
        EXPECT_FALSE(refused->Read(in));
        EXPECT_EQ(in.position, 2u);
    }
    // A damaged count past any record is refused before anything is made.
    std::vector<Uint8> huge = record;
    // The count stands just before the two stored cells. With its four bytes at 0xFF it is far
    // larger than the bytes that follow.
    const size_t countAt = record.size() - 2 * cVYRLotBaseTextureOccupant::kStoredCellBytes - 4;
    for (size_t i = 0; i < 4; ++i)
        huge[countAt + i] = 0xFF;
    cBytesReadStream in(huge);
    cKWRefPtr<cVYRLotBaseTextureOccupant> refused = Made();
    EXPECT_FALSE(refused->Read(in));
    EXPECT_EQ(in.position, countAt + 4);
    EXPECT_TRUE(refused->GetTextureCells().empty());
}

TEST_F(LotBaseTexture, AStoredCountBeyondTheRecordIsRefusedInASaveFile)
{
    const cKWPersistResourceKey root(0x12345678, 0x1, 0x2);
    cScratchSaveFile file;
    const struct
    {
        // The count the record claims, though two cells are always written. A count of 3 is the
        // smallest lie, and 100000 shows the limit does not depend on the size of the excess.
        Uint32 count;
        bool reads;
    } cases[] = {{2, true}, {3, false}, {100000, false}};
    for (const auto& c : cases)
    {
        // A record of two cells that claims the count.
        cKWRefPtr<cHandMadeRecord> made(
            new cHandMadeRecord(kVYRLotBaseTextureOccupantCID,
                                [&](cIKWWriteStream& out)
                                {
                                    // The order of the writes is the format itself: version, base
                                    // part, box, owner tag, cell count, cells. A change to what
                                    // the occupant stores has to be repeated here.
                                    out.WriteUint16(cVYRLotBaseTextureOccupant::kVersion);
                                    cKWRefPtr<cVYROccupant> base(new cVYROccupant());
                                    base->Write(out);
                                    for (int i = 0; i < 6; ++i)
                                        out.WriteFloat32(1.0f);
                                    out.WriteSint8(2);
                                    out.WriteUint32(c.count);
                                    // Each cell is written as four bytes of texture and ten single
                                    // bytes, 14 in all, so the two cells take 28.
                                    for (Uint8 cell = 0; cell < 2; ++cell)
                                    {
                                        out.WriteUint32(7);
                                        for (int i = 0; i < 10; ++i)
                                            out.WriteUint8(cell);
                                    }
                                }));
        file.SaveRoot(root, {made.get()});
        // Only the loading is captured, so messages from writing the file cannot be taken for the
        // refusal.
        testing::internal::CaptureStderr();
        void* loaded = file.LoadRoot(root, kVYRLotBaseTextureOccupantIID, 1)[0];
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("stored cell count too large") == std::string::npos, c.reads) << c.count;
        // A refused record still gives an object. It is the missing cells, not a null pointer,
        // that show the refusal.
        ASSERT_TRUE(loaded);
        cKWRefPtr<cIVYRLotBaseTextureOccupant> ground;
        // The loader returns an untyped pointer, so the cast must name the same interface as the
        // identifier passed to LoadRoot.
        ground.Attach(static_cast<cIVYRLotBaseTextureOccupant*>(loaded));
        std::vector<std::pair<Sint32, Sint32>> cells;
        EXPECT_EQ(ground->GetCells(cells, nullptr), c.reads ? 2 : 0) << c.count;
    }
}

TEST_F(LotBaseTexture, ModelCornerCoordinatesFollowTurnAndMirror)
{
    const struct
    {
        Uint8 orientation, mirror;
        // Four pairs of u and v, for the corners at low x and low z, high x and low z, low x and
        // high z, high x and high z. Mirroring replaces u by 1 - u after the turn: with
        // orientation 1 the first corner goes from (0,1) to (1,1).
        std::vector<Float32> uv;
    } cases[] = {
        {0, 0, {0, 0, 1, 0, 0, 1, 1, 1}}, {1, 0, {0, 1, 0, 0, 1, 1, 1, 0}},
        {2, 0, {1, 1, 0, 1, 1, 0, 0, 0}}, {3, 0, {1, 0, 1, 1, 0, 0, 0, 1}},
        {1, 1, {1, 1, 1, 0, 0, 1, 0, 0}}, {0, 1, {1, 0, 0, 0, 1, 1, 0, 1}},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cVYRLotBaseTextureModel> model(new cVYRLotBaseTextureModel());
        cVYRLotBaseTextureCell cell = TextureCell(1, 2, 2);
        cell.orientation = c.orientation;
        cell.mirror = c.mirror;
        model->SetCell(0, cell);
        const auto& corners = model->GetCornerCoordinates();
        EXPECT_EQ(std::vector<Float32>(corners, corners + 8), c.uv)
            << int(c.orientation) << " " << int(c.mirror);
        // The vertices hold a copy of the coordinates, and vertex 1 takes its u from index 2 of
        // the list.
        EXPECT_EQ(model->GetVertices()[1].u, c.uv[2]);
    }
    // A turn beyond 3 leaves the coordinates as they were.
    cKWRefPtr<cVYRLotBaseTextureModel> model(new cVYRLotBaseTextureModel());
    cVYRLotBaseTextureCell cell = TextureCell(1, 2, 2);
    cell.orientation = 3;
    model->SetCell(0, cell);
    // The turn of 4 is set together with a mirror, and the result is still that of turn 3 without
    // one, so an invalid turn also keeps the mirror from being applied.
    cell.orientation = 4;
    cell.mirror = 1;
    model->SetCell(0, cell);
    const auto& corners = model->GetCornerCoordinates();
    EXPECT_EQ(std::vector<Float32>(corners, corners + 8),
              (std::vector<Float32>{1, 0, 1, 1, 0, 0, 0, 1}));
}

TEST_F(LotBaseTexture, ModelGeometryIsFlatOnALevelledLotAndFollowsTheGroundElsewhere)
{
    Lot(3, 5, 1, 1, 200);
    cKWRefPtr<cVYRLotBaseTextureModel> flat(new cVYRLotBaseTextureModel());
    cVYRLotBaseTextureCell cell = TextureCell(1, 3, 5);
    cell.opacity = 0x80;
    flat->SetCell(0, cell);
    EXPECT_TRUE(flat->Update(true, true, nullptr));
    EXPECT_TRUE(flat->IsFlat());
    Float32 minimum[3];
    Float32 maximum[3];
    flat->GetWorldBounds(minimum, maximum);
    const std::vector<Float32> bounds = {minimum[0], minimum[1], minimum[2],
                                         maximum[0], maximum[1], maximum[2]};
    // The sides are drawn in by 0.1 as for the occupant's box, but the height is widened by 2 both
    // ways, giving 198 to 202 around a level of 200.
    const std::vector<Float32> expected = {48.1f, 198, 80.1f, 63.9f, 202, 95.9f};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(bounds[i], expected[i], 1e-4) << i;
    // The vertices themselves are not drawn in: they lie on the full cell edges, so neighbouring
    // cells meet without a gap.
    const Float32 positions[4][2] = {{48, 80}, {64, 80}, {48, 96}, {64, 96}};
    for (Uint32 i = 0; i < 4; ++i)
    {
        const auto& vertex = flat->GetVertices()[i];
        EXPECT_EQ(vertex.x, positions[i][0]);
        EXPECT_EQ(vertex.z, positions[i][1]);
        EXPECT_EQ(vertex.y, 200);
        EXPECT_EQ(vertex.colour >> 24, 0x80u) << "alpha is the opacity";
    }

    // The heights 1 to 4 follow the order of the vertices, so each vertex can be checked against
    // its index plus one and a swapped corner would show. No lot lies here, so the terrain is
    // used.
    terrain.heights[{10, 10}] = 1;
    terrain.heights[{11, 10}] = 2;
    terrain.heights[{10, 11}] = 3;
    terrain.heights[{11, 11}] = 4;
    cKWRefPtr<cVYRLotBaseTextureModel> sloped(new cVYRLotBaseTextureModel());
    sloped->SetCell(0, TextureCell(1, 10, 10));
    sloped->Update(true, false, nullptr);
    EXPECT_FALSE(sloped->IsFlat());
    for (Uint32 i = 0; i < 4; ++i)
        EXPECT_EQ(sloped->GetVertices()[i].y, Float32(i + 1)) << i;
    sloped->GetWorldBounds(minimum, maximum);
    // The lowest corner, 1, less 2 gives -1, and the highest, 4, plus 2 gives 6.
    EXPECT_EQ(minimum[1], -1);
    EXPECT_EQ(maximum[1], 6);
    EXPECT_EQ(sloped->GetMaterialKey(), 1u) << "without a texture the texture id";
}

TEST_F(LotBaseTexture, ModelPassDependsOnBlendModeAndOpacity)
{
    Lot(0, 0, 1, 1, 10);
    const struct
    {
        const char* name;
        // A blend mode of 0xFF means none, while 0 is a mode like any other. A blend mode takes
        // precedence over opacity, so 0x40 with mode 0 counts as blended and not as translucent.
        Uint8 opacity, blendMode;
        cVYRLotBaseTextureModel::eMode mode;
    } cases[] = {
        {"plain", 0xFF, 0xFF, cVYRLotBaseTextureModel::kModePlain},
        {"translucent", 0xC0, 0xFF, cVYRLotBaseTextureModel::kModeTranslucent},
        {"blended", 0xFF, 3, cVYRLotBaseTextureModel::kModeBlended},
        {"blended and translucent", 0x40, 0, cVYRLotBaseTextureModel::kModeBlended},
    };
    cKWRefPtr<cVariantTextures> textures{new cVariantTextures()};
    // The model needs a texture here: without one it is done at once in any mode, as the last part
    // shows, and the modes could not be told apart.
    textures->images = {{1, 1}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKWRefPtr<cVYRLotBaseTextureModel> model(new cVYRLotBaseTextureModel());
        cVYRLotBaseTextureCell cell = TextureCell(1, 0, 0);
        cell.opacity = c.opacity;
        cell.blendMode = c.blendMode;
        model->SetCell(0, cell);
        EXPECT_EQ(model->GetDrawMode(), c.mode);
        const bool later = c.mode != cVYRLotBaseTextureModel::kModePlain;
        // Translucent and blended squares ask to be drawn later when the third argument is 0 and
        // the fourth is false. With a third argument of 1, or a fourth of true, they are drawn
        // straight away.
        EXPECT_EQ(model->Draw(2, 0, 0, false),
                  later ? cVYRLotBaseTextureModel::kDrawLater : cVYRLotBaseTextureModel::kDrawn);
        EXPECT_EQ(model->Draw(2, 0, 1, false), cVYRLotBaseTextureModel::kDrawn);
        EXPECT_EQ(model->Draw(2, 0, 0, true), cVYRLotBaseTextureModel::kDrawn);
    }
    frameWork.RemoveSystemService(textures);
    // Without its texture a square is done at once, whatever its mode.
    cKWRefPtr<cVYRLotBaseTextureModel> bare(new cVYRLotBaseTextureModel());
    cVYRLotBaseTextureCell cell = TextureCell(1, 0, 0);
    cell.opacity = 0x40;
    bare->SetCell(0, cell);
    EXPECT_EQ(bare->GetTexture(), nullptr);
    EXPECT_EQ(bare->Draw(2, 0, 0, false), cVYRLotBaseTextureModel::kDrawn);
}

TEST_F(LotBaseTexture, AModelTakesTheTextureOfItsZoomLevelOrElseItsOwn)
{
    cKWRefPtr<cVariantTextures> textures{new cVariantTextures()};
    textures->images = {{0x503, 2}, {0x500, 1}};
    ASSERT_TRUE(frameWork.AddSystemService(textures));
    cKWRefPtr<cVYRLotBaseTextureModel> model(new cVYRLotBaseTextureModel());
    // The first argument is the zoom level. It is added to the texture's number, so level 3 asks
    // for 0x503 before it would fall back to 0x500.
    model->SetCell(3, TextureCell(0x500, 0, 0));
    ASSERT_NE(model->GetTexture(), nullptr);
    EXPECT_EQ(model->GetTexture(), &textures->made[0x503]) << "the zoom level's own";
    EXPECT_EQ(model->GetMaterialKey(), 1u) << "its first image's driver name";
    EXPECT_EQ(textures->made[0x503].refCount, 2u) << "the stand-in's and the model's";
    // Level 1 asks for 0x501, which does not exist, and then takes 0x500. The new texture replaces
    // the old one, whose reference has to be given back.
    model->SetCell(1, TextureCell(0x500, 0, 0));
    EXPECT_EQ(model->GetTexture(), &textures->made[0x500]) << "no texture for level 1";
    EXPECT_EQ(textures->made[0x503].refCount, 1u) << "the old texture is let go";
    EXPECT_EQ(textures->asked, (std::vector<Uint32>{0x503, 0x501, 0x500}));
    // Dropping the last reference to the model destroys it, which must release its texture too.
    // This comes before the service is removed, while the textures still exist.
    model.Reset();
    EXPECT_EQ(textures->made[0x500].refCount, 1u) << "the last release lets go of it";
    frameWork.RemoveSystemService(textures);
}

TEST_F(LotBaseTexture, ModelMeasuresGeometryOnlyOnItsFirstZoom)
{
    cKWRefPtr<cVYRLot> lot = Lot(0, 0, 1, 1, 10);
    cKWRefPtr<cVYRLotBaseTextureModel> model(new cVYRLotBaseTextureModel());
    // The zoom level given here serves to choose the texture and is not remembered, so the first
    // Draw still counts as the first zoom and measures the geometry.
    model->SetCell(0, TextureCell(1, 0, 0));
    EXPECT_EQ(model->GetZoomLevel(), cVYRLotBaseTextureModel::kNone) << "SetCell keeps no zoom";
    model->Draw(2, 1, 1, false);
    EXPECT_EQ(model->GetZoomLevel(), 2);
    EXPECT_EQ(model->GetViewRotation(), 1);
    EXPECT_EQ(model->GetVertices()[0].y, 10);
    // Raises the lot after the geometry was measured. The change of zoom in the next Draw does not
    // pick up the new height.
    lot->SetElevation(40);
    model->Draw(3, 1, 1, false);
    EXPECT_EQ(model->GetZoomLevel(), 3);
    EXPECT_EQ(model->GetVertices()[0].y, 10) << "a later zoom keeps the geometry";
}

} // namespace
