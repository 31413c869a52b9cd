#pragma once

#include "editors/properties/cIVYRExemplarRegistry.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cKWSystemService.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <set>
#include <vector>

class cIKWMessageServer;
class cKWUnknownList;

// The exemplar registry service: every exemplar and cohort of the databases it was told about,
// their parent links kept current when a cohort changes, and kept filter queries. One count for
// the whole object lives in its plain reference-count part.
class cVYRExemplarRegistry : public cKWSystemService,
                             public cIVYRExemplarRegistry,
                             public cIKWMessageTarget,
                             public cPXRefCounted
{
public:
    cVYRExemplarRegistry();
    ~cVYRExemplarRegistry() override;
    cVYRExemplarRegistry(const cVYRExemplarRegistry&) = delete;
    cVYRExemplarRegistry& operator=(const cVYRExemplarRegistry&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // The system service
    bool Init() override;
    bool Shutdown() override;

    void RunQueries();
    bool Enumerate(cIVYRExemplarQueryFilter* filter, cIKWUnknownList* results);
    bool RegisterSegment(Uint32 segmentId, bool notify);
    bool OnCohortChanged(Uint32 group, Uint32 instance);

    // The registry
    bool RegisterExemplar(cIKWExemplar* exemplar, bool notify) override;
    bool UnregisterExemplar(cIKWExemplar* exemplar, bool notify) override;
    bool RegisterCohort(cIKWCohort* cohort) override;
    bool UnregisterCohort(cIKWCohort* cohort, bool notify) override;
    bool RunQuery(cIVYRExemplarQueryFilter* filter, cIKWUnknownList** out) override;
    bool AddQuery(cIVYRExemplarQueryFilter* filter) override;
    bool RemoveQuery(Uint32 queryId) override;
    bool RefreshQuery(Uint32 queryId) override;
    bool GetQueryResult(Uint32 queryId, cIKWUnknownList** out) override;

    // The message target
    bool DoMessage(cIKWMessage* message) override;

private:
    struct sQuery
    {
        cKWRefPtr<cIVYRExemplarQueryFilter> filter;
        cKWRefPtr<cKWUnknownList> results;
    };

    void _Clear();
    void _Changed();
    void _PostChanged(Uint32 type, Uint32 group, Uint32 instance, cIKWUnknown* object);

    std::vector<cKWRefPtr<cIKWExemplar>> mExemplars;
    std::set<cKWPersistResourceKey> mKeys;
    std::vector<cKWRefPtr<cIKWCohort>> mCohorts;
    std::map<Uint32, sQuery> mQueries;
    cKWRefPtr<cIKWMessageServer> mpMessageServer;
};
