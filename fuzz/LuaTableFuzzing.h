#pragma once

// Lua values built from bytes without running code, for the targets that hand them to the game's
// readers and script functions: the words the operations name, the operations' codes and the
// builder, with the words of the automata configuration and of the tutorial tasks. The seeds use
// it too.

#include <lua.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

// The names the readers look up, tables' fields and sections alike.
inline constexpr const char* kTableWords[] = {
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

// The Lua readers' words, for their fuzzer and its seeds alike: the globals first, then the
// fields the balloon advice and the utilities' callers read, the tag functions' events, and words
// of no meaning.
inline constexpr const char* kLuaReaderWords[] = {"advices",
                                                  "list",
                                                  "value",
                                                  "balloon_message",
                                                  "balloon_icon1",
                                                  "balloon_icon2",
                                                  "balloon_icon9",
                                                  "balloon_sound",
                                                  "balloon_sound_m",
                                                  "balloon_sound_f",
                                                  "balloon_sound_chance",
                                                  "guid",
                                                  "priority",
                                                  "mood",
                                                  "frequency",
                                                  "timeout",
                                                  "trigger",
                                                  "n",
                                                  "index",
                                                  "gettable",
                                                  "newindex",
                                                  "settable",
                                                  "add",
                                                  "concat",
                                                  "function",
                                                  "gc",
                                                  "unm",
                                                  "le",
                                                  "0x1234",
                                                  "1",
                                                  "a"};
inline constexpr size_t kLuaReaderGlobals = 3;

// The table the controller reads first, then every field a task reads.
inline constexpr const char* kTutorialWords[] = {
    "tutorialtasks", "cameraX", "cameraZ", "congratulation_msg", "csi", "decal_color", "endX",
    "endZ", "extraData", "function_index", "instruction_msg", "no_edge_scroll", "startX",
    "startZ", "target_buttons", "target_guid", "task_action", "try_again_msg", "window_offsetX",
    "window_offsetY", "zoomLevel", "0x1234", "n"};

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

template <size_t N>
uint8_t FuzzTableWord(const char* const (&words)[N], const char* word)
{
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(words[i], word) == 0)
            return static_cast<uint8_t>(i);
    return 0;
}

inline uint8_t FuzzTableWord(const char* word)
{
    return FuzzTableWord(kTableWords, word);
}

inline constexpr int kMostOnStack = 48;

// Runs the operations, leaving what they pushed on the stack (at most kMostOnStack values) and
// answering how many. One byte picks an operation; the ones that take a value read it from the
// bytes after.
inline int FuzzBuildLuaValues(lua_State* L, const uint8_t* data, size_t size,
                              const char* const* words, size_t wordCount, size_t globalCount)
{
    const int base = lua_gettop(L);
    // Lua gives a C function only a few free slots unless asked for more.
    if (!lua_checkstack(L, kMostOnStack + 4))
        return 0;
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size)
    {
        const int depth = lua_gettop(L) - base;
        switch (next() % (kFuzzTableSetGlobal + 1))
        {
            case kFuzzTableSmallNumber:
                if (depth < kMostOnStack)
                    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int8_t>(next())) / 4);
                break;
            case kFuzzTableFloat:
            {
                if (depth >= kMostOnStack)
                    break;
                uint32_t word = 0;
                for (int i = 0; i < 4; ++i)
                    word = word << 8 | next();
                float number = 0.0f;
                std::memcpy(&number, &word, 4);
                lua_pushnumber(L, number);
                break;
            }
            case kFuzzTableWord:
                if (depth < kMostOnStack)
                    lua_pushstring(L, words[next() % wordCount]);
                break;
            case kFuzzTableText:
            {
                if (depth >= kMostOnStack)
                    break;
                const size_t length = next() % 16;
                const size_t taken = length < size - at ? length : size - at;
                lua_pushlstring(L, reinterpret_cast<const char*>(data + at), taken);
                at += taken;
                break;
            }
            case kFuzzTableNewTable:
                if (depth < kMostOnStack)
                    lua_newtable(L);
                break;
            case kFuzzTableBoolean:
                if (depth < kMostOnStack)
                    lua_pushboolean(L, next() & 1);
                break;
            case kFuzzTableSetField:
                // table, key, value: table[key] = value
                // (Lua refuses nil and NaN keys by raising an error, which has no handler here.)
                if (depth >= 3 && lua_istable(L, -3) && !lua_isnil(L, -2) &&
                    !(lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) != lua_tonumber(L, -2)))
                    lua_rawset(L, -3);
                break;
            case kFuzzTableAppend:
                // table, value: the value is the table's next element
                if (depth >= 2 && lua_istable(L, -2))
                    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
                break;
            case kFuzzTableRepeat:
                // A value deeper in the stack again: shared tables and cycles.
                if (depth >= 1 && depth < kMostOnStack)
                    lua_pushvalue(L, -1 - static_cast<int>(next() % depth));
                break;
            default:
                if (depth >= 1)
                    lua_setglobal(L, words[next() % globalCount]);
                break;
        }
    }
    return lua_gettop(L) - base;
}

// The automata configuration's words; its first five are the sections set as globals.
inline int FuzzBuildLuaValues(lua_State* L, const uint8_t* data, size_t size)
{
    return FuzzBuildLuaValues(L, data, size, kTableWords, std::size(kTableWords), 5);
}
