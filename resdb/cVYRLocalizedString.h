#pragma once

#include "resdb/cKWPersistResourceKey.h"
#include "util/cPXString.h"

class cIKWPropertyHolder;
class cIVYRTokenExpander;

// A string whose text comes from the localized text resources by its key, in the current
// language. It is used wherever a string is expected; assigning text leaves the key alone.
class cVYRLocalizedString : public cPXString
{
public:
    cVYRLocalizedString() = default;
    // Both load at once; expandTokens runs the application's token expander over the text.
    cVYRLocalizedString(const cKWPersistResourceKey& key, bool expandTokens);
    cVYRLocalizedString(Uint32 group, Uint32 instance, bool expandTokens);
    // Loads at once and takes the default text when there is no such text.
    cVYRLocalizedString(Uint32 group, Uint32 instance, const char* defaultText);
    cVYRLocalizedString(const cVYRLocalizedString& other) = default;
    cVYRLocalizedString& operator=(const cVYRLocalizedString& other) = default;
    ~cVYRLocalizedString() override = default;

    // The text only.
    cVYRLocalizedString& operator=(const cIKWString& other);
    cVYRLocalizedString& operator=(const char* text);

    void GetKey(cKWPersistResourceKey& out) const { out = mKey; }
    // Does not load.
    void SetKey(const cKWPersistResourceKey& key) { mKey = key; }
    // Sets the key and loads.
    bool InitFromKey(const cKWPersistResourceKey& key, bool expandTokens);
    // The key of a text reference "text@<instance>" in the text group of the game's messages;
    // the text itself stays. The length is not used.
    void SetKeyFromText(const char* text, Uint32 length);
    void SetKeyFromText(const char* text);

    // Replaces the text by the one of the key; false, with the text emptied, when there is none.
    bool Load(bool expandTokens, bool escapeHtml);
    // Runs the token expander (the application's when null) over the text; always false.
    bool ExpandTokens(cIVYRTokenExpander* expander, bool escapeHtml);

    static bool Load(cIKWString& out, Uint32 group, Uint32 instance, cIVYRTokenExpander* expander);
    static bool LoadFromProperty(cIKWString& out, const cIKWPropertyHolder* set, Uint32 propertyId,
                                 cIVYRTokenExpander* expander);

private:
    cKWPersistResourceKey mKey;
};
