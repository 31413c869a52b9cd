#pragma once

#include "util/cIKWUnknown.h"

class cKWCommandParser;

constexpr Uint32 kKWCommandParserIID = 0x095035f4;

// A block command parser: lines go in through ParseLine; every failure leaves as cParseError.
class cIKWCommandParser : public cIKWUnknown
{
public:
    // Registers the commands (a specialised parser adds its own after the built-in ones).
    virtual void Init() = 0;
    // Drops every definition, command and handler and empties the block stack.
    virtual void Shutdown() = 0;
    // Before each new set of files: version 0, global scope, no definitions. Variables,
    // commands, open blocks and a recording stay.
    virtual void Reset() = 0;
    virtual void EndParse() = 0;
    // Drops the definition being recorded, if any.
    virtual void CancelDefinition() = 0;
    virtual void ParseLine(const char* line) = 0;
    // Stored under the current scope.
    virtual void SetVariable(const char* name, const char* value) = 0;
    virtual void PushScope(const char* name) = 0;
    virtual void PopScope() = 0;
    // Exactly this qualified name; no scope is applied.
    virtual void RemoveVariable(const char* name) = 0;
    // The implementing parser, through which handlers reach a specialised parser's state.
    virtual cKWCommandParser* GetParser() = 0;
    virtual bool IsReady() = 0;
    // The nearest visible variable's value: the current scope outwards, then global; or null.
    virtual const char* LookupVariable(const char* name) = 0;
};
