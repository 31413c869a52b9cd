#pragma once

#include <filesystem>

// The city-load target's seeds: small cities saved as the game saves them.
bool WriteCityLoadSeeds(const std::filesystem::path& root);
// Record seeds in the save-file form of the record targets, and the inputs once slow to read.
bool WriteSaveRecordSeeds(const std::filesystem::path& root);
