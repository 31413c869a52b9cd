#pragma once

#include "render/cIVYRRenderLayer.h"
#include "render/context/cVYRDrawStateBits.h"
#include "render/markers/VYRMarkerLayout.h"
#include "render/models/cIVYRAnimatedModel.h"
#include "render/models/cIVYRModelDrawable.h"
#include "render/view/VYRMessageTargetOf.h"
#include "util/KWRect.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <map>
#include <set>
#include <vector>

class cIKWMessage;
class cIVYROccupant;
class cIVYRView3DWin;
class cITRNTerrain;
class cIVYRSimulator;
class cVYRViewTransform;
struct cVYRTexture;

// One marker: what it is attached to, what it shows and where it was drawn last.
struct cVYRMarkerRecord
{
    static constexpr Uint32 kFlagBuilding = 0x001;
    static constexpr Uint32 kFlagLabel = 0x002;
    static constexpr Uint32 kFlagPickable = 0x004;
    static constexpr Uint32 kFlagFades = 0x008;
    static constexpr Uint32 kFlagRemoving = 0x010;
    static constexpr Uint32 kFlagEnabled = 0x020;
    static constexpr Uint32 kFlagModel = 0x040;
    static constexpr Uint32 kFlagFrozen = 0x080;
    static constexpr Uint32 kFlagBlinking = 0x100;
    static constexpr Uint32 kFlagModelInstance = 0x200;
    static constexpr Uint32 kFlagFlaggedForRemoval = 0x400;
    static constexpr Uint32 kFlagChosen = 0x800;

    Uint32 handle = 0;
    Uint32 kind = 0;
    cKWRefPtr<cIVYROccupant> object;
    // Driver texture name, owned; 0 without one.
    Uint32 labelTexture = 0;
    Sint32 number = 0;
    Uint32 pictureInstance = 0;
    cPXString pictureName;
    // The manager's texture of the kind, borrowed.
    cVYRTexture* kindTexture = nullptr;
    // x, y, z, u, v per corner: top left, bottom left, bottom right, top right. Zero until the
    // geometry is built, so that a marker without one draws nothing.
    Float32 labelQuad[4][5] = {};
    Float32 iconQuad[4][5] = {};
    Float32 labelWidth = 0.0f;
    Float32 labelHeight = 0.0f;
    KWRect screenRect;
    Float32 anchor[3] = {0.0f, 0.0f, 0.0f};
    Uint8 frame = 1;
    Float32 opacity = 0.0f;
    Uint32 flags = 0;
    Float32 blinkPhase = 0.0f;
    Float32 blinkPeriod = 1.0f;
    // Kind 6 only: the spinning model, held through its drawable, and its controls.
    cKWRefPtr<cIVYRModelDrawable> model;
    cIVYRAnimatedModel* modelControls = nullptr;
};

// The attention markers over the city's objects: billboards over them while they are in view,
// screen-space icons pointing at them otherwise or when they carry a label. The dispatch manager
// owns the one manager of a city and adds it to the city renderer as a hook; everyone else adds
// and removes markers by handle.
class cVYRMarkerManager final : public cIVYRRenderLayer
{
public:
    static constexpr Uint32 kKindCount = 7;
    static constexpr Uint32 kNoLimit = 0xffffffff;

    cVYRMarkerManager();
    ~cVYRMarkerManager() override;
    cVYRMarkerManager(const cVYRMarkerManager&) = delete;
    cVYRMarkerManager& operator=(const cVYRMarkerManager&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return ++mRefCount; }
    // The Release that would take the count below 1 destroys the manager.
    Uint32 Release() override;
    Uint32 RemoveRef();
    Uint32 GetRefCount() const { return mRefCount; }

    bool Init();
    void Shutdown();
    bool IsInitialised() const { return mbInitialised; }

    // The city view (its mode and child windows), not held; without one the markers draw as in
    // the normal mode.
    void SetView(cIVYRView3DWin* view) { mpView = view; }
    // The city's ground under the anchors and the simulator whose emergency state hides kind 4;
    // both are held until Shutdown.
    void SetTerrain(cITRNTerrain* terrain);
    void SetSimulator(cIVYRSimulator* simulator);

    // 0 when refused: no object, a kind outside 0 to 6, or the kind's limit reached.
    Uint32 AddMarker(cIVYROccupant* object, Uint32 kind, Sint32 argument3, const char* name);
    bool RemoveMarker(Uint32 handle, bool immediate);
    // Marks the marker of a wrecked driven automaton; false for an unknown handle.
    bool FlagMarkerForRemoval(Uint32 handle);
    // A limit of 0 refuses nothing and draws nothing.
    void SetKindLimit(Uint32 kind, Uint32 limit);
    void SetKindHidden(Uint32 kind, bool hidden);
    void SetMarkerFrozen(Uint32 handle, bool on);
    void SetMarkerBlinking(Uint32 handle, bool on, Float32 period);
    // The old selection returns to frame 1 and the marker (none for 0) shows the frame; the
    // selected marker itself only changes its frame.
    void SelectMarker(Uint32 handle, Uint8 frame);
    // Without a new reference.
    cIVYROccupant* GetSelectedMarkerObject() const;
    Uint32 GetSelectedMarker() const { return mSelected; }
    Uint32 FindMarkerAt(Sint32 x, Sint32 y) const;
    bool IsMarkerOnScreen(Uint32 handle) const;
    void RebuildAllMarkers();

    bool Draw(cVYRDrawContext& context) override;
    // Draw with the time since the last drawing pass given.
    bool DrawFrame(cVYRDrawContext& context, Float32 elapsedMs);
    bool Pick(const Float32 (&)[3], const Float32 (&)[3], Uint32, Float32 (&)[3]) override
    {
        return false;
    }
    bool DoMessage(cIKWMessage* message);

    // Null for a handle that names no marker.
    const cVYRMarkerRecord* FindRecord(Uint32 handle) const;
    Uint32 GetLiveCount(Uint32 kind) const { return kind < kKindCount ? mLive[kind] : 0; }
    const std::vector<cVYRMarkerObstacle>& GetObstacles() const { return mObstacles; }
    // The obstacles plus the screen-space places taken in the last frame.
    const std::vector<cVYRMarkerObstacle>& GetTakenPlaces() const { return mWorking; }
    const cVYRDrawStateBits& GetNormalState() const { return mNormal; }
    const cVYRDrawStateBits& GetSeeThroughState() const { return mSeeThrough; }

private:
    using tMarkers = std::multimap<Uint8, cVYRMarkerRecord>;

    tMarkers::iterator _Find(Uint32 handle);
    tMarkers::const_iterator _Find(Uint32 handle) const;
    bool _IsHidden(Uint32 kind) const { return mHidden.count(kind) != 0; }
    bool _IsPickable(const cVYRMarkerRecord& record) const;
    // Gives flag 0x800 to the object's records of its highest shown kind; every object's with
    // null.
    void _Choose(cIVYROccupant* object);
    tMarkers::iterator _Erase(tMarkers::iterator it);
    void _DeleteLabel(cVYRMarkerRecord& record);
    void _BuildGeometry(cVYRMarkerRecord& record);
    void _BuildObstacles(const cVYRViewTransform& view);
    void _GroundAnchor(const cVYRMarkerRecord& record, Float32 (&out)[3]) const;
    void _LoadModel(cVYRMarkerRecord& record);
    void _DrawModel(cVYRDrawContext& context, cVYRMarkerRecord& record, Float32 elapsedMs);
    void _DrawBillboard(cVYRDrawContext& context, cVYRMarkerRecord& record,
                        const Float32 (&anchor)[3]);
    void _DrawScreenIcon(cVYRDrawContext& context, const cVYRViewTransform& view,
                         cVYRMarkerRecord& record, const KWRect& start, const KWRect& bounds,
                         Float32 objectX, Float32 objectY);

    Uint32 mRefCount = 0;
    cVYRMessageTargetOf<cVYRMarkerManager> mMessageTarget{*this};
    bool mbInitialised = false;
    cVYRDrawStateBits mNormal;
    cVYRDrawStateBits mSeeThrough;
    cVYRTexture* mKindTextures[6] = {};
    tMarkers mMarkers;
    std::set<Uint32> mHidden;
    Uint32 mLimit[kKindCount] = {};
    Uint32 mLive[kKindCount] = {};
    Uint32 mSelected = 0;
    std::vector<cVYRMarkerObstacle> mObstacles;
    // The obstacles and the places taken so far in this frame.
    std::vector<cVYRMarkerObstacle> mWorking;
    cIVYRView3DWin* mpView = nullptr;
    cKWRefPtr<cITRNTerrain> mpTerrain;
    cKWRefPtr<cIVYRSimulator> mpSimulator;
};

// The filter test of the emergency automata: a fire occupant that is burning.
bool VYRIsBurningFire(cIVYROccupant* occupant);
