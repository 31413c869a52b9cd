#include "programs/makedata/VYRBoxModel.h"

#include "gfx/driver/KWVertexFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace
{

class cBoxModelBytes
{
public:
    void Tag(const char (&tag)[5])
    {
        mBytes.insert(mBytes.end(), tag, tag + 4);
        // The chunk size, which the reader does not use.
        U32(0);
    }
    void U8(Uint8 value) { mBytes.push_back(value); }
    void U16(Uint16 value)
    {
        U8(static_cast<Uint8>(value));
        U8(static_cast<Uint8>(value >> 8));
    }
    void U32(Uint32 value)
    {
        U16(static_cast<Uint16>(value));
        U16(static_cast<Uint16>(value >> 16));
    }
    void F32(Float32 value) { U32(std::bit_cast<Uint32>(value)); }
    std::vector<Uint8> mBytes;
};

// Each channel moved towards white by a quarter, for the roof.
Uint32 _BoxLighter(Uint32 rgb)
{
    Uint32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const Uint32 channel = (rgb >> shift) & 0xff;
        out |= (channel + (255 - channel) / 4) << shift;
    }
    return out;
}

// Each channel darkened by the factor, for the walls that face away from the light.
Uint32 _BoxShaded(Uint32 rgb, Uint32 percent)
{
    Uint32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= (((rgb >> shift) & 0xff) * percent / 100) << shift;
    return out;
}

// One flat face of a model: four corners wound as the box's faces are, a normal and a colour.
struct sModelFace
{
    std::array<std::array<Float32, 3>, 4> corners;
    std::array<Float32, 3> normal;
    Uint32 colour;
};

// A model file of one mesh in vertex colours, each face two triangles.
std::vector<Uint8> _WriteFacesModel(const std::vector<sModelFace>& faces, const char* name)
{
    const Uint32 count = static_cast<Uint32>(faces.size());
    const Uint32 elements[] = {kKWVertexElement_Position, kKWVertexElement_Normal,
                               kKWVertexElement_Color};
    const Uint32 format = KWBuildVertexFormat(3, elements);

    cBoxModelBytes out;
    out.Tag("3DMD");
    out.Tag("HEAD");
    out.U16(1);
    out.U16(5);
    out.Tag("VERT");
    out.U32(1);
    out.U16(0);
    out.U16(static_cast<Uint16>(4 * count));
    out.U32(format);
    for (const sModelFace& face : faces)
        for (const auto& corner : face.corners)
        {
            for (Float32 value : corner)
                out.F32(value);
            for (Float32 value : face.normal)
                out.F32(value);
            out.U32(0xff000000 | face.colour);
        }
    out.Tag("INDX");
    out.U32(1);
    out.U16(0);
    out.U16(2);
    out.U16(static_cast<Uint16>(6 * count));
    for (Uint32 f = 0; f < count; ++f)
        for (Uint32 corner : {0, 1, 2, 0, 2, 3})
            out.U16(static_cast<Uint16>(4 * f + corner));
    out.Tag("PRIM");
    out.U32(1);
    out.U16(1);
    // One list of triangles over every index.
    out.U32(0);
    out.U32(0);
    out.U32(6 * count);
    out.Tag("MATS");
    out.U32(1);
    // Depth tested and written, colour written, no texture: the vertex colours show.
    out.U32(0x0182);
    out.U8(0);
    out.U8(3);
    out.U8(4);
    out.U8(5);
    out.U16(0);
    out.U32(0);
    out.U8(0);
    out.U8(0);
    out.Tag("ANIM");
    out.U16(1);
    out.U16(15);
    out.U16(0);
    out.U32(0);
    out.F32(0.0f);
    out.U16(1);
    const size_t length = std::strlen(name) + 1;
    out.U8(static_cast<Uint8>(length));
    out.U8(0);
    out.mBytes.insert(out.mBytes.end(), name, name + length);
    for (Uint16 index : {0, 0, 0, 0})
        out.U16(index);
    out.Tag("PROP");
    out.U32(0);
    out.Tag("REGP");
    out.U32(0);
    return out.mBytes;
}

// The faces of a box between two corners, shaded as the stand-in box is; the floor only when
// the box hangs in the air, where it can be seen from below.
void _AddBoxFaces(std::vector<sModelFace>& faces, const std::array<Float32, 3>& lo,
                  const std::array<Float32, 3>& hi, Uint32 colour, bool floor)
{
    const Float32 x0 = lo[0], y0 = lo[1], z0 = lo[2];
    const Float32 x1 = hi[0], y1 = hi[1], z1 = hi[2];
    faces.push_back({{{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}},
                     {0, 1, 0},
                     _BoxLighter(colour)});
    faces.push_back({{{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}},
                     {-1, 0, 0},
                     _BoxShaded(colour, 80)});
    faces.push_back(
        {{{{x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, {x1, y0, z0}}}, {1, 0, 0}, colour});
    faces.push_back({{{{x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z0}}},
                     {0, 0, -1},
                     _BoxShaded(colour, 65)});
    faces.push_back({{{{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}},
                     {0, 0, 1},
                     _BoxShaded(colour, 90)});
    if (floor)
        faces.push_back({{{{x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}}},
                         {0, -1, 0},
                         _BoxShaded(colour, 50)});
}

} // namespace

std::vector<Uint8> VYRMakeBoxModel(const sVYRBoxModel& box)
{
    const Float32 x = box.width * 0.5f;
    const Float32 z = box.depth * 0.5f;
    // The five faces that can be seen (the floor never is).
    std::vector<sModelFace> faces;
    _AddBoxFaces(faces, {-x, 0, -z}, {x, box.height, z}, box.colour, false);
    return _WriteFacesModel(faces, "box");
}

std::vector<Uint8> VYRMakeCraneModel(const sVYRCraneModel& crane)
{
    // The mast stands a little inside the site's column, which is 1.5 across.
    constexpr Float32 kMast = 0.6f;
    constexpr Float32 kBoom = 0.5f;
    constexpr Float32 kBoomDepth = 1.0f;
    const Float32 top = crane.mastHeight;
    const Float32 boomTop = top + kBoomDepth;
    const Uint32 weights = 0x8c8c8c;
    const Uint32 cab = 0xe8e8e0;
    std::vector<sModelFace> faces;
    _AddBoxFaces(faces, {-kMast, 0, -kMast}, {kMast, top, kMast}, crane.colour, false);
    // The jib out along -x and the counter-jib along +x, both from the top of the mast.
    _AddBoxFaces(faces, {-crane.jib, top, -kBoom}, {-kMast, boomTop, kBoom}, crane.colour, true);
    _AddBoxFaces(faces, {kMast, top, -kBoom}, {crane.counterJib, boomTop, kBoom}, crane.colour,
                 true);
    // The cab on the slewing ring, the peak above it and the counterweight under the
    // counter-jib's end.
    _AddBoxFaces(faces, {-kMast, top, -kMast}, {kMast, boomTop, kMast}, cab, true);
    _AddBoxFaces(faces, {-0.3f, boomTop, -0.3f}, {0.3f, boomTop + 2.5f, 0.3f}, crane.colour, false);
    const Float32 weight = std::min(2.0f, crane.counterJib - kMast);
    _AddBoxFaces(faces, {crane.counterJib - weight, top - 1.5f, -0.8f},
                 {crane.counterJib, top, 0.8f}, weights, true);
    // The hook on its line two thirds out along the jib.
    const Float32 hook = -crane.jib * 2.0f / 3.0f;
    _AddBoxFaces(faces, {hook - 0.05f, top - 4.0f, -0.05f}, {hook + 0.05f, top, 0.05f}, weights,
                 false);
    _AddBoxFaces(faces, {hook - 0.3f, top - 4.6f, -0.3f}, {hook + 0.3f, top - 4.0f, 0.3f}, weights,
                 true);
    return _WriteFacesModel(faces, "crane");
}
