#pragma once

// The region-view pictures kept in a city's save file: images 0 (colour) and 2 (mask), and an
// optional second pair 4 and 6, each stored as the complete bytes of an image file beside a name
// record whose extension says the file's format. The images pass through a temporary file, as the
// image reader and writer take files only.

#include "resdb/cKWPersistResourceKey.h"
#include "util/PXTypes.h"
#include "util/cKWRefPtr.h"

#include <memory>

class cIKWBitmap;
class cIKWDBSegment;
class cIKWImageIO;
class cIKWString;
class cIKWPixelSurface;
class cPXString;

constexpr Uint32 kVYRCityImageRecordType = 0x8A2482B9;
constexpr Uint32 kVYRCityImageGroup = 0x4A2482BB;
// Image records of this size or larger are neither read nor stored.
constexpr Uint32 kVYRCityImageRecordLimit = 5000000;
constexpr Uint32 kVYRImageReadOptions = 9;
constexpr Uint32 kVYRImageWriteQuality = 100;

// False, with nothing handed out, when image 0 is missing or any present image fails to load.
// The optional outs may be null; they stay null for images the save lacks.
bool ReadCityImages(cIKWDBSegment* segment, cIKWImageIO* imageIO,
                    std::shared_ptr<cIKWPixelSurface>& image0,
                    std::shared_ptr<cIKWPixelSurface>& image2,
                    std::shared_ptr<cIKWPixelSurface>* image4,
                    std::shared_ptr<cIKWPixelSurface>* image6);
// The same from a save file opened read-only with its version checked.
bool ReadCityImagesFromFile(const cPXString& path, cIKWImageIO* imageIO,
                            std::shared_ptr<cIKWPixelSurface>& image0,
                            std::shared_ptr<cIKWPixelSurface>& image2,
                            std::shared_ptr<cIKWPixelSurface>* image4,
                            std::shared_ptr<cIKWPixelSurface>* image6);

// Images 0 and 2 of the save file of the current region's city of that name, as bitmaps: the
// city's picture and its mask. False, with both null, without a current region, without a city
// of the name that has a save file, or when its file gives no pictures.
bool LoadCityPictures(const cIKWString& cityName, cIKWImageIO* imageIO,
                      cKWRefPtr<cIKWBitmap>& picture, cKWRefPtr<cIKWBitmap>& mask);

// Images 0 and 2, then 4 and 6 when given, each with its name record; the result of the last
// step taken.
bool StoreCityImages(cIKWDBSegment* segment, cIKWImageIO* imageIO, cIKWPixelSurface* image0,
                     cIKWPixelSurface* image2, cIKWPixelSurface* image4, cIKWPixelSurface* image6);

// The built-in pictures of a city of the width in cells, as images 0 and 2; false, with nothing
// stored, when either cannot be loaded.
bool StoreDefaultCityImages(cIKWDBSegment* segment, cIKWImageIO* imageIO, Sint32 cellsWide);

// Deletes the pictures' temporary files that runs killed while using them left in the system's
// temporary folder; those another run holds stay. Answers the count deleted.
Uint32 VYRDeleteLeftCityImageFiles();

// The file's bytes as image record k; false for a missing file or one at the size limit.
bool VYRStoreFileAsImageRecord(cIKWDBSegment* segment, const cPXString& path, Uint32 instance);
bool VYRLoadImageFile(cIKWImageIO* imageIO, const cPXString& path,
                      std::shared_ptr<cIKWPixelSurface>& out);
