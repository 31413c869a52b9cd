// The repository's data set, built from data/ once for all the tests of a process that need it.
#pragma once

#include "programs/makedata/VYRDataBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// One folder a process: test programs and their shards run side by side under one temporary
// folder, and each builds its own.
inline const std::filesystem::path& RepoDataSetFolder()
{
    static const std::filesystem::path folder = []
    {
        const char* tmp = std::getenv("TMPDIR");
        return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
               ("vh-repo-data-set-" + std::to_string(getpid()));
    }();
    return folder;
}

// Empty once the data set is built, else why it is not. The builder sets up and clears the
// framework while it reads its records back, so call this before a test sets up its own.
inline const std::string& RepoDataSetFailure()
{
    static const std::string failure = []
    {
        std::filesystem::remove_all(RepoDataSetFolder());
        sVYRDataBuild build{VH_SOURCE_DIR "/data", RepoDataSetFolder().string(), ""};
        std::string out;
        return VYRBuildDataSet(build, out) ? std::string() : "the data set: " + out;
    }();
    return failure;
}

// The folder goes when the tests end.
class cRepoDataSetCleanUp : public testing::Environment
{
public:
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(RepoDataSetFolder(), ignored);
    }
};
inline testing::Environment* const gRepoDataSetCleanUp =
    testing::AddGlobalTestEnvironment(new cRepoDataSetCleanUp);
