/*
 * Describes a model file as plain structs and turns the description into bytes. A test starts from
 * TestSquareModel or fills an sTestModel, changes what it needs and calls WriteTestModel, which
 * runs a cTestModelWriter over it. The writer emits the chunks in a fixed order and asks the
 * model's version methods which form to use. It does not check the description, so mismatched
 * indices or counts go into the file as they stand.
 */
#pragma once

// Model files written byte by byte from a small description, chunk by chunk as the reader takes
// them. The version decides the vertex-buffer form, the filter bytes and the last two chunks.

#include "gfx/driver/KWVertexFormat.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

struct sTestVertexBuffer
{
    // Form A writes the format and stride as given; form B writes the format and takes its size.
    Sint32 format = 0;
    // Used by form A alone. Vertices are written in steps of 4 bytes, so it should be a multiple
    // of 4: a stride of 14 would put 16 bytes in the file for each vertex.
    Uint16 stride = 12;
    std::vector<std::array<Float32, 3>> positions;
    // Written after the position when the vertex has room for it.
    Uint32 colour = 0;
};

struct sTestIndexBuffer
{
    // Index values are written for size 2 alone. With another size the file still gets the size
    // and the count, but no indices follow.
    Uint16 indexSize = 2;
    std::vector<Uint16> indices;
};

struct sTestPrimitive
{
    // Written in this order, 4 bytes each; {0, 0, 6} covers the square's six indices.
    Uint32 type = 0;
    Uint32 first = 0;
    Uint32 count = 0;
};

struct sTestTexture
{
    Sint32 id = 0x100;
    Uint8 wrapS = 3;
    Uint8 wrapT = 2;
    // Both filter bytes reach the file in version 1.5 alone and are dropped for other versions.
    Uint8 magFilter = 1;
    Uint8 minFilter = 5;
    Uint16 value1 = 7;
    Uint16 value2 = 9;
    std::string name = "brick";
};

struct sTestMaterial
{
    Sint32 flags = 0x22;
    Uint8 alphaFunction = 4;
    Uint8 depthFunction = 3;
    Uint8 blendSource = 4;
    Uint8 blendDestination = 5;
    Uint16 alphaReference = 0x80ff;
    Sint32 value = 11;
    std::vector<sTestTexture> textures;
};

struct sTestMesh
{
    // The length byte counts the terminating zero as well, so 254 characters are the most it can
    // express.
    std::string name = "body";
    Uint8 flags = 0;
    // Vertex buffer, index buffer, primitive list and material of each frame.
    std::vector<std::array<Sint16, 4>> frames = {{0, 0, 0, 0}};
};

// The key is signed but is written as its two bytes, so -1 becomes ff ff.
struct sTestProperty
{
    Uint16 valueA = 0;
    Sint16 key = 0;
    std::string name;
    std::string value;
};

struct sTestRegion
{
    std::string name;
    // Each point is seven floats, 28 bytes in the file, with no count or padding between points.
    std::vector<std::array<Float32, 7>> points;
};

struct sTestModel
{
    Uint16 major = 1;
    Uint16 minor = 5;
    std::vector<sTestVertexBuffer> vertexBuffers;
    std::vector<sTestIndexBuffer> indexBuffers;
    std::vector<std::vector<sTestPrimitive>> primitiveLists;
    std::vector<sTestMaterial> materials;
    // Written once for the whole model. The meshes carry no frame count of their own, so each mesh
    // needs this many entries in frames for the file to be consistent.
    Uint16 frameCount = 1;
    Uint16 frameRate = 15;
    Uint16 value2 = 0x0102;
    Sint32 value3 = 0x0304;
    Float32 value4 = 2.5f;
    std::vector<sTestMesh> meshes;
    std::vector<sTestProperty> properties;
    std::vector<sTestRegion> regions;
    // Leaves out the PROP and REGP chunks the version would have.
    bool omitProperties = false;
    bool omitRegions = false;

    // Version 1.3 uses form A and 1.4 form B; major 0 uses form B whatever its minor is.
    bool FormB() const { return major == 0 || minor >= 4; }
    bool HasFilterBytes() const { return major == 1 && minor == 5; }
    // The omit flags can take this chunk or the next away, but cannot add one to a version that
    // has none: 1.0 has neither, 1.1 has properties, and from 1.2 on there are both.
    bool HasProperties() const { return major == 1 && minor >= 1; }
    bool HasRegions() const { return major == 1 && minor >= 2; }
};

// The vertex format of a bare position, as form B stores it.
inline Sint32 TestPositionFormat()
{
    const Uint32 position = kKWVertexElement_Position;
    return static_cast<Sint32>(KWBuildVertexFormat(1, &position));
}

// One textured square of two triangles: four vertices, six indices, one material.
inline sTestModel TestSquareModel(Uint16 major = 1, Uint16 minor = 5)
{
    sTestModel model;
    model.major = major;
    model.minor = minor;
    sTestVertexBuffer square;
    // Form A and form B number their formats differently, so the version has to be set before this
    // choice.
    square.format = model.FormB() ? TestPositionFormat() : 2;
    // The extents differ on each axis, -1 to 3, 0 to 4 and -2 to 5, so mixed-up axes or corners
    // give a different box.
    square.positions = {{-1, 0, -2}, {3, 0, -2}, {3, 4, 5}, {-1, 4, 5}};
    model.vertexBuffers = {square};
    // Two-byte indices for two triangles that share the edge from vertex 0 to vertex 2.
    model.indexBuffers = {{2, {0, 1, 2, 0, 2, 3}}};
    model.primitiveLists = {{{0, 0, 6}}};
    sTestMaterial material;
    material.textures = {sTestTexture{}};
    model.materials = {material};
    model.meshes = {sTestMesh{}};
    return model;
}

class cTestModelWriter
{
public:
    std::vector<Uint8> Write(const sTestModel& m)
    {
        // Lets one writer be used again without the earlier file's bytes in front.
        mBytes.clear();
        Tag("3DMD");
        Tag("HEAD");
        U16(m.major);
        U16(m.minor);
        Tag("VERT");
        S32(static_cast<Sint32>(m.vertexBuffers.size()));
        for (const sTestVertexBuffer& buffer : m.vertexBuffers)
            VertexBuffer(m, buffer);
        Tag("INDX");
        S32(static_cast<Sint32>(m.indexBuffers.size()));
        for (const sTestIndexBuffer& buffer : m.indexBuffers)
        {
            U16(0);
            U16(buffer.indexSize);
            // This count is 16 bits wide, while the chunk's own count above is 32. Beyond 65535
            // indices it would wrap although all the indices are still written.
            U16(static_cast<Uint16>(buffer.indices.size()));
            if (buffer.indexSize == 2)
                for (const Uint16 index : buffer.indices)
                    U16(index);
        }
        Tag("PRIM");
        S32(static_cast<Sint32>(m.primitiveLists.size()));
        for (const std::vector<sTestPrimitive>& list : m.primitiveLists)
        {
            U16(static_cast<Uint16>(list.size()));
            for (const sTestPrimitive& p : list)
            {
                U32(p.type);
                U32(p.first);
                U32(p.count);
            }
        }
        Tag("MATS");
        S32(static_cast<Sint32>(m.materials.size()));
        for (const sTestMaterial& material : m.materials)
            Material(m, material);
        Tag("ANIM");
        U16(m.frameCount);
        U16(m.frameRate);
        U16(m.value2);
        S32(m.value3);
        F32(m.value4);
        U16(static_cast<Uint16>(m.meshes.size()));
        for (const sTestMesh& mesh : m.meshes)
        {
            // The flags byte sits between the length and the characters, so String cannot be used
            // here.
            U8(static_cast<Uint8>(mesh.name.size() + 1));
            U8(mesh.flags);
            Bytes(mesh.name.c_str(), mesh.name.size() + 1);
            // Four 2-byte values for each frame, so a mesh with two frames adds 16 bytes.
            for (const std::array<Sint16, 4>& frame : mesh.frames)
                for (const Sint16 index : frame)
                    U16(static_cast<Uint16>(index));
        }
        if (m.HasProperties() && !m.omitProperties)
        {
            Tag("PROP");
            S32(static_cast<Sint32>(m.properties.size()));
            for (const sTestProperty& p : m.properties)
            {
                U16(p.valueA);
                U16(static_cast<Uint16>(p.key));
                String(p.name);
                String(p.value);
            }
        }
        if (m.HasRegions() && !m.omitRegions)
        {
            Tag("REGP");
            S32(static_cast<Sint32>(m.regions.size()));
            for (const sTestRegion& region : m.regions)
            {
                String(region.name);
                U16(static_cast<Uint16>(region.points.size()));
                for (const std::array<Float32, 7>& point : region.points)
                    for (const Float32 value : point)
                        F32(value);
            }
        }
        return mBytes;
    }

private:
    void VertexBuffer(const sTestModel& m, const sTestVertexBuffer& buffer)
    {
        U16(0);
        U16(static_cast<Uint16>(buffer.positions.size()));
        Uint32 stride = buffer.stride;
        if (m.FormB())
        {
            S32(buffer.format);
            // Form B stores no stride, so the size comes from the format and buffer.stride is
            // ignored.
            stride = KWGetVertexFormatSize(buffer.format);
        }
        else
        {
            U16(static_cast<Uint16>(buffer.format));
            U16(buffer.stride);
        }
        // Offsets 0, 4 and 8 take the position and offset 12 the colour; anything further is zero.
        // A 12-byte vertex therefore has no colour, and a 24-byte one ends in two zero words.
        for (const std::array<Float32, 3>& position : buffer.positions)
            for (Uint32 offset = 0; offset < stride; offset += 4)
                if (offset / 4 < 3)
                    F32(position[offset / 4]);
                else
                    U32(offset == 12 ? buffer.colour : 0);
    }

    void Material(const sTestModel& m, const sTestMaterial& material)
    {
        S32(material.flags);
        U8(material.alphaFunction);
        U8(material.depthFunction);
        U8(material.blendSource);
        U8(material.blendDestination);
        U16(material.alphaReference);
        S32(material.value);
        U8(0);
        U8(static_cast<Uint8>(material.textures.size()));
        for (const sTestTexture& texture : material.textures)
        {
            S32(texture.id);
            U8(texture.wrapS);
            U8(texture.wrapT);
            if (m.HasFilterBytes())
            {
                U8(texture.magFilter);
                U8(texture.minFilter);
            }
            U16(texture.value1);
            U16(texture.value2);
            String(texture.name);
        }
    }

    // A tag and a chunk size the reader does not use.
    void Tag(const char* tag)
    {
        // Exactly four characters, without the terminating zero, so a tag and its size take 8
        // bytes.
        Bytes(tag, 4);
        U32(0xDEAD);
    }
    // With its terminating zero, as model files store them.
    void String(const std::string& text)
    {
        // "brick" is written as 6, its five letters and a zero. Text of 255 characters or more
        // would wrap the length byte.
        U8(static_cast<Uint8>(text.size() + 1));
        Bytes(text.c_str(), text.size() + 1);
    }
    void Bytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const Uint8*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + size);
    }
    void U8(Uint8 value) { mBytes.push_back(value); }
    void U16(Uint16 value)
    {
        // Low byte first, whatever the machine's own order: 0x0102 becomes 02 01. The wider
        // writers are built on this one.
        U8(static_cast<Uint8>(value));
        U8(static_cast<Uint8>(value >> 8));
    }
    void U32(Uint32 value)
    {
        U16(static_cast<Uint16>(value));
        U16(static_cast<Uint16>(value >> 16));
    }
    void S32(Sint32 value) { U32(static_cast<Uint32>(value)); }
    void F32(Float32 value)
    {
        Uint32 bits;
        // Takes the float's bit pattern rather than converting its value: 2.5 is 0x40200000 and is
        // written as 00 00 20 40.
        std::memcpy(&bits, &value, 4);
        U32(bits);
    }

    std::vector<Uint8> mBytes;
};

inline std::vector<Uint8> WriteTestModel(const sTestModel& model)
{
    return cTestModelWriter().Write(model);
}
