#pragma once

#include "util/cIKWUnknown.h"
#include "util/cKWRefPtr.h"

#include <atomic>

class cISndEngine;
class cISndRegisterMapper;
class cVYRAudioSoundModule;

constexpr Uint32 kVYRAudioSemManagerClassID = 0xaa355871;
constexpr Uint32 kVYRAudioSemManagerIID = 0xaa355871;

// Installs the game's sound modules in the sound engine: its 2D and 3D modules in place of the
// engine's own, and the 3DEffect module beside them; at shutdown the engine's own come back.
class cVYRAudioSemManager final : public cIKWUnknown
{
public:
    cVYRAudioSemManager();
    ~cVYRAudioSemManager() override;
    cVYRAudioSemManager(const cVYRAudioSemManager&) = delete;
    cVYRAudioSemManager& operator=(const cVYRAudioSemManager&) = delete;

    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    bool Init();
    bool Shutdown();

private:
    std::atomic<Uint32> mRefCount{0};
    cKWRefPtr<cVYRAudioSoundModule> mp2D;
    cKWRefPtr<cISndRegisterMapper> mpEngine2D;
    cKWRefPtr<cVYRAudioSoundModule> mp3D;
    cKWRefPtr<cISndRegisterMapper> mpEngine3D;
    cKWRefPtr<cVYRAudioSoundModule> mp3DEffect;
    cKWRefPtr<cISndEngine> mpEngine;
};
