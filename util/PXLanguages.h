#pragma once

#include "util/PXTypes.h"

// The game's languages by number. 0 is no language (the base texts); a number missing from the
// table is still a language the game may be set to, with no name or folder of its own and the
// base number and date formats.
constexpr Uint32 kPXLanguageBase = 0;
constexpr Uint32 kPXLanguageEnglish = 1;
constexpr Uint32 kPXLanguageUKEnglish = 2;
constexpr Uint32 kPXLanguageJapanese = 15;
constexpr Uint32 kPXLanguageKorean = 20;
constexpr Uint32 kPXLanguageDefault = kPXLanguageEnglish;

struct sPXLanguageInfo
{
    Uint32 language;
    const char* name;
    // The folder under the install folder that holds the language's own files.
    const char* folderName;
    // The system locale its numbers, money, dates and times follow.
    const char* localeName;
    // The country the language stands for, by its telephone code as Windows numbers countries.
    Uint32 country;
    bool trafficKeepsRight;
};

// Null for a number the table does not hold.
const sPXLanguageInfo* PXFindLanguage(Uint32 language);

// The language of a Windows language id (its low 16 bits); ids of no language of the table
// give English.
Uint32 PXLanguageFromLangID(Uint32 windowsLanguageId);
