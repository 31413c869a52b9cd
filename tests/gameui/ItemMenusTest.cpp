// An item menu filled from the exemplars a resource manager holds: which ones it takes, in what
// order, and the title, description and item id each row gets.

#include "framework/cKWFrameWork.h"
#include "gameui/common/VYRItemMenus.h"
#include "gameui/common/cVYRButtonMenuItem.h"
#include "gameui/common/cVYRWinButtonMenu.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The group selects the exemplars to look through, the menu is matched against the 0x8a2602ba
// property of each, and the command is what the rows must carry. The three values differ, so an
// exchange of two of them would show.
constexpr Uint32 kMenuGroup = 0x7e5b0000;
constexpr Uint32 kMenu = 0x7e5b0001;
constexpr Uint32 kCommand = 0x7e5b0002;

class ItemMenusTest : public ::testing::Test
{
protected:
    // VYRBuildItemMenu receives nothing but ids, so it has to find the resource manager through
    // the framework set here. The segment is added last and supplies the list of keys.
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(resources.get());
        ASSERT_TRUE(resources->AddSegment(keys));
    }
    // Undone in the reverse order, so the global framework pointer is cleared before the member it
    // points to goes away.
    void TearDown() override
    {
        resources->RemoveSegment(keys);
        frameWork.RemoveSystemService(resources.get());
        KWSetFrameWork(nullptr);
    }
    // An exemplar of the group, listed in the order made; the change gives its properties.
    void Item(const std::function<void(cIKWPropertyHolder*)>& change, Uint32 group = kMenuGroup)
    {
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar());
        // The counter gives each exemplar an instance of its own, rising in the order of the
        // calls, and is not reset between the cases of one test.
        const cKWPersistResourceKey key(0x6534284a, group, ++made);
        exemplar->SetKey(key);
        cIKWPropertyHolder* set = exemplar->GetPropertySet();
        // Written before the change runs, so that a test can overwrite it to put the item in
        // another menu.
        SetPropertyUint32(set, 0x8a2602ba, kMenu);
        change(set);
        // The manager holds the exemplar itself, while the segment gets the key with an empty
        // record. An item therefore appears in a listing for as long as its key stays in the
        // segment.
        ASSERT_TRUE(resources->AddResourceWithKey(key, exemplar));
        keys->Put(key, {});
    }
    // Each row as "id name / description", top to bottom.
    std::vector<std::string> Rows(Uint32 required = 0)
    {
        cKWRefPtr<cVYRWinButtonMenu> menu;
        // Attach takes over the reference that comes with the returned menu instead of adding
        // another.
        menu.Attach(VYRBuildItemMenu(kMenuGroup, kCommand, kMenu, required));
        // Rows one below the other, so that their anchors tell their places.
        menu->SetItemMetrics(100, 40, 2);
        std::vector<std::pair<Sint32, std::string>> rows;
        // The menu is asked by id, so items are looked for among 0 to 63. An item with a larger id
        // would be missing from the result, which is why the tests use small ids and few
        // instances.
        for (Uint32 id = 0; id < 0x40; ++id)
        {
            Sint32 x = 0, y = 0;
            cVYRButtonMenuItem* item = menu->FindItem(id);
            if (!item || !menu->GetItemAnchor(id, x, y))
                continue;
            EXPECT_EQ(item->GetCommand(), kCommand);
            // The vertical anchor comes first in the pair, so the sort below puts the rows in
            // their order on screen rather than by id.
            rows.emplace_back(y, std::to_string(id) + " " + item->GetName().ToChar() + " / " +
                                     item->GetDescription().ToChar());
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (const auto& [y, row] : rows)
            out.push_back(row);
        return out;
    }

    cKWFrameWork frameWork;
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
    cKWRefPtr<cTestSegment> keys{new cTestSegment(1)};
    Uint32 made = 0;
};

// Gives an item the three usual properties: its name in 0x20, its id in 0x8a2602bb and its order
// in 0x8a2602b9.
void Named(cIKWPropertyHolder* set, Uint32 id, Uint32 order)
{
    SetPropertyString(set, 0x20, cPXString("Item"));
    SetPropertyUint32(set, 0x8a2602bb, id);
    SetPropertyUint32(set, 0x8a2602b9, order);
}

} // namespace

// The order value counts as signed: -1 comes before two 5s, which keep the order they were
// listed in; an item without one comes last, at 1000. Other menus and groups are left out.
TEST_F(ItemMenusTest, ItemsComeByTheirSignedOrderAndEqualOrdersAsListed)
{
    Item([](cIKWPropertyHolder* s) { Named(s, 1, 5); });
    // Read as unsigned, this order would be the largest of all and item 2 would come last instead
    // of first.
    Item([](cIKWPropertyHolder* s) { Named(s, 2, 0xffffffffu); });
    Item([](cIKWPropertyHolder* s) { Named(s, 3, 5); });
    // No order property here, so the default of 1000 applies. Item 5 with 999 is listed later but
    // must still come before this one.
    Item([](cIKWPropertyHolder* s) { SetPropertyString(s, 0x20, cPXString("Item"));
                                     SetPropertyUint32(s, 0x8a2602bb, 4); });
    Item([](cIKWPropertyHolder* s) { Named(s, 5, 999); });
    Item([](cIKWPropertyHolder* s)
         {
             Named(s, 6, 0);
             // Replaces the menu that Item wrote, so this exemplar lies in the right group but
             // belongs to another menu.
             SetPropertyUint32(s, 0x8a2602ba, kMenu + 1);
         });
    Item([](cIKWPropertyHolder* s) { Named(s, 7, 0); }, kMenuGroup + 1);
    const std::vector<std::string> rows = Rows();
    std::vector<std::string> ids;
    // A row starts with its id and a space, so cutting at the first space leaves the id.
    for (const std::string& row : rows)
        ids.push_back(row.substr(0, row.find(' ')));
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "1", "3", "5", "4"}));
}

// In the expected rows a leading '#' stands for the exemplar's instance, which is not known until
// the case has made it.
TEST_F(ItemMenusTest, TheTitleDescriptionAndIdComeFromTheFirstPropertyThere)
{
    const struct
    {
        const char* name;
        std::function<void(cIKWPropertyHolder*)> set;
        std::vector<std::string> rows;
    } cases[] = {
        {"the title wins over the name",
         [](cIKWPropertyHolder* s)
         {
             SetPropertyString(s, 0x20, cPXString("Name"));
             SetPropertyString(s, 0x899afbad, cPXString("Title"));
             SetPropertyString(s, 0x8a2602a9, cPXString("Text"));
             SetPropertyUint32(s, 0x8a2602bb, 9);
         },
         {"9 Title / Text"}},
        {"the name alone, no description",
         [](cIKWPropertyHolder* s)
         {
             SetPropertyString(s, 0x20, cPXString("Name"));
             SetPropertyUint32(s, 0x8a2602bb, 9);
         },
         {"9 Name / "}},
        {"no id is the instance",
         [](cIKWPropertyHolder* s) { SetPropertyString(s, 0x20, cPXString("N")); },
         {"# N / "}},
        {"an id of all ones is the instance",
         [](cIKWPropertyHolder* s)
         {
             SetPropertyString(s, 0x20, cPXString("N"));
             SetPropertyUint32(s, 0x8a2602bb, 0xffffffffu);
         },
         {"# N / "}},
        {"nothing to call it: no row",
         [](cIKWPropertyHolder* s) { SetPropertyUint32(s, 0x8a2602bb, 9); },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Exemplars of earlier cases stay in the manager, but without their keys they are no
        // longer listed, so each menu is built from one exemplar.
        keys->records.clear();
        Item(c.set);
        std::vector<std::string> expected = c.rows;
        // For example, the third case makes the third exemplar, so "# N / " becomes "3 N / ".
        for (std::string& row : expected)
            if (row[0] == '#')
                row.replace(0, 1, std::to_string(made));
        EXPECT_EQ(Rows(), expected);
    }
}
