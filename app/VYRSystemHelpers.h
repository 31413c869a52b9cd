#pragma once

#include "util/PXTypes.h"

// The process and its place on the desktop.

// Nests the suppression of the task-switching keys (Alt+Tab, Alt+Esc, Ctrl+Esc): the first on
// starts it and the matching last off ends it. The window manager owns those keys here, so the
// nesting is all there is to keep.
void VYRSuppressTaskKeys(bool on);
// True between the first on and the matching last off.
bool VYRAreTaskKeysSuppressed();
// Whether the suppression swallows this key (a Windows virtual-key code) with these modifiers:
// Tab and Escape with Alt, Escape with Control (Shift or not); never while it is off. For the
// window layer, which drops such keys before it hands them on.
bool VYRIsSuppressedTaskKey(Uint32 virtualKey, bool altDown, bool controlDown);

// Linux shows no boxes for critical errors, faults or missing files that a process would have
// to switch off, so this does nothing.
void VYRSetErrorMode();

// Restricts the process to its lowest count processors (below 1 counts as 1; the mask is 32 bits
// wide, so bits above 31 wrap); true when the system took the mask as it is.
bool VYRSetProcessAffinity(Sint32 count);

// The x87 precision control to 24 bits, where there is one.
void VYRSetFPUSinglePrecision();

// True while a window of the game has the keyboard focus.
bool VYRIsAppForeground();
inline bool VYRAppIsForeground()
{
    return VYRIsAppForeground();
}

// Raises the machine fault that the name asks for, lower-cased: "access violation" ("av"),
// "illegal instruction" ("ii"), "division by zero" ("dz"), "stack overflow" ("so") or "stack
// trash" ("st"). Any other name does nothing. For testing the crash reporter.
void VYRRaiseTestFault(const char* name);
// Installs the crash reporter's handling first.
void VYRRaiseTestFaultWithReporter(const char* name);
