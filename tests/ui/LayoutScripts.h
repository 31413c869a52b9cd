#pragma once

// Layout scripts of the layout tests; the layout script fuzz target starts from them.

namespace LayoutScripts
{

// Two levels of children, the last record placed by "pos".
inline constexpr const char* kNested = R"(<LEGACY clsid=TestWin id=0x10 area=(0,0,400,300)>
<children>
  <LEGACY clsid=TestWin id=0x11 area=(10,10,100,40)>
  <LEGACY clsid=TestWin id=0x12 area=(10,50,100,80)>
  <children>
    <LEGACY clsid=TestWin id=0x13 area=(1,1,5,5)>
  </children>
  <LEGACY clsid=TestWin id=0x14 pos=(5,6)>
</children>
<LEGACY clsid=TestWin id=0x20>
)";

// A "children" right after a "/children" opens a level under the enclosing parent again.
inline constexpr const char* kReopened = R"(<LEGACY clsid=TestWin id=1>
<children>
  <LEGACY clsid=TestWin id=2>
  <children><LEGACY clsid=TestWin id=3></children>
  <children><LEGACY clsid=TestWin id=4></children>
</children>
<LEGACY clsid=TestWin id=5>
)";

// One "/children" more than there are "children".
inline constexpr const char* kExtraClose = R"(<LEGACY clsid=TestWin id=1>
</children>
<children>
<LEGACY clsid=TestWin id=2>
)";

// Classes named by word, by decimal and hexadecimal number, and by interface alone.
inline constexpr const char* kClasses = R"(<LEGACY clsid=TestWin id=1>
<LEGACY clsid=2119671809 id=2>
<LEGACY CLSID=0x7e57a001 id=3 AREA=(1,2,3,4)>
<LEGACY clsid=0x7e57dead iid=ITestWin id=4>
<LEGACY clsid=0x7e57dead iid=0x7e57a006 id=5>
<LEGACY clsid=0x7e57dead iid=ITestGone id=6>
<LEGACY clsid=0x7e57dead id=7>
<LEGACY clsid=TestHigh id=8>
<LEGACY id=9>
<LEGACY clsid=0 id=10>
<LEGACY clsid="TestWin" id=11>
)";

// Text that is no record: a declaration, a comment, an unknown tag word.
inline constexpr const char* kSkipped = R"(<?xml version="1.0"?>
<!-- a comment id=5 -->
<frobnicate clsid=TestWin id=0x99>
<LEGACY clsid=TestWin caption="a > b" id=0x30>
)";

// Words defined by the script, replaced and removed again.
inline constexpr const char* kDefines = R"(<define name="Wide" val=300>
<define name=Greeting val="Hello">
<LEGACY clsid=TestWin id=Wide caption=Greeting>
<define name="Wide" val=301>
<LEGACY clsid=TestWin id=Wide>
<define name="Wide">
<define val=5>
<LEGACY clsid=TestWin id=Wide caption=Wide>
)";

// Two records with one id.
inline constexpr const char* kTwins = R"(<LEGACY clsid=TestWin id=7 caption=first>
<LEGACY clsid=TestWin id=7 caption=second>
)";

// Base window attributes of every kind.
inline constexpr const char* kBaseAttributes =
    R"--(<LEGACY clsid=TestWin id=1>
<LEGACY clsid=TestWin id=2 area=(1,2,30,40) pos=(100,100) size=(5,5)>
<LEGACY clsid=TestWin id=3 pos=(7,8) size=(20,10)>
<LEGACY clsid=TestWin id=4 area=(1,2,3) pos=(100,100)>
<LEGACY clsid=TestWin id=5 winflag_visible=no winflag_enabled=no winflag_sortable=yes>
<LEGACY clsid=TestWin id=6 winflag_pbufftrans=off transparent=no winflag_acceptfocus=false>
<LEGACY clsid=TestWin id=7 fillcolor=(300,20,-1) caption="Plain" captionres={4a00,5}>
<LEGACY clsid=TestWin id=8 caption="Plain" captionres={4a00,6} comments="one" commentskd=two>
<LEGACY clsid=TestWin id=9 area="( 1, 2, 3, 4)" winflag_pbuff=2 winflag_pbuffvid=on>
)--";

// A syntax error after two records.
inline constexpr const char* kBroken = R"(<LEGACY clsid=TestWin id=1>
<children>
<LEGACY clsid=TestWin id=2>
<LEGACY clsid=TestWin id=3 <
)";

// Records of the control classes, each of which reads back as it is written; the round trips
// start from them.
inline constexpr const char* kTextRecords =
    R"--(<LEGACY clsid=KWWinText id=1 caption="Plain">
<LEGACY clsid=KWWinText iid=IKWWinText id=2 area=(5,5,120,25) notify=yes wrapped=no opaque=no
 font=title12 forecolor=(10,20,30) bkgcolor=(200,100,0) gutters=(-3,200) textoffsets=(1,-2)
 align=rightbottom autofit>
<LEGACY clsid=KWWinText id=3 font=0x4a809903 align=center autofit=no comments="note">
)--";

inline constexpr const char* kButtonRecords =
    R"--(<LEGACY clsid=KWWinBtn id=1>
<LEGACY clsid=KWWinBtn id=2 caption="Go" showcaption=no toggle=on triggerondown=yes fill=no
 tipsdelay=yes style=checkbox image={4a00,10} font=title12 colorfontnormal=(1,2,3)
 colorfonthilitedbkg=(250,251,252) gutters=(3,5) align=right tiptext="Press"
 tipres={4a00,20} tipoffsets=(-4,6) tipflag=0x22 btnclicksnd={1,2} btnupsnd={0,7}>
<LEGACY clsid=KWWinBtn id=3 style=label image={4a00,99} gutters=(1,2,3,4) tipflag=0>
)--";

inline constexpr const char* kGenRecords =
    R"--(<LEGACY clsid=KWWinGen id=1>
<LEGACY clsid=TRHWinGen id=2 titlebar=no sizeable=yes closevisible=no fill=no outline=off
 paint=no sidebar=yes minmaxdisabled=1 userdata=77 image={4a00,11} blttype=normal
 gutters=(300,5)>
<LEGACY clsid=KWWinGen id=3 image={4a00,10}>
)--";

inline constexpr const char* kSmallRecords =
    R"--(<LEGACY clsid=KWWinFlatRect id=1 style=left style=raised colorbottom=(1,2,3)>
<LEGACY clsid=KWWinFlatRect id=2 style=trb style=nofill>
<LEGACY clsid=KWWinTextTicker id=3 speed=4 frequency=20 message="A" forecolor=(1,2,3)
 message="B" font=title12>
<LEGACY clsid=KWWinTextTicker id=4>
<LEGACY clsid=KWWinFolders id=5 font=main9 image={4a00,11} listelement="One" listelement=Two
 listelement="Three">
<LEGACY clsid=KWWinCustom id=6 area=(1,2,3,4) caption="Mine">
)--";

// Bars of a generic window, each made once it is in its parent.
inline constexpr const char* kGenBars =
    R"--(<LEGACY clsid=KWWinGen id=1 divider="(5,40)" divider="(5,60)" divider="(6,2147483639)"
 divider="(7,2147483640)" divider="(8)" divider=9 bluebar="(9,1,2,3,4)" bluebar="(10,1,2)"
 divider>
)--";

inline constexpr const char* kAll[] = {
    kNested,         kReopened, kExtraClose,  kClasses,       kSkipped,    kDefines,      kTwins,
    kBaseAttributes, kBroken,   kTextRecords, kButtonRecords, kGenRecords, kSmallRecords, kGenBars};

} // namespace LayoutScripts
