/*
 * Checks when a named resource key fetches its image and when it makes do with one already at
 * hand. The fixture stores a single image and registers a factory whose read counter shows whether
 * an image was really built or came from the cache.
 */
#include "resdb/cKWNamedResourceKey.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ImageResourceFixture.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kImageFactoryCID = 0x7e5a7001;

class NamedResourceKey : public ::testing::Test, public cExemplarServices
{
protected:
    NamedResourceKey()
    {
        // Members are initialised before the constructor body runs, so the factory already exists
        // here although it is declared further down.
        EXPECT_TRUE(
            manager->RegisterFactory(kImageFactoryCID, cKWNamedResourceKey::kImageType, factory));
        // Only instance 5 has data; the tests use instance 6 for an image that can't be found.
        segment->Put({cKWNamedResourceKey::kImageType, 0x46a006b0, 5}, TextBytes("pixels"));
    }

    cKWRefPtr<cImageFactory> factory{new cImageFactory};
};

} // namespace

TEST_F(NamedResourceKey, TypeZeroNamesAnImage)
{
    // The record is stored under kImageType, so finding it with type 0 shows that zero is replaced
    // by that type. The constructor loads at once.
    cKWNamedResourceKey image(0, 0x46a006b0, 5, cKWNamedResourceKey::kStoredFormat, false);
    ASSERT_NE(image.GetImage(), nullptr);
    EXPECT_EQ(factory->reads.load(), 1);
    cKWNamedResourceKey missing(0, 0x46a006b0, 6, cKWNamedResourceKey::kStoredFormat, false);
    EXPECT_EQ(missing.GetImage(), nullptr);
    EXPECT_FALSE(missing.Load());

    cKWNamedResourceKey copy(image);
    EXPECT_EQ(copy.GetImage(), image.GetImage()) << "a copy holds the same image";
    // The format asked for is kept, in both forms of the key and in copies.
    EXPECT_EQ(copy.GetPixelFormat(), cKWNamedResourceKey::kStoredFormat);
    // Instance 6 has no image, so the format is kept even when loading fails.
    EXPECT_EQ(cKWNamedResourceKey(0, 0x46a006b0, 6, 3, false).GetPixelFormat(), 3u);
    EXPECT_EQ(cKWNamedResourceKey(cPXString("missing.png"), 2, false).GetPixelFormat(), 2u);
    EXPECT_EQ(cKWNamedResourceKey().GetPixelFormat(), cKWNamedResourceKey::kStoredFormat);
}

TEST_F(NamedResourceKey, OnlyTheFreshFlagFetchesAgain)
{
    cKWNamedResourceKey shared({0, 0x46a006b0, 5}, cKWNamedResourceKey::kStoredFormat, false);
    cIKWUnknown* first = shared.GetImage();
    EXPECT_TRUE(shared.Load());
    EXPECT_EQ(shared.GetImage(), first);
    EXPECT_EQ(factory->reads.load(), 1);

    cKWNamedResourceKey fresh({0, 0x46a006b0, 5}, cKWNamedResourceKey::kStoredFormat, true);
    cIKWUnknown* own = fresh.GetImage();
    EXPECT_NE(own, first) << "a fresh copy bypasses the cache";
    EXPECT_TRUE(fresh.Load());
    EXPECT_NE(fresh.GetImage(), own);
    // One read for the shared key, one when the fresh key was constructed and one for its Load
    // make three.
    EXPECT_EQ(factory->reads.load(), 3);
}

TEST_F(NamedResourceKey, AnEmptyHolderLoadsWhenKeyed)
{
    cKWNamedResourceKey image;
    EXPECT_EQ(image.GetImage(), nullptr);
    image.SetKey({cKWNamedResourceKey::kImageType, 0x46a006b0, 5});
    EXPECT_EQ(image.GetImage(), nullptr) << "setting the key does not load";
    // A changed key takes effect only through this explicit call.
    EXPECT_TRUE(image.Load());
}
