/*
 * Checks the raw data resource, the factory that fills it from records and writes it back, and the
 * class registry that makes the factory and the folder segments. Most tests use a bare resource
 * and a record held in memory, whose flags can make reads or writes fail. The last one joins the
 * parts: a loose file in a folder segment is asked for by key, and the manager uses the registered
 * factory to turn it into a resource.
 */
#include "resdb/cIKWDBSegmentDirectory.h"
#include "resdb/cKWPersistResourceManager.h"
#include "resdb/cKWRawDataResource.h"
#include "resdb/cKWRawDataResourceFactory.h"
#include "resdb/cKWResDBCOMDirector.h"
#include "tests/resdb/FolderSegmentFixture.h"
#include "tests/resdb/ResDBTestSupport.h"
#include "util/PXCRC.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const cKWPersistResourceKey kKey(kKWRawDataResourceType, 0x4a5e8ef6, 0x1234);

using cRawPtr = cKWRefPtr<cKWRawDataResource>;
using cFactoryPtr = cKWRefPtr<cKWRawDataResourceFactory>;

// The factory goes by the resource's type when reading and writing, so tests pass another type to
// get a resource that it refuses.
cRawPtr _NewResource(Uint32 type = kKWRawDataResourceType)
{
    cRawPtr resource = new cKWRawDataResource;
    resource->SetType(type);
    return resource;
}

std::string _Bytes(const cIKWRawDataResource& resource)
{
    // A null pointer becomes "(empty)", which keeps a released buffer apart from one of length
    // zero. The size is passed on so that zero bytes inside the data are not taken for its end.
    const char* data = static_cast<const char*>(resource.GetData());
    return data ? std::string(data, resource.GetSize()) : "(empty)";
}

cKWRefPtr<cTestRecord> _Record(const std::string& bytes)
{
    return new cTestRecord(kKey, nullptr, true, cBytes(bytes.begin(), bytes.end()));
}

} // namespace

TEST(RawDataResource, KeepsTheLargestBufferUntilEmptied)
{
    cRawPtr resource = _NewResource();
    EXPECT_EQ(_Bytes(*resource), "(empty)");
    EXPECT_TRUE(resource->SetData("abcdef", 6));
    EXPECT_EQ(_Bytes(*resource), "abcdef");
    // Remembered to show that the shorter data goes into the same memory: the size falls to 2
    // while the capacity stays at 6. Ten bytes no longer fit, and the capacity then grows to
    // exactly 10.
    const void* buffer = resource->GetData();
    EXPECT_TRUE(resource->SetData("xy", 2));
    EXPECT_EQ(_Bytes(*resource), "xy");
    EXPECT_EQ(resource->GetData(), buffer) << "a large enough buffer is kept";
    EXPECT_EQ(resource->GetCapacity(), 6u);
    EXPECT_TRUE(resource->SetData("0123456789", 10));
    EXPECT_EQ(resource->GetCapacity(), 10u);
    EXPECT_EQ(_Bytes(*resource), "0123456789");

    // Null data empties the resource whatever size comes with it, and the buffer is released too,
    // not just marked unused.
    EXPECT_TRUE(resource->SetData(nullptr, 5));
    EXPECT_EQ(_Bytes(*resource), "(empty)");
    EXPECT_EQ(resource->GetSize(), 0u);
    EXPECT_EQ(resource->GetCapacity(), 0u);
    // Filled again so that the call with size 0 has a buffer to release.
    EXPECT_TRUE(resource->SetData("abc", 3));
    EXPECT_TRUE(resource->SetData("abc", 0));
    EXPECT_EQ(resource->GetData(), nullptr);
}

TEST(RawDataResource, AnswersItsOwnAndTheResourceInterface)
{
    cRawPtr resource = _NewResource();
    for (Uint32 iid : {kKWRawDataResourceIID, kKWPersistResourceIID, kKWUnknownIID})
    {
        void* out = nullptr;
        ASSERT_TRUE(resource->QueryInterface(iid, &out)) << std::hex << iid;
        // Each successful query adds a reference. Giving it back every time leaves the one held by
        // the smart pointer, which the count below confirms.
        resource->Release();
    }
    EXPECT_EQ(resource->GetRefCount(), 1u);
}

TEST(RawDataResourceFactory, CreatesOnlyRawDataResources)
{
    cFactoryPtr factory = new cKWRawDataResourceFactory;
    // A marker that is neither null nor a real object, so that even a null written by the refusing
    // factory would be noticed.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_FALSE(factory->CreateInstance(0x1234, kKWRawDataResourceIID, &out));
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1)) << "nothing is handed out";
    EXPECT_FALSE(factory->CreateInstance(kKWRawDataResourceType, 0x77777777, &out))
        << "a refused interface frees the new resource";

    ASSERT_TRUE(factory->CreateInstance(kKWRawDataResourceType, kKWRawDataResourceIID, &out));
    cKWRefPtr<cIKWRawDataResource> resource;
    // Attach takes over the reference that CreateInstance handed out; adding another would keep
    // the resource alive for good.
    resource.Attach(static_cast<cIKWRawDataResource*>(out));
    EXPECT_EQ(resource->GetSize(), 0u);
    EXPECT_EQ(resource->GetData(), nullptr);
}

TEST(RawDataResourceFactory, ReadsTheWholeRecord)
{
    cFactoryPtr factory = new cKWRawDataResourceFactory;
    const struct
    {
        std::string record;
        std::string bytes;
    } cases[] = {
        {"script text", "script text"},
        {std::string("\0\xff\x01", 3), std::string("\0\xff\x01", 3)},
        {"", "(empty)"},
    };
    for (const auto& test : cases)
    {
        cRawPtr resource = _NewResource();
        // Older, mostly longer contents show up if a read leaves any of them behind.
        resource->SetData("previous", 8);
        EXPECT_TRUE(factory->ReadResourceData(resource, _Record(test.record))) << test.record;
        EXPECT_EQ(_Bytes(*resource), test.bytes);
    }
}

TEST(RawDataResourceFactory, AFailedReadKeepsThePreviousBytes)
{
    cFactoryPtr factory = new cKWRawDataResourceFactory;
    cRawPtr resource = _NewResource();
    resource->SetData("previous", 8);
    cKWRefPtr<cTestRecord> record = _Record("new");
    // The record itself holds good bytes; only the read fails. The old contents may therefore be
    // replaced only once the new bytes have been read.
    record->failReads = true;
    EXPECT_FALSE(factory->ReadResourceData(resource, record));
    EXPECT_EQ(_Bytes(*resource), "previous");

    // A resource of a foreign type is refused although its record could be read, and it stays
    // empty. A null resource is refused as well.
    cRawPtr other = _NewResource(0x2026960b);
    EXPECT_FALSE(factory->ReadResourceData(other, _Record("abc")));
    EXPECT_EQ(_Bytes(*other), "(empty)");
    EXPECT_FALSE(factory->ReadResourceData(nullptr, _Record("abc")));
}

TEST(RawDataResourceFactory, WritesTheBytesAlone)
{
    cFactoryPtr factory = new cKWRawDataResourceFactory;
    cRawPtr resource = _NewResource();
    cKWRefPtr<cTestRecord> record = _Record("");
    // Having no data is no failure: the write succeeds and adds no byte, not even a length.
    EXPECT_TRUE(factory->WriteResourceData(resource, record)) << "an empty resource";
    EXPECT_TRUE(record->bytes.empty());

    resource->SetData("bytes", 5);
    EXPECT_TRUE(factory->WriteResourceData(resource, record));
    // Five bytes in, five bytes out. No header or size goes with them, so on reading the length
    // has to come from the record.
    EXPECT_EQ(std::string(record->bytes.begin(), record->bytes.end()), "bytes");

    record->failWrites = true;
    EXPECT_FALSE(factory->WriteResourceData(resource, record));
    EXPECT_FALSE(factory->WriteResourceData(_NewResource(5), _Record("")));
}

TEST(ResDBClassRegistry, MakesTheFolderSegmentsAndTheRawDataFactory)
{
    const struct
    {
        Uint32 classId;
        Uint32 iid;
    } cases[] = {
        {kKWDBSegmentDirectoryFilesCID, kKWDBSegmentDirectoryFilesIID},
        {kKWDBSegmentDirectoryFilesCID, kKWDBSegmentIID},
        {kKWDBSegmentDirectoryCID, kKWDBSegmentDirectoryIID},
        {kKWDBSegmentDirectoryCID, kKWDBSegmentIID},
        {kKWRawDataResourceFactoryCID, kKWPersistResourceFactoryIID},
    };
    for (const auto& test : cases)
    {
        void* out = nullptr;
        ASSERT_TRUE(KWGetResDBCOMDirector()->GetClassObject(test.classId, test.iid, &out))
            << std::hex << test.classId << " " << test.iid;
        // GetClassObject hands out a reference through a plain pointer, so it has to be released
        // by hand.
        static_cast<cIKWUnknown*>(out)->Release();
    }
}

// Scripts lie as loose files beside the game's data; the manager hands them out as raw data.
class RawDataFromAFolder : public cLooseFolderTest
{
};

TEST_F(RawDataFromAFolder, ServesScriptFilesThroughTheResourceManager)
{
    // The rule is for group 4a5e8ef6 and ties the lua extension to a resource type, with the
    // instance taken from the file name. The segment below is opened for the same group.
    services.AddRules("4a5e8ef6", "ca63e2a3:lua:filenameasinstanceid");
    WriteFile("files/advisor.lua", "print('hello')");
    cLooseSegmentPtr segment = Segment(0x4a5e8ef6);
    cKWRefPtr<cKWPersistResourceManager> manager = new cKWPersistResourceManager;
    cFactoryPtr factory = new cKWRawDataResourceFactory;
    // Without a factory for this type the manager could find the record but not make a resource
    // from it.
    ASSERT_TRUE(
        manager->RegisterFactory(kKWRawDataResourceFactoryCID, kKWRawDataResourceType, factory));
    ASSERT_TRUE(manager->AddSegment(segment));

    // The instance comes from the file name without its extension: the 24-bit checksum fills the
    // lower three bytes and 0xFF the top one.
    const cKWPersistResourceKey key(kKWRawDataResourceType, 0x4a5e8ef6,
                                    0xFF000000 | PXStringCRC24("advisor", false));
    void* out = nullptr;
    ASSERT_TRUE(manager->GetResource(key, kKWRawDataResourceIID, &out, 0, 0));
    cKWRefPtr<cIKWRawDataResource> script;
    script.Attach(static_cast<cIKWRawDataResource*>(out));
    EXPECT_EQ(_Bytes(*script), "print('hello')");
    // The test gives up its own reference before the manager shuts down.
    script.Reset();
    manager->Shutdown();
}
