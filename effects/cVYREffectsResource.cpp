/*
 * Stores described effects and sequences as one versioned binary record and restores them. Write
 * and Read go through the fields in the same order with no tags between them, so a change to one
 * needs the same change in the other and a new version. The factory carries the bytes between a
 * database record and memory streams. Descriptions come in from text files through a temporary
 * manager, and AddTo merges them into a running one without replacing what it already has.
 */
#include "effects/cVYREffectsResource.h"

#include "effects/cVYRDecalEffect.h"
#include "effects/cVYREffectSequence.h"
#include "effects/cVYRGameEffect.h"
#include "effects/cVYRSoundEffect.h"
#include "framework/cKWReadStreamBase.h"
#include "framework/cKWWriteStreamBase.h"
#include "resdb/cIKWDBRecord.h"
#include "resdb/cIKWDBTypedRecord.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

// The record is read in pieces, so a size it claims but does not hold costs nothing.
constexpr Uint32 kEffectsRecordChunk = 4096;

// Reads from a vector it does not own, which must outlive it and keep its size. After one failed
// read or skip the later ones fail too, so callers may check once at the end.
class cEffectsBytesReader final : public cKWReadStreamBase
{
public:
    explicit cEffectsBytesReader(const std::vector<Uint8>& bytes) : mBytes(bytes) {}
    bool ReadBytes(void* data, Uint32 size) override
    {
        // Compared with what is left rather than by adding, which could overflow. With 10 bytes
        // and 8 already read, a request for 4 exceeds the remaining 2 and fails. The position
        // never passes the end, so the subtraction cannot wrap.
        if (mbFailed || size > mBytes.size() - mAt)
        {
            mbFailed = true;
            return false;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (size)
            std::memcpy(data, mBytes.data() + mAt, size);
        mAt += size;
        return true;
    }
    bool Skip(Uint32 size) override
    {
        if (mbFailed || size > mBytes.size() - mAt)
        {
            mbFailed = true;
            return false;
        }
        mAt += size;
        return true;
    }
    bool AtEnd() const { return mAt == mBytes.size(); }

private:
    const std::vector<Uint8>& mBytes;
    size_t mAt = 0;
};

// Collects everything in memory, growing as needed; its own writes report no failure.
class cEffectsBytesWriter final : public cKWWriteStreamBase
{
public:
    bool WriteBytes(const void* data, Uint32 size) override
    {
        const auto* from = static_cast<const Uint8*>(data);
        bytes.insert(bytes.end(), from, from + size);
        return true;
    }
    std::vector<Uint8> bytes;
};

// Makes an empty description for a stored kind. The result is null for an unknown kind or when
// memory runs out, and the caller treats both as a failed read. A new kind of description needs a
// case here before it can be read back.
cKWRefPtr<cIVYREffectDescription> _EffectsDescriptionOfKind(Uint32 kind)
{
    switch (kind)
    {
        case cVYRGameEffectDescription::kKind:
            return cKWRefPtr<cIVYREffectDescription>(new (std::nothrow) cVYRGameEffectDescription());
        case cVYREffectSequenceDescription::kKind:
            return cKWRefPtr<cIVYREffectDescription>(new (std::nothrow)
                                                         cVYREffectSequenceDescription());
        case cVYRSoundEffectDescription::kKind:
            return cKWRefPtr<cIVYREffectDescription>(new (std::nothrow)
                                                         cVYRSoundEffectDescription());
        case cVYRDecalEffectDescription::kKind:
            return cKWRefPtr<cIVYREffectDescription>(new (std::nothrow)
                                                         cVYRDecalEffectDescription());
        default:
            return nullptr;
    }
}

// The order is kind, rotation by rows, translation and scale, and _EffectsReadTransform has to
// match it.
void _EffectsWriteTransform(cIKWWriteStream& stream, const cVYREffectTransform& transform)
{
    stream.WriteUint8(transform.kind);
    for (const auto& row : transform.rotation)
        for (Float32 value : row)
            stream.WriteFloat32(value);
    for (Float32 value : transform.translation)
        stream.WriteFloat32(value);
    stream.WriteFloat32(transform.scale);
}

bool _EffectsReadTransform(cIKWReadStream& stream, cVYREffectTransform& transform)
{
    bool read = stream.ReadUint8(&transform.kind);
    // After the first failed value the && stops further reads, and the function returns false with
    // the transform only partly filled.
    for (auto& row : transform.rotation)
        for (Float32& value : row)
            read = read && stream.ReadFloat32(&value);
    for (Float32& value : transform.translation)
        read = read && stream.ReadFloat32(&value);
    return read && stream.ReadFloat32(&transform.scale);
}

// A description of a known kind written with its kind in front; a null one as kind 0.
void _EffectsWriteDescription(cIKWWriteStream& stream, const cIVYREffectDescription* description)
{
    stream.WriteUint32(description ? description->GetKind() : 0);
    if (description)
        description->Write(stream);
}

// Kind 0 is a valid null description and succeeds. An unknown kind has to fail the whole read,
// because no length is stored that would allow stepping over its data.
bool _EffectsReadDescription(cIKWReadStream& stream, cKWRefPtr<cIVYREffectDescription>& out)
{
    Uint32 kind = 0;
    if (!stream.ReadUint32(&kind))
        return false;
    out.Reset();
    if (kind == 0)
        return true;
    out = _EffectsDescriptionOfKind(kind);
    return out && out->Read(stream);
}

} // namespace

bool cVYREffectsResource::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    if (iid != kKWPersistResourceIID)
        return cKWPersistResourceBase::QueryInterface(iid, out);
    *out = static_cast<cIKWPersistResource*>(this);
    AddRef();
    return true;
}

// Single writes are not checked; the stream's failure state is asked for once at the end.
bool cVYREffectsResource::Write(cIKWWriteStream& stream) const
{
    stream.WriteUint16(kVersion);
    stream.WriteUint32(static_cast<Uint32>(effects.size()));
    for (const sVYREffectDescription& effect : effects)
    {
        stream.WriteString(effect.name);
        stream.WriteUint32(effect.id);
        stream.WriteUint32(effect.variant);
        stream.WriteUint16(effect.record.flags);
        stream.WriteUint32(effect.record.startMessageType);
        stream.WriteUint32(effect.record.startData1);
        stream.WriteUint32(effect.record.startData2);
        stream.WriteString(effect.followUp);
        stream.WriteUint32(static_cast<Uint32>(effect.components.size()));
        for (const sVYREffectComponent& component : effect.components)
        {
            // A sequence used as a component is written out in full here and again in the list of
            // sequences. After reading, the two are separate objects.
            _EffectsWriteDescription(stream, component.description.get());
            _EffectsWriteTransform(stream, component.offset);
            stream.WriteUint32(component.flags);
        }
    }
    stream.WriteUint32(static_cast<Uint32>(sequences.size()));
    for (const auto& [name, sequence] : sequences)
    {
        stream.WriteString(name);
        _EffectsWriteDescription(stream, sequence.get());
    }
    return !stream.IsFailed();
}

// All or nothing: the old contents are dropped first, and any failure leaves both lists empty.
// Only the exact version is accepted.
bool cVYREffectsResource::Read(cIKWReadStream& stream)
{
    effects.clear();
    sequences.clear();
    Uint16 version = 0;
    Uint32 count = 0;
    if (!stream.ReadUint16(&version) || version != kVersion || !stream.ReadUint32(&count))
        return false;
    // Counts come from the file: entries are made only as their bytes arrive.
    bool read = true;
    for (Uint32 i = 0; i < count && read; ++i)
    {
        sVYREffectDescription effect;
        Uint32 components = 0;
        read = stream.ReadString(effect.name) && stream.ReadUint32(&effect.id) &&
               stream.ReadUint32(&effect.variant) && stream.ReadUint16(&effect.record.flags) &&
               stream.ReadUint32(&effect.record.startMessageType) &&
               stream.ReadUint32(&effect.record.startData1) &&
               stream.ReadUint32(&effect.record.startData2) &&
               stream.ReadString(effect.followUp) && stream.ReadUint32(&components);
        // A count far beyond the real data ends the loop at the first read that runs out of bytes,
        // because no space is reserved from the count.
        for (Uint32 c = 0; c < components && read; ++c)
        {
            sVYREffectComponent component;
            read = _EffectsReadDescription(stream, component.description) &&
                   _EffectsReadTransform(stream, component.offset) &&
                   stream.ReadUint32(&component.flags);
            // Only complete entries are kept; a failed one is dropped and ends both loops.
            if (read)
                effect.components.push_back(std::move(component));
        }
        if (read)
            effects.push_back(std::move(effect));
    }
    Uint32 sequenceCount = 0;
    read = read && stream.ReadUint32(&sequenceCount);
    for (Uint32 i = 0; i < sequenceCount && read; ++i)
    {
        cPXString name;
        cKWRefPtr<cIVYREffectDescription> sequence;
        read = stream.ReadString(name) && _EffectsReadDescription(stream, sequence);
        if (read)
            sequences.emplace_back(name, sequence);
    }
    if (!read || stream.IsFailed())
    {
        effects.clear();
        sequences.clear();
        return false;
    }
    return true;
}

std::vector<Uint8> cVYREffectsResource::GetRecordBytes() const
{
    cEffectsBytesWriter stream;
    Write(stream);
    return stream.bytes;
}

// Parses into a manager of its own, so a running game's effects are not touched. When parsing
// fails, the output keeps its former contents.
bool cVYREffectsResource::ParseDescriptionFiles(const std::vector<cPXString>& paths,
                                                cVYREffectsResource& out, cPXString& failure)
{
    // Must be a counted pointer: the parser takes and releases a reference to the manager, and
    // without this one that release would delete it.
    const cKWRefPtr<cVYREffectsManager> manager(new cVYREffectsManager());
    const bool parsed = manager->ParseDescriptionFiles(paths, failure);
    if (parsed)
        out.TakeFrom(*manager);
    manager->Shutdown();
    return parsed;
}

// Replaces the contents with copies that share the counted descriptions, so they stay valid after
// the manager is gone. Effects keep their index order and sequences come sorted by name, as the
// manager's map holds them.
void cVYREffectsResource::TakeFrom(const cVYREffectsManager& manager)
{
    effects.clear();
    sequences.clear();
    // Indices have no gaps, so the first null marks the end.
    for (Sint32 i = 0; const sVYREffectDescription* effect = manager.GetDescription(i); ++i)
        effects.push_back(*effect);
    for (const auto& [name, sequence] : manager.GetSequences())
        sequences.emplace_back(cPXString(name.c_str()), sequence);
}

// Names the manager already knows are kept, whatever their case. This also holds within one
// resource: of two effects with the same name the first is added and the second skipped. Sequences
// stored as null are passed over.
void cVYREffectsResource::AddTo(cVYREffectsManager& manager) const
{
    for (const auto& [name, sequence] : sequences)
        if (sequence && !manager.FindSequence(name.ToChar()))
            manager.AddSequence(name.ToChar(), sequence.get());
    for (const sVYREffectDescription& effect : effects)
        if (!manager.HasEffect(effect.name.ToChar()))
            manager.AddDescription(effect);
}

cIKWUnknown* cVYREffectsResourceFactory::Create()
{
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cVYREffectsResourceFactory);
}

bool cVYREffectsResourceFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (type != kVYREffectsResourceType)
        return false;
    // The local reference frees the object if the interface is refused. On success QueryInterface
    // has added the caller's reference, which remains when the local one goes.
    const cKWRefPtr<cVYREffectsResource> created(new (std::nothrow) cVYREffectsResource);
    return created && created->QueryInterface(iid, out);
}

// Loads the whole record into memory before decoding it. It refuses a missing record, a resource
// of another class or one whose key has a different type.
bool cVYREffectsResourceFactory::ReadResourceData(cIKWPersistResource* resource,
                                                  cIKWDBTypedRecord* record)
{
    auto* effects = dynamic_cast<cVYREffectsResource*>(resource);
    cIKWDBRecord* bytes = record ? record->GetRecord() : nullptr;
    if (!effects || !bytes || resource->GetType() != kVYREffectsResourceType)
        return false;
    const Uint32 size = bytes->GetSize();
    std::vector<Uint8> data;
    while (data.size() < size)
    {
        // A record of 10000 bytes is read as 4096, 4096 and 1808. The buffer grows only after the
        // previous piece has arrived, so a false size stops at the first failed read.
        const Uint32 chunk =
            std::min<Uint32>(kEffectsRecordChunk, size - static_cast<Uint32>(data.size()));
        const size_t at = data.size();
        data.resize(at + chunk);
        if (!bytes->Read(data.data() + at, chunk))
            return false;
    }
    // The stream refers to the buffer, which must not change from here on. Read can succeed before
    // the end of the data, so reaching the end is checked separately.
    cEffectsBytesReader stream(data);
    if (effects->Read(stream) && stream.AtEnd())
        return true;
    // Bytes left over mean the record is not what it claims: nothing of it is used.
    effects->effects.clear();
    effects->sequences.clear();
    return false;
}

// Encodes into memory first, so the record is written in a single call and is not touched when
// encoding fails.
bool cVYREffectsResourceFactory::WriteResourceData(cIKWPersistResource* resource,
                                                   cIKWDBTypedRecord* record)
{
    auto* effects = dynamic_cast<cVYREffectsResource*>(resource);
    cIKWDBRecord* bytes = record ? record->GetRecord() : nullptr;
    if (!effects || !bytes)
        return false;
    cEffectsBytesWriter stream;
    return effects->Write(stream) &&
           bytes->Write(stream.bytes.data(), static_cast<Uint32>(stream.bytes.size()));
}
