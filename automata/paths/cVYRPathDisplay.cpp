/*
 * Shows the path sets of the network pieces in view as coloured lines over the city.
 * VYRTogglePathDisplay creates the one display object and hooks it into the renderer, which then
 * has it draw. Draw takes the visible cells from the traffic network map, has BuildLines and
 * AddPieceLines turn their pieces' records into coloured strips, and flattens these into one
 * vertex array that it draws strip by strip. The blink value lives outside the object, so it
 * carries on when the display is switched off and on again.
 */
#include "automata/paths/cVYRPathDisplay.h"

#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/context/cVYRDrawContext.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "util/PXNumbers.h"
#include "util/cKWRefPtr.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{

constexpr Float32 kDisplayRaise = 0.5f;
constexpr Float32 kDisplayArrowStroke = 3.0f;
constexpr Float32 kDisplayShortestSegment = 0.001f;
// Both are half lengths: a tick is 6 units long and each stroke of a stop point's cross 4.
constexpr Float32 kDisplayTickHalf = 3.0f;
constexpr Float32 kDisplayCrossHalf = 2.0f;
constexpr Uint8 kDisplayPathAlpha = 200;
constexpr Uint8 kDisplayStopAlpha = 255;
constexpr Float32 kDisplayCos45 = 0.70710678f;

constexpr Uint32 kDisplayLineStrip = 5;
// Position and colour.
constexpr Uint32 kDisplayVertexFormat = 0x0c;

// The line colours are 0xAARRGGBB words; the driver reads a vertex colour as the bytes red,
// green, blue and alpha.
constexpr Uint32 _DisplayVertexColour(Uint32 argb)
{
    // Alpha and green stay in place while red and blue change places: 0xC8FF8040 becomes
    // 0xC84080FF, which lies in little-endian memory as FF, 80, 40, C8.
    return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
}

// The blink value every draw moves on.
Uint8 gPathDisplayBlink = 0;
// Set exactly while the display is switched on; the toggle uses it as its on/off state.
cKWRefPtr<cVYRPathDisplay> gPathDisplay;

constexpr Uint32 _DisplayColour(Uint8 alpha, Uint8 red, Uint8 green, Uint8 blue)
{
    return Uint32(alpha) << 24 | Uint32(red) << 16 | Uint32(green) << 8 | blue;
}

Uint32 _DisplayTypeColour(Uint32 type)
{
    switch (type)
    {
        case 1:
            return _DisplayColour(kDisplayPathAlpha, 0x80, 0xff, 0x80);
        case 2:
            return _DisplayColour(kDisplayPathAlpha, 0, 0, 0xff);
        case 4:
            return _DisplayColour(kDisplayPathAlpha, 0xff, 0xff, 0);
        case 6:
        case 7:
            return _DisplayColour(kDisplayPathAlpha, 0xff, 0, 0xff);
        default:
            return _DisplayColour(kDisplayPathAlpha, 0xff, 0x80, 0x80);
    }
}

// A horizontal tick of the half length across the segment from a to b, centred on at.
sVYRPathDisplayLine _DisplayTick(const cVYRPathPoint& a, const cVYRPathPoint& b,
                                 const cVYRPathPoint& at)
{
    const Float32 dx = b.x - a.x, dz = b.z - a.z;
    const Float32 length = std::sqrt(dx * dx + dz * dz);
    // Two points at the same x and z have no direction across; the zero normal avoids a division
    // by zero and folds the tick into a single point. A segment along x gets a tick along z.
    const Float32 nx = length > 0 ? -dz / length : 0.0f, nz = length > 0 ? dx / length : 0.0f;
    return {_DisplayColour(kDisplayPathAlpha, 0xff, 0, 0),
            {{at.x - nx * kDisplayTickHalf, at.y, at.z - nz * kDisplayTickHalf},
             {at.x + nx * kDisplayTickHalf, at.y, at.z + nz * kDisplayTickHalf}}};
}

} // namespace

void cVYRPathDisplay::AddPieceLines(cIVYRNetworkOccupant& piece, Uint8 blink,
                                    std::vector<sVYRPathDisplayLine>& lines) const
{
    cIVYRPathInfo* info = piece.GetPathInfo();
    if (!info)
        return;
    const bool is3D = info->Is3D();
    const auto drawn = [&](const cVYRPathPoint& p)
    {
        // Only a 3D set's own heights are used. In a flat set each point takes the piece's height
        // at its x and z, so the lines follow a slope.
        const Float32 y = is3D ? p.y : piece.GetHeightAt(p.x, p.z);
        return cVYRPathPoint{p.x, y + kDisplayRaise, p.z};
    };
    for (const auto& [key, record] : info->GetPathMap())
    {
        // This comes before the kind is looked at, so the number filter hides stop points as well
        // as paths.
        if (mNumberFilter != kAllNumbers && VYRPathKeyNumber(key) != mNumberFilter)
            continue;
        if (record.points.empty())
            continue;
        if (VYRPathKeyKind(key) != kVYRPathKindPath)
        {
            const cVYRPathPoint& p = record.points.front();
            const Uint32 red = _DisplayColour(kDisplayStopAlpha, 0xff, 0, 0);
            // Each end passes through drawn by itself, so in a flat set the cross tilts with the
            // ground.
            lines.push_back({red,
                             {drawn({p.x - kDisplayCrossHalf, p.y, p.z}),
                              drawn({p.x + kDisplayCrossHalf, p.y, p.z})}});
            lines.push_back({red,
                             {drawn({p.x, p.y, p.z - kDisplayCrossHalf}),
                              drawn({p.x, p.y, p.z + kDisplayCrossHalf})}});
            continue;
        }
        // The end point flag outranks the type colour. Blink fills green and blue alike, so the
        // line runs between pure red at 0 and white at 255.
        const Uint32 colour = (record.flags & kVYRPathFlagEndpointOff)
                                  ? _DisplayColour(kDisplayPathAlpha, 0xff, blink, blink)
                                  : _DisplayTypeColour(VYRPathKeyType(key));
        sVYRPathDisplayLine strip{colour, {}};
        // The cap shortens only the strip; the arrow and the ticks below still use the path's real
        // ends.
        for (std::size_t i = 0; i < record.points.size() && i < kMostPointsDrawn; ++i)
            strip.points.push_back(drawn(record.points[i]));
        lines.push_back(std::move(strip));

        // The arrow follows the last segment long enough to have a direction.
        const std::vector<cVYRPathPoint>& points = record.points;
        // The index drops before the body runs, so it goes from the last point down to 1 and i - 1
        // stays valid. A path of one point gets no arrow.
        for (std::size_t i = points.size(); i-- > 1;)
        {
            const cVYRPathPoint& a = points[i - 1];
            const cVYRPathPoint& b = points[i];
            const Float32 dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < kDisplayShortestSegment)
                continue;
            const Float32 flat = std::sqrt(dx * dx + dz * dz);
            // A vertical segment has no heading on the ground, so the path goes without an arrow
            // instead of dividing by zero.
            if (flat <= 0)
                break;
            const Float32 ux = dx / flat, uz = dz / flat;
            // The tip sits at the last point even when the direction comes from an earlier
            // segment.
            const cVYRPathPoint tip = drawn(points.back());
            // Back along the direction turned 45 degrees either way.
            const Float32 lx = (ux * kDisplayCos45 - uz * kDisplayCos45) * kDisplayArrowStroke;
            const Float32 lz = (ux * kDisplayCos45 + uz * kDisplayCos45) * kDisplayArrowStroke;
            const Float32 rx = (ux * kDisplayCos45 + uz * kDisplayCos45) * kDisplayArrowStroke;
            const Float32 rz = (-ux * kDisplayCos45 + uz * kDisplayCos45) * kDisplayArrowStroke;
            // For a path heading along +x the strokes run from the tip to 2.12 units back in x and
            // 2.12 to either side in z, which makes each 3 units long.
            lines.push_back(
                {colour, {{tip.x - lx, tip.y, tip.z - lz}, tip, {tip.x - rx, tip.y, tip.z - rz}}});
            break;
        }
        // One tick at most: a path with no particular side at both ends is marked at its start
        // only.
        if (points.size() >= 2 && VYRPathKeyEntry(key) == kVYRPathAnySide)
            lines.push_back(_DisplayTick(points[0], points[1], points[0]));
        else if (points.size() >= 2 && VYRPathKeyExit(key) == kVYRPathAnySide)
            lines.push_back(_DisplayTick(points[points.size() - 2], points.back(), points.back()));
    }
}

std::vector<sVYRPathDisplayLine> cVYRPathDisplay::BuildLines(const cIVYRTrafficNetworkMap& map,
                                                             const Sint32 (&range)[4],
                                                             Uint8 blink) const
{
    std::vector<sVYRPathDisplayLine> lines;
    // The range includes its last column and row, so equal bounds still cover one cell.
    for (Sint32 x = range[0]; x <= range[2]; ++x)
        for (Sint32 z = range[1]; z <= range[3]; ++z)
            for (const cVYRTrafficMapPiece* entry = map.GetCellPieces(x, z); entry;
                 entry = entry->next)
                if (entry->occupant)
                    AddPieceLines(*entry->occupant, blink, lines);
    return lines;
}

bool cVYRPathDisplay::Draw(cVYRDrawContext& context)
{
    // Moved on before the early returns, so the blink advances even on a draw that shows nothing.
    gPathDisplayBlink = NextBlink(gPathDisplayBlink);
    const auto* map =
        VYRGetCachedCitySubsystemAs<cIVYRTrafficNetworkMap>(kVYRSubsystemTrafficNetworkMap);
    if (!map)
        return true;
    context.ApplyDrawState(mDrawState);
    const Sint32* rect = map->GetVisibleCellRect();
    if (!rect || !context.GetDriver())
        return true;
    // Copied into a real array because BuildLines takes a reference to four values, which a
    // pointer cannot bind to.
    const Sint32 range[4] = {rect[0], rect[1], rect[2], rect[3]};
    const std::vector<sVYRPathDisplayLine> lines = BuildLines(*map, range, gPathDisplayBlink);
    // Every vertex first, as the driver may read them after the call; they stay until the next
    // draw.
    mVertices.clear();
    for (const sVYRPathDisplayLine& line : lines)
    {
        const Uint32 colour = _DisplayVertexColour(line.colour);
        for (const cVYRPathPoint& p : line.points)
            mVertices.push_back({p.x, p.y, p.z, colour});
    }
    // Walks the strips in the order they were flattened, so first is where each one's vertices
    // begin. Drawing starts only once the array is complete, since a later push_back could move
    // its storage and leave earlier pointers dangling.
    std::size_t first = 0;
    for (const sVYRPathDisplayLine& line : lines)
    {
        const std::size_t count = line.points.size();
        if (count >= 2)
            context.DrawArrays(kDisplayLineStrip, kDisplayVertexFormat, static_cast<Uint32>(count),
                               mVertices.data() + first);
        // A strip too short to draw still moves the start on. Strips of 3, 1 and 2 points begin at
        // 0, 3 and 4, though the second is not drawn.
        first += count;
    }
    return true;
}

bool cVYRPathDisplay::QueryInterface(Uint32 iid, void** out)
{
    // An unknown id leaves out untouched and adds no reference.
    if (iid != kKWUnknownIID && iid != kVYRRenderLayerIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

void cVYRPathDisplay::PrepareDrawState()
{
    constexpr Uint32 kAny = cVYRDrawStateBits::kDontCare;
    // A state already built is kept, so a change of mbAlternate has no effect while mbPrepared is
    // set.
    if (!mbPrepared && VYRGetCurrent3DRender())
        mDrawState = mbAlternate ? cVYRDrawStateBits(true, false, false, false, true, 0, false,
                                                     kAny, 4, 5, 4, 0.0f, 1, kAny)
                                 : cVYRDrawStateBits(true, false, true, false, true, 0, false, 3, 4,
                                                     5, 4, 0.0f, 1, kAny);
    mbPrepared = true;
}

void VYRTogglePathDisplay(bool show, const char* numberWord)
{
    if (!show)
    {
        if (gPathDisplay)
        {
            // The hook is removed while gPathDisplay still holds its reference, so the object is
            // alive during the call; clearing the pointer comes last.
            if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
                renderer->RemoveRenderHook(gPathDisplay.get());
            gPathDisplay->ClearPrepared();
            gPathDisplay = nullptr;
        }
        return;
    }
    // When the display is already on, the number word is ignored; a new filter needs switching off
    // and on again.
    if (gPathDisplay)
        return;
    gPathDisplay = new cVYRPathDisplay;
    gPathDisplay->PrepareDrawState();
    gPathDisplay->SetDrawFlag(true);
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->AddRenderHook(gPathDisplay.get(), kVYRRenderHookAfterDynamic, 1000);
    // A null or empty word shows all numbers, while "3" leaves only the records with number 3.
    gPathDisplay->SetNumberFilter(numberWord && *numberWord ? Sint32(PXStrToInt64(numberWord))
                                                            : cVYRPathDisplay::kAllNumbers);
}

cVYRPathDisplay* VYRGetPathDisplay()
{
    // Null while the display is off. No reference is added, so the pointer is good only until the
    // display is switched off.
    return gPathDisplay.get();
}
