#pragma once

#include "effects/cVYREffectsManager.h"
#include "resdb/cKWPersistResourceBase.h"
#include "resdb/cKWPersistResourceFactoryBase.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <utility>
#include <vector>

class cIKWReadStream;
class cIKWWriteStream;

constexpr Uint32 kVYREffectsResourceType = 0xea5118b0;
constexpr Uint32 kVYREffectsResourceFactoryCID = 0xea5118b5;

// Effects descriptions in their compiled form, as the packed files hold them: the described
// effects with their components, and the sequences they play. The effects manager takes them in
// after the description files of the data folder, so a loose file can stand in for one.
class cVYREffectsResource final : public cKWPersistResourceBase
{
public:
    static constexpr Uint16 kVersion = 1;

    cVYREffectsResource() = default;

    bool QueryInterface(Uint32 iid, void** out) override;

    // Reads the form Write gives. A component of a kind that is not known, or bytes that end
    // early, refuse the whole record and leave it empty.
    bool Read(cIKWReadStream& stream);
    bool Write(cIKWWriteStream& stream) const;
    // The record's bytes, as the factory writes them.
    std::vector<Uint8> GetRecordBytes() const;
    // Parses effects description files into a resource; the parser's complaint on failure.
    static bool ParseDescriptionFiles(const std::vector<cPXString>& paths,
                                      cVYREffectsResource& out, cPXString& failure);

    // Everything the manager describes, copied into the resource.
    void TakeFrom(const cVYREffectsManager& manager);
    // Adds every effect and sequence to the manager; an effect it describes already is kept.
    void AddTo(cVYREffectsManager& manager) const;

    std::vector<sVYREffectDescription> effects;
    std::vector<std::pair<cPXString, cKWRefPtr<cIVYREffectDescription>>> sequences;

private:
    ~cVYREffectsResource() override = default;
};

// Makes, reads and writes the compiled effects resources.
class cVYREffectsResourceFactory final : public cKWPersistResourceFactoryBase
{
public:
    cVYREffectsResourceFactory() = default;

    // The class registry's creation function: a factory with a count of 0.
    static cIKWUnknown* Create();

    using cKWPersistResourceFactoryBase::CreateInstance;
    bool CreateInstance(Uint32 type, Uint32 iid, void** out) override;
    bool ReadResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;
    bool WriteResourceData(cIKWPersistResource* resource, cIKWDBTypedRecord* record) override;

private:
    ~cVYREffectsResourceFactory() override = default;
};
