/*
 * Ties a Lua thread to a reference-counted object that the host can hold and query by interface
 * id. Attach gives it a thread, an owner and an id, the stack operations work between that and
 * Detach, and afterwards the object may be attached again. Operations share the thread's one
 * stack, so what one method leaves there is the next one's input. cKWLua5 derives from this class
 * and serves as the wrapper of its own main thread.
 */
#pragma once

#include "script/cIKWLua5State.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

// The wrapper of one Lua thread: every operation forwards to the thread it is attached to.
class cKWLua5State : public cKWRefCount, public virtual cIKWLua5State
{
public:
    // A new wrapper has no thread; the stack operations must wait for Attach.
    cKWLua5State() = default;
    ~cKWLua5State() override;

    bool QueryInterface(Uint32 iid, void** out) override;
    // Forwarded so that one count serves the object, through whichever interface it is held.
    Uint32 AddRef() override { return cKWRefCount::AddRef(); }
    Uint32 Release() override { return cKWRefCount::Release(); }

    // The pointer is borrowed: no reference is added for the caller.
    cIKWLua5* GetOwner() override { return mpOwner.get(); }
    // Null before Attach and after Detach.
    lua_State* GetLuaState() override { return mpThread; }
    // A value for the host alone: nothing in this class reads it or acts on it.
    std::uintptr_t GetUserValue() override { return mUserValue; }
    void SetUserValue(std::uintptr_t value) override { mUserValue = value; }
    bool Attach(cIKWLua5* owner, lua_State* thread, Uint32 threadId) override;
    bool Detach() override;
    int Yield(int nresults) override;
    Uint32 GetThreadID() override { return mThreadID; }
    bool IsValid() override;
    bool DestroySelf() override;
    int GetThreadStatus() override;

    // Indices follow Lua: 1 is the bottom, -1 the top, and pseudo-indices name the registry and
    // the globals.
    int GetTop() override;
    void SetTop(int index) override;
    void PushValue(int index) override;
    void Remove(int index) override;
    void Insert(int index) override;
    void Pop(int n) override;
    void Replace(int index) override;
    void XMove(lua_State* to, int n) override;
    bool CheckStack(int extra) override;

    int Type(int index) override;
    const char* TypeName(int type) override;
    bool IsNumber(int index) override;
    bool IsString(int index) override;
    bool IsCFunction(int index) override;
    bool IsFunction(int index) override;
    bool IsTable(int index) override;
    bool IsUserData(int index) override;
    bool IsLightUserData(int index) override;
    bool IsBoolean(int index) override;
    bool IsNil(int index) override;
    bool IsNone(int index) override;
    bool IsNoneOrNil(int index) override;
    bool Equal(int index1, int index2) override;
    bool RawEqual(int index1, int index2) override;
    bool LessThan(int index1, int index2) override;

    Sint32 ToInt(int index) override;
    Uint32 ToUint(int index) override;
    double ToNumber(int index) override;
    bool ToBoolean(int index) override;
    const char* ToString(int index) override;
    size_t StrLen(int index) override;
    lua_CFunction ToCFunction(int index) override;
    void* ToUserData(int index) override;
    lua_State* ToThread(int index) override;

    void PushNil() override;
    void PushNumber(double value) override;
    void PushLString(const char* text, size_t length) override;
    void PushString(const char* text) override;
    void PushCClosure(lua_CFunction function, int n) override;
    void PushBoolean(bool value) override;
    void PushLightUserData(void* pointer) override;
    void* NewUserData(size_t size) override;
    void NewTable() override;

    void GetTable(int index) override;
    void RawGet(int index) override;
    void RawGetI(int index, int n) override;
    void GetFEnv(int index) override;
    int GetMetatable(int index) override;
    void PushRegistry() override;
    void PushGlobals() override;
    void SetTable(int index) override;
    void RawSet(int index) override;
    void RawSetI(int index, int n) override;
    void SetFEnv(int index) override;
    void SetMetatable(int index) override;

    // Call lets an error pass on to the caller's protected call, while PCall catches it and
    // answers a status.
    void Call(int nargs, int nresults) override;
    int PCall(int nargs, int nresults, int errfunc, bool popError) override;
    int DoFile(const char* file) override;
    int DoString(const char* text) override;
    int DoBuffer(const char* data, size_t size, const char* name) override;
    int Load(lua_Reader reader, void* data, const char* chunkName) override;
    int LoadFile(const char* file) override;
    int LoadString(const char* text) override;
    int LoadBuffer(const char* data, size_t size, const char* name) override;
    void Error(const char* message) override;
    int Next(int index) override;
    void Concat(int n) override;

    void RegisterFunction(const char* name, lua_CFunction function) override;
    int UpvalueIndex(int n) override;
    int Ref() override;
    void GetRef(int ref) override;
    void Unref(int ref) override;
    void SetGlobal(const char* name) override;
    void GetGlobal(const char* name) override;

    // These rely on global functions such as "tag" and "settag". Where a universe lacks them the
    // calls fail, and GetTag and NewTag answer -1.
    int GetTag(int index) override;
    void GetTagMethod(int tag, const char* event) override;
    void SetTagMethod(int tag, const char* event) override;
    int NewTag() override;
    int SetTag(int tag) override;
    int CopyTagMethods(int tagTo, int tagFrom) override;
    int NewTagFrom(int tagFrom) override;
    int PushTaggedPointer(void* pointer, int tag) override;
    void* ToTaggedPointer(int index) override;

private:
    // Reports a failed load with a string message through the owner's reporter.
    int _ReportLoad(int status);

    // 0xFFFFFFFF means no thread. Zero cannot serve for that, as it is the main thread's id.
    Uint32 mThreadID = 0xFFFFFFFF;
    // Not owned: destroying the wrapper does not end the thread.
    lua_State* mpThread = nullptr;
    // Holds a reference, so the universe outlives its attached wrappers. For the main thread the
    // owner is the object itself, a cycle that lasts until Detach resets it.
    cKWRefPtr<cIKWLua5> mpOwner;
    std::uintptr_t mUserValue = 0;
    // The registry index of the string "_TRACEBACK".
    int mTracebackKey = 0;
};
