#include "programs/makedata/VYRBoxModel.h"

#include "gfx/driver/KWVertexFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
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

// A model file of one mesh in vertex colours, each face two triangles; each frame is a vertex
// buffer of its own over the same faces, so that only the colours or places may differ.
std::vector<Uint8> _WriteFramesModel(const std::vector<std::vector<sModelFace>>& frames,
                                     const char* name)
{
    const Uint32 count = static_cast<Uint32>(frames.front().size());
    const Uint32 elements[] = {kKWVertexElement_Position, kKWVertexElement_Normal,
                               kKWVertexElement_Color};
    const Uint32 format = KWBuildVertexFormat(3, elements);

    cBoxModelBytes out;
    out.Tag("3DMD");
    out.Tag("HEAD");
    out.U16(1);
    out.U16(5);
    out.Tag("VERT");
    out.U32(static_cast<Uint32>(frames.size()));
    for (const std::vector<sModelFace>& faces : frames)
    {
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
    out.U16(static_cast<Uint16>(frames.size()));
    out.U16(15);
    out.U16(0);
    out.U32(0);
    out.F32(0.0f);
    out.U16(1);
    const size_t length = std::strlen(name) + 1;
    out.U8(static_cast<Uint8>(length));
    out.U8(0);
    out.mBytes.insert(out.mBytes.end(), name, name + length);
    // Each frame its vertex buffer, over the one index buffer, primitive list and material.
    for (Uint16 frame = 0; frame < frames.size(); ++frame)
        for (Uint16 index : {frame, Uint16(0), Uint16(0), Uint16(0)})
            out.U16(index);
    out.Tag("PROP");
    out.U32(0);
    out.Tag("REGP");
    out.U32(0);
    return out.mBytes;
}

std::vector<Uint8> _WriteFacesModel(const std::vector<sModelFace>& faces, const char* name)
{
    return _WriteFramesModel({faces}, name);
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

using tCorner = std::array<Float32, 3>;

// A colour lit as the box's faces are, for a face of any slant: each axis's share of the
// normal takes that axis's shade.
Uint32 _SlantShaded(Uint32 rgb, const tCorner& normal)
{
    const Float32 x = normal[0], y = normal[1], z = normal[2];
    const Float32 wx = x * x, wy = y * y, wz = z * z;
    const Float32 fx = x > 0 ? 1.0f : 0.8f;
    const Float32 fz = z > 0 ? 0.9f : 0.65f;
    Uint32 out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const Float32 channel = static_cast<Float32>((rgb >> shift) & 0xff);
        const Float32 top =
            y > 0 ? channel + std::floor((255.0f - channel) / 4.0f) : channel * 0.5f;
        const Float32 lit = wx * channel * fx + wz * channel * fz + wy * top;
        out |= static_cast<Uint32>(std::clamp(lit, 0.0f, 255.0f)) << shift;
    }
    return out;
}

// A flat face of three or four corners turned outwards, towards the side given, and wound as
// the box's faces are; a triangle repeats its last corner.
void _AddFace(std::vector<sModelFace>& faces, std::vector<tCorner> corners, const tCorner& outwards,
              Uint32 colour)
{
    if (corners.size() == 3)
        corners.push_back(corners[2]);
    const tCorner u{corners[1][0] - corners[0][0], corners[1][1] - corners[0][1],
                    corners[1][2] - corners[0][2]};
    const tCorner v{corners[2][0] - corners[0][0], corners[2][1] - corners[0][1],
                    corners[2][2] - corners[0][2]};
    // The box's faces turn the cross product of their first two edges inwards.
    tCorner normal{-(u[1] * v[2] - u[2] * v[1]), -(u[2] * v[0] - u[0] * v[2]),
                   -(u[0] * v[1] - u[1] * v[0])};
    const Float32 length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (Float32& value : normal)
        value /= length;
    if (normal[0] * outwards[0] + normal[1] * outwards[1] + normal[2] * outwards[2] < 0)
    {
        std::reverse(corners.begin(), corners.end());
        for (Float32& value : normal)
            value = -value;
    }
    faces.push_back(
        {{corners[0], corners[1], corners[2], corners[3]}, normal, _SlantShaded(colour, normal)});
}

// The colours of one building: its walls, its roof, and the trim of its awning or chimney.
struct sBuildingColours
{
    Uint32 walls;
    Uint32 roof;
    Uint32 trim;
};

// By kind and wealth, a utility's first. The walls and roofs stay warm, of earth and brick,
// with the glass and the doors the darker marks on them.
sBuildingColours _BuildingColours(eVYRBuildingKind kind, Uint32 wealth)
{
    static const sBuildingColours kHouse[4] = {{0xb89070, 0x8a5a40, 0x6a5a50},
                                               {0xd8c090, 0xa84a30, 0x8a4030},
                                               {0xb8603e, 0x8a4a3a, 0x7a3a30},
                                               {0xece0c4, 0x9a3a2a, 0xd8d0c0}};
    static const sBuildingColours kFarm[4] = {{0xa05040, 0x7a5a40, 0xc8c0b0},
                                              {0xa83a2a, 0x7a5a40, 0xc8c0b0},
                                              {0xa83a2a, 0x7a5a40, 0xc8c0b0},
                                              {0xa83a2a, 0x7a5a40, 0xc8c0b0}};
    static const sBuildingColours kShop[4] = {{0xc0a080, 0x8a6a50, 0x3060a0},
                                              {0xc89060, 0x8a6a50, 0xc83030},
                                              {0xd8b070, 0x907058, 0x2f8f4f},
                                              {0xe8d8b8, 0x988070, 0x3050a0}};
    static const sBuildingColours kFactory[4] = {{0xa86a48, 0x9a6048, 0x8a3a2a},
                                                 {0xa08060, 0x906040, 0x7a3a2a},
                                                 {0xa8603e, 0x9a6048, 0x8a3a2a},
                                                 {0xc8b090, 0x9a7058, 0x8a4a3a}};
    static const sBuildingColours kBlock[4] = {{0xb89878, 0x8a7060, 0x6a5a50},
                                               {0xc09070, 0x8a7060, 0x6a5a50},
                                               {0xb07050, 0x8a6a58, 0x6a5a50},
                                               {0xe0d0b0, 0x9a8a78, 0x8a7a68}};
    const Uint32 at = std::min<Uint32>(wealth, 3);
    switch (kind)
    {
        case eVYRBuildingKind::kHouse:
            return kHouse[at];
        case eVYRBuildingKind::kFarm:
            return kFarm[at];
        case eVYRBuildingKind::kShop:
            return kShop[at];
        case eVYRBuildingKind::kFactory:
            return kFactory[at];
        case eVYRBuildingKind::kBlock:
            break;
    }
    return kBlock[at];
}

constexpr Uint32 kBuildingGlass = 0x4a78a8;
constexpr Uint32 kBuildingDoor = 0x4a3022;

// A pane or a door on the front wall at z, standing a little proud of it.
void _AddFrontPane(std::vector<sModelFace>& faces, Float32 x0, Float32 x1, Float32 y0, Float32 y1,
                   Float32 z, Uint32 colour)
{
    _AddBoxFaces(faces, {x0, y0, z - 0.12f}, {x1, y1, z}, colour, false);
}

// A pitched roof over walls from -x..x and -z..z at the eaves' height, up to the ridge along x
// at z = 0, overhanging the walls; with its gables.
void _AddPitchedRoof(std::vector<sModelFace>& faces, Float32 x, Float32 z, Float32 eaves,
                     Float32 ridge, Float32 overhang, Uint32 walls, Uint32 roof)
{
    const Float32 rx = x + overhang;
    const Float32 rz = z + overhang;
    const Float32 low = eaves - overhang * (ridge - eaves) / z;
    _AddFace(faces, {{-rx, low, -rz}, {rx, low, -rz}, {rx, ridge, 0}, {-rx, ridge, 0}}, {0, 1, -1},
             roof);
    _AddFace(faces, {{-rx, low, rz}, {rx, low, rz}, {rx, ridge, 0}, {-rx, ridge, 0}}, {0, 1, 1},
             roof);
    for (Float32 side : {-x, x})
        _AddFace(faces, {{side, eaves, -z}, {side, eaves, z}, {side, ridge, 0}}, {side, 0, 0},
                 walls);
}

void _AddHouse(std::vector<sModelFace>& faces, const sVYRBuildingModel& b,
               const sBuildingColours& c)
{
    const Float32 overhang = 0.5f;
    const Float32 x = b.width * 0.5f - overhang;
    const Float32 z = b.depth * 0.5f - overhang;
    const Float32 eaves = b.height * 0.55f;
    _AddBoxFaces(faces, {-x, 0, -z}, {x, eaves, z}, c.walls, false);
    _AddPitchedRoof(faces, x, z, eaves, b.height, overhang, c.walls, c.roof);
    // The door in the middle of the front, a window either side of it and one in each side.
    const Float32 door = std::clamp(b.width * 0.12f, 1.2f, 2.4f);
    const Float32 doorTop = std::min(2.4f, eaves * 0.75f);
    _AddFrontPane(faces, -door / 2, door / 2, 0, doorTop, -z, kBuildingDoor);
    const Float32 sill = eaves * 0.4f;
    const Float32 lintel = eaves * 0.8f;
    const Float32 pane = std::min(2.0f, x * 0.35f);
    for (Float32 centre : {-x * 0.55f, x * 0.55f})
        _AddFrontPane(faces, centre - pane / 2, centre + pane / 2, sill, lintel, -z,
                      kBuildingGlass);
    for (Float32 side : {-1.0f, 1.0f})
        _AddBoxFaces(faces, {side * x - (side > 0 ? 0 : 0.12f), sill, -pane / 2},
                     {side * x + (side > 0 ? 0.12f : 0), lintel, pane / 2}, kBuildingGlass, false);
    // The chimney through the back slope, above the ridge.
    const Float32 stack = std::max(0.8f, b.width * 0.07f);
    const Float32 cx = x * 0.5f;
    _AddBoxFaces(faces, {cx - stack / 2, eaves, z * 0.25f},
                 {cx + stack / 2, b.height * 1.0f, z * 0.25f + stack}, c.trim, false);
}

void _AddFarm(std::vector<sModelFace>& faces, const sVYRBuildingModel& b, const sBuildingColours& c)
{
    const Float32 overhang = 0.5f;
    // The barn takes the west of the lot, the silo the strip east of it.
    const Float32 silo = b.width * 0.22f;
    const Float32 barn = b.width - silo - 1.0f;
    const Float32 x = barn * 0.5f - overhang;
    const Float32 z = b.depth * 0.5f - overhang;
    const Float32 shift = -b.width * 0.5f + barn * 0.5f;
    const Float32 eaves = b.height * 0.5f;
    std::vector<sModelFace> barnFaces;
    _AddBoxFaces(barnFaces, {-x, 0, -z}, {x, eaves, z}, c.walls, false);
    _AddPitchedRoof(barnFaces, x, z, eaves, b.height * 0.8f, overhang, c.walls, c.roof);
    const Float32 door = x * 0.7f;
    _AddFrontPane(barnFaces, -door / 2, door / 2, 0, eaves * 0.8f, -z, kBuildingDoor);
    _AddFrontPane(barnFaces, -door / 2 - 0.2f, door / 2 + 0.2f, eaves * 0.8f, eaves * 0.8f + 0.3f,
                  -z, c.trim);
    // A window either side of the door.
    const Float32 pane = std::min(1.4f, (x - door / 2) * 0.4f);
    for (Float32 centre : {-(x + door / 2) / 2, (x + door / 2) / 2})
        _AddFrontPane(barnFaces, centre - pane / 2, centre + pane / 2, eaves * 0.4f, eaves * 0.7f,
                      -z, kBuildingGlass);
    for (sModelFace& face : barnFaces)
    {
        for (auto& corner : face.corners)
            corner[0] += shift;
        faces.push_back(face);
    }
    const Float32 sx = b.width * 0.5f - silo * 0.5f;
    _AddBoxFaces(faces, {sx - silo / 2, 0, z - silo * 1.5f},
                 {sx + silo / 2, b.height, z - silo * 0.5f}, c.trim, false);
}

void _AddShop(std::vector<sModelFace>& faces, const sVYRBuildingModel& b, const sBuildingColours& c)
{
    // The awning reaches out over the pavement to the front of the footprint.
    const Float32 awning = std::min(1.5f, b.depth * 0.12f);
    const Float32 x = b.width * 0.5f;
    const Float32 front = -b.depth * 0.5f + awning;
    const Float32 back = b.depth * 0.5f;
    const Float32 parapet = std::min(0.8f, b.height * 0.08f);
    const Float32 top = b.height - parapet;
    _AddBoxFaces(faces, {-x + 0.2f, 0, front}, {x - 0.2f, top, back}, c.walls, false);
    // The parapet round the flat roof, and the roof within it.
    _AddBoxFaces(faces, {-x, top, front}, {x, b.height, front + 0.4f}, c.walls, false);
    _AddBoxFaces(faces, {-x, top, back - 0.4f}, {x, b.height, back}, c.walls, false);
    _AddBoxFaces(faces, {-x, top, front}, {-x + 0.4f, b.height, back}, c.walls, false);
    _AddBoxFaces(faces, {x - 0.4f, top, front}, {x, b.height, back}, c.walls, false);
    _AddFace(faces,
             {{-x, top + 0.01f, front},
              {x, top + 0.01f, front},
              {x, top + 0.01f, back},
              {-x, top + 0.01f, back}},
             {0, 1, 0}, c.roof);
    // The shop window across most of the front with the door in its middle, and the awning
    // sloping out above it.
    const Float32 glassTop = std::min(3.0f, top * 0.45f);
    const Float32 window = x * 0.8f;
    const Float32 door = std::min(1.6f, window * 0.3f);
    _AddFrontPane(faces, -window, -door / 2, 0.5f, glassTop, front, kBuildingGlass);
    _AddFrontPane(faces, door / 2, window, 0.5f, glassTop, front, kBuildingGlass);
    _AddFrontPane(faces, -door / 2, door / 2, 0, glassTop, front, kBuildingDoor);
    const Float32 hang = glassTop + 0.3f;
    _AddFace(faces,
             {{-window - 0.3f, hang + 0.8f, front},
              {window + 0.3f, hang + 0.8f, front},
              {window + 0.3f, hang, -b.depth * 0.5f},
              {-window - 0.3f, hang, -b.depth * 0.5f}},
             {0, 1, -1}, c.trim);
    // Windows along the front of each floor above.
    for (Float32 sill = glassTop + 1.6f; sill + 1.4f < top; sill += 3.0f)
        for (Float32 centre : {-x * 0.5f, 0.0f, x * 0.5f})
            _AddFrontPane(faces, centre - 0.8f, centre + 0.8f, sill, sill + 1.4f, front,
                          kBuildingGlass);
}

void _AddFactory(std::vector<sModelFace>& faces, const sVYRBuildingModel& b,
                 const sBuildingColours& c)
{
    const Float32 x = b.width * 0.5f - 0.3f;
    const Float32 z = b.depth * 0.5f - 0.3f;
    const Float32 hall = b.height * 0.45f;
    const Float32 tooth = std::min(2.5f, b.height * 0.2f);
    _AddBoxFaces(faces, {-x, 0, -z}, {x, hall, z}, c.walls, false);
    // The teeth run along x; each glazed face looks north, to the front, its slope falls south.
    const int teeth = std::max(2, static_cast<int>(std::lround(2 * z / 4.0f)));
    const Float32 step = 2 * z / static_cast<Float32>(teeth);
    for (int t = 0; t < teeth; ++t)
    {
        const Float32 z0 = -z + step * static_cast<Float32>(t);
        const Float32 z1 = z0 + step;
        _AddFace(faces,
                 {{-x, hall, z0}, {x, hall, z0}, {x, hall + tooth, z0}, {-x, hall + tooth, z0}},
                 {0, 0, -1}, kBuildingGlass);
        _AddFace(faces,
                 {{-x, hall + tooth, z0}, {x, hall + tooth, z0}, {x, hall, z1}, {-x, hall, z1}},
                 {0, 1, 1}, c.roof);
        for (Float32 side : {-x, x})
            _AddFace(faces, {{side, hall, z0}, {side, hall + tooth, z0}, {side, hall, z1}},
                     {side, 0, 0}, c.walls);
    }
    // The gate in the front and the chimney at the back corner, banded at its top.
    const Float32 gate = std::min(4.0f, x * 0.5f);
    _AddFrontPane(faces, -gate / 2, gate / 2, 0, std::min(3.5f, hall * 0.8f), -z, kBuildingDoor);
    const Float32 stack = std::max(1.2f, b.width * 0.08f);
    const Float32 sx = x - stack * 1.5f;
    const Float32 sz = z - stack * 1.5f;
    _AddBoxFaces(faces, {sx - stack / 2, 0, sz - stack / 2},
                 {sx + stack / 2, b.height - 0.8f, sz + stack / 2}, c.trim, false);
    _AddBoxFaces(faces, {sx - stack / 2 - 0.1f, b.height - 0.8f, sz - stack / 2 - 0.1f},
                 {sx + stack / 2 + 0.1f, b.height, sz + stack / 2 + 0.1f}, 0x3a3a3a, false);
}

void _AddBlock(std::vector<sModelFace>& faces, const sVYRBuildingModel& b,
               const sBuildingColours& c)
{
    const Float32 x = b.width * 0.5f - 0.5f;
    const Float32 z = b.depth * 0.5f - 0.5f;
    const Float32 top = b.height - 1.0f;
    _AddBoxFaces(faces, {-x, 0, -z}, {x, top, z}, c.walls, false);
    // The lift's housing on the roof.
    _AddBoxFaces(faces, {-x * 0.3f, top, 0}, {x * 0.3f, b.height, z * 0.6f}, c.roof, false);
    // A band of windows round every floor above the ground floor's, which has the door.
    const Float32 floor = 3.0f;
    _AddFrontPane(faces, -1.0f, 1.0f, 0, 2.4f, -z, kBuildingDoor);
    for (Float32 sill = floor + 0.8f; sill + 1.4f < top; sill += floor)
    {
        _AddBoxFaces(faces, {-x + 0.6f, sill, -z - 0.1f}, {x - 0.6f, sill + 1.4f, -z},
                     kBuildingGlass, false);
        _AddBoxFaces(faces, {-x + 0.6f, sill, z}, {x - 0.6f, sill + 1.4f, z + 0.1f}, kBuildingGlass,
                     false);
        _AddBoxFaces(faces, {-x - 0.1f, sill, -z + 0.6f}, {-x, sill + 1.4f, z - 0.6f},
                     kBuildingGlass, false);
        _AddBoxFaces(faces, {x, sill, -z + 0.6f}, {x + 0.1f, sill + 1.4f, z - 0.6f}, kBuildingGlass,
                     false);
    }
}

} // namespace

namespace
{

std::vector<sModelFace> _BoxModelFaces(const sVYRBoxModel& box)
{
    const Float32 x = box.width * 0.5f;
    const Float32 z = box.depth * 0.5f;
    // The five faces that can be seen (the floor never is).
    std::vector<sModelFace> faces;
    _AddBoxFaces(faces, {-x, 0, -z}, {x, box.height, z}, box.colour, false);
    return faces;
}

} // namespace

std::vector<Uint8> VYRMakeBoxModel(const sVYRBoxModel& box)
{
    return _WriteFacesModel(_BoxModelFaces(box), "box");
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

std::vector<Uint8> VYRMakePoleModel(const sVYRPoleModel& pole)
{
    constexpr Float32 kPost = 0.8f;
    constexpr Float32 kArm = 0.4f;
    std::vector<sModelFace> faces;
    _AddBoxFaces(faces, {-kPost, 0, -kPost}, {kPost, pole.height, kPost}, pole.colour, false);
    // Each arm a little below the height its wires hang at, so that they rest on it.
    for (Float32 arm : {kVYRPoleLowerArm, kVYRPoleUpperArm})
    {
        _AddBoxFaces(faces, {-pole.reach, arm - 2 * kArm, -kArm}, {pole.reach, arm, kArm},
                     pole.colour, true);
        _AddBoxFaces(faces, {-kArm, arm - 2 * kArm, -pole.reach}, {kArm, arm, pole.reach},
                     pole.colour, true);
    }
    const Float32 c = std::cos(pole.turn);
    const Float32 s = std::sin(pole.turn);
    const auto turn = [c, s](std::array<Float32, 3>& point)
    {
        const Float32 x = point[0];
        point[0] = c * x + s * point[2];
        point[2] = c * point[2] - s * x;
    };
    for (sModelFace& face : faces)
    {
        for (std::array<Float32, 3>& corner : face.corners)
            turn(corner);
        turn(face.normal);
    }
    return _WriteFacesModel(faces, "pole");
}

// A block across x0..x1 from z0 to z1 whose bottom and top rise along z: at z0 they stand at
// low[0] and low[1], at z1 at high[0] and high[1].
void _AddRisingBlock(std::vector<sModelFace>& faces, Float32 x0, Float32 x1, Float32 z0, Float32 z1,
                     const Float32 (&low)[2], const Float32 (&high)[2], Uint32 colour)
{
    const tCorner b0{x0, low[0], z0}, b1{x1, low[0], z0}, b2{x1, high[0], z1}, b3{x0, high[0], z1};
    const tCorner t0{x0, low[1], z0}, t1{x1, low[1], z0}, t2{x1, high[1], z1}, t3{x0, high[1], z1};
    _AddFace(faces, {t0, t1, t2, t3}, {0, 1, 0}, colour);
    _AddFace(faces, {b0, b1, b2, b3}, {0, -1, 0}, colour);
    _AddFace(faces, {b0, t0, t3, b3}, {-1, 0, 0}, colour);
    _AddFace(faces, {b1, t1, t2, b2}, {1, 0, 0}, colour);
    _AddFace(faces, {b0, b1, t1, t0}, {0, 0, -1}, colour);
    _AddFace(faces, {b3, b2, t2, t3}, {0, 0, 1}, colour);
}

std::vector<Uint8> VYRMakeBridgeModel(const sVYRBridgeModel& bridge)
{
    // The road's own surface lies on the deck's top: the deck stays a little below it.
    constexpr Float32 kSurface = -0.05f;
    constexpr Float32 kHalf = 8.0f;
    const Float32 deck = bridge.truss ? 1.2f : 2.0f;
    // An end piece climbs from its outer end at +z towards the bridge at -z.
    const Float32 rise = bridge.part == eVYRBridgePart::kEnd ? bridge.rise : 0.0f;
    const Uint32 dark = _BoxShaded(bridge.colour, 70);
    std::vector<sModelFace> faces;
    _AddRisingBlock(faces, -kHalf, kHalf, -kHalf, kHalf,
                    {kSurface - deck + rise, kSurface - 0.1f + rise},
                    {kSurface - deck, kSurface - 0.1f}, bridge.colour);
    // The road's asphalt between the parapets.
    _AddRisingBlock(faces, -kHalf + 0.6f, kHalf - 0.6f, -kHalf, kHalf,
                    {kSurface - 0.1f + rise, kSurface + rise}, {kSurface - 0.1f, kSurface},
                    kVYRBridgeAsphalt);
    for (Float32 side : {-1.0f, 1.0f})
    {
        const Float32 outer = side * kHalf;
        const Float32 inner = side * (kHalf - 0.6f);
        const Float32 x0 = std::min(outer, inner), x1 = std::max(outer, inner);
        _AddRisingBlock(faces, x0, x1, -kHalf, kHalf, {kSurface - 0.1f + rise, 1.0f + rise},
                        {kSurface - 0.1f, 1.0f}, dark);
        if (!bridge.truss || bridge.part == eVYRBridgePart::kEnd)
            continue;
        // A post at each end of the cell, a top chord between them and braces between.
        for (Float32 end : {-kHalf, kHalf - 0.5f})
            _AddBoxFaces(faces, {x0, 1.0f, end}, {x1, 7.0f, end + 0.5f}, dark, false);
        _AddBoxFaces(faces, {x0, 6.3f, -kHalf}, {x1, 7.0f, kHalf}, dark, true);
        for (Uint32 step = 0; step < 8; ++step)
        {
            const Float32 z = -kHalf + 2.0f * static_cast<Float32>(step);
            const Float32 y = 1.0f + 0.7f * static_cast<Float32>(step);
            _AddBoxFaces(faces, {x0, y, z}, {x1, y + 0.6f, z + 2.0f}, dark, true);
        }
    }
    const Float32 underside = kSurface - deck;
    if (bridge.part == eVYRBridgePart::kPylon)
    {
        if (bridge.truss)
            for (Float32 side : {-5.0f, 5.0f})
                _AddBoxFaces(faces, {side - 1.2f, -kVYRBridgePierDepth, -1.2f},
                             {side + 1.2f, underside, 1.2f}, bridge.colour, false);
        else
            _AddBoxFaces(faces, {-3.0f, -kVYRBridgePierDepth, -2.0f}, {3.0f, underside, 2.0f},
                         bridge.colour, false);
    }
    else if (bridge.part == eVYRBridgePart::kEnd)
        _AddBoxFaces(faces, {-kHalf, -kVYRBridgePierDepth, kHalf - 3.0f}, {kHalf, underside, kHalf},
                     bridge.colour, false);
    const Uint32 turns = bridge.turns % 4;
    for (sModelFace& face : faces)
    {
        for (std::array<Float32, 3>* point :
             {&face.corners[0], &face.corners[1], &face.corners[2], &face.corners[3], &face.normal})
            for (Uint32 t = 0; t < turns; ++t)
                *point = {(*point)[2], (*point)[1], -(*point)[0]};
    }
    return _WriteFacesModel(faces, "bridge");
}

std::vector<Uint8> VYRMakeSignalModel(const sVYRSignalModel& signal)
{
    constexpr Float32 kPost = 0.15f;
    constexpr Float32 kHeadTop = 6.7f;
    constexpr Float32 kLamp = 0.38f;
    // Red on top, amber, then green at the foot of the head: a lamp's height by the state
    // that lights it.
    constexpr Float32 kLampHeights[3] = {4.3f, 5.2f, 6.1f};
    constexpr Uint32 kLit[3] = {0x30e050, 0xf0b020, 0xf02818};
    constexpr Uint32 kDark[3] = {0x143820, 0x3c3010, 0x3c1410};
    std::vector<std::vector<sModelFace>> frames;
    for (Uint32 state = 0; state < 3; ++state)
    {
        std::vector<sModelFace>& faces = frames.emplace_back();
        _AddBoxFaces(faces, {-kPost, 0, -kPost}, {kPost, kHeadTop - 0.4f, kPost}, signal.colour,
                     false);
        _AddBoxFaces(faces, {-0.55f, 3.8f, -0.3f}, {0.55f, kHeadTop, 0.3f}, signal.colour, true);
        // The lamps stand out of the head's front, which faces -z.
        for (Uint32 lamp = 0; lamp < 3; ++lamp)
            _AddBoxFaces(faces, {-kLamp, kLampHeights[lamp] - kLamp, -0.45f},
                         {kLamp, kLampHeights[lamp] + kLamp, -0.3f},
                         lamp == state ? kLit[lamp] : kDark[lamp], true);
    }
    return _WriteFramesModel(frames, "signal");
}

std::vector<Uint8> VYRMakeTreeModel(const sVYRTreeModel& tree)
{
    const Float32 h = tree.height;
    const Float32 c = tree.crown * 0.5f;
    const Float32 trunk = std::max(0.25f, tree.crown * 0.07f);
    std::vector<sModelFace> faces;
    // The trunk reaches into the crown, so that no gap shows under it from any side.
    _AddBoxFaces(faces, {-trunk, 0, -trunk}, {trunk, h * 0.55f, trunk}, tree.trunkColour, false);
    struct sLayer
    {
        Float32 bottom, top, half;
    };
    // Bottom and top as shares of the height, and the half width as a share of the crown's.
    std::vector<sLayer> layers{
        {0.4f, 0.52f, 0.8f}, {0.5f, 0.78f, 1.0f}, {0.76f, 0.92f, 0.75f}, {0.9f, 1.0f, 0.45f}};
    if (!tree.layered)
        layers = {{0.4f, 1.0f, 0.9f}};
    for (const sLayer& layer : layers)
        _AddBoxFaces(faces, {-c * layer.half, h * layer.bottom, -c * layer.half},
                     {c * layer.half, h * layer.top, c * layer.half}, tree.crownColour, false);
    return _WriteFacesModel(faces, "tree");
}

void VYRBuildingModelMinimum(eVYRBuildingKind kind, Float32& across, Float32& height)
{
    across = 6.0f;
    height = kind == eVYRBuildingKind::kBlock ? 9.0f : 5.0f;
}

namespace
{

std::vector<sModelFace> _BuildingFaces(const sVYRBuildingModel& building)
{
    const sBuildingColours colours = _BuildingColours(building.kind, building.wealth);
    std::vector<sModelFace> faces;
    switch (building.kind)
    {
        case eVYRBuildingKind::kHouse:
            _AddHouse(faces, building, colours);
            break;
        case eVYRBuildingKind::kFarm:
            _AddFarm(faces, building, colours);
            break;
        case eVYRBuildingKind::kShop:
            _AddShop(faces, building, colours);
            break;
        case eVYRBuildingKind::kFactory:
            _AddFactory(faces, building, colours);
            break;
        case eVYRBuildingKind::kBlock:
            _AddBlock(faces, building, colours);
            break;
    }
    return faces;
}

} // namespace

std::vector<Uint8> VYRMakeBuildingModel(const sVYRBuildingModel& building)
{
    return _WriteFacesModel(_BuildingFaces(building), "building");
}

namespace
{

// The head's shape: an egg above the neck, its face towards -z.
constexpr Float32 kHeadCentreY = 0.62f;
constexpr Float32 kHeadRadiusX = 0.27f;
constexpr Float32 kHeadRadiusY = 0.34f;
constexpr Float32 kHeadRadiusZ = 0.28f;
constexpr Uint32 kHeadFeature = 0x2a1e18;
constexpr Uint32 kHeadEyeWhite = 0xf4f4f0;
constexpr Uint32 kHeadMouth = 0x7a2a2a;

// The z of the face's surface at (x, y), in front of the centre; the egg's rim outside it.
Float32 _FaceSurface(Float32 x, Float32 y)
{
    const Float32 u = x / kHeadRadiusX;
    const Float32 v = (y - kHeadCentreY) / kHeadRadiusY;
    return -kHeadRadiusZ * std::sqrt(std::max(0.0f, 1.0f - u * u - v * v));
}

// A flat mark on the face from (x0, y0) to (x1, y1), as thick as given, lifted off the surface
// so that it lies in front of it.
void _AddFaceStroke(std::vector<sModelFace>& faces, Float32 x0, Float32 y0, Float32 x1, Float32 y1,
                    Float32 thickness, Uint32 colour)
{
    const Float32 dx = x1 - x0, dy = y1 - y0;
    const Float32 length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f)
        return;
    const Float32 nx = -dy / length * thickness * 0.5f;
    const Float32 ny = dx / length * thickness * 0.5f;
    std::vector<tCorner> corners;
    for (const auto& [x, y] : {std::pair{x0 - nx, y0 - ny}, std::pair{x1 - nx, y1 - ny},
                               std::pair{x1 + nx, y1 + ny}, std::pair{x0 + nx, y0 + ny}})
        corners.push_back({x, y, _FaceSurface(x, y) - kVYRHeadFeatureLift});
    // Wound towards the viewer, and in its own colour rather than shaded, as paint on the face.
    _AddFace(faces, corners, {0, 0, -1}, colour);
    faces.back().colour = colour;
}

// A flat oval on the face, a fan of triangles about its centre, lifted as a stroke is; a second
// one lies a little further out than the first.
void _AddFaceOval(std::vector<sModelFace>& faces, Float32 cx, Float32 cy, Float32 rx, Float32 ry,
                  Uint32 colour, Float32 lift = kVYRHeadFeatureLift)
{
    constexpr int kSteps = 10;
    const Float32 z = _FaceSurface(cx, cy) - lift;
    for (int i = 0; i < kSteps; ++i)
    {
        const Float32 a0 = 6.2831853f * static_cast<Float32>(i) / kSteps;
        const Float32 a1 = 6.2831853f * static_cast<Float32>(i + 1) / kSteps;
        _AddFace(faces,
                 {{cx, cy, z},
                  {cx + rx * std::cos(a0), cy + ry * std::sin(a0), z},
                  {cx + rx * std::cos(a1), cy + ry * std::sin(a1), z}},
                 {0, 0, -1}, colour);
        faces.back().colour = colour;
    }
}

} // namespace

std::vector<Uint8> VYRMakeHeadModel(const sVYRHeadModel& head)
{
    std::vector<sModelFace> faces;
    // The shoulders in the coat, and the neck.
    _AddBoxFaces(faces, {-0.42f, 0.0f, -0.16f}, {0.42f, 0.2f, 0.16f}, head.clothes, false);
    _AddBoxFaces(faces, {-0.09f, 0.18f, -0.09f}, {0.09f, 0.34f, 0.09f}, _BoxShaded(head.skin, 85),
                 false);
    // The egg in rings from the crown down; hair over the crown and down the back to the ears.
    constexpr int kRings = 10;
    constexpr int kSegments = 16;
    const auto point = [](int ring, int segment) -> tCorner
    {
        const Float32 lat = 3.14159265f * static_cast<Float32>(ring) / kRings;
        const Float32 lon = 6.2831853f * static_cast<Float32>(segment) / kSegments;
        return {kHeadRadiusX * std::sin(lat) * std::sin(lon),
                kHeadCentreY + kHeadRadiusY * std::cos(lat),
                -kHeadRadiusZ * std::sin(lat) * std::cos(lon)};
    };
    for (int ring = 0; ring < kRings; ++ring)
        for (int segment = 0; segment < kSegments; ++segment)
        {
            const tCorner a = point(ring, segment), b = point(ring, segment + 1);
            const tCorner c = point(ring + 1, segment + 1), d = point(ring + 1, segment);
            tCorner middle{};
            for (int axis = 0; axis < 3; ++axis)
                middle[axis] = (a[axis] + b[axis] + c[axis] + d[axis]) * 0.25f;
            const tCorner outwards{middle[0], middle[1] - kHeadCentreY, middle[2]};
            const bool crown = middle[1] > kHeadCentreY + kHeadRadiusY * 0.55f;
            const bool back =
                middle[2] > -kHeadRadiusZ * 0.2f && middle[1] > kHeadCentreY - kHeadRadiusY * 0.3f;
            std::vector<tCorner> corners{a, b, c, d};
            if (ring == 0)
                corners = {a, c, d};
            else if (ring == kRings - 1)
                corners = {a, b, c};
            _AddFace(faces, corners, outwards, crown || back ? head.hair : head.skin);
        }
    // The features: brows, eyes, nose and mouth, by the expression.
    const Float32 eyeY = 0.66f;
    const Float32 browY = 0.745f;
    const Float32 mouthY = 0.5f;
    for (Float32 side : {-1.0f, 1.0f})
    {
        const Float32 eyeX = side * 0.1f;
        Float32 inner = browY, outer = browY;
        switch (head.expression)
        {
            case eVYRHeadExpression::kNeutral:
                break;
            case eVYRHeadExpression::kPleased:
                inner = outer = browY + 0.015f;
                break;
            case eVYRHeadExpression::kConcerned:
                inner = browY + 0.03f;
                outer = browY - 0.015f;
                break;
            case eVYRHeadExpression::kAlarmed:
                inner = outer = browY + 0.045f;
                break;
        }
        _AddFaceStroke(faces, side * 0.045f, inner, side * 0.155f, outer, 0.03f, head.hair);
        if (head.expression == eVYRHeadExpression::kAlarmed)
        {
            _AddFaceOval(faces, eyeX, eyeY, 0.045f, 0.05f, kHeadEyeWhite);
            _AddFaceOval(faces, eyeX, eyeY, 0.022f, 0.024f, kHeadFeature,
                         kVYRHeadFeatureLift * 2.0f);
        }
        else
            _AddFaceOval(faces, eyeX, eyeY, 0.03f, 0.03f, kHeadFeature);
    }
    _AddFaceStroke(faces, 0.0f, 0.63f, 0.0f, 0.56f, 0.04f, _BoxShaded(head.skin, 80));
    if (head.expression == eVYRHeadExpression::kAlarmed)
        _AddFaceOval(faces, 0.0f, mouthY, 0.055f, 0.045f, kHeadMouth);
    else
    {
        // The mouth's line bends up at its corners for a smile and down for concern.
        const Float32 bend = head.expression == eVYRHeadExpression::kPleased     ? 4.0f
                             : head.expression == eVYRHeadExpression::kConcerned ? -3.5f
                                                                                 : 0.0f;
        constexpr int kPieces = 6;
        const Float32 half = 0.09f;
        for (int i = 0; i < kPieces; ++i)
        {
            const Float32 x0 = -half + 2.0f * half * static_cast<Float32>(i) / kPieces;
            const Float32 x1 = -half + 2.0f * half * static_cast<Float32>(i + 1) / kPieces;
            _AddFaceStroke(faces, x0, mouthY + bend * x0 * x0, x1, mouthY + bend * x1 * x1, 0.03f,
                           kHeadMouth);
        }
    }
    return _WriteFacesModel(faces, "head");
}

namespace
{

constexpr Uint32 kCivicWhite = 0xf0f0ea;
constexpr Uint32 kCivicRed = 0xd02424;
constexpr Uint32 kCivicBlue = 0x2a4ae0;
constexpr Uint32 kCivicSteel = 0x8a8e94;
constexpr Uint32 kCivicBark = 0x6b4a2b;
constexpr Uint32 kCivicLeaves = 0x2f6a24;
constexpr Uint32 kCivicPaving = 0xc8c0a8;
constexpr Uint32 kCivicWater = 0x3a7ac8;
constexpr Uint32 kCivicTarmac = 0x4a4e52;
constexpr Uint32 kCivicRoofTiles = 0x9a3a2a;

using tFaces = std::vector<sModelFace>;

void _CivicBox(tFaces& faces, Float32 x0, Float32 y0, Float32 z0, Float32 x1, Float32 y1,
               Float32 z1, Uint32 colour)
{
    _AddBoxFaces(faces, {x0, y0, z0}, {x1, y1, z1}, colour, false);
}

// A roof of two slopes over -x..x and -z..z from the eaves up to a ridge along z at x = 0, its
// gables to the front and the back.
void _CivicGable(tFaces& faces, Float32 x, Float32 z, Float32 eaves, Float32 ridge, Uint32 walls,
                 Uint32 roof)
{
    _AddFace(faces, {{-x, eaves, -z}, {-x, eaves, z}, {0, ridge, z}, {0, ridge, -z}}, {-1, 1, 0},
             roof);
    _AddFace(faces, {{x, eaves, -z}, {x, eaves, z}, {0, ridge, z}, {0, ridge, -z}}, {1, 1, 0},
             roof);
    for (Float32 end : {-z, z})
        _AddFace(faces, {{-x, eaves, end}, {x, eaves, end}, {0, ridge, end}}, {0, 0, end}, walls);
}

// A spire of four slopes over -r..r from the base to the tip.
void _CivicSpire(tFaces& faces, Float32 r, Float32 base, Float32 tip, Uint32 colour)
{
    const tCorner top{0, tip, 0};
    _AddFace(faces, {{-r, base, -r}, {r, base, -r}, top}, {0, 1, -1}, colour);
    _AddFace(faces, {{r, base, -r}, {r, base, r}, top}, {1, 1, 0}, colour);
    _AddFace(faces, {{r, base, r}, {-r, base, r}, top}, {0, 1, 1}, colour);
    _AddFace(faces, {{-r, base, r}, {-r, base, -r}, top}, {-1, 1, 0}, colour);
}

// A band of windows across the front at z from x0 to x1, a pane every couple of units.
void _CivicWindows(tFaces& faces, Float32 x0, Float32 x1, Float32 sill, Float32 lintel, Float32 z)
{
    const int panes = std::max(1, static_cast<int>((x1 - x0) / 2.5f));
    const Float32 step = (x1 - x0) / static_cast<Float32>(panes);
    for (int i = 0; i < panes; ++i)
    {
        const Float32 left = x0 + step * static_cast<Float32>(i) + step * 0.2f;
        _AddFrontPane(faces, left, left + step * 0.6f, sill, lintel, z, kBuildingGlass);
    }
}

// A tree whose foot stands at (x, z), as tall as given.
void _CivicTree(tFaces& faces, Float32 x, Float32 z, Float32 tall)
{
    const Float32 trunk = std::max(0.3f, tall * 0.06f);
    const Float32 crown = tall * 0.28f;
    _CivicBox(faces, x - trunk, 0, z - trunk, x + trunk, tall * 0.45f, z + trunk, kCivicBark);
    _CivicBox(faces, x - crown, tall * 0.4f, z - crown, x + crown, tall * 0.85f, z + crown,
              kCivicLeaves);
    _CivicBox(faces, x - crown * 0.6f, tall * 0.85f, z - crown * 0.6f, x + crown * 0.6f, tall,
              z + crown * 0.6f, kCivicLeaves);
}

void _AddPolice(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 top = b.height * 0.8f;
    _CivicBox(faces, -x, 0, -z, x, top, z, b.colour);
    // The white band round the walls and the light bar on the roof, blue and red.
    _CivicBox(faces, -x - 0.1f, top * 0.55f, -z - 0.1f, x + 0.1f, top * 0.7f, z + 0.1f,
              kCivicWhite);
    const Float32 bar = std::max(1.0f, x * 0.45f);
    _CivicBox(faces, -bar, top, -0.8f, 0, b.height, 0.8f, kCivicBlue);
    _CivicBox(faces, 0, top, -0.8f, bar, b.height, 0.8f, kCivicRed);
    _AddFrontPane(faces, -1.0f, 1.0f, 0, std::min(2.4f, top * 0.5f), -z, kBuildingDoor);
    if (top > 7.0f)
        _CivicWindows(faces, -x + 0.5f, x - 0.5f, top * 0.75f, top * 0.92f, -z);
}

void _AddJail(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 wall = b.height * 0.4f;
    const Uint32 stone = _BoxShaded(b.colour, 75);
    // The yard's wall, and the cell block within it with its barred windows.
    _CivicBox(faces, -x, 0, -z, x, wall, -z + 0.8f, stone);
    _CivicBox(faces, -x, 0, z - 0.8f, x, wall, z, stone);
    _CivicBox(faces, -x, 0, -z, -x + 0.8f, wall, z, stone);
    _CivicBox(faces, x - 0.8f, 0, -z, x, wall, z, stone);
    const Float32 bx = x * 0.55f, bz = z * 0.5f;
    _CivicBox(faces, -bx, 0, -bz, bx, b.height * 0.8f, bz, b.colour);
    for (Float32 bar = -bx + 1.0f; bar < bx - 0.5f; bar += 1.2f)
        _AddFrontPane(faces, bar, bar + 0.3f, wall + 0.5f, b.height * 0.7f, -bz, 0x2a2a2a);
    for (Float32 side : {-1.0f, 1.0f})
    {
        const Float32 cx = side * (x - 1.2f);
        _CivicBox(faces, cx - 1.2f, 0, -z, cx + 1.2f, b.height, -z + 2.4f, stone);
        _CivicBox(faces, cx - 1.5f, b.height - 1.0f, -z - 0.3f, cx + 1.5f, b.height, -z + 2.7f,
                  b.colour);
    }
}

void _AddFirehouse(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 tower = std::max(2.0f, b.width * 0.22f);
    const Float32 hall = b.height * 0.55f;
    _CivicBox(faces, -x, 0, -z, x - tower, hall, z, b.colour);
    // The engine doors across the front, white, and the hose tower behind its right end.
    const int doors = std::max(1, static_cast<int>((b.width - tower) / 5.0f));
    const Float32 step = (2 * x - tower) / static_cast<Float32>(doors);
    for (int i = 0; i < doors; ++i)
    {
        const Float32 left = -x + step * static_cast<Float32>(i) + step * 0.15f;
        _AddFrontPane(faces, left, left + step * 0.7f, 0, hall * 0.75f, -z, kCivicWhite);
    }
    _CivicBox(faces, x - tower, 0, 0, x, b.height * 0.92f, z, b.colour);
    _CivicBox(faces, x - tower - 0.2f, b.height * 0.92f, -0.2f, x + 0.2f, b.height, z + 0.2f,
              kCivicWhite);
}

void _AddClinic(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 top = b.height - 0.6f;
    _CivicBox(faces, -x, 0, -z, x, top, z, b.colour);
    // The red cross on the roof, as wide as the roof allows, and a small one over the door.
    const Float32 arm = std::min(x, z) * 0.75f, thick = arm * 0.32f;
    _CivicBox(faces, -arm, top, -thick, arm, b.height, thick, kCivicRed);
    _CivicBox(faces, -thick, top, -arm, thick, b.height, arm, kCivicRed);
    const Float32 door = std::min(2.4f, top * 0.4f);
    _AddFrontPane(faces, -1.2f, 1.2f, 0, door, -z, kBuildingDoor);
    const Float32 sign = std::min(1.2f, x * 0.3f);
    _AddFrontPane(faces, -sign, sign, door + 0.6f + sign * 0.35f, door + 0.6f + sign * 0.65f, -z,
                  kCivicRed);
    _AddFrontPane(faces, -sign * 0.3f, sign * 0.3f, door + 0.6f, door + 0.6f + sign, -z, kCivicRed);
    for (Float32 sill = door + 2.0f + sign; sill + 1.2f < top; sill += 3.0f)
        _CivicWindows(faces, -x + 0.5f, x - 0.5f, sill, sill + 1.2f, -z);
}

void _AddSchool(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 wing = b.height * 0.5f;
    // The wings meet over the lot's middle, the yard behind them.
    const Float32 deep = std::max(3.0f, b.depth * 0.55f);
    const Uint32 roof = _BoxShaded(b.colour, 60);
    // The front wing across the lot and a wing back along its left side, round the yard.
    _CivicBox(faces, -x, 0, -z, x, wing, -z + deep, b.colour);
    _CivicBox(faces, -x, wing, -z, x, wing + 0.4f, -z + deep, roof);
    _CivicBox(faces, -x, 0, -z + deep, -x + deep, wing, z, b.colour);
    _CivicBox(faces, -x, wing, -z + deep, -x + deep, wing + 0.4f, z, roof);
    _CivicWindows(faces, -x + 0.5f, -1.8f, wing * 0.45f, wing * 0.8f, -z);
    _CivicWindows(faces, 1.8f, x - 0.5f, wing * 0.45f, wing * 0.8f, -z);
    // The bell tower over the door, and the flagpole in the yard.
    const Float32 t = std::min(1.6f, x * 0.2f);
    _CivicBox(faces, -t, 0, -z, t, b.height * 0.8f, -z + 2 * t, b.colour);
    _CivicSpire(faces, t * 1.2f, b.height * 0.8f, b.height, roof);
    _AddFrontPane(faces, -t * 0.6f, t * 0.6f, 0, std::min(2.4f, wing * 0.7f), -z, kBuildingDoor);
    _CivicBox(faces, x * 0.5f - 0.1f, 0, z * 0.4f - 0.1f, x * 0.5f + 0.1f, b.height * 0.9f,
              z * 0.4f + 0.1f, kCivicSteel);
    _CivicBox(faces, x * 0.5f + 0.1f, b.height * 0.75f, z * 0.4f - 0.05f, x * 0.5f + 1.6f,
              b.height * 0.88f, z * 0.4f + 0.05f, kCivicRed);
}

void _AddHall(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 step = std::min(1.0f, b.height * 0.08f);
    const Float32 eaves = b.height * 0.7f;
    _CivicBox(faces, -x, 0, -z, x, step, z, kCivicPaving);
    _CivicBox(faces, -x * 0.85f, step, -z * 0.55f, x * 0.85f, eaves, z * 0.9f, b.colour);
    // The columns across the front under the gable's beam.
    const int columns = std::max(3, static_cast<int>(b.width / 3.0f));
    const Float32 gap = (1.7f * x) / static_cast<Float32>(columns - 1);
    for (int i = 0; i < columns; ++i)
    {
        const Float32 cx = -x * 0.85f + gap * static_cast<Float32>(i);
        _CivicBox(faces, cx - 0.35f, step, -z * 0.9f - 0.35f, cx + 0.35f, eaves, -z * 0.9f + 0.35f,
                  _BoxLighter(b.colour));
    }
    _CivicBox(faces, -x * 0.9f, eaves, -z * 0.95f, x * 0.9f, eaves + 0.6f, z * 0.95f,
              _BoxLighter(b.colour));
    _CivicGable(faces, x * 0.9f, z * 0.95f, eaves + 0.6f, b.height, _BoxLighter(b.colour),
                _BoxShaded(b.colour, 70));
    _AddFrontPane(faces, -1.0f, 1.0f, step, std::min(step + 2.6f, eaves * 0.8f), -z * 0.55f,
                  kBuildingDoor);
}

void _AddPark(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    _CivicBox(faces, -x, 0, -z, x, 0.3f, z, b.colour);
    // A path across the lawn, trees either side of it, and a bench.
    _CivicBox(faces, -0.8f, 0.3f, -z, 0.8f, 0.35f, z, kCivicPaving);
    const int rows = std::max(1, static_cast<int>(b.depth / 10.0f));
    for (int r = 0; r < rows; ++r)
    {
        const Float32 tz =
            -z + (2 * z) * (static_cast<Float32>(r) + 0.5f) / static_cast<Float32>(rows);
        _CivicTree(faces, -x * 0.55f, tz, b.height);
        _CivicTree(faces, x * 0.55f, tz + 1.0f, b.height * 0.85f);
    }
    _CivicBox(faces, 1.2f, 0.3f, -0.8f, 2.2f, 1.0f, 0.8f, kCivicBark);
}

void _AddPlaza(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    _CivicBox(faces, -x, 0, -z, x, 0.3f, z, b.colour);
    // The fountain: its basin's rim, its water and the spout.
    const Float32 r = std::min(x, z) * 0.45f;
    const Uint32 rim = _BoxShaded(b.colour, 70);
    _CivicBox(faces, -r, 0.3f, -r, r, 1.0f, -r + 0.5f, rim);
    _CivicBox(faces, -r, 0.3f, r - 0.5f, r, 1.0f, r, rim);
    _CivicBox(faces, -r, 0.3f, -r, -r + 0.5f, 1.0f, r, rim);
    _CivicBox(faces, r - 0.5f, 0.3f, -r, r, 1.0f, r, rim);
    _CivicBox(faces, -r + 0.5f, 0.3f, -r + 0.5f, r - 0.5f, 0.8f, r - 0.5f, kCivicWater);
    _CivicBox(faces, -0.4f, 0.8f, -0.4f, 0.4f, b.height, 0.4f, rim);
    for (Float32 cx : {-x * 0.8f, x * 0.8f})
        _CivicTree(faces, cx, -z * 0.8f, std::min(6.0f, b.height * 1.5f));
}

void _AddTank(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 legs = b.height * 0.55f;
    const Float32 r = std::min(x, z) * 0.8f;
    for (Float32 sx : {-1.0f, 1.0f})
        for (Float32 sz : {-1.0f, 1.0f})
            _CivicBox(faces, sx * r * 0.7f - 0.3f, 0, sz * r * 0.7f - 0.3f, sx * r * 0.7f + 0.3f,
                      legs, sz * r * 0.7f + 0.3f, kCivicSteel);
    // The tank, rounded by two boxes crossed, and its cap.
    _CivicBox(faces, -r, legs, -r * 0.6f, r, b.height * 0.92f, r * 0.6f, b.colour);
    _CivicBox(faces, -r * 0.6f, legs, -r, r * 0.6f, b.height * 0.92f, r, b.colour);
    _CivicSpire(faces, r * 0.7f, b.height * 0.92f, b.height, _BoxShaded(b.colour, 70));
}

void _AddIncinerator(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 stack = std::max(1.2f, b.width * 0.09f);
    _CivicBox(faces, -x, 0, -z, x * 0.2f, b.height * 0.4f, z, b.colour);
    _CivicBox(faces, x * 0.2f, 0, -z, x, b.height * 0.55f, z, _BoxShaded(b.colour, 80));
    _AddFrontPane(faces, -x * 0.6f, -x * 0.1f, 0, b.height * 0.3f, -z, kBuildingDoor);
    const Float32 sx = x * 0.6f, sz = z * 0.65f;
    _CivicBox(faces, sx - stack, 0, sz - stack, sx + stack, b.height * 0.9f, sz + stack,
              _BoxShaded(b.colour, 70));
    _CivicBox(faces, sx - stack - 0.1f, b.height * 0.9f, sz - stack - 0.1f, sx + stack + 0.1f,
              b.height, sz + stack + 0.1f, 0x2a2a2a);
}

void _AddShelter(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    _CivicBox(faces, -x, 0, -z, x, 0.2f, z, kCivicPaving);
    const Float32 roof = b.height * 0.8f;
    for (Float32 px : {-x * 0.7f, x * 0.7f})
        _CivicBox(faces, px - 0.15f, 0.2f, z * 0.3f, px + 0.15f, roof, z * 0.3f + 0.3f,
                  kCivicSteel);
    _CivicBox(faces, -x * 0.75f, 0.8f, z * 0.35f, x * 0.75f, roof, z * 0.35f + 0.1f,
              kBuildingGlass);
    _CivicBox(faces, -x * 0.85f, roof, -z * 0.2f, x * 0.85f, roof + 0.3f, z * 0.5f, b.colour);
    _CivicBox(faces, -x * 0.6f, 0.2f, z * 0.05f, x * 0.6f, 0.7f, z * 0.25f, kCivicBark);
    // The stop's sign on its pole at the kerb.
    _CivicBox(faces, -x * 0.8f - 0.08f, 0.2f, -z * 0.8f - 0.08f, -x * 0.8f + 0.08f, b.height,
              -z * 0.8f + 0.08f, kCivicSteel);
    _CivicBox(faces, -x * 0.8f - 0.7f, b.height * 0.75f, -z * 0.8f - 0.05f, -x * 0.8f + 0.7f,
              b.height, -z * 0.8f + 0.05f, b.colour);
}

void _AddAirstrip(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    const Float32 centre = VYRAirstripRunwayX(b.width);
    const Float32 lane = centre + x;
    _CivicBox(faces, -x, 0, -z, -x + 2 * lane, 0.2f, z, kCivicTarmac);
    for (Float32 dz = -z + 2.0f; dz + 3.0f < z; dz += 6.0f)
        _CivicBox(faces, centre - 0.3f, 0.2f, dz, centre + 0.3f, 0.25f, dz + 3.0f, kCivicWhite);
    // The hall beside the runway and the control tower with its glass cab.
    _CivicBox(faces, -x * 0.35f, 0, -z * 0.5f, x, b.height * 0.5f, z * 0.2f, b.colour);
    _CivicWindows(faces, -x * 0.3f, x - 0.5f, b.height * 0.15f, b.height * 0.4f, -z * 0.5f);
    const Float32 tx = x * 0.6f, tz = z * 0.55f;
    _CivicBox(faces, tx - 0.8f, 0, tz - 0.8f, tx + 0.8f, b.height * 0.8f, tz + 0.8f, b.colour);
    _CivicBox(faces, tx - 1.4f, b.height * 0.8f, tz - 1.4f, tx + 1.4f, b.height, tz + 1.4f,
              kBuildingGlass);
}

void _AddDock(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f, z = b.depth * 0.5f;
    _CivicBox(faces, -x, 0, -z, x, 0.8f, z, 0x9a9a94);
    _CivicBox(faces, -x, 0.8f, 0, x * 0.2f, b.height * 0.6f, z, b.colour);
    // Boxes of freight on the quay, and the crane over its edge.
    const Uint32 freight[] = {0xc04a30, 0x3a70b0, 0xd0a030};
    for (int i = 0; i < 3; ++i)
    {
        const Float32 cx = -x + 1.0f + 3.2f * static_cast<Float32>(i);
        _CivicBox(faces, cx, 0.8f, -z + 1.0f, cx + 2.8f, 2.6f, -z + 2.4f,
                  freight[static_cast<size_t>(i)]);
    }
    const Uint32 crane = 0xd8b020;
    const Float32 cx = x * 0.65f;
    _CivicBox(faces, cx - 0.4f, 0.8f, -0.4f, cx + 0.4f, b.height, 0.4f, crane);
    _CivicBox(faces, cx - 0.3f, b.height - 0.8f, -z - 1.0f, cx + 0.3f, b.height, 1.5f, crane);
}

void _AddClockTower(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 r = std::min(b.width, b.depth) * 0.25f;
    const Float32 shaft = b.height * 0.62f, stage = b.height * 0.74f;
    const Float32 plinth = std::min(b.width, b.depth) * 0.45f;
    _CivicBox(faces, -plinth, 0, -plinth, plinth, 1.0f, plinth, _BoxShaded(b.colour, 80));
    _CivicBox(faces, -r, 1.0f, -r, r, shaft, r, b.colour);
    _CivicBox(faces, -r * 1.15f, shaft, -r * 1.15f, r * 1.15f, stage, r * 1.15f,
              _BoxLighter(b.colour));
    // A clock face on each side of the stage, with its hands.
    const Float32 face = r * 0.8f, mid = (shaft + stage) * 0.5f;
    const Float32 out = r * 1.15f;
    _CivicBox(faces, -face, mid - face, -out - 0.12f, face, mid + face, -out, kCivicWhite);
    _CivicBox(faces, -face, mid - face, out, face, mid + face, out + 0.12f, kCivicWhite);
    _CivicBox(faces, -out - 0.12f, mid - face, -face, -out, mid + face, face, kCivicWhite);
    _CivicBox(faces, out, mid - face, -face, out + 0.12f, mid + face, face, kCivicWhite);
    _CivicBox(faces, -0.12f, mid, -out - 0.2f, 0.12f, mid + face * 0.8f, -out - 0.12f, 0x2a2a2a);
    _CivicBox(faces, 0, mid - 0.12f, -out - 0.2f, face * 0.6f, mid + 0.12f, -out - 0.12f, 0x2a2a2a);
    _CivicSpire(faces, r * 1.2f, stage, b.height, 0x4a6a5a);
    _AddFrontPane(faces, -r * 0.4f, r * 0.4f, 1.0f, std::min(3.4f, shaft * 0.3f), -r,
                  kBuildingDoor);
}

void _AddVilla(tFaces& faces, const sVYRCivicModel& b)
{
    const Float32 x = b.width * 0.5f - 0.5f, z = b.depth * 0.5f - 1.5f;
    const Float32 eaves = b.height * 0.55f;
    _CivicBox(faces, -x, 0, -z, x, eaves, z, b.colour);
    _AddPitchedRoof(faces, x, z, eaves, b.height, 0.5f, b.colour, kCivicRoofTiles);
    // The porch: columns before the door under a small gable.
    const Float32 porch = std::min(3.0f, x * 0.4f);
    for (Float32 cx : {-porch, porch})
        _CivicBox(faces, cx - 0.25f, 0, -z - 1.3f, cx + 0.25f, eaves * 0.85f, -z - 0.8f,
                  kCivicWhite);
    _CivicBox(faces, -porch - 0.4f, eaves * 0.85f, -z - 1.5f, porch + 0.4f, eaves, -z, kCivicWhite);
    _AddFrontPane(faces, -0.9f, 0.9f, 0, std::min(2.4f, eaves * 0.7f), -z, kBuildingDoor);
    _CivicWindows(faces, -x + 0.5f, -porch - 0.6f, eaves * 0.35f, eaves * 0.75f, -z);
    _CivicWindows(faces, porch + 0.6f, x - 0.5f, eaves * 0.35f, eaves * 0.75f, -z);
}

// The shapes' parts are laid out by eye: a light bar, an awning or a tree may stand a little past
// the building's width or height, and a small hall in its yard may leave it short. The whole is
// fitted to the building's size, as its lot and its picking take it: across x and z from a
// tenth short of it to all of it, centred, and no taller than its height.
void _FitCivicFaces(tFaces& faces, const sVYRCivicModel& b)
{
    if (faces.empty())
        return;
    std::array<Float32, 3> low = faces[0].corners[0], high = low;
    for (const sModelFace& face : faces)
        for (const auto& corner : face.corners)
            for (int axis = 0; axis < 3; ++axis)
            {
                low[axis] = std::min(low[axis], corner[axis]);
                high[axis] = std::max(high[axis], corner[axis]);
            }
    const Float32 size[3] = {b.width, b.height, b.depth};
    Float32 scale[3] = {1.0f, 1.0f, 1.0f};
    Float32 shift[3] = {0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; axis += 2)
    {
        const Float32 extent = high[axis] - low[axis];
        if (extent > 0.0f && (extent > size[axis] || extent < size[axis] * 0.9f))
            scale[axis] = size[axis] * (extent > size[axis] ? 1.0f : 0.95f) / extent;
        shift[axis] = -(low[axis] + high[axis]) * 0.5f;
    }
    if (high[1] > size[1] && high[1] > 0.0f)
        scale[1] = size[1] / high[1];
    if (scale[0] == 1.0f && scale[1] == 1.0f && scale[2] == 1.0f && shift[0] == 0.0f &&
        shift[2] == 0.0f)
        return;
    for (sModelFace& face : faces)
    {
        for (auto& corner : face.corners)
            for (int axis = 0; axis < 3; ++axis)
                corner[axis] = (corner[axis] + shift[axis]) * scale[axis];
        Float32 length = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            face.normal[axis] /= scale[axis];
            length += face.normal[axis] * face.normal[axis];
        }
        length = std::sqrt(length);
        if (length > 0.0f)
            for (Float32& n : face.normal)
                n /= length;
    }
}

tFaces _CivicFaces(const sVYRCivicModel& b)
{
    tFaces faces;
    switch (b.shape)
    {
        case eVYRCivicShape::kPolice:
            _AddPolice(faces, b);
            break;
        case eVYRCivicShape::kJail:
            _AddJail(faces, b);
            break;
        case eVYRCivicShape::kFirehouse:
            _AddFirehouse(faces, b);
            break;
        case eVYRCivicShape::kClinic:
            _AddClinic(faces, b);
            break;
        case eVYRCivicShape::kSchool:
            _AddSchool(faces, b);
            break;
        case eVYRCivicShape::kHall:
            _AddHall(faces, b);
            break;
        case eVYRCivicShape::kPark:
            _AddPark(faces, b);
            break;
        case eVYRCivicShape::kPlaza:
            _AddPlaza(faces, b);
            break;
        case eVYRCivicShape::kTank:
            _AddTank(faces, b);
            break;
        case eVYRCivicShape::kIncinerator:
            _AddIncinerator(faces, b);
            break;
        case eVYRCivicShape::kShelter:
            _AddShelter(faces, b);
            break;
        case eVYRCivicShape::kAirstrip:
            _AddAirstrip(faces, b);
            break;
        case eVYRCivicShape::kDock:
            _AddDock(faces, b);
            break;
        case eVYRCivicShape::kClockTower:
            _AddClockTower(faces, b);
            break;
        case eVYRCivicShape::kVilla:
            _AddVilla(faces, b);
            break;
    }
    _FitCivicFaces(faces, b);
    return faces;
}

// The half width of a building on a lot of three cells, which fills its picture.
constexpr Float32 kPictureFullExtent = 20.0f;

struct sPicturePoint
{
    Float32 x, y, depth;
};

// The faces drawn into a picture of side by side pixels, nearest face over farther ones: each
// face as its two triangles, its colour flat, seen along the view from above the front right.
void _DrawFaces(const tFaces& faces, Uint32 side, std::vector<Uint32>& pixels)
{
    // The view looks along -x, down and along +z; right and up on the picture are square to it.
    const tCorner view{-0.62f, -0.48f, 0.62f};
    const tCorner right{0.7071f, 0.0f, 0.7071f};
    const tCorner up{view[1] * right[2] - view[2] * right[1],
                     view[2] * right[0] - view[0] * right[2],
                     view[0] * right[1] - view[1] * right[0]};
    const auto dot = [](const tCorner& a, const std::array<Float32, 3>& b)
    { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    std::vector<std::array<sPicturePoint, 4>> projected;
    Float32 left = 1e30f, top = 1e30f, rightmost = -1e30f, bottom = -1e30f;
    for (const sModelFace& face : faces)
    {
        std::array<sPicturePoint, 4> points{};
        for (size_t i = 0; i < 4; ++i)
        {
            points[i] = {dot(right, face.corners[i]), -dot(up, face.corners[i]),
                         dot(view, face.corners[i])};
            left = std::min(left, points[i].x), rightmost = std::max(rightmost, points[i].x);
            top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
        }
        projected.push_back(points);
    }
    if (projected.empty())
        return;
    // The building fills the picture less a margin, centred; one smaller than a lot of three
    // cells is drawn smaller, so that the smaller of two buildings of a kind looks it.
    Float32 extent = 0.0f;
    for (const sModelFace& face : faces)
        for (const auto& corner : face.corners)
            extent = std::max({extent, std::fabs(corner[0]), std::fabs(corner[2])});
    const Float32 margin = static_cast<Float32>(side) * 0.06f;
    const Float32 scale = (static_cast<Float32>(side) - 2 * margin) /
                          std::max(std::max(rightmost - left, bottom - top), 1e-3f) *
                          std::min(1.0f, std::sqrt(extent / kPictureFullExtent));
    const Float32 dx = (static_cast<Float32>(side) - (rightmost - left) * scale) * 0.5f;
    const Float32 dy = (static_cast<Float32>(side) - (bottom - top) * scale) * 0.5f;
    std::vector<Float32> depth(static_cast<size_t>(side) * side, 1e30f);
    for (size_t f = 0; f < projected.size(); ++f)
    {
        std::array<sPicturePoint, 4> p = projected[f];
        for (sPicturePoint& point : p)
            point.x = (point.x - left) * scale + dx, point.y = (point.y - top) * scale + dy;
        for (const auto& tri : {std::array<size_t, 3>{0, 1, 2}, std::array<size_t, 3>{0, 2, 3}})
        {
            const sPicturePoint &a = p[tri[0]], &b = p[tri[1]], &c = p[tri[2]];
            const Float32 area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (std::fabs(area) < 1e-6f)
                continue;
            const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
            const int x1 = std::min(static_cast<int>(side) - 1,
                                    static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
            const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
            const int y1 = std::min(static_cast<int>(side) - 1,
                                    static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    const Float32 px = static_cast<Float32>(x) + 0.5f;
                    const Float32 py = static_cast<Float32>(y) + 0.5f;
                    const Float32 wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                    const Float32 wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                    const Float32 wc = 1.0f - wa - wb;
                    if (wa < 0 || wb < 0 || wc < 0)
                        continue;
                    const Float32 d = wa * a.depth + wb * b.depth + wc * c.depth;
                    const size_t at = static_cast<size_t>(y) * side + static_cast<size_t>(x);
                    if (d < depth[at])
                        depth[at] = d, pixels[at] = faces[f].colour;
                }
        }
    }
}

} // namespace

bool VYRCivicShapeOf(const std::string& word, eVYRCivicShape& out)
{
    static const std::pair<const char*, eVYRCivicShape> kShapes[] = {
        {"police", eVYRCivicShape::kPolice},       {"jail", eVYRCivicShape::kJail},
        {"firehouse", eVYRCivicShape::kFirehouse}, {"clinic", eVYRCivicShape::kClinic},
        {"school", eVYRCivicShape::kSchool},       {"hall", eVYRCivicShape::kHall},
        {"park", eVYRCivicShape::kPark},           {"plaza", eVYRCivicShape::kPlaza},
        {"tank", eVYRCivicShape::kTank},           {"incinerator", eVYRCivicShape::kIncinerator},
        {"shelter", eVYRCivicShape::kShelter},     {"airstrip", eVYRCivicShape::kAirstrip},
        {"dock", eVYRCivicShape::kDock},           {"clocktower", eVYRCivicShape::kClockTower},
        {"villa", eVYRCivicShape::kVilla},
    };
    for (const auto& [name, shape] : kShapes)
        if (word == name)
        {
            out = shape;
            return true;
        }
    return false;
}

Float32 VYRAirstripRunwayX(Float32 width)
{
    // The tarmac lies along the model's -x edge, 0.32 of its width across.
    return width * 0.5f * (0.32f - 1.0f);
}

std::vector<Uint8> VYRMakeCivicModel(const sVYRCivicModel& building)
{
    return _WriteFacesModel(_CivicFaces(building), "civic");
}

namespace
{

std::vector<Uint32> _DrawPicture(const tFaces& faces, Uint32 side, Uint32 ground)
{
    // Drawn three times as large, each pixel then the mean of its nine.
    constexpr Uint32 kFine = 3;
    const Uint32 fine = side * kFine;
    std::vector<Uint32> large(static_cast<size_t>(fine) * fine, ground);
    _DrawFaces(faces, fine, large);
    std::vector<Uint32> pixels(static_cast<size_t>(side) * side, ground);
    for (Uint32 y = 0; y < side; ++y)
        for (Uint32 x = 0; x < side; ++x)
        {
            Uint32 sum[3] = {};
            for (Uint32 v = 0; v < kFine; ++v)
                for (Uint32 u = 0; u < kFine; ++u)
                {
                    const Uint32 rgb =
                        large[static_cast<size_t>(y * kFine + v) * fine + x * kFine + u];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += rgb >> (16 - 8 * c) & 0xff;
                }
            pixels[static_cast<size_t>(y) * side + x] =
                sum[0] / 9 << 16 | sum[1] / 9 << 8 | sum[2] / 9;
        }
    return pixels;
}

} // namespace

std::vector<Uint32> VYRDrawCivicPicture(const sVYRCivicModel& building, Uint32 side, Uint32 ground)
{
    return _DrawPicture(_CivicFaces(building), side, ground);
}

std::vector<Uint32> VYRDrawBuildingPicture(const sVYRBuildingModel& building, Uint32 side,
                                           Uint32 ground)
{
    return _DrawPicture(_BuildingFaces(building), side, ground);
}

std::vector<Uint32> VYRDrawBoxPicture(const sVYRBoxModel& box, Uint32 side, Uint32 ground)
{
    return _DrawPicture(_BoxModelFaces(box), side, ground);
}

std::vector<Uint8> VYRMakeGarbagePileModel(Uint32 corners, Uint32 colour)
{
    // A cell is 16 across; the heap's half width and height by how many corners are filled.
    constexpr Float32 kHalf[] = {4.0f, 5.5f, 6.8f, 8.0f};
    constexpr Float32 kHigh[] = {1.4f, 2.2f, 3.0f, 3.8f};
    const size_t at = std::clamp<Uint32>(corners, 1, 4) - 1;
    std::vector<sModelFace> faces;
    // Three steps, each narrower and a darker or lighter shade, so that the heap looks heaped.
    const Uint32 shades[] = {_BoxShaded(colour, 85), colour, _BoxLighter(colour)};
    for (int step = 0; step < 3; ++step)
    {
        const Float32 half = kHalf[at] * (1.0f - 0.28f * static_cast<Float32>(step));
        const Float32 bottom = kHigh[at] * static_cast<Float32>(step) / 3.0f;
        const Float32 top = kHigh[at] * static_cast<Float32>(step + 1) / 3.0f;
        _AddBoxFaces(faces, {-half, bottom, -half}, {half, top, half}, shades[step], false);
    }
    return _WriteFacesModel(faces, "pile");
}

std::vector<Uint8> VYRMakeHarbourLightModel()
{
    constexpr Uint32 kLamp[2] = {0x30e050, 0xf02818};
    constexpr Uint32 kBoard[2] = {0x3a3e44, 0xd02424};
    constexpr Uint32 kBar[2] = {0x3a3e44, 0xf0f0ea};
    std::vector<std::vector<sModelFace>> frames;
    for (Uint32 state = 0; state < 2; ++state)
    {
        std::vector<sModelFace>& faces = frames.emplace_back();
        _AddBoxFaces(faces, {-0.3f, 0, -0.3f}, {0.3f, 9.0f, 0.3f}, kCivicWhite, false);
        _AddBoxFaces(faces, {-0.8f, 9.0f, -0.8f}, {0.8f, 10.6f, 0.8f}, kLamp[state], false);
        // The board faces -z, halfway up the post, its bar across its middle.
        _AddBoxFaces(faces, {-2.0f, 4.0f, -0.6f}, {2.0f, 7.0f, -0.3f}, kBoard[state], true);
        _AddBoxFaces(faces, {-1.5f, 5.2f, -0.75f}, {1.5f, 5.8f, -0.6f}, kBar[state], true);
    }
    return _WriteFramesModel(frames, "harbour light");
}
