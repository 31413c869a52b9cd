#pragma once

#include "networks/placement/VYRNetworkCellRecord.h"
#include "util/PXTypes.h"

#include <vector>

enum VYRSegmentKind : Uint32
{
    kSegmentPlain = 0,
    kSegmentBridge = 1,
    kSegmentTunnelPortal = 2,
    kSegmentTunnel = 3,
};

// One run of the path: a row or a column of consecutive path cells.
struct VYRSegmentRecord
{
    Uint32 firstCell = 0;
    Uint32 lastCell = 0;
    Uint32 kind = kSegmentPlain;
};

// A cell where the solve placed a rule layout or a crossing solution.
struct VYRPendingQuery
{
    Uint32 x = 0;
    Uint32 z = 0;
    Uint32 word = 0;
};

// A cell of the current placement handed to the occupant builder.
struct VYRPlacedCell
{
    Uint32 pieceId = 0;
    Uint8 orientation = 0;
    Uint32 cellKey = 0;
};

// An intersection rule placed by the current operation.
struct VYRRuleLayout
{
    Uint32 ruleId = 0;
    Uint32 x = 0;
    Uint32 z = 0;
    Uint32 startRun = 0;
    Uint32 firstRun = 0;
    Sint32 runIndex = 0;
    Uint32 word = 0;
    std::vector<Uint32> cellKeys;
};

// A straight cable line drawn on one bridge cell, in world coordinates.
struct VYRBridgeLine
{
    Float32 from[3] = {};
    Float32 to[3] = {};
    Float32 width = 0.0f;
    Uint32 texture = 0;

    bool operator==(const VYRBridgeLine&) const = default;
};

struct VYRBridgePiece
{
    Uint32 kind = 0;
    Sint32 x = 0;
    Sint32 z = 0;
    Uint32 model = 0;
    Uint8 rotation = 0;
    Float32 corner[4] = {};
    Float32 top = 0.0f;
    Float32 foundationDepth = -1.0f;
    Float32 cable[4] = {};
    Float32 cableFactor = 0.0f;
    Uint8 cableFlags = 0;
    std::vector<VYRBridgeLine> lines;

    bool operator==(const VYRBridgePiece&) const = default;
};

// A bridge chosen for runs of the current path.
struct VYRBridgeCandidate
{
    Uint32 networkType = 0;
    Sint32 firstRun = 0;
    Sint32 lastRun = 0;
    Uint32 entryIndex = 0;
    Float32 deckHeight = 0.0f;
    Float32 baseHeight = 0.0f;
    Uint8 valley = 0;
    std::vector<VYRBridgePiece> pieces;
};

struct VYRTunnelRecord
{
    Float32 entryHeight = 0.0f;
    Float32 exitHeight = 0.0f;
    Uint32 entrySegment = 0;
    Uint32 exitSegment = 0;
};

// A cell outside the path whose edges the placement changes.
struct VYRExtraCell
{
    Uint32 x = 0;
    Uint32 z = 0;
    Uint32 edgeWord = 0;
    Uint32 networkType = 0;
    Uint8 oneWayBits = 0;
    Uint8 oneWayMask = 0;
};

// A connection at an end of the plan; x and z lie just outside the city.
struct VYREdgeConnection
{
    Uint32 cellKey = 0;
    Uint32 edgeBits = 0;
    Sint32 x = 0;
    Sint32 z = 0;
    Uint32 kind = 0;
    Uint8 flag = 0;
};

// What the first edge connection tells the network view.
struct VYREdgeConnectionInfo
{
    Sint32 x = 0;
    Sint32 z = 0;
    Uint32 kind = 0;
    Uint32 flag = 0;
};

// Runs whose heights the height finishing keeps: a bridge or a tunnel between its portals.
struct VYRFixedSpan
{
    Sint32 firstRun = 0;
    Sint32 lastRun = 0;
    Float32 startHeight = 0.0f;
    Float32 endHeight = 0.0f;
};
