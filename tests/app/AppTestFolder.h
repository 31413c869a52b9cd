#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

// A fresh folder per test, removed with everything in it when the test ends, and environment
// variables that the test may change and that are put back afterwards.
class cAppTestFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "vh_app_" + std::string(info->test_suite_name()) + "_" + info->name() +
                           "_" + std::to_string(getpid());
        std::replace(name.begin(), name.end(), '/', '_');
        mRoot = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot);
    }
    void TearDown() override
    {
        for (const auto& [variable, value] : mSavedEnvironment)
            if (value)
                setenv(variable.c_str(), value->c_str(), 1);
            else
                unsetenv(variable.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    // A null value removes the variable.
    void SetEnvironment(const std::string& variable, const char* value)
    {
        if (!mSavedEnvironment.count(variable))
        {
            const char* old = std::getenv(variable.c_str());
            mSavedEnvironment[variable] =
                old ? std::optional<std::string>(old) : std::optional<std::string>();
        }
        if (value)
            setenv(variable.c_str(), value, 1);
        else
            unsetenv(variable.c_str());
    }

    std::string Root() const { return mRoot.string() + "/"; }
    std::string PathOf(const std::string& relative) const { return Root() + relative; }

    void WriteFile(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path path = mRoot / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string ReadFile(const std::string& relative) const
    {
        std::ifstream in(mRoot / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const
    {
        return std::filesystem::exists(std::filesystem::symlink_status(mRoot / relative));
    }
    void MakeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(mRoot / relative);
    }

private:
    std::filesystem::path mRoot;
    std::map<std::string, std::optional<std::string>> mSavedEnvironment;
};
