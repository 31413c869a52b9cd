#pragma once

#include "framework/cIKWCommandListener.h"
#include "script/KWLuaIDs.h"

class cIKWCommandServer;
class cIKWLua5;
class cIKWString;

// The command server's listener side of a command binder.
class cIKWLuaCommandRegistrar : public cIKWCommandListener
{
public:
    // Withdraws from the command server and forgets the universe; the table stays.
    virtual bool Unbind() = 0;
};

// Publishes the command server's commands as functions of one global table of a universe.
class cIKWLuaCommandBinder : public cIKWUnknown
{
public:
    // Without a reference.
    virtual cIKWLuaCommandRegistrar* GetRegistrar() = 0;
    virtual bool Bind(cIKWCommandServer* server, cIKWLua5* universe,
                      const cIKWString& tableName) = 0;
};
