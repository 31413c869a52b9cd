/*
 * Turns markup text into handler calls with a tokenizer and a state machine that run in step. The
 * string, file and resource entry points end in _Parse, which loops over _NextToken and _Step
 * until the text ends or a token does not fit. _NextToken reads mState to tell text from tag
 * contents, so a token must be stepped before the next is fetched. Words become numbers or values
 * through the table stack, and an attribute stays pending until a later token shows that it is
 * complete.
 */
#include "ui/layout/cKWMarkupReader.h"

#include "resdb/cIKWDBTypedRecord.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "ui/layout/cIKWMarkupDocumentHandler.h"
#include "ui/layout/cIKWMarkupElementHandler.h"
#include "ui/layout/cIKWMarkupTagHandler.h"
#include "ui/layout/cKWMarkupSymbolTable.h"
#include "util/PXFileSystem.h"
#include "util/PXMemory.h"
#include "util/PXNumbers.h"
#include "util/cPXFile.h"
#include "util/cPXString.h"

#include <algorithm>
#include <cstring>

namespace
{

bool _IsMarkupBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The zero byte counts as an end, so a word scan stops with the text. A slash does not: a closing
// tag's word keeps its slash.
bool _EndsMarkupWord(char c)
{
    return c == 0 || _IsMarkupBlank(c) || c == '"' || c == '<' || c == '>' || c == '=';
}

bool _StartsWithDigit(const char* word)
{
    return *word >= '0' && *word <= '9';
}

// A heap block of the program allocator, freed when it goes out of scope; empty when the
// memory cannot be had.
class cMarkupBuffer
{
public:
    cMarkupBuffer() = default;
    ~cMarkupBuffer() { PXFree(mp); }
    cMarkupBuffer(const cMarkupBuffer&) = delete;
    cMarkupBuffer& operator=(const cMarkupBuffer&) = delete;

    char* Allocate(std::size_t size)
    {
        PXFree(mp);
        mp = static_cast<char*>(PXAlloc(size));
        return mp;
    }
    char* get() const { return mp; }

private:
    char* mp = nullptr;
};

} // namespace

cKWMarkupReader::cKWMarkupReader()
{
    mbHeap = true;
    // The base table. PopSymbolTable refuses to remove it, so the symbol methods use
    // mTables.back() without a check.
    mTables.emplace_back(new cKWMarkupSymbolTable());
}

cKWMarkupReader::~cKWMarkupReader()
{
    mpPendingValue.Reset();
    SetHandler(nullptr);
    mTables.clear();
}

cIKWUnknown* cKWMarkupReader::Create()
{
    return static_cast<cIKWMarkupReader*>(new cKWMarkupReader());
}

bool cKWMarkupReader::QueryInterface(Uint32 iid, void** out)
{
    if (iid != kKWUnknownIID && iid != kKWMarkupReaderIID)
        return false;
    *out = static_cast<cIKWMarkupReader*>(this);
    AddRef();
    return true;
}

// The old interfaces go first, so a new handler without the tag or element interface does not
// leave those events going to the earlier handler. With null, parses run without events.
bool cKWMarkupReader::SetHandler(cIKWMarkupDocumentHandler* handler)
{
    mpDocumentHandler.Reset();
    mpTagHandler.Reset();
    mpElementHandler.Reset();
    if (handler)
    {
        mpDocumentHandler = handler;
        handler->QueryInterface(kKWMarkupTagHandlerIID, mpTagHandler.AsPPVoid());
        handler->QueryInterface(kKWMarkupElementHandlerIID, mpElementHandler.AsPPVoid());
    }
    return true;
}

bool cKWMarkupReader::SetClientObject(cIKWUnknown* object)
{
    mpClient = object;
    return true;
}

bool cKWMarkupReader::ParseString(const cIKWString& text)
{
    return _Parse(text.ToChar());
}

bool cKWMarkupReader::ParseFile(const cIKWString& path)
{
    const cPXString filePath(path);
    if (!PXFileExists(filePath))
        return false;
    cPXFile file;
    if (!file.Open(filePath, kPXFileAccessRead))
        return false;
    // The size reads as 32 bits: one that leaves no room for the closing zero, or a file that
    // holds more than it, is too large to parse.
    const Uint32 size = file.GetSize();
    if (size == 0 || size == kPXFileInvalidPosition)
        return false;
    cMarkupBuffer buffer;
    if (!buffer.Allocate(std::size_t(size) + 1) || !file.ReadExact(buffer.get(), size))
        return false;
    // One more byte is asked for: if it arrives, the file is longer than size says and the text
    // would be cut short.
    char beyond = 0;
    Uint32 more = 1;
    if (file.Read(&beyond, more) && more > 0)
        return false;
    file.Close();
    buffer.get()[size] = 0;
    return _Parse(buffer.get());
}

// Copies the bytes and closes the record before parsing, so handlers never run while this call
// holds it open. The inner block drops the stream before CloseRecord.
bool cKWMarkupReader::ParseResource(const cKWPersistResourceKey& key)
{
    cKWPersistResourceManagerPtr manager;
    cIKWDBRecord* record = nullptr;
    if (!manager || !manager->OpenRecord(key, &record, false) || !record)
        return false;
    // A record that does not deliver every byte it claims is not parsed at all.
    cMarkupBuffer buffer;
    Uint32 size = 0;
    bool read = false;
    {
        cKWRefPtr<cIKWDBTypedRecord> stream;
        if (record->QueryInterface(kKWDBTypedRecordIID, stream.AsPPVoid()))
        {
            size = stream->GetSize();
            read = buffer.Allocate(std::size_t(size) + 1) && stream->ReadBytes(buffer.get(), size);
        }
    }
    manager->CloseRecord(key, record);
    if (!read)
        return false;
    buffer.get()[size] = 0;
    return _Parse(buffer.get());
}

bool cKWMarkupReader::AddSymbol(const char* word, Uint32 number)
{
    return mTables.back()->AddSymbol(word, number);
}

bool cKWMarkupReader::AddSymbolValue(const char* word, cKWVariant* value)
{
    return mTables.back()->AddSymbolValue(word, value);
}

bool cKWMarkupReader::RemoveSymbol(const char* word)
{
    return mTables.back()->RemoveSymbol(word);
}

bool cKWMarkupReader::ClearSymbols()
{
    return mTables.back()->ClearSymbols();
}

bool cKWMarkupReader::PushSymbolTable(cIKWMarkupSymbolTable* table)
{
    if (!table)
        return false;
    mTables.emplace_back(table);
    return true;
}

bool cKWMarkupReader::PopSymbolTable()
{
    if (mTables.size() <= 1)
        return false;
    mTables.pop_back();
    return true;
}

Uint32 cKWMarkupReader::GetLine() const
{
    if (!mpText || !mpTagStart)
        return 0;
    return Uint32(std::count(mpText, mpTagStart, '\n')) + 1;
}

// Reads the text in place, so the characters must stay unchanged until it returns. Only a nested
// call or kStateError gives false: a text that ends inside a tag still answers true, though that
// tag never reaches Element.
bool cKWMarkupReader::_Parse(const char* text)
{
    if (mState != kStateIdle)
        return false;
    mpPosition = text;
    mpText = text;
    mpTagStart = text;
    mState = kStateText;
    mbElementPending = false;
    // Held for each call: a handler may replace itself while it is being called.
    if (cKWRefPtr<cIKWMarkupDocumentHandler> handler = mpDocumentHandler)
        handler->StartDocument(this);
    cPXString token;
    eToken kind = kTokenText;
    while (mState != kStateError && _NextToken(token, kind))
        _Step(kind, token);
    mpPosition = nullptr;
    mpText = nullptr;
    mpTagStart = nullptr;
    mAttributes.clear();
    mpPendingValue.Reset();
    // An attribute left pending by a tag cut off at the end must not join the next parse.
    mbAttributePending = false;
    const bool ok = mState != kStateError;
    if (cKWRefPtr<cIKWMarkupDocumentHandler> handler = mpDocumentHandler)
        handler->EndDocument(this, ok);
    // Idle only after EndDocument returns, so a parse started from that call is refused like any
    // other nested one.
    mState = kStateIdle;
    return ok;
}

// Moves the machine by one token; one that does not fit the state gives kStateError, which ends
// the loop in _Parse. In a tag with the known names a b=5, a is sent with a null value when b is
// read, and b with its value at the closing bracket.
void cKWMarkupReader::_Step(eToken kind, const cPXString& token)
{
    Uint32 number = 0;
    switch (mState)
    {
        case kStateText:
            if (kind == kTokenText || kind == kTokenWord)
            {
                if (cKWRefPtr<cIKWMarkupDocumentHandler> handler = mpDocumentHandler)
                    handler->Characters(this, token);
            }
            else
                mState = kind == kTokenLess ? kStateTagOpen : kStateError;
            break;
        case kStateTagOpen:
            if (kind == kTokenWord)
            {
                if (!_NumberOf(token.ToChar(), number))
                {
                    // An unknown tag word is no error: the tag is passed over without an event. A
                    // closing bracket inside quotes does not end it, since quoted text is one
                    // token.
                    mState = kStateSkipTag;
                    break;
                }
                mElementId = number;
                mbElementPending = true;
                // Called before the attribute words are looked up, so a symbol table pushed by the
                // handler here already serves this tag's attributes.
                if (cKWRefPtr<cIKWMarkupTagHandler> handler = mpTagHandler)
                    handler->StartTag(this, mElementId);
                mAttributes.clear();
                mpPendingValue.Reset();
                mState = kStateInTag;
            }
            else
                mState = kind == kTokenGreater ? kStateText : kStateError;
            break;
        case kStateInTag:
        case kStateAttributeName:
            if (kind == kTokenWord)
            {
                // Stored before the new word is looked up: mAttributeId still holds the earlier
                // id, and table changes made in the Attribute call apply to the new word.
                _StorePendingAttribute();
                if (_NumberOf(token.ToChar(), number))
                {
                    mAttributeId = number;
                    mbAttributePending = true;
                    mState = kStateAttributeName;
                }
                else
                    mState = kStateUnknownAttribute;
            }
            else if (kind == kTokenGreater)
            {
                _StorePendingAttribute();
                _EndStartTag();
                mState = kStateText;
            }
            else if (kind == kTokenEquals && mState == kStateAttributeName)
                mState = kStateAttributeEquals;
            else
                mState = kStateError;
            break;
        case kStateAttributeEquals:
            if (kind == kTokenText)
            {
                // Quoted text is never looked up: b="5" gives the string 5, while b=5 goes through
                // _ValueOf and can become a number.
                mpPendingValue = cKWVariant::Create();
                mpPendingValue->SetString(token);
                mState = kStateInTag;
            }
            else if (kind == kTokenWord)
            {
                mpPendingValue = _ValueOf(token.ToChar());
                mState = kStateInTag;
            }
            else
                mState = kStateError;
            break;
        case kStateSkipTag:
            if (kind == kTokenGreater)
                mState = kStateText;
            break;
        // Nothing is pending here, since the attribute before the unknown name was stored when
        // that name was read. In x=3 y=1 with only x unknown, x and its value are dropped and y is
        // kept.
        case kStateUnknownAttribute:
            if (kind == kTokenWord)
            {
                if (_NumberOf(token.ToChar(), number))
                {
                    mAttributeId = number;
                    mbAttributePending = true;
                    mState = kStateAttributeName;
                }
            }
            else if (kind == kTokenGreater)
            {
                _EndStartTag();
                mState = kStateText;
            }
            else
                mState = kind == kTokenEquals ? kStateUnknownEquals : kStateError;
            break;
        case kStateUnknownEquals:
            mState = kind == kTokenText || kind == kTokenWord ? kStateInTag : kStateError;
            break;
        case kStateIdle:
        case kStateError:
            break;
    }
}

bool cKWMarkupReader::_NextToken(cPXString& token, eToken& kind)
{
    const char* at = mpPosition;
    // Outside a tag blanks are kept, so a newline between two tags reaches Characters. Inside a
    // tag they only separate tokens.
    if (mState == kStateText && *at != 0 && *at != '<')
    {
        const char* end = std::strchr(at, '<');
        if (!end)
            end = at + std::strlen(at);
        token.Assign(at, static_cast<Uint32>(end - at));
        kind = kTokenText;
        mpPosition = end;
        return true;
    }
    while (_IsMarkupBlank(*at))
        ++at;
    mpPosition = at;
    switch (*at)
    {
        case 0:
            return false;
        case '"':
        {
            ++at;
            if (*at == 0)
            {
                mpPosition = at;
                return false;
            }
            // There is no escape: the next quote closes the string, and an empty pair gives an
            // empty token. Without a closing quote the rest of the text is the token.
            const char* end = std::strchr(at, '"');
            if (!end)
                end = at + std::strlen(at);
            token.Assign(at, static_cast<Uint32>(end - at));
            kind = kTokenText;
            mpPosition = *end ? end + 1 : end;
            return true;
        }
        case '<':
        case '>':
        case '=':
            if (*at == '<')
                mpTagStart = at;
            token.Assign(at, 1);
            kind = *at == '<' ? kTokenLess : *at == '>' ? kTokenGreater : kTokenEquals;
            mpPosition = at + 1;
            return true;
        default:
        {
            const char* end = at;
            while (!_EndsMarkupWord(*end))
                ++end;
            token.Assign(at, static_cast<Uint32>(end - at));
            kind = kTokenWord;
            mpPosition = end;
            return true;
        }
    }
}

// The topmost table that has the word decides: a value of another type gives false, even if a
// lower table holds a number. Digits count only when no table has the word. On false, number is
// untouched.
bool cKWMarkupReader::_NumberOf(const char* word, Uint32& number) const
{
    for (auto table = mTables.rbegin(); table != mTables.rend(); ++table)
    {
        cKWRefPtr<cKWVariant> value;
        if (!(*table)->LookupSymbol(word, value.AsOutParam()))
            continue;
        if (value->GetType() != cKWVariant::kTypeUint32)
            return false;
        number = *value->GetUint32Address();
        return true;
    }
    if (!_StartsWithDigit(word))
        return false;
    number = PXStrToUint32(word);
    return true;
}

// Takes a table's value whatever its type, unlike _NumberOf. A word in no table becomes a Uint32
// if it starts with a digit, otherwise a string, so -5 stays text.
cKWRefPtr<cKWVariant> cKWMarkupReader::_ValueOf(const char* word) const
{
    cKWRefPtr<cKWVariant> value;
    for (auto table = mTables.rbegin(); table != mTables.rend(); ++table)
    {
        if ((*table)->LookupSymbol(word, value.AsOutParam()))
            return value;
    }
    value = cKWVariant::Create();
    if (_StartsWithDigit(word))
        value->SetUint32(PXStrToUint32(word));
    else
        value->SetString(word);
    return value;
}

void cKWMarkupReader::_StorePendingAttribute()
{
    if (!mbAttributePending)
        return;
    mbAttributePending = false;
    mAttributes.push_back({mAttributeId, mpPendingValue});
    if (cKWRefPtr<cIKWMarkupTagHandler> handler = mpTagHandler)
        handler->Attribute(this, mAttributeId, mpPendingValue.get());
    // Emptied so that a following name without a value is stored with null instead of this value.
    mpPendingValue.Reset();
}

// Runs once the last attribute is stored. EndStartTag comes before Element, so a table popped
// there is gone when Element runs. The list is reused for the next tag: a handler that needs it
// later must copy it.
void cKWMarkupReader::_EndStartTag()
{
    if (!mbElementPending)
        return;
    mbElementPending = false;
    if (cKWRefPtr<cIKWMarkupTagHandler> handler = mpTagHandler)
        handler->EndStartTag(this, mElementId);
    if (cKWRefPtr<cIKWMarkupElementHandler> handler = mpElementHandler)
        handler->Element(this, mElementId, mAttributes);
}
