#pragma once

#include "util/cIKWUnknown.h"

class cIKWCohort;
class cIKWExemplar;
class cIKWUnknownList;

constexpr Uint32 kVYRExemplarRegistryCID = 0x252ea0df;
constexpr Uint32 kVYRExemplarRegistryServiceID = 0x2533df21;
constexpr Uint32 kVYRExemplarRegistryIID = 0xa52ea0c8;
constexpr Sint32 kVYRExemplarRegistryPriority = 999999;

// Received: data word 1 the segment id, data word 2 non-zero to notify.
constexpr Uint32 kVYRMessageRegistryScanSegment = 0x2537d4ed;
// Posted after the registered exemplars changed; carries nothing.
constexpr Uint32 kVYRMessageExemplarRegistryChanged = 0x2537f799;

// A query over the registered exemplars. A kept query is stored under its id (0 is none); the
// stored results of a live one are refreshed whenever the registry changes.
class cIVYRExemplarQueryFilter : public cIKWUnknown
{
public:
    virtual Uint32 GetID() const = 0;
    virtual bool Matches(cIKWExemplar* exemplar) = 0;
    virtual bool IsKept() const = 0;
    virtual bool IsLive() const = 0;
};

// The developer tools' list of every exemplar and cohort they were told about, with their
// parent links kept current and filter queries over the exemplars.
class cIVYRExemplarRegistry : public cIKWUnknown
{
public:
    virtual bool RegisterExemplar(cIKWExemplar* exemplar, bool notify) = 0;
    virtual bool UnregisterExemplar(cIKWExemplar* exemplar, bool notify) = 0;
    virtual bool RegisterCohort(cIKWCohort* cohort) = 0;
    virtual bool UnregisterCohort(cIKWCohort* cohort, bool notify) = 0;
    // The out list is a new list with one reference for the caller.
    virtual bool RunQuery(cIVYRExemplarQueryFilter* filter, cIKWUnknownList** out) = 0;
    virtual bool AddQuery(cIVYRExemplarQueryFilter* filter) = 0;
    virtual bool RemoveQuery(Uint32 queryId) = 0;
    // Id 0 refreshes every live query.
    virtual bool RefreshQuery(Uint32 queryId) = 0;
    virtual bool GetQueryResult(Uint32 queryId, cIKWUnknownList** out) = 0;
};
