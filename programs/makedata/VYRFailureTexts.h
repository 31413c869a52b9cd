#pragma once

// The reasons the network tools refuse a drag with are texts of one group, whose instance is
// the reason's code; a code without its text shows a placeholder to the player. The builder
// holds every language's texts against the codes the tools give.

#include "util/PXTypes.h"

#include <set>
#include <utility>
#include <vector>

// Every code a network tool can give as its refusal, with the power line's text for a drag
// that ends on zoned land.
const std::vector<Uint32>& VYRNetworkFailureCodes();

// The codes of VYRNetworkFailureCodes that the texts, as {group, instance} pairs, lack.
std::vector<Uint32> VYRMissingFailureTexts(const std::set<std::pair<Uint32, Uint32>>& texts);
