/*
 * Turns the terrain's shore vertices into animated ribbons of surf and draws them as one
 * translucent layer. BuildSegments stores the traced shorelines as point lists; BuildWaves runs a
 * B-spline along each list and emits strips of vertex pairs for the current zoom level. The first
 * Draw builds both. Later a zoom change with no rebuild pending remakes the strips alone, while
 * sea-level messages, ground edits and newly wet vertices lead to fresh segments as well. Ticks
 * run the texture frames and the delay before a pending rebuild. Init must come before the first
 * draw, or that draw finds no terrain to build from.
 */
#include "terrain/view/cTRNShoreWaves.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cIVYRApp.h"
#include "city/VYRAnimationTicks.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "gfx/driver/cIKWGDriver.h"
#include "render/VYRCurrentView.h"
#include "render/VYRRenderApp.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/camera/cVYRCameraControl.h"
#include "render/context/cVYRDrawContext.h"
#include "render/settings/cVYRRenderSettings.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/engine/cTRNTerrain.h"
#include "util/cPXRandom.h"
#include "util/cPXTime.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace
{

constexpr Uint32 kWavesSeedConstant = 0x8c09c57a;
constexpr Float32 kWavesTileMargin = 0.2f;
constexpr Float32 kWavesCellSize = 16.0f;
constexpr Float32 kWavesDegreesToRadians = 3.14159265f / 180.0f;
constexpr Float32 kWavesPhaseStep = 0.1f;
constexpr Float32 kWavesFullFade = 0.9f;
constexpr Float32 kWavesStartFade = 0.1f;
constexpr Uint32 kWavesDirtyAreaLimit = 400;
// At most 1024 samples along each piece of the curve.
constexpr Float32 kWavesMinSpacing = 1.0f / 16.0f;
// Position, colour bytes and one pair of texture coordinates: the layout of sTRNWaveVertex.
constexpr Uint32 kWavesVertexFormat = 10;

// The one holder of the shared tunables. It is empty until the first request and again after a
// release, so whoever reads it directly must check for null.
std::unique_ptr<sTRNShoreWaveTunables>& _WavesTunables()
{
    static std::unique_ptr<sTRNShoreWaveTunables> tunables;
    return tunables;
}

void _WavesCleanUp(void*)
{
    _WavesTunables().reset();
}

// Copies value by value, so a short array changes only the lower zoom levels: three values replace
// levels 0 to 2 and leave 3 and 4 as they were. Values past the fifth are ignored.
template <typename tValue>
void _WavesReadArray(const std::vector<tValue>& values, tValue (&out)[sTRNShoreWaveTunables::kZoomLevels])
{
    for (size_t i = 0; i < values.size() && i < sTRNShoreWaveTunables::kZoomLevels; ++i)
        out[i] = values[i];
}

// The uniform cubic B-spline through four control values, and its derivative.
Float32 _WavesSpline(const Float32 (&p)[4], Float32 t)
{
    // The four weights add up to 1 for every t. At t = 0 they are 1/6, 4/6, 1/6 and 0, so control
    // values 0, 16, 32, 48 give 16. The curve is drawn towards its control points without having
    // to pass through them, which rounds off the corners of the cell grid.
    const Float32 b0 = (((3.0f - t) * t - 3.0f) * t + 1.0f) / 6.0f;
    const Float32 b1 = ((3.0f * t - 6.0f) * t * t + 4.0f) / 6.0f;
    const Float32 b2 = (((3.0f - 3.0f * t) * t + 3.0f) * t + 1.0f) / 6.0f;
    const Float32 b3 = t * t * t / 6.0f;
    return b0 * p[0] + b1 * p[1] + b2 * p[2] + b3 * p[3];
}

Float32 _WavesSplineSlope(const Float32 (&p)[4], Float32 t)
{
    // These weights add up to 0, so four equal control values have no slope. At t = 0 they are
    // -1/2, 0, 1/2 and 0; the values 0, 16, 32, 48 give a slope of 16 per unit of t.
    const Float32 d0 = -(1.0f - t) * (1.0f - t) / 2.0f;
    const Float32 d1 = (3.0f * t * t - 4.0f * t) / 2.0f;
    const Float32 d2 = (-3.0f * t * t + 2.0f * t + 1.0f) / 2.0f;
    const Float32 d3 = t * t / 2.0f;
    return d0 * p[0] + d1 * p[1] + d2 * p[2] + d3 * p[3];
}

// The side of a line being built: its last point and the direction it last stepped in.
struct sWavesSide
{
    Float32 x = 0.0f, z = 0.0f;
    Float32 dx = 0.0f, dz = 0.0f;
    bool stepped = false;
};

} // namespace

void sTRNShoreWaveTunables::Read(const cIKWPropertyHolder* properties)
{
    GetPropertyBool(properties, 0x491c9c00, enabled);
    GetPropertyUint32(properties, 0x491c9c01, minShoreLength);
    // A shore must have more vertices than this to be kept, so the floor of 2 means that at least
    // three are needed whatever the property says.
    minShoreLength = std::max<Uint32>(minShoreLength, 2);
    std::vector<Float32> floats;
    std::vector<Uint8> bytes;
    if (GetPropertyFloat32Array(properties, 0x491c9c02, floats))
        _WavesReadArray(floats, spacing);
    GetPropertyFloat32(properties, 0x491c9c03, height);
    if (GetPropertyFloat32Array(properties, 0x491c9c04, floats))
        _WavesReadArray(floats, texStep);
    if (GetPropertyFloat32Array(properties, 0x491c9c05, floats))
        _WavesReadArray(floats, offset);
    if (GetPropertyFloat32Array(properties, 0x491c9c06, floats))
        _WavesReadArray(floats, width);
    GetPropertyUint32(properties, 0x491c9c07, framePeriod);
    if (GetPropertyUint8Array(properties, 0x491c9c08, bytes))
        _WavesReadArray(bytes, outerAlpha);
    if (GetPropertyUint8Array(properties, 0x491c9c09, bytes))
        _WavesReadArray(bytes, innerAlpha);
    if (GetPropertyFloat32Array(properties, 0x491c9c0a, floats))
        _WavesReadArray(floats, amplitude);
    if (GetPropertyFloat32Array(properties, 0x491c9c0b, floats))
    {
        // The property is in degrees and the field in radians: 45 becomes about 0.7854. The
        // conversion works on the values just read, so a default, already in radians, is never
        // converted.
        for (Float32& degrees : floats)
            degrees *= kWavesDegreesToRadians;
        _WavesReadArray(floats, maxBend);
    }
    GetPropertyUint32(properties, 0x491c9c0c, rebuildArea);
    GetPropertyUint32(properties, 0x491c9c0d, fadeLength);
}

// Creates the tunables on the first call, with their defaults standing wherever the exemplar or
// one of its properties is absent. The reference is good only until the tunables are released; a
// later call makes a new object and reads the exemplar again.
sTRNShoreWaveTunables& TRNEditShoreWaveTunables()
{
    std::unique_ptr<sTRNShoreWaveTunables>& tunables = _WavesTunables();
    if (!tunables)
    {
        tunables = std::make_unique<sTRNShoreWaveTunables>();
        if (cIVYRApp* app = VYRGetCachedApp())
            app->AddShutdownCallback(&_WavesCleanUp, nullptr);
        cKWPersistResourceManagerPtr resources;
        cKWRefPtr<cIKWExemplar> exemplar;
        if (resources &&
            resources->GetResource(cKWPersistResourceKey(kKWExemplarType,
                                                         sTRNShoreWaveTunables::kExemplarGroup,
                                                         sTRNShoreWaveTunables::kExemplarInstance),
                                   kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
            tunables->Read(exemplar->GetPropertySet());
    }
    return *tunables;
}

const sTRNShoreWaveTunables& TRNGetShoreWaveTunables()
{
    return TRNEditShoreWaveTunables();
}

// Takes the shutdown callback back before dropping the object, so that creating the tunables again
// does not leave two registrations behind. Does nothing when they were never created.
void TRNReleaseShoreWaveTunables()
{
    if (!_WavesTunables())
        return;
    if (cIVYRApp* app = VYRGetCachedApp())
        app->RemoveShutdownCallback(&_WavesCleanUp, nullptr);
    _WavesTunables().reset();
}

cPXRandom& TRNGetShoreWaveRandom()
{
    // Seeded from the clock once, at the first call; all wave layers then draw from the same
    // sequence.
    static cPXRandom random(PXGetCurrentTime() ^ kWavesSeedConstant);
    return random;
}

// ---- Life

cTRNShoreWaves::~cTRNShoreWaves()
{
    Shutdown();
}

// Returns false and changes nothing when already initialized. A missing city, terrain or camera is
// tolerated and leaves the matching fields at their defaults.
bool cTRNShoreWaves::Init(cTRNTerrain* terrain)
{
    if (mbInitialized)
        return false;
    TRNGetShoreWaveTunables();
    mbInitialized = true;
    if (cIVYRCity* city = VYRGetCity())
    {
        mSizeX = static_cast<Float32>(city->GetCellCountX()) * city->GetCellSizeX();
        mSizeZ = static_cast<Float32>(city->GetCellCountZ()) * city->GetCellSizeZ();
    }
    // Lines must stay this far inside the tile on each side. Without a city both sizes are 0 and
    // the upper bounds become -0.2, below the lower ones, so no point passes _InsideTile and no
    // line is made.
    mBounds[0] = kWavesTileMargin;
    mBounds[1] = kWavesTileMargin;
    mBounds[2] = mSizeX - kWavesTileMargin;
    mBounds[3] = mSizeZ - kWavesTileMargin;
    mpTerrain = terrain;
    if (mpTerrain)
    {
        // A row of cells has one more vertex than it has cells: 64 cells make 65 vertices.
        // BuildSegments needs this row length to turn a vertex index into a position.
        mVertexCountX = mpTerrain->GetCellCountX() + 1;
        mVertexCountZ = mpTerrain->GetCellCountZ() + 1;
        mSeaLevel = mpTerrain->GetSeaLevel();
    }
    mZoomLevel = 0;
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        if (const cVYRCameraControl* camera = renderer->GetCameraControl())
            mZoomLevel = camera->GetZoom();
    // Registration comes last, so that a message finds the terrain, sea level and zoom already in
    // place.
    _Register(true);
    return true;
}

// May be called repeatedly, as the destructor does after an explicit call; only the first call
// after Init does any work. Message delivery is ended before the terrain reference and the
// textures go.
bool cTRNShoreWaves::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    _Register(false);
    mpTerrain.Reset();
    _ReleaseTextures();
    return true;
}

void cTRNShoreWaves::_LoadTextures()
{
    if (mbTexturesAsked)
        return;
    // Set before the lookup, so a failed one is not repeated at every draw. Only _ReleaseTextures
    // allows another attempt.
    mbTexturesAsked = true;
    cKWRefPtr<cIVYRTextureManager> textures;
    if (!KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        return;
    const cKWPersistResourceKey key(kVYRTextureResourceType, kTextureGroup, kTextureInstance);
    cVYRTexture* list = nullptr;
    if (!textures->GetTextureByKey(&key, &list) || !list)
        return;
    // The list is held through a raw pointer, so its reference has to be given back by hand in
    // _ReleaseTextures.
    mpTextures = list;
    mFrameCount = list->nameCount;
}

void cTRNShoreWaves::_ReleaseTextures()
{
    if (mpTextures)
        mpTextures->Release();
    mpTextures = nullptr;
    mbTexturesAsked = false;
    mFrameCount = 0;
}

// Adds and removes through the same message types and tick priority, which keeps the two
// directions matched; a type added here is also removed here.
void cTRNShoreWaves::_Register(bool add)
{
    auto* target = static_cast<cIKWMessageTarget*>(this);
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        for (Uint32 type : {kVYRMessageTerrainHeightsChanged, kVYRMessageSeaLevelChanged})
            add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
    add ? VYRAddAnimationTickTarget(target, kTickPriority)
        : VYRRemoveAnimationTickTarget(target, kTickPriority);
}

bool cTRNShoreWaves::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    switch (message->GetType())
    {
    case kVYRMessageTerrainHeightsChanged:
        OnHeightsChanged(message->GetData1(), message->GetData2());
        break;
    case kVYRMessageAnimationTick:
        Tick(message->GetData2());
        break;
    case kVYRMessageSeaLevelChanged:
        // The new level must be read before building, since the inner vertices lie at it and the
        // wave altitude is derived from it.
        if (mpTerrain)
            mSeaLevel = mpTerrain->GetSeaLevel();
        // BuildSegments appends to the list, so its callers empty it first; otherwise each shore
        // would carry its surf twice.
        mSegments.clear();
        BuildSegments();
        BuildWaves();
        break;
    default:
        break;
    }
    return true;
}

// ---- Geometry

void cTRNShoreWaves::BuildSegments()
{
    const sTRNShoreWaveTunables& tunables = TRNGetShoreWaveTunables();
    if (!tunables.enabled || !mpTerrain)
        return;
    mChangedArea = 0;
    // The baseline for Tick, which compares later counts with it to notice that water has spread.
    mWetVertexCount = mpTerrain->GetWetVertexCount();
    mpTerrain->MarkShoreVertices();
    const Uint32 count = mpTerrain->GetVertexCount();
    for (Uint32 v = 0; v < count; ++v)
    {
        const Uint16 flags = mpTerrain->GetVertexFlags(v);
        // Vertices already flagged as visited are passed over, so a shore is not traced again from
        // another of its vertices. The flags are cleared after the loop to let the next build
        // start afresh.
        if (!(flags & kTRNVertexShore) || (flags & kTRNVertexVisited))
            continue;
        const std::deque<Uint32> line = mpTerrain->TraceShoreLine(v);
        // The length itself is not enough: with the default of 10, a line of 10 vertices is
        // dropped and one of 11 is kept.
        if (line.size() <= tunables.minShoreLength)
            continue;
        sTRNShoreSegment segment;
        segment.points.reserve(line.size());
        // Vertices are numbered row by row. With 65 in a row, index 140 is column 10 of row 2,
        // which gives x = 160 and z = 32.
        for (Uint32 index : line)
            segment.points.emplace_back(kWavesCellSize * static_cast<Float32>(index % mVertexCountX),
                                        kWavesCellSize * static_cast<Float32>(index / mVertexCountX));
        mSegments.push_back(std::move(segment));
    }
    mpTerrain->ClearAllFlags(kTRNVertexVisited);
}

// Remakes the lines of all segments for the current zoom level and sea level. A pending rebuild is
// carried out first, whoever calls, so a zoom change can bring it forward. The fade, amplitude and
// altitude fields must be set before _GenerateLines and FinishLine read them.
void cTRNShoreWaves::BuildWaves()
{
    if (mbRebuildPending)
    {
        mbRebuildPending = false;
        mSegments.clear();
        BuildSegments();
    }
    const sTRNShoreWaveTunables& tunables = TRNGetShoreWaveTunables();
    // The stored level may come straight from the camera, so it is held to the five entries of the
    // arrays here.
    const Uint32 zoom = static_cast<Uint32>(std::clamp(mZoomLevel, 0, 4));
    mInnerAlpha = tunables.innerAlpha[zoom];
    mOuterAlpha = tunables.outerAlpha[zoom];
    // At least 1, since the steps below divide by it.
    const Uint32 fade = std::max<Uint32>(tunables.fadeLength, 1);
    mInnerStart = static_cast<Uint8>(mInnerAlpha * kWavesStartFade);
    mOuterStart = static_cast<Uint8>(mOuterAlpha * kWavesStartFade);
    // The fade climbs from a tenth of the full alpha. For 96 over 5 pairs the start is 9 and the
    // step 17, giving 9, 26, 43, 60, 77 before the untouched 96. The minimum of 1 keeps a faint
    // line or a long fade from standing still.
    mInnerStep = static_cast<Uint8>(
        std::max<Uint32>(1, static_cast<Uint32>(mInnerAlpha * kWavesFullFade / fade)));
    mOuterStep = static_cast<Uint8>(
        std::max<Uint32>(1, static_cast<Uint32>(mOuterAlpha * kWavesFullFade / fade)));
    // The amplitude tunable is a fraction of the offset: 6 times 0.3 lets the inner edge swing 1.8
    // either way, between 4.2 and 7.8 from the curve.
    mAmplitude = tunables.offset[zoom] * tunables.amplitude[zoom];
    // Starting each build at the same phase gives an unchanged shore the same ripple again. The
    // phase then runs on from one segment to the next.
    mPhase = 0.0f;
    mWaveAltitude = mSeaLevel + tunables.height;
    for (sTRNShoreSegment& segment : mSegments)
    {
        segment.lines.clear();
        _GenerateLines(segment);
        _UpdateBounds(segment);
    }
}

bool cTRNShoreWaves::_InsideTile(Float32 x, Float32 z) const
{
    return x >= mBounds[0] && z >= mBounds[1] && x <= mBounds[2] && z <= mBounds[3];
}

// Walks the spline in small steps, setting an inner point on one side of the curve and an outer
// one on the other. A point is taken only once its own side has moved on by the spacing, so the
// two points of a pair may come from different samples. Leaving the tile, bending too sharply or
// reaching the size limit ends the line, and a new one starts at a later or the same sample.
void cTRNShoreWaves::_GenerateLines(sTRNShoreSegment& segment)
{
    const sTRNShoreWaveTunables& tunables = TRNGetShoreWaveTunables();
    const Uint32 zoom = static_cast<Uint32>(std::clamp(mZoomLevel, 0, 4));
    const Float32 spacing = tunables.spacing[zoom];
    const size_t n = segment.points.size();
    // A spacing that is not a positive number would never move along the curve, and one of a
    // few centimetres would sample it without end.
    if (!(spacing >= kWavesMinSpacing) || !std::isfinite(spacing) || n < 4)
        return;
    // In units of the curve parameter. With points 16 apart on a straight shore and a spacing of
    // 6, a step is about 0.094 and moves 1.5 units, so every fourth sample is far enough from the
    // last point.
    const Float32 step = spacing / 64.0f;
    const Float32 offset = tunables.offset[zoom];
    const Float32 width = tunables.width[zoom];
    const Float32 texStep = tunables.texStep[zoom];
    const Float32 maxBend = tunables.maxBend[zoom];

    sTRNWaveLine line;
    sWavesSide inner, outer;
    bool haveInner = false;
    Float32 u = 0.0f;
    // Keeps the line if FinishLine accepts it and resets the state either way. The fresh line is
    // assigned because the old one may have been moved from.
    const auto endLine = [&]()
    {
        if (FinishLine(line))
            segment.lines.push_back(std::move(line));
        line = sTRNWaveLine{};
        haveInner = false;
        u = 0.0f;
    };
    const auto vertex = [](Float32 x, Float32 y, Float32 z, Uint8 alpha, Float32 tu, Float32 tv)
    {
        sTRNWaveVertex out;
        out.x = x;
        out.y = y;
        out.z = z;
        out.alpha = alpha;
        out.u = tu;
        out.v = tv;
        return out;
    };
    // Whether the side may take the point: far enough from its last one and, once it has
    // stepped, turning no more than the largest bend; a bend too sharp ends the line.
    enum class eTake { kYes, kTooNear, kTooSharp };
    const auto test = [&](const sWavesSide& side, Float32 x, Float32 z, Float32& dx, Float32& dz)
    {
        dx = x - side.x;
        dz = z - side.z;
        const Float32 length = std::sqrt(dx * dx + dz * dz);
        // The negated comparison also catches a length that is not a number. Past this test the
        // length is at least the spacing and can be divided by.
        if (!(length >= spacing))
            return eTake::kTooNear;
        dx /= length;
        dz /= length;
        if (side.stepped)
        {
            // Rounding can carry the product of two unit vectors just past 1, where acos gives no
            // number; the clamp prevents that.
            const Float32 dot = std::clamp(dx * side.dx + dz * side.dz, -1.0f, 1.0f);
            if (!(std::acos(dot) <= maxBend))
                return eTake::kTooSharp;
        }
        return eTake::kYes;
    };

    Float32 t = 0.0f;
    // Each piece takes four consecutive points, so n points give n - 3 pieces. The curve therefore
    // begins near the second point and ends near the last but one.
    for (size_t piece = 0; piece < n - 3;)
    {
        Float32 px[4], pz[4];
        for (size_t k = 0; k < 4; ++k)
        {
            px[k] = segment.points[(piece + k) % n].first;
            pz[k] = segment.points[(piece + k) % n].second;
        }
        const Float32 cx = _WavesSpline(px, t), cz = _WavesSpline(pz, t);
        const Float32 tx = _WavesSplineSlope(px, t), tz = _WavesSplineSlope(pz, t);
        const Float32 tangent = std::sqrt(tx * tx + tz * tz);
        // Advanced before any of the exits below, so each continue still makes progress. A step
        // greater than 1 may pass over whole pieces, hence the loop.
        t += step;
        while (t >= 1.0f)
        {
            t -= 1.0f;
            ++piece;
        }
        // Where the slope vanishes there is no direction to set the points off from, so the sample
        // is skipped.
        if (!(tangent > 0.0f))
            continue;
        // The tangent turned by a quarter: a curve running along +x has its normal along +z. The
        // inner point goes out along the normal and the outer one against it, so the direction of
        // the traced line decides which side is which.
        const Float32 nx = -tz / tangent, nz = tx / tangent;
        const Float32 reach = std::sin(mPhase) * mAmplitude + offset;
        // Advances per sample and not per pair, so a full swing of the inner edge takes about 63
        // samples.
        mPhase += kWavesPhaseStep;
        const Float32 ix = cx + nx * reach, iz = cz + nz * reach;
        const Float32 ox = cx - nx * width, oz = cz - nz * width;
        // Both points must lie inside; half a pair could not be drawn.
        if (!_InsideTile(ix, iz) || !_InsideTile(ox, oz))
        {
            endLine();
            continue;
        }
        // Splits only between pairs, at 2004 vertices. The line is empty afterwards, so the block
        // below opens the next one with this same sample.
        if (line.vertices.size() >= 2 * kPairsPerLine && !haveInner)
            endLine();
        if (line.vertices.empty())
        {
            // The first pair is taken without tests, as there is nothing yet to measure from. With
            // no step made, the next pair is checked for distance but not for bend.
            line.vertices.push_back(vertex(ix, mSeaLevel, iz, mInnerAlpha, 0.0f, 1.0f));
            line.vertices.push_back(vertex(ox, mWaveAltitude, oz, mOuterAlpha, 0.0f, 0.0f));
            inner = {ix, iz, 0.0f, 0.0f, false};
            outer = {ox, oz, 0.0f, 0.0f, false};
            u = texStep;
            continue;
        }
        Float32 dx = 0.0f, dz = 0.0f;
        // Skipped while an inner point waits for its partner, so that later samples test the outer
        // side alone until it too has moved far enough.
        if (!haveInner)
        {
            const eTake take = test(inner, ix, iz, dx, dz);
            if (take == eTake::kTooSharp)
            {
                endLine();
                continue;
            }
            if (take == eTake::kTooNear)
                continue;
            line.vertices.push_back(vertex(ix, mSeaLevel, iz, mInnerAlpha, u, 1.0f));
            inner = {ix, iz, dx, dz, true};
            haveInner = true;
        }
        const eTake take = test(outer, ox, oz, dx, dz);
        if (take == eTake::kTooSharp)
        {
            // The pair stays incomplete; the line ends without its inner point.
            line.vertices.pop_back();
            endLine();
            continue;
        }
        if (take == eTake::kTooNear)
            continue;
        line.vertices.push_back(vertex(ox, mWaveAltitude, oz, mOuterAlpha, u, 0.0f));
        outer = {ox, oz, dx, dz, true};
        haveInner = false;
        u += texStep;
    }
    // The curve ran out before the last inner point got its partner.
    if (haveInner)
        line.vertices.pop_back();
    endLine();
}

// Draws a period between about 0.7 and 1.3 times the tunable, 700000 to 1300000 for the default,
// so that lines do not change frame in step. The cap of 3.0e9 keeps 1.3 times the period within 32
// bits.
Uint32 cTRNShoreWaves::_DrawPeriod() const
{
    const Uint32 period = TRNGetShoreWaveTunables().framePeriod;
    const Uint32 low = static_cast<Uint32>(0.7 * period);
    const Uint32 high = static_cast<Uint32>(1.3 * std::min<double>(period, 3.0e9));
    return TRNGetShoreWaveRandom().Range(low, std::max(low, high));
}

bool cTRNShoreWaves::FinishLine(sTRNWaveLine& line)
{
    if (line.vertices.size() < kMinLineVertices)
        return false;
    cPXRandom& random = TRNGetShoreWaveRandom();
    line.frame = mFrameCount > 0 ? random.Uniform(mFrameCount) : 0;
    line.framePeriod = _DrawPeriod();
    line.frameTimer = 0;
    // A line cut off at the edge of the tile may end in an inner vertex without its outer one.
    if (line.vertices.size() % 2 != 0)
        line.vertices.pop_back();
    const size_t pairs = line.vertices.size() / 2;
    // Each end fades over at most half the pairs, so the two fades cannot cross. A line of 8
    // vertices has 4 pairs and fades 2 at each end, even with a fade length of 5.
    const size_t fade = std::min<size_t>(TRNGetShoreWaveTunables().fadeLength,
                                         line.vertices.size() / 4);
    Uint32 innerAlpha = mInnerStart, outerAlpha = mOuterStart;
    for (size_t i = 0; i < fade; ++i)
    {
        for (const size_t pair : {i, pairs - 1 - i})
        {
            line.vertices[2 * pair].alpha = static_cast<Uint8>(innerAlpha);
            line.vertices[2 * pair + 1].alpha = static_cast<Uint8>(outerAlpha);
        }
        innerAlpha = std::min<Uint32>(innerAlpha + mInnerStep, mInnerAlpha);
        outerAlpha = std::min<Uint32>(outerAlpha + mOuterStep, mOuterAlpha);
    }
    line.chunks.clear();
    // Left greater than right marks an empty rectangle; the first chunk replaces it instead of
    // being joined to it.
    line.cells = {0, 0, -1, -1};
    for (size_t first = 0; first < line.vertices.size(); first += kChunkVertices)
    {
        const size_t last = std::min(first + kChunkVertices, line.vertices.size());
        Float32 x0 = line.vertices[first].x, x1 = x0;
        Float32 z0 = line.vertices[first].z, z1 = z0;
        for (size_t k = first; k < last; ++k)
        {
            x0 = std::min(x0, line.vertices[k].x);
            x1 = std::max(x1, line.vertices[k].x);
            z0 = std::min(z0, line.vertices[k].z);
            z1 = std::max(z1, line.vertices[k].z);
        }
        // Cell indices, both ends included: x from 40 to 70 gives cells 2 to 4. OnHeightsChanged
        // tests these small rectangles, as the union of a curved line covers much ground the line
        // never touches.
        const KWRect chunk{static_cast<Sint32>(std::floor(x0 / kWavesCellSize)),
                           static_cast<Sint32>(std::floor(z0 / kWavesCellSize)),
                           static_cast<Sint32>(std::floor(x1 / kWavesCellSize)),
                           static_cast<Sint32>(std::floor(z1 / kWavesCellSize))};
        line.chunks.push_back(chunk);
        if (line.cells.left > line.cells.right)
            line.cells = chunk;
        else
            line.cells = {std::min(line.cells.left, chunk.left), std::min(line.cells.top, chunk.top),
                          std::max(line.cells.right, chunk.right),
                          std::max(line.cells.bottom, chunk.bottom)};
    }
    return true;
}

void cTRNShoreWaves::_UpdateBounds(sTRNShoreSegment& segment) const
{
    segment.cells = {0, 0, -1, -1};
    for (const sTRNWaveLine& line : segment.lines)
    {
        const KWRect& r = line.cells;
        if (segment.cells.left > segment.cells.right)
            segment.cells = r;
        else
            segment.cells = {std::min(segment.cells.left, r.left), std::min(segment.cells.top, r.top),
                             std::max(segment.cells.right, r.right),
                             std::max(segment.cells.bottom, r.bottom)};
    }
    const KWRect& c = segment.cells;
    // Lowest corner, then highest. The right and bottom cells are included, so their far edges are
    // one cell on: cells 2 to 4 span 32 to 80. A segment without lines gets a flat box, but
    // drawing passes over it before looking at the box.
    const Float32 box[6] = {c.left * kWavesCellSize,        mSeaLevel,
                            c.top * kWavesCellSize,         (c.right + 1) * kWavesCellSize,
                            mWaveAltitude,                  (c.bottom + 1) * kWavesCellSize};
    std::copy(std::begin(box), std::end(box), segment.box);
}

// ---- Time and changes

void cTRNShoreWaves::Tick(Uint32 elapsed)
{
    // Nothing is animated or rebuilt until the first draw has built the lines.
    if (!mbBuilt)
        return;
    const sTRNShoreWaveTunables& tunables = TRNGetShoreWaveTunables();
    if (!mbRebuildPending)
    {
        const Uint64 length = tunables.minShoreLength;
        // Without a terrain the old count stands in for the new one, which reads as no growth.
        const Uint32 wet = mpTerrain ? mpTerrain->GetWetVertexCount() : mWetVertexCount;
        // Only growth counts, and checking it first keeps the unsigned difference from wrapping.
        // With a minimum length of 10 the limit is 10 * 10 / 10, so the eleventh new wet vertex
        // asks for a rebuild.
        if (wet > mWetVertexCount && wet - mWetVertexCount > length * length / 10)
        {
            mbRebuildPending = true;
            mRebuildTimer = 0;
        }
    }
    else
    {
        mRebuildTimer += elapsed;
        // BuildWaves clears the pending flag itself, which also stops this timer.
        if (mRebuildTimer > kRebuildDelay)
            BuildWaves();
    }
    for (sTRNShoreSegment& segment : mSegments)
        for (sTRNWaveLine& line : segment.lines)
        {
            line.frameTimer += elapsed;
            if (line.frameTimer < line.framePeriod)
                continue;
            // Moves on by one frame at most per tick and wraps to 0 after the last; time beyond
            // the period is not carried over.
            line.frame = mFrameCount > 0 && line.frame + 1 < mFrameCount ? line.frame + 1 : 0;
            line.framePeriod = _DrawPeriod();
            line.frameTimer = 0;
        }
}

void cTRNShoreWaves::OnHeightsChanged(Uint32 packedX, Uint32 packedZ)
{
    // Each word holds the low edge in its upper half and the high edge in its lower half:
    // 0x00050008 is 5 to 8.
    const KWRect changed{static_cast<Sint32>(packedX >> 16), static_cast<Sint32>(packedZ >> 16),
                         static_cast<Sint32>(packedX & 0xffffu),
                         static_cast<Sint32>(packedZ & 0xffffu)};
    const Sint64 area = static_cast<Sint64>(changed.right - changed.left) *
                        static_cast<Sint64>(changed.bottom - changed.top);
    if (area < 1)
        return;
    // The sum stops at the largest 32-bit value instead of wrapping back below the threshold.
    mChangedArea += static_cast<Uint32>(std::min<Sint64>(area, 0xffffffff - mChangedArea));
    // Small edits add up over several messages before the lines are looked at.
    if (!(mChangedArea > TRNGetShoreWaveTunables().rebuildArea))
        return;
    mChangedArea = 0;
    const auto overlaps = [&changed](const KWRect& r)
    {
        return r.left <= changed.right && changed.left <= r.right && r.top <= changed.bottom &&
               changed.top <= r.bottom;
    };
    bool dropped = false;
    for (sTRNShoreSegment& segment : mSegments)
    {
        const size_t before = segment.lines.size();
        // Lines on changed ground vanish at once, and the rebuild brings surf back later. A
        // segment's box is not shrunk, but it still encloses the lines that remain.
        std::erase_if(segment.lines,
                      [&overlaps](const sTRNWaveLine& line)
                      { return std::any_of(line.chunks.begin(), line.chunks.end(), overlaps); });
        dropped |= segment.lines.size() != before;
    }
    if (dropped)
    {
        mbRebuildPending = true;
        // Restarting the delay puts the rebuild off while edits keep removing lines.
        mRebuildTimer = 0;
        return;
    }
    if (mbRebuildPending)
        return;
    mDirty = {std::min(mDirty.left, changed.left), std::min(mDirty.top, changed.top),
              std::max(mDirty.right, changed.right), std::max(mDirty.bottom, changed.bottom)};
    const Sint64 dirtyArea = static_cast<Sint64>(mDirty.right - mDirty.left) *
                             static_cast<Sint64>(mDirty.bottom - mDirty.top);
    // Strictly greater: 20 by 20 cells make 400 and wait, while 21 by 20 make 420 and ask for a
    // rebuild.
    if (dirtyArea > kWavesDirtyAreaLimit)
    {
        mbRebuildPending = true;
        mRebuildTimer = 0;
    }
}

bool cTRNShoreWaves::Draw(cVYRDrawContext& context)
{
    // The lines draw their first frames from the list, so it comes first.
    _LoadTextures();
    if (!mbBuilt)
    {
        mbBuilt = true;
        // A sea-level change before the first draw may have built them already: each shore
        // gets its surf once.
        mSegments.clear();
        BuildSegments();
        BuildWaves();
    }
    if (mSegments.empty())
        return true;
    cIVYRApp* app = VYRRenderApp();
    const cIVYRRenderSettings* settings = app ? app->GetRenderSettings() : nullptr;
    // Missing settings count as permission to draw. Returning here also puts off a zoom rebuild
    // until the effects are switched on again.
    if (settings && !settings->GetBool(cIVYRRenderSettings::kRenderWaterEffects))
        return true;
    const Sint32 zoom = std::clamp(context.zoom, 0, 4);
    if (zoom != mZoomLevel)
    {
        // Stored before the call, because BuildWaves takes its spacing, widths and alphas from
        // this field.
        mZoomLevel = zoom;
        BuildWaves();
    }
    if (context.GetDriver())
        _DrawLines(context);
    return true;
}

void cTRNShoreWaves::_DrawLines(cVYRDrawContext& context)
{
    // Translucent surf over the water and the beach: blended by the vertices' alpha times the
    // frame's, depth-tested against the ground but writing no depth, so that what is drawn
    // after it still shows through.
    static const cVYRDrawStateBits state{true,
                                         false,
                                         true,
                                         false,
                                         true,
                                         1,
                                         false,
                                         3,
                                         4,
                                         5,
                                         cVYRDrawStateBits::kDontCare,
                                         cVYRDrawStateBits::kDontCareReference,
                                         1,
                                         cVYRDrawStateBits::kDontCare};
    // Fetched before the view is asked for below, so that culling works with the context's
    // transform.
    context.FetchViewTransform();
    context.ApplyDrawState(state);
    // The frames repeat along the line, u running on from its start, as the draw state's
    // addressing has them; their rims are clear, so v needs no clamp.
    const bool textured = mpTextures && mpTextures->names && mpTextures->nameCount > 0;
    context.SetTexturing(textured, 0);
    // A view not yet set up by a camera cannot cull: everything is drawn.
    const cVYRViewTransform* view = context.GetViewTransform();
    const bool cull = view && view->valid;
    const auto visible = [&](const Float32(&box)[6]) {
        return !cull || view->IsBoxVisible({box[0], box[1], box[2]}, {box[3], box[4], box[5]});
    };
    for (const sTRNShoreSegment& segment : mSegments)
    {
        if (segment.lines.empty() || !visible(segment.box))
            continue;
        for (const sTRNWaveLine& line : segment.lines)
        {
            const KWRect& c = line.cells;
            const Float32 box[6] = {c.left * kWavesCellSize, mSeaLevel,
                                    c.top * kWavesCellSize,  (c.right + 1) * kWavesCellSize,
                                    mWaveAltitude,           (c.bottom + 1) * kWavesCellSize};
            if (line.vertices.size() < 4 || !visible(box))
                continue;
            // Each line runs its own frame, so the texture is bound per line. The clamp keeps the
            // index inside the list when the frame was chosen under a different frame count.
            if (textured)
                context.BindTexture(
                    mpTextures->names[std::min(line.frame, mpTextures->nameCount - 1)], 0);
            // Inner and outer vertices alternate, so each pair after the first adds two triangles;
            // 8 vertices make 6.
            context.DrawArrays(kKWGDriverPrimitive_TriangleStrip, kWavesVertexFormat,
                               static_cast<Uint32>(line.vertices.size()), line.vertices.data());
        }
    }
    // Turns off texturing and blending and allows depth writes again, so that the surf's settings
    // do not carry over to what is drawn next.
    context.SetTexturing(false, 0);
    context.SetBlending(false);
    context.SetDepthWrite(true);
}
