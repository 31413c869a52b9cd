#include "resdb/cKWResDBCOMDirector.h"
#include "resdb/cVYRPropPlacementProperties.h"
#include "resdb/cVYRPropPlacementPropertiesFactory.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using cPropsPtr = cKWRefPtr<cVYRPropPlacementProperties>;

cPropsPtr _Create(cVYRPropPlacementPropertiesFactory& factory)
{
    void* raw = nullptr;
    cPropsPtr props;
    if (factory.CreateInstance(kVYRPropPlacementPropertiesType, kKWPersistResourceIID, &raw))
        props = dynamic_cast<cVYRPropPlacementProperties*>(static_cast<cIKWPersistResource*>(raw));
    if (raw)
        static_cast<cIKWPersistResource*>(raw)->Release();
    return props;
}

} // namespace

TEST(PropPlacementProperties, OnlyItsOwnTypeIsMade)
{
    cKWRefPtr<cVYRPropPlacementPropertiesFactory> factory = new cVYRPropPlacementPropertiesFactory;
    void* raw = reinterpret_cast<void*>(1);
    EXPECT_FALSE(factory->CreateInstance(0xa83479d4, kKWPersistResourceIID, &raw));
    EXPECT_EQ(raw, nullptr);
    EXPECT_FALSE(factory->CreateInstance(kVYRPropPlacementPropertiesType, 0x7e5a0bad, &raw));
    EXPECT_EQ(raw, nullptr);
    void* made = nullptr;
    EXPECT_TRUE(KWGetResDBCOMDirector()->GetClassObject(kVYRPropPlacementPropertiesFactoryCID,
                                                        kKWPersistResourceFactoryIID, &made));
    static_cast<cIKWUnknown*>(made)->Release();
}

TEST(PropPlacementProperties, EveryFieldRoundTrips)
{
    cKWRefPtr<cVYRPropPlacementPropertiesFactory> factory = new cVYRPropPlacementPropertiesFactory;
    cPropsPtr props = _Create(*factory);
    ASSERT_TRUE(props);
    EXPECT_EQ(props->block[79], 0);
    props->byte0 = 1;
    props->byte1 = 2;
    props->bytes = {3, 4, 5, 6};
    for (int i = 0; i < 4; ++i)
    {
        props->points[i] = {i + 0.5f, -i - 0.25f, i * 10.0f};
        props->values[i] = i * 1.5f;
    }
    for (Uint32 i = 0; i < cVYRPropPlacementProperties::kBlockSize; ++i)
        props->block[i] = static_cast<Uint8>(200 + i);

    for (bool littleEndian : {true, false})
    {
        cKWRefPtr<cTestRecord> record = new cTestRecord({}, nullptr, littleEndian);
        ASSERT_TRUE(factory->WriteResourceData(props, record));
        EXPECT_EQ(record->bytes.size(), 2u + 4u + 48u + 16u + 80u);
        record->position = 0;
        cPropsPtr back = _Create(*factory);
        ASSERT_TRUE(factory->ReadResourceData(back, record));
        EXPECT_EQ(back->byte0, 1);
        EXPECT_EQ(back->byte1, 2);
        EXPECT_EQ(back->bytes, props->bytes);
        EXPECT_EQ(back->points, props->points);
        EXPECT_EQ(back->values, props->values);
        EXPECT_EQ(back->block, props->block);

        // A short record is a failed read.
        record->bytes.pop_back();
        record->position = 0;
        EXPECT_FALSE(factory->ReadResourceData(back, record));
    }
}
