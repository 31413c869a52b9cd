#pragma once

#include "framework/KWTickMessage.h"
#include "framework/cIKWTickMessageServer.h"
#include "ui/winmgr/cIPXWinKeyAccelerator.h"
#include "util/cKWRefPtr.h"

#include <map>

class cIKWTickMessageServer;

// The key bindings a window holds, ordered by key.
class cPXWinKeyAccelerator final : public cIPXWinKeyAccelerator
{
public:
    // A new accelerator with count 0 for the class registry.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    // The last reference shuts the accelerator down before it goes.
    Uint32 Release() override;
    bool Init() override;
    bool Shutdown() override;
    bool AddBinding(Uint32 key, const KWTickMessage& message) override;
    bool AddCommand(Uint32 key, Uint32 type) override;
    bool RemoveBinding(Uint32 key) override;
    bool IsKeyBound(Uint32 key, bool matchModifiers, bool matchRelease) override;
    bool Lookup(Uint32 virtualKey, Uint32 modifiers, bool pressed, KWTickMessage* out) override;
    bool LookupType(Uint32 virtualKey, Uint32 modifiers, bool pressed, Uint32* outType) override;
    bool Translate(const KWWinMsg* msg, KWTickMessage* out) override;
    bool TranslateType(const KWWinMsg* msg, Uint32* outType) override;
    Uint32 FindKeysForType(Uint32 type, Uint32* keys, Uint32* inOutCount) override;
    bool Dispatch(const KWWinMsg* msg) override;

    // The key a key record with this code and modifier word looks up.
    static Uint32 KeyFor(Uint32 virtualKey, Uint32 modifiers, bool pressed);

private:
    ~cPXWinKeyAccelerator() override = default;

    Uint32 mRefCount = 0;
    bool mbInitialised = false;
    std::map<Uint32, KWTickMessage> mBindings;
    cKWRefPtr<cIKWTickMessageServer> mpServer;
};
