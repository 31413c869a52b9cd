#pragma once

#include "util/cIKWLanguage.h"

constexpr Uint32 kKWLanguageManagerSysServiceID = 0x441e5070;
constexpr Uint32 kKWLanguageManagerIID = 0x0054b7d5;

// The language manager: the game's current language and its record. Language numbers are those
// of util/PXLanguages.h; as an argument, 0 stands for the current language. The record it hands
// out is its own, without a reference, and stays valid while the manager lives; it always shows
// the current language.
class cIKWLanguageManager : public cIKWUnknown
{
public:
    virtual Uint32 GetCurrentLanguage() const = 0;
    // Any number is accepted; one the table lacks has no name or folder and the base formats.
    virtual bool SetCurrentLanguage(Uint32 language) = 0;
    // The country of the current language (0 when it has none).
    virtual Uint32 GetCurrentCountry() const = 0;
    // The country record (the current language's record): country 0 or the current one.
    virtual cIKWLanguage* GetCurrentCountry(Uint32 country) = 0;
    virtual Uint32 LanguageFromLangID(Uint32 windowsLanguageId) const = 0;

    // The record for language 0 or the current language; null for any other.
    virtual cIKWLanguage* GetLanguageSettings(Uint32 language) = 0;
    cIKWLanguage* GetLanguageObject(Uint32 language) { return GetLanguageSettings(language); }
    cIKWLanguage* GetLanguage(Uint32 language) { return GetLanguageSettings(language); }
    cIKWLanguage* GetLocale(Uint32 language) { return GetLanguageSettings(language); }
    cIKWLanguage* GetNumberFormatter(Uint32 language) { return GetLanguageSettings(language); }

    // The name or folder name of a language into out; false, leaving out as it is, when the
    // language has none.
    virtual bool GetLanguageName(cIKWString& out, Uint32 language) const = 0;
    virtual bool GetLanguageFolder(cIKWString& out, Uint32 language) const = 0;
};
