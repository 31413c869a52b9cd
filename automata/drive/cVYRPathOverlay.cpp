/*
 * Draws arrows and a marker model for the paths leading through the visible network pieces. Draw
 * walks the visible cells, their pieces and four directions, has BuildEdgeArrows work out the
 * geometry and brightness of an edge, and passes the result to _DrawEdge. The arrows share
 * mHeightOffset, which Draw resets and which grows with each arrow so that overlapping quads lie
 * at different heights. Init loads the textures and models that _DrawEdge uses, and
 * ReleaseResources gives them up and allows another Init.
 */
#include "automata/drive/cVYRPathOverlay.h"

#include "automata/paths/cIVYRPathInfo.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWSystemServices.h"
#include "gfx/driver/cIKWGDriver.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYRModelResource.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/textures/VYROrientation.h"
#include "resdb/cKWPersistResourceKey.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "terrain/cITRNTerrain.h"

#include <cmath>
#include <iterator>

namespace
{

constexpr Uint32 kOverlayTextureGroup = 0x1abe787d;
constexpr Uint32 kOverlayFirstTexture = 0x6be09921;
constexpr Uint32 kOverlayQuadFormat = 2;
constexpr Uint32 kOverlayModelGroup = 0xbadb57f1;
constexpr Uint32 kOverlayFirstModel = 0x8bb70000;
constexpr Uint32 kOverlayModelStep = 0x10000;
// Paths of this network type run raised above their piece.
constexpr Uint32 kOverlayRaisedType = 7;
constexpr Float32 kOverlayRaise = 3.0f;
constexpr Float32 kOverlayArrowLength = 12.0f;
constexpr Float32 kOverlayArrowHalfWidth = 6.0f;
constexpr Float32 kOverlayStraightLimit = 0.25f;
constexpr Float32 kOverlayModelLift = 0.2f;
constexpr Float32 kOverlayNormalLight[2] = {0.4f, 0.5f};
constexpr Float32 kOverlayMarkedLight[2] = {0.7f, 0.8f};

// [entry][exit], filled once.
Float32 gOverlayDirections[4][4][3] = {};
bool gOverlayDirectionsFilled = false;

void FillOverlayDirections()
{
    if (gOverlayDirectionsFilled)
        return;
    // Midpoints of the four sides of a 16 by 16 cell, in x, y, z: low x, low z, high x, high z.
    // From side 0 to side 2 the direction is (1, 0, 0); from 0 to 1 it is about (0.707, 0,
    // -0.707).
    const Float32 edges[4][3] = {{0, 0, 8}, {8, 0, 0}, {16, 0, 8}, {8, 0, 16}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // Equal sides keep the zero vector, since normalising a zero length would divide by
            // zero.
            if (i == j)
                continue;
            Float32* d = gOverlayDirections[i][j];
            for (int k = 0; k < 3; ++k)
                d[k] = edges[j][k] - edges[i][k];
            const Float32 scale = 1.0f / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int k = 0; k < 3; ++k)
                d[k] *= scale;
        }
    gOverlayDirectionsFilled = true;
}

Uint32 OverlayTextureName(const cVYRTexture* texture)
{
    // Answers 0 for a missing texture or one without names, so _DrawEdge can bind without testing
    // the pointer.
    return texture && texture->nameCount ? texture->names[0] : 0;
}

const cITRNTerrain* OverlayTerrain()
{
    const cIVYRCity* city = VYRGetCity();
    return city ? static_cast<const cITRNTerrain*>(city->GetTerrain()) : nullptr;
}

} // namespace

cVYRPathOverlay::cVYRPathOverlay()
{
    mbHeap = true;
}

cVYRPathOverlay::~cVYRPathOverlay()
{
    ReleaseResources();
}

bool cVYRPathOverlay::QueryInterface(Uint32 iid, void** out)
{
    // A refused interface leaves the caller's pointer unwritten; an accepted one carries a
    // reference the caller must release.
    if (iid != kKWUnknownIID && iid != kVYRRenderLayerIID)
        return false;
    *out = static_cast<cIVYRRenderLayer*>(this);
    AddRef();
    return true;
}

void cVYRPathOverlay::Init()
{
    if (mbInitialised)
        return;
    // Without a current 3D render the draw state keeps its earlier value, yet the rest of the
    // setup still runs.
    if (VYRGetCurrent3DRender())
        mDrawState = cVYRDrawStateBits(true, true, true, true, true, 1, true, 3, 4, 5, 4, 0.0f, 1,
                                       0xffffffff);
    FillOverlayDirections();
    cKWRefPtr<cIVYRTextureManager> textures;
    if (KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        for (Uint32 i = 0; i < kArrowTextureCount; ++i)
        {
            const cKWPersistResourceKey key(kVYRTextureResourceType, kOverlayTextureGroup,
                                            kOverlayFirstTexture + i);
            textures->GetTextureByKey(&key, &mpTextures[i]);
        }
    for (Uint32 i = 0; i < 2; ++i)
    {
        cIVYRAnimatedModel* made = nullptr;
        // A model that does not load leaves its cells without one.
        if (LoadModelResourceByType({kVYRModelResourceType, kOverlayModelGroup,
                                     kOverlayFirstModel + i * kOverlayModelStep},
                                    &made) &&
            made)
            mpModels[i].Attach(made->GetDrawable());
    }
    // Set even when some textures or models did not load, so they are not asked for again until
    // ReleaseResources clears the flag.
    mbInitialised = true;
}

void cVYRPathOverlay::ReleaseResources()
{
    if (!mbInitialised)
        return;
    mbInitialised = false;
    for (cVYRTexture*& texture : mpTextures)
    {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    for (cKWRefPtr<cIVYRModelDrawable>& model : mpModels)
        model.Reset();
}

// Works before Init too, as it fills the table itself. A side above 3 gives a zero vector rather
// than reading past the table, and the pointer stays valid because both arrays are static.
const Float32* cVYRPathOverlay::GetDirection(Uint32 entry, Uint32 exit)
{
    static const Float32 kNone[3] = {};
    if (entry > 3 || exit > 3)
        return kNone;
    FillOverlayDirections();
    return gOverlayDirections[entry][exit];
}

const Float32* cVYRPathOverlay::GetPathDirection(Uint32 pathId)
{
    return GetDirection(VYRPathKeyEntry(pathId), VYRPathKeyExit(pathId));
}

bool cVYRPathOverlay::IsRaisedPath(Uint32 pathId)
{
    return VYRPathKeyType(pathId) == kOverlayRaisedType;
}

// Compares the heading at the path's end with the straight line from entry to exit, and picks the
// texture by the side to which it turns. Textures come in pairs, the selected one directly after
// the plain one.
Uint32 cVYRPathOverlay::ChooseArrowTexture(const cVYRPathRecord& path, Uint32 pathId, bool selected)
{
    const Uint32 pick = selected ? 1 : 0;
    const size_t n = path.points.size();
    if (n == 0)
        return kArrowStraight + pick;
    const cVYRPathPoint& end = path.points[n - 1];
    // Looks back two points, or to the first one on short paths; the test keeps the unsigned n - 3
    // from wrapping. If that span is shorter than 0.25, the whole path is used instead.
    const cVYRPathPoint* from = &path.points[n > 3 ? n - 3 : 0];
    Float32 t[2] = {end.x - from->x, end.z - from->z};
    Float32 length = std::sqrt(t[0] * t[0] + t[1] * t[1]);
    if (length < kOverlayStraightLimit)
    {
        from = &path.points[0];
        t[0] = end.x - from->x;
        t[1] = end.z - from->z;
        length = std::sqrt(t[0] * t[0] + t[1] * t[1]);
    }
    // A path that never moves has no turn to show.
    if (!(length > 0.0f))
        return kArrowStraight + pick;
    t[0] /= length;
    t[1] /= length;
    const Float32* d = GetPathDirection(pathId);
    // Both vectors have unit length, so this is the sine of the angle between them, and 0.25
    // allows about 14 degrees. For entry 0 and exit 1, a path ending along negative z gives 0.707
    // and the positive arrow. A zero direction gives 0 and thus the straight one.
    const Float32 s = t[0] * d[2] - t[1] * d[0];
    if (s > kOverlayStraightLimit)
        return kArrowPositive + pick;
    if (s < -kOverlayStraightLimit)
        return kArrowNegative + pick;
    return kArrowStraight + pick;
}

void cVYRPathOverlay::BuildArrowQuad(const Float32 (&p)[3], Uint32 pathId, Float32 heightOffset,
                                     sArrowVertex (&quad)[4])
{
    const Float32* t = GetPathDirection(pathId);
    const Float32 n[2] = {-t[2], t[0]};
    Float32 h = p[1];
    // The ground is sampled at the arrow's tip, so a flat quad starting on low ground is lifted
    // when the terrain rises ahead of it.
    if (const cITRNTerrain* terrain = OverlayTerrain())
        h = std::fmax(h, terrain->GetAltitude(p[0] + kOverlayArrowLength * t[0],
                                              p[2] + kOverlayArrowLength * t[2]));
    h += heightOffset + (IsRaisedPath(pathId) ? kOverlayRaise : 0.0f);
    const Float32 side[4] = {kOverlayArrowHalfWidth, kOverlayArrowHalfWidth,
                             -kOverlayArrowHalfWidth, -kOverlayArrowHalfWidth};
    const Float32 ahead[4] = {0.0f, kOverlayArrowLength, kOverlayArrowLength, 0.0f};
    const Float32 uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The four corners share one height. Heading along x, they lie at (0, 6), (12, 6), (12, -6)
    // and (0, -6) in x and z from the start, with v running from 0 at the start to 1 at the tip.
    for (int i = 0; i < 4; ++i)
        quad[i] = {p[0] + side[i] * n[0] + ahead[i] * t[0], h,
                   p[2] + side[i] * n[1] + ahead[i] * t[2], uv[i][0], uv[i][1]};
}

void cVYRPathOverlay::GetBrightness(Sint32 x, Sint32 z, Float32 (&brightness)[2],
                                    bool& clicked) const
{
    clicked = x == mClickedCell[0] && z == mClickedCell[1];
    const bool hovered = x == mHoveredCell[0] && z == mHoveredCell[1];
    // A hovered cell is lit like a clicked one, but only the click is reported, which later
    // decides the model. The first value lights plain arrows, the second the selected arrow and
    // the model.
    const Float32* pair = clicked || hovered ? kOverlayMarkedLight : kOverlayNormalLight;
    brightness[0] = pair[0];
    brightness[1] = pair[1];
}

cVYRPathOverlay::sEdgeArrows cVYRPathOverlay::BuildEdgeArrows(Sint32 x, Sint32 z,
                                                              cIVYRNetworkOccupant* piece,
                                                              const std::vector<Uint32>& ids,
                                                              Uint32 selected)
{
    sEdgeArrows edge;
    cIVYRPathInfo* paths = piece ? piece->GetPathInfo() : nullptr;
    const cVYRPathRecord* first =
        paths && !ids.empty() ? paths->FindPath(ids[0], nullptr) : nullptr;
    // The returned edge has no model mark, and _DrawEdge skips it.
    if (!first || first->points.empty())
        return edge;
    Float32 brightness[2];
    edge.mbHasModel = true;
    GetBrightness(x, z, brightness, edge.mbClickedModel);
    // Every arrow of the edge starts where the first path does.
    const Float32 p[3] = {first->points[0].x, first->points[0].y, first->points[0].z};
    // An overlay not initialised lists every arrow; once initialised, an arrow whose texture
    // did not load is left out.
    const auto lay = [&](size_t i, bool isSelected)
    {
        const cVYRPathRecord* path = paths->FindPath(ids[i], nullptr);
        if (!path)
            return;
        const Uint32 slot = ChooseArrowTexture(*path, ids[i], isSelected);
        if (mbInitialised && !mpTextures[slot])
            return;
        sArrow arrow;
        arrow.texture = slot;
        arrow.brightness = brightness[isSelected ? 1 : 0];
        BuildArrowQuad(p, ids[i], mHeightOffset, arrow.quad);
        // Raised only for an arrow that is kept, so skipped ones leave no gap in height.
        mHeightOffset += 0.01f;
        edge.arrows.push_back(arrow);
    };
    // The selected arrow is laid last to get the greatest height. Starting from 0.1 with three
    // arrows and the first selected, the others lie at 0.10 and 0.11 and the selected one at 0.12.
    for (size_t i = 0; i < ids.size(); ++i)
        if (i != selected)
            lay(i, false);
    if (selected < ids.size())
        lay(selected, true);
    // A selection beyond the list marks no arrow, and the first path then decides whether the
    // model is raised. The model's heading follows the first path in either case.
    const Uint32 marked = selected < ids.size() ? ids[selected] : ids[0];
    const Float32* d = GetPathDirection(ids[0]);
    edge.modelPosition[0] = p[0];
    edge.modelPosition[1] =
        p[1] + mHeightOffset + kOverlayModelLift + (IsRaisedPath(marked) ? kOverlayRaise : 0.0f);
    edge.modelPosition[2] = p[2];
    for (int k = 0; k < 3; ++k)
        edge.modelDirection[k] = d[k];
    edge.modelBrightness = brightness[1];
    return edge;
}

void cVYRPathOverlay::_DrawEdge(cVYRDrawContext& context, const sEdgeArrows& edge)
{
    if (!edge.mbHasModel)
        return;
    context.FetchViewTransform();
    context.ApplyDrawState(mDrawState);
    for (const sArrow& arrow : edge.arrows)
    {
        const Float32 light[3] = {arrow.brightness, arrow.brightness, arrow.brightness};
        context.OverrideAmbientColour(light);
        context.BindTexture(OverlayTextureName(mpTextures[arrow.texture]), 0);
        context.DrawArrays(kKWGDriverPrimitive_Quads, kOverlayQuadFormat, 4, arrow.quad);
    }
    // Stands before the model test so that the last arrow's light is undone even when there is no
    // model to draw.
    context.RestoreAmbientColour();
    cIVYRModelDrawable* model = mpModels[edge.mbClickedModel ? 1 : 0].get();
    if (!model)
        return;
    // One model serves many edges, so its transform and colour are written anew before each draw.
    // Starting from the current transform keeps its other fields and flags.
    cVYRModelTransform transform;
    model->GetTransform(transform);
    Float32 rotation[9];
    MakeOrientationFromDirection(edge.modelDirection, rotation);
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            transform.rotation[i][j] = rotation[i * 3 + j];
        transform.translation[i] = edge.modelPosition[i];
    }
    transform.kind |= cVYRModelTransform::kTranslationSet | cVYRModelTransform::kRotationSet;
    // The cast wraps the serial within 8 bits, so 255 becomes 1.
    transform.serial = static_cast<Uint8>(transform.serial + 2);
    model->SetTransform(transform);
    cVYRModelDrawInfo info;
    model->GetDrawInfo(info);
    info.colour[0] = info.colour[1] = info.colour[2] = edge.modelBrightness;
    info.colour[3] = 1.0f;
    model->SetDrawInfo(info);
    model->Draw(context, 0);
}

bool cVYRPathOverlay::Draw(cVYRDrawContext& context)
{
    const cIVYRCity* city = VYRGetCity();
    auto* map = city ? static_cast<cIVYRTrafficNetworkMap*>(city->GetTrafficNetworkMap()) : nullptr;
    if (!map)
        return true;
    // Reset for each pass; otherwise the arrows would climb higher with every frame.
    mHeightOffset = 0.1f;
    const Sint32* rect = map->GetVisibleCellRect();
    if (!rect)
        return true;
    std::vector<Uint32> ids;
    // Both ends of the rectangle are included, and a cell may hold several pieces linked through
    // next. The id list is declared outside the loops so that its storage can be reused.
    for (Sint32 x = rect[0]; x <= rect[2]; ++x)
        for (Sint32 z = rect[1]; z <= rect[3]; ++z)
            for (cVYRTrafficMapPiece* piece = map->GetCellPieces(x, z); piece; piece = piece->next)
                for (Uint32 direction = 0; direction < 4; ++direction)
                {
                    Uint16 selected = 0;
                    if (map->GetDirectionEntries(piece->occupant, direction, ids, selected) > 0)
                        _DrawEdge(context, BuildEdgeArrows(x, z, piece->occupant, ids, selected));
                }
    return true;
}
