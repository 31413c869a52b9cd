/*
 * Checks how location definitions are split, stored, looked up and put together again, first on a
 * registry of its own and finally through the framework. The helpers walk all the definitions of
 * one scheme and copy them into a list, so that the tests can compare content and order at once.
 */
#include "framework/cKWFrameWork.h"
#include "framework/cKWLocationRegistry.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using cVisits = std::vector<std::pair<std::string, std::string>>;

void _Collect(const cIKWString& host, const cIKWString& path, void* context)
{
    // The context is the list from _Visit. Both texts are copied into strings, so the result does
    // not depend on the arguments after the call.
    static_cast<cVisits*>(context)->emplace_back(host.ToChar(), path.ToChar());
}

cVisits _Visit(const cIKWLocationRegistry& registry, const char* scheme)
{
    cVisits visits;
    // The walk counts as successful even when the scheme has no definitions; the list then simply
    // stays empty.
    EXPECT_TRUE(registry.ForEachLocation(cPXString(scheme), _Collect, &visits));
    return visits;
}

} // namespace

TEST(LocationRegistry, SplitsDefinitionsIntoSchemeHostAndPath)
{
    struct cCase
    {
        const char* text;
        bool added;
        const char* scheme;
        const char* host;
        const char* path;
    };
    // The scheme ends at "://", the host at the next slash and the path at the one after, so
    // "/extra" is dropped. Host and path may be empty, but a definition without a scheme is
    // refused.
    const cCase cases[] = {
        {"CN_DBSDF://0x1a/2:png, 7:fsh:filenameasinstanceid", true, "CN_DBSDF", "0x1a",
         "2:png, 7:fsh:filenameasinstanceid"},
        {"CN_PDBS://4a2b/1;%DataDirectory%Plugins/extra", true, "CN_PDBS", "4a2b",
         "1;%DataDirectory%Plugins"},
        {"a://host", true, "a", "host", ""},
        {"a://", true, "a", "", ""},
        {"no scheme here", false, "", "", ""},
        {"://host/path", false, "", "", ""},
    };
    for (const cCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        cKWRefPtr<cKWLocationRegistry> registry(new cKWLocationRegistry());
        ASSERT_EQ(registry->AddLocation(cPXString(c.text)), c.added);
        if (!c.added)
            continue;
        EXPECT_EQ(_Visit(*registry, c.scheme), (cVisits{{c.host, c.path}}));
    }
}

TEST(LocationRegistry, KeepsTheOrderAddedAndComparesExactly)
{
    cKWRefPtr<cKWLocationRegistry> registry(new cKWLocationRegistry());
    // The schemes are mixed, so the walk must pick out its own without changing their order. The
    // last entry differs from the first only in the case of its scheme and still counts as
    // separate.
    for (const char* text : {"s://b/2", "t://x/9", "s://a/1", "s://b/3", "S://b/4"})
        registry->AddLocation(cPXString(text));
    EXPECT_EQ(_Visit(*registry, "s"), (cVisits{{"b", "2"}, {"a", "1"}, {"b", "3"}}));
    EXPECT_EQ(_Visit(*registry, "S"), (cVisits{{"b", "4"}}));

    cPXString path("untouched");
    EXPECT_TRUE(registry->LookupLocation(cPXString("s"), cPXString("b"), path));
    EXPECT_EQ(path.str(), "2") << "the first definition of the host";
    EXPECT_FALSE(registry->LookupLocation(cPXString("s"), cPXString("B"), path));
    EXPECT_FALSE(registry->LookupLocation(cPXString("u"), cPXString("b"), path));
    // Neither failed lookup touched the output, which still holds the path found before.
    EXPECT_EQ(path.str(), "2");

    // One call drops all three definitions of the scheme, so the second finds nothing to remove,
    // and the other scheme is unaffected.
    EXPECT_TRUE(registry->RemoveLocations(cPXString("s")));
    EXPECT_FALSE(registry->RemoveLocations(cPXString("s")));
    EXPECT_TRUE(_Visit(*registry, "s").empty());
    EXPECT_EQ(_Visit(*registry, "t").size(), 1u);

    cVisits visits;
    EXPECT_FALSE(registry->ForEachLocation(cPXString("t"), nullptr, &visits));
    EXPECT_FALSE(registry->ForEachLocation(cPXString("t"), _Collect, nullptr));
}

TEST(LocationRegistry, ComposedDefinitionsAddBack)
{
    cKWRefPtr<cKWLocationRegistry> registry(new cKWLocationRegistry());
    cPXString text;
    ASSERT_TRUE(
        registry->ComposeLocation(cPXString("CN_DBSDF"), cPXString("7"), cPXString("2:png"), text));
    EXPECT_EQ(text.str(), "CN_DBSDF://7/2:png");
    EXPECT_TRUE(registry->AddLocation(text));
    EXPECT_EQ(_Visit(*registry, "CN_DBSDF"), (cVisits{{"7", "2:png"}}));
    // Composing needs a scheme just as adding does, so no text comes out that AddLocation would
    // refuse.
    EXPECT_FALSE(registry->ComposeLocation(cPXString(), cPXString("h"), cPXString("p"), text));
}

TEST(LocationRegistry, IsReachedThroughItsHolder)
{
    {
        // No registry has been registered yet, so the holder comes up empty and tests false.
        cKWLocationRegistryPtr none;
        EXPECT_FALSE(none);
    }
    cKWFrameWork frameWork;
    KWSetFrameWork(&frameWork);
    ASSERT_TRUE(frameWork.AddSystemService(new cKWLocationRegistry()));
    {
        cKWLocationRegistryPtr registry;
        ASSERT_TRUE(registry);
        EXPECT_TRUE(registry->AddLocation(cPXString("s://h/p")));
    }
    // A second holder reaches the same registry, so it finds the definition added through the
    // first one.
    cKWLocationRegistryPtr again;
    cPXString path;
    EXPECT_TRUE(again->LookupLocation(cPXString("s"), cPXString("h"), path));
    // Done while the local framework still exists, so that the global does not go on naming it
    // afterwards.
    KWSetFrameWork(nullptr);
}
