/*
 * Cleans, cuts and hashes names. Both cutting functions take their cut position from one helper
 * that walks the text character by character, so a character of several bytes is kept whole or
 * dropped whole.
 */
#include "app/VYRTextHelpers.h"

#include "util/PXCRC.h"
#include "util/PXText.h"
#include "util/cPXString.h"

namespace
{

// The longest leading run of whole characters within maximum bytes.
Uint32 _BoundaryWithin(const cIKWString& text, Uint32 maximum)
{
    const auto* bytes = reinterpret_cast<const Uint8*>(text.ToChar());
    const Uint32 length = text.Strlen();
    Uint32 boundary = 0;
    while (boundary < length)
    {
        const Uint32 step =
            PXCharByteLength(bytes + boundary, length - boundary, kPXEncodingCurrent);
        // A step of 0 has to end the walk, or it would never advance. With a two-byte character at
        // offset 3 and a maximum of 4, 3 + 2 exceeds 4 and the result is 3.
        if (step == 0 || boundary + step > maximum)
            break;
        boundary += step;
    }
    return boundary;
}

} // namespace

void VYRMakeValidFileName(const cIKWString& source, cIKWString& out)
{
    cPXString name;
    PXFilterFileName(cPXString(source), name);
    // The search resumes at the same place because a longer run still has a pair there: three
    // spaces need two rounds.
    for (Sint32 at = name.Find("  "); at >= 0; at = name.Find("  ", static_cast<Uint32>(at)))
        name.Erase(static_cast<Uint32>(at), 1);
    name.Trim();
    out.Copy(name);
}

void VYRMakeValidFileName(cIKWString& text)
{
    VYRMakeValidFileName(cPXString(text), text);
}

bool VYRTruncateToByteLength(cIKWString& text, Uint32 maximum)
{
    if (text.Strlen() <= maximum)
        return false;
    text.Resize(_BoundaryWithin(text, maximum));
    return true;
}

void VYRCopyTruncated(const cIKWString& source, cIKWString& destination, Uint32 maximum)
{
    const Uint32 boundary = _BoundaryWithin(source, maximum);
    if (&source == &destination)
        destination.Resize(boundary);
    else
        destination.FromChar(source.ToChar(), boundary);
}

Uint32 VYRHashName(const char* text)
{
    return (PXStringCRC24(text ? text : "", false) & 0x00FFFFFFu) | 0xFF000000u;
}
