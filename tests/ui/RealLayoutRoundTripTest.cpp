#include "tests/ui/LayoutClassFixture.h"
#include "tests/ui/LayoutScripts.h"
#include "tests/ui/RealLayoutControls.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using RealLayoutClasses = cLayoutClassFixtureOf<cRealControlWorld>;

// The caption of the last read's window with the id; "none" without that window.
std::string _Caption(cIKWWin* window)
{
    if (!window)
        return "none";
    return window->GetCaption().ToChar();
}

} // namespace

TEST_F(RealLayoutClasses, TheToolkitsOwnClassesAreMadeThroughTheRegistry)
{
    const struct
    {
        const char* script;
        bool (*isReal)(cIKWWin*);
    } cases[] = {
        {LayoutScripts::kTextRecords,
         [](cIKWWin* w) { return dynamic_cast<KWWinText*>(w) != nullptr; }},
        {LayoutScripts::kButtonRecords,
         [](cIKWWin* w) { return dynamic_cast<KWWinBtn*>(w) != nullptr; }},
        {LayoutScripts::kGenRecords,
         [](cIKWWin* w) { return dynamic_cast<KWWinGen*>(w) != nullptr; }},
        {LayoutScripts::kLineInputRecords,
         [](cIKWWin* w) { return dynamic_cast<KWWinLineInput*>(w) != nullptr; }},
        {LayoutScripts::kOptGrpRecords,
         [](cIKWWin* w) { return dynamic_cast<KWWinOptGrp*>(w) != nullptr; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        Read(c.script);
        cIKWWin* first = documents.back()->GetWindowByWindowId(1);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(c.isReal(first)) << "made by the toolkit's class, not a stand-in";
        EXPECT_EQ(Written().rfind("<LEGACY clsid=", 0), 0u);
    }
}

TEST_F(RealLayoutClasses, TheToolkitsOwnClassesReadBackWhatTheyWrite)
{
    // With areas of their own: a group or generic window of none is laid out again to its
    // gutters once a record gives them. The line input is left out: it converts its frame
    // colours through its draw surface, whose format the test display does not share.
    static constexpr const char* kGenWithAreas =
        R"--(<LEGACY clsid=KWWinGen id=1 area=(10,20,210,170) caption="Settings">
<LEGACY clsid=KWWinGen id=2 area=(0,0,120,80) titlebar=no sizeable=yes closevisible=no fill=no
 outline=off paint=no sidebar=yes minmaxdisabled=1 userdata=77 image={4a00,11} blttype=normal
 gutters=(30,5)>
)--";
    static constexpr const char* kOptGrpWithAreas =
        R"--(<LEGACY clsid=KWWinOptGrp id=1 area=(0,0,120,60) maincaption=no drawfill=yes
 gutters=(2,3) labelfont=title12 buttonfont=nameonly option="5:Five::" option="6:Six::"
 initselection=6>
)--";
    for (const char* script : {LayoutScripts::kTextRecords, LayoutScripts::kButtonRecords,
                               kGenWithAreas, kOptGrpWithAreas})
    {
        SCOPED_TRACE(script);
        ExpectRoundTrip(script);
    }
}

TEST_F(RealLayoutClasses, CaptionsAndTextsSurviveTheirRecords)
{
    Read(LayoutScripts::kButtonRecords);
    Read(Written());
    EXPECT_EQ(_Caption(documents.back()->GetWindowByWindowId(2)), "Go");
    Read(LayoutScripts::kLineInputRecords);
    Read(Written());
    EXPECT_EQ(_Caption(documents.back()->GetWindowByWindowId(1)), "0123456789");
    Read(LayoutScripts::kTextRecords);
    Read(Written());
    EXPECT_EQ(_Caption(documents.back()->GetWindowByWindowId(1)), "Plain");
}

