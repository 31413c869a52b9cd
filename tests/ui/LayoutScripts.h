#pragma once

// Layout scripts of the layout tests; the layout script fuzz target starts from them.

namespace LayoutScripts
{

// A settings dialog of the toolkit's own classes at (20, 10): a title bar and a frame, two
// buttons, a text, a line input and an option group.
inline constexpr const char* kSettingsDialog =
    R"(<LEGACY clsid=KWWinGen id=0x100 area=(20,10,220,150)
 fillcolor=(200,200,200) caption="Settings" titlebar=yes outline=yes fill=yes>
<children>
<LEGACY clsid=KWWinBtn id=0x101 area=(10,100,90,124) caption="OK">
<LEGACY clsid=KWWinBtn id=0x102 area=(110,100,190,124) caption="Cancel">
<LEGACY clsid=KWWinText id=0x103 area=(10,30,190,46) caption="Name">
<LEGACY clsid=KWWinLineInput id=0x104 area=(10,50,190,66) caption="" editable=yes>
<LEGACY clsid=KWWinOptGrp id=0x105 area=(10,70,190,96) option="1:One::" option="2:Two::">
</children>
)";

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
<LEGACY clsid=KWWinOutline id=7 area=(0,0,40,30) style=raised style=fill colordark=(1,2,3)>
<LEGACY clsid=KWWinOutline id=8 style=sunken node=(10,0) node=(0,10) node=(20,10)>
<LEGACY clsid=KWWinOutline id=9 area=(0,0,10,2000000000) style=fill node=(2147483600,0)
 node=(-2147483600,5) node=(0,100)>
)--";

// Bars of a generic window, each made once it is in its parent.
inline constexpr const char* kGenBars =
    R"--(<LEGACY clsid=KWWinGen id=1 divider="(5,40)" divider="(5,60)" divider="(6,2147483639)"
 divider="(7,2147483640)" divider="(8)" divider=9 bluebar="(9,1,2,3,4)" bluebar="(10,1,2)"
 divider>
)--";

// Records of the list, edit and choice classes, each of which reads back as it is written.
inline constexpr const char* kListBoxRecords =
    R"--(<LEGACY clsid=KWWinListBox id=1 font=title12 colorfontnormal=(1,2,3)
 highlightcolor=(4,5,6) outlinecolor=(1,1,1)(2,2,2) outline=yes gutters=(300,2)
 scrollbargutters=(-1,4) listelement="b" listelement="a" sort=yes initselection=1
 hscrollbar=yes autofit>
<LEGACY clsid=KWWinListBox id=2 font=nameonly drop=yes vscrollbar=no>
)--";

inline constexpr const char* kTextEditRecords =
    R"--(<LEGACY clsid=KWWinTextEdit id=1 caption="abc" passwordmode=yes overwrite=yes
 caretperiod=20000 insertindex=2 font=title12 colorfonthilitedbkg=(1,2,3) caretcolor=(4,5,6)
 outlinecolor=(7,8,9) outline=yes maxtext=40 gutters=(2,3) maxundo=9 hscrollimage={4a00,10}
 hscrollimageRect=(0,0,4,16) vscrollimage={1a2b,3c4d} enableclipboard=no notifyonchange=yes
 autofit>
)--";

inline constexpr const char* kComboRecords =
    R"--(<LEGACY clsid=KWWinCombo id=1 font=title12 combodownarrowimage={4a00,10}
 combodownarrowrect=(0,0,50,20) buttongutter=-3 gutters=(2,1) colorfontnormal=(1,2,3)
 highlightcolor=(4,5,6) outlinecolor=(7,8,9) combodowncolor=(1,1,1) editable=no
 listelement="x" listelement="y" initselection=1>
<LEGACY clsid=KWWinCombo id=2 combodownarrowimage={4a00,99} font=nameonly>
)--";

inline constexpr const char* kLineInputRecords =
    R"--(<LEGACY clsid=KWWinLineInput id=1 caption="0123456789" font=nameonly
 colorfontnormal=(1,2,3) colorltinside=(4,5,6) fillcolorhilite=(7,8,9) fillalphahilite=77
 filled=yes style=outline3dex gutters=(1,2) editable=no charlimit=12 selection=(2,5)>
)--";

inline constexpr const char* kSpinnerRecords =
    R"--(<LEGACY clsid=KWWinSpinner id=1 image={4a00,10} font=title12 digits=right align=left
 outline=yes fill=yes autonumbercurrency=yes gutters=(200,3) coloroutline=(1,2,3)
 coloroutlineb=(4,5,6) colorfontdisabled=(7,8,9) minmax=(2,90) stepsize=4 initvalue=40>
)--";

// Groups of one option each: a group of more reads back with its options in the other order,
// as each option added comes in front of those before it.
inline constexpr const char* kOptGrpRecords =
    R"--(<LEGACY clsid=KWWinOptGrp id=1 maincaption=no drawfill=yes gutters=(2,3)
 labelfont=title12 buttonfont=nameonly labelfontcolordisabled=(1,2,3)
 captiontextresid={4a00,20} backimage={4a00,10} outlinecolor=(1,2,3)(4,5,6)(7,8,9)(10,11,12)
 autofilltype=automatic autofillsize=60 option="5:Five:0:{4a00,11}:(0,0,32,8)"
 optionmoveto="5:(3,4)" optionsetsize="5:(40,12)" initselection=5 autofit>
<LEGACY clsid=KWWinOptGrp id=2 autofilltype=manual option="6:Six::" initselection=6>
)--";

inline constexpr const char* kBMPRecords =
    R"--(<LEGACY clsid=KWWinBMP id=1 image={4a00,10} imagerect=(0,0,32,16) alpha=77 notify=yes
 transparentbkg=no edgeimage=yes>
<LEGACY clsid=KWWinBMP id=2 image={4a00,99}>
)--";

// Tree view nodes whose parents come later, name themselves or never reach "Root".
inline constexpr const char* kTreeViewRecords =
    R"--(<LEGACY clsid=KWWinTreeView id=1 displayroot=yes roottext="All" rooticon=leaf
 image="leaf:{4a00,10}:(0,0,0,0)" image="box:{4a00,11}:(1,2,9,6)"
 node="c:C:a:first:leaf:box:Default:leaf:(1,2,3):(4,5,6):(7,8,9):(10,11,12):main9:no:yes"
 node="a:A:Root:sorted:Default:Default:Default:Default:(0,0,0):(0,0,0):(0,0,0):(0,0,0):main9:yes:no"
 node="s:S:s:last" node="x:X:y" node="y:Y:x">
)--";

// Grid cells of every kind, with and without styles, and column and row runs.
inline constexpr const char* kGridRecords =
    R"--(<LEGACY clsid=KWWinGrid id=1 font=title12 fontcolor=(1,2,3) gutters=(1,2,3,4)
 enablehdr=1 frowheading=yes fvscroll=no colgridclr=(7,8,9)
 wingridcell="0,0,40000,Name" wingridcell="1,0,c0000,Edit" wingridcell="1,1,2000,4a00,10"
 wingridcell="2,1,10000,4a00,20" wingridcell="-1,-1,1000,0,0,main9,16,3,6,10,0x40000000"
 wingridcell="2,-1,141000,Head,nameonly,33,4" wingridcell="-1,3,1000,4a00,11"
 wingridcol="3,7,40" wingridrow="2,5,18" wingridrow="-2147483647,2147483647,9">
)--";

// File browsers with every kind of keyword, fonts by id and by name and filters.
inline constexpr const char* kFileBrowserRecords =
    R"--(<LEGACY clsid=KWWinFileBrowser id=1 defaultpath="saves/towns" defaultselectiontype=dir
 defaultselectionname="first" defaultselectionextension="lay" filesortprimary=byextensionascending
 filesortsecondary=bynamedescending directorysort=bottomascending column1data=name
 column2data=empty column3data=icon filenamefont=title12 filenameforegroundcolor=(1,2,3)
 filenamebackgroundcolorhilited=(4,5,6) filenamealignment=center fileextensionfont=nameonly
 fileextensionalignment=unused drivenamefont=main9 drivenamealignment=right iconcolumnwidth=24
 extensioncolumnwidth=40 rowheight=18 linegridenabled=yes linegridcolor=(7,8,9)
 columngridenabled=no highlightcolorforeground=(1,1,1) highlightcolorbackground=(2,2,2)
 backdirtext="Up" drivelistsize=2 backgroundcolor=(3,3,3) backgroundtransparent=yes outline=yes
 backgroundimage={4a00,10} filter="*.lay:7:{4a00,10}" filter="*.b:2" filter="a:b:c">
<LEGACY clsid=KWWinFileBrowser id=2 filter="{4a00,11}" backgroundimage={4a00,99}>
)--";

inline constexpr const char* kAll[] = {
    kNested,       kReopened,         kExtraClose,     kClasses,
    kSkipped,      kDefines,          kTwins,          kBaseAttributes,
    kBroken,       kTextRecords,      kButtonRecords,  kGenRecords,
    kSmallRecords, kGenBars,          kListBoxRecords, kTextEditRecords,
    kComboRecords, kLineInputRecords, kSpinnerRecords, kOptGrpRecords,
    kBMPRecords,   kTreeViewRecords,  kGridRecords,    kFileBrowserRecords};

} // namespace LayoutScripts
