/*
 * Puts text under a key and checks that ReadResourceAsText returns it as an open file which an ini
 * reader can parse, and that a missing record fails cleanly for the caller.
 */
#include "resdb/KWResourceText.h"
#include "tests/resdb/ExemplarFixture.h"
#include "util/cIPXFile.h"
#include "util/cPXIniFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const cKWPersistResourceKey kResourceTextKey{0, 0x8a5971c5, 0x8a5993b9};

class ResourceText : public ::testing::Test, public cExemplarServices
{
};

} // namespace

TEST_F(ResourceText, HandsBackTheRecordAsAnOpenFileOfText)
{
    const std::string text = "[Texture remapping]\nrule = 0x5000, 0xF000, 0x8000, 0x0FFF\n";
    segment->Put(kResourceTextKey, TextBytes(text));
    cKWRefPtr<cIPXFile> file;
    ASSERT_TRUE(ReadResourceAsText(kResourceTextKey, file.AsOutParam()));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->IsOpen());
    // The size matches the text exactly, with no terminator added.
    EXPECT_EQ(file->GetSize(), text.size());
    {
        // The reader has its own scope, so it is gone before the file is closed.
        cPXIniFile rules(file.get());
        cPXString value;
        ASSERT_TRUE(rules.GetValue("Texture remapping", "rule", value));
        EXPECT_STREQ(value.c_str(), "0x5000, 0xF000, 0x8000, 0x0FFF");
    }
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(file->IsOpen());
}

TEST_F(ResourceText, AMissingResourceGivesFalseAndNull)
{
    // Any non-null address serves to show that failure writes null.
    cIPXFile* file = reinterpret_cast<cIPXFile*>(this);
    EXPECT_FALSE(ReadResourceAsText(kResourceTextKey, &file));
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(ReadResourceAsText(kResourceTextKey, nullptr));
}
