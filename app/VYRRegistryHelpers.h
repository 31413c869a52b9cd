#pragma once

#include "util/PXTypes.h"

class cIKWString;
class cPXString;

// Registry values named by one path: a root name ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
// "HKEY_LOCAL_MACHINE", "HKEY_USERS" or "HKEY_CURRENT_CONFIG", written exactly so), '\', the key
// path, '\' and the value name. They live in the settings store that stands in for the registry.
// Every function answers false on any failure and then leaves its output (or the store)
// untouched.

// A number comes out as decimal text, a string of at most 1024 bytes (its terminating zero
// counted) as it is.
bool VYRReadRegistryPath(const char* path, cIKWString& out);
// The value read as a decimal number.
bool VYRReadRegistryNumber(const char* path, Uint32& out);
// Stores the value as a string, creating the key when needed.
bool VYRWriteRegistryPath(const char* path, const cIKWString& value);

// The installed language from the registry, as the language manager numbers it (0 for a value
// it has no language for). second is always cleared.
bool VYRReadRegistryLanguage(Uint32& language, Uint32& second);
// The registry value that stands for a language of the language manager, the inverse of the
// table above; 0 for a language that no value stands for.
Uint32 VYRRegistryValueOfLanguage(Uint32 language);
// The language the game runs in: the one asked for when the data folder has its language folder,
// else English when the data folder has the English one (a data folder without it holds no data
// set, and the language stays).
Uint32 VYRLanguageWithFolder(Uint32 language, const cPXString& dataFolder);
