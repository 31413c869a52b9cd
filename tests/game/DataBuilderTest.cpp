#include "advisors/avatars/cVYRMyPell.h"
#include "app/VYRGameHelpers.h"
#include "app/VYRRegistryHelpers.h"
#include "city/cVYRLinearCurve.h"
#include "city/cVYRLotConfiguration.h"
#include "city/cVYRPylonOccupant.h"
#include "city/cVYRZoneManager.h"
#include "effects/cVYREffectsManager.h"
#include "effects/cVYREffectsResource.h"
#include "framework/cKWFrameWork.h"
#include "gameui/common/VYRItemMenus.h"
#include "gameui/common/cVYRButtonMenuItem.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "gfx/driver/cIKWGDriver.h"
#include "programs/makedata/VYRDataBuilder.h"
#include "programs/makedata/VYREventSounds.h"
#include "programs/makedata/VYRFailureTexts.h"
#include "programs/makedata/VYRMovieWriter.h"
#include "web/movie/KWVideoFrameDecoder.h"

#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRRegion.h"
#include "region/cIVYRRegionalCity.h"
#include "region/cVYRRegion.h"
#include "render/cIVYRTextureManager.h"
#include "render/models/cVYRTextureImage.h"
#include "resdb/KWImageDecoders.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWResourceKeyList.h"
#include "resdb/cKWDBSegmentPackedFile.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWPixelArea.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "simulation/development/VYRBuildingTypes.h"
#include "simulation/dispatch/VYRDispatchGroups.h"
#include "simulation/lots/VYRLotObjectPlacement.h"
#include "simulation/services/cVYRFireProtectionSimulator.h"
#include "simulation/services/cVYRPoliceSimulator.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/view/cTRNShoreWaves.h"
#include "ui/services/cPXWinKeyAcceleratorRes.h"
#include "util/PXLanguages.h"
#include "util/cKWRefPtr.h"
#include "util/cPXIniFile.h"
#include "util/cPXRandom.h"
#include "util/cPXString.h"

#include "audio/cISndHitList.h"
#include "audio/cISndRegisterSet.h"
#include "audio/cISndSound.h"
#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndResourceFactory.h"
#include "audio/engine/cSndTrackDataBlock.h"
#include "audio/engine/grid/cSndGridCell.h"
#include "audio/engine/grid/cSndGridTable.h"
#include "audio/engine/grid/cSndGridVoice.h"
#include "automata/paths/cVYRPathInfo.h"
#include "tests/render/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

fs::path Scratch(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / ("vh-makedata-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

cKWRefPtr<cKWDBSegmentPackedFile> OpenPacked(const fs::path& path)
{
    cKWRefPtr<cKWDBSegmentPackedFile> file(new cKWDBSegmentPackedFile());
    if (!file->InitDefault() || !file->SetPath(cPXString(path.string().c_str())) ||
        !file->Open(true, false))
        return nullptr;
    return file;
}

// The texture of the record as the texture manager reads it; null when it cannot be read.
cKWRefPtr<cVYRTextureImage> ReadTexture(cKWDBSegmentPackedFile* art,
                                        const cKWPersistResourceKey& key)
{
    cKWRefPtr<cVYRTextureImage> texture(new cVYRTextureImage(false));
    texture->SetType(kVYRTextureResourceType);
    cIKWDBRecord* record = nullptr;
    if (!art->OpenRecord(key, &record, kKWDBRecordModeRead) || !record)
        return nullptr;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    const bool read =
        record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) && texture->Read(typed.get());
    typed.Reset();
    art->CloseRecord(record);
    return read ? texture : nullptr;
}

// The colour of a pixel of an image record, read as the region screen reads its pictures.
struct sImage
{
    bool read = false;
    Uint32 width = 0;
    Uint32 height = 0;
    std::vector<Uint32> pixels;
    Uint32 At(Uint32 x, Uint32 y) const { return pixels[y * width + x] & 0xffffff; }
};

sImage ReadImage(cKWDBSegmentPackedFile& file, const cKWPersistResourceKey& key)
{
    sImage image;
    cIKWDBRecord* record = nullptr;
    if (!file.OpenRecord(key, &record, kKWDBRecordModeRead) || !record)
        return image;
    cKWRefPtr<cIKWDBTypedRecord> typed;
    cKWMemoryPixelSurface surface(kKWPixelFormat_A8R8G8B8);
    cKWDitherScratch scratch;
    image.read =
        record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) &&
        KWDecodeImageRecord(*typed, surface, cKWPixelFormat(kKWPixelFormat_A8R8G8B8), scratch);
    typed.Reset();
    file.CloseRecord(record);
    cKWPixelArea area;
    if (image.read && surface.Lock(kKWPixelLockRead, area))
    {
        image.width = area.width;
        image.height = area.height;
        for (Uint32 y = 0; y < area.height; ++y)
            for (Uint32 x = 0; x < area.width; ++x)
                image.pixels.push_back(area.GetPixel(x, y));
        surface.Unlock(kKWPixelLockRead);
    }
    return image;
}

constexpr Uint32 kImageType = 0x856ddbac;
constexpr Uint32 kRegionImageGroup = 0x6a1eed2c;

// An exemplar in its text form with the property lines given; the first property is on line 4.
std::string ExemplarText(const std::vector<std::string>& properties)
{
    char count[16];
    std::snprintf(count, sizeof count, "0x%08x", static_cast<unsigned>(properties.size()));
    std::string text = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n";
    text += std::string("PropCount=") + count + "\r\n";
    for (const std::string& property : properties)
        text += property + "\r\n";
    return text;
}

// The exemplars of one group in the base file, with their property sets.
std::map<Uint32, cKWRefPtr<cIKWExemplar>> ExemplarsOfGroup(cKWPersistResourceManager& resources,
                                                           Uint32 group)
{
    std::map<Uint32, cKWRefPtr<cIKWExemplar>> out;
    cKWRefPtr<cIKWResourceKeyList> keys;
    if (!resources.GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType))
        return out;
    for (Uint32 i = 0; i < keys->GetCount(); ++i)
    {
        const cKWPersistResourceKey* key = keys->GetKey(i);
        cKWRefPtr<cIKWExemplar> exemplar;
        if (key && key->group == group &&
            resources.GetResource(*key, kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) && exemplar)
            out[key->instance] = exemplar;
    }
    return out;
}

constexpr Uint32 kLotGroup = 0xa8fbd372;
constexpr Uint32 kDemandGroup = 0xc7bb4816;

// The repository's own sources built afresh into a scratch folder, the packed files read from
// it, and the base file's records through a resource manager of the test's own frame work, as
// the game's services find them. What a test opens is closed, and its frame work taken back,
// when the test is through, however it ends.
class DataBuilder : public ::testing::Test
{
protected:
    // The repository's sources are built once a run for each set of fonts, which takes the
    // builder seconds each time; every test reads that build and none writes into it.
    enum class eFonts
    {
        kNone,
        kData,
    };
    void BuildRepository(eFonts with = eFonts::kNone)
    {
        const char* fonts = with == eFonts::kData ? VH_DATA_FONTS : "";
        struct sBuild
        {
            fs::path folder;
            bool built = false;
            std::string failure;
        };
        struct sBuilds
        {
            std::map<std::string, sBuild> byFonts;
            ~sBuilds()
            {
                for (const auto& entry : byFonts)
                    fs::remove_all(entry.second.folder);
            }
        };
        static sBuilds builds;
        const auto [found, added] = builds.byFonts.try_emplace(fonts);
        sBuild& shared = found->second;
        if (added)
        {
            shared.folder = Scratch(with == eFonts::kData ? "repository-fonts" : "repository");
            sVYRDataBuild build{VH_SOURCE_DIR "/data", shared.folder.string(), fonts};
            shared.built = VYRBuildDataSet(build, shared.failure);
        }
        ASSERT_TRUE(shared.built) << shared.failure;
        out = shared.folder;
        mShared = true;
    }

    // The built file of that name below the folder, null when it does not open.
    cKWRefPtr<cKWDBSegmentPackedFile> Open(const char* file)
    {
        cKWRefPtr<cKWDBSegmentPackedFile> packed = OpenPacked(out / file);
        if (packed)
            mOpened.push_back(packed);
        return packed;
    }

    void UseBase(cKWDBSegmentPackedFile* base, Uint32 factoryClass = kKWExemplarFactoryCID,
                 Uint32 type = kKWExemplarType,
                 cIKWPersistResourceFactory* factory = new cKWExemplarFactory)
    {
        const cKWRefPtr<cIKWPersistResourceFactory> held(factory);
        mPrevious = KWFrameWork();
        KWSetFrameWork(&mFrameWork);
        resources = new cKWPersistResourceManager;
        ASSERT_TRUE(mFrameWork.AddSystemService(resources));
        ASSERT_TRUE(resources->RegisterFactory(factoryClass, type, held));
        ASSERT_TRUE(resources->AddSegment(base));
    }

    void TearDown() override
    {
        if (resources)
        {
            mFrameWork.RemoveSystemService(resources);
            KWSetFrameWork(mPrevious);
        }
        for (const cKWRefPtr<cKWDBSegmentPackedFile>& packed : mOpened)
            packed->Close();
        if (!out.empty() && !mShared)
            fs::remove_all(out);
    }

    fs::path out;
    cKWRefPtr<cKWPersistResourceManager> resources;

private:
    cKWFrameWork mFrameWork;
    cKWFrameWork* mPrevious = nullptr;
    std::vector<cKWRefPtr<cKWDBSegmentPackedFile>> mOpened;
    bool mShared = false;
};

} // namespace

// The repository's own sources, built afresh, give the region screen what it reads: a region
// whose configuration bitmap the region turns into tiles, tile pictures whose mask is the
// diamond, and the screen's keys.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheRegionScreenItsRegionPicturesAndKeys)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository(eFonts::kData));

    for (const char* name :
         {"Varnholt Base.dat", "Varnholt Art.dat", "English/Varnholt Text.dat", "FontStyle.ini",
          "Graphics Rules.sgr", "Fonts/DejaVuSans.ttf", "Regions/Varnholt/region.ini"})
        EXPECT_TRUE(fs::is_regular_file(out / name)) << name;

    // The region folder's bitmap, read as a region reads it: the layout's 16 tiles of three sizes.
    cKWMemoryPixelSurface layout(kKWPixelFormat_A8R8G8B8);
    ASSERT_TRUE(KWLoadBMPFile(cPXString((out / "Regions/Varnholt/config.bmp").string().c_str()),
                              layout, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    cKWPixelArea area;
    ASSERT_TRUE(layout.Lock(kKWPixelLockRead, area));
    std::vector<sVYRRegionTile> tiles;
    cVYRRegion::BuildTiles(area, tiles);
    layout.Unlock(kKWPixelLockRead);
    ASSERT_EQ(tiles.size(), 16u);
    EXPECT_EQ(tiles[0].x, 0);
    EXPECT_EQ(tiles[0].z, 0);
    EXPECT_EQ(tiles[0].sizeCode, 2) << "the large tile in the corner";
    std::map<Sint32, int> sizes;
    for (const sVYRRegionTile& tile : tiles)
        ++sizes[tile.sizeCode];
    EXPECT_EQ(sizes, (std::map<Sint32, int>{{0, 8}, {1, 6}, {2, 2}}));

    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_NE(art, nullptr);
    // The small tile of the first style: a diamond, opaque in the middle of the picture and
    // clear in its corners, coloured where the mask is.
    const sImage colour = ReadImage(*art, {kImageType, kRegionImageGroup, 0x6a231946});
    const sImage mask = ReadImage(*art, {kImageType, kRegionImageGroup, 0x6a231947});
    ASSERT_TRUE(colour.read && mask.read);
    EXPECT_EQ(colour.width, 128u);
    EXPECT_EQ(colour.height, 64u);
    EXPECT_EQ(mask.At(64, 32), 0xffffffu);
    for (auto [x, y] : {std::pair{0u, 0u}, {127u, 0u}, {0u, 63u}, {127u, 63u}})
    {
        EXPECT_EQ(mask.At(x, y), 0u) << x << "," << y;
        EXPECT_EQ(colour.At(x, y), 0u) << x << "," << y;
    }
    EXPECT_NE(colour.At(64, 32), 0u);
    // The large picture is four times the small one each way.
    const sImage large = ReadImage(*art, {kImageType, kRegionImageGroup, 0x0a2312d8});
    EXPECT_EQ(large.width, 512u);
    EXPECT_EQ(large.height, 256u);

    // Escape quits from the region screen.
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_NE(text, nullptr);
    const cKWPersistResourceKey keys(kPXWinKeyAcceleratorResType, 0x6a231eaa, 0x6a9362f0);
    Uint32 size = static_cast<Uint32>(std::max<Sint32>(text->GetRecordSize(keys), 0));
    std::string bytes(size, '\0');
    ASSERT_GE(text->ReadRecord(keys, bytes.data(), size), 0);
    tPXKeyAcceleratorTable table;
    PXParseKeyAccelerators(bytes.data(), bytes.size(), table);
    Uint32 escape = 0;
    ASSERT_TRUE(PXParseKeyDescription("Escape", 6, escape));
    ASSERT_EQ(table.count(escape), 1u);
    EXPECT_EQ(table[escape].type, 0x6a935e3cu);
}

// The empty city's ground: the terrain reads its tunables text and tuning exemplar from the
// base file, and every texture index the tunables name is a ground texture of the art file.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheTerrainItsTunablesAndGroundTextures)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(base && art);

    const cKWPersistResourceKey textKey(0, sTRNTerrainTunables::kTextGroup,
                                        sTRNTerrainTunables::kTextInstance);
    Uint32 size = static_cast<Uint32>(std::max<Sint32>(base->GetRecordSize(textKey), 0));
    std::string text(size, '\0');
    ASSERT_GE(base->ReadRecord(textKey, text.data(), size), 0);
    cPXIniFile ini;
    ASSERT_TRUE(ini.SetText(cPXString(text.c_str())));
    sTRNTerrainTunables tunables;
    tunables.ReadText(ini);
    // Band 0 is the highest ground and band 31 the lowest above the beach: grass low down and
    // where it is wet, dirt where it is dry, rock on the heights and cliffs, sand on the beach.
    // Index 0 would end a vertex's texture list, so no ground uses it.
    EXPECT_EQ(tunables.textureMap[0][31][0], 1u);
    EXPECT_EQ(tunables.textureMap[0][10][15], 1u);
    EXPECT_EQ(tunables.textureMap[0][10][0], 4u);
    EXPECT_EQ(tunables.textureMap[0][0][8], 3u);
    EXPECT_EQ(tunables.beachTexture, 2u);
    EXPECT_EQ(tunables.lowCliffTexture, 3u);
    EXPECT_EQ(tunables.texturesInUse[0], (std::set<Uint32>{1, 2, 3, 4}));
    // Each texture in use spreads over the ground by an exemplar of its own.
    for (Uint32 index : tunables.texturesInUse[0])
        EXPECT_GT(base->GetRecordSize(cKWPersistResourceKey(kKWExemplarType, 0x89c2a517, index)), 0)
            << index;

    const cKWPersistResourceKey tuningKey(kKWExemplarType, sTRNTerrainTunables::kExemplarGroup,
                                          sTRNTerrainTunables::kExemplarInstance);
    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetKey(tuningKey);
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(base->OpenRecord(tuningKey, &record, kKWDBRecordModeRead) && record);
    cKWRefPtr<cIKWDBTypedRecord> typed;
    ASSERT_TRUE(record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()));
    EXPECT_TRUE(factory->ReadExemplar(exemplar.get(), typed.get()));
    typed.Reset();
    base->CloseRecord(record);
    cPXRandom random(1);
    tunables.ReadExemplar(exemplar->GetPropertySet(), random);
    EXPECT_EQ(tunables.textureBandScale, 8.0f);

    for (Uint32 index : tunables.texturesInUse[0])
    {
        SCOPED_TRACE(index);
        const cKWRefPtr<cVYRTextureImage> texture = ReadTexture(
            art.get(), cKWPersistResourceKey(kVYRTextureResourceType, 0x891b0e1a, index));
        ASSERT_TRUE(texture);
        const cVYRTextureDesc* desc = texture->GetImageInfo();
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->width, 128u);
        EXPECT_EQ(desc->height, 128u);
        EXPECT_EQ(desc->levels, 8u) << "mipmaps down to one pixel";
    }
}

// The region screen's drifting sprites: four white puffs of cloud, each a texture of the default
// texture group by its id, see-through at the square's edges and corners so that no sprite
// shows its square, nearly opaque at its middle, and each of a shape of its own.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheRegionsDriftingSpritesTheirPuffs)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    std::vector<std::vector<Uint32>> shapes;
    for (Uint32 instance = 0x4a624656; instance <= 0x4a624659; ++instance)
    {
        SCOPED_TRACE(instance);
        const cKWRefPtr<cVYRTextureImage> texture =
            ReadTexture(art.get(), cKWPersistResourceKey(kVYRTextureResourceType,
                                                         kVYRDefaultTextureGroup, instance));
        ASSERT_TRUE(texture);
        const cVYRTextureDesc* desc = texture->GetImageInfo();
        ASSERT_NE(desc, nullptr);
        ASSERT_EQ(desc->width, 128u);
        ASSERT_EQ(desc->height, 128u);
        ASSERT_NE(desc->pixels, nullptr);
        ASSERT_EQ(desc->pixelFormat, Uint32{kKWGDriverPixelFormat_BGRA});
        ASSERT_EQ(desc->pixelType, Uint32{kKWGDriverType_UnsignedByte});
        const auto* texels = static_cast<const Uint32*>(desc->pixels[0]);
        ASSERT_NE(texels, nullptr);
        std::vector<Uint32> alphas;
        Uint32 edgeMost = 0;
        Uint32 most = 0;
        for (Uint32 y = 0; y < 128; ++y)
            for (Uint32 x = 0; x < 128; ++x)
            {
                const Uint32 texel = texels[y * 128 + x];
                EXPECT_EQ(texel & 0xffffff, 0xffffffu) << x << "," << y;
                const Uint32 alpha = texel >> 24;
                alphas.push_back(alpha);
                most = std::max(most, alpha);
                if (x < 4 || y < 4 || x > 123 || y > 123)
                    edgeMost = std::max(edgeMost, alpha);
            }
        EXPECT_EQ(edgeMost, 0u) << "the square's rim is clear";
        EXPECT_GT(most, 240u) << "the puff's middle";
        EXPECT_GT(alphas[64 * 128 + 64], 200u) << "the puff covers the centre";
        shapes.push_back(alphas);
    }
    for (size_t a = 0; a < shapes.size(); ++a)
        for (size_t b = a + 1; b < shapes.size(); ++b)
            EXPECT_NE(shapes[a], shapes[b]) << a << " and " << b;
}

// The icons that float over what a marker points out, by the marker's kind: each a crisp badge,
// its middle opaque in the kind's colour inside a white ring, its point below the badge, the
// corners clear, and no pixel see-through but along an edge: a soft puff blurs on the roads.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheMarkersCrispBadgesOfTheirKindsColours)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    const struct
    {
        Uint32 instance;
        Uint32 colour;
    } kinds[] = {{0x144161a1, 0xf0d040},
                 {0x144161a2, 0xf08040},
                 {0x144161a3, 0xe06a30},
                 {0x2bb12d1f, 0x60b0f0},
                 {0x4bb0ecf3, 0xa070e0}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.instance);
        const cKWRefPtr<cVYRTextureImage> texture =
            ReadTexture(art.get(), cKWPersistResourceKey(kVYRTextureResourceType,
                                                         kVYRDefaultTextureGroup, kind.instance));
        ASSERT_TRUE(texture);
        const cVYRTextureDesc* desc = texture->GetImageInfo();
        ASSERT_NE(desc, nullptr);
        ASSERT_EQ(desc->width, 64u);
        ASSERT_EQ(desc->height, 64u);
        const auto* texels = static_cast<const Uint32*>(desc->pixels[0]);
        ASSERT_NE(texels, nullptr);
        const auto at = [&](Uint32 x, Uint32 y) { return texels[y * 64 + x]; };
        EXPECT_EQ(at(32, 25), 0xff000000 | kind.colour) << "the badge's middle";
        EXPECT_EQ(at(32, 25 - 22), 0xffffffffu) << "the white ring above it";
        EXPECT_EQ(at(32, 56) >> 24, 0xffu) << "the point below it";
        EXPECT_EQ(at(1, 1) >> 24, 0u);
        EXPECT_EQ(at(62, 62) >> 24, 0u);
        size_t soft = 0, solid = 0;
        for (Uint32 y = 0; y < 64; ++y)
            for (Uint32 x = 0; x < 64; ++x)
            {
                const Uint32 alpha = at(x, y) >> 24;
                soft += alpha > 0 && alpha < 255;
                solid += alpha == 255;
            }
        EXPECT_GT(solid, 1000u);
        EXPECT_LT(soft, solid / 8) << "see-through only along the edges";
    }
}

// The dispatch markers' signs, by the unit's state, police and fire: a 256-pixel strip whose
// four frames of 44 pixels each hold a round head of the set's colour on a post, in the rows
// the sign shows and clear around it, and nothing past the fourth frame or below the sign, so
// that no neighbour's pixels show; the head's dot tells the state, the third frame rings the
// head in white and the fourth lights it.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheDispatchMarkersTheirSigns)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    const struct
    {
        Uint32 first;
        int shift;
    } sets[] = {{0xea3ee100, 0}, {0x14315e00, 16}};
    for (const auto& set : sets)
    {
        std::set<Uint32> dots;
        for (Uint32 state = 0; state < 6; ++state)
        {
            const Uint32 instance = set.first + 0x10 * state;
            SCOPED_TRACE(instance);
            const cKWRefPtr<cVYRTextureImage> texture =
                ReadTexture(art.get(), cKWPersistResourceKey(kVYRTextureResourceType,
                                                             kVYRDefaultTextureGroup, instance));
            ASSERT_TRUE(texture);
            const cVYRTextureDesc* desc = texture->GetImageInfo();
            ASSERT_NE(desc, nullptr);
            ASSERT_EQ(desc->width, 256u);
            ASSERT_EQ(desc->height, 256u);
            ASSERT_NE(desc->pixels, nullptr);
            const auto* texels = static_cast<const Uint32*>(desc->pixels[0]);
            ASSERT_NE(texels, nullptr);
            const auto at = [texels](Uint32 x, Uint32 y) { return texels[y * 256 + x]; };
            const auto own = [&set](Uint32 texel) { return texel >> set.shift & 0xff; };
            const auto other = [&set](Uint32 texel) { return texel >> (16 - set.shift) & 0xff; };
            Uint32 outside = 0;
            for (Uint32 y = 0; y < 256; ++y)
                for (Uint32 x = 0; x < 256; ++x)
                    if (x >= 176 || y >= 150 || x % 44 == 0 || x % 44 == 43)
                        outside = std::max(outside, at(x, y) >> 24);
            EXPECT_EQ(outside, 0u) << "pixels outside the frames' signs";
            for (Uint32 frame = 0; frame < 4; ++frame)
            {
                SCOPED_TRACE(frame);
                const Uint32 left = 44 * frame;
                const Uint32 face = at(left + 22, 14), post = at(left + 22, 100);
                EXPECT_EQ(face >> 24, 0xffu) << "the head";
                EXPECT_EQ(post >> 24, 0xffu) << "the post";
                EXPECT_GT(own(face), other(face) + 60) << "the head is not of the set's colour";
                EXPECT_EQ(at(left + 4, 100) >> 24, 0u) << "beside the post";
                const Uint32 ring = at(left + 22, 24 - 20);
                if (frame == 2)
                    EXPECT_EQ(ring, 0xffffffffu) << "no white ring round the head in hand";
                else
                    EXPECT_EQ(ring >> 24, 0u);
                if (frame == 3)
                    EXPECT_GT(other(face), other(at(22, 14)) + 60) << "the lit head";
                else
                    EXPECT_EQ(face, at(22, 14));
                EXPECT_EQ(at(left + 22, 24), at(22, 24)) << "the dot is the same in every frame";
            }
            dots.insert(at(22, 24));
        }
        EXPECT_EQ(dots.size(), 5u) << "the states' dots: blocked and out of means share black";
    }
}

// A resident's signs, green and red: four frames of 52 pixels across a 256-pixel strip, each a
// frame of the sign's colour round a window on a post, clear beside the post and below the
// sign. The game stamps the resident's picture into the window of frames 1 to 3: the data set's
// first resident, stamped so, fills the window and leaves the frame; frame 0 keeps its window
// filled. The third frame's rim is white, the fourth's lighter.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheResidentsSignsAWindowForTheirPicture)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    sImage portrait = ReadImage(*art, {kImageType, 0x46a006b0, 0x13f15301});
    ASSERT_TRUE(portrait.read);
    ASSERT_EQ(portrait.width, 48u);
    const struct
    {
        Uint32 instance;
        int shift;
    } signs[] = {{0x2bb075b4, 8}, {0x2bb06f3f, 16}};
    for (const auto& sign : signs)
    {
        SCOPED_TRACE(sign.instance);
        sImage base = ReadImage(*art, {kImageType, 0xab7e5421, sign.instance});
        ASSERT_TRUE(base.read);
        ASSERT_EQ(base.width, 256u);
        ASSERT_EQ(base.height, 256u);
        const auto alpha = [&base](Uint32 x, Uint32 y) { return base.pixels[y * 256 + x] >> 24; };
        Uint32 outside = 0;
        for (Uint32 y = 0; y < 256; ++y)
            for (Uint32 x = 0; x < 256; ++x)
                if (x >= 208 || y >= 177)
                    outside = std::max(outside, alpha(x, y));
        EXPECT_EQ(outside, 0u) << "pixels past the four frames or below the sign";
        for (Uint32 frame = 0; frame < 4; ++frame)
        {
            SCOPED_TRACE(frame);
            const Uint32 left = 52 * frame;
            EXPECT_EQ(alpha(left + 26, 100), 0xffu) << "the post";
            EXPECT_EQ(alpha(left + 6, 100), 0u) << "beside the post";
            EXPECT_EQ(alpha(left + 26, 50), 0xffu) << "the frame below the window";
            EXPECT_EQ(alpha(left + 26, 25), frame == 0 ? 0xffu : 0u) << "the window";
            const Uint32 rim = base.At(left + 0, 25), plain = base.At(0, 25);
            if (frame < 2)
                EXPECT_GT(rim >> sign.shift & 0xff, (rim >> (24 - sign.shift) & 0xff) + 60)
                    << "the frame is not of the sign's colour";
            if (frame == 1)
                EXPECT_EQ(rim, plain);
            if (frame == 2)
                EXPECT_EQ(rim, 0xffffffu) << "the sign in hand";
            if (frame == 3)
                for (int shift : {0, 8, 16})
                    EXPECT_GT(rim >> shift & 0xff, plain >> shift & 0xff) << "the lit sign";
        }
        cVYRPylonOccupant::sImage to{base.pixels.data(), 256, 256};
        const cVYRPylonOccupant::sImage from{portrait.pixels.data(), 48, 48};
        const std::vector<Uint32> before = base.pixels;
        cVYRPylonOccupant::StampIcon(to, from);
        for (Uint32 frame = 1; frame < 4; ++frame)
        {
            SCOPED_TRACE(frame);
            const Uint32 left = 52 * frame;
            for (const auto& [x, y] :
                 {std::pair{2u, 1u}, {49u, 1u}, {25u, 25u}, {2u, 48u}, {49u, 48u}})
                EXPECT_EQ(base.At(left + x, y), portrait.At(x - 2, y - 1)) << x << "," << y;
            for (const auto& [x, y] : {std::pair{1u, 25u}, {50u, 25u}, {25u, 49u}, {25u, 0u}})
                EXPECT_EQ(base.pixels[y * 256 + left + x], before[y * 256 + left + x])
                    << "the frame at " << x << "," << y;
        }
        for (Uint32 y = 0; y < 52; ++y)
            for (Uint32 x = 0; x < 52; ++x)
                ASSERT_EQ(base.pixels[y * 256 + x], before[y * 256 + x])
                    << "frame 0 at " << x << "," << y;
    }
}

// The surf along the shores: a list of eight frames of one size, each a white crest of foam
// across a strip that is clear at both of its rims, so that the strip shows no edge; the crest
// lies at another place across the strip in each frame, so that the surf moves, and the frames
// run on along u without a seam, as the lines repeat them.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheShoreWavesTheirFrames)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    const cKWRefPtr<cVYRTextureImage> texture = ReadTexture(
        art.get(), cKWPersistResourceKey(kVYRTextureResourceType, cTRNShoreWaves::kTextureGroup,
                                         cTRNShoreWaves::kTextureInstance));
    ASSERT_TRUE(texture);
    const cVYRTextureDesc* desc = texture->GetImageInfo();
    ASSERT_NE(desc, nullptr);
    ASSERT_EQ(desc->imageCount, 8u);
    ASSERT_EQ(desc->width, 64u);
    ASSERT_EQ(desc->height, 64u);
    EXPECT_EQ(desc->levels, 7u) << "mipmaps down to one pixel";
    ASSERT_NE(desc->pixels, nullptr);
    std::vector<Uint32> crests;
    for (Uint32 frame = 0; frame < desc->imageCount; ++frame)
    {
        SCOPED_TRACE(frame);
        const auto* texels = static_cast<const Uint32*>(desc->pixels[frame * desc->levels]);
        ASSERT_NE(texels, nullptr);
        const auto alpha = [texels](Uint32 x, Uint32 y) { return texels[y * 64 + x] >> 24; };
        Uint32 crest = 0;
        Uint32 most = 0;
        for (Uint32 y = 0; y < 64; ++y)
        {
            for (Uint32 x = 0; x < 64; ++x)
                most = std::max(most, alpha(x, y));
            for (Uint32 x = 0; x < 64; ++x)
                EXPECT_EQ(texels[y * 64 + x] & 0xffffff, 0xffffffu) << x << "," << y;
            if (alpha(32, y) > alpha(32, crest))
                crest = y;
            // The last column runs on into the first.
            EXPECT_LE(std::abs(static_cast<int>(alpha(63, y)) - static_cast<int>(alpha(0, y))), 32)
                << y;
        }
        EXPECT_GT(most, 180u) << "the crest's foam";
        for (Uint32 x : {0u, 32u, 63u})
        {
            EXPECT_LT(alpha(x, 0), 60u) << "the landward rim";
            EXPECT_LT(alpha(x, 63), 60u) << "the seaward rim";
        }
        crests.push_back(crest);
    }
    const auto [lowest, highest] = std::minmax_element(crests.begin(), crests.end());
    EXPECT_GT(*highest, *lowest + 16) << "the crest runs up the strip and back";
    EXPECT_EQ(crests[1], crests[7]) << "and back the way it came";
}

// The zone manager of a city on the data set takes its tuning from it: every zone the player
// draws may be drawn (sizes and slopes above 0), costs money and is tinted with an overlay the
// art file holds.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheZonesTheirTuningAndOverlays)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(base && art);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    {
        cKWRefPtr<cVYRZoneManager> zones(new cVYRZoneManager());
        ASSERT_TRUE(zones->Init());
        for (Uint32 zone = 1; zone <= 14; ++zone)
        {
            SCOPED_TRACE(zone);
            EXPECT_GE(zones->GetZoneMinSize(zone), 1);
            EXPECT_GE(zones->GetZoneMaxSize(zone), zones->GetZoneMinSize(zone));
            EXPECT_NE(zones->GetZoneOverlayColor(zone), 0u);
            cKWPersistResourceKey overlay;
            ASSERT_TRUE(zones->GetZoneOverlayKey(zone, overlay));
            EXPECT_TRUE(art->DoesRecordExist(overlay)) << std::hex << overlay.instance;
        }
        EXPECT_EQ(zones->GetZoneOverlayAlpha(), 0x80);
        zones->Shutdown();
    }
    resources->RemoveSegment(base);
}

// The intro's two clips are in the art file, and their frames decode, chunk by chunk through the
// frame decoder, to the frames the writer made them from.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheIntroItsClips)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    struct sClip
    {
        Uint32 instance, width, height, frames;
        Sint32 dx, dy;
    };
    for (const sClip& clip : {sClip{2, 640, 320, 50, 4, 2}, sClip{1, 640, 480, 25, -2, 2}})
    {
        SCOPED_TRACE(clip.instance);
        const cKWPersistResourceKey key(0x0a8b0e70, 1, clip.instance);
        Uint32 size = static_cast<Uint32>(std::max<Sint32>(art->GetRecordSize(key), 0));
        std::vector<Uint8> bytes(size);
        ASSERT_GE(art->ReadRecord(key, bytes.data(), size), 0);
        std::vector<VYRMovie::sFrame> frames;
        EXPECT_EQ(bytes, VYRMovie::BlocksClip(clip.width, clip.height, clip.frames, clip.dx,
                                              clip.dy, 40, clip.instance, &frames));
        VYRMovie::sFrame previous(clip.width, clip.height);
        std::size_t at = 0;
        for (const VYRMovie::sFrame& expected : frames)
        {
            ASSERT_LE(at + 24, bytes.size());
            const Uint32 chunk =
                Uint32(bytes[at + 4]) | Uint32(bytes[at + 5]) << 8 | Uint32(bytes[at + 6]) << 16;
            std::vector<Uint8> coded(bytes.begin() + long(at) + 24,
                                     bytes.begin() + long(at + chunk));
            const Uint32 codedSize = Uint32(coded.size());
            coded.resize(coded.size() + 4, 0);
            VideoBeginFrame(coded.data(), codedSize, bytes[at + 3] == 'k' ? 0 : 1, bytes[at + 21]);
            VYRMovie::sFrame frame(clip.width, clip.height);
            for (Uint32 y = 0; y < clip.height; y += 16)
                for (Uint32 x = 0; x < clip.width; x += 16)
                {
                    const std::size_t offset = y * frame.RowBytes() + x * 2;
                    VideoDecodeMacroblock(previous.Frame() + offset, frame.Frame() + offset,
                                          clip.width);
                }
            ASSERT_TRUE(frame.bytes == expected.bytes);
            previous = frame;
            at += chunk;
        }
        EXPECT_EQ(at, bytes.size());
    }
}

// The birds' ambience layer names its score, which a score player's grid table reads from the
// base file: every cell's clip is a sound of the group the sound engine takes samples from, a
// tone of a bird's pitch, and the layer sounds over flora in full light.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheBirdsTheirScoreAndItsClips)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_TRUE(base);
    const cKWPersistResourceKey layerKey(kKWExemplarType, 0xca25875d, 0x7a3f0002);
    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    cKWRefPtr<cKWExemplar> layer(new cKWExemplar);
    layer->SetKey(layerKey);
    cIKWDBRecord* record = nullptr;
    ASSERT_TRUE(base->OpenRecord(layerKey, &record, kKWDBRecordModeRead) && record);
    cKWRefPtr<cIKWDBTypedRecord> typed;
    ASSERT_TRUE(record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()));
    ASSERT_TRUE(factory->ReadExemplar(layer.get(), typed.get()));
    typed.Reset();
    base->CloseRecord(record);
    std::vector<Uint32> filters;
    ASSERT_TRUE(GetPropertyUint32Array(layer->GetPropertySet(), 0x2a3fbde1, filters));
    EXPECT_EQ(filters, (std::vector<Uint32>{0xca426982, 0x6a401bb3})) << "full light, flora";
    std::vector<Uint32> scores;
    ASSERT_TRUE(GetPropertyUint32Array(layer->GetPropertySet(), 0xea3fbdd7, scores));
    ASSERT_EQ(scores.size(), 2u);

    const cKWPersistResourceKey scoreKey(0x2026960b, scores[0], scores[1]);
    const cKWRefPtr<cSndGridTable> table(new cSndGridTable());
    ASSERT_TRUE(base->OpenRecord(scoreKey, &record, kKWDBRecordModeRead) && record);
    EXPECT_TRUE(table->LoadFromStream(*record));
    base->CloseRecord(record);
    EXPECT_EQ(table->version, 7);
    EXPECT_GT(table->tempo, 0);
    Uint32 clips = 0;
    for (Sint32 row = 0; row < table->rows; ++row)
        for (Sint32 column = 0; column < table->columns; ++column)
        {
            cSndGridCell* cell = table->GetCell(row, column);
            ASSERT_NE(cell, nullptr) << row << ", " << column;
            SCOPED_TRACE(cell->GetName().ToChar());
            EXPECT_GT(cell->GetWeightClass(), 0) << "a cell the player would never start";
            const sSndGridClip clip = SndGridResolveClip(cell->GetName());
            ASSERT_TRUE(clip.hasId);
            const cKWPersistResourceKey soundKey(0x2026960b, 0x2a5c31d0, clip.id);
            Uint32 size = static_cast<Uint32>(std::max<Sint32>(base->GetRecordSize(soundKey), 0));
            std::string wave(size, '\0');
            ASSERT_GE(base->ReadRecord(soundKey, wave.data(), size), 0);
            ASSERT_GT(size, 44u);
            EXPECT_EQ(wave.compare(0, 4, "RIFF"), 0);
            // The tone's pitch from its zero crossings, 22050 samples a second of 16 bits,
            // through its calls and not the pauses between them.
            Uint32 crossings = 0;
            Uint32 sounding = 0;
            Sint16 previous = 0;
            for (Uint32 i = 0; i < (size - 44) / 2; ++i)
            {
                Sint16 sample = 0;
                std::memcpy(&sample, wave.data() + 44 + 2 * i, 2);
                if (sample == 0)
                    continue;
                crossings += sounding > 0 && (sample < 0) != (previous < 0);
                ++sounding;
                previous = sample;
            }
            const double hertz = crossings * 22050.0 / 2.0 / std::max<Uint32>(sounding, 1);
            EXPECT_GT(hertz, 2000.0);
            EXPECT_LT(hertz, 5000.0);
            ++clips;
        }
    EXPECT_GE(clips, 4u);
}

// A broken source fails the build with the file and the line the reader refused, and nothing
// is skipped in silence.
TEST_F(DataBuilder, ABrokenSourceFailsTheBuildNamingItsFileAndLine)
{
    const std::string longLine = std::string(301, 'a') + "\n";
    const struct
    {
        const char* name;
        const char* file;
        const char* text;
        const char* manifest;
        const char* where;
    } cases[] = {
        {"a key line the key reader would skip", "keys/k.txt", "Escape = 0x1\nbogus line\n",
         "keys 0x1 0x2 keys/k.txt\n", "src/keys/k.txt:2: "},
        {"a key bound twice", "keys/k.txt", "Escape = 0x1\n; note\nEscape = 0x2\n",
         "keys 0x1 0x2 keys/k.txt\n", "src/keys/k.txt:3: "},
        {"tiles that overlap", "r.txt", "M.\nSS\n", "region r.txt 0x1 0x2 Regions/R/config.bmp\n",
         "src/r.txt:2: "},
        {"a square no tile covers", "r.txt", "# a comment\nS.\nSS\n",
         "region r.txt 0x1 0x2 Regions/R/config.bmp\n", "src/r.txt:2: "},
        {"a text line without its text", "t.txt", "0x1 0x2 Hello\n0x1 0x3\n", "texts t.txt\n",
         "src/t.txt:2: "},
        // The task would leave the player no button to carry it out with.
        {"a tutorial task naming a button no layout or menu has", "t.lua",
         "tutorialtasks = {\n  { target_buttons = {} },\n  { target_buttons = { 'c0ffee01' } "
         "},\n}\n",
         "tutorials 0x1 t.lua\n", "src/t.lua:3: "},
        {"tutorials that do not run", "t.lua", "tutorialtasks = {}\nerror('no tasks')\n",
         "tutorials 0x1 t.lua\n", "src/t.lua:2: "},
        {"two records under one key", "t.txt", "0x1 0x2 Hello\n", "texts t.txt\ntexts t.txt\n",
         "src/t.txt:1: "},
        {"a layout of a window class the toolkit does not have", "l.txt",
         "<LEGACY clsid=NoSuchClass id=1 area=(0,0,10,10)>\n", "layout 0x1 l.txt\n",
         "src/l.txt:1: "},
        {"a layout window that reaches past the smallest screen", "l.txt",
         "<LEGACY clsid=0x1a368ed8 id=1 area=(20,20,620,500)>\n", "layout 0x1 l.txt\n",
         "src/l.txt:1: "},
        {"an exemplar not in its text form", "e.txt", "PropCount=0x0\n", "exemplar 0x1 0x2 e.txt\n",
         "src/e.txt:1: "},
        // Read as 0x100000 by the exemplar reader.
        {"a 64-bit value in decimal", "e.txt",
         "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n"
         "PropCount=0x00000001\r\n0x00000010:{\"Funds\"}=Sint64:2:{0x10,100000}\r\n",
         "exemplar 0x1 0x2 e.txt\n", "src/e.txt:4: "},
        {"a ground texture whose side is no power of two", "t.txt", "",
         "ground 0x7ab50e44 0x1 0x2 100 5f9e4a\n", "src/manifest.txt:1: "},
        {"a sprite whose side is no power of two", "t.txt", "",
         "sprite 0x7ab50e44 0x1 0x2 96 ffffff\n", "src/manifest.txt:1: "},
        {"a sign without its mark colour", "t.txt", "", "pylon 0x7ab50e44 0x1 0x2 ff0000\n",
         "src/manifest.txt:1: "},
        {"a sprite too small for its lumps", "t.txt", "", "sprite 0x7ab50e44 0x1 0x2 4 ffffff\n",
         "src/manifest.txt:1: "},
        {"a brush shape neither a dome nor a bowl", "t.txt", "",
         "brushshape 0x7ab50e44 0x1 0x2 64 ring\n", "src/manifest.txt:1: "},
        {"a brush shape whose side is no power of two", "t.txt", "",
         "brushshape 0x7ab50e44 0x1 0x2 48 dome\n", "src/manifest.txt:1: "},
        {"a copy that would leave the data folder", "f.txt", "text\n",
         "# one file\ncopy f.txt ../../outside.txt\n", "src/manifest.txt:2: "},
        {"a region bitmap written outside the data folder", "r.txt", "S\n",
         "region r.txt 0x1 0x2 /tmp/config.bmp\n", "src/manifest.txt:1: "},
        {"a manifest line of no kind", "t.txt", "", "# records\n\nsound 0x1 s.wav\n",
         "src/manifest.txt:3: "},
        {"a tile larger than the three sizes", "t.txt", "", "tile 0x1 0x2 3 colour 000000 000000\n",
         "src/manifest.txt:1: "},
        {"a box without a height", "t.txt", "", "box 0x1 0x2 4 8 0 8c2a22\n",
         "src/manifest.txt:1: "},
        {"a head of a mood the builder makes no face for", "t.txt", "",
         "head 0x1 0x2 grinning e0b090 5a3a20 3a8a3a\n", "src/manifest.txt:1: "},
        {"a head without its coat's colour", "t.txt", "", "head 0x1 0x2 pleased e0b090 5a3a20\n",
         "src/manifest.txt:1: "},
        // Its door and windows would not fit, nor a block's three floors.
        {"a house too narrow for its door", "t.txt", "", "building 0x1 0x2 house 4 12 8 1\n",
         "src/manifest.txt:1: "},
        {"a shop too low for its shop window", "t.txt", "", "building 0x1 0x2 shop 12 12 3 1\n",
         "src/manifest.txt:1: "},
        {"a block lower than three floors", "t.txt", "", "building 0x1 0x2 block 24 24 8 2\n",
         "src/manifest.txt:1: "},
        {"a building of a kind the builder makes none of", "t.txt", "",
         "building 0x1 0x2 castle 12 12 8 1\n", "src/manifest.txt:1: "},
        {"a building of a fourth wealth", "t.txt", "", "building 0x1 0x2 shop 12 12 12 4\n",
         "src/manifest.txt:1: "},
        {"a meter icon too small for its disc", "t.txt", "", "meter 0x1 0x2 3 ffd020 a8a8a8\n",
         "src/manifest.txt:1: "},
        {"a menu frame whose pointer's tip lies outside it", "t.txt", "",
         "menuframe 0x1 0x2 80 53 80 29 53 25 110 d8dccc 8a9480\n", "src/manifest.txt:1: "},
        // Frame 0 is the off frame, and the levels run from the first to the last of the rest.
        {"a gauge with a single level", "t.txt", "", "gauge 0x1 0x2 72 12 2 60d060 182030\n",
         "src/manifest.txt:1: "},
        {"a control picture of no control the window builder draws", "t.txt", "",
         "control 0x1 0x2 slider 16 c0c0c0 303030\n", "src/manifest.txt:1: "},
        // Its arrows are half the side high.
        {"a spinner picture of an odd side", "t.txt", "",
         "control 0x1 0x2 spinner 15 c0c0c0 303030\n", "src/manifest.txt:1: "},
        {"a button picture too small for its bevel", "t.txt", "",
         "control 0x1 0x2 button 6 c0c0c0 ffffff\n", "src/manifest.txt:1: "},
        {"title-bar buttons too small for their marks", "t.txt", "",
         "control 0x1 0x2 title 7 e4ecf8 1a2a48\n", "src/manifest.txt:1: "},
        {"trend arrows too small for their glyphs", "t.txt", "", "arrows 0x1 0x2 3 d04030 30a040\n",
         "src/manifest.txt:1: "},
        // The site takes the longer arm for the jib.
        {"a crane whose counter-jib outreaches its jib", "t.txt", "",
         "crane 0x1 0x2 6 10 12 e0b020\n", "src/manifest.txt:1: "},
        {"a crane without a mast", "t.txt", "", "crane 0x1 0x2 20 6 0 e0b020\n",
         "src/manifest.txt:1: "},
        // Its wires hang at 38.7 up to 6.5 out, and each zoom and rotation adds to its instance.
        {"a pole below its upper wires", "t.txt", "", "pole 0x1 0x20000 30 7 7a5230\n",
         "src/manifest.txt:1: "},
        {"a pole whose arms end short of its wires", "t.txt", "", "pole 0x1 0x20000 40 5 7a5230\n",
         "src/manifest.txt:1: "},
        {"a pole whose instance leaves no room for the zooms and rotations", "t.txt", "",
         "pole 0x1 0x20010 40 7 7a5230\n", "src/manifest.txt:1: "},
        // Each stage adds 65536 to its instance, each zoom and rotation their part below that.
        {"a tree whose instance leaves no room for the zooms and rotations", "t.txt", "",
         "tree 0x1 0x20010 10 6 6b4a2b 2f5f24\n", "src/manifest.txt:1: "},
        {"a tree whose last stages would run past the last instance", "t.txt", "",
         "tree 0x1 0xffff0000 10 6 6b4a2b 2f5f24\n", "src/manifest.txt:1: "},
        {"a tree lower than 2", "t.txt", "", "tree 0x1 0x20000 1 1 6b4a2b 2f5f24\n",
         "src/manifest.txt:1: "},
        {"a tree's crown wider than it is high", "t.txt", "",
         "tree 0x1 0x20000 6 8 6b4a2b 2f5f24\n", "src/manifest.txt:1: "},
        {"a tree without a crown", "t.txt", "", "tree 0x1 0x20000 6 0 6b4a2b 2f5f24\n",
         "src/manifest.txt:1: "},
        // Its sound would never start.
        {"an event bank no event table names", "t.txt", "",
         "events 0x1 0x2 0x7\neventbank 0x1 0x3 0x8 110\n", "src/manifest.txt:2: "},
        {"an event table for the identifier the engine keeps for none", "t.txt", "",
         "events 0x1 0x2 0xffff\n", "src/manifest.txt:1: "},
        {"an event bank's hum without a pitch", "t.txt", "",
         "events 0x1 0x2 0x7\neventbank 0x1 0x3 0x7 0\n", "src/manifest.txt:2: "},
        // Found only when the game ran it, in the middle of a city.
        {"a named script that does not compile", "advisors/registry.lua",
         "--#-package:1#\nregistry = {\n  id = 1,\n  order = = 2,\n}\n",
         "script 0x4a5e8ef6 advisors/registry.lua\n", "src/advisors/registry.lua:4: "},
        {"a numbered script whose block is never closed", "advisors/a.lua",
         "function f()\n  if true then\n    return 1\nend",
         "raw Base 0xca63e2a3 0x4a5e8ef6 0x7a0d0001 advisors/a.lua\n", "src/advisors/a.lua:4: "},
        {"a font style without its id", "loose/FontStyle.ini",
         "[Font Styles]\nDefault = DejaVu Sans,9,,68963c4c\nBroken = DejaVu Sans,9\n", "",
         "src/loose/FontStyle.ini:3: "},
        {"a font style id given twice", "loose/FontStyle.ini",
         "[Font Styles]\nA = DejaVu Sans,9,,68963c4c\nB = DejaVu Sans,10,,68963c4c\n", "",
         "src/loose/FontStyle.ini:3: "},
        {"a graphics rule the rule reader refuses", "loose/Graphics Rules.sgr",
         "optionGroup 2\n option 0\n  property NoSuchProperty false\nend\n", "",
         "src/loose/Graphics Rules.sgr:3: "},
        {"a region without its name", "loose/Regions/R/region.ini",
         "[Regional Settings]\nTerrain type = 0\n", "", "src/loose/Regions/R/region.ini:1: "},
        // Register 6 is a program's variable: the text form has no field that keeps it.
        {"a definition register the text form does not keep", "d.txt",
         "# a sound\n17 = 0x1\n6 = 5\n", "definition 0x1 0x2 d.txt\n", "src/d.txt:3: "},
        {"a definition line without its equals sign", "d.txt", "17 = 0x1\n63 0x2\n",
         "definition 0x1 0x2 d.txt\n", "src/d.txt:2: "},
        {"a register number past the program's registers", "d.txt", "75 = 1\n",
         "definition 0x1 0x2 d.txt\n", "src/d.txt:1: "},
        {"a register given twice", "d.txt", "61 = 100\n61 = 200\n", "definition 0x1 0x2 d.txt\n",
         "src/d.txt:2: "},
        // The reader refuses a sound that would play itself as its own sample.
        {"a definition that plays itself", "d.txt", "18 = 0x2\n", "definition 0x1 0x2 d.txt\n",
         "src/d.txt:1: "},
        {"a hit list naming a sound twice", "t.txt", "", "hitlist 0x1 0x2 0x3 0x4 0x3\n",
         "src/manifest.txt:1: "},
        // A spoken line is refused before the synthesiser is asked to say it.
        {"a spoken line in a voice the builder has none of", "s.txt", "Hello.\n",
         "speech 0x1 0x2 child s.txt\n", "src/manifest.txt:1: "},
        {"a spoken line of two lines", "s.txt", "# said\nHello.\n\nAnd again.\n",
         "speech 0x1 0x2 male s.txt\n", "src/s.txt:4: "},
        {"a spoken line with a tab in it", "s.txt", "# said\nHello\tthere.\n",
         "speech 0x1 0x2 female s.txt\n", "src/s.txt:2: "},
        {"a spoken line longer than a balloon lasts", "s.txt", longLine.c_str(),
         "speech 0x1 0x2 male s.txt\n", "src/s.txt:1: "},
        {"a spoken line's file with no line", "s.txt", "# nothing to say\n",
         "speech 0x1 0x2 male s.txt\n", "src/s.txt:0: "},
        {"a track of no program the builder has", "t.txt", "",
         "tracks Res/T.dat 0x1=chosen 0x2=loud\n", "src/manifest.txt:1: "},
        {"a track id given twice", "t.txt", "", "tracks Res/T.dat 0x1=chosen 0x1=chosen\n",
         "src/manifest.txt:1: "},
        {"a track data file outside the data folder", "t.txt", "",
         "# tracks\ntracks ../T.dat 0x1=chosen\n", "src/manifest.txt:2: "},
        // The grid reader keeps its defaults for what it cannot read.
        {"a sound grid whose first word is capitalised", "g.txt",
         "Version 7\nh\n\t1024\t0\t1\t1\t1\t1\t120\t8\t1\t1\t1\t1\t0\t0\nc\n"
         "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t10\t0\t0\t0\t0\t0\tc-5a3f00c1.wav\n",
         "sound 0x1 0x5a3f00c1 3000 100\ngrid 0x3 0x4 g.txt\n", "src/g.txt:1: "},
        {"a sound grid header short of a value", "g.txt",
         "version 7\nh\n\t1024\t0\t1\t1\t1\t1\t120\t8\t1\t1\t1\t1\t0\nc\n"
         "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t10\t0\t0\t0\t0\t0\tc-5a3f00c1.wav\n",
         "sound 0x1 0x5a3f00c1 3000 100\ngrid 0x3 0x4 g.txt\n", "src/g.txt:3: "},
        {"a sound grid whose last cell line has no newline", "g.txt",
         "version 7\nh\n\t1024\t0\t1\t1\t1\t2\t120\t8\t1\t1\t1\t1\t0\t0\nc\n"
         "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t10\t0\t0\t0\t0\t0\tc-5a3f00c1.wav\n"
         "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t10\t0\t0\t0\t0\t0\tc-5a3f00c1.wav",
         "sound 0x1 0x5a3f00c1 3000 100\ngrid 0x3 0x4 g.txt\n", "src/g.txt:1: "},
        {"a sound grid cell line that stops before its clip", "g.txt",
         "version 7\nh\n\t1024\t0\t1\t1\t1\t2\t120\t8\t1\t1\t1\t1\t0\t0\nc\n"
         "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t10\t0\t0\t0\t0\t0\tc-5a3f00c1.wav\n"
         "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t10\t0\t0\t0\t0\tc-5a3f00c1.wav\n",
         "sound 0x1 0x5a3f00c1 3000 100\ngrid 0x3 0x4 g.txt\n", "src/g.txt:6: "},
        {"a sound grid clip no sound of the data set is", "g.txt",
         "version 5\nh\n\t1024\t0\t1\t1\t1\t2\t120\t8\t1\t1\t1\t1\t0\t0\nc\n"
         "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t10\t0\t0\t0\t0\tnone\n"
         "\t1024\t0\t512\t512\t0\t0\t0\t0\t0\t8\t0\t0\t10\t0\t0\t0\t0\tchirp.wav\n",
         "sound 0x1 0x5a3f00c1 3000 100\ngrid 0x3 0x4 g.txt\n", "src/g.txt:6: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("broken");
        Write(root / "src" / c.file, c.text);
        Write(root / "src/manifest.txt", c.manifest);
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_FALSE(VYRBuildDataSet(build, failure));
        EXPECT_EQ(failure.rfind(c.where, 0), 0u) << failure;
        // Named alike when the folders are given by their names in the working folder.
        const fs::path working = fs::current_path();
        fs::current_path(root);
        build.sourceFolder = "src";
        build.dataFolder = "out";
        failure.clear();
        EXPECT_FALSE(VYRBuildDataSet(build, failure));
        fs::current_path(working);
        EXPECT_EQ(failure.rfind(c.where, 0), 0u) << "from the working folder: " << failure;
        fs::remove_all(root);
    }
}

namespace
{

// A WAVE image of 16-bit mono samples at the rate given.
std::string SpeechWave(const std::vector<Sint16>& samples, Uint32 rate, Uint32 channels = 1)
{
    std::string data;
    for (const Sint16 sample : samples)
        data += {char(sample & 0xff), char((sample >> 8) & 0xff)};
    const auto word = [](Uint32 value, int bytes)
    {
        std::string out;
        for (int i = 0; i < bytes; ++i, value >>= 8)
            out += char(value & 0xff);
        return out;
    };
    return "RIFF" + word(36 + Uint32(data.size()), 4) + "WAVEfmt " + word(16, 4) + word(1, 2) +
           word(channels, 2) + word(rate, 4) + word(rate * 2 * channels, 4) +
           word(2 * channels, 2) + word(16, 2) + "data" + word(Uint32(data.size()), 4) + data;
}

} // namespace

// A spoken line is said by the speech synthesiser, found by its name or given as a path: it
// gets fixed options and the text as one argument after "--", without a shell, and what it
// writes is stored in the sounds' own form, whose samples the sound engine's data source reads
// back. A synthesiser that is missing, fails or writes something else fails the build at the
// line with the reason.
TEST_F(DataBuilder, ASpokenLineIsSaidByTheSynthesiserOrFailsTheBuildWithItsReason)
{
    const fs::path root = Scratch("speech");
    const std::string line = "-v x $(touch ran); `touch ran` \"Home\" at last";
    Write(root / "src/s.txt", "# said on moving in\n" + line + "\n");
    Write(root / "src/manifest.txt", "speech 0x2a5c31d0 0x7a0e5011 female s.txt\n");
    std::vector<Sint16> samples;
    for (int i = 0; i < 2205; ++i)
        samples.push_back(Sint16(8000 * std::sin(i * 0.3)));
    // A stand-in that notes its arguments and writes the wave it keeps beside it, or another.
    const auto synthesiser = [&](const std::string& name, const std::string& body)
    {
        const fs::path path = root / "bin" / name;
        Write(path, "#!/bin/sh\ndir=$(dirname \"$0\")\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    };
    Write(root / "bin/good.wav", SpeechWave(samples, 22050));
    Write(root / "bin/stereo.wav", SpeechWave(samples, 22050, 2));
    Write(root / "bin/fast.wav", SpeechWave(samples, 44100));
    Write(root / "bin/silence.wav", SpeechWave({}, 22050));
    const std::string noteAndCopy = "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > "
                                    "\"$dir/args.txt\"\n"
                                    "while [ \"$1\" != -w ]; do shift; done\n";
    const std::string good = synthesiser("good", noteAndCopy + "cp \"$dir/good.wav\" \"$2\"");
    sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
    build.speechProgram = good;
    std::string failure;
    ASSERT_TRUE(VYRBuildDataSet(build, failure)) << failure;
    std::ifstream noted(root / "bin/args.txt");
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(noted, argument);)
        arguments.push_back(argument);
    ASSERT_EQ(arguments.size(), 11u);
    EXPECT_EQ(arguments[1], "[en+f3]") << "a woman's voice";
    EXPECT_EQ(arguments[9], "[--]");
    EXPECT_EQ(arguments[10], "[" + line + "]") << "the text whole, as one argument";
    EXPECT_FALSE(fs::exists("ran"));
    EXPECT_FALSE(fs::exists(root / "bin/ran"));
    EXPECT_FALSE(fs::exists(root / "src/ran"));
    cKWRefPtr<cKWDBSegmentPackedFile> base = OpenPacked(root / "out/Varnholt Base.dat");
    ASSERT_NE(base, nullptr);
    const cKWPersistResourceKey key(0x2026960b, 0x2a5c31d0, 0x7a0e5011);
    Uint32 size = static_cast<Uint32>(std::max<Sint32>(base->GetRecordSize(key), 0));
    std::string wave(size, '\0');
    ASSERT_GE(base->ReadRecord(key, wave.data(), size), 0);
    base->Close();
    EXPECT_EQ(wave, SpeechWave(samples, 22050)) << "the samples behind the sounds' header";

    const struct
    {
        const char* name;
        std::string program;
        const char* why;
    } cases[] = {
        {"not installed", "vh-no-such-synthesiser", "is not installed (Debian's espeak-ng)"},
        {"not executable", (root / "bin/good.wav").string(), "is not installed"},
        {"failing", synthesiser("failing", "echo 'Error: no such voice' >&2\nexit 1"),
         "failed with exit status 1: Error: no such voice"},
        {"killed", synthesiser("killed", "kill -9 $$"), "failed with exit status 137"},
        {"silent", synthesiser("silent", "exit 0"), "gave no sound of the sounds' form (no file)"},
        {"in stereo", synthesiser("stereo", noteAndCopy + "cp \"$dir/stereo.wav\" \"$2\""),
         "(not 16-bit mono PCM at 22050 Hz)"},
        {"at another rate", synthesiser("fast", noteAndCopy + "cp \"$dir/fast.wav\" \"$2\""),
         "(not 16-bit mono PCM at 22050 Hz)"},
        {"cut short", synthesiser("short", noteAndCopy + "printf RIFF > \"$2\""),
         "(not a WAVE file)"},
        {"without samples", synthesiser("empty", noteAndCopy + "cp \"$dir/silence.wav\" \"$2\""),
         "(no samples)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        build.speechProgram = c.program;
        EXPECT_FALSE(VYRBuildDataSet(build, failure));
        EXPECT_EQ(failure.rfind("src/s.txt:2: ", 0), 0u) << failure;
        EXPECT_NE(failure.find(c.why), std::string::npos) << failure;
    }
    fs::remove_all(root);
}

// The growth records read as the city reads them: every lot configuration loads in version 2
// with a building that fits the lot's purpose, wealth and zones and gives capacity for its
// demand; every developer's growth demand is defined with a need to start from; the power
// plant and the water pump come with their capacities and menu lots.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheZonesBuildingsThatGrowOnThem)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_TRUE(base);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    {
        // Buildings by id, wherever they are kept.
        std::map<Uint32, sVYRBuildingRecord> buildings;
        std::map<Uint32, cKWRefPtr<cIKWExemplar>> buildingExemplars;
        cKWRefPtr<cIKWResourceKeyList> keys;
        ASSERT_TRUE(resources->GetResourceKeyListByType(keys.AsOutParam(), kKWExemplarType));
        for (Uint32 i = 0; i < keys->GetCount(); ++i)
        {
            cKWRefPtr<cIKWExemplar> exemplar;
            Uint32 type = 0;
            ASSERT_TRUE(resources->GetResource(*keys->GetKey(i), kKWExemplarIID,
                                               exemplar.AsPPVoid(), 0, 0));
            if (GetPropertyUint32(exemplar->GetPropertySet(), 0x10, type) && type == 2)
            {
                VYRReadBuildingRecord(exemplar->GetPropertySet(), "",
                                      buildings[keys->GetKey(i)->instance]);
                buildingExemplars[keys->GetKey(i)->instance] = exemplar;
            }
        }
        std::set<std::pair<Uint32, Uint32>> grown;
        for (const auto& [id, exemplar] : ExemplarsOfGroup(*resources, kLotGroup))
        {
            SCOPED_TRACE(std::to_string(id));
            cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
            ASSERT_TRUE(lot->Load({kKWExemplarType, kLotGroup, id}, 0));
            Uint8 version = 0;
            EXPECT_TRUE(GetPropertyUint8(exemplar->GetPropertySet(), 0x88edc789, version));
            EXPECT_EQ(version, 2);
            const cVYRLotObject* object = lot->GetBuildingObject();
            ASSERT_NE(object, nullptr);
            ASSERT_EQ(object->ids.size(), 1u);
            ASSERT_TRUE(buildings.count(object->ids[0]));
            const sVYRBuildingRecord& building = buildings[object->ids[0]];
            Uint32 sizeX = 0, sizeZ = 0;
            lot->GetSize(sizeX, sizeZ);
            EXPECT_LE(building.size[0], sizeX * 16.0f);
            EXPECT_LE(building.size[2], sizeZ * 16.0f);
            if (building.purpose == 0)
                continue;
            EXPECT_TRUE(lot->HasPurposeKind(building.purpose));
            EXPECT_TRUE(lot->HasWealthKind(building.wealth));
            EXPECT_GT(building.ownCapacity, 0);
            bool zoned = false;
            for (Sint32 zone = 1; zone <= 9; ++zone)
                zoned = zoned || lot->HasZoneKind(static_cast<Uint32>(zone));
            EXPECT_TRUE(zoned);
            grown.insert({VYRDemandIdOf(building.purpose, building.wealth), sizeX});
        }
        // One and two by two cells for each development type a developer grows.
        const auto demands = ExemplarsOfGroup(*resources, kDemandGroup);
        Uint32 developers = 0;
        for (Uint32 i = 0; i < keys->GetCount(); ++i)
        {
            cKWRefPtr<cIKWExemplar> exemplar;
            Uint32 type = 0, demand = 0;
            resources->GetResource(*keys->GetKey(i), kKWExemplarIID, exemplar.AsPPVoid(), 0, 0);
            if (!GetPropertyUint32(exemplar->GetPropertySet(), 0x10, type) || type != 4)
                continue;
            ++developers;
            ASSERT_TRUE(GetPropertyUint32(exemplar->GetPropertySet(), 0x87cd6301, demand));
            SCOPED_TRACE(std::to_string(demand));
            EXPECT_TRUE(grown.count({demand, 1}) && grown.count({demand, 2}));
            const auto growth = demands.find(demand + 0x20000);
            ASSERT_NE(growth, demands.end());
            Sint32 need = 0;
            EXPECT_TRUE(GetPropertySint32(growth->second->GetPropertySet(), 0x47bb3f21, need));
            EXPECT_GT(need, 5);
            EXPECT_TRUE(demands.count(demand)) << "the capacity its buildings give";
        }
        EXPECT_EQ(developers, 10u);
        // The two power plants, the pump and the water tower: capacities and a lot the menu
        // places.
        Uint32 plants = 0, pumps = 0;
        for (const auto& [id, exemplar] : buildingExemplars)
        {
            const cIKWPropertyHolder* set = exemplar->GetPropertySet();
            Uint32 power = 0, water = 0, lotId = 0;
            GetPropertyUint32(set, 0x27812852, power);
            GetPropertyUint32(set, 0x88ed3303, water);
            if (power == 0 && water == 0)
                continue;
            plants += power > 0;
            pumps += water > 0;
            ASSERT_TRUE(GetPropertyUint32(set, 0xea260589, lotId));
            cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
            EXPECT_TRUE(lot->Load({kKWExemplarType, kLotGroup, lotId}, 0));
            EXPECT_TRUE(lot->HasListedId(id));
        }
        EXPECT_EQ(plants, 2u);
        EXPECT_EQ(pumps, 2u);
    }
    resources->RemoveSegment(base);
}

// The airstrip's lot marks its runway by a pair of runway ends of kind 1 on the tarmac, one at
// each end of the building, so that an airplane finds a runway there to take off from and to
// land on; the building marks none of its own, which would stand a third point on the lot.
TEST_F(DataBuilder, TheAirstripsLotStandsARunwayEndAtEachEndOfItsRunway)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_TRUE(base);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    constexpr Uint32 kRunwayKind = 0x8bfb1072;
    const auto kindOf = [&](Uint32 group, Uint32 instance)
    {
        cKWRefPtr<cIKWExemplar> exemplar;
        Uint8 kind = 0;
        EXPECT_TRUE(resources->GetResource({kKWExemplarType, group, instance}, kKWExemplarIID,
                                           exemplar.AsPPVoid(), 0, 0));
        if (exemplar)
            GetPropertyUint8(exemplar->GetPropertySet(), kRunwayKind, kind);
        return kind;
    };
    EXPECT_EQ(kindOf(0x5a4e0001, 0x5a4e5901), 0) << "the building marks a runway point";
    cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
    // At the city's highest detail, which shows every object.
    ASSERT_TRUE(lot->Load({kKWExemplarType, kLotGroup, 0x6a4e5901}, 2));
    const cVYRLotObject building = *lot->GetBuildingObject();
    std::vector<cVYRLotObject> ends;
    for (const cVYRLotObject& object : lot->GetObjects())
        if (object.type == kVYRLotObjectProp && !object.ids.empty() &&
            kindOf(0x5a4ec000, object.ids[0]) != 0)
        {
            EXPECT_EQ(kindOf(0x5a4ec000, object.ids[0]), 1);
            ends.push_back(object);
        }
    ASSERT_EQ(ends.size(), 2u);
    const Float32 width = building.maxX - building.minX, depth = building.maxZ - building.minZ;
    for (const cVYRLotObject& end : ends)
    {
        // On the tarmac, which lies along the model's -x side: the lot's objects stand turned
        // half round from the model, so along the building's high x side on the lot.
        EXPECT_GT(end.x, building.maxX - 0.32f * width);
        EXPECT_LT(end.x, building.maxX);
        EXPECT_GT(end.z, building.minZ);
        EXPECT_LT(end.z, building.maxZ);
    }
    EXPECT_FLOAT_EQ(ends[0].x, ends[1].x) << "the runway runs along the lot's depth";
    EXPECT_GT(std::fabs(ends[0].z - ends[1].z), 0.9f * depth) << "the runway's whole length";
    resources->RemoveSegment(base);
}

// The cargo dock's lot stands at the water's edge: its front row is a docking water object, the
// building reaches over it to the lot's front edge, where its boat moors on the open water
// beyond, the levelling leaves the water's ground be, and the harbour light stands on the land.
TEST_F(DataBuilder, TheCargoDocksLotReachesOverItsFrontRowOfWater)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_TRUE(base);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    cKWRefPtr<cVYRLotConfiguration> lot(new cVYRLotConfiguration());
    ASSERT_TRUE(lot->Load({kKWExemplarType, kLotGroup, 0x6a4e5902}, 2));
    EXPECT_TRUE(lot->GetOptionFlagA()) << "the levelling keeps off the water";
    Uint32 across = 0, deep = 0;
    lot->GetSize(across, deep);
    // The lot at cells (10, 20) facing the city's +z, where its front row lies.
    const Float32 extent[4] = {160.0f, 320.0f, 160.0f + 16.0f * static_cast<Float32>(across),
                               320.0f + 16.0f * static_cast<Float32>(deep)};
    const auto reach = [&extent](const cVYRLotObject& object)
    {
        const sVYRLotObjectPlacement placed = VYRPlaceLotObject(extent, 0, object);
        return std::array<Float32, 4>{std::min(placed.cornerA[0], placed.cornerB[0]),
                                      std::min(placed.cornerA[1], placed.cornerB[1]),
                                      std::max(placed.cornerA[0], placed.cornerB[0]),
                                      std::max(placed.cornerA[1], placed.cornerB[1])};
    };
    std::vector<const cVYRLotObject*> water, props;
    for (const cVYRLotObject& object : lot->GetObjects())
        if (object.type == kVYRLotObjectWaterConstraint)
            water.push_back(&object);
        else if (object.type == kVYRLotObjectProp)
            props.push_back(&object);
    ASSERT_EQ(water.size(), 1u);
    ASSERT_FALSE(water[0]->ids.empty());
    EXPECT_EQ(water[0]->ids[0], 1u) << "a docking object";
    // Turned as the lot, so the open water it asks for lies beyond the lot's front edge.
    EXPECT_EQ(water[0]->rotation, 0u);
    const std::array<Float32, 4> row = reach(*water[0]);
    EXPECT_FLOAT_EQ(row[0], extent[0]);
    EXPECT_FLOAT_EQ(row[2], extent[2]);
    EXPECT_FLOAT_EQ(row[1], extent[3] - 16.0f) << "the front row only";
    EXPECT_FLOAT_EQ(row[3], extent[3]);
    const std::array<Float32, 4> building = reach(*lot->GetBuildingObject());
    EXPECT_FLOAT_EQ(building[3], extent[3]) << "the quay reaches the lot's front edge";
    EXPECT_LT(building[1], extent[3] - 16.0f) << "and stands on the land behind";
    ASSERT_EQ(props.size(), 1u) << "the harbour light";
    EXPECT_LE(reach(*props[0])[3], extent[3] - 16.0f) << "the harbour light on the land";
    resources->RemoveSegment(base);
}

// Growth records the city's readers would skip, drop or mend in silence fail the build at the
// property's line.
TEST_F(DataBuilder, AGrowthRecordTheCityWouldNotTakeFailsTheBuildAtItsLine)
{
    const std::string type = "0x00000010:{\"ExemplarType\"}=Uint32:0:{";
    const std::string lotSize = "0x88edc790:{\"LotSize\"}=Uint8:2:{0x01,0x01}";
    // A building object at (x, z) metres naming the building.
    const auto object = [](Uint32 number, const char* x, Uint32 building)
    {
        char text[200];
        std::snprintf(text, sizeof text,
                      "0x%08x:{\"LotObject\"}=Uint32:13:{0,0,0,%s,0,0x00080000,0x00020000,"
                      "0x00020000,0x000e0000,0x000e0000,0,1,0x%08x}",
                      0x88edc900 + number, x, building);
        return std::string(text);
    };
    const std::string house =
        ExemplarText({type + "0x00000002}", "0x27812810:{\"Size\"}=Float32:3:{12,8,12}"});
    const struct
    {
        const char* name;
        std::string text;
        const char* where;
        const char* group = "0xa8fbd372";
        const char* instance = "0x2";
    } cases[] = {
        {"a lot configuration of version 1",
         ExemplarText({type + "0x00000010}", "0x88edc789:{\"Version\"}=Uint8:0:{0x01}", lotSize,
                       object(0, "0x00080000", 0x77)}),
         "src/x.txt:5: "},
        {"a lot without its size",
         ExemplarText({type + "0x00000010}", "0x88edc789:{\"Version\"}=Uint8:0:{0x02}",
                       object(0, "0x00080000", 0x77)}),
         "src/x.txt:1: "},
        {"a lot object after a gap the reader stops at",
         ExemplarText({type + "0x00000010}", "0x88edc789:{\"Version\"}=Uint8:0:{0x02}", lotSize,
                       object(0, "0x00080000", 0x77), object(2, "0x00080000", 0x77)}),
         "src/x.txt:8: "},
        {"a lot object outside the lot, which the reader moves",
         ExemplarText({type + "0x00000010}", "0x88edc789:{\"Version\"}=Uint8:0:{0x02}", lotSize,
                       object(0, "0x00140000", 0x77)}),
         "src/x.txt:7: "},
        {"a lot whose building the data set does not have",
         ExemplarText({type + "0x00000010}", "0x88edc789:{\"Version\"}=Uint8:0:{0x02}", lotSize,
                       object(0, "0x00080000", 0x78)}),
         "src/x.txt:7: "},
        {"a lot without the south road the reader adds",
         ExemplarText({type + "0x00000010}", "0x88edc789:{\"Version\"}=Uint8:0:{0x02}", lotSize,
                       "0x4a4a88f0:{\"Edges\"}=Uint8:0:{0x01}", object(0, "0x00080000", 0x77)}),
         "src/x.txt:7: "},
        {"a demand related to one without a definition",
         ExemplarText({type + "0x00000003}", "0x00000021:{\"Id\"}=Uint32:0:{0x00001011}",
                       "0x47bb3f30:{\"SupplyToNeed\"}=Uint32:2:{0x00023110,0x0000001e}"}),
         "src/x.txt:6: ", "0x5a4e0009"},
        {"a demand relation without its weight",
         ExemplarText({type + "0x00000003}", "0x47bb3f31:{\"SupplyToSupply\"}=Uint32:1:{0x9}"}),
         "src/x.txt:5: ", "0x5a4e0009"},
        {"a growth developer whose tract side is no power of two",
         ExemplarText({type + "0x00000004}", "0x00000021:{\"Id\"}=Uint32:0:{0x00001010}",
                       "0x87cd6310:{\"TractSize\"}=Uint8:0:{0x06}"}),
         "src/x.txt:6: ", "0x5a4e0009"},
        {"a growth developer whose growth demand is not defined",
         ExemplarText({type + "0x00000004}", "0x00000021:{\"Id\"}=Uint32:0:{0x00001010}",
                       "0x87cd6301:{\"Demand\"}=Uint32:0:{0x00001010}"}),
         "src/x.txt:6: ", "0x5a4e0009"},
        {"a building whose last capacity has no amount",
         ExemplarText({type + "0x00000002}", "0x27812834:{\"Capacity\"}=Uint32:1:{0x1010}"}),
         "src/x.txt:5: ", "0x5a4e0009"},
        {"a building whose model key is short of its instance",
         ExemplarText({type + "0x00000002}", "0x27812820:{\"Model\"}=Uint32:2:{0x5ad0e817,0x1}"}),
         "src/x.txt:5: ", "0x5a4e0009"},
        {"a menu item whose lot is not in the data set",
         ExemplarText({type + "0x00000002}", "0xea260589:{\"ItemLot\"}=Uint32:0:{0x42}"}),
         "src/x.txt:5: ", "0x5a4e0009"},
        {"a desirability curve whose points go back",
         ExemplarText({type + "0x00000004}", "0x00000021:{\"Id\"}=Uint32:0:{0x00001010}",
                       "0x87cd6341:{\"Park\"}=Float32:6:{0,0,100,20,50,30}"}),
         "src/x.txt:6: ", "0x5a4e0009"},
        {"a desirability curve with a point of the same x",
         ExemplarText({type + "0x00000004}", "0x00000021:{\"Id\"}=Uint32:0:{0x00001010}",
                       "0x87cd634a:{\"Crime\"}=Float32:4:{10,0,10,-20}"}),
         "src/x.txt:6: ", "0x5a4e0009"},
        {"a desirability curve holding no number",
         ExemplarText({type + "0x00000004}", "0x00000021:{\"Id\"}=Uint32:0:{0x00001010}",
                       "0x87cd6340:{\"LandValue\"}=Float32:4:{0,nan,255,10}"}),
         "src/x.txt:6: ", "0x5a4e0009"},
        {"a growth stage curve running to infinity",
         ExemplarText({type + "0x00000004}", "0x00000021:{\"Id\"}=Uint32:0:{0x00001010}",
                       "0x87cd6360:{\"Stages\"}=Uint8:0:{0x01}",
                       "0x87cd6361:{\"Stage\"}=Float32:4:{0,100,inf,100}"}),
         "src/x.txt:7: ", "0x5a4e0009"},
        {"a land value source weight holding no number",
         ExemplarText({"0x47e2c330:{\"Sources\"}=Uint32:2:{0x1010,0x1020}",
                       "0x47e2c331:{\"Weights\"}=Float32:2:{0.1,nan}"}),
         "src/x.txt:5: ", "0xe7e2c2db", "0xe7e2c8d8"},
        {"a land value height curve whose points go back",
         ExemplarText({"0x47e2c320:{\"Height\"}=Float32:4:{50,10,0,0}"}),
         "src/x.txt:4: ", "0xe7e2c2db", "0xe7e2c8d8"},
        {"a demand tax curve of an x without its y",
         ExemplarText({"0x4a1f38b6:{\"Tax\"}=Float32:3:{0,0.2,20}"}), "src/x.txt:4: ", "0xe7e2c2db",
         "0x4a1f3ce6"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("growth-broken");
        Write(root / "src/house.txt", house);
        Write(root / "src/x.txt", c.text);
        Write(root / "src/manifest.txt", std::string("exemplar 0x1 0x77 house.txt\nexemplar ") +
                                             c.group + " " + c.instance + " x.txt\n");
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_FALSE(VYRBuildDataSet(build, failure));
        EXPECT_EQ(failure.rfind(c.where, 0), 0u) << failure;
        fs::remove_all(root);
    }
}

namespace
{

// A terrain tuning with every property the terrain has no value of its own for, but the one
// named.
std::vector<std::string> TerrainTuningWithout(Uint32 left)
{
    const std::pair<Uint32, const char*> lines[] = {
        {0x48cd7b30, "0x48cd7b30:{\"TextureBandScale\"}=Float32:0:{8}"},
        {0x89a312c2, "0x89a312c2:{\"NoisePeriods\"}=Uint32:5:{0x20,0x10,0x8,0x4,0x4}"},
        {0x48cd7b20, "0x48cd7b20:{\"SizeValues\"}=Float32:3:{1024,2048,4096}"},
        {0x48cd7bf1, "0x48cd7bf1:{\"BrushErosionSteps\"}=Uint32:5:{0x20,0x18,0x10,0xc,0x8}"},
        {0x48cd7c00, "0x48cd7c00:{\"EdgeBlendCurve\"}=Float32:4:{0,0,100,8}"},
        {0x29ab15c5, "0x29ab15c5:{\"WaterTint\"}=Float32:3:{0.5,0.7,0.8}"},
        {0x29ab15c6, "0x29ab15c6:{\"StrataThickness\"}=Float32:2:{12,36}"},
    };
    std::vector<std::string> kept;
    for (const auto& [property, line] : lines)
        if (property != left)
            kept.emplace_back(line);
    return kept;
}

} // namespace

// A tuning that lacks what its simulator has no value of its own for, a tuning number of the
// month's figures that is none, and job demands of one wealth without caps, whose default caps
// sum to infinity, each fail the build at the record's line; the same with what they lack given
// build.
TEST_F(DataBuilder, ATuningTheSimulatorsCannotTakeFailsTheBuildAtItsLine)
{
    const std::string decay = "0x29136788:{\"VolumeDecay\"}=Float32:0:{0.5}";
    const std::string upkeep = "0x6a84493e:{\"Upkeep\"}=Float32:2:{1,0.5}";
    const std::string schools =
        "0xec43826b:{\"SchoolCapacityDivisors\"}=Uint32:7:{0x4,0x8,0x8,0xa,0x4,0x5,0x8}";
    const std::string health = "0xac43826d:{\"HealthCapacityDivisors\"}=Uint32:3:{0xa,0x19,0xa}";
    // A job demand of low wealth, with caps of its own or without.
    const auto jobs = [](Uint32 id, bool capped)
    {
        char line[64];
        std::snprintf(line, sizeof line, "0x00000021:{\"Id\"}=Uint32:0:{0x%08x}", id);
        std::vector<std::string> properties = {"0x00000010:{\"ExemplarType\"}=Uint32:0:{0x3}",
                                               line};
        if (capped)
            properties.insert(properties.end(), {"0x47bb3f10:{\"Low\"}=Sint32:0:{0xffffd8f0}",
                                                 "0x47bb3f11:{\"High\"}=Sint32:0:{0x2710}"});
        return ExemplarText(properties);
    };
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> records;
        const char* where;
    } cases[] = {
        {"a traffic tuning without its volume decay",
         {{"0xe7e2c2db 0xc9133286", ExemplarText({upkeep})}},
         "src/r0.txt:1: "},
        {"a traffic tuning whose upkeep is no number",
         {{"0xe7e2c2db 0xc9133286",
           ExemplarText({decay, "0x6a84493e:{\"Upkeep\"}=Float32:2:{1,nan}"})}},
         "src/r0.txt:5: "},
        {"a pipe upkeep running to infinity",
         {{"0xe7e2c2db 0xc911e35b", ExemplarText({"0x8a84778f:{\"Pipe\"}=Float32:0:{inf}"})}},
         "src/r0.txt:4: "},
        {"a terrain tuning without its texture band scale",
         {{"0x88cd66e9 0x1", ExemplarText({"0x48cd7b26:{\"MaxAltitude\"}=Float32:0:{200}"})}},
         "src/r0.txt:1: "},
        {"a terrain tuning without its water tint",
         {{"0x88cd66e9 0x1", ExemplarText(TerrainTuningWithout(0x29ab15c5))}},
         "src/r0.txt:1: "},
        {"a terrain tuning without its noise periods",
         {{"0x88cd66e9 0x1", ExemplarText(TerrainTuningWithout(0x89a312c2))}},
         "src/r0.txt:1: "},
        {"a terrain tuning with all it needs",
         {{"0x88cd66e9 0x1", ExemplarText(TerrainTuningWithout(0))}},
         ""},
        {"five job demands of low wealth without caps",
         {{"0xc7bb4816 0x4100", jobs(0x4100, false)},
          {"0xc7bb4816 0x4200", jobs(0x4200, false)},
          {"0xc7bb4816 0x4300", jobs(0x4300, false)},
          {"0xc7bb4816 0x3110", jobs(0x3110, false)},
          {"0xc7bb4816 0x3120", jobs(0x3120, false)}},
         "src/r0.txt:1: "},
        {"a residential tuning without its school capacity divisors",
         {{"0xe7e2c2db 0x69189c84", ExemplarText({health})}},
         "src/r0.txt:1: "},
        {"a residential tuning without its health capacity divisors",
         {{"0xe7e2c2db 0x69189c84", ExemplarText({schools})}},
         "src/r0.txt:1: "},
        {"a residential tuning with both capacity divisors",
         {{"0xe7e2c2db 0x69189c84", ExemplarText({schools, health})}},
         ""},
        {"a traffic tuning with its volume decay",
         {{"0xe7e2c2db 0xc9133286", ExemplarText({decay, upkeep})}},
         ""},
        {"four of the five job demands capped",
         {{"0xc7bb4816 0x4100", jobs(0x4100, true)},
          {"0xc7bb4816 0x4200", jobs(0x4200, true)},
          {"0xc7bb4816 0x4300", jobs(0x4300, false)},
          {"0xc7bb4816 0x3110", jobs(0x3110, true)},
          {"0xc7bb4816 0x3120", jobs(0x3120, true)}},
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("tuning-broken");
        std::string manifest;
        for (size_t i = 0; i < c.records.size(); ++i)
        {
            const std::string file = "r" + std::to_string(i) + ".txt";
            Write(root / "src" / file, c.records[i].second);
            manifest += "exemplar " + c.records[i].first + " " + file + "\n";
        }
        Write(root / "src/manifest.txt", manifest);
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_EQ(VYRBuildDataSet(build, failure), !*c.where) << failure;
        if (*c.where)
            EXPECT_EQ(failure.rfind(c.where, 0), 0u) << failure;
        fs::remove_all(root);
    }
}

// A city building its simulator could not serve, or that a menu could not list, fails the build
// at its table's row or its file's line: a police building without its radius, a clinic or a
// school without its capacity, one on no budget line, a building whose model is missing, one
// without its lot, a landmark without its effect, and a menu button whose groups no building
// carries. A port is refused where its developer would not take it: its lot starts no stage of
// the tuning, a seaport of the seaports menu lacks the group the seaport developer takes, or it
// books an upkeep beside its stage's; and a stage that lacks a level's upkeep fails at its line.
TEST_F(DataBuilder, ACityBuildingItsSimulatorCannotServeFailsTheBuildAtItsLine)
{
    const std::string columns = "instance name groups cells height model colour cost upkeep ";
    const auto row =
        [](const std::string& groups, const std::string& upkeep, const std::string& rest)
    {
        return "0x5a4e7001 \"A\" " + groups + " 2x2 12 block 808080 100 " + upkeep + " " + rest +
               " \"Text\"\n";
    };
    const std::string type = "0x00000010:{\"ExemplarType\"}=Uint32:0:{0x00000002}";
    // The airport developer's tuning of one stage, and the stage of one level: its lot, and
    // its upkeep unless none is given.
    const std::string airportTuning = "exemplar 0x67cd5fa1 0xca270e9d tuning.txt\n"
                                      "exemplar 0x67cd5fa1 0xca271001 stage.txt\n";
    const auto stage = [](const std::string& lot, const std::string& upkeep)
    {
        std::vector<std::string> lines = {
            "0xca271780:{\"Levels\"}=Uint32:0:{0x00000001}",
            "0xca271781:{\"Lots\"}=Uint32:1:{" + lot + "}",
            "0xca271784:{\"Capacity\"}=Uint32:1:{0x000007d0}",
            "0xca271786:{\"GrowthCost\"}=Sint64:1:{0x0000000000000000}"};
        if (!upkeep.empty())
            lines.push_back("0xca271783:{\"Upkeep\"}=Sint64:1:{" + upkeep + "}");
        return ExemplarText(lines);
    };
    const std::string panel = "<LEGACY clsid=KWWinGen id=0x1 area=(0,0,100,40)>\n<CHILDREN>\n"
                              "<LEGACY clsid=KWWinBtn id=0x37 area=(0,0,40,20) caption=\"P\">\n"
                              "</CHILDREN>\n";
    const struct
    {
        const char* name;
        std::string manifest;
        std::string table;
        std::string where;
        const char* why;
        // The port developers' tuning and its stage, where the case has them.
        std::string tuning = {};
    } cases[] = {
        {"a police station without its radius", "civic police 0x2a4a7000 t.txt\n",
         "# police\n" + columns + "radius strength text\n" + row("0x1500", "10", "- 100"),
         "src/t.txt:3: ", "radius"},
        {"a jail without its capacity", "civic jail 0x2a4a7000 t.txt\n",
         columns + "radius capacity text\n" + row("0x1501", "10", "64 -"),
         "src/t.txt:2: ", "capacity"},
        {"a clinic without its capacity", "civic health 0x2a4a7000 t.txt\n",
         columns + "capacity radius text\n" + row("0x1507,0x1512", "10", "- 480"),
         "src/t.txt:2: ", "capacity"},
        {"a school without its radius", "civic school 0x2a4a7000 t.txt\n",
         columns + "capacity radius text\n" + row("0x1503,0x1510", "10", "500 -"),
         "src/t.txt:2: ", "radius"},
        {"a fire station without its engines", "civic fire 0x2a4a7000 t.txt\n",
         columns + "radius engines text\n" + row("0x1502", "10", "320 -"),
         "src/t.txt:2: ", "engines"},
        {"a landmark without its effect", "civic landmark 0x2a4a7000 t.txt\n",
         columns + "effect tag text\n" + row("0x150a", "10", "- 0x77"), "src/t.txt:2: ", "effect"},
        {"a park on no budget line", "civic park 0x2a4a7000 t.txt\n",
         columns + "effect text\n" + row("0x1006", "-", "60,8"),
         "src/t.txt:2: ", "budget department"},
        {"a transit stop serving no mode the stops know", "civic transit 0x2a4a7000 t.txt\n",
         columns + "modes capacity text\n" + row("0x1301", "10", "tram 100"),
         "src/t.txt:2: ", "bus, rail or subway"},
        {"a column the kind does not have", "civic water 0x2a4a7000 t.txt\n",
         columns + "radius text\n" + row("0x1401", "10", "100"), "src/t.txt:1: ", "radius"},
        {"a row short of a word", "civic water 0x2a4a7000 t.txt\n",
         columns + "capacity text\n0x5a4e7001 \"A\" 0x1401 2x2 12 block 808080 100 10 \"T\"\n",
         "src/t.txt:2: ", "words"},
        {"a building whose model is not in the data set", "exemplar 0x5a4e0001 0x5a4e7002 x.txt\n",
         ExemplarText({type, "0xaa1dd396:{\"Groups\"}=Uint32:1:{0x00001100}",
                       "0x27812820:{\"ModelKey\"}=Uint32:3:{0x5ad0e817,0x5a4e0003,0x5a4e7002}"}),
         "src/x.txt:6: ", "model"},
        {"a city building without its lot", "exemplar 0x5a4e0001 0x5a4e7002 x.txt\n",
         ExemplarText({type, "0xaa1dd396:{\"Groups\"}=Uint32:1:{0x0000150a}",
                       "0x2781284f:{\"Effect\"}=Sint32:2:{100,8}",
                       "0xea54d283:{\"Departments\"}=Uint32:1:{0xea59717a}",
                       "0xea54d285:{\"Purposes\"}=Uint32:1:{0xaa59670c}"}),
         "src/x.txt:5: ", "lot"},
        {"a police menu that no building fills", "layout 0x2 panel.txt\n", "",
         "src/panel.txt:3: ", "0x00000037"},
        {"an airport whose lot starts no stage", "civic airport 0x2a4a7000 t.txt\n" + airportTuning,
         columns + "text\n" + row("0x1003,0x1508", "-", ""), "src/t.txt:2: ", "no stage",
         stage("0x6a4e7002", "0x12c")},
        {"a seaport of the menu that the seaport developer does not take",
         "civic seaport 0x2a4a7000 t.txt\n", columns + "text\n" + row("0x1003,0x1519", "-", ""),
         "src/t.txt:2: ", "0x00001509"},
        {"an airport with an upkeep beside its stage's",
         "civic airport 0x2a4a7000 t.txt\n" + airportTuning,
         columns + "text\n" + row("0x1003,0x1508", "10", ""), "src/t.txt:2: ", "books",
         stage("0x6a4e7001", "0x12c")},
        {"a port stage without a level's upkeep",
         "civic airport 0x2a4a7000 t.txt\n" + airportTuning,
         columns + "text\n" + row("0x1003,0x1508", "-", ""), "src/stage.txt:4: ", "levels",
         stage("0x6a4e7001", "")},
        {"a kind the tables do not know", "civic tram 0x2a4a7000 t.txt\n", "",
         "src/manifest.txt:3: ", "tram"},
        {"a row without its colour", "civic water 0x2a4a7000 t.txt\n",
         columns + "capacity text\n0x5a4e7001 \"A\" 0x1401 2x2 12 block - 100 10 400 \"T\"\n",
         "src/t.txt:2: ", "colour"},
        {"a cost less than nothing", "civic water 0x2a4a7000 t.txt\n",
         columns + "capacity text\n0x5a4e7001 \"A\" 0x1401 2x2 12 block 808080 -100 10 400 \"T\"\n",
         "src/t.txt:2: ", "cost"},
        {"an upkeep that is no number", "civic water 0x2a4a7000 t.txt\n",
         columns + "capacity text\n" + row("0x1401", "ten", "400"), "src/t.txt:2: ", "upkeep"},
        {"a query window that shows the police's funding for a fire station",
         "civic fire 0x2a4a7001 t.txt\n",
         columns + "radius engines text\n" + row("0x1502", "10", "320 2"),
         "src/t.txt:2: ", "0x00001009"},
        {"a query window that no layout gives", "civic fire 0x2a4a7002 t.txt\n",
         columns + "radius engines text\n" + row("0x1502", "10", "320 2"),
         "src/t.txt:2: ", "no layout"},
        {"a landmark without its uniqueness tag", "civic landmark 0x2a4a7000 t.txt\n",
         columns + "effect tag text\n" + row("0x150a", "10", "100,8 -"), "src/t.txt:2: ", "tag"},
        {"two landmarks of one uniqueness tag", "civic landmark 0x2a4a7000 t.txt\n",
         columns + "effect tag text\n" + row("0x150a", "10", "100,8 0x77") +
             "0x5a4e7002 \"B\" 0x150a 2x2 12 block 808080 100 10 100,8 0x77 \"Text\"\n",
         "src/t.txt:3: ", "0x00000077"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("civic-broken");
        Write(root / "src/t.txt", c.table);
        Write(root / "src/x.txt", c.table);
        Write(root / "src/panel.txt", panel);
        Write(root / "src/tuning.txt",
              ExemplarText({"0x8a270fc3:{\"Stages\"}=Uint32:1:{0xca271001}"}));
        Write(root / "src/stage.txt", c.tuning);
        // The query windows: one of the name only, one of the police's funding.
        Write(root / "src/name.txt", "<LEGACY clsid=KWWinGen id=0x1 area=(0,0,100,40)>\n"
                                     "<CHILDREN>\n"
                                     "<LEGACY clsid=KWWinTextEdit id=0x1000 area=(0,0,90,20)>\n"
                                     "</CHILDREN>\n");
        Write(root / "src/funding.txt", "<LEGACY clsid=KWWinGen id=0x1 area=(0,0,100,40)>\n"
                                        "<CHILDREN>\n"
                                        "<LEGACY clsid=KWWinSlider id=0x1009 area=(0,0,90,20)>\n"
                                        "</CHILDREN>\n");
        Write(root / "src/manifest.txt",
              "layout 0x2a4a7000 name.txt\nlayout 0x2a4a7001 funding.txt\n" + c.manifest);
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_FALSE(VYRBuildDataSet(build, failure));
        EXPECT_EQ(failure.rfind(c.where, 0), 0u) << failure;
        EXPECT_NE(failure.find(c.why), std::string::npos) << failure;
        fs::remove_all(root);
    }
}

namespace
{
// A city building's query window of its name alone.
constexpr const char* kNameOnlyQueryWindow = "<LEGACY clsid=KWWinGen id=0x1 area=(0,0,100,40)>\n"
                                             "<CHILDREN>\n"
                                             "<LEGACY clsid=KWWinTextEdit id=0x1000 "
                                             "area=(0,0,90,20)>\n"
                                             "</CHILDREN>\n";
} // namespace

// A station whose units go out as an automata group no automaton of the data set serves fails
// the build at its row, as a dispatch of them would send nothing: police cars need the car of
// peace and the riot van of a disaster, fire engines theirs. An automaton without its model, or
// whose model the data set lacks, a road vehicle whose data set lays no car lanes and a train
// whose data set lays no track, fail at their line.
TEST_F(DataBuilder, AnAutomatonTheDispatchOrTheManagersCannotTakeFailsTheBuildAtItsLine)
{
    // A straight piece's path set: a car lane each way, or a walkway each side alone.
    const std::string kLanes = "VYRPATHS\n1.0\n2\n0\n"
                               "1\n0\n1\n3\n2\n-2,8,0\n-2,-8,0\n"
                               "1\n0\n3\n1\n2\n2,-8,0\n2,8,0\n";
    const std::string kWalkways = "VYRPATHS\n1.0\n2\n0\n"
                                  "2\n0\n1\n3\n2\n-6,8,0\n-6,-8,0\n"
                                  "2\n1\n3\n1\n2\n6,-8,0\n6,8,0\n";
    // A straight piece of rail: a track each way.
    const std::string kTrack = "VYRPATHS\n1.0\n2\n0\n"
                               "3\n0\n1\n3\n2\n-2,8,0\n-2,-8,0\n"
                               "3\n0\n3\n1\n2\n2,-8,0\n2,8,0\n";
    const std::string columns = "instance name groups cells height model colour cost upkeep ";
    const std::string policeRow = "0x5a4e7001 \"A\" 0x1500 2x2 12 block 808080 100 10 320 100 2 "
                                  "\"Text\"\n";
    const auto automaton = [](Uint32 group, bool model)
    {
        char groups[64];
        std::snprintf(groups, sizeof groups, "0xaa1dd396:{\"AutomataGroups\"}=Uint32:1:{0x%08x}",
                      group);
        std::vector<std::string> lines = {"0x00000010:{\"ExemplarType\"}=Uint32:0:{0x00000016}",
                                          groups};
        if (model)
            lines.push_back(
                "0x09c80416:{\"AutomataModel\"}=Uint32:3:{0x5ad0e817,0x5a4e0004,0x5a4e7003}");
        return ExemplarText(lines);
    };
    // The car lanes the vehicles drive, and a path set of walkways alone.
    const std::string box = "box 0x5a4e0004 0x5a4e7003 5 10 4 1c2f6e\n"
                            "paths 0x4b00 lanes.txt\n";
    const std::string walkways = "box 0x5a4e0004 0x5a4e7003 5 10 4 1c2f6e\n"
                                 "paths 0x4b00 walkways.txt\n";
    const struct
    {
        const char* name;
        std::string manifest;
        std::string car;
        std::string van;
        std::string where;
        const char* why;
    } cases[] = {
        {"police cars without the riot van",
         "layout 0x2a4a7000 name.txt\ncivic police 0x2a4a7000 t.txt\nexemplar 0x5a4e0005 0x1 "
         "car.txt\n" +
             box,
         automaton(0x4228, true), "", "src/t.txt:2: ", "0x4207"},
        {"police cars without the car of peace",
         "layout 0x2a4a7000 name.txt\ncivic police 0x2a4a7000 t.txt\nexemplar 0x5a4e0005 0x2 "
         "van.txt\n" +
             box,
         "", automaton(0x4207, true), "src/t.txt:2: ", "0x4228"},
        {"an automaton without its model", "exemplar 0x5a4e0005 0x1 car.txt\n",
         automaton(0x4228, false), "", "src/car.txt:1: ", "no model"},
        {"an automaton whose model is not in the data set", "exemplar 0x5a4e0005 0x1 car.txt\n",
         automaton(0x4228, true), "", "src/car.txt:6: ", "not in the data set"},
        {"a road vehicle without car lanes to drive",
         "exemplar 0x5a4e0005 0x1 car.txt\n" + walkways, automaton(0x4228, true), "",
         "src/car.txt:4: ", "car lanes"},
        {"a train without track to run on, the roads' lanes only",
         "exemplar 0x5a4e0005 0x1 car.txt\n" + box, automaton(0x4215, true), "",
         "src/car.txt:5: ", "0x4215"},
        {"a train car without track", "exemplar 0x5a4e0005 0x1 car.txt\n" + box,
         automaton(0x4201, true), "", "src/car.txt:5: ", "transport type 3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("automata-broken");
        Write(root / "src/t.txt", columns + "radius strength cars text\n" + policeRow);
        Write(root / "src/car.txt", c.car);
        Write(root / "src/van.txt", c.van);
        Write(root / "src/lanes.txt", kLanes);
        Write(root / "src/walkways.txt", kWalkways);
        Write(root / "src/name.txt", kNameOnlyQueryWindow);
        Write(root / "src/manifest.txt", c.manifest);
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_FALSE(VYRBuildDataSet(build, failure));
        EXPECT_EQ(failure.rfind(c.where, 0), 0u) << failure;
        EXPECT_NE(failure.find(c.why), std::string::npos) << failure;
        fs::remove_all(root);
    }
    // With both and their model, the station's cars go out; a train with its track runs.
    const fs::path root = Scratch("automata-served");
    Write(root / "src/t.txt", columns + "radius strength cars text\n" + policeRow);
    Write(root / "src/car.txt", automaton(0x4228, true));
    Write(root / "src/van.txt", automaton(0x4207, true));
    Write(root / "src/train.txt", automaton(0x4215, true));
    Write(root / "src/lanes.txt", kLanes);
    Write(root / "src/track.txt", kTrack);
    Write(root / "src/name.txt", kNameOnlyQueryWindow);
    Write(root / "src/manifest.txt", "layout 0x2a4a7000 name.txt\ncivic police 0x2a4a7000 "
                                     "t.txt\nexemplar 0x5a4e0005 0x1 car.txt\n"
                                     "exemplar 0x5a4e0005 0x2 van.txt\n"
                                     "exemplar 0x5a4e0005 0x3 train.txt\n"
                                     "paths 0x01004b00 track.txt\n" +
                                         box);
    sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
    std::string failure;
    EXPECT_TRUE(VYRBuildDataSet(build, failure)) << failure;
    fs::remove_all(root);
}

// A table of city buildings gives each row a building the menus list with its name and price,
// the query window of its kind, a lot that places it, a model and an icon drawn from the
// building: the building in its colour on the icon's pale ground, and in greys where the item
// cannot be chosen, and darker where it is chosen.
TEST_F(DataBuilder, ACityBuildingTableGivesEachRowItsBuildingLotModelAndIcon)
{
    const fs::path root = Scratch("civic-table");
    Write(root / "src/t.txt",
          "instance name groups cells height model colour cost upkeep capacity radius text\n"
          "0x5a4e7001 \"Clinic\" 0x1005,0x1507,0x1512 2x3 12 clinic e0a040 1200 80 1500 480 "
          "\"Doctors\"\n");
    Write(root / "src/q.txt", "<LEGACY clsid=KWWinGen id=0x1 area=(0,0,100,40)>\n<CHILDREN>\n"
                              "<LEGACY clsid=KWWinSlider id=0x1021 area=(0,0,90,20)>\n"
                              "</CHILDREN>\n");
    Write(root / "src/manifest.txt", "layout 0x2a4a7004 q.txt\ncivic health 0x2a4a7004 t.txt\n");
    sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
    std::string failure;
    ASSERT_TRUE(VYRBuildDataSet(build, failure)) << failure;
    cKWRefPtr<cKWDBSegmentPackedFile> base(new cKWDBSegmentPackedFile());
    cKWRefPtr<cKWDBSegmentPackedFile> art(new cKWDBSegmentPackedFile());
    ASSERT_TRUE(base->InitDefault() &&
                base->SetPath(cPXString((root / "out/Varnholt Base.dat").string().c_str())) &&
                base->Open(true, false));
    ASSERT_TRUE(art->InitDefault() &&
                art->SetPath(cPXString((root / "out/Varnholt Art.dat").string().c_str())) &&
                art->Open(true, false));
    const auto exemplar = [&](Uint32 group, Uint32 instance)
    {
        cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
        cKWRefPtr<cKWExemplar> read(new cKWExemplar);
        const cKWPersistResourceKey key{kKWExemplarType, group, instance};
        read->SetKey(key);
        cIKWDBRecord* record = nullptr;
        cKWRefPtr<cIKWDBTypedRecord> typed;
        const bool ok = base->OpenRecord(key, &record, kKWDBRecordModeRead) && record &&
                        record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()) &&
                        factory->ReadExemplar(read.get(), typed.get());
        typed.Reset();
        if (record)
            base->CloseRecord(record);
        return ok ? read : cKWRefPtr<cKWExemplar>();
    };
    const cKWRefPtr<cKWExemplar> building = exemplar(0x5a4e0001, 0x5a4e7001);
    ASSERT_TRUE(building);
    const cIKWPropertyHolder* set = building->GetPropertySet();
    std::vector<Uint32> groups, model;
    Uint32 lot = 0, icon = 0, cost = 0, capacity = 0;
    Float32 radius = 0.0f;
    std::vector<Float32> size;
    EXPECT_TRUE(GetPropertyUint32Array(set, 0xaa1dd396, groups));
    EXPECT_EQ(groups, (std::vector<Uint32>{0x1005, 0x1507, 0x1512}));
    EXPECT_TRUE(GetPropertyUint32(set, 0x69220415, capacity));
    EXPECT_EQ(capacity, 1500u);
    EXPECT_TRUE(GetPropertyFloat32(set, 0x091b42a2, radius));
    EXPECT_EQ(radius, 480.0f);
    EXPECT_TRUE(GetPropertyUint32(set, 0x8a2602b9, cost));
    EXPECT_EQ(cost, 1200u);
    std::vector<Uint32> departments, purposes;
    EXPECT_TRUE(GetPropertyUint32Array(set, 0xea54d283, departments));
    EXPECT_EQ(departments, std::vector<Uint32>{0x09188f42}) << "the health department";
    EXPECT_TRUE(GetPropertyUint32Array(set, 0xea54d285, purposes));
    EXPECT_EQ(purposes, std::vector<Uint32>{0xca565486}) << "the health line";
    // A lot of two by three cells, the building 4 in from its edges.
    EXPECT_TRUE(GetPropertyFloat32Array(set, 0x27812810, size));
    EXPECT_EQ(size, (std::vector<Float32>{24, 12, 40}));
    ASSERT_TRUE(GetPropertyUint32(set, 0xea260589, lot));
    EXPECT_EQ(lot, 0x6a4e7001u);
    const cKWRefPtr<cKWExemplar> lotExemplar = exemplar(0xa8fbd372, lot);
    ASSERT_TRUE(lotExemplar);
    std::vector<Uint8> cells;
    std::vector<Uint32> listed;
    EXPECT_TRUE(GetPropertyUint8Array(lotExemplar->GetPropertySet(), 0x88edc790, cells));
    EXPECT_EQ(cells, (std::vector<Uint8>{2, 3}));
    EXPECT_TRUE(GetPropertyUint32Array(lotExemplar->GetPropertySet(), 0x88edc791, listed));
    EXPECT_EQ(listed, std::vector<Uint32>{0x5a4e7001});
    ASSERT_TRUE(GetPropertyUint32Array(set, 0x27812820, model));
    ASSERT_EQ(model.size(), 3u);
    EXPECT_GT(art->GetRecordSize({model[0], model[1], model[2]}), 0);
    Uint32 layout = 0;
    EXPECT_TRUE(GetPropertyUint32(set, 0x2a499f85, layout));
    EXPECT_EQ(layout, 0x2a4a7004u);
    ASSERT_TRUE(GetPropertyUint32(set, 0x8a2602b8, icon));
    const sImage picture = ReadImage(*art, {kImageType, 0x6a386d26, icon});
    ASSERT_TRUE(picture.read);
    ASSERT_EQ(picture.width, 176u);
    ASSERT_EQ(picture.height, 44u);
    // The walls that face the light take the colour itself, within what 16 bits a pixel keep;
    // the red cross is on the roof.
    const auto near = [](Uint32 a, Uint32 b)
    {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)) > 8)
                return false;
        return true;
    };
    size_t walls = 0, ground = 0, red = 0, coloured = 0;
    for (Uint32 y = 0; y < 44; ++y)
        for (Uint32 x = 0; x < 44; ++x)
        {
            const Uint32 normal = picture.At(44 + x, y), grey = picture.At(x, y);
            walls += near(normal, 0xe0a040);
            ground += near(normal, 0xe8ecdc);
            red += (normal >> 16) > 0xb0 && (normal >> 8 & 0xff) < 0x50;
            coloured += !near(grey, (grey & 0xff) * 0x010101u);
            EXPECT_EQ(picture.At(132 + x, y), normal) << "the pointed look as the normal one";
            const Uint32 chosen = picture.At(88 + x, y);
            // Within the picture format's steps.
            for (int shift = 0; shift <= 16; shift += 8)
                EXPECT_NEAR(int(chosen >> shift & 0xff), int(normal >> shift & 0xff) * 4 / 5, 8)
                    << "the chosen look darker";
        }
    EXPECT_GT(walls, 60u) << "the building's walls";
    EXPECT_GT(ground, 200u) << "the icon's ground round the building";
    EXPECT_GT(red, 4u) << "a clinic's red cross";
    EXPECT_EQ(coloured, 0u) << "the unavailable look is grey";
    base->Close();
    art->Close();
    fs::remove_all(root);
}

// The homes of a wealth whose residents no job kind hires fail the build at the homes'
// developer's wealth: their trips would find no work and the homes be left for their commute.
TEST_F(DataBuilder, HomesOfAWealthThatNoJobKindHiresFailTheBuildAtTheirWealth)
{
    const std::string type = "0x00000010:{\"ExemplarType\"}=Uint32:0:{";
    const auto developer = [&](const char* id, const char* purpose, const char* wealth)
    {
        return ExemplarText({type + "0x00000004}",
                             std::string("0x00000021:{\"Id\"}=Uint32:0:{") + id + "}",
                             std::string("0x87cd6301:{\"Demand\"}=Uint32:0:{") + id + "}",
                             std::string("0x87cd6330:{\"Wealth\"}=Uint8:0:{") + wealth + "}",
                             std::string("0x87cd6332:{\"Purpose\"}=Uint8:0:{") + purpose + "}",
                             "0x87cd6360:{\"Stages\"}=Uint8:0:{0x01}",
                             "0x87cd6361:{\"Stage\"}=Float32:4:{0,100,1000,100}"});
    };
    const auto demand = [&](const char* id, const std::string& relation = "")
    {
        std::vector<std::string> lines = {type + "0x00000003}",
                                          std::string("0x00000021:{\"Id\"}=Uint32:0:{") + id + "}"};
        if (!relation.empty())
            lines.push_back(relation);
        return ExemplarText(lines);
    };
    const struct
    {
        const char* hired;
        bool builds;
    } cases[] = {{"0x00002020", false}, {"0x00002010", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hired);
        const fs::path root = Scratch("growth-jobs");
        Write(root / "src/homes.txt", developer("0x00001010", "0x01", "0x01"));
        Write(root / "src/shops.txt", developer("0x00003110", "0x02", "0x01"));
        std::string manifest = "exemplar 0x1 0x1 homes.txt\nexemplar 0x1 0x2 shops.txt\n";
        const std::vector<std::pair<const char*, std::string>> demands = {
            {"0x00001010", ""},
            {"0x00021010", ""},
            {"0x00002010", ""},
            {"0x00002020", ""},
            {"0x00003110", ""},
            {"0x00023110", ""},
            {"0x00003111",
             std::string("0x47bb3f30:{\"SupplyToNeed\"}=Uint32:2:{") + c.hired + ",0x64}"}};
        for (const auto& [id, relation] : demands)
        {
            Write(root / "src" / (std::string(id) + ".txt"), demand(id, relation));
            manifest += std::string("exemplar 0xc7bb4816 ") + id + " " + id + ".txt\n";
        }
        Write(root / "src/manifest.txt", manifest);
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_EQ(VYRBuildDataSet(build, failure), c.builds) << failure;
        if (!c.builds)
            EXPECT_EQ(failure.rfind("src/homes.txt:7: ", 0), 0u) << failure;
        fs::remove_all(root);
    }
}

// What a source no longer holds leaves the data set when it is built again.
TEST_F(DataBuilder, ARebuildWritesThePackedFilesAfresh)
{
    const fs::path root = Scratch("rebuild");
    Write(root / "src/t.txt", "0x1 0x2 First\n0x1 0x3 Second\n");
    Write(root / "src/manifest.txt", "texts t.txt\n");
    sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
    std::string failure;
    ASSERT_TRUE(VYRBuildDataSet(build, failure)) << failure;
    Write(root / "src/t.txt", "0x1 0x2 Changed\n");
    ASSERT_TRUE(VYRBuildDataSet(build, failure)) << failure;

    cKWRefPtr<cKWDBSegmentPackedFile> text = OpenPacked(root / "out/English/Varnholt Text.dat");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->DoesRecordExist({0x2026960b, 0x1, 0x3}));
    EXPECT_TRUE(text->DoesRecordExist({0x2026960b, 0x1, 0x2}));
    text->Close();
    fs::remove_all(root);
}

// The network rule texts are read by readers that skip what they cannot use: the builder reads
// each rule and entry through them on its own, and one they do not take fails the build at its
// line.
TEST_F(DataBuilder, ANetworkRuleTheGameWouldSkipFailsTheBuildAtItsLine)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* manifest;
        const char* where;
    } cases[] = {
        {"tile rules of no network", "#Transmogrify\n", "rules tiles 0x19 n.txt\n",
         "src/manifest.txt:1: "},
        {"tile rules without their header", "1,0,0,0,2\n3,0,0x300,0,0\n", "rules tiles 0x8 n.txt\n",
         "src/n.txt:1: "},
        {"a tile rule line of no rule",
         "#Transmogrify\n; an end\n1,0,0,0,2\n3,0,0x300,0,0\n4,1,2\n", "rules tiles 0x8 n.txt\n",
         "src/n.txt:5: "},
        {"a tile rule that gives its own cell no piece",
         "#Transmogrify\nnoflip\n1,0,0,0,2\n3,3,0x300,0,0\n1,0,2,0,2\n3,0,0x4b00,0,0\n",
         "rules tiles 0x8 n.txt\n", "src/n.txt:2: "},
        {"a piece of a tile rule without its rotation", "#Transmogrify\n1,0,0,0,2\n3,0,0x300,0\n",
         "rules tiles 0x8 n.txt\n", "src/n.txt:3: "},
        {"a section no reader reads", "; rules\n[Textures remapping]\n",
         "rules network 0x8a5993b9 n.ini\n", "src/n.ini:2: "},
        {"a texture remapping of two fields", "[Texture remapping]\nA = 0x1, 0x2\n",
         "rules network 0x8a5993b9 n.ini\n", "src/n.ini:2: "},
        {"a pole kind outside the sixteen", "[PowerPoles]\n15 = 0x1\n16 = 0x1\n",
         "rules network 0x8a5993b9 n.ini\n", "src/n.ini:3: "},
        {"the network rules under another instance", "[TileVerifiers]\n",
         "rules network 0x1 n.ini\n", "src/manifest.txt:1: "},
        {"a crossing solution of four fields",
         "[RoadStreetIntersectionSolutions]\n1 = 0x2, 0x200, 0x5C00, 1\n",
         "rules crossings 0x10000000 n.ini\n", "src/n.ini:2: "},
        {"a solution section with the higher type first", "[StreetRoadIntersectionSolutions]\n",
         "rules crossings 0x10000000 n.ini\n", "src/n.ini:1: "},
        {"an override naming no network", "[AllowedOverrides]\n1 = Road, Lane\n",
         "rules crossings 0x10000000 n.ini\n", "src/n.ini:2: "},
        {"a rule override with five numbers on a side",
         "[RuleOverrides]\n1, 0, 0, 2, 0 = 3, 0, 0, 4, 0, 0\n",
         "rules overrides 0x10000001 n.ini\n", "src/n.ini:2: "},
        {"rule overrides in the crossing text, which the game never reads for them",
         "[RuleOverrides]\n", "rules crossings 0x10000000 n.ini\n", "src/n.ini:1: "},
        {"the crossing text under another instance", "[AllowedOverrides]\n",
         "rules crossings 0x10000001 n.ini\n", "src/manifest.txt:1: "},
        {"an intersection section the reader makes no rule of", "[Roundabout]\nCosts = 5\n",
         "rules intersections 0x10000002 n.ini\n", "src/n.ini:1: "},
        {"a rule text of no reader", "[A]\n", "rules bridges 0x1 n.ini\n", "src/manifest.txt:1: "},
        {"a piece joining no side", "", "piece 0x1abe787d 0x300 64 road 0000\n",
         "src/manifest.txt:1: "},
        {"a piece drawn in no known look", "", "piece 0x1abe787d 0x300 64 gravel 0101\n",
         "src/manifest.txt:1: "},
        {"a level crossing whose road turns a corner", "",
         "piece 0x1abe787d 0x5c00 64 road-rail 0011\n", "src/manifest.txt:1: "},
        {"a path set whose magic is in lower case", "vyrpaths\n1.0\n0\n0\n", "paths 0x300 n.txt\n",
         "src/n.txt:1: "},
        {"a car path from a side no cell has",
         "VYRPATHS\n1.0\n1\n0\n1\n0\n4\n2\n2\n-8,2,0\n8,2,0\n", "paths 0x300 n.txt\n",
         "src/n.txt:1: "},
        {"a path set without its instance", "", "paths n.txt\n", "src/manifest.txt:1: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("network-rules");
        const std::string manifest = c.manifest;
        const std::string file = manifest.substr(manifest.rfind(' ') + 1, std::string::npos);
        Write(root / "src" / file.substr(0, file.size() - 1), c.text);
        Write(root / "src/manifest.txt", c.manifest);
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_FALSE(VYRBuildDataSet(build, failure));
        EXPECT_EQ(failure.rfind(c.where, 0), 0u) << failure;
        fs::remove_all(root);
    }
}

// A data set with networks must say every refusal of their tools in its language: a text
// missing from the reason group fails the build, naming the code, wherever in the list it is.
TEST_F(DataBuilder, ANetworkFailureReasonWithoutItsTextFailsTheBuildNamingTheCode)
{
    const std::vector<Uint32>& codes = VYRNetworkFailureCodes();
    const struct
    {
        const char* name;
        Uint32 left; // 0: every code has its text
    } cases[] = {
        {"every reason said", 0},
        {"the first placement reason unsaid", 0xf0000001},
        {"the bridge chooser's reason unsaid", 0xf0000009},
        {"a power line's reason unsaid", 0xf0000012},
        {"the power line's zoned end unsaid", codes.back()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("failure-texts");
        std::string texts = "# reasons\n0x6a231eaa 0x1 Other text\n";
        for (const Uint32 code : codes)
            if (code != c.left)
            {
                char line[64];
                std::snprintf(line, sizeof line, "0x2a592fd1 0x%08x Reason\n", code);
                texts += line;
            }
        Write(root / "src/t.txt", texts);
        Write(root / "src/n.ini", "[PowerPoles]\n0 = 0x1\n");
        Write(root / "src/manifest.txt", "texts t.txt\nrules network 0x8a5993b9 n.ini\n");
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_EQ(VYRBuildDataSet(build, failure), c.left == 0) << failure;
        if (c.left != 0)
        {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08x", c.left);
            EXPECT_EQ(failure.rfind("src/t.txt:0: ", 0), 0u) << failure;
            EXPECT_NE(failure.find(code), std::string::npos) << failure;
        }
        fs::remove_all(root);
    }
}

// A bridge of a network's list is checked as the chooser and the tool take it: its exemplar, a
// picture, a model for every piece, a length above 0 and piers no farther apart than the widest
// water it crosses. A bridge that fails any of them fails the build at its line of the list.
TEST_F(DataBuilder, ABridgeTheChooserOrTheToolCouldNotUseFailsTheBuildAtItsLine)
{
    const std::string line = "1 = 0x6534284a, 0x5a4eb000, 0x5a4eb100, Girder bridge\n";
    const std::vector<std::string> bridge = {
        R"(0x482cb445:{"BridgeSpanModel"}=Uint32:0:{0x5a4eb101})",
        R"(0x482cb450:{"BridgeOverWater"}=Bool:0:{true})",
        R"(0x482cb467:{"BridgeMaxLength"}=Uint32:0:{0x00000028})",
        R"(0x482cb46f:{"BridgePicture"}=Uint32:2:{0x4c06f888,0x5a4eb100})",
    };
    const std::string picture = "bridgepicture 0x4c06f888 0x5a4eb100 24 16 girder 9a9a94\n";
    const std::string piece = "exemplar 0x2821ed93 0x5a4eb101 piece.txt\n";
    const std::string model = "bridge 0xbadb57f1 0x5b101000 span girder 0 9a9a94\n";
    const struct
    {
        const char* name;
        std::string list;
        std::vector<std::string> properties;
        std::string manifest;
        const char* where;
    } cases[] = {
        {"a bridge the tool and the chooser can take", line, bridge, picture + piece + model, ""},
        {"a bridge whose exemplar is not in the data set",
         "1 = 0x6534284a, 0x5a4eb000, 0x5a4eb999, Girder bridge\n", bridge, picture + piece + model,
         "src/n.ini:2: "},
        {"a bridge without its name", "1 = 0x6534284a, 0x5a4eb000, 0x5a4eb100\n", bridge,
         picture + piece + model, "src/n.ini:2: "},
        {"a bridge whose picture is not in the data set", line, bridge, piece + model,
         "src/n.ini:2: "},
        {"a bridge without a picture",
         line,
         {bridge[0], bridge[1], bridge[2]},
         picture + piece + model,
         "src/n.ini:2: "},
        {"a bridge whose piece has no exemplar", line, bridge, picture + model, "src/n.ini:2: "},
        {"a bridge whose piece's model is not in the data set", line, bridge, picture + piece,
         "src/n.ini:2: "},
        {"a bridge of length 0",
         line,
         {bridge[0], bridge[1], R"(0x482cb467:{"BridgeMaxLength"}=Uint32:0:{0x00000000})",
          bridge[3]},
         picture + piece + model,
         "src/n.ini:2: "},
        {"a bridge whose piers stand farther apart than the widest water it crosses",
         line,
         {bridge[0], bridge[1], bridge[2], bridge[3],
          R"(0x482cb447:{"BridgePylonSpacing"}=Uint32:0:{0x00000029})",
          R"(0x482cb448:{"BridgePylonRuns"}=Uint32:0:{0x00000001})",
          R"(0x482cb449:{"BridgePylonModels"}=Uint32:1:{0x5a4eb101})"},
         picture + piece + model,
         "src/n.ini:2: "},
    };
    const auto exemplar = [](const std::vector<std::string>& properties)
    {
        std::string text = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}\r\n";
        char count[32];
        std::snprintf(count, sizeof count, "PropCount=0x%08zx\r\n", properties.size());
        text += count;
        for (const std::string& property : properties)
            text += property + "\r\n";
        return text;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("bridges");
        Write(root / "src/n.ini", "[RoadBridgeExemplars]\n" + c.list);
        Write(root / "src/bridge.txt", exemplar(c.properties));
        Write(root / "src/piece.txt",
              exemplar({R"(0x27812821:{"ModelKey"}=Uint32:3:{0x5ad0e817,0xbadb57f1,0x5b101000})"}));
        Write(root / "src/manifest.txt", "exemplar 0x5a4eb000 0x5a4eb100 bridge.txt\n" +
                                             c.manifest + "rules network 0x8a5993b9 n.ini\n");
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        EXPECT_EQ(VYRBuildDataSet(build, failure), *c.where == '\0') << failure;
        EXPECT_EQ(failure.rfind(c.where, 0), 0u) << failure;
        fs::remove_all(root);
    }
}

namespace
{

std::vector<Uint8> RecordBytes(cKWDBSegmentPackedFile& file, const cKWPersistResourceKey& key)
{
    const Sint32 size = file.GetRecordSize(key);
    std::vector<Uint8> bytes(static_cast<size_t>(std::max<Sint32>(size, 0)));
    Uint32 room = static_cast<Uint32>(std::max<Sint32>(size, 0));
    if (size <= 0 || file.ReadRecord(key, bytes.data(), room) < 0)
        bytes.clear();
    return bytes;
}

} // namespace

// Every building that grows on a zone answers the query tool as the power plant does: its
// exemplar gives it a name for the balloon and a query window whose layout is packed with the
// name, occupants and ratings fields and the OK and Cancel buttons; the balloon's text of its
// kind and wealth and the ratings' words are among the English texts.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheZonedBuildingsANameBalloonTextAndQueryWindow)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_TRUE(base && text);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    const auto textOf = [&](Uint32 instance)
    {
        const std::vector<Uint8> bytes = RecordBytes(*text, {0x2026960b, 0xea5524eb, instance});
        return std::string(bytes.begin(), bytes.end());
    };
    // The balloon's text by the development type the building's kind and wealth grow.
    const std::map<Uint32, Uint32> kinds = {
        {0x1010, 0xca95f27e}, {0x1020, 0x6a95f2b0}, {0x1030, 0xca95f2b8}, {0x3110, 0x8a95f2bf},
        {0x3120, 0xaa95f2dc}, {0x3130, 0x8a95f2e4}, {0x3320, 0x0a95f39a}, {0x3330, 0x6a95f3b3},
        {0x4100, 0x4a95f2eb}, {0x4200, 0x2a95f324}, {0x4300, 0x6a95f313}, {0x4400, 0xca95f31c},
    };
    std::set<Uint32> layouts;
    Uint32 zoned = 0;
    for (const auto& [id, exemplar] : ExemplarsOfGroup(*resources, 0x5a4e0001))
    {
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        std::vector<Uint32> groups;
        GetPropertyUint32Array(set, 0xaa1dd396, groups);
        if (std::none_of(groups.begin(), groups.end(),
                         [](Uint32 group) { return group >= 0x1000 && group <= 0x1002; }))
            continue;
        SCOPED_TRACE(std::to_string(id));
        ++zoned;
        cPXString name;
        EXPECT_TRUE(GetPropertyString(set, 0x899afbad, name) && name.Strlen() > 0);
        Uint32 layout = 0;
        EXPECT_TRUE(GetPropertyUint32(set, 0x2a499f85, layout));
        layouts.insert(layout);
        sVYRBuildingRecord record;
        VYRReadBuildingRecord(set, "", record);
        const auto kind = kinds.find(VYRDemandIdOf(record.purpose, record.wealth));
        ASSERT_NE(kind, kinds.end()) << int(record.purpose) << " " << int(record.wealth);
        EXPECT_FALSE(textOf(kind->second).empty());
    }
    EXPECT_EQ(zoned, 20u);
    ASSERT_EQ(layouts.size(), 1u);
    const std::vector<Uint8> packed = RecordBytes(*text, {0, 0x96a006b0, *layouts.begin()});
    const std::string window(packed.begin(), packed.end());
    for (const char* id :
         {"id=0x10000005", "id=0x1000 ", "id=0x1051 ", "id=0x1054 ", "id=0x1055 ", "id=0x1057 ",
          "id=0x1059 ", "id=0x105a ", "id=0x1074 ", "id=0 ", "id=1 "})
        EXPECT_NE(window.find(id), std::string::npos) << id;
    for (Uint32 rating :
         {0x4a5fe266u, 0x0a5fe260u, 0xaa5fe249u, 0xaa71fae3u, 0x6a71fadcu, 0x0a71fad3u})
        EXPECT_FALSE(textOf(rating).empty()) << std::hex << rating;
    resources->RemoveSegment(base);
}

// A resident's page says what is so: every word it reads for her health, for her work by the
// kind of her job and her wealth, for a job in a neighbour city and for the suffix of a child's
// name is among the English texts.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheResidentsPageAWordForEachOfHerFigures)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_NE(text, nullptr);
    std::vector<std::pair<Uint32, Uint32>> keys;
    for (Float32 health : {0.0f, 49.9f, 50.0f, 99.9f, 100.0f})
        keys.push_back(cVYRMyPell::GetHealthTextKey(health));
    constexpr Uint32 kResidentTexts = 0xea231e96;
    for (Uint32 wealth = 1; wealth <= 3; ++wealth)
        for (Uint32 purpose = 2; purpose <= 8; ++purpose)
            keys.emplace_back(kResidentTexts, cVYRMyPell::GetJobKindTextInstance(purpose, wealth));
    for (Uint32 instance : {0x6a662504u, 0x8a538a68u, 0x8a538a69u, 0x8a538a70u})
        keys.emplace_back(kResidentTexts, instance);
    for (Uint32 generation = 2; generation <= 10; ++generation)
        keys.emplace_back(kResidentTexts, 0x6a56248eu + generation);
    for (const auto& [group, instance] : keys)
        EXPECT_FALSE(RecordBytes(*text, {0x2026960b, group, instance}).empty())
            << std::hex << group << ' ' << instance;
}

// The city's stand-in boxes for buildings without a model of their own read as models: one box
// standing on the ground, a little inside its footprint, for every size, rotation and zoom; and
// the road's straight piece carries a car lane each way between its two ends.
TEST_F(DataBuilder, TheRepositorysSourcesGiveMissingModelsTheirBoxesAndRoadPiecesTheirLanes)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    cModelReadRig rig;
    const struct
    {
        Uint32 base;
        Float32 side;
        Float32 height;
    } sizes[] = {{0x2a0e0000, 12, 16}, {0x2a0d0000, 28, 24}, {0x2a0a0000, 76, 48}};
    for (const auto& size : sizes)
        for (Uint32 rotation : {0u, 3u})
            for (Uint32 zoom : {0u, 4u})
            {
                const Uint32 instance = (16 * rotation + zoom) * 16 + size.base;
                SCOPED_TRACE(instance);
                bool read = false;
                const cKWRefPtr<cVYRModelResource> model =
                    rig.Read(RecordBytes(*art, {0x5ad0e817, 0xbadb57f1, instance}), read);
                ASSERT_TRUE(read);
                EXPECT_EQ(model->GetAnimInfo()->meshes.size(), 1u) << "the box's mesh is kept";
                ASSERT_EQ(model->mVertexBuffers.size(), 1u);
                const cVYRVertexBuffer& box = *model->mVertexBuffers[0];
                EXPECT_FLOAT_EQ(box.boxMin[0], -size.side / 2);
                EXPECT_FLOAT_EQ(box.boxMax[2], size.side / 2);
                EXPECT_FLOAT_EQ(box.boxMin[1], 0.0f);
                EXPECT_FLOAT_EQ(box.boxMax[1], size.height);
            }

    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_TRUE(base);
    const std::vector<Uint8> text = RecordBytes(*base, {0x296678f7, 0x69668828, 0x4b00});
    const cKWRefPtr<cVYRPathInfo> paths = new cVYRPathInfo;
    ASSERT_TRUE(
        VYRReadPathInfoText(*paths, reinterpret_cast<const char*>(text.data()), text.size(), true));
    for (const auto& [entry, exit] : {std::pair<Uint8, Uint8>{1, 3}, {3, 1}})
    {
        const cVYRPathRecord* lane = paths->FindPathByParts(1, entry, exit, 0, nullptr);
        ASSERT_NE(lane, nullptr) << int(entry);
        EXPECT_FLOAT_EQ(lane->length, 16.0f);
    }
    EXPECT_EQ(paths->FindPathByParts(1, 0, 2, 0, nullptr), nullptr) << "no lane across the road";
}

// The construction sites' three cranes, read back as the game reads models: each one mesh in
// vertex colours whose extent along x runs from the jib's tip at -x to the counter-jib's end
// at +x around the mast at the origin, standing on its foot and rising above it, the
// sizes getting smaller as a site tries them.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheConstructionSitesTheirCranes)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    cModelReadRig rig;
    Float32 previousLength = 1e9f;
    for (Uint32 instance : {0x1c210000u, 0x1c220000u, 0x282a0000u})
    {
        SCOPED_TRACE(instance);
        bool read = false;
        const cKWRefPtr<cVYRModelResource> model =
            rig.Read(RecordBytes(*art, {0x5ad0e817, 0xbadb57f1, instance}), read);
        ASSERT_TRUE(read);
        EXPECT_EQ(model->GetAnimInfo()->meshes.size(), 1u);
        ASSERT_EQ(model->mVertexBuffers.size(), 1u);
        const cVYRVertexBuffer& crane = *model->mVertexBuffers[0];
        const Float32 jib = -crane.boxMin[0];
        const Float32 counterJib = crane.boxMax[0];
        EXPECT_GT(counterJib, 1.0f);
        EXPECT_GT(jib, 2.0f * counterJib) << "the jib is the long arm, along -x";
        EXPECT_LT(jib + counterJib, previousLength);
        previousLength = jib + counterJib;
        // Narrow across the jib, so that it reaches only where it points.
        EXPECT_LE(crane.boxMax[2] - crane.boxMin[2], 2.0f);
        EXPECT_FLOAT_EQ(crane.boxMin[1], 0.0f);
        EXPECT_GT(crane.boxMax[1], 5.0f);
    }
}

// The power pole's model, read back as the game reads models under every key its exemplar
// names for a zoom and a rotation: one mesh from the ground to above the upper wires, whose two
// pairs of crossed arms, once the model is turned back by the view's yaw as every pole's
// placement turns it, reach out past the wires along x and along z at both wire heights.
TEST_F(DataBuilder, TheRepositorysSourcesGiveThePowerPoleArmsWhereItsWiresHang)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    cModelReadRig rig;
    // The view's yaw is a quarter turn or more less an eighth of one.
    const Float32 back = 0.39269909f;
    for (Uint32 selection = 0; selection < 5; ++selection)
        for (Uint32 rotation = 0; rotation < 4; ++rotation)
        {
            const Uint32 instance = 0x2c100000 + 256 * selection + 16 * rotation;
            SCOPED_TRACE(testing::Message() << std::hex << instance);
            bool read = false;
            const cKWRefPtr<cVYRModelResource> model =
                rig.Read(RecordBytes(*art, {0x5ad0e817, 0xbadb57f1, instance}), read);
            ASSERT_TRUE(read);
            ASSERT_EQ(model->mVertexBuffers.size(), 1u);
            const cVYRVertexBuffer& mesh = *model->mVertexBuffers[0];
            EXPECT_FLOAT_EQ(mesh.boxMin[1], 0.0f);
            EXPECT_GT(mesh.boxMax[1], 38.7f);
            // Per wire height: how far out along x and along z the arms reach under it.
            Float32 reach[2][2] = {};
            for (Uint16 v = 0; v < mesh.count; ++v)
            {
                Float32 p[3];
                std::memcpy(p, mesh.data.data() + v * mesh.stride, sizeof p);
                const Float32 x = std::cos(back) * p[0] + std::sin(back) * p[2];
                const Float32 z = std::cos(back) * p[2] - std::sin(back) * p[0];
                for (int arm = 0; arm < 2; ++arm)
                {
                    const Float32 wire = arm == 0 ? 31.7f : 38.7f;
                    if (p[1] > wire + 0.01f || p[1] < wire - 1.0f)
                        continue;
                    // Along one axis and on the centre line of the other.
                    if (std::abs(z) < 0.5f)
                        reach[arm][0] = std::max(reach[arm][0], std::abs(x));
                    if (std::abs(x) < 0.5f)
                        reach[arm][1] = std::max(reach[arm][1], std::abs(z));
                }
            }
            for (int arm = 0; arm < 2; ++arm)
                for (int axis = 0; axis < 2; ++axis)
                    EXPECT_GE(reach[arm][axis], 6.5f) << "arm " << arm << " axis " << axis;
        }
}

// The grown buildings' models, read back as the game reads models: each one mesh in vertex
// colours, with a dark door in the front half (towards -z, which faces the road) and blue glass,
// and the shape of its kind. A house's roof slopes both ways; a farm's silo is its highest part,
// at its east end; a shop's one slope is its awning, over the front; a factory's roof is of
// teeth that all slope the same way, with its chimney the highest part at the back; a block has
// no slope and windows on each of its floors above the ground floor, two or more.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheGrownBuildingsModelsOfTheirKinds)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    cModelReadRig rig;
    enum eKind
    {
        kHouse,
        kFarm,
        kShop,
        kFactory,
        kBlock
    };
    const struct
    {
        const char* name;
        Uint32 instance;
        eKind kind;
    } buildings[] = {{"cottage", 0x5a4e1011, kHouse},
                     {"villa", 0x5a4e1032, kHouse},
                     {"flats", 0x5a4e1022, kBlock},
                     {"corner shop", 0x5a4e3111, kShop},
                     {"shops", 0x5a4e3122, kBlock},
                     {"farm", 0x5a4e4102, kFarm},
                     {"works", 0x5a4e4201, kFactory},
                     {"factory", 0x5a4e4302, kFactory},
                     {"laboratory", 0x5a4e4401, kBlock},
                     {"power plant", 0x5a4e5001, kFactory},
                     {"small power plant", 0x5a4e5005, kFactory}};
    for (const auto& building : buildings)
    {
        SCOPED_TRACE(building.name);
        bool read = false;
        const cKWRefPtr<cVYRModelResource> model =
            rig.Read(RecordBytes(*art, {0x5ad0e817, 0x5a4e0003, building.instance}), read);
        ASSERT_TRUE(read);
        EXPECT_EQ(model->GetAnimInfo()->meshes.size(), 1u);
        ASSERT_EQ(model->mVertexBuffers.size(), 1u);
        const cVYRVertexBuffer& mesh = *model->mVertexBuffers[0];
        // Position, normal and colour.
        ASSERT_EQ(mesh.stride, 28u);
        const Float32 depth = mesh.boxMax[2] - mesh.boxMin[2];
        size_t doors = 0, glass = 0, slopesBack = 0, slopesFront = 0;
        bool doorsInFront = true;
        std::set<int> glassFloors;
        Float32 top[3] = {0, -1, 0};
        for (Uint16 v = 0; v < mesh.count; ++v)
        {
            Float32 p[6];
            Uint32 argb = 0;
            std::memcpy(p, mesh.data.data() + v * mesh.stride, sizeof p);
            std::memcpy(&argb, mesh.data.data() + v * mesh.stride + 24, sizeof argb);
            const int r = argb >> 16 & 0xff, g = argb >> 8 & 0xff, b = argb & 0xff;
            if (r > g && g > b && r < 0x50 && r - b >= 0x18)
            {
                ++doors;
                doorsInFront = doorsInFront && p[2] < mesh.boxMin[2] + depth * 0.3f;
            }
            if (b > r + 40 && b > g)
            {
                ++glass;
                glassFloors.insert(static_cast<int>(std::floor(p[1] / 3.0f)));
            }
            // A slope's normal leans up and along z; the awning and the teeth lean too.
            if (p[4] > 0.2f && p[4] < 0.95f)
                ++(p[5] > 0 ? slopesBack : slopesFront);
            if (p[1] > top[1])
                top[0] = p[0], top[1] = p[1], top[2] = p[2];
        }
        EXPECT_GT(doors, 0u) << "no door";
        EXPECT_TRUE(doorsInFront) << "a door off the front";
        EXPECT_GT(glass, 0u) << "no windows";
        switch (building.kind)
        {
            case kHouse:
                EXPECT_GT(slopesBack, 0u);
                EXPECT_GT(slopesFront, 0u);
                break;
            case kFarm:
                EXPECT_GT(slopesBack, 0u);
                EXPECT_GT(slopesFront, 0u);
                EXPECT_GT(top[0], mesh.boxMax[0] * 0.5f) << "the silo";
                break;
            case kShop:
                EXPECT_EQ(slopesBack, 0u);
                EXPECT_EQ(slopesFront, 4u) << "the awning";
                break;
            case kFactory:
                EXPECT_GE(slopesBack, 8u) << "two teeth or more";
                EXPECT_EQ(slopesFront, 0u);
                EXPECT_GT(top[0], 0.0f) << "the chimney";
                EXPECT_GT(top[2], 0.0f) << "the chimney";
                break;
            case kBlock:
                EXPECT_EQ(slopesBack + slopesFront, 0u);
                EXPECT_GE(glassFloors.size(), 2u) << "the floors above the ground floor";
                break;
        }
    }
}

// The broadleaf tree's models, read back as the game reads models under every key its exemplar
// names for a growth stage, a zoom and a rotation: one mesh standing on the ground and centred,
// a brown trunk at its foot under a green crown at its top, 10 high and 6 across when grown and
// smaller as a seedling and a young tree; the near zooms' crowns are of more parts than the far
// ones'.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheTreeItsModelsForEveryStageZoomAndRotation)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    cModelReadRig rig;
    Float32 lastHeight = 0.0f;
    for (Uint32 stage = 0; stage < 3; ++stage)
    {
        Float32 height = 0.0f;
        Uint16 farVertices = 0;
        for (Uint32 selection = 0; selection < 5; ++selection)
            for (Uint32 rotation = 0; rotation < 4; ++rotation)
            {
                const Uint32 instance =
                    0x7a100000 + 65536 * stage + 256 * selection + 16 * rotation;
                SCOPED_TRACE(testing::Message() << std::hex << instance);
                bool read = false;
                const cKWRefPtr<cVYRModelResource> model =
                    rig.Read(RecordBytes(*art, {0x5ad0e817, 0x7a4a0003, instance}), read);
                ASSERT_TRUE(read);
                ASSERT_EQ(model->mVertexBuffers.size(), 1u);
                const cVYRVertexBuffer& mesh = *model->mVertexBuffers[0];
                ASSERT_EQ(mesh.stride, 28u);
                EXPECT_FLOAT_EQ(mesh.boxMin[1], 0.0f);
                const Float32 across = mesh.boxMax[0] - mesh.boxMin[0];
                EXPECT_FLOAT_EQ(mesh.boxMax[2] - mesh.boxMin[2], across);
                EXPECT_NEAR(mesh.boxMin[0] + mesh.boxMax[0], 0.0f, 0.01f);
                EXPECT_NEAR(mesh.boxMin[2] + mesh.boxMax[2], 0.0f, 0.01f);
                EXPECT_LE(across, 6.0f + 0.01f);
                EXPECT_LE(mesh.boxMax[1], 10.0f + 0.01f);
                EXPECT_GT(across, mesh.boxMax[1] * 0.4f) << "a crown, not a pole";
                Float32 trunkReach = 0.0f;
                bool footBrown = true;
                bool topGreen = true;
                for (Uint16 v = 0; v < mesh.count; ++v)
                {
                    Float32 p[3];
                    Uint32 argb = 0;
                    std::memcpy(p, mesh.data.data() + v * mesh.stride, sizeof p);
                    std::memcpy(&argb, mesh.data.data() + v * mesh.stride + 24, sizeof argb);
                    const int r = argb >> 16 & 0xff, g = argb >> 8 & 0xff, b = argb & 0xff;
                    const bool brown = r > g && g > b;
                    if (brown)
                        trunkReach = std::max(trunkReach, std::abs(p[0]));
                    if (p[1] < 0.01f)
                        footBrown = footBrown && brown;
                    if (p[1] > mesh.boxMax[1] - 0.01f)
                        topGreen = topGreen && g > r && g > b;
                }
                EXPECT_TRUE(footBrown) << "the foot is not the trunk";
                EXPECT_TRUE(topGreen) << "the top is not the crown";
                EXPECT_GT(trunkReach, 0.0f);
                EXPECT_LT(trunkReach, across * 0.2f) << "a trunk as wide as the crown";
                if (selection == 0)
                    farVertices = mesh.count;
                if (selection >= 2)
                    EXPECT_GT(mesh.count, farVertices) << "a near crown no finer than a far one";
                height = mesh.boxMax[1];
            }
        EXPECT_GT(height, lastHeight) << "stage " << stage << " no larger than the one before";
        lastHeight = height;
    }
    EXPECT_FLOAT_EQ(lastHeight, 10.0f) << "the grown tree";
}

// The driven car's sound, where the event system reads it: the event table and the event bank
// of a vehicle that names none play through the engine (channel 0 starts the bank's hum, the
// speed's level group steers it and the stop ends it), while a table made for another bank starts
// nothing. The car itself stands as a box of a car's size.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheDrivenCarItsSoundAndModel)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_TRUE(base);
    const std::vector<Uint8> table = RecordBytes(*base, {0, 0x8a5971c5, 0x6b955c37});
    const std::vector<Uint8> bank = RecordBytes(*base, {0, 0x8a5971c5, 0xebf44df7});
    ASSERT_FALSE(table.empty());
    ASSERT_FALSE(bank.empty());
    std::string why;
    EXPECT_TRUE(VYRCheckEventSounds(table, bank, why)) << why;
    EXPECT_FALSE(VYRCheckEventSounds(VYRMakeEventTable(0x0102), bank, why));
    EXPECT_EQ(why, "channel 0 does not start the bank's sound");

    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    cModelReadRig rig;
    bool read = false;
    const cKWRefPtr<cVYRModelResource> model =
        rig.Read(RecordBytes(*art, {0x5ad0e817, 0x5a4e0004, 0x5a4e7001}), read);
    ASSERT_TRUE(read);
    ASSERT_EQ(model->mVertexBuffers.size(), 1u);
    const cVYRVertexBuffer& box = *model->mVertexBuffers[0];
    EXPECT_FLOAT_EQ(box.boxMax[0] - box.boxMin[0], 5.0f);
    EXPECT_FLOAT_EQ(box.boxMax[2] - box.boxMin[2], 10.0f);
    EXPECT_FLOAT_EQ(box.boxMax[1], 4.0f);
}

// Every police and fire station of the data set keeps units, and a vehicle of the group its
// simulator sends in peace stands ready for them, with a model of its size, and for the police
// the riot van they go out as while a disaster is on: without them the dispatch tool counts no
// units free and a click sends nothing.
TEST_F(DataBuilder, TheRepositorysSourcesGiveThePoliceStationsCarsToDispatch)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(base && art);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    {
        // The groups the simulators ask the automata for, with no disaster under way.
        Uint32 policeGroup = 0, fireGroup = 0, extra[3] = {}, flags = 0;
        Float32 point[3] = {};
        cKWRefPtr<cVYRPoliceSimulator> police(new cVYRPoliceSimulator());
        ASSERT_TRUE(police->GetDispatchParameters(nullptr, &policeGroup, extra, &flags, point));
        cKWRefPtr<cVYRFireProtectionSimulator> fire(new cVYRFireProtectionSimulator());
        ASSERT_TRUE(fire->GetDispatchParameters(nullptr, &fireGroup, extra, &flags, point));
        constexpr Uint32 kAutomataGroups = 0xaa1dd396, kAutomataModel = 0x09c80416;
        const struct
        {
            const char* kind;
            Uint32 group, radius, units;
            Float32 width, length;
        } kinds[] = {{"police", policeGroup, 0x48d71ed2, 0x48d71ed5, 5.0f, 10.0f},
                     {"riot police", kVYRRiotPoliceCarGroup, 0x48d71ed2, 0x48d71ed5, 5.0f, 11.0f},
                     {"fire", fireGroup, 0x08f55dc2, 0x08f55dc5, 6.0f, 12.0f}};
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE(kind.kind);
            size_t stations = 0;
            for (const auto& [instance, exemplar] : ExemplarsOfGroup(*resources, 0x5a4e0001))
            {
                const cIKWPropertyHolder* set = exemplar->GetPropertySet();
                if (!set->HasProperty(kind.radius))
                    continue;
                ++stations;
                Uint32 units = 0;
                EXPECT_TRUE(GetPropertyUint32(set, kind.units, units)) << std::hex << instance;
                EXPECT_GT(units, 0u) << std::hex << instance;
            }
            EXPECT_GT(stations, 0u);
            size_t vehicles = 0;
            for (const auto& [instance, exemplar] : ExemplarsOfGroup(*resources, 0x5a4e0005))
            {
                const cIKWPropertyHolder* set = exemplar->GetPropertySet();
                std::vector<Uint32> groups, model;
                if (!GetPropertyUint32Array(set, kAutomataGroups, groups) ||
                    std::find(groups.begin(), groups.end(), kind.group) == groups.end())
                    continue;
                ++vehicles;
                ASSERT_TRUE(GetPropertyUint32Array(set, kAutomataModel, model));
                ASSERT_EQ(model.size(), 3u);
                cModelReadRig rig;
                bool read = false;
                const cKWRefPtr<cVYRModelResource> box =
                    rig.Read(RecordBytes(*art, {model[0], model[1], model[2]}), read);
                ASSERT_TRUE(read) << std::hex << instance;
                ASSERT_EQ(box->mVertexBuffers.size(), 1u);
                const cVYRVertexBuffer& buffer = *box->mVertexBuffers[0];
                EXPECT_FLOAT_EQ(buffer.boxMax[0] - buffer.boxMin[0], kind.width);
                EXPECT_FLOAT_EQ(buffer.boxMax[2] - buffer.boxMin[2], kind.length);
            }
            EXPECT_EQ(vehicles, 1u) << "vehicles of group " << std::hex << kind.group;
        }
    }
    resources->RemoveSegment(base);
}

// The speech balloons' skin is a picture of 5 x 5 cells of 16 pixels: the body's fill in the
// band cells, magenta where the balloon is clear, and the tails' tips in their cells.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheBalloonsTheirSkin)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository(eFonts::kData));
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_NE(art, nullptr);
    for (const Uint32 instance : {0x14416190u, 0x14416208u})
    {
        SCOPED_TRACE(instance);
        const sImage skin = ReadImage(*art, {kImageType, 0x46a006b0, instance});
        ASSERT_TRUE(skin.read);
        ASSERT_EQ(skin.width, 80u);
        ASSERT_EQ(skin.height, 80u);
        constexpr Uint32 kMagenta = 0xff00ff;
        constexpr Uint32 kCream = 0xfff8dc;
        EXPECT_EQ(skin.At(24, 24), kCream) << "the title band's fill";
        EXPECT_EQ(skin.At(24, 40), kCream) << "the text band's fill";
        EXPECT_EQ(skin.At(40, 24), kMagenta) << "the unused middle column";
        EXPECT_EQ(skin.At(0, 0), kMagenta) << "outside the rounded corner";
        EXPECT_EQ(skin.At(0, 24), kMagenta) << "outside the left edge";
        EXPECT_EQ(skin.At(1, 24), 0x404040u) << "the left edge's line";
        EXPECT_EQ(skin.At(72, 28), kCream) << "the upward tail where it meets the body";
        EXPECT_EQ(skin.At(64, 0), kMagenta) << "beside the upward tail's tip";
    }
}

// The graph panel's series check box is a strip of eight 16-pixel frames on the charts' grey,
// checked then unchecked in each state: a tick in the checked ones, none in the others. The
// graphs' title, axis and legend styles are in the font styles, so that the title is drawn in a
// size that stands above the plot.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheGraphsTheirCheckBoxesAndTextStyles)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository(eFonts::kData));
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_NE(art, nullptr);
    const sImage box = ReadImage(*art, {kImageType, 0x46a006b0, 0x14416245});
    ASSERT_TRUE(box.read);
    ASSERT_EQ(box.width, 8u * 16);
    ASSERT_EQ(box.height, 16u);
    for (Uint32 frame = 0; frame < 8; ++frame)
    {
        SCOPED_TRACE(frame);
        EXPECT_EQ(box.At(frame * 16, 0), 0xdae0e5u) << "the charts' grey round the box";
        // The tick is green, the box's face and edges are not.
        size_t tick = 0;
        for (Uint32 y = 4; y < 12; ++y)
            for (Uint32 x = frame * 16 + 4; x < frame * 16 + 12; ++x)
            {
                const Uint32 pixel = box.At(x, y);
                const Uint32 red = pixel >> 16, green = pixel >> 8 & 0xff, blue = pixel & 0xff;
                tick += green > red && green > blue;
            }
        if (frame % 2 == 0)
            EXPECT_GT(tick, 5u) << "a checked box shows its tick";
        else
            EXPECT_EQ(tick, 0u) << "an unchecked box is empty";
    }
    std::ifstream in(out / "FontStyle.ini", std::ios::binary);
    const std::string styles((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    for (const char* id : {"e9c86b5f", "e9c86b6e", "e9c86b5e"})
        EXPECT_NE(styles.find(id), std::string::npos) << id;
}

// The region's balloon over a founded city has the windows its city's and its mayor's names go
// into, where it showed a fixed caption.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheRegionBalloonOfACityItsNames)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_NE(text, nullptr);
    const std::vector<Uint8> packed = RecordBytes(*text, {0, 0x96a006b0, 0xca539340});
    const std::string layout(packed.begin(), packed.end());
    for (const char* id : {"clsid=KWWinText id=0x4a552000", "clsid=KWWinText id=0x4a552001"})
        EXPECT_NE(layout.find(id), std::string::npos) << id;
}

// The tutorial's city is a city save the region reads as a founded small city of the tutorial,
// on a small tile of the tutorial's region.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheTutorialItsCity)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_NE(base, nullptr);
    const std::vector<Uint8> save = RecordBytes(*base, {0x6a5b7bf5, 0x6a5b7b57, 0x7a0d7001});
    ASSERT_FALSE(save.empty());
    const fs::path file = Scratch("tutorial-city") / "Tutorial-City-7a0d7001.vyr";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(save.data()),
               static_cast<std::streamsize>(save.size()));
    cKWRefPtr<cIVYRRegionalCity> city;
    ASSERT_TRUE(VYRReadRegionalCityFromFile(cPXString(file.string().c_str()), city));
    EXPECT_EQ(city->GetTutorialID(), 0x7a0d7001u);
    EXPECT_TRUE(city->IsEstablished());
    cPXString name;
    city->GetCityName(name);
    EXPECT_EQ(name.str(), "Tutorial Town");
    Sint32 x = -1, z = -1, width = 0, depth = 0;
    city->GetLocation(x, z);
    city->GetSize(width, depth);
    EXPECT_EQ(std::make_pair(width, depth), std::make_pair(1, 1));
    EXPECT_EQ(std::make_pair(x, z), std::make_pair(0, 4)) << "a small tile of the region";
    city->Shutdown();
}

// Every crime of the data set has an icon for the crime map, a picture of the art.
TEST_F(DataBuilder, TheRepositorysSourcesGiveEachCrimeAnIconForTheCrimeMap)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(base && art);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    const auto crimes = ExemplarsOfGroup(*resources, 0xea12f32c);
    ASSERT_FALSE(crimes.empty());
    for (const auto& [id, exemplar] : crimes)
    {
        SCOPED_TRACE(id);
        std::vector<Uint32> key;
        ASSERT_TRUE(GetPropertyUint32Array(exemplar->GetPropertySet(), 0xaa12fcb1, key));
        ASSERT_EQ(key.size(), 3u);
        const sImage icon = ReadImage(*art, {key[0], key[1], key[2]});
        EXPECT_TRUE(icon.read);
        EXPECT_GT(icon.width, 0u);
    }
}

// Each item menu's frame has its pointer as a slim wedge on magenta, which the frame sees
// through: the button it points at shows around the wedge and left of its tip, and the arrow
// column beside it is drawn in all four of its states.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheItemMenusFramesAPointerTheButtonShowsAround)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_NE(art, nullptr);
    constexpr Uint32 kMagenta = 0xff00ff;
    for (const Uint32 frame :
         {0x14215ed0u, 0x14215ed1u, 0x14215ed2u, 0x14215ed3u, 0x14215ed4u, 0x14215eddu})
    {
        SCOPED_TRACE(frame);
        const sImage image = ReadImage(*art, {kImageType, 0x46a006b0, frame});
        ASSERT_TRUE(image.read);
        ASSERT_EQ(image.width, 80u + 4 * 53);
        ASSERT_EQ(image.height, 110u);
        size_t seen = 0;
        for (Uint32 y = 0; y < 53; ++y)
            for (Uint32 x = 0; x < 80; ++x)
                seen += image.At(x, y) == kMagenta;
        EXPECT_GT(seen, 80u * 53 * 3 / 4) << "most of the pointer is seen through";
        EXPECT_EQ(image.At(10, 29), kMagenta) << "left of the tip";
        EXPECT_EQ(image.At(60, 2), kMagenta) << "above the wedge";
        EXPECT_NE(image.At(28, 29), kMagenta) << "the tip";
        EXPECT_NE(image.At(79, 29), kMagenta) << "the wedge at the column";
        for (Uint32 state = 0; state < 4; ++state)
            EXPECT_NE(image.At(80 + state * 53 + 5, 60), kMagenta)
                << "the strip of state " << state;
        EXPECT_NE(image.At(80 + 5, 10), image.At(80 + 53 + 5, 10)) << "a disabled arrow differs";
    }
}

// The query tool's balloon finds the icon of every building family it names and the meters it
// fills: each meter two square icons high, the full disc above the empty one, seen through at
// the corners; the meters of different buildings tell themselves apart by their full colour.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheQueryBalloonItsIconsAndMeters)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_NE(art, nullptr);
    for (const Uint32 icon :
         {0x14416200u, 0x14416201u, 0x14416202u, 0x14416203u, 0x14416204u, 0x14416206u, 0x14416207u,
          0x14416208u, 0x14416209u, 0x1441620au, 0x1441620cu})
    {
        SCOPED_TRACE(icon);
        const sImage image = ReadImage(*art, {kImageType, 0x46a006b0, icon});
        ASSERT_TRUE(image.read);
        EXPECT_GT(image.width, 0u);
    }
    constexpr Uint32 kMagenta = 0xff00ff;
    std::set<Uint32> colours;
    const Uint32 meters[] = {0x14416218, 0x14416219, 0x14416217, 0x14416212, 0x14416211,
                             0x14416210, 0x14416216, 0x14416214, 0x14416215, 0x1441621a,
                             0x1441621b, 0x1441621c, 0x1441620f};
    for (const Uint32 meter : meters)
    {
        SCOPED_TRACE(meter);
        const sImage image = ReadImage(*art, {kImageType, 0x46a006b0, meter});
        ASSERT_TRUE(image.read);
        ASSERT_EQ(image.height, 2 * image.width);
        const Uint32 side = image.width;
        EXPECT_EQ(image.At(0, 0), kMagenta) << "the full icon's corner";
        EXPECT_EQ(image.At(side - 1, 2 * side - 1), kMagenta) << "the empty icon's corner";
        const Uint32 full = image.At(side / 2, side / 2);
        const Uint32 empty = image.At(side / 2, side + side / 2);
        EXPECT_NE(full, empty);
        EXPECT_NE(full, kMagenta);
        EXPECT_NE(empty, kMagenta);
        // The disc reaches across its square, so that five of them read as a row.
        EXPECT_EQ(image.At(side / 2, 1), image.At(side / 2, side - 2));
        EXPECT_NE(image.At(side / 2, 1), kMagenta);
        colours.insert(full);
    }
    EXPECT_EQ(colours.size(), std::size(meters));
}

namespace
{

// The dark glyph pixels of a cell, counted at the glyph's first and last line along the axis:
// an arrow's tip is one pixel, its base many, so the two tell the way it points.
struct sGlyphEnds
{
    Uint32 first = 0, last = 0;
};

sGlyphEnds GlyphEnds(const sImage& image, Uint32 left, Uint32 top, Uint32 w, Uint32 h, bool alongX)
{
    const auto dark = [&](Uint32 x, Uint32 y)
    {
        const Uint32 rgb = image.At(left + x, top + y);
        return (rgb >> 16 & 0xff) < 0x60 && (rgb >> 8 & 0xff) < 0x60 && (rgb & 0xff) < 0x60;
    };
    std::vector<Uint32> counts(alongX ? w : h, 0);
    for (Uint32 y = 0; y < h; ++y)
        for (Uint32 x = 0; x < w; ++x)
            counts[alongX ? x : y] += dark(x, y);
    sGlyphEnds ends;
    for (Uint32 count : counts)
        if (count)
        {
            ends.first = ends.first ? ends.first : count;
            ends.last = count;
        }
    return ends;
}

bool SameCells(const sImage& image, Uint32 a, Uint32 b, Uint32 w, Uint32 h)
{
    for (Uint32 y = 0; y < h; ++y)
        for (Uint32 x = 0; x < w; ++x)
            if (image.At(a + x, y) != image.At(b + x, y))
                return false;
    return true;
}

} // namespace

// The window builder's control pictures as its controls cut them: the scrollbar's twelve square
// cells with the arrows pointing out of each end and a track that tiles along its bar; the
// spinner's four states of the up arrow above the down arrow; the buttons' four frames with the
// plain button's face in the middle; the check box's and radio button's eight frames, each
// checked frame marked where its unchecked neighbour is not; the title bar's rows of buttons.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheWindowBuilderItsControlPictures)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_NE(art, nullptr);
    constexpr Uint32 kGroup = 0x46a006b0;

    const sImage bar = ReadImage(*art, {kImageType, kGroup, 0xe8963ec7});
    ASSERT_TRUE(bar.read);
    ASSERT_EQ(bar.width, 12 * bar.height) << "twelve square cells";
    const Uint32 s = bar.height;
    struct sArrow
    {
        Uint32 cell;
        bool alongX;
        bool tipFirst;
        const char* what;
    } arrows[] = {{0, true, true, "left"},    {1, true, true, "left pressed"},
                  {4, true, false, "right"},  {5, true, false, "right pressed"},
                  {6, false, true, "up"},     {7, false, true, "up pressed"},
                  {10, false, false, "down"}, {11, false, false, "down pressed"}};
    for (const sArrow& a : arrows)
    {
        const sGlyphEnds ends = GlyphEnds(bar, a.cell * s, 0, s, s, a.alongX);
        ASSERT_GT(ends.first, 0u) << a.what;
        EXPECT_EQ(a.tipFirst ? ends.first : ends.last, 1u) << a.what << " arrow's tip";
        EXPECT_GT(a.tipFirst ? ends.last : ends.first, 3u) << a.what << " arrow's base";
        EXPECT_FALSE(SameCells(bar, (a.cell | 1) * s, (a.cell & ~1u) * s, s, s))
            << a.what << ": pressed differs";
    }
    for (Uint32 set : {0u, 6u})
        EXPECT_FALSE(SameCells(bar, (set + 2) * s, (set + 3) * s, s, s)) << "thumb and track";
    for (Uint32 i = 0; i < s; ++i)
    {
        EXPECT_EQ(bar.At(3 * s + i, s / 3), bar.At(3 * s, s / 3)) << "the level track, " << i;
        EXPECT_EQ(bar.At(9 * s + s / 3, i), bar.At(9 * s + s / 3, 0)) << "the upright track, " << i;
    }

    const sImage spinner = ReadImage(*art, {kImageType, kGroup, 0x68963ed6});
    ASSERT_TRUE(spinner.read);
    ASSERT_EQ(spinner.width % 4, 0u);
    ASSERT_EQ(spinner.height % 2, 0u);
    const Uint32 aw = spinner.width / 4, ah = spinner.height / 2;
    for (Uint32 column = 0; column < 4; ++column)
    {
        SCOPED_TRACE(column);
        const sGlyphEnds up = GlyphEnds(spinner, column * aw, 0, aw, ah, false);
        const sGlyphEnds down = GlyphEnds(spinner, column * aw, ah, aw, ah, false);
        if (column != 0)
        {
            EXPECT_EQ(up.first, 1u) << "the up arrow's tip on top";
            EXPECT_EQ(down.last, 1u) << "the down arrow's tip below";
        }
        for (Uint32 other = column + 1; other < 4; ++other)
            EXPECT_FALSE(SameCells(spinner, column * aw, other * aw, aw, spinner.height)) << other;
    }

    const sImage button = ReadImage(*art, {kImageType, kGroup, 0xe8963ef1});
    ASSERT_TRUE(button.read);
    ASSERT_EQ(button.width, 4 * button.height);
    const Uint32 fw = button.height;
    for (Uint32 frame = 0; frame < 4; ++frame)
    {
        for (Uint32 other = frame + 1; other < 4; ++other)
            EXPECT_FALSE(SameCells(button, frame * fw, other * fw, fw, fw)) << frame << other;
        // The middle third tiles when a wide button stretches the frame; a disabled button's
        // face is greyed below the others'.
        for (Uint32 x = fw / 3; x < fw - fw / 3; ++x)
            EXPECT_EQ(button.At(frame * fw + x, fw / 2), frame == 0 ? 0x909090u : 0xc0c0c0u)
                << frame << " at " << x;
    }

    for (const Uint32 id : {0xa8963ef3u, 0xc8963ef6u})
    {
        SCOPED_TRACE(id);
        const sImage box = ReadImage(*art, {kImageType, kGroup, id});
        ASSERT_TRUE(box.read);
        ASSERT_EQ(box.width, 8 * box.height);
        const Uint32 side = box.height;
        for (Uint32 state = 0; state < 4; ++state)
        {
            const Uint32 checked = 2 * state * side, unchecked = checked + side;
            size_t marked = 0;
            for (Uint32 y = 0; y < side; ++y)
                for (Uint32 x = 0; x < side; ++x)
                    marked += box.At(checked + x, y) != box.At(unchecked + x, y);
            EXPECT_GT(marked, side / 2) << "state " << state;
            EXPECT_EQ(box.At(checked, 0), box.At(unchecked, 0)) << "the same box, state " << state;
            for (Uint32 other = state + 1; other < 4; ++other)
                EXPECT_FALSE(SameCells(box, unchecked, (2 * other + 1) * side, side, side))
                    << state << " and " << other;
        }
    }

    // The title bar's buttons: four rows of the four frames, each row's frames marked. In the
    // normal frame the close box's cross crosses its middle, the go-back arrow points left and
    // the minimise bar lies low; the spare row has no mark.
    const sImage title = ReadImage(*art, {kImageType, kGroup, 0xe2b14589});
    ASSERT_TRUE(title.read);
    ASSERT_EQ(title.width, title.height) << "four frames across, four rows down";
    const Uint32 ts = title.height / 4;
    const auto dark = [&](Uint32 x, Uint32 y)
    {
        const Uint32 rgb = title.At(x, y);
        return (rgb >> 16 & 0xff) < 0x60 && (rgb >> 8 & 0xff) < 0x60 && (rgb & 0xff) < 0x60;
    };
    const auto marks = [&](Uint32 left, Uint32 top)
    {
        size_t count = 0;
        for (Uint32 y = 0; y < ts; ++y)
            for (Uint32 x = 0; x < ts; ++x)
                count += dark(left + x, top + y);
        return count;
    };
    // The disabled frame's marks are dim; the normal, pressed and hovered ones dark.
    for (Uint32 row = 0; row < 3; ++row)
    {
        EXPECT_EQ(marks(0, row * ts), 0u) << row;
        for (Uint32 frame = 1; frame < 4; ++frame)
            EXPECT_GT(marks(frame * ts, row * ts), ts / 2) << row << " " << frame;
    }
    for (Uint32 frame = 0; frame < 4; ++frame)
        EXPECT_EQ(marks(frame * ts, 3 * ts), 0u) << "the spare row, " << frame;
    const Uint32 mid = ts / 2;
    EXPECT_TRUE(dark(ts + mid, mid) || dark(ts + mid - 1, mid)) << "the cross's middle";
    EXPECT_FALSE(dark(ts + mid, 1) || dark(ts + 1, mid)) << "no mark on the bevel";
    const sImage& t = title;
    const auto rowEnds = [&](Uint32 row, bool alongX)
    {
        // GlyphEnds reads from the image's top, so each row is measured in its own copy.
        sImage part = t;
        part.height = ts;
        part.pixels.assign(t.pixels.begin() + size_t(row) * ts * t.width,
                           t.pixels.begin() + size_t(row + 1) * ts * t.width);
        return GlyphEnds(part, ts, 0, ts, ts, alongX);
    };
    const sGlyphEnds back = rowEnds(1, true);
    EXPECT_EQ(back.first, 1u) << "the go-back arrow's tip on the left";
    EXPECT_GT(back.last, 3u) << "its base on the right";
    const sGlyphEnds low = rowEnds(2, false);
    EXPECT_GT(low.last, ts / 2) << "the minimise bar across";
    for (Uint32 y = 0; y < mid; ++y)
        for (Uint32 x = 0; x < ts; ++x)
            EXPECT_FALSE(dark(ts + x, 2 * ts + y))
                << "the minimise bar lies low, " << x << "," << y;
}

// The city-state window's trend bars: the fill picture, the arrow strip of six square cells seen
// through round the glyphs, three pointing down in one colour and three up in another, and for
// each of the six bars an exemplar naming its statistic and a rising or falling curve over it.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheTrendBarsTheirPicturesAndStatistics)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_TRUE(art && base);
    const sImage fill = ReadImage(*art, {kImageType, 0x46a006b0, 0x14015580});
    ASSERT_TRUE(fill.read);
    EXPECT_GT(fill.height, 8u);
    const sImage arrows = ReadImage(*art, {kImageType, 0x46a006b0, 0x14015584});
    ASSERT_TRUE(arrows.read);
    ASSERT_EQ(arrows.width, 6 * arrows.height);
    constexpr Uint32 kMagenta = 0xff00ff;
    const Uint32 side = arrows.height;
    for (Uint32 cell = 0; cell < 6; ++cell)
    {
        SCOPED_TRACE(cell);
        const Uint32 left = cell * side;
        const auto width = [&](Uint32 y)
        {
            Uint32 glyph = 0;
            for (Uint32 x = 0; x < side; ++x)
                glyph += arrows.At(left + x, y) != kMagenta;
            return glyph;
        };
        const bool falling = cell < 3;
        EXPECT_EQ(width(falling ? 0 : side - 1), side) << "the base";
        EXPECT_LE(width(falling ? side - 1 : 0), 2u) << "the tip";
        EXPECT_EQ(arrows.At(left, falling ? side - 1 : 0), kMagenta) << "seen through by the tip";
        EXPECT_EQ(arrows.At(left + side / 2, side / 2),
                  arrows.At(falling ? side / 2 : 5 * side + side / 2, side / 2));
    }
    EXPECT_NE(arrows.At(side / 2, side / 2), arrows.At(3 * side + side / 2, side / 2))
        << "falling and rising in colours of their own";

    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    std::set<Uint32> statistics;
    for (Uint32 id = 0x6a5e6edc; id <= 0x6a5e6ee1; ++id)
    {
        SCOPED_TRACE(id);
        const cKWPersistResourceKey key(kKWExemplarType, 0x690f693f, id);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetKey(key);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(base->OpenRecord(key, &record, kKWDBRecordModeRead) && record);
        cKWRefPtr<cIKWDBTypedRecord> typed;
        ASSERT_TRUE(record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()));
        ASSERT_TRUE(factory->ReadExemplar(exemplar.get(), typed.get()));
        typed.Reset();
        base->CloseRecord(record);
        Uint32 statistic = 0;
        ASSERT_TRUE(GetPropertyUint32(exemplar->GetPropertySet(), 0x6a6564f4, statistic));
        statistics.insert(statistic);
        cVYRPiecewiseLinearCurve curve;
        ASSERT_TRUE(curve.SetFromProperty(exemplar->GetPropertySet()->GetProperty(0x6a6564f6)));
        std::vector<cVYRPiecewiseLinearCurve::cPoint> points;
        curve.GetPoints(points);
        ASSERT_GE(points.size(), 2u);
        // The bar's share spans the whole bar over the statistic's range.
        EXPECT_FLOAT_EQ(std::fabs(points.back().second - points.front().second), 1.0f);
        EXPECT_LT(points.front().first, points.back().first);
    }
    EXPECT_EQ(statistics.size(), 6u) << "a statistic for each bar";
}

// The pictures the city screen's frames and the region's rating take: the vehicle menu's frame
// as large as the other menus' frames, the three alert frames of 3 x 3 equal tiles, the rating
// of 11 rows 100 wide.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheFramesAndTheRating)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_NE(art, nullptr);
    const struct
    {
        Uint32 instance;
        Uint32 width;
        Uint32 height;
    } pictures[] = {{0x14215ed0, 292, 110}, {0x14215edd, 292, 110}, {0x14315e60, 18, 18},
                    {0x14315e61, 18, 18},   {0x14315e62, 18, 18},   {0x14416327, 100, 88}};
    for (const auto& p : pictures)
    {
        SCOPED_TRACE(p.instance);
        const sImage image = ReadImage(*art, {kImageType, 0x46a006b0, p.instance});
        ASSERT_TRUE(image.read);
        EXPECT_EQ(image.width, p.width);
        EXPECT_EQ(image.height, p.height);
    }
    // The alert frames differ, so that a disaster, a pause and a mission look apart.
    const sImage disaster = ReadImage(*art, {kImageType, 0x46a006b0, 0x14315e60});
    const sImage pause = ReadImage(*art, {kImageType, 0x46a006b0, 0x14315e61});
    EXPECT_NE(disaster.At(0, 0), pause.At(0, 0));
    // The rating's rows run from red at the top to green at the bottom.
    const sImage rating = ReadImage(*art, {kImageType, 0x46a006b0, 0x14416327});
    EXPECT_GT(rating.At(50, 0) >> 16 & 0xff, rating.At(50, 0) >> 8 & 0xff);
    EXPECT_GT(rating.At(50, 87) >> 8 & 0xff, rating.At(50, 87) >> 16 & 0xff);
}

// Each advisor of the panel has a head for each of the four moods, one unit tall from its
// shoulders up, in a coat of that advisor's colour; the mouth smiles when pleased, turns down
// when concerned and opens, with the eyes wide, when alarmed, and lies in front of the face.
TEST_F(DataBuilder, TheRepositorysSourcesGiveEachPanelAdvisorAHeadForEachMood)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_NE(art, nullptr);
    const struct
    {
        Uint32 advisor;
        Uint32 coat;
    } advisors[] = {{0x19, 0xe0a020}, {0x15, 0xc02828}, {0x16, 0x30a0a0}, {0x17, 0x3a8a3a},
                    {0x18, 0x283c78}, {0x1a, 0x7040a0}, {0x1b, 0xc06a90}};
    constexpr Uint32 kMouth = 0x7a2a2a;
    constexpr Uint32 kEyeWhite = 0xf4f4f0;
    cModelReadRig rig;
    for (const auto& advisor : advisors)
        for (Uint32 mood = 0; mood < 4; ++mood)
        {
            SCOPED_TRACE(testing::Message() << std::hex << advisor.advisor << " mood " << mood);
            bool read = false;
            const cKWRefPtr<cVYRModelResource> model =
                rig.Read(RecordBytes(*art, {0x5ad0e817, 0xbadb57f1,
                                            0x7a0d1000 + advisor.advisor * 16 + mood}),
                         read);
            ASSERT_TRUE(read);
            ASSERT_EQ(model->mVertexBuffers.size(), 1u);
            const cVYRVertexBuffer& mesh = *model->mVertexBuffers[0];
            ASSERT_EQ(mesh.stride, 28u);
            EXPECT_NEAR(mesh.boxMin[1], 0.0f, 1e-4f);
            EXPECT_GT(mesh.boxMax[1], 0.9f);
            EXPECT_LE(mesh.boxMax[1], 1.0f);
            EXPECT_LE(mesh.boxMax[0] - mesh.boxMin[0], 1.0f) << "the shoulders";
            size_t coats = 0, otherCoats = 0, whites = 0;
            Float32 mouthLeft = 1, mouthRight = -1, mouthLow = 1, mouthHigh = -1;
            // The mean height of the mouth's middle and of its ends.
            Float32 middleY = 0, endsY = 0, mouthZ = 1, faceZ = 1;
            size_t middles = 0, ends = 0;
            for (Uint16 v = 0; v < mesh.count; ++v)
            {
                Float32 p[6];
                Uint32 argb = 0;
                std::memcpy(p, mesh.data.data() + v * mesh.stride, sizeof p);
                std::memcpy(&argb, mesh.data.data() + v * mesh.stride + 24, sizeof argb);
                const Uint32 rgb = argb & 0xffffff;
                const auto front = [](Uint32 c)
                {
                    Uint32 out = 0;
                    for (int shift = 0; shift <= 16; shift += 8)
                        out |= ((c >> shift & 0xff) * 65 / 100) << shift;
                    return out;
                };
                if (rgb == front(advisor.coat))
                    ++coats;
                for (const auto& other : advisors)
                    otherCoats += other.advisor != advisor.advisor && rgb == front(other.coat);
                whites += rgb == kEyeWhite;
                if (rgb == kMouth)
                {
                    mouthLeft = std::min(mouthLeft, p[0]);
                    mouthRight = std::max(mouthRight, p[0]);
                    mouthLow = std::min(mouthLow, p[1]);
                    mouthHigh = std::max(mouthHigh, p[1]);
                    if (std::abs(p[0]) < 0.03f)
                        middleY += p[1], ++middles;
                    if (std::abs(p[0]) > 0.06f)
                        endsY += p[1], ++ends;
                    mouthZ = std::min(mouthZ, p[2]);
                }
                else if (p[1] > 0.45f && p[1] < 0.55f && std::abs(p[0]) < 0.1f)
                    faceZ = std::min(faceZ, p[2]);
            }
            EXPECT_GT(coats, 0u) << "the advisor's coat";
            EXPECT_EQ(otherCoats, 0u) << "another advisor's coat";
            ASSERT_LT(mouthLeft, mouthRight) << "no mouth";
            EXPECT_NEAR(mouthLeft, -mouthRight, 1e-4f) << "a mouth in the middle";
            EXPECT_LT(mouthZ, faceZ) << "the mouth behind the face";
            ASSERT_GT(middles, 0u);
            middleY /= static_cast<Float32>(middles);
            endsY = ends ? endsY / static_cast<Float32>(ends) : middleY;
            switch (mood)
            {
                case 0:
                    EXPECT_NEAR(endsY, middleY, 1e-3f) << "a straight mouth";
                    break;
                case 1:
                    EXPECT_GT(endsY, middleY + 0.003f) << "a smile";
                    break;
                case 2:
                    EXPECT_LT(endsY, middleY - 0.003f) << "a turned-down mouth";
                    break;
                case 3:
                    EXPECT_GT(mouthHigh - mouthLow, 0.08f) << "an open mouth";
                    break;
            }
            EXPECT_EQ(whites > 0, mood == 3) << "the eyes wide only when alarmed";
        }
}

namespace
{

// A sound engine resource of the base file, made by the engine's factory from its record.
template <class tInterface>
cKWRefPtr<tInterface> ReadSoundResource(cKWDBSegmentPackedFile& file,
                                        const cKWPersistResourceKey& key, Uint32 iid)
{
    cKWRefPtr<tInterface> out;
    cIKWDBRecord* record = nullptr;
    if (!file.OpenRecord(key, &record, kKWDBRecordModeRead) || !record)
        return out;
    cKWRefPtr<cSndResourceFactory> factory(new cSndResourceFactory());
    tInterface* made = nullptr;
    if (factory->CreateResource(record, iid, reinterpret_cast<void**>(&made)))
        out.Attach(made);
    else if (made)
        made->Release();
    file.CloseRecord(record);
    return out;
}

Uint32 RegisterOf(cISndRegisterSet& set, Uint32 number)
{
    AnyUint32 value;
    return set.GetValue(SndRegisterId(number), value) ? value.Get() : 0;
}

} // namespace

// The tile sound is a track program: the audio configuration loads the track data file and
// finds the sound's definition and its hit list where the data set keeps them; the definition
// names a track of that file, and the hit list tones that are sound resources.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheTileSoundItsTrackAndHitList)
{
    constexpr Uint32 kSoundGroup = 0x2a5c31d0;
    constexpr Uint32 kDefinitionGroup = 0x2a5c31d1;
    constexpr Uint32 kTileSound = 0x2a5c322b;
    ASSERT_NO_FATAL_FAILURE(BuildRepository(eFonts::kData));
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_NE(base, nullptr);

    // The configuration as the game applies it, from its record.
    const cKWPersistResourceKey configKey(0, 0x8a5971c5, 0xea8a1115);
    Uint32 size = static_cast<Uint32>(std::max<Sint32>(base->GetRecordSize(configKey), 0));
    std::string config(size, '\0');
    ASSERT_GE(base->ReadRecord(configKey, config.data(), size), 0);
    cPXIniFile ini;
    ini.SetText(cPXString(config.c_str()));
    const auto value = [&ini](const char* section, const char* key)
    {
        cPXString text;
        return ini.GetValue(cPXString(section), cPXString(key), text) ? std::string(text.ToChar())
                                                                      : std::string();
    };
    EXPECT_EQ(value("SndCreators", "0xdc45dcb1"), "TrackSoundGroups");
    EXPECT_FALSE(value("TrackSoundGroups", "0x2a5c31d1").empty()) << "the definitions' group";
    EXPECT_TRUE(value("TrackSoundGroups", "0x2a5c31d0").empty()) << "the samples' group";
    EXPECT_EQ(value("HitManTypeGroups", "0x0b8d821a"), "0x2a5c31d1");
    EXPECT_EQ(value("HitManTypeGroups", "0x7b1acfcd"), "0x2a5c31d0");
    for (const char* type : {"0x0b8d821a", "0x0b9eb87e", "0xebfee349"})
        EXPECT_EQ(value("ResourceFactories", type), "0x5b945038") << type;

    cKWRefPtr<cISndRegisterSet> definition = ReadSoundResource<cISndRegisterSet>(
        *base, {0x0b8d821a, kDefinitionGroup, kTileSound}, kSndRegisterSetIID);
    ASSERT_TRUE(definition);
    const Uint32 track = RegisterOf(*definition, 17);
    EXPECT_GT(RegisterOf(*definition, 61), 0u) << "fades in";
    EXPECT_EQ(RegisterOf(*definition, 18), 0u) << "the sample is the hit list's choice";

    const std::string path = value("TrackDataBlocks", "0");
    ASSERT_FALSE(path.empty());
    std::ifstream file(out / path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::vector<Uint8> bytes((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    cKWRefPtr<cSndTrackDataBlock> block(new cSndTrackDataBlock());
    block->AdoptData(std::move(bytes));
    block->ReadEntryPoints();
    Uint32 offset = 0;
    EXPECT_TRUE(block->FindEntryPoint(track, &offset)) << "the definition's track";

    cKWRefPtr<cISndHitList> list = ReadSoundResource<cISndHitList>(
        *base, {0x7b1acfcd, kSoundGroup, RegisterOf(*definition, 63)}, kSndHitListIID);
    ASSERT_TRUE(list);
    ASSERT_GE(list->Count(), 2u) << "something to choose between";
    for (Uint32 i = 0; i < list->Count(); ++i)
    {
        Uint32 id = 0;
        ASSERT_TRUE(list->GetAt(i, &id));
        EXPECT_GT(base->GetRecordSize({0x2026960b, kSoundGroup, id}), 0) << std::hex << id;
    }
}

// The effects the game plays by name are in the base file, compiled, and the effects manager
// takes them in from the resource manager: each is made by its name and runs.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheEffectsManagerTheEffectsTheGamePlaysByName)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    ASSERT_NE(base, nullptr);
    ASSERT_NO_FATAL_FAILURE(UseBase(base, kVYREffectsResourceFactoryCID, kVYREffectsResourceType,
                                    new cVYREffectsResourceFactory));
    {
        cKWRefPtr<cVYREffectsManager> effects(new cVYREffectsManager());
        ASSERT_TRUE(effects->LoadCompiledDescriptions());
        for (const char* name :
             {"region_global", "placement_effects_1x1", "placement_effects_2x2",
              "placement_effects_3x3", "placement_effects_4x4", "success_effect", "failure_effect"})
        {
            SCOPED_TRACE(name);
            cKWRefPtr<cIVYREffect> effect;
            ASSERT_TRUE(effects->CreateEffect(name, effect.AsOutParam()));
            effect->Start(0);
            EXPECT_TRUE(effect->IsRunning());
            effect->Stop(0);
        }
        effects->Shutdown();
    }
    resources->RemoveSegment(base);
}

// The Mayor panel's network menus, filled by the item menus from the built set: the road menu
// offers the street beside the road, the water menu the pipe and the power plants' menu the
// power line, each starting the network tool for its network and shown by an icon of four looks.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheNetworkMenusTheStreetThePipeAndThePowerLine)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_TRUE(base && art && text);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    // The descriptions, with the prices, are the language's texts.
    const cKWRefPtr<cKWTextResourceFactory> texts(new cKWTextResourceFactory());
    ASSERT_TRUE(resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, texts));
    ASSERT_TRUE(resources->AddSegment(text));
    constexpr Uint32 kItemGroup = 0x2a3858e4, kNetworkTool = 0x4a2b2467;
    const struct
    {
        Uint32 menu;
        std::vector<Uint32> items;
    } menus[] = {{0x4000, {0x8c329937, 0xea6e379d}}, {0x4004, {0x2992f72c}}, {0x4003, {0x32}}};
    for (const auto& m : menus)
    {
        SCOPED_TRACE(m.menu);
        cKWRefPtr<cVYRWinButtonMenu> menu;
        menu.Attach(VYRBuildItemMenu(kItemGroup, kNetworkTool, m.menu, 0));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetCount(), m.items.size());
        for (const Uint32 id : m.items)
        {
            SCOPED_TRACE(id);
            const cVYRButtonMenuItem* item = menu->FindItem(id);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetCommand(), kNetworkTool);
            EXPECT_FALSE(item->GetName().IsEmpty());
            EXPECT_FALSE(item->GetDescription().IsEmpty());
        }
    }
    // Every item's icon: four looks of the 44-pixel cell side by side.
    for (const auto& [instance, exemplar] : ExemplarsOfGroup(*resources, kItemGroup))
    {
        SCOPED_TRACE(instance);
        Uint32 icon = 0;
        ASSERT_TRUE(GetPropertyUint32(exemplar->GetPropertySet(), 0x8a2602b8, icon));
        const sImage image = ReadImage(*art, {kImageType, 0x6a386d26, icon});
        ASSERT_TRUE(image.read);
        EXPECT_EQ(image.width, 176u);
        EXPECT_EQ(image.height, 44u);
    }
    resources->RemoveSegment(text);
    resources->RemoveSegment(base);
}

// The God panel's Trees menu names its tree's price in the balloon, the price the flora
// exemplar the tree brush plants charges for each tree.
TEST_F(DataBuilder, TheTreesMenuTellsThePriceATreeIsPlantedFor)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_TRUE(base && text);
    ASSERT_NO_FATAL_FAILURE(UseBase(base));
    const cKWRefPtr<cKWTextResourceFactory> texts(new cKWTextResourceFactory());
    ASSERT_TRUE(resources->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, texts));
    ASSERT_TRUE(resources->AddSegment(text));
    constexpr Uint32 kBroadleaf = 0x7a4a0101;
    cKWRefPtr<cIKWExemplar> flora;
    ASSERT_TRUE(resources->GetResource({kKWExemplarType, 0x7a4a8458, kBroadleaf}, kKWExemplarIID,
                                       flora.AsPPVoid(), 0, 0));
    Sint64 price = 0;
    ASSERT_TRUE(GetPropertySint64(flora->GetPropertySet(), 0x49cac341, price));
    ASSERT_GT(price, 0);
    cKWRefPtr<cVYRWinButtonMenu> menu;
    menu.Attach(VYRBuildItemMenu(0xe83e0437, 0xea5ad08d, 0x8a2602bb, 0));
    ASSERT_NE(menu, nullptr);
    const cVYRButtonMenuItem* item = menu->FindItem(kBroadleaf);
    ASSERT_NE(item, nullptr);
    cPXString money;
    VYRFormatMoney(price, money);
    const std::string description = item->GetDescription().ToChar();
    EXPECT_NE(description.find(std::string(money.ToChar()) + " a tree"), std::string::npos)
        << description;
    resources->RemoveSegment(text);
    resources->RemoveSegment(base);
}

// The situation window's and the situation pop-ups' layouts are packed as their scripts stand,
// with the windows the game looks for, and the title the window shows while no mission runs is
// among the English texts.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheSituationWindowsTheirLayoutsAndTitle)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_NE(text, nullptr);
    const struct
    {
        Uint32 instance;
        const char* file;
        std::vector<const char*> ids;
    } layouts[] = {
        {0x7a5c0001,
         "situation-timer.txt",
         {"id=0x10000006", "id=0x4c081a8e", "id=0x8c087e51", "id=0x6c3cb626", "id=0x4bb92c20",
          "id=0x4bb92c21", "id=0x4bb92c1f"}},
        {0x2bb16d50, "situation-briefing.txt", {"id=0xebb16d71", "id=6 ", "id=7 ", "id=1 "}},
        {0x0bbc06b6, "situation-success.txt", {"id=0xebbc081e", "id=1 "}},
        {0x4bbc080f, "situation-failure.txt", {"id=0xebbc081e", "id=1 "}},
    };
    for (const auto& layout : layouts)
    {
        SCOPED_TRACE(layout.file);
        const std::vector<Uint8> packed = RecordBytes(*text, {0, 0x96a006b0, layout.instance});
        std::ifstream in(std::string(VH_SOURCE_DIR "/data/layouts/") + layout.file,
                         std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        EXPECT_EQ(std::string(packed.begin(), packed.end()), source);
        for (const char* id : layout.ids)
            EXPECT_NE(source.find(id), std::string::npos) << id;
    }
    const std::vector<Uint8> title = RecordBytes(*text, {0x2026960b, 0x6a231ea4, 0xac2bd618});
    EXPECT_NE(std::string(title.begin(), title.end()).find("Free drive"), std::string::npos);
}

// The dialog that lists the buildings whose models are missing is packed with the window, list
// and OK button the city's check looks for, and the label of its lines is among the texts.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheMissingModelDialogItsLayoutAndLabel)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_NE(text, nullptr);
    const std::vector<Uint8> packed = RecordBytes(*text, {0, 0x96a006b0, 0xea89b6c3});
    const std::string layout(packed.begin(), packed.end());
    EXPECT_NE(layout.find("clsid=KWWinGen id=0x2a5cfb2c"), std::string::npos);
    EXPECT_NE(layout.find("clsid=KWWinListBox id=0x6a89fb3a"), std::string::npos);
    EXPECT_NE(layout.find("clsid=KWWinBtn id=0xaa89faf5"), std::string::npos);
    const std::vector<Uint8> label = RecordBytes(*text, {0x2026960b, 0x6a231eaa, 0x6a89c0d9});
    EXPECT_NE(std::string(label.begin(), label.end()).find("Missing model"), std::string::npos);
}

// The drive mode's data: the drive keys work the control codes from 0 and the panel's fold
// command; the vehicles' and aircraft's panel exemplars name a panel, the folded panel and the
// aid that the text file holds, and their dials take strips of as many frames as they say, the
// off frame empty and the levels filling from the left.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheDriveItsKeysPanelsAndDials)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> base = Open("Varnholt Base.dat");
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_TRUE(art && base && text);

    const cKWPersistResourceKey keys(kPXWinKeyAcceleratorResType, 0x6a231eaa, 0x0c0eaad0);
    Uint32 size = static_cast<Uint32>(std::max<Sint32>(text->GetRecordSize(keys), 0));
    std::string bytes(size, '\0');
    ASSERT_GE(text->ReadRecord(keys, bytes.data(), size), 0);
    tPXKeyAcceleratorTable table;
    PXParseKeyAccelerators(bytes.data(), bytes.size(), table);
    const struct
    {
        const char* key;
        Uint32 command;
    } bindings[] = {{"Up", 0}, {"Down", 1}, {"Left", 2},        {"Right", 3},
                    {"A", 5},  {"Z", 6},    {"Tab", 0xac1f045d}};
    for (const auto& binding : bindings)
    {
        SCOPED_TRACE(binding.key);
        Uint32 key = 0;
        ASSERT_TRUE(PXParseKeyDescription(binding.key, std::strlen(binding.key), key));
        ASSERT_EQ(table.count(key), 1u);
        EXPECT_EQ(table[key].type, binding.command);
    }

    cKWRefPtr<cKWExemplarFactory> factory(new cKWExemplarFactory);
    for (const Uint32 id : {0x0be8824fu, 0x6be8846cu})
    {
        SCOPED_TRACE(id);
        const cKWPersistResourceKey key(kKWExemplarType, 0x690f693f, id);
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetKey(key);
        cIKWDBRecord* record = nullptr;
        ASSERT_TRUE(base->OpenRecord(key, &record, kKWDBRecordModeRead) && record);
        cKWRefPtr<cIKWDBTypedRecord> typed;
        ASSERT_TRUE(record->QueryInterface(kKWDBTypedRecordIID, typed.AsPPVoid()));
        ASSERT_TRUE(factory->ReadExemplar(exemplar.get(), typed.get()));
        typed.Reset();
        base->CloseRecord(record);
        const cIKWPropertyHolder* set = exemplar->GetPropertySet();
        Uint32 panel = 0, aid = 0;
        ASSERT_TRUE(GetPropertyUint32(set, 0x2be8e61b, panel));
        ASSERT_TRUE(GetPropertyUint32(set, 0xec1b2361, aid));
        for (const Uint32 layout : {panel, aid, 0x8c1a5c9fu})
            EXPECT_GT(text->GetRecordSize({0, 0x96a006b0, layout}), 0) << std::hex << layout;
        std::vector<Uint32> dials, images, frames;
        ASSERT_TRUE(GetPropertyUint32Array(set, 0x2be8e834, dials));
        ASSERT_TRUE(GetPropertyUint32Array(set, 0x2be8e6cb, images));
        ASSERT_TRUE(GetPropertyUint32Array(set, 0xabe8e6cc, frames));
        ASSERT_EQ(images.size(), dials.size());
        ASSERT_EQ(frames.size(), dials.size());
        for (size_t i = 0; i < images.size(); ++i)
        {
            SCOPED_TRACE(images[i]);
            const sImage strip = ReadImage(*art, {kImageType, 0x46a006b0, images[i]});
            ASSERT_TRUE(strip.read);
            ASSERT_GE(frames[i], 3u);
            ASSERT_EQ(strip.width % frames[i], 0u);
            const Uint32 w = strip.width / frames[i];
            const Uint32 y = strip.height / 2;
            const Uint32 empty = strip.At(0, y);
            const Uint32 full = strip.At(strip.width - 1, y);
            EXPECT_NE(full, empty);
            EXPECT_EQ(strip.At(w - 1, y), empty) << "the off frame";
            EXPECT_EQ(strip.At(w, y), empty) << "the lowest level";
            EXPECT_EQ(strip.At(strip.width - w, y), full) << "the highest level";
            const Uint32 middle = (frames[i] + 1) / 2 * w;
            EXPECT_EQ(strip.At(middle + 1, y), full) << "half filled from the left";
            EXPECT_EQ(strip.At(middle + w - 2, y), empty);
        }
    }
}

namespace
{

void _CollectIniEntry(const cPXString& key, const cPXString& value, void* context)
{
    static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(
        key.ToChar(), value.ToChar());
}

std::vector<std::pair<std::string, std::string>> _IniEntries(cPXIniFile& file, const char* section)
{
    std::vector<std::pair<std::string, std::string>> entries;
    file.ForEachEntry(cPXString(section), &_CollectIniEntry, &entries);
    return entries;
}

} // namespace

// The launcher's settings that the build wrote offer exactly the data folder's language folders,
// English first, and each records the value that the game reads as that language.
TEST_F(DataBuilder, TheLauncherOffersTheLanguagesOfTheDataFolder)
{
    const fs::path data(VH_DATA_FOLDER);
    std::vector<std::string> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(data))
        for (Uint32 language = 1; language < 64; ++language)
            if (const sPXLanguageInfo* info = PXFindLanguage(language);
                info && entry.is_directory() && entry.path().filename() == info->folderName)
                folders.push_back(info->name);
    ASSERT_FALSE(folders.empty());
    cPXIniFile settings(cPXString((data / "launcher" / "launcher.ini").string().c_str()));
    std::vector<std::string> offered;
    for (const auto& [key, label] : _IniEntries(settings, "Options"))
    {
        SCOPED_TRACE(label);
        offered.push_back(label);
        cPXString value;
        ASSERT_TRUE(settings.GetValue(label.c_str(), "Value", value));
        Uint32 language = 0;
        for (Uint32 l = 1; l < 64; ++l)
            if (const sPXLanguageInfo* info = PXFindLanguage(l); info && label == info->name)
                language = l;
        EXPECT_EQ(std::to_string(VYRRegistryValueOfLanguage(language)), value.ToChar());
        EXPECT_TRUE(settings.GetValue(label.c_str(), "IconParam", value))
            << "the shortcuts are rewritten";
    }
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), "English");
    std::sort(offered.begin(), offered.end());
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(offered, folders);
}

// Each category that the resource browser offers has a developer folder in the data folder,
// where a developer's start lets it save and add.
TEST_F(DataBuilder, EachBrowserCategoryHasADeveloperFolder)
{
    const fs::path data(VH_DATA_FOLDER);
    cPXIniFile editors(cPXString((data / "Sys" / "Ingred.ini").string().c_str()));
    cPXIniFile resources(cPXString((data / "Sys" / "Resources.ini").string().c_str()));
    const auto segments = _IniEntries(resources, "DBSegments");
    const auto categories = _IniEntries(editors, "ExemplarCategories");
    ASSERT_FALSE(categories.empty());
    for (const auto& [name, groups] : categories)
    {
        SCOPED_TRACE(name);
        char group[16];
        std::snprintf(
            group, sizeof group, "%08x",
            static_cast<unsigned>(std::stoul(groups.substr(0, groups.find(',')), nullptr, 16)));
        const auto segment =
            std::find_if(segments.begin(), segments.end(),
                         [&group](const auto& entry) { return entry.first == group; });
        ASSERT_NE(segment, segments.end()) << group;
        std::string folder = segment->second.substr(segment->second.find("%DataDirectory%") + 15);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        EXPECT_TRUE(fs::is_directory(data / folder)) << folder;
    }
}

// The folders where the lot editors' Save As opens are the developer folders of their lots'
// groups, built into the data folder, and take a file of any name: a new lot saved there under
// the name typed is read on the next start.
TEST_F(DataBuilder, TheLotEditorsSaveAsFoldersAreDeveloperFoldersOfAnyName)
{
    const fs::path data(VH_DATA_FOLDER);
    cPXIniFile resources(cPXString((data / "Sys" / "Resources.ini").string().c_str()));
    const auto segments = _IniEntries(resources, "DBSegments");
    const auto rules = _IniEntries(resources, "DBSegmentDirectoryFiles");
    const struct
    {
        const char* group;
        const char* folder;
    } editors[] = {{"a8fbd372", "Exemplar\\Lot Templates\\"},
                   {"89ac5643", "Exemplar\\Networks\\Lots\\"}};
    for (const auto& e : editors)
    {
        SCOPED_TRACE(e.group);
        const auto named = [&e](const auto& entry) { return entry.first == e.group; };
        const auto segment = std::find_if(segments.begin(), segments.end(), named);
        ASSERT_NE(segment, segments.end());
        EXPECT_EQ(segment->second, std::string("a079ce1b;%DataDirectory%") + e.folder);
        std::string folder = e.folder;
        std::replace(folder.begin(), folder.end(), '\\', '/');
        EXPECT_TRUE(fs::is_directory(data / folder)) << folder;
        const auto rule = std::find_if(rules.begin(), rules.end(), named);
        ASSERT_NE(rule, rules.end());
        EXPECT_NE(rule->second.find(":filenameasinstanceid"), std::string::npos) << rule->second;
    }
}

// A developer's start reads the folders of "Sys/Resources.ini" first and the resource browser
// saves into them, so each folder of a browser category gets an editable copy of every packed
// exemplar of its group, named as the folder's segment reads it; exemplars of other groups stay
// packed only, and a loose source of the same exemplar would be two copies that drift apart.
TEST_F(DataBuilder, EachDeveloperFolderGetsAnEditableCopyOfItsGroupsPackedExemplars)
{
    const std::string tuning = "EQZT1###\r\nParentCohort=Key:{0x00000000,0x00000000,0x00000000}"
                               "\r\nPropCount=0x00000001\r\n"
                               "0x00000010:{\"Value\"}=Uint32:0:{0x00000008}\r\n";
    const std::string resources = "; the folders\n[DBSegments]\n"
                                  "BEGIN_GROUP = NON_PACKED_EXEMPLARS\n"
                                  "88cd66e9 = a079ce1b;%DataDirectory%Tuning\\Terrain\\\n"
                                  "END_GROUP = x\n"
                                  "e7e2c2db = a079ce1b;%DataDirectory%Tuning/Zones\n"
                                  "12345678 = 086d4a89;%DataDirectory%Other.dat\n"
                                  "[DBSegmentDirectoryFiles]\n88cd66e9 = 6534284a:txt\n";
    const struct
    {
        const char* name;
        bool looseCopy;
    } cases[] = {{"the packed exemplars alone", false}, {"a loose copy beside one", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("developer-folders");
        Write(root / "src/e.txt", tuning);
        Write(root / "src/loose/Sys/Resources.ini", resources);
        Write(root / "src/loose/Sys/Ingred.ini",
              "[ExemplarCategories]\nTerrain Tuning = 0x88CD66E9\nZones = 0xE7E2C2DB, 0x0\n");
        if (c.looseCopy)
            Write(root / "src/loose/Tuning/Zones/0000002a.txt", tuning);
        // A terrain tuning other than the one the terrain reads, which must hold its bands.
        Write(root / "src/manifest.txt", "exemplar 0x88cd66e9 0x00000002 e.txt\n"
                                         "exemplar 0xe7e2c2db 0x0000002a e.txt\n"
                                         "exemplar 0x12345678 0x00000003 e.txt\n");
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        std::string failure;
        const bool built = VYRBuildDataSet(build, failure);
        if (c.looseCopy)
        {
            EXPECT_FALSE(built);
            EXPECT_EQ(failure.rfind("src/e.txt:1: ", 0), 0u) << failure;
            EXPECT_NE(failure.find("Tuning/Zones/0000002a.txt"), std::string::npos) << failure;
        }
        else
        {
            ASSERT_TRUE(built) << failure;
            const auto read = [](const fs::path& path)
            {
                std::ifstream in(path, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            };
            EXPECT_EQ(read(root / "out/Tuning/Terrain/00000002.txt"), tuning);
            EXPECT_EQ(read(root / "out/Tuning/Zones/0000002a.txt"), tuning);
            EXPECT_FALSE(fs::exists(root / "out/Tuning/Terrain/0000002a.txt"));
            EXPECT_FALSE(fs::exists(root / "out/Other.dat"));
            EXPECT_TRUE(fs::is_directory(root / "out/Exemplar/Lot Templates"));
        }
        fs::remove_all(root);
    }
}

// The zone developer draws its planned lots cell by cell with the piece its side code chooses,
// under the piece's instance plus the view's zoom level: every piece is there at each of the five
// zooms, white (which the zone's colour tints) and seen through inside, solid along the sides the
// piece is named for, thickest along the lot's front.
TEST_F(DataBuilder, TheRepositorysSourcesGiveThePlannedLotsTheirPiecesAtEveryZoom)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> art = Open("Varnholt Art.dat");
    ASSERT_TRUE(art);
    // The sides -z, +x, +z, -x: 0 toward the same lot, 1 an edge, 2 the front.
    const struct
    {
        Uint32 piece;
        int sides[4];
    } pieces[] = {{0x3000, {0, 0, 0, 0}}, {0x2000, {1, 0, 0, 0}}, {0x2600, {2, 0, 0, 0}},
                  {0x2100, {1, 0, 0, 1}}, {0x2400, {2, 0, 0, 1}}, {0x2500, {1, 0, 1, 0}},
                  {0x2900, {2, 0, 1, 0}}, {0x2200, {1, 1, 0, 1}}, {0x2700, {2, 0, 1, 1}},
                  {0x2800, {2, 1, 0, 1}}, {0x2300, {2, 1, 1, 1}}};
    for (const auto& p : pieces)
        for (Uint32 zoom = 0; zoom < 5; ++zoom)
        {
            SCOPED_TRACE(p.piece + zoom);
            const cKWRefPtr<cVYRTextureImage> texture =
                ReadTexture(art.get(), {kVYRTextureResourceType, 0x0986135e, p.piece + zoom});
            ASSERT_TRUE(texture);
            const cVYRTextureDesc* desc = texture->GetImageInfo();
            ASSERT_TRUE(desc && desc->pixels && desc->width >= 16 && desc->width == desc->height);
            const Uint32 side = desc->width;
            const auto* texels = static_cast<const Uint32*>(desc->pixels[0]);
            const auto alpha = [&](Uint32 x, Uint32 y) { return texels[y * side + x] >> 24; };
            EXPECT_EQ(texels[side * side / 2 + side / 2] & 0xffffff, 0xffffffu) << "white inside";
            EXPECT_LT(alpha(side / 2, side / 2), 0xffu) << "seen through inside";
            EXPECT_GT(alpha(side / 2, side / 2), 0x80u) << "more than half opaque inside, as the "
                                                           "windows show a picture's pixel";
            // From the middle of each side inwards: the first pixel and the one a sixteenth in.
            const Uint32 mid = side / 2, in = side / 16 + 1;
            const std::pair<Uint32, Uint32> edge[4] = {
                {mid, 0}, {side - 1, mid}, {mid, side - 1}, {0, mid}};
            const std::pair<Uint32, Uint32> inward[4] = {
                {mid, in}, {side - 1 - in, mid}, {mid, side - 1 - in}, {in, mid}};
            for (int k = 0; k < 4; ++k)
            {
                SCOPED_TRACE(k);
                EXPECT_EQ(alpha(edge[k].first, edge[k].second) == 0xff, p.sides[k] != 0);
                EXPECT_EQ(alpha(inward[k].first, inward[k].second) == 0xff, p.sides[k] == 2);
            }
        }
}

// A station's theme is made from its notes into a track the radio plays, a WAVE file or an MP3
// file through the encoder, and read back through the sound engine's own file sources: a track
// they cannot read, or that lasts less than its minute, fails the build; so does a theme whose
// notes or length the builder refuses, at its line.
TEST_F(DataBuilder, AStationsThemeIsATrackOfAMinuteTheEngineReadsOrFailsTheBuild)
{
    const std::string theme = "# a theme\nseconds 60\ntempo 120\nmelody 220 247 277\nbass 110\n";
    const fs::path bin = Scratch("music-programs");
    Write(bin / "garbage", "#!/bin/sh\nfor a; do out=\"$a\"; done\necho not a track > \"$out\"\n");
    fs::permissions(bin / "garbage", fs::perms::owner_all);
    const struct
    {
        const char* name;
        std::string theme;
        const char* track;
        std::string encoder;
        const char* where; // empty: it builds
    } cases[] = {
        {"a WAVE theme", theme, "Music/T.wav", "lame", ""},
        {"an MP3 theme", theme, "Music/T.mp3", "lame", ""},
        {"an MP3 the engine cannot read", theme, "Music/T.mp3", (bin / "garbage").string(),
         "src/manifest.txt:1: "},
        {"an MP3 without its encoder", theme, "Music/T.mp3", (bin / "none").string(),
         "src/manifest.txt:1: "},
        {"a track of no kind the radio plays", theme, "Music/T.ogg", "lame",
         "src/manifest.txt:1: "},
        {"a theme shorter than a minute", "seconds 59\ntempo 120\nmelody 220\nbass 110\n",
         "Music/T.wav", "lame", "src/t.txt:1: "},
        {"a note the birds' band would hear", "seconds 60\ntempo 120\nmelody 220 990\nbass 110\n",
         "Music/T.wav", "lame", "src/t.txt:3: "},
        {"a theme without its bass", "# a theme\nseconds 60\ntempo 120\nmelody 220\n",
         "Music/T.wav", "lame", "src/t.txt:0: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path root = Scratch("music");
        Write(root / "src/t.txt", c.theme);
        Write(root / "src/manifest.txt", std::string("music t.txt ") + c.track + "\n");
        sVYRDataBuild build{(root / "src").string(), (root / "out").string(), ""};
        build.mp3Program = c.encoder;
        std::string failure;
        EXPECT_EQ(VYRBuildDataSet(build, failure), *c.where == '\0') << failure;
        EXPECT_EQ(failure.rfind(c.where, 0), 0u) << failure;
        if (*c.where == '\0')
            EXPECT_GT(fs::file_size(root / "out" / c.track), 4000u);
        fs::remove_all(root);
    }
    fs::remove_all(bin);
}

// The city view's keys, read back from the text file as the view's accelerator reads them: Home
// and End turn the view, and with Shift they turn the building the plop tool is placing, whose
// key handler acts on the two lot commands only.
TEST_F(DataBuilder, TheRepositorysSourcesGiveTheCityViewKeysThatTurnTheBuildingBeingPlaced)
{
    ASSERT_NO_FATAL_FAILURE(BuildRepository());
    cKWRefPtr<cKWDBSegmentPackedFile> text = Open("English/Varnholt Text.dat");
    ASSERT_TRUE(text);
    const cKWPersistResourceKey key(kPXWinKeyAcceleratorResType, 0x6a231eaa, 0x6a9362ef);
    Uint32 size = static_cast<Uint32>(std::max<Sint32>(text->GetRecordSize(key), 0));
    ASSERT_GT(size, 0u);
    std::string bytes(size, '\0');
    ASSERT_GE(text->ReadRecord(key, bytes.data(), size), 0);
    tPXKeyAcceleratorTable table;
    PXParseKeyAccelerators(bytes.data(), bytes.size(), table);
    constexpr Uint32 kShift = 0x10000, kHome = 0x24, kEnd = 0x23;
    const struct
    {
        Uint32 key;
        Uint32 command;
    } cases[] = {{kShift | kHome, 0x6a935cd5},
                 {kShift | kEnd, 0x6a935cd1},
                 {kHome, 0x6a935cc9},
                 {kEnd, 0x6a935ccc}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        const auto found = table.find(c.key);
        ASSERT_NE(found, table.end());
        EXPECT_EQ(found->second.type, c.command);
    }
}
