#pragma once

#include "util/cPXFixedPool.h"

#include <memory>

// The block pool of one kind of input message: one message is made for every mouse move and key
// stroke, so they come from fixed-size blocks that are reused newest first. Main thread only,
// like the messages.
class cKWInputMessagePool
{
public:
    explicit cKWInputMessagePool(Uint32 blockBytes);
    cKWInputMessagePool(const cKWInputMessagePool&) = delete;
    cKWInputMessagePool& operator=(const cKWInputMessagePool&) = delete;

    // Null when the pool cannot grow.
    void* Take();
    void Give(void* block);

    const cPXFixedPool& GetPool() const { return *mpPool; }
    Uint32 GetBlocksOut() const { return mBlocksOut; }
    // A fresh pool taking its blocks from the source; refused while a block is out. The
    // sanitised build hands out heap blocks, and tests reach the pooled path through this.
    bool SetSource(PXBlockSource source);

private:
    const Uint32 mBlockBytes;
    std::unique_ptr<cPXFixedPool> mpPool;
    Uint32 mBlocksOut = 0;
};
