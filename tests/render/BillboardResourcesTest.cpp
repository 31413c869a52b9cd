/*
 * Feeds hand-made byte streams to the billboard resource factory and checks which it accepts and
 * what the resources then hold. The fixture keeps one factory; its Read creates a resource, gives
 * it a key, reads the bytes and asks for the wanted interface, returning null if the creation, the
 * read or the query fails. Description streams come from a shared helper, layer streams from the
 * test that varies their length.
 */
#include "tests/resdb/ResDBTestSupport.h"

#include "render/models/cVYRBillboardResources.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Least significant byte first: 0x7ab50e44 becomes 44 0e b5 7a.
void _BillboardPut(cBytes& bytes, Uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<Uint8>(value >> (8 * i)));
}

class BillboardResourcesTest : public ::testing::Test
{
protected:
    BillboardResourcesTest()
        : factory(static_cast<cIKWPersistResourceFactory*>(cVYRBillboardResourceFactory::Create()))
    {
    }

    // A resource of the type read from the bytes under the instance; null when it failed.
    template <typename T>
    cKWRefPtr<T> Read(Uint32 type, Uint32 iid, Uint32 instance, const cBytes& bytes)
    {
        void* out = nullptr;
        if (!factory->CreateInstance(type, kKWPersistResourceIID, &out))
            return {};
        cKWRefPtr<cIKWPersistResource> resource;
        resource.Attach(static_cast<cIKWPersistResource*>(out));
        const cKWPersistResourceKey key(type, 7, instance);
        // The key goes in before the read, because a description falls back on its own instance
        // for levels without a layer id.
        resource->SetKey(key);
        const cKWRefPtr<cTestRecord> record(new cTestRecord(key, nullptr, true, bytes));
        if (!factory->ReadResourceData(resource, record) || !resource->QueryInterface(iid, &out))
            return {};
        cKWRefPtr<T> held;
        held.Attach(static_cast<T*>(out));
        return held;
    }

    // Six header words, the levels and a closing 0x77; with five levels that is 12 words, 48
    // bytes.
    static cBytes Description(const std::vector<Uint32>& levels)
    {
        cBytes bytes;
        for (const Uint32 word : {kVYRBillboardDescriptionType, 0x7ab50e44u, 2u, 3u,
                                  kVYRBillboardLayerType, 5u})
            _BillboardPut(bytes, word);
        for (const Uint32 level : levels)
            _BillboardPut(bytes, level);
        _BillboardPut(bytes, 0x77);
        return bytes;
    }

    cKWRefPtr<cIKWPersistResourceFactory> factory;
};

} // namespace

// The levels have the sizes 8, 16, 32, 73 and 146, and a scale is the level's size over the size
// its layer belongs to. In the third case 0x3000 is stored at level 2, so level 4 borrows it at
// 146 / 32, while levels 0 and 1 take the own instance 0x1000 at level 1's size: 8 / 16 and 1. In
// the first case the small values 5 and 9 end as 0x1000 too.
TEST_F(BillboardResourcesTest, LevelsAreFilledDownwardsThenUpwards)
{
    const struct
    {
        const char* name;
        Uint32 instance;
        std::vector<Uint32> stored;
        std::vector<Uint32> ids;
        std::vector<Float32> scales;
    } cases[] = {
        {"offsets and a shared large layer",
         0x1000,
         {5, 9, 0, 0x2000, 0x2000},
         {0x1000, 0x1000, 0x1000, 0x2000, 0x2000},
         {8.0f / 32, 16.0f / 32, 1.0f, 73.0f / 146, 1.0f}},
        {"only the own layer",
         0x1000,
         {0, 0, 0, 0, 0},
         {0x1000, 0x1000, 0x1000, 0x1000, 0x1000},
         {8.0f / 146, 16.0f / 146, 32.0f / 146, 73.0f / 146, 1.0f}},
        {"the largest level takes a smaller level's layer",
         0x1000,
         {0, 0, 0x3000, 0, 0},
         {0x1000, 0x1000, 0x3000, 0x3000, 0x3000},
         {8.0f / 16, 1.0f, 1.0f, 73.0f / 32, 146.0f / 32}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const cKWRefPtr<cIVYRBillboardDescription> description =
            Read<cIVYRBillboardDescription>(kVYRBillboardDescriptionType,
                                            kVYRBillboardDescriptionIID, c.instance,
                                            Description(c.stored));
        ASSERT_TRUE(description);
        const cVYRBillboardDescriptionRecord& record = *description->GetDescription();
        EXPECT_EQ(std::vector<Uint32>(record.levelIds, record.levelIds + 5), c.ids);
        for (int level = 0; level < 5; ++level)
            EXPECT_FLOAT_EQ(record.levelScales[level], c.scales[level]) << level;
        EXPECT_EQ(record.textureType, 0x7ab50e44u);
        EXPECT_EQ(record.layerType, kVYRBillboardLayerType);
        EXPECT_EQ(record.value, 0x77u);
    }
}

// With instance 0 and every stored level 0 there is no id left to fall back on.
TEST_F(BillboardResourcesTest, DescriptionsWithoutALayerOrCutShortFail)
{
    EXPECT_FALSE(Read<cIVYRBillboardDescription>(kVYRBillboardDescriptionType,
                                                 kVYRBillboardDescriptionIID, 0,
                                                 Description({0, 0, 0, 0, 0})))
        << "every level 0";
    // The cuts fall on word boundaries, from 0 to 44 of the 48 bytes, so the last one lacks just
    // the closing word.
    const cBytes whole = Description({0, 0, 3, 4, 5});
    for (std::size_t size = 0; size < whole.size(); size += 4)
        EXPECT_FALSE(Read<cIVYRBillboardDescription>(
            kVYRBillboardDescriptionType, kVYRBillboardDescriptionIID, 0x10,
            cBytes(whole.begin(), whole.begin() + size)))
            << size;
    cBytes wrongMagic = whole;
    // One bit of the leading type word is flipped; the length and the rest stay as they were.
    wrongMagic[0] ^= 1;
    EXPECT_FALSE(Read<cIVYRBillboardDescription>(kVYRBillboardDescriptionType,
                                                 kVYRBillboardDescriptionIID, 0x10, wrongMagic));
}

// Two cells need 16 bytes after the header, so 17 and 15 both fail. The count 0x20000000 times 8
// bytes is 2 to the 32nd, which wraps to 0 in 32 bits and would then match the empty cell data.
TEST_F(BillboardResourcesTest, ALayerHoldsExactlyTheCellsItCounts)
{
    const struct
    {
        Uint32 counted;
        std::size_t cells;
        int extraBytes;
        bool read;
    } cases[] = {
        {2, 2, 0, true}, {0, 0, 0, true}, {2, 2, 1, false}, {2, 2, -1, false},
        {3, 2, 0, false}, {0x20000000, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.counted << " " << c.extraBytes);
        cBytes bytes;
        _BillboardPut(bytes, kVYRBillboardLayerType);
        for (Uint32 word : {8u, 1u, 1u, 0u, 0u, 0u, 0u})
            _BillboardPut(bytes, word);
        _BillboardPut(bytes, c.counted);
        for (std::size_t cell = 0; cell < c.cells * 8; ++cell)
            bytes.push_back(static_cast<Uint8>(cell));
        if (c.extraBytes > 0)
            bytes.push_back(0);
        else if (c.extraBytes < 0)
            bytes.pop_back();
        const cKWRefPtr<cIVYRBillboardLayerResource> layer = Read<cIVYRBillboardLayerResource>(
            kVYRBillboardLayerType, kVYRBillboardLayerIID, 1, bytes);
        EXPECT_EQ(static_cast<bool>(layer), c.read);
        if (layer)
        {
            // The data starts after the type word, so its first word is the heading count.
            EXPECT_EQ(layer->GetData()[0], 8u);
        }
    }
}

TEST_F(BillboardResourcesTest, TheFactoryServesBothTypesOnly)
{
    // out starts non-null, so the null seen after the refusal was written by CreateInstance; model
    // below is set up the same way.
    void* out = &factory;
    EXPECT_FALSE(factory->CreateInstance(0x5ad0e817, kKWPersistResourceIID, &out));
    EXPECT_EQ(out, nullptr);
    // A known type is refused as well when it is asked for the other type's interface.
    EXPECT_FALSE(factory->CreateInstance(kVYRBillboardLayerType, kVYRBillboardDescriptionIID, &out));
    ASSERT_TRUE(
        factory->CreateInstance(kVYRBillboardDescriptionType, kVYRBillboardDescriptionIID, &out));
    cKWRefPtr<cIVYRBillboardDescription> description;
    description.Attach(static_cast<cIVYRBillboardDescription*>(out));
    void* model = &factory;
    EXPECT_FALSE(description->CreateBillboardModel(&model));
    EXPECT_EQ(model, nullptr);
    const cKWRefPtr<cTestRecord> record(new cTestRecord({}, nullptr, true, {}));
    EXPECT_FALSE(factory->WriteResourceData(nullptr, record));
}
