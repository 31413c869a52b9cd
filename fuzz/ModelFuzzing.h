#pragma once

// The seeds of the model file target: the square model at every accepted version, and models
// with several frames, empty index entries, dropped textures, properties and regions.

#include "tests/render/ModelFileSupport.h"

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
    rich.frameCount = 3;
    rich.vertexBuffers.push_back(rich.vertexBuffers[0]);
    rich.indexBuffers.push_back({2, {}});
    rich.indexBuffers.push_back({4, {}});
    rich.primitiveLists.push_back({{1, 0, 4}, {3, 1, 2}});
    sTestMaterial plain = rich.materials[0];
    plain.textures = {sTestTexture{}, sTestTexture{0, 2, 2, 0, 0, 0, 0, "none"}};
    rich.materials.push_back(plain);
    rich.meshes = {{"body", 1, {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 1, 0}}},
                   {"door", 2, {{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 0, 1}}}};
    rich.properties = {{1, 3, "c", "three"}, {2, -1, "a", "minus"}};
    rich.regions = {{"Door", {{1, 2, 3, 4, 5, 6, 7}}}, {"DOOR", {{7, 6, 5, 4, 3, 2, 1}}}};
    models.push_back(rich);
    int index = 0;
    for (const sTestModel& model : models)
    {
        const std::vector<Uint8> bytes = WriteTestModel(model);
        std::ofstream file(folder / ("model" + std::to_string(index++)), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!file)
            return false;
    }
    return true;
}
