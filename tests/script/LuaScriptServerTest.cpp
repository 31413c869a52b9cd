/*
 * Runs small Lua scripts through a script server and checks what they leave behind: globals,
 * posted messages, returned ids, log lines and error reports. In the fixture's tests a Run call
 * hands over a script, a Frame lets it advance and then delivers the messages, and Global reads
 * the outcome from the server's main Lua state. The quit tests build their own services and
 * server, let a script's command ask the framework to quit, and collect the reports in a shared
 * list that is cleared before the script starts. Init comes before the first script and Shutdown
 * after the last check.
 */
#include "LuaTestSupport.h"
#include "ScriptServices.h"

#include "framework/KWLog.h"
#include "script/cKWLuaScriptServer.h"
#include "tests/simulation/KeptLog.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{

// A script server in a framework, with a target that hears its four messages.
class LuaScriptServer : public ::testing::Test
{
protected:
    // The target is added before Init, so it already listens when the server starts. The main
    // state is asked for last, once Init has succeeded.
    void SetUp() override
    {
        for (Uint32 type : {kMessageTypeLuaScriptStarted, kMessageTypeLuaScriptEnded,
                            kMessageTypeLuaScriptPauseChanged, kMessageTypeLuaBreakpointsChanged})
            services.messages->AddTarget(heard, type);
        ASSERT_TRUE(server->Init());
        lua = server->GetMainState()->GetState();
    }
    void TearDown() override { server->Shutdown(); }

    // One frame: the server's run, then the posted messages.
    void Frame()
    {
        // The run comes first, so that a message it posts, such as the one for an ended script, is
        // heard in the same frame.
        server->OnIdle(0);
        services.messages->ProcessQueue(1000);
    }
    // Gives the server's id, above 0 for a script that was taken, or -1 for text that does not
    // compile. None of the script's lines have run when this returns.
    Sint32 Run(const char* text, const char* args = "", const char* name = "test")
    {
        return server->RunScriptText(cPXString(text), cPXString(name), cPXString(args));
    }
    // Reads a global as text and leaves the stack as it was. Strings and numbers give their text,
    // booleans "true" or "false", and anything else "nil", so a table or a function looks like an
    // unset global here.
    std::string Global(const char* name)
    {
        lua->GetGlobal(name);
        const char* text = lua->ToString(-1);
        // Copied before the Pop, since the text belongs to Lua and may be collected once it is off
        // the stack.
        std::string value =
            text ? text : (lua->IsBoolean(-1) ? (lua->ToBoolean(-1) ? "true" : "false") : "nil");
        lua->Pop(1);
        return value;
    }

    // Declared before the server, so the services are built before it and destroyed after it.
    cScriptServices services;
    cKWRefPtr<cKWLuaScriptServer> server{new cKWLuaScriptServer()};
    cKWRefPtr<cTestTarget> heard{new cTestTarget("heard")};
    cIKWLua5State* lua = nullptr;
};

} // namespace

TEST_F(LuaScriptServer, AScriptRunsAtTheNextFrame)
{
    const Sint32 id = Run("done = 'yes'");
    ASSERT_GT(id, 0);
    EXPECT_EQ(id, server->GetLastStartedScriptID());
    EXPECT_EQ("nil", Global("done"));
    // Delivers messages without a server run: the started message is posted by the start itself,
    // while the script's code still waits for its frame.
    services.messages->ProcessQueue(1000);
    EXPECT_EQ(std::vector<Uint32>{kMessageTypeLuaScriptStarted}, heard->types);
    Frame();
    EXPECT_EQ("yes", Global("done"));
    // The target's list builds up, so the started message from before the frame is still its first
    // entry.
    EXPECT_EQ((std::vector<Uint32>{kMessageTypeLuaScriptStarted, kMessageTypeLuaScriptEnded}),
              heard->types);
    std::vector<Uint32> ids;
    server->GetScriptIDs(ids);
    EXPECT_TRUE(ids.empty());
    // A syntax error is found at the start, so the caller learns of it at once and not a frame
    // later.
    EXPECT_EQ(-1, Run("("));
    // The compiled script stays behind as a global function after the script has ended and left
    // the id list.
    lua->GetGlobal("Main - \"test\" - 1");
    EXPECT_TRUE(lua->IsFunction(-1));
    lua->Pop(1);
}

TEST_F(LuaScriptServer, YieldingScriptsAdvanceOncePerFrame)
{
    // The yield gives the frame back, so steps equals the number of frames in which the script
    // ran.
    const Sint32 id = Run("steps = 0 while true do steps = steps + 1 coroutine.yield() end");
    Frame();
    Frame();
    EXPECT_EQ("2", Global("steps"));
    // Pauses are counted. Two calls give 1 and 2, so one ResumeScript gives 1 and still holds the
    // script, the next gives 0 and frees it, and a third, with nothing left to undo, gives -1.
    EXPECT_EQ(1, server->PauseScript(Uint32(id)));
    EXPECT_EQ(2, server->PauseScript(Uint32(id)));
    Frame();
    EXPECT_EQ("2", Global("steps"));
    EXPECT_EQ(1, server->ResumeScript(Uint32(id)));
    EXPECT_EQ(0, server->ResumeScript(Uint32(id)));
    Uint32 serial = 0;
    EXPECT_TRUE(
        server->GetScriptInfo(Uint32(id), nullptr, nullptr, nullptr, nullptr, &serial, nullptr));
    // Not a count of PauseScript calls, as two of them came before this.
    EXPECT_EQ(1u, serial);
    EXPECT_EQ(-1, server->ResumeScript(Uint32(id)));
    Frame();
    EXPECT_EQ("3", Global("steps"));
    EXPECT_EQ(1, server->PauseScript(0xFFFFFFFF));
    // From PauseScript, 0 means that no script has the id; a first pause gives 1.
    EXPECT_EQ(0, server->PauseScript(999));
    EXPECT_TRUE(server->StopScript(Uint32(id)));
    // The first stop took the script away, so the same id finds nothing.
    EXPECT_FALSE(server->StopScript(Uint32(id)));
}

TEST_F(LuaScriptServer, EveryScriptSeesItsOwnArguments)
{
    // "-level:3" gives arg[1] "level" and arg.level "3". "/fast" has no colon and gives true,
    // while "name:" has one with nothing behind it and gives an empty string. arg[0] is the
    // script's name.
    Run("a0, a1, a2, a3 = arg[0], arg[1], arg[2], arg[3] level, fast, name, count = arg.level, "
        "arg.fast, arg.name, arg.count",
        "-level:3 /fast name: --", "first");
    // Both scripts run in the same frame and share their globals, so other being 9 while level
    // stays 3 shows that arg differs from script to script.
    Run("other = arg.level", "-level:9");
    Frame();
    const struct
    {
        const char* global;
        const char* value;
    } cases[] = {{"a0", "first"},  {"a1", "level"}, {"a2", "fast"}, {"a3", "name"}, {"level", "3"},
                 {"fast", "true"}, {"name", ""},    {"count", "4"}, {"other", "9"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.value, Global(c.global)) << c.global;
    lua->GetGlobal("arg");
    lua->PushString("level");
    lua->GetTable(-2);
    EXPECT_TRUE(lua->IsNil(-1)) << "the main thread has no arguments";
    lua->SetTop(0);
}

TEST_F(LuaScriptServer, AutoYieldStepsLinesAndBreakpointsHold)
{
    // Line n sets the global to n, so its value tells which line ran last.
    const Sint32 id =
        Run("line = 1\nline = 2\nline = 3\nline = 4\nline = 5\nline = 6\n", "", "steps");
    ASSERT_TRUE(server->SetAutoYield(Uint32(id), true));
    // Capitals here against "steps" as the script's name: breakpoints are matched without regard
    // to case.
    const cPXString file("STEPS");
    EXPECT_TRUE(server->SetBreakpoint(Uint32(id), file, 5, false));
    EXPECT_TRUE(server->SetBreakpointCondition(Uint32(id), file, 5, cPXString("never")));
    EXPECT_TRUE(server->EnableBreakpoint(Uint32(id), file, 5, false));
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_EQ("4", Global("line")) << "a disabled breakpoint with a condition still holds";
    std::list<cKWLuaBreakpoint> breakpoints;
    EXPECT_TRUE(server->GetBreakpoints(Uint32(id), cPXString("steps"), breakpoints));
    ASSERT_EQ(1u, breakpoints.size());
    EXPECT_EQ(id, breakpoints.front().scriptId);
    // Toggling a line that has a breakpoint removes it, and the held script goes on in the next
    // frames without a ResumeScript call.
    EXPECT_TRUE(server->ToggleBreakpoint(Uint32(id), file, 5));
    EXPECT_FALSE(server->HasBreakpoint(Uint32(id), file, 5));
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_EQ("6", Global("line"));
}

TEST_F(LuaScriptServer, TheCurrentScriptIsKnownToCommands)
{
    ASSERT_TRUE(services.commands->RegisterCommand(kEchoCommand, "Echo", "words:any..."));
    // -2 is neither an id nor the -1 for no current script, so a command that was not called would
    // show.
    Sint32 seen = -2;
    // The command runs inside the script's own call, which is when the server has a current script
    // to name; after the frame it has none.
    services.onCommand = [&] { seen = server->GetCurrentScriptID(); };
    const Sint32 id = Run("vyrapp.Echo(1)");
    Frame();
    EXPECT_EQ(id, seen);
    EXPECT_EQ(-1, server->GetCurrentScriptID());
}

TEST_F(LuaScriptServer, ErrorsAndYieldsAcrossCCallsEndOnlyTheScript)
{
    Run("error('broken')");
    // pcall is a C function and a coroutine cannot yield across it, so auto-yield cannot suspend
    // the loop inside. The script still has to get past the call to set reached.
    Run("pcall(function() for i = 1, 3 do local x = i end end) reached = true", "", "pcall");
    std::vector<Uint32> ids;
    server->GetScriptIDs(ids);
    ASSERT_EQ(2u, ids.size());
    // Picks the second script, relying on the ids being listed in the order of the starts.
    server->SetAutoYield(ids[1], true);
    for (int frame = 0; frame < 10; ++frame)
        Frame();
    EXPECT_EQ("true", Global("reached"));
    ids.clear();
    server->GetScriptIDs(ids);
    EXPECT_TRUE(ids.empty());
}

// A script runs whole or not at all: one past the limit, one that is not there and a folder are
// named in the log and not run; one of exactly the limit runs to its last line, also from a pipe,
// which tells no length; one of which nothing was read is named and not run.
// A script that allocates without end ends with Lua's memory error; the scripts after it run in
// the same frame with what it took given back, and what it set before its error is kept.
TEST_F(LuaScriptServer, AScriptThatRunsOutOfMemoryEndsAndTheOthersRunOn)
{
    // The appended i makes the strings differ, as equal strings would share one copy in Lua. The
    // table keeps them reachable, so the collector cannot free them while the loop runs.
    ASSERT_GT(Run("before = 'kept'\n"
                  "local t, i = {}, 0\n"
                  "while true do i = i + 1 t[i] = string.rep('x', 1000000) .. i end\n",
                  "", "alloc"),
              0);
    // collectgarbage('count') gives kilobytes, so held is in megabytes.
    ASSERT_GT(Run("held = tostring(math.floor(collectgarbage('count') / 1024))\n"
                  "grown = #string.rep('y', 1000000)\n",
                  "", "after"),
              0);
    Frame();
    EXPECT_EQ("kept", Global("before"));
    // Set after held, so this also shows that held was set; atoi would turn a "nil" into 0, which
    // is below the limit too.
    EXPECT_EQ("1000000", Global("grown"));
    EXPECT_LT(std::atoi(Global("held").c_str()), 16) << "megabytes held after the error";
    std::vector<Uint32> ids;
    server->GetScriptIDs(ids);
    EXPECT_TRUE(ids.empty());
}

TEST_F(LuaScriptServer, RunsWholeFilesAndNamesTheOnesItCannot)
{
    // The process id keeps two runs at the same time out of each other's files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("vh_script_server_" + std::to_string(getpid()));
    // Also makes the test's own folder, as the parent of this one.
    std::filesystem::create_directories(folder / "a folder.lua");
    // The second assignment is the script's last line.
    const auto script = [](std::size_t size)
    {
        const std::string first = "size = 1\n--";
        const std::string last = "\nsize = 2\n";
        return first + std::string(size - first.size() - last.size(), '-') + last;
    };
    const auto write = [&](const char* name, const std::string& text)
    {
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    };
    // A pipe whose writer gives the text as the script is read.
    const auto pipe = [&](const char* name)
    {
        const auto path = folder / name;
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path.string();
    };
    const struct
    {
        const char* name;
        std::string path;
        bool runs;
        // Null in the rows that run, where the loop moves on before it would be read.
        const char* logged;
        // What the pipe's writer gives, when the path is a pipe.
        std::string piped;
    } cases[] = {
        {"the limit", write("whole.lua", script(1000000)), true, nullptr, ""},
        {"a byte past it", write("long.lua", script(1000001)), false,
         "is longer than 1000000 bytes", ""},
        {"1001236 bytes", write("longer.lua", script(1001236)), false,
         "is longer than 1000000 bytes", ""},
        {"not there", (folder / "missing.lua").string(), false, "cannot be read", ""},
        {"a folder", (folder / "a folder.lua").string(), false, "cannot be read", ""},
        {"the limit from a pipe", pipe("whole.pipe"), true, nullptr, script(1000000)},
        {"past it from a pipe", pipe("long.pipe"), false, "is longer than 1000000 bytes",
         script(1000001)},
        {"an empty pipe", pipe("empty.pipe"), false, "Nothing was read of the script", ""},
        {"an empty file", write("empty.lua", ""), false, "Nothing was read of the script", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An earlier case may have left 2 here, which would pass for this case's result.
        lua->PushNil();
        lua->SetGlobal("size");
        cKeptLog log;
        KWSetLogService(&log);
        // Opening a pipe for writing waits for a reader, so on this thread it would block before
        // RunScriptFile could open the other end.
        std::thread writer;
        if (std::filesystem::is_fifo(c.path))
            writer = std::thread([&c] { std::ofstream(c.path) << c.piped; });
        const Sint32 id = server->RunScriptFile(cPXString(c.path), cPXString(""));
        // The thread refers to the case and has to be joined before it goes out of scope, as
        // destroying a joinable thread ends the program.
        if (writer.joinable())
            writer.join();
        // Taken out before the frame, so the message has to come from RunScriptFile itself, and
        // before the log goes out of scope.
        KWClearLogService(&log);
        Frame();
        if (c.runs)
        {
            EXPECT_GT(id, 0);
            EXPECT_EQ("2", Global("size"));
            EXPECT_TRUE(log.texts.empty());
            continue;
        }
        // A file that could not be taken gives 0, unlike text that does not compile, which gives
        // -1.
        EXPECT_EQ(id, 0);
        EXPECT_EQ("nil", Global("size")) << "no line of it ran";
        ASSERT_EQ(log.texts.size(), 1u);
        EXPECT_NE(log.texts[0].find(c.path), std::string::npos) << log.texts[0];
        EXPECT_NE(log.texts[0].find(c.logged), std::string::npos) << log.texts[0];
    }
    std::filesystem::remove_all(folder);
}

namespace
{

// The reporter is a plain function that cannot carry a test's own list, so the reports are
// gathered here.
std::vector<std::string> gReported;

void _Report(cIKWLua5State*, int, const char* message)
{
    // A std::string cannot be made from null; a report without text still counts as one.
    gReported.emplace_back(message ? message : "");
}

} // namespace

// A quit that comes while a script runs (a signal, the player's quit) ends the script soon,
// however it loops, and says where it stopped; the frame it was in returns.
TEST(LuaScriptServerQuit, AQuitSoonEndsEveryScriptHoweverItLoops)
{
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"a loop on one line", "vyrapp.Echo(1)\nwhile true do end"},
        {"a loop around protected calls",
         "vyrapp.Echo(1)\nwhile true do pcall(function() while true do end end) end"},
        {"calls that return at once", "x = 0\nwhile true do vyrapp.Echo(1) end"},
        {"a coroutine of its own",
         "vyrapp.Echo(1)\nlocal c = coroutine.wrap(function() while true do end end) c()"},
        {"a yield every frame", "x = 0\nwhile true do vyrapp.Echo(1) coroutine.yield() end"},
    };
    for (const auto& c : cases)
    {
        // Built anew for each case, so that the quit of one does not reach the next.
        cScriptServices fresh;
        cKWRefPtr<cKWLuaScriptServer> scripts(new cKWLuaScriptServer());
        ASSERT_TRUE(scripts->Init());
        ASSERT_TRUE(fresh.commands->RegisterCommand(kEchoCommand, "Echo", "words:any..."));
        scripts->GetMainState()->SetErrorReporter(_Report, false);
        fresh.onCommand = [&] { fresh.frameWork.Quit(128 + 15); };
        gReported.clear();
        ASSERT_GT(scripts->RunScriptText(cPXString(c.text), cPXString("quit"), cPXString("")), 0);
        // These calls have to return by themselves; a loop that outlived the quit would hang here.
        // The second gives the script that yields another frame to be ended in.
        scripts->OnIdle(0);
        scripts->OnIdle(1);
        std::vector<Uint32> ids;
        scripts->GetScriptIDs(ids);
        EXPECT_TRUE(ids.empty()) << c.what;
        ASSERT_EQ(gReported.size(), 1u) << c.what;
        // Lua names a text chunk as [string "quit"] and puts the line after it; this is the tail
        // of that.
        EXPECT_NE(gReported[0].find("\"quit\"]:2: stopped, as the game quits"), std::string::npos)
            << c.what << ": " << gReported[0];
        scripts->Shutdown();
    }
}

// A delay the script waits in returns at once when the game quits, and a save it asks for then is
// refused: the script ends at its next line, not after its allowance of lines.
TEST(LuaScriptServerQuit, ACallThatTheQuitEndsEndsTheScriptAtItsNextLine)
{
    cScriptServices fresh;
    cKWRefPtr<cKWLuaScriptServer> scripts(new cKWLuaScriptServer());
    ASSERT_TRUE(scripts->Init());
    ASSERT_TRUE(fresh.commands->RegisterCommand(kEchoCommand, "Echo", "words:any..."));
    scripts->GetMainState()->SetErrorReporter(_Report, false);
    // The command stands for a delay whose modal wait the quit cut short.
    fresh.onCommand = [&]
    {
        fresh.frameWork.Quit(128 + 15);
        KWLuaStopScriptForQuit();
    };
    gReported.clear();
    // Both lines after the call set saved, so even one line too many would leave a trace.
    ASSERT_GT(scripts->RunScriptText(cPXString("vyrapp.Echo(1)\nsaved = 1\nsaved = 2\n"),
                                     cPXString("wait"), cPXString("")),
              0);
    scripts->OnIdle(0);
    std::vector<Uint32> ids;
    scripts->GetScriptIDs(ids);
    EXPECT_TRUE(ids.empty());
    cIKWLua5State* main = scripts->GetMainState()->GetState();
    main->GetGlobal("saved");
    EXPECT_TRUE(main->IsNil(-1)) << "no line after the wait ran";
    main->Pop(1);
    ASSERT_EQ(gReported.size(), 1u);
    EXPECT_NE(gReported[0].find("\"wait\"]:2: stopped, as the game quits"), std::string::npos)
        << gReported[0];
    scripts->Shutdown();
}

// What a script does in the moment the quit comes stays whole: the lines after the call that
// quit run on, as the rest of a click that a closing dialog returns from does, but a frame it
// waits for after the quit never comes.
TEST(LuaScriptServerQuit, AScriptFinishesItsLastLinesButWaitsForNoFrame)
{
    cScriptServices fresh;
    cKWRefPtr<cKWLuaScriptServer> scripts(new cKWLuaScriptServer());
    ASSERT_TRUE(scripts->Init());
    ASSERT_TRUE(fresh.commands->RegisterCommand(kEchoCommand, "Echo", "words:any..."));
    scripts->GetMainState()->SetErrorReporter(_Report, false);
    fresh.onCommand = [&] { fresh.frameWork.Quit(128 + 15); };
    gReported.clear();
    ASSERT_GT(
        scripts->RunScriptText(cPXString("vyrapp.Echo(1)\nfor i = 1, 100 do finished = i end\n"
                                         "coroutine.yield()\nafter = true\n"),
                               cPXString("last"), cPXString("")),
        0);
    scripts->OnIdle(0);
    cIKWLua5State* main = scripts->GetMainState()->GetState();
    main->GetGlobal("finished");
    EXPECT_EQ(main->ToNumber(-1), 100.0) << "the lines after the quit ran";
    main->Pop(1);
    scripts->OnIdle(1);
    std::vector<Uint32> ids;
    scripts->GetScriptIDs(ids);
    EXPECT_TRUE(ids.empty());
    main->GetGlobal("after");
    EXPECT_TRUE(main->IsNil(-1)) << "a frame waited for after the quit never comes";
    main->Pop(1);
    ASSERT_EQ(gReported.size(), 1u);
    EXPECT_NE(gReported[0].find("\"last\"]:4: stopped, as the game quits"), std::string::npos)
        << gReported[0];
    scripts->Shutdown();
}
