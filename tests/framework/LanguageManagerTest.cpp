/*
 * Checks the language manager both as a service found through the framework and as an object used
 * on its own. The main rule under test is that there is a single language record, which follows
 * the current language, and that 0 as an argument stands for whatever is current.
 */
#include "framework/KWServiceLookups.h"
#include "framework/cKWFrameWork.h"
#include "framework/cPXLanguageManager.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

TEST(LanguageManager, IsFoundOnlyWhileRegistered)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    EXPECT_EQ(KWGetCachedLanguageManager(), nullptr);
    cKWRefPtr<cPXLanguageManager> manager(new cPXLanguageManager());
    ASSERT_TRUE(frameWork.AddSystemService(manager));
    // The lookup returns the interface, whose address may differ from that of the whole object,
    // hence the cast before comparing.
    EXPECT_EQ(KWGetCachedLanguageManager(), static_cast<cIKWLanguageManager*>(manager.get()));
    ASSERT_TRUE(frameWork.RemoveSystemService(manager));
    // The test still holds the manager, so the null comes from its removal and not from its
    // destruction.
    EXPECT_EQ(KWGetCachedLanguageManager(), nullptr);
}

TEST(LanguageManager, HandsOutTheCurrentLanguageRecordOnly)
{
    cKWRefPtr<cPXLanguageManager> manager(new cPXLanguageManager());
    EXPECT_EQ(manager->GetCurrentLanguage(), 1u) << "English is the default";
    ASSERT_TRUE(manager->SetCurrentLanguage(4));
    cIKWLanguage* current = manager->GetLanguageSettings(0);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetLanguageID(), 4u);
    EXPECT_EQ(manager->GetLanguage(4), current);
    EXPECT_EQ(manager->GetNumberFormatter(0), current);
    // Language 3 exists as a number but is not the current one, so there is no record to hand out.
    EXPECT_EQ(manager->GetLocale(3), nullptr);
    EXPECT_EQ(manager->GetCurrentCountry(), 49u);
    EXPECT_EQ(manager->GetCurrentCountry(0), current);
    EXPECT_EQ(manager->GetCurrentCountry(44), nullptr);

    manager->SetCurrentLanguage(15);
    EXPECT_EQ(manager->GetLanguageObject(0), current) << "one record, switched in place";
    // The pointer fetched under language 4 now answers for language 15, so callers must not keep
    // it as a lasting description of one language.
    EXPECT_FALSE(current->TrafficKeepsRight());
    EXPECT_EQ(manager->GetCurrentCountry(0)->GetDrivingSide(), 0u);

    // The record counts with the manager.
    const Uint32 before = manager->AddRef();
    // Both calls raise the same counter: if the manager's answered 2, the record's answers 3. The
    // two releases that follow undo them.
    EXPECT_EQ(current->AddRef(), before + 1);
    current->Release();
    manager->Release();
}

TEST(LanguageManager, NamesAndFoldersByNumberOrCurrent)
{
    cKWRefPtr<cPXLanguageManager> manager(new cPXLanguageManager());
    manager->SetCurrentLanguage(2);
    struct sCase
    {
        // With language 2 current, the case for 0 yields UK English. Number 12 is unknown, so the
        // call returns false and leaves the text as it was.
        Uint32 language;
        bool known;
        const char* name;
        const char* folder;
    };
    const sCase cases[] = {
        {0, true, "UK English", "UKEnglsh"},
        {17, true, "Simplified Chinese", "SChinese"},
        {1, true, "English", "English"},
        {12, false, "before", "before"},
    };
    for (const sCase& c : cases)
    {
        cPXString name("before");
        cPXString folder("before");
        EXPECT_EQ(manager->GetLanguageName(name, c.language), c.known) << c.language;
        EXPECT_EQ(manager->GetLanguageFolder(folder, c.language), c.known) << c.language;
        EXPECT_EQ(name.str(), c.name);
        EXPECT_EQ(folder.str(), c.folder);
    }
    EXPECT_EQ(manager->LanguageFromLangID(0x0812), 0x14u);

    manager->SetCurrentLanguage(12);
    EXPECT_EQ(manager->GetCurrentLanguage(), 12u) << "a language without a table entry is kept";
    EXPECT_EQ(manager->GetCurrentCountry(), 0u);
    cPXString text;
    ASSERT_NE(manager->GetLanguageSettings(12), nullptr);
    // Even without a table entry the record can still format numbers, here with a comma between
    // the thousands.
    manager->GetLanguageSettings(12)->FormatInteger(1234, text);
    EXPECT_EQ(text.str(), "1,234");
}
