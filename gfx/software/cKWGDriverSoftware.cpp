/*
 * Implements the driver's state, frame, texture and image calls on a frame held in memory. Setters
 * pack values into the words renderMode and combineMode or into plain flags, and many just raise
 * stateChanged. Matrices and viewport are folded into one composite matrix that leads straight to
 * screen positions in sixteenths of a pixel. Triangles can wait in a queue, so calls that write to
 * the frame or replace texels flush it first. SetupFrame must run before drawing, FreeFrame takes
 * the frame away again, and SwapBuffers flushes, presents and then trims the textures.
 */
#include "gfx/software/cKWGDriverSoftware.h"

#include "gfx/driver/KWTextureCombiner.h"
#include "gfx/driver/KWVertexFormat.h"
#include "gfx/soft/KWSoftImage.h"
#include "gfx/soft/KWSoftPresentation.h"
#include "gfx/soft/KWSoftSpanRoutine.h"
#include "gfx/software/SWBulk.h"
#include "gfx/software/SWClipper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{

// Interface compare function -> internal code (bit 0 equal, bit 1 less, bit 2 greater).
constexpr Uint32 kSWDriverCompareCodes[8] = {0, 2, 1, 3, 4, 6, 5, 7};
// Interface combine source -> internal code; with one unit the previous result is the vertex
// colour.
constexpr Uint32 kSWDriverSourceCodes[4] = {0, 1, 2, 1};

// c * 256 rounded, less its multiples of 256 so that 1.0 gives 255.
Uint32 SWDriverWrapByte(float c)
{
    // 0.5 gives 128, and 1.0 gives 256 less one multiple, 255. Values outside 0 to 1 are not
    // clamped but wrap: 2.0 gives 512 - 2 = 510, whose low byte is 254.
    const double x = std::nearbyint(static_cast<double>(c) * 256.0);
    const double b = x - std::floor(x / 256.0);
    return static_cast<Uint32>(static_cast<Sint64>(b) & 0xFF);
}

Uint32 SWDriverColourByte(float c)
{
    // Written as a negated test so that NaN ends here too and gives 0.
    if (!(c > 0.0f))
        return 0;
    return SWDriverWrapByte(std::min(c, 1.0f));
}

void SWDriverIdentity(float* m)
{
    std::fill(m, m + 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// out = a x b, row-major; out may not alias a or b.
void SWDriverMultiply(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * r + k] * b[4 * k + c];
            out[4 * r + c] = sum;
        }
}

void SWDriverRowTimes(const float* row, const float* m, float* out)
{
    for (int c = 0; c < 4; ++c)
        out[c] = row[0] * m[c] + row[1] * m[4 + c] + row[2] * m[8 + c] + row[3] * m[12 + c];
}

// The value is masked to its field, so one that is too large cannot spill into its neighbours: 9
// in 3 bits at shift 6 stores 1. bits must be below 32, or the shift is undefined.
void SWDriverSetField(Uint32& word, Uint32 shift, Uint32 bits, Uint32 value)
{
    const Uint32 mask = ((1u << bits) - 1) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
}

} // namespace

// One state for the whole process, shared by all drivers: the clear values and the last
// determinant are not kept per driver.
SWModuleState& KWSWGetModuleState()
{
    static SWModuleState state;
    return state;
}

cIKWUnknown* cKWGDriverSoftware::Create()
{
    // Running out of memory gives null instead of an exception. The cast names one interface
    // because the class has several.
    auto* driver = new (std::nothrow) cKWGDriverSoftware(false);
    return driver ? static_cast<cIKWGDriver*>(driver) : nullptr;
}

// Leaves the driver without a mode or a frame; Init lists the modes, and SetDisplayMode or
// SetupMemoryFrame supplies the frame.
cKWGDriverSoftware::cKWGDriverSoftware(bool bilinear)
    : bilinearAllowed(bilinear), spanCache(kKWSoftSpanSlotSize, kKWSoftSpanSlotCount)
{
    SWDriverIdentity(modelView);
    SWDriverIdentity(projection);
    currentMode = GDriverDisplayMode();
    currentMode.index = 0xffffffff;
    presentation.reset(_NewPresentation(*this));
    triangleRing.resize(1024);
    vertexCache.resize(32);
    KWSoftBuildBlendFactorTables();
    // Init sets it when the processor has the extended integer instructions.
    combineMode &= ~kKWSoftKey2SSE;
}

cKWGDriverSoftware::~cKWGDriverSoftware()
{
    Shutdown();
    FreeAllBufferRegions();
    // Cleared just when it points here, so that another driver that has become current stays so.
    if (KWSWGetModuleState().currentDriver == this)
        KWSWGetModuleState().currentDriver = nullptr;
}

// Each case converts to its own interface, whose address inside the object may differ. Success
// adds a reference that the caller must release; an unknown id leaves *out untouched. out must not
// be null when the id is known.
bool cKWGDriverSoftware::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kKWUnknownIID:
        case kKWGDriverIID:
            *out = static_cast<cIKWGDriver*>(this);
            break;
        case kKWGDriverBufferRegionIID:
            *out = static_cast<cIKWGDriverBufferRegion*>(this);
            break;
        case kKWGDriverScreenCaptureIID:
            *out = static_cast<cIKWGDriverScreenCapture*>(this);
            break;
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cKWGDriverSoftware::AddRef()
{
    return cPXRefCounted::AddRef();
}

Uint32 cKWGDriverSoftware::Release()
{
    return cPXRefCounted::Release();
}

// Generic slots

Uint32 cKWGDriverSoftware::GetError()
{
    // There is a single error slot: a later error replaces an earlier one, and reading it clears
    // it.
    const Uint32 code = error;
    error = 0;
    return code;
}

// The parameter name is ignored here and in the integer and float forms below: each answers with
// the unpack row length, here as 0 or 1.
void cKWGDriverSoftware::GetBooleanv(Uint32, Uint8* out)
{
    if (out)
        *out = unpackRowLength != 0 ? 1 : 0;
}

void cKWGDriverSoftware::GetIntegerv(Uint32, Sint32* out)
{
    if (out)
        *out = unpackRowLength;
}

void cKWGDriverSoftware::GetFloatv(Uint32, float* out)
{
    if (out)
        *out = static_cast<float>(unpackRowLength);
}

Uint32 cKWGDriverSoftware::DriverCommand(Uint32 commandId, void* data)
{
    // data points to one byte, and null leaves the flag as it was. DrawPixels and DrawPixelsScaled
    // later pass this flag to SWDrawPixels as alphaTestOnly.
    if (commandId == kKWSWCommandImageBlend)
    {
        if (data)
            imageBlend = *static_cast<const Uint8*>(data) != 0;
        return 0;
    }
    if (commandId == kKWSWCommandBlendSource)
        return renderMode & 7;
    return 0;
}

bool cKWGDriverSoftware::IsReady()
{
    // 0xffffffff marks that no mode is set. A memory frame uses index 0, so it counts as ready
    // without a window.
    return currentMode.index != 0xffffffff;
}

Uint32 cKWGDriverSoftware::GetDriverClassID()
{
    // Follows the current bilinear switch, so Enable and Disable change the answer.
    return bilinearAllowed ? kKWGDriverSoftwareFilteredID : kKWGDriverSoftwareID;
}


Uint32 cKWGDriverSoftware::TranslateVertexFormat(Sint32 code)
{
    return KWTranslateVertexFormat(code);
}

Uint32 cKWGDriverSoftware::BuildVertexFormat(Uint32 count, const Uint32* elementTypes)
{
    return KWBuildVertexFormat(count, elementTypes);
}

Uint32 cKWGDriverSoftware::GetVertexFormatSize(Sint32 format)
{
    return KWGetVertexFormatSize(format);
}

Uint32 cKWGDriverSoftware::GetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index)
{
    return KWGetVertexElementOffset(format, elementType, index);
}

Uint32 cKWGDriverSoftware::GetVertexElementCount(Sint32 format, Uint32 elementType)
{
    return KWGetVertexElementCount(format, elementType);
}

// Render state

SWTextureUnit* cKWGDriverSoftware::_ActiveUnit()
{
    // The unit number is taken as given; one past the eight units is ignored rather than read.
    return activeUnit < 8 ? &units[activeUnit] : nullptr;
}

void cKWGDriverSoftware::ClearColor(float r, float g, float b, float a)
{
    // Alpha sits in the top byte and blue in the lowest: opaque red is 0xFFFF0000. The word is
    // stored twice in 64 bits, and Clear takes the low half.
    const Uint32 packed = SWDriverColourByte(a) << 24 | SWDriverColourByte(r) << 16 |
                          SWDriverColourByte(g) << 8 | SWDriverColourByte(b);
    KWSWGetModuleState().clearColour = Uint64(packed) << 32 | packed;
}

void cKWGDriverSoftware::ClearDepth(double depth)
{
    // NaN counts as -1. The range -1 to 1 maps to 0 to 65535: -1 gives floor(0.5) = 0, 0 gives
    // 32768 and 1 gives floor(65535.5) = 65535. The 16-bit result is repeated four times.
    const double d = std::isnan(depth) ? -1.0 : std::clamp(depth, -1.0, 1.0);
    const Uint64 z = static_cast<Uint64>(std::floor((d * 0.25 + 0.25) * 131070.0 + 0.5)) & 0xFFFF;
    KWSWGetModuleState().clearDepth = z | z << 16 | z << 32 | z << 48;
}

// There is no stencil buffer, as the mode list also says, so this and the three stencil calls
// after it just report an error.
void cKWGDriverSoftware::ClearStencil(Sint32)
{
    error = kKWGDriverError_InvalidOperation;
}

void cKWGDriverSoftware::StencilFunc(Uint32, Sint32, Uint32)
{
    error = kKWGDriverError_InvalidOperation;
}

void cKWGDriverSoftware::StencilMask(Uint32)
{
    error = kKWGDriverError_InvalidOperation;
}

void cKWGDriverSoftware::StencilOp(Uint32, Uint32, Uint32)
{
    error = kKWGDriverError_InvalidOperation;
}

void cKWGDriverSoftware::ColorMask(bool write)
{
    SWDriverSetField(renderMode, 13, 1, write ? 1 : 0);
    stateChanged = true;
}

void cKWGDriverSoftware::DepthFunc(Uint32 compareFunction)
{
    // A function number above 7 keeps the earlier compare code. The codes are sums of bits: less
    // or equal is 2 + 1 = 3, not equal is 2 + 4 = 6.
    if (compareFunction < 8)
        SWDriverSetField(renderMode, kKWSoftKey1DepthFuncShift, 3,
                         kSWDriverCompareCodes[compareFunction]);
    stateChanged = true;
    // The bias points away from the viewer, which depends on the compare direction.
    PolygonOffset(static_cast<Uint32>(polygonOffsetUnits));
}

void cKWGDriverSoftware::DepthMask(bool write)
{
    // Kept twice: Clear reads the flag, while the mode word carries the bit.
    depthWrite = write;
    SWDriverSetField(renderMode, 12, 1, write ? 1 : 0);
    stateChanged = true;
}

void cKWGDriverSoftware::BlendFunc(Uint32 sourceFactor, Uint32 destinationFactor)
{
    // Source factors marked -1 and numbers past the table leave the source field alone, and so
    // does a destination factor above 5 for its own field. One half can change while the other
    // stays.
    static constexpr Sint32 kSourceCodes[10] = {0, 1, -1, -1, 4, 5, -1, -1, 6, 7};
    if (sourceFactor < 10 && kSourceCodes[sourceFactor] >= 0)
        SWDriverSetField(renderMode, kKWSoftKey1SrcBlendShift, 3,
                         static_cast<Uint32>(kSourceCodes[sourceFactor]));
    if (destinationFactor <= 5)
        SWDriverSetField(renderMode, kKWSoftKey1DstBlendShift, 3, destinationFactor);
    stateChanged = true;
}

void cKWGDriverSoftware::AlphaFunc(Uint32 compareFunction, float reference)
{
    if (compareFunction < 8)
        SWDriverSetField(renderMode, kKWSoftKey1AlphaFuncShift, 3,
                         kSWDriverCompareCodes[compareFunction]);
    // The reference wraps instead of being clamped: 1.0 gives 255, but 2.0 gives 254.
    alphaRef = SWDriverWrapByte(reference);
    stateChanged = true;
}

void cKWGDriverSoftware::ShadeModel(Uint32 mode)
{
    smoothShading = mode == kKWGDriverShade_Smooth;
    stateChanged = true;
}

void cKWGDriverSoftware::PixelStorei(Uint32 parameter, Sint32 value)
{
    if (parameter == kKWGDriverUnpackRowLength)
        unpackRowLength = value;
}

void cKWGDriverSoftware::TexEnvfv(Uint32, Uint32, const float* values)
{
    if (!values)
        return;
    // The constants go straight into the span setup that queued triangles will read, so those must
    // be drawn with the old colour first.
    _FlushTriangles();
    const Sint16 b = static_cast<Sint16>(SWDriverColourByte(values[2]));
    const Sint16 g = static_cast<Sint16>(SWDriverColourByte(values[1]));
    const Sint16 r = static_cast<Sint16>(SWDriverColourByte(values[0]));
    const Sint16 a = static_cast<Sint16>(SWDriverColourByte(values[3]));
    KWSoftSpanSetup& setup = KWSoftGetSpanSetup();
    // Lanes run blue, green, red, alpha, although the caller's values start with red.
    const Sint16 bytes[4] = {b, g, r, a};
    for (int i = 0; i < 4; ++i)
    {
        setup.blendConstant[i] = i == 3 ? 0 : bytes[i];
        setup.constantColour[i] = bytes[i];
        // Widens a byte to 15 bits with both ends exact: 255 * 257 = 65535, halved to 32767, and
        // 128 gives 16448.
        setup.constantColour15[i] = static_cast<Sint16>((bytes[i] * 257) >> 1);
    }
}

void cKWGDriverSoftware::TexEnvi(Uint32, Uint32, Uint32 value)
{
    // The environment belongs to the first unit; calls for other units and modes past Combine are
    // ignored without an error.
    if (activeUnit != 0 || value > kKWGDriverEnvMode_Combine)
        return;
    SWDriverSetField(renderMode, kKWSWRenderTexEnvShift, 3, value);
    const bool replace = value == kKWGDriverEnvMode_Replace;
    units[0].replaceMaskLow = replace ? 0xffffffffu : 0;
    units[0].replaceMaskHigh = replace ? 0x00ffffffu : 0;
    stateChanged = true;
}

// Fog is not drawn. These calls do nothing, Enable and Disable accept the fog capability without
// storing it, and IsEnabled answers false for it.
void cKWGDriverSoftware::Fogfv(Uint32, const float*) {}

void cKWGDriverSoftware::Fogi(Uint32, Uint32) {}

void cKWGDriverSoftware::SetAmbientColor(float r, float g, float b)
{
    // RGB and alpha share one word, so each of the two setters keeps the other's bits.
    ambientColour = (ambientColour & 0xFF000000u) | SWDriverColourByte(r) << 16 |
                    SWDriverColourByte(g) << 8 | SWDriverColourByte(b);
}

void cKWGDriverSoftware::SetMaterialAlpha(float alpha)
{
    ambientColour = (ambientColour & 0x00FFFFFFu) | SWDriverColourByte(alpha) << 24;
}

void cKWGDriverSoftware::ColorMaterial(bool ambient, bool diffuse)
{
    useVertexRGB = ambient;
    useVertexAlpha = diffuse;
}

void cKWGDriverSoftware::MatrixMode(Uint32 mode)
{
    // An unknown mode keeps the current matrix. LoadMatrixf and LoadIdentity write through this
    // pointer.
    if (mode == kKWGDriverMatrix_ModelView)
        currentMatrix = modelView;
    else if (mode == kKWGDriverMatrix_Projection)
        currentMatrix = projection;
}

void cKWGDriverSoftware::LoadMatrixf(const float* m)
{
    if (!m)
        return;
    // The caller's matrix is stored column by column and ours row by row, so it is transposed: the
    // x translation m[12] lands in element 3.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            currentMatrix[4 * r + c] = m[4 * c + r];
    _RecomputeComposite();
    // The near and far limits depend on the projection but not on the model-view matrix.
    if (currentMatrix == projection)
        _RecomputeClipParameters();
}

void cKWGDriverSoftware::LoadIdentity()
{
    SWDriverIdentity(currentMatrix);
    _RecomputeComposite();
}

void cKWGDriverSoftware::Enable(Uint32 capability)
{
    switch (capability)
    {
        // Plain flags are stored here; texturing goes into the active unit, and for unit 0 into
        // the mode word as well. An unknown capability returns before stateChanged is raised.
        case kKWGDriverCap_AlphaTest: alphaTest = true; break;
        case kKWGDriverCap_DepthTest: depthTest = true; break;
        case kKWGDriverCap_CullFace: cullFace = true; break;
        case kKWGDriverCap_Blend: blend = true; break;
        case kKWGDriverCap_Texture:
            if (SWTextureUnit* unit = _ActiveUnit())
                unit->flags |= kKWSWUnitTexturing;
            if (activeUnit == 0)
                renderMode |= kKWSoftKey1Texturing;
            break;
        case kKWGDriverCap_Bilinear:
            // Triangles still in the queue are drawn with the old filter setting before it
            // changes.
            _FlushTriangles();
            bilinearAllowed = true;
            break;
        case kKWGDriverCap_StencilTest:
        case kKWGDriverCap_Fog: break;
        default: return;
    }
    stateChanged = true;
}

void cKWGDriverSoftware::Disable(Uint32 capability)
{
    switch (capability)
    {
        case kKWGDriverCap_AlphaTest: alphaTest = false; break;
        case kKWGDriverCap_DepthTest: depthTest = false; break;
        case kKWGDriverCap_CullFace: cullFace = false; break;
        case kKWGDriverCap_Blend: blend = false; break;
        case kKWGDriverCap_Texture:
            if (SWTextureUnit* unit = _ActiveUnit())
                unit->flags &= ~kKWSWUnitTexturing;
            if (activeUnit == 0)
                renderMode &= ~kKWSoftKey1Texturing;
            break;
        case kKWGDriverCap_Bilinear:
            _FlushTriangles();
            bilinearAllowed = false;
            break;
        case kKWGDriverCap_StencilTest:
        case kKWGDriverCap_Fog: break;
        default: return;
    }
    stateChanged = true;
}

bool cKWGDriverSoftware::IsEnabled(Uint32 capability)
{
    switch (capability)
    {
        case kKWGDriverCap_AlphaTest: return alphaTest;
        case kKWGDriverCap_DepthTest: return depthTest;
        case kKWGDriverCap_CullFace: return cullFace;
        case kKWGDriverCap_Blend: return blend;
        case kKWGDriverCap_Bilinear: return bilinearAllowed;
        case kKWGDriverCap_Texture:
        {
            const SWTextureUnit* unit = _ActiveUnit();
            return unit && (unit->flags & kKWSWUnitTexturing);
        }
        default: return false;
    }
}

void cKWGDriverSoftware::ActiveTexture(Uint32 unit)
{
    activeUnit = unit;
}

void cKWGDriverSoftware::SetTexCoordIndex(Uint32 index)
{
    SWTextureUnit* unit = _ActiveUnit();
    if (!unit)
        return;
    Uint32 set = index;
    // Eye-linear coordinates are worked out instead of read, so the unit falls back to the set
    // with its own number. The flag is shared by all units, so the last call decides it.
    eyeLinearTexCoords = index == kKWGDriverTexCoordEyeLinear;
    if (eyeLinearTexCoords)
        set = activeUnit;
    // Sets lie 8 apart: set 1 starts at 8, and the unit's offset is that plus where the vertex
    // format's first set begins.
    unit->coordinateSet = 8 * set;
    unit->coordinateOffset = texCoordOffset + 8 * set;
    stateChanged = true;
}

void cKWGDriverSoftware::SetTextureMatrix(const float* m, Uint32, Uint32, Uint32)
{
    if (activeUnit != 0)
        return;
    textureMatrixOn = m != nullptr;
    if (m)
    {
        // The matrix comes column by column, so elements 0, 4, 8 and 12 form the S row of the
        // stored kind and 1, 5, 9 and 13 the T row.
        for (int i = 0; i < 4; ++i)
        {
            texRowS[i] = m[4 * i];
            texRowT[i] = m[4 * i + 1];
        }
        // Folding in the model-view matrix lets one row product lead from an untransformed vertex
        // to a coordinate. _RecomputeComposite repeats it when the model-view matrix changes. A
        // null matrix switches the feature off and leaves the rows as they were.
        SWDriverRowTimes(texRowS, modelView, eyeRowS);
        SWDriverRowTimes(texRowT, modelView, eyeRowT);
    }
    stateChanged = true;
}

void cKWGDriverSoftware::SetCombineScale(Uint32 channel, Uint32 scale)
{
    if (channel == kKWGDriverCombine_Color)
        SWDriverSetField(combineMode, kKWSoftKey2CombColourScaleShift, 2, scale);
    else if (channel == kKWGDriverCombine_Alpha)
        SWDriverSetField(combineMode, kKWSoftKey2CombAlphaScaleShift, 2, scale);
    else
        return;
    stateChanged = true;
}

void cKWGDriverSoftware::SetCombineOperand(Uint32, Uint32) {}

void cKWGDriverSoftware::SetCombineSource(Uint32 argument, Uint32 source)
{
    // The table has four entries, so a larger source must not get past this test.
    if (source > kKWGDriverCombineSrc_PrimaryColor)
        return;
    const Uint32 code = kSWDriverSourceCodes[source];
    // Arguments 0 to 2 belong to colour and 4 to 6 to alpha; 3 and numbers above 6 are ignored.
    // The first two colour arguments live in renderMode, the others in combineMode.
    switch (argument)
    {
        case 0: SWDriverSetField(renderMode, kKWSoftKey1CombColourArg0Shift, 2, code); break;
        case 1: SWDriverSetField(renderMode, kKWSoftKey1CombColourArg1Shift, 2, code); break;
        case 2: SWDriverSetField(combineMode, kKWSoftKey2CombColourArg2Shift, 2, code); break;
        case 4: SWDriverSetField(combineMode, kKWSoftKey2CombAlphaArg0Shift, 2, code); break;
        case 5: SWDriverSetField(combineMode, kKWSoftKey2CombAlphaArg1Shift, 2, code); break;
        case 6: SWDriverSetField(combineMode, kKWSoftKey2CombAlphaArg2Shift, 2, code); break;
        default: return;
    }
    stateChanged = true;
}

void cKWGDriverSoftware::SetCombineMode(Uint32 channel, Uint32 function)
{
    if (channel == kKWGDriverCombine_Color)
        SWDriverSetField(renderMode, kKWSoftKey1CombColourOpShift, 3, function);
    else if (channel == kKWGDriverCombine_Alpha)
        SWDriverSetField(renderMode, kKWSoftKey1CombAlphaOpShift, 3, function);
    else
        return;
    stateChanged = true;
}

void cKWGDriverSoftware::SetTextureCombiner(const GDriverCombinerDesc* desc, Uint32 unit)
{
    KWSetTextureCombiner(*this, desc, unit);
}

void cKWGDriverSoftware::PolygonOffset(Uint32 units)
{
    polygonOffsetUnits = static_cast<Sint32>(units);
    // The sign follows the compare code: with 1 unit, the less codes 2 and 3 give -0.5 and the
    // greater codes 4 and 5 give 1.5. Codes with no direction, such as equal or not equal, keep
    // 0.5. DepthFunc calls this again, so the two can be set in either order.
    const Uint32 code = (renderMode >> kKWSoftKey1DepthFuncShift) & 7;
    const float u = static_cast<float>(polygonOffsetUnits);
    if (code == 2 || code == 3)
        depthBias = 0.5f - u;
    else if (code == 4 || code == 5)
        depthBias = 0.5f + u;
    else
        depthBias = 0.5f;
}

void cKWGDriverSoftware::SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height)
{
    // A negative position becomes huge as unsigned and is clamped to the frame's edge, which
    // leaves an empty viewport; a negative size becomes huge too and is cut to what remains of the
    // frame.
    const Uint32 x1 = std::min(static_cast<Uint32>(x), frameWidth);
    const Uint32 y1 = std::min(static_cast<Uint32>(y), frameHeight);
    Uint32 w = static_cast<Uint32>(width);
    Uint32 h = static_cast<Uint32>(height);
    // Summed in 64 bits: a huge size must not wrap below the frame's edge.
    if (Uint64(x1) + w > frameWidth)
        w = frameWidth - x1;
    if (Uint64(y1) + h > frameHeight)
        h = frameHeight - y1;
    viewX = x1;
    viewWidth = w;
    viewHeight = h;
    // The caller counts y from the bottom, the frame from the top: in a frame 600 high, y = 0 with
    // height 100 gives viewY = 500.
    viewY = frameHeight - y1 - h;
    _RecomputeComposite();
    _RecomputeClipParameters();
}

void cKWGDriverSoftware::ResetViewport()
{
    SetViewport(0, 0, static_cast<Sint32>(frameWidth), static_cast<Sint32>(frameHeight));
}

void cKWGDriverSoftware::GetViewport(Sint32 out[4])
{
    // Gives edges and not sizes, with y counted from the bottom: a viewport at x = 100 that is 200
    // wide answers 100 and 300.
    out[0] = static_cast<Sint32>(viewX);
    out[1] = static_cast<Sint32>(frameHeight - viewY - viewHeight);
    out[2] = static_cast<Sint32>(viewX + viewWidth);
    out[3] = static_cast<Sint32>(frameHeight - viewY);
}

void cKWGDriverSoftware::_RecomputeComposite()
{
    float v[16] = {};
    // The viewport step takes -1 to 1 onto the viewport in sixteenths of a pixel, with y turned
    // downwards: for a width of 640 at x = 0, the middle lands on 16 * 320 = 5120. Depth goes to 0
    // to 1.
    v[0] = 8.0f * static_cast<float>(viewWidth);
    v[3] = 16.0f * (static_cast<float>(viewX) + static_cast<float>(viewWidth) / 2.0f);
    v[5] = -8.0f * static_cast<float>(viewHeight);
    v[7] = 16.0f * (static_cast<float>(viewY) + static_cast<float>(viewHeight) / 2.0f);
    v[10] = 0.5f;
    v[11] = 0.5f;
    v[15] = 1.0f;
    // With perspective, depth can be had from 1/w alone as depthA + depthB / w. A near plane at 1
    // and a far plane at 3 have projection elements -2, -3 and -1 here, giving 1.5 and -1.5: w = 1
    // yields 0 and w = 3 yields 1.
    if (projection[14] != 0.0f)
        depthA = (projection[10] + projection[14]) / projection[14] * 0.5f;
    depthB = projection[11] * 0.5f;
    float vp[16];
    SWDriverMultiply(v, projection, vp);
    // The model-view matrix must stand on the right, as it is applied to the vertex first.
    SWDriverMultiply(vp, modelView, composite);
    SWDriverRowTimes(texRowS, modelView, eyeRowS);
    SWDriverRowTimes(texRowT, modelView, eyeRowT);
}

void cKWGDriverSoftware::_RecomputeClipParameters()
{
    if (projection[14] == 0.0f)
    {
        // Without a perspective term, w does not vary with depth. For the usual last row of 0, 0,
        // 0, 1 it is 1, which lies between these limits, so they cut nothing.
        orthographic = true;
        nearInvW = 1.5f;
        farInvW = 0.5f;
    }
    else
    {
        orthographic = false;
        // These are the reciprocals of the near and far distances: elements -2 and -3, for planes
        // at 1 and 3, give -3 / -3 = 1 and -1 / -3 = 1/3.
        nearInvW = (projection[10] - 1.0f) / projection[11];
        farInvW = (projection[10] + 1.0f) / projection[11];
    }
    const float x0 = static_cast<float>(viewX);
    const float y0 = static_cast<float>(viewY);
    const float x1 = static_cast<float>(viewX + viewWidth);
    const float y1 = static_cast<float>(viewY + viewHeight);
    SWSetViewport(16.0f * x0, 16.0f * y0, 16.0f * (x1 - x0), 16.0f * (y1 - y0), nearInvW, farInvW);
    // The edges are stored negated in the order left, top, right, bottom, so adding a coordinate
    // gives its distance past that edge.
    clipRect[0] = -16.0f * x0;
    clipRect[1] = -16.0f * y0;
    clipRect[2] = -16.0f * x1;
    clipRect[3] = -16.0f * y1;
}

void cKWGDriverSoftware::_ResetRenderState()
{
    depthTest = false;
    depthWrite = true;
    cullFace = false;
    blend = false;
    alphaTest = false;
    smoothShading = true;
    depthBias = 0.5f;
    polygonOffsetUnits = 0;
    BlendFunc(kKWGDriverBlend_One, kKWGDriverBlend_Zero);
    TexEnvi(kKWGDriverTextureEnv, kKWGDriverTextureEnvMode, kKWGDriverEnvMode_Replace);
    ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    ClearDepth(1.0);
    // Alpha always, depth less, depth write off, colour write and modulation on.
    renderMode = (renderMode & 0xFFF00000u) | (renderMode & 0x3Fu) | 7u << 6 | 2u << 9 |
                 kKWSoftKey1ColourWrite | kKWSoftKey1PrimaryColour;
    ambientColour = 0xffffffffu;
    std::fill(std::begin(texRowS), std::end(texRowS), 0.0f);
    std::fill(std::begin(texRowT), std::end(texRowT), 0.0f);
    std::fill(std::begin(projection), std::end(projection), 0.0f);
    // The default projection takes frame pixels with y downwards: at a width of 640, x = 0 goes to
    // -1 and x = 640 to 1. It is written straight into the matrix, so the composite is out of date
    // until SetupFrame calls ResetViewport.
    projection[0] = 2.0f / static_cast<float>(frameWidth);
    projection[3] = -1.0f;
    projection[5] = -2.0f / static_cast<float>(frameHeight);
    projection[7] = 1.0f;
    projection[10] = -2.0f / 32767.0f;
    projection[11] = -1.0f;
    projection[15] = 1.0f;
    SWDriverIdentity(modelView);
    stateChanged = true;
}

// Frame

void cKWGDriverSoftware::SetupMemoryFrame(Uint32 width, Uint32 height)
{
    // Gives the driver a frame without Init, a window or a presenter. Index 0 makes IsReady true,
    // so Shutdown will free the frame again.
    currentMode = GDriverDisplayMode();
    currentMode.index = 0;
    currentMode.width = width;
    currentMode.height = height;
    currentMode.bitsPerPixel = 32;
    SetupFrame();
}

// Takes its size from currentMode, which must be set by now. It resets the render state, the units
// and the matrices too, so callers have to set their state again afterwards.
void cKWGDriverSoftware::SetupFrame()
{
    frameWidth = currentMode.width;
    frameHeight = currentMode.height;
    formatHasColour = false;
    formatHasTexCoords = false;
    texCoordOffset = 0;
    colourOffset = 0;
    _ProbeSurfaceFormat();

    // Colour row then depth row of each screen row, 128-byte aligned.
    const std::size_t bytes = std::size_t(frameWidth) * frameHeight * 6;
    // Each pixel takes 4 bytes of colour and 2 of depth. Aligning skips at most 127 bytes, so the
    // 143 extra leave at least 16 beyond the last row.
    frameBlock.assign(bytes + 143, 0);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(frameBlock.data());
    // The outer remainder keeps a start that is aligned already from moving by 128; a start 16
    // past a boundary moves by 112.
    colourBase = frameBlock.data() + ((128 - start % 128) % 128);
    colourPitch = 6 * frameWidth;
    depthBase = colourBase + 4 * std::size_t(frameWidth);
    depthPitch = colourPitch;

    // The units are emptied before _ResetRenderState, whose TexEnvi call writes into the first
    // one.
    for (SWTextureUnit& unit : units)
        unit = SWTextureUnit();
    _ResetRenderState();
    _InstallPrimitiveHandlers();
    SWSetInterpolationMode(kSWInterpolationAffine);
    SWSetClipMode(kSWClipModeGouraud);

    // Has to follow both the new frame size, which bounds the viewport, and the new projection,
    // from which it works out the composite and the clip limits.
    ResetViewport();
    // Tiles are 16 x 16 pixels, and a part tile at the edge counts whole: 800 x 600 gives 50 by
    // 38.
    tilesPerRow = (frameWidth + 15) >> 4;
    tileRows = (frameHeight + 15) >> 4;
    tileWords.assign(std::size_t(tilesPerRow) * tileRows, 0);
    _ResizePresentedTiles();
    MatrixMode(kKWGDriverMatrix_ModelView);
    LoadIdentity();
    queuedTriangles = 0;
    ringRead = ringWrite = 0;
}

void cKWGDriverSoftware::FreeFrame()
{
    // Queued triangles still need the frame's memory, so they are drawn before it goes.
    _FlushTriangles();
    frameBlock.clear();
    frameBlock.shrink_to_fit();
    // Null here makes SetupTriangle, Clear and SWDrawPixels return before they touch the frame.
    colourBase = depthBase = nullptr;
    frameWidth = frameHeight = 0;
}

void cKWGDriverSoftware::MarkTilesDrawn(Sint32 x, Sint32 y, Sint32 width, Sint32 height)
{
    // Cuts the rectangle to the frame in 64 bits, so that x + width cannot overflow. A word of 0
    // marks the tile as drawn.
    const Sint64 x0 = std::max<Sint64>(x, 0);
    const Sint64 y0 = std::max<Sint64>(y, 0);
    const Sint64 x1 = std::min<Sint64>(Sint64(x) + width, frameWidth);
    const Sint64 y1 = std::min<Sint64>(Sint64(y) + height, frameHeight);
    if (x0 >= x1 || y0 >= y1)
        return;
    // The last pixel decides the last tile: x = 10 with width 6 ends at pixel 15 and touches
    // column 0 alone, while width 10 ends at 19 and touches column 1 as well.
    for (Sint64 row = y0 >> 4; row <= (y1 - 1) >> 4; ++row)
        for (Sint64 column = x0 >> 4; column <= (x1 - 1) >> 4; ++column)
            tileWords[std::size_t(row * tilesPerRow + column)] = 0;
}

void cKWGDriverSoftware::Clear(Uint32 mask)
{
    // Waiting triangles come before the clear in drawing order; drawn after it, they would show on
    // top.
    _FlushTriangles();
    if (!colourBase || viewWidth == 0 || viewHeight == 0)
        return;
    const SWModuleState& module = KWSWGetModuleState();
    const Uint32 colour = static_cast<Uint32>(module.clearColour);
    const Uint16 depth = static_cast<Uint16>(module.clearDepth);
    const SWBulkRoutines& bulk = SWGetBulkRoutines();
    for (Uint32 row = viewY; row < viewY + viewHeight; ++row)
    {
        // Just the viewport is cleared. Depth is left alone while depth writing is off; colour is
        // cleared whatever ColorMask has set.
        if ((mask & kKWGDriverClearDepth) && depthWrite)
        {
            auto* z = reinterpret_cast<Uint16*>(depthBase + std::size_t(depthPitch) * row) + viewX;
            std::fill(z, z + viewWidth, depth);
        }
        if (mask & kKWGDriverClearColor)
            bulk.fillDwords(
                reinterpret_cast<Uint32*>(colourBase + std::size_t(colourPitch) * row) + viewX,
                colour, viewWidth);
    }
    SWFinishBulk();
    // Depth is not shown, so clearing it alone leaves the tiles as they are.
    if (mask & kKWGDriverClearColor)
        MarkTilesDrawn(static_cast<Sint32>(viewX), static_cast<Sint32>(viewY),
                       static_cast<Sint32>(viewWidth), static_cast<Sint32>(viewHeight));
}

// Textures

void cKWGDriverSoftware::GenTextures(Sint32 n, Uint32* names)
{
    textures.GenTextures(n, names);
}

void cKWGDriverSoftware::DeleteTextures(Sint32 n, const Uint32* names)
{
    if (n <= 0 || !names)
        return;
    // Queued triangles may still use the textures about to go.
    _FlushTriangles();
    bool unbound = false;
    for (Sint32 i = 0; i < n; ++i)
    {
        if (names[i] == 0)
            continue;
        // Just the first unit is checked. Binding texture 0 after the loop also makes unit 0 the
        // active one.
        unbound |= names[i] == units[0].texture;
        textures.DeleteTexture(names[i]);
    }
    if (unbound)
        BindTextureToUnit(0, 0);
}

bool cKWGDriverSoftware::IsTexture(Uint32 texture)
{
    return textures.IsTexture(texture);
}

void cKWGDriverSoftware::_SetUnitTexture(SWTextureUnit& unit, Uint32 texture)
{
    unit.texture = texture;
    const SWTextureRecord* record = textures.Find(texture);
    // Sixteen times the size in texels, so 1024 for a width of 64; a name that is not in use gives
    // 0.
    unit.widthScale = record ? 16.0f * static_cast<float>(record->width) : 0.0f;
    unit.heightScale = record ? 16.0f * static_cast<float>(record->height) : 0.0f;
}

void cKWGDriverSoftware::BindTexture(Uint32, Uint32 texture)
{
    SWTextureUnit* unit = _ActiveUnit();
    if (!unit)
        return;
    _SetUnitTexture(*unit, texture);
    // The texturing switch belongs to the unit and stays, while filter, mipmap and clamp flags are
    // taken from the texture. From here on TexParameteri writes its changes back to that texture.
    Uint8 flags = unit->flags & kKWSWUnitTexturing;
    if (const SWTextureRecord* record = textures.Find(texture))
        flags |= (record->magLinear ? kKWSWUnitMagLinear : 0) |
                 (record->minLinear ? kKWSWUnitMinLinear : 0) |
                 (record->mipmapped ? kKWSWUnitMipmapped : 0) |
                 (record->clamp ? kKWSWUnitClamp : 0);
    if (flags != unit->flags)
        stateChanged = true;
    unit->flags = flags;
    unitParamsFollowTexture = true;
}

void cKWGDriverSoftware::TexParameteri(Uint32, Uint32 parameter, Uint32 value)
{
    SWTextureUnit* unit = _ActiveUnit();
    if (!unit)
        return;
    Uint8 flags = unit->flags;
    switch (parameter)
    {
        case kKWGDriverTextureParam_MagFilter:
            if (value == kKWGDriverTextureValue_Nearest)
                flags &= ~kKWSWUnitMagLinear;
            else if (value == kKWGDriverTextureValue_Linear)
                flags |= kKWSWUnitMagLinear;
            break;
        case kKWGDriverTextureParam_MinFilter:
        {
            // Entries of -1 are not filter values and change nothing. Values 4 and 6 mean the same
            // here, as do 5 and 7: there is one mipmap flag, with no separate filter between
            // levels.
            static constexpr Sint32 kMinFlags[8] = {
                0, kKWSWUnitMinLinear, -1, -1, kKWSWUnitMipmapped,
                kKWSWUnitMinLinear | kKWSWUnitMipmapped, kKWSWUnitMipmapped,
                kKWSWUnitMinLinear | kKWSWUnitMipmapped};
            if (value < 8 && kMinFlags[value] >= 0)
                flags = static_cast<Uint8>((flags & ~(kKWSWUnitMinLinear | kKWSWUnitMipmapped)) |
                                           kMinFlags[value]);
            break;
        }
        // Both directions share one clamp flag, so the last call decides for S and T together.
        case kKWGDriverTextureParam_WrapS:
        case kKWGDriverTextureParam_WrapT:
            if (value == kKWGDriverTextureValue_Clamp)
                flags |= kKWSWUnitClamp;
            else if (value == kKWGDriverTextureValue_Repeat)
                flags &= ~kKWSWUnitClamp;
            break;
        default:
            break;
    }
    if (flags == unit->flags)
        return;
    unit->flags = flags;
    stateChanged = true;
    // After BindTextureToUnit the change stays with the unit; after BindTexture the texture
    // remembers it for its next binding.
    if (SWTextureRecord* record = unitParamsFollowTexture ? textures.Find(unit->texture) : nullptr)
    {
        record->magLinear = flags & kKWSWUnitMagLinear;
        record->minLinear = flags & kKWSWUnitMinLinear;
        record->mipmapped = flags & kKWSWUnitMipmapped;
        record->clamp = flags & kKWSWUnitClamp;
    }
}

void cKWGDriverSoftware::BindTextureToUnit(Uint32 texture, Uint32 unit)
{
    // Unlike BindTexture, this keeps the unit's own filter and clamp flags and leaves the given
    // unit active. A unit number past the eight becomes active too, but nothing is bound.
    ActiveTexture(unit);
    SWTextureUnit* active = _ActiveUnit();
    if (!active)
        return;
    _SetUnitTexture(*active, texture);
    stateChanged = true;
    unitParamsFollowTexture = false;
}

Uint32 cKWGDriverSoftware::GetBoundTexture(Uint32 unit)
{
    // Asking also makes this the active unit, which later state calls will then change.
    ActiveTexture(unit);
    const SWTextureUnit* active = _ActiveUnit();
    return active ? active->texture : 0;
}

Uint32 cKWGDriverSoftware::CreateTexture(Uint32, Uint32 width, Uint32 height, Uint32, Uint32)
{
    _FlushTriangles();
    Uint32 name = 0;
    textures.GenTextures(1, &name);
    // Left bound, so that the level uploads that follow reach it.
    BindTexture(kKWGDriverTexture2D, name);
    // 256 is the width of a texture page, and the height is held to the same limit.
    if (width > 256 || height > 256 ||
        !textures.SetTextureSize(name, static_cast<Sint32>(width), static_cast<Sint32>(height)))
    {
        error = kKWGDriverError_InvalidOperation;
        return 0;
    }
    // The binding above came before the size was known and set both scales to 0, so they are
    // worked out again.
    if (SWTextureUnit* unit = _ActiveUnit())
        _SetUnitTexture(*unit, name);
    return name;
}

void cKWGDriverSoftware::TexImage2D(Uint32, Sint32 level, Uint32, Sint32 width, Sint32 height,
                                    Sint32, Uint32 pixelFormat, Uint32 pixelType,
                                    const void* pixels)
{
    _FlushTriangles();
    SWTextureUnit* unit = _ActiveUnit();
    SWTextureRecord* record = unit ? textures.Find(unit->texture) : nullptr;
    // The level must have the size that the texture's own gives: for a width of 256, level 2 is
    // (255 >> 2) + 1 = 64, and for a width of 5, level 1 is (4 >> 1) + 1 = 3. The size is then set
    // from the level, so that 3 << 1 makes such a texture 6 wide. The texture must have been given
    // a size already.
    if (!record || record->width == 0 || record->height == 0 || level < 0 ||
        level >= Sint32(kSWTextureLevels) || width <= 0 || height <= 0 ||
        ((record->width - 1) >> level) + 1 != width ||
        ((record->height - 1) >> level) + 1 != height ||
        !textures.SetTextureSize(unit->texture, width << level, height << level))
    {
        error = kKWGDriverError_InvalidOperation;
        return;
    }
    // Null pixels set the size without an upload. A row length of 0 means that rows follow one
    // another directly, as wide as the level.
    if (pixels && !textures.UpdateLevel(unit->texture, level, 0, 0, width, height, pixelFormat,
                                        pixelType, pixels,
                                        unpackRowLength ? unpackRowLength : width))
        error = kKWGDriverError_InvalidOperation;
    unit->widthScale = 16.0f * static_cast<float>(width << level);
    unit->heightScale = 16.0f * static_cast<float>(height << level);
}

void cKWGDriverSoftware::UpdateTexture(Uint32 texture, Sint32 level, Sint32 x, Sint32 y,
                                       Sint32 width, Sint32 height, Uint32 pixelFormat,
                                       Uint32 pixelType, Sint32 rowLength, const void* pixels)
{
    // Changes the named texture without binding it. Triangles already queued must still see the
    // old texels.
    _FlushTriangles();
    if (!textures.UpdateLevel(texture, level, x, y, width, height, pixelFormat, pixelType, pixels,
                              rowLength ? rowLength : width))
        error = kKWGDriverError_InvalidOperation;
}

// Images

void cKWGDriverSoftware::SWDrawPixels(Sint32 x, Sint32 y, Sint32 dstWidth, Sint32 dstHeight,
                                      Sint32 srcWidth, Sint32 srcHeight, Uint32 format,
                                      Uint32 type, const void* pixels, bool useColorKey,
                                      const void* colorKey, Uint32 colour, bool blendSource,
                                      bool alphaTestOnly)
{
    // Images wholly outside the frame end here, as do those with a colour of 0. The sizes are
    // known to be positive before they are negated. An image partly outside goes on with its full
    // rectangle, and MarkTilesDrawn cuts its own copy to the frame.
    if (!colourBase || !pixels || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 ||
        dstHeight <= 0 || x <= -dstWidth || y <= -dstHeight ||
        Sint64(x) >= Sint64(frameWidth) || Sint64(y) >= Sint64(frameHeight) || colour == 0)
        return;
    // Keeps the drawing order: triangles queued earlier must end up beneath the image.
    _FlushTriangles();
    KWSoftImageTarget target;
    target.colour = colourBase;
    target.colourPitch = static_cast<Sint32>(colourPitch);
    target.width = static_cast<Sint32>(frameWidth);
    target.height = static_cast<Sint32>(frameHeight);
    KWSoftDrawImage(target, x, y, dstWidth, dstHeight, srcWidth, srcHeight, format, type, pixels,
                    static_cast<Uint32>(unpackRowLength), useColorKey ? colorKey : nullptr, colour,
                    blendSource, alphaTestOnly);
    MarkTilesDrawn(x, y, dstWidth, dstHeight);
}

void cKWGDriverSoftware::DrawPixels(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                    Uint32 pixelFormat, Uint32 pixelType, const void* pixels,
                                    bool useColorKey, const void* colorKey)
{
    // Full white stands for no tint. Unlike the coloured forms, this and the scaled form do not
    // ask for source blending, and they pass on the switch set by DriverCommand.
    SWDrawPixels(x, y, width, height, width, height, pixelFormat, pixelType, pixels, useColorKey,
                 colorKey, 0xFFFFFFFFu, false, imageBlend);
}

void cKWGDriverSoftware::DrawPixelsScaled(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                          Sint32 sourceWidth, Sint32 sourceHeight,
                                          Uint32 pixelFormat, Uint32 pixelType, const void* pixels,
                                          bool useColorKey, const void* colorKey)
{
    SWDrawPixels(x, y, width, height, sourceWidth, sourceHeight, pixelFormat, pixelType, pixels,
                 useColorKey, colorKey, 0xFFFFFFFFu, false, imageBlend);
}

void cKWGDriverSoftware::DrawPixelsWithColor(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                             Uint32 pixelFormat, Uint32 pixelType,
                                             const void* pixels, bool useColorKey,
                                             const void* colorKey, Uint32 color)
{
    // The coloured forms ask for source blending and ignore the image blend switch. A colour of 0
    // draws nothing.
    SWDrawPixels(x, y, width, height, width, height, pixelFormat, pixelType, pixels, useColorKey,
                 colorKey, color, true, false);
}

void cKWGDriverSoftware::DrawPixelsScaledWithColor(Sint32 x, Sint32 y, Sint32 width,
                                                   Sint32 height, Sint32 sourceWidth,
                                                   Sint32 sourceHeight, Uint32 pixelFormat,
                                                   Uint32 pixelType, const void* pixels,
                                                   bool useColorKey, const void* colorKey,
                                                   Uint32 color)
{
    SWDrawPixels(x, y, width, height, sourceWidth, sourceHeight, pixelFormat, pixelType, pixels,
                 useColorKey, colorKey, color, true, false);
}

void cKWGDriverSoftware::DrawPixelsWithColor2(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                              Uint32 pixelFormat, Uint32 pixelType,
                                              const void* pixels, bool useColorKey,
                                              const void* colorKey, Uint32 color)
{
    DrawPixelsWithColor(x, y, width, height, pixelFormat, pixelType, pixels, useColorKey, colorKey,
                        color);
}

void cKWGDriverSoftware::DrawPixelsScaledWithColor2(Sint32 x, Sint32 y, Sint32 width,
                                                    Sint32 height, Sint32 sourceWidth,
                                                    Sint32 sourceHeight, Uint32 pixelFormat,
                                                    Uint32 pixelType, const void* pixels,
                                                    bool useColorKey, const void* colorKey,
                                                    Uint32 color)
{
    DrawPixelsScaledWithColor(x, y, width, height, sourceWidth, sourceHeight, pixelFormat,
                              pixelType, pixels, useColorKey, colorKey, color);
}

// Not there yet: the draws, textures, present, window and modes, regions and capture.



void cKWGDriverSoftware::PrioritizeTextures(Sint32, const Uint32*, const float*) {}

bool cKWGDriverSoftware::AreTexturesResident(Sint32 n, const Uint32*, Uint8* residences)
{
    // Each texture is reported resident. A negative n is taken as 0, as the fill would otherwise
    // run backwards.
    if (residences)
        std::fill(residences, residences + std::max(n, 0), Uint8(1));
    return true;
}

void cKWGDriverSoftware::SwapBuffers()
{
    // Triangles still queued belong to this picture and must be in the frame before it is shown.
    // Trimming comes last, once the picture is finished.
    _FlushTriangles();
    _Present();
    textures.TrimTextures();
}



void cKWGDriverSoftware::GetCurrentDisplayMode(GDriverDisplayMode* out)
{
    // With no mode set, the copy carries index 0xffffffff.
    if (out)
        *out = currentMode;
}

void cKWGDriverSoftware::GetDisplayMode(Uint32 index, GDriverDisplayMode* out)
{
    // A bad index sets the error and leaves *out as it was.
    if (index >= modes.size())
    {
        error = kKWGDriverError_InvalidValue;
        return;
    }
    if (out)
        *out = modes[index];
}


Uint32 cKWGDriverSoftware::DestroyDriver()
{
    Shutdown();
    // Deletes the driver whatever its reference count, so interface pointers still held are dead
    // afterwards. The destructor calls Shutdown once more, which then finds nothing left to close.
    delete this;
    return 0;
}
