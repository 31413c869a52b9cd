#pragma once

#include "script/cIKWLuaCommandBinder.h"
#include "script/cKWCommandArgumentFormat.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <list>
#include <unordered_map>
#include <vector>

class cIKWLua5State;
class cKWCommandParameters;
struct lua_State;

// Each published function is a closure of its entry index, the binder and the bound state; a
// closure that outlived its binding answers 2 and runs nothing. Every call passes the check of
// its command's argument format (the help text the command registered with) before it runs: a
// call that does not suit it raises a Lua error naming the function and the argument, and runs
// nothing.
class cKWLuaCommandBinder : public cKWRefCount,
                            public cIKWLuaCommandRegistrar,
                            public cIKWLuaCommandBinder
{
public:
    cKWLuaCommandBinder();
    ~cKWLuaCommandBinder() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWRefCount::AddRef(); }
    Uint32 Release() override { return cKWRefCount::Release(); }

    cIKWLuaCommandRegistrar* GetRegistrar() override { return this; }
    bool Bind(cIKWCommandServer* server, cIKWLua5* universe, const cIKWString& tableName) override;

    bool Unbind() override;
    bool RegisterFunction(Uint32 commandId, const cIKWString& name,
                          const cIKWString& format) override;
    bool UnregisterFunction(Uint32 commandId, const cIKWString& name,
                            const cIKWString& format) override;

    // The Lua closure of every published command.
    static int Dispatch(lua_State* L);

private:
    struct cEntry
    {
        Uint32 commandId = 0;
        cPXString name;
        cPXString format;
        cKWCommandArgumentFormat arguments;
    };

    void _Clear();
    bool _FindEntry(Uint32 commandId, Uint32& slot) const;

    cKWRefPtr<cIKWLua5State> mpState;
    std::vector<cEntry> mEntries;
    std::list<Uint32> mFreeSlots;
    std::unordered_map<Uint32, Uint32> mIndex;
    cKWRefPtr<cKWCommandParameters> mpInput;
    cKWRefPtr<cKWCommandParameters> mpOutput;
    cKWRefPtr<cIKWCommandServer> mpServer;
    cPXString mTableName;
};
