/*
 * Moves a city's region pictures between records in its save file and pixel surfaces in memory.
 * Loading writes a record's bytes to a held temporary file, has the image IO decode that file and
 * copies the pixels into a surface of its own; storing goes the other way, from surface to bitmap
 * to file to record. Image k*2 lies at that instance and its name record at the instance after it.
 * Outward functions build on ReadCityImages and StoreCityImages, each of which makes one temporary
 * file and reuses it for all its images, so an image must be fully taken out before the next is
 * written.
 */
#include "region/VYRCityImages.h"

#include "gfx/2d/cIKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "platform/PlatformFile.h"
#include "region/VYRCitySaveFiles.h"
#include "region/cIVYRNation.h"
#include "region/cIVYRRegion.h"
#include "resdb/cIKWDBSegment.h"
#include "resdb/cIKWDBSegmentSaveFile.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cIKWPixelSurface.h"
#include "resdb/cKWBitmapPixelSurface.h"
#include "resdb/cKWMemoryPixelSurface.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "util/PXFileSystem.h"
#include "util/PXPath.h"
#include "util/cPXDirectoryIterator.h"
#include "util/cPXString.h"

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// The name record of image 0. StoreCityImages writes each name at the picture's instance plus one,
// so the names lie at 1, 3, 5 and 7.
constexpr Uint32 kCityImageNameInstance = 1;
constexpr Uint32 kDefaultCityImageType = 0x856DDBAC;
constexpr Uint32 kDefaultCityImageGroup = 0x6A1EED2C;
// Images 0 and 2 by size index.
constexpr Uint32 kDefaultCityImageInstances[3][2] = {
    {0x6A231946, 0x6A231947}, {0xEA23195D, 0xEA23195E}, {0x0A2312D9, 0x0A2312D8}};
constexpr const char* kCityImageExtension = ".png";
constexpr const char* kCityImageTempPrefix = "VYRCityImage";

cKWPersistResourceKey CityImageKey(Uint32 instance)
{
    return {kVYRCityImageRecordType, kVYRCityImageGroup, instance};
}

// The extension of the recorded file name, its dot included; empty when the name has none. Only
// the name part counts, so a recorded folder can never reach the temporary file's path.
cPXString CityImageExtension(cIKWDBSegment* segment)
{
    // A save without this name record is taken as holding PNG pictures. A recorded "a.b/Temp"
    // loses "a.b/" first and so gives an empty extension, while "a/Temp.png" gives ".png".
    cPXString name;
    if (!VYRReadStringRecord(segment, kVYRCityImageGroup,
                             kCityImageNameInstance, name))
        return cPXString(kCityImageExtension);
    std::string_view text = name.view();
    const size_t slash = text.find_last_of("/\\");
    if (slash != std::string_view::npos)
        text.remove_prefix(slash + 1);
    const size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? cPXString() : cPXString(text.substr(dot));
}

// The region keeps its pictures as pixel surfaces, the image IO reads and writes bitmaps: the
// pixels are copied across in the 32-bit format both ends take.
bool CopyPixels(cIKWPixelSurface& from, cIKWPixelSurface& to)
{
    // The target takes its size from the locked source, so the source has to be locked first. A
    // target that cannot be created or locked still passes through the source's Unlock below.
    cKWPixelArea source;
    if (!from.Lock(kKWPixelLockRead, source))
        return false;
    cKWPixelArea target;
    const bool ok = to.Create(source.width, source.height, cKWPixelFormat(kKWPixelFormat_A8R8G8B8)) &&
                    to.Lock(kKWPixelLockWrite, target);
    if (ok)
    {
        for (Uint32 y = 0; y < source.height; ++y)
            for (Uint32 x = 0; x < source.width; ++x)
                target.SetPixel(x, y, source.GetPixel(x, y));
        // Reached only when the target's lock succeeded, so each Unlock answers exactly one Lock.
        to.Unlock(kKWPixelLockWrite);
    }
    from.Unlock(kKWPixelLockRead);
    return ok;
}

// The temporary file a city's pictures pass through. It is held while in use, so that another
// run's start, which deletes the ones a killed run left, passes it by; it goes with the object.
class cCityImageTempFile
{
public:
    // mHold stays negative until Make succeeds. Copying is ruled out because two objects with the
    // same hold would both delete the file and let go of it.
    cCityImageTempFile() = default;
    cCityImageTempFile(const cCityImageTempFile&) = delete;
    cCityImageTempFile& operator=(const cCityImageTempFile&) = delete;
    ~cCityImageTempFile()
    {
        // A holder deletes its file only while it holds it.
        if (mHold >= 0)
            PXDeleteFile(mPath);
        PXLetGoOfFile(mHold);
    }

    bool Make(const cPXString& extension)
    {
        cPXString name(kCityImageTempPrefix);
        // The name goes in as the prefix and comes back as the path of the file made. On failure
        // mPath stays empty and the destructor deletes nothing.
        mHold = PXMakeHeldTempFileName(cPXString(), name, extension.c_str());
        if (mHold < 0)
            return false;
        mPath = name;
        return true;
    }

    // The bytes become the whole file, written through the held file itself: a file put in its
    // place would not be held.
    bool Write(const std::vector<Uint8>& bytes) const
    {
        size_t done = 0;
        // The file is cut to nothing first because it is reused: 900 bytes written over an earlier
        // 1000 would otherwise leave 100 old bytes at the end. A short write counts as a failure.
        return PlatformSetFileLength(mHold, 0) &&
               PlatformWriteFileAt(mHold, bytes.data(), bytes.size(), 0, done) &&
               done == bytes.size();
    }

    const cPXString& Path() const { return mPath; }

private:
    cPXString mPath;
    Sint32 mHold = -1;
};

// The record of the first segment of the resource manager that holds the key.
bool ReadResourceRecord(const cKWPersistResourceKey& key, std::vector<Uint8>& bytes)
{
    cKWPersistResourceManagerPtr manager;
    cIKWDBSegment* raw = nullptr;
    if (!manager || !manager->FindSegmentForKey(key, &raw) || !raw)
        return false;
    // FindSegmentForKey hands out a reference; Attach takes it over, so it is released on return.
    cKWRefPtr<cIKWDBSegment> segment;
    segment.Attach(raw);
    // The largest Sint32, which sets no limit in practice, as record sizes are Sint32 themselves.
    // The limit for city images is not applied to built-in resources here.
    return VYRReadRecordToBuffer(segment, key, bytes, 0x7fffffff);
}

// "VYRCityImage", the decimal number and any extension: the names the temporary files are made
// with.
bool IsCityImageTempName(std::string_view name)
{
    const std::string_view prefix(kCityImageTempPrefix);
    if (!name.starts_with(prefix))
        return false;
    name.remove_prefix(prefix.size());
    // Of "VYRCityImage12.png" the rest is "12.png": the first non-digit is at 2 and is a dot, so
    // the name matches. "VYRCityImage12x" fails on the x, and "VYRCityImage.png" fails as its
    // first non-digit is at 0.
    const size_t digits = name.find_first_not_of("0123456789");
    return digits != 0 && (digits == std::string_view::npos || name[digits] == '.');
}
} // namespace

bool StoreDefaultCityImages(cIKWDBSegment* segment, cIKWImageIO* imageIO, Sint32 cellsWide)
{
    // The same index as VYRCityImageSizeIndex gives; any width other than 64 or 128 takes the
    // third pair.
    const Uint32 size = cellsWide == 64 ? 0 : (cellsWide == 128 ? 1 : 2);
    // The built-in pictures keep the resources' own format: the temporary file has no
    // extension, so that the reader goes by its contents.
    cCityImageTempFile temporary;
    if (!segment || !temporary.Make(cPXString()))
        return false;
    std::shared_ptr<cIKWPixelSurface> images[2];
    bool loaded = true;
    for (Uint32 k = 0; k < 2 && loaded; ++k)
    {
        const cKWPersistResourceKey key{kDefaultCityImageType, kDefaultCityImageGroup,
                                        kDefaultCityImageInstances[size][k]};
        std::vector<Uint8> bytes;
        // Writing the second picture over the first is harmless, as VYRLoadImageFile has already
        // copied the first one's pixels into memory.
        loaded = ReadResourceRecord(key, bytes) && temporary.Write(bytes) &&
                 VYRLoadImageFile(imageIO, temporary.Path(), images[k]);
    }
    // Storing starts only when both pictures are loaded. StoreCityImages then makes a temporary
    // file of its own, with the extension its encoder needs, while this one is still held.
    return loaded &&
           StoreCityImages(segment, imageIO, images[0].get(), images[1].get(), nullptr, nullptr);
}

bool VYRLoadImageFile(cIKWImageIO* imageIO, const cPXString& path,
                      std::shared_ptr<cIKWPixelSurface>& out)
{
    // Cleared first, so a caller never keeps an earlier image after a failure.
    out.reset();
    cKWRefPtr<cIKWBitmap> bitmap;
    if (!imageIO || !imageIO->ReadFromPathNew(path, bitmap.AsOutParam(), kVYRImageReadOptions) || !bitmap)
        return false;
    cKWBitmapPixelSurface read(*bitmap);
    // The pixels are copied because the bitmap is released on return, while the image handed out
    // has to live on without it.
    auto image = std::make_shared<cKWMemoryPixelSurface>();
    if (!CopyPixels(read, *image))
        return false;
    out = image;
    return true;
}

bool ReadCityImages(cIKWDBSegment* segment, cIKWImageIO* imageIO,
                    std::shared_ptr<cIKWPixelSurface>& image0,
                    std::shared_ptr<cIKWPixelSurface>& image2,
                    std::shared_ptr<cIKWPixelSurface>* image4,
                    std::shared_ptr<cIKWPixelSurface>* image6)
{
    // These two are cleared at once; image4 and image6 are written only when the whole call
    // succeeds.
    image0.reset();
    image2.reset();
    if (!segment || !segment->DoesRecordExist(CityImageKey(0)))
        return false;
    cCityImageTempFile temporary;
    // The extension recorded for image 0 serves all the images, as they share this one file.
    if (!temporary.Make(CityImageExtension(segment)))
        return false;
    std::shared_ptr<cIKWPixelSurface> loaded[4];
    const bool wanted[4] = {true, true, image4 != nullptr, image6 != nullptr};
    bool ok = true;
    for (Uint32 k = 0; k < 4 && ok; ++k)
    {
        if (!wanted[k])
            continue;
        std::vector<Uint8> bytes;
        // The limit is exclusive: a record of exactly the limit is not read.
        if (!VYRReadRecordToBuffer(segment, CityImageKey(k * 2), bytes,
                                   kVYRCityImageRecordLimit - 1))
        {
            // Without image 0 the read fails. Any other image that is missing or too large just
            // stays null, whereas one that is read but cannot be decoded fails the whole call.
            ok = k != 0;
            continue;
        }
        ok = temporary.Write(bytes) && VYRLoadImageFile(imageIO, temporary.Path(), loaded[k]);
    }
    if (!ok)
        return false;
    // Handed out only after the loop, so a failure at a later image gives the caller none of the
    // earlier ones.
    image0 = loaded[0];
    image2 = loaded[1];
    if (image4)
        *image4 = loaded[2];
    if (image6)
        *image6 = loaded[3];
    return true;
}

namespace
{
cKWRefPtr<cIKWBitmap> _ImageAsBitmap(cIKWPixelSurface& image)
{
    // Null when no bitmap can be made or the pixels cannot be copied; the caller has to check.
    cKWRefPtr<cIKWBitmap> bitmap = KWNewImageBitmap();
    if (!bitmap)
        return bitmap;
    cKWBitmapPixelSurface written(*bitmap);
    if (!CopyPixels(image, written))
        bitmap.Reset();
    return bitmap;
}
} // namespace

bool LoadCityPictures(const cIKWString& cityName, cIKWImageIO* imageIO,
                      cKWRefPtr<cIKWBitmap>& picture, cKWRefPtr<cIKWBitmap>& mask)
{
    picture.Reset();
    mask.Reset();
    cIVYRNation* nation = VYRNationSlot();
    cIVYRRegion* region = nation ? nation->GetCurrentRegion() : nullptr;
    if (!region || !imageIO)
        return false;
    cVYRRegionalCityList cities;
    region->GetCities(cities);
    // Several cities may share the name. The search goes on past one whose file gives no complete
    // pair, and the first that gives both pictures wins.
    for (const cKWRefPtr<cIVYRRegionalCity>& city : cities)
    {
        cPXString name, path;
        city->GetCityName(name);
        city->GetFilePath(path);
        if (path.IsEmpty() || name.view() != cPXString(cityName).view())
            continue;
        std::shared_ptr<cIKWPixelSurface> image0, image2;
        if (!ReadCityImagesFromFile(path, imageIO, image0, image2, nullptr, nullptr) || !image0 ||
            !image2)
            continue;
        picture = _ImageAsBitmap(*image0);
        mask = _ImageAsBitmap(*image2);
        if (picture && mask)
            return true;
        // One of the two may have been made; it is dropped so that a picture never goes out
        // without its mask.
        picture.Reset();
        mask.Reset();
    }
    return false;
}

bool ReadCityImagesFromFile(const cPXString& path, cIKWImageIO* imageIO,
                            std::shared_ptr<cIKWPixelSurface>& image0,
                            std::shared_ptr<cIKWPixelSurface>& image2,
                            std::shared_ptr<cIKWPixelSurface>* image4,
                            std::shared_ptr<cIKWPixelSurface>* image6)
{
    cKWRefPtr<cIKWDBSegmentSaveFile> segment = VYROpenSaveSegment(path, false, true);
    if (!segment)
    {
        image0.reset();
        image2.reset();
        return false;
    }
    // The surfaces are copies in memory, so they stay valid once the segment is closed below.
    const bool read = ReadCityImages(segment->GetDBSegment(), imageIO, image0, image2, image4, image6);
    VYRCloseSegment(segment);
    return read;
}

bool VYRStoreFileAsImageRecord(cIKWDBSegment* segment, const cPXString& path, Uint32 instance)
{
    if (!segment)
        return false;
    // Opened at its end, so that tellg gives the size; the read below has to go back to the start.
    std::ifstream file(PXToSystemPath(path.view()), std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    // The same bound as in ReadCityImages, so no record is stored that would later be refused for
    // its size.
    if (size < 0 || size >= static_cast<std::streamoff>(kVYRCityImageRecordLimit))
        return false;
    std::vector<char> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(bytes.data(), size))
        return false;
    return segment->WriteRecord(CityImageKey(instance), bytes.data(), static_cast<Uint32>(size));
}

bool StoreCityImages(cIKWDBSegment* segment, cIKWImageIO* imageIO, cIKWPixelSurface* image0,
                     cIKWPixelSurface* image2, cIKWPixelSurface* image4, cIKWPixelSurface* image6)
{
    cCityImageTempFile temporary;
    if (!segment || !temporary.Make(cPXString(kCityImageExtension)))
        return false;
    const cPXString& tempPath = temporary.Path();
    // Only the extension of this name matters to the reader; the temporary file's real name is not
    // recorded.
    cPXString nameText("Temp");
    nameText.Append(kCityImageExtension);
    cIKWPixelSurface* const images[4] = {image0, image2, image4, image6};
    bool ok = true;
    // The loop ends at the first failure. Records written before it stay in the segment, so false
    // does not mean that nothing was stored.
    for (Uint32 k = 0; k < 4 && ok; ++k)
    {
        if (!images[k])
        {
            // Image 0 is never optional.
            if (k == 0)
                ok = false;
            continue;
        }
        const Uint32 instance = k * 2;
        // An image that cannot be encoded is left out.
        cKWRefPtr<cIKWBitmap> bitmap = KWNewImageBitmap();
        // The surface needs a bitmap to refer to, so it is built only once there is one. The test
        // below checks the bitmap before it uses the surface.
        std::optional<cKWBitmapPixelSurface> written;
        if (bitmap)
            written.emplace(*bitmap);
        if (!imageIO || !bitmap || !CopyPixels(*images[k], *written) ||
            !imageIO->WriteToPath(tempPath, bitmap.get(), kVYRImageWriteQuality))
        {
            // This also ends the loop, so the images after it are not stored either.
            ok = false;
            continue;
        }
        // The picture goes in before its name, and the name only if the picture was stored: image
        // 2 at instance 2, its name at 3.
        ok = VYRStoreFileAsImageRecord(segment, tempPath, instance) &&
             VYRWriteStringRecord(segment, kVYRCityImageGroup, instance + 1, nameText);
    }
    return ok;
}

Uint32 VYRDeleteLeftCityImageFiles()
{
    cPXString folder;
    PXGetTempFolder(folder);
    std::vector<cPXString> names;
    // The pattern also lists names such as "VYRCityImageNotes.txt"; the check of the digits below
    // keeps those from being deleted.
    cPXDirectoryIterator(folder, cPXString(kCityImageTempPrefix) + cPXString("*")).ListFiles(names);
    Uint32 deleted = 0;
    for (const cPXString& name : names)
        if (IsCityImageTempName(name.view()))
            deleted += PXDeleteFileUnlessHeld(folder + name);
    return deleted;
}
