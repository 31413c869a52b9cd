/*
 * Creates empty model resources and fills them from a typed record in a single forward pass over
 * tagged chunks. The header comes first because its version decides the layout of later chunks and
 * whether the last two are expected. Buffers, primitive lists and materials go straight into the
 * model, and the animation chunk then refers to them by index, so it can be checked only after
 * they are loaded. The first failed step ends the read, while a mesh with a bad frame is merely
 * left out. The reader borrows both the record and the model for one call and keeps neither.
 */
#include "render/models/cVYRModelResourceFactory.h"

#include "framework/KWSystemServices.h"
#include "gfx/driver/KWVertexFormat.h"
#include "render/models/cIVYRMaterialService.h"
#include "render/models/cVYRModelResource.h"
#include "resdb/cIKWDBTypedRecord.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Reads one model body. Every count is checked against the bytes left before anything is sized
// by it, and meshes are kept only when every frame stays inside the buffers it names, so that
// nothing drawn later reads outside a buffer.
class cVYRModelFileReader
{
public:
    cVYRModelFileReader(cIKWDBTypedRecord& record, cVYRModelResource& model)
        : mRecord(record), mModel(model)
    {
    }

    bool Read()
    {
        // The order is the order of the chunks, and && stops at the first failure. ReadHeader must
        // run first because the two Has tests look at the version it stores: 1.0 ends after the
        // animation, 1.1 adds properties, 1.2 to 1.5 add regions as well, and major 0 has neither.
        return ReadHeader() && ReadVertexBuffers() && ReadIndexBuffers() && ReadPrimitiveLists() &&
               ReadMaterials() && ReadAnimation() && (!HasProperties() || ReadProperties()) &&
               (!HasRegions() || ReadRegions());
    }

private:
    // True for major 0 and for 1.4 and 1.5, whose vertex buffers store a 32-bit format and no
    // stride; 1.0 to 1.3 store a 16-bit format followed by the stride.
    bool FormB() const { return mMajor == 0 || mMinor >= 4; }
    bool HasFilterBytes() const { return mMajor == 1 && mMinor == 5; }
    bool HasProperties() const { return mMajor == 1 && mMinor >= 1; }
    bool HasRegions() const { return mMajor == 1 && mMinor >= 2; }

    Uint32 Left()
    {
        const Uint32 size = mRecord.GetSize();
        const Uint32 position = mRecord.GetPosition();
        // A position at or past the end gives 0; a plain subtraction would wrap to a huge number
        // and let every size check pass.
        return position < size ? size - position : 0;
    }
    // The product is taken in 64 bits, so a large count cannot wrap round to a small size that
    // seems to fit.
    bool Fits(Uint64 count, Uint64 bytesEach) { return count * bytesEach <= Left(); }

    // The tag and the chunk size, which is not used.
    bool Chunk(const char (&tag)[5])
    {
        Uint8 read[4];
        Sint32 size = 0;
        // Four bytes are compared, leaving out the literal's closing zero, which is why the
        // parameter has five elements. The size is still read so that the record stands at the
        // chunk's contents.
        return mRecord.ReadUint8Array(read, 4) && std::memcmp(read, tag, 4) == 0 &&
               mRecord.ReadSint32(&size);
    }
    // The chunk's entry count, refused when that many entries of the smallest size cannot fit.
    bool Count(Uint32& count, Uint32 smallestEntry)
    {
        Sint32 stored = 0;
        if (!mRecord.ReadSint32(&stored))
            return false;
        // A negative count turns into at least 2147483648. Callers pass an entry size of 2 or
        // more, so the product is at least 4294967296, more than Left can return, and the count is
        // refused.
        count = static_cast<Uint32>(stored);
        return Fits(count, smallestEntry);
    }
    // The text is what comes before the first zero byte.
    bool Text(Uint32 length, cPXString& out)
    {
        if (!Fits(length, 1))
            return false;
        std::string bytes(length, '\0');
        if (length > 0 && !mRecord.ReadBytes(bytes.data(), length))
            return false;
        // All the stored bytes are read first, so the record moves past the whole field even when
        // the text is shorter: five bytes holding "ab", a zero and "cd" give "ab". Without a zero
        // byte the full length stays.
        bytes.resize(std::strlen(bytes.c_str()));
        out = bytes;
        return true;
    }
    bool String(cPXString& out)
    {
        Uint8 length = 0;
        return mRecord.ReadUint8(&length) && Text(length, out);
    }

    bool ReadHeader()
    {
        if (!Chunk("3DMD") || !Chunk("HEAD") || !mRecord.ReadUint16(&mMajor) ||
            !mRecord.ReadUint16(&mMinor))
            return false;
        // Any minor number is accepted with major 0, but with major 1 only 0 to 5.
        return mMajor == 0 || (mMajor == 1 && mMinor <= 5);
    }

    bool ReadVertexBuffers()
    {
        Uint32 count = 0;
        // An entry takes at least 8 bytes in either layout: flags and count take 4, then comes a
        // 32-bit format, or a 16-bit format with a 16-bit stride.
        if (!Chunk("VERT") || !Count(count, 8))
            return false;
        mModel.mVertexBuffers.resize(count);
        for (cKWRefPtr<cVYRVertexBuffer>& slot : mModel.mVertexBuffers)
        {
            slot.Attach(cVYRVertexBuffer::Create());
            if (!slot || !ReadVertexBuffer(*slot))
                return false;
        }
        return true;
    }

    bool ReadVertexBuffer(cVYRVertexBuffer& buffer)
    {
        Uint16 flags = 0;
        if (!mRecord.ReadUint16(&flags) || !mRecord.ReadUint16(&buffer.count))
            return false;
        if (FormB())
        {
            Sint32 format = 0;
            if (!mRecord.ReadSint32(&format))
                return false;
            const Uint32 size = KWGetVertexFormatSize(format);
            // The stride has 16 bits, so a larger size is refused rather than cut: 65536 would
            // become a stride of 0.
            if (size > 0xFFFF)
                return false;
            buffer.format = static_cast<Uint32>(format);
            buffer.stride = static_cast<Uint16>(size);
        }
        else
        {
            Uint16 format = 0;
            if (!mRecord.ReadUint16(&format) || !mRecord.ReadUint16(&buffer.stride))
                return false;
            buffer.format = format;
        }
        // Widened before multiplying, because 65535 * 65535 = 4294836225 overflows the int that
        // two 16-bit values are promoted to. The product still fits 32 bits, so the cast in the
        // read below loses nothing.
        const Uint64 bytes = Uint64{buffer.stride} * buffer.count;
        if (!Fits(bytes, 1))
            return false;
        buffer.data.resize(bytes);
        if (bytes > 0 && !mRecord.ReadBytes(buffer.data.data(), static_cast<Uint32>(bytes)))
            return false;
        // The first three floats of a vertex are its position, whatever its format names; a
        // vertex too short for them has no box.
        if (buffer.stride >= 12)
            ComputeBox(buffer);
        return true;
    }

    static Float32 LittleFloat(const Uint8* bytes)
    {
        // Putting the bytes together low one first gives the same result on any host and needs no
        // alignment, which matters as a stride need not be a multiple of 4. The bytes 00 00 80 3F
        // give 0x3F800000, which is 1.0.
        const Uint32 word = Uint32{bytes[0]} | Uint32{bytes[1]} << 8 | Uint32{bytes[2]} << 16 |
                            Uint32{bytes[3]} << 24;
        return std::bit_cast<Float32>(word);
    }

    static void ComputeBox(cVYRVertexBuffer& buffer)
    {
        for (Uint32 v = 0; v < buffer.count; ++v)
        {
            const Uint8* vertex = buffer.data.data() + std::size_t{v} * buffer.stride;
            for (int i = 0; i < 3; ++i)
            {
                const Float32 value = LittleFloat(vertex + 4 * i);
                // The first vertex sets both corners, so whatever the box held before has no
                // influence. The values 2, -1 and 5 on one axis end as minimum -1 and maximum 5; a
                // buffer with no vertices leaves its box untouched.
                if (v == 0 || value < buffer.boxMin[i])
                    buffer.boxMin[i] = value;
                if (v == 0 || value > buffer.boxMax[i])
                    buffer.boxMax[i] = value;
            }
        }
    }

    bool ReadIndexBuffers()
    {
        Uint32 count = 0;
        if (!Chunk("INDX") || !Count(count, 6))
            return false;
        mModel.mIndexBuffers.resize(count);
        for (cKWRefPtr<cVYRIndexBuffer>& slot : mModel.mIndexBuffers)
        {
            Uint16 flags = 0;
            Uint16 indexSize = 0;
            Uint16 indices = 0;
            if (!mRecord.ReadUint16(&flags) || !mRecord.ReadUint16(&indexSize) ||
                !mRecord.ReadUint16(&indices))
                return false;
            // Such an entry leaves its slot without a buffer instead of failing the read. The slot
            // still takes up its place, so the indices of later buffers do not shift, and
            // FrameFits treats a null one as drawing without indices.
            if (indexSize != 2 || indices == 0)
                continue;
            if (!Fits(indices, 2))
                return false;
            slot.Attach(cVYRIndexBuffer::Create());
            if (!slot)
                return false;
            slot->indices.resize(indices);
            if (!mRecord.ReadUint16Array(slot->indices.data(), indices))
                return false;
        }
        return true;
    }

    bool ReadPrimitiveLists()
    {
        Uint32 count = 0;
        if (!Chunk("PRIM") || !Count(count, 2))
            return false;
        mModel.mPrimitiveLists.resize(count);
        std::vector<Uint32> words;
        for (cKWRefPtr<cVYRPrimitiveList>& slot : mModel.mPrimitiveLists)
        {
            slot.Attach(cVYRPrimitiveList::Create());
            Uint16 primitives = 0;
            if (!slot || !mRecord.ReadUint16(&primitives) || !Fits(primitives, 12))
                return false;
            slot->primitives.resize(primitives);
            if (primitives == 0)
                continue;
            // Three 32-bit words for each primitive, the 12 bytes checked above. The scratch
            // vector is shared by all lists to save allocations; primitive 1 takes words 3, 4 and
            // 5.
            words.resize(std::size_t{primitives} * 3);
            if (!mRecord.ReadUint32Array(words.data(), static_cast<Uint32>(words.size())))
                return false;
            for (Uint32 p = 0; p < primitives; ++p)
                slot->primitives[p] = {words[3 * p], words[3 * p + 1], words[3 * p + 2]};
        }
        return true;
    }

    bool ReadMaterials()
    {
        Uint32 count = 0;
        // 16 bytes is a material without textures: 4 for the flags, 4 single bytes, 2 for the
        // alpha reference, 4 for the value and 2 more single bytes.
        if (!Chunk("MATS") || !Count(count, 16))
            return false;
        mModel.mMaterials.resize(count);
        // Returns before the lookup, so a model without materials loads even when the material
        // service is not there.
        if (count == 0)
            return true;
        cKWRefPtr<cIVYRMaterialService> service;
        if (!KWGetSystemService(kVYRMaterialServiceID, kVYRMaterialServiceIID, service))
            return false;
        for (cKWRefPtr<cVYRMaterial>& slot : mModel.mMaterials)
        {
            cVYRMaterialDescription description;
            if (!ReadMaterial(description))
                return false;
            slot.Reset();
            // Starts as null so that a service reporting success without giving a material is
            // caught too.
            cVYRMaterial* made = nullptr;
            if (!service->CreateMaterial(description, made) || !made)
                return false;
            slot.Attach(made);
        }
        return true;
    }

    bool ReadMaterial(cVYRMaterialDescription& d)
    {
        Uint8 unused = 0;
        Uint8 textures = 0;
        if (!mRecord.ReadSint32(&d.flags) || !mRecord.ReadUint8(&d.alphaFunction) ||
            !mRecord.ReadUint8(&d.depthFunction) || !mRecord.ReadUint8(&d.blendSource) ||
            !mRecord.ReadUint8(&d.blendDestination) || !mRecord.ReadUint16(&d.alphaReference) ||
            !mRecord.ReadSint32(&d.materialValue) || !mRecord.ReadUint8(&unused) ||
            !mRecord.ReadUint8(&textures))
            return false;
        // The description has two texture slots.
        if (textures > 2)
            return false;
        d.textureCount = textures;
        for (Uint32 k = 0; k < textures; ++k)
        {
            cVYRMaterialDescription::sTexture& t = d.textures[k];
            if (!mRecord.ReadSint32(&t.id) || !mRecord.ReadUint8(&t.wrapS) ||
                !mRecord.ReadUint8(&t.wrapT))
                return false;
            // Only 1.5 has these two bytes. Reading them for another version would shift every
            // field after them.
            if (HasFilterBytes() &&
                (!mRecord.ReadUint8(&t.magFilter) || !mRecord.ReadUint8(&t.minFilter)))
                return false;
            if (!mRecord.ReadUint16(&t.value1) || !mRecord.ReadUint16(&t.value2) ||
                !String(t.name))
                return false;
        }
        // The last texture's id decides for the whole material: ids 5 and 0 give a count of 0,
        // while 0 and 5 keep both. This comes after the loop because the texture entries must be
        // consumed either way.
        if (textures > 0 && d.textures[textures - 1].id == 0)
            d.textureCount = 0;
        return true;
    }

    bool ReadAnimation()
    {
        cVYRModelAnimInfo& info = mModel.mAnimInfo;
        Uint16 value2 = 0;
        Sint32 value3 = 0;
        Uint16 meshes = 0;
        if (!Chunk("ANIM") || !mRecord.ReadUint16(&info.frameCount) ||
            !mRecord.ReadUint16(&info.frameRate) || !mRecord.ReadUint16(&value2) ||
            !mRecord.ReadSint32(&value3) || !mRecord.ReadFloat32(&info.value4) ||
            !mRecord.ReadUint16(&meshes))
            return false;
        info.value2 = static_cast<Uint8>(value2);
        info.value3 = static_cast<Uint8>(value3);
        const Uint64 frameBytes = Uint64{info.frameCount} * 8;
        // Each mesh needs a length byte, a flags byte and four 16-bit indices per frame. With 3
        // frames that is 2 + 24 = 26 bytes, so 10 meshes need at least 260.
        if (!Fits(meshes, 2 + frameBytes))
            return false;
        info.meshes.reserve(info.meshes.size() + meshes);
        std::vector<Sint16> frameWords;
        for (Uint32 m = 0; m < meshes; ++m)
        {
            cVYRModelMesh mesh;
            Uint8 length = 0;
            // The frames are checked again here because the minimum above left out the names,
            // which have used up some of the bytes since.
            if (!mRecord.ReadUint8(&length) || !mRecord.ReadUint8(&mesh.flags) ||
                !Text(length, mesh.name) || !Fits(frameBytes, 1))
                return false;
            frameWords.assign(std::size_t{info.frameCount} * 4, -1);
            if (info.frameCount > 0 &&
                !mRecord.ReadSint16Array(frameWords.data(), static_cast<Uint32>(frameWords.size())))
                return false;
            mesh.frames.resize(info.frameCount);
            for (Uint32 f = 0; f < info.frameCount; ++f)
                mesh.frames[f] = {frameWords[4 * f], frameWords[4 * f + 1], frameWords[4 * f + 2],
                                  frameWords[4 * f + 3]};
            // One frame that does not fit drops the whole mesh, but its bytes are already consumed
            // and the next mesh reads normally. A mesh with no frames passes, as all_of is true
            // for an empty range.
            if (std::all_of(mesh.frames.begin(), mesh.frames.end(),
                            [this](const cVYRModelFrame& frame) { return FrameFits(frame); }))
                info.meshes.push_back(std::move(mesh));
        }
        // Counts the meshes that were kept, which can be fewer than the chunk announced.
        info.meshCount = static_cast<Uint16>(info.meshes.size());
        return true;
    }

    template <typename T>
    static bool Names(Sint16 index, const std::vector<T>& vector)
    {
        return index >= 0 && static_cast<std::size_t>(index) < vector.size();
    }

    // Every index names an element, and every primitive stays inside its buffers.
    bool FrameFits(const cVYRModelFrame& frame) const
    {
        if (!Names(frame.vertexBuffer, mModel.mVertexBuffers) ||
            !Names(frame.indexBuffer, mModel.mIndexBuffers) ||
            !Names(frame.primitiveList, mModel.mPrimitiveLists) ||
            !Names(frame.material, mModel.mMaterials))
            return false;
        // Dereferenced without a null test because the read fails if any vertex buffer or
        // primitive list cannot be made. Index buffers may be null, so that one is taken as a
        // pointer.
        const cVYRVertexBuffer& vertices = *mModel.mVertexBuffers[frame.vertexBuffer];
        const cVYRIndexBuffer* indices = mModel.mIndexBuffers[frame.indexBuffer];
        for (const cVYRPrimitive& p : mModel.mPrimitiveLists[frame.primitiveList]->primitives)
        {
            // Added in 64 bits: a first of 4294967295 with a count of 2 would otherwise wrap to 1
            // and pass.
            const Uint64 end = Uint64{p.first} + p.count;
            if (!indices)
            {
                // Without indices the primitive addresses vertices directly. With 10 vertices,
                // first 6 and count 4 end at 10 and pass; count 5 does not.
                if (end > vertices.count)
                    return false;
                continue;
            }
            if (end > indices->indices.size())
                return false;
            // Each index used must also name an existing vertex. The end test above has to come
            // first, since it keeps this loop inside the index array.
            for (Uint64 i = p.first; i < end; ++i)
                if (indices->indices[i] >= vertices.count)
                    return false;
        }
        return true;
    }

    bool ReadProperties()
    {
        Uint32 count = 0;
        // 6 bytes is an entry with two empty strings: two 16-bit values and two length bytes.
        if (!Chunk("PROP") || !Count(count, 6))
            return false;
        if (count == 0)
            return true;
        std::vector<cVYRModelProperty>& properties = mModel.mAnimInfo.properties;
        properties.resize(count);
        for (cVYRModelProperty& property : properties)
        {
            Uint16 key = 0;
            if (!mRecord.ReadUint16(&property.valueA) || !mRecord.ReadUint16(&key) ||
                !String(property.name) || !String(property.value))
                return false;
            property.key = static_cast<Sint16>(key);
        }
        // Keys compare as signed numbers, so a stored 0xFFFF is -1 and comes before 0. The order
        // among equal keys is not defined, as std::sort is not stable.
        std::sort(properties.begin(), properties.end(),
                  [](const cVYRModelProperty& a, const cVYRModelProperty& b) {
                      return a.key < b.key;
                  });
        return true;
    }

    bool ReadRegions()
    {
        Uint32 count = 0;
        if (!Chunk("REGP") || !Count(count, 3))
            return false;
        for (Uint32 r = 0; r < count; ++r)
        {
            cPXString name;
            Uint16 points = 0;
            // A point takes 28 bytes, seven 32-bit floats.
            if (!String(name) || !mRecord.ReadUint16(&points) || !Fits(points, 28))
                return false;
            std::string key = name.str();
            // Lower case makes names that differ only in case share one entry, so lookups must use
            // lower case too. The cast to unsigned char is needed because tolower is undefined for
            // negative values other than EOF.
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Creates the entry even for a region with no points; a repeated name adds its points
            // to those already there.
            std::vector<cVYRModelRegionPoint>& region = mModel.mAnimInfo.regions[key];
            for (Uint32 k = 0; k < points; ++k)
            {
                cVYRModelRegionPoint point;
                for (Float32& value : point.values)
                    if (!mRecord.ReadFloat32(&value))
                        return false;
                region.push_back(point);
            }
        }
        return true;
    }

    cIKWDBTypedRecord& mRecord;
    cVYRModelResource& mModel;
    Uint16 mMajor = 0;
    Uint16 mMinor = 0;
};

} // namespace

cIKWUnknown* cVYRModelResourceFactory::Create()
{
    // The nothrow form gives null when memory runs out, and the cast keeps null as null.
    return static_cast<cIKWPersistResourceFactory*>(new (std::nothrow) cVYRModelResourceFactory);
}

bool cVYRModelResourceFactory::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (type != kVYRModelResourceType)
        return false;
    // The creation hold goes when this returns, so a refused interface frees the model.
    const cKWRefPtr<cVYRModelResource> model = new cVYRModelResource;
    // ReadResourceData refuses a resource whose type differs, so the type must be set before the
    // model is handed out.
    model->SetType(type);
    return model->QueryInterface(iid, out);
}

bool cVYRModelResourceFactory::ReadResourceData(cIKWPersistResource* resource,
                                                cIKWDBTypedRecord* record)
{
    if (!resource || !record || resource->GetType() != kVYRModelResourceType)
        return false;
    // The type number alone does not prove the class, so the cast checks it and gives null for any
    // other implementation.
    auto* model = dynamic_cast<cVYRModelResource*>(resource);
    if (!model)
        return false;
    cVYRModelFileReader reader(*record, *model);
    return reader.Read();
}
