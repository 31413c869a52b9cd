/*
 * Declares a shared description of a sound effect and the instance that plays it. The description
 * holds the settings that are parsed, read and written; each instance keeps a counted pointer to
 * it and consults it while running, so a changed interval or length also reaches instances already
 * playing. An instance adds its own clock, position and owner key.
 */
#pragma once

#include "effects/cIVYREffectInstance.h"
#include "effects/cVYREffectCounted.h"
#include "util/cKWRefPtr.h"

#include <map>
#include <string>
#include <vector>

class cISndEventService;
class cPXString;
using cKWTokenList = std::vector<cPXString>;

// Sound commands of the sound system.
constexpr Uint32 kVYRSoundCommandPlay = 0xea451903;
// Carries the owner key, then x, y and z as whole numbers.
constexpr Uint32 kVYRSoundCommandMove = 0xca45190f;
// Carries the owner key alone.
constexpr Uint32 kVYRSoundCommandStop = 0x6a451908;

// A sound that plays while its effect plays and follows the effect's position.
class cVYRSoundEffectDescription final
    : public cVYREffectCounted<cVYRSoundEffectDescription, cIVYREffectDescription>
{
public:
    static constexpr Uint32 kKind = 7;
    // Written ahead of the fields.
    static constexpr Uint16 kVersion = 0;

    bool QueryInterface(Uint32 iid, void** out) override;

    Uint32 GetKind() const override { return kKind; }
    cIVYREffectInstance* CreateInstance() override;
    bool Read(cIKWReadStream& stream) override;
    bool Write(cIKWWriteStream& stream) const override;

    // The block's switches; names are found among the declared sound ids (lower-case keys).
    void ParseSwitches(cKWTokenList& tokens, const std::map<std::string, Uint32>& soundIds);

    Uint32 options = 0;
    Uint32 soundId = 0;
    // Time between two moves, in the unit of Update's dt; 0 or less sends none.
    Float32 updateInterval = 0.5f;
    // Playing time after which Update stops the instance; 0 or less sets no end.
    Float32 length = 0;
};

class cVYRSoundEffectInstance final
    : public cVYREffectCounted<cVYRSoundEffectInstance, cIVYREffectInstance>
{
public:
    explicit cVYRSoundEffectInstance(cVYRSoundEffectDescription* description);
    ~cVYRSoundEffectInstance() override;

    bool QueryInterface(Uint32 iid, void** out) override;

    void Start(Uint32 mode) override;
    void Stop(Uint32 mode) override;
    bool IsActive() const override { return mbActive; }
    void SetTransform(const cVYREffectTransform& local, const cVYREffectTransform& parent) override;
    void Update(Float32 dt) override;
    // A sound takes no parameters, so both setters refuse whatever they are given.
    bool SetParameter(Uint32, const Uint32*, Uint32) override { return false; }
    bool SetDynamicParameter(Uint32, const void*, Uint32) override { return false; }

    Uint32 GetOwnerKey() const { return mOwnerKey; }

private:
    void _Send(Uint32 command, Uint32 a, Uint32 b, Uint32 c, Uint32 d);

    cKWRefPtr<cVYRSoundEffectDescription> mpDescription;
    Float32 mPosition[3] = {};
    bool mbActive = false;
    // 0 until the first Start, and kept after Stop.
    Uint32 mOwnerKey = 0;
    Float32 mElapsed = 0;
    // Value of mElapsed that must be passed before the next move is sent.
    Float32 mNextUpdate = 0;
    // Set by Start when the service is found and null again after Stop.
    cKWRefPtr<cISndEventService> mpSound;
};

// Float to signed, truncated toward zero; NaN gives 0, huge values the nearest limit.
Sint32 VYREffectSaturatedSint32(Float64 value);
