// The root class registry as the game sets it up: which class an id made by the game's windows
// and layouts resolves to when both the toolkit's window module and the game register it.

#include "city/cVYRCOMDirector.h"
#include "framework/cKWCOMDirector.h"
#include "gameui/common/cVYRWinIMECandidates.h"
#include "gameui/panels/VYRGameDirectors.h"
#include "ui/ime/cIKWWinIMECandidates.h"
#include "ui/window/cKWWinModuleDirector.h"
#include "util/cIKWUnknown.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

namespace
{

std::set<Uint32> ClassIds(cIKWCOMDirector* director)
{
    std::set<Uint32> ids;
    director->EnumClassObjects(
        [](Uint32 classId, void* context)
        {
            static_cast<std::set<Uint32>*>(context)->insert(classId);
            return true;
        },
        &ids);
    return ids;
}

// The dynamic type of what the director makes for the id, or "-" when it makes nothing.
std::string MadeType(cIKWCOMDirector* director, Uint32 classId)
{
    cIKWUnknown* made = nullptr;
    if (!director->GetClassObject(classId, 1, reinterpret_cast<void**>(&made)) || !made)
        return "-";
    const std::string name = typeid(*made).name();
    made->Release();
    return name;
}

} // namespace

TEST(GameClassRegistry, TheGamesCandidateWindowWinsAndNoOtherClassChanges)
{
    // As the application adopts it at start-up.
    KWGetCOMDirector()->AddDirector(&VYRGetCOMDirector());
    cIKWCOMDirector* root = KWGetCOMDirector();

    cIKWUnknown* made = nullptr;
    ASSERT_TRUE(
        root->GetClassObject(kKWWinIMECandidatesClassID, 1, reinterpret_cast<void**>(&made)));
    EXPECT_NE(dynamic_cast<cVYRWinIMECandidates*>(made), nullptr) << "got " << typeid(*made).name();
    made->Release();

    // The window module's other classes stay the module's, also where the game registers the
    // same id; the game's window classes no module registers stay the game's.
    cIKWCOMDirector* module = GetWinModuleDirector();
    cIKWCOMDirector* game = GetWindowClassDirector();
    const std::set<Uint32> moduleIds = ClassIds(module);
    for (Uint32 id : moduleIds)
        if (id != kKWWinIMECandidatesClassID)
            EXPECT_EQ(MadeType(root, id), MadeType(module, id)) << std::hex << id;
    for (Uint32 id : ClassIds(game))
        if (!moduleIds.count(id))
            EXPECT_EQ(MadeType(root, id), MadeType(game, id)) << std::hex << id;
}
