/*
 * Runs layout scripts through the real layout service and checks what comes out: the window tree,
 * the logged order of calls, the document's lookups and the reference counts. The fixture's world
 * parses a script into a document, and the windows hang under the main window until the document
 * that owns them is released. The derived fixture adds a resource segment, so that the same
 * scripts are also reached by key. Tests that compare the shared layout log clear it first when
 * earlier steps have written to it.
 */
#include "framework/KWLog.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/simulation/KeptLog.h"
#include "tests/ui/LayoutScripts.h"
#include "tests/ui/LayoutTestSupport.h"
#include "ui/layout/KWWinCustom.h"
#include "ui/layout/cIKWMarkupReader.h"
#include "ui/layout/cIKWWinLayoutArea.h"
#include "ui/layout/cIKWWinLayoutDocument.h"
#include "ui/layout/cIKWWinLayoutNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using cLog = std::vector<std::string>;

constexpr Uint32 kTestElementCID = 0x7e57e001;
constexpr Uint32 kTestElementIID = 0x7e57e002;

// An element without a window: its area and its answers come from the numbered attributes
// 1 to 4 (the area) and 5 (what its visits and hits answer). It logs by the area's left edge.
class cTestElement final : public cIKWWinLayoutElement, public cIKWWinLayoutArea
{
public:
    // The object starts with a count of 0, so whoever receives it has to take the first reference.
    // The cast picks one of the two interface bases, since a plain conversion to the unknown
    // interface could go through either.
    static cIKWUnknown* Create() { return static_cast<cIKWWinLayoutElement*>(new cTestElement()); }

    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Each answer is cast to the exact base before it goes into the void pointer, because the
        // two bases lie at different addresses. The unknown interface goes through the element
        // base, the same one Create uses, so the object has one identity.
        if (iid == kKWUnknownIID || iid == kKWWinLayoutElementIID || iid == kTestElementIID)
            *out = static_cast<cIKWWinLayoutElement*>(this);
        else if (iid == kKWWinLayoutAreaIID)
            *out = static_cast<cIKWWinLayoutArea*>(this);
        else
            return false;
        AddRef();
        return true;
    }
    Uint32 AddRef() override { return ++mRefCount; }
    Uint32 Release() override
    {
        // The last reference deletes the object without lowering the count first, and 0 is
        // returned as a literal because no member may be read after the delete.
        if (mRefCount > 1)
            return --mRefCount;
        delete this;
        return 0;
    }

    void CreateFromAttributes(const KWWinAttrList& attributes) override
    {
        // Attribute n fills the edge at position n - 1: 1=200 2=200 3=300 4=300 gives the area
        // (200,200,300,300).
        Sint32* edges[] = {&mArea.left, &mArea.top, &mArea.right, &mArea.bottom};
        for (Uint32 i = 0; i < 4; ++i)
            GetAttrSint32(attributes, i + 1, *edges[i]);
        Uint32 answer = 0;
        GetAttrUint32(attributes, 5, answer);
        mbAnswer = answer != 0;
    }
    cIKWMarkupSymbolTable* GetSymbolTable() override { return nullptr; }
    Uint32 GetWindowID() override { return 0; }
    void SetWindowID(Uint32) override {}
    void SetOwnsWindow(bool) override {}
    // The context has to be a pointer to a cLog, as nothing checks the cast. The index written is
    // the one the document passes, which lets a test see which elements were passed over.
    bool Visit(cIKWWinLayoutDocument*, Uint32 index, Uint32, void* context) override
    {
        static_cast<cLog*>(context)->push_back("visit " + std::to_string(index));
        return mbAnswer;
    }
    void SetParentNode(cIKWUnknown*) override {}

    // Broadcasts and hits go to the shared layout log, while visits go to the log given as
    // context.
    bool ReceiveBroadcast(std::uintptr_t value) override
    {
        LayoutNote("broadcast " + std::to_string(mArea.left) + " " + std::to_string(value));
        return true;
    }
    bool SetElementArea(const KWRect& area) override
    {
        mArea = area;
        return true;
    }
    bool GetElementArea(KWRect& out) override
    {
        out = mArea;
        return true;
    }
    bool HandleHit(const KWPoint& point, std::uintptr_t value) override
    {
        LayoutNote("hit " + std::to_string(mArea.left) + " at " + std::to_string(point.x) + "," +
                   std::to_string(point.y) + " " + std::to_string(value));
        return mbAnswer;
    }

private:
    ~cTestElement() override = default;

    Uint32 mRefCount = 0;
    KWRect mArea;
    bool mbAnswer = false;
};

cKWCOMDirector& _TestElementDirector()
{
    // Function statics: the class is registered once however often this is called, and the
    // director lives until the program ends, so the pointer given to AddDirector stays good after
    // the test that added it.
    static cKWCOMDirector director;
    static const bool registered = director.RegisterClass(kTestElementCID, cTestElement::Create);
    static_cast<void>(registered);
    return director;
}

// The test framework builds a new fixture for every test, so each one starts with its own world
// and service.
class LayoutService : public ::testing::Test
{
protected:
    cIKWWin* Root() { return world.windows->root.get(); }

    // A window of the test class, initialised, under the main window.
    cKWRefPtr<cTestWindow> AddHost(Uint32 id)
    {
        cKWRefPtr<cTestWindow> host(new cTestWindow());
        host->SetID(id);
        EXPECT_TRUE(Root()->AddChild(host.get()));
        return host;
    }

    static std::string Caption(cIKWWin* window)
    {
        return window ? window->GetCaption().ToChar() : "(none)";
    }

    cLayoutWorld world;
};

// The window's record ids kept as properties; 0 for a missing one.
Uint32 _RecordId(cIKWWin* window, Uint32 key)
{
    cKWRefPtr<cIKWUnknown> object;
    if (!window->GetAttachedObject(key, object.AsOutParam()))
        return 0;
    // The cast relies on what is kept under these keys being a variant. A variant of another type
    // gives 0 as well, so a 0 in an expected value does not tell a missing property from one of
    // the wrong type.
    const cKWVariant* value = static_cast<const cKWVariant*>(object.get());
    return value->GetType() == cKWVariant::kTypeUint32 ? *value->GetUint32Address() : 0;
}

// The class a window was made as: a test class id, or the placeholder's.
Uint32 _MadeAs(cIKWWin* window)
{
    // Used only to ask the question; the reference it receives is dropped on return. The test
    // class is asked first because it alone can say which of its class ids it was made under.
    cKWRefPtr<cIKWUnknown> asked;
    if (window->QueryInterface(kTestWindowIID, asked.AsPPVoid()))
        return static_cast<cTestWindow*>(window)->MadeAs();
    if (window->QueryInterface(kKWWinCustomIID, asked.AsPPVoid()))
        return kKWWinCustomCID;
    return 0;
}

} // namespace

// The tree text puts the newest sibling first and children in brackets. In the fourth script,
// record 2 lies between the children tags after record 1, and record 3 follows the closing tag,
// which gives 0x3 0x1(0x2). The fifth opens a level before there is a record to own it: its window
// lands under the main window, and the surplus closing tag does no harm.
TEST_F(LayoutService, ScriptsBuildTheirTreesLevelByLevel)
{
    const struct
    {
        const char* script;
        const char* tree;
    } cases[] = {
        {LayoutScripts::kNested, "0x20 0x10(0x14 0x12(0x13) 0x11)"},
        {LayoutScripts::kReopened, "0x5 0x1(0x4 0x2(0x3))"},
        {LayoutScripts::kExtraClose, "0x2 0x1"},
        {"<LEGACY clsid=TestWin id=1><_CHILDREN><LEGACY clsid=TestWin id=2></Children>"
         "<LEGACY clsid=TestWin id=3>",
         "0x3 0x1(0x2)"},
        {"<children><LEGACY clsid=TestWin id=1></children></children>", "0x1"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(c.script);
        ASSERT_TRUE(document) << c.script;
        EXPECT_EQ(LayoutTree(Root()), c.tree) << c.script;
        // Dropping the document must empty the main window, or the next script's tree would
        // include this one's windows.
        document.Reset();
        EXPECT_EQ(LayoutTree(Root()), "") << "the document's windows go with it";
    }
}

// Each record opens a level inside the one before it, so record n lies under n - 1 levels. With a
// limit of L, record L + 1 is the last one built and the five from L + 2 to L + 6 are refused.
// Record 999 comes after as many closing tags as there were opening ones and so belongs on the
// outermost level.
TEST_F(LayoutService, LevelsPastTheDepthLimitAreRefusedWithTheirRecords)
{
    const Uint32 levels = kKWWinLayoutMaxDepth + 6;
    std::string script;
    for (Uint32 id = 1; id <= levels; ++id)
        script += "<LEGACY clsid=TestWin id=" + std::to_string(id) + "><children>\n";
    for (Uint32 id = 1; id <= levels; ++id)
        script += "</children>";
    script += "<LEGACY clsid=TestWin id=999>";
    cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(script.c_str());
    ASSERT_TRUE(document);
    // The deepest record built is the one whose level holds the most parents.
    const Uint32 deepest = kKWWinLayoutMaxDepth + 1;
    ASSERT_TRUE(document->GetWindowByWindowId(deepest));
    EXPECT_EQ(document->GetWindowByWindowId(deepest)->GetParent(),
              document->GetWindowByWindowId(deepest - 1));
    for (Uint32 id = deepest + 1; id <= levels; ++id)
        EXPECT_EQ(document->GetWindowByWindowId(id), nullptr) << id;
    ASSERT_TRUE(document->GetWindowByWindowId(999));
    EXPECT_EQ(document->GetWindowByWindowId(999)->GetParent(), Root())
        << "every level closed, the refused ones included";
}

// A record past the bounds is refused with the records inside it, named by its layout and line;
// the records around it are built.
TEST_F(LayoutService, RecordsPastTheBoundsAreRefusedAndNamed)
{
    // One past the limit is refused and the limit itself is accepted: in the second case record 2
    // has a size of exactly the maximum and must be built.
    const std::string far = std::to_string(kKWWinLayoutMaxCoordinate + 1);
    const std::string most = std::to_string(kKWWinLayoutMaxCoordinate);
    std::string crowded;
    for (Uint32 id = 1; id <= kKWWinLayoutMaxChildren + 2; ++id)
        crowded += "<LEGACY clsid=TestWin id=" + std::to_string(id) + ">";
    const struct
    {
        const char* name;
        std::string script;
        std::vector<Uint32> built;
        std::vector<Uint32> refused;
        const char* logged;
    } cases[] = {
        {"a tall area",
         "<LEGACY clsid=TestWin id=1>\n<LEGACY clsid=TestWin id=2 area=(0,0,10," + far +
             ")><children><LEGACY clsid=TestWin id=3></children>\n<LEGACY clsid=TestWin id=4>",
         {1, 4},
         {2, 3},
         "layout text line 2: a window at \"(0,0,10,"},
        {"a far position, negative",
         "<LEGACY clsid=TestWin id=1 pos=(-" + far + ",0)><LEGACY clsid=TestWin id=2 size=(" +
             most + "," + most + ")>",
         {2},
         {1},
         "layout text line 1: a window at \"(-"},
        {"too many records on a level",
         crowded,
         {1, kKWWinLayoutMaxChildren},
         {kKWWinLayoutMaxChildren + 1, kKWWinLayoutMaxChildren + 2},
         "more than 4096 records on one level are refused"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cKeptLog log;
        KWSetLogService(&log);
        cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(c.script.c_str());
        // The log is a local of this loop, so the service must let go of it before it is
        // destroyed. This stands ahead of the assertions because a failed ASSERT returns from the
        // test at once.
        KWClearLogService(&log);
        ASSERT_TRUE(document);
        for (const Uint32 id : c.built)
            EXPECT_TRUE(document->GetWindowByWindowId(id)) << id;
        for (const Uint32 id : c.refused)
            EXPECT_FALSE(document->GetWindowByWindowId(id)) << id;
        // Once, however many records it refuses.
        std::vector<std::string> refusals;
        // Other code may log during the parse as well; texts that do not name the service are left
        // out of the count.
        for (const std::string& text : log.texts)
            if (text.find("cKWWinLayoutService") != std::string::npos)
                refusals.push_back(text);
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find(c.logged), std::string::npos) << refusals[0];
    }
}

TEST_F(LayoutService, RecordsAreReadAroundTheWindowsInit)
{
    cKWRefPtr<cIKWWinLayoutDocument> document =
        world.Parse("<LEGACY clsid=TestWin id=0x10>\n<children>\n"
                    "<LEGACY clsid=TestWin id=0x11 winflag_visible=no winflag_enabled=no>");
    ASSERT_TRUE(document);
    // Each record is read twice, once before its window's Init and once after the window is added
    // and brought to the front. Window 0x11 turns off two flags: at Init it is already hidden but
    // still enabled, so visibility comes from the first reading, and the enabled flag is off only
    // by the end. A parent finishes both readings before its child's first, so the child is added
    // to a live window.
    EXPECT_EQ(LayoutLog(), (cLog{"read1 0x10", "init 0x10 visible enabled", "add 0x10 to 0x0",
                                 "front 0x10", "front 0x0", "read2 0x10 live", "read1 0x11",
                                 "init 0x11 hidden enabled", "add 0x11 to 0x10", "front 0x11",
                                 "front 0x10", "front 0x0", "read2 0x11 live"}));
    EXPECT_FALSE(document->GetWindowByWindowId(0x11)->GetFlag(kKWWinFlagEnabled));
}

TEST_F(LayoutService, RecordsFindTheirClasses)
{
    cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(LayoutScripts::kClasses);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetElementCount(), 11u) << "records without a window stay elements";
    // The class property holds the id the record asked for, even when another class made the
    // window: row 5 asks for 0x7e57dead, is made as the low class and still reports 0x7e57dead.
    // Row 8 names the high class itself, so the choice of the lowest class does not apply.
    const struct
    {
        Uint32 id;
        Uint32 madeAs;
        Uint32 classProperty;
        Uint32 interfaceProperty;
    } cases[] = {
        {1, kTestWindowCID, kTestWindowCID, kTestWindowIID},
        {2, kTestWindowCID, kTestWindowCID, kTestWindowIID},
        {3, kTestWindowCID, kTestWindowCID, kTestWindowIID},
        // An unknown class: the lowest class of the interface, else the placeholder.
        {4, kTestWindowCID, 0x7e57dead, kTestWindowIID},
        {5, kTestLowCID, 0x7e57dead, kTestSharedIID},
        {6, kKWWinCustomCID, 0x7e57dead, kTestGoneIID},
        {7, kKWWinCustomCID, 0x7e57dead, 0},
        {8, kTestHighCID, kTestHighCID, kTestSharedIID},
    };
    for (const auto& c : cases)
    {
        cIKWWin* window = document->GetWindowByWindowId(c.id);
        ASSERT_NE(window, nullptr) << c.id;
        EXPECT_EQ(_MadeAs(window), c.madeAs) << c.id;
        EXPECT_EQ(_RecordId(window, kKWWinPropertyClassID), c.classProperty) << c.id;
        EXPECT_EQ(_RecordId(window, kKWWinPropertyInterfaceID), c.interfaceProperty) << c.id;
    }
    KWRect area;
    document->GetWindowByWindowId(3)->GetArea(area);
    EXPECT_EQ(LayoutRect(area), "(1,2,3,4)") << "words in any case";
    // No class, class 0, a quoted class.
    for (Uint32 index : {8u, 9u, 10u})
        EXPECT_EQ(document->GetWindowByIndex(index), nullptr) << index;
    EXPECT_EQ(LayoutTree(Root()), "0x8 0x7 0x6 0x5 0x4 0x3 0x2 0x1");
}

TEST_F(LayoutService, TextThatIsNoRecordIsSkipped)
{
    cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(LayoutScripts::kSkipped);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->GetElementCount(), 1u);
    // A caption holding the sign that closes a tag arrives whole.
    EXPECT_EQ(Caption(document->GetWindowByIndex(0)), "a > b");
    EXPECT_EQ(LayoutTree(Root()), "0x30");
}

TEST_F(LayoutService, DocumentsFindTheirElementsAndWindows)
{
    cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(LayoutScripts::kTwins);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->GetElementCount(), 2u);
    EXPECT_EQ(document->GetElementList()->size(), 2u);
    EXPECT_EQ(document->FindElementByWindowId(7), document->GetElement(0)) << "the first";
    EXPECT_EQ(Caption(document->GetWindowByWindowId(7)), "first");
    EXPECT_EQ(Caption(document->GetWindowByIndex(1)), "second");
    EXPECT_EQ(document->GetElement(2), nullptr);
    EXPECT_EQ(document->GetWindowByIndex(2), nullptr);
    EXPECT_EQ(document->GetWindowByWindowId(8), nullptr);
    EXPECT_EQ(document->FindElementByWindowId(8), nullptr);
    EXPECT_FALSE(document->AddElement(nullptr));

    // Giving up ownership has to come before the reset, as the release of the document is what
    // takes owned windows down.
    document->SetOwnsWindows(false);
    document.Reset();
    EXPECT_EQ(LayoutTree(Root()), "0x7 0x7") << "windows not owned stay with their parent";

    // Id 0: a record whose class makes no window comes first and is the one found.
    document = world.Parse("<LEGACY clsid=0 id=5>\n<LEGACY clsid=TestWin id=0 caption=zero>");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->GetElementCount(), 2u);
    // An element without a window answers to id 0 whatever its record says, so id=5 does not help
    // here. The window lookup stops at that first element and returns null, although the second
    // record has a real window with id 0; that one is reached by index.
    EXPECT_EQ(document->FindElementByWindowId(0), document->GetElement(0));
    EXPECT_EQ(document->GetWindowByWindowId(0), nullptr) << "the first record has no window";
    EXPECT_EQ(Caption(document->GetWindowByIndex(1)), "zero");
}

TEST_F(LayoutService, DefinedWordsLastForTheirScript)
{
    cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(LayoutScripts::kDefines);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->GetElementCount(), 3u);
    const struct
    {
        Uint32 id;
        const char* caption;
    } expected[] = {{300, "Hello"}, {301, ""}, {0, "Wide"}};
    for (Uint32 i = 0; i < 3; ++i)
    {
        cIKWWin* window = document->GetWindowByIndex(i);
        ASSERT_NE(window, nullptr) << i;
        EXPECT_EQ(window->GetID(), expected[i].id) << i;
        EXPECT_EQ(Caption(window), expected[i].caption) << i;
    }

    // A name given by a word already defined is no name.
    document = world.Parse("<define name=\"Tall\" val=4><define name=Tall val=5>"
                           "<LEGACY clsid=TestWin id=Tall>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetWindowByIndex(0)->GetID(), 4u);

    // Without its definition, a word reads as 0 where a number is wanted and as its own text where
    // a caption is wanted.
    document = world.Parse("<LEGACY clsid=TestWin id=Tall caption=Greeting>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetWindowByIndex(0)->GetID(), 0u);
    EXPECT_EQ(Caption(document->GetWindowByIndex(0)), "Greeting");
}

// The two texts end at different points, one after an attribute's name and one after a complete
// value but before the tag closes. Both have defined Tall by then. No table may be left to pop,
// and the next script must read Tall as 0; an id of 4 would mean that the old words were still in
// force.
TEST_F(LayoutService, ACutOffRecordLeavesTheWordStackAsItWas)
{
    for (const char* cutOff :
         {"<define name=\"Tall\" val=4><LEGACY clsid=TestWin id=Tall area",
          "<define name=\"Tall\" val=4><LEGACY clsid=TestWin id=Tall area=(1,2,3,4)"})
    {
        cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(cutOff);
        ASSERT_TRUE(document) << cutOff;
        EXPECT_EQ(document->GetElementCount(), 0u) << cutOff;
        EXPECT_FALSE(world.service->GetMarkupReader()->PopSymbolTable()) << cutOff;

        document = world.Parse("<LEGACY clsid=TestWin id=Tall>");
        ASSERT_TRUE(document) << cutOff;
        ASSERT_EQ(document->GetElementCount(), 1u) << cutOff;
        EXPECT_EQ(document->GetWindowByIndex(0)->GetID(), 0u) << cutOff;
    }
}

TEST_F(LayoutService, ASyntaxErrorTakesDownTheScriptsWindowsOnly)
{
    // This window comes from the test and not from a script, so it shows that the clean-up takes
    // the failed script's windows and does not empty the main window.
    cKWRefPtr<cTestWindow> keeper = AddHost(0x99);
    EXPECT_FALSE(world.Parse(LayoutScripts::kBroken));
    EXPECT_EQ(LayoutTree(Root()), "0x99");
    cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse("<LEGACY clsid=TestWin id=4>");
    ASSERT_TRUE(document) << "the service parses again";
    EXPECT_EQ(LayoutTree(Root()), "0x4 0x99");
}

TEST_F(LayoutService, ParentsLastForOneParse)
{
    cKWRefPtr<cTestWindow> host = AddHost(0x50);
    EXPECT_TRUE(world.service->SetParentWindow(host.get()));
    cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse("<LEGACY clsid=TestWin id=1>");
    ASSERT_TRUE(document);
    // The document is replaced further down; without this its window would disappear from 0x50
    // before the final tree is compared.
    document->SetOwnsWindows(false);

    // A parse that never began leaves its parent behind neither.
    EXPECT_EQ(
        world.service->CreateWindowFromLayout({kKWWinLayoutResourceType, 1, 2}, host.get(), 1),
        nullptr);
    document = world.Parse("<LEGACY clsid=TestWin id=2>");
    ASSERT_TRUE(document);
    document->SetOwnsWindows(false);
    EXPECT_EQ(LayoutTree(Root()), "0x2 0x50(0x1)");
}

TEST_F(LayoutService, AParseIsRefusedWhileOneRuns)
{
    std::vector<bool> refused;
    // The hook runs while the outer parse is still reading a window. It adds two answers for each
    // window, one per way of starting a parse, so the two records give the four entries expected
    // below.
    LayoutReadHook() = [&](cIKWWin*)
    {
        cKWRefPtr<cIKWWinLayoutDocument> inner;
        // Attach takes over a document if one does come back, so an unexpected success does not
        // leak.
        inner.Attach(world.service->ParseLayoutText(cPXString("<LEGACY clsid=TestWin id=9>")));
        refused.push_back(!inner);
        refused.push_back(
            !world.service->CreateWindowFromLayout({kKWWinLayoutResourceType, 1, 2}, nullptr, 9));
    };
    cKWRefPtr<cIKWWinLayoutDocument> document =
        world.Parse("<LEGACY clsid=TestWin id=1><children><LEGACY clsid=TestWin id=2>");
    // The hook refers to locals of this test and must be gone before they are. It is cleared ahead
    // of the assertions, since a failed one would leave the test with the hook still set.
    LayoutReadHook() = nullptr;
    ASSERT_TRUE(document);
    EXPECT_EQ(refused, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(document->GetElementCount(), 2u);
    EXPECT_EQ(LayoutTree(Root()), "0x1(0x2)");
}

TEST_F(LayoutService, GenericWindowsGetTheElementContext)
{
    cTestGenHandler handler;
    EXPECT_TRUE(world.service->SetElementContext(&handler));
    cKWRefPtr<cIKWWinLayoutDocument> document = world.Parse(
        "<LEGACY clsid=TestGen id=1><LEGACY clsid=TestWin id=2><LEGACY clsid=TestGen id=3>");
    ASSERT_TRUE(document);
    // Counted out: 1 for the service, 2 for windows 1 and 3, which keep the handler, and 1 for the
    // element of window 2, which was given the context but could not pass it on.
    EXPECT_EQ(handler.refCount, 4u)
        << "the service's, two windows' and that of the element whose window takes none";
    const cLog handed = {"handler 0x1", "handler 0x3"};
    cLog seen;
    for (const std::string& line : LayoutLog())
    {
        if (line.rfind("handler", 0) == 0)
            seen.push_back(line);
    }
    EXPECT_EQ(seen, handed) << "before the window's Init";

    // The handler is a local while the service belongs to the fixture and outlives it, so the
    // service's reference has to be cleared here. The count goes from 4 to 3, stays there because
    // the second script gets no context, and reaches 0 when the first document goes.
    EXPECT_TRUE(world.service->SetElementContext(nullptr));
    cKWRefPtr<cIKWWinLayoutDocument> second = world.Parse("<LEGACY clsid=TestGen id=4>");
    ASSERT_TRUE(second);
    EXPECT_EQ(handler.refCount, 3u);
    document.Reset();
    second.Reset();
    EXPECT_EQ(handler.refCount, 0u);
}

TEST_F(LayoutService, DocumentsVisitBroadcastAndHitTestTheirElements)
{
    // Both steps must precede the parse: the director lets the class id be created, and the symbol
    // turns the tag word TestElement into that class id.
    KWGetCOMDirector()->AddDirector(&_TestElementDirector());
    ASSERT_TRUE(world.service->GetMarkupReader()->AddSymbol("TestElement", kTestElementCID));
    cKWRefPtr<cIKWWinLayoutDocument> document =
        world.Parse("<TestElement 1=0 2=0 3=10 4=10 5=1>"
                    "<TestElement 1=200 2=200 3=300 4=300 5=1>"
                    "<LEGACY clsid=TestWin id=1 area=(200,200,250,250)>"
                    "<TestElement 1=5 2=5 3=20 4=20 5=0>"
                    "<TestElement 1=100 2=100 3=110 4=110 5=1>");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->GetElementCount(), 5u);

    cLog visits;
    EXPECT_FALSE(document->ForEachElement(kTestElementIID, &visits));
    // Element 2 is a window record without the requested interface. It is passed over but keeps
    // its number, so the third visit is 3 and not 2. Element 3 answers false, which ends the round
    // before element 4.
    EXPECT_EQ(visits, (cLog{"visit 0", "visit 1", "visit 3"})) << "until a visit answers false";
    visits.clear();
    EXPECT_TRUE(document->ForEachElement(0x7e57beef, &visits));
    EXPECT_TRUE(visits.empty());

    cKWRefPtr<cIKWWinLayoutDocumentAreas> areas;
    ASSERT_TRUE(document->QueryInterface(kKWWinLayoutDocumentAreasIID, areas.AsPPVoid()));
    // Parsing the window record has already written to this log.
    LayoutLog().clear();
    areas->BroadcastToAreas(42);
    EXPECT_EQ(LayoutLog(),
              (cLog{"broadcast 0 42", "broadcast 200 42", "broadcast 5 42", "broadcast 100 42"}));

    // At (10,10) element 3 is asked first and declines, so the hit goes on to element 0, whose
    // corner is that very point. At (200,250) the window record comes after element 1 in the
    // script and is therefore asked before it, and it takes the hit without a log line. At
    // (260,260) the point is outside the window's area, and element 1 gets it. The call returns
    // false in every row, so the log is what tells them apart.
    const struct
    {
        KWPoint point;
        cLog hits;
    } cases[] = {
        // Last element first, until one takes the hit; every edge belongs to the area.
        {{10, 10}, {"hit 5 at 10,10 7", "hit 0 at 10,10 7"}},
        {{20, 20}, {"hit 5 at 20,20 7"}},
        {{110, 100}, {"hit 100 at 110,100 7"}},
        {{60, 60}, {}},
        // A window's element takes every hit in its window's area.
        {{200, 250}, {}},
        {{260, 260}, {"hit 200 at 260,260 7"}},
    };
    for (const auto& c : cases)
    {
        LayoutLog().clear();
        EXPECT_FALSE(areas->HitTestAreas(c.point, 7));
        EXPECT_EQ(LayoutLog(), c.hits) << c.point.x;
    }

    cKWRefPtr<cIKWWinLayoutArea> legacy;
    ASSERT_TRUE(document->GetElement(2)->QueryInterface(kKWWinLayoutAreaIID, legacy.AsPPVoid()));
    EXPECT_TRUE(legacy->SetElementArea({1, 2, 3, 4}));
    KWRect area;
    EXPECT_TRUE(legacy->GetElementArea(area));
    EXPECT_EQ(LayoutRect(area), "(1,2,3,4)");
}

TEST_F(LayoutService, TheServiceAnswersItsInterfacesAndShutsDownClean)
{
    void* out = nullptr;
    for (Uint32 iid :
         {kKWUnknownIID, kKWWinLayoutServiceIID, kKWWinLayoutBuilderIID,
          kKWMarkupDocumentHandlerIID, kKWMarkupTagHandlerIID, kKWMarkupElementHandlerIID})
    {
        EXPECT_TRUE(world.service->QueryInterface(iid, &out)) << iid;
        // The pointer received is a raw one, so the reference that came with it is given back by
        // hand.
        world.service->Release();
    }
    EXPECT_FALSE(world.service->QueryInterface(0x7e57beef, &out));
    cKWRefPtr<cIKWWinLayoutService> found;
    ASSERT_TRUE(GetWindowLayoutService(found));
    EXPECT_EQ(found.get(), static_cast<cIKWWinLayoutService*>(world.service.get()));
    EXPECT_NE(world.service->GetMarkupReader(), nullptr);
    EXPECT_EQ(world.service->GetMarkupReader(), world.service->GetMarkupReader());
    // A second Shutdown must succeed like the first, and Init must work after both.
    EXPECT_TRUE(world.service->Shutdown());
    EXPECT_TRUE(world.service->Shutdown());
    EXPECT_TRUE(world.service->Init());
}

class LayoutResources : public LayoutService
{
protected:
    // The second word of a key carries the screen size in its hex digits: 0x10240768 is the
    // version for 1024 x 768 and 0x08000600 the one for 800 x 600. The tests ask with 0x500, the
    // version used when no sized one fits.
    LayoutResources()
    {
        services.segment->Put(kNested, TextBytes(LayoutScripts::kNested));
        services.segment->Put(kSized, TextBytes("<LEGACY clsid=TestWin id=1 caption=small>"));
        services.segment->Put({kKWWinLayoutResourceType, 0x10240768, 3},
                              TextBytes("<LEGACY clsid=TestWin id=1 caption=large>"));
        services.segment->Put({kKWWinLayoutResourceType, 0x08000600, 3},
                              TextBytes("<LEGACY clsid=TestWin id=1 caption=medium>"));
    }

    static constexpr cKWPersistResourceKey kNested{kKWWinLayoutResourceType, 0x500, 1};
    static constexpr cKWPersistResourceKey kSized{kKWWinLayoutResourceType, 0x500, 3};

    // Built after the base class and destroyed before it, so the framework it refers to exists for
    // its whole life.
    cExemplarServices services{world.frameWork};
};

// A layout is drawn for a 640 x 480 screen. On a larger screen (the main window, or a window as
// large as it) the window stands in its middle, as on a screen of its own, and keeps inside
// where that is too little room; on a smaller one it moves inside where the player can reach it;
// one larger than its screen keeps its top-left corner there. A window of another window, and a
// layout drawn for the screen's own size, keep their places but keep inside. Its children keep
// their places in it.
TEST_F(LayoutResources, ALayoutsWindowsStandInTheMiddleOfTheScreenAndInsideIt)
{
    constexpr cKWPersistResourceKey kWatch{kKWWinLayoutResourceType, 0x500, 7};
    services.segment->Put(
        kWatch, TextBytes("<LEGACY clsid=TestWin id=1 area=(330,210,620,460)>\n<CHILDREN>\n"
                          "<LEGACY clsid=TestWin id=2 area=(8,30,282,242)>\n</CHILDREN>\n"
                          "<LEGACY clsid=TestWin id=3 area=(10,10,110,60)>"));
    services.segment->Put({kKWWinLayoutResourceType, 0x19201080, 7},
                          TextBytes("<LEGACY clsid=TestWin id=1 area=(1500,800,1790,1050)>"));
    // For 1024 x 768 the spare room is 384 by 288; half of it, 192 and 144, moves (330,210) to
    // (522,354). On 400 x 300 the window reaches 220 too far right and 160 too far down, so it
    // moves back to (110,50) with its size kept. The last layout has no second window, and its
    // empty rectangle marks that.
    const struct
    {
        const char* name;
        Sint32 width, height;
        bool screen;
        KWRect area;
        KWRect second;
    } cases[] = {
        {"the layout's own screen", 640, 480, true, {330, 210, 620, 460}, {10, 10, 110, 60}},
        {"a larger screen", 1024, 768, true, {522, 354, 812, 604}, {202, 154, 302, 204}},
        {"a wider one, with too little room to the right",
         1400,
         480,
         true,
         {710, 210, 1000, 460},
         {390, 10, 490, 60}},
        {"a smaller screen", 400, 300, true, {110, 50, 400, 300}, {10, 10, 110, 60}},
        {"a screen smaller than the window", 200, 100, true, {0, 0, 290, 250}, {10, 10, 110, 60}},
        {"a panel of the screen", 1024, 700, false, {330, 210, 620, 460}, {10, 10, 110, 60}},
        {"the layout drawn for the screen's size", 1920, 1080, true, {1500, 800, 1790, 1050}, {}},
    };
    Uint32 id = 0x70;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For the panel case the main window is made 100 larger both ways, so the host is no
        // longer as large as the screen and counts as an ordinary window.
        world.windows->root->SetArea(0, 0, c.screen ? c.width : c.width + 100,
                                     c.screen ? c.height : c.height + 100);
        // A new host for every case: the windows stay with their parent, so in a shared host the
        // search for id 3 could find one from an earlier case.
        cKWRefPtr<cTestWindow> host = AddHost(id++);
        host->SetArea(0, 0, c.width, c.height);
        cKWRefPtr<cIKWWin> window;
        window.Attach(world.service->CreateWindowFromLayout(kWatch, host.get(), 1));
        ASSERT_TRUE(window);
        KWRect area;
        window->GetArea(area);
        EXPECT_EQ(area.left, c.area.left);
        EXPECT_EQ(area.top, c.area.top);
        EXPECT_EQ(area.right, c.area.right);
        EXPECT_EQ(area.bottom, c.area.bottom);
        // The version drawn for 1920 x 1080 has no window 2, so that case skips this check.
        if (cIKWWin* grid = window->GetChildByID(2))
        {
            grid->GetArea(area);
            EXPECT_EQ(area.left, 8) << "its children keep their places in it";
            EXPECT_EQ(area.top, 30);
        }
        if (c.second.right == 0)
            continue;
        cIKWWin* second = host->GetChildByID(3);
        ASSERT_NE(second, nullptr) << "every window the layout puts on the screen";
        second->GetArea(area);
        EXPECT_EQ(area.left, c.second.left);
        EXPECT_EQ(area.top, c.second.top);
    }
}

TEST_F(LayoutResources, WindowsComeFromScriptResources)
{
    const std::string nested = "0x20 0x10(0x14 0x12(0x13) 0x11)";
    cIKWWin* window = world.service->CreateWindowFromLayout(kNested, nullptr, 0x12);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetID(), 0x12u);
    // Create returns a reference the caller must release. The pointer can still be used after
    // this, as the parent holds the window.
    EXPECT_EQ(window->Release(), 1u) << "the parent's reference remains";
    EXPECT_EQ(LayoutTree(Root()), nested) << "the windows stay with their parents";

    cKWRefPtr<cTestWindow> host = AddHost(0x50);
    cKWRefPtr<cIKWWin> asked;
    EXPECT_TRUE(world.service->LoadWindowFromLayout(kNested, host.get(), 0x13, kTestWindowIID,
                                                    asked.AsPPVoid()));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->GetID(), 0x13u);
    EXPECT_EQ(LayoutTree(host.get()), nested);

    // The windows are made whether or not the asked one is among them.
    cKWRefPtr<cTestWindow> refused = AddHost(0x60);
    cKWRefPtr<cTestWindow> unknown = AddHost(0x61);
    cKWRefPtr<cTestWindow> missing = AddHost(0x62);
    // The interface is unknown here, in the next call the window id is, and in the last one the
    // resource itself is missing. The first two fail after the script has been built, so their
    // hosts hold the full tree; the third has nothing to build from.
    EXPECT_FALSE(world.service->LoadWindowFromLayout(kNested, refused.get(), 0x13, 0x7e57beef,
                                                     asked.AsPPVoid()));
    EXPECT_EQ(world.service->CreateWindowFromLayout(kNested, unknown.get(), 0x77), nullptr);
    EXPECT_EQ(world.service->CreateWindowFromLayout({kKWWinLayoutResourceType, 0x500, 2},
                                                    missing.get(), 0x10),
              nullptr);
    EXPECT_EQ(LayoutTree(refused.get()), nested);
    EXPECT_EQ(LayoutTree(unknown.get()), nested);
    EXPECT_EQ(LayoutTree(missing.get()), "");
    // The failed requests must have closed the records they opened too.
    EXPECT_EQ(services.segment->OpenRecordCount(), 0u);
}

TEST_F(LayoutResources, ScriptsComeInVersionsForTheMainWindowsSize)
{
    // The last row keeps the size at 1024 x 768 but takes the main window away: with no window to
    // measure, the plain version is used.
    const struct
    {
        Sint32 width;
        Sint32 height;
        bool withRoot;
        const char* caption;
    } cases[] = {
        {1024, 768, true, "large"},
        {800, 600, true, "medium"},
        {640, 480, true, "small"},
        {1024, 768, false, "small"},
    };
    for (const auto& c : cases)
    {
        world.windows->root->SetArea(0, 0, c.width, c.height);
        world.windows->withRoot = c.withRoot;
        cKWRefPtr<cIKWWin> window;
        window.Attach(world.service->CreateWindowFromLayout(kSized, nullptr, 1));
        ASSERT_TRUE(window) << c.width;
        EXPECT_EQ(Caption(window.get()), c.caption) << c.width;
        // The window is taken out again so that the next case starts with an empty main window. In
        // the row without a main window there is no parent to take it from.
        if (cIKWWin* parent = window->GetParent())
            parent->RemoveChild(window.get());
    }
}

TEST_F(LayoutResources, TheFreeFunctionsNeedTheService)
{
    cKWRefPtr<cIKWWin> window;
    window.Attach(CreateWindowFromLayout(kSized, nullptr, 1));
    ASSERT_TRUE(window);
    cKWRefPtr<cIKWUnknown> asked;
    EXPECT_TRUE(LoadWindowFromLayout(kSized, nullptr, 1, kKWWinIID, asked.AsPPVoid()));

    // This removes the service from the framework's list but does not destroy it, as the fixture
    // still holds it. The free functions look it up anew on every call and so fail from here on.
    // It is put back at the end so that the fixture finds its framework as it set it up.
    world.frameWork.RemoveSystemService(world.service.get());
    cKWRefPtr<cIKWWinLayoutService> found;
    EXPECT_FALSE(GetWindowLayoutService(found));
    EXPECT_EQ(CreateWindowFromLayout(kSized, nullptr, 1), nullptr);
    EXPECT_FALSE(LoadWindowFromLayout(kSized, nullptr, 1, kKWWinIID, asked.AsPPVoid()));
    world.frameWork.AddSystemService(world.service.get());
}

TEST(LayoutPlaceholder, InputGoesOnToTheParent)
{
    cKWRefPtr<cTestWindow> parent(new cTestWindow());
    cKWRefPtr<cIKWWin> custom(static_cast<cIKWWin*>(KWWinCustom::Create()));
    EXPECT_FALSE(custom->DoWinMsg({kKWWinMsgMouseMove, 1, 2, 0})) << "no parent yet";
    EXPECT_FALSE(custom->OnKeyDown(0x41, 0));

    ASSERT_TRUE(parent->AddChild(custom.get()));
    custom->SetArea(30, 40, 60, 80);
    for (Uint32 type : {kKWWinMsgLButtonDown, kKWWinMsgLButtonUp, kKWWinMsgMouseMove})
    {
        parent->messages.clear();
        // The placeholder's area starts at (30,40), and mouse positions are moved into the
        // parent's coordinates: 1 + 30 = 31 and -45 + 40 = -5. The position travels in unsigned
        // words, so -5 is compared in its wrapped form. The third word passes through unchanged.
        custom->DoWinMsg({type, 1, Uint32(-45), 0x30001});
        ASSERT_EQ(parent->messages.size(), 1u) << type;
        EXPECT_EQ(parent->messages[0].word1, 31u) << type;
        EXPECT_EQ(parent->messages[0].word2, Uint32(-5)) << "32-bit words; " << type;
        EXPECT_EQ(parent->messages[0].word3, 0x30001u) << type;
    }

    LayoutLog().clear();
    parent->messages.clear();
    // The code 0x41 arrives without the area's offset, unlike a mouse position, so the shift must
    // depend on the message type.
    EXPECT_FALSE(custom->DoWinMsg({kKWWinMsgKeyUp, 0x41, 2, 0}))
        << "keys go as they are, and the parent takes no key ups";
    EXPECT_TRUE(custom->OnKeyDown(0x42, 3)) << "to the notify target as a key record";
    ASSERT_EQ(parent->messages.size(), 2u);
    EXPECT_EQ(parent->messages[0].type, kKWWinMsgKeyUp);
    EXPECT_EQ(parent->messages[0].word1, 0x41u);
    EXPECT_EQ(parent->messages[1].type, kKWWinMsgKeyDown);
    EXPECT_EQ(parent->messages[1].word1, 0x42u);
    EXPECT_EQ(parent->messages[1].word2, 3u);
    EXPECT_EQ(LayoutLog(), cLog{"keydown 0x42 0x3"});
    parent->Shutdown();
}
