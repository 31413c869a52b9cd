#pragma once

#include "automata/ground/VYRAutomataStatics.h"
#include "automata/ground/cVYRGroundAutomaton.h"

#include <cstddef>
#include <deque>

class cPXMersenneTwister;
class cPXRandom;
struct cVYRAutomatonControlledState;
struct cVYRPlayerDriveParams;

constexpr Uint32 kVYRVehicleCID = 0x896e714a;
// Self control, collide, ignore lights and speed limits, and two bits of the kinds.
constexpr Uint32 kVYRVehicleSelfControlFlags = 0x0201180a;
// While set, the vehicle drags its motion trail.
constexpr Uint32 kVYRVehicleFlagMotionTrail = 0x80000;

// A road segment left behind, newest at the back: followers are placed along them.
struct cVYRTrailEntry
{
    cKWRefPtr<cIVYRNetworkOccupant> segment;
    Uint32 lane = 0;
};
using cVYRTrailHistory = std::deque<cVYRTrailEntry>;

// The road vehicle: the city's private cars and the base of every other road and rail vehicle
// kind. It adds headlights switched with a spread-out delay, a cruising speed drawn at creation
// and the trail of segments it drove over. Plain vehicles live in a record pool of their own.
class cVYRVehicle : public cVYRGroundAutomaton
{
public:
    // Where the path point and heading are unset.
    static constexpr Float32 kUnsetPoint[3] = {-1.0f, -2.0f, -3.0f};

    explicit cVYRVehicle(Uint32 unused = 0, const cKWPersistResourceKey& model = {});

    // Only a request of exactly a plain vehicle's size is pooled: derived kinds are larger.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;
    static cVYRAutomataRecordPool& GetPool();
    // A loaded city makes its vehicles by class id.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    bool Init() override;
    bool Shutdown() override;
    bool Update(Uint32 context, Float32 dt) override;
    // The ground text and " model:0x%8x 0x%8x 0x%8x" of the first model key, in one buffer for
    // every vehicle: copy it before the next call.
    const cPXString& GetStateText() const override;
    cVYRGroundAutomataManager* GetManager() const override;
    // Drawn from the tuning's range.
    void UpdateLateralOffset() override;
    // The point on the path, the body stands half a length behind it.
    const Float32* GetReferencePoint() const override;
    // The global factor by road kind, turn and slope.
    Float32 GetSpeedFactor() const override;
    // False only when a jammed vehicle was taken away.
    bool FollowPath(Float32 dt) override;
    // The distance left over from the last path is driven on the next one.
    bool NextPath() override;
    void SetPath(cIVYRNetworkOccupant* piece, Uint32 key, const cVYRPathRecord* path,
                 bool keepPosition) override;
    // To a red light at the path's end or to the car ahead, whichever is nearer.
    Float32 GetClearDistance() const override;
    // Through the vehicle manager: an automaton it may collide with within the range.
    cIVYRAutomaton* FindNearestOther(Float32 range) override;
    Uint32 GetClassID() const override { return kVYRVehicleCID; }
    // Final for every vehicle kind, so that the driving step reads them without a dispatch.
    Float32 GetRadius() const final { return cVYRGroundAutomaton::GetRadius(); }
    Float32 GetSpeed() const final { return cVYRGroundAutomaton::GetSpeed(); }
    Uint32 GetCurrentStateId() const final { return cVYRGroundAutomaton::GetCurrentStateId(); }
    void SetFlag(Uint32 mask, bool on) final { cVYRGroundAutomaton::SetFlag(mask, on); }

    // Collisions, falling and pulling over. The ground base's dispatch first; then states 20,
    // 14 and 21 here.
    bool UpdateState(Float32 dt) override;
    bool OnCollision(cIVYRAutomaton* other, Uint32 contact) override;
    // The piece under the vehicle was taken away: a self-controlled one high above the ground
    // or water falls, any other is removed.
    void EndTrip() override;
    cVYRAutomatonStateRecord* CreateState(Uint32 id) override;
    // Holds the vehicle where it is.
    virtual bool UpdateCollided(Float32 dt);
    virtual bool SetMotionTrail(bool on);
    bool UpdateFalling(Float32 dt);
    bool UpdatePullOver(Float32 dt);
    void UpdateMotionTrail(Float32 dt);
    // The trail copies' alphas, the newest (at index newest) the fade, each older one a third
    // less, none below 0.
    static void GetMotionTrailAlphas(Float32 fade, Uint8 newest, Float32 (&alphas)[4]);
    Uint8 GetTrailIndex() const { return mTrailIndex; }
    cIVYRAnimatedModel* GetTrailGhost(Uint8 index) const
    {
        return index < 4 ? mTrailGhosts[index] : nullptr;
    }

    // Delayed, the switch comes after a random 0.2 to 15 seconds.
    virtual void SetLights(bool on, bool delayed);
    void SetPathPoint(const Float32 (&point)[3]);
    const Float32* GetPathPoint() const { return mPathPoint; }
    const Float32* GetPathHeading() const { return mPathHeading; }
    void SetPathHeading(const Float32 (&direction)[3]);
    cVYRTrailHistory& GetTrailHistory() { return mTrailHistory; }
    // The current segment joins the history as its newest entry, replacing a newest entry of
    // the same segment; only the keep newest stay.
    void TrimTrailHistory(cVYRTrailHistory& history, Uint8 keep);
    // The point at the distance from the given one behind it along the current path and then
    // the history; without one, false and the point on the straight line behind.
    bool GetPointBehind(const Float32 (&from)[3], Float32 (&out)[3], Float32 distance,
                        const cVYRTrailHistory& history) const;
    // For the carjacked car and the getaway van: it drives on its own, through lights and
    // limits, with a lifespan below 50.
    void BecomeSelfControlled();
    bool AreLightsOn() const { return mLightsOn; }
    cIVYRAnimatedModel* GetHeadLight(size_t index) const
    {
        return index < 2 ? mHeadLights[index] : nullptr;
    }
    Float32 GetLightTimer() const { return mLightTimer; }
    Float32 GetCarryDistance() const { return mCarryDistance; }
    static bool IsUnset(const Float32* point);
    static const cVYRDebugTextBuffer& GetDebugTextBuffer() { return sDebugText; }

    // ---- Driven by the player (state 16)
    // A drive record gets the throttle range 0 to the drive table's MaxSpeed (1.0 without one).
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool UpdateControlledState(Float32 elapsedMs) override { return UpdateDriven(elapsedMs); }
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 elapsedMs) override;
    // False without a drive record or table; a wreck stands still and answers true.
    bool UpdateDriven(Float32 elapsedMs);
    // The pedals into the acceleration command, the steering keys into the steering angle.
    void ProcessDriveInput(cVYRAutomatonControlledState& record, Float32 elapsedMs);
    // The new speed of the ramp, also kept in the record.
    Float32 UpdateDrivenSpeed(cVYRAutomatonControlledState& record,
                              const cVYRPlayerDriveParams& table, bool reverseAllowed, bool onRoad,
                              Float32 elapsedMs);
    // One sub-step of the two-point motion over open ground; always true.
    bool UpdateDrivenMove(const cVYRPlayerDriveParams& table, cVYRAutomatonControlledState& record,
                          Float32 distance);
    // Where the straight line from one point to the other first crosses into a blocked cell,
    // and the wall's normal; false when nothing blocks on the way.
    bool FindBlockingCell(const Float32 (&from)[3], const Float32 (&to)[3], Float32 (&crossing)[3],
                          Float32 (&normal)[3]);
    // Against the vehicles nearby: the relative velocity of the strongest contact and the size
    // ratio of the other's footprint to this one's.
    virtual bool TestVehicleContacts(Float32 (&push)[3], Float32& ratio);
    void ContactResponse(const Float32 (&push)[3], Float32 sizeRatio,
                         cVYRAutomatonControlledState& record, const cVYRPlayerDriveParams& table);
    // The injured effect from half the hit points, the wreck from all of them.
    void ShowDamage(cVYRAutomatonControlledState& record, const cVYRPlayerDriveParams& table);
    // The network piece under the point and the height there; found tells whether the vehicle
    // stands on it. Null when none is under it.
    cIVYRNetworkOccupant* FindRoadUnder(cVYRAutomatonControlledState& record, bool& found,
                                        const Float32 (&point)[3], Float32 (*out)[3]);

    // The trail goes as counted entries ending in a 0; the heading as unset.
    bool Write(cIKWWriteStream& stream) override;
    // The trail is read and dropped: a loaded vehicle starts without one.
    bool Read(cIKWReadStream& stream) override;

protected:
    // The collision state runs through the vehicle's handler, which the kinds override.
    bool UpdateState20(Float32 dt) override { return UpdateCollided(dt); }
    ~cVYRVehicle() override;

    // A ground highway, or a highway of the city more than 5 above the terrain.
    bool _IsHighway() const;
    // The body half a length behind the reached point, heading along the piece smoothed by the
    // last heading; without a piece direction the last heading stays.
    void _PlaceBehindPathPoint(const Float32 (&reached)[3], const Float32* piece);
    // The template's drive table; null without one.
    virtual const cVYRPlayerDriveParams* _FindDriveTable() const;
    // A copy of the drive table with values that are not finite as 0 (MaxSpeed as 1.0); false
    // without one.
    bool _GetDriveParams(cVYRPlayerDriveParams& out) const;
    // The throttle range of a player-drive record: from 0 to the table's top speed.
    void _SetUpControlledRecord(cVYRAutomatonControlledState& record) const;
    // Onto the piece's first lane towards the steered heading within 4.0 in height of the
    // vehicle, keeping its position; false when none passes near.
    bool _JoinDrivenLane(cIVYRNetworkOccupant& piece, Float32 steering);
    // At a junction the exit towards the steering, else a requested lane beside this one.
    void _SteerDrivenLane(cVYRAutomatonControlledState& record, const cVYRPlayerDriveParams& table);
    // The effect of that name at the vehicle in place of the record's damage effect; nothing
    // when it cannot be made.
    // The "haze" effect attached, or taken off.
    void _SetHaze(bool on);
    // Both lamps leave the model list and their references go.
    void _ReleaseHeadLights();
    void _ShowDamageEffect(cVYRAutomatonControlledState& record, const char* name);
    // A disaster that varies over the cells wears down a vehicle standing in it.
    void _TakeDisasterDamage(cVYRAutomatonControlledState& record, const cVYRPlayerDriveParams& table);
    // Whether a driven vehicle may enter the cell at the world point (x, z).
    virtual bool _IsCellFreeForDriving(Sint32 cellX, Sint32 cellZ, Float32 x, Float32 z) const;
    // Takes the trail copies out of the scene and lets them go.
    void _ReleaseTrailGhosts();

    // Seconds: above 0 counts down to the lights going on, below 0 up to them going off.
    Float32 mLightTimer = 0.0f;
    bool mLightsOn = false;
    // The two headlight models, each with a reference; null while the lights are off or when
    // the vehicle has no headlight model.
    cIVYRAnimatedModel* mHeadLights[2] = {nullptr, nullptr};
    Float32 mCarryDistance = 0.0f;
    Float32 mPathPoint[3] = {-1.0f, -2.0f, -3.0f};
    Float32 mPathHeading[3] = {-1.0f, -2.0f, -3.0f};
    cVYRTrailHistory mTrailHistory;
    // The next motion-trail copy to move, 0 to 3.
    Uint8 mTrailIndex = 0;
    // The motion-trail copies of the model, each with a reference; null until first posed.
    cIVYRAnimatedModel* mTrailGhosts[4] = {nullptr, nullptr, nullptr, nullptr};

    static cVYRDebugTextBuffer sDebugText;
};

// The cruising speed per millisecond drawn from the tuning's range in [min, max) per hour,
// and the lateral offset in [min, max) metres; inverted ranges are sorted, a range with a
// bound that is not finite gives its finite bound or 0.
Float32 VYRDrawCruiseSpeed(const Uint32 (&range)[2], cPXMersenneTwister& random);
Float32 VYRDrawLateralOffset(const Float32 (&range)[2], cPXMersenneTwister& random);
// A direction drawn evenly from the generator.
void VYRRandomUnitVector(cPXRandom& random, Float32 (&out)[3]);
