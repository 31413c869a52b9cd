#include "city/VYRCityGlobals.h"
#include "framework/cKWFrameWork.h"
#include "resdb/cKWDBSegmentSaveFile.h"
#include "resdb/cKWPersistResourceManager.h"
#include "tests/advisors/AdvisorTestSupport.h"
#include "tests/render/CityStartStandIns.h"
#include "tests/web/WebScratch.h"
#include "util/cPXString.h"
#include "web/links/cVYRURLSchemeHandler.h"
#include "web/url/cPXURL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// A segment file with two pages and a picture, served by the real resource manager.
class VYRLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(resources.get());
        {
            cKWRefPtr<cKWDBSegmentSaveFile> writing(new cKWDBSegmentSaveFile());
            writing->InitDefault();
            writing->SetPath(cPXString(folder.Path("pages.dat")));
            ASSERT_TRUE(writing->Open(false, true));
            for (const auto& [key, text] : kRecords)
                ASSERT_TRUE(
                    writing->GetDBSegment()->WriteRecord(key, text, Uint32(std::strlen(text))));
            ASSERT_TRUE(writing->Close());
        }
        segment = new cKWDBSegmentSaveFile();
        segment->InitDefault();
        segment->SetPath(cPXString(folder.Path("pages.dat")));
        ASSERT_TRUE(segment->Open(true, false));
        ASSERT_TRUE(resources->AddSegment(segment->GetDBSegment()));
        handler = new cVYRURLSchemeHandler();
    }
    void TearDown() override
    {
        handler->Shutdown();
        handler.Reset();
        resources->RemoveSegment(segment->GetDBSegment());
        segment->Close();
        segment.Reset();
        resources->Shutdown();
        frameWork.RemoveSystemService(resources.get());
        KWSetFrameWork(nullptr);
    }

    // The text of the page the address reads, or "(none)".
    std::string Read(const char* address)
    {
        cPXString data("untouched");
        return handler->Load(cPXURL(address), data) ? data.ToChar() : "(none)";
    }

    static inline const std::pair<cKWPersistResourceKey, const char*> kRecords[] = {
        {{kVYRLinkResourceType, 0x46a006b0, 0x1441625f}, "<p>labelled</p>"},
        {{kVYRLinkResourceType, kVYRLinkImageGroup, 0x2a}, "picture"},
        {{kVYRLinkResourceType, kVYRLinkHTMLGroup, 0x12345678}, "<p>html</p>"},
        {{kVYRLinkResourceType, 0, 0}, "<p>tip</p>"},
    };

    cKWFrameWork frameWork;
    cWebScratchFolder folder{"vyr_links"};
    cKWRefPtr<cKWPersistResourceManager> resources{new cKWPersistResourceManager()};
    cKWRefPtr<cKWDBSegmentSaveFile> segment;
    cKWRefPtr<cVYRURLSchemeHandler> handler;
};

} // namespace

TEST_F(VYRLinks, AddressesNameTheirResource)
{
    const struct
    {
        const char* address;
        bool parsed;
        Uint32 group, instance;
    } cases[] = {
        {"vyr://HTML/46a006b0/1441625F", true, 0x46a006b0, 0x1441625f},
        {"vyr://anything/46a006b0/1441625F", true, 0x46a006b0, 0x1441625f},
        {"vyr://image/0x0000002a", true, kVYRLinkImageGroup, 0x2a},
        {"vyr://IMAGE/0000002a", true, kVYRLinkImageGroup, 0x2a},
        {"vyr://image/2a", true, kVYRLinkImageGroup, 0},
        {"vyr://Html/12345678", true, kVYRLinkHTMLGroup, 0x12345678},
        {"vyr://other/12345678", true, 0, 0x12345678},
        {"vyr://0x0000000a_0x0000000b_0x0000000c.html", true, 0, 0},
        {"vyr:///label/nogroup/12345678", true, 0, 0x12345678},
        {"VYR://html/12345678", false, 0, 0},
        {"vyr://", false, 0, 0},
        {"vyr:////", false, 0, 0},
        {"http://html/12345678", false, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        cKWPersistResourceKey key(1, 2, 3);
        ASSERT_EQ(VYRReadURLKey(cPXString(c.address), key), c.parsed);
        if (!c.parsed)
            continue;
        EXPECT_EQ(key.type, kVYRLinkResourceType);
        EXPECT_EQ(key.group, c.group);
        EXPECT_EQ(key.instance, c.instance);
    }
}

TEST_F(VYRLinks, TheHandlerReadsTheNamedRecordFromTheResourceDatabase)
{
    ASSERT_TRUE(handler->Init());
    EXPECT_EQ(Read("vyr://HTML/46a006b0/1441625F"), "<p>labelled</p>");
    EXPECT_EQ(Read("vyr://image/0x0000002a"), "picture");
    EXPECT_EQ(Read("vyr://html/12345678"), "<p>html</p>");
    EXPECT_EQ(Read("vyr://0x0000000a_0x0000000b_0x0000000c.html"), "<p>tip</p>");
    EXPECT_EQ(Read("vyr://image/0000002b"), "(none)") << "no segment holds it";
    EXPECT_EQ(Read("VYR://image/0x0000002a"), "(none)") << "handled, but not read";
    cPXString data("untouched");
    EXPECT_FALSE(handler->Load(cPXURL("vyr://image/0000002b"), data));
    EXPECT_STREQ(data.ToChar(), "untouched");
    handler->Shutdown();
    EXPECT_EQ(Read("vyr://image/0x0000002a"), "(none)") << "no resource manager after Shutdown";
}

TEST_F(VYRLinks, TheSchemeIsVyrInAnyCase)
{
    for (const auto& [address, handled] : {std::pair{"vyr://html/1", true}, {"VYR://html/1", true},
                                           {"Vyr://x", true}, {"http://vyr/1", false},
                                           {"vyrx://html/1", false}})
        EXPECT_EQ(handler->CanHandle(cPXURL(address)), handled) << address;
}

TEST_F(VYRLinks, OnlyAnOpenedAdviceLinkIsHandled)
{
    // No city is open here, so no advice link opens either.
    for (const char* link :
         {"vyr://action/close?item=3", "vyr://action/next_tutorial", "vyr://advice/0000001200000034",
          "vyr://advice", "vyr://advicex0000001200000034", "vyr://html/12345678", "vyr://", ""})
        EXPECT_FALSE(HandleVYRLink(cPXString(link))) << link;
}

namespace
{

// A city whose advisor system is the fixture's.
class cAdviceLinkCity final : public cStartCity
{
public:
    cIVYRCitySubsystem* GetSubsystem(eVYRCitySubsystem which) const override
    {
        return which == kVYRSubsystemAdvisorSystem ? advisors : cStartCity::GetSubsystem(which);
    }
    cIVYRCitySubsystem* advisors = nullptr;
};

class VYRAdviceLinks : public cAdvisorFixture
{
};

} // namespace

TEST_F(VYRAdviceLinks, AnAdviceLinkOpensThroughTheOpenCitysAdvisors)
{
    ASSERT_TRUE(Run("game = {} advisors = { {class_id = 0x7e5a0001, id = 0x12} } ran = 0"
                    " function note() ran = ran + 1 end"));
    MakeSystem();
    cAdviceLinkCity city;
    city.advisors = system.get();
    const cPXString link("vyr://advice/0000001200000034note()");
    EXPECT_FALSE(HandleVYRLink(link)) << "no city is open";
    SetVYRCity(&city);
    EXPECT_TRUE(HandleVYRLink(link));
    EXPECT_EQ(lua.Eval("ran"), "1");
    EXPECT_FALSE(HandleVYRLink(cPXString("vyr://advice/12zz"))) << "no pair of numbers";
    EXPECT_FALSE(HandleVYRLink(cPXString("vyr://action/close?item=3")));
    EXPECT_EQ(lua.Eval("ran"), "1");
    ClearVYRCity(&city);
}
