#pragma once

#include "framework/KWFrameWorkIDs.h"

#include <cstdarg>

class cIKWCommandListener;
class cIKWMessageTarget;
class cIKWString;
class cKWCommandParameters;

// One command of a table handed to RegisterCommands. The help text declares the command's
// arguments, in the form the script binding checks every call against (see
// script/cKWCommandArgumentFormat.h): "x:int y:int speed:float? wait:bool?"; a null or empty one
// takes none.
struct KWCommandRecord
{
    Uint32 id;
    const char* name;
    const char* help;
};

// The command server: command names and ids, and the running of commands. A command travels as
// a command message of its id, sent at once through the default message server to the targets
// registered for that id; its result is the code the targets leave in the output set, 0 when
// they leave none. Every run answers kKWCommandStatusFailed (2) and logs why when the command
// cannot run: no executor (the server is not running), no message server, an unknown command,
// or a command line that cannot be split.
class cIKWCommandServer : public cIKWUnknown
{
public:
    // False for id 0, a missing or empty name, or an id already registered. A target, when
    // given, is registered for the id at the default message server until the command is
    // withdrawn.
    virtual bool RegisterCommand(Uint32 id, const char* name, const char* help,
                                 cIKWMessageTarget* target = nullptr) = 0;
    // False for an unknown id.
    virtual bool UnregisterCommand(Uint32 id) = 0;
    // Registers each record until the first with id 0 or an empty name; true.
    virtual bool RegisterCommands(const KWCommandRecord* records, Uint32 count) = 0;
    virtual bool UnregisterCommands(const KWCommandRecord* records, Uint32 count) = 0;
    virtual bool GetCommandName(Uint32 id, cIKWString& name) const = 0;

    // Null sets are replaced by empty ones of the run's own.
    virtual Sint32 ExecuteCommand(Uint32 id, cKWCommandParameters* input,
                                  cKWCommandParameters* output) = 0;
    // Splits the text at white space into at most kKWCommandMaxWords words; double quotes hold
    // a word with blanks together. The first word names the command (letter case aside), the
    // others become text values at keys 0, 1, 2, ... A length of -1 takes the text up to its
    // terminator. On failure the output set, when given, gets result 2 as well.
    virtual Sint32 ExecuteCommandLine(const char* text, Sint32 length,
                                      cKWCommandParameters* output) = 0;
    // Formats at most kKWCommandFormatBufferSize - 1 characters and runs them as a command
    // line; a longer or an empty result runs nothing.
    virtual Sint32 ExecuteCommandFormatV(cKWCommandParameters* output, const char* format,
                                         va_list args) = 0;
    // The command's name followed by its arguments as words, quoted where they hold blanks.
    virtual bool CommandToText(Uint32 id, const cKWCommandParameters* input,
                               cIKWString& out) const = 0;
    // The result code, then every output value, as words; false without an executor.
    virtual bool OutputToText(const cKWCommandParameters& parameters, cIKWString& out) const = 0;
    // An empty parameter set with one reference for the caller.
    virtual bool CreateParameters(cKWCommandParameters** out) = 0;
    // Held with a reference; false for null or a listener already added.
    virtual bool AddListener(cIKWCommandListener* listener) = 0;
    virtual bool RemoveListener(cIKWCommandListener* listener) = 0;

    Sint32 ExecuteCommandFormat(cKWCommandParameters* output, const char* format, ...)
        __attribute__((format(printf, 3, 4)))
    {
        va_list args;
        va_start(args, format);
        const Sint32 result = ExecuteCommandFormatV(output, format, args);
        va_end(args);
        return result;
    }
    bool Register(Uint32 id, const char* name, const char* help)
    {
        return RegisterCommand(id, name, help);
    }
    bool Unregister(Uint32 id) { return UnregisterCommand(id); }
    Sint32 Execute(Uint32 id, cKWCommandParameters* input, cKWCommandParameters* output)
    {
        return ExecuteCommand(id, input, output);
    }
    Sint32 ExecuteCommandText(const char* text, Sint32 length, cKWCommandParameters* output)
    {
        return ExecuteCommandLine(text, length, output);
    }
};
