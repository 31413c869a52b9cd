/*
 * Draws the terrain in two passes of the renderer, the ground before the static view and the water
 * after it, and supplies the surface on which decal lists and the cell overlay lie. The mesh, the
 * textures and the grid flag sit in one sTRNViewData shared between views, loaded by the first
 * Init and released by the application's shutdown callback; the view keeps its visible rows and
 * pending rectangles itself. Messages about heights and shading feed that state, and the drawing
 * passes read it. For a saved game Read has to come before Init, or the saved grid flag loses to
 * the preference.
 */
#include "terrain/view/cTRNTerrainView.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRTextureManager.h"
#include "render/context/cVYRDrawContext.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/view/cVYRViewTransform.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/driver/cIKWGDriver.h"
#include "image/cIKWImageIO.h"
#include "image/cIKWImageReader.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "terrain/cITRNSurfaceWater.h"
#include "terrain/engine/TRNTerrainTunables.h"
#include "terrain/engine/cTRNTerrain.h"
#include "terrain/view/cTRNShoreWaves.h"
#include "terrain/view/cTRNTerrainCellOverlay.h"
#include "util/cPXString.h"

#include <bit>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{

// Write puts this first in the stream, and Read refuses a stream that carries another number.
constexpr Uint16 kTRNViewVersion = 1;
constexpr Uint32 kTRNGridTextureInstance = 0xa990b2f0;

// _Register subscribes and unsubscribes with this one list, so the two always match. A new case in
// DoMessage needs its type added here to be delivered by that route.
constexpr Uint32 kTRNViewMessages[] = {
    kVYRMessageToggleTerrainGridDisplay, kVYRMessageTerrainHeightsChanged,
    kVYRMessageWaterHeightsChanged,      kVYRMessageViewZRChange2,
    kVYRMessageViewTChange2,             kVYRMessageTerrainShadingChanged};

// Overlays the tuning passed in with values from one exemplar. When the resource manager or the
// exemplar is absent, the values passed in stay in force.
void _ReadViewTuning(sTRNViewTuning& tuning)
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    // The property holds hundredths. Dividing here and multiplying at the end carries the default
    // through when nothing is read, and turns a property of 2 into a scale of 0.02.
    Float32 scale = tuning.textureScale / 0.01f;
    if (resources &&
        resources->GetResource(cKWPersistResourceKey(kKWExemplarType,
                                                     sTRNViewTuning::kExemplarGroup,
                                                     sTRNViewTuning::kExemplarInstance),
                               kKWExemplarIID, exemplar.AsPPVoid(), 0, 0))
    {
        const cIKWPropertyHolder* properties = exemplar->GetPropertySet();
        GetPropertyFloat32(properties, 0x89a312c0, scale);
        GetPropertyFloat32(properties, 0x29ab15c0, tuning.fullDepth);
        GetPropertyUint8(properties, 0x29ab15c1, tuning.baseAlpha);
        GetPropertyFloat32(properties, 0x29ab15c2, tuning.depthScale);
        GetPropertyBool(properties, 0x29ab15c3, tuning.drawWater);
        GetPropertyBool(properties, 0x29ab15c4, tuning.drawGroundLayers);
        // An array shorter than expected replaces just the leading entries, and values beyond the
        // expected count are ignored: two tint values change the first two components and leave
        // the third.
        std::vector<Float32> values;
        if (GetPropertyFloat32Array(properties, 0x29ab15c5, values))
            for (size_t k = 0; k < 3 && k < values.size(); ++k)
                tuning.tint[k] = values[k];
        if (GetPropertyFloat32Array(properties, 0x29ab15c6, values))
            for (size_t k = 0; k < 2 && k < values.size(); ++k)
                tuning.strataThickness[k] = values[k];
        GetPropertyFloat32(properties, 0x29ab15c7, tuning.edgeShade);
    }
    tuning.textureScale = scale * 0.01f;
}

// Loaded once for every view of the program run.
void _LoadViewData()
{
    // Fills the shared data and sets the loaded flag last; Init calls this while that flag is
    // clear.
    sTRNViewData& data = TRNGetViewData();
    if (cIVYRApp* app = VYRGetCachedApp())
        app->AddShutdownCallback([](void*) { TRNReleaseViewData(); }, nullptr);
    // Puts the defaults back first, so a reload does not build on values from an earlier exemplar.
    data.tuning = {};
    _ReadViewTuning(data.tuning);
    // The strata thickness along the edges, from a picture each; none leaves a layer flat.
    for (Uint32 layer = 0; layer < 2; ++layer)
        TRNBuildStrataProfile(TRNLoadImage(0x7ab50e44, 0x891b0e1a, 0xca5cc9c0 + layer),
                              data.tuning.strataThickness[layer], data.strataProfiles[layer]);
    data.textures =
        KWGetCachedService<cIVYRTextureManager, kVYRTextureManagerServiceID, kVYRTextureManagerIID>();
    // The terrain's texture map: per terrain type the indices it uses, and the table size that
    // holds the largest of them.
    const sTRNTerrainTunables& tunables = TRNGetTerrainTunables();
    data.textureSetIndices.clear();
    data.textureMapSize = 0;
    for (Uint32 type = 0; type < sTRNTerrainTunables::kTerrainTypes; ++type)
    {
        // The set is ordered, so its last element is the largest index. If the types use 3, 17 and
        // 21 at most, the table needs 22 entries.
        const std::set<Uint32>& used = tunables.texturesInUse[type];
        data.textureSetIndices[type].assign(used.begin(), used.end());
        if (!used.empty())
            data.textureMapSize = std::max(data.textureMapSize, *used.rbegin() + 1);
    }
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
    {
        // A table per zoom, filled with null pointers, so that an index not loaded yet reads as a
        // missing texture.
        data.groundTextures[zoom].assign(data.textureMapSize, nullptr);
        data.texturesLoaded[zoom] = false;
    }
    data.edgeColour = TRNLoadImage(0x7ab50e44, 0x891b0e1a, 0xc9efb727);
    data.waterGradient = TRNLoadImage(0x7ab50e44, 0x891b0e1a, 0x69efb6f8);
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
    {
        // The five instances are consecutive: zoom 2 takes 0x09187302.
        const cKWPersistResourceKey key(kVYRTextureResourceType, 0x891b0e1a, 0x09187300 + zoom);
        if (data.textures)
            data.textures->GetTextureByKey(&key, &data.waterTextures[zoom]);
    }
    // The second set of five water textures and texture 0x0912220f, which no pass draws, are
    // not looked up.
    data.loaded = true;
}

} // namespace

// Reads a picture into a row-by-row array of 32-bit pixels. A missing application, image service
// or resource gives back a default image rather than an error, so callers must cope with one that
// holds no pixels.
sTRNImage TRNLoadImage(Uint32 type, Uint32 group, Uint32 instance)
{
    sTRNImage image;
    cIVYRApp* app = VYRGetCachedApp();
    cIKWImageIO* io = app ? app->GetImageIO() : nullptr;
    cKWRefPtr<cIKWBitmap> bitmap;
    if (!io || !io->ReadFromResourceNew(cKWPersistResourceKey(type, group, instance),
                                        kKWImageSelectByContent, bitmap.AsOutParam(),
                                        kKWPixelFormat_A8R8G8B8) ||
        !bitmap)
        return image;
    image.width = bitmap->GetWidth();
    image.height = bitmap->GetHeight();
    // The cast widens the product before it is multiplied, so a large picture does not overflow 32
    // bits.
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (Uint32 y = 0; y < image.height; ++y)
        for (Uint32 x = 0; x < image.width; ++x)
            image.pixels[static_cast<size_t>(y) * image.width + x] = bitmap->GetPixel(x, y);
    return image;
}

// One object, made on the first call and shared between views; a change through the reference is
// seen by all of them.
sTRNViewData& TRNGetViewData()
{
    static sTRNViewData data;
    return data;
}

// Carries the grid setting from one view to the next: Shutdown stores it and Init reads it.
Uint8& TRNShowTerrainGridPreference()
{
    static Uint8 preference = 0;
    return preference;
}

// Gives back the texture references taken at load and during drawing, and frees the mesh buffers.
// The loaded flag makes a second call do nothing and lets a later Init load again.
void TRNReleaseViewData()
{
    sTRNViewData& data = TRNGetViewData();
    if (!data.loaded)
        return;
    data.loaded = false;
    TRNFreeMeshBuffers();
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
    {
        for (cVYRTexture* texture : data.groundTextures[zoom])
            if (texture)
                texture->Release();
        data.groundTextures[zoom] = {};
        data.texturesLoaded[zoom] = false;
    }
    // The loop variable refers to the array's own pointer, so setting it to null clears the entry
    // and prevents a second release.
    for (cVYRTexture*& texture : data.waterTextures)
    {
        if (texture)
            texture->Release();
        texture = nullptr;
    }
    data.textures = nullptr;
    data.waterGradient = {};
    data.edgeColour = {};
    data.waterShading = {};
}

cTRNTerrainView::cTRNTerrainView() = default;

// Returns the object through cITRNTerrainView, the same base that QueryInterface uses for the
// unknown interface, so both give one address.
cIKWUnknown* cTRNTerrainView::Create()
{
    return static_cast<cITRNTerrainView*>(new cTRNTerrainView());
}

// The casts matter: the object has several bases, and each interface pointer must point at its
// own. A failed query leaves the output untouched; a successful one gives the caller a reference.
bool cTRNTerrainView::QueryInterface(Uint32 iid, void** out)
{
    if (iid == kVYRRenderLayerIID || iid == kTRNTerrainViewCID)
        *out = static_cast<cIVYRRenderLayer*>(this);
    else if (iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kTRNTerrainViewIID)
        *out = static_cast<cITRNTerrainView*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else if (iid == kKWUnknownIID)
        *out = static_cast<cITRNTerrainView*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cTRNTerrainView::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    // Shutting down before the delete takes the view out of the message server and the renderer,
    // which would otherwise keep pointers to a dead object. The count is still 1 here, so a paired
    // AddRef and Release during Shutdown does not delete it early.
    if (mbInitialized)
        Shutdown();
    delete this;
    return 0;
}

// ---- Life

KWRect cTRNTerrainView::_WholeMap() const
{
    const sTRNViewData& data = TRNGetViewData();
    // Right and bottom are the cell counts, which are the indices of the last vertices and not of
    // the last cells: a map of 64 by 64 gives 0, 0, 64, 64.
    return {0, 0, static_cast<Sint32>(data.cellsX), static_cast<Sint32>(data.cellsZ)};
}

// Grows the pending rectangle to the box round both. Left, top, right, bottom of 2, 2, 4, 4 joined
// with 10, 1, 12, 3 becomes 2, 1, 12, 4, which also covers cells that neither had. The flag is
// needed because an all-zero rectangle is a real area, cell (0, 0).
void cTRNTerrainView::_AddRect(bool& empty, KWRect& pending, const KWRect& rect)
{
    if (empty)
    {
        pending = rect;
        empty = false;
        return;
    }
    pending.left = std::min(pending.left, rect.left);
    pending.top = std::min(pending.top, rect.top);
    pending.right = std::max(pending.right, rect.right);
    pending.bottom = std::max(pending.bottom, rect.bottom);
}

// Sets up the view for a terrain. The order counts: grid size first, then the helpers and cell
// data that depend on it, and registration once these exist. A second call without a Shutdown
// between returns false and leaves the view as it is.
bool cTRNTerrainView::Init(cTRNTerrain* terrain)
{
    sTRNViewData& data = TRNGetViewData();
    if (!data.loaded)
        _LoadViewData();
    if (mbInitialized)
        return false;
    mbInitialized = true;
    // A flag that came from Read takes precedence over the preference of the program run.
    if (!mbLoadedFromSave)
        data.gridDisplayed = TRNShowTerrainGridPreference() != 0;
    mpCity = VYRGetCity();
    mpTerrain = terrain;
    mpWater = VYRGetCachedCitySubsystemAs<cITRNSurfaceWater>(kVYRSubsystemSurfaceWater);
    // Without a terrain the view counts as initialized but has no layers and receives no messages.
    // The drawing methods check for this.
    if (!mpTerrain)
        return true;
    // Comes before the whole-map rectangle and the loops below, which take their limits from the
    // shared grid size.
    TRNSetGridSize(mpTerrain->GetCellCountX(), mpTerrain->GetCellCountZ());
    SetTextureSet(mpTerrain->GetTerrainType());
    // One past the last valid rotation, 3, and the last valid zoom, 4, so neither can match the
    // values of the first ground pass.
    data.rotation = 4;
    data.zoom = 5;
    if (!mpCellOverlay)
        mpCellOverlay = new cTRNTerrainCellOverlay();
    mpCellOverlay->Init(mpTerrain.get());
    if (!mpShoreWaves)
        mpShoreWaves = new cTRNShoreWaves();
    mpShoreWaves->Init(mpTerrain.get());
    _MakeDecalLists();
    // The whole map counts as changed, so heights, water and lighting start from the terrain's
    // present state.
    const KWRect whole = _WholeMap();
    OnHeightsChanged(whole);
    OnWaterChanged(whole);
    InvalidateLighting(nullptr);
    // The count is unsigned, so subtracting 1 on an empty map would wrap to a huge row number.
    if (data.cellsZ > 0)
        MarkTextureRowsDirty(0, data.cellsZ - 1);
    for (Uint32 z = 0; z < data.cellsZ; ++z)
        for (Uint32 x = 0; x < data.cellsX; ++x)
            BuildCellTriangles(z, x);
    // The shared data may still hold levelled cells from a previous view, so they are emptied
    // here.
    std::fill(data.levelledStart.begin(), data.levelledStart.end(), 0);
    for (auto& row : data.levelledQuads)
        row.clear();
    for (auto& row : data.levelledEntries)
        row.clear();
    // Comes after the mesh data is built, because from here on messages and draws can reach the
    // view.
    _Register(true);
    _RegisterLayers(true);
    // The water pass blends by vertex alpha, so water with alpha 0 is invisible until its colours
    // are worked out.
    for (sTRNRenderVertex& vertex : data.water)
        vertex.alpha = 0;
    // The lookup overwrites the pointer, so a texture still held has to be released first.
    _ReleaseGridTexture();
    if (data.textures)
        data.textures->GetTexture(kTRNGridTextureInstance, &mpGridTexture);
    return true;
}

// Takes Init back step by step. The flag is cleared first, so a further call returns at once, and
// Init may be called again afterwards.
bool cTRNTerrainView::Shutdown()
{
    if (!mbInitialized)
        return true;
    mbInitialized = false;
    // Must precede the resets below: removing the hooks needs the pointers to the decal lists, the
    // waves and the overlay.
    _RegisterLayers(false);
    _Register(false);
    _DropDecalLists();
    if (mpShoreWaves)
    {
        // Called before the reference is dropped, because someone else may still hold the object
        // and it must let go of the terrain now.
        mpShoreWaves->Shutdown();
        mpShoreWaves.Reset();
    }
    if (mpCellOverlay)
    {
        mpCellOverlay->Shutdown();
        mpCellOverlay.Reset();
    }
    _ReleaseReferences();
    // Remembered for the next view that does not come from a save.
    TRNShowTerrainGridPreference() = TRNGetViewData().gridDisplayed ? 1 : 0;
    _ReleaseGridTexture();
    return true;
}

void cTRNTerrainView::_ReleaseGridTexture()
{
    if (mpGridTexture)
        mpGridTexture->Release();
    mpGridTexture = nullptr;
}

// Water and terrain are counted references and are released; the city is a plain pointer and is
// merely forgotten.
void cTRNTerrainView::_ReleaseReferences()
{
    mpWater.Reset();
    mpTerrain.Reset();
    mpCity = nullptr;
}

// Adds or removes the view for the listed messages. Without a message server it does nothing.
void cTRNTerrainView::_Register(bool add)
{
    cIKWMessageServer* server = KWGetCachedMessageServer();
    if (!server)
        return;
    // Adding and removing must pass the same base pointer, as the server knows the target by that
    // address.
    auto* target = static_cast<cIKWMessageTarget*>(this);
    for (Uint32 type : kTRNViewMessages)
        add ? server->AddTarget(target, type) : server->RemoveTarget(target, type);
}

// Hooks the view and its helper layers into the current renderer, or takes them out. Helpers that
// do not exist are passed over, so it also works when some were never made.
void cTRNTerrainView::_RegisterLayers(bool add)
{
    cIVYR3DRender* renderer = VYRGetCurrent3DRender();
    if (!renderer)
        return;
    auto* view = static_cast<cIVYRRenderLayer*>(this);
    const auto listLayer = [this](Uint32 index) -> cIVYRRenderLayer*
    { return mpDecalLists[index] ? mpDecalLists[index]->GetRenderLayer() : nullptr; };
    if (!add)
    {
        // Removal goes through the same render layer pointers as adding did.
        for (Uint32 index = 0; index < 4; ++index)
            if (cIVYRRenderLayer* layer = listLayer(index))
                renderer->RemoveRenderHook(layer);
        if (mpShoreWaves)
            renderer->RemoveRenderHook(mpShoreWaves);
        if (mpCellOverlay)
            renderer->RemoveRenderHook(mpCellOverlay);
        renderer->RemoveRenderHook(view);
        return;
    }
    // The ground before the static view; its decals, then the water and the decals on the water
    // after it; the decals of the secondary volume and the surf after the dynamic view.
    renderer->AddRenderHook(view, kVYRRenderHookBeforeStatic, 0);
    if (cIVYRRenderLayer* layer = listLayer(0))
        renderer->AddRenderHook(layer, kVYRRenderHookAfterStatic, 0);
    renderer->AddRenderHook(view, kVYRRenderHookAfterStatic, 1000);
    if (cIVYRRenderLayer* layer = listLayer(1))
        renderer->AddRenderHook(layer, kVYRRenderHookAfterStatic, 1100);
    // The overlay shares its number with list 2, and the waves share theirs with list 3, so the
    // numbers alone do not set the order within these pairs.
    if (mpCellOverlay)
        renderer->AddRenderHook(mpCellOverlay, kVYRRenderHookAfterDynamic, 1000);
    if (cIVYRRenderLayer* layer = listLayer(2))
        renderer->AddRenderHook(layer, kVYRRenderHookAfterDynamic, 1000);
    if (mpShoreWaves)
        renderer->AddRenderHook(mpShoreWaves, kVYRRenderHookAfterDynamic, 1100);
    if (cIVYRRenderLayer* layer = listLayer(3))
        renderer->AddRenderHook(layer, kVYRRenderHookAfterDynamic, 1100);
}

void cTRNTerrainView::_MakeDecalLists()
{
    // Index: bit 1 the secondary volume, bit 0 on the water.
    for (Uint32 index = 0; index < 4; ++index)
    {
        // An older list is shut down before the assignment below drops the reference, so that it
        // stops using this view even if it lives on elsewhere.
        if (mpDecalLists[index])
            mpDecalLists[index]->Shutdown();
        mpDecalLists[index] = new cVYRDecalShadowList();
        // Index 3 has both bits set, which makes it the list of the secondary volume on the water.
        mpDecalLists[index]->Init(static_cast<cIVYRDecalListOwner*>(this), mpTerrain.get(),
                                  (index & 2) != 0, (index & 1) != 0);
    }
}

void cTRNTerrainView::_DropDecalLists()
{
    for (cKWRefPtr<cVYRDecalShadowList>& list : mpDecalLists)
    {
        if (list)
            list->Shutdown();
        list.Reset();
    }
}

// ---- Messages, save and commands

bool cTRNTerrainView::DoMessage(cIKWMessage* message)
{
    // A null message counts as handled, as do types without a case of their own.
    if (!message)
        return true;
    // Two words carry the rectangle, left and right in the first, top and bottom in the second,
    // high half first. Words 0x00050008 and 0x00020003 give left 5, top 2, right 8, bottom 3.
    // Sixteen unsigned bits per side cannot express a negative coordinate. It is a lambda because
    // other message types use the words differently.
    const auto rectOf = [message]
    {
        const Uint32 word1 = message->GetData1(), word2 = message->GetData2();
        return KWRect{static_cast<Sint32>(word1 >> 16), static_cast<Sint32>(word2 >> 16),
                      static_cast<Sint32>(word1 & 0xFFFF), static_cast<Sint32>(word2 & 0xFFFF)};
    };
    switch (message->GetType())
    {
        case kVYRMessageToggleTerrainGridDisplay:
            SetGridDisplayed(!TRNGetViewData().gridDisplayed);
            break;
        case kVYRMessageTerrainHeightsChanged:
            OnHeightsChanged(rectOf());
            mbVolumesDirty = true;
            break;
        case kVYRMessageWaterHeightsChanged:
            OnWaterChanged(rectOf());
            mbVolumesDirty = true;
            break;
        // A camera move leaves the mesh alone and merely marks the visible volumes as out of date.
        case kVYRMessageViewZRChange2:
        case kVYRMessageViewTChange2:
            mbVolumesDirty = true;
            break;
        case kVYRMessageTerrainShadingChanged:
            // New shading touches the ground's light and the water's colour alike, so both pending
            // rectangles grow to the whole map.
            InvalidateLighting(nullptr);
            _AddRect(mbWaterColourRectEmpty, mWaterColourRect, _WholeMap());
            // The second word holds the bits of a float, so it is reinterpreted and not converted
            // as an integer.
            mWaterTint = std::bit_cast<Float32>(message->GetData2());
            break;
        default:
            break;
    }
    return true;
}

// Three bytes in all, the version and then the grid flag. Read must take them in the same order.
bool cTRNTerrainView::Write(cIKWWriteStream& stream)
{
    if (stream.IsOK())
    {
        stream.WriteUint16(kTRNViewVersion);
        stream.WriteUint8(TRNGetViewData().gridDisplayed ? 1 : 0);
    }
    return stream.IsOK();
}

bool cTRNTerrainView::Read(cIKWReadStream& stream)
{
    // Set before the stream is looked at, so after a failed read Init still leaves the shared grid
    // flag alone instead of taking the preference.
    mbLoadedFromSave = true;
    if (stream.IsOK())
    {
        Uint16 version = 0;
        if (!stream.ReadUint16(&version) || version != kTRNViewVersion)
            return false;
        Uint8 shown = 0;
        if (stream.ReadUint8(&shown))
            TRNGetViewData().gridDisplayed = shown != 0;
    }
    return stream.IsOK();
}

// Runs the script words level and unlevel. The command word is removed from the caller's list even
// when it turns out to be unknown, and the counts checked below no longer include it.
bool cTRNTerrainView::RunCommand(std::vector<cPXString>& parameters)
{
    if (parameters.empty())
        return false;
    // A copy is needed: after the erase, a reference to the first element would name the first
    // argument instead.
    const cPXString word = parameters.front();
    parameters.erase(parameters.begin());
    // A number past the 32-bit range stays past the grid instead of wrapping onto a cell.
    const auto integer = [&](size_t k)
    {
        // Text without digits reads as 0. The 64-bit value is limited before the cast, so
        // 5000000000 becomes the largest 32-bit number.
        const long long value = std::strtoll(parameters[k].c_str(), nullptr, 10);
        return static_cast<Sint32>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    };
    if (word == cPXString("level") && parameters.size() == 3)
    {
        const Float32 altitude = std::strtof(parameters[2].c_str(), nullptr);
        // A script's altitude must stay a number the ground can hold.
        if (!std::isfinite(altitude))
            return false;
        LevelCell(integer(0), integer(1), altitude);
        return true;
    }
    if (word == cPXString("unlevel") && parameters.size() == 2)
    {
        UnlevelCell(integer(0), integer(1));
        return true;
    }
    return false;
}

// ---- Flags and pending rectangles

bool cTRNTerrainView::IsGridDisplayed() const
{
    return TRNGetViewData().gridDisplayed;
}

// Setting the value it already has costs nothing; a real change reports the whole map to the
// terrain as changed.
void cTRNTerrainView::SetGridDisplayed(bool on)
{
    sTRNViewData& data = TRNGetViewData();
    if (data.gridDisplayed == on)
        return;
    data.gridDisplayed = on;
    if (mpTerrain)
    {
        const KWRect whole = _WholeMap();
        mpTerrain->NotifyChanged(false, false, &whole, 0);
    }
}

bool cTRNTerrainView::SetPickHighlight(bool on)
{
    const bool previous = mbPickHighlight;
    mbPickHighlight = on;
    return previous;
}

// Turning the shading on or off makes the colours of the whole water surface pending, not just the
// visible part.
void cTRNTerrainView::SetWaterImageShading(bool on)
{
    if (mbWaterImageShading == on)
        return;
    mbWaterImageShading = on;
    _AddRect(mbWaterColourRectEmpty, mWaterColourRect, _WholeMap());
}

// A null rectangle stands for the whole map. Calls add up until the pending area is dealt with.
void cTRNTerrainView::InvalidateLighting(const KWRect* rect)
{
    _AddRect(mbLightingRectEmpty, mLightingRect, rect ? *rect : _WholeMap());
}

// The rectangle is written even when nothing is pending, so it means something only when the
// result is true.
bool cTRNTerrainView::IsLightingPending(KWRect& out) const
{
    out = mLightingRect;
    return !mbLightingRectEmpty;
}

bool cTRNTerrainView::IsWaterColourPending(KWRect& out) const
{
    out = mWaterColourRect;
    return !mbWaterColourRectEmpty;
}

// Gives null for an index past 3 or a list not made yet. No reference is added for the caller.
cIKWUnknown* cTRNTerrainView::GetDecalList(Uint32 index) const
{
    return index < 4 && mpDecalLists[index]
               ? static_cast<cIVYRDecalShadowList*>(mpDecalLists[index].get())
               : nullptr;
}

// ---- The ground under the decals

void cTRNTerrainView::GetVisibleRows(Sint32& first, Sint32& end) const
{
    // Rows of the primary volume; the end is one past the last.
    first = mRows[0].rowFirst;
    end = mRows[0].rowEnd;
}

void cTRNTerrainView::GetVisibleColumns(Sint32 row, Sint32& first, Sint32& end) const
{
    const sTRNVolumeColumns& columns = TRNGetViewData().volumes[0];
    // A row outside the table gets an empty range, so a caller's loop from first to end does
    // nothing.
    first = end = 0;
    if (row < 0 || static_cast<size_t>(row) >= columns.colFirst.size())
        return;
    first = columns.colFirst[static_cast<size_t>(row)];
    end = columns.colEnd[static_cast<size_t>(row)];
}

Uint32 cTRNTerrainView::AcquireVertexBatch(cVYRDrawContext&)
{
    // Without hardware vertex buffers every row goes straight from the render copy.
    return 0;
}

// AcquireVertexBatch hands out nothing, so there is nothing to give back.
void cTRNTerrainView::ReleaseVertexBatch(Uint32) {}

// Passes the cells on as a terrain change instead of drawing them here.
void cTRNTerrainView::RedrawCells(const cVYRDecalCellRect& cells, bool)
{
    if (!mpTerrain)
        return;
    const KWRect rect{cells.x0, cells.z0, cells.x1, cells.z1};
    mpTerrain->NotifyChanged(false, false, &rect, 0);
}

// Counts vertices and not cells, with both ends included: a row of 64 cells has points 0 to 64.
// Points off the map are left out, so x from -2 to 1 in one row tests two of them. A depth of
// exactly 0 is dry.
Uint32 cTRNTerrainView::CountWetPoints(const cVYRDecalCellRect& points) const
{
    if (!mpTerrain)
        return 0;
    Uint32 wet = 0;
    const Sint32 lastX = static_cast<Sint32>(mpTerrain->GetCellCountX());
    const Sint32 lastZ = static_cast<Sint32>(mpTerrain->GetCellCountZ());
    for (Sint32 z = std::max(points.z0, 0); z <= std::min(points.z1, lastZ); ++z)
        for (Sint32 x = std::max(points.x0, 0); x <= std::min(points.x1, lastX); ++x)
            if (mpTerrain->GetVertexWaterDepth(static_cast<Uint32>(x), static_cast<Uint32>(z)) >
                0.0f)
                ++wet;
    return wet;
}

void cTRNTerrainView::DrawGroundRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                                     bool secondary)
{
    _DrawRectRows(context, points, secondary, false);
}

// The batch handle is ignored, since AcquireVertexBatch gives 0; the result is that of
// DrawGroundRect.
void cTRNTerrainView::DrawGroundRectBatched(cVYRDrawContext& context, const Sint32 (&points)[4],
                                            Uint32, bool secondary)
{
    _DrawRectRows(context, points, secondary, false);
}

void cTRNTerrainView::DrawWaterRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                                    bool secondary)
{
    _DrawRectRows(context, points, secondary, true);
}

// Draws the rectangle cell by cell on whichever is higher, ground or water. The row buffers hold
// one surface or the other, so a mixed one has to be put together from four vertices per cell.
void cTRNTerrainView::DrawTopSurfaceRect(cVYRDrawContext& context, const Sint32 (&points)[4],
                                         bool secondary)
{
    const sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || !context.GetDriver() || data.ground.size() != data.vertexCount ||
        data.water.size() != data.vertexCount)
        return;
    const sTRNVolumeRows& rows = mRows[secondary ? 1 : 0];
    const sTRNVolumeColumns& columns = data.volumes[secondary ? 1 : 0];
    const Sint32 z0 = std::max({points[1], 0, rows.rowFirst});
    const Sint32 z1 = std::min({points[3], static_cast<Sint32>(data.vertexCountZ), rows.rowEnd});
    // Row z needs the vertices of row z + 1 as well, so the loop stops at the last cell row even
    // where the limits count vertex rows.
    for (Sint32 z = z0; z < z1 && z < static_cast<Sint32>(data.cellsZ); ++z)
    {
        const size_t zu = static_cast<size_t>(z);
        // A cell row lies between two vertex rows and is skipped when neither has visible ground
        // or water.
        if (!columns.groundVisible[zu] && !columns.groundVisible[zu + 1] &&
            !columns.waterVisible[zu] && !columns.waterVisible[zu + 1])
            continue;
        const Sint32 x0 = std::max({points[0], 0, columns.colFirst[zu]});
        // colEnd is one past the last visible vertex, and n vertices bound n - 1 cells: columns 10
        // up to 20 hold the cells 10 to 18.
        const Sint32 x1 = std::min({points[2], static_cast<Sint32>(data.cellsX),
                                    columns.colEnd[zu] - 1});
        for (Sint32 x = x0; x < x1; ++x)
        {
            // Corners (x, z), (x + 1, z), (x, z + 1), (x + 1, z + 1), each at the higher of the
            // ground and the water.
            sTRNRenderVertex corners[4];
            for (Uint32 k = 0; k < 4; ++k)
            {
                // k / 2 picks the row and k % 2 the column, so k = 3 is the corner (x + 1, z + 1).
                const size_t index = (zu + k / 2) * data.vertexCountX +
                                     static_cast<size_t>(x) + k % 2;
                // A copy, so that raising the corner to the water leaves the shared ground vertex
                // unchanged.
                corners[k] = data.ground[index];
                corners[k].y = std::max(corners[k].y, data.water[index].y);
            }
            const bool split = mpTerrain->IsCellSplit(static_cast<Uint32>(x), static_cast<Uint32>(z));
            context.SetVertexStream(kTRNRenderVertexFormat, 0, corners);
            context.DrawIndexed(kKWGDriverPrimitive_Triangles, 6,
                                split ? kTRNCellDiagonalB : kTRNCellDiagonalA);
        }
    }
}

// Draws part of one surface, a call per row, clipped to the rectangle, the map and the visible
// range of the chosen volume. The rectangle is given as x0, z0, x1, z1 in points, so its last
// point closes the last cell.
void cTRNTerrainView::_DrawRectRows(cVYRDrawContext& context, const Sint32 (&points)[4],
                                    bool secondary, bool water)
{
    const sTRNViewData& data = TRNGetViewData();
    const std::vector<sTRNRenderVertex>& vertices = water ? data.water : data.ground;
    // The row pointers below are computed without further checks, so a mesh whose size does not
    // fit the grid is not drawn.
    if (!mpTerrain || !context.GetDriver() || vertices.size() != data.vertexCount)
        return;
    const sTRNVolumeRows& rows = mRows[secondary ? 1 : 0];
    const sTRNVolumeColumns& columns = data.volumes[secondary ? 1 : 0];
    const auto& seen = water ? columns.waterVisible : columns.groundVisible;
    const std::vector<Uint16>& indices = water ? data.rowQuadsDiagonalA : data.rowTriangles;
    const Sint32 first = std::max({points[1], 0, water ? rows.waterRowFirst : rows.groundRowFirst});
    const Sint32 end = std::min({points[3], static_cast<Sint32>(data.cellsZ),
                                 water ? rows.waterRowEnd : rows.groundRowEnd});
    for (Sint32 z = first; z < end; ++z)
    {
        const size_t zu = static_cast<size_t>(z);
        if (!seen[zu] && !seen[zu + 1])
            continue;
        const Sint32 x0 = std::max({points[0], 0, columns.colFirst[zu]});
        const Sint32 x1 = std::min({points[2], static_cast<Sint32>(data.cellsX),
                                    columns.colEnd[zu] - 1});
        if (x0 >= x1)
            continue;
        // The stream starts at the row's first vertex, so indices count from there. That keeps
        // them small enough for 16 bits and lets one template row serve the water at any z.
        context.SetVertexStream(kTRNRenderVertexFormat, 0, vertices.data() + zu * data.vertexCountX);
        // The water's cells share one template row; the ground's rows keep their own splits.
        const size_t at = (water ? 0 : zu * 6 * data.cellsX) + 6 * static_cast<size_t>(x0);
        // Six indices per cell. On a map 64 cells wide, ground row 2 from x 10 to 13 starts at 2 *
        // 6 * 64 + 60 = 828 and draws 18 indices.
        context.DrawIndexed(kKWGDriverPrimitive_Triangles, static_cast<Uint32>(6 * (x1 - x0)),
                            &indices[at]);
    }
}

// ---- The cell overlay

bool cTRNTerrainView::SetCellDecalColour(const KWPoint& cell, const cKWPersistResourceKey& texture,
                                         Uint8 rotation, bool flip, Uint32 rgba, Uint32 mode,
                                         bool clearFirst)
{
    // This and the next four setters return false while there is no overlay, which is the case
    // before Init has had a terrain and after Shutdown.
    return mpCellOverlay &&
           mpCellOverlay->SetCellDecalColour(cell, texture, rotation, flip, rgba, mode, clearFirst);
}

bool cTRNTerrainView::SetCellDecal(const KWPoint& cell, const cKWPersistResourceKey& texture,
                                   Uint8 rotation, bool flip, Uint32 colourIndex, Uint8 brightness,
                                   bool clearFirst)
{
    return mpCellOverlay && mpCellOverlay->SetCellDecal(cell, texture, rotation, flip, colourIndex,
                                                        brightness, clearFirst);
}

bool cTRNTerrainView::SetCellColour(const KWPoint& cell, Uint32 colourIndex, bool clearFirst)
{
    return mpCellOverlay && mpCellOverlay->SetCellColour(cell, colourIndex, clearFirst);
}

bool cTRNTerrainView::SetRectColour(const KWRect& rect, Uint32 colourIndex, bool clearFirst)
{
    return mpCellOverlay && mpCellOverlay->SetRectColour(rect, colourIndex, clearFirst);
}

bool cTRNTerrainView::SetCellsColour(const std::vector<KWPoint>& cells, Uint32 colourIndex,
                                     bool clearFirst)
{
    return mpCellOverlay && mpCellOverlay->SetCellsColour(cells, colourIndex, clearFirst);
}

void cTRNTerrainView::RefreshOverlayStates()
{
    if (mpCellOverlay)
        mpCellOverlay->RefreshOverlayStates();
}

// ---- Drawing

bool cTRNTerrainView::Draw(cVYRDrawContext& context)
{
    // Taken before the checks below, so the altitudes are recorded even by a call that draws
    // nothing.
    if (mpTerrain)
    {
        mDrawnMaxAltitude = mpTerrain->GetMaxAltitude();
        mDrawnMinAltitude = mpTerrain->GetMinAltitude();
    }
    // Nothing to draw on without a driver and a camera whose view shows the ground.
    cVYRViewTransform* view = context.GetViewTransform();
    const sTRNViewData& data = TRNGetViewData();
    if (!mpTerrain || !context.GetDriver() || !view || data.vertexCount == 0 ||
        data.ground.size() != data.vertexCount || data.water.size() != data.vertexCount)
        return true;
    // The passes work with an offset of their own and the caller's is put back at the end. The
    // early return above comes before any state is changed.
    const Sint32 depthOffset = context.GetDepthOffset();
    context.SetDepthOffset(-3);
    context.InvalidateViewMatrix();
    context.FetchViewTransform();
    context.SetDepthTest(true);
    context.SetDepthWrite(true);
    context.SetFaceCulling(false);
    // The ground hook is recognized by its layer; a call from any other hook draws the water.
    if (context.drawLayer == kVYRRenderHookBeforeStatic)
    {
        _DrawGroundPass(context, *view);
        if (mpTerrain->IsUndergroundView())
            DrawUndergroundOverlay(context);
    }
    else
        _DrawWaterPass(context);
    context.SetDepthOffset(depthOffset);
    return true;
}

// Works out what is visible and then draws from the bottom up: base, textures, edge walls, grid.
// The rows and columns that PrepareGroundPass finds are used by the draw helpers that follow.
void cTRNTerrainView::_DrawGroundPass(cVYRDrawContext& context, const cVYRViewTransform& view)
{
    // The camera's view bounds, widened to the map's columns where they reach, stand for its
    // volume: the rows and columns outside them are not drawn.
    const sTRNViewData& data = TRNGetViewData();
    Vec3 low, high;
    view.GetViewBounds(low, high);
    sTRNViewVolume volume;
    // Written as a negated comparison so that bounds that are not numbers fail it too. Empty or
    // invalid bounds fall back to the whole map.
    if (!(high.z > low.z) || !(high.x > low.x))
    {
        low = {0.0f, 0.0f, 0.0f};
        high = {data.worldSizeX, 0.0f, data.worldSizeZ};
    }
    volume.zMin = low.z;
    volume.zMax = high.z;
    // The two sides become straight lines, the left at low.x and the right at high.x, both running
    // from low.z to high.z, so each row gets the same columns.
    volume.edges[0][0][0] = volume.edges[0][1][0] = low.x;
    volume.edges[1][0][0] = volume.edges[1][1][0] = high.x;
    volume.edges[0][0][1] = volume.edges[1][0][1] = low.z;
    volume.edges[0][1][1] = volume.edges[1][1][1] = high.z;
    // A plane far below the ground: every row with ground or water counts as seen.
    volume.plane[3] = 1.0e6f;
    // The camera looks across the two map edges of its next two rotations.
    Sint32 edgeP = 0, edgeQ = 0;
    view.VYRNextRotations(edgeP, edgeQ);
    // The same volume serves as primary and secondary. Zoom and rotation are limited to 0 to 4 and
    // 0 to 3, since they pick table entries.
    PrepareGroundPass(volume, volume, static_cast<Uint32>(std::clamp(context.zoom, 0, 4)),
                      static_cast<Uint32>(std::clamp(context.rotation, 0, 3)),
                      static_cast<Uint32>(edgeP), static_cast<Uint32>(edgeQ));
    context.SetBlending(false);
    context.SetAlphaTest(false);
    if (data.tuning.drawGroundLayers)
    {
        // The untextured base in the haze and ambient colours, then the ground textures blended
        // over it by their weights, modulated by the lit colours.
        CopyGroundColours(false);
        context.SetTexturing(false, 0);
        _DrawRows(context, data.ground.data(), false);
        // Both copies write to the same ground vertices, so the base rows have to be drawn before
        // this one replaces their colours.
        CopyGroundColours(true);
        _DrawTextureLayers(context);
    }
    // Outside the condition, so the walls appear even when the ground layers are turned off.
    _DrawEdgeWalls(context);
    if (data.gridDisplayed)
        _DrawGrid(context);
}

// Draws the visible stretches of one map edge. Layers 0 to 2 are the strata and 3 is the water,
// which has its own vertex format and array.
void cTRNTerrainView::_DrawWallRuns(cVYRDrawContext& context, Uint32 side, Uint32 layer)
{
    const sTRNEdgeSide& edge = TRNGetViewData().sides[side & 3];
    const bool water = layer >= 3;
    const size_t size = water ? edge.water.size() : edge.layers[layer].size();
    // A wall stores its top row and then its bottom row, hence twice the count. A single position
    // spans no quad.
    if (edge.count < 2 || size < 2 * static_cast<size_t>(edge.count))
        return;
    std::vector<sTRNWallRun> runs;
    CollectWallRuns(side, layer, runs);
    if (runs.empty())
        return;
    context.SetVertexStream(water ? kTRNWallVertexFormat : kTRNEdgeVertexFormat, 0,
                            water ? static_cast<const void*>(edge.water.data())
                                  : static_cast<const void*>(edge.layers[layer].data()));
    // Quad q joins positions q and q + 1 of the top row and, count on, of the bottom row; a run
    // [r0, r1) draws the quads' indices from 6 r0 on.
    std::vector<Uint16>& indices = mWallIndices[side & 1];
    if (indices.size() != 6 * static_cast<size_t>(edge.count - 1))
    {
        indices.clear();
        for (Uint32 q = 0; q + 1 < edge.count; ++q)
        {
            const auto top = static_cast<Uint16>(q);
            const auto bottom = static_cast<Uint16>(edge.count + q);
            // With 5 positions quad 0 gives 0, 5, 6 and 0, 6, 1, and the whole wall takes 24
            // indices.
            indices.insert(indices.end(), {top, bottom, static_cast<Uint16>(bottom + 1), top,
                                           static_cast<Uint16>(bottom + 1),
                                           static_cast<Uint16>(top + 1)});
        }
    }
    for (const sTRNWallRun& run : runs)
    {
        // The last quad is count - 2, so a run that reaches the final position is cut there, and
        // one that starts beyond it is dropped.
        const Uint32 end = std::min(run.end, edge.count - 1);
        if (run.first < end)
            context.DrawIndexed(kKWGDriverPrimitive_Triangles, 6 * (end - run.first),
                                &indices[6 * static_cast<size_t>(run.first)]);
    }
}

// Draws the three strata on the two map edges that the camera faces, using the sides found by the
// ground pass.
void cTRNTerrainView::_DrawEdgeWalls(cVYRDrawContext& context)
{
    // The strata textures of the current zoom; a missing one draws its layer untextured.
    static constexpr Uint32 kStrataTextures[3] = {17, 16, 21};
    const sTRNViewData& data = TRNGetViewData();
    // The zoom can still be 5, the value set by Init, so it is limited to the last table.
    const std::vector<cVYRTexture*>& table = data.groundTextures[std::min<Uint32>(data.zoom, 4)];
    const Sint32 depthOffset = context.GetDepthOffset();
    context.SetDepthOffset(1);
    context.SetTextureEnvMode(kKWGDriverEnvMode_Modulate, 0);
    const Uint32 sides[2] = {mFacingSideA, mFacingSideB};
    for (Uint32 k = 0; k < 2; ++k)
    {
        // When both facing sides are the same edge, it is drawn once.
        if (k == 1 && sides[1] == sides[0])
            break;
        for (Uint32 layer = 0; layer < 3; ++layer)
        {
            const Uint32 index = kStrataTextures[layer];
            const cVYRTexture* texture = index < table.size() ? table[index] : nullptr;
            const bool textured = texture && texture->nameCount > 0;
            context.SetTexturing(textured, 0);
            if (textured)
                context.BindTexture(texture->names[0], 0);
            _DrawWallRuns(context, sides[k], layer);
        }
    }
    context.SetTexturing(false, 0);
    context.SetDepthOffset(depthOffset);
}

// Lays the grid over the ground by drawing the same rows again with other texture coordinates.
// Nothing is drawn without the texture or while forceOpaque is set.
void cTRNTerrainView::_DrawGrid(cVYRDrawContext& context)
{
    sTRNViewData& data = TRNGetViewData();
    if (!mpGridTexture || mpGridTexture->nameCount == 0 || data.graphics.forceOpaque)
        return;
    // One square of the grid texture on each 16 m cell: the ground vertices take the grid's
    // coordinates for this pass and get their own back after it.
    const sTRNVolumeRows& rows = mRows[0];
    std::vector<std::pair<Float32, Float32>> kept;
    for (Sint32 z = rows.groundRowFirst; z < rows.groundRowEnd; ++z)
        for (Sint32 x = rows.colMin; x < rows.colMax; ++x)
        {
            sTRNRenderVertex& vertex =
                data.ground[data.vertexCountX * static_cast<Uint32>(z) + static_cast<Uint32>(x)];
            // The list has no keys, so the loop that puts the values back must visit the vertices
            // in exactly this order.
            kept.emplace_back(vertex.u, vertex.v);
            // The vertex at x 48 gets u 3, so the coordinate grows by 1 per cell. This depends on
            // the repeat addressing set below.
            vertex.u = vertex.x / 16.0f;
            vertex.v = vertex.z / 16.0f;
        }
    ApplyGridAlpha();
    context.SetTexturing(true, 0);
    context.SetTextureEnvMode(kKWGDriverEnvMode_Modulate, 0);
    context.BindTexture(mpGridTexture->names[0], 0);
    context.SetTextureAddressing(kKWGDriverTextureValue_Repeat, kKWGDriverTextureValue_Repeat, 0);
    context.SetBlending(true);
    context.SetBlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
    // The comparison in force is read out of the packed state bits, so that it can be put back
    // after the rows are drawn.
    const Uint32 depthFunc = (context.GetCachedState() & cVYRDrawStateBits::kDepthFuncMask) >>
                             cVYRDrawStateBits::kDepthFuncShift;
    // The grid has the same depth as the ground it covers, so a strict comparison would reject it.
    context.SetDepthFunc(kKWGDriverCompare_LessOrEqual);
    _DrawRows(context, data.ground.data(), false);
    context.SetDepthFunc(depthFunc);
    context.SetBlending(false);
    context.SetTexturing(false, 0);
    size_t at = 0;
    for (Sint32 z = rows.groundRowFirst; z < rows.groundRowEnd; ++z)
        for (Sint32 x = rows.colMin; x < rows.colMax; ++x)
        {
            sTRNRenderVertex& vertex =
                data.ground[data.vertexCountX * static_cast<Uint32>(z) + static_cast<Uint32>(x)];
            vertex.u = kept[at].first;
            vertex.v = kept[at].second;
            ++at;
        }
}

// Blends the ground textures over the base, one stretch of a row per draw. Consecutive draws with
// the same texture share a single bind.
void cTRNTerrainView::_DrawTextureLayers(cVYRDrawContext& context)
{
    sTRNViewData& data = TRNGetViewData();
    std::vector<sTRNTextureDraw> draws;
    CollectTextureDraws(draws);
    if (draws.empty())
        return;
    const std::vector<cVYRTexture*>& table = data.groundTextures[std::min<Uint32>(data.zoom, 4)];
    context.SetTexturing(true, 0);
    context.SetTextureEnvMode(kKWGDriverEnvMode_Modulate, 0);
    context.SetBlending(true);
    context.SetBlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
    // Every layer lies on the base it blends over.
    const Uint32 depthFunc = (context.GetCachedState() & cVYRDrawStateBits::kDepthFuncMask) >>
                             cVYRDrawStateBits::kDepthFuncShift;
    context.SetDepthFunc(kKWGDriverCompare_LessOrEqual);
    Uint32 bound = UINT_MAX;
    for (const sTRNTextureDraw& draw : draws)
    {
        if (draw.textureId != bound)
        {
            bound = draw.textureId;
            // The low twelve bits are the table index and the next four the image: 0x2011 is image
            // 2 of texture 17.
            const Uint32 index = draw.textureId & 0x0FFFu;
            const Uint32 image = (draw.textureId >> 12) & 0xF;
            const cVYRTexture* texture = index < table.size() ? table[index] : nullptr;
            // A texture the manager could not find draws its layer with none bound.
            context.BindTexture(texture && image < texture->nameCount ? texture->names[image] : 0,
                                0);
        }
        // All layers share the ground vertices, so the weights must be written right before the
        // draw that uses them. Setting them for several draws in advance would leave the last
        // weights in all of them.
        ApplyTextureAlpha(draw);
        const size_t row = static_cast<size_t>(draw.z) * data.vertexCountX;
        context.SetVertexStream(kTRNRenderVertexFormat, 0, data.ground.data() + row);
        const size_t at =
            static_cast<size_t>(draw.z) * 6 * data.cellsX + 6 * static_cast<size_t>(draw.x0);
        context.DrawIndexed(kKWGDriverPrimitive_Triangles,
                            static_cast<Uint32>(6 * (draw.x1 - draw.x0)), &data.rowTriangles[at]);
    }
    context.SetDepthFunc(depthFunc);
    context.SetBlending(false);
    context.SetTexturing(false, 0);
}

// Draws the walls of water and then the surface. It returns before touching any state when the
// view is underground or the water is turned off.
void cTRNTerrainView::_DrawWaterPass(cVYRDrawContext& context)
{
    const sTRNViewData& data = TRNGetViewData();
    // The underground view looks below the water too.
    if (mpTerrain->IsUndergroundView() || !data.tuning.drawWater ||
        !mpTerrain->IsWaterSurfaceEnabled())
        return;
    // Comes after the early return, so colour changes stay pending while the water is hidden.
    UpdateWaterColours();
    // The surface blends over the ground by its depth alpha and does not hide what lies below.
    context.SetTexturing(false, 0);
    context.SetBlending(true);
    context.SetBlendFunc(kKWGDriverBlend_SrcAlpha, kKWGDriverBlend_OneMinusSrcAlpha);
    context.SetDepthWrite(false);
    if (HasWaterWalls())
    {
        // The walls of water over the map edges, pulled nearer on the edges the camera faces.
        const Sint32 depthOffset = context.GetDepthOffset();
        // All four sides are drawn, unlike the strata, which appear on the two facing edges alone.
        for (Uint32 side = 0; side < 4; ++side)
        {
            context.SetDepthOffset(side == mFacingSideA || side == mFacingSideB ? -1 : -5);
            _DrawWallRuns(context, side, 3);
        }
        context.SetDepthOffset(depthOffset);
    }
    // The zoom's water texture under the depth colours; none leaves the surface untextured.
    const cVYRTexture* texture = data.waterTextures[std::min<Uint32>(data.zoom, 4)];
    const bool textured = texture && texture->nameCount > 0;
    context.SetTexturing(textured, 0);
    if (textured)
    {
        context.SetTextureEnvMode(kKWGDriverEnvMode_Modulate, 0);
        context.BindTexture(texture->names[0], 0);
    }
    _DrawRows(context, data.water.data(), true);
    context.SetTexturing(false, 0);
    // Blending and depth writing go back to the opaque settings that Draw and the ground pass work
    // with.
    context.SetDepthWrite(true);
    context.SetBlending(false);
}

// Draws the whole visible part of a surface, row by row, in the primary volume. It works like
// _DrawRectRows without a rectangle; the caller supplies the vertices and sets texture and
// blending beforehand.
void cTRNTerrainView::_DrawRows(cVYRDrawContext& context, const sTRNRenderVertex* vertices,
                                bool water)
{
    const sTRNViewData& data = TRNGetViewData();
    const sTRNVolumeRows& rows = mRows[0];
    const sTRNVolumeColumns& columns = data.volumes[0];
    const Sint32 first = water ? rows.waterRowFirst : rows.groundRowFirst;
    const Sint32 end = std::min(water ? rows.waterRowEnd : rows.groundRowEnd,
                                static_cast<Sint32>(data.cellsZ));
    const auto& seen = water ? columns.waterVisible : columns.groundVisible;
    for (Sint32 z = std::max(first, 0); z < end; ++z)
    {
        // The flags belong to vertex rows, one more than there are cell rows, so z + 1 is valid
        // for the last cell row too.
        if (!seen[z] && !seen[z + 1])
            continue;
        const Sint32 x0 = std::max(columns.colFirst[z], 0);
        const Sint32 x1 = std::min(columns.colEnd[z] - 1, static_cast<Sint32>(data.cellsX));
        // A row with fewer than two visible vertices spans no cell.
        if (x0 >= x1)
            continue;
        const size_t row = static_cast<size_t>(z) * data.vertexCountX;
        context.SetVertexStream(kTRNRenderVertexFormat, 0, vertices + row);
        // Ground rows follow one another in the index list, 6 * cellsX apart, while the water uses
        // its one template row for any z.
        const size_t at =
            (water ? 0 : static_cast<size_t>(z) * 6 * data.cellsX) + 6 * static_cast<size_t>(x0);
        context.DrawIndexed(kKWGDriverPrimitive_Triangles, static_cast<Uint32>(6 * (x1 - x0)),
                            &(water ? data.rowQuadsDiagonalA : data.rowTriangles)[at]);
    }
}

// The render layer's form of the call passes false as the last argument of the longer overload,
// which does the work.
bool cTRNTerrainView::Pick(const Float32 (&origin)[3], const Float32 (&direction)[3],
                           Uint32 reserved, Float32 (&outHit)[3])
{
    return Pick(origin, direction, reserved, outHit, false);
}
