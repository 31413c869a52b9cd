#pragma once

// The image reader and writer that the application holds. Its codecs are not there yet: until
// they are, callers take their failure paths.

#include "util/PXTypes.h"

#include <memory>

class cIKWPixelSurface;
class cPXString;

constexpr Uint32 kKWImageIOCID = 0xa2ffb5d3;
constexpr Uint32 kKWImageIOIID = 0x02ffbb60;

class cIKWImageIO
{
public:
    // A new image read from the file with the reading options; out is null on failure.
    virtual bool ReadImage(const cPXString& path, std::shared_ptr<cIKWPixelSurface>& out,
                           Uint32 options) = 0;
    // The whole of the image written into the file with the quality (0-100).
    virtual bool WriteImage(const cPXString& path, cIKWPixelSurface& image, Uint32 quality) = 0;

protected:
    ~cIKWImageIO() = default;
};
