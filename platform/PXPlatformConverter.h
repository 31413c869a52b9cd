#pragma once

// Outside converter programs, run as child processes: found on PATH and started with an argument
// vector, never through a command interpreter, so that no file name can change what runs.

#include <string>
#include <vector>

// The full path of the program found on PATH (the first executable file of that name); empty
// when none is found or the name holds a '/'.
std::string PXPlatformFindProgram(const char* name);

// Runs the program (a full path, else searched on PATH) with the arguments, each one argument of
// its own. Its standard output goes into outputPath and its standard error into errorPath, both
// created or emptied; the game's own streams stay untouched. Waits until it has finished. True
// when it was started and has exited; its exit status is not judged, only handed to exitStatus
// when one is given (128 + the signal's number for a program a signal ended).
bool PXPlatformRunConverter(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& outputPath, const std::string& errorPath,
                            int* exitStatus = nullptr);
