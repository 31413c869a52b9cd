#pragma once

#include "framework/cIKWLuaExtensionRegistry.h"
#include "script/cIKWLuaState.h"
#include "script/cKWLua5.h"

class cKWCommandParameters;

// The universe that the script server and game code use. While initialised it mirrors the
// extension tree into the global table "vyrgame".
class cKWLuaState : public cKWLua5, public cIKWLuaState, public cIKWLuaExtensionListener
{
public:
    cKWLuaState();
    ~cKWLuaState() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWLua5::AddRef(); }
    Uint32 Release() override { return cKWLua5::Release(); }

    bool Init(Uint32 libraryFlags) override;
    bool Shutdown() override;
    cIKWLua5* GetLua5() override { return this; }
    using cKWLua5State::PCall;
    using cKWLua5State::Ref;
    int Ref(bool lock) override;
    int PCall(int nargs, int nresults) override;
    int GetGCCount() override { return cKWLua5::GetGCCount(); }
    int GetGCThreshold() override { return cKWLua5::GetGCThreshold(); }
    void SetGCThreshold(int kilobytes) override { cKWLua5::SetGCThreshold(kilobytes); }
    int GetN(int index) override;
    KWLuaExtensionNode GetExtensionNode(cIKWLuaExtensionRegistry* tree, int index) override;
    cIKWUnknown* GetExtensionObject(cIKWLuaExtensionRegistry* tree, int index) override;
    cIKWUnknown* GetExtensionValue(cIKWLuaExtensionRegistry* tree, int index) override;

    bool OnExtensionEvent(cIKWLuaExtensionRegistry* tree, Sint32 event,
                          KWLuaExtensionNode node) override;

    // The parameter sets of the extension commands.
    cKWCommandParameters* GetInputParameters() const { return mpInput.get(); }
    cKWCommandParameters* GetOutputParameters() const { return mpOutput.get(); }

private:
    void _AddNode(cIKWLuaExtensionRegistry* tree, KWLuaExtensionNode node);
    void _RemoveNode(cIKWLuaExtensionRegistry* tree, KWLuaExtensionNode node);
    void _ClearMirror(cIKWLuaExtensionRegistry* tree);
    // Pushes the node's key in its parent: its name, or its handle when it has none.
    void _PushNodeKey(cIKWLuaExtensionRegistry* tree, KWLuaExtensionNode node);

    bool mbInitialised = false;
    cKWRefPtr<cKWCommandParameters> mpInput;
    cKWRefPtr<cKWCommandParameters> mpOutput;
};
