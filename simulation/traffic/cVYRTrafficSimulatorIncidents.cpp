/*
 * On a timer, picks at random one incident candidate whose cell lies in the current view and posts
 * a message carrying that cell's coordinates. Timer, view rectangle, weighted draw and cell
 * contents each act as a gate, and one pass posts at most one message.
 */
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "simulation/VYRSimulatorMessages.h"
#include "simulation/cIVYRTrafficNetworkMap.h"
#include "simulation/traffic/cVYRRandomIndexIterator.h"
#include "simulation/traffic/cVYRTrafficSimulator.h"
#include "util/cPXTimer.h"

#include <cmath>

void cVYRTrafficSimulator::IncidentTick()
{
    if (!mpIncidentTimer)
        return;
    const Uint32 now = static_cast<Uint32>(mpIncidentTimer->GetElapsed());
    if (now <= mNextIncidentTime)
        return;
    // Set before the view is checked, so a pass that finds no view or no fitting candidate still
    // waits a full interval.
    mNextIncidentTime = now + static_cast<Uint32>(mIncidentInterval);
    Float32 view[4] = {};
    if (!mpTrafficNetworkMap || !mpTrafficNetworkMap->GetViewWorldRect(view))
        return;
    // World units become 16-unit cells, rounded outwards: a view from 100 to 200 spans cells 6 to
    // 13, both ends included.
    const Sint32 x0 = static_cast<Sint32>(std::floor(view[0] / 16.0f));
    const Sint32 z0 = static_cast<Sint32>(std::floor(view[1] / 16.0f));
    const Sint32 x1 = static_cast<Sint32>(std::ceil(view[2] / 16.0f));
    const Sint32 z1 = static_cast<Sint32>(std::ceil(view[3] / 16.0f));
    cVYRRandomIndexIterator order;
    order.SetCount(static_cast<Uint32>(mIncidentCandidates.size()));
    order.Reset(mpRandom.get());
    Uint32 index = 0;
    while (order.Next(index))
    {
        const sIncidentCandidate& candidate = mIncidentCandidates[index];
        // Without a random source the draw is 1.0, so weights up to 1 fail.
        const Float64 draw = mpRandom ? mpRandom->RangeDouble(0.0, 1.0) : 1.0;
        if (draw >= candidate.weight)
            continue;
        if (candidate.x < x0 || candidate.x > x1 || candidate.z < z0 || candidate.z > z1)
            continue;
        if (!mpTrafficNetworkMap->GetCellPiecesChecked(candidate.x, candidate.z))
            continue;
        // The vehicle manager keeps no timed entries for a piece.
        cKWRefPtr<cIKWMessageServer> server;
        cKWRefPtr<cKWMessage> message = KWCreateMessage(kMsgTrafficIncident);
        if (GetMessageServer(server) && message)
        {
            message->SetData1(static_cast<Uint32>(candidate.x));
            message->SetData2(static_cast<Uint32>(candidate.z));
            server->MessagePost(message.get(), false);
        }
        return;
    }
}
