/*
 * Answers queries about the current language and looks up names and folders of languages in
 * general. The single object mCurrent holds the current settings, and an id of 0 stands for the
 * current language or country in the lookups. Settings objects can be had for the current one
 * alone.
 */
#include "framework/cPXLanguageManager.h"

#include "util/cIKWString.h"

cPXLanguageManager::cPXLanguageManager()
    : cKWSystemService(kKWLanguageManagerSysServiceID, kPriority),
      mCurrent(kPXLanguageDefault, static_cast<cIKWSystemService*>(this))
{
}

bool cPXLanguageManager::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWLanguageManagerIID)
        return cKWSystemService::QueryInterface(iid, out);
    *out = static_cast<cIKWLanguageManager*>(this);
    AddRef();
    return true;
}

Uint32 cPXLanguageManager::GetCurrentLanguage() const
{
    return mCurrent.GetLanguageID();
}

bool cPXLanguageManager::SetCurrentLanguage(Uint32 language)
{
    // Changes mCurrent in place, so settings pointers handed out earlier show the new language
    // too.
    mCurrent.SetLanguage(language);
    return true;
}

Uint32 cPXLanguageManager::GetCurrentCountry() const
{
    return mCurrent.GetCountryID();
}

cIKWLanguage* cPXLanguageManager::GetCurrentCountry(Uint32 country)
{
    // Points at the member itself and adds no reference; another country gets null.
    return country == 0 || country == mCurrent.GetCountryID() ? &mCurrent : nullptr;
}

Uint32 cPXLanguageManager::LanguageFromLangID(Uint32 windowsLanguageId) const
{
    return PXLanguageFromLangID(windowsLanguageId);
}

cIKWLanguage* cPXLanguageManager::GetLanguageSettings(Uint32 language)
{
    // With language 5 current, both 0 and 5 answer mCurrent, and 6 gets null.
    return language == 0 || language == mCurrent.GetLanguageID() ? &mCurrent : nullptr;
}

bool cPXLanguageManager::GetLanguageName(cIKWString& out, Uint32 language) const
{
    const sPXLanguageInfo* info = PXFindLanguage(language == 0 ? GetCurrentLanguage() : language);
    // An id that is not found leaves the caller's string unchanged.
    if (!info)
        return false;
    out.FromChar(info->name);
    return true;
}

bool cPXLanguageManager::GetLanguageFolder(cIKWString& out, Uint32 language) const
{
    const sPXLanguageInfo* info = PXFindLanguage(language == 0 ? GetCurrentLanguage() : language);
    if (!info)
        return false;
    out.FromChar(info->folderName);
    return true;
}
