#pragma once

// Loading shared objects at run time. A handle is opaque to the callers.

#include <string>
#include <vector>

using PXModuleHandle = void*;

// Loads the shared object at path and binds all its symbols at once; null on failure, with the
// loader's reason in error.
PXModuleHandle PXModuleOpen(const char* path, std::string& error);
// The address of an exported symbol, or null.
void* PXModuleSymbol(PXModuleHandle module, const char* name);
void PXModuleClose(PXModuleHandle module);
// The running program's own module.
PXModuleHandle PXModuleProgram();
// The paths of the files in folder whose names end in ".so", sorted by name; empty when the
// folder cannot be read.
std::vector<std::string> PXModuleListFolder(const char* folder);
