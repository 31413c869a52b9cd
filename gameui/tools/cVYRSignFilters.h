#pragma once

#include "city/cVYROccupantFilter.h"

// Props that answer the signpost interface.
class cVYRSignpostFilter final : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

private:
    ~cVYRSignpostFilter() override = default;
};

// Props that answer the text decal interface: the labels on the ground.
class cVYRTextDecalFilter final : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

private:
    ~cVYRTextDecalFilter() override = default;
};

// Signposts and text decals, known by their prop ids.
class cVYRSignOrDecalFilter final : public cVYROccupantFilter
{
public:
    bool IsOccupantIncluded(cIVYROccupant* occupant) override;

private:
    ~cVYRSignOrDecalFilter() override = default;
};
