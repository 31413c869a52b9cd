#pragma once

#include "audio/cISndDataSourceCreator.h"
#include "util/cKWRefPtr.h"

#include <atomic>
#include <list>

class cIKWPersistResourceManager;

constexpr Uint32 kSndResourceType = 0x2026960b;
constexpr Uint32 kSndMP3DataSourceClassID = 0x3cec2b47;

// Turns a sound id into a source over its sound resource: the first of its groups whose
// resource a database segment holds gives the key, and the decoders are tried on it in a fixed
// order, the first that accepts the resource winning.
class cSndResourceDataSourceCreator final : public cISndDataSourceCreator
{
public:
    cSndResourceDataSourceCreator();
    ~cSndResourceDataSourceCreator() override;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool CreateDataSource(Uint32 soundId, Uint32 a, Uint32 b, Uint32 iid, void** out) override;
    bool AddGroup(Uint32 previous, const cIKWString& text) override;
    void RemoveGroup(Uint32 group) override;

    const std::list<Uint32>& GetGroups() const { return mGroups; }

private:
    std::atomic<Uint32> mRefCount{0};
    cKWRefPtr<cIKWPersistResourceManager> mpResources;
    std::list<Uint32> mGroups;
};
