/*
 * Checks how a driver configuration line turns into a library file name and a class id, with
 * tables of inputs that include malformed ones.
 */
#include "gfx/platform/KWGraphicDriverConfig.h"

#include <gtest/gtest.h>

TEST(DriverConfig, ClassIdsReadAsHexadecimal)
{
    // Reading stops at the first character that is not a hexadecimal digit, so "12g4" gives 0x12,
    // while "zz" has no digit to begin with and fails.
    const struct
    {
        const char* text;
        bool read;
        Uint32 id;
    } cases[] = {
        {"C4554841", true, 0xc4554841},
        {"  7aca35c6", true, 0x7aca35c6},
        {"0xBADB6906", true, 0xbadb6906},
        {"12g4", true, 0x12},
        {"FFFFFFFF", true, 0xffffffff},
        {"0x", true, 0},
        {"", false, 0},
        {"zz", false, 0},
        {"-1", false, 0},
        // Past 32 bits nothing is read.
        {"100000000", false, 0},
        {"123456789", false, 0},
    };
    for (const auto& c : cases)
    {
        // The marker value shows that a failed read leaves the caller's id untouched.
        Uint32 id = 0xdeadbeef;
        EXPECT_EQ(KWParseDriverClassID(c.text, id), c.read) << c.text;
        EXPECT_EQ(id, c.read ? c.id : 0xdeadbeef) << c.text;
    }
}

TEST(DriverConfig, LinesSplitAtTheirFirstComma)
{
    KWDriverLine line = KWSplitDriverLine("PellGLRef.dll,  C4554841");
    EXPECT_EQ(line.library, "PellGLRef.dll");
    EXPECT_EQ(line.classId, 0xc4554841u);
    line = KWSplitDriverLine("7ACA35C6");
    EXPECT_EQ(line.library, "");
    EXPECT_EQ(line.classId, 0x7aca35c6u);
    // Everything after the first comma is the id text; "none, 5" does not start with a digit, so
    // the id is 0.
    line = KWSplitDriverLine("a.dll, none, 5");
    EXPECT_EQ(line.library, "a.dll");
    EXPECT_EQ(line.classId, 0u);
}

TEST(DriverConfig, LibrariesStayInTheProgramFolder)
{
    // Names holding a path separator, and the two dot names, give an empty file. ".dll" has
    // nothing before its ending and is kept.
    const struct
    {
        const char* library;
        const char* file;
    } cases[] = {
        {"PellGLRef.dll", "PellGLRef.so"},
        {"Plug.DLL", "Plug.so"},
        {"libplug.so", "libplug.so"},
        {".dll", ".dll"},
        {"", ""},
        {"..", ""},
        {".", ""},
        {"../Plug.dll", ""},
        {"sub/Plug.so", ""},
        {"C:\\Plug.dll", ""},
        {"/usr/lib/x.so", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KWDriverLibraryFile(c.library), c.file) << c.library;
}
