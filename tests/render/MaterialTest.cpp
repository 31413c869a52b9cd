/*
 * Checks how material descriptions become materials, how a material gives up its textures, and how
 * the model allocator labels its blocks. The material tests take a new service from
 * _MaterialService, and two of them feed it the description built by _MaterialDescription. The
 * texture test runs on the texture manager's fixture and reads the outcome from its statistics
 * text. The allocator tests look at the word in front of a block or simply fill and free blocks.
 */
#include "tests/render/TextureTestSupport.h"

#include "framework/KWSystemServices.h"
#include "render/models/cVYRMaterial.h"
#include "render/models/cVYRMaterialService.h"
#include "render/models/cVYRModelAllocator.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Attach takes over the reference the query handed out instead of adding another. When the query
// fails the returned pointer is empty, which callers test with ASSERT_TRUE.
cKWRefPtr<cIVYRMaterialService> _MaterialService()
{
    cIVYRMaterialService* service = nullptr;
    cKWRefPtr<cIVYRMaterialService> held;
    if (KWQuery(cVYRMaterialService::Create(), kVYRMaterialServiceIID, &service))
        held.Attach(service);
    return held;
}

// Fills both stages whatever the count is, and passes the count on unclamped. A stage past the
// count therefore holds real values that the service has to ignore, and a count of 3 reaches it as
// 3.
cVYRMaterialDescription _MaterialDescription(Uint32 textures)
{
    cVYRMaterialDescription d;
    d.flags = 0x10001;
    d.alphaFunction = 4;
    d.depthFunction = 3;
    d.blendSource = 4;
    d.blendDestination = 5;
    d.alphaReference = 0x80ff;
    d.textureCount = textures;
    for (Uint32 k = 0; k < 2; ++k)
    {
        d.textures[k].id = static_cast<Sint32>(0x100 + k);
        d.textures[k].wrapS = 2;
        d.textures[k].wrapT = static_cast<Uint8>(k);
        d.textures[k].magFilter = 0;
        d.textures[k].minFilter = 7;
    }
    return d;
}

// The header word the size-class allocator keeps before a block.
Uint32 _BlockHeader(const void* block)
{
    // Copied bytewise, so the read needs no Uint32 object or alignment at that address.
    Uint32 header;
    std::memcpy(&header, static_cast<const Uint8*>(block) - 4, 4);
    return header;
}

} // namespace

TEST(MaterialService, DescriptionsBecomeMaterialsWithUnusedStagesMarked)
{
    const cKWRefPtr<cIVYRMaterialService> service = _MaterialService();
    ASSERT_TRUE(service);
    // The counts cover no stage, one, both, and one more than a material has; 3 has to come out as
    // 2.
    for (Uint32 count : {0u, 1u, 2u, 3u})
    {
        SCOPED_TRACE(count);
        cVYRMaterial* material = nullptr;
        ASSERT_TRUE(service->CreateMaterial(_MaterialDescription(count), material));
        EXPECT_EQ(material->refCount, 1u);
        EXPECT_EQ(material->enabled, 1u);
        // Not a plain copy of the description: 0x10001 goes in, and the result has bits 0, 7 and 8
        // set.
        EXPECT_EQ(material->flags, 0x0181u);
        // The high byte of the description's 0x80ff.
        EXPECT_EQ(material->alphaReference, 0x80u);
        EXPECT_EQ(material->alphaFunction, 4u);
        EXPECT_EQ(material->depthFunction, 3u);
        EXPECT_EQ(material->blendDestination, 5u);
        EXPECT_EQ(material->textureCount, std::min(count, 2u)) << "two stages at most";
        for (Uint32 k = 0; k < 2; ++k)
        {
            const cVYRMaterialStage& stage = material->stages[k];
            EXPECT_EQ(stage.texture, nullptr);
            EXPECT_EQ(stage.scale, 1.0f);
            if (k < count)
            {
                EXPECT_EQ(stage.envMode, 1u);
                EXPECT_EQ(stage.textureId, 0x100u + k);
                EXPECT_EQ(stage.wrapT, k);
                EXPECT_EQ(stage.minFilter, 7u);
            }
            else
            {
                // The description holds other values for this stage, such as wrapS 2 and magFilter
                // 0, so 3 and 1 show that nothing was copied from it.
                EXPECT_EQ(stage.envMode, kVYRMaterialStageUnused);
                EXPECT_EQ(stage.textureId, 0u);
                EXPECT_EQ(stage.wrapS, 3u);
                EXPECT_EQ(stage.magFilter, 1u);
            }
        }
        // CreateMaterial hands over one reference, which each round gives back here.
        material->Release();
    }
    cPXString report;
    service->WriteReport(report);
    EXPECT_STREQ(report.c_str(), "Nothing to report");
    EXPECT_FALSE(service->Reserved4(1, 2, 3));
    EXPECT_FALSE(service->Reserved6(1, 2));
    EXPECT_FALSE(service->Reserved7(1, 2));
}

TEST(MaterialService, IsAServiceOfItsOwnId)
{
    cKWFrameWork frameWork;
    // The global pointer refers to a local framework, so it is cleared at the end before the
    // framework goes out of scope.
    KWSetFrameWork(&frameWork);
    cKWRefPtr<cIVYRMaterialService> service = _MaterialService();
    void* part = nullptr;
    // The query adds a reference of its own, dropped by system->Release() below after the
    // framework has let the service go.
    ASSERT_TRUE(service->QueryInterface(kKWSystemServiceIID, &part));
    auto* system = static_cast<cIKWSystemService*>(part);
    EXPECT_EQ(system->GetServiceID(), kVYRMaterialServiceID);
    EXPECT_EQ(system->GetServicePriority(), 1249000);
    EXPECT_TRUE(system->Init());
    ASSERT_TRUE(frameWork.AddSystemService(system));
    cKWRefPtr<cIVYRMaterialService> found;
    EXPECT_TRUE(KWGetSystemService(kVYRMaterialServiceID, kVYRMaterialServiceIID, found));
    EXPECT_EQ(found.get(), service.get());
    frameWork.RemoveSystemService(system);
    system->Release();
    KWSetFrameWork(nullptr);
}

// The material's last reference gives its textures back to the manager.
TEST_F(TextureManagerFixture, AMaterialReleasesItsTexturesAtItsLastReference)
{
    std::vector<const void*> table;
    std::vector<Uint8> bytes;
    const cVYRTextureDesc desc = TestImageDesc(8, 8, 1, table, bytes);
    cVYRTexture* first = nullptr;
    cVYRTexture* second = nullptr;
    ASSERT_TRUE(textures->CreateTexture(&desc, &first));
    ASSERT_TRUE(textures->CreateTexture(&desc, &second));
    const cKWRefPtr<cIVYRMaterialService> service = _MaterialService();
    cVYRMaterial* material = nullptr;
    ASSERT_TRUE(service->CreateMaterial(_MaterialDescription(2), material));
    // The pointers are stored without AddRef, so the material takes over the references
    // CreateTexture gave. The test must not release the textures itself.
    material->stages[0].texture = first;
    material->stages[1].texture = second;
    material->AddRef();
    // This is not the last reference, so the textures keep their count of 2. The next Release
    // reaches 0, and both then count as awaiting reuse instead of in use.
    EXPECT_EQ(material->Release(), 1u);
    EXPECT_EQ(first->refCount, 2u);
    EXPECT_EQ(material->Release(), 0u);
    EXPECT_EQ(Statistics(), "Textures: 0 (0.0 MB) in use, 2 (0.0 MB) awaiting reuse, 2 (0.0 MB) "
                            "total\n");
}

TEST(ModelAllocator, PooledRequestsTakeTheSmallestClassThatHoldsTheirHeader)
{
    cVYRModelAllocator pooled(PXBlockSource::kPooled);
    // An expected header is the class number in the top byte and the requested size below it. With
    // the 4-byte header, 4 needs 8 bytes (class 0), 5 needs 9 (class 1), and 2044 needs exactly
    // 2048 (class 8). 2045 would need 2049 and becomes a large block.
    const std::pair<Uint32, Uint32> cases[] = {
        {4, 0u << 24 | 4},
        {5, 1u << 24 | 5},
        {2044, 8u << 24 | 2044},
        {2045, cPXSmallBlockAllocator::kLargeBlockFlag},
    };
    for (const auto& [size, header] : cases)
    {
        void* block = pooled.Allocate(size);
        ASSERT_NE(block, nullptr);
        // For a large block the flag alone is compared; the rest of its header word is left open.
        if (header & cPXSmallBlockAllocator::kLargeBlockFlag)
            EXPECT_NE(_BlockHeader(block) & cPXSmallBlockAllocator::kLargeBlockFlag, 0u) << size;
        else
            EXPECT_EQ(_BlockHeader(block), header) << size;
        // Writes each requested byte before the block goes back, so the whole size has to be
        // usable.
        std::memset(block, 0xab, size);
        pooled.Free(block);
    }
    pooled.Free(nullptr);
}

TEST(ModelAllocator, TheProgramWideAllocatorServesAndTakesBackBlocks)
{
    // 2044 and 2045 lie on either side of the limit between pooled and large blocks.
    void* small = VYRModelAlloc(2044);
    void* large = VYRModelAlloc(2045);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    std::memset(small, 1, 2044);
    std::memset(large, 2, 2045);
    // The second argument differs from call to call and never matches the size of the block.
    VYRModelFree(small, 0);
    VYRModelFree(large, 7);
    VYRModelFree(nullptr, 16);
}
