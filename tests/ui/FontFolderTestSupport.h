#pragma once

// A scratch folder per test for the font files the font manager's tests write.
#include "util/PXTypes.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class cFontFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("fonts_" + std::string(::testing::UnitTest::GetInstance()
                                             ->current_test_info()
                                             ->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The path of the file written under the folder.
    cPXString Write(const std::string& name, const std::vector<Uint8>& bytes)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return cPXString(path);
    }

    std::filesystem::path folder;
};

// The wrapper: "QDFN", the big-endian count, the key, then the payload with its first n bytes
// XORed with the key.
inline std::vector<Uint8> FontWrapped(const std::vector<Uint8>& payload, Uint32 n, Uint8 key)
{
    std::vector<Uint8> bytes = {'Q', 'D', 'F', 'N', Uint8(n >> 24), Uint8(n >> 16),
                                Uint8(n >> 8), Uint8(n), key};
    for (Uint32 i = 0; i < payload.size(); ++i)
        bytes.push_back(i < n ? payload[i] ^ key : payload[i]);
    return bytes;
}
