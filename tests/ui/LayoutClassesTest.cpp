#include "tests/ui/LayoutClassFixture.h"
#include "tests/ui/LayoutControls.h"
#include "tests/ui/LayoutScripts.h"
#include "ui/layout/KWWinCustom.h"
#include "ui/layout/classes/cKWWinGenDefaultHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using cLines = cLayoutLines;
using sCallCase = sLayoutCallCase;
using LayoutClasses = cLayoutClassFixture;

} // namespace

TEST_F(LayoutClasses, TextAttributesReachTheControl)
{
    ExpectCalls("KWWinText",
                {
                    {"", "SetAlignment", {}},
                    {"align=center", "SetAlignment", {"SetAlignment 4"}},
                    {"align=4", "SetAlignment", {"SetAlignment 4"}},
                    {"align=rightbottom", "SetAlignment", {"SetAlignment 8"}},
                    {"align=9", "SetAlignment", {"SetAlignment 9"}},
                    {"notify=yes", "SetFlag", {"SetFlag 0x1 1"}},
                    {"wrapped=no opaque=no", "SetFlag", {"SetFlag 0x2 0", "SetFlag 0x4 0"}},
                    {"opaque=2", "SetFlag", {"SetFlag 0x4 1"}},
                    {"opaque=\"no\"", "SetFlag", {}},
                    {"font=title12", "SetFont", {"SetFont 0x4a809901"}},
                    {"font=0x12", "SetFont", {"SetFont 0x12"}},
                    // A name that is no script word is only kept.
                    {"font=nameonly", "SetFont", {}},
                    {"forecolor=(300,-1,0)", "SetColorNative", {"SetColorNative 0 0x100ff2c"}},
                    {"bkgcolor=(1,2,3)", "SetColorNative", {"SetColorNative 1 0x1030201"}},
                    {"forecolor=(1,2)", "SetColorNative", {}},
                    {"gutters=(-3,200)", "SetGutters", {"SetGutters -3 -56"}},
                    {"", "SetGutters", {"SetGutters 0 0"}},
                    {"gutters=(5)", "SetGutters", {"SetGutters 0 0"}},
                    {"textoffsets=(1,-2)", "SetTextOffsets", {"SetTextOffsets 1 -2"}},
                    // Its presence counts, in both passes.
                    {"autofit", "AutoFit", {"AutoFit 0 0", "AutoFit 0 0"}},
                    {"autofit=no", "AutoFit", {"AutoFit 0 0", "AutoFit 0 0"}},
                    {"", "AutoFit", {}},
                });
}

TEST_F(LayoutClasses, TextAlignmentIsReadOnceTheWindowIsLive)
{
    Calls("KWWinText", {"align=center", "", {}});
    cLines order;
    for (const std::string& line : LayoutLog())
    {
        if (line.rfind("init", 0) == 0 || line.rfind("SetAlignment", 0) == 0)
            order.push_back(line.substr(0, line.find(' ')));
    }
    EXPECT_EQ(order, (cLines{"init", "SetAlignment"}));
}

TEST_F(LayoutClasses, TextWordsThatNoReaderReadsChangeNothing)
{
    Calls("KWWinText", {"", "", {}});
    const cLines plain = LayoutLog();
    Calls("KWWinText", {"defcolor=(1,2,3) dbgdrawarea=yes", "", {}});
    EXPECT_EQ(LayoutLog(), plain);
}

TEST_F(LayoutClasses, TextIsWrittenBack)
{
    Read(LayoutScripts::kTextRecords);
    const struct
    {
        Uint32 id;
        const char* attributes;
    } cases[] = {
        {1, "align=lefttop notify=no wrapped=yes opaque=yes gutters=(0,0) textoffsets=(0,0) >\n"},
        {2, "font=title12 align=rightbottom notify=yes wrapped=no opaque=no "
            "forecolor=(10,20,30) bkgcolor=(200,100,0) gutters=(-3,-56) textoffsets=(1,-2) "
            "autofit >\n"},
        {3, "font=0x4a809903 align=center notify=no wrapped=yes opaque=yes gutters=(0,0) "
            "textoffsets=(0,0) autofit >\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassPart(c.id), c.attributes) << c.id;
    // Clearing the opaque flag leaves the window's transparent pixel buffer on.
    EXPECT_NE(Written().find("opaque=no"), std::string::npos);
    cTestText* text = Window<cTestText>(2);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetFlag(kKWWinFlagPixelBufferTransparent));

    Calls("KWWinText", {"align=9 font=nameonly", "", {}});
    EXPECT_EQ(ClassPart(1),
              "align=lefttop notify=no wrapped=yes opaque=yes gutters=(0,0) textoffsets=(0,0) >\n");
}

TEST_F(LayoutClasses, ButtonAttributesReachTheControl)
{
    ExpectCalls(
        "KWWinBtn",
        {
            {"toggle=on triggerondown=1", "SetBtnFlag", {"SetBtnFlag 0x1 1", "SetBtnFlag 0x2 1"}},
            // Fill, tip delay and tip time-out are set when the attribute says no.
            {"fill=no", "SetBtnFlag", {"SetBtnFlag 0x10 1"}},
            {"fill=yes tipsdelay=yes tipstimeout=no",
             "SetBtnFlag",
             {"SetBtnFlag 0x10 0", "SetBtnFlag 0x200 0", "SetBtnFlag 0x400 1"}},
            // The caption is read between the passes: "showcaption" comes again after it.
            {"caption=\"Go\" showcaption=no",
             "SetBtnFlag",
             {"SetBtnFlag 0x4 0", "SetBtnFlag 0x4 0"}},
            {"", "SetStyle", {"SetStyle 0 null null"}},
            {"image={4a00,10}", "SetStyle", {"SetStyle 0 64x16 (0,0,64,16)"}},
            {"style=label image={4a00,10}", "SetStyle", {"SetStyle 1 64x16 (0,0,64,16)"}},
            {"style=standardfixed", "SetStyle", {"SetStyle 2 null null"}},
            {"style=standard image={4a00,99}", "SetStyle", {"SetStyle 2 null null"}},
            {"style=toggle", "SetStyle", {"SetStyle 3 null null"}},
            {"style=togglebtnfixed image={4a00,11}", "SetStyle", {"SetStyle 3 32x8 (0,0,32,8)"}},
            {"style=radiobtn", "SetStyle", {"SetStyle 4 null null"}},
            {"style=checkbox", "SetStyle", {"SetStyle 4 null null"}},
            {"style=radiocheck", "SetStyle", {"SetStyle 4 null null"}},
            {"style=standardhilite", "SetStyle", {"SetStyle 0 null null"}},
            {"style=standardhilitefixed", "SetStyle", {"SetStyle 0 null null"}},
            {"style=noimage", "SetStyle", {"SetStyle 0 null null"}},
            {"style=radio", "SetStyle", {"SetStyle 0 null null"}},
            {"style=radiocheckall", "SetStyle", {"SetStyle 0 null null"}},
            {"", "SetFont", {"SetFont main9"}},
            {"font=title12", "SetFontID", {"SetFontID 0x4a809901"}},
            {"font=title12", "SetFont", {}},
            {"font=nameonly", "SetFont", {}},
            {"font=nameonly", "SetFontID", {}},
            {"colorfonthilitedbkg=(1,1,1) colorfontnormal=(2,2,2) colorfontdisabled=(1,2,3)",
             "SetColor",
             {"SetColor 0 0x1020202", "SetColor 4 0x1030201", "SetColor 3 0x1010101"}},
            {"colorfontnormalbkg=(1,2,3) colorfonthilited=(4,5,6) colorfontdisabledbkg=(7,8,9)",
             "SetColor",
             {"SetColor 2 0x1060504", "SetColor 1 0x1030201", "SetColor 5 0x1090807"}},
            {"gutters=(3,5)", "SetGuttersSymmetric", {"SetGuttersSymmetric 3 5"}},
            {"gutters=(7,x)", "SetGuttersSymmetric", {"SetGuttersSymmetric 7 0"}},
            {"gutters=(1,2,3,4)", "SetGutters", {"SetGutters 1 2 3 4"}},
            {"gutters=(1,2,3)", "SetGutters", {}},
            {"gutters=(1,2,3)", "SetGuttersSymmetric", {}},
            {"align=left", "SetAlign", {"SetAlign 1"}},
            {"align=right", "SetAlign", {"SetAlign 2"}},
            {"align=center", "SetAlign", {"SetAlign 0"}},
            {"align=1", "SetAlign", {}},
            {"tiptext=Press", "SetTipText", {"SetTipText Press"}},
            {"tiptext=Press tipres={4a00,20}",
             "SetTipText",
             {"SetTipText Press", "SetTipText from the resource"}},
            {"tipres={4a00,21}", "SetTipText", {}},
            {"tipoffsets=(-4,6)", "SetTipOffsets", {"SetTipOffsets -4 6"}},
            {"", "SetTipFlags", {"SetTipFlags 0x1000000"}},
            {"tipflag=0x22", "SetTipFlags", {"SetTipFlags 0x22"}},
            {"", "SetSound", {"SetSound 0 0x0", "SetSound 1 0x0"}},
            {"btnclicksnd={1,2} btnupsnd={3,ffff}",
             "SetSound",
             {"SetSound 0 0x2", "SetSound 1 0xffff"}},
        });
}

TEST_F(LayoutClasses, ButtonsAreWrittenBack)
{
    Read(LayoutScripts::kButtonRecords);
    const struct
    {
        Uint32 id;
        const char* attributes;
    } cases[] = {
        {1, "toggle=off triggerondown=off showcaption=no fill=yes autosize=yes wrapcaption=no "
            "shiftcaption=yes tips=no tipsdelay=no tipstimeout=no gutters=(0,0,0,0) tiptext=\"\" "
            "tipoffsets=(0,0) tipflag=0x01000000 align=center >\n"},
        {2, "image={00004a00,00000010} font=title12 colorfontnormal=(1,2,3) "
            "colorfonthilitedbkg=(250,251,252) toggle=on triggerondown=on showcaption=no fill=no "
            "autosize=yes wrapcaption=no shiftcaption=no tips=no tipsdelay=yes tipstimeout=no "
            "style=radiocheck gutters=(3,5,3,5) tiptext=\"from the resource\" "
            "tipres={00004a00,00000020} tipoffsets=(-4,6) tipflag=0x00000022 align=right "
            "btnclicksnd={00000001,00000002} btnupsnd={00000000,00000007} >\n"},
        // An image key that loads nothing is kept and written all the same.
        {3, "image={00004a00,00000099} toggle=off triggerondown=off showcaption=no fill=yes "
            "autosize=yes wrapcaption=no shiftcaption=yes tips=no tipsdelay=no tipstimeout=no "
            "style=label gutters=(1,2,3,4) tiptext=\"\" tipoffsets=(0,0) tipflag=0x00000000 "
            "align=center >\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassPart(c.id), c.attributes) << c.id;

    // A sound key of group and instance 0 is read, but not written.
    Calls("KWWinBtn", {"btnclicksnd={0,0} tipres={0,0}", "", {}});
    const std::string written = ClassPart(1);
    EXPECT_EQ(written.find("btnclicksnd"), std::string::npos) << written;
    EXPECT_EQ(written.find("tipres"), std::string::npos) << written;
}

TEST_F(LayoutClasses, GenericWindowAttributesReachTheWindow)
{
    ExpectCalls(
        "KWWinGen",
        {
            // "titlebar", "fill", "outline" and "paint" set their flag when they say no.
            {"titlebar=no", "SetGenFlag", {"SetGenFlag 0x1000 1"}},
            {"titlebar=yes", "SetGenFlag", {"SetGenFlag 0x1000 0"}},
            {"sidebar=yes moveable=no", "SetGenFlag", {"SetGenFlag 0x1 0", "SetGenFlag 0x10000 1"}},
            {"paint=off outline=false fill=0 closedisabled=3",
             "SetGenFlag",
             {"SetGenFlag 0x100 1", "SetGenFlag 0x2000 1", "SetGenFlag 0x4000 1",
              "SetGenFlag 0x8000 1"}},
            {"paint=\"no\"", "SetGenFlag", {}},
            {"userdata=77", "SetUserData", {"SetUserData 0x4d"}},
            {"", "SetUserData", {}},
            // Without an image the blit type has no effect.
            {"blttype=normal", "SetImageAndBltType", {}},
            {"image={4a00,10}", "SetImageAndBltType", {"SetImageAndBltType 0"}},
            {"image={4a00,10} blttype=7", "SetImageAndBltType", {"SetImageAndBltType 1"}},
            {"image={4a00,10} blttype=no", "SetImageAndBltType", {"SetImageAndBltType 0"}},
            {"image={4a00,10} blttype=tiled", "SetImageAndBltType", {"SetImageAndBltType 0"}},
            {"blttype=edge image={4a00,10}", "SetImageAndBltType", {"SetImageAndBltType 2"}},
            {"image={4a00,10} blttype=normal", "SetImageAndBltType", {"SetImageAndBltType 1"}},
            {"image={4a00,99} blttype=normal", "SetImageAndBltType", {}},
            {"gutters=(300,5)", "SetGutters", {"SetGutters 44 5"}},
            {"gutters=(3)", "SetGutters", {}},
            // Every generic window gets the default handler before its base attributes and Init.
            {"", "handler", {"handler 0x0"}},
        });
}

TEST_F(LayoutClasses, TheDefaultHandlerTakesOnlyTheInitialisation)
{
    Read("<LEGACY clsid=KWWinGen id=1>");
    cTestGenWindow* window = Window<cTestGenWindow>(1);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->handler);
    cKWRefPtr<cIKWWinGenHandler> asked;
    EXPECT_TRUE(window->handler->QueryInterface(kKWWinGenHandlerIID, asked.AsPPVoid()));
    EXPECT_FALSE(window->handler->QueryInterface(kKWWinGenIID, asked.AsPPVoid()));
    KWWinMsg msg{kKWWinGenMsgInit, 0, 0, 0};
    EXPECT_FALSE(window->handler->HandleMsg(window, &msg));
    EXPECT_TRUE(window->handler->HandleMsgFields(window, kKWWinGenMsgInit, 0, 0, 0));
    EXPECT_FALSE(window->handler->HandleMsgFields(window, 0xa2bf8ad1, 0, 0, 0));

    // It holds the layout module while it lives.
    const Uint32 held = KWGetWinLayoutCOMDirector()->GetRefCount();
    window->handler.Reset();
    EXPECT_EQ(KWGetWinLayoutCOMDirector()->GetRefCount(), held - 1);
}

TEST_F(LayoutClasses, GenericWindowsAreWrittenBack)
{
    Read(LayoutScripts::kGenRecords);
    const struct
    {
        Uint32 id;
        const char* attributes;
    } cases[] = {
        // A window that never had an image writes its first blit type.
        {1, "blttype=edge userdata=0 moveable=yes sizeable=no defaultkeys=yes closevisible=yes "
            "gobackvisible=no minmaxvisible=no closedisabled=no gobackdisabled=no "
            "minmaxdisabled=no titlebar=yes fill=yes outline=yes paint=yes sidebar=no "
            "gutters=(4,4) >\n"},
        {2, "image={00004a00,00000011} blttype=normal userdata=77 moveable=yes sizeable=yes "
            "defaultkeys=yes closevisible=no gobackvisible=no minmaxvisible=no closedisabled=no "
            "gobackdisabled=no minmaxdisabled=yes titlebar=no fill=no outline=no paint=no "
            "sidebar=yes gutters=(44,5) >\n"},
        {3, "image={00004a00,00000010} blttype=tiled userdata=0 moveable=yes sizeable=no "
            "defaultkeys=yes closevisible=yes gobackvisible=no minmaxvisible=no closedisabled=no "
            "gobackdisabled=no minmaxdisabled=no titlebar=yes fill=yes outline=yes paint=yes "
            "sidebar=no gutters=(4,4) >\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassPart(c.id), c.attributes) << c.id;
    // The older class name is written as the class's own.
    EXPECT_EQ(Written().find("TRHWinGen"), std::string::npos);
}

TEST_F(LayoutClasses, UserDataFromTheTopHalfIsWrittenSignedAndNotReadBack)
{
    Read("<LEGACY clsid=KWWinGen id=1 userdata=0x80000005>");
    const std::string written = Written();
    EXPECT_NE(written.find(" userdata=-2147483643 "), std::string::npos) << written;
    Read(written);
    cTestGenWindow* window = Window<cTestGenWindow>(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetUserData(), 0u);
}

TEST_F(LayoutClasses, BarsComeFromTheirTextsOncePerId)
{
    Read(LayoutScripts::kGenBars);
    cLines bars;
    for (const std::string& line : LayoutLog())
    {
        if (line.rfind("Add", 0) == 0)
            bars.push_back(line);
    }
    // A divider reaching past the largest bottom a window has is not asked for; texts with too
    // few numbers, and values that are no texts, are passed by.
    EXPECT_EQ(bars, (cLines{"AddDivider 0x5 40", "AddDivider 0x5 60", "AddDivider 0x6 2147483639",
                            "AddFlatRect 0x9 0 0 (1,2,3,4)"}));
    cTestGenWindow* window = Window<cTestGenWindow>(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->bars.size(), 3u);
    EXPECT_EQ(Written().find("divider"), std::string::npos);
    EXPECT_EQ(Written().find("bluebar"), std::string::npos);
}

TEST_F(LayoutClasses, FlatRectangleStylesAndEdges)
{
    ExpectCalls("KWWinFlatRect",
                {
                    {"", "SetStyle", {"SetStyle 0x0"}},
                    {"style=left style=raised", "SetStyle", {"SetStyle 0x11"}},
                    {"style=all", "SetStyle", {"SetStyle 0xf"}},
                    {"style=lrb", "SetStyle", {"SetStyle 0xd"}},
                    {"style=trb style=sunken style=nofill", "SetStyle", {"SetStyle 0x6e"}},
                    {"style=center style=\"left\" style", "SetStyle", {"SetStyle 0x0"}},
                    {"", "SetEdgeColor", {}},
                    {"colortop=(1,2,3) colorleft=(4,5,6) colorright=(7,8)",
                     "SetEdgeColor",
                     {"SetEdgeColor 0 4 5 6", "SetEdgeColor 1 1 2 3"}},
                });

    const struct
    {
        const char* attributes;
        const char* written;
    } cases[] = {
        {"style=all", "colorleft=(0,0,0) colortop=(0,0,0) colorright=(0,0,0) colorbottom=(0,0,0) "
                      "style=left style=top style=right style=bottom >\n"},
        // The colours a bevel style gives are written, and so are colours given after it.
        {"style=raised colorright=(1,2,3)",
         "colorleft=(192,192,192) colortop=(192,192,192) colorright=(1,2,3) "
         "colorbottom=(64,64,64) style=raised >\n"},
    };
    for (const auto& c : cases)
    {
        Calls("KWWinFlatRect", {c.attributes, "", {}});
        EXPECT_EQ(ClassPart(1), c.written) << c.attributes;
    }
}

TEST_F(LayoutClasses, TickerMessagesTakeTheColoursBeforeThem)
{
    ExpectCalls(
        "KWWinTextTicker",
        {
            {"speed=4 frequency=20", "SetSpeed", {"SetSpeed 4"}},
            {"speed=4 frequency=20", "SetFrequency", {"SetFrequency 20"}},
            {"", "SetFont", {"SetFont main9"}},
            {"font=title12", "SetFont", {"SetFont title12"}},
            {"font=nameonly", "SetFont", {}},
            {"message=\"A\" forecolor=(1,2,3) message=\"B\" bkgcolor=(4,5,6) message=C "
             "forecolor=(7,8,9)",
             "AddMessage",
             {"AddMessage A 0xffffffff 0x0 0x0 -> 1", "AddMessage B 0x1030201 0x0 0x0 -> 2",
              "AddMessage C 0x1030201 0x1060504 0x0 -> 3"}},
            {"forecolor=(1,2) bkgcolor=5 message=A message=5 message",
             "AddMessage",
             {"AddMessage A 0xffffffff 0x0 0x0 -> 1"}},
            // Without a font the ticker drops its messages.
            {"font=nameonly message=A", "AddMessage", {"AddMessage A 0xffffffff 0x0 0x0 -> 0"}},
        });

    const struct
    {
        const char* attributes;
        const char* written;
    } cases[] = {
        {"", "speed=2 frequency=50 >\n"},
        {"font=title12 speed=4 message=A", "font=title12 speed=4 frequency=50 >\n"},
        {"font=nameonly frequency=7", "font=nameonly speed=2 frequency=7 >\n"},
        // A font id without a name is written in decimal.
        {"font=0x4a809903", "font=1249941763 speed=2 frequency=50 >\n"},
    };
    for (const auto& c : cases)
    {
        Calls("KWWinTextTicker", {c.attributes, "", {}});
        EXPECT_EQ(ClassPart(1), c.written) << c.attributes;
    }
}

TEST_F(LayoutClasses, FoldersKeepTheirTabsInOrder)
{
    ExpectCalls("KWWinFolders",
                {
                    {"font=main9 image={4a00,11}", "SetFont", {"SetFont main9"}},
                    {"font=main9 image={4a00,11}", "SetTabImage", {"SetTabImage 32x8"}},
                    {"", "SetFont", {}},
                    {"font=nameonly image={4a00,99}", "SetFont", {}},
                    {"font=nameonly image={4a00,99}", "SetTabImage", {}},
                    {"listelement=One listelement=\"Two\" listelement=3 listelement",
                     "ClearTabs",
                     {"ClearTabs"}},
                    {"listelement=One listelement=\"Two\" listelement=3 listelement",
                     "AddTab",
                     {"AddTab One 0x0", "AddTab Two 0x0"}},
                });

    const struct
    {
        const char* attributes;
        const char* written;
    } cases[] = {
        {"font=main9 image={4a00,11} listelement=\"One\" listelement=Two listelement=\"Three\"",
         "font=main9 image={00004a00,00000011} listelement=\"One\" listelement=\"Two\" "
         "listelement=\"Three\" >\n"},
        // A key that loads nothing is kept; one that does not scan is not.
        {"image={4a00,99}", "image={00004a00,00000099} >\n"},
        {"image={4a00}", ">\n"},
        {"font=nameonly", "font=nameonly >\n"},
    };
    for (const auto& c : cases)
    {
        Calls("KWWinFolders", {c.attributes, "", {}});
        EXPECT_EQ(ClassPart(1), c.written) << c.attributes;
    }
}

TEST_F(LayoutClasses, CustomWindowsHaveOnlyTheBaseAttributes)
{
    Read("<LEGACY clsid=KWWinCustom id=1 caption=\"Mine\" speed=3>"
         "<LEGACY clsid=0x7e57dead id=2 area=(1,2,3,4) style=left>");
    EXPECT_EQ(ClassPart(1), ">\n");
    EXPECT_EQ(ClassPart(2), ">\n");
    cIKWWin* stand = documents.back()->GetWindowByWindowId(2);
    ASSERT_NE(stand, nullptr);
    cKWRefPtr<cIKWUnknown> custom;
    EXPECT_TRUE(stand->QueryInterface(kKWWinCustomIID, custom.AsPPVoid()));
    KWRect area;
    stand->GetArea(area);
    EXPECT_EQ(LayoutRect(area), "(1,2,3,4)");
}

TEST_F(LayoutClasses, EveryClassReadsBackWhatItWrites)
{
    for (const char* script : {LayoutScripts::kTextRecords, LayoutScripts::kButtonRecords,
                               LayoutScripts::kGenRecords, LayoutScripts::kSmallRecords})
    {
        SCOPED_TRACE(script);
        ExpectRoundTrip(script);
    }
}
