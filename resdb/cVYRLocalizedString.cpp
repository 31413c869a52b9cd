/*
 * Loads a text by its key and can run the token expander over it. The constructors that take a key
 * and InitFromKey set the key and then go through Load, which finds the text before any expansion.
 * SetKeyFromText changes only the key, so a Load has to follow before the text matches it.
 */
#include "resdb/cVYRLocalizedString.h"

#include "gameui/cIVYRTokenExpander.h"
#include "resdb/VYRLocalizedText.h"
#include "resdb/cKWTextResource.h"

#include <cstdio>

namespace
{

constexpr Uint32 kMessageTextGroup = 0x6a231ea4;

// The expander's escape switch is the caller's for this one call.
void LocalizedExpand(cIVYRTokenExpander& expander, cIKWString& text, bool escapeHtml)
{
    // The old setting is read before it is changed and put back after Expand. The same string is
    // source and target of the expansion.
    const bool escaping = expander.GetEscapeHTML();
    expander.SetEscapeHTML(escapeHtml);
    expander.Expand(text, text);
    expander.SetEscapeHTML(escaping);
}

} // namespace

cVYRLocalizedString::cVYRLocalizedString(const cKWPersistResourceKey& key, bool expandTokens)
    : mKey(key)
{
    Load(expandTokens, false);
}

cVYRLocalizedString::cVYRLocalizedString(Uint32 group, Uint32 instance, bool expandTokens)
    : mKey(kKWTextResourceType, group, instance)
{
    Load(expandTokens, false);
}

cVYRLocalizedString::cVYRLocalizedString(Uint32 group, Uint32 instance, const char* defaultText)
    : mKey(kKWTextResourceType, group, instance)
{
    // Load has emptied the string when it fails, so the default becomes the whole text. Tokens in
    // a text that was found stay unexpanded.
    if (!Load(false, false))
        FromChar(defaultText);
}

cVYRLocalizedString& cVYRLocalizedString::operator=(const cIKWString& other)
{
    cPXString::operator=(other);
    return *this;
}

cVYRLocalizedString& cVYRLocalizedString::operator=(const char* text)
{
    cPXString::operator=(text);
    return *this;
}

bool cVYRLocalizedString::InitFromKey(const cKWPersistResourceKey& key, bool expandTokens)
{
    mKey = key;
    return Load(expandTokens, false);
}

void cVYRLocalizedString::SetKeyFromText(const char* text, Uint32)
{
    // Instance 0 remains when the text is null or fits none of the forms, so an earlier key does
    // not survive.
    mKey.Set(kKWTextResourceType, kMessageTextGroup, 0);
    if (!text)
        return;
    // A bare number after "text@" is hexadecimal: the forms are tried in this order.
    unsigned int hex = 0;
    int number = 0;
    // "text@0x1F" fits the first form and gives 31. "text@10" fails there at the 1, and the second
    // form reads it as 16. The width stops the number after eight digits.
    if (std::sscanf(text, "text@0x%08x", &hex) == 1 || std::sscanf(text, "text@%08x", &hex) == 1)
        mKey.instance = hex;
    else if (std::sscanf(text, "text@%u", &hex) == 1)
        mKey.instance = hex;
    else if (std::sscanf(text, "text@%i", &number) == 1)
        mKey.instance = static_cast<Uint32>(number);
}

void cVYRLocalizedString::SetKeyFromText(const char* text)
{
    SetKeyFromText(text, text ? static_cast<Uint32>(std::char_traits<char>::length(text)) : 0);
}

bool cVYRLocalizedString::Load(bool expandTokens, bool escapeHtml)
{
    if (!VYRFindLocalizedText(mKey, *this))
    {
        Clear();
        return false;
    }
    // Without an expander the tokens stay in the text and the load still succeeds. Bullets are
    // replaced last, so the replacement sees the expanded text.
    if (expandTokens)
        if (cIVYRTokenExpander* expander = VYRGetTokenExpander())
        {
            LocalizedExpand(*expander, *this, escapeHtml);
            VYRReplaceBullets(*this);
        }
    return true;
}

bool cVYRLocalizedString::ExpandTokens(cIVYRTokenExpander* expander, bool escapeHtml)
{
    if (!expander)
        expander = VYRGetTokenExpander();
    // Unlike Load, this does not replace bullets afterwards.
    if (expander)
        LocalizedExpand(*expander, *this, escapeHtml);
    return false;
}

bool cVYRLocalizedString::Load(cIKWString& out, Uint32 group, Uint32 instance,
                               cIVYRTokenExpander* expander)
{
    return VYRLoadLocalizedText(out, group, instance, expander);
}

bool cVYRLocalizedString::LoadFromProperty(cIKWString& out, const cIKWPropertyHolder* set,
                                           Uint32 propertyId, cIVYRTokenExpander* expander)
{
    return VYRLoadLocalizedTextFromProperty(out, set, propertyId, expander);
}
