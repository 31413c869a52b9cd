#pragma once

#include "framework/cIKWMessageTarget.h"
#include "util/cKWRefPtr.h"

#include <array>
#include <atomic>

class cIKWMessageServer;
class cISndEventService;

constexpr Uint32 kVYRAudioListenerClassID = 0xca4a66b9;
constexpr Uint32 kVYRAudioListenerIID = 0xca4a66b9;

// The ear of the 3D sound. While a city is open it follows the city view: a zoom-dependent
// height above the point the camera looks at, looking down at it, handed to the sound engine's
// listener; a move of the eye past the zoom's threshold is announced so that the sounds are
// evaluated again. It also keeps the listener heights per zoom level that 3D sounds scale by.
class cVYRAudioListener final : public cIKWMessageTarget
{
public:
    static constexpr Uint32 kZoomCount = 5;
    using tPerZoom = std::array<Float32, kZoomCount>;

    cVYRAudioListener();
    ~cVYRAudioListener() override;
    cVYRAudioListener(const cVYRAudioListener&) = delete;
    cVYRAudioListener& operator=(const cVYRAudioListener&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;
    bool DoMessage(cIKWMessage* message) override;

    bool Init();
    bool Shutdown();
    void _ReadTuningValues();
    void UpdateHeights();
    bool UpdatePosition();

    // The listener's place and where it looks, as last handed to the engine.
    const Float32* GetPosition() const { return mPosition; }
    const Float32* GetLookAt() const { return mLookAt; }
    const Float32* GetPostedEye() const { return mPostedEye; }
    // Squared, in world units.
    const tPerZoom& GetMoveThresholds() const { return mThresholds; }

private:
    std::atomic<Uint32> mRefCount{0};
    bool mbInitialised = false;
    Float32 mPosition[3] = {};
    Float32 mBackPoint[3] = {};
    Float32 mLookAt[3] = {};
    Float32 mPostedEye[3] = {};
    tPerZoom mHeights;
    tPerZoom mMultipliers;
    tPerZoom mThird;
    tPerZoom mThresholds;
    Float32 mHeightScale = 1.0f;
    Float32 mEngineSetting = 4.0f;
    cKWRefPtr<cISndEventService> mpEvents;
    cKWRefPtr<cIKWMessageServer> mpMessages;
};

// The listener height of a zoom level, 0 (farthest) to 4; a level outside is clamped.
Float32 VYRGetAudioListenerHeight(Sint32 zoom);
