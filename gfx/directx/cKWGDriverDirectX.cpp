/*
 * Maps a state-machine style graphics interface onto a Direct3D device. Setters such as BlendFunc
 * flush the batcher before they write device state, so queued draws keep the state they were
 * submitted under. Texture stage changes are recorded in mStages and reach the device in
 * ApplyChangedStages, before the next draw. Draws become vertex ranges with 16-bit indices and go
 * to the batcher. SetDisplayMode builds the window and device from a mode that GetDisplayModeCount
 * has listed. SwapBuffers ends a frame, opens the next, and handles loss and recovery, putting a
 * null device in place meanwhile.
 */
#include "gfx/directx/cKWGDriverDirectX.h"

#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gfx/2d/KWPixelFormats.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cKWBitmap.h"
#include "gfx/directx/KWD3DIdentifierText.h"
#include "gfx/directx/cKWD3DDevice.h"
#include "gfx/directx/cKWD3DNullDevice.h"
#include "gfx/directx/cKWD3DTextureTable.h"
#include "gfx/driver/KWVertexFormat.h"
#include "gfx/platform/cIKWGraphicSystem.h"
#include "platform/PXPlatformMessageBox.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace
{

constexpr char kDirectXClassName[] = "GDriverClass--DirectX";
constexpr char kDirectXWindowTitle[] = "GDriverWindow--DirectX";
constexpr char kDirectXInfoHead[] = "Kelvor 3D GDriver\nDirectX\n2.0\n";
constexpr char kDirectXBoxCaption[] = "Hardware Driver Error";

// Message types that SwapBuffers posts: the first when the device is found lost, the other two, in
// this order, once it works again.
constexpr Uint32 kDirectXDeviceLost = 0xaacb92a3;
constexpr Uint32 kDirectXRestoreTextures = 0x8acaa95f;
constexpr Uint32 kDirectXDeviceRestored = 0x6acb92a9;

// The device's light count when it names none.
constexpr Uint32 kDirectXDefaultLights = 8;

// Shared by all driver objects and rebuilt by Init. The pointer GetDriverInfo returns points into
// this string, so a later Init can invalidate it.
std::string gDirectXInfo;
cKWGDriverDirectX::MessageBoxHook gDirectXBoxHook = nullptr;
// Set only while PXCreateWindow runs, so the static window procedure can find the driver before
// the window carries its pointer.
cKWGDriverDirectX* gDirectXDriverUnderConstruction = nullptr;
constexpr float kDirectXIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void _DirectXBox(const char* text)
{
    if (gDirectXBoxHook)
        gDirectXBoxHook(text, kDirectXBoxCaption);
    else
        PXShowMessageBox(text, kDirectXBoxCaption);
}

// A copy that waits for the blitter, tried first without holding the caller up.
PXD3DResult _DirectXBlit(cPXD3DSurface& onto, const sPXRect& to, cPXD3DSurface& from,
                         const sPXRect& area)
{
    const PXD3DResult result = onto.Blt(&to, &from, &area, kPXD3DBltAsync | kPXD3DBltWait);
    return PXD3DFailed(result) ? onto.Blt(&to, &from, &area, kPXD3DBltWait) : result;
}

template <typename T>
void _DirectXRelease(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// n = round(256 c), ties to even, with 256 kept as 255; out-of-range input is clamped first.
Uint32 _DirectXChannel(float c)
{
    // For example, 0.5 gives 128, and 1.0 gives 256, which is kept as 255.
    const float n = std::nearbyint(256.0f * std::clamp(c, 0.0f, 1.0f));
    return std::min<Uint32>(255, static_cast<Uint32>(n));
}

// Packs as 0xAARRGGBB: red 1, green 0.5, blue 0 and alpha 1 give 0xffff8000.
Uint32 _DirectXPack(float r, float g, float b, float a)
{
    return _DirectXChannel(a) << 24 | _DirectXChannel(r) << 16 | _DirectXChannel(g) << 8 |
           _DirectXChannel(b);
}

// Render states take 32-bit words, so a float setting is passed as its bit pattern, not converted
// to an integer: 1.0 becomes 0x3f800000.
Uint32 _DirectXFloatBits(float f)
{
    Uint32 bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// A null colour leaves the record's as it is.
void _DirectXCopyColor(sPXD3DColorValue& to, const float* from)
{
    if (from)
        to = {from[0], from[1], from[2], from[3]};
}

Uint32 _DirectXBitCount(Uint32 v)
{
    return static_cast<Uint32>(__builtin_popcount(v));
}

// These tables are indexed by the driver's own enumeration values, so their order must follow
// those enumerations. The callers check the range before they index.
constexpr Uint32 kDirectXStencilOp[] = {kPXD3DStencilZero,    kPXD3DStencilKeep,
                                        kPXD3DStencilReplace, kPXD3DStencilIncrSat,
                                        kPXD3DStencilDecrSat, kPXD3DStencilInvert};
constexpr Uint32 kDirectXFogMode[] = {kPXD3DFogExp, kPXD3DFogExp2, kPXD3DFogLinear};
// The texture capability is kept in the stage records and never looked up in this table.
constexpr Uint32 kDirectXCapabilityState[] = {kPXD3DRS_AlphaTestEnable,  kPXD3DRS_ZEnable,
                                              kPXD3DRS_StencilEnable,    kPXD3DRS_CullMode,
                                              kPXD3DRS_AlphaBlendEnable, 0,
                                              kPXD3DRS_FogEnable};
constexpr Uint32 kDirectXSourceArg[] = {kPXD3DArgTexture, kPXD3DArgCurrent, kPXD3DArgFactor,
                                        kPXD3DArgDiffuse};

// The texture-format ids of the device's RGB formats, searched from the last id down.
struct sDirectXFormatRow
{
    Uint32 bits, alpha, red, green, blue;
};
// A row's position is its format id, so rows must not be reordered: 16-bit 5-6-5 is row 3 and
// therefore id 3.
constexpr sDirectXFormatRow kDirectXFormatRows[8] = {
    {24, 0, 0xff0000, 0xff00, 0xff}, {32, 0xff000000, 0xff0000, 0xff00, 0xff},
    {32, 0, 0xff0000, 0xff00, 0xff}, {16, 0, 0xf800, 0x7e0, 0x1f},
    {16, 0, 0x7c00, 0x3e0, 0x1f},    {16, 0x8000, 0x7c00, 0x3e0, 0x1f},
    {16, 0, 0xf00, 0xf0, 0xf},       {16, 0xf000, 0xf00, 0xf0, 0xf}};
constexpr Uint32 kDirectXRejectedFlags = 0xebe3a;

// The format record of an accepted device format; false for the others.
bool _DirectXAcceptFormat(const sPXD3DPixelFormat& f, cKWD3DTextureFormat& out)
{
    // The record is filled in before the format is judged, so after a false result it still holds
    // the masks and only the return value tells that it is unusable.
    out = cKWD3DTextureFormat();
    out.alphaMask = f.alphaMask;
    out.redMask = f.redMask;
    out.greenMask = f.greenMask;
    out.blueMask = f.blueMask;
    out.pixelFlags = f.flags;
    out.fourCC = f.fourCC;
    out.bitsPerPixel = f.bitCount;
    out.colorBits = _DirectXBitCount(f.redMask | f.greenMask | f.blueMask);
    out.alphaBits = _DirectXBitCount(f.alphaMask);
    if (f.flags & kPXD3DPixelFourCC)
    {
        // The code's last character sits in the top byte. The lower three bytes must spell DXT,
        // and the digit from 1 to 5 gives ids 9 to 13.
        const Uint32 digit = (f.fourCC >> 24) & 0xff;
        if ((f.fourCC & 0xffffff) != (PXD3DFourCC('D', 'X', 'T', '0') & 0xffffff) || digit < '1' ||
            digit > '5')
            return false;
        out.formatId = 8 + (digit - '0');
        return true;
    }
    // Of the uncompressed formats only plain RGB ones above 8 bits go on to the table; the masks
    // must then match a row exactly.
    if (!(f.flags & kPXD3DPixelRGB) || (f.flags & kDirectXRejectedFlags) || f.bitCount <= 8)
        return false;
    for (Sint32 id = 7; id >= 0; --id)
    {
        const sDirectXFormatRow& row = kDirectXFormatRows[id];
        if (row.bits == f.bitCount && row.alpha == f.alphaMask && row.red == f.redMask &&
            row.green == f.greenMask && row.blue == f.blueMask)
        {
            out.formatId = static_cast<Uint32>(id);
            return true;
        }
    }
    return false;
}

// The index space holds at most this many indices of one draw, whole triangles.
constexpr Uint32 kDirectXMaxIndices = 65535;

// Indices of the kinds drawn as generated triangle lists. A count whose list would not fit
// the 16-bit index space keeps the triangles that fit rather than wrapping around.
Uint32 _DirectXGeneratedCount(Uint32 primitive, Uint32 n)
{
    // Counted in 64 bits so that 3 * n cannot overflow before the cap. A strip of 5 vertices has 3
    // triangles and 9 indices; 8 quad vertices give 12. The cap of 65535 is divisible by three, so
    // it ends on a whole triangle.
    Uint64 count = 0;
    switch (primitive)
    {
        case kKWGDriverPrimitive_TriangleStrip:
        case kKWGDriverPrimitive_TriangleFan:
            count = n >= 3 ? 3 * (Uint64(n) - 2) : 0;
            break;
        case kKWGDriverPrimitive_Quads:
            count = 3 * (Uint64(n) / 2);
            break;
        case kKWGDriverPrimitive_QuadStrip:
            count = n >= 4 ? 3 * Uint64(n) - 6 : 0;
            break;
        default:
            break;
    }
    return static_cast<Uint32>(std::min<Uint64>(count, kDirectXMaxIndices));
}

// Writes the triangles of a strip, fan, quads or quad strip as a list. v turns a vertex position
// into the index to store. In _Draw it also tracks the smallest and largest index, so it is called
// only for triangles that are written.
template <typename tRead>
void _DirectXGenerate(Uint32 primitive, Uint32 n, tRead v, Uint16* out, Uint32 limit)
{
    Uint32 k = 0;
    auto put = [&](Uint32 a, Uint32 b, Uint32 c)
    {
        // A triangle that would pass the limit is left out whole, so the output never ends in part
        // of one.
        if (k + 3 > limit)
            return;
        out[k++] = v(a);
        out[k++] = v(b);
        out[k++] = v(c);
    };
    switch (primitive)
    {
        case kKWGDriverPrimitive_TriangleStrip:
            // Every second strip triangle has the opposite winding, so its first two corners are
            // swapped: triangle 1 is (2, 1, 3). Without this, culling would drop half of the
            // strip.
            for (Uint32 t = 0; t + 2 < n; ++t)
                if (t % 2 == 0)
                    put(t, t + 1, t + 2);
                else
                    put(t + 1, t, t + 2);
            break;
        case kKWGDriverPrimitive_TriangleFan:
            for (Uint32 t = 0; t + 2 < n; ++t)
                put(0, t + 1, t + 2);
            break;
        case kKWGDriverPrimitive_Quads:
            // Each quad is split along the diagonal from its first to its third corner: (0, 1, 2)
            // and (0, 2, 3).
            for (Uint32 q = 0; 4 * q + 3 < n; ++q)
            {
                put(4 * q, 4 * q + 1, 4 * q + 2);
                put(4 * q, 4 * q + 2, 4 * q + 3);
            }
            break;
        case kKWGDriverPrimitive_QuadStrip:
            // Strip vertices come in pairs, so the first quad's outline is 0, 1, 3, 2 and its
            // triangles are (0, 1, 3) and (0, 3, 2). The next quad shares the pair 2, 3.
            for (Uint32 s = 0; 2 * s + 3 < n; ++s)
            {
                put(2 * s, 2 * s + 1, 2 * s + 3);
                put(2 * s, 2 * s + 3, 2 * s + 2);
            }
            break;
        default:
            break;
    }
}

} // namespace

// Converts through cIKWGDriver, the same base QueryInterface returns for kKWUnknownIID, so both
// give the same pointer. Returns null when there is no memory.
cIKWUnknown* cKWGDriverDirectX::Create()
{
    auto* driver = new (std::nothrow) cKWGDriverDirectX();
    return driver ? static_cast<cIKWGDriver*>(driver) : nullptr;
}

void cKWGDriverDirectX::SetMessageBoxHook(MessageBoxHook hook)
{
    gDirectXBoxHook = hook;
}

// A mode index of 0xffffffff means that no mode is set. The texture table and the batcher live as
// long as the driver and are given each new device in _CreateDevice.
cKWGDriverDirectX::cKWGDriverDirectX()
{
    mCurrentMode.index = 0xffffffff;
    mTextures = new cKWD3DTextureTable();
    mTextures->AddRef();
    mBatcher = new cKWD3DVertexBatcher();
    mBatcher->AddRef();
}

// Taking down the device objects still uses the batcher and the texture table, so these two are
// released last.
cKWGDriverDirectX::~cKWGDriverDirectX()
{
    _DestroyDeviceObjects();
    if (mWindow)
        PXDestroyWindow(mWindow);
    mBatcher->Release();
    mTextures->Release();
}

bool cKWGDriverDirectX::QueryInterface(Uint32 iid, void** out)
{
    switch (iid)
    {
        case kKWUnknownIID:
        case kKWGDriverIID:
            *out = static_cast<cIKWGDriver*>(this);
            break;
        case kKWGDriverLightingIID:
            *out = static_cast<cIKWGDriverLighting*>(this);
            break;
        case kKWGDriverScreenCaptureIID:
            *out = static_cast<cIKWGDriverScreenCapture*>(this);
            break;
        case kKWGDriverBufferRegionIID:
            *out = static_cast<cIKWGDriverBufferRegion*>(this);
            break;
        case kKWD3DVertexBatcherIID:
            // The batcher is a separate object with its own reference count, so it hands itself
            // out and the driver's count stays unchanged.
            return mBatcher->QueryInterface(iid, out);
        default:
            return false;
    }
    AddRef();
    return true;
}

Uint32 cKWGDriverDirectX::AddRef()
{
    return cPXRefCounted::AddRef();
}

Uint32 cKWGDriverDirectX::Release()
{
    return cPXRefCounted::Release();
}

// Errors

void cKWGDriverDirectX::_Record(PXD3DResult result)
{
    // A lost surface is not reported as an error; it clears the stored one. A successful result
    // leaves an earlier error in place until GetError reads it.
    if (PXD3DFailed(result))
        mError = result == kPXD3DSurfaceLost ? kKWGDriverError_None : kKWGDriverError_InvalidEnum;
}

// Draws what is queued under the device state in force now, so it belongs before a state change,
// not after it. The result is dropped.
void cKWGDriverDirectX::_Flush()
{
    mBatcher->Flush();
}

// Without a device this counts as a failed call and records an invalid-enum error.
bool cKWGDriverDirectX::_SetState(Uint32 state, Uint32 value)
{
    const PXD3DResult result = mDevice ? mDevice->SetRenderState(state, value) : kPXD3DFail;
    _Record(result);
    return !PXD3DFailed(result);
}

void cKWGDriverDirectX::_Unsupported()
{
    mError = kKWGDriverError_InvalidOperation;
}

// Reading the error also clears it, so a second call returns none unless something failed in
// between.
Uint32 cKWGDriverDirectX::GetError()
{
    const Uint32 error = mError;
    mError = kKWGDriverError_None;
    return error;
}

// Object and start-up

void cKWGDriverDirectX::Init()
{
    // A repeated call only clears the error; the modes and the window class stay as they are.
    if (mbInitialised)
    {
        mError = kKWGDriverError_None;
        return;
    }
    mError = kKWGDriverError_None;
    // Set before the steps that can fail, so Shutdown still does its work after a failed start.
    mbInitialised = true;
    mCurrentStage = 0;
    mStageCount = 0;
    mCurrentMode.index = 0xffffffff;
    mModes.clear();
    // The class may already be registered by someone else. Only the driver that registered it sets
    // mbOwnsWindowClass, and only that one unregisters it in Shutdown.
    if (!PXIsWindowClassRegistered(kDirectXClassName))
    {
        if (!PXRegisterWindowClass(kDirectXClassName, _WindowProcedure))
        {
            mError = kKWGDriverError_OutOfMemory;
            mModes.clear();
            return;
        }
        mbOwnsWindowClass = true;
    }
    // This device serves only to read the adapter's identification for the info text and is
    // released again at the end. The real one is made in _CreateDevice.
    cKWD3DDevice* probe = nullptr;
    if (PXD3DFailed(cKWD3DDevice::CreateDirectDrawOnly(&probe)) || !probe)
    {
        _DirectXBox("Could not initialize Direct Draw.\n");
        mError = kKWGDriverError_OutOfMemory;
        return;
    }
    gDirectXInfo = kDirectXInfoHead;
    sPXD3DIdentifier id;
    if (!PXD3DFailed(probe->GetDirectDraw()->GetDeviceIdentifier(id)))
        KWD3DAppendIdentifierText(id, gDirectXInfo);
    probe->Release();
}

void cKWGDriverDirectX::Shutdown()
{
    if (!mbInitialised)
        return;
    mbInitialised = false;
    // Index -1 destroys the device and the window. This has to come before the class is
    // unregistered, because a window class cannot be removed while a window of it exists.
    SetDisplayMode(-1, nullptr, false, mCreationFlag);
    mModes.clear();
    if (mbOwnsWindowClass)
        PXUnregisterWindowClass(kDirectXClassName);
    mbOwnsWindowClass = false;
    _ReleaseInterfaces();
}

// The surfaces and the device go before the system that made them.
void cKWGDriverDirectX::_ReleaseInterfaces()
{
    _DirectXRelease(mRenderTarget);
    _DirectXRelease(mFurtherSurface);
    _DirectXRelease(mDepthSurface);
    _DirectXRelease(mStencilSurface);
    _DirectXRelease(mDevice);
    _DirectXRelease(mSystem);
}

const char* cKWGDriverDirectX::GetDriverInfo()
{
    return gDirectXInfo.c_str();
}

Uint32 cKWGDriverDirectX::GetDriverClassID()
{
    return kKWGDriverDirectXID;
}

bool cKWGDriverDirectX::IsReady()
{
    return !mbDeviceLost;
}

Uint32 cKWGDriverDirectX::DriverCommand(Uint32, void*)
{
    return 0;
}

void cKWGDriverDirectX::GetBooleanv(Uint32, Uint8*) {}

void cKWGDriverDirectX::GetIntegerv(Uint32 parameter, Sint32* out)
{
    if (parameter == kKWGDriverUnpackRowLength && out)
        *out = static_cast<Sint32>(mUnpackRowLength);
}

void cKWGDriverDirectX::GetFloatv(Uint32, float*) {}

// Display modes, window and device

Uint32 cKWGDriverDirectX::GetDisplayModeCount()
{
    // The list is built on the first call and kept. Each device mode gives two records,
    // full-screen then windowed, so three device modes give indices 0 to 5 with the even ones
    // full-screen. SetDisplayMode accepts only indices from this list, so this call has to come
    // first.
    if (mModes.empty())
    {
        cPXD3DSystem* system = nullptr;
        std::vector<sPXD3DDisplayMode> modes;
        if (!PXD3DFailed(PXD3DCreateSystem(&system)) && system &&
            !PXD3DFailed(system->EnumDisplayModes(modes)))
            for (const sPXD3DDisplayMode& m : modes)
                for (Uint8 fullScreen : {1, 0})
                {
                    GDriverDisplayMode record;
                    record.index = static_cast<Uint32>(mModes.size());
                    record.width = m.width;
                    record.height = m.height;
                    record.bitsPerPixel = m.bitsPerPixel;
                    record.fullScreen = fullScreen;
                    record.doubleBuffered = 1;
                    // The real number of units is known only once a device exists; _CreateDevice
                    // fills it in together with the colour masks and feature flags.
                    record.textureUnits = 0;
                    mModes.push_back(record);
                }
        _DirectXRelease(system);
    }
    return static_cast<Uint32>(mModes.size());
}

void cKWGDriverDirectX::GetDisplayMode(Uint32 index, GDriverDisplayMode* out)
{
    // An index out of range leaves *out untouched and shows only through GetError.
    if (index >= mModes.size())
    {
        mError = kKWGDriverError_InvalidValue;
        return;
    }
    *out = mModes[index];
}

void cKWGDriverDirectX::GetCurrentDisplayMode(GDriverDisplayMode* out)
{
    *out = mCurrentMode;
}

// Index -1 leaves the current mode. A bad index is refused before _LeaveMode, so the window and
// device in use survive it, though the open scene has been ended. A valid index replaces both, and
// a failure on the way leaves no window and no current mode.
void cKWGDriverDirectX::SetDisplayMode(Sint32 index, PXWindowProcedure clientProcedure, bool show,
                                       Uint32 driverFlag)
{
    _EndScene();
    mCreationFlag = driverFlag;
    if (index == -1)
    {
        _LeaveMode();
        return;
    }
    if (index < 0 || static_cast<Uint32>(index) >= mModes.size())
    {
        mError = kKWGDriverError_InvalidValue;
        return;
    }
    _LeaveMode();
    // Stored before the window is created, since messages that arrive during creation are already
    // passed on to it.
    mClientProcedure = clientProcedure ? clientProcedure : PXDefaultWindowProcedure;
    mCurrentMode = mModes[static_cast<size_t>(index)];

    sPXWindowDesc desc;
    desc.className = kDirectXClassName;
    desc.title = kDirectXWindowTitle;
    desc.width = mCurrentMode.width;
    desc.height = mCurrentMode.height;
    mbWindowed = !mCurrentMode.fullScreen;
    // A window on the desktop is visible from its creation; a full-screen one waits for show.
    desc.style = mbWindowed ? kPXWindowStyleFramed | kPXWindowStyleVisible
                            : std::uint32_t{kPXWindowStyleFullScreen};
    gDirectXDriverUnderConstruction = this;
    mWindow = PXCreateWindow(desc);
    gDirectXDriverUnderConstruction = nullptr;
    if (mWindow)
    {
        PXSetWindowUserData(mWindow, this);
        if (!_CreateDevice())
        {
            // _CreateDevice can fail half-way and cleans up nothing itself. What it has taken so
            // far is released here, while the window still exists.
            _DestroyDeviceObjects();
            PXDestroyWindow(mWindow);
            mWindow = nullptr;
        }
    }
    if (!mWindow)
    {
        mError = kKWGDriverError_OutOfMemory;
        mCurrentMode.index = 0xffffffff;
        return;
    }
    if (show)
        PXShowWindow(mWindow);
}

// Does nothing unless both a mode and a window exist. The device objects go first because the
// device was made for this window.
void cKWGDriverDirectX::_LeaveMode()
{
    if (mCurrentMode.index == 0xffffffff || !mWindow)
        return;
    _DestroyDeviceObjects();
    PXDestroyWindow(mWindow);
    mWindow = nullptr;
    mCurrentMode.index = 0xffffffff;
}

// Builds everything that depends on the window: the device, its surfaces, starting transforms,
// stage records, mode record, texture formats and batcher. On false the objects made so far
// remain, and the caller must run _DestroyDeviceObjects.
bool cKWGDriverDirectX::_CreateDevice()
{
    Uint32 clientWidth = 0, clientHeight = 0;
    PXGetWindowClientSize(mWindow, clientWidth, clientHeight);
    _DirectXRelease(mDeviceObject);
    const PXD3DResult created = cKWD3DDevice::Create(
        kKWD3DSelectBestHardware, !mbWindowed, mCreationFlag != 0, mWindow, 16,
        mCurrentMode.doubleBuffered ? 2 : 0, clientWidth, clientHeight, &mDeviceObject);
    if (PXD3DFailed(created) || !mDeviceObject)
    {
        _DirectXBox("Could not initialize graphics card.");
        return false;
    }
    mbWindowActive = true;
    mbDeviceReady = true;
    mDeviceObject->GetDevice()->GetCaps(mCaps);
    // A device without hardware rasterization is refused. mDevice is not set yet here, which
    // _DestroyDeviceObjects allows for.
    if (!(mCaps.deviceCaps & kPXD3DDeviceHWRasterization))
    {
        _DirectXBox("Driver does not support DirectX.\nThis may mean you have a Microsoft driver "
                    "installed instead of the vendor driver.Try reinstalling your graphics "
                    "driver.\n");
        return false;
    }

    // The device object hands out its own pointers. An extra reference is taken on each one kept,
    // because _ReleaseInterfaces gives one back.
    mSystem = mDeviceObject->GetDirectDraw();
    mSystem->AddRef();
    _HoldDeviceSurfaces();
    // This is the viewport of the whole target. SetViewport clips against it, ResetViewport
    // returns to it, and buffer regions are checked against its size.
    mDevice->GetViewport(mSavedViewport);
    mViewportRect = {static_cast<Sint32>(mSavedViewport.x), static_cast<Sint32>(mSavedViewport.y),
                     static_cast<Sint32>(mSavedViewport.x + mSavedViewport.width),
                     static_cast<Sint32>(mSavedViewport.y + mSavedViewport.height)};
    mDevice->GetRenderTarget(&mRenderTarget);

    // The pixel projection maps (0, 0) to the top-left corner and (W, H) to the bottom-right.
    float pixels[16] = {};
    // With a 640 x 480 target, x 320 gives 320 * 2 / 640 - 1 = 0 and y 240 gives 240 * -2 / 480 +
    // 1 = 0, the centre.
    pixels[0] = 2.0f / static_cast<float>(mSavedViewport.width);
    pixels[5] = -2.0f / static_cast<float>(mSavedViewport.height);
    pixels[10] = -1.0f;
    pixels[12] = -1.0f;
    pixels[13] = 1.0f;
    pixels[15] = 1.0f;
    // LoadMatrixf writes to the matrix selected last, so each load needs its mode set before it.
    // The model view is left selected at the end.
    MatrixMode(kKWGDriverMatrix_ModelView);
    LoadMatrixf(kDirectXIdentity);
    MatrixMode(kKWGDriverMatrix_Projection);
    LoadMatrixf(pixels);
    MatrixMode(kKWGDriverMatrix_ModelView);
    Clear(kKWGDriverClearColor | kKWGDriverClearDepth | kKWGDriverClearStencil);

    mDevice->GetCaps(mCaps);
    mStageCount = mCaps.maxTextureBlendStages;
    // One record for each blend stage of the device. The stage methods check unit numbers against
    // this size.
    mStages.assign(mStageCount, sStage());
    // A reference, so the listed mode itself gains the masks and features and GetDisplayMode
    // reports them from now on. mCurrentMode is a copy and is refreshed from it below.
    GDriverDisplayMode& record = mModes[mCurrentMode.index];
    const sPXD3DPixelFormat& target = mRenderTarget->GetPixelFormat();
    record.alphaMask = target.alphaMask;
    record.redMask = target.redMask;
    record.greenMask = target.greenMask;
    record.blueMask = target.blueMask;
    record.hasStencil = mCaps.stencilCaps != 0;
    record.textureUnits = mCaps.maxSimultaneousTextures;
    record.multitexture = mCaps.maxSimultaneousTextures > 1;
    record.textureCombine = 1;
    record.textureCombine4 = 0;
    record.fogCoordinate = (mCaps.triangleRasterCaps & kPXD3DRasterFogVertex) != 0;
    record.perspectiveTextures = (mCaps.triangleTextureCaps & kPXD3DTexturePerspective) != 0;
    record.hardwareRendering = 1;
    std::vector<sPXD3DPixelFormat> enumerated;
    const PXD3DResult listed = mDevice->EnumTextureFormats(enumerated);
    if (PXD3DFailed(listed))
    {
        _Record(listed);
        mError = kKWGDriverError_OutOfMemory;
        return false;
    }
    mFormats.clear();
    // Only formats that receive an id reach the texture table. A single DXT format among them is
    // enough to report compressed textures.
    for (const sPXD3DPixelFormat& f : enumerated)
    {
        cKWD3DTextureFormat accepted;
        if (_DirectXAcceptFormat(f, accepted))
        {
            mFormats.push_back(accepted);
            if (accepted.formatId >= kKWD3DFormat_DXT1)
                record.compressedTextures = 1;
        }
    }
    mCurrentMode = record;

    mTextures->SetDevice(mSystem, mDevice, mFormats);
    // GetSlotFormat returns 0 when the slot does not exist. ReleaseBuffers removes the slots, so a
    // new device gets a new slot with caps that suit it. The slot has to be there before Attach,
    // which creates its buffer.
    if (!mBatcher->GetSlotFormat(0))
        mBatcher->AddVertexBufferSlot(this, mSystem, mDevice);
    mBatcher->Attach(this, mSystem, mDevice);
    _ApplyStartingState();
    PXGetWindowClientRect(mWindow, mClientRect);
    mbTextureDeletionReady = true;
    return true;
}

// Takes one reference on each of the three pointers and overwrites the members without releasing
// them, so the old ones must have been released before. Used at creation and again after a lost
// device has been recovered.
void cKWGDriverDirectX::_HoldDeviceSurfaces()
{
    mDevice = mDeviceObject->GetDevice();
    mDevice->AddRef();
    mFurtherSurface = mDeviceObject->GetPrimarySurface();
    mFurtherSurface->AddRef();
    mDepthSurface = mDeviceObject->GetDepthSurface();
    mDepthSurface->AddRef();
}

// Works on a half-built device too, as the pointers are checked for null. Users go before what
// they use: textures are unbound, then the table, the vertex buffers and the regions are emptied,
// and only then are the device, the system and the device object released.
void cKWGDriverDirectX::_DestroyDeviceObjects()
{
    _EndScene();
    for (Uint32 i = 0; mDevice && i < mStageCount; ++i)
        mDevice->SetTexture(i, nullptr);
    mStageCount = 0;
    mStages.clear();
    mCurrentStage = 0;
    mTextures->Reset();
    mBatcher->ReleaseBuffers();
    DeleteAllBufferRegions();
    _ReleaseInterfaces();
    _DirectXRelease(mDeviceObject);
    mbWindowActive = false;
    mbDeviceReady = false;
    mbTextureDeletionReady = false;
    mbDeviceLost = false;
}

std::intptr_t cKWGDriverDirectX::_WindowProcedure(sPXWindow* window,
                                                  const sPXWindowMessage& message)
{
    // The window's first messages come while it is made, before the driver holds it: the client
    // learns its window from them.
    auto* driver = gDirectXDriverUnderConstruction;
    // During creation the driver pointer is also stored in the window, so later messages find it
    // there. Messages of a window without a driver get default handling.
    if (driver)
        PXSetWindowUserData(window, driver);
    else
        driver = static_cast<cKWGDriverDirectX*>(PXGetWindowUserData(window));
    if (!driver)
        return PXDefaultWindowProcedure(window, message);
    return driver->_WindowMessage(window, message);
}

std::intptr_t cKWGDriverDirectX::WindowMessage(const sPXWindowMessage& message)
{
    return _WindowMessage(mWindow, message);
}

std::intptr_t cKWGDriverDirectX::_WindowMessage(sPXWindow* window, const sPXWindowMessage& message)
{
    switch (message.type)
    {
        case kPXWindowMessageSize:
            // An empty client area is a minimised window.
            mbWindowActive = message.width > 0 && message.height > 0;
            // Ends the scene, since the window has changed under it, and reads the new client
            // rectangle. mbDeviceReady is off while that happens. The next scene is opened by a
            // move message or by SwapBuffers.
            if (mbWindowActive && mbDeviceReady && mbWindowed && window)
            {
                mbDeviceReady = false;
                _EndScene();
                PXGetWindowClientRect(window, mClientRect);
                mbDeviceReady = true;
            }
            break;
        case kPXWindowMessageMove:
            if (mbWindowActive && mbWindowed)
            {
                _EndScene();
                // A move keeps the size and takes the new origin from the message. A 640 x 480
                // client area moved to (100, 50) becomes (100, 50) to (740, 530).
                const Sint32 width = mClientRect.right - mClientRect.left;
                const Sint32 height = mClientRect.bottom - mClientRect.top;
                mClientRect = {message.x, message.y, message.x + width, message.y + height};
                mViewportRect.right = width;
                mViewportRect.bottom = height;
                _BeginScene();
            }
            break;
        case kPXWindowMessagePaint:
            // In full-screen mode without a ready device, the paint message is answered here and
            // the client procedure does not see it.
            if (mDeviceObject && !mbDeviceReady && !mbWindowed)
                return 1;
            break;
        default:
            break;
    }
    // Messages handled above are passed on as well; apart from the paint case, the client sees
    // each of them.
    return (mClientProcedure ? mClientProcedure : PXDefaultWindowProcedure)(window, message);
}

// Render states, transforms and the viewport

void cKWGDriverDirectX::_ApplyStartingState()
{
    if (!mDevice)
        return;
    // Used for a new device and after recovery from a loss, because a device just created does not
    // know the states set on the previous one.
    const Uint32 states[][2] = {
        {kPXD3DRS_CullMode, kPXD3DCullNone},
        {kPXD3DRS_DitherEnable, 1},
        {kPXD3DRS_ColorKeyEnable, 0},
        {kPXD3DRS_SpecularEnable, 0},
        {kPXD3DRS_AlphaBlendEnable, 0},
        {kPXD3DRS_TexturePerspective, 1},
        {kPXD3DRS_ZWriteEnable, 1},
        {kPXD3DRS_ZFunc, kPXD3DCmpLessEqual},
        {kPXD3DRS_AlphaTestEnable, 0},
        {kPXD3DRS_FogEnable, 0},
        {kPXD3DRS_FillMode, kPXD3DFillSolid},
        {kPXD3DRS_StencilEnable, 0},
        {kPXD3DRS_StencilFail, kPXD3DStencilKeep},
        {kPXD3DRS_StencilZFail, kPXD3DStencilInvert},
        {kPXD3DRS_StencilPass, kPXD3DStencilKeep},
        {kPXD3DRS_StencilFunc, kPXD3DCmpAlways},
        {kPXD3DRS_StencilRef, 1},
        {kPXD3DRS_StencilMask, 1},
        {kPXD3DRS_StencilWriteMask, 1},
        {kPXD3DRS_TextureFactor, 0xffffffff},
        {kPXD3DRS_Ambient, 0},
        {kPXD3DRS_Lighting, 0},
        {kPXD3DRS_AmbientMaterialSource, kPXD3DColor1Source},
        {kPXD3DRS_DiffuseMaterialSource, kPXD3DColor1Source},
        {kPXD3DRS_SpecularMaterialSource, kPXD3DMaterialSource},
        {kPXD3DRS_ColorVertex, 1},
    };
    for (const auto& state : states)
        mDevice->SetRenderState(state[0], state[1]);
    // These flags mirror the lighting and material-source states written above. They must change
    // together with them, since _SwitchLightingOn and EnableLighting skip the device call when the
    // flag already matches.
    mbLightingOn = false;
    mbColorMaterialAmbient = true;
    mbColorMaterialDiffuse = true;
    const Uint32 stage0[][2] = {
        {kPXD3DTSS_ColorOp, kPXD3DOpSelectArg1},
        {kPXD3DTSS_Address, kPXD3DAddressWrap},
        {kPXD3DTSS_TexCoordIndex, 0},
        {kPXD3DTSS_MagFilter, kPXD3DFilterPoint},
        {kPXD3DTSS_MinFilter, kPXD3DFilterPoint},
        {kPXD3DTSS_MipFilter, kPXD3DFilterNone},
        {kPXD3DTSS_ColorArg1, kPXD3DArgTexture},
        {kPXD3DTSS_ColorArg2, kPXD3DArgDiffuse},
        {kPXD3DTSS_AlphaOp, kPXD3DOpSelectArg1},
        {kPXD3DTSS_AlphaArg1, kPXD3DArgTexture},
        {kPXD3DTSS_AlphaArg2, kPXD3DArgDiffuse},
    };
    for (const auto& state : stage0)
        mDevice->SetTextureStageState(0, state[0], state[1]);
    mDevice->SetTextureStageState(1, kPXD3DTSS_ColorOp, kPXD3DOpDisable);
    mDevice->SetTexture(0, nullptr);
    // The stage states written here bypass the records, so each record is marked and the next draw
    // sends its own settings again.
    for (sStage& stage : mStages)
        stage.changed = true;
    mbStagesChanged = true;
}

// Queued draws belong to the picture before the clear, so they are issued first. The stencil bit
// is dropped when the mode has no stencil buffer.
void cKWGDriverDirectX::Clear(Uint32 mask)
{
    _Flush();
    Uint32 flags = 0;
    if (mask & kKWGDriverClearColor)
        flags |= kPXD3DClearTarget;
    if (mask & kKWGDriverClearDepth)
        flags |= kPXD3DClearZBuffer;
    if ((mask & kKWGDriverClearStencil) && mCurrentMode.hasStencil)
        flags |= kPXD3DClearStencil;
    if (mDevice)
        mDevice->Clear(flags, mClearColor, mClearDepth, mClearStencil);
}

void cKWGDriverDirectX::ClearColor(float r, float g, float b, float a)
{
    mClearColor = _DirectXPack(r, g, b, a);
}

void cKWGDriverDirectX::ClearDepth(double depth)
{
    mClearDepth = static_cast<float>(depth);
}

void cKWGDriverDirectX::ClearStencil(Sint32 value)
{
    mClearStencil = static_cast<Uint32>(value);
}

// The argument is ignored and no device state changes; the call only issues the queued draws.
void cKWGDriverDirectX::ColorMask(bool)
{
    _Flush();
}

void cKWGDriverDirectX::DepthFunc(Uint32 compareFunction)
{
    _Flush();
    // Relies on both compare enumerations running in the same order: 0 gives the device's Never,
    // and each further value the next one. Values past Always are ignored without an error.
    if (compareFunction <= kKWGDriverCompare_Always && mDevice)
        mDevice->SetRenderState(kPXD3DRS_ZFunc, kPXD3DCmpNever + compareFunction);
}

void cKWGDriverDirectX::DepthMask(bool write)
{
    _Flush();
    if (mDevice)
        mDevice->SetRenderState(kPXD3DRS_ZWriteEnable, write);
}

// The mask and the reference are set even when the compare function is out of range; only the
// function is then left as it was.
void cKWGDriverDirectX::StencilFunc(Uint32 compareFunction, Sint32 reference, Uint32 mask)
{
    if (!mCurrentMode.hasStencil)
    {
        _Unsupported();
        return;
    }
    _Flush();
    _SetState(kPXD3DRS_StencilMask, mask);
    if (compareFunction <= kKWGDriverCompare_Always)
        _SetState(kPXD3DRS_StencilFunc, kPXD3DCmpNever + compareFunction);
    _SetState(kPXD3DRS_StencilRef, static_cast<Uint32>(reference));
}

void cKWGDriverDirectX::StencilMask(Uint32 mask)
{
    if (!mCurrentMode.hasStencil)
    {
        _Unsupported();
        return;
    }
    _Flush();
    _SetState(kPXD3DRS_StencilWriteMask, mask);
}

void cKWGDriverDirectX::StencilOp(Uint32 fail, Uint32 depthFail, Uint32 pass)
{
    if (!mCurrentMode.hasStencil)
    {
        _Unsupported();
        return;
    }
    _Flush();
    const Uint32 states[3] = {kPXD3DRS_StencilFail, kPXD3DRS_StencilZFail, kPXD3DRS_StencilPass};
    const Uint32 operations[3] = {fail, depthFail, pass};
    // Each of the three operations is checked on its own, so one unknown value leaves its state
    // unchanged and the other two still take effect.
    for (int i = 0; i < 3; ++i)
        if (operations[i] <= kKWGDriverStencilOp_Invert)
            _SetState(states[i], kDirectXStencilOp[operations[i]]);
}

void cKWGDriverDirectX::BlendFunc(Uint32 sourceFactor, Uint32 destinationFactor)
{
    _Flush();
    if (!mDevice)
        return;
    // As with the compare functions, the factor is added to the device's first blend value, so the
    // order of both enumerations has to agree. Each factor is checked separately.
    if (sourceFactor <= kKWGDriverBlend_SrcAlphaSaturate)
        mDevice->SetRenderState(kPXD3DRS_SrcBlend, kPXD3DBlendZero + sourceFactor);
    if (destinationFactor <= kKWGDriverBlend_SrcAlphaSaturate)
        mDevice->SetRenderState(kPXD3DRS_DestBlend, kPXD3DBlendZero + destinationFactor);
}

void cKWGDriverDirectX::AlphaFunc(Uint32 compareFunction, float reference)
{
    _Flush();
    if (!mDevice)
        return;
    if (compareFunction <= kKWGDriverCompare_Always)
        mDevice->SetRenderState(kPXD3DRS_AlphaFunc, kPXD3DCmpNever + compareFunction);
    // The reference goes from the range 0 to 1 to 0 to 255, so 0.5 becomes 128. It is set even if
    // the function was refused.
    mDevice->SetRenderState(kPXD3DRS_AlphaRef, _DirectXChannel(reference));
}

void cKWGDriverDirectX::ShadeModel(Uint32 mode)
{
    _Flush();
    if (mDevice && mode <= kKWGDriverShade_Smooth)
        mDevice->SetRenderState(kPXD3DRS_ShadeMode, mode == kKWGDriverShade_Flat
                                                        ? kPXD3DShadeFlat
                                                        : kPXD3DShadeGouraud);
}

// The target and parameter are ignored. The texture factor is one render state shared by all
// stages, so the last colour set applies to each stage that uses it.
void cKWGDriverDirectX::TexEnvfv(Uint32, Uint32, const float* values)
{
    _Flush();
    if (values)
        _SetState(kPXD3DRS_TextureFactor, _DirectXPack(values[0], values[1], values[2], values[3]));
}

// Takes the float and colour settings of the fog. The mode is refused here and set through Fogi,
// which in turn refuses the settings handled here.
void cKWGDriverDirectX::Fogfv(Uint32 parameter, const float* values)
{
    _Flush();
    if (!values)
        return;
    switch (parameter)
    {
        case kKWGDriverFogParam_Mode:
            mError = kKWGDriverError_InvalidEnum;
            break;
        case kKWGDriverFogParam_Color:
            _SetState(kPXD3DRS_FogColor, _DirectXPack(values[0], values[1], values[2], values[3]));
            break;
        case kKWGDriverFogParam_Density:
            _SetState(kPXD3DRS_FogDensity, _DirectXFloatBits(values[0]));
            break;
        case kKWGDriverFogParam_Start:
            _SetState(kPXD3DRS_FogStart, _DirectXFloatBits(values[0]));
            break;
        case kKWGDriverFogParam_End:
            _SetState(kPXD3DRS_FogEnd, _DirectXFloatBits(values[0]));
            break;
        default:
            break;
    }
}

void cKWGDriverDirectX::Fogi(Uint32 parameter, Uint32 value)
{
    // The mode is set for fog computed per vertex, so a device without vertex fog reports an
    // invalid operation and nothing changes.
    if (!(mCaps.vertexProcessingCaps & kPXD3DVertexProcessingFog))
    {
        _Unsupported();
        return;
    }
    _Flush();
    if (parameter == kKWGDriverFogParam_Mode)
    {
        if (value <= kKWGDriverFogValue_Linear)
            _SetState(kPXD3DRS_FogVertexMode, kDirectXFogMode[value]);
    }
    else if (parameter >= kKWGDriverFogParam_Color && parameter <= kKWGDriverFogParam_End)
        mError = kKWGDriverError_InvalidEnum;
}

// The flag avoids repeated device calls. Setting an ambient colour or a material alpha turns
// lighting on through here; only EnableLighting turns it off on request.
void cKWGDriverDirectX::_SwitchLightingOn()
{
    if (mbLightingOn)
        return;
    _SetState(kPXD3DRS_Lighting, 1);
    mbLightingOn = true;
}

void cKWGDriverDirectX::SetAmbientColor(float r, float g, float b)
{
    _Flush();
    _SwitchLightingOn();
    // With the material's ambient at 1, the ambient light set below is not scaled where the
    // material is the ambient source.
    mMaterial.ambient.r = mMaterial.ambient.g = mMaterial.ambient.b = 1.0f;
    if (mDevice)
        _Record(mDevice->SetMaterial(mMaterial));
    _SetState(kPXD3DRS_Ambient, _DirectXPack(r, g, b, 1.0f));
}

void cKWGDriverDirectX::SetMaterialAlpha(float alpha)
{
    _Flush();
    _SwitchLightingOn();
    mMaterial.diffuse.a = alpha;
    if (mDevice)
        _Record(mDevice->SetMaterial(mMaterial));
    // While the diffuse source is the vertex colour, the material's alpha has no effect, so an
    // alpha below 1 switches the source to the material. Back at 1 or above, the vertex colour
    // returns only if ColorMaterial last asked for it.
    if (alpha < 1.0f)
        _SetState(kPXD3DRS_DiffuseMaterialSource, kPXD3DMaterialSource);
    else if (mbColorMaterialDiffuse)
        _SetState(kPXD3DRS_DiffuseMaterialSource, kPXD3DColor1Source);
}

void cKWGDriverDirectX::ColorMaterial(bool ambient, bool diffuse)
{
    _Flush();
    // Remembered so that SetMaterialAlpha can return to the chosen diffuse source after a
    // translucent material.
    mbColorMaterialAmbient = ambient;
    mbColorMaterialDiffuse = diffuse;
    _SetState(kPXD3DRS_ColorVertex, 1);
    _SetState(kPXD3DRS_AmbientMaterialSource, ambient ? kPXD3DColor1Source : kPXD3DMaterialSource);
    _SetState(kPXD3DRS_DiffuseMaterialSource, diffuse ? kPXD3DColor1Source : kPXD3DMaterialSource);
}

void cKWGDriverDirectX::MatrixMode(Uint32 mode)
{
    mMatrixMode = mode;
}

// The matrix is 16 floats in rows for row vectors, with the translation in elements 12 to 14. It
// goes to whatever MatrixMode selected. A null pointer or a missing device leaves things as they
// are, apart from the flush.
void cKWGDriverDirectX::LoadMatrixf(const float* m)
{
    _Flush();
    if (!m || !mDevice)
        return;
    if (mMatrixMode == kKWGDriverMatrix_ModelView)
    {
        // The view flips z so that the projection's z negation cancels it.
        const float flip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        mDevice->SetTransform(kPXD3DTransformWorld, m);
        mDevice->SetTransform(kPXD3DTransformView, flip);
    }
    else if (mMatrixMode == kKWGDriverMatrix_Projection)
    {
        // The caller's matrix is kept unadjusted, because the adjustment below depends on the
        // viewport and _LoadProjection has to repeat it from the original.
        std::copy(m, m + 16, mProjection);
        sPXD3DViewport viewport;
        mDevice->GetViewport(viewport);
        // An empty viewport counts as one pixel here to avoid a division by zero.
        const float w = viewport.width ? static_cast<float>(viewport.width) : 1.0f;
        const float h = viewport.height ? static_cast<float>(viewport.height) : 1.0f;
        float p[16];
        for (int k = 0; k < 4; ++k)
        {
            // Adjusts the clip coordinates, where c[3] is the part that feeds w. Subtracting w /
            // 640 from x on a 640-pixel viewport moves the picture half a pixel left, as the full
            // width spans 2; y moves up half a pixel. (z + w) / 2 turns a depth range of -1 to 1
            // into 0 to 1.
            const float* c = m + 4 * k;
            p[4 * k] = c[0] - c[3] / w;
            p[4 * k + 1] = c[1] + c[3] / h;
            p[4 * k + 2] = (c[2] + c[3]) / 2.0f;
            p[4 * k + 3] = c[3];
        }
        // Negates the row that multiplies z, which undoes the z flip in the view matrix.
        for (int i = 8; i < 12; ++i)
            p[i] = -p[i];
        mDevice->SetTransform(kPXD3DTransformProjection, p);
    }
}

void cKWGDriverDirectX::LoadIdentity()
{
    LoadMatrixf(kDirectXIdentity);
}

// Sends the projection again after a viewport change, since its half-pixel shift depends on the
// viewport size. The selected matrix mode is put back afterwards.
void cKWGDriverDirectX::_LoadProjection()
{
    const Uint32 mode = mMatrixMode;
    mMatrixMode = kKWGDriverMatrix_Projection;
    // A copy is needed because LoadMatrixf writes its argument into mProjection, and std::copy
    // must not be given a destination that starts inside its source.
    const float saved[16] = {mProjection[0],  mProjection[1],  mProjection[2],  mProjection[3],
                             mProjection[4],  mProjection[5],  mProjection[6],  mProjection[7],
                             mProjection[8],  mProjection[9],  mProjection[10], mProjection[11],
                             mProjection[12], mProjection[13], mProjection[14], mProjection[15]};
    LoadMatrixf(saved);
    mMatrixMode = mode;
}

void cKWGDriverDirectX::Enable(Uint32 capability)
{
    _SwitchCapability(capability, true);
}

// Unlike Enable, which drops the result, this stores an outcome: success or a lost surface clears
// the error and other failures set it. Where no device call was made the error stays as it was.
void cKWGDriverDirectX::Disable(Uint32 capability)
{
    const std::optional<PXD3DResult> result = _SwitchCapability(capability, false);
    if (result)
        mError = PXD3DFailed(*result) && *result != kPXD3DSurfaceLost ? kKWGDriverError_InvalidEnum
                                                                      : kKWGDriverError_None;
}

std::optional<PXD3DResult> cKWGDriverDirectX::_SwitchCapability(Uint32 capability, bool on)
{
    if (capability == kKWGDriverCap_Texture)
    {
        // Texturing is a property of the current stage and is only recorded here. No flush is
        // needed yet, as ApplyChangedStages does one before it touches the device.
        if (mCurrentStage < mStages.size())
        {
            mStages[mCurrentStage].enabled = on;
            _MarkStage(mStages[mCurrentStage]);
        }
        return std::nullopt;
    }
    // Stops values from the bilinear one upwards from reaching the state table.
    if (capability >= kKWGDriverCap_Bilinear || !mDevice)
        return std::nullopt;
    if (capability == kKWGDriverCap_Fog &&
        !(mCaps.vertexProcessingCaps & kPXD3DVertexProcessingFog))
        return std::nullopt;
    _Flush();
    // Culling is the one capability whose state is not 0 or 1: on selects a cull direction, off
    // selects none.
    const Uint32 cull = on ? kPXD3DCullCW : kPXD3DCullNone;
    return mDevice->SetRenderState(kDirectXCapabilityState[capability],
                                   capability == kKWGDriverCap_CullFace ? cull
                                   : on                                 ? 1
                                                                        : 0);
}

// Most answers are read back from the device, so they show what it really holds. Texturing comes
// from the stage record, and bilinear filtering counts as always on while the device is not lost.
bool cKWGDriverDirectX::IsEnabled(Uint32 capability)
{
    if (mbDeviceLost)
        return false;
    if (capability == kKWGDriverCap_Texture)
        return mCurrentStage < mStages.size() && mStages[mCurrentStage].enabled;
    if (capability == kKWGDriverCap_Bilinear)
        return true;
    if (capability > kKWGDriverCap_Bilinear || !mDevice)
        return false;
    Uint32 value = 0;
    if (PXD3DFailed(mDevice->GetRenderState(kDirectXCapabilityState[capability], value)))
        return false;
    return capability == kKWGDriverCap_CullFace ? value != kPXD3DCullNone : value == 1;
}

void cKWGDriverDirectX::PolygonOffset(Uint32 units)
{
    _Flush();
    _SetState(kPXD3DRS_ZBias, units);
}

// The caller's y counts from the bottom edge, the device's from the top. On a target 480 high, y
// 100 and height 200 give a device y of 480 - 100 - 200 = 180.
void cKWGDriverDirectX::SetViewport(Sint32 x, Sint32 y, Sint32 width, Sint32 height)
{
    _Flush();
    if (!mDevice)
        return;
    const Uint32 W = mSavedViewport.width, H = mSavedViewport.height;
    const Uint32 x1 = std::min(static_cast<Uint32>(x), W);
    const Uint32 y1 = std::min(static_cast<Uint32>(y), H);
    // The sum is made in 64 bits so that a large width cannot wrap and pass the test; whatever
    // reaches past the edge is cut to what remains.
    const Uint32 w1 = static_cast<Uint64>(x1) + static_cast<Uint32>(width) > W
                          ? W - x1
                          : static_cast<Uint32>(width);
    const Uint32 h1 = static_cast<Uint64>(y1) + static_cast<Uint32>(height) > H
                          ? H - y1
                          : static_cast<Uint32>(height);
    sPXD3DViewport viewport = mSavedViewport;
    viewport.x = x1;
    viewport.y = H - y1 - h1;
    viewport.width = w1;
    viewport.height = h1;
    _Record(mDevice->SetViewport(viewport));
    // The projection contains a shift of half a pixel of the viewport, so it has to be sent again
    // for the new size.
    _LoadProjection();
}

void cKWGDriverDirectX::ResetViewport()
{
    _Flush();
    if (!mDevice)
        return;
    _Record(mDevice->SetViewport(mSavedViewport));
    _LoadProjection();
}

// Returns edges, not sizes: left, bottom, right, top, with y counted from the bottom. A device
// viewport at y 180 with height 200 on a 480-high target gives bottom 100 and top 300. Without a
// usable device all four are 0.
void cKWGDriverDirectX::GetViewport(Sint32 out[4])
{
    sPXD3DViewport viewport;
    if (mbDeviceLost || !mDevice || PXD3DFailed(mDevice->GetViewport(viewport)))
    {
        std::fill(out, out + 4, 0);
        return;
    }
    const Sint32 H = static_cast<Sint32>(mSavedViewport.height);
    out[0] = static_cast<Sint32>(viewport.x);
    out[1] = H - static_cast<Sint32>(viewport.y + viewport.height);
    out[2] = static_cast<Sint32>(viewport.x + viewport.width);
    out[3] = H - static_cast<Sint32>(viewport.y);
}

// Texture stages and combiners

void cKWGDriverDirectX::_MarkStage(sStage& stage)
{
    // Two levels of marking: the stage flag says which record to send, the driver flag lets a draw
    // skip the whole loop when nothing changed.
    stage.changed = true;
    mbStagesChanged = true;
}

void cKWGDriverDirectX::ActiveTexture(Uint32 unit)
{
    if (unit < mStageCount)
        mCurrentStage = unit;
    else
        mError = kKWGDriverError_InvalidValue;
}

void cKWGDriverDirectX::BindTexture(Uint32 target, Uint32 texture)
{
    if (target != kKWGDriverTexture2D)
    {
        mError = kKWGDriverError_InvalidEnum;
        return;
    }
    // Decides where TexParameteri writes: after BindTexture into the texture's own parameters as
    // well as the stage, after BindTextureToUnit only into the stage.
    mbBoundThroughBindTexture = true;
    if (mCurrentStage >= mStages.size())
        return;
    sStage& stage = mStages[mCurrentStage];
    Uint32 parameters[4] = {kKWGDriverTextureValue_Nearest, kKWGDriverTextureValue_Nearest,
                            kKWGDriverTextureValue_Repeat, kKWGDriverTextureValue_Repeat};
    // A name the table does not know takes the parameters of texture 0.
    if (!mTextures->GetParameters(texture, parameters))
        mTextures->GetParameters(0, parameters);
    stage.magFilter = parameters[0];
    stage.minFilter = parameters[1];
    stage.wrapS = parameters[2];
    stage.wrapT = parameters[3];
    stage.texture = texture;
    stage.hasAlpha = mTextures->HasAlpha(texture);
    // -1 matches no environment mode, so the operations are sent again even if the mode stays the
    // same. They depend on whether the texture has alpha.
    stage.appliedEnvMode = -1;
    _MarkStage(stage);
}

void cKWGDriverDirectX::BindTextureToUnit(Uint32 texture, Uint32 unit)
{
    if (unit >= mStages.size())
    {
        mError = kKWGDriverError_InvalidValue;
        return;
    }
    // The unit becomes the current one even when the texture is already bound there. In that case
    // the binding and its origin stay as they are.
    mCurrentStage = unit;
    sStage& stage = mStages[unit];
    if (stage.texture == texture)
        return;
    // The stage keeps its own filters and wrap modes; the new texture's stored parameters are not
    // loaded.
    mbBoundThroughBindTexture = false;
    stage.texture = texture;
    stage.hasAlpha = mTextures->HasAlpha(texture);
    stage.appliedEnvMode = -1;
    _MarkStage(stage);
}

Uint32 cKWGDriverDirectX::GetBoundTexture(Uint32 unit)
{
    if (unit >= mStages.size())
        return 0;
    // Asking also selects: the unit becomes the current stage for the calls that follow.
    mCurrentStage = unit;
    return mStages[unit].texture;
}

void cKWGDriverDirectX::TexParameteri(Uint32, Uint32 parameter, Uint32 value)
{
    if (mCurrentStage >= mStages.size())
        return;
    sStage& stage = mStages[mCurrentStage];
    if (mbBoundThroughBindTexture && !mTextures->SetParameter(stage.texture, parameter, value))
    {
        mError = kKWGDriverError_InvalidEnum;
        return;
    }
    // The parameter number is the index, in the same order GetParameters fills its array in
    // BindTexture. An unchanged value returns early, which spares the next draw a flush.
    Uint32* fields[4] = {&stage.magFilter, &stage.minFilter, &stage.wrapS, &stage.wrapT};
    if (parameter <= kKWGDriverTextureParam_WrapT)
    {
        if (*fields[parameter] == value)
            return;
        *fields[parameter] = value;
    }
    _MarkStage(stage);
}

void cKWGDriverDirectX::TexEnvi(Uint32, Uint32, Uint32 value)
{
    if (mCurrentStage >= mStages.size())
        return;
    // appliedEnvMode is not reset here: ApplyChangedStages compares it with the new mode and skips
    // the operations if they are equal.
    mStages[mCurrentStage].envMode = value;
    _MarkStage(mStages[mCurrentStage]);
}

void cKWGDriverDirectX::PixelStorei(Uint32 parameter, Sint32 value)
{
    // Negative values become 0, which TexImage2D takes to mean that rows are as long as the image
    // is wide.
    if (parameter == kKWGDriverUnpackRowLength)
        mUnpackRowLength = static_cast<Uint32>(std::max(value, 0));
}

cKWGDriverDirectX::sStage* cKWGDriverDirectX::_CombineStage()
{
    if (!mCurrentMode.textureCombine || mCurrentStage >= mStages.size())
    {
        mError = kKWGDriverError_InvalidValue;
        return nullptr;
    }
    return &mStages[mCurrentStage];
}

void cKWGDriverDirectX::SetCombineMode(Uint32 channel, Uint32 function)
{
    _SetCombineChannel(&sStage::colorFunction, &sStage::alphaFunction, channel, function);
}

void cKWGDriverDirectX::SetCombineScale(Uint32 channel, Uint32 scale)
{
    _SetCombineChannel(&sStage::colorScale, &sStage::alphaScale, channel, scale);
}

void cKWGDriverDirectX::SetCombineOperand(Uint32 argument, Uint32 operand)
{
    if (sStage* stage = _CombineStage())
        _SetCombineArgument(*stage, stage->colorOperands, stage->alphaOperands, argument, operand);
}

void cKWGDriverDirectX::SetCombineSource(Uint32 argument, Uint32 source)
{
    if (mCurrentStage >= mStages.size())
        return;
    sStage& stage = mStages[mCurrentStage];
    _SetCombineArgument(stage, stage.colorSources, stage.alphaSources, argument, source);
}

// The pointers to members choose which pair of fields is set, so function and scale share this
// code. A channel that is neither colour nor alpha changes no value.
void cKWGDriverDirectX::_SetCombineChannel(Uint32 sStage::*color, Uint32 sStage::*alpha,
                                           Uint32 channel, Uint32 value)
{
    sStage* stage = _CombineStage();
    if (!stage)
        return;
    if (channel == kKWGDriverCombine_Color)
        stage->*color = value;
    else if (channel == kKWGDriverCombine_Alpha)
        stage->*alpha = value;
    // The mode usually stays Combine while its settings change. Without this reset
    // ApplyChangedStages would see an equal mode and not send the new settings.
    stage->appliedEnvMode = -1;
    _MarkStage(*stage);
}

// Arguments 0 to 2 address the colour channel, and three more from kKWGDriverCombineAlphaArg0 the
// alpha channel.
void cKWGDriverDirectX::_SetCombineArgument(sStage& stage, Uint32 (&color)[3], Uint32 (&alpha)[3],
                                            Uint32 argument, Uint32 value)
{
    if (argument < 3)
        color[argument] = value;
    else if (argument >= kKWGDriverCombineAlphaArg0 && argument < kKWGDriverCombineAlphaArg0 + 3)
        alpha[argument - kKWGDriverCombineAlphaArg0] = value;
    stage.appliedEnvMode = -1;
    _MarkStage(stage);
}

void cKWGDriverDirectX::SetTextureCombiner(const GDriverCombinerDesc* desc, Uint32 unit)
{
    _Flush();
    if (!desc || unit >= mStages.size())
        return;
    sStage& stage = mStages[unit];
    stage.envMode = kKWGDriverEnvMode_Combine;
    stage.appliedEnvMode = -1;
    _MarkStage(stage);
    // This value asks only for the switch to combine mode; the functions and arguments already
    // recorded are kept.
    if (desc->colorFunction == 0xff)
        return;
    // An argument byte holds the source in its low four bits and the operand in the next two. 0x12
    // means source 2, the constant factor, with operand 1: code 3 for colour and 5 for alpha, both
    // of which _ApplyCombiner turns into the complement.
    constexpr Uint32 kColorOperand[4] = {2, 3, 4, 5};
    constexpr Uint32 kAlphaOperand[4] = {4, 5, 4, 5};
    stage.colorFunction = desc->colorFunction;
    stage.alphaFunction = desc->alphaFunction;
    for (int i = 0; i < 3; ++i)
    {
        stage.colorSources[i] = desc->colorArgs[i] & 0xf;
        stage.colorOperands[i] = kColorOperand[(desc->colorArgs[i] >> 4) & 3];
        stage.alphaSources[i] = desc->alphaArgs[i] & 0xf;
        stage.alphaOperands[i] = kAlphaOperand[(desc->alphaArgs[i] >> 4) & 3];
    }
    stage.colorScale = desc->colorScale;
    stage.alphaScale = desc->alphaScale;
}

// The low three bits name the coordinate set and the rest how coordinates are generated: 0x12 is
// camera position with set 2. Other upper bits, such as those of 8, are an error. The setting goes
// straight to the current stage and is not kept in its record.
void cKWGDriverDirectX::SetTexCoordIndex(Uint32 index)
{
    _Flush();
    Uint32 generation = 0;
    switch (index & ~7u)
    {
        case 0:
            break;
        case 0x10:
            generation = kPXD3DTexCoordCameraPosition;
            break;
        case 0x20:
            generation = kPXD3DTexCoordCameraNormal;
            break;
        case 0x30:
            generation = kPXD3DTexCoordCameraReflection;
            break;
        default:
            mError = kKWGDriverError_InvalidValue;
            return;
    }
    if (mDevice)
        mDevice->SetTextureStageState(mCurrentStage, kPXD3DTSS_TexCoordIndex,
                                      (index & 7) | generation);
}

void cKWGDriverDirectX::SetTextureMatrix(const float* m, Uint32 inputCount, Uint32 outputCount,
                                         Uint32 flags)
{
    _Flush();
    if (!mDevice)
        return;
    // An identity matrix changes nothing, so it is treated like null and the stage's transform is
    // switched off.
    const bool identity = m && std::equal(m, m + 16, kDirectXIdentity);
    if (!m || identity)
    {
        mDevice->SetTextureStageState(mCurrentStage, kPXD3DTSS_TextureTransformFlags, 0);
        return;
    }
    float copy[16];
    std::copy(m, m + 16, copy);
    // Negates the row that multiplies the third coordinate, for three inputs without flag 1 or
    // four inputs with it. A copy is changed, so the caller's matrix stays intact.
    if ((inputCount == 3 && !(flags & 1)) || (inputCount == 4 && (flags & 1)))
        for (int i = 8; i < 12; ++i)
            copy[i] = -copy[i];
    // Flag 2 makes the device divide the coordinates by the last one, as projected textures need.
    mDevice->SetTextureStageState(mCurrentStage, kPXD3DTSS_TextureTransformFlags,
                                  outputCount |
                                      ((flags & 2) ? kPXD3DTextureTransformProjected : 0));
    mDevice->SetTransform(kPXD3DTransformTexture0 + mCurrentStage, copy);
}

void cKWGDriverDirectX::GenTextures(Sint32 n, Uint32* textures)
{
    for (Sint32 i = 0; textures && i < n; ++i)
        textures[i] = mTextures->AllocateName();
}

void cKWGDriverDirectX::DeleteTextures(Sint32 n, const Uint32* textures)
{
    // Off until a device has been set up fully and again once it is destroyed; deletions outside
    // that time are ignored. Name 0 is skipped.
    if (!mbTextureDeletionReady || !textures)
        return;
    for (Sint32 i = 0; i < n; ++i)
        if (textures[i])
            mTextures->DeleteTexture(textures[i]);
}

bool cKWGDriverDirectX::IsTexture(Uint32 texture)
{
    return mTextures->IsTexture(texture);
}

// A texture counts as resident when its name is known. The return value is true whatever the
// single answers are.
bool cKWGDriverDirectX::AreTexturesResident(Sint32 n, const Uint32* textures, Uint8* residences)
{
    for (Sint32 i = 0; textures && residences && i < n; ++i)
        residences[i] = mTextures->IsTexture(textures[i]);
    return true;
}

void cKWGDriverDirectX::PrioritizeTextures(Sint32 n, const Uint32* textures,
                                           const float* priorities)
{
    for (Sint32 i = 0; textures && priorities && i < n; ++i)
        mTextures->SetPriority(textures[i], priorities[i]);
}

// Uploads into the texture bound to the current stage, so one other than 0 has to be bound first.
void cKWGDriverDirectX::TexImage2D(Uint32, Sint32 level, Uint32 internalFormat, Sint32 width,
                                   Sint32 height, Sint32, Uint32 pixelFormat, Uint32 pixelType,
                                   const void* pixels)
{
    if (width < 1 || height < 1 || mCurrentStage >= mStages.size() ||
        !mStages[mCurrentStage].texture)
    {
        mError = kKWGDriverError_InvalidValue;
        return;
    }
    const Uint32 texture = mStages[mCurrentStage].texture;
    cKWD3DTextureRecord* record = mTextures->GetRecord(texture);
    if (!record)
    {
        mError = kKWGDriverError_InvalidValue;
        return;
    }
    // The surface is made by the first upload, with one level and that upload's size and format.
    // Later uploads write into the existing surface.
    if (!record->surface &&
        !mTextures->CreateTexture(texture, record->flags, internalFormat,
                                  static_cast<Uint32>(width), static_cast<Uint32>(height), 1))
    {
        mError = kKWGDriverError_InvalidValue;
        return;
    }
    // With a row length of 256 set and an image 64 wide, the source advances 256 pixels per row,
    // which allows uploading a part of a larger picture.
    const Sint32 rowLength = mUnpackRowLength ? static_cast<Sint32>(mUnpackRowLength) : width;
    if (!mTextures->UpdateTexture(texture, level, 0, 0, width, height, pixelFormat, pixelType,
                                  rowLength, pixels))
        mError = kKWGDriverError_InvalidOperation;
}

Uint32 cKWGDriverDirectX::CreateTexture(Uint32 internalFormat, Uint32 width, Uint32 height,
                                        Uint32 levels, Uint32 reserved)
{
    const Uint32 name = mTextures->AllocateName();
    if (!mTextures->CreateTexture(name, reserved, internalFormat, width, height, levels))
        mError = kKWGDriverError_InvalidOperation;
    // The name is returned even if no surface could be made; that failure shows only through
    // GetError.
    return name;
}

void cKWGDriverDirectX::UpdateTexture(Uint32 texture, Sint32 level, Sint32 x, Sint32 y,
                                      Sint32 width, Sint32 height, Uint32 pixelFormat,
                                      Uint32 pixelType, Sint32 rowLength, const void* pixels)
{
    // Queued draws may still use the old texels, so they are drawn before the texture changes.
    _Flush();
    if (!mTextures->UpdateTexture(texture, level, x, y, width, height, pixelFormat, pixelType,
                                  rowLength, pixels))
        mError = kKWGDriverError_InvalidOperation;
}

// Sends the recorded changes to the device. The draw calls run it before they submit, and the
// batcher before it draws a locked slot.
void cKWGDriverDirectX::ApplyChangedStages()
{
    if (!mbStagesChanged)
        return;
    // The queued draws were submitted under the old stage settings, so they are issued before the
    // first of these changes.
    _Flush();
    for (Uint32 i = 0; i < mStages.size(); ++i)
    {
        sStage& stage = mStages[i];
        if (!stage.changed)
            continue;
        stage.changed = false;
        // The environment is sent only for a stage that has a usable texture and whose mode
        // differs from the one last sent.
        if (_ApplyBinding(i, stage) && static_cast<Sint32>(stage.envMode) != stage.appliedEnvMode)
        {
            stage.appliedEnvMode = static_cast<Sint32>(stage.envMode);
            _ApplyEnvironment(i, stage);
        }
    }
    mbStagesChanged = false;
}

bool cKWGDriverDirectX::_ApplyBinding(Uint32 index, sStage& stage)
{
    cKWD3DTextureRecord* record = mTextures->GetRecord(stage.texture);
    if (!stage.enabled || !record || !record->surface)
    {
        // Disabling overwrites the stage's operations, so the remembered mode is dropped. When the
        // texture comes back, the operations are sent again.
        stage.appliedEnvMode = -1;
        mDevice->SetTextureStageState(index, kPXD3DTSS_ColorOp, kPXD3DOpDisable);
        mDevice->SetTextureStageState(index, kPXD3DTSS_AlphaOp, kPXD3DOpDisable);
        return false;
    }
    mDevice->SetTexture(index, record->surface);
    if (stage.magFilter <= kKWGDriverTextureValue_Linear)
        mDevice->SetTextureStageState(index, kPXD3DTSS_MagFilter,
                                      stage.magFilter ? kPXD3DFilterLinear : kPXD3DFilterPoint);
    struct sMinification
    {
        Uint32 value, min, mip;
    };
    // Maps one minification value to the device's two filters: the one within a level and the one
    // between levels. 0 and 1 use no mipmaps, while 5, for example, is linear within the nearest
    // level. A value not listed leaves the filters unchanged.
    constexpr sMinification kMinification[] = {
        {0, kPXD3DFilterPoint, kPXD3DFilterNone},   {1, kPXD3DFilterLinear, kPXD3DFilterNone},
        {4, kPXD3DFilterPoint, kPXD3DFilterPoint},  {5, kPXD3DFilterLinear, kPXD3DFilterPoint},
        {6, kPXD3DFilterPoint, kPXD3DFilterLinear}, {7, kPXD3DFilterLinear, kPXD3DFilterLinear}};
    for (const sMinification& m : kMinification)
        if (m.value == stage.minFilter)
        {
            mDevice->SetTextureStageState(index, kPXD3DTSS_MinFilter, m.min);
            mDevice->SetTextureStageState(index, kPXD3DTSS_MipFilter, m.mip);
        }
    const Uint32 wraps[2] = {stage.wrapS, stage.wrapT};
    const Uint32 addresses[2] = {kPXD3DTSS_AddressU, kPXD3DTSS_AddressV};
    // Only clamp and repeat are passed on; other wrap values leave the device's addressing as it
    // was.
    for (int i = 0; i < 2; ++i)
        if (wraps[i] == kKWGDriverTextureValue_Clamp || wraps[i] == kKWGDriverTextureValue_Repeat)
            mDevice->SetTextureStageState(
                index, addresses[i],
                wraps[i] == kKWGDriverTextureValue_Clamp ? kPXD3DAddressClamp : kPXD3DAddressWrap);
    return true;
}

void cKWGDriverDirectX::_ApplyEnvironment(Uint32 index, const sStage& stage)
{
    auto set = [&](Uint32 state, Uint32 value)
    { mDevice->SetTextureStageState(index, state, value); };
    switch (stage.envMode)
    {
        case kKWGDriverEnvMode_Replace:
            set(kPXD3DTSS_ColorArg1, kPXD3DArgTexture);
            set(kPXD3DTSS_ColorOp, kPXD3DOpSelectArg1);
            set(kPXD3DTSS_AlphaArg1, kPXD3DArgTexture);
            set(kPXD3DTSS_AlphaOp, kPXD3DOpSelectArg1);
            break;
        case kKWGDriverEnvMode_Modulate:
            set(kPXD3DTSS_ColorOp, kPXD3DOpModulate);
            set(kPXD3DTSS_ColorArg1, kPXD3DArgTexture);
            set(kPXD3DTSS_ColorArg2, kPXD3DArgCurrent);
            // Without an alpha channel in the texture, the alpha from the stage before passes
            // through unchanged instead of being multiplied.
            if (stage.hasAlpha)
            {
                set(kPXD3DTSS_AlphaOp, kPXD3DOpModulate);
                set(kPXD3DTSS_AlphaArg1, kPXD3DArgTexture);
                set(kPXD3DTSS_AlphaArg2, kPXD3DArgCurrent);
            }
            else
            {
                set(kPXD3DTSS_AlphaOp, kPXD3DOpSelectArg1);
                set(kPXD3DTSS_AlphaArg1, kPXD3DArgCurrent);
            }
            break;
        // The texture's alpha blends its colour over the current one, and the current alpha is
        // kept. A texture without alpha covers the colour entirely.
        case kKWGDriverEnvMode_Decal:
            if (stage.hasAlpha)
            {
                set(kPXD3DTSS_ColorArg1, kPXD3DArgTexture);
                set(kPXD3DTSS_ColorOp, kPXD3DOpBlendTextureAlpha);
                set(kPXD3DTSS_ColorArg2, kPXD3DArgCurrent);
                set(kPXD3DTSS_AlphaOp, kPXD3DOpSelectArg2);
                set(kPXD3DTSS_AlphaArg2, kPXD3DArgCurrent);
            }
            else
            {
                set(kPXD3DTSS_ColorOp, kPXD3DOpSelectArg1);
                set(kPXD3DTSS_ColorArg1, kPXD3DArgTexture);
                set(kPXD3DTSS_AlphaOp, kPXD3DOpSelectArg1);
                set(kPXD3DTSS_AlphaArg1, kPXD3DArgCurrent);
            }
            break;
        case kKWGDriverEnvMode_Blend:
            set(kPXD3DTSS_ColorOp, kPXD3DOpDisable);
            set(kPXD3DTSS_AlphaOp, kPXD3DOpDisable);
            break;
        case kKWGDriverEnvMode_Combine:
        case kKWGDriverEnvMode_Combine4:
            // Colour and alpha have separate functions, arguments and scales, so the same routine
            // runs once for each.
            _ApplyCombiner(index, stage, false);
            _ApplyCombiner(index, stage, true);
            break;
        default:
            break;
    }
}

void cKWGDriverDirectX::_ApplyCombiner(Uint32 index, const sStage& stage, bool alpha)
{
    const Uint32* sources = alpha ? stage.alphaSources : stage.colorSources;
    const Uint32* operands = alpha ? stage.alphaOperands : stage.colorOperands;
    auto argument = [&](int i)
    {
        // Sources past the table fall back to the diffuse colour.
        Uint32 value = sources[i] < 4 ? kDirectXSourceArg[sources[i]] : kPXD3DArgDiffuse;
        if (alpha)
            return value | (operands[i] == 5 ? kPXD3DArgComplement : 0);
        // Operand codes 3 and 5 invert the argument, 4 and 5 spread its alpha over the colour.
        // Code 5 therefore does both. For the alpha channel only the inversion matters.
        if (operands[i] == 3 || operands[i] == 5)
            value |= kPXD3DArgComplement;
        if (operands[i] == 4 || operands[i] == 5)
            value |= kPXD3DArgAlphaReplicate;
        return value;
    };
    const Uint32 function = alpha ? stage.alphaFunction : stage.colorFunction;
    const Uint32 scale = alpha ? stage.alphaScale : stage.colorScale;
    Uint32 op = kPXD3DOpDisable;
    switch (function)
    {
        case kKWGDriverCombineFn_Replace:
            op = kPXD3DOpSelectArg1;
            break;
        case kKWGDriverCombineFn_Modulate:
            // The scale is an exponent: 0, 1 and 2 multiply by 1, 2 and 4. Larger values disable
            // the channel.
            op = scale == 0 ? kPXD3DOpModulate
                            : (scale == 1 ? kPXD3DOpModulate2x
                                          : (scale == 2 ? kPXD3DOpModulate4x : kPXD3DOpDisable));
            break;
        case kKWGDriverCombineFn_Add:
            op = kPXD3DOpAdd;
            break;
        case kKWGDriverCombineFn_AddSigned:
            op = scale == 0 ? kPXD3DOpAddSigned : kPXD3DOpAddSigned2x;
            break;
        case kKWGDriverCombineFn_Interpolate:
        {
            // The device has no free third argument here: the blend operation itself names whose
            // alpha weighs the two arguments. The third source selects that operation, and its
            // operand is not used.
            constexpr Uint32 kBlend[4] = {kPXD3DOpBlendTextureAlpha, kPXD3DOpBlendCurrentAlpha,
                                          kPXD3DOpBlendFactorAlpha, kPXD3DOpBlendDiffuseAlpha};
            op = sources[2] < 4 ? kBlend[sources[2]] : kPXD3DOpDisable;
            break;
        }
        case kKWGDriverCombineFn_Dot3:
            op = kPXD3DOpDotProduct3;
            break;
        default:
            break;
    }
    mDevice->SetTextureStageState(index, alpha ? kPXD3DTSS_AlphaArg1 : kPXD3DTSS_ColorArg1,
                                  argument(0));
    mDevice->SetTextureStageState(index, alpha ? kPXD3DTSS_AlphaArg2 : kPXD3DTSS_ColorArg2,
                                  argument(1));
    mDevice->SetTextureStageState(index, alpha ? kPXD3DTSS_AlphaOp : kPXD3DTSS_ColorOp, op);
}

// Draw calls

void cKWGDriverDirectX::SetVertexArray(Sint32 vertexFormat, Uint32 stride, const void* vertices)
{
    // Only the pointer is kept. The vertices are read at each draw call, so the array has to
    // remain valid until the last draw that uses it. A stride of 0 means tightly packed vertices.
    mVertexFormat = vertexFormat;
    mVertexSize = KWGetVertexFormatSize(vertexFormat);
    mStride = stride ? stride : mVertexSize;
    mVertices = vertices;
}

Uint32 cKWGDriverDirectX::TranslateVertexFormat(Sint32 code)
{
    return KWTranslateVertexFormat(code);
}

Uint32 cKWGDriverDirectX::BuildVertexFormat(Uint32 count, const Uint32* elementTypes)
{
    return KWBuildVertexFormat(count, elementTypes);
}

Uint32 cKWGDriverDirectX::GetVertexFormatSize(Sint32 format)
{
    return KWGetVertexFormatSize(format);
}

Uint32 cKWGDriverDirectX::GetVertexElementOffset(Sint32 format, Uint32 elementType, Uint32 index)
{
    return KWGetVertexElementOffset(format, elementType, index);
}

Uint32 cKWGDriverDirectX::GetVertexElementCount(Sint32 format, Uint32 elementType)
{
    return KWGetVertexElementCount(format, elementType);
}

void cKWGDriverDirectX::DrawArrays(Uint32 primitive, Sint32 first, Sint32 count)
{
    // The batcher is detached while the device is lost, so draws are dropped until SwapBuffers has
    // recovered it.
    if (!mBatcher->IsAttached())
        return;
    // Runs before the range check, so even an empty draw brings the stages up to date.
    ApplyChangedStages();
    if (count <= 0 || first < 0)
        return;
    _Draw(primitive, static_cast<Uint32>(first), static_cast<Uint32>(count), nullptr, 0, nullptr);
}

void cKWGDriverDirectX::DrawElements(Uint32 primitive, Sint32 count, Uint32 indexType,
                                     const void* indices)
{
    if (!mBatcher->IsAttached())
        return;
    ApplyChangedStages();
    if (count <= 0 || !indices)
        return;
    // The vertex range is not known yet; _Draw finds it while it reads the indices.
    _Draw(primitive, 0, static_cast<Uint32>(count), nullptr, indexType, indices);
}

// Turns a draw into one batcher submission. Plain lists, points and lines without indices go
// through as they are. The others get 16-bit indices in the batcher's index space, and strips,
// fans and quads are rewritten as triangle lists.
void cKWGDriverDirectX::_Draw(Uint32 primitive, Uint32 first, Uint32 count, const Uint16*,
                              Uint32 indexType, const void* rawIndices)
{
    // Strips and fans are lists here, unlike in the batcher's own table, because the batcher can
    // merge only lists. Turning them into indexed lists lets neighbouring draws join.
    constexpr Uint32 kDeviceType[8] = {kPXD3DTriangleList, kPXD3DTriangleList, kPXD3DTriangleList,
                                       kPXD3DPointList,    kPXD3DLineList,     kPXD3DLineStrip,
                                       kPXD3DTriangleList, kPXD3DTriangleList};
    if (primitive > kKWGDriverPrimitive_QuadStrip)
    {
        if (!rawIndices)
            mError = kKWGDriverError_InvalidEnum;
        return;
    }
    // Index values and counts are 16-bit: one draw covers at most 65535 of them.
    count = std::min<Uint32>(count, 0xffff);
    const bool generated = primitive == kKWGDriverPrimitive_TriangleStrip ||
                           primitive == kKWGDriverPrimitive_TriangleFan ||
                           primitive == kKWGDriverPrimitive_Quads ||
                           primitive == kKWGDriverPrimitive_QuadStrip;
    PXD3DResult result = kPXD3DOk;
    if (!rawIndices && !generated)
        result = mBatcher->Submit(mVertexFormat, kDeviceType[primitive], mStride, first, count,
                                  mVertices, 0, nullptr);
    else
    {
        // Updated by each index read, these bound the vertices the draw uses, so that only this
        // range is copied into the vertex buffer.
        Uint32 smallest = 0xffff, largest = 0;
        auto read = [&](Uint32 i) -> Uint16
        {
            Uint32 value = i;
            if (rawIndices)
            {
                if (indexType == kKWGDriverType_UnsignedByte || indexType == kKWGDriverType_Byte)
                    value = static_cast<const Uint8*>(rawIndices)[i];
                else if (indexType == kKWGDriverType_UnsignedInt || indexType == kKWGDriverType_Int)
                {
                    Uint32 wide = 0;
                    // Copied bytewise because the caller's index array need not be aligned for its
                    // type.
                    std::memcpy(&wide, static_cast<const Uint8*>(rawIndices) + 4 * size_t(i), 4);
                    value = wide;
                }
                else
                {
                    Uint16 narrow = 0;
                    std::memcpy(&narrow, static_cast<const Uint8*>(rawIndices) + 2 * size_t(i), 2);
                    value = narrow;
                }
            }
            // Wider index values are cut to 16 bits, the only size the index space holds.
            const Uint16 index = static_cast<Uint16>(value);
            smallest = std::min<Uint32>(smallest, index);
            largest = std::max<Uint32>(largest, index);
            return index;
        };
        const Uint32 indexCount = generated ? _DirectXGeneratedCount(primitive, count) : count;
        // Too few vertices for a single triangle: nothing to allocate or submit.
        if (!indexCount)
            return;
        Uint16* space = mBatcher->AllocIndices(indexCount);
        if (generated)
            _DirectXGenerate(primitive, count, read, space, indexCount);
        else
            for (Uint32 i = 0; i < count; ++i)
                space[i] = read(i);
        // A plain array draws from its first vertex on; indices count from the array's start.
        const Uint32 base = rawIndices ? 0 : first;
        // The generated positions start at 0. For a strip with first 10 and 4 vertices, 0 1 2, 2 1
        // 3 becomes 10 11 12, 12 11 13, because Submit expects indices into the caller's array and
        // subtracts first again.
        if (!rawIndices)
            for (Uint32 i = 0; i < indexCount; ++i)
                space[i] = static_cast<Uint16>(space[i] + base);
        // For the indices 7, 5, 9 this gives low 5 and 5 vertices, so Submit copies vertices 5 to
        // 9 and shifts the indices to match.
        const Uint32 low = rawIndices ? smallest : first;
        const Uint32 vertexCount = rawIndices ? largest - smallest + 1 : count;
        result = mBatcher->Submit(mVertexFormat, kDeviceType[primitive], mStride, low, vertexCount,
                                  mVertices, indexCount, space);
    }
    _Record(result);
}

// Scenes, presentation and lost devices

void cKWGDriverDirectX::_BeginScene()
{
    // Does nothing when a scene is already open, so callers need not track it.
    if (mbInScene || !mDevice)
        return;
    mError = kKWGDriverError_None;
    const PXD3DResult result = mDevice->BeginScene();
    _Record(result);
    // If the device says a scene is already open, that counts as begun, so that _EndScene will
    // close it.
    if (!PXD3DFailed(result) || result == kPXD3DSceneOpen)
        mbInScene = true;
    // Stage records return to their defaults with each scene, so bindings, filters and combiner
    // settings have to be made again every frame. The changed flag is carried over to keep pending
    // marks.
    for (sStage& stage : mStages)
    {
        const bool changed = stage.changed;
        stage = sStage();
        stage.changed = changed;
    }
}

void cKWGDriverDirectX::_EndScene()
{
    if (!mbInScene || !mDevice)
        return;
    const PXD3DResult result = mDevice->EndScene();
    if (PXD3DFailed(result))
        mError = result == kPXD3DSurfaceLost ? kKWGDriverError_None : kKWGDriverError_InvalidEnum;
    mbInScene = false;
}

void cKWGDriverDirectX::_Post(Uint32 type)
{
    cKWRefPtr<cIKWMessageServer> server;
    // Without a message server nothing is posted and no error is recorded.
    if (!GetMessageServer(server) || !server)
        return;
    cKWRefPtr<cKWMessage> message = KWCreateMessage(type);
    if (message)
        server->Post(message, false);
}

// Ends one frame and begins the next, and is the only place that notices a lost device. A loss is
// handled once; later calls return early until the device can be used again, then one call
// rebuilds it without presenting anything.
void cKWGDriverDirectX::SwapBuffers()
{
    if (!mDeviceObject)
        return;
    if (PXD3DFailed(mDeviceObject->TestCooperativeLevel()))
    {
        if (mbDeviceLost)
            return;
        mbDeviceLost = true;
        // Posted before the surfaces are released below.
        _Post(kDirectXDeviceLost);
        mTextures->ReleaseSurfaces();
        mBatcher->Detach();
        // The null device takes the real one's place, so state calls made during the loss still
        // have an object to go to and need no check of their own.
        auto* null = new cKWD3DNullDevice();
        if (mDevice)
            mDevice->Release();
        mDevice = null;
        mbInScene = false;
        _DirectXRelease(mRenderTarget);
        _DirectXRelease(mFurtherSurface);
        _DirectXRelease(mDepthSurface);
        // The driver's own references are given up first, then the device object drops its
        // surfaces; it stays alive itself because it has to make the new device.
        mDeviceObject->ReleaseSurfaces();
        return;
    }
    if (mbDeviceLost)
    {
        // A failure leaves mbDeviceLost set, so the next call tries again.
        if (PXD3DFailed(mDeviceObject->CreateDevice()))
        {
            _EndScene();
            mDeviceObject->ReleaseSurfaces();
            return;
        }
        mbDeviceLost = false;
        mbInScene = false;
        // Releases the null device before _HoldDeviceSurfaces overwrites the pointer with the new
        // one.
        if (mDevice)
            mDevice->Release();
        _HoldDeviceSurfaces();
        _DirectXRelease(mRenderTarget);
        mDevice->GetRenderTarget(&mRenderTarget);
        _ApplyStartingState();
        if (!mBatcher->IsAttached())
            mBatcher->Attach(this, mSystem, mDevice);
        // Surfaces exist again before the messages go out, as those tell listeners that textures
        // can be restored.
        mTextures->RestoreSurfaces(mDevice);
        _Post(kDirectXRestoreTextures);
        _Post(kDirectXDeviceRestored);
        return;
    }
    // The queue has to be drawn inside the scene, and the scene has to end before it is presented,
    // so this order is fixed.
    _Record(mBatcher->Flush());
    _EndScene();
    _Record(mDeviceObject->Present(kPXD3DOk));
    if (!mBatcher->IsAttached())
        mBatcher->Attach(this, mSystem, mDevice);
    _BeginScene();
}

// Image drawing has no place in this driver.

void cKWGDriverDirectX::DrawPixels(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32, const void*,
                                   bool, const void*)
{
    _Unsupported();
}

void cKWGDriverDirectX::DrawPixelsScaled(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32, Uint32,
                                         Uint32, const void*, bool, const void*)
{
    _Unsupported();
}

void cKWGDriverDirectX::DrawPixelsWithColor(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32,
                                            const void*, bool, const void*, Uint32)
{
    _Unsupported();
}

void cKWGDriverDirectX::DrawPixelsScaledWithColor(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32,
                                                  Uint32, Uint32, const void*, bool, const void*,
                                                  Uint32)
{
    _Unsupported();
}

void cKWGDriverDirectX::DrawPixelsWithColor2(Sint32, Sint32, Sint32, Sint32, Uint32, Uint32,
                                             const void*, bool, const void*, Uint32)
{
    _Unsupported();
}

void cKWGDriverDirectX::DrawPixelsScaledWithColor2(Sint32, Sint32, Sint32, Sint32, Sint32, Sint32,
                                                   Uint32, Uint32, const void*, bool, const void*,
                                                   Uint32)
{
    _Unsupported();
}

// Lighting

sPXD3DLight* cKWGDriverDirectX::_Light(Uint32 light)
{
    // Light numbers come from callers: one at or past the device's light count is refused
    // rather than growing the array up to it.
    const Uint32 limit = mCaps.maxActiveLights ? mCaps.maxActiveLights : kDirectXDefaultLights;
    if (light >= limit)
    {
        mError = kKWGDriverError_InvalidValue;
        return nullptr;
    }
    // Lights up to the wanted number are created with defaults. Asking for light 3 first makes
    // lights 0 to 3, though only light 3 is then sent to the device.
    while (mLights.size() <= light)
    {
        sPXD3DLight fresh;
        fresh.type = kPXD3DLightPoint;
        fresh.direction[2] = 10.0f;
        // The largest range whose square still fits in a float.
        fresh.range = std::sqrt(FLT_MAX);
        fresh.falloff = 1.0f;
        fresh.theta = 0.78f;
        fresh.phi = 1.57f;
        mLights.push_back(fresh);
    }
    // Points into a vector that may grow, so it must not be kept beyond the next call with a
    // higher light number.
    return &mLights[light];
}

void cKWGDriverDirectX::EnableLighting(bool on)
{
    // Compared with the mirrored state, so a call that changes nothing costs no flush.
    if (on == mbLightingOn)
        return;
    mbLightingOn = on;
    _Flush();
    _SetState(kPXD3DRS_Lighting, on);
}

void cKWGDriverDirectX::EnableLight(Uint32 light, bool on)
{
    _Flush();
    if (mDevice)
        _Record(mDevice->LightEnable(light, on));
}

void cKWGDriverDirectX::SetLightModelAmbient(float r, float g, float b, float)
{
    _Flush();
    _SetState(kPXD3DRS_Ambient, _DirectXPack(r, g, b, 1.0f));
}

void cKWGDriverDirectX::SetLightColor(Uint32 light, const float* ambient, const float* diffuse,
                                      const float* specular)
{
    sPXD3DLight* record = _Light(light);
    if (!record)
        return;
    // The device takes a light only as a whole. The record keeps the parts the caller does not
    // pass, so they are sent again unchanged.
    _DirectXCopyColor(record->ambient, ambient);
    _DirectXCopyColor(record->diffuse, diffuse);
    _DirectXCopyColor(record->specular, specular);
    _Flush();
    if (mDevice)
        _Record(mDevice->SetLight(light, *record));
}

void cKWGDriverDirectX::SetLightParam(Uint32 light, Uint32 which, const float* rgba)
{
    sPXD3DLight* record = _Light(light);
    if (!record)
        return;
    sPXD3DColorValue* colors[3] = {&record->ambient, &record->diffuse, &record->specular};
    // which selects ambient, diffuse or specular as 0, 1 or 2. Any other value changes nothing,
    // and the record is sent as it is.
    if (which < 3 && rgba)
        *colors[which] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    _Flush();
    if (mDevice)
        _Record(mDevice->SetLight(light, *record));
}

void cKWGDriverDirectX::LightingReserved8(Uint32, Uint32) {}

void cKWGDriverDirectX::LightingReserved9(Uint32, Uint32) {}

void cKWGDriverDirectX::SetMaterial(const float* ambient, const float* diffuse,
                                    const float* specular, const float* emission, float shininess)
{
    _DirectXCopyColor(mMaterial.ambient, ambient);
    _DirectXCopyColor(mMaterial.diffuse, diffuse);
    _DirectXCopyColor(mMaterial.specular, specular);
    _DirectXCopyColor(mMaterial.emissive, emission);
    // A negative shininess means keep the current value, as a null pointer does for the colours.
    if (shininess >= 0.0f)
        mMaterial.power = shininess;
    _Flush();
    if (mDevice)
        _Record(mDevice->SetMaterial(mMaterial));
}

void cKWGDriverDirectX::SetMaterialParam(Uint32 which, const float* values)
{
    sPXD3DColorValue* colors[4] = {&mMaterial.ambient, &mMaterial.diffuse, &mMaterial.specular,
                                   &mMaterial.emissive};
    // Values 0 to 3 select a colour of four floats, while 4 selects the power, for which only
    // values[0] is read.
    if (values && which < 4)
        *colors[which] = {values[0], values[1], values[2], values[3]};
    else if (values && which == 4)
        mMaterial.power = values[0];
    _Flush();
    if (mDevice)
        _Record(mDevice->SetMaterial(mMaterial));
}

// Screen capture

namespace
{

// Each channel of a 16-bit pixel as value x 255 / its field's maximum, a missing one 0xff.
Uint32 _CaptureField(Uint32 v, Uint32 mask)
{
    // The search below needs at least one set bit, so an absent field returns early, as fully on.
    if (!mask)
        return 0xff;
    Uint32 shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    // With mask 0x1f the maximum is 31, so 31 gives 255 and 16 gives 16 * 255 / 31 = 131, rounded
    // down.
    return ((v & mask) >> shift) * 255 / (mask >> shift);
}

} // namespace

// The 0xAARRGGBB pixel of every 16-bit value of the format, made once for its masks: a capture
// looks each pixel up rather than dividing per channel.
const std::vector<Uint32>& cKWGDriverDirectX::_CaptureTable16(const sPXD3DPixelFormat& f)
{
    const std::array<Uint32, 4> masks = {f.alphaMask, f.redMask, f.greenMask, f.blueMask};
    // Built again only when a target with other masks is captured. In 5-6-5 format, entry 0xf800
    // is 0xffff0000, opaque red.
    if (mCaptureTable.empty() || masks != mCaptureTableMasks)
    {
        mCaptureTableMasks = masks;
        mCaptureTable.resize(0x10000);
        for (Uint32 v = 0; v < 0x10000; ++v)
            mCaptureTable[v] = _CaptureField(v, f.alphaMask) << 24 |
                               _CaptureField(v, f.redMask) << 16 |
                               _CaptureField(v, f.greenMask) << 8 | _CaptureField(v, f.blueMask);
    }
    return mCaptureTable;
}

// Copies a rectangle of the render target into a bitmap and returns it, or null on failure. A
// bitmap passed in is returned without an added reference; one made here belongs to the caller.
cIKWBitmap* cKWGDriverDirectX::CaptureScreen(Sint32 x, Sint32 y, Sint32 width, Sint32 height,
                                             cIKWBitmap* target)
{
    if (mbDeviceLost || !mRenderTarget)
        return nullptr;
    // Draws still queued belong in the picture, so they are issued before the target is read.
    _Flush();
    const Sint32 targetWidth = static_cast<Sint32>(mRenderTarget->GetWidth());
    const Sint32 targetHeight = static_cast<Sint32>(mRenderTarget->GetHeight());
    // Only the captured rectangle of the frame is brought into the target's memory.
    sPXRect area;
    area.left = std::max(x, 0);
    area.top = std::max(y, 0);
    // The sum is made in 64 bits, so a large width cannot overflow before it is clamped to the
    // target.
    area.right =
        static_cast<Sint32>(std::clamp<Sint64>(static_cast<Sint64>(x) + width, 0, targetWidth));
    area.bottom =
        static_cast<Sint32>(std::clamp<Sint64>(static_cast<Sint64>(y) + height, 0, targetHeight));
    auto lockTarget = [this, &area](sPXD3DLockedRect& lock)
    {
        // A target that is still being drawn to is tried again, at most 64 times, so the loop
        // cannot hang on a busy device.
        PXD3DResult result = kPXD3DWasStillDrawing;
        for (int tries = 0; result == kPXD3DWasStillDrawing && tries < 64; ++tries)
            result = mRenderTarget->LockArea(lock, kPXD3DLockWait, area);
        return !PXD3DFailed(result);
    };
    sPXD3DLockedRect lock;
    // Whether the target can be locked is tested once and remembered. If it cannot, later captures
    // return null without trying.
    if (!mbCaptureTested)
    {
        mbCaptureTested = true;
        mbTargetLockable = lockTarget(lock);
        if (mbTargetLockable)
            mRenderTarget->Unlock();
    }
    if (!mbTargetLockable || !lockTarget(lock))
        return nullptr;
    // Owns a bitmap made here until the end, so an early return releases it.
    cKWRefPtr<cIKWBitmap> made;
    if (!target)
    {
        cIKWGraphicSystem* system = KWGetCachedGraphicSystem();
        cIKWBitmap* fresh = nullptr;
        if (!system || !system->CreateBitmap(&fresh) || !fresh)
        {
            mRenderTarget->Unlock();
            return nullptr;
        }
        made.Attach(fresh);
        target = fresh;
    }
    // A bitmap not created yet gets the size of the whole target, not of the rectangle. The
    // captured part is written to its top-left corner.
    if (!target->IsCreated() &&
        !target->Create(static_cast<Uint32>(targetWidth), static_cast<Uint32>(targetHeight),
                        cKWPixelFormat(kKWPixelFormat_A8R8G8B8)))
    {
        mRenderTarget->Unlock();
        return nullptr;
    }
    const Sint64 left = std::max(x, 0), top = std::max(y, 0);
    const Sint64 right = std::min<Sint64>(static_cast<Sint64>(x) + width, targetWidth);
    const Sint64 bottom = std::min<Sint64>(static_cast<Sint64>(y) + height, targetHeight);
    // Opaque black is what remains wherever no captured pixel is written, for instance when the
    // bitmap is larger than the rectangle.
    target->Clear(0xff000000, nullptr);
    const sPXD3DPixelFormat& f = mRenderTarget->GetPixelFormat();
    const Sint64 imageWidth = target->GetWidth(), imageHeight = target->GetHeight();
    if (target->Lock(0x8080))
    {
        // Of the 16-bit formats only these layouts are converted. Others leave the bitmap black.
        const bool known16 = f.bitCount == 16 &&
                             ((f.redMask == 0xf800 && f.greenMask == 0x7e0 && f.blueMask == 0x1f) ||
                              (f.redMask == 0x7c00 && f.greenMask == 0x3e0 && f.blueMask == 0x1f &&
                               (f.alphaMask == 0 || f.alphaMask == 0x8000)) ||
                              (f.redMask == 0xf800 && f.greenMask == 0x7c0 && f.blueMask == 0x3e &&
                               f.alphaMask == 1));
        // A plain bitmap of 32-bit pixels is written row by row, as its SetPixel would.
        Uint8* const bits = dynamic_cast<cKWBitmap*>(target) && target->GetBytesPerPixel() == 4
                                ? static_cast<Uint8*>(target->GetBits())
                                : nullptr;
        const Sint64 columns = std::min(right - left, imageWidth);
        const Sint64 rows = std::min(bottom - top, imageHeight);
        // A target that is not plain RGB of 16, 24 or 32 bits gives a bitmap filled with one
        // colour instead of a picture.
        if (!(f.flags & kPXD3DPixelRGB) ||
            (f.bitCount != 16 && f.bitCount != 24 && f.bitCount != 32))
            target->Clear(0xff00ffff, nullptr);
        else if (f.bitCount != 16 || known16)
        {
            const std::vector<Uint32>* table = f.bitCount == 16 ? &_CaptureTable16(f) : nullptr;
            // Serves as the target row when the bitmap's memory cannot be written directly; its
            // pixels are then passed on through SetPixel. Negative column counts become an empty
            // line.
            std::vector<Uint32> line(static_cast<size_t>(std::max<Sint64>(columns, 0)));
            for (Sint64 row = 0; columns > 0 && row < rows; ++row)
            {
                // Offsets count from the frame's top-left corner, so top and left are added here
                // although only the rectangle was locked.
                const Uint8* p = static_cast<const Uint8*>(lock.bits) + (top + row) * lock.pitch;
                Uint32* out =
                    bits ? reinterpret_cast<Uint32*>(bits + row * target->GetPitch()) : line.data();
                if (f.bitCount == 32)
                    std::memcpy(out, p + 4 * left, static_cast<size_t>(columns) * 4);
                else if (f.bitCount == 24)
                    for (Sint64 col = 0; col < columns; ++col)
                    {
                        const Uint8* at = p + 3 * (left + col);
                        // The bytes lie as blue, green, red: 10, 20, 30 in hexadecimal become
                        // 0xff302010.
                        out[col] = 0xff000000 | Uint32(at[2]) << 16 | Uint32(at[1]) << 8 | at[0];
                    }
                else
                    for (Sint64 col = 0; col < columns; ++col)
                    {
                        const Uint8* at = p + 2 * (left + col);
                        // The two bytes are joined low byte first into the table index, which
                        // covers all 65536 values.
                        out[col] = (*table)[Uint32(at[0]) | Uint32(at[1]) << 8];
                    }
                if (!bits)
                    for (Sint64 col = 0; col < columns; ++col)
                        target->SetPixel(static_cast<Uint32>(col), static_cast<Uint32>(row),
                                         out[col]);
            }
        }
        target->Unlock(0x8080);
    }
    mRenderTarget->Unlock();
    // Detach passes the reference on to the caller; without it the new bitmap would be released on
    // return.
    return made ? made.Detach() : target;
}

// Buffer regions

cPXD3DSurface* cKWGDriverDirectX::_RegionSource(Uint32 kind) const
{
    // The returned surface is borrowed: no reference is added, and it must not be released by the
    // caller.
    switch (kind)
    {
        case 0:
            return mRenderTarget;
        case 1:
            return mDepthSurface;
        case 2:
            return mStencilSurface;
        default:
            return nullptr;
    }
}

cKWGDriverDirectX::sRegion* cKWGDriverDirectX::_Region(Uint32 handle)
{
    // A handle is the slot number plus one, so 0 can stand for no region.
    if (!IsBufferRegionValid(handle))
        return nullptr;
    return &mRegions[handle - 1];
}

bool cKWGDriverDirectX::IsBufferRegionSupported()
{
    return true;
}

Uint32 cKWGDriverDirectX::CreateBufferRegion(Uint32 kind)
{
    if (mbDeviceLost || !mSystem)
        return 0;
    _Flush();
    // Slots freed by DeleteBufferRegion carry number -1 and are used again before the list grows,
    // so an old handle may later name a new region.
    size_t slot = 0;
    while (slot < mRegions.size() && mRegions[slot].number != -1)
        ++slot;
    if (slot == mRegions.size())
        mRegions.emplace_back();
    cPXD3DSurface* source = _RegionSource(kind);
    if (!source)
        return 0;
    sPXD3DSurfaceDesc desc;
    desc.width = source->GetWidth();
    desc.height = source->GetHeight();
    desc.format = source->GetPixelFormat();
    // The copy is placed in the same kind of memory as its source.
    desc.caps = (kind == 0 ? kPXD3DSurfaceOffscreen : kPXD3DSurfaceZBuffer) |
                ((source->GetCaps() & kPXD3DSurfaceSystemMemory) ? kPXD3DSurfaceSystemMemory
                                                                 : kPXD3DSurfaceVideoMemory);
    cPXD3DSurface* surface = nullptr;
    PXD3DResult result = mSystem->CreateSurface(desc, &surface);
    // Managed textures can be loaded again by the system, so they are evicted to make room, and
    // the creation is tried once more.
    if (result == kPXD3DOutOfVideoMemory)
    {
        mSystem->EvictManagedTextures();
        result = mSystem->CreateSurface(desc, &surface);
    }
    if (PXD3DFailed(result) || !surface)
    {
        _Record(result);
        return 0;
    }
    sRegion& region = mRegions[slot];
    region.number = static_cast<Sint32>(slot);
    region.kind = kind;
    region.surface = surface;
    // The size recorded is that of the full viewport, and RestoreBufferRegion checks its rectangle
    // against it.
    region.width = mSavedViewport.width;
    region.height = mSavedViewport.height;
    return static_cast<Uint32>(slot + 1);
}

void cKWGDriverDirectX::DeleteBufferRegion(Uint32 handle)
{
    sRegion* region = _Region(handle);
    if (!region)
        return;
    _DirectXRelease(region->surface);
    // The slot stays in the list, so the handles of the other regions remain valid.
    region->number = -1;
}

bool cKWGDriverDirectX::IsBufferRegionValid(Uint32 handle)
{
    return handle >= 1 && handle - 1 < mRegions.size() &&
           mRegions[handle - 1].number == static_cast<Sint32>(handle - 1);
}

// Copies from the screen buffer into the region. If surfaces were lost, they are restored and the
// copy is tried again, up to four times in all. True means the region's content is complete.
bool cKWGDriverDirectX::SaveBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width,
                                         Sint32 height, Sint32 destinationX, Sint32 destinationY)
{
    sRegion* region = nullptr;
    cPXD3DSurface* source = _RegionTransfer(handle, x, y, width, height, false, region);
    if (!source)
        return false;
    const sPXRect from = {x, y, x + width, y + height};
    const sPXRect to = {destinationX, destinationY, destinationX + width, destinationY + height};
    bool complete = true;
    for (int tries = 0; tries < 4; ++tries)
    {
        const PXD3DResult result = _DirectXBlit(*region->surface, to, *source, from);
        if (!PXD3DFailed(result))
            return complete;
        if (result != kPXD3DSurfaceLost)
            return false;
        // Asked before the restore below, so the answer still describes the state the failed copy
        // found.
        const bool regionLost = region->surface->IsLost();
        if (!mDeviceObject || PXD3DFailed(mDeviceObject->RestoreSurfaces()))
            return false;
        // Vertex buffers can be lost along with the surfaces, so they are made anew.
        mBatcher->RecreateBuffers();
        if (!regionLost)
            continue;
        if (PXD3DFailed(region->surface->Restore()))
            return false;
        // A region that was lost has no content left. If the copy covers all of it, nothing is
        // missing afterwards. Otherwise the rest is filled with 0, and the call returns false even
        // when the copy then succeeds.
        const bool whole = x <= 0 && y <= 0 && static_cast<Uint32>(width) == region->width &&
                           static_cast<Uint32>(height) == region->height;
        if (!whole)
        {
            region->surface->Fill(nullptr, 0);
            complete = false;
        }
    }
    return false;
}

bool cKWGDriverDirectX::RestoreBufferRegion(Uint32 handle, Sint32 x, Sint32 y, Sint32 width,
                                            Sint32 height, Sint32 destinationX, Sint32 destinationY)
{
    sRegion* region = nullptr;
    cPXD3DSurface* source = _RegionTransfer(handle, x, y, width, height, true, region);
    if (!source)
        return false;
    const sPXRect from = {x, y, x + width, y + height};
    const sPXRect to = {destinationX, destinationY, destinationX + width, destinationY + height};
    const PXD3DResult result = _DirectXBlit(*source, to, *region->surface, from);
    if (result == kPXD3DSurfaceLost)
    {
        // The region's memory is brought back for later saves, but what was stored in it is gone,
        // so there is nothing to copy and the call fails.
        region->surface->Restore();
        return false;
    }
    return !PXD3DFailed(result);
}

// The buffer a region is saved from and restored to, with the region, when the rectangle lies
// within the viewport (and, to restore, within the region); null otherwise.
cPXD3DSurface* cKWGDriverDirectX::_RegionTransfer(Uint32 handle, Sint32 x, Sint32 y, Sint32 width,
                                                  Sint32 height, bool withinRegion,
                                                  sRegion*& region)
{
    region = _Region(handle);
    // The sums are 64-bit, so a large width cannot wrap round and pass as a small one.
    if (mbDeviceLost || !region || !region->surface || x < 0 || y < 0 || width < 0 || height < 0 ||
        static_cast<Sint64>(x) + width > mSavedViewport.width ||
        static_cast<Sint64>(y) + height > mSavedViewport.height)
        return nullptr;
    if (withinRegion && (static_cast<Sint64>(x) + width > region->width ||
                         static_cast<Sint64>(y) + height > region->height))
        return nullptr;
    cPXD3DSurface* source = _RegionSource(region->kind);
    // Queued draws have to reach the buffer before it is read or overwritten.
    if (source)
        _Flush();
    return source;
}

bool cKWGDriverDirectX::BufferRegionQueryA()
{
    return true;
}

bool cKWGDriverDirectX::BufferRegionQueryB()
{
    return true;
}

// Deletes the object whatever its reference count is, so no pointer to the driver may be used
// after this call.
Uint32 cKWGDriverDirectX::DestroyDriver()
{
    Shutdown();
    delete this;
    return 0;
}

void cKWGDriverDirectX::DeleteAllBufferRegions()
{
    for (sRegion& region : mRegions)
        _DirectXRelease(region.surface);
    // One entry remains with its own slot number, so slot 0 counts as taken and the next region
    // gets slot 1 and handle 2. Handle 1 passes the validity test but has no surface, so saving
    // and restoring refuse it.
    mRegions.assign(1, sRegion());
    mRegions[0].number = 0;
}
