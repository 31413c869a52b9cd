#pragma once

// What the automata configuration tables target and its seeds share: the words its operations
// name and the operations' codes.

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

// The names the readers look up, tables' fields and sections alike.
constexpr const char* kTableWords[] = {
    "attractor", "generator", "automata_group", "occupant_group", "track_buildings", "vehicle",
    "pedestrian", "_parent", "acceleration", "airplane", "anims", "automata", "behavior", "bone",
    "calendar", "class_id", "cmd", "controller", "controllers", "count", "csi_image",
    "deactivate_trigger", "deceleration", "delay", "destroy_automata", "effect_trigger", "event",
    "exclusive_radius", "final", "follow_rail", "follow_roads", "fx", "ground_only",
    "group_count", "group_id", "hard_transition", "helicopter", "hold", "idle_delay", "idle_time",
    "ignore_attractors", "ignore_lot", "ignore_paths", "ignore_roads", "ignore_states",
    "ignore_terrain", "key_effects", "kph", "kph_multiply", "lifetime", "lifetime_count",
    "max_count", "models", "occupancy_pct", "one_shot", "override", "path_offset", "percentage",
    "persist_offscreen", "playerdrive", "population_pct", "priority", "radius", "random_chance",
    "random_walk", "rate", "rate_scale", "sfx", "source_building", "state", "strength",
    "time_of_day", "timeout", "trailers", "transient", "turn", "use_lot_center",
    "use_lot_facing", "MinZoom", "OffRoadTurnAngleRange", "StartingZoom",
    "WatercraftDriveParams", "__group_handle", "0x1234", "a"};

// The operations by their first byte (modulo ten).
enum eFuzzTableOp : uint8_t
{
    kFuzzTableSmallNumber,
    kFuzzTableFloat,
    kFuzzTableWord,
    kFuzzTableText,
    kFuzzTableNewTable,
    kFuzzTableBoolean,
    kFuzzTableSetField,
    kFuzzTableAppend,
    kFuzzTableRepeat,
    kFuzzTableSetGlobal,
};

inline uint8_t FuzzTableWord(const char* word)
{
    for (size_t i = 0; i < std::size(kTableWords); ++i)
        if (std::strcmp(kTableWords[i], word) == 0)
            return static_cast<uint8_t>(i);
    return 0;
}
