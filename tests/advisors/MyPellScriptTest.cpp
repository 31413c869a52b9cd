/*
 * Checks how the avatar simulator and its avatars appear to Lua scripts through the extension
 * registry. The tests call the static script functions directly with command parameters, and find
 * registry nodes by the pointer of the object behind them. The fixture starts the registry, then
 * the advisor system and the city, and the simulator last; teardown goes from the avatar outward.
 * MakePell raises an avatar to the generation a test needs, since the name it shows depends on
 * that.
 */
#include "advisors/avatars/cVYRMyPell.h"
#include "advisors/avatars/cVYRMyPellAgentSimulator.h"
#include "city/VYRCityGlobals.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "resdb/cKWTextResource.h"
#include "resdb/cKWTextResourceFactory.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/advisors/MyPellTestSupport.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/cKWVariant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The literals join into one string, so the leading spaces are what keeps the statements apart. Id
// 30 is the subject that the slot test later adds and removes.
const char* const kScriptPellScript =
    "game = {}"
    " advisors = { {id = 30, advice_type = 40, caption = 'Resident', name = 'Ann'} }"
    " advices = {}";

class cScriptPell : public cVYRMyPell
{
public:
    using cVYRMyPell::SetState;
};

class MyPellScriptTest : public cAdvisorFixture
{
protected:
    void SetUp() override
    {
        cAdvisorFixture::SetUp();
        frameWork.AddSystemService(extensions);
        extensions->Init();
        ASSERT_TRUE(Run(kScriptPellScript));
        MakeSystem();
        city.subsystems.push_back({kVYRSubsystemMyPellAgentSimulator, simulator.get()});
        SetVYRCity(&city);
        ASSERT_TRUE(simulator->Init());
    }
    void TearDown() override
    {
        // Some tests make no avatar. The simulator may already be shut down here, as after the
        // first test, so its Shutdown has to bear a second call.
        if (pell)
            pell->Shutdown();
        pell = nullptr;
        simulator->Shutdown();
        ClearVYRCity(&city);
        frameWork.RemoveSystemService(extensions);
        cAdvisorFixture::TearDown();
    }
    // The registry finds a node by address, and the bases of one object can have different
    // addresses. The cast must therefore name the interface under which the simulator is
    // registered.
    cIKWUnknown* Context() { return static_cast<cIVYRMyPellAgentSimulator*>(simulator.get()); }
    // A moved-in avatar of the generation, named "Ann".
    void MakePell(Uint16 generation)
    {
        pell = new cScriptPell();
        ASSERT_TRUE(pell->Init(1));
        ASSERT_TRUE(
            pell->SetIdentity(1, cPXString("Ann"), true, 0, cPXString(""), 0, cPXString("")));
        pell->SetState(kMyPellStateAtHome);
        // The command adds one generation and counting starts at 1, so generation 3 takes two
        // rounds and generation 1 none.
        for (Uint16 g = 1; g < generation; ++g)
            ASSERT_TRUE(pell->ApplyAdviceCommand(0x6a495f7f));
    }

    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
    cKWRefPtr<cVYRMyPellAgentSimulator> simulator{new cVYRMyPellAgentSimulator()};
    cPellTestCity city;
    cKWRefPtr<cScriptPell> pell;
};

TEST_F(MyPellScriptTest, SimulatorIsTheTableMypellsWithItsFunctions)
{
    const KWLuaExtensionNode node = extensions->FindObject(Context());
    ASSERT_NE(nullptr, node);
    cPXString name;
    ASSERT_TRUE(extensions->GetName(node, name));
    EXPECT_STREQ(name.c_str(), "mypells");
    EXPECT_EQ(extensions->GetParent(node), extensions->GetRoot());
    simulator->Shutdown();
    EXPECT_EQ(nullptr, extensions->FindObject(Context())) << "gone with the simulator";
}

TEST_F(MyPellScriptTest, CountIsTheSlotsEvenInAnEmptyCity)
{
    MakePell(1);
    cKWCommandParameters in;
    cKWCommandParameters out;
    EXPECT_TRUE(cVYRMyPellAgentSimulator::ScriptGetCount(Context(), in, out));
    Sint32 count = -1;
    ASSERT_TRUE(out.GetValue(0).GetSint32(count));
    EXPECT_EQ(count, 6);

    // An avatar as context is refused, and the 6 left in the same out parameters is overwritten
    // with 0.
    EXPECT_FALSE(
        cVYRMyPellAgentSimulator::ScriptGetCount(static_cast<cIVYRMyPell*>(pell.get()), in, out))
        << "no simulator behind the call";
    ASSERT_TRUE(out.GetValue(0).GetSint32(count));
    EXPECT_EQ(count, 0);
}

TEST_F(MyPellScriptTest, GetPellAnswersOnlyFilledSlotsInRange)
{
    // The special avatar is the advisor system's subject 30, slot 5.
    MakePell(1);
    // The fixture has already started the simulator, so it is restarted once the avatar is in the
    // advisor system; after that Init the avatar fills slot 5.
    simulator->Shutdown();
    ASSERT_TRUE(system->AddAdvisor(pell.get()));
    ASSERT_TRUE(simulator->Init());
    ASSERT_EQ(simulator->GetSlot(5), static_cast<cIVYRMyPell*>(pell.get()));

    // A fraction is cut, so 5.9 finds slot 5. Slot 0 is in range but empty, and 6 is the first
    // index past the six slots. A string or a bool is refused and not converted, even when it
    // reads as a number.
    const struct
    {
        cKWVariant index;
        bool found;
    } cases[] = {
        {cKWVariant(Sint32(5)), true},   {cKWVariant(5.9), true},
        {cKWVariant(Sint32(0)), false},  {cKWVariant(Sint32(6)), false},
        {cKWVariant(Sint32(-1)), false}, {cKWVariant("5"), false},
        {cKWVariant(true), false},
    };
    for (const auto& test : cases)
    {
        cKWCommandParameters in;
        in.SetValue(0, test.index);
        cKWCommandParameters out;
        EXPECT_EQ(cVYRMyPellAgentSimulator::ScriptGetPell(Context(), in, out), test.found);
        cIKWUnknown* object = out.GetValue(0).GetUnknown();
        EXPECT_EQ(object != nullptr, test.found);
        if (test.found)
            EXPECT_EQ(object, static_cast<cIVYRMyPellSubject*>(pell.get()));
    }
    cKWCommandParameters none;
    cKWCommandParameters out;
    EXPECT_FALSE(cVYRMyPellAgentSimulator::ScriptGetPell(Context(), none, out));
    system->RemoveAdvisor(30);
}

TEST_F(MyPellScriptTest, AvatarIsAnUnnamedChildWithAgeAndName)
{
    MakePell(1);
    const KWLuaExtensionNode node =
        extensions->FindObject(static_cast<cIVYRMyPellSubject*>(pell.get()));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(extensions->GetParent(node), extensions->FindObject(Context()));

    struct sFound
    {
        cKWLuaExtensionRegistry* registry;
        KWLuaExtensionNode age = nullptr;
        KWLuaExtensionNode name = nullptr;
    } found{extensions.get()};
    extensions->Walk(
        node,
        [](KWLuaExtensionNode leaf, void* context)
        {
            auto* found = static_cast<sFound*>(context);
            cPXString text;
            found->registry->GetName(leaf, text);
            if (text == "age")
                found->age = leaf;
            else if (text == "name")
                found->name = leaf;
            // True lets the walk go on, so both leaves are found in whatever order they come.
            return true;
        },
        &found);
    ASSERT_NE(nullptr, found.age);
    ASSERT_NE(nullptr, found.name);
    EXPECT_TRUE(extensions->HasFlags(found.name, 2));

    // 300 is 256 + 44, so 44 is stored. The last argument of AccessLeafValue chooses between
    // writing (true) and reading (false).
    cKWVariant value(Sint32(300));
    ASSERT_TRUE(extensions->AccessLeafValue(found.age, value, true));
    EXPECT_EQ(pell->GetAge(), 44) << "the byte keeps the low eight bits";
    cKWVariant read;
    ASSERT_TRUE(extensions->AccessLeafValue(found.age, read, false));
    Sint32 age = 0;
    ASSERT_TRUE(read.GetSint32(age));
    EXPECT_EQ(age, 44);

    cKWVariant caption;
    ASSERT_TRUE(extensions->AccessLeafValue(found.name, caption, false));
    cPXString text;
    ASSERT_TRUE(caption.GetString(text));
    EXPECT_STREQ(text.c_str(), pell->GetCaptionText());

    pell->Shutdown();
    EXPECT_EQ(nullptr, extensions->FindObject(static_cast<cIVYRMyPellSubject*>(pell.get())));
}

TEST_F(MyPellScriptTest, NameCarriesTheGenerationsText)
{
    // Only generation 3 has its text; 2 lacks it and 11 has none to have.
    auto texts = std::make_unique<cExemplarServices>(frameWork);
    cKWRefPtr<cKWTextResourceFactory> factory(new cKWTextResourceFactory);
    ASSERT_TRUE(
        texts->manager->RegisterFactory(kKWTextResourceFactoryCID, kKWTextResourceType, factory));
    texts->segment->Put({kKWTextResourceType, 0xea231e96, 0x6a562491}, TextBytes("the Third"));
    // Counting on from generation 3 at 0x6a562491, generation 11 would land on 0x6a562499. The
    // text is put there to show that it is not looked up: the name must still be "Ann 11".
    texts->segment->Put({kKWTextResourceType, 0xea231e96, 0x6a562499}, TextBytes("the 11th"));
    const struct
    {
        Uint16 generation;
        const char* name;
    } cases[] = {{1, "Ann"}, {2, "Ann 2"}, {3, "Ann the Third"}, {11, "Ann 11"}};
    for (const auto& test : cases)
    {
        MakePell(test.generation);
        ASSERT_EQ(pell->GetGeneration(), test.generation);
        EXPECT_STREQ(cPXString(pell->GetName()).c_str(), test.name);
        pell->Shutdown();
        pell = nullptr;
    }
}

TEST_F(MyPellScriptTest, NameIsCachedUntilTheNextGeneration)
{
    MakePell(2);
    // The addresses are compared, not the texts, so a string built anew with the same content
    // would fail.
    cIKWString* first = &pell->GetName();
    EXPECT_EQ(&pell->GetName(), first) << "the same string until the next generation";
    ASSERT_TRUE(pell->ApplyAdviceCommand(0x6a495f7f));
    EXPECT_STREQ(cPXString(pell->GetName()).c_str(), "Ann 3");
}
} // namespace
