/*
 * Exercises the registry as a tree of nodes: objects form containers, while functions and
 * variables form leaves below them. The tests add nodes, read or run the leaves through the two
 * callbacks _Accessor and _Command, and follow changes through a listener that writes each event
 * down as text. Counters of destroyed objects and reference counts show who owns what. The last
 * test runs the registry as a framework service and stops it.
 */
#include "framework/cKWCommandParameters.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "tests/framework/MessageTestSupport.h"
#include "util/cKWRefCount.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Adds one to the caller's counter when destroyed, which lets a test see that the registry dropped
// the last reference. The counter must outlive the object; objects made without one go uncounted.
class cExtensionThing : public cKWRefCount
{
public:
    explicit cExtensionThing(int* deaths = nullptr) : mpDeaths(deaths) {}
    ~cExtensionThing() override
    {
        if (mpDeaths)
            ++*mpDeaths;
    }

private:
    int* mpDeaths;
};

std::string _Name(const cIKWLuaExtensionRegistry& registry, KWLuaExtensionNode node)
{
    cPXString name;
    registry.GetName(node, name);
    return name.str();
}

// Logs each event as "3 name", and on removal the names of the whole subtree still present.
class cMirror : public cCountedTarget<cIKWLuaExtensionListener, 0x7e577001>
{
public:
    bool OnExtensionEvent(cIKWLuaExtensionRegistry* registry, Sint32 event,
                          KWLuaExtensionNode node) override
    {
        // The name is read inside the callback, while the node is still valid; for a removal the
        // handle is dead once RemoveObject returns.
        std::string entry = std::to_string(event) + " " + _Name(*registry, node);
        if (event == kKWLuaExtensionNodeRemoving)
        {
            // The walk callback captures nothing and gets its state through the void pointer, so
            // the registry and the text under construction travel together in this local struct.
            // It lives on the stack, which is enough because the walk ends before this block does.
            struct cWalk
            {
                cIKWLuaExtensionRegistry* registry;
                std::string* entry;
            } walk{registry, &entry};
            registry->Walk(
                node,
                [](KWLuaExtensionNode seen, void* context)
                {
                    auto* w = static_cast<cWalk*>(context);
                    *w->entry += "|" + _Name(*w->registry, seen);
                    // Returning true keeps the walk going; false would end it at the first node
                    // and leave the rest of the subtree out of the entry.
                    return true;
                },
                &walk);
        }
        log.push_back(entry);
        return true;
    }
    std::vector<std::string> log;
};

// Leaves are registered with this variable's address, so reads and writes through the registry act
// on it directly. It is shared by the tests, and a test that depends on its value sets it first.
Sint32 gStoredValue = 0;

// The result of a write is that of the conversion, so a variant that cannot yield a Sint32 makes
// the access fail. A Float64 of 5.0 converts and stores 5.
bool _Accessor(void* variable, cKWVariant& value, bool write)
{
    auto* field = static_cast<Sint32*>(variable);
    if (!write)
    {
        value.SetSint32(*field);
        return true;
    }
    return value.GetSint32(*field);
}

// Makes its inputs visible to the test: output 0 tells whether a context arrived, and output 1
// repeats the first argument.
bool _Command(cIKWUnknown* context, cKWCommandParameters& input, cKWCommandParameters& output)
{
    output.SetValue(0, cKWVariant(context != nullptr));
    output.SetValue(1, input.GetValue(0));
    return true;
}

} // namespace

TEST(LuaExtensionRegistry, BuildsATreeOfObjectsAndLeaves)
{
    cKWRefPtr<cKWLuaExtensionRegistry> registry(new cKWLuaExtensionRegistry());
    const KWLuaExtensionNode root = registry->GetRoot();
    EXPECT_TRUE(registry->IsValidNode(root));
    EXPECT_TRUE(registry->IsContainer(root));
    EXPECT_EQ(registry->GetParent(root), nullptr);
    EXPECT_EQ(registry->GetContainerObject(root), nullptr);

    cKWRefPtr<cExtensionThing> budget(new cExtensionThing());
    const KWLuaExtensionNode node = registry->AddObject(budget, "budget", root);
    ASSERT_NE(node, nullptr);
    // The second name is ignored: the existing node comes back and is still called "budget" below.
    EXPECT_EQ(registry->AddObject(budget, "other", root), node) << "one node per object";
    EXPECT_EQ(registry->FindObject(budget), node);
    EXPECT_EQ(registry->GetParent(node), root);
    EXPECT_EQ(_Name(*registry, node), "budget");
    EXPECT_EQ(registry->GetContainerObject(node), budget.get());
    EXPECT_EQ(budget->GetRefCount(), 2u) << "the node holds the object";

    // Both flags are passed, yet only 0x4 stays on the variable. The command flag is dropped
    // without the call being refused.
    const KWLuaExtensionNode funds = registry->AddVariable(
        &gStoredValue, "total_funds", _Accessor, node, kKWLuaExtensionCommandFlag | 0x4, budget);
    const KWLuaExtensionNode run =
        registry->AddFunction(_Command, "run", node, kKWLuaExtensionCommandFlag, budget);
    ASSERT_NE(funds, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(registry->IsContainer(funds));
    EXPECT_FALSE(registry->HasFlags(funds, kKWLuaExtensionCommandFlag)) << "values are no commands";
    EXPECT_TRUE(registry->HasFlags(funds, 0x4));
    EXPECT_TRUE(registry->HasFlags(run, kKWLuaExtensionCommandFlag));
    EXPECT_EQ(registry->GetLeafObject(run), budget.get());
    EXPECT_EQ(registry->GetContainerObject(run), nullptr);

    struct cRefusal
    {
        const char* name;
        KWLuaExtensionNode node;
    };
    // This object never gets a node. Its count of 1 at the end shows that a refused add keeps no
    // reference.
    cKWRefPtr<cExtensionThing> spare(new cExtensionThing());
    // The calls run while the array is being filled; the loop below only checks their results,
    // naming the case that failed.
    const cRefusal refusals[] = {
        {"object under a leaf", registry->AddObject(spare, "x", run)},
        {"object under no node", registry->AddObject(spare, "x", nullptr)},
        {"null object", registry->AddObject(nullptr, "x", root)},
        {"null function", registry->AddFunction(nullptr, "f", node, 1, nullptr)},
        {"null accessor", registry->AddVariable(&gStoredValue, "v", nullptr, node, 0, nullptr)},
    };
    for (const cRefusal& refusal : refusals)
        EXPECT_EQ(refusal.node, nullptr) << refusal.name;
    EXPECT_EQ(registry->FindObject(spare), nullptr);
    EXPECT_EQ(spare->GetRefCount(), 1u);
}

TEST(LuaExtensionRegistry, LeavesReadWriteValuesAndRunCommands)
{
    cKWRefPtr<cKWLuaExtensionRegistry> registry(new cKWLuaExtensionRegistry());
    cKWRefPtr<cExtensionThing> owner(new cExtensionThing());
    const KWLuaExtensionNode table = registry->AddObject(owner, "t", registry->GetRoot());
    const KWLuaExtensionNode value =
        registry->AddVariable(&gStoredValue, "value", _Accessor, table, 0, nullptr);
    const KWLuaExtensionNode command =
        registry->AddFunction(_Command, "command", table, kKWLuaExtensionCommandFlag, owner);

    // Set behind the registry's back, so reading 11 shows that the leaf fetches the current value
    // and not one kept from registration.
    gStoredValue = 11;
    cKWVariant read;
    ASSERT_TRUE(registry->AccessLeafValue(value, read, false));
    Sint32 number = 0;
    ASSERT_TRUE(read.GetSint32(number));
    EXPECT_EQ(number, 11);
    cKWVariant written(Float64{5.0});
    ASSERT_TRUE(registry->AccessLeafValue(value, written, true));
    EXPECT_EQ(gStoredValue, 5);
    EXPECT_FALSE(registry->AccessLeafValue(command, read, false));
    EXPECT_FALSE(registry->AccessLeafValue(table, read, false));

    cKWRefPtr<cKWCommandParameters> in(new cKWCommandParameters());
    cKWRefPtr<cKWCommandParameters> out(new cKWCommandParameters());
    in->AppendString("arg", 3);
    ASSERT_TRUE(registry->RunLeafCommand(command, in, out));
    // Starts as false, so the later check cannot pass by accident. The call to run the leaf names
    // no context, so the one _Command sees must come from the registry.
    bool hadContext = false;
    EXPECT_TRUE(out->GetValue(0).GetBool(hadContext));
    EXPECT_TRUE(hadContext);
    EXPECT_TRUE(out->MatchesText(1, "arg", true));
    // Null parameter sets are accepted although _Command takes both by reference and uses them, so
    // the registry has to supply sets of its own.
    EXPECT_TRUE(registry->RunLeafCommand(command, nullptr, nullptr));
    EXPECT_FALSE(registry->RunLeafCommand(value, in, out));
}

TEST(LuaExtensionRegistry, ListenersHearTheWholeTreeThenEveryChange)
{
    cKWRefPtr<cKWLuaExtensionRegistry> registry(new cKWLuaExtensionRegistry());
    int deaths = 0;
    // Raw pointers on purpose: the registry will hold the only references, so removing a node
    // destroys its object and the counter shows it.
    cExtensionThing* a = new cExtensionThing(&deaths);
    cExtensionThing* b = new cExtensionThing(&deaths);
    cExtensionThing* child = new cExtensionThing(&deaths);
    const KWLuaExtensionNode root = registry->GetRoot();
    const KWLuaExtensionNode nodeA = registry->AddObject(a, "a", root);
    registry->AddFunction(_Command, "f", nodeA, 1, nullptr);
    registry->AddObject(child, "child", nodeA);
    registry->AddObject(b, "b", root);

    cKWRefPtr<cMirror> mirror(new cMirror());
    // Joining late replays the tree as added events, depth first from the root, whose name is
    // empty. A second registration of the same listener is refused.
    ASSERT_TRUE(registry->AddListener(mirror));
    EXPECT_FALSE(registry->AddListener(mirror));
    EXPECT_EQ(mirror->log, (std::vector<std::string>{"3 ", "3 a", "3 f", "3 child", "3 b"}))
        << "parents before their children";

    mirror->log.clear();
    EXPECT_TRUE(registry->RemoveObject(a));
    // The first call destroyed the object, so this one passes an address with nothing behind it.
    // The registry may compare that address but must not follow it.
    EXPECT_FALSE(registry->RemoveObject(a));
    EXPECT_EQ(mirror->log, (std::vector<std::string>{"2 a|a|f|child"}))
        << "one event, with the subtree still there";
    // These are a and child; f was registered without an object, and b sits outside the removed
    // subtree.
    EXPECT_EQ(deaths, 2) << "the object and the one below it";
    EXPECT_FALSE(registry->IsValidNode(nodeA));
    EXPECT_EQ(registry->FindObject(child), nullptr);

    cKWRefPtr<cExtensionThing> again(new cExtensionThing());
    const KWLuaExtensionNode fresh = registry->AddObject(again, "again", root);
    EXPECT_NE(fresh, nodeA) << "a stale handle never names a new node";
    EXPECT_FALSE(registry->IsValidNode(nodeA));

    mirror->log.clear();
    // Clearing sends one event for the root and none for b or again. The count rises from 2 to 3
    // because b dies, while again is still held by the test and has no counter.
    registry->Clear();
    EXPECT_EQ(mirror->log, (std::vector<std::string>{"1 "}));
    EXPECT_EQ(deaths, 3);
    EXPECT_FALSE(registry->IsValidNode(fresh));
    EXPECT_TRUE(registry->IsValidNode(root));

    EXPECT_TRUE(registry->RemoveListener(mirror));
    EXPECT_FALSE(registry->RemoveListener(mirror));
    // The clear also forgot which objects had nodes, so again can be added once more. With the
    // listener gone, the log keeps its single entry.
    registry->AddObject(again, "quiet", root);
    EXPECT_EQ(mirror->log.size(), 1u);
}

TEST(LuaExtensionRegistry, WalksStopWhenTheCallbackSaysSo)
{
    cKWRefPtr<cKWLuaExtensionRegistry> registry(new cKWLuaExtensionRegistry());
    cKWRefPtr<cExtensionThing> a(new cExtensionThing());
    cKWRefPtr<cExtensionThing> b(new cExtensionThing());
    registry->AddObject(a, "a", registry->GetRoot());
    registry->AddObject(b, "b", registry->GetRoot());
    int visits = 0;
    const auto count = [](KWLuaExtensionNode, void* context)
    {
        ++*static_cast<int*>(context);
        return true;
    };
    EXPECT_TRUE(registry->Walk(registry->GetRoot(), count, &visits));
    // The start node counts as a visit: the root, a and b make 3.
    EXPECT_EQ(visits, 3);
    visits = 0;
    const auto first = [](KWLuaExtensionNode, void* context)
    {
        ++*static_cast<int*>(context);
        return false;
    };
    // Walk hands the callback's refusal on as its own result, so false can mean a stopped walk as
    // well as a bad start node or a missing callback.
    EXPECT_FALSE(registry->Walk(registry->GetRoot(), first, &visits));
    EXPECT_EQ(visits, 1);
    EXPECT_FALSE(registry->Walk(nullptr, count, &visits));
    EXPECT_FALSE(registry->Walk(registry->GetRoot(), nullptr, nullptr));
}

TEST(LuaExtensionRegistry, IsAServiceThatClearsItselfWhenItStops)
{
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    auto* service = new cKWLuaExtensionRegistry();
    ASSERT_TRUE(frameWork.AddSystemService(service));
    void* out = nullptr;
    ASSERT_TRUE(frameWork.GetSystemService(kKWLuaExtensionSystemServiceID,
                                           kKWLuaExtensionRegistryIID, &out));
    cKWRefPtr<cIKWLuaExtensionRegistry> registry;
    // The lookup hands over a counted reference through a void pointer. Attach takes it without
    // adding another, and the cast must name the same interface as the ID asked for.
    registry.Attach(static_cast<cIKWLuaExtensionRegistry*>(out));
    int deaths = 0;
    registry->AddObject(new cExtensionThing(&deaths), "t", registry->GetRoot());
    cKWRefPtr<cMirror> mirror(new cMirror());
    registry->AddListener(mirror);
    service->Shutdown();
    EXPECT_EQ(deaths, 1);
    // Only the test's reference is left, so stopping released the listener as well as the objects.
    EXPECT_EQ(mirror->GetRefCount(), 1u);
    // The framework is a local object, so the global pointer to it must be cleared before it goes
    // out of scope.
    KWSetFrameWork(nullptr);
}
