#pragma once

// The data of a 3D model as its file gives it, and the draw list that an instance builds from one
// animation frame. Buffers and primitive lists are shared by reference between the model and the
// draw lists of its instances; their counts are 16-bit and unlocked, as a model is used on one
// thread at a time.

#include "render/models/cVYRMaterial.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <vector>

// Creation hands out the first reference; the release that finds the count at 1 or 0 frees the
// record.
struct cVYRVertexBuffer
{
    static cVYRVertexBuffer* Create();
    Uint16 AddRef() { return ++refCount; }
    Uint16 Release();
    // A minimum above the maximum marks a buffer without positions.
    bool HasBounds() const { return boxMin[0] <= boxMax[0]; }
    // Widens the box over every vertex position; an empty box starts at the first vertex.
    void ComputeBounds();

    Uint32 format = 2;
    Uint16 stride = 20;
    Uint16 count = 0;
    std::vector<Uint8> data;
    Float32 boxMin[3] = {1.0f, 1.0f, 1.0f};
    Float32 boxMax[3] = {0.0f, 0.0f, 0.0f};
    Uint16 refCount = 1;
};

struct cVYRIndexBuffer
{
    static cVYRIndexBuffer* Create();
    Uint16 AddRef() { return ++refCount; }
    Uint16 Release();

    std::vector<Uint16> indices;
    Uint16 refCount = 1;
};

struct cVYRPrimitive
{
    // A driver primitive code.
    Uint32 type = 0;
    // Into the part's index buffer, or the first vertex when it has none.
    Uint32 first = 0;
    Uint32 count = 0;
};

struct cVYRPrimitiveList
{
    static cVYRPrimitiveList* Create();
    Uint16 AddRef() { return ++refCount; }
    Uint16 Release();

    Uint16 refCount = 1;
    std::vector<cVYRPrimitive> primitives;
};

// What one mesh draws in one frame: indices into the model's four vectors.
struct cVYRModelFrame
{
    Sint16 vertexBuffer = -1;
    Sint16 indexBuffer = -1;
    Sint16 primitiveList = -1;
    Sint16 material = -1;
};

struct cVYRModelMesh
{
    Uint8 flags = 0;
    cPXString name;
    // One per frame of the model.
    std::vector<cVYRModelFrame> frames;
};

struct cVYRModelProperty
{
    Uint16 valueA = 0;
    Sint16 key = 0;
    cPXString name;
    cPXString value;
};

struct cVYRModelRegionPoint
{
    Float32 values[7] = {};
};

struct cVYRModelAnimInfo
{
    Uint16 frameCount = 0;
    Uint16 frameRate = 0;
    Uint8 value2 = 3;
    Uint8 value3 = 0;
    Float32 value4 = 0.0f;
    // The meshes kept.
    Uint16 meshCount = 0;
    // Sorted by key.
    std::vector<cVYRModelProperty> properties;
    // Keyed by the lower-cased name.
    std::map<std::string, std::vector<cVYRModelRegionPoint>> regions;
    std::vector<cVYRModelMesh> meshes;
};

// One mesh's share of a draw list; the index buffer may be absent.
struct cVYRModelPart
{
    cKWRefPtr<cVYRVertexBuffer> vertices;
    cKWRefPtr<cVYRIndexBuffer> indices;
    cKWRefPtr<cVYRPrimitiveList> primitives;
};

// A material held by value in a draw list, with references of its own on its textures.
class cVYRMaterialCopy : public cVYRMaterial
{
public:
    cVYRMaterialCopy() = default;
    cVYRMaterialCopy(const cVYRMaterialCopy& other) : cVYRMaterial() { Assign(other); }
    cVYRMaterialCopy& operator=(const cVYRMaterialCopy& other)
    {
        Assign(other);
        return *this;
    }
    ~cVYRMaterialCopy() { ReleaseTextures(); }

    // The texture references of the source are taken before the own ones are dropped.
    void Assign(const cVYRMaterial& source);
};

// What an instance draws: one part and one material copy per mesh of its model.
struct cVYRModelDrawList
{
    std::vector<cVYRModelPart> parts;
    std::vector<cVYRMaterialCopy> materials;
};
