/*
 * Declares a reference-counted listener that offers two interfaces over one object, with the
 * layer's listener held as a pointer that may be null. Init fills that pointer and the other calls
 * test it before use. The distance factor is the one setting with a copy of its own, so it
 * outlasts a missing or replaced listener.
 */
#pragma once

#include "audio/cISndListener.h"
#include "audio/cISndListenerProps.h"

class cPXSoundListener;

// The listener of the output device's primary buffer. Without one every setter answers true and
// every getter writes nothing.
class cSndListener : public cISndListener, public cISndListenerProps
{
public:
    cSndListener() = default;
    cSndListener(const cSndListener&) = delete;
    cSndListener& operator=(const cSndListener&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // cISndListener
    bool Init() override;
    // Keeps the layer's listener; the destructor or the next Init releases it.
    bool Shutdown() override { return true; }
    void CommitDeferred() override;
    void GetPosition(float& x, float& y, float& z) override;
    bool SetPosition(float x, float y, float z) override;
    void GetOrientation(float& frontX, float& frontY, float& frontZ, float& topX, float& topY,
                        float& topZ) override;
    bool SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                        float topZ) override;
    // The same object without an added reference, so the caller must hold one for as long as it
    // uses the result.
    cISndListenerProps* GetProps() override { return this; }

    // cISndListenerProps
    void GetVelocity(float& x, float& y, float& z) override;
    bool SetVelocity(float x, float y, float z) override;
    void GetAll(float& positionX, float& positionY, float& positionZ, float& velocityX,
                float& velocityY, float& velocityZ, float& frontX, float& frontY, float& frontZ,
                float& topX, float& topY, float& topZ) override;
    bool SetAll(float positionX, float positionY, float positionZ, float velocityX, float velocityY,
                float velocityZ, float frontX, float frontY, float frontZ, float topX, float topY,
                float topZ) override;
    void GetDopplerFactor(float& factor) override;
    bool SetDopplerFactor(float factor) override;
    void GetRolloffFactor(float& factor) override;
    bool SetRolloffFactor(float factor) override;
    // Answered from the member, so it writes a value even when there is no layer listener.
    void GetDistanceFactor(float& factor) override { factor = mDistanceFactor; }
    bool SetDistanceFactor(float factor) override;

    bool HasLayerListener() const { return mpListener != nullptr; }

private:
    ~cSndListener();

    Uint32 mRefCount = 0;
    float mDistanceFactor = 1.0f;
    cPXSoundListener* mpListener = nullptr;
};
