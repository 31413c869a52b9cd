/*
 * Runs terrain commands given by number: arguments are read by position, tested, and handed to the
 * matching terrain method. Queries put their value at output index 0, and refused calls set result
 * 2. Arguments are tested before the terrain is touched, so a bad one changes no altitude. Apart
 * from the brush, success leaves the output's result as the caller had it.
 */
#include "framework/cKWCommandParameters.h"
#include "terrain/TRNBrushOperation.h"
#include "terrain/engine/cTRNTerrain.h"

#include <cmath>

namespace
{

constexpr Sint32 kCommandFailed = 2;

// A finite number at the index; false for a missing, unreadable, NaN or infinite one.
bool _Number(const cKWCommandParameters& input, Uint32 index, Float32& out)
{
    // Writes out on success alone, so a caller's default survives a failed read.
    Float32 value = 0.0f;
    if (index >= input.GetParameterCount() || !input.FindValue(index) ||
        !input.GetParameter(index).GetFloat32(value) || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool _Integer(const cKWCommandParameters& input, Uint32 index, Sint32& out)
{
    // The bounds keep the cast defined: 2147483648 is the first Float32 too large for Sint32,
    // while -2147483648 still fits. The cast drops the fraction, so 3.9 gives 3 and -0.5 gives 0.
    Float32 value = 0.0f;
    if (!_Number(input, index, value) || value < -2147483648.0f || value >= 2147483648.0f)
        return false;
    out = static_cast<Sint32>(value);
    return true;
}

} // namespace

void cTRNTerrain::_DoCommand(Uint32 id, const cKWCommandParameters* input,
                             cKWCommandParameters* output)
{
    if (!input || !output)
        return;
    const Uint32 count = input->GetParameterCount();
    // Signs are tested before the casts, because -1 would turn into 4294967295.
    const auto isVertex = [this](Sint32 x, Sint32 z)
    { return x >= 0 && z >= 0 && _IsVertex(static_cast<Uint32>(x), static_cast<Uint32>(z)); };
    Float32 x = 0, z = 0, value = 0;
    Sint32 ix = 0, iz = 0;
    switch (id)
    {
        case kTRNCommandGetAltitude:
            if (_Number(*input, 0, x) && _Number(*input, 1, z) && IsInside(x, z))
                output->SetValue(0, cKWVariant(GetAltitude(x, z)));
            else
                output->SetResult(kCommandFailed);
            break;
        case kTRNCommandSetAltitude:
            // The division is truncated, not rounded: x = 31 gives 1.94 and so column 1, though
            // column 2 is nearer.
            if (_Number(*input, 0, x) && _Number(*input, 1, z) && _Number(*input, 2, value) &&
                IsInside(x, z))
                SetVertexAltitude(static_cast<Uint32>(x / 16.0f), static_cast<Uint32>(z / 16.0f),
                                  value);
            else
                output->SetResult(kCommandFailed);
            break;
        case kTRNCommandGetCellAltitude:
            if (_Integer(*input, 0, ix) && _Integer(*input, 1, iz) && isVertex(ix, iz))
                output->SetValue(0, cKWVariant(GetVertexAltitude(ix, iz)));
            else
                output->SetResult(kCommandFailed);
            break;
        case kTRNCommandSetCellAltitude:
        {
            // x0, z0, x1, z1, altitude or x0, z0, altitude.
            const bool rect = count >= 4;
            Sint32 x1 = 0, z1 = 0;
            // Four or more arguments select the rectangle form, so exactly four fail for want of
            // an altitude at index 4. With three, the comma expression shrinks the rectangle to
            // the vertex ix, iz.
            if (_Integer(*input, 0, ix) && _Integer(*input, 1, iz) &&
                (rect ? _Integer(*input, 2, x1) && _Integer(*input, 3, z1)
                      : (x1 = ix, z1 = iz, true)) &&
                _Number(*input, rect ? 4 : 2, value) && isVertex(ix, iz) && isVertex(x1, z1))
            {
                const KWRect area{ix, iz, x1, z1};
                SetRectAltitude(area, value, true, 2);
            }
            else
                output->SetResult(kCommandFailed);
            break;
        }
        case kTRNCommandGetSeaLevel:
            output->SetValue(0, cKWVariant(mSeaLevel));
            break;
        case kTRNCommandSetSeaLevel:
            if (!_Number(*input, 0, value) || !SetSeaLevel(value))
                output->SetResult(kCommandFailed);
            break;
        case kTRNCommandApplyTerrainBrush:
        {
            // Failure is set first, so each early break reports it; a successful ApplyBrush turns
            // it into 0.
            output->SetResult(kCommandFailed);
            sTRNBrushOperation record;
            Sint32 brush = 0;
            if (count < 5 || !_Integer(*input, 0, brush) ||
                !_Number(*input, 1, record.previousPoint[0]) ||
                !_Number(*input, 2, record.previousPoint[1]) ||
                !_Number(*input, 3, record.point[0]) || !_Number(*input, 4, record.point[1]) ||
                !IsInside(record.previousPoint[0], record.previousPoint[1]) ||
                !IsInside(record.point[0], record.point[1]))
                break;
            // Strength and size may be left out and then keep the record's defaults, but an
            // unreadable one refuses the stroke.
            if (count > 5 && !_Number(*input, 5, record.strengthFactor))
                break;
            if (count > 6 && !_Number(*input, 6, record.sizeFactor))
                break;
            record.source = 2;
            // Read before ApplyBrush, so the target is the ground height before this stroke
            // changes it.
            record.targetAltitude = GetAltitude(record.point[0], record.point[1]);
            if (ApplyBrush(static_cast<Uint32>(brush), record))
                output->SetResult(0);
            break;
        }
        default:
            break;
    }
}
