#pragma once

// A neighbours simulator that only keeps the set of connections added and removed by kind and
// cell.

#include "tests/simulation/NeighborStandIns.h"

#include <set>
#include <tuple>

class cEdgeNeighbours final : public cNeighborsStandIn
{
public:
    using tConnection = std::tuple<Uint32, Sint32, Sint32>;

    void AddConnection(Uint32 kind, Sint32 x, Sint32 z, bool) override
    {
        connections.insert({kind, x, z});
        ++added;
    }
    void RemoveConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        connections.erase({kind, x, z});
    }
    bool HasConnection(Uint32 kind, Sint32 x, Sint32 z) override
    {
        return connections.count({kind, x, z}) > 0;
    }

    std::set<tConnection> connections;
    Uint32 added = 0;
};
