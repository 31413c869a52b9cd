#pragma once

#include "audio/cISndDataSource.h"

#include <atomic>

// A data source that answers as one and counts its references, deleted at the last release.
class cSndCountedDataSource : public cISndDataSource
{
public:
    cSndCountedDataSource() = default;
    cSndCountedDataSource(const cSndCountedDataSource&) = delete;
    cSndCountedDataSource& operator=(const cSndCountedDataSource&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

protected:
    ~cSndCountedDataSource() override = default;

private:
    std::atomic<Uint32> mRefCount{0};
};
