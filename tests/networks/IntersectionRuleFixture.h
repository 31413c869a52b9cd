#pragma once

// Intersection rules made in the shared table for tests.

#include "networks/rules/IntersectionRule.h"

// An automatically placed rule whose one check asks the type's edge word at the offset, other
// networks allowed; its footprint is the origin cell.
inline IntersectionRule MakeAutoRule(Uint32 id, Uint32 type, Uint32 edges, Sint32 checkX = 0,
                                     Sint32 checkZ = 0)
{
    IntersectionRule rule;
    rule.id = id;
    rule.autoPlace = 1;
    rule.networkMask = 1u << type;
    IntersectionCheck check;
    check.typeA = static_cast<Sint8>(type);
    check.edgesA = edges;
    check.inFootprint = 0;
    check.multiOk = 1;
    rule.checks['a'] = check;
    rule.taggedCells = {{checkX, checkZ, 'a'}};
    rule.footprint = {{0, 0}};
    return rule;
}

// The same rule in the shared table, open to change by the test.
inline IntersectionRule& PutAutoRule(Uint32 id, Uint32 type, Uint32 edges, Sint32 checkX = 0,
                                     Sint32 checkZ = 0)
{
    IntersectionRule& rule = gIntersectionRules[id];
    rule = MakeAutoRule(id, type, edges, checkX, checkZ);
    return rule;
}
