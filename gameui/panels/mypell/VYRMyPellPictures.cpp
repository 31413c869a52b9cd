/*
 * Loads pictures either from the resource manager by key or from a file in the MyPell folder by
 * name, and puts them on image controls. Both loaders report failure through a null reference, so
 * callers test the picture rather than a status.
 */
#include "gameui/panels/mypell/VYRMyPellPictures.h"

#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWCOM.h"
#include "gfx/2d/cIKWBitmap.h"
#include "image/cIKWImageIO.h"
#include "resdb/cIKWBuffer.h"
#include "resdb/cKWPersistResourceKey.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/controls/cIKWWinBMP.h"
#include "ui/window/cIKWWin.h"
#include "util/cPXString.h"

#include <cstring>

cKWRefPtr<cIKWBitmap> VYRLoadPicture(Uint32 group, Uint32 instance)
{
    cKWRefPtr<cIKWBuffer> buffer;
    cKWRefPtr<cIKWBitmap> bitmap;
    const cKWPersistResourceKey key(kVYRInterfacePictureType, group, instance);
    if (cKWPersistResourceManagerPtr resources;
        resources && resources->GetResource(key, kKWBufferIID, buffer.AsPPVoid(), 0, 0) && buffer)
        buffer->QueryBitmap(kKWBitmapIID, bitmap.AsPPVoid());
    return bitmap;
}

// The backslash and colon are refused along with the slash, so neither "a\b" nor "C:x" passes;
// null and empty names fail too.
bool VYRIsPlainFileName(const cIKWString& name)
{
    const char* text = name.ToChar();
    if (!text || !*text || std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0)
        return false;
    return std::strpbrk(text, "/\\:") == nullptr;
}

cKWRefPtr<cIKWBitmap> VYRLoadMyPellPictureFile(const cIKWString& name)
{
    cKWRefPtr<cIKWBitmap> bitmap;
    cIVYRApp* app = VYRGetCachedApp();
    cPXString path;
    // The name is checked before any path is built from it, since it is appended unchanged below.
    if (!VYRIsPlainFileName(name) || !app || !app->GetMyPellFolder(path))
        return bitmap;
    // Adds the separator only where the folder lacks it; the length test keeps an empty path from
    // being indexed at -1.
    if (path.Strlen() && path.c_str()[path.Strlen() - 1] != '/')
        path.Append("/");
    path.Append(name);
    cKWRefPtr<cIKWImageIO> reader;
    if (cIKWCOM* com = KWGetCOM())
        com->GetClassObject(kKWImageIOCID, kKWImageIOIID, reader.AsPPVoid());
    if (reader)
        reader->ReadFromPathNew(path, bitmap.AsOutParam(), 1);
    return bitmap;
}

bool VYRSetPicture(cIKWWin* root, Uint32 id, cIKWBitmap* picture)
{
    cKWRefPtr<cIKWWinBMP> image;
    if (!root || !root->FindWindowByIDAs(id, kKWWinBMPIID, image.AsPPVoid()) || !image)
        return false;
    // A null picture is handed on as well, so true means that the control was found, not that it
    // has a picture.
    image->SetImage(picture);
    return true;
}
