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

std::vector<Uint8> VYRMakeBuildingModel(const sVYRBuildingModel& building)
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
    return _WriteFacesModel(faces, "building");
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
