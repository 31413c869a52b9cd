#include "resdb/cKWProperty.h"
#include "resdb/cKWResourceKeyProperty.h"
#include "util/cPXFixedSizePool.h"

#include <gtest/gtest.h>

#include <vector>

// The global pools hand out heap blocks in the sanitised build, so the page layout of their
// parameters is shown on pooled pools made alike.
TEST(PropertyPools, APageHoldsSeventyTwoObjectsAndTheNextComesFromASecondPage)
{
    for (const std::size_t bytes : {sizeof(cKWProperty), sizeof(cKWResourceKeyProperty)})
    {
        SCOPED_TRACE(bytes);
        cPXFixedSizePool pool(static_cast<Uint32>(bytes), cKWProperty::PoolPageLog2(bytes),
                              cKWProperty::kPoolSlots, cKWProperty::kPoolReturnCount,
                              PXBlockSource::kPooled);
        cPXFixedSizePool::Page* first = pool.GetCurrentPage();
        ASSERT_NE(first, nullptr) << "the first page is made with the pool";
        EXPECT_EQ(pool.GetFullRing(), nullptr);
        EXPECT_EQ(pool.GetBlocksPerPage(), 72u);
        std::vector<void*> blocks;
        for (int i = 0; i < 72; ++i)
            blocks.push_back(pool.Allocate());
        for (void* block : blocks)
            EXPECT_EQ(pool.GetPage(block), first);
        blocks.push_back(pool.Allocate());
        EXPECT_NE(pool.GetPage(blocks.back()), first) << "the 73rd comes from a second page";
        EXPECT_EQ(pool.GetFullRing(), first);
        for (void* block : blocks)
            pool.Free(block);
    }
    EXPECT_EQ(KWPropertyPool().GetBlocksPerPage(), 72u);
    EXPECT_EQ(KWResourceKeyPropertyPool().GetBlocksPerPage(), 72u);
}
