#pragma once

// What the binding shares between its classes: the wrapper of each Lua thread, the 5.0 chunk
// runners that report through _ALERT, the error reporter's report and object creation.

#include "script/cIKWLua5.h"
#include "script/cIKWLua5State.h"

#include <string>

class cKWLuaThreadRegistry;
class cKWVariant;

// The Lua 5.0 status codes the binding answers with, and the conversion from Lua 5.1's (whose
// yield is no error and whose run-time and file errors are numbered apart).
constexpr int kKWLuaErrRun = 1;
constexpr int kKWLuaErrFile = 2;
constexpr int kKWLuaErrSyntax = 3;
constexpr int kKWLuaErrMem = 4;
constexpr int kKWLuaErrErr = 5;
int KWLuaStatus(int status51);

// The wrapper attached to a thread, null when it has none. A null wrapper forgets the thread.
cIKWLua5State* KWLuaFindState(lua_State* L);
void KWLuaSetState(lua_State* L, cIKWLua5State* state);

// The thread registry of the universe the thread belongs to, null when it has none.
cKWLuaThreadRegistry* KWLuaFindRegistry(lua_State* L);
void KWLuaSetRegistry(lua_State* mainThread, cKWLuaThreadRegistry* registry);

// Load a chunk as luaL_loadbuffer and luaL_loadfile do (a file's first line starting with '#'
// skipped, a null path reading the standard input), answering Lua 5.1's status, but refuse a
// precompiled chunk with a syntax error: Lua runs byte code unchecked, and a damaged or hostile
// one from a plug-in could read and write any memory.
int KWLuaLoadTextBuffer(lua_State* L, const char* data, size_t size, const char* name);
int KWLuaLoadTextFile(lua_State* L, const char* path);

// Puts the base library's loadstring, load, loadfile and dofile back as the same functions over
// the loaders above, so that scripts cannot load byte code either.
void KWLuaLoadTextOnly(lua_State* L);

// Load and run a chunk with every result left on the stack; an error goes to the global _ALERT
// and is popped. They answer the Lua status.
int KWLuaDoBuffer(lua_State* L, const char* data, size_t size, const char* name);
int KWLuaDoString(lua_State* L, const char* text);
int KWLuaDoFile(lua_State* L, const char* file);

// The global _ALERT: reports the string on top as a run-time error.
int KWLuaAlert(lua_State* L);

// The report the default reporter composes.
void KWLuaComposeErrorReport(cIKWLua5State* state, int status, const char* message,
                             std::string& out);

// Creates a binding object by class id through the object factory, or through the script
// module's own registry when the factory does not know the class.
bool KWLuaCreateObject(Uint32 classId, Uint32 iid, void** out);

// Values between Lua and commands: booleans, numbers (as Float64) and strings. ToVariant
// answers false, leaving out as it was, for any other Lua type; PushVariant pushes nil for a
// missing value, a boolean, a number for the number types and the text of anything else.
bool KWLuaToVariant(lua_State* L, int index, cKWVariant& out);
void KWLuaPushVariant(lua_State* L, const cKWVariant* value);

// Reads at most limit bytes from the start of an existing file, on to its end whatever length it
// reports (a pipe or a /proc file reports none); empty and false on any failure.
bool KWLuaReadFile(const char* path, Uint32 limit, std::string& out);

// Opens one standard library through lua_call, as the libraries must be opened.
void KWLuaOpenLibrary(lua_State* L, lua_CFunction open, const char* name);
