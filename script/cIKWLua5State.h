#pragma once

#include "script/KWLuaIDs.h"

#include <cstddef>
#include <cstdint>

// The Lua C API's own types, declared as lua.h declares them so headers need not include it.
struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);
typedef const char* (*lua_Reader)(lua_State* L, void* data, size_t* size);

class cIKWLua5;

// One Lua thread. Every operation forwards to the Lua C API call of the same meaning on the
// wrapped thread; index arguments are Lua stack indices or pseudo-indices.
class cIKWLua5State : public cIKWUnknown
{
public:
    // Binding
    virtual cIKWLua5* GetOwner() = 0;
    virtual lua_State* GetLuaState() = 0;
    // Pointer-sized, so that it can hold a pointer.
    virtual std::uintptr_t GetUserValue() = 0;
    virtual void SetUserValue(std::uintptr_t value) = 0;
    // Also installs the global _ALERT of the thread.
    virtual bool Attach(cIKWLua5* owner, lua_State* thread, Uint32 threadId) = 0;
    virtual bool Detach() = 0;
    virtual int Yield(int nresults) = 0;
    virtual Uint32 GetThreadID() = 0;
    // The thread is set, maps back to this wrapper and has an id.
    virtual bool IsValid() = 0;
    virtual bool DestroySelf() = 0;
    // -1 invalid, 0 dead, 1 suspended, 2 running.
    virtual int GetThreadStatus() = 0;

    // Stack
    virtual int GetTop() = 0;
    virtual void SetTop(int index) = 0;
    virtual void PushValue(int index) = 0;
    virtual void Remove(int index) = 0;
    virtual void Insert(int index) = 0;
    virtual void Pop(int n) = 0;
    virtual void Replace(int index) = 0;
    virtual void XMove(lua_State* to, int n) = 0;
    virtual bool CheckStack(int extra) = 0;

    // Queries
    virtual int Type(int index) = 0;
    virtual const char* TypeName(int type) = 0;
    virtual bool IsNumber(int index) = 0;
    virtual bool IsString(int index) = 0;
    virtual bool IsCFunction(int index) = 0;
    virtual bool IsFunction(int index) = 0;
    virtual bool IsTable(int index) = 0;
    virtual bool IsUserData(int index) = 0;
    virtual bool IsLightUserData(int index) = 0;
    virtual bool IsBoolean(int index) = 0;
    virtual bool IsNil(int index) = 0;
    virtual bool IsNone(int index) = 0;
    virtual bool IsNoneOrNil(int index) = 0;
    virtual bool Equal(int index1, int index2) = 0;
    virtual bool RawEqual(int index1, int index2) = 0;
    virtual bool LessThan(int index1, int index2) = 0;

    // Conversions. ToInt and ToUint truncate toward zero to 64 bits and keep the low 32.
    virtual Sint32 ToInt(int index) = 0;
    virtual Uint32 ToUint(int index) = 0;
    virtual double ToNumber(int index) = 0;
    virtual bool ToBoolean(int index) = 0;
    virtual const char* ToString(int index) = 0;
    virtual size_t StrLen(int index) = 0;
    virtual lua_CFunction ToCFunction(int index) = 0;
    virtual void* ToUserData(int index) = 0;
    virtual lua_State* ToThread(int index) = 0;

    // Pushing. A null text pushes nil.
    virtual void PushNil() = 0;
    virtual void PushNumber(double value) = 0;
    virtual void PushLString(const char* text, size_t length) = 0;
    virtual void PushString(const char* text) = 0;
    virtual void PushCClosure(lua_CFunction function, int n) = 0;
    virtual void PushBoolean(bool value) = 0;
    virtual void PushLightUserData(void* pointer) = 0;
    virtual void* NewUserData(size_t size) = 0;
    virtual void NewTable() = 0;

    // Tables
    virtual void GetTable(int index) = 0;
    virtual void RawGet(int index) = 0;
    virtual void RawGetI(int index, int n) = 0;
    virtual void GetFEnv(int index) = 0;
    virtual int GetMetatable(int index) = 0;
    virtual void PushRegistry() = 0;
    virtual void PushGlobals() = 0;
    virtual void SetTable(int index) = 0;
    virtual void RawSet(int index) = 0;
    virtual void RawSetI(int index, int n) = 0;
    virtual void SetFEnv(int index) = 0;
    virtual void SetMetatable(int index) = 0;

    // Calls and chunks. PCall and the loaders report errors through the owner's reporter.
    virtual void Call(int nargs, int nresults) = 0;
    virtual int PCall(int nargs, int nresults, int errfunc, bool popError) = 0;
    virtual int DoFile(const char* file) = 0;
    virtual int DoString(const char* text) = 0;
    virtual int DoBuffer(const char* data, size_t size, const char* name) = 0;
    virtual int Load(lua_Reader reader, void* data, const char* chunkName) = 0;
    virtual int LoadFile(const char* file) = 0;
    virtual int LoadString(const char* text) = 0;
    virtual int LoadBuffer(const char* data, size_t size, const char* name) = 0;
    virtual void Error(const char* message) = 0;
    virtual int Next(int index) = 0;
    virtual void Concat(int n) = 0;

    // Globals and references
    virtual void RegisterFunction(const char* name, lua_CFunction function) = 0;
    virtual int UpvalueIndex(int n) = 0;
    virtual int Ref() = 0;
    virtual void GetRef(int ref) = 0;
    virtual void Unref(int ref) = 0;
    virtual void SetGlobal(const char* name) = 0;
    virtual void GetGlobal(const char* name) = 0;

    // Lua 4 tags
    virtual int GetTag(int index) = 0;
    virtual void GetTagMethod(int tag, const char* event) = 0;
    virtual void SetTagMethod(int tag, const char* event) = 0;
    virtual int NewTag() = 0;
    virtual int SetTag(int tag) = 0;
    virtual int CopyTagMethods(int tagTo, int tagFrom) = 0;
    virtual int NewTagFrom(int tagFrom) = 0;
    virtual int PushTaggedPointer(void* pointer, int tag) = 0;
    virtual void* ToTaggedPointer(int index) = 0;
};
