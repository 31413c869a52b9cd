/*
 * Declares one service reachable through two interfaces, with a single reference count in
 * cKWSystemService behind both. The settings pointers it returns lead into the service itself, so
 * they are valid no longer than it is.
 */
#pragma once

#include "framework/cIKWLanguageManager.h"
#include "framework/cKWSystemService.h"
#include "util/cPXLanguage.h"

// The language manager service. It starts with the default language, English; the application
// sets the language it finds in its settings.
class cPXLanguageManager : public cKWSystemService, public cIKWLanguageManager
{
public:
    static constexpr Sint32 kPriority = 4000000;

    cPXLanguageManager();

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override { return cKWSystemService::AddRef(); }
    Uint32 Release() override { return cKWSystemService::Release(); }

    Uint32 GetCurrentLanguage() const override;
    bool SetCurrentLanguage(Uint32 language) override;
    Uint32 GetCurrentCountry() const override;
    cIKWLanguage* GetCurrentCountry(Uint32 country) override;
    Uint32 LanguageFromLangID(Uint32 windowsLanguageId) const override;
    cIKWLanguage* GetLanguageSettings(Uint32 language) override;
    bool GetLanguageName(cIKWString& out, Uint32 language) const override;
    bool GetLanguageFolder(cIKWString& out, Uint32 language) const override;

private:
    // Private, so code outside cannot put the service on the stack or delete it through this type;
    // it ends through Release, whose delete relies on the virtual destructor.
    ~cPXLanguageManager() override = default;

    cPXLanguage mCurrent;
};
