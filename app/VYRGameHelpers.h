#pragma once

#include "util/PXTypes.h"

#include <vector>

class cIKWString;
class cIKWUnknown;
class cIKWWin;
class cPXString;
class cIPXFile;
class cKWPersistResourceKey;
class cKWVariant;

// A value with its text, sent while a long operation runs. Data word 1: the value; object 1: the
// text (a cPXString).
constexpr Uint32 kVYRMessageProgressMessage = 0x4a44667f;

// The helpers that game code calls around its windows and messages. Each one that needs a service
// or the application answers false, null or 0, or does nothing, when it is missing.

// The window manager's update; 0 without one.
Uint32 VYRWindowManagerUpdate();
// False while a mouse button is down, without an open city or while the city is busy.
bool ArePopupModalDialogsSafe();
bool IsPopupModalDialogsEnabled();
void SetPopupModalDialogsFlag(bool enabled);
// A new message with the four data words and the object in slot 2: delivered at once, or queued
// for the message server's next run.
bool VYRSendGameMessage(Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3, Uint32 data4,
                        cIKWUnknown* object);
bool VYRPostGameMessage(Uint32 type, Uint32 data1, Uint32 data2, Uint32 data3, Uint32 data4,
                        cIKWUnknown* object);
// Delivered at once, with a copy of the text.
void VYRSendProgressMessage(Uint32 value, const cIKWString& text);
// Money in the current language's format with the sign "§".
void VYRFormatMoney(Sint64 amount, cIKWString& out);
// The option is the formatter's printf format of one floating-point conversion.
void VYRFormatMoneyReal(Float64 amount, const char* option, cIKWString& out);
// The value of the property of the exemplar (group, instance), without a reference: it lives as
// long as the resource manager keeps the exemplar. Null when either is missing.
const cKWVariant* VYRGetExemplarPropertyValue(Uint32 group, Uint32 instance, Uint32 propertyId);
// The record of the key opened as a file; on failure the record is closed again and file is null.
bool VYROpenResourceAsFile(const cKWPersistResourceKey& key, cIPXFile** file, bool write);
// Keeps the screen alive in a modal run for count milliseconds, or count frames when
// milliseconds is false. False when the game quits: the quit cut the wait short (and the
// script that waited stops, see VYRQuitCutsScriptWait), or it ran already and the wait
// returned at once; a loop of waits ends on it.
bool VYRModalWait(Uint32 count, bool milliseconds);
// Whether the game quits.
bool VYRGameIsQuitting();
// Every wait of a script's command ends once the game quits. Whether the game quits; when it
// began to after the wait did (quittingBefore is what VYRGameIsQuitting said as the wait
// began), the running script stops at its next line rather than go on as though it had
// waited. A wait asked for once the quit runs returns at once and leaves the script its
// allowance, as one that a closing dialog returns to does.
bool VYRQuitCutsScriptWait(bool quittingBefore);
// Writes the screen rectangle, cut to the screen, to the image file at path (its extension
// names the format); false without a screen capture or an image writer, when nothing of the
// rectangle lies on the screen, or when the write fails.
bool VYRTakeScreenSnapshot(const cIKWString& path, Uint32 x, Uint32 y, Uint32 width, Uint32 height);
// Shows the entries as a list at (x, y) of the parent (the main window when null) and runs it
// modally: answers the chosen row with its text in out, or -1 with out emptied for Escape or a
// click outside.
Sint32 VYRDoModalListChoice(cIKWWin* parent, Sint32 x, Sint32 y,
                            const std::vector<cPXString>& entries, cPXString& out);
