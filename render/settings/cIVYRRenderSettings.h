#pragma once

#include "util/cIKWUnknown.h"

// Posted by whoever changes properties after start-up, so that readers caching values refresh.
constexpr Uint32 kVYRMessageRenderSettingsChanged = 0xc9f775bb;

// Every switch and tuning value of the game's drawing: three typed lists of properties whose ids
// are fixed (ids are per kind). Get, Set and the name getters take an id from Find or from the
// lists below, unchecked: the callers that read names turn Find's -1 away.
class cIVYRRenderSettings : public cIKWUnknown
{
public:
    enum eBool : Uint32
    {
        kForceSoftwareDriver,
        kRenderDynamicView,
        kRenderStaticView,
        kRenderWaterEffects,
        kRenderCloudsAndFog,
        kForcePointSampling,
        kForceBilinear,
        kForceNoAlphaBlend,
        kForceNoAlphaTest,
        kRenderShadows,
        kRenderDecals,
        kUseSecondStage,
        kForceDebugTexture,
        kRenderParticleEffects,
        kRenderFloraShadows,
        kRenderTerrain,
        kShowUpdateRegions,
        kUseCursorEffects,
        kDrawLotTextures,
        kDrawLotFoundations,
        kDrawLotWalls,
        kForceTextureRepeat,
        kUseScreenShake,
        kRenderUI,
        kUseUpdateRectClipping,
        kUseVertexBuffers,
        kShowBoundingBoxes,
        kUseOverlayCulling,
        kRenderSnapshot,
        kNoAddSigned,
        kNoPartialBackingStoreCopies,
        kUseScreenFlash,
        kRenderAutomata,
        kPreferOpaque,
        kDisplayAlertBorders,
        kDrawLotOpaqueTextures,
        kUseViewCleanup,
        kDoAutoZoomAndRotationChanges,
    };
    enum eInt : Uint32
    {
        kViewOffsetY,
        kViewOffsetX,
        kTextureBits,
        kLODOffset,
        kShadowDebug,
        kMaxParticlesTarget,
        kParticleLODOffset,
        kEffectPriorityLevel,
        kBackingStoreMaxZoomAll,
        kBackingStoreMaxZoomBuildingsProps,
        kBackingStoreMaxZoomTerrain,
        kBackingStoreMaxZoomFlora,
        kShadowQuality,
        kMinVehicleZoom,
        kMinPedZoom,
        kCursorType,
        kDepthOffset,
        kDebugTexture,
        kDirtyRectMergeFrames,
        kSoundDetail,
        kBuildingVariety,
        kBuildingLoaderSpeed,
        kModelLODOffset,
        kStringTextureCacheSize,
    };
    enum eFloat : Uint32
    {
        kParticleEffectsLOD,
        kSplatTextureScale,
        kTexBindMaxFree,
        kParticleDensity,
        kParticleDamping,
        kParticleScale,
        kLightingUpdateDelta,
        kShadowModelThreshold,
        kDemolishModelThreshold,
        kRenderModelThreshold,
        kRenderModelThresholdScroll,
        kParticleSizeThreshold,
        kMaxVehiclePct,
        kMaxPedPct,
        kOpaqueUIAlphaValue,
    };

    virtual Uint32 GetBoolCount() const = 0;
    virtual Uint32 GetIntCount() const = 0;
    virtual Uint32 GetFloatCount() const = 0;
    virtual bool GetBool(Uint32 id) const = 0;
    virtual Sint32 GetInt(Uint32 id) const = 0;
    virtual Float32 GetFloat(Uint32 id) const = 0;
    // The value is stored as given: the bounds are data only.
    virtual void SetBool(Uint32 id, bool value) = 0;
    virtual void SetInt(Uint32 id, Sint32 value) = 0;
    // NaN is refused and the value kept.
    virtual void SetFloat(Uint32 id, Float32 value) = 0;
    // By stored name or abbreviation, any case; -1 when none of the kind has it. Where an
    // abbreviation is shared, the lower id wins.
    virtual Sint32 FindBool(const char* name) const = 0;
    virtual Sint32 FindInt(const char* name) const = 0;
    virtual Sint32 FindFloat(const char* name) const = 0;
    // The stored name: lower case, without the registered name's leading "k".
    virtual const char* GetBoolName(Uint32 id) const = 0;
    virtual const char* GetIntName(Uint32 id) const = 0;
    virtual const char* GetFloatName(Uint32 id) const = 0;
};
