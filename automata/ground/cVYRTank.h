#pragma once

#include "automata/ground/cVYRVehicle.h"
#include "effects/cIVYREffectsManager.h"
#include "render/cIVYRModelInstance.h"

constexpr Uint32 kVYRTankCID = 0xebe0dcad;
// The cursor the drive mode shows while the turret follows the mouse.
constexpr Uint32 kVYRTankAimCursor = 0xac0ece77;

// A road vehicle with a turret and a gun barrel. It drives like any vehicle; driven by the player
// it is a small gunnery game: the turret turns to the ground point under the mouse while the aim
// control is held, the barrel and the shot velocity are set with their controls, and the fire
// control shoots twelve times a drive, once every two seconds at most. Off the road it also turns
// in place. Turret and barrel are the automaton's models 1 and 2.
class cVYRTank : public cVYRVehicle
{
public:
    static constexpr Uint16 kVersion = 2;
    static constexpr Float32 kTwoPi = 6.28318530718f;
    static constexpr Float32 kTurretRate = 0.0020943950f;
    static constexpr Float32 kBarrelRate = 0.00025f;
    static constexpr Float32 kBarrelMin = 0.0f;
    static constexpr Float32 kBarrelMax = 0.4f;
    static constexpr Float32 kVelocityRate = 0.02f;
    static constexpr Float32 kVelocityMin = 30.0f;
    static constexpr Float32 kVelocityMax = 100.0f;
    static constexpr Float32 kVelocityStep = 5.0f;
    static constexpr Float32 kVelocityCycleMs = 250.0f;
    static constexpr Float32 kShotVelocityScale = 0.01f;
    static constexpr Sint32 kShotsPerDrive = 12;
    static constexpr Float32 kRepeatMs = 2000.0f;
    static constexpr Float32 kInitialBarrel = 0.2f;
    static constexpr Float32 kInitialVelocity = 65.0f;
    // The see-through copies come this many part heights towards the camera.
    static constexpr Float32 kTurretOverlayLift = 1.15f;
    static constexpr Float32 kBarrelOverlayLift = 1.25f;

    cVYRTank();
    static cIKWUnknown* Create();

    bool Init() override;
    bool Shutdown() override;
    bool Update(Uint32 context, Float32 dt) override;
    // "Firing: %d, Mouse(..), Orientation<..>, TurretAngle .., BarrelAngle .., BarrelVelocity ..",
    // in one buffer for every tank.
    const cPXString& GetStateText() const override;
    // A drive record also gets the gun's dials, its twelve shots and the aim cursor.
    void EnterState(cVYRAutomatonStateRecord* state) override;
    bool UpdateControlledState(Float32 elapsedMs) override { return UpdateDriven(elapsedMs); }
    bool UpdateControls(cVYRAutomatonStateRecord* state, Float32 elapsedMs) override;
    // The vehicle's driven update, then turning in place off the road.
    bool UpdateDriven(Float32 elapsedMs);
    // Aiming, barrel, velocity and firing, then the vehicle's pedals and steering.
    void ProcessDriveInput(cVYRAutomatonControlledState& record, Float32 elapsedMs);
    // The hull's see-through copy and those of turret and barrel go together.
    void RemoveShadow() override;
    void CreateTurretOverlay() { _CreatePartOverlay(1, mTurretOverlay); }
    void DestroyTurretOverlay() { _DestroyPartOverlay(mTurretOverlay); }
    void UpdateTurretOverlay() { _UpdatePartOverlay(1, kTurretOverlayLift, mTurretOverlay); }
    void CreateBarrelOverlay() { _CreatePartOverlay(2, mBarrelOverlay); }
    void DestroyBarrelOverlay() { _DestroyPartOverlay(mBarrelOverlay); }
    void UpdateBarrelOverlay() { _UpdatePartOverlay(2, kBarrelOverlayLift, mBarrelOverlay); }
    cIVYRAnimatedModel* GetTurretOverlay() const { return mTurretOverlay.model; }
    cIVYRAnimatedModel* GetBarrelOverlay() const { return mBarrelOverlay.model; }
    // No headlights: the models that carry a vehicle's lamps are turret and barrel.
    void SetLights(bool, bool) override {}
    Uint32 GetClassID() const override { return kVYRTankCID; }

    // The turret's and the barrel's forward vectors for the heading and angles, and the up vector
    // both are posed with.
    static void ComputeAim(const Float32 (&heading)[3], Float32 turretAngle, Float32 barrelAngle,
                           Float32 (&turretForward)[3], Float32 (&barrelForward)[3],
                           Float32 (&up)[3]);
    // The angle from the heading to the target about the up axis, in [0, 2π); false when the
    // target is straight above or below the tank or the heading is vertical.
    static bool ComputeTargetAngle(const Float32 (&heading)[3], const Float32 (&position)[3],
                                   const Float32 (&target)[3], Float32& angle);

    bool IsAimActive() const { return mAimActive; }
    Float32 GetTurretAngle() const { return mTurretAngle; }
    Float32 GetBarrelAngle() const { return mBarrelAngle; }
    Float32 GetBarrelVelocity() const { return mBarrelVelocity; }
    void SetTurretAngle(Float32 angle) { mTurretAngle = angle; }
    void SetBarrelAngle(Float32 angle) { mBarrelAngle = angle; }
    void SetBarrelVelocity(Float32 velocity) { mBarrelVelocity = velocity; }
    cIVYRAnimatedModel* GetTurret() const { return mTurret; }
    cIVYRAnimatedModel* GetBarrel() const { return mBarrel; }
    cIVYREffect* GetShotEffect() const { return mShotEffect.get(); }
    Sint8 GetSavedTurretIndex() const { return mSavedTurretIndex; }
    Sint8 GetSavedBarrelIndex() const { return mSavedBarrelIndex; }
    static const cVYRDebugTextBuffer& GetTankTextBuffer() { return sTankText; }

    // The vehicle's record, then the model positions of turret and barrel (0xFF for none).
    bool Write(cIKWWriteStream& stream) override;
    // A later version fails; versions before 2 carry no model positions.
    bool Read(cIKWReadStream& stream) override;

protected:
    ~cVYRTank() override;

    // The index of the part in the model list; 0xFF when it is not there.
    Uint8 _ModelIndex(const cIVYRAnimatedModel* part) const;
    void _TurnInPlace(cVYRAutomatonControlledState& record, Float32 angle);
    // The shot counters and ready byte of the fire control, as the driving panel shows them.
    static void _ShowGun(cVYRAutomatonControlledState& record);

    // A see-through copy of a part, drawn while the player drives near the tank, and the
    // instance record that shows it.
    struct sPartOverlay
    {
        cIVYRAnimatedModel* model = nullptr;
        cKWRefPtr<cIVYRModelInstance> instance;
    };
    // Of model index (also key index) 1 or 2, lifted towards the camera by lift times the
    // part's height.
    void _CreatePartOverlay(size_t index, sPartOverlay& overlay);
    void _DestroyPartOverlay(sPartOverlay& overlay);
    void _UpdatePartOverlay(size_t index, Float32 lift, sPartOverlay& overlay);

    sPartOverlay mTurretOverlay;
    sPartOverlay mBarrelOverlay;
    bool mAimActive = false;
    Float32 mMouseX = 0.0f;
    Float32 mMouseY = 0.0f;
    Float32 mTurretAngle = 0.0f;
    Float32 mBarrelAngle = kInitialBarrel;
    Float32 mBarrelVelocity = kInitialVelocity;
    Sint8 mSavedTurretIndex = -1;
    Sint8 mSavedBarrelIndex = -1;
    // Models of the automaton's model list, which holds them; cleared at Shutdown before the
    // list is released.
    cIVYRAnimatedModel* mTurret = nullptr;
    cIVYRAnimatedModel* mBarrel = nullptr;
    // The effects attached to the barrel; they follow it while they run.
    cVYREffectAttachmentSet mShotEffects;
    // Made at Init in the set, at the barrel's "fx_00_tankshot" point; placed at the muzzle
    // with every shot.
    cKWRefPtr<cIVYREffect> mShotEffect;

    static cVYRDebugTextBuffer sTankText;
};
