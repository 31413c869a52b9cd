/*
 * Follows Lua threads, which scripts and the host name by number, from creation through yield and
 * end to destruction. Scripts use the coroutine functions and the host uses CreateThread,
 * ResumeThread and DestroyThread on the state. Thread 0 is the main thread of a newly made state,
 * and numbers only rise from there, even after threads are gone. The option letters given at
 * creation decide whether a finished thread is kept and how it depends on its parent.
 */
#include "LuaTestSupport.h"

#include <gtest/gtest.h>

TEST(LuaThreads, IdsRiseAndStatusFollowsTheLifeOfAThread)
{
    cLuaUniverse lua;
    EXPECT_EQ("running", lua.Eval("coroutine.status(0)"));
    EXPECT_EQ("false Lua thread 0 is already running.",
              lua.Eval("(function() local ok, m = coroutine.resume(0) return tostring(ok) .. ' ' "
                       ".. m end)()"));
    // kept is made with 'L' and plain without options; the checks below show what that changes
    // once each has finished.
    ASSERT_EQ(
        0,
        lua.Run(
            "kept = coroutine.create(function(a) coroutine.yield(a + 1) return 'done' end, 'L')\n"
            "plain = coroutine.create(function() end)"));
    EXPECT_EQ("1", lua.Eval("kept"));
    EXPECT_EQ("2", lua.Eval("plain"));
    EXPECT_EQ("suspended", lua.Eval("coroutine.status(kept)"));
    // The first resume passes 4 as a, and the yield hands back 4 + 1 = 5 behind the success flag,
    // hence select(2, ...).
    EXPECT_EQ("true", lua.Eval("select(2, coroutine.resume(kept, 4)) == 5"));
    EXPECT_EQ("done", lua.Eval("select(2, coroutine.resume(kept))"));
    // With 'L' the finished thread stays known as "dead" until it is destroyed. It can no longer
    // be resumed.
    EXPECT_EQ("dead", lua.Eval("coroutine.status(kept)"));
    EXPECT_EQ("false", lua.Eval("coroutine.resume(kept)"));
    EXPECT_EQ("true", lua.Eval("coroutine.resume(plain)"));
    // Without 'L' the thread is dropped as soon as its function returns, so the number no longer
    // names anything.
    EXPECT_EQ("invalid", lua.Eval("coroutine.status(plain)"));
    // print exists, so the expression yields the new function. The thread gets 3 although 2 is
    // already free: numbers are not handed out again.
    EXPECT_EQ("3", lua.Eval("coroutine.create(print == nil and nil or function() end)"));
    EXPECT_EQ("true", lua.Eval("coroutine.destroy(kept)"));
    EXPECT_EQ("false", lua.Eval("coroutine.valid(kept)"));
}

TEST(LuaThreads, InsideAThreadTheFunctionsSpeakOfItself)
{
    cLuaUniverse lua;
    // The results are stored in a global table because the thread is gone by the time the checks
    // run. Resuming itself is refused, since the thread is running at that moment.
    ASSERT_EQ(0, lua.Run("seen = {}\n"
                         "t = coroutine.create(function()\n"
                         "  seen.id = coroutine.id() seen.status = coroutine.status()\n"
                         "  seen.self = {coroutine.resume(coroutine.id())}\n"
                         "  seen.class = coroutine.class() seen.valid = coroutine.valid()\n"
                         "end)\n"
                         "coroutine.resume(t)"));
    EXPECT_EQ("1", lua.Eval("seen.id"));
    EXPECT_EQ("running", lua.Eval("seen.status"));
    EXPECT_EQ("Lua thread 1 is already running.", lua.Eval("seen.self[2]"));
    EXPECT_EQ(std::to_string(kKWLua5StateCID), lua.Eval("seen.class"));
    EXPECT_EQ("true", lua.Eval("seen.valid"));
    // Outside any created thread the functions speak of the main thread, number 0.
    EXPECT_EQ("0", lua.Eval("coroutine.id()"));
}

TEST(LuaThreads, RefusalsAndArgumentErrors)
{
    cLuaUniverse lua;
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"select(2, coroutine.destroy(0))", "Destruction of the main Lua thread is disallowed."},
        {"select(2, coroutine.destroy(-5))", "Bad Lua thread ID: -5"},
        {"select(2, coroutine.resume(99))", "Resuming Lua thread with invalid ID: 99."},
        {"select(2, pcall(coroutine.create, print))",
         "Lua function is expected as the first parameter."},
        {"select(2, pcall(coroutine.create, function() end, 3))",
         "bad argument #2 to '?' (string expected, got number)"},
        {"select(2, pcall(coroutine.status, 'x'))",
         "bad argument #1 to '?' (numeric thread ID expected, got string)"},
        {"coroutine.parent(0)", "-1"},
        {"coroutine.status(12345)", "invalid"},
    };
    // Only part of the text is compared. print is refused as a body because it is a C function,
    // and the number 3 is refused as options although Lua could turn it into a string.
    for (const auto& c : cases)
        EXPECT_NE(std::string::npos, lua.Eval(c.expression).find(c.expected)) << c.expression;
}

TEST(LuaThreads, ParentsOwnTheirChildren)
{
    cLuaUniverse lua;
    // The main script starts parent, which makes the child and resumes it once, and the child
    // makes the grandchild. Both then yield, so all three are alive when the main script tries to
    // resume the child and another thread tries to destroy it. Both attempts are refused.
    ASSERT_EQ(
        0,
        lua.Run(
            "ids = {}\n"
            "parent = coroutine.create(function()\n"
            "  ids.child = coroutine.create(function()\n"
            "    ids.grandchild = coroutine.create(function() end, 'P')\n"
            "    coroutine.yield()\n"
            "  end, 'PR')\n"
            "  ids.childParent = coroutine.parent(ids.child)\n"
            "  ids.own = {coroutine.resume(ids.child)}\n"
            "  coroutine.yield()\n"
            "end, 'L')\n"
            "coroutine.resume(parent)\n"
            "stranger = {coroutine.resume(ids.child)}\n"
            "other = coroutine.create(function() ids.kill = {coroutine.destroy(ids.child)} end)\n"
            "coroutine.resume(other)"));
    EXPECT_EQ(lua.Eval("parent"), lua.Eval("ids.childParent"));
    EXPECT_EQ("true", lua.Eval("ids.own[1]"));
    EXPECT_NE(std::string::npos, lua.Eval("stranger[2]").find("is only resumable by its parent."));
    EXPECT_NE(std::string::npos,
              lua.Eval("ids.kill[2]").find("can only be killed by itlself or its parent."));
    // The grandchild was never resumed, yet it is valid from its creation on.
    EXPECT_EQ("true", lua.Eval("coroutine.valid(ids.grandchild)"));
    // Destroying parent takes the whole chain with it: the child, and through the child the
    // grandchild.
    EXPECT_EQ("true", lua.Eval("coroutine.destroy(parent)"));
    EXPECT_EQ("false", lua.Eval("coroutine.valid(ids.child)"));
    EXPECT_EQ("false", lua.Eval("coroutine.valid(ids.grandchild)"));
}

TEST(LuaThreads, WrapAndSelfDestruction)
{
    cLuaUniverse lua;
    ASSERT_EQ(0, lua.Run("w = coroutine.wrap(function(a) local b = coroutine.yield(a * 2) "
                         "error('bad ' .. b) end)"));
    // w(3) yields 3 * 2 = 6 without a success flag in front, unlike coroutine.resume.
    EXPECT_EQ("6", lua.Eval("w(3)"));
    // The second call makes b 'x' and the body raises an error. wrap passes it on to the caller,
    // so Eval answers the error text.
    EXPECT_NE(std::string::npos, lua.Eval("w('x')").find("bad x"));
    // coroutine.destroy() without a number ends the calling thread on the spot, so the assignment
    // after it does not run. The collection comes after the resume has returned, to show that the
    // state survives losing the thread.
    ASSERT_EQ(0, lua.Run("after = false\n"
                         "s = coroutine.create(function() coroutine.destroy() after = true end)\n"
                         "r = {coroutine.resume(s)}\n"
                         "collectgarbage()"));
    EXPECT_EQ("true", lua.Eval("r[1] and r[2]"));
    EXPECT_EQ("false", lua.Eval("after"));
    EXPECT_EQ("false", lua.Eval("coroutine.valid(s)"));
}

TEST(LuaThreads, HostCreatesResumesAndDestroys)
{
    cLuaUniverse lua;
    ASSERT_EQ(0, lua.Run("function body(x) local y = coroutine.yield(x + 1) return y * 10 end"));
    lua->GetGlobal("body");
    cIKWLua5State* thread = nullptr;
    // CreateThread takes the function from the top of the stack, which is empty afterwards. The
    // thread pointer it fills in is given back with Release at the end of the test.
    const int id = lua->CreateThread(&thread, kKWLuaThreadKept, kKWLua5StateCID);
    ASSERT_GT(id, 0);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(0, lua->GetTop());
    EXPECT_EQ(thread, lua->GetThreadState(Uint32(id)));
    EXPECT_EQ(kKWLuaThreadSuspended, thread->GetThreadStatus());

    lua->PushNumber(1);
    int results = 0;
    // The one argument is taken from the caller's stack and the yielded value is put there: x is
    // 1, so one result, 2, is left to pop.
    EXPECT_TRUE(lua->ResumeThread(Uint32(id), 1, &results));
    ASSERT_EQ(1, results);
    EXPECT_EQ(2, lua->ToInt(-1));
    lua->Pop(1);
    lua->PushNumber(4);
    // With null for the result count the values are dropped: the body returns 4 * 10 = 40, but the
    // stack stays empty.
    EXPECT_TRUE(lua->ResumeThread(Uint32(id), 1, nullptr));
    EXPECT_EQ(0, lua->GetTop());
    EXPECT_EQ(kKWLuaThreadDead, thread->GetThreadStatus());

    EXPECT_FALSE(lua->ResumeThread(777, 0, nullptr));
    ASSERT_FALSE(ReportedErrors().empty());
    // A refused resume from the host answers false and sends its text to the error reporter, where
    // a script would get the text as a second result.
    EXPECT_EQ("Resuming Lua thread with invalid ID: 777.", ReportedErrors().back().message);
    EXPECT_EQ(0, lua->GetTop());

    EXPECT_FALSE(lua->DestroyThread(0));
    EXPECT_TRUE(thread->DestroySelf());
    // After DestroySelf the number finds nothing, but the object can still be asked, because the
    // test holds its reference until Release.
    EXPECT_EQ(nullptr, lua->GetThreadState(Uint32(id)));
    EXPECT_FALSE(thread->IsValid());
    thread->Release();
}

TEST(LuaThreads, IdsAreNeverReusedAcrossReopening)
{
    // The state is used without cLuaUniverse because the test has to open and close the same
    // object twice.
    cKWRefPtr<cKWLuaState> state(new cKWLuaState());
    ASSERT_TRUE(state->Init(0));
    ASSERT_EQ(0, state->DoString("a = coroutine.create(function() end)"));
    state->Shutdown();
    ASSERT_TRUE(state->Init(0));
    // The first opening used 0 for the main thread and 1 for a. The second goes on counting, so
    // its main thread is 2 and b is 3. The counter belongs to the state object: a new state starts
    // at 0 again.
    EXPECT_EQ(2u, state->GetThreadID());
    state->DoString("b = coroutine.create(function() end)");
    state->GetGlobal("b");
    EXPECT_EQ(3, state->ToInt(-1));
    state->Shutdown();
}
