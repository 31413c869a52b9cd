/*
 * Runs Lua scripts as threads of one main state, with a record for each in a map keyed by thread
 * id. Starting a script loads its text, creates its thread, builds its argument table and installs
 * a line hook; each idle pass then resumes the suspended scripts in turn and removes those that
 * have ended. The hook runs inside such a resume and finds the record through the thread's user
 * value, to yield at new lines or to end the script once the game quits. Init has to come before
 * any script, and Shutdown stops the scripts before it releases the binder and the state.
 */
#include "script/cKWLuaScriptServer.h"

#include "framework/KWLog.h"
#include "framework/KWMessages.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "script/KWLuaBinding.h"
#include "script/cIKWLua5.h"
#include "script/cIKWLua5State.h"
#include "script/cIKWLuaCommandBinder.h"
#include "script/cKWLuaPrecisionGuard.h"
#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXCommandLine.h"

#include <lua.h>

#include <new>
#include <string>

namespace
{
// Lines, and milliseconds, a script may still run once the game quits before it is stopped: its
// calls may each take a frame then.
constexpr Uint32 kLinesAfterQuit = 10000;
constexpr Uint32 kMillisecondsAfterQuit = 2500;
// One allowance shared by all scripts, not one for each. _StepHook sets it back to 0 when it runs
// while the game is not quitting.
Uint32 gLinesSinceQuit = 0;
bool gQuitSeen = false;
Uint32 gQuitSeenAt = 0;
// Set while a script that waited for a frame is resumed after the quit.
bool gResumedWhileQuitting = false;
// Set when a call's wait or request came to nothing because the game quits, until the quit is
// over.
bool gStopForQuit = false;
// Scripts being run at the moment (one resumed inside another's call counts twice).
Uint32 gRunningScripts = 0;

constexpr Uint32 kReadLimit = kKWLuaMaxScriptFileBytes;
// Given as an id, it makes PauseScript and ResumeScript act on every script in the map.
constexpr Uint32 kAllScripts = 0xFFFFFFFF;

// Is there a C function anywhere on the thread's call stack? Lua 5.1 cannot yield across one.
bool _InCCall(lua_State* L)
{
    lua_Debug frame;
    // Goes from the innermost level outward until lua_getstack finds no further one. Inside a
    // hook, level 0 is the function that triggered it, so the hook itself does not count as a C
    // function here.
    for (int level = 0; lua_getstack(L, level, &frame); ++level)
        if (lua_getinfo(L, "S", &frame) && frame.what[0] == 'C')
            return true;
    return false;
}

} // namespace

cKWLuaScriptServer::cKWLuaScriptServer()
    : cKWSystemService(kKWLuaScriptServerSystemServiceID, kKWLuaScriptServerPriority)
{
}

cKWLuaScriptServer::~cKWLuaScriptServer()
{
    // The records hold threads created by the main state, so they go before it.
    mScripts.clear();
    mpBinder.Reset();
    mpMainState.Reset();
}

cIKWUnknown* cKWLuaScriptServer::Create()
{
    // Gives null when memory runs out, as the cast keeps a null pointer null.
    return static_cast<cIKWLuaScriptServer*>(new (std::nothrow) cKWLuaScriptServer);
}

bool cKWLuaScriptServer::QueryInterface(Uint32 iid, void** out)
{
    // Both ids are answered through the same base, so asking for either gives the same pointer.
    // The caller receives a reference of its own.
    if (iid == kKWLuaScriptServerIID || iid == kKWUnknownIID)
    {
        *out = static_cast<cIKWLuaScriptServer*>(this);
        AddRef();
        return true;
    }
    return cKWSystemService::QueryInterface(iid, out);
}

Uint32 cKWLuaScriptServer::Release()
{
    // Shutdown runs while the last reference is still counted. Code that takes and drops a
    // reference during it moves the count from 1 to 2 and back, and does not delete the object
    // halfway.
    if (mRefCount > 1)
        return cKWSystemService::Release();
    // The last reference: the scripts stop before the object goes.
    Shutdown();
    return cKWSystemService::Release();
}

bool cKWLuaScriptServer::Init()
{
    // A repeated call only publishes the arg global again, which restores it if a script has put
    // something else in its place.
    if (mbInitialised)
        return _PublishArgGlobal();
    mbInitialised = true;
    if (!mpMainState)
    {
        KWLuaCreateObject(kKWLuaStateCID, kKWLua5IID, mpMainState.AsPPVoid());
        if (mpMainState && !mpMainState->Init(kKWLuaLibAll))
            mpMainState.Reset();
        if (!mpMainState)
            return false;
    }
    cKWRefPtr<cIKWCommandServer> commands;
    KWGetSystemService(kKWCommandServerSysServiceID, kKWCommandServerIID, commands);
    KWLuaCreateObject(kKWLuaCommandBinderCID, kKWLuaCommandBinderIID, mpBinder.AsPPVoid());
    if (mpBinder && !mpBinder->Bind(commands, mpMainState, cPXString("vyrapp")))
        mpBinder.Reset();
    // Without a binder the main state is given up as well, so Init ends with both or with neither.
    if (!mpBinder)
    {
        mpMainState->Shutdown();
        mpMainState.Reset();
        return false;
    }
    // Joining the idle list comes after the last step that can fail, so a failed Init leaves no
    // entry behind there.
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->AddToIdleList(this);
    return _PublishArgGlobal();
}

// The global arg is one userdata shared by all scripts. Its metatable has only __index, so each
// read goes to _ArgIndex, which picks the table of the calling script, and an assignment to a
// field of arg raises a Lua error.
bool cKWLuaScriptServer::_PublishArgGlobal()
{
    cIKWLua5State* state = mpMainState ? mpMainState->GetState() : nullptr;
    if (!state)
        return false;
    const int top = state->GetTop();
    state->PushString("arg");
    state->NewUserData(1);
    state->PushValue(-1);
    // The stack goes from "arg", userdata, userdata to userdata, "arg", userdata. RawSet then
    // takes the upper two as key and value and leaves one userdata to receive the metatable.
    state->Insert(-3);
    state->RawSet(LUA_GLOBALSINDEX);
    state->NewTable();
    state->PushString("__index");
    state->PushCClosure(_ArgIndex, 0);
    state->RawSet(-3);
    state->SetMetatable(-2);
    state->SetTop(top);
    return true;
}

int cKWLuaScriptServer::_ArgIndex(lua_State* L)
{
    const cKWLuaPrecisionGuard guard;
    cIKWLua5State* state = KWLuaFindState(L);
    if (!state || lua_gettop(L) < 1)
        return 0;
    // The state's address is the registry key under which _BuildArgTable stored the script's
    // table; the two must stay the same.
    lua_pushlightuserdata(L, state);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // For a state that has no argument table, every field of arg reads as nil.
    if (!lua_istable(L, -1))
    {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

Sint32 cKWLuaScriptServer::RunScriptText(const cIKWString& text, const cIKWString& name,
                                         const cIKWString& args)
{
    auto record = std::make_unique<cScriptRecord>();
    ++mRunCounter;
    record->text = text;
    record->name = name;
    cIKWLua5State* main = mpMainState ? mpMainState->GetState() : nullptr;
    if (!main)
        return -1;
    // On failure the error message lies on the main state's stack in place of the chunk, and has
    // to be popped once it is logged.
    if (main->LoadBuffer(text.ToChar(), text.Strlen(), name.ToChar()) != 0)
    {
        const char* message = main->ToString(-1);
        KWLogError("Error: cKWLuaScriptServer::RunScriptText : The script \"%s\" cannot be "
                   "loaded: %s\n",
                   name.ToChar(), message ? message : "");
        main->Pop(1);
        return -1;
    }
    cPXString shown(name);
    if (PXFileExists(cPXString(name)))
        PXGetPathFileName(cPXString(name), shown, false);
    cPXString global;
    // The run counter keeps two runs of one script from overwriting each other's global: the third
    // run gets a name that ends in "- 3".
    global.Sprintf("Main - \"%s\" - %u", shown.ToChar(), mRunCounter);
    main->PushString(global.ToChar());
    // RawSet uses up the copy, so the chunk itself is still on top of the stack for CreateThread.
    main->PushValue(-2);
    main->RawSet(LUA_GLOBALSINDEX);
    const int id = mpMainState->CreateThread(record->thread.AsOutParam(), 0, kKWLua5StateCID);
    if (id < 0)
    {
        main->Pop(1);
        return -1;
    }
    // The hook gets from the Lua state to the record by this pointer. It stays valid when the
    // record moves into the map below, as only the owning pointer moves; _RemoveScript clears it.
    record->thread->SetUserValue(reinterpret_cast<std::uintptr_t>(record.get()));
    mLastStartedID = id;
    record->args = args;
    _BuildArgTable(*record);
    record->runnable = true;
    // Lua 5.1 keeps hooks per thread and hands them on to coroutines created from it, so the
    // script's own coroutines come to _StepHook too.
    lua_sethook(record->thread->GetLuaState(), _StepHook, LUA_MASKLINE, 0);
    // The record is in the map before the message goes out, so a receiver can already look the
    // script up by its id.
    mScripts[Uint32(id)] = std::move(record);
    SendGameMessage(kMessageTypeLuaScriptStarted, Uint32(id), 0);
    return id;
}

// Turns the argument words into the table behind arg. For a script named a.lua with the words
// -map:3 and fast, it holds [0] = "a.lua", map = "3", [1] = "map", fast = true, [2] = "fast" and
// count = 3. Of two words with the same key the later value stays, while the key is listed twice.
void cKWLuaScriptServer::_BuildArgTable(cScriptRecord& record)
{
    cIKWLua5State* thread = record.thread.get();
    if (!thread || !thread->GetLuaState())
        return;
    // The key goes on the stack before the table, so that the last RawSet finds both in order and
    // stores the table in the registry.
    thread->PushLightUserData(thread);
    thread->NewTable();
    thread->PushString(record.name.ToChar());
    thread->RawSetI(-2, 0);
    int count = 1;
    if (!record.args.IsEmpty())
    {
        const cPXCommandLine words(record.args.ToChar());
        for (Uint32 i = 0; i < words.GetArgumentCount(); ++i)
        {
            const std::string& word = words.GetArgument(i).str();
            // A word made only of dashes and slashes has no key; it is left out and takes no
            // number.
            const size_t start = word.find_first_not_of("-/");
            if (start == std::string::npos)
                continue;
            // Only the first colon divides the word: -path:c:/x gives the key path and the value
            // "c:/x".
            const size_t colon = word.find(':', start);
            const std::string key =
                word.substr(start, colon == std::string::npos ? colon : colon - start);
            thread->PushString(key.c_str());
            if (colon == std::string::npos)
                thread->PushBoolean(true);
            else
                thread->PushString(word.substr(colon + 1).c_str());
            thread->RawSet(-3);
            thread->PushString(key.c_str());
            thread->RawSetI(-2, count++);
        }
    }
    // Written after the words, so an argument called count cannot replace the number. The number
    // includes entry 0.
    thread->PushString("count");
    thread->PushNumber(count);
    thread->RawSet(-3);
    thread->RawSet(LUA_REGISTRYINDEX);
}

// Answers 0 when the file is unreadable, empty or too long, while RunScriptText answers -1 when
// the text does not load or gets no thread.
Sint32 cKWLuaScriptServer::RunScriptFile(const cIKWString& path, const cIKWString& args)
{
    // One byte past the limit tells a script that is too long from one that fits: a script runs
    // whole or not at all.
    std::string text;
    if (!KWLuaReadFile(path.ToChar(), kReadLimit + 1, text))
    {
        KWLogError("Error: cKWLuaScriptServer::RunScriptFile : The script \"%s\" cannot be read "
                   "and is not run\n",
                   path.ToChar());
        return 0;
    }
    if (text.empty())
    {
        KWLogError("Error: cKWLuaScriptServer::RunScriptFile : Nothing was read of the script "
                   "\"%s\", and it is not run\n",
                   path.ToChar());
        return 0;
    }
    if (text.size() > kReadLimit)
    {
        KWLogError("Error: cKWLuaScriptServer::RunScriptFile : The script \"%s\" is longer than "
                   "%u bytes and is not run\n",
                   path.ToChar(), kReadLimit);
        return 0;
    }
    return RunScriptText(cPXString(text), path, args);
}

bool cKWLuaScriptServer::OnIdle(Uint32)
{
    // A command called by a script may lead back here before the resume returns. The inner pass
    // does nothing, so the map is not walked and no script resumed a second time from within the
    // first.
    if (++mIdleDepth != 1)
    {
        --mIdleDepth;
        return true;
    }
    for (auto entry = mScripts.begin(); entry != mScripts.end();)
    {
        cScriptRecord& record = *entry->second;
        const Uint32 id = entry->first;
        if (record.pauseCount > 0 || !record.runnable)
        {
            ++entry;
            continue;
        }
        if (record.thread->GetThreadStatus() == kKWLuaThreadSuspended && !_IsAtBreakpoint(record))
        {
            mpCurrent = &record;
            // Cleared before the resume, so that afterwards it tells whether this run stopped in
            // the line hook or by a yield of its own.
            record.yieldedInHook = false;
            const cKWFrameWork* frameWork = KWFrameWork();
            // Taken before the resume: a script resumed after the quit ends at its next line,
            // while one already running when the quit came gets the allowance of lines and time.
            gResumedWhileQuitting = frameWork && frameWork->IsQuitting();
            ++gRunningScripts;
            mpMainState->ResumeThread(id, 0, nullptr);
            --gRunningScripts;
            gResumedWhileQuitting = false;
            mpCurrent = nullptr;
        }
        // A script may have stopped itself through a command.
        entry = mScripts.find(id);
        // The iterator and the record may be gone after the resume, so the id is looked up anew.
        // If it is missing, the pass goes on with the next higher id, which may belong to a script
        // started during this very pass.
        if (entry == mScripts.end())
        {
            entry = mScripts.upper_bound(id);
            continue;
        }
        const int status = entry->second->thread->GetThreadStatus();
        if (status == kKWLuaThreadSuspended)
        {
            ++entry;
            continue;
        }
        // The record is still in the map at this point, so a receiver can ask for the script's
        // name or text.
        SendGameMessage(kMessageTypeLuaScriptEnded, id, 0);
        if (status == kKWLuaThreadDead)
            mpMainState->DestroyThread(id);
        // Erasing invalidates the iterator, so its successor is fetched first.
        const auto next = std::next(entry);
        _RemoveScript(entry);
        entry = next;
    }
    --mIdleDepth;
    return true;
}

void cKWLuaScriptServer::_RemoveScript(cScripts::iterator entry)
{
    // Others may still hold the thread, as GetScriptInfo hands out references. With the value at
    // 0, the hook finds no record instead of a deleted one.
    if (cIKWLua5State* thread = entry->second->thread.get())
        thread->SetUserValue(0);
    mScripts.erase(entry);
}

bool cKWLuaScriptServer::_IsAtBreakpoint(cScriptRecord& record)
{
    if (record.breakpoints.empty())
        return false;
    lua_State* L = record.thread->GetLuaState();
    lua_Debug frame;
    int level = 0;
    // The script's own position: the first Lua frame, past a yield function.
    while (L && lua_getstack(L, level, &frame) && lua_getinfo(L, "Sl", &frame) &&
           frame.what[0] == 'C')
        ++level;
    // The loop also ends when the levels run out, with no Lua frame found; the script then has no
    // position to compare.
    if (!L || !lua_getstack(L, level, &frame))
        return false;
    // Lua 5.1 reports a line hook's yield at the instruction before the new line.
    const int line = record.yieldedInHook ? record.lastLine : frame.currentline;
    cPXString source(frame.source ? frame.source : "");
    // Lua marks a chunk name that stands for a file with a leading @, while breakpoints are
    // compared with the bare path.
    if (source.BeginsWith("@"))
        source.Erase(0, 1);
    for (const cKWLuaBreakpoint& breakpoint : record.breakpoints)
        if (breakpoint.line == line && breakpoint.file.IsEqual(source, false))
            return true;
    return false;
}

void cKWLuaScriptServer::_StepHook(lua_State* L, lua_Debug* debug)
{
    // Once the game quits a script may finish what it does (the rest of a click that a closing
    // dialog returns from, a last snapshot) but not wait for frames: one resumed after the quit,
    // and a coroutine of its own, end at their next line, and one that runs on ends after a
    // bounded number of lines, also when it loops for ever or its calls return at once while the
    // game quits. The hook comes on every jump back too, so a loop on one line or around a
    // protected call is left as well.
    cIKWLua5State* state = KWLuaFindState(L);
    auto* record = state ? reinterpret_cast<cScriptRecord*>(state->GetUserValue()) : nullptr;
    const cKWFrameWork* frameWork = KWFrameWork();
    const bool quitting = frameWork && frameWork->IsQuitting();
    // The clock is read only at the first line run after the quit, so the time limit counts from
    // there and not from each line.
    if (quitting && !gQuitSeen)
        gQuitSeenAt = PXTickCount();
    gQuitSeen = quitting;
    // If the quit is called off, scripts run on as before and a later quit starts with the full
    // allowance.
    if (!quitting)
    {
        gLinesSinceQuit = 0;
        gStopForQuit = false;
    }
    else if (gResumedWhileQuitting || gStopForQuit || !record ||
             ++gLinesSinceQuit > kLinesAfterQuit ||
             PXTickCount() - gQuitSeenAt > kMillisecondsAfterQuit)
    {
        lua_getinfo(L, "Sl", debug);
        lua_pushfstring(L, "%s:%d: stopped, as the game quits", debug->short_src,
                        debug->currentline);
        // A coroutine gives its error back to its caller as a value, which the script may drop:
        // its stop is reported here.
        if (!record && state && state->GetOwner())
            if (const KWLuaErrorReporter reporter = state->GetOwner()->GetErrorReporter())
                reporter(state, kKWLuaErrRun, lua_tostring(L, -1));
        // This call does not return. A protected call in the script may catch the error, but while
        // the game quits the same conditions hold at the next line, which raises it again.
        lua_error(L);
    }
    if (!record || !record->autoYield || _InCCall(L))
        return;
    lua_getinfo(L, "l", debug);
    // Yields only when the line differs from the last one, so a loop written on a single line
    // yields once and not on every round.
    if (debug->currentline != record->lastLine)
    {
        record->lastLine = debug->currentline;
        // Tells _IsAtBreakpoint to trust lastLine instead of the line that Lua reports for the
        // frame.
        record->yieldedInHook = true;
        lua_yield(L, 0);
    }
}

cKWLuaScriptServer::cScriptRecord* cKWLuaScriptServer::_Find(Uint32 id)
{
    const auto found = mScripts.find(id);
    return found == mScripts.end() ? nullptr : found->second.get();
}

// A script may stop itself this way through a command while OnIdle is resuming it; OnIdle looks
// its id up again for that reason.
bool cKWLuaScriptServer::StopScript(Uint32 id)
{
    const auto found = mScripts.find(id);
    if (found == mScripts.end())
        return false;
    mpMainState->DestroyThread(id);
    SendGameMessage(kMessageTypeLuaScriptEnded, id, 0);
    _RemoveScript(found);
    return true;
}

Sint32 cKWLuaScriptServer::PauseScript(Uint32 id)
{
    if (id == kAllScripts)
    {
        // Works on a copy of the ids, as receivers of the messages may start or stop scripts
        // meanwhile. An id that has gone by then is simply not found.
        std::vector<Uint32> ids;
        GetScriptIDs(ids);
        for (Uint32 each : ids)
            PauseScript(each);
        return 1;
    }
    cScriptRecord* record = _Find(id);
    if (!record)
        return 0;
    // Pauses nest: a script paused twice runs again only after two resumes, and only the first
    // pause sends the message.
    if (++record->pauseCount == 1)
        SendGameMessage(kMessageTypeLuaScriptPauseChanged, id, 1);
    return record->pauseCount;
}

Sint32 cKWLuaScriptServer::ResumeScript(Uint32 id)
{
    if (id == kAllScripts)
    {
        std::vector<Uint32> ids;
        GetScriptIDs(ids);
        for (Uint32 each : ids)
            ResumeScript(each);
        return 1;
    }
    cScriptRecord* record = _Find(id);
    if (!record)
        return 0;
    // Going from 2 to 1 changes only the count; going from 1 to 0 sends the message and raises the
    // serial. The answer 0 can therefore mean a released script as well as an unknown id.
    if (--record->pauseCount == 0)
    {
        SendGameMessage(kMessageTypeLuaScriptPauseChanged, id, 0);
        ++record->resumeSerial;
    }
    return record->pauseCount;
}

// Breakpoints

cKWLuaBreakpoint* cKWLuaScriptServer::_FindBreakpoint(cScriptRecord& record, const cIKWString& file,
                                                      Sint32 line, bool create, bool& created)
{
    created = false;
    // The result points into a list, so it stays valid when further breakpoints are added, until
    // this one is removed.
    for (cKWLuaBreakpoint& breakpoint : record.breakpoints)
        if (breakpoint.line == line && breakpoint.file.IsEqual(file, false))
            return &breakpoint;
    if (!create)
        return nullptr;
    cKWLuaBreakpoint breakpoint;
    breakpoint.scriptId = record.thread ? static_cast<Sint32>(record.thread->GetThreadID()) : -1;
    breakpoint.file = file;
    breakpoint.line = line;
    record.breakpoints.push_back(breakpoint);
    created = true;
    return &record.breakpoints.back();
}

bool cKWLuaScriptServer::HasBreakpoint(Uint32 id, const cIKWString& file, Sint32 line)
{
    cScriptRecord* record = _Find(id);
    bool created = false;
    return record && _FindBreakpoint(*record, file, line, false, created);
}

bool cKWLuaScriptServer::SetBreakpoint(Uint32 id, const cIKWString& file, Sint32 line, bool clear)
{
    cScriptRecord* record = _Find(id);
    if (!record)
        return false;
    bool created = false;
    // Clearing does not create: removing a breakpoint that does not exist changes nothing, sends
    // no message and still answers true.
    cKWLuaBreakpoint* breakpoint = _FindBreakpoint(*record, file, line, !clear, created);
    if (clear && breakpoint)
    {
        record->breakpoints.remove_if([breakpoint](const cKWLuaBreakpoint& each)
                                      { return &each == breakpoint; });
        SendGameMessage(kMessageTypeLuaBreakpointsChanged, id);
    }
    else if (breakpoint)
    {
        breakpoint->enabled = true;
        if (created)
            SendGameMessage(kMessageTypeLuaBreakpointsChanged, id);
    }
    return true;
}

bool cKWLuaScriptServer::ToggleBreakpoint(Uint32 id, const cIKWString& file, Sint32 line)
{
    // Adds or removes the breakpoint as a whole; its enabled flag plays no part in the choice.
    if (HasBreakpoint(id, file, line))
        return SetBreakpoint(id, file, line, true);
    return SetBreakpoint(id, file, line, false);
}

bool cKWLuaScriptServer::IsBreakpointEnabled(Uint32 id, const cIKWString& file, Sint32 line)
{
    cScriptRecord* record = _Find(id);
    bool created = false;
    const cKWLuaBreakpoint* breakpoint =
        record ? _FindBreakpoint(*record, file, line, false, created) : nullptr;
    return breakpoint && breakpoint->enabled;
}

bool cKWLuaScriptServer::EnableBreakpoint(Uint32 id, const cIKWString& file, Sint32 line,
                                          bool enabled)
{
    cScriptRecord* record = _Find(id);
    if (!record)
        return false;
    bool created = false;
    // Creates the breakpoint if needed, so the pointer is not null, and disabling one that does
    // not exist leaves a disabled one in the list.
    cKWLuaBreakpoint* breakpoint = _FindBreakpoint(*record, file, line, true, created);
    if (breakpoint->enabled != enabled || created)
    {
        breakpoint->enabled = enabled;
        SendGameMessage(kMessageTypeLuaBreakpointsChanged, id);
    }
    return true;
}

bool cKWLuaScriptServer::GetBreakpointCondition(Uint32 id, const cIKWString& file, Sint32 line,
                                                cIKWString& out)
{
    // Emptied first, so the caller does not keep an old condition when there is no such
    // breakpoint.
    out.Resize(0);
    cScriptRecord* record = _Find(id);
    bool created = false;
    const cKWLuaBreakpoint* breakpoint =
        record ? _FindBreakpoint(*record, file, line, false, created) : nullptr;
    if (!breakpoint)
        return false;
    out.Copy(breakpoint->condition);
    return true;
}

bool cKWLuaScriptServer::SetBreakpointCondition(Uint32 id, const cIKWString& file, Sint32 line,
                                                const cIKWString& condition)
{
    cScriptRecord* record = _Find(id);
    if (!record)
        return false;
    bool created = false;
    cKWLuaBreakpoint* breakpoint = _FindBreakpoint(*record, file, line, true, created);
    // A breakpoint created just now is announced even if its condition already equals the given
    // one, because the list has changed.
    if (!breakpoint->condition.IsEqual(condition, true) || created)
    {
        breakpoint->condition = condition;
        SendGameMessage(kMessageTypeLuaBreakpointsChanged, id);
    }
    return true;
}

bool cKWLuaScriptServer::GetBreakpoints(Uint32 id, const cIKWString& file,
                                        std::list<cKWLuaBreakpoint>& out)
{
    out.clear();
    // Only an unknown script gives false; a known one without breakpoints in this file gives true
    // and an empty list.
    cScriptRecord* record = _Find(id);
    if (!record)
        return false;
    for (const cKWLuaBreakpoint& breakpoint : record->breakpoints)
        if (breakpoint.file.IsEqual(file, false))
            out.push_back(breakpoint);
    return true;
}

// Queries

void cKWLuaScriptServer::GetScriptIDs(std::vector<Uint32>& out)
{
    // Appends in ascending order of id and keeps what the list already holds.
    for (const auto& [id, record] : mScripts)
        out.push_back(id);
}

bool cKWLuaScriptServer::GetScriptInfo(Uint32 id, cIKWLua5State** thread, cIKWString* text,
                                       cIKWString* name, Sint32* pauseCount, Uint32* resumeSerial,
                                       bool* runnable)
{
    // Any output may be null and is then skipped. The thread comes with a reference added, which
    // the caller has to release.
    cScriptRecord* record = _Find(id);
    if (!record)
        return false;
    if (thread)
    {
        *thread = record->thread.get();
        if (*thread)
            (*thread)->AddRef();
    }
    if (text)
        text->Copy(record->text);
    if (name)
        name->Copy(record->name);
    if (pauseCount)
        *pauseCount = record->pauseCount;
    if (resumeSerial)
        *resumeSerial = record->resumeSerial;
    if (runnable)
        *runnable = record->runnable;
    return true;
}

Sint32 cKWLuaScriptServer::GetCurrentScriptID()
{
    // The current record is set only while OnIdle resumes a script, so the answer is -1 at other
    // times.
    return mpCurrent && mpCurrent->thread ? static_cast<Sint32>(mpCurrent->thread->GetThreadID())
                                          : -1;
}

bool cKWLuaScriptServer::GetAutoYield(Uint32 id)
{
    cScriptRecord* record = _Find(id);
    return record && record->autoYield;
}

bool cKWLuaScriptServer::SetAutoYield(Uint32 id, bool on)
{
    cScriptRecord* record = _Find(id);
    if (!record)
        return false;
    record->autoYield = on;
    return true;
}

bool cKWLuaScriptServer::Shutdown()
{
    if (!mbInitialised)
        return true;
    // Cleared before anything else, so a call that comes in again from the steps below returns at
    // once.
    mbInitialised = false;
    if (cKWFrameWork* frameWork = KWFrameWork())
        frameWork->RemoveFromIdleList(this);
    // Takes the first entry anew each time, as receivers of the message sent by StopScript may
    // change the map.
    while (!mScripts.empty())
        StopScript(mScripts.begin()->first);
    if (mpBinder)
    {
        // Unbound explicitly, since dropping this reference does not end the binding if others
        // hold the binder, and done while the main state is still up.
        mpBinder->GetRegistrar()->Unbind();
        mpBinder.Reset();
    }
    if (mpMainState)
    {
        mpMainState->Shutdown();
        mpMainState.Reset();
    }
    return true;
}

void KWLuaStopScriptForQuit()
{
    // Takes effect at the next line a script runs. If the game is not quitting then, the hook
    // clears the flag instead of stopping the script.
    gStopForQuit = true;
}

bool KWLuaScriptIsRunning()
{
    return gRunningScripts > 0;
}
