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
<define name=Label val="Hello">
<LEGACY clsid=TestWin id=Wide caption=Label>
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

inline constexpr const char* kAll[] = {kNested,  kReopened, kExtraClose,     kClasses, kSkipped,
                                       kDefines, kTwins,    kBaseAttributes, kBroken};

} // namespace LayoutScripts
