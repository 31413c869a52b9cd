#include "app/VYRServiceCache.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "gfx/2d/cIKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "render/cIVYR3DRender.h"
#include "render/camera/cVYRCameraControl.h"
#include "resdb/cKWPixelFormat.h"
#include "util/PXFileSystem.h"
#include "util/cKWRefPtr.h"
#include "util/cPXString.h"

namespace
{

constexpr Uint32 kBackgroundFlat = 1;
constexpr Uint32 kBackgroundPerZoom = 2;
constexpr const char* kBackgroundExtensions[] = {".bmp", ".jpg", ".png", ".gif", ".tga"};

// The first picture of the name with one of the extensions, in their order, that the reader
// loads and that is square with a side that is a power of two; null when there is none.
cKWRefPtr<cIKWBitmap> _ReadBackground(cIKWImageIO& reader, const cPXString& name)
{
    cPXString pattern(name);
    pattern.Append(".*");
    if (!PXPathExists(pattern))
        return nullptr;
    for (const char* extension : kBackgroundExtensions)
    {
        cPXString path(name);
        path.Append(extension);
        if (!PXFileExists(path))
            continue;
        cKWRefPtr<cIKWBitmap> picture;
        if (!reader.ReadFromPathNew(path, picture.AsOutParam(), kKWPixelFormat_X8R8G8B8) ||
            !picture)
            continue;
        // A side of 0 passes the power-of-two test and would be no picture at all.
        const Uint32 side = picture->GetWidth();
        if (side != 0 && side == picture->GetHeight() && (side & (side - 1)) == 0)
            return picture;
    }
    return nullptr;
}

} // namespace

bool cVYRView3DWin::LoadBackground()
{
    cPXString folder;
    VYRGetProgramFolder(folder);
    // Without a folder the names would be looked for wherever the program happens to run.
    if (folder.IsEmpty() || !mImageIO || !mRenderer)
        return false;
    cKWRefPtr<cIKWBitmap> picture;
    if (mBackgroundMode != kBackgroundPerZoom)
    {
        cPXString name(folder);
        name.Append("Background2D");
        picture = _ReadBackground(*mImageIO, name);
        if (picture && mBackgroundMode == 0)
            mBackgroundMode = kBackgroundFlat;
    }
    const Sint32 zoom = mCameraControl ? mCameraControl->GetZoom() : 0;
    // One digit names the zoom; a level without one has no picture of its own.
    if (!picture && mBackgroundMode != kBackgroundFlat && zoom >= 0 && zoom <= 9)
    {
        cPXString name(folder);
        name.Append("Background3D");
        name.Append(static_cast<char>('0' + zoom));
        picture = _ReadBackground(*mImageIO, name);
        if (picture && mBackgroundMode == 0)
            mBackgroundMode = kBackgroundPerZoom;
    }
    if (!picture)
        return false;
    mRenderer->SetBackgroundImage(picture.get(), mBackgroundMode == kBackgroundPerZoom);
    return true;
}
