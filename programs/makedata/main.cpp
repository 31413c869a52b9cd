// The data builder: reads the readable sources of the game's own data set and writes the data
// folder the game reads (its packed files and the loose files beside them), through the game's
// own writers, then reads every record back through the game's own readers. The first source a
// reader refuses ends the build with its file and line.

#include "programs/makedata/VYRDataBuilder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: makedata <source folder> <data folder> [<fonts folder>]\n");
        return 2;
    }
    sVYRDataBuild build;
    build.sourceFolder = argv[1];
    build.dataFolder = argv[2];
    if (argc > 3)
        build.fontsFolder = argv[3];
    std::string failure;
    if (!VYRBuildDataSet(build, failure))
    {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    std::printf("The data set is in %s\n", build.dataFolder.c_str());
    return 0;
}
