#pragma once

#include "ui/layout/KWWinAttrList.h"
#include "ui/layout/cIKWMarkupReader.h"
#include "util/cKWRefCount.h"

#include <vector>

class cIKWMarkupElementHandler;
class cIKWMarkupTagHandler;
class cPXString;

// The markup token reader: one pass over the text, a token at a time, through a small state
// machine that reports tags, attributes and the text between tags to its handler.
class cKWMarkupReader final : public cKWRefCountOf<cIKWMarkupReader>
{
public:
    cKWMarkupReader();
    cKWMarkupReader(const cKWMarkupReader&) = delete;
    cKWMarkupReader& operator=(const cKWMarkupReader&) = delete;

    static cIKWUnknown* Create();

    // Ids 1 and kKWMarkupReaderIID.
    bool QueryInterface(Uint32 iid, void** out) override;

    bool SetHandler(cIKWMarkupDocumentHandler* handler) override;
    bool SetClientObject(cIKWUnknown* object) override;
    cIKWUnknown* GetClientObject() override { return mpClient.get(); }

    bool ParseString(const cIKWString& text) override;
    bool ParseFile(const cIKWString& path) override;
    bool ParseResource(const cKWPersistResourceKey& key) override;

    bool AddSymbol(const char* word, Uint32 number) override;
    bool AddSymbolValue(const char* word, cKWVariant* value) override;
    bool RemoveSymbol(const char* word) override;
    bool ClearSymbols() override;
    bool PushSymbolTable(cIKWMarkupSymbolTable* table) override;
    bool PopSymbolTable() override;
    Uint32 GetLine() const override;

private:
    ~cKWMarkupReader() override;

    enum eState
    {
        kStateIdle = 0,
        kStateText = 1,
        kStateTagOpen = 2,
        kStateInTag = 3,
        kStateAttributeName = 4,
        kStateAttributeEquals = 5,
        kStateSkipTag = 6,
        kStateUnknownAttribute = 7,
        kStateUnknownEquals = 8,
        kStateError = 10,
    };
    enum eToken
    {
        kTokenText = 0,
        kTokenWord = 1,
        kTokenLess = 2,
        kTokenGreater = 3,
        kTokenEquals = 4,
    };

    // The text must end with a zero byte and stay unchanged while the parse runs.
    bool _Parse(const char* text);
    void _Step(eToken kind, const cPXString& token);
    bool _NextToken(cPXString& token, eToken& kind);
    // The number of a tag word or attribute name; false when the word has none.
    bool _NumberOf(const char* word, Uint32& number) const;
    // The value of an unquoted attribute value.
    cKWRefPtr<cKWVariant> _ValueOf(const char* word) const;
    void _StorePendingAttribute();
    void _EndStartTag();

    cKWRefPtr<cIKWMarkupDocumentHandler> mpDocumentHandler;
    cKWRefPtr<cIKWMarkupTagHandler> mpTagHandler;
    cKWRefPtr<cIKWMarkupElementHandler> mpElementHandler;
    // Bottom first; the base table is never popped.
    std::vector<cKWRefPtr<cIKWMarkupSymbolTable>> mTables;
    cKWRefPtr<cIKWUnknown> mpClient;
    eState mState = kStateIdle;
    const char* mpPosition = nullptr;
    // The text of the running parse, and where its current tag begins.
    const char* mpText = nullptr;
    const char* mpTagStart = nullptr;
    bool mbElementPending = false;
    Uint32 mElementId = 0;
    bool mbAttributePending = false;
    Uint32 mAttributeId = 0;
    cKWRefPtr<cKWVariant> mpPendingValue;
    KWWinAttrList mAttributes;
};
