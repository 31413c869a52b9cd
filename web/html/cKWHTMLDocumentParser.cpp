// The parser's productions: one member of the document per production of the grammar, each
// entered with its start tag as the current token and the parent to append what it builds to.

#include "web/html/cKWHTMLDocument.h"

#include "util/PXNumbers.h"
#include "util/cPXString.h"
#include "web/html/HTMLValues.h"
#include "web/url/cPXURL.h"
#include "web/www/cIKWWWWSystem.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
// One level of the parser's recursion; the tokenizer refuses start tags past the limit.
class cHTMLNestingLevel
{
public:
    // Works as a scope guard: the count goes up on entry and comes back down on every return path,
    // early ones included. The reference lets the same class serve both mNesting and
    // mTableNesting. Give the guard a name where it is used, since an unnamed temporary would end
    // at once and leave the count unchanged.
    explicit cHTMLNestingLevel(Uint32& nesting) : mNesting(nesting) { ++mNesting; }
    ~cHTMLNestingLevel() { --mNesting; }

private:
    Uint32& mNesting;
};

// Text has to count as inline here: the content loops test this before they call ParseInline, and
// ParseInline is where text tokens become content.
bool IsHTMLInlineToken(Uint32 token)
{
    return InSet(eHTMLTagSet::kInline, token);
}

// The content loops stop at the first token found in neither set, so end tags and kHTMLToken_End
// must stay out of both; otherwise a loop could run past its own end tag.
bool IsHTMLBlockToken(Uint32 token)
{
    return InSet(eHTMLTagSet::kBlock, token);
}

// Folds ASCII letters only, so the result does not depend on the locale and bytes above 127 pass
// unchanged. " Font-Size " gives "font-size"; text that is all white space gives an empty string
// because the two ends meet.
std::string HTMLTrimmedLower(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && cKWHTMLTokenizer::IsWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && cKWHTMLTokenizer::IsWhiteSpace(text[end - 1]))
        --end;
    std::string out(text.substr(begin, end - begin));
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string HTMLUpperASCII(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The size table's index of a FONT SIZE value, reckoned in 64 bits so that huge numbers clamp.
Uint32 HTMLFontSizeIndex(const std::string& value)
{
    // A signed value counts from 3, a plain one is the index itself. With the initial table "+1"
    // gives 4 and so 18, "-1" gives 2 and so 12, "7" is clamped to 6 and so 36, and "-9" reaches
    // -6 and is clamped to 0, which is 8. The clamp keeps the result a valid index of mFontSizes.
    Sint64 index;
    if (!value.empty() && value[0] == '+')
        index = Sint64(PXStrToUint32(value.c_str() + 1)) + 3;
    else if (!value.empty() && value[0] == '-')
        index = 3 - Sint64(PXStrToUint32(value.c_str() + 1));
    else
        index = Sint64(PXStrToUint32(value.c_str()));
    return static_cast<Uint32>(std::clamp<Sint64>(index, 0, kHTMLFontSizeCount - 1));
}
} // namespace

// Reads from the tag that is the current token, so a production must fetch its attributes before
// it calls NextToken. An empty optional means the tag has no such attribute, and callers then
// leave the element's own default in place.
std::optional<std::string> cKWHTMLDocument::Attribute(std::string_view name)
{
    std::string value;
    if (!GetAttribute(name, value, true))
        return std::nullopt;
    return value;
}

std::optional<Uint32> cKWHTMLDocument::AttributeColour(std::string_view name)
{
    const std::optional<std::string> text = Attribute(name);
    if (!text)
        return std::nullopt;
    // The lookup's result is not tested: the value starts as the preset, so that is what gets
    // converted if the lookup leaves it alone. An attribute that is present therefore yields a
    // colour even when its text names none.
    Uint32 value = kHTMLColourPreset;
    LookupHtmlColour(*text, value);
    return MakeColour(value);
}

// Without a base the reference is resolved against an empty one. The callers in the parser test
// mBaseURL first: ParseA and ParseLINK then leave the resolved address unset, ParseIMG uses the
// source as written and ParseBODY asks for no background picture.
std::string cKWHTMLDocument::Resolve(const std::string& relative) const
{
    cPXURL url;
    const cPXString base(mBaseURL.value_or(std::string()));
    url.SetRelative(cPXString(relative), &base);
    return url.GetText().str();
}

bool cKWHTMLDocument::ParseHTML()
{
    // The new root has to be in place before any production runs: ParseBODY fills it, ParseA takes
    // its link colours from it, and TakeStockOfTree walks it without a null test.
    SetRoot(MakeBody());
    SkipWhiteSpace();
    NextToken(false);
    ParseHEAD();
    SkipWhiteSpace();
    NextToken(false);
    ParseBODY();
    NextToken(true);
    if (GetToken() != kHTMLTag_EndHTML)
        PushBack();
    // Must come last, when no production can drop a subtree any more.
    TakeStockOfTree();
    return true;
}

void cKWHTMLDocument::TakeStockOfTree()
{
    // Elements kept when they closed may still have gone with an ancestor dropped later (a
    // table without its end tag, an anchor never closed): only what the finished tree holds may
    // be found by name or served a picture.
    mAnchors.clear();
    // The body goes in from the start because it can wait for a background picture, as ParseBODY
    // requests one on its behalf.
    std::set<cIKWHTMLImageConsumer*> consumers{mRoot.get()};
    // An explicit stack replaces recursion, so the depth of the tree costs no call stack.
    std::vector<cKWHTMLElement*> pending{mRoot.get()};
    while (!pending.empty())
    {
        cKWHTMLElement* element = pending.back();
        pending.pop_back();
        // The cast to the image type comes before the conversion to the consumer interface.
        // RequestImage was given a pointer converted the same way, and the set compares interface
        // pointers, so both sides must hold the same address.
        if (element->GetKind() == kHTMLKind_Image)
            consumers.insert(static_cast<cKWHTMLImageElement*>(element));
        else if (element->GetKind() == kHTMLKind_Anchor)
        {
            auto* anchor = static_cast<cKWHTMLAnchorElement*>(element);
            if (anchor->name)
                mAnchors.push_back(anchor);
        }
        if (element->IsContainer())
        {
            // Children are pushed in reverse so that the first is popped first. For children A and
            // B the stack receives B, then A; A and everything below it is visited before B, which
            // leaves mAnchors in document order.
            const auto& children = static_cast<cKWHTMLContainer*>(element)->GetChildren();
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    // The lock covers only the picture table, after the walk is done. A pointer in a waiting list
    // may belong to an element already destroyed, so the filter compares addresses and does not
    // follow them. Requests left with nobody waiting keep their entry.
    cPXCriticalSectionLock lock(mLock);
    for (auto& [url, request] : mImages)
        request.waiting.erase(std::remove_if(request.waiting.begin(), request.waiting.end(),
                                             [&](cIKWHTMLImageConsumer* consumer)
                                             { return !consumers.count(consumer); }),
                              request.waiting.end());
}

// Works with or without a HEAD tag: the loop examines the token it is entered with before it reads
// another. The first token that does not belong to the head is pushed back, so ParseHTML reads it
// again as the start of the body.
bool cKWHTMLDocument::ParseHEAD()
{
    if (GetToken() == kHTMLTag_HEAD)
        NextToken(true);
    for (;; NextToken(true))
    {
        switch (GetToken())
        {
            case kHTMLTag_TITLE:
                NextToken(false);
                if (GetToken() == kHTMLToken_Text)
                    mTitle = GetText();
                NextToken(true);
                break;
            case kHTMLTag_BASE:
                // The base takes effect as soon as its tag is read, which matters because
                // ParseLINK resolves its address at the moment it meets a link.
                if (const std::optional<std::string> href = Attribute("HREF"))
                    SetBaseURL(*href);
                break;
            case kHTMLTag_META:
                ParseMETA();
                break;
            case kHTMLTag_LINK:
                ParseLINK();
                break;
            // Style sheets and scripts are passed over up to their end tags, so that their
            // contents are not taken for tokens of the head, which would end it early.
            case kHTMLTag_STYLE:
                SkipTo(kHTMLTag_EndSTYLE);
                break;
            case kHTMLTag_SCRIPT:
                SkipTo(kHTMLTag_EndSCRIPT);
                break;
            case kHTMLTag_OBJECT:
                SkipTo(kHTMLTag_EndOBJECT);
                break;
            case kHTMLTag_ISINDEX:
                break;
            case kHTMLTag_EndHEAD:
                return true;
            default:
                PushBack();
                return true;
        }
    }
}

void cKWHTMLDocument::ParseMETA()
{
    auto meta = std::make_unique<cKWHTMLMetaElement>();
    meta->name = Attribute("NAME");
    meta->content = Attribute("CONTENT");
    meta->httpEquiv = Attribute("HTTP-EQUIV");
    // An entry without CONTENT is dropped; NAME and HTTP-EQUIV may each be missing and then stay
    // empty optionals.
    if (meta->content)
        mMetas.push_back(std::move(meta));
}

void cKWHTMLDocument::ParseLINK()
{
    const std::optional<std::string> href = Attribute("HREF");
    if (!href)
        return;
    auto link = std::make_unique<cKWHTMLLinkElement>();
    link->href = *href;
    if (mBaseURL)
        link->resolvedHref = Resolve(*href);
    // The mere presence of REV turns the link's direction round; its value is not read.
    link->forward = !Attribute("REV").has_value();
    link->title = Attribute("TITLE");
    mLinks.push_back(std::move(link));
}

// Entered with either the BODY tag or, when the page has none, the first token of its content. In
// the second case mRoot keeps the colours MakeBody gave it and the loop begins with the current
// token.
bool cKWHTMLDocument::ParseBODY()
{
    cKWHTMLBodyElement* body = mRoot.get();
    if (GetToken() == kHTMLTag_BODY)
    {
        const std::optional<std::string> background = Attribute("BACKGROUND");
        if (const std::optional<std::string> colour = Attribute("BGCOLOR"))
        {
            Uint32 value = kHTMLColourPreset;
            LookupHtmlColour(*colour, value);
            // The background keeps the looked-up value as it is, while the link and text colours
            // below go through MakeColour. The two kinds of value should not be mixed.
            body->backgroundColour = value;
        }
        if (const std::optional<Uint32> colour = AttributeColour("LINK"))
            body->linkColour = *colour;
        if (const std::optional<Uint32> colour = AttributeColour("ALINK"))
            body->activeColour = *colour;
        if (const std::optional<Uint32> colour = AttributeColour("VLINK"))
            body->visitedColour = *colour;
        if (const std::optional<Uint32> colour = AttributeColour("TEXT"))
        {
            // The text colour goes into the running style rather than the element, and there is no
            // push, so it holds for the rest of the page wherever an inner style does not replace
            // it.
            mStyle.colour = *colour;
            mStyle.link = false;
        }
        // Only the attribute's presence counts, not its value.
        if (Attribute("BGPROPERTIES"))
            body->fixedBackground = true;
        if (background && mBaseURL)
            RequestImage(body, Resolve(*background));
        NextToken(false);
    }
    bool result = true;
    for (;;)
    {
        const Uint32 token = GetToken();
        if (IsHTMLBlockToken(token))
            result = ParseBlock(body);
        else if (token == kHTMLTag_SCRIPT)
            result = SkipTo(kHTMLTag_EndSCRIPT);
        else if (IsHTMLInlineToken(token))
            result = ParseInline(body);
        else if (token == kHTMLToken_End)
            break;
        else
        {
            // Tokens that fit nowhere are stepped over, and that includes a stray end tag or the
            // body's own. Content that follows such a tag is thus still added to the body; the
            // normal way out is kHTMLToken_End.
            NextToken(false);
            continue;
        }
        // The next token is read before the result is tested, so after a failed production the end
        // tag check below looks at the token that follows it.
        NextToken(false);
        if (!result)
            break;
    }
    if (GetToken() != kHTMLTag_EndBODY)
        PushBack();
    return result;
}

// Gives false for a token in neither set. The loops that call it have already tested for that and
// ignore the result, so a failed child does not stop its siblings.
bool cKWHTMLDocument::ParseFlow(cKWHTMLElement* parent)
{
    if (IsHTMLInlineToken(GetToken()))
        return ParseInline(parent);
    if (IsHTMLBlockToken(GetToken()))
        return ParseBlock(parent);
    return false;
}

// Reads on from the parent's start tag and returns with the current token being the first that is
// neither inline nor block, normally the parent's end tag. The caller must check which it is. The
// result is the last child's, or true when there was no child.
bool cKWHTMLDocument::ParseInlineAndBlock(cKWHTMLElement* parent)
{
    bool result = true;
    for (NextToken(false); IsHTMLInlineToken(GetToken()) || IsHTMLBlockToken(GetToken());
         NextToken(false))
        result = IsHTMLInlineToken(GetToken()) ? ParseInline(parent) : ParseBlock(parent);
    return result;
}

// A production leaves the tokenizer so that the caller's next NextToken gives what follows the
// construct: it stops on its own end tag, or pushes back a token that belongs to someone else.
// Content loops rely on this and advance exactly once after each child.
bool cKWHTMLDocument::ParseBlock(cKWHTMLElement* parent)
{
    const cHTMLNestingLevel level(mNesting);
    switch (GetToken())
    {
        case kHTMLTag_P:
        {
            auto paragraph = std::make_unique<cKWHTMLParagraphElement>();
            for (NextToken(false); IsHTMLInlineToken(GetToken()); NextToken(false))
                ParseInline(paragraph.get());
            // The end tag may be missing. In "<P>one<P>two" the second P stops the loop and is
            // pushed back, the first paragraph is added, and the caller then starts the second as
            // a sibling. The paragraph is added even when it is empty.
            if (GetToken() != kHTMLTag_EndP)
                PushBack();
            parent->AddChild(paragraph.release());
            return true;
        }
        case kHTMLTag_PRE:
            // No element is made: the content goes straight into the parent and only the style
            // marks it as preformatted, so the push and the pop must stay paired around the loop.
            PushStyle();
            mStyle.family = 2;
            mStyle.preformatted = true;
            for (NextToken(false); IsHTMLInlineToken(GetToken()); NextToken(false))
                ParseInline(parent);
            // Only inline content is kept. A block tag ends the loop, and what lies between it and
            // the end tag is passed over.
            if (GetToken() != kHTMLTag_EndPRE)
                SkipTo(kHTMLTag_EndPRE);
            PopStyle();
            return true;
        case kHTMLTag_H1:
        case kHTMLTag_H2:
        case kHTMLTag_H3:
        case kHTMLTag_H4:
        case kHTMLTag_H5:
        case kHTMLTag_H6:
            return ParseHeading(parent);
        case kHTMLTag_UL:
        case kHTMLTag_OL:
            return ParseList(parent);
        case kHTMLTag_DL:
            return ParseDL(parent);
        case kHTMLTag_DIV:
        {
            const std::optional<std::string> align = Attribute("ALIGN");
            // A DIV without ALIGN keeps the alignment of its surroundings; it is handed on as the
            // new value so that the push and pop work the same in both cases.
            return ParseAlignedBlock(parent, kHTMLTag_EndDIV,
                                     align ? ParseHorizontalAlign(*align) : mAlignment);
        }
        case kHTMLTag_CENTER:
            return ParseAlignedBlock(parent, kHTMLTag_EndCENTER, 1);
        case kHTMLTag_BLOCKQUOTE:
            return ParseBlockContainer(parent, std::make_unique<cKWHTMLQuoteElement>(),
                                       kHTMLTag_EndBLOCKQUOTE);
        case kHTMLTag_FORM:
            return ParseBlockContainer(parent, std::make_unique<cKWHTMLFormElement>(),
                                       kHTMLTag_EndFORM);
        case kHTMLTag_HR:
            return ParseHR(parent);
        case kHTMLTag_TABLE:
            return ParseTABLE(parent);
        case kHTMLTag_NOSCRIPT:
        case kHTMLTag_FIELDSET:
        case kHTMLTag_ADDRESS:
            // Tag numbers come in pairs, the end tag being the start tag plus one. The parser
            // counts on this in many places, so a tag added to the numbering must keep the pairs
            // intact.
            SkipTo(GetToken() + 1);
            return true;
        default:
            return false;
    }
}

// The division joins its parent before its content is read, so it stays in the tree even when it
// is empty or its end tag is missing. ParseBlockContainer, by contrast, adds its block at the end
// and only when it has children.
bool cKWHTMLDocument::ParseAlignedBlock(cKWHTMLElement* parent, Uint32 endTag, Uint32 alignment)
{
    cKWHTMLDivisionElement* block = new cKWHTMLDivisionElement;
    parent->AddChild(block);
    PushAlignment();
    mAlignment = alignment;
    for (NextToken(false); IsHTMLInlineToken(GetToken()) || IsHTMLBlockToken(GetToken());
         NextToken(false))
        ParseFlow(block);
    if (GetToken() != endTag)
        SkipTo(endTag);
    PopAlignment();
    return true;
}

bool cKWHTMLDocument::ParseBlockContainer(cKWHTMLElement* parent,
                                          std::unique_ptr<cKWHTMLContainer> block, Uint32 endTag)
{
    for (;;)
    {
        NextToken(false);
        const Uint32 token = GetToken();
        if (token == kHTMLTag_SCRIPT)
            SkipTo(kHTMLTag_EndSCRIPT);
        else if (token == kHTMLTag_FORM && endTag == kHTMLTag_EndFORM)
            SkipTo(kHTMLTag_EndFORM);
        else if (IsHTMLBlockToken(token))
            ParseBlock(block.get());
        else if (IsHTMLInlineToken(token))
            ParseInline(block.get());
        else
            break;
    }
    if (GetToken() != endTag)
        SkipTo(endTag);
    if (block->HasChildren())
        parent->AddChild(block.release());
    return true;
}

bool cKWHTMLDocument::ParseHeading(cKWHTMLElement* parent)
{
    // Indexed by heading level through the paired tag numbers: H3 lies four above H1, 4 / 2 is 2,
    // and the size is 28. This needs H1 to H6 to be numbered consecutively with their end tags
    // between them.
    static constexpr Uint32 kHeadingSizes[] = {40, 32, 28, 24, 20, 16};
    const Uint32 token = GetToken();
    auto heading = std::make_unique<cKWHTMLHeadingElement>();
    PushStyle();
    mStyle.family = 9;
    mStyle.size = kHeadingSizes[(token - kHTMLTag_H1) / 2];
    // Assigned, not added as the B tag does, so a heading inside italic or underlined text starts
    // out bold only. The family is 8 plus 1: proportional, from a heading.
    mStyle.style = 1;
    ParseInlineAndBlock(heading.get());
    if (GetToken() != token + 1)
        SkipTo(token + 1);
    PopStyle();
    if (heading->HasChildren())
        parent->AddChild(heading.release());
    return true;
}

bool cKWHTMLDocument::ParseHR(cKWHTMLElement* parent)
{
    cKWHTMLRuleElement* rule = new cKWHTMLRuleElement;
    parent->AddChild(rule);
    if (const std::optional<std::string> align = Attribute("ALIGN"))
        rule->align = ParseVerticalAlign(*align);
    if (const std::optional<std::string> size = Attribute("SIZE"))
        rule->size = ReadHtmlNumber(*size);
    if (std::optional<std::string> width = Attribute("WIDTH"))
    {
        const std::size_t percent = width->find('%');
        // "50%" is cut at the sign to "50", giving a width of 50 with the percent flag set; "50"
        // alone gives the same number without the flag.
        rule->widthIsPercent = percent != std::string::npos;
        if (rule->widthIsPercent)
            width->resize(percent);
        rule->width = ReadHtmlNumber(*width);
    }
    return true;
}

// Keeps the list only if it holds something and its last child succeeded; otherwise the list and
// its contents are destroyed here and the result is false. ParseLI always succeeds, so a list that
// ends with an item is kept.
bool cKWHTMLDocument::ParseList(cKWHTMLElement* parent)
{
    const Uint32 token = GetToken();
    const bool ordered = token == kHTMLTag_OL;
    auto list = std::make_unique<cKWHTMLListElement>(ordered);
    Sint32 items = 0;
    bool result = false;
    for (;;)
    {
        NextToken(false);
        // Ordered items are numbered from 1. An unordered list passes -1, which ParseLI takes as a
        // request for a bullet.
        if (GetToken() == kHTMLTag_LI)
            result = ParseLI(list.get(), ordered ? ++items : -1);
        else if (IsHTMLBlockToken(GetToken()))
            result = ParseBlock(list.get());
        else if (IsHTMLInlineToken(GetToken()))
            result = ParseInline(list.get());
        else
            break;
    }
    if (GetToken() != token + 1)
        SkipTo(token + 1);
    if (!result || !list->HasChildren())
        return false;
    parent->AddChild(list.release());
    return true;
}

bool cKWHTMLDocument::ParseLI(cKWHTMLElement* list, Sint32 number)
{
    const cHTMLNestingLevel level(mNesting);
    cKWHTMLListItemElement* item = new cKWHTMLListItemElement;
    list->AddChild(item);
    if (number >= 0)
    {
        cPXString marker;
        // The number is padded to three places so that markers line up: 7 gives "  7. " and 12
        // gives " 12. ".
        marker.Sprintf("%3d. ", number);
        AddText(marker.str(), item);
    }
    else if (cKWHTMLImageElement* bullet = MakeBullet(false))
        item->AddChild(bullet);
    // The order of children matters: marker first, then the indent element, then the content. The
    // indent is added even when MakeBullet returned nothing.
    item->AddChild(new cKWHTMLListIndentElement);
    for (NextToken(false); IsHTMLInlineToken(GetToken()) || IsHTMLBlockToken(GetToken());
         NextToken(false))
        ParseFlow(item);
    // An item needs no end tag. Whatever stopped the loop, such as the end tag of the list itself,
    // is pushed back for ParseList to judge.
    if (GetToken() != kHTMLTag_EndLI)
        PushBack();
    return true;
}

bool cKWHTMLDocument::ParseDL(cKWHTMLElement* parent)
{
    auto list = std::make_unique<cKWHTMLContainer>(kHTMLKind_DefinitionList);
    for (;;)
    {
        NextToken(true);
        if (GetToken() == kHTMLTag_DT)
            ParseDefinitionPart(list.get(), std::make_unique<cKWHTMLTermElement>(), kHTMLTag_EndDT);
        else if (GetToken() == kHTMLTag_DD)
            ParseDefinitionPart(list.get(), std::make_unique<cKWHTMLDefinitionElement>(),
                                kHTMLTag_EndDD);
        else if (IsHTMLBlockToken(GetToken()))
            ParseBlock(list.get());
        else
            break;
    }
    // Inline content directly under the list also ends the loop, and the rest is then passed over.
    // With no end tag to be found the whole list is dropped; a closed but empty one counts as
    // success and adds nothing.
    if (GetToken() != kHTMLTag_EndDL && !SkipTo(kHTMLTag_EndDL))
        return false;
    if (list->HasChildren())
        parent->AddChild(list.release());
    return true;
}

bool cKWHTMLDocument::ParseDefinitionPart(cKWHTMLElement* list,
                                          std::unique_ptr<cKWHTMLContainer> part, Uint32 endTag)
{
    const cHTMLNestingLevel level(mNesting);
    bool result = false;
    // The loop header does not advance because the body reads the next token itself, before the
    // break. Whichever way the loop ends, the current token is the one after the last child.
    for (NextToken(false); IsHTMLInlineToken(GetToken());)
    {
        result = ParseInline(part.get());
        NextToken(false);
        if (!result)
            break;
    }
    if (GetToken() != endTag)
        PushBack();
    // A part without inline content, or whose last inline child failed, is not added. A block tag
    // ends the part too, and ParseDL then takes that block as a child of the list.
    if (result)
        list->AddChild(part.release());
    return result;
}

bool cKWHTMLDocument::ParseTABLE(cKWHTMLElement* parent)
{
    // Tables are counted apart from the general nesting. ParseBlock has already counted this level
    // in mNesting, so a nested table weighs on both counts.
    const cHTMLNestingLevel tables(mTableNesting);
    auto table = std::make_unique<cKWHTMLTableElement>();
    if (const std::optional<std::string> border = Attribute("BORDER"))
        table->border = ReadHtmlNumber(*border);
    if (const std::optional<std::string> width = Attribute("WIDTH"))
        ParseHtmlLength(*width, table->width);
    if (const std::optional<Uint32> colour = AttributeColour("BGCOLOR"))
    {
        table->backgroundColour = *colour;
        table->hasBackground = true;
    }
    if (const std::optional<std::string> padding = Attribute("CELLPADDING"))
        ParseHtmlLength(*padding, table->cellPadding);
    if (const std::optional<std::string> spacing = Attribute("CELLSPACING"))
        ParseHtmlLength(*spacing, table->cellSpacing);

    NextToken(true);
    if (GetToken() == kHTMLTag_CAPTION)
    {
        SkipTo(kHTMLTag_EndCAPTION);
        NextToken(true);
    }
    while (GetToken() == kHTMLTag_COL || GetToken() == kHTMLTag_COLGROUP)
    {
        if (GetToken() == kHTMLTag_COLGROUP)
        {
            // Reads the group's COL tags up to the first token that is not one. With COLGROUP,
            // COL, COL, TR the loop stops at TR and pushes it back, so the single NextToken below
            // reads TR again and serves a lone COL just as well.
            do
                NextToken(true);
            while (GetToken() == kHTMLTag_COL);
            PushBack();
        }
        NextToken(true);
    }
    if (GetToken() == kHTMLTag_THEAD)
    {
        ParseRowGroup(table.get(), kHTMLTag_EndTHEAD);
        NextToken(true);
    }
    if (GetToken() == kHTMLTag_TFOOT)
    {
        ParseRowGroup(table.get(), kHTMLTag_EndTFOOT);
        NextToken(true);
    }
    // Rows without a TBODY are taken as a group of their own. The loop always moves on, since each
    // pass uses up at least the TBODY or TR that started it.
    while (GetToken() == kHTMLTag_TBODY || GetToken() == kHTMLTag_TR)
    {
        ParseRowGroup(table.get(), kHTMLTag_EndTBODY);
        NextToken(true);
    }
    // A table whose end tag cannot be found is destroyed with its cells. Its anchors and waiting
    // pictures are the reason TakeStockOfTree works from the finished tree.
    const bool result = GetToken() == kHTMLTag_EndTABLE || SkipTo(kHTMLTag_EndTABLE);
    if (result)
        parent->AddChild(table.release());
    return result;
}

// May be entered on the group's tag or directly on a TR, in which case nothing is skipped first.
// Rows enter the table in source order with no mark of the group they came from, and a missing end
// tag is accepted.
bool cKWHTMLDocument::ParseRowGroup(cKWHTMLTableElement* table, Uint32 endTag)
{
    if (GetToken() != kHTMLTag_TR)
        NextToken(true);
    for (; GetToken() == kHTMLTag_TR; NextToken(true))
        ParseTR(table);
    if (GetToken() != endTag)
        PushBack();
    return true;
}

bool cKWHTMLDocument::ParseTR(cKWHTMLTableElement* table)
{
    const cHTMLNestingLevel level(mNesting);
    auto row = std::make_unique<cKWHTMLRowElement>();
    // Colours pass down from table to row to cell: each level first copies its parent's and then
    // lets its own BGCOLOR replace it. The copy must come before the attribute is read.
    if (table->hasBackground)
    {
        row->backgroundColour = table->backgroundColour;
        row->hasBackground = true;
    }
    if (const std::optional<Uint32> colour = AttributeColour("BGCOLOR"))
    {
        row->backgroundColour = *colour;
        row->hasBackground = true;
    }
    bool result = false;
    for (;;)
    {
        NextToken(true);
        if (GetToken() == kHTMLTag_TD)
            result = ParseTD(row.get());
        else if (GetToken() == kHTMLTag_TH)
            result = ParseTH(row.get());
        else
            break;
    }
    if (GetToken() != kHTMLTag_EndTR)
        PushBack();
    if (!result || !row->HasChildren())
        return false;
    // The row is held twice: the table's children own it, while the rows vector is a plain list of
    // pointers. The pointer has to be taken before release, which leaves the unique_ptr empty.
    table->rows.push_back(row.get());
    table->AddChild(row.release());
    return true;
}

bool cKWHTMLDocument::ParseTD(cKWHTMLRowElement* row)
{
    cKWHTMLCellElement* cell = new cKWHTMLCellElement;
    row->AddChild(cell);
    row->cells.push_back(cell);
    if (row->hasBackground)
    {
        cell->backgroundColour = row->backgroundColour;
        cell->hasBackground = true;
    }
    if (const std::optional<std::string> valign = Attribute("VALIGN"))
    {
        // Compared without regard to case, so "middle" gives 2. An unknown word gives 0, while a
        // missing attribute leaves the cell's own default.
        const std::string upper = HTMLUpperASCII(*valign);
        cell->verticalAlign = upper == "TOP"        ? 1
                              : upper == "MIDDLE"   ? 2
                              : upper == "BOTTOM"   ? 3
                              : upper == "BASELINE" ? 4
                                                    : 0;
    }
    if (const std::optional<std::string> width = Attribute("WIDTH"))
        ParseHtmlLength(*width, cell->width);
    if (const std::optional<Uint32> colour = AttributeColour("BGCOLOR"))
    {
        cell->backgroundColour = *colour;
        cell->hasBackground = true;
    }
    if (Attribute("NOWRAP"))
        cell->noWrap = true;
    const std::optional<std::string> align = Attribute("ALIGN");
    PushAlignment();
    // A cell does not inherit the alignment around the table: without ALIGN it starts at 0. The
    // outer value comes back with the pop after the cell's content.
    mAlignment = align ? ParseHorizontalAlign(*align) : 0;
    for (NextToken(false); IsHTMLInlineToken(GetToken()) || IsHTMLBlockToken(GetToken());
         NextToken(false))
        ParseFlow(cell);
    if (GetToken() != kHTMLTag_EndTD)
        PushBack();
    PopAlignment();
    return true;
}

bool cKWHTMLDocument::ParseTH(cKWHTMLRowElement* row)
{
    cKWHTMLHeaderCellElement* cell = new cKWHTMLHeaderCellElement;
    // Joins the row before its content is read, so even an empty header cell makes the row count
    // as having children in ParseTR.
    row->AddChild(cell);
    for (NextToken(false); IsHTMLInlineToken(GetToken()) || IsHTMLBlockToken(GetToken());
         NextToken(false))
        ParseFlow(cell);
    if (GetToken() != kHTMLTag_EndTH)
        PushBack();
    return true;
}

// Text is added at once; other tokens go to the first of the four sets that holds them. The
// nesting level is taken here, so the productions for fonts, phrases, anchors and spans need no
// guard of their own.
bool cKWHTMLDocument::ParseInline(cKWHTMLElement* parent)
{
    const cHTMLNestingLevel level(mNesting);
    const Uint32 token = GetToken();
    if (token == kHTMLToken_Text)
    {
        AddText(GetText(), parent);
        return true;
    }
    if (InSet(eHTMLTagSet::kFontStyle, token))
        return ParseFontStyle(parent);
    if (InSet(eHTMLTagSet::kPhrase, token))
        return ParsePhrase(parent);
    if (InSet(eHTMLTagSet::kSpecial, token))
        return ParseSpecial(parent);
    if (InSet(eHTMLTagSet::kFormCtrl, token))
        return ParseFormCtrl(parent);
    return false;
}

// Makes no element: the content is appended to the parent and the change lives in the running
// style. The content therefore stays in the tree even when the end tag is missing and the result
// is false.
bool cKWHTMLDocument::ParseFontStyle(cKWHTMLElement* parent)
{
    const Uint32 token = GetToken();
    PushStyle();
    switch (token)
    {
        case kHTMLTag_TT:
            // The face list must be cleared, because a non-empty one would take precedence over
            // the family. The value 10 is 8 plus 2: fixed pitch, from a code-like tag.
            mStyle.faces.clear();
            mStyle.family = 10;
            break;
        case kHTMLTag_I:
            mStyle.style |= 2;
            break;
        case kHTMLTag_B:
            mStyle.style |= 1;
            break;
        case kHTMLTag_U:
            mStyle.style |= 4;
            break;
        case kHTMLTag_STRIKE:
            mStyle.style |= 8;
            break;
        case kHTMLTag_BIG:
            // BIG and SMALL set fixed entries of the table, 18 and 12 with the initial sizes, so
            // nesting them does not enlarge or shrink any further.
            mStyle.size = mFontSizes[4];
            break;
        case kHTMLTag_SMALL:
            mStyle.size = mFontSizes[2];
            break;
        case kHTMLTag_FONT:
            if (const std::optional<std::string> size = Attribute("SIZE"))
                mStyle.size = mFontSizes[HTMLFontSizeIndex(*size)];
            if (const std::optional<Uint32> colour = AttributeColour("COLOR"))
            {
                mStyle.colour = *colour;
                // An explicit colour takes the text out of the link colouring that ParseA switched
                // on, so it keeps its own colour inside an anchor.
                mStyle.link = false;
            }
            if (const std::optional<std::string> faces = Attribute("FACE"))
            {
                mStyle.faces = *faces;
                mStyle.family = 0;
            }
            break;
        default:
            break;
    }
    ParseInlineAndBlock(parent);
    const bool result = GetToken() == token + 1 || SkipTo(token + 1);
    PopStyle();
    return result;
}

bool cKWHTMLDocument::ParsePhrase(cKWHTMLElement* parent)
{
    const Uint32 token = GetToken();
    if (!InSet(eHTMLTagSet::kPhrase, token))
        return false;
    PushStyle();
    switch (token)
    {
        case kHTMLTag_EM:
        case kHTMLTag_DFN:
        case kHTMLTag_CITE:
            mStyle.style |= 2;
            break;
        case kHTMLTag_STRONG:
            mStyle.style |= 1;
            break;
        case kHTMLTag_CODE:
        case kHTMLTag_SAMP:
        case kHTMLTag_KBD:
        case kHTMLTag_VAR:
            mStyle.faces.clear();
            mStyle.family = 10;
            break;
        default:
            break;
    }
    // Unlike ParseFontStyle this accepts inline content only: a block tag ends the phrase and the
    // rest up to the end tag is passed over. The result is true even if that end tag is never
    // found.
    for (NextToken(false); IsHTMLInlineToken(GetToken()); NextToken(false))
        ParseInline(parent);
    if (GetToken() != token + 1)
        SkipTo(token + 1);
    PopStyle();
    return true;
}

bool cKWHTMLDocument::ParseSpecial(cKWHTMLElement* parent)
{
    switch (GetToken())
    {
        case kHTMLTag_A:
            return ParseA(parent);
        case kHTMLTag_IMG:
            return ParseIMG(parent);
        case kHTMLTag_BR:
            parent->AddChild(new cKWHTMLBreakElement);
            return true;
        case kHTMLTag_SPAN:
            return ParseSPAN(parent);
        case kHTMLTag_BLINK:
            return ParseBLINK(parent);
        case kHTMLTag_MAP:
            return ParseMAP(parent);
        case kHTMLTag_SCRIPT:
        case kHTMLTag_OBJECT:
        case kHTMLTag_Q:
        case kHTMLTag_SUB:
        case kHTMLTag_SUP:
        case kHTMLTag_BDO:
            // These are passed over together with their contents. The result of the search is
            // ignored, so a missing end tag is not reported as a failure.
            SkipTo(GetToken() + 1);
            return true;
        default:
            return false;
    }
}

bool cKWHTMLDocument::ParseA(cKWHTMLElement* parent)
{
    auto anchor = std::make_unique<cKWHTMLAnchorElement>();
    if (const std::optional<std::string> href = Attribute("HREF"))
    {
        anchor->href = *href;
        if (mBaseURL)
            anchor->resolvedHref = Resolve(*href);
    }
    anchor->name = Attribute("NAME");
    PushStyle();
    mStyle.link = true;
    if (anchor->IsLink())
    {
        // Visited means that the WWW system holds the resolved address in its cache at the time of
        // the parse. Without a WWW system or a base URL a link counts as unvisited.
        const bool visited = mWWWSystem && anchor->resolvedHref &&
                             mWWWSystem->IsCached(cPXString(*anchor->resolvedHref));
        // The body's colours already include the LINK and VLINK attributes read by ParseBODY. The
        // process-wide defaults, 1 for links and 2 for visited ones, serve only when there is no
        // root.
        const Uint32 colour = visited ? (mRoot ? mRoot->visitedColour : DefaultColours()[2])
                                      : (mRoot ? mRoot->linkColour : DefaultColours()[1]);
        mStyle.style |= 4;
        mStyle.colour = colour;
    }
    ParseInlineAndBlock(anchor.get());
    const bool result = GetToken() == kHTMLTag_EndA || SkipTo(kHTMLTag_EndA);
    PopStyle();
    // The anchor's content was added to the anchor, not to the parent, so an anchor that is never
    // closed takes its text and pictures with it.
    if (!result)
        return false;
    parent->AddChild(anchor.release());
    return true;
}

bool cKWHTMLDocument::ParseIMG(cKWHTMLElement* parent)
{
    std::optional<std::string> source = Attribute("SRC");
    if (!source)
        return false;
    if (mBaseURL)
        source = Resolve(*source);
    cKWHTMLImageElement* image = new cKWHTMLImageElement(mAlignment);
    image->alt = Attribute("ALT");
    if (const std::optional<std::string> width = Attribute("WIDTH"))
        image->width = ReadHtmlNumber(*width);
    if (const std::optional<std::string> height = Attribute("HEIGHT"))
        image->height = ReadHtmlNumber(*height);
    if (const std::optional<std::string> align = Attribute("ALIGN"))
        image->verticalAlign = ParseVerticalAlign(*align);
    parent->AddChild(image);
    // Comes after the attributes are set and the parent has taken the image, so whatever the
    // request brings back meets a finished element. The request holds a bare pointer, which
    // TakeStockOfTree removes if the image does not end up in the tree.
    RequestImage(image, *source);
    return true;
}

bool cKWHTMLDocument::ParseSPAN(cKWHTMLElement* parent)
{
    auto span = std::make_unique<cKWHTMLSpanElement>();
    PushStyle();
    const std::string style = Attribute("STYLE").value_or(std::string());
    // Splits the attribute into declarations. For "color: #ff0000; font-size: 12px" the colon is
    // at 5 and the semicolon at 14, giving "color" and "#ff0000"; the next round starts at 15. The
    // last declaration needs no semicolon.
    for (std::size_t at = 0; at < style.size();)
    {
        const std::size_t colon = style.find(':', at);
        if (colon == std::string::npos)
            break;
        const std::size_t semicolon = style.find(';', colon + 1);
        const std::size_t end = semicolon == std::string::npos ? style.size() : semicolon;
        const std::string property =
            HTMLTrimmedLower(std::string_view(style).substr(at, colon - at));
        const std::string value =
            HTMLTrimmedLower(std::string_view(style).substr(colon + 1, end - colon - 1));
        if (property == "color")
        {
            unsigned long hex = 0;
            long red = 0, green = 0, blue = 0;
            if (std::sscanf(value.c_str(), "#%lx", &hex) == 1)
                mStyle.colour = MakeColour(Uint32(hex));
            else if (std::sscanf(value.c_str(), "rgb(%ld,%ld,%ld)", &red, &green, &blue) == 3)
                mStyle.colour = MakeColour(Uint32(red & 0xFF) << 16 | Uint32(green & 0xFF) << 8 |
                                           (blue & 0xFF));
        }
        else if (property == "text-decoration")
        {
            // Clears only the underline, which lets a span inside a link remove the one ParseA
            // set; strike-through is untouched.
            if (value == "none")
                mStyle.style &= ~4u;
            else if (value == "underline")
                mStyle.style |= 4;
            else if (value == "line-through")
                mStyle.style |= 8;
        }
        else if (property == "font-family")
        {
            mStyle.faces = value;
            mStyle.family = 0;
        }
        else if (property == "font-size")
        {
            // Points and pixels are taken as the same number, and the conversion stops at the
            // unit, so "12pt" gives 12. Other units keep the inherited size.
            if (value.find("px") != std::string::npos || value.find("pt") != std::string::npos)
                mStyle.size = Uint32(std::strtoul(value.c_str(), nullptr, 10));
            // Also checks an inherited size, so after a font-size declaration the size lies
            // between 1 and 255, with 14 standing in for anything else.
            if (mStyle.size == 0 || mStyle.size >= 256)
                mStyle.size = 14;
        }
        if (semicolon == std::string::npos)
            break;
        at = semicolon + 1;
    }
    ParseInlineAndBlock(span.get());
    const bool result = GetToken() == kHTMLTag_EndSPAN || SkipTo(kHTMLTag_EndSPAN);
    PopStyle();
    if (result)
        parent->AddChild(span.release());
    return result;
}

bool cKWHTMLDocument::ParseBLINK(cKWHTMLElement* parent)
{
    auto blink = std::make_unique<cKWHTMLBlinkElement>();
    ParseInlineAndBlock(blink.get());
    // Set before the end tag is looked for, so HasBlink tells that a BLINK tag was met, not that
    // the tree holds such an element.
    mbHasBlink = true;
    if (GetToken() != kHTMLTag_EndBLINK && !SkipTo(kHTMLTag_EndBLINK))
        return false;
    parent->AddChild(blink.release());
    return true;
}

bool cKWHTMLDocument::ParseMAP(cKWHTMLElement* parent)
{
    auto map = std::make_unique<cKWHTMLMapElement>();
    map->name = Attribute("NAME");
    bool result = false;
    NextToken(false);
    // The first token decides the form: a run of AREA tags, or block content. One area is enough
    // for the map to be kept, while in the block form the last block's result decides. A map with
    // neither is dropped and reported as false.
    if (GetToken() == kHTMLTag_AREA)
    {
        for (; GetToken() == kHTMLTag_AREA; NextToken(false))
        {
            auto area = std::make_unique<cKWHTMLAreaElement>();
            if (const std::optional<std::string> shape = Attribute("SHAPE"))
            {
                const std::string upper = HTMLUpperASCII(*shape);
                area->shape = upper == "DEFAULT"  ? 1
                              : upper == "RECT"   ? 2
                              : upper == "CIRCLE" ? 3
                              : upper == "POLY"   ? 4
                                                  : 0;
            }
            map->AddChild(area.release());
            result = true;
        }
    }
    else
    {
        for (; IsHTMLBlockToken(GetToken()); NextToken(false))
            result = ParseBlock(map.get());
    }
    if (GetToken() != kHTMLTag_EndMAP)
        SkipTo(kHTMLTag_EndMAP);
    if (!result)
        return false;
    parent->AddChild(map.release());
    return true;
}

bool cKWHTMLDocument::ParseFormCtrl(cKWHTMLElement* parent)
{
    switch (GetToken())
    {
        case kHTMLTag_INPUT:
            // INPUT has no end tag to look for, so the caller simply moves on from this token.
            parent->AddChild(new cKWHTMLInputElement);
            return true;
        case kHTMLTag_SELECT:
            return ParseSELECT(parent);
        case kHTMLTag_TEXTAREA:
        case kHTMLTag_LABEL:
        case kHTMLTag_BUTTON:
            SkipTo(GetToken() + 1);
            return true;
        default:
            return false;
    }
}

bool cKWHTMLDocument::ParseSELECT(cKWHTMLElement* parent)
{
    auto select = std::make_unique<cKWHTMLSelectElement>();
    for (;;)
    {
        NextToken(true);
        if (GetToken() == kHTMLTag_OPTION)
        {
            auto option = std::make_unique<cKWHTMLOptionElement>();
            NextToken(false);
            if (GetToken() == kHTMLToken_Text)
            {
                AddText(GetText(), option.get());
                // Only an option with text joins the list; one without is freed at the end of this
                // pass.
                select->AddChild(option.release());
                // The option's text is read: its end tag, when there is one, follows.
                NextToken(false);
            }
            // An option may lack its end tag: in "<OPTION>a<OPTION>b" the second tag is pushed
            // back and the outer loop reads it as the next option.
            if (GetToken() != kHTMLTag_EndOPTION)
                PushBack();
        }
        else if (GetToken() == kHTMLTag_OPTGROUP)
            SkipTo(kHTMLTag_EndOPTGROUP);
        else
            break;
    }
    // A list that is never closed is dropped with its options. One that is closed but empty
    // succeeds without adding anything to the parent.
    if (GetToken() != kHTMLTag_EndSELECT && !SkipTo(kHTMLTag_EndSELECT))
        return false;
    if (select->HasChildren())
        parent->AddChild(select.release());
    return true;
}
