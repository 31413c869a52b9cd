#pragma once

#include "networks/cIVYRNetworkOccupant.h"

#include <vector>

class cIVYROccupant;
class cIVYRModelDrawable;
class cVYRDrawContext;
struct cVYRTexture;

using VYRUndergroundVertexList = std::vector<VYRNetworkVertex>;

// The stored form of a list: its count, then per vertex x, y, z, u, v and the colour bytes red,
// green, blue, alpha.
void VYRWriteUndergroundVertices(cIKWWriteStream& stream, const VYRUndergroundVertexList& list);
// False, with the list empty, when the count promises more vertices than the record holds or the
// stream fails.
bool VYRReadUndergroundVertices(cIKWReadStream& stream, VYRUndergroundVertexList& list);

// A white vertex. Inline: tube meshes make one per profile point.
inline VYRNetworkVertex VYRMakeUndergroundVertex(Float32 x, Float32 y, Float32 z, Float32 u,
                                                 Float32 v, Uint8 alpha)
{
    VYRNetworkVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    vertex.u = u;
    vertex.v = v;
    vertex.red = vertex.green = vertex.blue = 0xff;
    vertex.alpha = alpha;
    return vertex;
}

// After the occupant's own insert or remove message, the buried layers' twin of it, so that the
// pieces and connections of a cell learn of each other.
void VYRPostUndergroundTwin(cIVYROccupant* occupant, Uint32 type, Uint32 data);

// A list in format 10, drawn in one of the buried layers' draw states: 1 the opaque textured
// surfaces, 2 the blended tubes, 3 the untextured highlight. A texture, when given, goes on unit
// 0 with the wrap mode on both axes (2 clamped to its edges, 3 repeated) and the minification
// filter (1 linear, 7 mip-mapped). Seen through the ground, the list is drawn over it.
void VYRDrawUndergroundList(cVYRDrawContext& context, Uint32 state, const cVYRTexture* texture,
                            Uint32 primitive, const VYRUndergroundVertexList& list,
                            bool throughGround, Uint32 wrap = 2, Uint32 minFilter = 7);
// The same for count points of a list from the one given on.
void VYRDrawUndergroundPoints(cVYRDrawContext& context, Uint32 state, const cVYRTexture* texture,
                              Uint32 primitive, const VYRNetworkVertex* points, Uint32 count,
                              bool throughGround, Uint32 wrap = 2, Uint32 minFilter = 7);

// The drawable joins the current renderer or leaves it; inRenderer follows. Nothing without a
// renderer.
void VYRJoinUndergroundRenderer(cIVYRModelDrawable* drawable, bool join, bool& inRenderer);
