/*
 * Keeps a cache of render state in front of the graphics driver, so that repeated requests cost
 * few driver calls. Draw state sits packed in one word, mCache, while mUnits holds a record per
 * texture unit; both are updated even when settings keep the second unit from the driver, and
 * PrepareSecondPass later replays unit 1 through unit 0. Transforms travel from the view
 * projection into mView, then mLoadedMatrix, then the driver. Init must run with a driver attached
 * before the texture methods are used, since it sizes mUnits and fills the presets. State,
 * textures and transforms are set first, and the draw calls then pass vertices and indices on.
 */
#include "render/context/cVYRDrawContext.h"

#include "gfx/driver/cIKWGDriver.h"
#include "render/cIVYRLightingManager.h"
#include "render/context/cVYRMeshRecord.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "render/view/cVYRViewProjection.h"

#include <algorithm>
#include <cmath>

namespace
{

using Bits = cVYRDrawStateBits;

constexpr Uint32 kDrawPresetAValue = 0x230A8587;
constexpr Uint32 kDrawPresetBValue = 0x030A85B5;
// The top three bits are left out of the mask, so applying this preset keeps whatever mCache
// already holds there.
constexpr Uint32 kDrawPresetBMask = 0x1FFFFFFF;
constexpr cVYRTextureCombine kDrawCombineA{2, {0x00, 0x01, 0x01}, 0, {0x01, 0x03, 0x01}, 0, 0, 0};
constexpr cVYRTextureCombine kDrawCombineB{2, {0x02, 0x00, 0x01}, 1, {0x02, 0x00, 0x01}, 0, 0, 0};
constexpr Float32 kDrawFifteenth = 0.0666667f;

// The mask marks the bits where they stand in the word, so masking comes before shifting: word
// 0x350 with mask 0xF0 and shift 4 gives 5.
Uint32 DrawField(Uint32 word, Uint32 shift, Uint32 mask)
{
    return (word & mask) >> shift;
}

// Column-major, the scale applied only when the transform says it is not 1.
void DrawBuildMatrix(const cVYRModelTransform& t, Float32 (&out)[16])
{
    const Float32 k = (t.kind & cVYRModelTransform::kScaleSet) ? t.scale : 1.0f;
    // The source is indexed row first and the result column first, so rotation[0][2] lands in
    // out[8]. The scale touches the 3x3 part and leaves the translation as it is.
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            out[column * 4 + row] = t.rotation[row][column] * k;
        out[column * 4 + 3] = 0.0f;
    }
    out[12] = t.translation[0];
    out[13] = t.translation[1];
    out[14] = t.translation[2];
    out[15] = 1.0f;
}

// Copies the functions, arguments and scales, but not plainMode, which stays in the unit record
// and has no place in the driver's description.
GDriverCombinerDesc DrawToDriverCombine(const cVYRTextureCombine& c)
{
    GDriverCombinerDesc d;
    d.colorFunction = c.colourFunction;
    std::copy(std::begin(c.colourArgs), std::end(c.colourArgs), d.colorArgs);
    d.alphaFunction = c.alphaFunction;
    std::copy(std::begin(c.alphaArgs), std::end(c.alphaArgs), d.alphaArgs);
    d.colorScale = c.colourScale;
    d.alphaScale = c.alphaScale;
    return d;
}

// The highlight colours a fresh context starts with, RGBA.
constexpr Float32 kDrawHighlightPalette[cVYRDrawContext::kPaletteSize][4] = {
    {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},  {1.0f, 0.0f, 0.0f, 1.0f},
    {0.2f, 0.2f, 0.4f, 0.6f}, {0.66f, 0.0f, 0.0f, 0.7f}, {0.66f, 0.0f, 0.0f, 1.0f},
    {0.5f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.37f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0f, 1.0f},
    {0.0f, 0.7f, 0.2f, 0.3f}, {0.7f, 0.0f, 0.2f, 0.3f}};

} // namespace

// The fog members start at a marker value that SetFog compares against, so the first real colour
// or distance counts as a change and reaches the driver. The palette starts white until Init fills
// it.
cVYRDrawContext::cVYRDrawContext()
    : palette(kPaletteSize * 4, 1.0f), mFogColour{kVYRUnknownFogValue, kVYRUnknownFogValue,
                                                  kVYRUnknownFogValue, kVYRUnknownFogValue},
      mFogStart(kVYRUnknownFogValue), mFogEnd(kVYRUnknownFogValue)
{
}

// Does its work once. A call without a driver returns without setting the flag, so it can be
// repeated after one is attached.
void cVYRDrawContext::Init()
{
    if (mbInitialised || !mpDriver)
        return;
    GDriverDisplayMode mode;
    mpDriver->GetCurrentDisplayMode(&mode);
    mbMultitexture = mode.multitexture != 0;
    mbTextureCombine = mode.textureCombine != 0;
    mDriverUnits = mode.textureUnits;
    // At least two records exist even if the driver reports a single unit, because state asked for
    // on unit 1 has to be remembered for PrepareSecondPass.
    mUnits.assign(std::max<Uint32>(mDriverUnits, 2), cVYRTextureUnitState());
    mPresetA = Bits(kDrawPresetAValue, 0xFFFFFFFF);
    mPresetB = Bits(kDrawPresetBValue, kDrawPresetBMask);
    mCombineA = kDrawCombineA;
    mCombineB = kDrawCombineB;
    for (Uint32 i = 0; i < kPaletteSize; ++i)
        SetPaletteColour(i, kDrawHighlightPalette[i]);
    mbInitialised = true;
}

// Checks the palette index before touching any state, so an index out of range changes nothing.
// The combiner is set after the preset because ApplyDrawState may itself write unit 0's
// environment mode.
void cVYRDrawContext::ApplyTintPreset(Uint32 paletteIndex)
{
    const Float32* colour = GetPaletteColour(paletteIndex);
    if (!mpDriver || !colour)
        return;
    ApplyDrawState(mPresetB);
    const Float32 rgba[4] = {colour[0], colour[1], colour[2], colour[3]};
    // ApplyDrawState can leave unit 1 active after resetting its matrix, and SetTexEnvColour
    // writes to whichever unit is active, so unit 0 is chosen again here.
    mpDriver->ActiveTexture(0);
    SetTexEnvColour(rgba);
    SetTextureCombine(mCombineB, 0);
}

// Sets unit 0 up to repeat what unit 1 was asked to do, so that the same geometry, drawn again,
// lays the second texture over the first pass. Returns unless texturing on unit 1 is set in
// mCache.
void cVYRDrawContext::PrepareSecondPass()
{
    if (!mpDriver || mUnits.size() < 2 || !(mCache & Bits::kTexture1))
        return;
    const cVYRTextureUnitState second = mUnits[1];
    BindTexture(second.texture, 0);
    SetTexGen(second.texGenMode, 0);
    SetTextureAddressing(second.wrapS, second.wrapT, 0);
    SetTextureFiltering(second.magFilter, second.minFilter, 0);
    if (second.matrixInUse)
    {
        // With the second stage switched off, SetTexCoordProjection stores the matrix without
        // recording a generation mode for unit 1, so the eye-linear mode that goes with the matrix
        // is chosen here.
        SetTexGen(kKWGDriverTexCoordEyeLinear, 0);
        mpDriver->ActiveTexture(0);
        mpDriver->SetTextureMatrix(second.matrix, 4, 2, 1);
        mUnits[0].matrixInUse = true;
    }
    else
    {
        // A matrix left on unit 0 by the first pass would otherwise be applied to the second
        // texture as well.
        ResetTextureUnit(0);
    }
    // The equal test lets through just the pixels whose depth matches what the first pass wrote,
    // so the second texture lands on the visible surface alone.
    SetDepthFunc(kKWGDriverCompare_Equal);
    SetAlphaTest(false);
    // The blend stands in for the environment mode that unit 1 would have applied. Modulate gives
    // source times zero plus target times source: a frame buffer value of 0.5 and a texel of 0.4
    // leave 0.2.
    switch (DrawField(mCache, Bits::kEnvMode1Shift, Bits::kEnvMode1Mask))
    {
        case kKWGDriverEnvMode_Replace:
            SetTextureEnvMode(kKWGDriverEnvMode_Replace, 0);
            SetBlending(false);
            break;
        case kKWGDriverEnvMode_Modulate:
            // The frame buffer is multiplied by the texture.
            SetBlendFunc(kKWGDriverBlend_Zero, kKWGDriverBlend_SrcColor);
            SetBlending(true);
            break;
        // Decal mixes by texture alpha: at alpha 0.25 the result is a quarter texture and three
        // quarters frame buffer.
        case kKWGDriverEnvMode_Decal:
            SetTextureEnvMode(kKWGDriverEnvMode_Replace, 0);
            SetBlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
            SetBlending(true);
            break;
        default:
            break;
    }
}

// An index out of range is ignored. Colours lie end to end, four floats apiece, so index 3 fills
// entries 12 to 15.
void cVYRDrawContext::SetPaletteColour(Uint32 index, const Float32 (&rgba)[4])
{
    if (index >= kPaletteSize)
        return;
    std::copy(std::begin(rgba), std::end(rgba), palette.begin() + index * 4);
}

// Returns a pointer into the palette itself, so a later SetPaletteColour on the same index shows
// through it. Out of range gives null, which ApplyTintPreset relies on.
const Float32* cVYRDrawContext::GetPaletteColour(Uint32 index) const
{
    return index < kPaletteSize ? palette.data() + index * 4 : nullptr;
}

const cVYRTextureUnitState* cVYRDrawContext::GetUnitRecord(Uint32 unit) const
{
    return _HasUnit(unit) ? &mUnits[unit] : nullptr;
}

// With no settings attached each flag reads as false, which also keeps unit 1 away from the driver
// in _MayUseUnit.
bool cVYRDrawContext::_GetBool(Uint32 id) const
{
    return mpSettings && mpSettings->GetBool(id);
}

Sint32 cVYRDrawContext::_GetInt(Uint32 id) const
{
    return mpSettings ? mpSettings->GetInt(id) : 0;
}

// Decides whether a request goes to the driver, not whether it is remembered. Callers update their
// record or cache bit either way, and PrepareSecondPass depends on that.
bool cVYRDrawContext::_MayUseUnit(Uint32 unit) const
{
    return unit == 0 || _GetBool(cIVYRRenderSettings::kUseSecondStage);
}

// Uses the driver without testing it, so callers must have one attached.
void cVYRDrawContext::_Capability(Uint32 capability, bool on)
{
    if (on)
        mpDriver->Enable(capability);
    else
        mpDriver->Disable(capability);
}

// Render state.

void cVYRDrawContext::ApplyDrawState(const cVYRDrawStateBits& state)
{
    if (!mpDriver)
        return;
    // Takes the bits that differ from the cache and that this state has a say in. With cache
    // 0b0110, value 0b0011 and mask 0b0011, the result is 0b0001, so a single bit is sent.
    const Uint32 changed = (state.value ^ mCache) & state.mask;
    if (changed != 0)
    {
        // The value is merged without masking, so it must have no bits outside its mask; a stray
        // one would enter the cache with no driver call behind it. The cache is updated first
        // because the calls below read their new values from it.
        mCache = (mCache & ~state.mask) | state.value;
        // The texture capability and environment mode go to the active unit, so unit 0 has to be
        // selected before them.
        mpDriver->ActiveTexture(0);
        if (changed & Bits::kColourWrite)
            mpDriver->ColorMask((mCache & Bits::kColourWrite) != 0);
        if (changed & Bits::kDepthWrite)
            mpDriver->DepthMask((mCache & Bits::kDepthWrite) != 0);
        if (changed & Bits::kDepthTest)
            _Capability(kKWGDriverCap_DepthTest, (mCache & Bits::kDepthTest) != 0);
        // The cache keeps the bit that was asked for, even when a setting holds the driver's test
        // off. Blending below works the same way.
        if (changed & Bits::kAlphaTest)
            _Capability(kKWGDriverCap_AlphaTest,
                        (mCache & Bits::kAlphaTest) &&
                            !_GetBool(cIVYRRenderSettings::kForceNoAlphaTest));
        if (changed & Bits::kBlending)
            _Capability(kKWGDriverCap_Blend,
                        (mCache & Bits::kBlending) &&
                            !_GetBool(cIVYRRenderSettings::kForceNoAlphaBlend));
        if (changed & Bits::kTexture0)
            _Capability(kKWGDriverCap_Texture, (mCache & Bits::kTexture0) != 0);
        if (changed & Bits::kFaceCulling)
            _Capability(kKWGDriverCap_CullFace, (mCache & Bits::kFaceCulling) != 0);
        if (changed & Bits::kDepthFuncMask)
            mpDriver->DepthFunc(DrawField(mCache, Bits::kDepthFuncShift, Bits::kDepthFuncMask));
        // Function and reference share one driver call, so a change in either sends both. The
        // blend factors below are paired in the same manner.
        if (changed & (Bits::kAlphaFuncMask | Bits::kAlphaReferenceMask))
            mpDriver->AlphaFunc(DrawField(mCache, Bits::kAlphaFuncShift, Bits::kAlphaFuncMask),
                                static_cast<Float32>(DrawField(mCache, Bits::kAlphaReferenceShift,
                                                               Bits::kAlphaReferenceMask)) *
                                    kDrawFifteenth);
        if (changed & (Bits::kBlendSourceMask | Bits::kBlendDestinationMask))
            mpDriver->BlendFunc(
                DrawField(mCache, Bits::kBlendSourceShift, Bits::kBlendSourceMask),
                DrawField(mCache, Bits::kBlendDestinationShift, Bits::kBlendDestinationMask));
        if (changed & Bits::kEnvMode0Mask)
            mpDriver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode,
                              DrawField(mCache, Bits::kEnvMode0Shift, Bits::kEnvMode0Mask));
        // With the second stage off, the unit 1 bits still changed in mCache above, which is where
        // PrepareSecondPass looks for them.
        if ((changed & (Bits::kTexture1 | Bits::kEnvMode1Mask)) &&
            _GetBool(cIVYRRenderSettings::kUseSecondStage))
        {
            mpDriver->ActiveTexture(1);
            if (changed & Bits::kTexture1)
                _Capability(kKWGDriverCap_Texture, (mCache & Bits::kTexture1) != 0);
            if (changed & Bits::kEnvMode1Mask)
                mpDriver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode,
                                  DrawField(mCache, Bits::kEnvMode1Shift, Bits::kEnvMode1Mask));
            mpDriver->ActiveTexture(0);
        }
    }
    // From here on the work is done even when no bit changed, because addressing, filtering and
    // texture matrices are held in mUnits and not in the state word.
    SetTextureAddressing(kKWGDriverTextureValue_Repeat, kKWGDriverTextureValue_Repeat, 0);
    SetTextureFiltering(kKWGDriverTextureValue_Linear, kKWGDriverTextureValue_LinearMipmapLinear,
                        0);
    ResetTextureUnit(1);
    ResetTextureUnit(0);
}

// An empty stack falls back to preset A, so there is a defined state to return to.
void cVYRDrawContext::ApplyTopDrawState()
{
    ApplyDrawState(mStateStack.empty() ? mPresetA : mStateStack.back());
}

// Like the switches that follow, returns early when the cache already agrees, and needs a driver
// when it does not.
void cVYRDrawContext::SetColourWrite(bool on)
{
    if (((mCache & Bits::kColourWrite) != 0) == on)
        return;
    mpDriver->ColorMask(on);
    // The bit is known to differ from the request at this point, so flipping it stores the new
    // value.
    mCache ^= Bits::kColourWrite;
}

void cVYRDrawContext::SetDepthWrite(bool on)
{
    if (((mCache & Bits::kDepthWrite) != 0) == on)
        return;
    mpDriver->DepthMask(on);
    mCache ^= Bits::kDepthWrite;
}

void cVYRDrawContext::SetDepthTest(bool on)
{
    if (((mCache & Bits::kDepthTest) != 0) == on)
        return;
    _Capability(kKWGDriverCap_DepthTest, on);
    mCache ^= Bits::kDepthTest;
}

void cVYRDrawContext::SetFaceCulling(bool on)
{
    if (((mCache & Bits::kFaceCulling) != 0) == on)
        return;
    _Capability(kKWGDriverCap_CullFace, on);
    mCache ^= Bits::kFaceCulling;
}

void cVYRDrawContext::SetBlending(bool on)
{
    // The setting is applied before the comparison, so the cache records the result that was
    // really sent. SetAlphaTest does likewise.
    on = on && !_GetBool(cIVYRRenderSettings::kForceNoAlphaBlend);
    if (((mCache & Bits::kBlending) != 0) == on)
        return;
    _Capability(kKWGDriverCap_Blend, on);
    mCache ^= Bits::kBlending;
}

void cVYRDrawContext::SetAlphaTest(bool on)
{
    on = on && !_GetBool(cIVYRRenderSettings::kForceNoAlphaTest);
    if (((mCache & Bits::kAlphaTest) != 0) == on)
        return;
    _Capability(kKWGDriverCap_AlphaTest, on);
    mCache ^= Bits::kAlphaTest;
}

void cVYRDrawContext::SetDepthFunc(Uint32 function)
{
    // kDontCare means leave the function as it is, and is tested before the value could be shifted
    // into the cache.
    if (function == Bits::kDontCare ||
        function == DrawField(mCache, Bits::kDepthFuncShift, Bits::kDepthFuncMask))
        return;
    mCache = (mCache & ~Bits::kDepthFuncMask) |
             ((function << Bits::kDepthFuncShift) & Bits::kDepthFuncMask);
    mpDriver->DepthFunc(function);
}

// Either factor may be kDontCare and is then filled in from the cache, since the driver takes both
// together. With both left open, nothing differs and no call is made.
void cVYRDrawContext::SetBlendFunc(Uint32 source, Uint32 destination)
{
    const Uint32 cachedSource = DrawField(mCache, Bits::kBlendSourceShift, Bits::kBlendSourceMask);
    const Uint32 cachedDestination =
        DrawField(mCache, Bits::kBlendDestinationShift, Bits::kBlendDestinationMask);
    if (source == Bits::kDontCare)
        source = cachedSource;
    if (destination == Bits::kDontCare)
        destination = cachedDestination;
    if (source == cachedSource && destination == cachedDestination)
        return;
    mCache = (mCache & ~(Bits::kBlendSourceMask | Bits::kBlendDestinationMask)) |
             ((source << Bits::kBlendSourceShift) & Bits::kBlendSourceMask) |
             ((destination << Bits::kBlendDestinationShift) & Bits::kBlendDestinationMask);
    mpDriver->BlendFunc(source, destination);
}

// Function and reference can each be left open, in which case the cached one is used. The cache
// holds the reference in fifteenths, while the driver gets the value as passed.
void cVYRDrawContext::SetAlphaFunc(Uint32 function, Float32 reference)
{
    const Uint32 cachedFunction = DrawField(mCache, Bits::kAlphaFuncShift, Bits::kAlphaFuncMask);
    const Float32 cachedReference =
        static_cast<Float32>(
            DrawField(mCache, Bits::kAlphaReferenceShift, Bits::kAlphaReferenceMask)) /
        15.0f;
    if (function == Bits::kDontCare)
        function = cachedFunction;
    if (reference == Bits::kDontCareReference)
        reference = cachedReference;
    // A reference between two steps, such as 0.5, which is 7.5 fifteenths, never equals the cached
    // fraction, so repeating that call reaches the driver again.
    if (function == cachedFunction && reference == cachedReference)
        return;
    mCache = (mCache & ~(Bits::kAlphaFuncMask | Bits::kAlphaReferenceMask)) |
             ((function << Bits::kAlphaFuncShift) & Bits::kAlphaFuncMask) |
             (Bits::QuantiseAlphaReference(reference) << Bits::kAlphaReferenceShift);
    mpDriver->AlphaFunc(function, reference);
}

// Units 0 and 1 are tied together: turning on unit 1 also turns on unit 0, and turning off unit 0
// also turns off unit 1. SetTexturing(false, 1) leaves unit 0 running.
void cVYRDrawContext::SetTexturing(bool on, Uint32 unit)
{
    if (on)
    {
        // Units from 2 upwards have no bit in mCache, so enabling them goes to the driver on each
        // call.
        if (unit >= 2)
        {
            mpDriver->ActiveTexture(unit);
            mpDriver->Enable(kKWGDriverCap_Texture);
            return;
        }
        if (!(mCache & Bits::kTexture0))
        {
            mCache |= Bits::kTexture0;
            mpDriver->ActiveTexture(0);
            mpDriver->Enable(kKWGDriverCap_Texture);
        }
        if (unit == 1 && !(mCache & Bits::kTexture1))
        {
            // The bit is set even if the unit may not be used, as it is what tells
            // PrepareSecondPass that a second texture is wanted.
            mCache |= Bits::kTexture1;
            if (_MayUseUnit(1))
            {
                mpDriver->ActiveTexture(1);
                mpDriver->Enable(kKWGDriverCap_Texture);
            }
        }
        return;
    }
    if (unit == 0 && (mCache & Bits::kTexture0))
    {
        mpDriver->ActiveTexture(0);
        mpDriver->Disable(kKWGDriverCap_Texture);
        mCache &= ~Bits::kTexture0;
    }
    if (unit <= 1 && (mCache & Bits::kTexture1))
    {
        if (_MayUseUnit(1))
        {
            mpDriver->ActiveTexture(1);
            mpDriver->Disable(kKWGDriverCap_Texture);
        }
        mCache &= ~Bits::kTexture1;
    }
}

// Texture units.

void cVYRDrawContext::BindTexture(Uint32 texture, Uint32 unit)
{
    // The record below takes the texture even when the driver is not told, so unit 1's texture can
    // be bound to unit 0 in a second pass.
    if (!_HasUnit(unit))
        return;
    if (_MayUseUnit(unit))
        mpDriver->BindTextureToUnit(texture, unit);
    mUnits[unit].texture = texture;
}

void cVYRDrawContext::SetTextureEnvMode(Uint32 mode, Uint32 unit)
{
    if (mode == Bits::kDontCare || !_HasUnit(unit))
        return;
    // Marked before the early return below, so the record says plain mode even when the cached
    // mode already matches.
    mUnits[unit].combine.plainMode = 1;
    if (unit >= 2)
    {
        mpDriver->ActiveTexture(unit);
        mpDriver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, mode);
        return;
    }
    const Uint32 shift = unit == 0 ? Bits::kEnvMode0Shift : Bits::kEnvMode1Shift;
    const Uint32 mask = unit == 0 ? Bits::kEnvMode0Mask : Bits::kEnvMode1Mask;
    // The comparison uses the low three bits of the mode, matching what the cached field is
    // compared as.
    if (DrawField(mCache, shift, mask) == (mode & 0x7))
        return;
    mCache = (mCache & ~mask) | ((mode << shift) & mask);
    if (_MayUseUnit(unit))
    {
        mpDriver->ActiveTexture(unit);
        mpDriver->TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, mode);
    }
}

// Sends the description on each call without comparing it with the record.
void cVYRDrawContext::SetTextureCombine(const cVYRTextureCombine& combine, Uint32 unit)
{
    if (!_HasUnit(unit))
        return;
    const GDriverCombinerDesc desc = DrawToDriverCombine(combine);
    mpDriver->SetTextureCombiner(&desc, unit);
    // Storing the combine mode makes a later return to a plain mode look like a change. If
    // Modulate stayed in the cache, SetTextureEnvMode(Modulate) would return early and leave the
    // combiner in force.
    if (unit == 0)
        mCache =
            (mCache & ~Bits::kEnvMode0Mask) | (kKWGDriverEnvMode_Combine << Bits::kEnvMode0Shift);
    else if (unit == 1)
        mCache =
            (mCache & ~Bits::kEnvMode1Mask) | (kKWGDriverEnvMode_Combine << Bits::kEnvMode1Shift);
    mUnits[unit].combine = combine;
}

// Writes to the active unit, so the caller must select the unit first; it also needs a driver.
void cVYRDrawContext::SetTexEnvColour(const Float32 (&rgba)[4])
{
    mpDriver->TexEnvfv(kKWGDriverTextureEnv, kKWGDriverTextureEnvColor, rgba);
}

// The driver is told when the mode differs from the record, but the record is written regardless,
// so unit 1's mode survives for the second pass.
void cVYRDrawContext::SetTexGen(Uint32 mode, Uint32 unit)
{
    if (!_HasUnit(unit))
        return;
    if (_MayUseUnit(unit) && mUnits[unit].texGenMode != mode)
    {
        mpDriver->ActiveTexture(unit);
        mpDriver->SetTexCoordIndex(mode);
    }
    mUnits[unit].texGenMode = mode;
}

void cVYRDrawContext::SetTextureAddressing(Uint32 wrapS, Uint32 wrapT, Uint32 unit)
{
    if (!_HasUnit(unit))
        return;
    cVYRTextureUnitState& record = mUnits[unit];
    if (record.wrapS == wrapS && record.wrapT == wrapT)
        return;
    if (_MayUseUnit(unit))
    {
        mpDriver->ActiveTexture(unit);
        // A forced repeat changes what the driver gets, while the record keeps the requested
        // modes. Later calls are therefore compared request against request.
        const bool forceRepeat = _GetBool(cIVYRRenderSettings::kForceTextureRepeat);
        mpDriver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_WrapS,
                                forceRepeat ? kKWGDriverTextureValue_Repeat : wrapS);
        mpDriver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_WrapT,
                                forceRepeat ? kKWGDriverTextureValue_Repeat : wrapT);
    }
    record.wrapS = wrapS;
    record.wrapT = wrapT;
}

void cVYRDrawContext::SetTextureFiltering(Uint32 magFilter, Uint32 minFilter, Uint32 unit)
{
    if (!_HasUnit(unit))
        return;
    cVYRTextureUnitState& record = mUnits[unit];
    if (record.magFilter == magFilter && record.minFilter == minFilter)
        return;
    if (_MayUseUnit(unit))
    {
        mpDriver->ActiveTexture(unit);
        Uint32 mag = magFilter;
        Uint32 min = minFilter;
        // Point sampling wins when both settings are on. As with addressing, the record below
        // keeps the filters that were asked for.
        if (_GetBool(cIVYRRenderSettings::kForcePointSampling))
        {
            mag = kKWGDriverTextureValue_Nearest;
            min = kKWGDriverTextureValue_Nearest;
        }
        else if (_GetBool(cIVYRRenderSettings::kForceBilinear))
        {
            mag = kKWGDriverTextureValue_Linear;
            min = kKWGDriverTextureValue_LinearMipmapLinear;
        }
        mpDriver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MagFilter, mag);
        mpDriver->TexParameteri(kKWGDriverTexture2D, kKWGDriverTextureParam_MinFilter, min);
    }
    record.magFilter = magFilter;
    record.minFilter = minFilter;
}

// The matrix works on eye-space coordinates, so generation is switched to eye-linear along with
// it. ResetTextureUnit undoes both, guided by matrixInUse.
void cVYRDrawContext::SetTexCoordProjection(const Float32 (&m)[16], Uint32 unit)
{
    if (!_HasUnit(unit))
        return;
    if (_MayUseUnit(unit))
    {
        SetTexGen(kKWGDriverTexCoordEyeLinear, unit);
        mpDriver->ActiveTexture(unit);
        mpDriver->SetTextureMatrix(m, 4, 2, 1);
    }
    mUnits[unit].matrixInUse = true;
    // Unit 1 is the one whose matrix PrepareSecondPass sends again, so no copy is kept for the
    // others.
    if (unit == 1)
        std::copy(std::begin(m), std::end(m), mUnits[unit].matrix);
}

// Does nothing unless a matrix is in use, which makes it cheap enough for ApplyDrawState to call
// on both units each time.
void cVYRDrawContext::ResetTextureUnit(Uint32 unit)
{
    if (!_HasUnit(unit) || !mUnits[unit].matrixInUse)
        return;
    SetTexGen(0, unit);
    mpDriver->ActiveTexture(unit);
    mpDriver->SetTextureMatrix(nullptr, 3, 2, 1);
    mUnits[unit].matrixInUse = false;
}

// Brings driver and records back to a known start without trusting the cache. Run it after Init,
// which supplies preset A and the list of units.
void cVYRDrawContext::ResetAllTextureUnits()
{
    if (!mpDriver)
        return;
    for (Uint32 unit = 0; unit < mUnits.size(); ++unit)
    {
        mpDriver->ActiveTexture(unit);
        mpDriver->SetTextureMatrix(nullptr, 3, 2, 1);
        mpDriver->SetTexCoordIndex(0);
    }
    // Textures are filtered as their parameters ask on every driver: the software driver keeps
    // to its nearest texel unless allowed, and drew the ground in blocks the others smooth.
    mpDriver->Enable(kKWGDriverCap_Bilinear);
    // The records are cleared before the state is applied, because ApplyDrawState compares its
    // addressing and filtering against them.
    std::fill(mUnits.begin(), mUnits.end(), cVYRTextureUnitState());
    // Setting the cache to the exact opposite of the preset makes each bit count as changed:
    // 0x230A8587 against 0xDCF57A78 differs in all 32, so the whole state is sent.
    mCache = ~mPresetA.value;
    ApplyDrawState(mPresetA);
}

// Transforms.

void cVYRDrawContext::_LoadProjection()
{
    const Float32* p = mpProjection->GetProjectionMatrix();
    Float32 transposed[16];
    // The projection is stored row by row and the driver loads column by column, so p[3], the end
    // of the first row, moves to transposed[12].
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            transposed[column * 4 + row] = p[row * 4 + column];
    mpDriver->MatrixMode(kKWGDriverMatrix_Projection);
    mpDriver->LoadMatrixf(transposed);
    // The model-view mode must be selected again, since the transform methods load their matrices
    // without choosing a mode.
    mpDriver->MatrixMode(kKWGDriverMatrix_ModelView);
}

void cVYRDrawContext::SetViewProjection(cVYRViewProjection* projection)
{
    mpProjection = projection;
    if (!projection || !mpDriver)
        return;
    _LoadProjection();
    // Clearing the flag makes FetchViewTransform copy and load the new view instead of returning
    // early.
    mbViewMatrixLoaded = false;
    FetchViewTransform();
}

// The assignment would bring in the source's serial, so the old one is saved and moved on by one.
// It counts in a byte and wraps from 255 to 0. With no projection the view is the identity.
void cVYRDrawContext::_CopyViewTransform()
{
    const Uint8 serial = mView.serial;
    if (mpProjection)
        mView = *mpProjection->GetViewTransform();
    else
        mView.SetIdentity();
    mView.serial = static_cast<Uint8>(serial + 1);
}

// The matrix is kept as well as loaded, so that GetModelViewMatrix can return it without asking
// the driver.
void cVYRDrawContext::_LoadTransform(const cVYRModelTransform& transform)
{
    DrawBuildMatrix(transform, mLoadedMatrix);
    mpDriver->LoadMatrixf(mLoadedMatrix);
}

// Loads the plain view with no model on top, and is skipped while that is still what the driver
// holds.
void cVYRDrawContext::FetchViewTransform()
{
    if (mbViewMatrixLoaded || !mpDriver)
        return;
    _CopyViewTransform();
    _LoadTransform(mView);
    mbViewMatrixLoaded = true;
}

// Combines the view with the model and loads the result. The product is left in mView, so until
// the view is copied afresh mView no longer means the view alone.
void cVYRDrawContext::SetModelTransform(const cVYRModelTransform& model)
{
    if (!mpDriver)
        return;
    // A clear flag means mView may still carry an earlier model. Copying the view again keeps
    // models from piling up on one another.
    if (!mbViewMatrixLoaded)
        _CopyViewTransform();
    const Uint8 modelSerial = mModel.serial;
    mModel = model;
    mModel.serial = static_cast<Uint8>(modelSerial + 1);
    if (model.kind != 0)
    {
        const Uint8 viewSerial = mView.serial;
        // A kind of 0 is treated as the identity, so the product is simply the model and the
        // multiplication is saved.
        if (mView.kind == 0)
        {
            mView = model;
        }
        else
        {
            cVYRModelTransform composed;
            for (int i = 0; i < 3; ++i)
            {
                Float32 rotated = 0.0f;
                for (int j = 0; j < 3; ++j)
                {
                    rotated += mView.rotation[i][j] * model.translation[j];
                    Float32 sum = 0.0f;
                    for (int k = 0; k < 3; ++k)
                        sum += mView.rotation[i][k] * model.rotation[k][j];
                    composed.rotation[i][j] = sum;
                }
                // The model's translation is turned and scaled by the view before being added:
                // with no rotation, view scale 2, view offset 10 and model offset 3 give 16.
                composed.translation[i] = mView.translation[i] + mView.scale * rotated;
            }
            composed.scale = mView.scale * model.scale;
            // The flags are joined, so a scale set on either side is still applied when
            // DrawBuildMatrix reads the product.
            composed.kind = static_cast<Uint8>(mView.kind | model.kind);
            mView = composed;
        }
        mView.serial = static_cast<Uint8>(viewSerial + 1);
    }
    _LoadTransform(mView);
    // The driver now holds view times model, so the next FetchViewTransform has to load the view
    // again.
    mbViewMatrixLoaded = false;
}

// Takes a full row-major 4x4 matrix, for models that a rotation, scale and translation cannot
// describe. Unlike SetModelTransform it leaves mView alone and puts the product straight into
// mLoadedMatrix.
void cVYRDrawContext::LoadModelMatrix(const Float32 (&m)[16])
{
    if (!mpDriver)
        return;
    if (!mbViewMatrixLoaded)
        _CopyViewTransform();
    const Float32 v[16] = {mView.rotation[0][0],
                           mView.rotation[0][1],
                           mView.rotation[0][2],
                           mView.translation[0],
                           mView.rotation[1][0],
                           mView.rotation[1][1],
                           mView.rotation[1][2],
                           mView.translation[1],
                           mView.rotation[2][0],
                           mView.rotation[2][1],
                           mView.rotation[2][2],
                           mView.translation[2],
                           0.0f,
                           0.0f,
                           0.0f,
                           1.0f};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            Float32 sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += v[row * 4 + k] * m[k * 4 + column];
            // Written with row and column exchanged, giving the column-major layout that the
            // driver loads.
            mLoadedMatrix[column * 4 + row] = sum;
        }
    }
    mpDriver->LoadMatrixf(mLoadedMatrix);
    mbViewMatrixLoaded = false;
}

// Returns whatever was loaded last, column-major, whether that was the view alone or a view and
// model together.
void cVYRDrawContext::GetModelViewMatrix(Float32 (&out)[16]) const
{
    std::copy(std::begin(mLoadedMatrix), std::end(mLoadedMatrix), out);
}

// The offset is the level times the setting, so level 2 with a setting of 3 gives 6; without
// settings it is 0. The projection object takes the offset, so its matrix is sent again
// afterwards.
void cVYRDrawContext::SetDepthOffset(Sint32 level)
{
    if (level == mDepthOffsetLevel)
        return;
    mDepthOffsetLevel = level;
    if (!mpProjection || !mpDriver)
        return;
    mpProjection->SetDepthOffset(static_cast<Float32>(level) *
                                 static_cast<Float32>(_GetInt(cIVYRRenderSettings::kDepthOffset)));
    _LoadProjection();
}

void cVYRDrawContext::SetDepthOffsetValue(Float32 offset)
{
    // Replaces the remembered level, so that a later SetDepthOffset with an ordinary level is not
    // mistaken for a repeat and dropped.
    mDepthOffsetLevel = kDepthOffsetByValue;
    if (!mpProjection || !mpDriver)
        return;
    mpProjection->SetDepthOffset(offset);
    _LoadProjection();
}

// Lighting, opacity, fog.

void cVYRDrawContext::_SetAmbient(Float32 r, Float32 g, Float32 b)
{
    if (mpDriver)
        mpDriver->SetAmbientColor(r, g, b);
}

// The light colour is read at the moment lighting goes from off to on; calls that change nothing
// do not refresh it. Turning it off sends white but keeps mSavedAmbient for the methods below.
void cVYRDrawContext::SetLighting(bool on)
{
    if (on == mbLighting)
        return;
    if (on)
    {
        if (mpLighting)
            mpLighting->GetLightColour(mSavedAmbient);
        _SetAmbient(mSavedAmbient[0], mSavedAmbient[1], mSavedAmbient[2]);
    }
    else
    {
        _SetAmbient(1.0f, 1.0f, 1.0f);
    }
    mbLighting = on;
}

// Leaves mSavedAmbient untouched, which is what lets RestoreAmbientColour go back to it.
void cVYRDrawContext::OverrideAmbientColour(const Float32 (&rgb)[3])
{
    _SetAmbient(rgb[0], rgb[1], rgb[2]);
    mbAmbientOverridden = true;
}

// Multiplies the saved colour and not the current one, so repeated calls do not darken further:
// saved 0.8 with factor 0.5 gives 0.4 each time.
void cVYRDrawContext::ModulateAmbientColour(const Float32 (&rgb)[3])
{
    _SetAmbient(rgb[0] * mSavedAmbient[0], rgb[1] * mSavedAmbient[1], rgb[2] * mSavedAmbient[2]);
    mbAmbientOverridden = true;
}

void cVYRDrawContext::ApplyMaterial(cIKWUnknown* object, const Float32 (*tint)[3])
{
    Float32 colour[3] = {mSavedAmbient[0], mSavedAmbient[1], mSavedAmbient[2]};
    // A failed lookup may have written part of the colour, so the saved ambient is copied back
    // over it. With no lighting manager the saved colour is used from the start.
    if (mpLighting && !mpLighting->GetOccupantLightColour(object, colour))
        std::copy(std::begin(mSavedAmbient), std::end(mSavedAmbient), colour);
    if (tint)
        for (int i = 0; i < 3; ++i)
            colour[i] *= (*tint)[i];
    _SetAmbient(colour[0], colour[1], colour[2]);
    mbAmbientOverridden = true;
}

// Acts when one of the three methods above has changed the colour, and clears the flag so that a
// second call sends nothing.
void cVYRDrawContext::RestoreAmbientColour()
{
    if (!mbAmbientOverridden)
        return;
    _SetAmbient(mSavedAmbient[0], mSavedAmbient[1], mSavedAmbient[2]);
    mbAmbientOverridden = false;
}

void cVYRDrawContext::SetScaledVector(const Float32 (&vector)[3])
{
    std::copy(std::begin(vector), std::end(vector), std::begin(mScaledVector));
    // Moves components from the range -1 to 1 into the 0 to 1 range of a colour: -1 becomes 0, 0
    // becomes 0.5 and 1 stays 1. The colour goes to the active texture unit.
    const Float32 rgba[4] = {vector[0] * 0.5f + 0.5f, vector[1] * 0.5f + 0.5f,
                             vector[2] * 0.5f + 0.5f, 1.0f};
    if (mpDriver)
        SetTexEnvColour(rgba);
}

void cVYRDrawContext::SetOpacity(Float32 alpha)
{
    if (mpDriver)
        mpDriver->SetMaterialAlpha(alpha);
}

// Each part can be left alone: a null colour or a distance of kVYRUnknownFogValue keeps what is
// set. Colour and distances are sent even while fog is off, ready for when it is turned on.
void cVYRDrawContext::SetFog(bool on, const Float32 (*rgba)[4], Float32 start, Float32 end)
{
    if (!mpDriver)
        return;
    if (on != mbFog)
    {
        if (on)
        {
            mpDriver->Enable(kKWGDriverCap_Fog);
            mpDriver->Fogi(kKWGDriverFogParam_Mode, kKWGDriverFogValue_Linear);
        }
        else
        {
            mpDriver->Disable(kKWGDriverCap_Fog);
        }
        mbFog = on;
    }
    // Red, green and blue decide whether the colour is sent; a change in alpha alone does not
    // count.
    if (rgba &&
        ((*rgba)[0] != mFogColour[0] || (*rgba)[1] != mFogColour[1] || (*rgba)[2] != mFogColour[2]))
    {
        mpDriver->Fogfv(kKWGDriverFogParam_Color, *rgba);
        std::copy(*rgba, *rgba + 3, mFogColour);
    }
    if (start != kVYRUnknownFogValue && start != mFogStart)
    {
        mpDriver->Fogfv(kKWGDriverFogParam_Start, &start);
        mFogStart = start;
    }
    if (end != kVYRUnknownFogValue && end != mFogEnd)
    {
        mpDriver->Fogfv(kKWGDriverFogParam_End, &end);
        mFogEnd = end;
    }
}

// Drawing.

void cVYRDrawContext::SetVertexStream(Uint32 vertexFormat, Uint32, const void* vertices)
{
    // Without a driver there is nothing to draw from, as for the draws that follow.
    if (mpDriver)
        mpDriver->SetVertexArray(static_cast<Sint32>(vertexFormat), 0, vertices);
}

// Sets the vertex array and draws from its first vertex, so it replaces any stream set before. A
// driver must be attached.
void cVYRDrawContext::DrawArrays(Uint32 primitive, Uint32 vertexFormat, Uint32 vertexCount,
                                 const void* vertices)
{
    mpDriver->SetVertexArray(static_cast<Sint32>(vertexFormat), 0, vertices);
    mpDriver->DrawArrays(primitive, 0, static_cast<Sint32>(vertexCount));
}

// Draws from the index list that DrawMesh last stored, and does nothing before there is one.
// firstIndex counts 16-bit indices, not bytes: 36 starts 72 bytes in.
void cVYRDrawContext::DrawIndexedFromBase(Uint32 primitive, Uint32 firstIndex, Uint32 indexCount)
{
    if (!mpIndexBase)
        return;
    mpDriver->DrawElements(primitive, static_cast<Sint32>(indexCount), kKWGDriverType_UnsignedShort,
                           mpIndexBase + firstIndex);
}

// In line drawing mode a triangle list is redrawn as its edges; other primitives, and calls
// without an index pointer, pass through unchanged.
void cVYRDrawContext::DrawIndexed(Uint32 primitive, Uint32 indexCount, const Uint16* indices)
{
    if (mbLineDrawing && primitive == kKWGDriverPrimitive_Triangles && indices)
    {
        mLineIndices.clear();
        // Triangle a, b, c becomes the lines ab, bc and ca. Adding 2 to i, and not taking 2 from
        // the count, avoids unsigned wrap for counts below 2. A trailing part triangle is dropped:
        // 7 indices make 2 triangles and 12 line indices.
        for (Uint32 i = 0; i + 2 < indexCount; i += 3)
            for (Uint32 k = 0; k < 3; ++k)
            {
                mLineIndices.push_back(indices[i + k]);
                mLineIndices.push_back(indices[i + (k + 1) % 3]);
            }
        mpDriver->DrawElements(kKWGDriverPrimitive_Lines, static_cast<Sint32>(mLineIndices.size()),
                               kKWGDriverType_UnsignedShort, mLineIndices.data());
        return;
    }
    mpDriver->DrawElements(primitive, static_cast<Sint32>(indexCount), kKWGDriverType_UnsignedShort,
                           indices);
}

// Sets no vertices itself, so it draws from the array given to the driver earlier, for instance by
// SetVertexStream.
void cVYRDrawContext::DrawArraysDirect(Uint32 primitive, Uint32 first, Uint32 count)
{
    if (mpDriver)
        mpDriver->DrawArrays(primitive, static_cast<Sint32>(first), static_cast<Sint32>(count));
}

// A missing or empty vertex buffer draws nothing. A run's first counts indices when the mesh has
// an index list and vertices when it has none.
void cVYRDrawContext::DrawMesh(const cVYRMeshRecord& mesh)
{
    const cVYRMeshVertexBuffer* buffer = mesh.vertexBuffer;
    if (!buffer || buffer->vertexCount == 0 || !mpDriver)
        return;
    mpDriver->SetVertexArray(static_cast<Sint32>(buffer->vertexFormat), 0, buffer->vertices);
    if (mesh.indices)
    {
        // The pointer stays set after the mesh is drawn, so the index list must outlive any later
        // DrawIndexedFromBase that relies on it.
        mpIndexBase = mesh.indices;
        for (const cVYRMeshRun& run : mesh.runs)
            DrawIndexedFromBase(run.primitive, run.first, run.count);
        return;
    }
    for (const cVYRMeshRun& run : mesh.runs)
        mpDriver->DrawArrays(run.primitive, static_cast<Sint32>(run.first),
                             static_cast<Sint32>(run.count));
}

namespace
{

// Position and colour, alpha in the top byte.
struct sContextBoxVertex
{
    Float32 x, y, z;
    Uint32 colour;
};

// Tells the driver how to read sContextBoxVertex, so the two have to change together.
constexpr Uint32 kContextBoxVertexFormat = 0x0c;

// The shade applies to red, green and blue but not to alpha. Red goes in the lowest byte: {1, 0.5,
// 0, 1} at shade 1 gives 0xFF0080FF, with 0.5 rounded up to 128. Values outside 0 to 1 are clamped
// before conversion.
Uint32 ContextShadedColour(const Float32 (&rgba)[4], Float32 shade)
{
    const auto byte = [](Float32 c)
    { return static_cast<Uint32>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    return byte(rgba[0] * shade) | byte(rgba[1] * shade) << 8 | byte(rgba[2] * shade) << 16 |
           byte(rgba[3]) << 24;
}

} // namespace

void cVYRDrawContext::DrawBox(const Float32 (&box)[6], const Float32 (&rgba)[4])
{
    // Colour and depth writes, less-or-equal depth test, alpha blending, no texturing.
    static const cVYRDrawStateBits kBoxState(0x020A8197, 0x1E1FE3FF);
    // The box is given as minimum x, y, z and then maximum x, y, z. A minimum x above the maximum
    // marks it as empty.
    if (box[0] > box[3])
        return;
    // Faces as four corners, each corner's bits choosing min (0) or max (1) of x, y and z,
    // with the outward normal.
    static constexpr struct
    {
        // Bit 4 picks x, bit 2 picks y and bit 1 picks z, so corner 6 is maximum x, maximum y,
        // minimum z. The corners run counter-clockwise seen from outside in right-handed axes; a
        // new order would change which side face culling sees.
        Uint8 corners[4];
        Float32 normal[3];
    } kFaces[6] = {
        {{0, 2, 6, 4}, {0, 0, -1}}, {{1, 5, 7, 3}, {0, 0, 1}}, {{0, 1, 3, 2}, {-1, 0, 0}},
        {{4, 6, 7, 5}, {1, 0, 0}},  {{0, 4, 5, 1}, {0, -1, 0}}, {{2, 3, 7, 6}, {0, 1, 0}},
    };
    // With 0.3 as a base, the +z face gets 1.0, +y 0.65, +x 0.475 and -x 0.125. The -z and -y
    // faces come out below zero and are clamped to black.
    static constexpr Float32 kLight[3] = {0.25f, 0.5f, 1.0f};
    // Two triangles sharing the diagonal from corner 0 to corner 2, both keeping the face's
    // winding.
    static constexpr Uint16 kQuad[6] = {0, 1, 2, 0, 2, 3};
    // The box builder: its buffers outlive the call, as the driver may read them later.
    static sContextBoxVertex vertices[24];
    // Static storage also keeps mpIndexBase valid after DrawMesh has pointed it here. The next box
    // overwrites both arrays.
    static Uint16 indices[36];
    for (int f = 0; f < 6; ++f)
    {
        const auto& face = kFaces[f];
        const Float32 shade = 0.3f + 0.7f * (kLight[0] * face.normal[0] +
                                             kLight[1] * face.normal[1] +
                                             kLight[2] * face.normal[2]);
        const Uint32 colour = ContextShadedColour(rgba, shade);
        for (int k = 0; k < 4; ++k)
        {
            const Uint8 c = face.corners[k];
            vertices[f * 4 + k] = {box[(c & 4) ? 3 : 0], box[(c & 2) ? 4 : 1],
                                   box[(c & 1) ? 5 : 2], colour};
        }
        // Four vertices per face keep the shades apart at shared corners, so face f starts at
        // vertex 4f: face 2 uses vertices 8 to 11.
        for (int k = 0; k < 6; ++k)
            indices[f * 6 + k] = static_cast<Uint16>(f * 4 + kQuad[k]);
    }
    const cVYRMeshVertexBuffer buffer{kContextBoxVertexFormat, 24, vertices};
    cVYRMeshRecord mesh;
    mesh.vertexBuffer = &buffer;
    mesh.indices = indices;
    mesh.runs.push_back({kKWGDriverPrimitive_Triangles, 0, 36});
    ApplyDrawState(kBoxState);
    DrawMesh(mesh);
}

// Turns a rectangle of cells, given by two inclusive corners, into one of four orientations. With
// width 10 and height 8, {1, 2, 3, 4} becomes {2, 1, 4, 3}, {4, 2, 6, 4}, {3, 6, 5, 8} and {1, 5,
// 3, 7} for rotations 0 to 3.
void VYRRotateCellRect(const Sint32 (&in)[4], Sint32 (&out)[4], Sint32 rotation, Sint32 width,
                       Sint32 height)
{
    // The input is read in full before anything is written, so in and out may be the same array.
    const Sint32 x0 = in[0];
    const Sint32 y0 = in[1];
    const Sint32 x1 = in[2];
    const Sint32 y1 = in[3];
    switch (rotation)
    {
        case 0:
            out[0] = y0, out[1] = x0, out[2] = y1, out[3] = x1;
            break;
        case 1:
            // Mirroring reverses order, so the larger input gives the smaller output. Swapping the
            // two ends keeps the first corner at or below the second.
            out[0] = height - 1 - x1, out[1] = y0, out[2] = height - 1 - x0, out[3] = y1;
            break;
        case 2:
            out[0] = height - 1 - y1, out[1] = width - 1 - x1, out[2] = height - 1 - y0,
            out[3] = width - 1 - x0;
            break;
        case 3:
            out[0] = x0, out[1] = width - 1 - y1, out[2] = x1, out[3] = width - 1 - y0;
            break;
        // Any other rotation leaves out as the caller passed it.
        default:
            break;
    }
}
