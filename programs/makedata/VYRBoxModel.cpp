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

} // namespace

std::vector<Uint8> VYRMakeBoxModel(const sVYRBoxModel& box)
{
    const Float32 x = box.width * 0.5f;
    const Float32 z = box.depth * 0.5f;
    const Float32 y = box.height;
    // The five faces that can be seen (the floor never is), each four corners and a normal.
    struct sFace
    {
        std::array<std::array<Float32, 3>, 4> corners;
        std::array<Float32, 3> normal;
        Uint32 colour;
    };
    const Uint32 roof = _BoxLighter(box.colour);
    const sFace faces[] = {
        {{{{-x, y, -z}, {x, y, -z}, {x, y, z}, {-x, y, z}}}, {0, 1, 0}, roof},
        {{{{-x, 0, -z}, {-x, y, -z}, {-x, y, z}, {-x, 0, z}}}, {-1, 0, 0}, _BoxShaded(box.colour, 80)},
        {{{{x, 0, z}, {x, y, z}, {x, y, -z}, {x, 0, -z}}}, {1, 0, 0}, box.colour},
        {{{{x, 0, -z}, {x, y, -z}, {-x, y, -z}, {-x, 0, -z}}}, {0, 0, -1}, _BoxShaded(box.colour, 65)},
        {{{{-x, 0, z}, {-x, y, z}, {x, y, z}, {x, 0, z}}}, {0, 0, 1}, _BoxShaded(box.colour, 90)},
    };
    constexpr Uint32 kFaces = 5;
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
    out.U16(4 * kFaces);
    out.U32(format);
    for (const sFace& face : faces)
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
    out.U16(6 * kFaces);
    for (Uint16 f = 0; f < kFaces; ++f)
        for (Uint16 corner : {0, 1, 2, 0, 2, 3})
            out.U16(static_cast<Uint16>(4 * f + corner));
    out.Tag("PRIM");
    out.U32(1);
    out.U16(1);
    // One list of triangles over every index.
    out.U32(0);
    out.U32(0);
    out.U32(6 * kFaces);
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
    const char name[] = "box";
    out.U8(sizeof name);
    out.U8(0);
    out.mBytes.insert(out.mBytes.end(), name, name + sizeof name);
    for (Uint16 index : {0, 0, 0, 0})
        out.U16(index);
    out.Tag("PROP");
    out.U32(0);
    out.Tag("REGP");
    out.U32(0);
    return out.mBytes;
}
