#include "city/cVYROccupantModelManager.h"

#include "app/VYRAppMessages.h"
#include "app/VYRServiceCache.h"
#include "app/cIVYRAnimationTickManager.h"
#include "app/cVYRPreferences.h"
#include "city/VYRCityGlobals.h"
#include "city/VYRViewFilterMessage.h"
#include "city/VYRViewMessages.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cIVYRCity.h"
#include "city/cIVYRFloraOccupant.h"
#include "city/cIVYRFoundationOccupant.h"
#include "city/cIVYRLandfillOccupant.h"
#include "city/cIVYRLot.h"
#include "city/cIVYRLotBaseTextureOccupant.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantAttachment.h"
#include "city/cIVYROccupantManager.h"
#include "city/cIVYRPropOccupant.h"
#include "city/cVYRLotRetainingWallOccupant.h"
#include "city/cVYRModelBackgroundLoader.h"
#include "city/cVYRModelNeedsLoadingFilter.h"
#include "city/cVYROccupantTypesFilterHashed.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWFrameWork.h"
#include "gfx/driver/cIKWGDriver.h"
#include "networks/cIVYRNetworkOccupant.h"
#include "render/VYRCurrentView.h"
#include "render/cIVYR3DRender.h"
#include "render/cIVYRLightingManager.h"
#include "render/cIVYRModelResource.h"
#include "render/models/VYREffectModels.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/models/cIVYRModelGeometry.h"
#include "render/models/cIVYRTextureImage.h"
#include "render/models/cVYRMaterial.h"
#include "render/models/cVYRModelData.h"
#include "render/view/cVYRViewTransform.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWProperty.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "simulation/cIVYRLotDeveloper.h"
#include "simulation/cIVYRZoneDeveloper.h"
#include "terrain/cITRNTerrain.h"
#include "util/PXSystemInfo.h"
#include "util/cKWVariant.h"
#include "util/cPXCommandLine.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// The occupant types that get models, and those that also mark the terrain under them.
constexpr Uint32 kOccupantModelTypes[] = {
    0x278128a0, 0x68fd0c69, 0x895d1169, 0x74758926, 0xa823821e, 0x497f6d9d,
    0xc772bf98, 0x2890d4de, 0x2a183167, 0x8a13918a, 0x6a11bd2b,
};
constexpr Uint32 kOccupantModelOverlayTypes[] = {0x68fd0c69, 0x497f6d9d, 0xc772bf98, 0x2a183167,
                                                 0x8a13918a};
constexpr Uint32 kOccupantModelFilterCapacity = 100;

// Occupant types by the rows of the build table.
constexpr Uint32 kOccupantModelTypeKeyed = 0x6a11bd2b;
constexpr Uint32 kOccupantModelTypeRaised = 0x68fd0c69;
constexpr Uint32 kOccupantModelTypeSelfDrawn = 0x497f6d9d;
constexpr Uint32 kOccupantModelTypeOwnKind = 0x895d1169;
constexpr Uint32 kOccupantModelTypeOverlay = 0x2890d4de;
constexpr Uint32 kOccupantModelTypeNetwork = 0xc772bf98;

// Exemplar properties.
constexpr Uint32 kOccupantModelKeyProperty = 0x27812820;
constexpr Uint32 kOccupantModelKeyPropertyCount = 6;
constexpr Uint32 kOccupantModelAlternateOffset = 0x100;
constexpr Uint32 kOccupantModelZoomMaskProperty = 0x0abfc024;
constexpr Uint32 kOccupantModelIgnoreOrientationProperty = 0xe83a081d;
// Bool: the model leans with the ground or the network piece under it.
constexpr Uint32 kOccupantModelTiltProperty = 0x69f14d33;
constexpr Uint32 kOccupantModelStateKeysProperty = 0xea123cef;
constexpr Uint32 kOccupantModelPropLotTintProperty = 0x4a70d491;
constexpr Uint32 kOccupantModelNoModelKeysProperty = 0xe9822d62;
constexpr Uint32 kOccupantModelMissingIdProperty = 0x6a871b82;
constexpr Uint32 kOccupantModelTintedDrawProperty = 0xe9f0fa86;
constexpr Uint32 kOccupantModelRebuildOnTurnProperty = 0x4835c6a6;
constexpr Uint32 kOccupantModelEffectValueProperty = 0x6a9edd07;

// The effect-driven state keys.
constexpr Uint32 kOccupantModelEffectKey = 0xea123be1;
constexpr Uint32 kOccupantModelFreeEffectKey = 0xaa123bf9;
constexpr Float32 kOccupantModelEffectScaleStep = 0.01f;

constexpr Uint8 kOccupantModelAlternateFlag = 0x80;
constexpr Uint8 kOccupantModelHiddenFlag = 0x10;

// Instance flags and draw bits set by the build.
constexpr Uint32 kOccupantModelBuildingFirstFlag = 0x40;
constexpr Uint32 kOccupantModelFloraFlag = 0x80;
constexpr Uint32 kOccupantModelPropFlag = 0x20;
constexpr Uint32 kOccupantModelPlainPropFlags = 0x22;
constexpr Uint32 kOccupantModelUnderConstructionFlag = 1;
constexpr Uint8 kOccupantModelTintedDrawBit = 0x10;

constexpr Uint32 kOccupantModelTickPriority = 192;
constexpr Sint32 kOccupantModelCellSize = 16;
// A running load request follows the view only once its centre moved further than this.
constexpr Sint32 kOccupantModelLoaderMoveCells = 4;
constexpr Uint32 kOccupantModelNoLimit = std::numeric_limits<Uint32>::max();

// S = table[Z + 5 * D].
constexpr Uint32 kOccupantModelZoomSelector[15] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 3, 0, 0, 1, 2, 3};
// Placeholder boxes by the larger side of the footprint, 1 cell or less first.
constexpr Uint32 kOccupantModelBoxes[5] = {0x2a0e0000, 0x2a0d0000, 0x2a0c0000, 0x2a0b0000,
                                           0x2a0a0000};
constexpr Sint32 kOccupantModelMarginFloors[5] = {8, 8, 6, 6, 6};

// Words of a part of the list form: selector, x, y, z, form.
constexpr size_t kOccupantModelPartHeader = 5;

// The lot texture tint.
constexpr Uint32 kOccupantModelNoLotTintProperty = 0x09f00e59;
constexpr Uint32 kOccupantModelTintImage = 0x294ecdd0;
constexpr Uint32 kOccupantModelLitTextureOffset = 0x8000;
constexpr Uint8 kOccupantModelLitCondition = 0;
// The tinted texture slot of conditions 2..6.
constexpr Uint32 kOccupantModelTintSlots[5] = {0, 1, 4, 2, 3};
constexpr Uint8 kOccupantModelFirstTintedCondition = 2;
// A condition that neither lights nor tints: the model's own textures.
constexpr Uint8 kOccupantModelPlainCondition = 1;
constexpr Uint8 kOccupantModelTintedPropState = 2;
constexpr Float32 kOccupantModelTintTolerance = 0.0001f;
// The occupant types a lot's condition re-tints.
constexpr Uint32 kOccupantModelConditionTypes[] = {0x8a13918a, kVYROccupantTypeBuilding, 0x2a183167,
                                                   kVYROccupantTypeProp, kOccupantModelTypeNetwork};

// The messages registered once the city is initialised, in their order.
constexpr Uint32 kOccupantModelCityMessages[] = {
    kVYRMessageCreateOccupant,
    kVYRMessageDestroyOccupant,
    kVYRMessageChangeOccupant,
    kVYRMessageMoveOccupant,
    kMessageConditionChanged,
    kVYRMessageOccupantHighlightChange,
    kVYRMessageViewZRChange2,
    kVYRMessageViewZRChange3,
    kVYRMessageViewTChange2,
    kVYRMessagePostViewInit,
    kVYRMessageInsertOccupant,
    kVYRMessageRemoveOccupant,
    kVYRMessagePostViewFilterChange,
    kVYRMessageBuildingCompletionChange,
    kVYRMessageBuildingVisualStateChange,
    kVYRMessagePropStateChange,
    kVYRMessageTintChange,
    kVYRMessageMouseScrollBegin,
    kVYRMessageMouseScrollEnd,
    kVYRMessageModelDetailChange,
};
constexpr Uint32 kOccupantModelInitMessages[] = {kVYRMessagePostCityInit, kVYRMessagePreSave,
                                                 kVYRMessagePostSave};

Uint32 gOccupantModelDetailLevel = 0;

// Orientation and variant from the occupant's kind.
void OccupantModelOrientation(cIVYROccupant* occupant, Uint32& orientation, Uint32& variant)
{
    orientation = 0;
    variant = 0;
    cKWRefPtr<cIVYRBuildingOccupant> building;
    cKWRefPtr<cIVYRPropOccupant> prop;
    cKWRefPtr<cIVYRFloraOccupant> flora;
    cKWRefPtr<cIVYRLandfillOccupant> landfill;
    cKWRefPtr<cIVYRFoundationOccupant> foundation;
    if (occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
        orientation = static_cast<Uint32>(building->GetOrientation());
    else if (occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()))
    {
        orientation = static_cast<Uint32>(prop->GetOrientation());
        variant = prop->GetState();
    }
    else if (occupant->QueryInterface(kVYRFloraOccupantIID, flora.AsPPVoid()))
    {
        orientation = flora->GetOrientation();
        // A plant shows the model of its growth stage: a seedling, a young or a grown one.
        variant = static_cast<Uint32>(flora->GetGrowthStage());
    }
    else if (occupant->QueryInterface(kVYRLandfillOccupantIID, landfill.AsPPVoid()))
        orientation = static_cast<Uint32>(landfill->GetOrientation());
    else if (occupant->QueryInterface(kVYRFoundationOccupantIID, foundation.AsPPVoid()))
        orientation = static_cast<Uint32>(foundation->GetRotation());
    orientation &= 3;
}

// The instance of a single-key form at its data, or false when the data is too short for it.
bool OccupantModelFormInstance(Uint32 form, const Uint32* data, size_t size, Uint32 zoomSelector,
                               Uint32 rotationIndex, Uint32 variant, Uint32& instance)
{
    switch (form)
    {
        case 0:
            if (size < 3)
                return false;
            instance = data[2];
            return true;
        case 1:
        case 5:
            if (size < 3)
                return false;
            instance = data[2] == 0 ? 0
                                    : data[2] + 256 * zoomSelector + 16 * rotationIndex +
                                          (form == 5 ? 65536 * variant : 0);
            return true;
        case 2:
            if (size <= 2 + 4 * zoomSelector + rotationIndex)
                return false;
            instance = data[2 + 4 * zoomSelector + rotationIndex];
            return true;
        case 3:
            if (size <= 2 + zoomSelector)
                return false;
            instance = data[2 + zoomSelector];
            return true;
        default:
            return false;
    }
}

// Words of a part's data by its form, 0 for a form that parts cannot take.
size_t OccupantModelPartWords(Uint32 form)
{
    switch (form)
    {
        case 0:
        case 1:
            return 3;
        case 2:
            return 30;
        case 3:
            return 5;
        default:
            return 0;
    }
}

Float32 OccupantModelFixed(Uint32 word)
{
    return static_cast<Float32>(static_cast<Sint32>(word)) * (1.0f / 65536.0f);
}

// A turn about the vertical axis.
void OccupantModelYaw(cVYRModelTransform& transform, Float32 angle)
{
    const Float32 c = std::cos(angle);
    const Float32 s = std::sin(angle);
    const Float32 rotation[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    std::copy(&rotation[0][0], &rotation[0][0] + 9, &transform.rotation[0][0]);
    transform.kind |= cVYRModelTransform::kRotationSet;
}

// Turns the model's up axis onto the normal, after its yaw. A normal steeper than about 30 degrees
// has its x and z cut to 0.5 first, so that the tilt stays near 30 degrees at most.
void OccupantModelTilt(cVYRModelTransform& transform, Float32 (&normal)[3])
{
    if (normal[1] < 0.866f)
    {
        normal[0] = std::clamp(normal[0], -0.5f, 0.5f);
        normal[2] = std::clamp(normal[2], -0.5f, 0.5f);
    }
    const Float32 length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > 0.0f))
        return;
    const Float32 x = normal[0] / length;
    const Float32 y = normal[1] / length;
    const Float32 z = normal[2] / length;
    if (y <= 0.0f || y >= 1.0f)
        return;
    // The rotation about up x normal = (z, 0, -x) that takes up to the normal.
    const Float32 k = 1.0f / (1.0f + y);
    const Float32 tilt[3][3] = {
        {1.0f - x * x * k, x, -x * z * k}, {-x, y, -z}, {-x * z * k, z, 1.0f - z * z * k}};
    Float32 turned[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            turned[i][j] = tilt[i][0] * transform.rotation[0][j] +
                           tilt[i][1] * transform.rotation[1][j] +
                           tilt[i][2] * transform.rotation[2][j];
    std::copy(&turned[0][0], &turned[0][0] + 9, &transform.rotation[0][0]);
    transform.kind |= cVYRModelTransform::kRotationSet;
}

// R of the selection rules; the kind's variant comes along.
Uint32 OccupantModelRotationIndex(cIVYROccupant* occupant, const cIKWPropertyHolder* properties,
                                  Sint32 rotation, Uint32& variant)
{
    Uint32 orientation = 0;
    OccupantModelOrientation(occupant, orientation, variant);
    // Ignoring an orientation of 0 changes nothing.
    const bool ignored = orientation != 0 && properties &&
                         properties->HasProperty(kOccupantModelIgnoreOrientationProperty);
    return (3 * static_cast<Uint32>(rotation) + (ignored ? 0 : orientation)) % 4;
}

bool OccupantModelRectsOverlap(const Sint32 (&a)[4], const Sint32 (&b)[4])
{
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

Uint32 OccupantModelLowestBit(Uint32 mask)
{
    for (Uint32 bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit))
            return bit;
    return 0;
}

// The value of a switch option: "on" gives true, "off" false, anything else leaves the value.
void OccupantModelSwitch(const cPXCommandLine* commandLine, const char* name, bool& value)
{
    cPXString text;
    if (!commandLine || !commandLine->GetOptionValue(name, text, true))
        return;
    text.MakeLower();
    if (text.IsEqual("on"))
        value = true;
    else if (text.IsEqual("off"))
        value = false;
}
// The textures the source model gives the instance's materials at its frame.
bool OccupantModelOwnMaterials(cIVYRModelDrawable* instance, cVYRModelDrawList& list)
{
    cIVYRModelResource* source = instance->GetSourceModel();
    if (!source)
        return false;
    Uint32 frame = 0;
    void* found = nullptr;
    if (instance->QueryInterface(kVYRAnimatedModelIID, &found) && found)
    {
        cIVYRAnimatedModel* animated = static_cast<cIVYRAnimatedModel*>(found);
        frame = animated->GetFrame();
        animated->GetDrawable()->Release();
    }
    return source->BuildFrame(frame, list);
}

// Bytes per pixel of the images whose colours a tint scales; 0 for the others.
Uint32 OccupantModelTintablePixelBytes(const cVYRTextureDesc& desc)
{
    if (desc.pixelType != kKWGDriverType_UnsignedByte)
        return 0;
    if (desc.pixelFormat == kKWGDriverPixelFormat_BGRA)
        return 4;
    return desc.pixelFormat == kKWGDriverPixelFormat_BGR ? 3 : 0;
}
} // namespace

cVYROccupantModelManager::cVYROccupantModelManager()
{
    // Unset until Init.
    std::fill(std::begin(mTint), std::end(mTint), std::numeric_limits<Float32>::quiet_NaN());
}

cVYROccupantModelManager::~cVYROccupantModelManager()
{
    Shutdown();
}

cIKWUnknown* cVYROccupantModelManager::Create()
{
    return static_cast<cIKWMessageTarget*>(new cVYROccupantModelManager());
}

bool cVYROccupantModelManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid == 1 || iid == kVYROccupantModelManagerIID || iid == kKWMessageTargetIID)
        *out = static_cast<cIKWMessageTarget*>(this);
    else if (iid == kKWSerializableObjectIID)
        *out = static_cast<cIKWSerializableObject*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYROccupantModelManager::Release()
{
    if (mRefCount > 1)
        return --mRefCount;
    Shutdown();
    delete this;
    return 0;
}

Uint32 cVYROccupantModelManager::GetModelDetailLevel()
{
    return gOccupantModelDetailLevel;
}

void cVYROccupantModelManager::SetModelDetailLevel(Sint32 level)
{
    gOccupantModelDetailLevel = static_cast<Uint32>(std::clamp(level, 0, 2));
}

void cVYROccupantModelManager::_ReadModelDetailLevel()
{
    // Without the preferences the level stays as it is.
    if (const cVYRPreferences* preferences = VYRGetCachedPreferences())
        SetModelDetailLevel(preferences->GetValue(cVYRPreferences::kValueModelDetail));
}

void cVYROccupantModelManager::ComputeViewMargins(Uint32 totalMB, Sint32 (&margins)[5])
{
    for (Uint32 zoom = 0; zoom < 5; ++zoom)
        margins[zoom] =
            std::max(static_cast<Sint32>(totalMB >> (zoom + 1)), kOccupantModelMarginFloors[zoom]);
}

bool cVYROccupantModelManager::Init()
{
    if (mbInitialized)
        return true;
    cIVYR3DRender* render = VYRGetCurrent3DRender();
    if (render)
        mpViewFilter = render->GetViewOccupantFilter();
    mpModelTypeFilter = new cVYROccupantTypesFilterHashed();
    mpModelTypeFilter->Reserve(kOccupantModelFilterCapacity);
    for (Uint32 type : kOccupantModelTypes)
        mpModelTypeFilter->AddType(type);
    mpOverlayTypeFilter = new cVYROccupantTypesFilterHashed();
    mpOverlayTypeFilter->Reserve(kOccupantModelFilterCapacity);
    for (Uint32 type : kOccupantModelOverlayTypes)
        mpOverlayTypeFilter->AddType(type);
    mpNeedsLoadingFilter = new cVYRModelNeedsLoadingFilter();
    if (cIKWMessageServer* messages = KWGetCachedMessageServer())
        for (Uint32 type : kOccupantModelInitMessages)
            messages->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
    GetResourceManagerService(mpResourceManager);
    mpRender = render;
    mpView = mpRender ? mpRender->GetViewTransform() : nullptr;
    std::fill(std::begin(mTint), std::end(mTint), 0.0f);
    _ReadModelDetailLevel();
    Uint32 totalMB = 0;
    if (PXGetPhysicalMemoryMB(&totalMB, nullptr) && totalMB != 0)
        ComputeViewMargins(totalMB, mMargins);
    mbInitialized = true;
    return true;
}

bool cVYROccupantModelManager::Shutdown()
{
    if (!mbInitialized)
        return true;
    // No building lighting updater exists, so none is shut down.
    if (mpLoader)
    {
        mpLoader->Stop();
        mpLoader.Reset();
    }
    mpTickManager.Reset();
    mpTerrain.Reset();
    mpLotDeveloper.Reset();
    mpLotAtCell.Reset();
    mpOccupantManager.Reset();
    mpRender.Reset();
    mpView = nullptr;
    mpResourceManager.Reset();
    _DropTintedTextures();
    cIKWMessageServer* messages = KWGetCachedMessageServer();
    if (mbCityInitialized)
    {
        mbCityInitialized = false;
        cKWRefPtr<cIVYRAnimationTickManager> ticks;
        if (KWGetSystemService(kVYRAnimationTickManagerSysServiceId, kVYRAnimationTickManagerIID,
                               ticks))
            ticks->RemoveTickTarget(static_cast<cIKWMessageTarget*>(this), kVYRAllTickBands);
        _RegisterCityMessages(false);
    }
    if (messages)
        for (Uint32 type : kOccupantModelInitMessages)
            messages->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    mpViewFilter.Reset();
    mpNeedsLoadingFilter.Reset();
    mpModelTypeFilter.Reset();
    mpOverlayTypeFilter.Reset();
    mDeferred.clear();
    mbInitialized = false;
    return true;
}

void cVYROccupantModelManager::_RegisterCityMessages(bool add)
{
    cIKWMessageServer* messages = KWGetCachedMessageServer();
    if (!messages)
        return;
    for (Uint32 type : kOccupantModelCityMessages)
    {
        if (add)
            messages->AddTarget(static_cast<cIKWMessageTarget*>(this), type);
        else
            messages->RemoveTarget(static_cast<cIKWMessageTarget*>(this), type);
    }
    // Showing, deferring and idle trimming have no message ids, so their senders call
    // ShowOccupant, DeferOperations and TrimModelsWhenIdle directly.
}

void cVYROccupantModelManager::_ReadCommandLineOptions()
{
    const cPXCommandLine* commandLine = KWFrameWork() ? KWFrameWork()->GetCommandLine() : nullptr;
    OccupantModelSwitch(commandLine, "backgroundLoader", mbLoaderWanted);
    OccupantModelSwitch(commandLine, "IgnoreMissingModelDataBugs", mbIgnoreMissingModelData);
}

void cVYROccupantModelManager::_PostCityInit()
{
    _ReadCommandLineOptions();
    if (mbLoaderWanted && !mpLoader)
    {
        mpLoader = new cVYRModelBackgroundLoader();
        if (!mpLoader->Start(this))
        {
            KWLogError("Error: cVYROccupantModelManager::_PostCityInit : background loader did "
                       "not start (%08x)\n",
                       kVYROccupantModelManagerCID);
            mpLoader->Stop();
            mpLoader.Reset();
        }
    }
    // No building lighting updater exists to create: shown states are told to nobody.
    mpOccupantManager =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    mpLotAtCell = VYRGetCachedCitySubsystemAs<cIVYRZoneDeveloper>(kVYRSubsystemLotManager);
    mpLotDeveloper = VYRGetCachedCitySubsystemAs<cIVYRLotDeveloper>(kVYRSubsystemLotDeveloper);
    mpTerrain = VYRGetCachedCitySubsystemAs<cITRNTerrain>(kVYRSubsystemTerrain);
    if (mpTerrain)
    {
        mCityWidth = static_cast<Sint32>(mpTerrain->GetCellCountX());
        mCityDepth = static_cast<Sint32>(mpTerrain->GetCellCountZ());
    }
    else if (const cIVYRCity* city = VYRGetCity())
    {
        mCityWidth = city->GetCellCountX();
        mCityDepth = city->GetCellCountZ();
    }
    mCityRect[0] = 0;
    mCityRect[1] = 0;
    mCityRect[2] = mCityWidth - 1;
    mCityRect[3] = mCityDepth - 1;
    KWGetSystemService(kVYRAnimationTickManagerSysServiceId, kVYRAnimationTickManagerIID,
                       mpTickManager);
    if (mpView)
    {
        mZoom = mBuildZoom = mpView->zoomIndex;
        mRotation = mBuildRotation = mpView->rotation;
    }
    _UpdateViewRect();
    if (cIVYR3DRender* render = VYRGetCurrent3DRender())
        mpViewFilter = render->GetViewOccupantFilter();
    std::vector<cKWRefPtr<cIVYROccupant>> occupants;
    if (_Occupants(occupants, mpModelTypeFilter, nullptr))
        for (cIVYROccupant* occupant : occupants)
        {
            const bool shown = occupant->TestFlags(kVYROccupantFlagVisible);
            const Uint32 type = occupant->GetOccupantType();
            _Operate(occupant, kCreate, shown, type);
            _Operate(occupant, kShow, shown, type);
        }
    _RegisterCityMessages(true);
    if (mpTickManager)
        mpTickManager->AddTickTarget(static_cast<cIKWMessageTarget*>(this),
                                     kOccupantModelTickPriority);
    mbCityInitialized = true;
}

bool cVYROccupantModelManager::_Occupants(std::vector<cKWRefPtr<cIVYROccupant>>& out,
                                          cIVYROccupantFilter* filter, const Sint32* rect)
{
    if (!mpOccupantManager)
        return false;
    cVYROccupantRefList list;
    bool found = false;
    if (rect)
    {
        const Sint32 minimum[2] = {rect[0], rect[1]};
        const Sint32 maximum[2] = {rect[2], rect[3]};
        found = mpOccupantManager->GetOccupantsInCellRect(list, minimum, maximum, filter,
                                                          kOccupantModelNoLimit);
    }
    else
        found =
            mpOccupantManager->GetOccupants(list, nullptr, nullptr, filter, kOccupantModelNoLimit);
    out.assign(list.begin(), list.end());
    mpOccupantManager->ReleaseOccupantList(list);
    return found;
}

bool cVYROccupantModelManager::_ViewAccepts(cIVYROccupant* occupant) const
{
    return !mpViewFilter || mpViewFilter->IsOccupantIncluded(occupant);
}

void cVYROccupantModelManager::_ViewPairs(cIKWMessage* message, Sint32 (&oldPair)[2],
                                          Sint32 (&newPair)[2]) const
{
    const Sint32* before = message->GetDataAs<const Sint32>(1);
    const Sint32* after = message->GetDataAs<const Sint32>(2);
    oldPair[0] = before ? before[0] : mBuildZoom;
    oldPair[1] = before ? before[1] : mBuildRotation;
    newPair[0] = after ? after[0] : oldPair[0];
    newPair[1] = after ? after[1] : oldPair[1];
}

bool cVYROccupantModelManager::DoMessage(cIKWMessage* message)
{
    if (!message)
        return true;
    const Uint32 type = message->GetType();
    cIVYROccupant* occupant = nullptr;
    switch (type)
    {
        case kVYRMessageCreateOccupant:
        case kVYRMessageDestroyOccupant:
        case kVYRMessageChangeOccupant:
        case kVYRMessageMoveOccupant:
        case kVYRMessageOccupantHighlightChange:
        case kVYRMessageInsertOccupant:
        case kVYRMessageRemoveOccupant:
            occupant = message->GetDataAs<cIVYROccupant>(1);
            if (!occupant)
                return true;
            break;
        default:
            break;
    }
    const bool flag = message->GetData(2) != 0;
    const Uint32 occupantType = message->GetData(3);
    switch (type)
    {
        case kVYRMessageCreateOccupant:
            if (occupant->IsInitialized())
                _Operate(occupant, kCreate, flag, occupantType);
            break;
        case kVYRMessageDestroyOccupant:
            _Operate(occupant, kDestroy, flag, occupantType);
            break;
        case kVYRMessageChangeOccupant:
            _Operate(occupant, kChange, flag, occupantType);
            break;
        case kVYRMessageMoveOccupant:
            _Operate(occupant, kMove, flag, occupantType);
            break;
        case kVYRMessageOccupantHighlightChange:
            _Operate(occupant, kHighlight, flag, occupant->GetOccupantType(),
                     static_cast<Uint8>(message->GetData(2)),
                     static_cast<Uint8>(message->GetData(3)));
            break;
        case kVYRMessageInsertOccupant:
            _Operate(occupant, kInsert, flag, occupantType);
            break;
        case kVYRMessageRemoveOccupant:
            _Operate(occupant, kRemove, flag, occupantType);
            break;
        case kVYRMessagePropStateChange:
            PropStateChanged(message->GetDataAs<cIVYRPropOccupant>(1));
            break;
        case kVYRMessageBuildingCompletionChange:
            BuildingCompletionChanged(message->GetDataAs<cIVYRBuildingOccupant>(1));
            break;
        case kVYRMessageBuildingVisualStateChange:
        {
            cKWRefPtr<cIVYROccupant> changed;
            if (cIKWUnknown* object = message->GetObject2();
                object && object->QueryInterface(kVYROccupantIID, changed.AsPPVoid()))
            {
                // A piece off any lot, as a bridge, only has its lit textures to show.
                const cIVYRLot* lot = _LotUnder(changed);
                TintLotTextures(changed, lot ? lot->GetCondition() : kOccupantModelLitCondition);
            }
            break;
        }
        case kVYRMessagePostViewFilterChange:
            _ViewFilterChanged(VYRViewFilterOfMessage(message).get());
            break;
        case kVYRMessagePreSave:
            mbSaving = true;
            break;
        case kVYRMessagePostSave:
            mbSaving = false;
            break;
        case kVYRMessagePostCityInit:
            _PostCityInit();
            break;
        case kVYRMessageAnimationTick:
            if (mpLoader)
                mpLoader->DeliverEvents();
            break;
        case kVYRMessageTintChange:
            _TintChanged();
            break;
        case kVYRMessageViewTChange2:
            _UpdateViewRect();
            _ScrollChanged();
            break;
        case kVYRMessageViewZRChange2:
        {
            Sint32 oldPair[2];
            Sint32 newPair[2];
            _ViewPairs(message, oldPair, newPair);
            _UpdateViewRect();
            _ZoomRotationChanged(oldPair, newPair);
            break;
        }
        case kVYRMessageViewZRChange3:
        case kVYRMessagePostViewInit:
            if (const Sint32* pair = message->GetDataAs<const Sint32>(2); pair && mpView)
            {
                mZoom = mBuildZoom = pair[0];
                mRotation = mBuildRotation = pair[1];
            }
            break;
        case kMessageConditionChanged:
        {
            cKWRefPtr<cIVYRLot> lot;
            if (cIKWUnknown* object = message->GetObject2();
                object && object->QueryInterface(kVYRLotIID, lot.AsPPVoid()))
                _ConditionChanged(lot);
            break;
        }
        case kVYRMessageModelDetailChange:
            _ReadModelDetailLevel();
            break;
        case kVYRMessageMouseScrollBegin:
            mbMouseScrolling = true;
            if (_IsLoaderActive())
                mpLoader->Pause();
            break;
        case kVYRMessageMouseScrollEnd:
            mbMouseScrolling = false;
            _UpdateViewRect();
            if (_IsLoaderActive())
                mpLoader->Resume();
            _ScrollChanged();
            break;
        default:
            break;
    }
    return true;
}

void cVYROccupantModelManager::DeferOperations(bool open)
{
    if (open)
    {
        ++mDeferDepth;
        return;
    }
    --mDeferDepth;
    if (mDeferDepth <= 0 && !mDeferred.empty())
        _Flush();
}

void cVYROccupantModelManager::ShowOccupant(cIVYROccupant* occupant, bool shown, Uint32 type)
{
    if (occupant)
        _Operate(occupant, kShow, shown, type);
}

void cVYROccupantModelManager::_Operate(cIVYROccupant* occupant, Uint8 operation, bool shown,
                                        Uint32 type, Uint8 argument1, Uint8 argument2)
{
    if (!mpModelTypeFilter || !mpModelTypeFilter->IsOccupantTypeIncluded(type))
        return;
    if (mDeferDepth > 0)
    {
        mDeferred.push_back({cKWRefPtr<cIVYROccupant>(occupant), operation, argument1, argument2});
        return;
    }
    _CarryOut(occupant, operation, shown, type, argument1, argument2);
}

void cVYROccupantModelManager::_CarryOut(cIVYROccupant* occupant, Uint8 operation, bool shown,
                                         Uint32 type, Uint8 argument1, Uint8 argument2)
{
    switch (operation)
    {
        case kCreate:
            _Create(occupant, type);
            break;
        case kDestroy:
            RemoveModels(occupant, type);
            break;
        case kShow:
            _Show(occupant, shown);
            break;
        case kChange:
            _Change(occupant, shown, type);
            break;
        case kMove:
            _Move(occupant, type);
            break;
        case kHighlight:
            _Highlight(occupant, argument1, argument2);
            break;
        case kInsert:
            if (shown)
                _Show(occupant, true);
            break;
        case kRemove:
            _Show(occupant, false);
            break;
        default:
            break;
    }
}

void cVYROccupantModelManager::_Flush()
{
    std::vector<sDeferred> entries;
    entries.swap(mDeferred);
    const auto earlier = [&entries](size_t index, auto&& action)
    {
        for (size_t before = index; before-- > 0;)
            if (entries[before].operation != kCancelled &&
                entries[before].occupant == entries[index].occupant)
                if (!action(entries[before]))
                    return;
    };
    for (size_t index = entries.size(); index-- > 0;)
    {
        if (entries[index].operation != kDestroy)
            continue;
        earlier(index,
                [&](sDeferred& entry)
                {
                    const bool created = entry.operation == kCreate;
                    entry.operation = kCancelled;
                    if (created)
                        entries[index].operation = kCancelled;
                    return !created;
                });
    }
    for (size_t index = entries.size(); index-- > 0;)
    {
        if (entries[index].operation != kChange)
            continue;
        earlier(index,
                [&](sDeferred& entry)
                {
                    if (entry.operation != kInsert)
                        return true;
                    entries[index].operation = kCancelled;
                    return false;
                });
    }
    for (const sDeferred& entry : entries)
        if (entry.operation != kCancelled)
            _CarryOut(entry.occupant, entry.operation,
                      entry.occupant->TestFlags(kVYROccupantFlagVisible),
                      entry.occupant->GetOccupantType(), entry.argument1, entry.argument2);
}

void cVYROccupantModelManager::_Create(cIVYROccupant* occupant, Uint32 type)
{
    cIVYROccupantAttachment* attachment = occupant->GetOrCreateAttachment();
    mBuildZoom = mZoom;
    if (attachment && _Instances(occupant).empty())
        BuildModels(occupant, mZoom, mRotation, type, false);
}

void cVYROccupantModelManager::_Show(cIVYROccupant* occupant, bool shown)
{
    shown = shown && _ViewAccepts(occupant);
    if (shown)
        occupant->SetFlags(kVYROccupantFlagShown);
    else
        occupant->ClearFlags(kVYROccupantFlagShown);
    // Nothing says how a shown occupant sets the terrain's draw bits; its cells stay as they are.
    // The attachment's drawables are in the renderer's draw list while the view shows it.
    if (cIVYROccupantAttachment* attachment = occupant->GetAttachment())
    {
        attachment->SetVisible(shown);
        attachment->SetActive(shown);
    }
    // No building lighting updater exists to hear the result.
}

void cVYROccupantModelManager::_Change(cIVYROccupant* occupant, bool shown, Uint32 type)
{
    if (!occupant->TestFlags(kVYROccupantFlagFiled))
        return;
    if (!shown)
    {
        if (cIVYROccupantAttachment* attachment = occupant->GetAttachment())
            attachment->SetVisible(false);
        return;
    }
    RemoveModels(occupant, type);
    if (_ViewAccepts(occupant))
        BuildModels(occupant, mZoom, mRotation, occupant->GetOccupantType(), true);
}

void cVYROccupantModelManager::_Move(cIVYROccupant* occupant, Uint32 type)
{
    if (type != kVYROccupantTypeFlora && type != kVYROccupantTypeProp &&
        type != kVYROccupantTypeBuilding)
        return;
    Float32 position[3];
    occupant->GetPosition(position);
    for (cIVYRModelDrawable* instance : _Instances(occupant))
    {
        cVYRModelTransform transform;
        instance->GetTransform(transform);
        std::copy(std::begin(position), std::end(position), transform.translation);
        transform.kind |= cVYRModelTransform::kTranslationSet;
        ++transform.serial;
        instance->SetTransform(transform);
        if (mpRender && mpRender->PrepareObjectChange(instance))
            mpRender->MoveRenderObject(instance);
    }
}

void cVYROccupantModelManager::_Highlight(cIVYROccupant* occupant, Uint8 oldValue, Uint8 newValue)
{
    if (oldValue == newValue)
        return;
    for (cIVYRModelDrawable* instance : _Instances(occupant))
    {
        cVYRModelDrawInfo info;
        instance->GetDrawInfo(info);
        info.highlight = newValue;
        info.bits = static_cast<Uint8>((info.bits & ~cVYRModelDrawInfo::kHighlightSet) |
                                       (newValue != 0 ? cVYRModelDrawInfo::kHighlightSet : 0));
        instance->SetDrawInfo(info);
        if (mpRender && mpRender->PrepareObjectChange(instance))
            mpRender->ChangeRenderObject(instance, kVYRRenderChangeHighlight);
    }
}

std::vector<cKWRefPtr<cIVYRModelDrawable>>
cVYROccupantModelManager::_Instances(cIVYROccupant* occupant)
{
    std::vector<cKWRefPtr<cIVYRModelDrawable>> out;
    const cIVYROccupantAttachment* attachment = occupant->GetAttachment();
    if (!attachment)
        return out;
    Sint16 count = attachment->GetItemCount();
    if (count <= 0)
        return out;
    std::vector<cIKWUnknown*> items(static_cast<size_t>(count));
    attachment->GetItems(items.data(), count);
    for (Sint16 index = 0; index < count; ++index)
    {
        cKWRefPtr<cIVYRModelDrawable> instance;
        if (items[index] && items[index]->QueryInterface(kVYRModelDrawableIID, instance.AsPPVoid()))
            out.push_back(instance);
    }
    return out;
}

Uint32 cVYROccupantModelManager::ModelStateKey(cIVYROccupant* occupant)
{
    std::vector<Uint32> keys;
    const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
    if (!GetPropertyUint32Array(properties, kOccupantModelStateKeysProperty, keys) || keys.empty())
        return 0;
    cKWRefPtr<cIVYRPropOccupant> prop;
    if (occupant->GetOccupantType() != kVYROccupantTypeProp ||
        properties->HasProperty(kOccupantModelPropLotTintProperty) ||
        !occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()))
        return keys[0];
    const Uint32 state = prop->GetState();
    if (keys.size() == 1)
        return state == 0 ? keys[0] : 0;
    if (keys.size() % 2 != 0)
        return 0;
    for (size_t index = 0; index < keys.size(); index += 2)
        if (keys[index] == state)
            return keys[index + 1];
    return 0;
}

bool cVYROccupantModelManager::HasModelStateKey(cIVYROccupant* occupant, const Uint32* keys,
                                                Uint32 count)
{
    std::vector<Uint32> stateKeys;
    const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
    if (!keys || !GetPropertyUint32Array(properties, kOccupantModelStateKeysProperty, stateKeys) ||
        stateKeys.empty())
        return false;
    std::vector<Uint32> possible{stateKeys[0]};
    if (occupant->GetOccupantType() == kVYROccupantTypeProp &&
        !properties->HasProperty(kOccupantModelPropLotTintProperty) && stateKeys.size() > 1)
    {
        possible.clear();
        if (stateKeys.size() % 2 == 0)
            for (size_t index = 1; index < stateKeys.size(); index += 2)
                possible.push_back(stateKeys[index]);
    }
    return std::any_of(possible.begin(), possible.end(),
                       [&](Uint32 key)
                       { return std::find(keys, keys + count, key) != keys + count; });
}

bool cVYROccupantModelManager::SelectModelKeys(cIVYROccupant* occupant, Sint32 zoom,
                                               Sint32 rotation, std::vector<sModelKey>& keys)
{
    keys.clear();
    const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
    if (!properties || zoom < 0 || zoom > 4 || rotation < 0 || rotation > 3)
        return false;
    const Uint32 first =
        kOccupantModelKeyProperty +
        (occupant->TestFlags(kOccupantModelAlternateFlag) ? kOccupantModelAlternateOffset : 0);
    // Read in place: this runs for every occupant at every view change.
    const cIKWProperty* property = nullptr;
    Uint32 form = 0;
    while (form < kOccupantModelKeyPropertyCount &&
           !(property = properties->GetProperty(first + form)))
        ++form;
    if (!property)
        return false;
    const cKWVariant* value = property->GetPropertyValue();
    if (!value || value->GetType() != (cKWVariant::kTypeArray | cKWVariant::kTypeUint32))
        return false;
    const Uint32* words = static_cast<const Uint32*>(value->GetArrayData());
    const size_t size = value->GetCount();
    Uint32 zoomMask = 0;
    if (GetPropertyUint32(properties, kOccupantModelZoomMaskProperty, zoomMask) &&
        (zoomMask & (1u << zoom)) == 0)
        return false;
    const Uint32 selector = kOccupantModelZoomSelector[zoom + 5 * GetModelDetailLevel()];
    Uint32 variant = 0;
    Uint32 rotationIndex = 0;
    const Uint32 kInstanceForm = 0;
    const Uint32 kFiveInstanceForm = 3;
    if (form != kInstanceForm && form != kFiveInstanceForm)
        rotationIndex = OccupantModelRotationIndex(occupant, properties, rotation, variant);
    const Uint32 kPartsForm = 4;
    if (form != kPartsForm)
    {
        Uint32 instance = 0;
        if (!OccupantModelFormInstance(form, words, size, selector, rotationIndex, variant,
                                       instance))
            return false;
        keys.push_back({{words[0], words[1], instance}, {}});
        return true;
    }
    size_t at = 0;
    while (size - at >= kOccupantModelPartHeader)
    {
        const Uint32* part = words + at;
        const Uint32 partForm = part[4] - kOccupantModelKeyProperty;
        const size_t dataWords = OccupantModelPartWords(partForm);
        if (dataWords == 0 || size - at - kOccupantModelPartHeader < dataWords)
            break;
        const Uint32* data = part + kOccupantModelPartHeader;
        Uint32 instance = 0;
        if (part[0] == variant && OccupantModelFormInstance(partForm, data, dataWords, selector,
                                                            rotationIndex, variant, instance))
            keys.push_back({{data[0], data[1], instance},
                            {OccupantModelFixed(part[1]), OccupantModelFixed(part[2]),
                             OccupantModelFixed(part[3])}});
        at += kOccupantModelPartHeader + dataWords;
    }
    return !keys.empty();
}

bool cVYROccupantModelManager::SelectModelKeys(cIVYROccupant* occupant, Sint32 zoom,
                                               Sint32 rotation, std::vector<Uint32>& instances,
                                               Uint32& type, Uint32& group)
{
    std::vector<sModelKey> keys;
    instances.clear();
    if (!SelectModelKeys(occupant, zoom, rotation, keys))
        return false;
    for (const sModelKey& key : keys)
        instances.push_back(key.key.instance);
    type = keys.front().key.type;
    group = keys.front().key.group;
    return true;
}

Sint32 cVYROccupantModelManager::GetViewportWidth() const
{
    Uint32 width = 1024;
    Uint32 height = 768;
    if (mpRender)
        mpRender->GetViewSize(width, height);
    return static_cast<Sint32>(width);
}

Uint32 cVYROccupantModelManager::SelectFirstModelKey(cIVYROccupant* occupant, Sint32 zoom,
                                                     Sint32 rotation)
{
    std::vector<sModelKey> keys;
    return SelectModelKeys(occupant, zoom, rotation, keys) ? keys.front().key.instance : 0;
}

cKWRefPtr<cIVYRModelDrawable>
cVYROccupantModelManager::_CreateInstance(cIVYROccupant* occupant, const cKWPersistResourceKey& key,
                                          Sint32 zoom, Sint32 rotation)
{
    cKWRefPtr<cIVYRModelDrawable> instance;
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    const Uint32 stateKey = ModelStateKey(occupant);
    cKWRefPtr<cIVYRModelResource> model;
    if (stateKey == kOccupantModelEffectKey || stateKey == kOccupantModelFreeEffectKey)
    {
        cVYREffectModelSettings settings;
        settings.zoom = mBuildZoom;
        settings.rotation = mBuildRotation;
        settings.scaleStep = kOccupantModelEffectScaleStep;
        settings.hasValue =
            GetPropertyUint8(properties, kOccupantModelEffectValueProperty, settings.value);
        instance = VYRLoadEffectModel(key, settings);
    }
    else if (mpResourceManager)
    {
        if (!mpResourceManager->GetResource(key, kVYRModelResourceIID, model.AsPPVoid(), 0, 0) &&
            (key.type != kVYRModelResourceType || key.group != kVYRModelResourceGroup))
            mpResourceManager->GetResource(
                {kVYRModelResourceType, kVYRModelResourceGroup, key.instance}, kVYRModelResourceIID,
                model.AsPPVoid(), 0, 0);
    }
    // The renderer itself skips models too small to see; nothing gives a minimum for building.
    if (model)
        instance = VYRCreateAnimatedDrawable(*model, 0);
    const bool placeholderAllowed =
        !mbIgnoreMissingModelData ||
        (properties && properties->HasProperty(kOccupantModelMissingIdProperty));
    if (!instance && placeholderAllowed && mpResourceManager)
    {
        Sint32 cells[4];
        occupant->GetCellRect(cells);
        const Sint32 side = std::max(cells[2] - cells[0] + 1, cells[3] - cells[1] + 1);
        const Uint32 box = kOccupantModelBoxes[std::clamp(side, 1, 5) - 1];
        const Uint32 selector = kOccupantModelZoomSelector[zoom + 5 * GetModelDetailLevel()];
        Uint32 variant = 0;
        const Uint32 rotationIndex =
            OccupantModelRotationIndex(occupant, properties, rotation, variant);
        const Uint32 boxInstance = (16 * rotationIndex + selector) * 16 + box;
        model.Reset();
        if (mpResourceManager->GetResource(
                {kVYRModelResourceType, kVYRModelResourceGroup, boxInstance}, kVYRModelResourceIID,
                model.AsPPVoid(), 0, 0))
            instance = VYRCreateAnimatedDrawable(*model, 0);
    }
    return instance;
}

bool cVYROccupantModelManager::_NetworkNormalAt(const Float32 (&position)[3],
                                                Float32 (&normal)[3]) const
{
    if (!mpOccupantManager)
        return false;
    cKWRefPtr<cIVYROccupant> found;
    const auto cell = [](Float32 v) { return static_cast<Sint32>(std::floor(v / 16.0f)); };
    if (!mpOccupantManager->GetOccupantInCellOfType(found.AsOutParam(), cell(position[0]),
                                                    cell(position[2]), kVYROccupantTypeNetwork))
        return false;
    cKWRefPtr<cIVYRNetworkOccupant> piece;
    if (!found || !found->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()))
        return false;
    piece->GetNormalAt(position[0], position[2], normal);
    return true;
}

void cVYROccupantModelManager::_PlaceInstance(cIVYROccupant* occupant, cIVYRModelDrawable* instance,
                                              const std::array<Float32, 3>& offset)
{
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    Uint32 orientation = 0;
    Uint32 variant = 0;
    OccupantModelOrientation(occupant, orientation, variant);
    Float32 position[3];
    occupant->GetPosition(position);
    if (occupant->GetOccupantType() == kOccupantModelTypeRaised)
        position[1] += 0.2f;
    cVYRModelTransform transform;
    instance->GetTransform(transform);
    const bool free =
        (properties && properties->HasProperty(kOccupantModelIgnoreOrientationProperty)) ||
        ModelStateKey(occupant) == kOccupantModelFreeEffectKey;
    OccupantModelYaw(transform,
                     free ? -mViewAngles[3] : static_cast<Float32>(orientation) * 1.5707964f);
    for (Uint32 axis = 0; axis < 3; ++axis)
        transform.translation[axis] = position[axis] + offset[axis];
    transform.kind |= cVYRModelTransform::kTranslationSet;
    if (bool tilted = false;
        GetPropertyBool(properties, kOccupantModelTiltProperty, tilted) && tilted)
    {
        Float32 normal[3] = {0.0f, 1.0f, 0.0f};
        if (!_NetworkNormalAt(position, normal) && mpTerrain)
            mpTerrain->GetSurfaceNormal(position[0], position[2], normal);
        OccupantModelTilt(transform, normal);
    }
    ++transform.serial;
    instance->SetTransform(transform);
}

bool cVYROccupantModelManager::_BuildSelectedKeys(cIVYROccupant* occupant, Sint32 zoom,
                                                  Sint32 rotation, Uint32 type)
{
    std::vector<sModelKey> keys;
    if (!SelectModelKeys(occupant, zoom, rotation, keys))
        return false;
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    cIVYROccupantAttachment* attachment = occupant->GetOrCreateAttachment();
    bool firstBuilt = false;
    bool anyBuilt = false;
    for (size_t index = 0; index < keys.size(); ++index)
    {
        if (keys[index].key.instance == 0)
            continue;
        cKWRefPtr<cIVYRModelDrawable> instance =
            _CreateInstance(occupant, keys[index].key, zoom, rotation);
        if (!instance)
            continue;
        _PlaceInstance(occupant, instance, keys[index].offset);
        Uint32 flags = instance->GetPassFlags();
        if (type == kVYROccupantTypeBuilding && !anyBuilt)
            flags |= kOccupantModelBuildingFirstFlag;
        else if (type == kVYROccupantTypeFlora)
            flags |= kOccupantModelFloraFlag;
        else if (type == kVYROccupantTypeProp)
        {
            Uint32 tint = 1;
            flags |= GetPropertyUint32(properties, kOccupantModelPropLotTintProperty, tint) &&
                             (tint & 1) == 0
                         ? kOccupantModelPlainPropFlags
                         : kOccupantModelPropFlag;
        }
        bool tinted = false;
        if (GetPropertyBool(properties, kOccupantModelTintedDrawProperty, tinted) && tinted)
        {
            cVYRModelDrawInfo info;
            instance->GetDrawInfo(info);
            info.bits |= kOccupantModelTintedDrawBit;
            instance->SetDrawInfo(info);
        }
        if (occupant->TestFlags(kOccupantModelHiddenFlag))
            flags &= 1;
        instance->SetPassFlags(flags);
        instance->SetAssociatedObject(occupant);
        if (attachment)
            attachment->AddItem(instance);
        if (index == 0)
            firstBuilt = true;
        anyBuilt = true;
    }
    // The lot under a building that now shows measures its base texture again.
    if (firstBuilt && type == kVYROccupantTypeBuilding && mpLotDeveloper && mpLotAtCell)
        if (cIVYRLot* lot = mpLotAtCell->GetLotAtOccupant(occupant))
            mpLotDeveloper->RefreshBaseTexture(lot, false);
    // No ground shadow is cast: nothing gives its projection.
    return firstBuilt;
}

bool cVYROccupantModelManager::BuildModels(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation,
                                           Uint32 type, bool show)
{
    if (!occupant)
        return false;
    Sint32 cells[4];
    occupant->GetCellRect(cells);
    if (!OccupantModelRectsOverlap(cells, mViewRect))
        return false;
    cIVYROccupantAttachment* attachment = occupant->GetOrCreateAttachment();
    if (!attachment)
        return false;
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    const auto hasModelKeys = [properties]
    {
        for (Uint32 form = 0; form < kOccupantModelKeyPropertyCount; ++form)
            if (properties && (properties->HasProperty(kOccupantModelKeyProperty + form) ||
                               properties->HasProperty(kOccupantModelKeyProperty + form +
                                                       kOccupantModelAlternateOffset)))
                return true;
        return false;
    };
    bool built = false;
    bool allZooms = false;
    switch (type)
    {
        case kOccupantModelTypeKeyed:
        case kVYROccupantTypeFlora:
            built = _BuildSelectedKeys(occupant, zoom, rotation, type);
            break;
        case kVYROccupantTypeBuilding:
        {
            built = _BuildSelectedKeys(occupant, zoom, rotation, type);
            cKWRefPtr<cIVYRBuildingOccupant> building;
            if (occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
                BuildingCompletionChanged(building);
            _TintOnLot(occupant);
            break;
        }
        case kOccupantModelTypeRaised:
            if (hasModelKeys())
            {
                built = _BuildSelectedKeys(occupant, zoom, rotation, type);
                _TintOnLot(occupant);
            }
            else
                // Nothing gives the shared billboard such a plant would show.
                allZooms = true;
            break;
        case kVYROccupantTypeProp:
            if (hasModelKeys() && !properties->HasProperty(kOccupantModelNoModelKeysProperty))
                built = _BuildSelectedKeys(occupant, zoom, rotation, type);
            allZooms = !hasModelKeys();
            _TintProp(occupant);
            break;
        case kOccupantModelTypeSelfDrawn:
        {
            // A lot's ground cover makes its own model for each cell. A change notice has just
            // cleared them, and nothing else would make them again: its cells, as the dirt a
            // site lays after the lot was repainted, were never drawn.
            cKWRefPtr<cIVYRLotBaseTextureOccupant> ground;
            if (occupant->QueryInterface(kVYRLotBaseTextureOccupantIID, ground.AsPPVoid()))
            {
                ground->BuildModels(false);
                built = attachment->GetItemCount() > 0;
            }
            allZooms = true;
            break;
        }
        case kOccupantModelTypeOwnKind:
            // A retaining wall builds a model for each of its sides; the attachment registers
            // them while it is active.
            RebuildSideModels(occupant, true, false);
            built = attachment->GetItemCount() > 0;
            allZooms = true;
            break;
        case kOccupantModelTypeOverlay:
            // Nothing gives the overlay texture variants, so only the selected keys are built.
            built = _BuildSelectedKeys(occupant, zoom, rotation, type);
            _TintOnLot(occupant);
            break;
        case kOccupantModelTypeNetwork:
        default:
            // Nothing gives the overlay texture variants, so a network piece is only tinted.
            _TintOnLot(occupant);
            break;
    }
    if (show && occupant->TestFlags(kVYROccupantFlagVisible) && _ViewAccepts(occupant))
    {
        // The terrain's draw bits stay as they are: nothing says how an occupant sets them.
        occupant->SetFlags(kVYROccupantFlagShown);
        attachment->SetVisible(true);
        attachment->SetActive(true);
        // No building lighting updater exists to hear of it.
    }
    if (const Uint8 highlight = occupant->GetHighlight() & 0x0f)
        _Highlight(occupant, 0, highlight);
    attachment->SetField5(allZooms ? mZoomMask : 1u << zoom);
    attachment->SetField4(allZooms ? mRotationMask : 1u << rotation);
    return built;
}

void cVYROccupantModelManager::RemoveModels(cIVYROccupant* occupant, Uint32 type)
{
    if (!occupant)
        return;
    // The terrain's draw bits stay as they are: nothing says how an occupant sets them.
    (void)type;
    if (cIVYROccupantAttachment* attachment = occupant->GetAttachment())
        attachment->Clear();
}

void cVYROccupantModelManager::RefreshModels(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation)
{
    cIVYROccupantAttachment* attachment = occupant ? occupant->GetOrCreateAttachment() : nullptr;
    if (!attachment)
        return;
    const Uint32 zoomMask = attachment->GetField5();
    const Uint32 rotationMask = attachment->GetField4();
    if ((zoomMask & (1u << zoom)) && (rotationMask & (1u << rotation)))
        return;
    const Uint32 type = occupant->GetOccupantType();
    if (_Instances(occupant).empty())
    {
        BuildModels(occupant, zoom, rotation, type, true);
        return;
    }
    if (ModelStateKey(occupant) == kOccupantModelFreeEffectKey)
        return;
    const Sint32 recordedZoom = static_cast<Sint32>(OccupantModelLowestBit(zoomMask));
    const Sint32 recordedRotation = static_cast<Sint32>(OccupantModelLowestBit(rotationMask));
    std::vector<sModelKey> wanted;
    std::vector<sModelKey> recorded;
    SelectModelKeys(occupant, zoom, rotation, wanted);
    SelectModelKeys(occupant, recordedZoom, recordedRotation, recorded);
    const bool sameKeys =
        std::equal(wanted.begin(), wanted.end(), recorded.begin(), recorded.end(),
                   [](const sModelKey& a, const sModelKey& b) { return a.key == b.key; });
    const bool turned = (rotationMask & (1u << rotation)) == 0;
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    const bool rebuildOnTurn =
        properties && properties->HasProperty(kOccupantModelRebuildOnTurnProperty);
    if (!sameKeys || (turned && rebuildOnTurn))
    {
        RemoveModels(occupant, type);
        BuildModels(occupant, zoom, rotation, type, true);
        return;
    }
    if (!turned || properties->HasProperty(kOccupantModelIgnoreOrientationProperty))
        return;
    for (cIVYRModelDrawable* instance : _Instances(occupant))
    {
        cVYRModelTransform transform;
        instance->GetTransform(transform);
        OccupantModelYaw(transform, -mViewAngles[3]);
        ++transform.serial;
        instance->SetTransform(transform);
    }
    attachment->SetField5(1u << zoom);
    attachment->SetField4(1u << rotation);
}

void cVYROccupantModelManager::BuildingCompletionChanged(cIVYRBuildingOccupant* building)
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!building || !building->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()))
        return;
    const Float32 completion = building->GetCompletion();
    Float32 position[3];
    occupant->GetPosition(position);
    for (cIVYRModelDrawable* instance : _Instances(occupant))
    {
        Float32 bounds[6];
        instance->GetLocalBounds(bounds);
        cVYRModelTransform transform;
        instance->GetTransform(transform);
        const Float32 lowered =
            completion < 1.0f ? (1.0f - completion) * (bounds[4] - bounds[1]) * 1.05f : 0.0f;
        transform.translation[1] = position[1] - lowered;
        transform.kind |= cVYRModelTransform::kTranslationSet;
        ++transform.serial;
        instance->SetTransform(transform);
        const Uint32 flags = instance->GetPassFlags();
        instance->SetPassFlags(completion < 1.0f ? flags | kOccupantModelUnderConstructionFlag
                                                 : flags & ~kOccupantModelUnderConstructionFlag);
        if (mpRender && mpRender->PrepareObjectChange(instance))
        {
            mpRender->ChangeRenderObject(instance, kVYRRenderChangeFlags);
            mpRender->MoveRenderObject(instance);
        }
    }
}

void cVYROccupantModelManager::PropStateChanged(cIVYRPropOccupant* prop)
{
    cKWRefPtr<cIVYROccupant> occupant;
    if (!prop || !prop->QueryInterface(kVYROccupantIID, occupant.AsPPVoid()))
        return;
    const cIKWPropertyHolder* properties = occupant->GetPropertyHolder();
    if (properties && properties->HasProperty(kOccupantModelPropLotTintProperty))
    {
        _TintProp(occupant);
        return;
    }
    const Uint32 type = occupant->GetOccupantType();
    RemoveModels(occupant, type);
    BuildModels(occupant, mZoom, mRotation, type, true);
}

cIVYRLot* cVYROccupantModelManager::_LotUnder(cIVYROccupant* occupant) const
{
    return occupant && mpLotAtCell ? mpLotAtCell->GetLotAtOccupant(occupant) : nullptr;
}

void cVYROccupantModelManager::_TintOnLot(cIVYROccupant* occupant)
{
    if (const cIVYRLot* lot = _LotUnder(occupant))
        TintLotTextures(occupant, lot->GetCondition());
}

void cVYROccupantModelManager::_TintProp(cIVYROccupant* occupant)
{
    cKWRefPtr<cIVYRPropOccupant> prop;
    if (!occupant || !occupant->QueryInterface(kVYRPropOccupantIID, prop.AsPPVoid()))
        return;
    const cIVYRLot* lot = _LotUnder(occupant);
    if (lot && prop->GetState() == kOccupantModelTintedPropState)
        TintLotTextures(occupant, lot->GetCondition());
    else
        TintLotTextures(occupant, kOccupantModelPlainCondition);
}

void cVYROccupantModelManager::TintLotTextures(cIVYROccupant* occupant, Uint8 condition)
{
    if (!occupant)
        return;
    bool untinted = false;
    if (GetPropertyBool(occupant->GetPropertyHolder(), kOccupantModelNoLotTintProperty, untinted) &&
        untinted)
        return;
    bool lit = false;
    if (condition == kOccupantModelLitCondition)
    {
        cKWRefPtr<cIVYRBuildingOccupant> building;
        cKWRefPtr<cIVYRNetworkOccupant> piece;
        if (occupant->QueryInterface(kVYRBuildingOccupantIID, building.AsPPVoid()))
            lit = building->IsLit();
        else if (occupant->QueryInterface(kVYRNetworkOccupantIID, piece.AsPPVoid()))
            lit = piece->GetVisualState();
    }
    const bool tinted = condition >= kOccupantModelFirstTintedCondition &&
                        condition < kOccupantModelFirstTintedCondition + 5;
    std::vector<cKWRefPtr<cIVYRModelDrawable>> instances = _Instances(occupant);
    if (instances.empty())
        return;
    cVYRTexture* tint =
        tinted ? _TintedTexture(
                     kOccupantModelTintSlots[condition - kOccupantModelFirstTintedCondition])
               : nullptr;
    cKWRefPtr<cIVYRTextureManager> textures;
    if (lit)
        KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures);
    for (cIVYRModelDrawable* instance : instances)
    {
        cKWRefPtr<cIVYRModelGeometry> geometry;
        cVYRModelDrawList own;
        if (!instance->QueryInterface(kVYRModelGeometryIID, geometry.AsPPVoid()) ||
            !OccupantModelOwnMaterials(instance, own))
            continue;
        const Uint32 count =
            std::min(geometry->GetPartCount(), static_cast<Uint32>(own.materials.size()));
        bool changed = false;
        for (Uint32 index = 0; index < count; ++index)
        {
            cVYRMaterial* material = geometry->GetMaterial(index);
            const cVYRMaterial& source = own.materials[index];
            const Uint32 stages = std::min<Uint32>(source.textureCount, 2);
            for (Uint32 stage = 0; stage < stages && material; ++stage)
            {
                // A missing texture or variant leaves the model's own.
                cKWRefPtr<cVYRTexture> wanted(source.stages[stage].texture);
                if (tint)
                    wanted = tint;
                else if (textures && source.stages[stage].textureId != 0)
                {
                    cVYRTexture* variant = nullptr;
                    if (textures->GetTexture(source.stages[stage].textureId +
                                                 kOccupantModelLitTextureOffset,
                                             &variant) &&
                        variant)
                        wanted.Attach(variant);
                }
                cVYRTexture*& held = material->stages[stage].texture;
                if (held == wanted.get())
                    continue;
                if (wanted)
                    wanted->AddRef();
                if (held)
                    held->Release();
                held = wanted.get();
                changed = true;
            }
        }
        if (changed && mpRender && mpRender->PrepareObjectChange(instance))
            mpRender->ChangeRenderObject(instance, kVYRRenderChangeRedrawObject);
    }
}

void cVYROccupantModelManager::_ConditionChanged(cIVYRLot* lot)
{
    Sint32 rect[4];
    lot->GetCellRect(rect[0], rect[1], rect[2], rect[3]);
    std::vector<cKWRefPtr<cIVYROccupant>> occupants;
    _Occupants(occupants, mpModelTypeFilter, rect);
    const Uint8 condition = lot->GetCondition();
    for (cIVYROccupant* occupant : occupants)
        if (std::ranges::find(kOccupantModelConditionTypes, occupant->GetOccupantType()) !=
            std::end(kOccupantModelConditionTypes))
            TintLotTextures(occupant, condition);
}

void cVYROccupantModelManager::_TintChanged()
{
    cIVYRLightingManager* lighting = mpRender ? mpRender->GetSceneLighting() : nullptr;
    if (!lighting)
        return;
    Float32 tint[3];
    lighting->GetLightColour(tint);
    bool changed = false;
    for (Uint32 c = 0; c < 3; ++c)
        // The unset tint differs from every colour.
        changed |= !(std::fabs(tint[c] - mTint[c]) < kOccupantModelTintTolerance);
    if (!changed)
        return;
    std::copy(std::begin(tint), std::end(tint), mTint);
    for (Uint32 slot = 0; slot < 5; ++slot)
        if (mTintedTextures[slot])
            _MakeTintedTexture(slot);
}

cVYRTexture* cVYROccupantModelManager::_TintedTexture(Uint32 slot)
{
    if (!mTintedTextures[slot])
    {
        // The light may have changed before any tint was read: a texture made with a stale
        // tint would stay so (black, before the first) until the light next changes.
        _TintChanged();
        _MakeTintedTexture(slot);
    }
    return mTintedTextures[slot].get();
}

void cVYROccupantModelManager::_MakeTintedTexture(Uint32 slot)
{
    cKWRefPtr<cIVYRTextureManager> textures;
    if (!mpResourceManager ||
        !KWGetSystemService(kVYRTextureManagerServiceID, kVYRTextureManagerIID, textures))
        return;
    const cKWPersistResourceKey key(kVYRTextureResourceType, textures->GetTextureGroup(),
                                    kOccupantModelTintImage +
                                        static_cast<Uint32>(std::clamp(mBuildZoom, 0, 4)));
    cKWRefPtr<cIVYRTextureImage> image;
    if (!mpResourceManager->GetResource(key, kVYRTextureImageIID, image.AsPPVoid(), 0, 0) || !image)
        return;
    const cVYRTextureDesc* source = image->GetImageInfo();
    if (!source || !source->pixels || source->imageCount == 0 || source->levels == 0)
        return;
    cVYRTextureDesc desc = *source;
    const Uint32 pixelBytes = OccupantModelTintablePixelBytes(desc);
    const size_t count = size_t{desc.imageCount} * desc.levels;
    std::vector<const void*> table(source->pixels, source->pixels + count);
    std::vector<std::vector<Uint8>> tinted(pixelBytes ? count : 0);
    Uint32 scale[3];
    for (Uint32 c = 0; c < 3; ++c)
        scale[c] = static_cast<Uint32>(std::lround(std::clamp(mTint[c], 0.0f, 1.0f) * 255.0f));
    for (size_t entry = 0; entry < tinted.size(); ++entry)
    {
        if (!table[entry])
            continue;
        const Uint32 level = static_cast<Uint32>(entry % desc.levels);
        const size_t pixels = size_t{std::max<Uint32>(1, desc.width >> std::min(level, 31u))} *
                              std::max<Uint32>(1, desc.height >> std::min(level, 31u));
        const Uint8* from = static_cast<const Uint8*>(table[entry]);
        tinted[entry].assign(from, from + pixels * pixelBytes);
        // Blue, green, red; the alpha stays.
        for (size_t p = 0; p < pixels; ++p)
            for (Uint32 c = 0; c < 3; ++c)
            {
                Uint8& byte = tinted[entry][p * pixelBytes + c];
                byte = static_cast<Uint8>(byte * scale[2 - c] / 255);
            }
        table[entry] = tinted[entry].data();
    }
    desc.pixels = table.data();
    if (mTintedTextures[slot])
    {
        textures->UploadTexture(mTintedTextures[slot], &desc);
        return;
    }
    cVYRTexture* made = nullptr;
    if (textures->CreateTexture(&desc, &made) && made)
        mTintedTextures[slot].Attach(made);
}

void cVYROccupantModelManager::_DropTintedTextures()
{
    for (cKWRefPtr<cVYRTexture>& texture : mTintedTextures)
        texture.Reset();
}

void cVYROccupantModelManager::_UpdateViewRect()
{
    if (!mpView || !mpRender)
        return;
    const Float32 bounds[4] = {mpView->view.groundCoverMin.x, mpView->view.groundCoverMin.z,
                               mpView->view.groundCoverMax.x, mpView->view.groundCoverMax.z};
    const Float32 cell = static_cast<Float32>(kOccupantModelCellSize);
    mViewRect[0] = static_cast<Sint32>(std::floor(bounds[0] / cell));
    mViewRect[1] = static_cast<Sint32>(std::floor(bounds[1] / cell));
    mViewRect[2] = static_cast<Sint32>(std::ceil(bounds[2] / cell));
    mViewRect[3] = static_cast<Sint32>(std::ceil(bounds[3] / cell));
    mViewCentre[0] = static_cast<Sint32>(std::floor(mpView->focusCentre.x / cell));
    mViewCentre[1] = static_cast<Sint32>(std::floor(mpView->focusCentre.z / cell));
    const Uint32 zoom = static_cast<Uint32>(std::clamp(mpView->zoomIndex, 0, 4));
    KWRect grown{mViewRect[0], mViewRect[1], mViewRect[2], mViewRect[3]};
    if (_IsLoaderActive())
        mpLoader->ExpandRectangle(grown, static_cast<Sint32>(zoom));
    else
        grown = {grown.left - mMargins[zoom], grown.top - mMargins[zoom],
                 grown.right + mMargins[zoom], grown.bottom + mMargins[zoom]};
    mViewRect[0] = std::max(grown.left, 0);
    mViewRect[1] = std::max(grown.top, 0);
    mViewRect[2] = std::min(grown.right, mCityWidth - 1);
    mViewRect[3] = std::min(grown.bottom, mCityDepth - 1);
}

void cVYROccupantModelManager::_ZoomRotationChanged(const Sint32 (&oldPair)[2],
                                                    const Sint32 (&newPair)[2])
{
    if (oldPair[0] != newPair[0])
        _DropTintedTextures();
    if (oldPair[0] == newPair[0] && oldPair[1] == newPair[1])
        return;
    mbViewChangedSinceIdle = true;
    if (!mpOccupantManager)
        return;
    mPreviousZoom = oldPair[0];
    mPreviousRotation = oldPair[1];
    mBuildZoom = newPair[0];
    mBuildRotation = newPair[1];
    if (mpView)
    {
        // The camera has moved the view to the new pair before announcing it.
        mpView->GetViewAngles(mViewAngles[0], mViewAngles[1], mViewAngles[2]);
        mViewAngles[3] = mpView->yaw;
    }
    if (_IsLoaderActive() && !mbSaving)
    {
        if (oldPair[1] != newPair[1])
            _DropOtherRotations(newPair[1]);
        _NewLoadRequest(newPair[0], newPair[1]);
        return;
    }
    if (mpLoader)
    {
        mpLoader->ClearRequests();
        mbLoadRequestInProgress = false;
    }
    mpNeedsLoadingFilter->SetZoomAndRotation(newPair[0], newPair[1]);
    std::vector<cKWRefPtr<cIVYROccupant>> occupants;
    _Occupants(occupants, mpNeedsLoadingFilter, nullptr);
    mbBulkRefresh = true;
    for (cIVYROccupant* occupant : occupants)
        RefreshModels(occupant, newPair[0], newPair[1]);
    mbBulkRefresh = false;
    // No whole-city pass over the terrain's draw bits: nothing says how occupants set them.
}

void cVYROccupantModelManager::_ScrollChanged()
{
    if (mbMouseScrolling)
        return;
    mbViewChangedSinceIdle = true;
    if (_IsLoaderActive() && !mbSaving)
    {
        const Sint32 moved = std::abs(mViewCentre[0] - mLastLoaderCentre[0]) +
                             std::abs(mViewCentre[1] - mLastLoaderCentre[1]);
        if (!mbLoadRequestInProgress)
            _NewLoadRequest(mBuildZoom, mBuildRotation);
        else if (moved > kOccupantModelLoaderMoveCells)
            mpLoader->MoveRequest({mViewRect[0], mViewRect[1], mViewRect[2], mViewRect[3]},
                                  mViewCentre[0], mViewCentre[1]);
        mLastLoaderCentre[0] = mViewCentre[0];
        mLastLoaderCentre[1] = mViewCentre[1];
        return;
    }
    std::vector<cKWRefPtr<cIVYROccupant>> occupants;
    _Occupants(occupants, mpModelTypeFilter, mViewRect);
    for (cIVYROccupant* occupant : occupants)
        RefreshModels(occupant, mBuildZoom, mBuildRotation);
}

bool cVYROccupantModelManager::_IsLoaderActive() const
{
    return mpLoader && mbLoaderWanted;
}

void cVYROccupantModelManager::_NewLoadRequest(Sint32 zoom, Sint32 rotation)
{
    mpLoader->NewRequest(zoom, rotation, {mViewRect[0], mViewRect[1], mViewRect[2], mViewRect[3]},
                         mViewCentre[0], mViewCentre[1]);
    mbLoadRequestInProgress = true;
    mLastLoaderCentre[0] = mViewCentre[0];
    mLastLoaderCentre[1] = mViewCentre[1];
}

void cVYROccupantModelManager::_DropOtherRotations(Sint32 rotation)
{
    std::vector<cKWRefPtr<cIVYROccupant>> occupants;
    _Occupants(occupants, mpModelTypeFilter, nullptr);
    for (cIVYROccupant* occupant : occupants)
    {
        const cIVYROccupantAttachment* attachment = occupant->GetAttachment();
        if (attachment && attachment->GetItemCount() > 0 &&
            (attachment->GetField4() & (1u << rotation)) == 0)
            RemoveModels(occupant, occupant->GetOccupantType());
    }
}

void cVYROccupantModelManager::ComputeIdleStrips(const Sint32 (&view)[4], const Sint32 (&city)[4],
                                                 Sint32 (&strips)[4][4])
{
    const Sint32 out[4][4] = {
        {city[0], city[1], city[2], view[1] - 1},
        {city[0], view[3] + 1, city[2], city[3]},
        {city[0], view[1], view[0] - 1, view[3]},
        {view[2] + 1, view[1], city[2], view[3]},
    };
    std::copy(&out[0][0], &out[0][0] + 16, &strips[0][0]);
}

void cVYROccupantModelManager::TrimModelsWhenIdle(Uint32 availableMB)
{
    if (!mbViewChangedSinceIdle)
        return;
    if (availableMB > 32)
    {
        mbViewChangedSinceIdle = false;
        return;
    }
    const Sint32(&v)[4] = mViewRect;
    const Sint32(&c)[4] = mCityRect;
    const Sint32 strips[4][4] = {
        {c[0], c[1], c[2], v[1] - 1},
        {c[0], v[3] + 1, c[2], c[3]},
        {c[0], v[1], v[0] - 1, v[3]},
        {v[2] + 1, v[1], c[2], v[3]},
    };
    for (const Sint32(&strip)[4] : strips)
    {
        if (strip[0] > strip[2] || strip[1] > strip[3])
            continue;
        std::vector<cKWRefPtr<cIVYROccupant>> occupants;
        _Occupants(occupants, mpModelTypeFilter, strip);
        for (cIVYROccupant* occupant : occupants)
        {
            const cIVYROccupantAttachment* attachment = occupant->GetAttachment();
            if (!attachment || _Instances(occupant).empty() ||
                (attachment->GetField5() == mZoomMask && attachment->GetField4() == mRotationMask))
                continue;
            RemoveModels(occupant, occupant->GetOccupantType());
        }
    }
    if (mpResourceManager)
        mpResourceManager->PurgeResources();
}

void cVYROccupantModelManager::_ViewFilterChanged(cIVYROccupantFilter* filter)
{
    if (filter != mpViewFilter.get())
        mpViewFilter = filter;
    std::vector<cKWRefPtr<cIVYROccupant>> occupants;
    if (!_Occupants(occupants, mpModelTypeFilter, nullptr))
        return;
    mbBulkRefresh = true;
    for (cIVYROccupant* occupant : occupants)
    {
        const bool shown = _ViewAccepts(occupant);
        if (shown)
            occupant->SetFlags(kVYROccupantFlagShown);
        else
            occupant->ClearFlags(kVYROccupantFlagShown);
        if (shown && _Instances(occupant).empty())
            BuildModels(occupant, mBuildZoom, mBuildRotation, occupant->GetOccupantType(), false);
        if (cIVYROccupantAttachment* attachment = occupant->GetAttachment())
            attachment->SetVisible(shown);
        // No building lighting updater exists to hear of it.
    }
    mbBulkRefresh = false;
    // No whole-city pass over the terrain's draw bits: nothing says how occupants set them.
}

bool cVYROccupantModelManager::Write(cIKWWriteStream& stream)
{
    stream.WriteUint16(kVersion);
    VYRWriteObjectRef(stream, mpRender.get());
    for (Sint32 value :
         {mZoom, mRotation, mCityWidth, mCityDepth, mCityRect[0], mCityRect[1], mCityRect[2]})
        stream.WriteSint32(value);
    stream.WriteUint32(static_cast<Uint32>(mCityRect[3]));
    VYRWriteObjectRef(stream, mpOccupantManager.get());
    VYRWriteObjectRef(stream, mpLotAtCell.get());
    VYRWriteObjectRef(stream, mpLotDeveloper.get());
    VYRWriteObjectRef(stream, mpTerrain.get());
    for (Float32 angle : mViewAngles)
        stream.WriteFloat32(angle);
    for (Sint32 value : {mPreviousZoom, mPreviousRotation, mBuildZoom, mBuildRotation})
        stream.WriteSint32(value);
    return !stream.IsFailed();
}

bool cVYROccupantModelManager::Read(cIKWReadStream& stream)
{
    mbRestored = true;
    Uint16 version = 0;
    if (!stream.ReadUint16(&version) || version != kVersion)
        return false;
    VYRReadObjectRef(stream, kVYR3DRenderIID, mpRender.AsPPVoid(), false);
    mpView = mpRender ? mpRender->GetViewTransform() : nullptr;
    for (Sint32* value : {&mZoom, &mRotation, &mCityWidth, &mCityDepth, &mCityRect[0],
                          &mCityRect[1], &mCityRect[2]})
        stream.ReadSint32(value);
    Uint32 zmax = 0;
    stream.ReadUint32(&zmax);
    mCityRect[3] = static_cast<Sint32>(zmax);
    VYRReadObjectRef(stream, kVYROccupantManagerIID, mpOccupantManager.AsPPVoid(), false);
    VYRReadObjectRef(stream, kVYRZoneDeveloperIID, mpLotAtCell.AsPPVoid(), false);
    VYRReadObjectRef(stream, kVYRLotDeveloperIID, mpLotDeveloper.AsPPVoid(), false);
    VYRReadObjectRef(stream, kTRNTerrainIID, mpTerrain.AsPPVoid(), false);
    for (Float32& angle : mViewAngles)
        stream.ReadFloat32(&angle);
    for (Sint32* value : {&mPreviousZoom, &mPreviousRotation, &mBuildZoom, &mBuildRotation})
        stream.ReadSint32(value);
    // The city's size in cells, 0 by 0 before the city starts: a city without terrain keeps
    // the record's, and its last cell is one less.
    if (mCityWidth < 0 || mCityDepth < 0)
        return false;
    return !stream.IsFailed();
}
