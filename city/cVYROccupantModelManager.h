#pragma once

#include "city/VYRViewMessages.h"
#include "city/cIVYRBuildingOccupant.h"
#include "city/cVYRModelBackgroundLoader.h"
#include "framework/cIKWMessageTarget.h"
#include "framework/cIKWSerializableObject.h"
#include "render/cIVYRTextureManager.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <vector>

class cIKWPersistResourceManager;
class cITRNTerrain;
class cIVYRAnimationTickManager;
class cIVYRBuildingOccupant;
class cIVYRLotDeveloper;
class cIVYRLot;
class cIVYRModelDrawable;
class cIVYROccupant;
class cIVYROccupantFilter;
class cIVYROccupantManager;
class cIVYRPropOccupant;
class cIVYR3DRender;
class cIVYRZoneDeveloper;
class cVYRModelNeedsLoadingFilter;
class cVYROccupantTypesFilterHashed;
class cVYRViewTransform;

constexpr Uint32 kVYROccupantModelManagerCID = 0xa9c741b3;
constexpr Uint32 kVYROccupantModelManagerIID = 0xa9c741b3;

// The model messages the manager follows; the city view's own are in city/VYRViewMessages.h.
constexpr Uint32 kVYRMessageTintChange = 0xc9da96ea;
constexpr Uint32 kVYRMessageModelDetailChange = 0xc9f775bb;

// Keeps the model instances of the city's occupants in step with the city and the view: it
// answers the occupants' messages by building, showing, hiding, moving or removing the
// instances on their attachments, for the occupants inside the part of the city that the view
// needs. It never draws; the renderer's scene holds what it builds.
class cVYROccupantModelManager : public cIKWMessageTarget,
                                 public cIKWSerializableObject,
                                 public cVYRModelBackgroundLoader::cOwner
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Sint32 kDefaultMargin = 256;

    // One selected model: its key and where it stands from the occupant's position.
    struct sModelKey
    {
        cKWPersistResourceKey key;
        std::array<Float32, 3> offset{};
    };

    cVYROccupantModelManager();
    ~cVYROccupantModelManager() override;
    cVYROccupantModelManager(const cVYROccupantModelManager&) = delete;
    cVYROccupantModelManager& operator=(const cVYROccupantModelManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The last reference shuts the manager down and destroys it.
    Uint32 Release() override;

    bool Init();
    bool Shutdown();

    bool DoMessage(cIKWMessage* message) override;

    bool Write(cIKWWriteStream& stream) override;
    // Refuses another version.
    bool Read(cIKWReadStream& stream) override;
    Uint32 GetClassID() const override { return kVYROccupantModelManagerCID; }

    // The program-wide model detail level, 0..2; values outside are clamped.
    static Uint32 GetModelDetailLevel();
    static void SetModelDetailLevel(Sint32 level);
    // Per zoom level 0..4: the machine's memory in megabytes halved once more per level, with
    // the floors of each level.
    static void ComputeViewMargins(Uint32 totalMB, Sint32 (&margins)[5]);
    // The city outside the view rectangle: below, above, left and right of it, each inclusive
    // and empty where the view reaches the city's edge.
    static void ComputeIdleStrips(const Sint32 (&view)[4], const Sint32 (&city)[4],
                                  Sint32 (&strips)[4][4]);

    // The models an occupant shows at a zoom level and view rotation, with their offsets;
    // false when it names none.
    static bool SelectModelKeys(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation,
                                std::vector<sModelKey>& keys);
    // The instance of every selected key (0 for a key without a model) and the first key's type
    // and group; false when no key is selected.
    bool SelectModelKeys(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation,
                         std::vector<Uint32>& instances, Uint32& type, Uint32& group) override;
    // The instance of the first selected key, or 0.
    static Uint32 SelectFirstModelKey(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation);
    static Uint32 ModelStateKey(cIVYROccupant* occupant);
    static bool HasModelStateKey(cIVYROccupant* occupant, const Uint32* keys, Uint32 count);

    bool BuildModels(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation, Uint32 type, bool show);
    void RefreshModels(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation) override;
    void RemoveModels(cIVYROccupant* occupant, Uint32 type);
    void BuildingCompletionChanged(cIVYRBuildingOccupant* building);
    void PropStateChanged(cIVYRPropOccupant* prop);

    // The work of the deferral message: true opens a deferral, false closes one.
    void DeferOperations(bool open);
    // The work of the show message.
    void ShowOccupant(cIVYROccupant* occupant, bool shown, Uint32 type);
    // The work of the idle message, with the machine's available memory in megabytes.
    void TrimModelsWhenIdle(Uint32 availableMB);

    // What the background loader asks of its owner.
    void ClearLoadRequestInProgress() override { mbLoadRequestInProgress = false; }
    bool HasViewState() const override { return mpView != nullptr; }
    // 1024 when the scene does not know its viewport.
    Sint32 GetViewportWidth() const override;

    const Sint32 (&GetViewMargins() const)[5] { return mMargins; }
    const Sint32 (&GetViewRect() const)[4] { return mViewRect; }
    const Sint32 (&GetCityRect() const)[4] { return mCityRect; }
    bool IsBackgroundLoaderWanted() const { return mbLoaderWanted; }
    cVYRModelBackgroundLoader* GetBackgroundLoader() const { return mpLoader; }
    bool IsLoadRequestInProgress() const { return mbLoadRequestInProgress; }
    bool IsIgnoringMissingModelData() const { return mbIgnoreMissingModelData; }
    bool IsSaving() const { return mbSaving; }
    Sint32 GetBuildZoom() const { return mBuildZoom; }
    Sint32 GetBuildRotation() const { return mBuildRotation; }
    const Float32 (&GetTint() const)[3] { return mTint; }
    // The tinted texture of a slot 0..4, or null while it is not made.
    cVYRTexture* GetTintedTexture(Uint32 slot) const
    {
        return slot < 5 ? mTintedTextures[slot].get() : nullptr;
    }
    // Swaps the textures of the occupant's instances for a lot condition 0..6: their lit
    // variants at 0 when the occupant is lit, a tinted texture at 2..6, the model's own
    // textures otherwise.
    void TintLotTextures(cIVYROccupant* occupant, Uint8 condition);

private:
    enum eOperation : Uint8
    {
        kCancelled = 0,
        kCreate = 1,
        kDestroy = 2,
        kShow = 3,
        kChange = 4,
        kMove = 5,
        kHighlight = 6,
        kInsert = 7,
        kRemove = 8,
    };
    struct sDeferred
    {
        cKWRefPtr<cIVYROccupant> occupant;
        Uint8 operation;
        Uint8 argument1;
        Uint8 argument2;
    };

    void _PostCityInit();
    // The model detail level from the preferences.
    void _ReadModelDetailLevel();
    void _ReadCommandLineOptions();
    void _RegisterCityMessages(bool add);
    void _Operate(cIVYROccupant* occupant, Uint8 operation, bool shown, Uint32 type,
                  Uint8 argument1 = 0, Uint8 argument2 = 0);
    void _CarryOut(cIVYROccupant* occupant, Uint8 operation, bool shown, Uint32 type,
                   Uint8 argument1, Uint8 argument2);
    void _Create(cIVYROccupant* occupant, Uint32 type);
    void _Show(cIVYROccupant* occupant, bool shown);
    void _Change(cIVYROccupant* occupant, bool shown, Uint32 type);
    void _Move(cIVYROccupant* occupant, Uint32 type);
    void _Highlight(cIVYROccupant* occupant, Uint8 oldValue, Uint8 newValue);
    void _Flush();
    bool _ViewAccepts(cIVYROccupant* occupant) const;

    // The lot under the occupant, without a reference; null when it stands on none.
    cIVYRLot* _LotUnder(cIVYROccupant* occupant) const;
    // The lot texture tint of the lot's condition when the occupant stands on a lot.
    void _TintOnLot(cIVYROccupant* occupant);
    // A prop takes its lot's tint only in state 2; in any other its own textures come back.
    void _TintProp(cIVYROccupant* occupant);
    void _ConditionChanged(cIVYRLot* lot);
    void _TintChanged();
    // Made when missing; null without its image.
    cVYRTexture* _TintedTexture(Uint32 slot);
    // Made from the image of the build zoom, or updated in place when the slot has one.
    void _MakeTintedTexture(Uint32 slot);
    void _DropTintedTextures();

    bool _BuildSelectedKeys(cIVYROccupant* occupant, Sint32 zoom, Sint32 rotation, Uint32 type);
    cKWRefPtr<cIVYRModelDrawable> _CreateInstance(cIVYROccupant* occupant,
                                                  const cKWPersistResourceKey& key, Sint32 zoom,
                                                  Sint32 rotation);
    // The normal of the network piece in the cell of the point, when there is one.
    bool _NetworkNormalAt(const Float32 (&position)[3], Float32 (&normal)[3]) const;
    void _PlaceInstance(cIVYROccupant* occupant, cIVYRModelDrawable* instance,
                        const std::array<Float32, 3>& offset);
    // Model instances on the occupant's attachment, with a reference each.
    static std::vector<cKWRefPtr<cIVYRModelDrawable>> _Instances(cIVYROccupant* occupant);

    void _UpdateViewRect();
    void _ViewPairs(cIKWMessage* message, Sint32 (&oldPair)[2], Sint32 (&newPair)[2]) const;
    void _ZoomRotationChanged(const Sint32 (&oldPair)[2], const Sint32 (&newPair)[2]);
    void _ScrollChanged();
    // The loader exists and is wanted.
    bool _IsLoaderActive() const;
    // Gives the loader a request for the view rectangle and centre and remembers the centre.
    void _NewLoadRequest(Sint32 zoom, Sint32 rotation);
    // Occupants with instances but no model for the rotation lose their instances.
    void _DropOtherRotations(Sint32 rotation);
    void _ViewFilterChanged(cIVYROccupantFilter* filter);
    // Every occupant that the filter accepts, in the cell rectangle or the whole city.
    bool _Occupants(std::vector<cKWRefPtr<cIVYROccupant>>& out, cIVYROccupantFilter* filter,
                    const Sint32* rect);

    bool mbInitialized = false;
    bool mbCityInitialized = false;
    bool mbRestored = false;
    Uint32 mRefCount = 0;
    cKWRefPtr<cIKWPersistResourceManager> mpResourceManager;
    cKWRefPtr<cIVYR3DRender> mpRender;
    cVYRViewTransform* mpView = nullptr;
    cKWRefPtr<cIVYRAnimationTickManager> mpTickManager;
    Sint32 mZoom = -1;
    Sint32 mRotation = -1;
    Sint32 mCityWidth = 0;
    Sint32 mCityDepth = 0;
    Sint32 mCityRect[4] = {0, 0, -1, -1};
    bool mbBulkRefresh = false;
    cKWRefPtr<cIVYROccupantManager> mpOccupantManager;
    cKWRefPtr<cIVYROccupantFilter> mpViewFilter;
    cKWRefPtr<cVYROccupantTypesFilterHashed> mpModelTypeFilter;
    cKWRefPtr<cVYROccupantTypesFilterHashed> mpOverlayTypeFilter;
    cKWRefPtr<cVYRModelNeedsLoadingFilter> mpNeedsLoadingFilter;
    cKWRefPtr<cIVYRZoneDeveloper> mpLotAtCell;
    cKWRefPtr<cIVYRLotDeveloper> mpLotDeveloper;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    Sint32 mMargins[5] = {kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin,
                          kDefaultMargin};
    // Every zoom level and every rotation: an attachment with models for all of them.
    Uint32 mZoomMask = 0x1f;
    Sint32 mViewRect[4] = {0, 0, -1, -1};
    Sint32 mViewCentre[2] = {0, 0};
    bool mbLoadRequestInProgress = false;
    Sint32 mLastLoaderCentre[2] = {0, 0};
    Uint32 mRotationMask = 15;
    bool mbLoaderWanted = true;
    cKWRefPtr<cVYRModelBackgroundLoader> mpLoader;
    bool mbSaving = false;
    bool mbIgnoreMissingModelData = false;
    bool mbViewChangedSinceIdle = false;
    bool mbMouseScrolling = false;
    Float32 mTint[3];
    cKWRefPtr<cVYRTexture> mTintedTextures[5];
    std::vector<sDeferred> mDeferred;
    Sint32 mDeferDepth = 0;
    Float32 mViewAngles[4] = {0, 0, 0, 0};
    Sint32 mPreviousZoom = -1;
    Sint32 mPreviousRotation = -1;
    Sint32 mBuildZoom = -1;
    Sint32 mBuildRotation = -1;
};
