/*
 * Builds seed inputs in memory and writes them as numbered binary files into two folders under the
 * given root. The two functions share no state and may run in either order. Each creates its
 * folder first, collects its seeds in a vector and writes them in that order, so a seed's position
 * gives its file name. Each returns false at the first failure and leaves the files written before
 * it in place.
 */
#pragma once

// The seeds of the model file target: the square model at every accepted version, and models
// with several frames, empty index entries, dropped textures, properties and regions; and the
// billboard target's descriptions and layers.

#include "tests/render/ModelFileSupport.h"

#include "render/models/cIVYRBillboardResources.h"

#include <filesystem>
#include <fstream>
#include <string>

inline bool WriteModelSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "model_3dmd";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    std::vector<sTestModel> models;
    for (const Uint16 minor : {0, 1, 2, 3, 4, 5})
        models.push_back(TestSquareModel(1, minor));
    models.push_back(TestSquareModel(0, 7));
    sTestModel rich = TestSquareModel();
    // Three frames go with the three entries that each mesh lists below; change both together.
    rich.frameCount = 3;
    rich.vertexBuffers.push_back(rich.vertexBuffers[0]);
    rich.indexBuffers.push_back({2, {}});
    rich.indexBuffers.push_back({4, {}});
    rich.primitiveLists.push_back({{1, 0, 4}, {3, 1, 2}});
    // A separate copy, so that replacing its textures leaves the first material as it was.
    sTestMaterial plain = rich.materials[0];
    plain.textures = {sTestTexture{}, sTestTexture{0, 2, 2, 0, 0, 0, 0, "none"}};
    rich.materials.push_back(plain);
    rich.meshes = {{"body", 1, {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}}},
                   {"door", 2, {{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 0, 1}}}};
    rich.properties = {{1, 3, "c", "three"}, {2, -1, "a", "minus"}};
    // The two names differ only in case, so a lookup that ignores case meets a duplicate.
    rich.regions = {{"Door", {{1, 2, 3, 4, 5, 6, 7}}}, {"DOOR", {{7, 6, 5, 4, 3, 2, 1}}}};
    models.push_back(rich);
    int index = 0;
    for (const sTestModel& model : models)
    {
        const std::vector<Uint8> bytes = WriteTestModel(model);
        // The numbers follow the order of the pushes: model0 to model5 are the minor versions,
        // model6 is version 0.7 and model7 the rich model.
        std::ofstream file(folder / ("model" + std::to_string(index++)), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file)
            return false;
    }
    return true;
}

inline bool WriteBillboardSeeds(const std::filesystem::path& root)
{
    const std::filesystem::path folder = root / "billboard_layers";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    // Stores each value least significant byte first, whatever the host's order: 0x2000 becomes 00
    // 20 00 00.
    auto words = [](std::initializer_list<Uint32> values) {
        std::vector<Uint8> bytes;
        for (const Uint32 value : values)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<Uint8>(value >> (8 * i)));
        return bytes;
    };
    // The last word, 3, must match the number of cells appended below. Nine words and three cells
    // of eight bytes make 60 bytes; Uint8(-16) is stored as 240.
    std::vector<Uint8> layer = words({kVYRBillboardLayerType, 8, 4, 4, 0, 0, 0, 0, 3});
    for (int cell = 0; cell < 3; ++cell)
        for (const Uint8 byte : {Uint8(0), Uint8(7), Uint8(16 * cell), Uint8(0), Uint8(16),
                                 Uint8(-16), Uint8(8), Uint8(4)})
            layer.push_back(byte);
    const std::vector<std::vector<Uint8>> seeds = {
        layer,
        words({kVYRBillboardLayerType, 1, 1, 1, 0, 0, 0, 0, 0}),
        words({kVYRBillboardDescriptionType, 0x7ab50e44, 2, 3, kVYRBillboardLayerType, 5, 5, 9, 0,
               0x2000, 0x2000, 0x77}),
        words({kVYRBillboardDescriptionType, 0x7ab50e44, 2, 3, kVYRBillboardLayerType, 5, 0, 0,
               0x6000, 0, 0, 0}),
    };
    int index = 0;
    for (const std::vector<Uint8>& bytes : seeds)
    {
        std::ofstream file(folder / ("billboard" + std::to_string(index++)), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file)
            return false;
    }
    return true;
}
