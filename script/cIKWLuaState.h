#pragma once

#include "script/cIKWLua5State.h"

class cIKWLua5;
class cIKWLuaExtensionRegistry;
class cIKWUnknown;
struct cKWLuaExtensionNodeTag;

// The script state that game code uses: the thread operations of the main thread, the universe's
// life cycle and collector figures, and the links between Lua tables and the extension tree.
class cIKWLuaState : public virtual cIKWLua5State
{
public:
    using cIKWLua5State::PCall;
    using cIKWLua5State::Ref;

    virtual bool Init(Uint32 libraryFlags) = 0;
    virtual bool Shutdown() = 0;
    virtual cIKWLua5* GetLua5() = 0;
    // The lock argument is ignored.
    virtual int Ref(bool lock) = 0;
    // A protected call with the traceback handler, popping the error message.
    virtual int PCall(int nargs, int nresults) = 0;
    virtual int GetGCCount() = 0;
    virtual int GetGCThreshold() = 0;
    virtual void SetGCThreshold(int kilobytes) = 0;
    // The global getn of the table at index; 0 for other values or when getn fails.
    virtual int GetN(int index) = 0;
    // The extension node, container object or leaf object named by the mirror table at index.
    virtual cKWLuaExtensionNodeTag* GetExtensionNode(cIKWLuaExtensionRegistry* tree, int index) = 0;
    virtual cIKWUnknown* GetExtensionObject(cIKWLuaExtensionRegistry* tree, int index) = 0;
    virtual cIKWUnknown* GetExtensionValue(cIKWLuaExtensionRegistry* tree, int index) = 0;
};
