/*
 * Draws a rectangle of city cells as a coloured layer over the ground for as long as its effect
 * plays. The description holds the colour, read from the effect text or a stream, and each
 * instance keeps a reference to it. Start and an accepted cell rectangle may come in either order:
 * the overlay appears once both are there, and a new rectangle while playing rebuilds it. Stop and
 * the destructor take the render hook away before the overlay is let go.
 */
#include "effects/cVYRDecalEffect.h"

#include "city/VYRCityGlobals.h"
#include "effects/VYREffectCellRect.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/overlays/cVYRCellOverlay.h"
#include "script/KWCommandArguments.h"
#include "script/KWCommandExpressions.h"
#include "script/cParseError.h"
#include "terrain/cITRNTerrain.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{

constexpr Float32 kDecalCellSize = 16.0f;
// Raised off the ground, so that the ground does not hide it where it dips between points.
constexpr Float32 kDecalLift = 0.5f;
// A city holds no more cells a side: a larger rectangle is cut to it.
constexpr Sint32 kDecalMostCells = 4096;
constexpr Uint32 kDecalHookOrder = 1000;

Uint32 DecalChannel(cKWTokenList& tokens, Uint32 at)
{
    const double value = ParseRealArgument(tokens[at]);
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too; a
    // fraction is cut off, so 127.9 gives 127.
    if (!(value >= 0.0 && value <= 255.0))
        throw cParseError("colour channel %s outside 0 to 255", tokens[at].ToChar());
    return static_cast<Uint32>(value);
}

} // namespace

bool cVYRDecalEffectDescription::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID)
        return false;
    *out = static_cast<cIVYREffectDescription*>(this);
    AddRef();
    return true;
}

cIVYREffectInstance* cVYRDecalEffectDescription::CreateInstance()
{
    auto* instance = new (std::nothrow) cVYRDecalEffectInstance(this);
    if (instance)
        instance->AddRef();
    return instance;
}

bool cVYRDecalEffectDescription::Write(cIKWWriteStream& stream) const
{
    // Read takes the same two fields in this order, so a change here needs the same change there.
    stream.WriteUint16(kVersion);
    stream.WriteUint32(colour);
    return !stream.IsFailed();
}

bool cVYRDecalEffectDescription::Read(cIKWReadStream& stream)
{
    Uint16 version = 0;
    stream.ReadUint16(&version);
    stream.ReadUint32(&colour);
    return !stream.IsFailed();
}

void cVYRDecalEffectDescription::ParseSwitches(cKWTokenList& tokens)
{
    cKWArgumentList args;
    if (!GetSwitchArguments(args, tokens, "color", 3))
        return;
    // Without a fourth argument the alpha stays as it was: 255 0 0 on the default 0x80ffd820 gives
    // 0x80ff0000.
    const Uint32 alpha = args.size() > 3 ? DecalChannel(tokens, args[3]) : colour >> 24;
    colour = alpha << 24 | DecalChannel(tokens, args[0]) << 16 |
             DecalChannel(tokens, args[1]) << 8 | DecalChannel(tokens, args[2]);
}

// ---- Instance

cVYRDecalEffectInstance::cVYRDecalEffectInstance(cVYRDecalEffectDescription* description)
    : mpDescription(description)
{
}

cVYRDecalEffectInstance::~cVYRDecalEffectInstance()
{
    _Hide();
}

bool cVYRDecalEffectInstance::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kVYREffectInstanceIID)
        return false;
    *out = static_cast<cIVYREffectInstance*>(this);
    AddRef();
    return true;
}

void cVYRDecalEffectInstance::Start(Uint32)
{
    mbActive = true;
    _Show();
}

void cVYRDecalEffectInstance::Stop(Uint32)
{
    mbActive = false;
    _Hide();
}

bool cVYRDecalEffectInstance::SetParameter(Uint32 id, const Uint32* values, Uint32 count)
{
    if (id != kVYREffectParameterCellRect || count != 4 || !values)
        return false;
    Float32 corners[4];
    std::memcpy(corners, values, sizeof corners);
    for (int i = 0; i < 4; ++i)
    {
        // A corner that is no number names no cell.
        if (!std::isfinite(corners[i]))
            return false;
        // Rounded down and not towards zero, so -0.5 names cell -1, and clamped while still a
        // float, since converting one outside Sint32's range is undefined.
        mCells[i] = static_cast<Sint32>(
            std::clamp<Float32>(std::floor(corners[i]), -kDecalMostCells, kDecalMostCells));
    }
    mbHasCells = true;
    if (mbActive)
        _Show();
    return true;
}

void cVYRDecalEffectInstance::_Show()
{
    // Any earlier overlay goes first, so a rebuild does not leave two hooks, and a rectangle
    // without area leaves nothing drawn.
    _Hide();
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    if (!mbHasCells || !renderer || mCells[2] <= mCells[0] || mCells[3] <= mCells[1])
        return;
    const auto* terrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    mpOverlay = new cVYRCellOverlay();
    mpOverlay->EnsureBuilt();
    // Each row of cells is one ribbon a cell wide, a point at every cell edge along it.
    mpOverlay->SetWidth(kDecalCellSize * 0.5f);
    for (Sint32 z = mCells[1]; z < mCells[3]; ++z)
    {
        mpOverlay->BeginPath(mpDescription->colour, 0.0f, 0);
        const Float32 wz = (static_cast<Float32>(z) + 0.5f) * kDecalCellSize;
        // The far edge is included to close the last cell: x from 2 to 5 gives points at 32, 48,
        // 64 and 80 for three cells.
        for (Sint32 x = mCells[0]; x <= mCells[2]; ++x)
        {
            const Float32 wx = static_cast<Float32>(x) * kDecalCellSize;
            const Float32 ground = terrain ? terrain->GetAltitude(wx, wz) : 0.0f;
            mpOverlay->AddPoint({wx, ground + kDecalLift, wz});
        }
    }
    renderer->AddRenderHook(mpOverlay.get(), kVYRRenderHookAfterDynamic, kDecalHookOrder);
}

void cVYRDecalEffectInstance::_Hide()
{
    if (!mpOverlay)
        return;
    // The renderer may already be gone; the overlay is cleared and released either way.
    if (cIVYR3DRender* renderer = VYRGetCurrent3DRender())
        renderer->RemoveRenderHook(mpOverlay.get());
    mpOverlay->Clear();
    mpOverlay.Reset();
}
