#pragma once

#include "util/PXTypes.h"

#include <map>
#include <memory>
#include <string>

// The values a template's script reads from its "playerdrive" table.
struct sVYRPlayerDriveParams
{
    std::map<std::string, Float32> values;
};

// The script system's template of a kind of automaton; templates form a tree and a template
// inherits what it does not define itself.
class cVYRAutomatonTemplate
{
public:
    explicit cVYRAutomatonTemplate(const cVYRAutomatonTemplate* parent = nullptr) : mpParent(parent)
    {
    }

    const cVYRAutomatonTemplate* GetParent() const { return mpParent; }
    void SetParent(const cVYRAutomatonTemplate* parent) { mpParent = parent; }
    // The template's own record, none when its script has no "playerdrive" table.
    const sVYRPlayerDriveParams* GetOwnPlayerDriveParams() const { return mpPlayerDrive.get(); }
    void SetPlayerDriveParams(std::unique_ptr<sVYRPlayerDriveParams> params)
    {
        mpPlayerDrive = std::move(params);
    }
    // The own record or the nearest ancestor's; the template keeps ownership. A chain that comes
    // back to a template already seen ends there.
    const sVYRPlayerDriveParams* GetPlayerDriveParams() const;

private:
    const cVYRAutomatonTemplate* mpParent;
    std::unique_ptr<sVYRPlayerDriveParams> mpPlayerDrive;
};
