#pragma once

// Builds the game's data set from its readable sources.

#include <string>

struct sVYRDataBuild
{
    // The readable sources: "manifest.txt", the files it names and "loose/", copied as they are.
    std::string sourceFolder;
    // The data folder written: the three packed files and the loose files.
    std::string dataFolder;
    // The folder of the DejaVu faces copied to "Fonts/"; none are copied when empty.
    std::string fontsFolder;
    // The speech synthesiser that says the spoken lines: a name searched on PATH, or a path.
    std::string speechProgram = "espeak-ng";
    // The MP3 encoder that makes the themes kept as MP3 files: a name searched on PATH, or a path.
    std::string mp3Program = "lame";
};

// False with "<file>:<line>: <why>" of the first source that a writer or a reader refused.
bool VYRBuildDataSet(const sVYRDataBuild& build, std::string& failure);
