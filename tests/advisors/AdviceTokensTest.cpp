#include "advisors/VYRAdviceTokens.h"
#include "advisors/advice/cVYRAdvice.h"
#include "advisors/advice/cVYRAdviceSubject.h"
#include "advisors/cIVYRCitySituationAdvice.h"
#include "automata/cIVYRCitySituationManager.h"
#include "city/VYRCityGlobals.h"
#include "city/cVYRCity.h"
#include "framework/cPXLanguageManager.h"
#include "tests/advisors/AdvisorDefaults.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/CitySituationAdviceDefaults.h"
#include "tests/automata/CitySituationManagerDefaults.h"
#include "tests/city/StandIn.h"
#include "tests/ui/FontStandIn.h"
#include "tests/ui/WinBuilderStandIn.h"
#include "util/cPXDate.h"
#include "util/cPXTime.h"

namespace
{

// Reference counts are constant, so the object is not freed through Release and can live on the
// test's stack.
class cTokenMission final : public cCitySituationAdviceDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetFailureAura(Float32& radius, Float32& magnitude) const override
    {
        // The rating token shows the magnitude, -4.4 as -4. The radius has a different value, so a
        // mix-up would show.
        radius = 3.0f;
        magnitude = -4.4f;
        return true;
    }
    bool GetFailureMoney(Sint64& out) const override
    {
        out = -100;
        return true;
    }
    const cIKWString& GetSuccessText() const override { return text; }
    const cIKWString& GetFailureText() const override { return text; }
    const cIKWString& GetProgressText(Uint16) const override { return text; }
    const cIKWString& GetRewardProgressText() const override { return text; }
    const cIKWString& GetRewardUnlockedText() const override { return text; }
    cPXString text;
};

class cTokenSituations final : public cStandIn<cCitySituationManagerDefaults>
{
public:
    bool IsSourceKind(Uint32) const override { return false; }
    Uint32 GetOfferCount() const override { return 0; }
    bool SelectOfferedSituation(cIKWUnknown*, cIVYRCitySituationAdvice*) override { return false; }
    cIVYRCitySituationAdvice* GetCurrentMission() override { return mission; }
    // Counted from 0, while the token counts from 1 and shows this as 2.
    Sint32 GetCurrentTargetIndex() override { return 1; }
    Sint32 GetTargetCount() override { return 3; }
    Sint32 GetRemainingTargetCount() override { return 2; }
    void GetCurrentTargetName(cIKWString& out) override { out.FromChar("Harbour"); }
    void GetSuccessAura(Float32& radius, Float32& magnitude) override
    {
        radius = 1.0f;
        // Expected as +3: rounded to the nearest whole number and given a sign.
        magnitude = 2.6f;
    }
    // Only the low 32 bits are shown.
    Sint64 GetSuccessMoney() override { return 0x100000000LL + 500; }
    Float32 GetTimeLimit() const override { return 0.0f; }
    Float32 GetTimeRemaining() const override { return 0.0f; }
    // Null until a test sets it; without a mission the failure tokens count as unknown.
    cIVYRCitySituationAdvice* mission = nullptr;
};

// An advisor with a name.
class cNamedAdvisor final : public cAdvisorDefaults
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool Init(Uint32) override { return true; }
    bool Shutdown() override { return true; }
    // Matches the advisor id the fixture gives its advice, which ties the name to that advice.
    Uint32 GetAdvisorID() override { return 0x40; }
    cIVYRAdvice* FindAdviceBySerial(Uint32) override { return nullptr; }
    bool OnAdvisorTick(Uint32) override { return true; }
    bool QueueEvent(Uint32, cIVYRAdviceSubject*) override { return true; }
    cIKWString& GetName() override { return name; }
    cPXString name;
};

// A font of 10 pixels a character and 12 a line that cuts a text to the box it is given.
class cCuttingFont final : public cFontStandIn
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    Uint32 GetRenderMode() override { return 1; }
    void SetRenderMode(Uint32) override {}
    Sint32 GetLineHeight() override { return 12; }
    // At 10 pixels a character a box of 200 fits 20, so a longer text keeps 19 characters plus the
    // one-character ellipsis. The box must have room for the ellipsis, since the subtraction is
    // unsigned. The box is kept for the test to inspect, and the result is the length before
    // cutting.
    Uint32 EllipsizeText(cIKWString& text, const cIKWString& ellipsis, const KWRect& area,
                         bool keep) override
    {
        box = area;
        const Uint32 length = text.Strlen();
        const Uint32 fits = static_cast<Uint32>(area.right - area.left) / 10;
        if (!keep && length > fits)
        {
            cPXString cut(text.ToChar(), static_cast<Sint32>(fits - ellipsis.Strlen()));
            cut.Append(ellipsis);
            text.Copy(cut);
        }
        return length;
    }
    KWRect box{};
};

class cEllipsisBuilder final : public cWinBuilderServiceStandIn
{
public:
    // One font id and one text id get an answer; others get null.
    cIKWFont* GetFontStyle(Uint32 id) override { return id == 0x68963c4c ? &font : nullptr; }
    cIKWString* GetText(Uint32 id) override { return id == 0x5377be31 ? &ellipsis : nullptr; }
    cCuttingFont font;
    cPXString ellipsis{"~"};
};

// A token and what it gives: the text, or the unknown-token text when not handled.
struct sTokenCase
{
    std::string token;
    std::string text;
    bool handled;
};

class AdviceTokens : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        ASSERT_TRUE(frameWork.AddSystemService(languages));
        ASSERT_TRUE(Run("game = {} advices = { {type = 1, guid = 0x77, title = 't',"
                        " class_id = 0x8a09f5f4} }"));
        MakeSystem();
        advice = new cVYRAdvice();
        ASSERT_TRUE(advice->Load(1));
        advice->SetAdvisorID(0x40);
        language = languages->GetLanguageSettings(0);
        ASSERT_NE(language, nullptr);
    }
    void TearDown() override
    {
        // Tests may leave the advice pushed or stop early at a failed ASSERT, so the stack is
        // emptied here while the system still exists.
        while (system->GetContextAdvice())
            system->PopContextAdvice();
        // The slot may point at a local of the finished test, which no longer exists.
        gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = nullptr;
        frameWork.RemoveSystemService(languages);
        cAdvisorFixture::TearDown();
    }
    // Expected texts come from the language object itself, so the cases do not depend on how it
    // groups digits.
    std::string Grouped(Sint64 v)
    {
        cPXString out;
        EXPECT_TRUE(language->FormatInteger(v, out));
        return out.c_str();
    }
    std::string Money(Sint64 v)
    {
        cPXString out;
        // The two bytes are the section sign in UTF-8, used as the currency symbol.
        EXPECT_TRUE(language->FormatMoney(v, out, cPXString("\xC2\xA7")));
        return out.c_str();
    }
    void Check(const std::vector<sTokenCase>& cases)
    {
        for (const sTokenCase& c : cases)
        {
            // Compared after the call, so a value left on the Lua stack shows up, for failing
            // tokens as well.
            const int top = lua->GetTop();
            cPXString out;
            EXPECT_EQ(ExpandAdviceToken(cPXString(c.token.c_str()), out, system.get()), c.handled)
                << c.token;
            EXPECT_EQ(out.c_str(), c.text) << c.token;
            EXPECT_EQ(lua->GetTop(), top) << c.token << ": the stack is restored";
        }
    }
    // An unhandled token still writes output, with the token spelled as it was given.
    static std::string Unknown(const std::string& t) { return "%UNKNOWN TOKEN --" + t + "--%"; }

    cKWRefPtr<cPXLanguageManager> languages{new cPXLanguageManager()};
    cIKWLanguage* language = nullptr;
    cKWRefPtr<cVYRAdvice> advice;
};

TEST_F(AdviceTokens, NamedTokensAreTrimmedAndCaseFree)
{
    // Without an advice in context the link has 16 zeros: eight digits for the advisor and eight
    // for the serial.
    Check({{"  LINK_ID ", "vyr://advice/0000000000000000", true},
           {"sit_link_id", "vyr://advice/0000000000000000", true},
           {"advisor", Unknown("advisor"), false},
           {"building_initial_cost", Unknown("building_initial_cost"), false},
           {"num_targets", Unknown("num_targets"), false}});

    cKWRefPtr<cTestAdvisorObject> advisor(new cTestAdvisorObject(nullptr));
    advisor->id = 0x40;
    system->AddAdvisor(advisor.get());
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
    subject->SetValue1(1500);
    // With all 32 bits set the cost must widen as unsigned, to 4294967295 rather than -1.
    subject->SetValue2(0xffffffff);
    advice->SetSubject(subject.get());
    system->PushContextAdvice(advice.get());
    char link[64];
    std::snprintf(link, sizeof link, "vyr://advice/00000040%08x", advice->GetSerial());
    // The test advisor has an empty name, which counts as handled: an empty text is not the same
    // as an unknown token.
    Check({{"Link_Id", link, true},
           {"advisor", "", true},
           {"building_initial_cost", Money(1500), true},
           {"building_monthly_cost", Money(0xffffffffLL), true}});
    system->RemoveAdvisor(0x40);
}

TEST_F(AdviceTokens, TheAdvisorsNameIsCutToOneLineOfTwoHundred)
{
    cNamedAdvisor advisor;
    system->AddAdvisor(&advisor);
    system->PushContextAdvice(advice.get());
    const std::string longName(30, 'n');
    // 30 characters need 300 pixels, more than the 200 the line allows.
    advisor.name.FromChar(longName.c_str());
    // Without a window builder the name stands whole.
    Check({{"advisor", longName, true}});
    cKWRefPtr<cEllipsisBuilder> builder(new cEllipsisBuilder());
    ASSERT_TRUE(frameWork.AddSystemService(builder));
    Check({{"advisor", std::string(19, 'n') + "~", true}});
    EXPECT_EQ(builder->font.box.left, 0);
    EXPECT_EQ(builder->font.box.top, 0);
    EXPECT_EQ(builder->font.box.right, 200);
    EXPECT_EQ(builder->font.box.bottom, 12);
    advisor.name.FromChar("Ada");
    Check({{"advisor", "Ada", true}});
    frameWork.RemoveSystemService(builder);
    // The advisor is a local of this test, so the system must drop it before it goes out of scope.
    system->RemoveAdvisor(0x40);
}

TEST_F(AdviceTokens, MissionTokensAskTheCitySituationManager)
{
    cKWRefPtr<cVYRCity> city(new cVYRCity());
    SetVYRCity(city.get());
    cTokenSituations situations;
    gVYRCachedCitySubsystems[kVYRSubsystemCitySituationManager] = &situations;
    Check({{"mission_target", "Harbour", true},
           {"num_targets", "3", true},
           {"cur_target_index", "2", true},
           {"num_targets_remaining", "2", true},
           {"mission_mayor_rating", "+3", true},
           {"mission_money", "+500", true},
           {"mission_failure_money", Unknown("mission_failure_money"), false},
           {"mission_failure_mayor_rating", Unknown("mission_failure_mayor_rating"), false}});
    cTokenMission mission;
    situations.mission = &mission;
    Check({{"mission_failure_money", "-100", true}, {"mission_failure_mayor_rating", "-4", true}});
    ClearVYRCity(city.get());
}

TEST_F(AdviceTokens, ExpressionsAreFormattedByTheirPrefix)
{
    cPXDate date;
    date.SetDate(7, 4, 2003);
    const cPXTime stamp(date, 13, 45, 0);
    cPXString day;
    ASSERT_TRUE(language->FormatDate(7, 4, 2003, day));
    cPXString time;
    ASSERT_TRUE(
        language->FormatTime(13, 45, static_cast<Sint32>(stamp.GetSeconds() % 60), time, 0));
    ASSERT_TRUE(Run("seven = 7 note = 'a text'"));
    // S gives plain digits, P a percent sign, M money, D a date from a day number and T a time
    // from seconds; with no prefix, or with x, the number is grouped. Fractions are dropped
    // towards zero, so -1234567.9 gives -1234567, and NaN gives 0. Nil, a table and a syntax error
    // are not handled.
    Check({
        {"S@1234567.9", "1234567", true},
        {"s@-1234567.9", "-1234567", true},
        {"1234567.9", Grouped(1234567), true},
        {"x@1234567.9", Grouped(1234567), true},
        {"P@12.7", Grouped(12) + "%", true},
        {"M@-250", Money(-250), true},
        {"D@" + std::to_string(date.GetDayNumber()), day.c_str(), true},
        {"T@" + std::to_string(stamp.GetSeconds()), time.c_str(), true},
        {"S@seven * 6", "42", true},
        {"S@0/0", "0", true},
        {"S@1e300", "-1", true},
        {" note ", "a text", true},
        {"@", Unknown("@"), false},
        {"nil", Unknown("nil"), false},
        {"{}", Unknown("{}"), false},
        {"S@)(", Unknown("S@)("), false},
    });
    // A separate call, so that 41 + 1 is the last expression evaluated before _dasd_ is read.
    Check({{"S@41 + 1", "42", true}});
    EXPECT_EQ(lua.Eval("_dasd_"), "42") << "the last value stays";
}

TEST_F(AdviceTokens, GameObjectsOfTheObjectTagGiveTheirText)
{
    cKWRefPtr<cPXString> text(cPXString::Create());
    text->FromChar("Zoning Office");
    system->SetGameObject("office", static_cast<cIKWString*>(text.get()));
    cKWRefPtr<cVYRAdviceSubject> subject(new cVYRAdviceSubject());
    // The subject is then reachable as game.l_place_subject: an object of another kind, which is
    // not taken for text.
    system->SetGameNumberWithSubject("l_place", 1.0, subject.get());
    Check({{"game.office", "Zoning Office", true},
           {"game.l_place_subject", Unknown("game.l_place_subject"), false}});
    // The script side drops its references, _dasd_ included because it keeps the last value. The
    // zero threshold then makes Lua collect while text and subject are still in scope.
    ASSERT_TRUE(Run("game.office = nil game.l_place_subject = nil _dasd_ = nil"));
    lua->SetGCThreshold(0);
}

} // namespace
