#include "city/cVYRCityDetailManager.h"
#include "tests/city/LotConfigurationFixture.h"

namespace
{

class CityDetailManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWSetApplication(static_cast<cIVYRApp*>(&app));
        CacheAppServices();
        detail.Attach(static_cast<cVYRCityDetailManager*>(
            static_cast<cIVYRCityDetailManager*>(cVYRCityDetailManager::Create())));
        detail->AddRef();
    }
    void TearDown() override
    {
        detail.Reset();
        VYRClearServiceCache();
        KWSetApplication(nullptr);
    }
    std::vector<Uint8> Record(Uint32 version, Uint32 level)
    {
        cKWRefPtr<cBytesWriteStream> stream(new cBytesWriteStream());
        stream->WriteUint32(version);
        stream->WriteUint32(level);
        return stream->bytes;
    }

    cFakeApp app;
    cKWRefPtr<cVYRCityDetailManager> detail;
};

} // namespace

TEST_F(CityDetailManager, TakesTheCurrentSettingWhateverTheStoredOne)
{
    EXPECT_EQ(detail->GetDetailLevel(), kVYRNoCityDetail);
    ASSERT_TRUE(app.preferences.SetCityDetail(2));
    EXPECT_TRUE(detail->Init());
    EXPECT_EQ(detail->GetDetailLevel(), 2u);
    for (Uint8 setting : {1, 3, 3})
    {
        ASSERT_TRUE(app.preferences.SetCityDetail(setting));
        EXPECT_TRUE(detail->Init());
        EXPECT_EQ(detail->GetDetailLevel(), setting);
    }
    EXPECT_FALSE(app.preferences.SetCityDetail(0));
    EXPECT_FALSE(app.preferences.SetCityDetail(4));
    EXPECT_EQ(app.preferences.GetCityDetail(), 3);
}

TEST_F(CityDetailManager, RecordKeepsTheLevelAndRefusesAnotherVersion)
{
    ASSERT_TRUE(app.preferences.SetCityDetail(1));
    detail->Init();
    cKWRefPtr<cBytesWriteStream> written(new cBytesWriteStream());
    ASSERT_TRUE(detail->Write(*written));
    EXPECT_EQ(written->bytes, Record(0, 1));

    cKWRefPtr<cBytesReadStream> stored(new cBytesReadStream(Record(0, 2)));
    ASSERT_TRUE(detail->Read(*stored));
    EXPECT_EQ(detail->GetDetailLevel(), 2u);
    cKWRefPtr<cBytesReadStream> refused(new cBytesReadStream(Record(1, 3)));
    EXPECT_FALSE(detail->Read(*refused));
    EXPECT_EQ(detail->GetDetailLevel(), 2u);
    EXPECT_EQ(detail->GetClassID(), 0xead4ba36u);
    void* out = nullptr;
    EXPECT_TRUE(detail->QueryInterface(kVYRCityDetailManagerIID, &out));
    detail->Release();
    EXPECT_FALSE(detail->QueryInterface(0x12345, &out));
}
