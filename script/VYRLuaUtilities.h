#pragma once

// What game subsystems read their Lua tables and run their script resources with. Field readers
// push the key and index the table at tableIndex, so the index must be absolute; each pops what
// it pushed.

#include "util/cPXString.h"

#include <list>
#include <map>
#include <vector>

class cIKWLuaState;
class cKWPersistResourceKey;
struct lua_State;

constexpr Uint32 kVYRLuaScriptResourceType = 0xca63e2a3;
// The global that names the group whose scripts are being run.
constexpr const char* kVYRLuaCurrentGroupGlobal = "current_resource_group_id_ca636e36";

// True with the value left on the stack when it is not nil.
bool GetLuaTableField(cIKWLuaState* state, const char* key, int tableIndex);
bool VYRLuaGetFloatField(cIKWLuaState* state, const char* key, float& out, int tableIndex);
bool VYRLuaGetIntField(cIKWLuaState* state, const char* key, Sint32& out, int tableIndex);
bool VYRLuaGetUintField(cIKWLuaState* state, const char* key, Uint32& out, int tableIndex);
// Only a boolean counts.
bool VYRLuaGetBoolField(cIKWLuaState* state, const char* key, bool& out, int tableIndex);
bool VYRLuaGetStringField(cIKWLuaState* state, const char* key, cPXString& out, int tableIndex);
// A number stands for both; a table of one element gives it twice.
bool VYRLuaGetFloatPairField(cIKWLuaState* state, const char* key, float out[2], int tableIndex);
bool VYRLuaGetUintPairField(cIKWLuaState* state, const char* key, Uint32 out[2], int tableIndex);
bool VYRLuaGetGlobal(cIKWLuaState* state, const char* name);

// A value that is no table gives one element; a table sets its getn elements, keeping the old
// content where an element is nil. False for an empty table.
bool VYRLuaGetIntList(cIKWLuaState* state, std::vector<Sint32>& out, int index);
bool VYRLuaGetUintList(cIKWLuaState* state, std::vector<Uint32>& out, int index);
bool VYRLuaGetFloatList(cIKWLuaState* state, std::vector<float>& out, int index);
bool VYRLuaGetStringList(cIKWLuaState* state, std::vector<cPXString>& out, int index);

// Every value of the table in traversal order; true when something was collected.
bool VYRLuaCollectNumbers(cIKWLuaState* state, std::list<Sint32>& out, int index);
bool VYRLuaCollectStrings(cIKWLuaState* state, std::list<cPXString>& out, int index);
// Keys as text, values rounded to the nearest integer (halves to even).
bool VYRLuaCollectNamedInts(cIKWLuaState* state, std::map<cPXString, Sint32>& out, int index);

// The Lua print of the game: every argument goes through tostring, and the text nowhere.
int VYRLuaPrint(lua_State* L);
// _dofile_from_resource(name): runs the named script of the current group; 0 or nil.
int VYRLuaDoFileFromResource(lua_State* L);

// The instance of a script's resource: the CRC of its file name with the top 8 bits set.
Uint32 VYRLuaScriptInstance(const char* fileName);
// The Lua status; 2 when the resource is missing.
int VYRLuaRunScriptResource(cIKWLuaState* state, const cKWPersistResourceKey& key,
                            const char* chunkName);
int VYRLuaRunNamedScript(cIKWLuaState* state, Uint32 group, const char* name);
// Runs the group's scripts that carry a package number, in package order; answers the failures.
int VYRLuaRunGroupScripts(cIKWLuaState* state, Uint32 group, Uint32 firstPackage);
// The package number of a script's "--#" header, 0 for none.
Uint32 VYRLuaScriptPackage(const char* data, Uint32 size);
// Gives the group's script resources the bytes of the folder's *.lua files; answers how many
// files were not imported.
int VYRLuaImportScriptFiles(Uint32 group, const char* folder);
