/*
 * Reads exemplar and cohort records in binary or text form and writes them back. Reading checks
 * the object's key, puts it on the thread's list of running reads, lets the record's signature
 * choose the reader and rebuilds the merged view only after success. Both readers fetch the parent
 * through the resource manager while the key is still on that list, which is how a lookup that
 * leads back to the same record is noticed. Writing composes the whole text before it touches the
 * record, so an object that the text form cannot hold can still go out in binary.
 */
#include "resdb/cKWExemplarFactoryBase.h"

#include "framework/KWLog.h"
#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cIKWPropertyHolder.h"
#include "resdb/cIKWResourceKeyProperty.h"
#include "resdb/cKWCohort.h"
#include "resdb/cKWExemplar.h"
#include "resdb/cKWExemplarText.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "resdb/cKWProperty.h"
#include "resdb/cKWResourceKeyProperty.h"
#include "util/PXFormat.h"
#include "util/PXNumbers.h"
#include "util/cKWVariant.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace
{

// Stands for "no parent": the writers leave the parent key default-constructed for an object
// without one, and the readers then skip the lookup.
constexpr cKWPersistResourceKey kNoKey;
// Id, kind and the smallest value: a value code without payload.
constexpr Uint32 kMinBinaryPropertyBytes = 9;
// The byte after a property's id in the binary form tells what follows it: a variant for a value,
// a resource key for a reference.
constexpr Uint8 kKindValue = 0;
constexpr Uint8 kKindReference = 1;
// The two header lines of the text form. The reader matches these names without regard to case.
constexpr const char* kParentCohortName = "ParentCohort";
constexpr const char* kPropCountName = "PropCount";
// A property without a name in the dictionary is written under this one.
constexpr const char* kUnknownName = "unknown";

// The keys of the exemplars and cohorts being read on this thread, outermost first. A parent
// or reference to one of them would read it again without end.
thread_local std::vector<cKWPersistResourceKey> tReading;

// Keeps a key on tReading for as long as the object lives. It has to be a local variable of the
// read, so that nested reads end in reverse order and the last key on the list is the one to
// remove.
class cNesting
{
public:
    enum eState
    {
        kEntered,
        kLoop,
        kTooDeep,
    };

    // The loop test comes first, so a loop met at full depth is still reported as a loop. With a
    // limit of 32, the read that finds 31 keys enters and the one that finds 32 is refused.
    cNesting(const cKWPersistResourceKey& key, Uint32 limit)
    {
        if (std::find(tReading.begin(), tReading.end(), key) != tReading.end())
            mState = kLoop;
        else if (tReading.size() >= limit)
            mState = kTooDeep;
        else
            tReading.push_back(key);
    }
    ~cNesting()
    {
        // A refused read pushed nothing; popping here regardless would remove the key of an outer
        // read that is still running.
        if (mState == kEntered)
            tReading.pop_back();
    }
    // A copy would pop the same entry a second time.
    cNesting(const cNesting&) = delete;
    cNesting& operator=(const cNesting&) = delete;

    eState GetState() const { return mState; }

private:
    eState mState = kEntered;
};

// The resource of the key from the resource manager in the interface; null when it cannot be
// had.
template <typename T>
cKWRefPtr<T> _Find(const cKWPersistResourceKey& key, Uint32 iid)
{
    cKWRefPtr<T> found;
    cKWPersistResourceManagerPtr manager;
    void* out = nullptr;
    // No manager, a failed lookup and a success with a null pointer all end as null, which the
    // callers report as not found. The cast from void* is unchecked, so T has to be the interface
    // that iid names.
    if (manager && manager->GetResource(key, iid, &out, 0, 0) && out)
        found.Attach(static_cast<T*>(out));
    return found;
}

// The vector travels as the context pointer because a lambda passed as a plain callback cannot
// capture it. The pointers hold no references, so the set must keep its properties while the list
// is in use.
std::vector<cIKWProperty*> _LocalProperties(const cIKWPropertyHolder& set)
{
    std::vector<cIKWProperty*> locals;
    set.EnumProperties([](cIKWProperty* property, void* context)
                       { static_cast<std::vector<cIKWProperty*>*>(context)->push_back(property); },
                       &locals);
    return locals;
}

// Strips spaces and tabs from both ends of the range from begin up to, but not including, end. A
// range of blanks alone gives an empty text.
std::string _Trimmed(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

bool _SameWord(const std::string& text, const char* word)
{
    const size_t length = std::strlen(word);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        // Setting bit 0x20 turns an ASCII capital into its small letter, so "PROPCOUNT" matches
        // "PropCount". This suits words made of letters only, as both header names are.
        if ((text[i] | 0x20) != (word[i] | 0x20))
            return false;
    }
    return true;
}

// The lines of a text: each ends at a line feed, loses a carriage return before it, and empty
// lines are skipped. Text after the last line feed is no line.
class cLines
{
public:
    explicit cLines(const std::string& text) : mText(text) {}

    // For "a\r\n\r\nb" the first call gives "a"; the second skips the empty line and returns
    // false, since "b" has no line feed after it.
    bool Next(std::string& line)
    {
        for (;;)
        {
            const size_t end = mText.find('\n', mPosition);
            if (end == std::string::npos)
                return false;
            line.assign(mText, mPosition, end - mPosition);
            mPosition = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                return true;
        }
    }

    // How many lines at most are left: the line feeds after the position.
    Uint32 CountLeft() const
    {
        // Empty lines are counted too although Next skips them, so the result is an upper bound
        // and fit only for reserving.
        return static_cast<Uint32>(std::count(mText.begin() + mPosition, mText.end(), '\n'));
    }

    // Splits the next line at its first "=" into its trimmed key and value; false at the end
    // of the text and for a line without "=".
    bool NextPair(std::string& key, std::string& value)
    {
        std::string line;
        if (!Next(line))
            return false;
        // Only the first "=" splits, so a value may contain more of them, while a property name
        // may not.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        key = _Trimmed(line, 0, equals);
        value = _Trimmed(line, equals + 1, line.size());
        return true;
    }

private:
    // A reference, not a copy: the text has to outlive the reader and stay unchanged.
    const std::string& mText;
    size_t mPosition = 0;
};

// A name that the text reader would take apart: it splits a line at its first "=" and ends it
// at a line feed.
bool _IsLineName(const char* name)
{
    return std::strpbrk(name, "=\r\n") == nullptr;
}

// Room for the announced properties, when the object is of the kind's own class.
template <typename tInterface>
void _ReserveLocal(tInterface* object, Uint32 count)
{
    // Another implementation of the interface is simply left without the reservation, which spares
    // reallocations and changes no result.
    if (auto* own = dynamic_cast<typename cKWExemplarKind<tInterface>::cObject*>(object))
        own->ReserveLocalProperties(count);
}

// "Key:{group,instance,type}".
bool _ParseParentKey(const std::string& value, cKWPersistResourceKey& key)
{
    static constexpr char kHead[] = "Key:{";
    // The head is compared first: an empty value already fails there, so back() is not reached on
    // an empty text. The size of kHead counts its terminator, hence the -1, which leaves 5
    // characters.
    if (value.compare(0, sizeof kHead - 1, kHead) != 0 || value.back() != '}')
        return false;
    const size_t first = value.find(',', sizeof kHead - 1);
    // Without the test for a missing first comma, npos + 1 would wrap to 0 and the search would
    // start again at the front.
    const size_t second = first == std::string::npos ? first : value.find(',', first + 1);
    if (second == std::string::npos)
        return false;
    // Each number is parsed from its first character with the rest of the text still behind it, so
    // parsing has to stop at the comma or brace. In "Key:{0x01,0x02,0x03}" the commas are at 9 and
    // 14, and the numbers start at 5, 10 and 15.
    key.group = PXStrToUint32(value.c_str() + sizeof kHead - 1);
    key.instance = PXStrToUint32(value.c_str() + first + 1);
    key.type = PXStrToUint32(value.c_str() + second + 1);
    return true;
}

} // namespace

// Creating and dispatching

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::CreateInstance(Uint32 type, Uint32 iid, void** out)
{
    *out = nullptr;
    if (type != cKind::kType)
        return false;
    // The local pointer holds the new object during the query, so an object that lacks the
    // interface is let go on return.
    cKWRefPtr<typename cKind::cObject> object(new (std::nothrow) typename cKind::cObject);
    return object && object->QueryInterface(iid, out);
}

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::ReadResourceData(cIKWPersistResource* resource,
                                                          cIKWDBTypedRecord* record)
{
    cKWRefPtr<tInterface> object;
    // A resource without the kind's interface is refused here without a log entry, unlike the
    // failures inside _ReadObject.
    if (!KWQuery(resource, cKind::kIID, object.AsOutParam()))
        return false;
    return _ReadObject(object, record);
}

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::WriteResourceData(cIKWPersistResource* resource,
                                                           cIKWDBTypedRecord* record)
{
    cKWRefPtr<tInterface> object;
    if (!KWQuery(resource, cKind::kIID, object.AsOutParam()))
        return false;
    return _WriteObject(object, record);
}

// Reading

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::_ReadObject(tInterface* object, cIKWDBTypedRecord* record)
{
    if (!object || !record)
        return false;
    // The key must be set on the object before the read: the type check, the loop test and the
    // error messages all use it.
    cKWPersistResourceKey key;
    object->GetResourceKey(key);
    if (key.type != cKind::kType)
        return _Fail(cKind::kReadName, key, "object of another type", key.type);
    // Lives until this method returns, so it covers the parent and reference lookups of both
    // readers. If A has parent B and B refers to A, a second read of A started by that lookup
    // finds A on the list and fails.
    const cNesting nesting(key, kMaxNesting);
    if (nesting.GetState() == cNesting::kLoop)
        return _Fail(cKind::kReadName, key, "parent or reference loops back to the record",
                     key.instance);
    if (nesting.GetState() == cNesting::kTooDeep)
        return _Fail(cKind::kReadName, key, "parents and references nest too deeply", kMaxNesting);

    char signature[8];
    if (!record->ReadBytes(signature, sizeof signature))
        return _Fail(cKind::kReadName, key, "record too short for its signature",
                     record->GetSize());
    bool read = false;
    // All 8 signature bytes are consumed, but only the first 4 decide the form.
    if (std::memcmp(signature, cKind::kBinarySignature, 4) == 0)
        read = _ReadBinary(object, record);
    else if (std::memcmp(signature, cKind::kTextSignature, 4) == 0)
    {
        // The writer puts a line end after the text signature. Its two bytes are consumed here so
        // that the text reader starts at the parent line; their values are not compared.
        char lineEnd[2];
        read = record->ReadBytes(lineEnd, sizeof lineEnd)
                   ? _ReadText(object, record)
                   : _Fail(cKind::kReadName, key, "record ends after its signature", 8);
    }
    else
    {
        // The first four bytes go into the log as one number, in the byte order of the machine.
        Uint32 head = 0;
        std::memcpy(&head, signature, sizeof head);
        return _Fail(cKind::kReadName, key, "record of neither form", head);
    }
    if (!read)
        return false;
    // The readers add values without touching the merged view, so lookups would miss them until
    // this rebuild. Compacting comes second so that it trims the merged vector just built.
    object->RebuildMergedProperties(nullptr);
    object->CompactStorage();
    return true;
}

// Expects the position right after the signature. The layout is parent key, property count, then
// for each property its id, a kind byte and the value or key.
template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::_ReadBinary(tInterface* object, cIKWDBTypedRecord* record)
{
    cKWPersistResourceKey key;
    object->GetResourceKey(key);
    const char* const operation = cKind::kReadName;
    cKWPersistResourceKey parentKey;
    if (!record->ReadKey(&parentKey))
        return _Fail(operation, key, "record ends inside the parent key", record->GetSize());
    cKWRefPtr<cIKWCohort> parent;
    if (parentKey != kNoKey)
        parent = _Find<cIKWCohort>(parentKey, kKWCohortIID);
    if (!object->SetParentCohort(parent, false))
        return _Fail(operation, key, "parent cohort would loop", parentKey.instance);
    cIKWPropertyHolder* set = object->GetPropertySet();
    // The old local properties go before a missing parent is reported, so they are gone even when
    // the read fails on the next check.
    set->RemoveAllProperties(false);
    if (parentKey != kNoKey && !parent)
        return _Fail(operation, key, "parent cohort not found", parentKey.instance);

    Uint32 count = 0;
    if (!record->ReadUint32(&count))
        return _Fail(operation, key, "record ends before the property count", record->GetSize());
    const Uint32 size = record->GetSize();
    const Uint32 position = record->GetPosition();
    // A position at or past the end counts as nothing left, where a plain subtraction of unsigned
    // numbers could wrap to a huge size.
    const Uint32 remaining = position < size ? size - position : 0;
    // Checked before the reservation, so a damaged count cannot ask for huge memory. Dividing
    // avoids the overflow that count times 9 could have: with 100 bytes left, 11 properties are
    // possible and a count of 12 is refused.
    if (count > remaining / kMinBinaryPropertyBytes)
        return _Fail(operation, key, "property count larger than the record", count);
    _ReserveLocal(object, count);

    for (Uint32 i = 0; i < count; ++i)
    {
        Uint32 id = 0;
        Uint8 kind = 0;
        if (!record->ReadUint32(&id) || !record->ReadUint8(&kind))
            return _Fail(operation, key, "record ends inside a property", i);
        if (kind == kKindReference)
        {
            cKWPersistResourceKey reference;
            if (!record->ReadKey(&reference))
                return _Fail(operation, key, "record ends inside a resource reference", id);
            // Tested only after the key has been read, so that the position stands at the next
            // property. An excluded reference is not looked up, and its resource may therefore be
            // missing.
            if (_IsExcluded(id))
                continue;
            // This lookup can start another read on the same thread, which then counts towards the
            // nesting limit. A single reference that cannot be found fails the whole object.
            cKWRefPtr<cIKWPersistResource> resource =
                _Find<cIKWPersistResource>(reference, kKWPersistResourceIID);
            if (!resource)
                return _Fail(operation, key, "referenced resource not found", id);
            cKWRefPtr<cKWResourceKeyProperty> property(new (std::nothrow)
                                                           cKWResourceKeyProperty(id, reference));
            if (!property || !property->SetResource(resource))
                return _Fail(operation, key, "no memory for a property", id);
            set->AddProperty(property, false);
        }
        else if (kind == kKindValue)
        {
            cKWVariant* read = nullptr;
            if (!record->ReadVariant(&read))
                return _Fail(operation, key, "unreadable value of a property", id);
            // Taken into a reference pointer at once, so that skipping an excluded id or failing
            // below also lets go of the variant.
            cKWRefPtr<cKWVariant> value;
            value.Attach(read);
            if (_IsExcluded(id))
                continue;
            if (!set->AddPropertyValue(id, value, false))
                return _Fail(operation, key, "no memory for a property", id);
        }
        else
            return _Fail(operation, key, "unknown property kind", kind);
    }
    return true;
}

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::_ReadText(tInterface* object, cIKWDBTypedRecord* record)
{
    cKWPersistResourceKey key;
    object->GetResourceKey(key);
    const char* const operation = cKind::kReadName;
    const Uint32 size = record->GetSize();
    const Uint32 position = record->GetPosition();
    // Takes the whole rest of the record in one piece. When nothing is left the text stays empty,
    // no read is made, and the parent line check below refuses it.
    std::string text(position < size ? size - position : 0, '\0');
    if (!text.empty() && !record->ReadBytes(text.data(), static_cast<Uint32>(text.size())))
        return _Fail(operation, key, "unreadable text", static_cast<Uint32>(text.size()));

    cLines lines(text);
    std::string name;
    std::string value;
    cKWPersistResourceKey parentKey;
    // The number logged for a bad line is its place among the non-empty lines after the signature:
    // 1 for the parent, 2 for the count and i + 3 for property i.
    if (!lines.NextPair(name, value) || !_SameWord(name, kParentCohortName) ||
        !_ParseParentKey(value, parentKey))
        return _Fail(operation, key, "bad parent cohort line", 1);
    if (parentKey != kNoKey)
    {
        cKWRefPtr<cIKWCohort> parent = _Find<cIKWCohort>(parentKey, kKWCohortIID);
        if (!parent)
            return _Fail(operation, key, "parent cohort not found", parentKey.instance);
        if (!object->SetParentCohort(parent, false))
            return _Fail(operation, key, "parent cohort would loop", parentKey.instance);
    }

    cIKWPropertyHolder* set = object->GetPropertySet();
    set->RemoveAllProperties(false);
    if (!lines.NextPair(name, value) || !_SameWord(name, kPropCountName))
        return _Fail(operation, key, "bad property count line", 2);
    const Uint32 count = PXStrToUint32(value.c_str());
    // A count beyond the lines that follow is refused by the loop; it reserves no more.
    _ReserveLocal(object, std::min(count, lines.CountLeft()));
    for (Uint32 i = 0; i < count; ++i)
    {
        if (!lines.NextPair(name, value))
            return _Fail(operation, key, "missing or bad property line", i + 3);
        // The key part looks like 0x00000010:{"unknown"}; only the number at its front is used,
        // and the quoted name is ignored.
        const Uint32 id = PXStrToUint32(name.c_str());
        cKWVariant parsed;
        const char* problem = nullptr;
        // Values are parsed before the exclusion test, so an unreadable value fails the read even
        // under an excluded id.
        if (!cKWExemplarText::ParseValue(value, parsed, problem))
        {
            // Joined into a string of its own because _Fail takes a single text; problem must not
            // be null here.
            const std::string what = std::string("bad property value: ") + problem;
            return _Fail(operation, key, what.c_str(), id);
        }
        if (!_IsExcluded(id) && !set->AddPropertyValue(id, &parsed, false))
            return _Fail(operation, key, "no memory for a property", id);
    }
    return true;
}

// Writing

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::_WriteObject(tInterface* object, cIKWDBTypedRecord* record)
{
    if (!object || !record)
        return false;
    cKWPersistResourceKey key;
    object->GetResourceKey(key);
    if (key.type != cKind::kType)
        return _Fail(cKind::kWriteName, key, "object of another type", key.type);
    // What the text form cannot hold goes in the binary form, which every reader takes by its
    // signature.
    std::string text;
    // _ComposeText works on the local string alone, so when it gives up the record is still
    // untouched and the binary form starts where the text would have.
    if (!mbWriteText || !_ComposeText(object, text))
        return _WriteBinary(object, record);
    if (!record->WriteBytes(text.data(), static_cast<Uint32>(text.size())))
        return _Fail(cKind::kWriteName, key, "record takes no more", record->GetPosition());
    return true;
}

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::_WriteBinary(tInterface* object, cIKWDBTypedRecord* record)
{
    cKWPersistResourceKey key;
    object->GetResourceKey(key);
    cKWPersistResourceKey parentKey;
    if (const cIKWCohort* parent = object->GetParentCohort())
        parent->GetResourceKey(parentKey);
    const std::vector<cIKWProperty*> locals = _LocalProperties(*object->GetPropertySet());
    // The count goes out ahead of the properties, so the loop below must write one entry for each
    // of them or fail. A failure does not take back what the record already holds.
    if (!record->WriteBytes(cKind::kBinarySignature, 8) || !record->WriteKey(parentKey) ||
        !record->WriteUint32(static_cast<Uint32>(locals.size())))
        return _Fail(cKind::kWriteName, key, "record takes no more", record->GetPosition());
    for (cIKWProperty* property : locals)
    {
        const Uint32 id = property->GetPropertyID();
        bool written = record->WriteUint32(id);
        cKWRefPtr<cIKWResourceKeyProperty> reference;
        // A property that offers the resource key interface is stored as its key alone; the reader
        // looks the resource up again. Testing written first keeps a failed id from being followed
        // by more data.
        if (written && KWQuery(property, kKWResourceKeyPropertyIID, reference.AsOutParam()))
        {
            cKWPersistResourceKey referenced;
            reference->GetKey(referenced);
            written = record->WriteUint8(kKindReference) && record->WriteKey(referenced);
        }
        else if (written)
        {
            // The const pointer makes the call choose the const form of GetPropertyValue.
            const cIKWProperty* stored = property;
            written =
                record->WriteUint8(kKindValue) && record->WriteVariant(*stored->GetPropertyValue());
        }
        if (!written)
            return _Fail(cKind::kWriteName, key, "property not written", id);
    }
    return true;
}

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::_ComposeText(tInterface* object, std::string& text)
{
    cKWPersistResourceKey parentKey;
    if (const cIKWCohort* parent = object->GetParentCohort())
        parent->GetResourceKey(parentKey);
    const std::vector<cIKWProperty*> locals = _LocalProperties(*object->GetPropertySet());

    // The signature and this line end make up the 10 bytes that _ReadObject consumes before it
    // calls the text reader.
    text.assign(cKind::kTextSignature, 8);
    text += "\r\n";
    PXFormat(text, "%s=Key:{0x%08x,0x%08x,0x%08x}\r\n", kParentCohortName, parentKey.group,
             parentKey.instance, parentKey.type);
    PXFormat(text, "%s=0x%08x\r\n", kPropCountName, static_cast<Uint32>(locals.size()));
    for (cIKWProperty* property : locals)
    {
        const Uint32 id = property->GetPropertyID();
        cKWRefPtr<cIKWResourceKeyProperty> reference;
        const cIKWProperty* stored = property;
        // The text form has no line for a resource reference, so one such property, or one value
        // that cannot be formatted, sends the whole object to the binary form. Leaving it out
        // would lose it and make the count above wrong.
        if (KWQuery(property, kKWResourceKeyPropertyIID, reference.AsOutParam()) ||
            !_AppendPropertyLine(text, _PropertyName(id).c_str(), id, *stored->GetPropertyValue()))
            return false;
    }
    return true;
}

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::WritePropertyText(const char* name, Uint32 id,
                                                           const cKWVariant& value,
                                                           cIKWDBTypedRecord* record)
{
    std::string line;
    // The line is composed completely before the record is touched, so a refused name or value
    // writes nothing.
    return record && _AppendPropertyLine(line, name, id, value) &&
           record->WriteBytes(line.data(), static_cast<Uint32>(line.size()));
}

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::_AppendPropertyLine(std::string& out, const char* name,
                                                             Uint32 id,
                                                             const cKWVariant& value) const
{
    if (!_IsLineName(name))
        return false;
    // Built apart from out, so that a value that fails halfway leaves no partial line behind.
    std::string line;
    PXFormat(line, "0x%08x:{\"%s\"}=", id, name);
    if (!cKWExemplarText::FormatValue(value, line))
        return false;
    // Closes the brace that the formatted value leaves open. For id 0x10 without a known name, the
    // line starts with 0x00000010:{"unknown"}= and ends with this brace.
    line += "}\r\n";
    out += line;
    return true;
}

template <typename tInterface>
cKWPropertyNameDictionary& cKWExemplarFactoryBase<tInterface>::GetPropertyNameDictionary()
{
    // Made on the first call, one for each instantiation, so exemplars and cohorts do not share
    // their names.
    static cKWPropertyNameDictionary dictionary;
    return dictionary;
}

template <typename tInterface>
std::string cKWExemplarFactoryBase<tInterface>::_PropertyName(Uint32 id)
{
    cKWPropertyNameDictionary& dictionary = GetPropertyNameDictionary();
    // A path set after this factory's first lookup still takes effect at its next one.
    if (!mbDictionaryLoaded && !dictionary.GetPath().IsEmpty())
    {
        // Set before loading and whatever the outcome, so this factory does not try again after a
        // failed load. The flag belongs to the factory and not to the dictionary, so another
        // factory of the kind loads it once more.
        mbDictionaryLoaded = true;
        dictionary.Load();
    }
    std::string name;
    // A name that would break its line is replaced here; passed on, it would make
    // _AppendPropertyLine fail and push the whole object into the binary form.
    if (!dictionary.GetName(id, name) || !_IsLineName(name.c_str()))
        return kUnknownName;
    return name;
}

template <typename tInterface>
bool cKWExemplarFactoryBase<tInterface>::_Fail(const char* operation,
                                               const cKWPersistResourceKey& key, const char* what,
                                               Uint32 value) const
{
    // The key is logged as type, group, instance, unlike the text form, which puts the type last.
    // The meaning of the number in parentheses depends on the message: a property id, a count, an
    // index or a size, for example.
    KWLogError("Error: %s::%s : %s in %08x %08x %08x (%08x)\n", cKind::kFactoryName, operation,
               what, key.type, key.group, key.instance, value);
    // The result is false in every case, so that callers can log and leave in one return
    // statement.
    return false;
}

// The member definitions are in this source file and the header declares both instantiations
// extern, so a further kind needs its own line here to link.
template class cKWExemplarFactoryBase<cIKWExemplar>;
template class cKWExemplarFactoryBase<cIKWCohort>;
