#pragma once

#include "platform/PXPlatformLocale.h"
#include "util/PXLanguages.h"
#include "util/cIKWLanguage.h"
#include "util/cPXCriticalSection.h"

#include <memory>
#include <string>

// A language record: the language's table entry and the system locale data it formats by. When
// that locale is not installed, or the language has none, it formats as the base data does:
// "," groups, "." decimals, money as "-§1,234", dates as "7/4/2004" and times as "9:05:03".
// It may be switched to another language while other threads format through it. An embedded
// record counts with its owner; one without an owner never destroys itself.
class cPXLanguage : public cIKWLanguage
{
public:
    explicit cPXLanguage(Uint32 language = kPXLanguageDefault, cIKWUnknown* owner = nullptr);
    ~cPXLanguage() override;
    cPXLanguage(const cPXLanguage&) = delete;
    cPXLanguage& operator=(const cPXLanguage&) = delete;

    void SetLanguage(Uint32 language);
    // Whether the language's own locale data is in use.
    bool HasLocaleData() const;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    Uint32 GetLanguageID() const override;
    Uint32 GetCountryID() const override;
    bool GetName(cIKWString& out) const override;
    bool GetFolderName(cIKWString& out) const override;
    bool TrafficKeepsRight() const override;

    bool FormatInteger(Sint64 value, cIKWString& out) const override;
    bool FormatNumber(Float64 value, const char* format, cIKWString& out) const override;
    bool FormatMoney(Sint64 amount, cIKWString& out, const cIKWString& currency) const override;
    bool FormatMoney(Float64 amount, cIKWString& out, const cIKWString& currency,
                     const char* format) const override;
    bool FormatCurrency(Sint64 amount, cIKWString& out, Uint32 flags) const override;
    bool FormatDate(Uint32 month, Uint32 day, Sint32 year, cIKWString& out,
                    Uint32 style) const override;
    bool FormatTime(Sint32 hour, Sint32 minute, Sint32 second, cIKWString& out,
                    Uint32 style) const override;
    bool GetDecimalSeparator(cIKWString& out) const override;
    Sint32 CompareText(const cIKWString& a, const cIKWString& b, bool caseSensitive) const override;

    using cIKWLanguage::FormatDate;
    using cIKWLanguage::FormatTime;

private:
    std::string _Money(const std::string& quantity, bool negative, const std::string& symbol) const;

    mutable cPXCriticalSection mLock;
    cIKWUnknown* const mpOwner;
    Uint32 mRefCount = 0;
    Uint32 mLanguage = kPXLanguageBase;
    const sPXLanguageInfo* mpInfo = nullptr;
    std::unique_ptr<cPXPlatformLocale> mpLocale;
    bool mbLocaleData = false;
    sPXPlatformNumberFormat mNumbers;
    std::string mDateFormat;
    std::string mTimeFormat;
};
