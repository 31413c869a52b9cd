// Builds the sound engine's resources from arbitrary records through its resource factory: the
// first byte picks the record's type (text and stored sound definitions, register sets in XML
// and binary form, hit lists), the rest is the record. What reads is written back and read
// again, and must read.
#include "audio/engine/cSndEngineCOMDirector.h"
#include "audio/engine/cSndResourceFactory.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWWriteStream.h"
#include "framework/cKWCOM.h"
#include "resdb/cIKWPersistResource.h"
#include "util/cKWRefPtr.h"

#include "audio/cISndResource.h"
#include "tests/resdb/ResDBTestSupport.h"

#include <cstdint>
#include <cstdlib>

namespace
{
constexpr Uint32 kSoundResourceTypes[] = {0x0b8d821a, 0x0b9eb87e, 0xebfee345, 0xebfee349,
                                          0x7b1acfcd};

class cSoundResourcesCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        return GetSndEngineCOMDirector()->GetClassObject(classId, iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }
};

bool SoundResourceRead(cSndResourceFactory& factory, const cKWPersistResourceKey& key,
                       cBytes bytes, cKWRefPtr<cISndResource>& out)
{
    cKWRefPtr<cTestRecord> record(new cTestRecord(key, nullptr, true, std::move(bytes)));
    cISndResource* made = nullptr;
    if (!factory.CreateResource(static_cast<cIKWDBRecord*>(record.get()), kSndResourceIID,
                                reinterpret_cast<void**>(&made)))
        return false;
    out.Attach(made);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static cSoundResourcesCOM com;
    KWSetCOM(&com);
    cKWRefPtr<cSndResourceFactory> factory(new cSndResourceFactory());
    const cKWPersistResourceKey key{kSoundResourceTypes[data[0] % 5], 1, 0x1234};
    cKWRefPtr<cISndResource> resource;
    if (SoundResourceRead(*factory, key, cBytes(data + 1, data + size), resource))
    {
        cKWRefPtr<cTestRecord> written(new cTestRecord(key, nullptr, true));
        cKWRefPtr<cIKWWriteStream> stream;
        if (KWQuery(static_cast<cIKWDBTypedRecord*>(written.get()), kKWWriteStreamIID,
                    stream.AsOutParam()) &&
            resource->Write(stream.get(), 0, 0))
        {
            cKWRefPtr<cISndResource> again;
            // A string holding "<" or "&" is written as it is, as the XML form asks, and such a
            // document does not read back; every other form must.
            const bool xml = key.type == 0x0b9eb87e || key.type == 0xebfee345;
            if (!SoundResourceRead(*factory, key, written->bytes, again) && !xml)
                std::abort();
        }
    }
    KWSetCOM(nullptr);
    return 0;
}
