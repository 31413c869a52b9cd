#pragma once

#include "audio/cISndRegisterMapper.h"
#include "audio/game/cIVYRAudioEventHandler.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <atomic>

class cVYRAudioSoundManager;

constexpr Uint32 kVYRAudioModule2DID = 0x7dcded2d;
constexpr Uint32 kVYRAudioModule3DID = 0x7dcded3d;
constexpr Uint32 kVYRAudio3DEffectModuleID = 0x0a63a543;

// One of the game's sound modules, which the sound engine runs for each voice of its type:
// plain stereo ("2D VYRK"), placed in the city ("3D VYRK") or placed by where it shows on the
// screen ("3DEffect"). Each copies the voice's parameters to its output and applies the sound
// manager's master level; the placed kinds also work out ranges, attenuation and pan.
class cVYRAudioSoundModule final : public cISndRegisterMapper, public cIVYRAudioEventHandler
{
public:
    enum eKind
    {
        k2D,
        k3D,
        k3DEffect,
    };

    explicit cVYRAudioSoundModule(eKind kind);
    ~cVYRAudioSoundModule() override;
    cVYRAudioSoundModule(const cVYRAudioSoundModule&) = delete;
    cVYRAudioSoundModule& operator=(const cVYRAudioSoundModule&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    // The module type id.
    Uint32 GetID() override { return mTypeId; }
    bool GetName(cIKWString& out) override;
    // ApplyVoiceParameters: on every update of the voice.
    bool Update(cISndRegisters* source, cISndRegisters* target) override;
    // CopyVoiceParameters: when the voice's output is attached.
    bool Attach(cISndRegisters* source, cISndRegisters* target) override;

    // Takes the sound manager of the started audio module; false without one.
    bool Init() override;
    bool Shutdown() override;

private:
    Uint32 _MasterLevel() const;
    void _Level(cISndRegisters* source, cISndRegisters* target, Sint32 attenuation) const;

    std::atomic<Uint32> mRefCount{0};
    eKind mKind;
    cPXString mName;
    Uint32 mTypeId;
    cKWRefPtr<cVYRAudioSoundManager> mpSoundManager;
};
