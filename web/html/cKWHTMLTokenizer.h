#pragma once

// The layer under the HTML parser: it walks one in-memory UTF-8 source and delivers one token at
// a time (text, a tag with its attributes, or the end of the input) with one token of push-back.
// The document object derives from it, so the parser's productions read tokens as members.

#include "util/PXTypes.h"
#include "web/html/HTMLTags.h"

#include <string>
#include <string_view>
#include <unordered_map>

// Start tags nested deeper than this are dropped, so that the parser's recursion, and
// the tree's layout, drawing and destruction after it, stay within the stack.
constexpr Uint32 kHTMLMaxNesting = 200;
// Every table lays its cells out several times over, so the work of nested tables grows fast
// with their depth; deeper TABLE tags are dropped like any other refused start tag.
constexpr Uint32 kHTMLMaxTableNesting = 8;

class cKWHTMLTokenizer
{
public:
    cKWHTMLTokenizer() = default;
    virtual ~cKWHTMLTokenizer() = default;

    // A new source, read from its start.
    void SetSource(std::string_view source);
    const std::string& GetSourceText() const { return mSource; }
    Uint32 GetPosition() const { return mPosition; }
    void SetPosition(Uint32 position);

    // Collects the text up to the next tag into the text buffer (comments dropped, the text
    // around them joined); true when some text was collected.
    bool CollectText();
    void ClearText() { mText.clear(); }
    // Steps the position over white space.
    void SkipWhiteSpace();

    void NextToken(bool skipText);
    void PushBack() { mbPushBack = true; }
    // Reads tokens until the current one is the id (true) or the source is used up (false).
    bool SkipTo(Uint32 id);
    // Looks the upper-case name up among the current tag's attributes.
    bool GetAttribute(std::string_view name, std::string& out, bool remove);

    Uint32 GetToken() const { return mToken; }
    const std::string& GetText() const { return mText; }
    const std::string& GetTagName() const { return mTag; }
    const std::string& GetAttributeText() const { return mAttributeText; }

    // A text token's characters as a text run shows them: references decoded, white space
    // folded into single spaces, or only line ends made LF when preformatted.
    static std::string MakeDisplayText(std::string_view text, bool preformatted);
    static bool IsWhiteSpace(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    }

protected:
    // Start tags within the parser's productions; deeper ones are dropped.
    Uint32 mNesting = 0;
    // Tables within the parser's productions.
    Uint32 mTableNesting = 0;

private:
    void ReadToken(bool skipText);
    void ParseAttributes();

    std::string mSource;
    Uint32 mPosition = 0;
    Uint32 mToken = kHTMLToken_Unknown;
    bool mbPushBack = false;
    bool mbRefusedStartTag = false;
    // Set once a search for '>' failed: none follows anywhere after, so no later '<' searches
    // again (a page of '<' would rescan to its end at each one).
    bool mbNoCloseFollows = false;
    std::string mText;
    std::string mTag;
    std::string mAttributeText;
    std::unordered_map<std::string, std::string> mAttributes;
};
