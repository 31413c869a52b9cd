#pragma once

#include "audio/cISndRegisterSet.h"
#include "audio/cISndResource.h"
#include "audio/engine/cSndAnyValue.h"
#include "util/cKWRefCount.h"

#include <cstddef>
#include <map>

// The register set: every value is a private copy kept in storage of its own. The walk's cursor
// is the last id handed out, so a walk goes on past values removed behind it.
class cSndRegisterSet : public cKWRefCountOf<cISndRegisterSet>
{
public:
    cSndRegisterSet() { mbHeap = true; }
    cSndRegisterSet(const cSndRegisterSet&) = delete;
    cSndRegisterSet& operator=(const cSndRegisterSet&) = delete;
    ~cSndRegisterSet() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    bool SetValue(const Uint32& id, const cSndAnyValue& value) override;
    bool RemoveValue(const Uint32& id) override;
    void Clear() override;
    bool First(Uint32* id, cSndAnyValue** value) override;
    bool Next(Uint32* id, cSndAnyValue** value) override;
    bool GetValue(const Uint32& id, cSndAnyValue& inout) override;
    bool HasValue(const Uint32& id) override;
    Uint32 Count() override { return static_cast<Uint32>(mValues.size()); }

protected:
    // Copies every value of other into this set, each by its own CloneInto.
    void CopyValuesFrom(const cSndRegisterSet& other);

private:
    struct cStored
    {
        alignas(std::max_align_t) unsigned char bytes[kSndAnyValueStorage];
        cSndAnyValue* value = nullptr;
        cStored() = default;
        cStored(const cStored&) = delete;
        cStored& operator=(const cStored&) = delete;
        ~cStored() { Destroy(); }
        void Destroy();
        void Fill(const cSndAnyValue& from) { value = from.CloneInto(bytes); }
    };

    std::map<Uint32, cStored> mValues;
    Uint32 mCursorId = 0;
    bool mbCursorValid = false;
};

// A register set that is also a resource of the database, known by its key. The stored forms
// belong to each class; Clone makes a new object of the same class.
template <class tSelf>
class tSndRegisterSetResource : public cSndRegisterSet, public cISndResource
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        if (!out)
            return false;
        if (iid == kSndResourceIID || iid == kKWPersistResourceIID)
        {
            *out = static_cast<cISndResource*>(this);
            cSndRegisterSet::AddRef();
            return true;
        }
        return cSndRegisterSet::QueryInterface(iid, out);
    }
    Uint32 AddRef() override { return cSndRegisterSet::AddRef(); }
    Uint32 Release() override { return cSndRegisterSet::Release(); }

    cKWPersistResourceKey* GetKey(cKWPersistResourceKey& out) const override
    {
        out = mKey;
        return &out;
    }
    bool SetKey(const cKWPersistResourceKey& key) override
    {
        mKey = key;
        return true;
    }
    Uint32 GetType() const override { return mKey.type; }
    Uint32 GetGroup() const override { return mKey.group; }
    Uint32 GetInstance() const override { return mKey.instance; }
    bool SetType(Uint32 type) override
    {
        mKey.type = type;
        return true;
    }
    bool SetGroup(Uint32 group) override
    {
        mKey.group = group;
        return true;
    }
    bool SetInstance(Uint32 instance) override
    {
        mKey.instance = instance;
        return true;
    }
    Uint32 GetRefCount() const override { return mRefCount; }

    bool Clone(Uint32 iid, void** out) override
    {
        auto* copy = new tSelf();
        copy->mKey = mKey;
        copy->CopyValuesFrom(*this);
        copy->cSndRegisterSet::AddRef();
        const bool answered = copy->QueryInterface(iid, out);
        copy->cSndRegisterSet::Release();
        return answered;
    }

protected:
    cKWPersistResourceKey mKey;
};

// A plain register set kept as a resource, such as the parents that samples inherit from.
// Its stored form follows the type of its key: binary or XML.
class cSndRegisterSetResource final : public tSndRegisterSetResource<cSndRegisterSetResource>
{
public:
    bool Read(cIKWReadStream* stream, Uint32 reserved1, Uint32 reserved2) override;
    bool Write(cIKWWriteStream* stream, Uint32 reserved1, Uint32 reserved2) override;
};

// A sound definition: the registers a sound starts from, kept as a resource.
// Definitions of the text type are stored as one line of text, the others as register sets.
class cSndSoundDefinition final : public tSndRegisterSetResource<cSndSoundDefinition>
{
public:
    bool Read(cIKWReadStream* stream, Uint32 reserved1, Uint32 reserved2) override;
    bool Write(cIKWWriteStream* stream, Uint32 reserved1, Uint32 reserved2) override;

    // One "TKDT" line into the own registers: false, keeping what was stored, when the
    // definition would play itself.
    bool ReadTextForm(cIKWReadStream* stream);
    bool WriteTextForm(cIKWWriteStream* stream);
};
