#pragma once

#include "util/PXTypes.h"

class cIKWString;

// The desktop around the game: opening web addresses and documents, the user's special folders
// and message boxes.

// Opens an http or https address, or an existing local file, in the desktop's program for it
// ("xdg-open"). A leading "url:" is dropped. The address is handed over as one argument and never
// through a shell; anything else is refused. True when the opener was started.
bool VYROpenURL(const cIKWString& url, bool minimize = false);

// The system fonts folder with a trailing '/'; true when not empty.
bool VYRGetFontsFolder(cIKWString& out);
// The user's desktop folder with a trailing '/'; the application's data folder when there is
// none (out is left as it is without an application).
void VYRGetDesktopFolder(cIKWString& out);
// The game's folder "Varnholt 4/" in the user's documents folder. With create the folder is made
// when missing. When there is no documents folder or the folder cannot be made, out becomes the
// application's data folder, or is emptied without an application.
void VYRGetUserDocumentsFolder(cIKWString& out, bool create);

// A message box with one OK button, without owner; 1 once shown, 0 when it could not be.
int VYRMessageBox(const cIKWString& text, const cIKWString& caption);
// The box that says the game data is missing, in the language of the language manager's number
// (English for a language without its own text).
int VYRShowGameDataNotFound(Uint32 language);
// The box that names a damaged game data file.
int VYRShowGameDataDamaged(const cIKWString& path);
// The box that names a data folder that is not there and the settings file that named it.
int VYRShowDataFolderNotFound(const cIKWString& folder, const cIKWString& namedBy);
// The box that names the -UserDir folder that could not be made.
int VYRShowUserFolderUnusable(const cIKWString& folder);
