/*
 * Lets the player choose a carrier for the street avatar with the mouse. OnMouseMove looks for a
 * candidate, filtered by RideableAutomaton, and shows the result in the cursor; OnMouseDown starts
 * the trip with the candidate of the last move. SetAvatar must come before a click can have an
 * effect.
 */
#include "advisors/avatars/cVYRMyStreetPellRideTool.h"

#include "advisors/avatars/cIVYRMyStreetPell.h"
#include "automata/cIVYRAutomaton.h"
#include "automata/ground/cIVYRGroundAutomaton.h"
#include "city/VYRCityGlobals.h"
#include "city/cIVYRCity.h"
#include "city/cIVYROccupant.h"
#include "city/cIVYROccupantManager.h"
#include "gameui/cIVYRView3DWin.h"
#include "resdb/VYRStreamHelpers.h"
#include "resdb/cIKWPropertyHolder.h"

#include <limits>

namespace
{
// An automaton that is ending, so that its marker fades out, is no carrier.
constexpr Uint32 kRideEndingFlag = 1;
constexpr Uint32 kRidePedestrianGroup = 0x4001;
// The groups offered under the cursor, in the order they are tested.
constexpr Uint32 kRideGroups[] = {0x420b, 0x4201, 0x4215, kRidePedestrianGroup, 0x4200};
// Half the box around the ground point in which pedestrians are looked for.
constexpr Float32 kRideBoxHalfWidth = 3.0f;
constexpr Float32 kRideBoxHalfHeight = 7.0f;
} // namespace

cVYRMyStreetPellRideTool::cVYRMyStreetPellRideTool()
{
    SetId(kControlId);
}

cVYRMyStreetPellRideTool::~cVYRMyStreetPellRideTool() = default;

bool cVYRMyStreetPellRideTool::Init()
{
    SetCursor(kCursor);
    return cVYRViewInputControl::Init();
}

bool cVYRMyStreetPellRideTool::Shutdown()
{
    mpAvatar = nullptr;
    return cVYRViewInputControl::Shutdown();
}

bool cVYRMyStreetPellRideTool::SetAvatar(cIVYRMyStreetPell* avatar)
{
    // If Init fails, the avatar held so far is left as it was.
    if (!Init())
        return false;
    mpAvatar = avatar;
    return true;
}

// The result carries no reference of its own: the caller must store it in a counted pointer while
// it still holds the occupant, as OnMouseMove does.
cIVYRAutomaton* cVYRMyStreetPellRideTool::RideableAutomaton(cIVYROccupant* occupant,
                                                            bool pedestriansOnly)
{
    if (!occupant)
        return nullptr;
    cKWRefPtr<cIVYRGroundAutomaton> ground;
    cKWRefPtr<cIVYRAutomaton> automaton;
    if (!occupant->QueryInterface(kVYRGroundAutomatonIID, ground.AsPPVoid()) || !ground ||
        !occupant->QueryInterface(kVYRAutomatonIID, automaton.AsPPVoid()) || !automaton ||
        automaton->TestFlag(kRideEndingFlag))
        return nullptr;
    if (pedestriansOnly)
        return occupant->IsInGroup(kRidePedestrianGroup) ? automaton.get() : nullptr;
    for (const Uint32 group : kRideGroups)
        if (occupant->IsInGroup(group))
            return automaton.get();
    return nullptr;
}

bool cVYRMyStreetPellRideTool::OnMouseMove(Sint32 x, Sint32 y, Uint32)
{
    // Cleared first, so that a click after the cursor has left a carrier cannot start a ride on
    // it.
    mpCandidate = nullptr;
    cIVYRView3DWin* view = GetView() ? GetView() : GetWindow();
    // Whatever the cursor is over comes first: cars, buses and trains are only found that way.
    cKWRefPtr<cIVYROccupant> under;
    if (view && view->PickOccupant(x, y, nullptr, under.AsOutParam()) && under)
        mpCandidate = RideableAutomaton(under.get(), false);
    Float32 point[3] = {0.0f, 0.0f, 0.0f};
    const cIVYRCity* city = VYRGetCity();
    auto* occupants =
        city ? static_cast<cIVYROccupantManager*>(city->GetOccupantManager()) : nullptr;
    if (!mpCandidate && view && occupants && view->PickWorldPoint(x, y, point, 0))
    {
        // A ground point of (100, 20, 50) gives a box from (97, 13, 47) to (103, 27, 53), which
        // makes small pedestrians easier to hit. The first suitable one in the list is taken, not
        // the nearest.
        const Float32 minimum[3] = {point[0] - kRideBoxHalfWidth, point[1] - kRideBoxHalfHeight,
                                    point[2] - kRideBoxHalfWidth};
        const Float32 maximum[3] = {point[0] + kRideBoxHalfWidth, point[1] + kRideBoxHalfHeight,
                                    point[2] + kRideBoxHalfWidth};
        cVYROccupantRefList found;
        occupants->GetOccupants(found, minimum, maximum, nullptr,
                                std::numeric_limits<Uint32>::max());
        for (const auto& occupant : found)
            if (cIVYRAutomaton* automaton = RideableAutomaton(occupant.get(), true))
            {
                mpCandidate = automaton;
                break;
            }
    }
    SetCursor(mpCandidate ? kCandidateCursor : kCursor);
    return true;
}

// The click's own coordinates are not used. While the tool is current it returns true even if no
// trip starts.
bool cVYRMyStreetPellRideTool::OnMouseDown(Sint32, Sint32, Uint32)
{
    if (!IsCurrent())
        return false;
    if (mpCandidate && mpAvatar)
    {
        cIVYROccupant* occupant = mpCandidate->GetOccupant();
        const cIKWPropertyHolder* properties = occupant ? occupant->GetPropertyHolder() : nullptr;
        // An occupant without a property holder cannot refuse the ride, so it counts as allowed.
        if (!properties || !properties->HasProperty(kNoRideProperty))
            mpAvatar->BeginStreetTrip(mpCandidate.get());
    }
    return true;
}
