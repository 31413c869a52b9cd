#pragma once

// The functions of the "automata" table that game scripts create automata and steer
// controllers with. Each is bound with the script system as its context: without one, or with
// too few or mistyped arguments, it calls nothing and gives its null result. Each reports
// success to the binding.

#include "framework/cIKWLuaExtensionRegistry.h"
#include "resdb/cKWPersistResourceKey.h"
#include "util/PXTypes.h"

class cKWCommandParameters;
class cKWVariant;

// What create_automaton asks the group's manager for.
struct sVYRCreateAutomatonRequest
{
    Uint32 group = 0;
    Float32 position[3] = {0.0f, 0.0f, 0.0f};
    Uint32 flags = 0x2000002;
    cKWPersistResourceKey model;
};

// A script argument as an id: a string read as hexadecimal, a number as it is; 0 otherwise.
Uint32 VYRParseScriptId(const cKWVariant& value);
// False when the group id is missing or no number or text.
bool VYRParseCreateAutomatonArguments(const cKWCommandParameters& input,
                                      sVYRCreateAutomatonRequest& out);

struct sVYRAutomataScriptFunction
{
    const char* name;
    KWLuaExtensionFunction function;
};
// In the order they are bound.
extern const sVYRAutomataScriptFunction kVYRAutomataScriptFunctions[7];
