/*
 * Converts register sets to and from two stored forms, one binary and one XML. ReadRegisterSet
 * picks the codec from the first four bytes of the record, while WriteRegisterSet lets the caller
 * pick. Both writers walk the set with First and Next, so the set must not be walked or changed by
 * others meanwhile. The XML reader works by callbacks: Read hands the codec to the parser, and the
 * element methods fill the set while Parse runs.
 */
#include "audio/engine/cSndRegisterSetCodecs.h"

#include "audio/cISndRegisterSet.h"
#include "audio/engine/cSndAnyValue.h"
#include "framework/cIKWCOM.h"
#include "framework/cIKWReadStream.h"
#include "framework/cIKWWriteStream.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "util/PXNumbers.h"
#include "util/cKWRefPtr.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// The version Write stores and the highest one Read accepts; a record of version 0 is read too.
constexpr Uint16 kSndRegisterSetVersion = 1;
constexpr const char kSndXMLRoot[] = "cKWPropertySetUint32";

// Null marks a type the XML form cannot hold, and Write then fails.
const char* SndXMLElementOf(Uint32 type)
{
    switch (type)
    {
        case kSndAnyUint32Type: return "AnyUint32";
        case kSndAnyBooleanType: return "AnyBoolean";
        case kSndAnyFloat32Type: return "AnyFloat32";
        case kSndAnySint32Type: return "AnySint32";
        case kSndAnyStringType: return "AnyString";
        default: return nullptr;
    }
}

bool SndWriteText(cIKWWriteStream* stream, const char* text, size_t length)
{
    return stream->WriteBytes(text, static_cast<Uint32>(length));
}

bool SndWriteText(cIKWWriteStream* stream, const char* text)
{
    return SndWriteText(stream, text, strlen(text));
}

// The value of an entry as its XML text.
bool SndXMLValueText(const cSndAnyValue& value, cPXString& out)
{
    switch (value.GetType())
    {
        case kSndAnyUint32Type:
        case kSndAnySint32Type:
            // Both integer types share the signed format, so an unsigned 4294967295 is written as
            // -1.
            out.Sprintf("%d", static_cast<int>(static_cast<const cSndAnyNumber&>(value).GetBits()));
            return true;
        case kSndAnyBooleanType:
            out = static_cast<const AnyBoolean&>(value).Get() ? "true" : "false";
            return true;
        case kSndAnyFloat32Type:
            // Six decimals are kept: 0.25 becomes 0.250000, and 0.0000001 becomes 0.000000.
            out.Sprintf("%f", static_cast<double>(static_cast<const AnyFloat32&>(value).Get()));
            return true;
        case kSndAnyStringType:
            // Written as it is: the form has no escaping.
            out = static_cast<const AnyString&>(value).Get();
            return true;
        default: return false;
    }
}
} // namespace

bool ReadRegisterSet(cIKWReadStream* stream, cISndRegisterSet* set)
{
    cKWRefPtr<cIKWDBTypedRecord> record;
    if (!stream || !set || !KWQuery(stream, kKWDBTypedRecordIID, record.AsOutParam()))
        return false;
    Uint32 magic = 0;
    stream->ReadUint32(&magic);
    // The codec reads the record from its start, the magic included, so the four bytes just read
    // must be given back.
    if (!record->Seek(0))
        return false;
    // The pointer holds the only lasting reference, so the codec is destroyed when the function
    // returns.
    cKWRefPtr<cISndRegisterSetCodec> codec;
    if (magic == kSndRegisterSetMagic || magic == kSndRegisterSetAltMagic)
        codec = new cSndRegisterSetBinaryCodec();
    else
        codec = static_cast<cISndRegisterSetCodec*>(new cSndRegisterSetXMLCodec());
    return codec->Read(stream, set, 0);
}

bool WriteRegisterSet(cIKWWriteStream* stream, cISndRegisterSet* set, bool binary)
{
    cKWRefPtr<cISndRegisterSetCodec> codec;
    if (binary)
        codec = new cSndRegisterSetBinaryCodec();
    else
        codec = static_cast<cISndRegisterSetCodec*>(new cSndRegisterSetXMLCodec());
    return codec->Write(stream, set, 0);
}

bool cSndRegisterSetBinaryCodec::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kSndRegisterSetCodecIID))
        return false;
    *out = static_cast<cISndRegisterSetCodec*>(this);
    AddRef();
    return true;
}

Uint32 cSndRegisterSetBinaryCodec::Release()
{
    // The result of the decrement is kept in a local, since the member may not be read after the
    // delete.
    const Sint32 count = --mRefCount;
    if (count > 0)
        return static_cast<Uint32>(count);
    delete this;
    return 0;
}

bool cSndRegisterSetBinaryCodec::Write(cIKWWriteStream* stream, cISndRegisterSet* set, Uint32)
{
    Uint32 id = 0;
    cSndAnyValue* value = nullptr;
    // An empty set is refused before anything is written, so no record with a count of zero comes
    // from here.
    if (!stream || !set || !set->First(&id, &value))
        return false;
    // The header takes ten bytes: magic, 16-bit version, count. An entry is type, id and value, so
    // an unsigned number adds twelve bytes and a boolean nine.
    if (!stream->WriteUint32(kSndRegisterSetMagic) ||
        !stream->WriteUint16(kSndRegisterSetVersion) || !stream->WriteUint32(set->Count()))
        return false;
    do
    {
        const Uint32 type = value->GetType();
        // Signed numbers have no binary form here, though the XML form takes them. The refusal
        // comes in mid-walk: the header and earlier entries are already in the stream, so on false
        // the caller must discard the output.
        if (type != kSndAnyUint32Type && type != kSndAnyBooleanType &&
            type != kSndAnyFloat32Type && type != kSndAnyStringType)
            return false;
        if (!stream->WriteUint32(type) || !stream->WriteUint32(id))
            return false;
        bool written = false;
        switch (type)
        {
            case kSndAnyUint32Type:
                written = stream->WriteUint32(static_cast<AnyUint32*>(value)->Get());
                break;
            case kSndAnyBooleanType:
                written = stream->WriteUint8(static_cast<AnyBoolean*>(value)->Get() ? 1 : 0);
                break;
            case kSndAnyFloat32Type:
                written = stream->WriteFloat32(static_cast<AnyFloat32*>(value)->Get());
                break;
            // The check above leaves only the string type for this case, which makes the cast
            // valid.
            default: written = stream->WriteString(static_cast<AnyString*>(value)->Get()); break;
        }
        if (!written)
            return false;
    } while (set->Next(&id, &value));
    return true;
}

// Adds to the set without clearing it: an id already present is replaced and other values stay.
// Entries read before a failure also stay, so false can leave the set partly filled.
bool cSndRegisterSetBinaryCodec::Read(cIKWReadStream* stream, cISndRegisterSet* set, Uint32)
{
    Uint32 magic = 0;
    Uint16 version = 0;
    Uint32 count = 0;
    if (!stream || !set || !stream->ReadUint32(&magic) || magic != kSndRegisterSetMagic ||
        !stream->ReadUint16(&version) || version > kSndRegisterSetVersion)
        return false;
    mVersion = version;
    if (!stream->ReadUint32(&count))
        return false;
    // Each entry takes at least eight bytes, so a stream that runs dry ends the walk; the count
    // itself is never trusted for memory.
    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 type = 0;
        Uint32 id = 0;
        if (!stream->ReadUint32(&type) || !stream->ReadUint32(&id))
            return false;
        switch (type)
        {
            case kSndAnyStringType:
            {
                cPXString text;
                if (!stream->ReadString(text))
                    return false;
                set->SetValue(id, AnyString(text));
                break;
            }
            case kSndAnyFloat32Type:
            {
                Float32 number = 0;
                if (!stream->ReadFloat32(&number))
                    return false;
                set->SetValue(id, AnyFloat32(number));
                break;
            }
            case kSndAnyBooleanType:
            {
                Uint8 byte = 0;
                if (!stream->ReadUint8(&byte))
                    return false;
                // Write stores 0 or 1, but any nonzero byte is read as true.
                set->SetValue(id, AnyBoolean(byte != 0));
                break;
            }
            case kSndAnyUint32Type:
            {
                Uint32 number = 0;
                if (!stream->ReadUint32(&number))
                    return false;
                set->SetValue(id, AnyUint32(number));
                break;
            }
            default: break;
        }
    }
    return true;
}

bool cSndRegisterSetXMLCodec::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The codec has two faces. The parser needs the handler one, while the unknown interface is
    // answered with the codec face, so that the object has a single identity.
    if (iid == kSndXMLHandlerIID)
        *out = static_cast<cISndXMLHandler*>(this);
    else if (iid == kKWUnknownIID || iid == kSndRegisterSetCodecIID)
        *out = static_cast<cISndRegisterSetCodec*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cSndRegisterSetXMLCodec::Release()
{
    const Sint32 count = --mRefCount;
    if (count > 0)
        return static_cast<Uint32>(count);
    delete this;
    return 0;
}

bool cSndRegisterSetXMLCodec::Write(cIKWWriteStream* stream, cISndRegisterSet* set, Uint32)
{
    Uint32 id = 0;
    cSndAnyValue* value = nullptr;
    if (!stream || !set || !set->First(&id, &value))
        return false;
    // Fixed buffers suffice because they hold only the short element names and eight-digit
    // hexadecimal numbers; values never pass through them.
    char line[128];
    snprintf(line, sizeof line, "<?xml version=\"%d.%d\"?>\n", 1, 0);
    if (!SndWriteText(stream, line))
        return false;
    snprintf(line, sizeof line, "<%s>\n", kSndXMLRoot);
    if (!SndWriteText(stream, line))
        return false;
    do
    {
        const char* element = SndXMLElementOf(value->GetType());
        cPXString text;
        if (!element || !SndXMLValueText(*value, text))
            return false;
        char key[16];
        // Eight digits with leading zeros: register 21 is written as 0x00000015.
        snprintf(key, sizeof key, "0x%08x", id);
        char opening[128];
        snprintf(opening, sizeof opening, "<%s %s=\"%s\" %s=\"0x%08x\">", element, "key", key,
                 "type", value->GetType());
        char closing[32];
        snprintf(closing, sizeof closing, "</%s>\n", element);
        // The value is written by its own length, so a long string is not cut to the size of a
        // buffer.
        if (!SndWriteText(stream, "   ") || !SndWriteText(stream, opening) ||
            !SndWriteText(stream, text.data(), text.size()) || !SndWriteText(stream, closing))
            return false;
    } while (set->Next(&id, &value));
    snprintf(line, sizeof line, "</%s>\n", kSndXMLRoot);
    return SndWriteText(stream, line);
}

bool cSndRegisterSetXMLCodec::Read(cIKWReadStream* stream, cISndRegisterSet* set, Uint32)
{
    if (!stream || !set)
        return false;
    cIKWCOM* com = KWGetCOM();
    cKWRefPtr<cISndXMLReader> reader;
    if (!com || !com->GetClassObject(kSndXMLReaderClassID, kSndXMLReaderIID, reader.AsPPVoid()) ||
        !reader || !reader->SetHandler(static_cast<cISndXMLHandler*>(this)))
        return false;
    cKWRefPtr<cIKWDBTypedRecord> record;
    if (!KWQuery(stream, kKWDBTypedRecordIID, record.AsOutParam()))
        return false;
    // The size is that of the whole record, while the bytes are read from the current position, so
    // the stream must stand at its start. ReadRegisterSet sees to this with its Seek.
    const Uint32 size = record->GetSize();
    // Checked before the buffer is made, so an oversized record costs no memory.
    if (size > kSndRegisterSetMaxXMLBytes)
        return false;
    std::vector<char> bytes(size);
    if (size != 0 && !stream->ReadBytes(bytes.data(), size))
        return false;
    // The state is set anew for each document, because an earlier parse that stopped midway may
    // have left elements open.
    mpSet = set;
    mOpenElements = 0;
    mbRootSeen = false;
    const bool parsed = reader->Parse(bytes.data(), size, true);
    mpSet = nullptr;
    return parsed;
}

bool cSndRegisterSetXMLCodec::StartElement(const char* name, const char** attributes,
                                           Uint32 count, Uint32)
{
    // The first element must be the root, and its attributes are ignored. Later elements are taken
    // as entries.
    if (!mbRootSeen)
    {
        if (!name || strcmp(name, kSndXMLRoot) != 0)
            return false;
        mbRootSeen = true;
    }
    else
    {
        for (Uint32 i = 0; attributes && i + 1 < count && attributes[i]; i += 2)
        {
            if (strcmp(attributes[i], "key") == 0)
                mKey = attributes[i + 1];
            else if (strcmp(attributes[i], "type") == 0)
                mType = attributes[i + 1];
        }
        // Without this, an entry with no text would take over the value of the one before it.
        mText = "";
    }
    ++mOpenElements;
    return true;
}

bool cSndRegisterSetXMLCodec::CharacterData(const char* text, Uint32 length)
{
    // Line breaks and indentation between entries are passed over. One other character makes the
    // whole run the value, its outer blanks included.
    for (Uint32 i = 0; i < length; ++i)
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r' && text[i] != ' ')
        {
            mText = cPXString(text, static_cast<Sint32>(length));
            break;
        }
    return true;
}

bool cSndRegisterSetXMLCodec::EndElement(const char*)
{
    // The root raises the depth to 1 and an entry to 2. An entry's end brings it back to 1 and
    // stores the value; the root's end brings it to 0 and stores nothing.
    if (--mOpenElements <= 0)
        return true;
    if (!mpSet)
        return false;
    const Uint32 id = PXHexToUint32(mKey.c_str());
    // The type attribute alone decides how the text is converted; the element's name is not looked
    // at.
    switch (PXHexToUint32(mType.c_str()))
    {
        case kSndAnyStringType: return mpSet->SetValue(id, AnyString(mText));
        case kSndAnySint32Type:
            return mpSet->SetValue(id, AnySint32(static_cast<Sint32>(PXStrToUint32(mText.c_str()))));
        case kSndAnyUint32Type: return mpSet->SetValue(id, AnyUint32(PXStrToUint32(mText.c_str())));
        case kSndAnyFloat32Type:
            return mpSet->SetValue(id, AnyFloat32(static_cast<Float32>(PXLocaleAtof(mText.c_str()))));
        // Only the exact text "true" counts as true; "TRUE" and "1" give false.
        case kSndAnyBooleanType: return mpSet->SetValue(id, AnyBoolean(mText.str() == "true"));
        // An unknown type is answered with false, and nothing is stored for the entry.
        default: return false;
    }
}
