#pragma once

// A framework whose resource manager serves exemplars and cohorts from an in-memory segment,
// and builders of exemplar records in both forms.

#include "framework/cKWFrameWork.h"
#include "resdb/cKWCohort.h"
#include "resdb/cKWCohortFactory.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarFactory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

// Little-endian pieces of binary records.
inline cBytes U8(Uint8 value)
{
    return {value};
}

inline cBytes U32(Uint32 value)
{
    return {static_cast<Uint8>(value), static_cast<Uint8>(value >> 8),
            static_cast<Uint8>(value >> 16), static_cast<Uint8>(value >> 24)};
}

inline cBytes KeyBytes(const cKWPersistResourceKey& key)
{
    cBytes bytes = U32(key.type);
    for (Uint32 word : {key.group, key.instance})
    {
        const cBytes more = U32(word);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
}

inline cBytes Join(std::initializer_list<cBytes> pieces)
{
    cBytes bytes;
    for (const cBytes& piece : pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

inline cBytes TextBytes(const std::string& text)
{
    return cBytes(text.begin(), text.end());
}

// A value property: id, kind 0, the record's value code and its payload.
inline cBytes ValueProperty(Uint32 id, Uint32 code, const cBytes& payload)
{
    return Join({U32(id), U8(0), U32(code), payload});
}

inline cBytes ReferenceProperty(Uint32 id, const cKWPersistResourceKey& key)
{
    return Join({U32(id), U8(1), KeyBytes(key)});
}

// A binary record: signature, parent key, count, then the properties as given.
inline cBytes BinaryRecord(const char* signature, const cKWPersistResourceKey& parent, Uint32 count,
                           std::initializer_list<cBytes> properties)
{
    cBytes bytes(signature, signature + 8);
    const cBytes head = Join({KeyBytes(parent), U32(count)});
    bytes.insert(bytes.end(), head.begin(), head.end());
    for (const cBytes& property : properties)
        bytes.insert(bytes.end(), property.begin(), property.end());
    return bytes;
}

inline cKWPersistResourceKey ExemplarKey(Uint32 instance, Uint32 group = 0x100)
{
    return {kKWExemplarType, group, instance};
}

inline cKWPersistResourceKey CohortKey(Uint32 instance, Uint32 group = 0x200)
{
    return {kKWCohortType, group, instance};
}

// The framework and its resource manager, set up for the object's lifetime. Given a framework
// that is already current, only the resource manager joins it, for the object's lifetime.
class cExemplarServices
{
public:
    cExemplarServices() : mFrameWork(mOwnFrameWork), mbOwnFrameWork(true)
    {
        KWSetFrameWork(&mFrameWork);
        _AddManager();
    }
    explicit cExemplarServices(cKWFrameWork& frameWork) : mFrameWork(frameWork) { _AddManager(); }
    ~cExemplarServices()
    {
        manager->Shutdown();
        mFrameWork.RemoveSystemService(manager);
        if (mbOwnFrameWork)
            KWSetFrameWork(nullptr);
    }
    cExemplarServices(const cExemplarServices&) = delete;
    cExemplarServices& operator=(const cExemplarServices&) = delete;

private:
    void _AddManager()
    {
        EXPECT_TRUE(mFrameWork.AddSystemService(manager));
        EXPECT_TRUE(
            manager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, exemplarFactory));
        EXPECT_TRUE(manager->RegisterFactory(kKWCohortFactoryCID, kKWCohortType, cohortFactory));
        EXPECT_TRUE(manager->AddSegment(segment));
    }

public:
    // The resource of the key from the manager in the interface; empty when there is none.
    template <typename T>
    cKWRefPtr<T> Get(const cKWPersistResourceKey& key, Uint32 iid)
    {
        void* out = nullptr;
        cKWRefPtr<T> resource;
        if (manager->GetResource(key, iid, &out, 0, 0))
            resource.Attach(static_cast<T*>(out));
        return resource;
    }
    cKWRefPtr<cIKWExemplar> GetExemplar(const cKWPersistResourceKey& key)
    {
        return Get<cIKWExemplar>(key, kKWExemplarIID);
    }
    cKWRefPtr<cIKWCohort> GetCohort(const cKWPersistResourceKey& key)
    {
        return Get<cIKWCohort>(key, kKWCohortIID);
    }

    cKWRefPtr<cKWPersistResourceManager> manager{new cKWPersistResourceManager};
    cKWRefPtr<cKWExemplarFactory> exemplarFactory{new cKWExemplarFactory};
    cKWRefPtr<cKWCohortFactory> cohortFactory{new cKWCohortFactory};
    cKWRefPtr<cTestSegment> segment{new cTestSegment(1)};

private:
    cKWFrameWork mOwnFrameWork;
    cKWFrameWork& mFrameWork;
    bool mbOwnFrameWork = false;
};

class cExemplarDatabase : public ::testing::Test, public cExemplarServices
{
};
