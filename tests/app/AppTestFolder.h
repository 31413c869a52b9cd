#pragma once

#include "tests/util/TestFolder.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// The test folder, plus environment variables that the test may change and that are put back
// afterwards.
class cAppTestFolder : public cTestFolder
{
protected:
    void TearDown() override
    {
        for (const auto& [variable, value] : mSavedEnvironment)
            if (value)
                setenv(variable.c_str(), value->c_str(), 1);
            else
                unsetenv(variable.c_str());
        cTestFolder::TearDown();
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

private:
    std::map<std::string, std::optional<std::string>> mSavedEnvironment;
};
