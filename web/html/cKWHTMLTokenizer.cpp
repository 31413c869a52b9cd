/*
 * Splits one HTML source into text, tag and end tokens by moving mPosition through mSource.
 * NextToken repeats ReadToken, which lets CollectText take the characters before a tag, cuts the
 * tag at its '>' and hands the rest to ParseAttributes. A later read overwrites the text, tag and
 * attribute members, so a caller takes what it needs first. The nesting counters are only read
 * here: a derived class has to keep them for the limits to work. Text tokens stay raw until
 * MakeDisplayText decodes and folds them.
 */
#include "web/html/cKWHTMLTokenizer.h"

#include "util/PXText.h"
#include "util/cPXString.h"
#include "web/html/HTMLValues.h"

namespace
{
void TrimHTMLWhiteSpace(std::string& text)
{
    std::size_t begin = 0;
    while (begin < text.size() && cKWHTMLTokenizer::IsWhiteSpace(text[begin]))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && cKWHTMLTokenizer::IsWhiteSpace(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
}

void HTMLUpperCaseASCII(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

bool IsHTMLAttributeNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '/';
}

// The result is at least 1, so ParseAttributes moves forward even where the bytes give no
// character length, and its loop ends. The index must lie inside the text.
Uint32 HTMLCharLength(const std::string& text, std::size_t at)
{
    const Uint32 length = PXCharByteLength(reinterpret_cast<const Uint8*>(text.data()) + at,
                                           static_cast<Uint32>(text.size() - at), kPXEncodingUTF8);
    return length == 0 ? 1 : length;
}

// The low 8 bits of a numeric reference's number, however many digits it has.
Uint32 HTMLReferenceByte(std::string_view digits, bool hex)
{
    std::size_t at = 0;
    while (at < digits.size() && cKWHTMLTokenizer::IsWhiteSpace(digits[at]))
        ++at;
    Uint32 value = 0;
    for (; at < digits.size(); ++at)
    {
        const char c = digits[at];
        Uint32 digit;
        if (c >= '0' && c <= '9')
            digit = Uint32(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = Uint32(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = Uint32(c - 'A' + 10);
        else
            break;
        // Masking at every digit keeps the value from overflowing and gives the same low byte as
        // masking once at the end. For decimal 8217 the value runs 8, 82, 53, 25, and 8217 & 0xFF
        // is 25.
        value = (value * (hex ? 16 : 10) + digit) & 0xFF;
    }
    return value;
}
} // namespace

void cKWHTMLTokenizer::SetSource(std::string_view source)
{
    mSource.assign(source);
    mPosition = 0;
    mToken = kHTMLToken_Unknown;
    mbPushBack = false;
    mbNoCloseFollows = false;
    mNesting = 0;
    mTableNesting = 0;
    mText.clear();
    mTag.clear();
    mAttributeText.clear();
    mAttributes.clear();
}

void cKWHTMLTokenizer::SetPosition(Uint32 position)
{
    mPosition = std::min<Uint32>(position, static_cast<Uint32>(mSource.size()));
}

bool cKWHTMLTokenizer::CollectText()
{
    mText.clear();
    while (mPosition < mSource.size())
    {
        const std::size_t open = mSource.find('<', mPosition);
        if (open == std::string::npos)
        {
            mText.append(mSource, mPosition, std::string::npos);
            mPosition = static_cast<Uint32>(mSource.size());
            break;
        }
        if (open == mPosition)
        {
            // A comment needs all four characters of "<!--"; any other '<' ends the text and is
            // left for ReadToken. The loop goes on behind a comment, so "a<!--x-->b" is collected
            // as "ab".
            if (mSource.size() - open < 4 || mSource.compare(open + 1, 3, "!--") != 0)
                break;
            // The search starts behind the opening, so the dashes of "<!-->" do not close it. A
            // comment that is never closed takes the rest of the source.
            const std::size_t close = mSource.find("-->", open + 4);
            mPosition =
                static_cast<Uint32>(close == std::string::npos ? mSource.size() : close + 3);
            continue;
        }
        mText.append(mSource, mPosition, open - mPosition);
        mPosition = static_cast<Uint32>(open);
    }
    return !mText.empty();
}

void cKWHTMLTokenizer::SkipWhiteSpace()
{
    while (mPosition < mSource.size() && IsWhiteSpace(mSource[mPosition]))
        ++mPosition;
}

void cKWHTMLTokenizer::NextToken(bool skipText)
{
    // A start tag past the nesting limit is dropped, so what it holds joins the enclosing
    // element.
    do
        ReadToken(skipText);
    while (mbRefusedStartTag);
}

void cKWHTMLTokenizer::ReadToken(bool skipText)
{
    mbRefusedStartTag = false;
    if (mbPushBack)
    {
        mbPushBack = false;
        // A pushed-back token is delivered again simply by leaving the members alone. A text token
        // pushed back is passed over when the caller now skips text, and reading goes on behind
        // it.
        if (!(skipText && mToken == kHTMLToken_Text))
            return;
    }
    mToken = kHTMLToken_Unknown;
    // CollectText has to run even when text is skipped, because it is what moves the position to
    // the next tag. Skipped text still replaces what mText held.
    if (CollectText() && !skipText)
    {
        mToken = kHTMLToken_Text;
        return;
    }
    if (mPosition >= mSource.size())
    {
        mToken = kHTMLToken_End;
        return;
    }
    // The position is on a '<' that does not start a comment.
    ++mPosition;
    // The token stays unknown and the position is already behind the '<', so the source "<b" comes
    // out as an unknown token, then the text "b", then the end.
    if (mPosition >= mSource.size() || mbNoCloseFollows)
        return;
    const std::size_t close = mSource.find('>', mPosition);
    if (close == std::string::npos)
    {
        mbNoCloseFollows = true;
        return;
    }
    const std::string tagText = mSource.substr(mPosition, close - mPosition);
    mPosition = static_cast<Uint32>(close + 1);

    std::size_t space = 0;
    while (space < tagText.size() && !IsWhiteSpace(tagText[space]))
        ++space;
    mTag = tagText.substr(0, space);
    // The one white space character that ended the name is dropped here, and the trim takes any
    // others. A tag without white space has no attribute text.
    mAttributeText = space < tagText.size() ? tagText.substr(space + 1) : std::string();
    TrimHTMLWhiteSpace(mTag);
    TrimHTMLWhiteSpace(mAttributeText);
    HTMLUpperCaseASCII(mTag);

    const Uint32 id = LookupTag(mTag);
    // Only start tags count against the nesting limit, so end tags still get through at full depth
    // and the parser can close what it has open.
    if ((mNesting >= kHTMLMaxNesting && IsStartTag(id)) ||
        (id == kHTMLTag_TABLE && mTableNesting >= kHTMLMaxTableNesting))
    {
        mbRefusedStartTag = true;
        return;
    }
    mToken = id;
    // A DOCTYPE keeps its raw text in mAttributeText for the caller. For other tags
    // ParseAttributes turns that text into the map and empties it.
    if (id != kHTMLTag_DOCTYPE)
        ParseAttributes();
}

bool cKWHTMLTokenizer::SkipTo(Uint32 id)
{
    for (;;)
    {
        // Tokens passed on the way are lost to the caller. The loop ends because each read moves
        // the position on, and a used-up source gives the end token.
        NextToken(false);
        if (mToken == id)
            return true;
        if (mToken == kHTMLToken_End)
            return false;
    }
}

bool cKWHTMLTokenizer::GetAttribute(std::string_view name, std::string& out, bool remove)
{
    const auto found = mAttributes.find(std::string(name));
    if (found == mAttributes.end())
    {
        out.clear();
        return false;
    }
    // An attribute written without a value is found as well: the result is true and the string
    // empty, unlike the false of a missing one.
    out = found->second;
    if (remove)
        mAttributes.erase(found);
    return true;
}

void cKWHTMLTokenizer::ParseAttributes()
{
    mAttributes.clear();
    const std::string& text = mAttributeText;
    std::size_t at = 0;
    while (at < text.size())
    {
        if (IsWhiteSpace(text[at]))
        {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        // The first character is taken as part of the name whatever it is, so a stray sign such as
        // '=' cannot hold the loop in place.
        at += HTMLCharLength(text, at);
        while (at < text.size() && IsHTMLAttributeNameChar(text[at]))
            ++at;
        std::string name = text.substr(nameStart, at - nameStart);
        while (at < text.size() && IsWhiteSpace(text[at]))
            ++at;
        std::string value;
        if (at < text.size() && text[at] == '=')
        {
            ++at;
            if (at < text.size() && (text[at] == '"' || text[at] == '\''))
            {
                const std::size_t closing = text.find(text[at], at + 1);
                // A quote that is never closed runs to the end of the attribute text. White space
                // and '=' inside the quotes belong to the value.
                const std::size_t end = closing == std::string::npos ? text.size() : closing;
                value = text.substr(at + 1, end - at - 1);
                at = closing == std::string::npos ? text.size() : closing + 1;
            }
            else if (at < text.size())
            {
                // The first character belongs to the value whatever it is.
                const std::size_t valueStart = at;
                at += HTMLCharLength(text, at);
                while (at < text.size() && !IsWhiteSpace(text[at]))
                    ++at;
                value = text.substr(valueStart, at - valueStart);
            }
        }
        HTMLUpperCaseASCII(name);
        // emplace leaves an existing entry alone, so the first of two equal names wins: WIDTH=5
        // width=9 keeps 5, the names being equal once in upper case.
        if (!name.empty())
            mAttributes.emplace(std::move(name), std::move(value));
    }
    mAttributeText.clear();
}

std::string cKWHTMLTokenizer::MakeDisplayText(std::string_view text, bool preformatted)
{
    std::string decoded;
    std::size_t at = 0;
    for (;;)
    {
        const std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos)
        {
            decoded.append(text.substr(at));
            break;
        }
        decoded.append(text.substr(at, amp - at));
        // Everything up to the next ';' is taken as the reference's name, however long. With no
        // ';' left, the rest is copied as it stands.
        const std::size_t semicolon = text.find(';', amp + 1);
        if (semicolon == std::string_view::npos)
        {
            decoded.append(text.substr(amp));
            break;
        }
        const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
        if (name.size() >= 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X'))
            decoded.append(DecodeLatin1(HTMLReferenceByte(name.substr(2), true)));
        else if (!name.empty() && name[0] == '#')
            decoded.append(DecodeLatin1(HTMLReferenceByte(name.substr(1), false)));
        else
            decoded.append(DecodeHtmlEntity(name));
        // Decoded text is not scanned again, so "&amp;lt;" does not go on to become a '<'.
        at = semicolon + 1;
    }

    // Folding runs after decoding, so white space that came from a reference such as "&#32;" is
    // folded with its neighbours.
    std::string out;
    out.reserve(decoded.size());
    for (std::size_t i = 0; i < decoded.size(); ++i)
    {
        const char c = decoded[i];
        if (preformatted)
        {
            if (c == '\r')
            {
                out.push_back('\n');
                // CR LF counts as one line end: "a\r\nb" becomes "a\nb", and a lone CR also
                // becomes one LF.
                if (i + 1 < decoded.size() && decoded[i + 1] == '\n')
                    ++i;
            }
            else
                out.push_back(c);
        }
        else if (IsWhiteSpace(c))
        {
            out.push_back(' ');
            while (i + 1 < decoded.size() && IsWhiteSpace(decoded[i + 1]))
                ++i;
        }
        else
            out.push_back(c);
    }
    return out;
}
