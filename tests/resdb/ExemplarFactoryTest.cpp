/*
 * Runs exemplars and cohorts through the resource manager and their two factories: built by key
 * from records in the fixture's segment, made through the class registry, saved and loaded again,
 * and kept in a packed file. Several tests give a child record a cohort as parent and then read an
 * id that is set on the cohort alone, so the right value shows that the parent was found and
 * merged too. The manager's cache shapes the checks: a key asked for again gives the same object,
 * while an explicit load after a save has to give a new one.
 */
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/PackedSegmentFixture.h"
#include "util/cPXString.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

const cKWPersistResourceKey kKey = ExemplarKey(0x10);

cBytes _Uint32Value(Uint32 id, Uint32 value)
{
    return ValueProperty(id, 3, U32(value));
}

Uint32 _Value(const cIKWExemplar* exemplar, Uint32 id)
{
    // A gtest ASSERT cannot be used in a function that returns a value, so a missing property is
    // reported with its id and the test goes on with this 0.
    Uint32 value = 0;
    EXPECT_TRUE(GetPropertyUint32(exemplar->GetPropertySet(), id, value)) << "property " << id;
    return value;
}

// An exemplar of the key whose parent is the cohort, with the properties set.
cKWRefPtr<cKWExemplar> _Exemplar(const cKWPersistResourceKey& key, cIKWCohort* parent,
                                 std::initializer_list<std::pair<Uint32, Uint32>> values)
{
    cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
    exemplar->SetKey(key);
    exemplar->SetParentCohort(parent, false);
    for (const auto& [id, value] : values)
        SetPropertyUint32(exemplar->GetPropertySet(), id, value);
    return exemplar;
}

// Adds nothing to the fixture; TEST_F names the suite after the class, so these tests run and
// report under this name.
class ExemplarManager : public cExemplarDatabase
{
};

} // namespace

TEST_F(ExemplarManager, TheManagerBuildsExemplarsAndCohortsByKey)
{
    segment->Put(CohortKey(1), BinaryRecord("CQZB1###", {}, 1, {_Uint32Value(1, 11)}));
    segment->Put(kKey, BinaryRecord("EQZB1###", CohortKey(1), 1, {_Uint32Value(2, 22)}));

    // The exemplar alone is asked for. Its cohort is loaded on the way as the parent, which is why
    // id 1 reads 11 and the cohort's key is cached afterwards.
    auto exemplar = GetExemplar(kKey);
    ASSERT_TRUE(exemplar);
    cKWPersistResourceKey key;
    exemplar->GetKey(key);
    EXPECT_EQ(key, kKey);
    EXPECT_EQ(_Value(exemplar, 1), 11u);
    EXPECT_EQ(_Value(exemplar, 2), 22u);
    EXPECT_EQ(GetExemplar(kKey), exemplar);
    EXPECT_TRUE(manager->IsResourceCached(CohortKey(1)));

    // A record asked for in the other kind's interface is refused.
    EXPECT_FALSE(GetCohort(kKey));
    // The cohort is already cached here, so it is the interface asked for that makes this fail;
    // the next line gets the same key as a cohort.
    EXPECT_FALSE(GetExemplar(CohortKey(1)));
    EXPECT_TRUE(GetCohort(CohortKey(1)));
}

TEST_F(ExemplarManager, TheClassRegistryMakesTheFactoriesAndObjects)
{
    cKWResDBCOMDirector* director = KWGetResDBCOMDirector();
    struct cCase
    {
        Uint32 classId;
        Uint32 iid;
    };
    const cCase cases[] = {
        {kKWExemplarFactoryCID, kKWPersistResourceFactoryIID},
        {kKWCohortFactoryCID, kKWPersistResourceFactoryIID},
        {kKWExemplarCID, kKWExemplarIID},
        {kKWCohortCID, kKWCohortIID},
    };
    for (const cCase& c : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(director->GetClassObject(c.classId, c.iid, &out)) << c.classId;
        // The object comes back with a reference that the caller must give up. The factory made
        // further down hands its reference to Attach instead, which takes it over without adding
        // one.
        static_cast<cIKWUnknown*>(out)->Release();
    }

    // A factory from the registry serves the manager as the test's own do.
    void* made = nullptr;
    ASSERT_TRUE(
        director->GetClassObject(kKWExemplarFactoryCID, kKWPersistResourceFactoryIID, &made));
    cKWRefPtr<cIKWPersistResourceFactory> factory;
    factory.Attach(static_cast<cIKWPersistResourceFactory*>(made));
    // The fixture's factory goes first, so the load below can only be served by the one from the
    // registry.
    manager->UnregisterFactory(kKWExemplarFactoryCID);
    ASSERT_TRUE(manager->RegisterFactory(kKWExemplarFactoryCID, kKWExemplarType, factory));
    segment->Put(kKey, BinaryRecord("EQZB1###", {}, 1, {_Uint32Value(2, 22)}));
    auto exemplar = GetExemplar(kKey);
    ASSERT_TRUE(exemplar);
    EXPECT_EQ(_Value(exemplar, 2), 22u);
}

TEST_F(ExemplarManager, SavedExemplarsLoadBackInEitherForm)
{
    segment->Put(CohortKey(1), BinaryRecord("CQZB1###", {}, 1, {_Uint32Value(1, 11)}));
    auto cohort = GetCohort(CohortKey(1));
    ASSERT_TRUE(cohort);
    for (bool text : {true, false})
    {
        SCOPED_TRACE(text ? "text" : "binary");
        // The setting chooses the form for writing. Loading needs no such hint, since the reader
        // tells the form by the signature.
        exemplarFactory->SetWriteText(text);
        const cKWPersistResourceKey key = ExemplarKey(text ? 0x20 : 0x21);
        auto exemplar = _Exemplar(key, cohort, {{2, 22}, {3, 33}});
        ASSERT_TRUE(manager->SaveResource(exemplar, key, segment));
        const std::string signature(segment->records[key].begin(),
                                    segment->records[key].begin() + 4);
        EXPECT_EQ(signature, text ? "EQZT" : "EQZB");

        void* out = nullptr;
        ASSERT_TRUE(manager->LoadResource(key, kKWExemplarIID, &out, 0, 0));
        cKWRefPtr<cIKWExemplar> back;
        back.Attach(static_cast<cIKWExemplar*>(out));
        // LoadResource has to build a new object from the record; getting the saved object back
        // would prove nothing about the stored bytes.
        EXPECT_NE(back.get(), static_cast<cIKWExemplar*>(exemplar.get()));
        EXPECT_EQ(back->GetParentCohort(), cohort.get());
        EXPECT_EQ(_Value(back, 1), 11u);
        EXPECT_EQ(_Value(back, 3), 33u);
    }
}

// Exemplars and cohorts in a packed database file written by the test.
class ExemplarPackedFile : public cPackedSegmentTest
{
protected:
    void SetUp() override
    {
        cPackedSegmentTest::SetUp();
        // The services are made after the base is set up and dropped before it is torn down, so
        // the manager is gone when the base cleans up.
        mServices = std::make_unique<cExemplarServices>();
    }
    void TearDown() override
    {
        mServices.reset();
        cPackedSegmentTest::TearDown();
    }

    std::unique_ptr<cExemplarServices> mServices;
};

TEST_F(ExemplarPackedFile, ExemplarsLoadByKeyFromAPackedFile)
{
    {
        // The block drops the written objects and the file before the file is opened again below,
        // so what is read there comes from the closed file.
        cPackedSegmentPtr file = Opened(true);
        cKWRefPtr<cKWCohort> cohort(new cKWCohort);
        cohort->SetKey(CohortKey(1));
        SetPropertyUint32(cohort->GetPropertySet(), 1, 11);
        SetPropertyString(cohort->GetPropertySet(), 4, cPXString("Oak"));
        mServices->cohortFactory->SetWriteText(false);
        ASSERT_TRUE(mServices->manager->SaveResource(cohort, CohortKey(1), file));
        ASSERT_TRUE(
            mServices->manager->SaveResource(_Exemplar(kKey, cohort, {{2, 22}}), kKey, file));
        ASSERT_TRUE(file->Close());
    }

    cPackedSegmentPtr file = Opened(false);
    // Saving named the file directly, but a load by key searches the segments added to the
    // manager, so the file has to be added first.
    ASSERT_TRUE(mServices->manager->AddSegment(file));
    auto exemplar = mServices->GetExemplar(kKey);
    ASSERT_TRUE(exemplar);
    EXPECT_EQ(_Value(exemplar, 1), 11u);
    EXPECT_EQ(_Value(exemplar, 2), 22u);
    cPXString name;
    EXPECT_TRUE(GetPropertyString(exemplar->GetPropertySet(), 4, name));
    EXPECT_EQ(name.str(), "Oak");
    EXPECT_TRUE(mServices->manager->RemoveSegment(file));
}

TEST_F(ExemplarManager, CohortsHaveSignaturesOfTheirOwn)
{
    segment->Put(CohortKey(1), BinaryRecord("CQZB1###", {}, 1, {_Uint32Value(1, 11)}));
    cKWRefPtr<cKWCohort> cohort(new cKWCohort);
    cohort->SetKey(CohortKey(2));
    cohort->SetParentCohort(GetCohort(CohortKey(1)), false);
    SetPropertyUint32(cohort->GetPropertySet(), 2, 22);
    for (bool text : {true, false})
    {
        SCOPED_TRACE(text ? "text" : "binary");
        cKWRefPtr<cTestRecord> record(new cTestRecord(CohortKey(2), nullptr, true));
        cohortFactory->SetWriteText(text);
        ASSERT_TRUE(cohortFactory->WriteCohort(cohort, record));
        EXPECT_EQ(std::string(record->bytes.begin(), record->bytes.begin() + 8),
                  text ? "CQZT1###" : "CQZB1###");

        cKWRefPtr<cKWCohort> back(new cKWCohort);
        back->SetKey(CohortKey(2));
        // One record serves for writing and reading, so its position goes back to the start before
        // each read.
        record->position = 0;
        ASSERT_TRUE(cohortFactory->ReadCohort(back, record));
        EXPECT_EQ(back->GetParentCohort(), cohort->GetParentCohort());
        Uint32 value = 0;
        EXPECT_TRUE(GetPropertyUint32(back->GetPropertySet(), 1, value));
        EXPECT_EQ(value, 11u);
        EXPECT_TRUE(GetPropertyUint32(back->GetPropertySet(), 2, value));
        EXPECT_EQ(value, 22u);

        // The exemplar reader takes no cohort record.
        cKWRefPtr<cKWExemplar> exemplar(new cKWExemplar);
        exemplar->SetKey(kKey);
        record->position = 0;
        // The capture must be ended by GetCapturedStderr before the next pass starts another, as
        // gtest allows one at a time.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(exemplarFactory->ReadExemplar(exemplar, record));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("record of neither form"),
                  std::string::npos);
    }
}
