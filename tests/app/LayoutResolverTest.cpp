/*
 * Checks how a layout gets its texts and images by key. The fixture registers a text and an image
 * factory and puts one resource of each kind into the segment; the resolver then finds them by
 * group and instance, whatever type the key names. The tests also pin down who owns the references
 * that come back.
 */
#include "app/cVYRLayoutResolver.h"
#include "resdb/cKWNamedResourceKey.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ImageResourceFixture.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kImageFactoryCID = 0x7e5a7101;

class LayoutResolver : public ::testing::Test, public cExemplarServices
{
protected:
    LayoutResolver()
    {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(
            manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, textFactory));
        EXPECT_TRUE(
            manager->RegisterFactory(kImageFactoryCID, cKWNamedResourceKey::kImageType, images));
        segment->Put({kKWTextResourceType, 0x10, 0x20}, TextBytes("Close"));
        segment->Put({cKWNamedResourceKey::kImageType, 0x46a006b0, 3}, TextBytes("pixels"));
    }

    cKWRefPtr<cKWTextResourceFactory> textFactory{new cKWTextResourceFactory};
    cKWRefPtr<cImageFactory> images{new cImageFactory};
    cKWRefPtr<cVYRLayoutResolver> resolver{new cVYRLayoutResolver};
};

} // namespace

TEST_F(LayoutResolver, TextsIgnoreTheKeysType)
{
    cPXString first;
    cPXString second;
    EXPECT_TRUE(resolver->GetText({kKWTextResourceType, 0x10, 0x20}, first));
    // 0x1234 is not the text type, yet the same text comes back.
    EXPECT_TRUE(resolver->GetText({0x1234, 0x10, 0x20}, second));
    EXPECT_STREQ(first.ToChar(), "Close");
    EXPECT_STREQ(second.ToChar(), "Close");
    EXPECT_FALSE(resolver->GetText({0, 0x10, 0x21}, first));

    cIKWString* text = resolver->NewText({0, 0x10, 0x20});
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->ToChar(), "Close");
    EXPECT_EQ(text->Release(), 0u) << "the caller holds the only reference";
    EXPECT_EQ(resolver->NewText({0, 0x10, 0x21}), nullptr);
}

TEST_F(LayoutResolver, ResourcesComeWithAReference)
{
    cIKWUnknown* image = resolver->GetResource({0, 0x46a006b0, 3});
    ASSERT_NE(image, nullptr);
    // Type 0 and the image type lead to the same object. Each call added a reference of its own,
    // hence the two releases.
    cIKWUnknown* again = resolver->GetResource({cKWNamedResourceKey::kImageType, 0x46a006b0, 3});
    EXPECT_EQ(again, image) << "the shared cached image";
    again->Release();
    image->Release();
    EXPECT_EQ(resolver->GetResource({0, 0x46a006b0, 4}), nullptr);

    void* raw = nullptr;
    EXPECT_TRUE(resolver->QueryInterface(kKWLayoutResolverIID, &raw));
    EXPECT_EQ(raw, static_cast<cIKWLayoutResolver*>(resolver.get()));
    EXPECT_FALSE(resolver->QueryInterface(0x7e5a0bad, &raw));
    // The successful query added one reference to the fixture's; the refused one added none, so
    // one is left after this release.
    EXPECT_EQ(resolver->Release(), 1u);
}
