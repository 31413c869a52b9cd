#pragma once

#include "render/models/cVYRModelGeometry.h"
#include "render/models/cVYRModelInstance.h"
#include "util/cKWRefPtr.h"

class cIVYRModelResource;

// The editable copy of a network piece's model: its vertices follow the slope of the occupant's
// cell, its winding can be turned for mirrored pieces, and it can be cut to a box. Every
// operation replaces buffers rather than writing into ones the source model still shares.
class cVYRNetworkPieceModel final : public cVYRModelGeometry
{
public:
    cVYRNetworkPieceModel() = default;

    // False when the source has no such variant: the reference and variant are kept, the meshes
    // are not.
    bool SetSourceModel(cIVYRModelResource* model, Uint32 variant);
    cIVYRModelResource* GetSourceModel() const { return mpSource.get(); }
    Uint32 GetVariant() const { return mVariant; }

    // Raises each vertex by plane A or B, whichever side of the cell's diagonal it lies on in the
    // piece's frame. Returns the mesh count.
    Uint32 FitToSlope(Uint32 rotation, bool mirrored, const Float32 (&planeA)[3],
                      const Float32 (&planeB)[3], const Float32 (&origin)[3], bool diagonal);
    void ReverseWinding(bool enabled);
    void ClipToBox(const Float32 (&boxMin)[3], const Float32 (&boxMax)[3], bool heightOnly);
    // The instance's records follow the model's current parts.
    void UpdateInstance();
    const cVYRModelInstance& GetInstance() const { return mInstance; }

    // Minimum x, y, z then maximum x, y, z; a minimum above the maximum when empty.
    const Float32 (&GetBoundingBox() const)[6] { return mBox; }

private:
    ~cVYRNetworkPieceModel() override = default;

    void _ComputeBoundingBox();
    // Recomputes the buffer's own box and extends the model's box over it.
    static void _UpdateBufferBox(cVYRVertexBuffer& buffer, Float32 (&modelBox)[6]);

    cKWRefPtr<cIVYRModelResource> mpSource;
    Uint32 mVariant = 0;
    Float32 mBox[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    cVYRModelInstance mInstance;
};

// The vertex formats the piece operations read: {x, y, z, u, v} and {x, y, z, colour, u, v}.
constexpr Uint32 kVYRPieceFormatPlain = 2;
constexpr Uint32 kVYRPieceFormatPlainAlt = 0x80004001;
constexpr Uint32 kVYRPieceFormatColoured = 10;
