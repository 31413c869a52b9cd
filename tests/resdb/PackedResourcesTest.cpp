#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/PackedSegmentFixture.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

namespace
{

constexpr Uint32 kType = 0x1000;
constexpr Uint32 kFactoryCID = 0x7e5a1002;

// Resources built by the manager from packed files on disk, across several of them.
class PackedResources : public cPackedSegmentTest
{
protected:
    void SetUp() override
    {
        cPackedSegmentTest::SetUp();
        ASSERT_TRUE(mManager->RegisterFactory(kFactoryCID, kType, mFactory));
    }

    // Writes a packed file holding the records, then opens it again for reading only.
    cPackedSegmentPtr PackedFile(const std::string& name,
                                 const std::vector<std::pair<Uint32, std::string>>& records)
    {
        {
            cPackedSegmentPtr writer = Opened(true, name);
            for (const auto& [instance, data] : records)
                EXPECT_TRUE(Write(*writer, Key(instance, kType), data));
            EXPECT_TRUE(writer->Close());
        }
        return Opened(false, name);
    }

    std::string Resource(Uint32 instance)
    {
        void* out = nullptr;
        if (!mManager->GetResource(Key(instance, kType), kTestResourceIID, &out, 0, 0))
            return "<none>";
        cKWRefPtr<cTestResource> resource;
        resource.Attach(static_cast<cTestResource*>(out));
        return std::string(resource->bytes.begin(), resource->bytes.end());
    }

    cKWRefPtr<cKWPersistResourceManager> mManager{new cKWPersistResourceManager};
    cKWRefPtr<cTestFactory> mFactory{new cTestFactory({kType})};
};

} // namespace

TEST_F(PackedResources, TheLaterRegisteredFileWinsAKeyAndOthersStillAnswer)
{
    // Long enough to be stored compressed, so the manager reads through the decoder too.
    const std::string compressible(4000, 'a');
    auto base = PackedFile("base.dat", {{1, "base one"}, {2, compressible}});
    auto patch = PackedFile("patch.dat", {{1, "patched one"}, {3, "only in the patch"}});
    ASSERT_TRUE(mManager->RegisterSegment(base));
    ASSERT_TRUE(mManager->RegisterSegment(patch));

    EXPECT_EQ(Resource(1), "patched one");
    EXPECT_EQ(Resource(2), compressible);
    EXPECT_EQ(Resource(3), "only in the patch");
    EXPECT_EQ(Resource(4), "<none>");
    EXPECT_TRUE(mManager->IsResourceCached(Key(1, kType)));
}

TEST_F(PackedResources, ACorruptFileIsRefusedAndTheOthersAreUnaffected)
{
    auto good = PackedFile("good.dat", {{1, "good"}});
    WriteFile("bad.dat", std::string(200, 'x'));
    cPackedSegmentPtr bad = Segment("bad.dat");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bad->Open(true, false));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.dat"), std::string::npos);
    ASSERT_TRUE(mManager->RegisterSegment(good));
    EXPECT_EQ(Resource(1), "good");
}
