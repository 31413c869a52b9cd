/*
 * Answers script commands that reach the application, its logs, the registry, the clock, messages
 * and other scripts. DoCommand handles short commands in place and hands longer ones to private
 * methods; values go to output from key 0 upward, and a result code is added only when it is not
 * done. The one state kept between commands, apart from the random generator and the server
 * references, is mWaits. It records who waits for which message: _Wait adds and collects waiters,
 * DoOtherMessage marks them as arrived, and OnUnregister drops them with their subscriptions.
 */
#include "gameui/commands/cVYRDebugCommands.h"

#include "app/VYRGameHelpers.h"
#include "app/VYRLogHelpers.h"
#include "app/VYRRegistryHelpers.h"
#include "app/VYRServiceCache.h"
#include "app/VYRShellHelpers.h"
#include "app/VYRSystemHelpers.h"
#include "app/cIVYRApp.h"
#include "app/cVYRSuspendScope.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "city/cVYRTextQueryOccupantFilter.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessage.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWFrameWork.h"
#include "gameui/app/cVYRWinApp.h"
#include "gameui/cIVYRCheatCodeManager.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWRawDataResource.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "script/KWLuaIDs.h"
#include "script/cIKWLuaScriptServer.h"
#include "util/PXClock.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/PXSystemInfo.h"
#include "util/cKWVariant.h"
#include "util/cPXString.h"

#include <cctype>
#include <cstdio>
#include <iterator>
#include <limits>

namespace
{

// DoCommand switches on these ids and kDebugCommands gives them their names, so a new command
// needs an entry in both places.
constexpr Uint32 kDebugListCommands = 0xabac4ee4;
constexpr Uint32 kDebugSetDebugLevel = 0x2bb40833;
constexpr Uint32 kDebugCreateKWLog = 0x6bbc0dad;
constexpr Uint32 kDebugSetKWLogLevel = 0x4bc4581c;
constexpr Uint32 kDebugAssert = 0x8bbd797f;
constexpr Uint32 kDebugPXCheckHeap = 0x0ba12d1b;
constexpr Uint32 kDebugExecuteScript = 0xabac067c;
constexpr Uint32 kDebugGetDateAndTime = 0x4c149310;
constexpr Uint32 kDebugGetTimerTime = 0xebac13fa;
constexpr Uint32 kDebugGetFrameCount = 0x2bac2385;
constexpr Uint32 kDebugGetFrameRate = 0x0bbef8a5;
constexpr Uint32 kDebugExecuteCheat = 0xabac26b5;
constexpr Uint32 kDebugWaitForMessage2 = 0xcbac32f4;
constexpr Uint32 kDebugCancelWaitForMessage2 = 0xebac3957;
constexpr Uint32 kDebugGetPathDirectory = 0x0bbc1580;
constexpr Uint32 kDebugGetPathFileName = 0xebbc158b;
constexpr Uint32 kDebugGetDirectory = 0xcbb14bdc;
constexpr Uint32 kDebugGetRandomNumber = 0x8bb14dcb;
constexpr Uint32 kDebugGetRandomInteger = 0x8bb14dd6;
constexpr Uint32 kDebugTakeSnapshot = 0x2bb17574;
constexpr Uint32 kDebugGameDelay = 0xcbb17c11;
constexpr Uint32 kDebugGamePause = 0xcbb17c12;
constexpr Uint32 kDebugReadRegistry = 0x4bb17c4d;
constexpr Uint32 kDebugWriteRegistry = 0x2bb17c4e;
constexpr Uint32 kDebugViewWebBrowser = 0x0bb17c64;
constexpr Uint32 kDebugSendMessage = 0xabb17c74;
constexpr Uint32 kDebugGetAppState = 0x0bb5c013;
constexpr Uint32 kDebugSetScriptAutoYield = 0x6bb9bbe3;
constexpr Uint32 kDebugRaiseFaultyTrap = 0x0bc24f90;
constexpr Uint32 kDebugGetPopupModalDialogsSafe = 0x0bce8aa5;
constexpr Uint32 kDebugGetPopupModalDialogsEnabled = 0xabce8aa7;
constexpr Uint32 kDebugSetPopupModalDialogsEnabled = 0x6bce8ae6;
constexpr Uint32 kDebugGetOccupantCount = 0x6bcecfce;
constexpr Uint32 kDebugGetMemInfo = 0xcc363667;

// The text after each name is the argument form. A semicolon parts alternative forms, as in
// GameDelay, where the count is argument 0 or, after a unit word, argument 1. The code reads by
// position and has to agree with these forms.
const KWCommandRecord kDebugCommands[] = {
    {kDebugListCommands, "ListCommands", ""},
    {kDebugSetDebugLevel, "SetDebugLevel", "level:word"},
    {kDebugCreateKWLog, "CreateKWLog", "path:text list:text append:bool?"},
    {kCommandID_KWLog, "KWLog", ""},
    {kDebugSetKWLogLevel, "SetKWLogLevel", ""},
    {kDebugAssert, "Assert", ""},
    {kDebugPXCheckHeap, "PXCheckHeap", ""},
    {kDebugExecuteScript, "ExecuteScript",
     "file:word arguments:text... ; type:uint group:uint instance:uint arguments:text..."},
    {kDebugGetDateAndTime, "GetDateAndTime", "part:word? part:word?"},
    {kDebugGetTimerTime, "GetTimerTime", "unit:word?"},
    {kDebugGetFrameCount, "GetFrameCount", ""},
    {kDebugGetFrameRate, "GetFrameRate", ""},
    {kDebugExecuteCheat, "ExecuteCheat", "cheat:text words:text..."},
    {kDebugWaitForMessage2, "WaitForMessage2", "message:uint waiter:text"},
    {kDebugCancelWaitForMessage2, "CancelWaitForMessage2", "message:uint waiter:text"},
    {kDebugGetPathDirectory, "GetPathDirectory", "path:text"},
    {kDebugGetPathFileName, "GetPathFileName", "path:text dropExtension:bool?"},
    {kDebugGetDirectory, "GetDirectory", "directory:word"},
    {kDebugGetRandomNumber, "GetRandomNumber", "low:real high:real"},
    {kDebugGetRandomInteger, "GetRandomInteger", "low:int high:int"},
    {kDebugTakeSnapshot, "TakeSnapshot", "path:text x:uint y:uint width:uint height:uint"},
    {kDebugGameDelay, "GameDelay", "count:uint ; unit:word count:uint"},
    {kDebugGamePause, "GamePause", "pause:bool part:word..."},
    {kDebugReadRegistry, "ReadRegistry", "path:text"},
    {kDebugWriteRegistry, "WriteRegistry", "path:text value:text"},
    {kDebugViewWebBrowser, "ViewWebBrowser", "url:text stay:bool?"},
    {kDebugSendMessage, "SendMessage",
     "type:uint how:text? data1:uint? data2:uint? data3:uint? data4:uint?"},
    {kDebugGetAppState, "GetAppState", ""},
    {kDebugSetScriptAutoYield, "SetScriptAutoYield", "script:int on:bool"},
    {kDebugRaiseFaultyTrap, "RaiseFaultyTrap", "fault:word"},
    {kDebugGetPopupModalDialogsSafe, "GetPopupModalDialogsSafe", ""},
    {kDebugGetPopupModalDialogsEnabled, "GetPopupModalDialogsEnabled", ""},
    {kDebugSetPopupModalDialogsEnabled, "SetPopupModalDialogsEnabled", "on:bool"},
    {kDebugGetOccupantCount, "GetOccupantCount", "filter:text..."},
    {kDebugGetMemInfo, "GetMemInfo", "figure:word?"},
};

// A caller may pass no output, so both setters drop the value quietly in that case. Handlers need
// no null test of their own.
void _DebugSetText(cKWCommandParameters* output, Uint32 key, const cIKWString& text)
{
    if (output)
        output->SetValue(key, cKWVariant(text));
}

template <typename T>
void _DebugSet(cKWCommandParameters* output, Uint32 key, T value)
{
    if (output)
        output->SetValue(key, cKWVariant(value));
}

// The reference is null when the service is not there, so callers test it before use.
cKWRefPtr<cIKWLuaScriptServer> _DebugScripts()
{
    cKWRefPtr<cIKWLuaScriptServer> scripts;
    KWGetSystemService(kKWLuaScriptServerSystemServiceID, kKWLuaScriptServerIID, scripts);
    return scripts;
}

// The application folders GetDirectory names, in the order the words are tested.
using tDebugFolder = bool (*)(cIVYRApp&, cIKWString&);
// One word and the function that fills in its folder. Lambdas without captures turn into plain
// function pointers, which lets the table be a constant array.
struct sDebugDirectory
{
    const char* word;
    tDebugFolder folder;
};
// App and CDApp give the same program folder. Desktop alone ignores the application it is handed,
// which _Directory relies on when there is none.
const sDebugDirectory kDebugDirectories[] = {
    {"App", [](cIVYRApp& app, cIKWString& out) { return app.GetProgramFolder(out); }},
    {"CDApp", [](cIVYRApp& app, cIKWString& out) { return app.GetProgramFolder(out); }},
    {"Data", [](cIVYRApp& app, cIKWString& out) { return app.GetDataFolder(out, kVYRNoLanguage); }},
    {"UserData", [](cIVYRApp& app, cIKWString& out) { return app.GetUserFolder(out); }},
    {"CDData",
     [](cIVYRApp& app, cIKWString& out) { return app.GetMediaDataFolder(out, kVYRNoLanguage); }},
    {"Plugin", [](cIVYRApp& app, cIKWString& out) { return app.GetDataPlugInFolder(out); }},
    {"UserPlugin", [](cIVYRApp& app, cIKWString& out) { return app.GetUserPlugInFolder(out); }},
    {"CDPlugin", [](cIVYRApp& app, cIKWString& out) { return app.GetMediaPlugInFolder(out); }},
    {"Region", [](cIVYRApp& app, cIKWString& out) { return app.GetRegionsFolder(out); }},
    {"MyPell", [](cIVYRApp& app, cIKWString& out) { return app.GetMyPellFolder(out); }},
    {"Album", [](cIVYRApp& app, cIKWString& out) { return app.GetAlbumsFolder(out); }},
    {"TestScripts", [](cIVYRApp& app, cIKWString& out) { return app.GetTestScriptFolder(out); }},
    {"Temp", [](cIVYRApp& app, cIKWString& out) { return app.GetTempFolder(out); }},
    {"Desktop",
     [](cIVYRApp&, cIKWString& out)
     {
         VYRGetDesktopFolder(out);
         return true;
     }},
};

} // namespace

// Gathers argument texts from position first onward, so a command can skip its own leading
// arguments and pass on the rest. Null parameters give an empty list.
std::vector<std::string> VYRCollectCommandWords(const cKWCommandParameters* parameters,
                                                Uint32 first)
{
    std::vector<std::string> words;
    if (!parameters)
        return words;
    // Keys are walked as the parameters hold them, and a negative key ends the walk. Gaps in the
    // numbering are therefore skipped and add no empty words.
    for (Sint32 key = parameters->FirstKey(); key >= 0; key = parameters->NextKey(key))
    {
        // The key that carries a command's result is not an argument and must not turn up among
        // the words.
        if (static_cast<Uint32>(key) < first || static_cast<Uint32>(key) == kKWCommandResultKey)
            continue;
        cPXString text;
        parameters->GetValue(static_cast<Uint32>(key)).GetString(text);
        words.emplace_back(text.ToChar());
    }
    return words;
}

// Builds one argument line in which each word can be told apart again. The words run, my file and
// an empty one become run "my file": the empty word vanishes and the one with a space gets quotes.
void VYRJoinCommandWords(const std::vector<std::string>& words, cIKWString& out)
{
    std::string joined;
    for (const std::string& word : words)
    {
        if (word.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        // The length test keeps a lone quotation mark, which is both first and last character,
        // from passing as a quoted word.
        const bool quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
        if (!quoted && word.find_first_of(" \t") != std::string::npos)
            joined += '"' + word + '"';
        else
            joined += word;
    }
    out.FromChar(joined.c_str(), static_cast<Uint32>(joined.size()));
}

cVYRDebugCommands::cVYRDebugCommands() : cVYRScriptCommandSet(kDebugCommands) {}

// Both servers are fetched once here and kept. The message server may be missing, so its later
// uses test for null.
void cVYRDebugCommands::OnRegister()
{
    GetCommandServerService(mpCommandServer);
    GetMessageServer(mpMessageServer);
}

// The subscriptions must go before the map is cleared, because the map is the only list of the ids
// this object listens to.
void cVYRDebugCommands::OnUnregister()
{
    if (mpMessageServer)
        for (const auto& [id, waiters] : mWaits)
            mpMessageServer->RemoveTarget(this, id);
    mWaits.clear();
    // Only the message server is let go here. The command server's reference stays, since
    // CommandServer can still be asked for it.
    mpMessageServer.Reset();
}

cKWRefPtr<cIKWCommandServer> cVYRDebugCommands::CommandServer() const
{
    // Unregistering gives the names back to the server the set registered them with.
    return mpCommandServer ? mpCommandServer : cVYRScriptCommandSet::CommandServer();
}

// A message that nobody waits for has no record and is ignored. Otherwise all its pending waiters
// count as served at once, and each learns of it on its next _Wait call.
void cVYRDebugCommands::DoOtherMessage(cIKWMessage* message)
{
    const auto it = mWaits.find(message->GetType());
    if (it == mWaits.end())
        return;
    // Names are copied before pending is cleared. The record stays in the map, as arrived now
    // holds what the waiters have yet to collect.
    it->second.arrived.insert(it->second.pending.begin(), it->second.pending.end());
    it->second.pending.clear();
}

// The result starts as done, so a case has to set failure itself. An unknown id returns without
// touching output.
void cVYRDebugCommands::DoCommand(Uint32 commandId, const cKWCommandParameters* input,
                                  cKWCommandParameters* output)
{
    Sint32 result = kResultDone;
    cPXString text;
    switch (commandId)
    {
        case kDebugListCommands:
        case kCommandID_KWLog:
        case kDebugSetKWLogLevel:
        case kDebugAssert:
        case kDebugPXCheckHeap:
            break;
        case kDebugSetDebugLevel:
            // None gives level 0 and Logging 1. Any other word gives 2.
            if (cKWFrameWork* frameWork = KWFrameWork())
                frameWork->SetDebugLevel(ArgIs(input, 0, "None")      ? 0
                                         : ArgIs(input, 0, "Logging") ? 1
                                                                      : 2);
            break;
        case kDebugCreateKWLog:
        {
            cPXString list;
            ArgText(input, 0, text);
            ArgText(input, 1, list);
            // An empty path fails before the log is attempted.
            if (text.IsEmpty() || !VYRCreateLogBackEnd(text, list, ArgBool(input, 2)))
                result = kResultFailed;
            break;
        }
        case kDebugExecuteScript:
            result = _ExecuteScript(input);
            break;
        case kDebugGetDateAndTime:
            _DateAndTime(input, output);
            break;
        case kDebugGetTimerTime:
            _TimerTime(input, output);
            break;
        case kDebugGetFrameCount:
        {
            // Without a window the frame count, like the frame rate below, is reported as 0 and
            // the command still succeeds.
            const cVYRWinApp* window = VYRGetCachedWinApp();
            _DebugSet(output, 0, window ? window->GetFrameCount() : Uint32{0});
            break;
        }
        case kDebugGetFrameRate:
        {
            const cVYRWinApp* window = VYRGetCachedWinApp();
            _DebugSet(output, 0, window ? window->GetFrameRate() : 0.0f);
            break;
        }
        case kDebugExecuteCheat:
            result = _ExecuteCheat(commandId, input);
            break;
        case kDebugWaitForMessage2:
        case kDebugCancelWaitForMessage2:
            result = _Wait(input, commandId == kDebugCancelWaitForMessage2);
            break;
        case kDebugGetPathDirectory:
        case kDebugGetPathFileName:
        {
            ArgText(input, 0, text);
            if (text.IsEmpty())
            {
                result = kResultFailed;
                break;
            }
            cPXString part;
            // One body serves both path commands, and only the file name form looks at argument 1.
            // The flag asks for the extension to be dropped and is passed on negated.
            if (commandId == kDebugGetPathDirectory)
                PXGetPathDirectory(text, part);
            else
                PXGetPathFileName(text, part, !ArgBool(input, 1));
            _DebugSetText(output, 0, part);
            break;
        }
        case kDebugGetDirectory:
            result = _Directory(input, output);
            break;
        case kDebugGetRandomNumber:
        {
            const Float64 low = ArgFloat64(input, 0);
            Float64 high = ArgFloat64(input, 1);
            // The negated test also catches NaN. Equal or reversed bounds become a range of one
            // above low: 5 and 5 give 5 to 6.
            if (!(high > low))
                high = low + 1.0;
            _DebugSet(output, 0, mRandom.RangeDouble(low, high));
            break;
        }
        case kDebugGetRandomInteger:
        {
            // In 64 bits: a high of the largest integer must not overflow.
            const Sint64 low = ArgSint32(input, 0);
            // One is added so that high itself can be drawn: 1 and 6 give an upper of 7 and a span
            // of 6. Reversed bounds leave a span of 1, and with it only low.
            Sint64 upper = static_cast<Sint64>(ArgSint32(input, 1)) + 1;
            if (upper <= low)
                upper = low + 1;
            const Uint32 span = static_cast<Uint32>(upper - low);
            // The sum is made in unsigned arithmetic, where wrapping is defined. A low of -5
            // becomes 4294967291, and adding a drawn 7 wraps round to 2.
            _DebugSet(output, 0,
                      static_cast<Sint32>(static_cast<Uint32>(low) + mRandom.Uniform(span)));
            break;
        }
        case kDebugTakeSnapshot:
        {
            ArgText(input, 0, text);
            const Uint32 width = ArgUint32(input, 3);
            const Uint32 height = ArgUint32(input, 4);
            // An empty path or a zero width or height is refused before any picture is taken.
            if (text.IsEmpty() || width == 0 || height == 0 ||
                !VYRTakeScreenSnapshot(text, ArgUint32(input, 1), ArgUint32(input, 2), width,
                                       height))
                result = kResultFailed;
            break;
        }
        case kDebugGameDelay:
        {
            // The game keeps running in the wait's modal loop.
            const bool frames = ArgIs(input, 0, "frames");
            const bool named = frames || ArgIs(input, 0, "time");
            VYRModalWait(ArgUint32(input, named ? 1 : 0), !frames);
            break;
        }
        case kDebugGamePause:
        {
            // The part words may stand anywhere and add up, and All sets the four flags together.
            // With no part word every flag is false. Argument 0 tells Apply whether to pause or
            // resume the chosen parts.
            const bool all = ArgIs(input, kAnyArgument, "All");
            cVYRSuspendScope scope;
            scope.mbGraphics = all || ArgIs(input, kAnyArgument, "Draw");
            scope.mbAnimation = all || ArgIs(input, kAnyArgument, "Animation");
            scope.mbSimulation = all || ArgIs(input, kAnyArgument, "SimulationClock");
            scope.mb24HourClock = all || ArgIs(input, kAnyArgument, "24HourClock");
            scope.Apply(ArgBool(input, 0));
            break;
        }
        case kDebugReadRegistry:
        {
            ArgText(input, 0, text);
            cPXString value;
            // The value is written only when the read succeeds, so a script can tell a missing
            // entry from an empty one by the result.
            if (VYRReadRegistryPath(text.ToChar(), value))
                _DebugSetText(output, 0, value);
            else
                result = kResultFailed;
            break;
        }
        case kDebugWriteRegistry:
        {
            ArgText(input, 0, text);
            cPXString value;
            ArgText(input, 1, value);
            if (!VYRWriteRegistryPath(text.ToChar(), value))
                result = kResultFailed;
            break;
        }
        case kDebugViewWebBrowser:
            ArgText(input, 0, text);
            // The command's flag says to stay in the game, and the helper gets its opposite.
            if (!VYROpenURL(text, !ArgBool(input, 1)))
                result = kResultFailed;
            break;
        case kDebugSendMessage:
        {
            const Uint32 type = ArgUint32(input, 0);
            const Uint32 d1 = ArgUint32(input, 2), d2 = ArgUint32(input, 3);
            const Uint32 d3 = ArgUint32(input, 4), d4 = ArgUint32(input, 5);
            // Only the word post queues the message; anything else in that place, or nothing,
            // sends it. The four data values start at argument 2 either way.
            if (ArgIs(input, 1, "post"))
                VYRPostGameMessage(type, d1, d2, d3, d4, nullptr);
            else
                VYRSendGameMessage(type, d1, d2, d3, d4, nullptr);
            break;
        }
        case kDebugGetAppState:
        {
            const cIVYRApp* app = VYRGetCachedApp();
            _DebugSet(output, 0, app ? app->GetAppState() : Sint32{0});
            break;
        }
        case kDebugSetScriptAutoYield:
            // Without a script server the command does nothing and still reports done.
            if (const cKWRefPtr<cIKWLuaScriptServer> scripts = _DebugScripts())
            {
                Sint32 thread = ArgSint32(input, 0);
                // -1 stands for the script running now. If there is none the id stays -1, and it
                // must not reach the cast below, which would make it a huge thread number.
                if (thread == -1)
                    thread = scripts->GetCurrentScriptID();
                if (thread != -1)
                    scripts->SetAutoYield(static_cast<Uint32>(thread), ArgBool(input, 1));
            }
            break;
        case kDebugRaiseFaultyTrap:
            ArgText(input, 0, text);
            VYRRaiseTestFault(text.ToChar());
            break;
        case kDebugGetPopupModalDialogsSafe:
            _DebugSet(output, 0, ArePopupModalDialogsSafe());
            break;
        case kDebugGetPopupModalDialogsEnabled:
            _DebugSet(output, 0, IsPopupModalDialogsEnabled());
            break;
        case kDebugSetPopupModalDialogsEnabled:
            SetPopupModalDialogsFlag(ArgBool(input, 0));
            break;
        case kDebugGetOccupantCount:
            result = _OccupantCount(input, output);
            break;
        case kDebugGetMemInfo:
            _MemInfo(input, output);
            break;
        default:
            return;
    }
    // Success adds no result entry, so output then holds only the values a case has set.
    if (result != kResultDone)
        SetResult(output, result);
}

// The cheat is taken from the command's own text, not pieced together from arguments: ExecuteCheat
// some words becomes some words, which is then handed to the cheat manager as one line.
Sint32 cVYRDebugCommands::_ExecuteCheat(Uint32 commandId, const cKWCommandParameters* input)
{
    cIVYRCheatCodeManager* cheats = VYRGetCachedCheatCodeManager();
    const cKWRefPtr<cIKWCommandServer> commands = CommandServer();
    cPXString line;
    cPXString name;
    if (!cheats || !commands || !commands->CommandToText(commandId, input, line) ||
        !commands->GetCommandName(commandId, name))
        return kResultFailed;
    // The name is cut off only when the line really begins with it. The length test comes first,
    // so a shorter line is never compared.
    if (line.Strlen() >= name.Strlen() && line.Left(name.Strlen()).IsEqual(name, false))
        line.Erase(0, Sint32(name.Strlen()));
    // Spaces and tabs left in front after the cut are removed, since the cheat text has to begin
    // with its first word.
    Uint32 start = 0;
    while (start < line.Strlen() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    line.Erase(0, Sint32(start));
    Uint32 code = 0;
    // Success takes both a true answer and a code other than 0. The command fails if either is
    // missing.
    return cheats->ProcessCheatText(line, code) && code != 0 ? kResultDone : kResultFailed;
}

// Argument 0 is tried as a file path first and as the first part of a resource key second. The two
// forms pass on different tails: after a file the script's arguments start at 1, after a key at 3.
Sint32 cVYRDebugCommands::_ExecuteScript(const cKWCommandParameters* input)
{
    const cKWRefPtr<cIKWLuaScriptServer> scripts = _DebugScripts();
    if (!scripts)
        return kResultFailed;
    cPXString path;
    ArgText(input, 0, path);
    cPXString arguments;
    // A path that names no existing file is not an error yet; the same arguments are then read as
    // a key, and the command fails only if no resource answers to it.
    if (!path.IsEmpty() && PXFileExists(path))
    {
        VYRJoinCommandWords(VYRCollectCommandWords(input, 1), arguments);
        return scripts->RunScriptFile(path, arguments) != -1 ? kResultDone : kResultFailed;
    }
    const cKWPersistResourceKey key(ArgUint32(input, 0), ArgUint32(input, 1), ArgUint32(input, 2));
    cKWPersistResourceManagerPtr manager;
    cKWRefPtr<cIKWRawDataResource> resource;
    // An absent resource, null data and a size of 0 all fail here, before the data is read as
    // text.
    if (!manager || !manager->GetResource(key, kKWRawDataResourceIID, resource.AsPPVoid(), 0, 0) ||
        !resource || !resource->GetData() || resource->GetSize() == 0)
        return kResultFailed;
    cPXString text;
    // The size is passed along because raw data need not end in a zero byte.
    text.FromChar(static_cast<const char*>(resource->GetData()), resource->GetSize());
    char name[48];
    // Three ten-character numbers, two spaces and the ending zero take 33 bytes, so the buffer has
    // room. The text serves as the chunk name of a script that has no file.
    std::snprintf(name, sizeof name, "0x%08x 0x%08x 0x%08x", key.type, key.group, key.instance);
    cPXString chunk;
    chunk.FromChar(name);
    VYRJoinCommandWords(VYRCollectCommandWords(input, 3), arguments);
    return scripts->RunScriptText(text, chunk, arguments) != -1 ? kResultDone : kResultFailed;
}

// A wait is a poll: the first call signs the waiter up and answers not finished, and the caller
// asks again until the message has come. Say A and B wait for one message and it arrives. A's next
// call is done and ends the subscription, but the record stays for B. B's call is done as well and
// erases the record.
Sint32 cVYRDebugCommands::_Wait(const cKWCommandParameters* input, bool cancel)
{
    const Uint32 id = ArgUint32(input, 0);
    cPXString text;
    ArgText(input, 1, text);
    // An id of 0 or an empty name can never be served, so such a call is done at once and does not
    // leave the caller polling.
    if (id == 0 || text.IsEmpty())
        return kResultDone;
    const std::string name(text.ToChar());
    auto it = mWaits.find(id);
    if (it == mWaits.end())
    {
        if (cancel)
            return kResultDone;
        // The first waiter for an id creates its record and subscribes to the message. Later
        // waiters share both.
        mWaits[id].pending.insert(name);
        if (mpMessageServer)
            mpMessageServer->AddTarget(this, id);
        return kResultNotFinished;
    }
    sWaiters& waiters = it->second;
    Sint32 result = kResultDone;
    // The name is taken from both sets, so cancelling also discards an arrival that was never
    // collected. Cancelling an unknown name changes nothing and is done as well.
    if (cancel)
    {
        waiters.pending.erase(name);
        waiters.arrived.erase(name);
    }
    else if (waiters.arrived.erase(name) == 0)
    {
        // A record kept only for uncollected arrivals no longer hears the message: a new
        // waiter takes it up again, or it would wait for ever.
        if (waiters.pending.empty() && mpMessageServer)
            mpMessageServer->AddTarget(this, id);
        waiters.pending.insert(name);
        result = kResultNotFinished;
    }
    // With nobody pending there is no reason to hear the message any more. The record itself must
    // outlast the subscription while arrived still holds names, or those waiters would start over
    // and miss a message that had already come.
    if (waiters.pending.empty())
    {
        if (mpMessageServer)
            mpMessageServer->RemoveTarget(this, id);
        // waiters refers into this record, so it must not be used after the erase.
        if (waiters.arrived.empty())
            mWaits.erase(it);
    }
    return result;
}

void cVYRDebugCommands::_DateAndTime(const cKWCommandParameters* input,
                                     cKWCommandParameters* output)
{
    bool date = ArgIs(input, kAnyArgument, "date");
    bool time = ArgIs(input, kAnyArgument, "time");
    // Naming neither part means both. The words can come in either order, but the date is written
    // first.
    if (!date && !time)
        date = time = true;
    sPXCalendarTime now;
    PXGetClockSource().GetLocalTime(now);
    char text[64] = {};
    int length = 0;
    if (date)
        length = std::snprintf(text, sizeof text, "%u/%u/%u", now.month, now.day,
                               static_cast<unsigned>(now.year));
    // The time is appended where the date ended, or at the start of the buffer when length is
    // still 0, and the leading space is added only after a date. Minutes and seconds get two
    // digits, as in 9:05:08, and a second of 60 shows as 00.
    if (time)
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                      date ? " %u:%.2u:%.2u" : "%u:%.2u:%.2u", now.hour, now.minute,
                      now.second % 60);
    _DebugSet(output, 0, static_cast<const char*>(text));
}

// Without a unit word, or with one that matches no prefix, the raw counter value is returned. The
// counter is read first, so the time spent on matching the word is not part of it.
void cVYRDebugCommands::_TimerTime(const cKWCommandParameters* input, cKWCommandParameters* output)
{
    Uint64 count = 0;
    PXQueryPerformanceCounter(count);
    cPXString word;
    ArgText(input, 0, word);
    // The calibration's units, by the prefix that names them: ns, us, ms, s, min.
    struct sUnit
    {
        const char* prefix;
        Uint32 index;
    };
    const sUnit units[] = {{"sec", 3}, {"ms", 2}, {"us", 1}, {"min", 4}, {"ns", 0}};
    Uint64 value = count;
    // A unit matches when the word begins with its prefix, so seconds and minutes work. A bare s
    // is shorter than sec, and milliseconds begins with neither ms nor min, so both give the raw
    // count.
    for (const sUnit& unit : units)
    {
        const std::string text(word.ToChar());
        const std::string prefix(unit.prefix);
        if (text.size() < prefix.size())
            continue;
        bool same = true;
        // Only the word is lowered, so the prefixes in the table have to be in lower case. The
        // cast to unsigned char is needed because tolower is undefined for negative values.
        for (size_t i = 0; i < prefix.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(text[i])) == prefix[i];
        if (!same)
            continue;
        const Float64 scaled =
            static_cast<Float64>(count) * VYRTimerCalibration().unitsPerCounterTick[unit.index];
        // The upper bound is 2 to the power 64, the first value a Uint64 cannot hold. Anything
        // outside the range, NaN included, becomes 0, as casting it would be undefined.
        value = scaled >= 0 && scaled < 18446744073709551616.0 ? static_cast<Uint64>(scaled) : 0;
        break;
    }
    _DebugSet(output, 0, value);
}

// The first table word that matches decides. The folder function's own true or false is not looked
// at, so a folder that could not be found is still reported as done with whatever text it left.
Sint32 cVYRDebugCommands::_Directory(const cKWCommandParameters* input,
                                     cKWCommandParameters* output)
{
    cPXString folder;
    for (const sDebugDirectory& entry : kDebugDirectories)
    {
        if (!ArgIs(input, 0, entry.word))
            continue;
        // The folder functions take the application by reference and so can run only when there is
        // one. The desktop does not depend on it and is fetched directly without it; other words
        // then give an empty text.
        if (cIVYRApp* app = VYRGetCachedApp(); app && entry.folder)
            entry.folder(*app, folder);
        else if (entry.folder && !std::string(entry.word).compare("Desktop"))
            VYRGetDesktopFolder(folder);
        _DebugSetText(output, 0, folder);
        return kResultDone;
    }
    _DebugSetText(output, 0, folder);
    return kResultNotFinished;
}

// All the figures come from a single query, so those returned together belong to the same moment.
void cVYRDebugCommands::_MemInfo(const cKWCommandParameters* input, cKWCommandParameters* output)
{
    KWProcessMemoryInfo info;
    KWGetProcessMemoryInfo(info);
    const struct
    {
        const char* word;
        Uint32 value;
    } figures[] = {{"malloc", 0},
                   {"ram", info.workingSetKB},
                   {"disk", info.pageFileKB},
                   {"faults", info.pageFaults},
                   {"ram_max", info.peakWorkingSetKB},
                   {"disk_max", info.peakPageFileKB}};
    cPXString word;
    ArgText(input, 0, word);
    // Without a word the six figures go to keys 0 to 5 in table order. Reordering the table would
    // change what scripts read at each key.
    if (word.IsEmpty())
    {
        for (Uint32 i = 0; i < std::size(figures); ++i)
            _DebugSet(output, i, figures[i].value);
        return;
    }
    // A single figure goes to key 0 whatever its place in the table. An unknown word writes
    // nothing.
    for (const auto& figure : figures)
        if (ArgIs(input, 0, figure.word))
        {
            _DebugSet(output, 0, figure.value);
            return;
        }
}

Sint32 cVYRDebugCommands::_OccupantCount(const cKWCommandParameters* input,
                                         cKWCommandParameters* output)
{
    auto* occupants =
        VYRGetCachedCitySubsystemAs<cIVYROccupantManager>(kVYRSubsystemOccupantManager);
    // A count of 0 is written even on failure, so a script that ignores the result still reads a
    // number.
    if (!VYRGetCity() || !occupants)
    {
        _DebugSet(output, 0, Uint32{0});
        return kResultFailed;
    }
    // All the arguments together describe the filter, which is why the words are gathered from
    // position 0.
    cKWRefPtr<cVYRStringSpecificationOccupantFilter> filter(
        new cVYRStringSpecificationOccupantFilter(VYRCollectCommandWords(input, 0)));
    cVYROccupantRefList listed;
    // The largest Uint32 as the limit keeps the count from being cut short. The occupants are
    // listed only to be counted, and the list goes away with this call.
    occupants->GetOccupants(listed, nullptr, nullptr, filter, std::numeric_limits<Uint32>::max());
    _DebugSet(output, 0, static_cast<Uint32>(listed.size()));
    return kResultDone;
}
