/*
 * Runs the image and bitmap resource factories against small pictures built in memory or written
 * to a test folder, and compares pixels, format codes and interface pointers. Each test first
 * needs the object system that cBitmapClasses installs, because the factories and bitmaps are made
 * through it by class and interface id. The tests that decode a picture fill a cTestRecord or a
 * file, load it through a factory face, query the result for its bitmap and read that back with
 * _ResourcePixels. Round trips write to a record, set its position to 0 and read the same record
 * again. The last fixture goes through the resource manager and a named key instead of calling a
 * factory directly.
 */
#include "framework/cKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "gfx/2d/cKW2DCOMDirector.h"
#include "resdb/KWBitmapRecords.h"
#include "resdb/KWImageRecords.h"
#include "resdb/cIKWBitmapIO.h"
#include "resdb/cIKWBitmapResource.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cIKWImageResourceIO.h"
#include "resdb/cKWBitmapFactory.h"
#include "resdb/cKWImageFactory.h"
#include "resdb/cKWNamedResourceKey.h"
#include "resdb/cKWResDBImageCOMDirector.h"
#include "resdb/cTRHBuffer.h"
#include "tests/resdb/ExemplarFixture.h"
#include "tests/resdb/ImageSamples.h"
#include "tests/util/TestFolder.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

using namespace ImageSamples;

// The bitmaps of the 2D module, made through the object factory as the holders make them.
class cBitmapClasses
{
public:
    // The object system is installed before the directors are added, since they are added to the
    // director it gives out. It is a global pointer to a member of this object, so objects made
    // through Make should be released before this one goes.
    cBitmapClasses()
    {
        KWSetCOM(&mCOM);
        KWGetCOMDirector()->AddDirector(KWGet2DCOMDirector());
        KWGetCOMDirector()->AddDirector(KWGetResDBImageCOMDirector());
    }
    // Clears the global pointer while mCOM still exists, as members are destroyed after the
    // destructor body.
    ~cBitmapClasses() { KWSetCOM(nullptr); }
    cBitmapClasses(const cBitmapClasses&) = delete;
    cBitmapClasses& operator=(const cBitmapClasses&) = delete;

    // AsPPVoid passes an untyped slot, so the compiler cannot check that iid names the interface
    // T; a wrong pair gives a pointer of the wrong type. A refused request marks the test as
    // failed but does not stop it, and the holder is returned as it is.
    template <typename T>
    cKWRefPtr<T> Make(Uint32 classId, Uint32 iid)
    {
        cKWRefPtr<T> made;
        EXPECT_TRUE(KWGetCOM()->GetClassObject(classId, iid, made.AsPPVoid())) << classId;
        return made;
    }

private:
    cKWCOM mCOM;
};

// The key is always the given type with 1 and 2, the same numbers the tests put in a resource's
// key before reading. Without bytes the record starts empty, ready to be written to.
cKWRefPtr<cTestRecord> _Record(Uint32 type, cBytes bytes = {})
{
    return cKWRefPtr<cTestRecord>(
        new cTestRecord(cKWPersistResourceKey(type, 1, 2), nullptr, true, std::move(bytes)));
}

// A 2 x 2 24-bit Windows bitmap: red, green on top, blue, white below.
cBytes _SmallBMP()
{
    sBMP bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.data = Rows24({{0xff0000, 0x00ff00}, {0x0000ff, 0xffffff}});
    return MakeBMP(bmp);
}

// Goes row by row from the top, left to right, so the 2 x 2 sample comes out as red, green, blue,
// white. The values are raw pixels in the bitmap's own format; two lists can be compared only when
// both bitmaps share a format.
std::vector<Uint32> _ResourcePixels(cIKWBitmap& bitmap)
{
    std::vector<Uint32> pixels;
    for (Uint32 y = 0; y < bitmap.GetHeight(); ++y)
        for (Uint32 x = 0; x < bitmap.GetWidth(); ++x)
            pixels.push_back(bitmap.GetPixel(x, y));
    return pixels;
}

Uint32 _Code(cIKWBitmap& bitmap)
{
    cKWPixelFormat format;
    bitmap.GetPixelFormat(format);
    return format.code;
}

// The order of bases and members matters: cBitmapClasses is built before factory is initialised
// through Make, and factory is released before the base takes the object system away.
class ImageResource : public ::testing::Test, public cBitmapClasses
{
protected:
    cKWRefPtr<cIKWPersistResourceFactory> factory =
        Make<cIKWPersistResourceFactory>(kKWImageFactoryCID, kKWPersistResourceFactoryIID);
};

} // namespace

TEST_F(ImageResource, AnswersItsBitmapsInterfacesAsItsOwn)
{
    cKWRefPtr<cIKWBuffer> buffer;
    ASSERT_TRUE(factory->CreateInstance(kKWImageResourceType, kKWBufferIID, buffer.AsPPVoid(),
                                        kKWPixelFormat_A8R8G8B8, 0));
    cKWRefPtr<cIKWBitmap> bitmap;
    ASSERT_TRUE(buffer->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()));
    cKWRefPtr<cIKWBitmap> held;
    // GetBitmap hands out a counted reference, so it is attached rather than assigned, which would
    // add a second one that nobody releases.
    held.Attach(buffer->GetBitmap());
    EXPECT_EQ(held.get(), bitmap.get());
    // Goes from the buffer to the resource face and back. Getting the same buffer pointer again
    // shows that both faces belong to one object.
    cKWRefPtr<cIKWPersistResource> resource;
    EXPECT_TRUE(buffer->QueryInterface(kKWPersistResourceIID, resource.AsPPVoid()));
    cKWRefPtr<cIKWBuffer> again;
    EXPECT_TRUE(resource->QueryInterface(kKWBufferIID, again.AsPPVoid()));
    EXPECT_EQ(again.get(), buffer.get());
    EXPECT_FALSE(factory->CreateInstance(0x12345678, kKWBufferIID, again.AsPPVoid()));

    // Once its bitmap is taken away the resource refuses the bitmap interface, so a caller has to
    // check the answer of the query even on a resource that gave a bitmap before.
    buffer->SetBitmap(nullptr);
    EXPECT_EQ(buffer->GetBitmap(), nullptr);
    EXPECT_FALSE(buffer->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()));
}

TEST_F(ImageResource, DecodesWindowsBitmapsAndTargaImages)
{
    sTGA tga;
    tga.width = 2;
    tga.height = 1;
    // Bit 5 of a Targa descriptor puts the first row at the top. The pixel bytes run blue, green,
    // red: 00 00 ff is red and ff 00 00 is blue, which gives the expected 0xffff0000 and
    // 0xff0000ff.
    tga.descriptor = 0x20;
    tga.data = {0x00, 0x00, 0xff, 0xff, 0x00, 0x00};
    struct sCase
    {
        cBytes bytes;
        std::vector<Uint32> pixels;
    };
    // Neither source has alpha, yet the expected values carry 0xff in the top byte: pixels without
    // alpha must come out opaque.
    const sCase cases[] = {
        {_SmallBMP(), {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff}},
        {MakeTGA(tga), {0xffff0000, 0xff0000ff}},
    };
    for (const sCase& c : cases)
    {
        cKWRefPtr<cIKWPersistResource> resource;
        ASSERT_TRUE(factory->CreateInstance(kKWImageResourceType, kKWPersistResourceIID,
                                            resource.AsPPVoid(), kKWPixelFormat_A8R8G8B8, 0));
        resource->SetKey(cKWPersistResourceKey(kKWImageResourceType, 1, 2));
        const cKWRefPtr<cTestRecord> record = _Record(kKWImageResourceType, c.bytes);
        ASSERT_TRUE(factory->ReadResourceData(resource, record));
        cKWRefPtr<cIKWBitmap> bitmap;
        ASSERT_TRUE(resource->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()));
        EXPECT_EQ(_Code(*bitmap), kKWPixelFormat_A8R8G8B8);
        EXPECT_EQ(_ResourcePixels(*bitmap), c.pixels);
    }

    cKWRefPtr<cIKWPersistResource> resource;
    ASSERT_TRUE(
        factory->CreateInstance(kKWImageResourceType, kKWPersistResourceIID, resource.AsPPVoid()));
    resource->SetKey(cKWPersistResourceKey(kKWImageResourceType, 1, 2));
    // Three bytes are too few for a picture header. The failed read must leave the resource
    // usable: it still answers with a bitmap, but one that was not created.
    const cKWRefPtr<cTestRecord> junk = _Record(kKWImageResourceType, {1, 2, 3});
    EXPECT_FALSE(factory->ReadResourceData(resource, junk));
    cKWRefPtr<cIKWBitmap> untouched;
    ASSERT_TRUE(resource->QueryInterface(kKWBitmapIID, untouched.AsPPVoid()));
    EXPECT_FALSE(untouched->IsCreated());
    // The write is refused for this resource, whose bitmap has no pixels yet.
    EXPECT_FALSE(factory->WriteResourceData(resource, junk));
}

TEST_F(ImageResource, ImageRecordsRoundTripThroughTheImageFace)
{
    cKWRefPtr<cIKWImageResourceIO> io;
    ASSERT_TRUE(factory->QueryInterface(kKWImageResourceIOIID, io.AsPPVoid()));
    cKWRefPtr<cIKWBitmap> bitmap = Make<cIKWBitmap>(kKWBitmapCID, kKWBitmapIID);
    ASSERT_TRUE(bitmap->Create(2, 2, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    // All sixteen bytes differ, so swapped channels, swapped pixels or a lost alpha would show in
    // the comparison. Index 2 lands at x 0, y 1.
    const Uint32 pixels[] = {0x11223344, 0x55667788, 0x99aabbcc, 0xddeeff00};
    for (Uint32 i = 0; i < 4; ++i)
        bitmap->SetPixel(i % 2, i / 2, pixels[i]);
    const cKWRefPtr<cTestRecord> record = _Record(kKWImageResourceType);
    ASSERT_TRUE(io->WriteImage(bitmap, record, true));
    // The record starts with a four-byte form number. Passing true to WriteImage must give the
    // compressed form; the bytes are copied out, so their alignment does not matter.
    Uint32 form = 0;
    std::memcpy(&form, record->bytes.data(), 4);
    EXPECT_EQ(form, kKWImageFormCompressed);

    // Writing leaves the position behind the written bytes, so it is set back for the read to
    // start at the form number.
    record->position = 0;
    cIKWBitmap* raw = nullptr;
    ASSERT_TRUE(io->ReadImage(&raw, record));
    cKWRefPtr<cIKWBitmap> back;
    // ReadImage returns its reference through a raw pointer; attaching it makes the holder the
    // owner without counting it twice.
    back.Attach(raw);
    EXPECT_EQ(_Code(*back), kKWPixelFormat_A8R8G8B8);
    EXPECT_EQ(_ResourcePixels(*back), _ResourcePixels(*bitmap));
    EXPECT_FALSE(io->WriteImage(nullptr, record, false));
    EXPECT_FALSE(io->LoadModuleBitmap(1, &raw, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
}

using ImageFile = cTestFolder;

TEST_F(ImageFile, LoadsIntoANewBitmap)
{
    // This fixture is only a test folder, so the object system is a local. It is declared first
    // and therefore destroyed last, after the factory and the bitmap below.
    cBitmapClasses classes;
    const cBytes bmp = _SmallBMP();
    // Built from a pair of iterators, the string keeps the zero bytes of the picture, where a C
    // string would end at the first one.
    WriteFile("picture.bmp", std::string(bmp.begin(), bmp.end()));
    auto factory = classes.Make<cIKWImageResourceIO>(kKWImageFactoryCID, kKWImageResourceIOIID);
    cIKWBitmap* raw = nullptr;
    ASSERT_TRUE(factory->LoadImageFile(cPXString(PathOf("picture.bmp")), &raw,
                                       cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    cKWRefPtr<cIKWBitmap> bitmap;
    bitmap.Attach(raw);
    // The 24-bit colours are packed into 5, 6 and 5 bits: full red is 31 << 11 = 0xf800, full
    // green 63 << 5 = 0x07e0, full blue 31 = 0x001f.
    EXPECT_EQ(_ResourcePixels(*bitmap), (std::vector<Uint32>{0xf800, 0x07e0, 0x001f, 0xffff}));
    EXPECT_FALSE(factory->LoadImageFile(cPXString(PathOf("missing.bmp")), &raw,
                                        cKWPixelFormat(kKWPixelFormat_R5G6B5)));
}

// Holds two faces of one factory object. What is set through io, such as the pixel format or the
// write format, also governs what factory reads and writes.
class BitmapResource : public ::testing::Test, public cBitmapClasses
{
protected:
    cKWRefPtr<cIKWPersistResourceFactory> factory =
        Make<cIKWPersistResourceFactory>(kKWBitmapFactoryCID, kKWPersistResourceFactoryIID);
    // Initialised from factory, so it must stay declared after it. _Face is static and takes the
    // factory as an argument, so it does not touch the fixture while its members are still being
    // made.
    cKWRefPtr<cIKWBitmapIO> io = _Face(factory);

    static cKWRefPtr<cIKWBitmapIO> _Face(cIKWPersistResourceFactory* of)
    {
        cKWRefPtr<cIKWBitmapIO> face;
        EXPECT_TRUE(of->QueryInterface(kKWBitmapIOIID, face.AsPPVoid()));
        return face;
    }
};

TEST_F(BitmapResource, AsksItsSurfaceFirst)
{
    cKWRefPtr<cIKWPersistResource> resource;
    ASSERT_TRUE(
        factory->CreateInstance(kKWBitmapResourceType, kKWPersistResourceIID, resource.AsPPVoid()));
    cKWRefPtr<cIKWBitmap> bitmap;
    ASSERT_TRUE(resource->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()));
    cKWRefPtr<cIKWBitmapResource> own;
    ASSERT_TRUE(resource->QueryInterface(kKWBitmapResourceIID, own.AsPPVoid()));
    cIKWBitmap* surface = nullptr;
    ASSERT_TRUE(own->GetSurface(&surface));
    EXPECT_EQ(surface, bitmap.get());
    // GetSurface added a reference and surface is a raw pointer, so it is given back by hand.
    surface->Release();
    EXPECT_FALSE(
        factory->CreateInstance(kKWImageResourceType, kKWPersistResourceIID, resource.AsPPVoid()));
}

TEST_F(BitmapResource, RecordsRoundTripInTheWriteFormat)
{
    cKWRefPtr<cIKWBitmap> bitmap = Make<cIKWBitmap>(kKWBitmapCID, kKWBitmapIID);
    ASSERT_TRUE(bitmap->Create(3, 2, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
    // Fills the six pixels with 0x1111 up to 0x6666, all different; index 4, for example, puts
    // 0x5555 at x 1, y 1.
    for (Uint32 i = 0; i < 6; ++i)
        bitmap->SetPixel(i % 3, i / 3, 0x1111 * (i + 1));

    // The write formats form a stack whose bottom entry, 2, cannot be popped. A push therefore
    // needs one matching pop to get back to it.
    EXPECT_EQ(io->GetWriteFormat(), 2u);
    EXPECT_FALSE(io->PopWriteFormat()) << "the first format stays";
    const cKWRefPtr<cTestRecord> record = _Record(kKWBitmapResourceType);
    ASSERT_TRUE(io->SaveToStream(bitmap, record));
    record->position = 0;
    // LoadFromStream has no format argument; it takes the one set here. Asking for the format of
    // the source lets the raw pixels be compared.
    io->SetPixelFormat(cKWPixelFormat(kKWPixelFormat_R5G6B5));
    cIKWBitmap* raw = nullptr;
    ASSERT_TRUE(io->LoadFromStream(&raw, record));
    cKWRefPtr<cIKWBitmap> back;
    back.Attach(raw);
    EXPECT_EQ(_Code(*back), kKWPixelFormat_R5G6B5);
    EXPECT_EQ(_ResourcePixels(*back), _ResourcePixels(*bitmap));

    // As a Windows bitmap until the format is popped; only 16-bit surfaces can be written so.
    ASSERT_TRUE(io->PushWriteFormat(kKWBitmapWriteFormatBMP));
    const cKWRefPtr<cTestRecord> bmp = _Record(kKWBitmapResourceType);
    ASSERT_TRUE(io->SaveToStream(bitmap, bmp));
    // A Windows bitmap starts with the letters BM, so the first byte shows that the pushed format
    // was used.
    EXPECT_EQ(bmp->bytes[0], 'B');
    cKWRefPtr<cIKWBitmap> deep = Make<cIKWBitmap>(kKWBitmapCID, kKWBitmapIID);
    ASSERT_TRUE(deep->Create(1, 1, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)));
    EXPECT_FALSE(io->SaveToStream(deep, _Record(kKWBitmapResourceType)));
    EXPECT_TRUE(io->PopWriteFormat());
    EXPECT_EQ(io->GetWriteFormat(), 2u);
    EXPECT_FALSE(io->SaveToStream(nullptr, record));
    EXPECT_FALSE(io->LoadFromProgramModule(1, &raw, cKWPixelFormat(kKWPixelFormat_R5G6B5)));
}

TEST_F(BitmapResource, FactoryReadsAndWritesItsResources)
{
    cKWRefPtr<cIKWPersistResource> resource;
    ASSERT_TRUE(
        factory->CreateInstance(kKWBitmapResourceType, kKWPersistResourceIID, resource.AsPPVoid()));
    resource->SetKey(cKWPersistResourceKey(kKWBitmapResourceType, 1, 2));
    const cKWRefPtr<cTestRecord> record = _Record(kKWBitmapResourceType, _SmallBMP());
    // Set through io before the factory reads, since ReadResourceData takes no format either.
    io->SetPixelFormat(cKWPixelFormat(kKWPixelFormat_X8R8G8B8));
    ASSERT_TRUE(factory->ReadResourceData(resource, record));
    cKWRefPtr<cIKWBitmap> bitmap;
    ASSERT_TRUE(resource->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()));
    EXPECT_EQ(_ResourcePixels(*bitmap),
              (std::vector<Uint32>{0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff}));

    const cKWRefPtr<cTestRecord> written = _Record(kKWBitmapResourceType);
    ASSERT_TRUE(factory->WriteResourceData(resource, written));
    // The record is read back while X8R8G8B8 is still set, so both bitmaps have the same format
    // and can be compared pixel by pixel.
    written->position = 0;
    cIKWBitmap* raw = nullptr;
    ASSERT_TRUE(io->LoadFromStream(&raw, written));
    cKWRefPtr<cIKWBitmap> back;
    back.Attach(raw);
    EXPECT_EQ(_ResourcePixels(*back), _ResourcePixels(*bitmap));
}

using BitmapFile = cTestFolder;

TEST_F(BitmapFile, SavesAndLoadsFiles)
{
    cBitmapClasses classes;
    auto io = classes.Make<cIKWBitmapIO>(kKWBitmapFactoryCID, kKWBitmapIOIID);
    cKWRefPtr<cIKWBitmap> bitmap = classes.Make<cIKWBitmap>(kKWBitmapCID, kKWBitmapIID);
    ASSERT_TRUE(bitmap->Create(2, 1, cKWPixelFormat(kKWPixelFormat_A4R4G4B4)));
    // One pixel has full alpha and the other none. A file that lost the four alpha bits would
    // bring at least one of them back changed.
    bitmap->SetPixel(0, 0, 0xf123);
    bitmap->SetPixel(1, 0, 0x0abc);
    ASSERT_TRUE(io->SaveToFile(cPXString(PathOf("saved.bmp")), bitmap));
    cIKWBitmap* raw = nullptr;
    ASSERT_TRUE(io->LoadFromFile(cPXString(PathOf("saved.bmp")), &raw,
                                 cKWPixelFormat(kKWPixelFormat_A4R4G4B4)));
    cKWRefPtr<cIKWBitmap> back;
    back.Attach(raw);
    EXPECT_EQ(_ResourcePixels(*back), _ResourcePixels(*bitmap));
    EXPECT_FALSE(io->LoadFromFile(cPXString(PathOf("missing.bmp")), &raw,
                                  cKWPixelFormat(kKWPixelFormat_A4R4G4B4)));
}

// cExemplarServices comes after cBitmapClasses in the list of bases, so the manager and segment
// are made with the object system in place and go before it does.
class NamedImage : public ::testing::Test, public cBitmapClasses, public cExemplarServices
{
protected:
    NamedImage()
    {
        cKWRefPtr<cIKWPersistResourceFactory> images =
            Make<cIKWPersistResourceFactory>(kKWImageFactoryCID, kKWPersistResourceFactoryIID);
        // Registering the factory for the image type lets the manager turn the stored bytes into
        // an image when a key asks for them. The group and instance in the next line must match
        // those of the test's key.
        EXPECT_TRUE(manager->RegisterFactory(kKWImageFactoryCID, kKWImageResourceType, images));
        segment->Put({kKWImageResourceType, 0x46a006b0, 5}, _SmallBMP());
    }
};

TEST_F(NamedImage, ConvertsToTheAskedFormat)
{
    struct sCase
    {
        Uint32 asked;
        bool converted;
        Uint32 code;
        Uint32 white;
    };
    // Stored images come out in format 5, the placeholder's choice without a display.
    const sCase cases[] = {
        {cKWNamedResourceKey::kStoredFormat, false, kKWPixelFormat_R5G6B5, 0xffff},
        {kKWPixelFormat_R5G6B5, false, kKWPixelFormat_R5G6B5, 0xffff},
        {kKWPixelFormat_Default16, false, kKWPixelFormat_R5G6B5, 0xffff},
        {kKWPixelFormat_A8R8G8B8, true, kKWPixelFormat_A8R8G8B8, 0xffffffff},
        {kKWPixelFormat_X1R5G5B5, true, kKWPixelFormat_X1R5G5B5, 0xffff},
    };
    for (const sCase& c : cases)
    {
        cKWNamedResourceKey image(kKWImageResourceType, 0x46a006b0, 5, c.asked, true);
        ASSERT_NE(image.GetImage(), nullptr) << c.asked;
        cKWRefPtr<cIKWBuffer> buffer;
        // Without a conversion the key holds the image resource itself, which answers the buffer
        // interface. After one it holds a plain bitmap, which does not, so callers should query
        // for the bitmap interface, as both answer that.
        EXPECT_EQ(image.GetImage()->QueryInterface(kKWBufferIID, buffer.AsPPVoid()), !c.converted)
            << "a converted image is a bitmap of its own";
        cKWRefPtr<cIKWBitmap> bitmap;
        ASSERT_TRUE(image.GetImage()->QueryInterface(kKWBitmapIID, bitmap.AsPPVoid()));
        EXPECT_EQ(_Code(*bitmap), c.code) << c.asked;
        // The bottom right pixel of the stored picture is the white one.
        EXPECT_EQ(bitmap->GetPixel(1, 1), c.white) << c.asked;
        // A conversion has to reach the pixels, and must not leave the bitmap locked behind it.
        EXPECT_FALSE(bitmap->IsLocked());
    }
}
