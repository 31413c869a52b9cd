/*
 * Translates upper-case tag names into numeric ids, and tells of an id whether it opens an element
 * and which content groups it belongs to. The three queries share one table object, which the
 * first call to reach it builds in full; afterwards it is only read, so queries need no lock. Text
 * is looked at only when a name is turned into its id; the other two questions work on the id
 * alone. The larger groups are put together from the smaller ones while the object is built, so
 * the order of those steps matters.
 */
#include "web/html/HTMLTags.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// One row of the name table. A closing tag is a row of its own with the slash as part of its name,
// so "B" and "/B" lead to two different ids.
struct HTMLTagName
{
    const char* name;
    Uint32 id;
};

// The lookup compares names exactly, so a row must be in upper case. Elements such as BR, IMG,
// INPUT and HR have no row with a slash, so "/BR" comes out as an unknown token. Each id is also
// used as an index into the start tag flags and must not exceed kHTMLTag_EndNOBR.
constexpr HTMLTagName kHTMLTagNames[] = {
    {"!DOCTYPE", kHTMLTag_DOCTYPE},
    {"HTML", kHTMLTag_HTML},
    {"/HTML", kHTMLTag_EndHTML},
    {"HEAD", kHTMLTag_HEAD},
    {"/HEAD", kHTMLTag_EndHEAD},
    {"BODY", kHTMLTag_BODY},
    {"/BODY", kHTMLTag_EndBODY},
    {"TITLE", kHTMLTag_TITLE},
    {"/TITLE", kHTMLTag_EndTITLE},
    {"BASE", kHTMLTag_BASE},
    {"STYLE", kHTMLTag_STYLE},
    {"/STYLE", kHTMLTag_EndSTYLE},
    {"META", kHTMLTag_META},
    {"LINK", kHTMLTag_LINK},
    {"ISINDEX", kHTMLTag_ISINDEX},
    {"TT", kHTMLTag_TT},
    {"/TT", kHTMLTag_EndTT},
    {"I", kHTMLTag_I},
    {"/I", kHTMLTag_EndI},
    {"B", kHTMLTag_B},
    {"/B", kHTMLTag_EndB},
    {"STRIKE", kHTMLTag_STRIKE},
    {"/STRIKE", kHTMLTag_EndSTRIKE},
    {"BIG", kHTMLTag_BIG},
    {"/BIG", kHTMLTag_EndBIG},
    {"SMALL", kHTMLTag_SMALL},
    {"/SMALL", kHTMLTag_EndSMALL},
    {"U", kHTMLTag_U},
    {"/U", kHTMLTag_EndU},
    {"FONT", kHTMLTag_FONT},
    {"/FONT", kHTMLTag_EndFONT},
    {"EM", kHTMLTag_EM},
    {"/EM", kHTMLTag_EndEM},
    {"STRONG", kHTMLTag_STRONG},
    {"/STRONG", kHTMLTag_EndSTRONG},
    {"DFN", kHTMLTag_DFN},
    {"/DFN", kHTMLTag_EndDFN},
    {"CODE", kHTMLTag_CODE},
    {"/CODE", kHTMLTag_EndCODE},
    {"SAMP", kHTMLTag_SAMP},
    {"/SAMP", kHTMLTag_EndSAMP},
    {"KBD", kHTMLTag_KBD},
    {"/KBD", kHTMLTag_EndKBD},
    {"VAR", kHTMLTag_VAR},
    {"/VAR", kHTMLTag_EndVAR},
    {"CITE", kHTMLTag_CITE},
    {"/CITE", kHTMLTag_EndCITE},
    {"ABBR", kHTMLTag_ABBR},
    {"/ABBR", kHTMLTag_EndABBR},
    {"ACRONYM", kHTMLTag_ACRONYM},
    {"/ACRONYM", kHTMLTag_EndACRONYM},
    {"A", kHTMLTag_A},
    {"/A", kHTMLTag_EndA},
    {"IMG", kHTMLTag_IMG},
    {"OBJECT", kHTMLTag_OBJECT},
    {"/OBJECT", kHTMLTag_EndOBJECT},
    {"BR", kHTMLTag_BR},
    {"SCRIPT", kHTMLTag_SCRIPT},
    {"/SCRIPT", kHTMLTag_EndSCRIPT},
    {"MAP", kHTMLTag_MAP},
    {"/MAP", kHTMLTag_EndMAP},
    {"Q", kHTMLTag_Q},
    {"/Q", kHTMLTag_EndQ},
    {"SUB", kHTMLTag_SUB},
    {"/SUB", kHTMLTag_EndSUB},
    {"SUP", kHTMLTag_SUP},
    {"/SUP", kHTMLTag_EndSUP},
    {"SPAN", kHTMLTag_SPAN},
    {"/SPAN", kHTMLTag_EndSPAN},
    {"BDO", kHTMLTag_BDO},
    {"/BDO", kHTMLTag_EndBDO},
    {"BLINK", kHTMLTag_BLINK},
    {"/BLINK", kHTMLTag_EndBLINK},
    {"INPUT", kHTMLTag_INPUT},
    {"SELECT", kHTMLTag_SELECT},
    {"/SELECT", kHTMLTag_EndSELECT},
    {"OPTION", kHTMLTag_OPTION},
    {"/OPTION", kHTMLTag_EndOPTION},
    {"OPTGROUP", kHTMLTag_OPTGROUP},
    {"/OPTGROUP", kHTMLTag_EndOPTGROUP},
    {"TEXTAREA", kHTMLTag_TEXTAREA},
    {"/TEXTAREA", kHTMLTag_EndTEXTAREA},
    {"LABEL", kHTMLTag_LABEL},
    {"/LABEL", kHTMLTag_EndLABEL},
    {"BUTTON", kHTMLTag_BUTTON},
    {"/BUTTON", kHTMLTag_EndBUTTON},
    {"H1", kHTMLTag_H1},
    {"/H1", kHTMLTag_EndH1},
    {"H2", kHTMLTag_H2},
    {"/H2", kHTMLTag_EndH2},
    {"H3", kHTMLTag_H3},
    {"/H3", kHTMLTag_EndH3},
    {"H4", kHTMLTag_H4},
    {"/H4", kHTMLTag_EndH4},
    {"H5", kHTMLTag_H5},
    {"/H5", kHTMLTag_EndH5},
    {"H6", kHTMLTag_H6},
    {"/H6", kHTMLTag_EndH6},
    {"P", kHTMLTag_P},
    {"/P", kHTMLTag_EndP},
    {"PRE", kHTMLTag_PRE},
    {"/PRE", kHTMLTag_EndPRE},
    {"UL", kHTMLTag_UL},
    {"/UL", kHTMLTag_EndUL},
    {"OL", kHTMLTag_OL},
    {"/OL", kHTMLTag_EndOL},
    {"DL", kHTMLTag_DL},
    {"/DL", kHTMLTag_EndDL},
    {"DIV", kHTMLTag_DIV},
    {"/DIV", kHTMLTag_EndDIV},
    {"NOSCRIPT", kHTMLTag_NOSCRIPT},
    {"/NOSCRIPT", kHTMLTag_EndNOSCRIPT},
    {"BLOCKQUOTE", kHTMLTag_BLOCKQUOTE},
    {"/BLOCKQUOTE", kHTMLTag_EndBLOCKQUOTE},
    {"FORM", kHTMLTag_FORM},
    {"/FORM", kHTMLTag_EndFORM},
    {"HR", kHTMLTag_HR},
    {"TABLE", kHTMLTag_TABLE},
    {"/TABLE", kHTMLTag_EndTABLE},
    {"FIELDSET", kHTMLTag_FIELDSET},
    {"/FIELDSET", kHTMLTag_EndFIELDSET},
    {"ADDRESS", kHTMLTag_ADDRESS},
    {"/ADDRESS", kHTMLTag_EndADDRESS},
    {"CENTER", kHTMLTag_CENTER},
    {"/CENTER", kHTMLTag_EndCENTER},
    {"DIR", kHTMLTag_DIR},
    {"/DIR", kHTMLTag_EndDIR},
    {"MENU", kHTMLTag_MENU},
    {"/MENU", kHTMLTag_EndMENU},
    {"CAPTION", kHTMLTag_CAPTION},
    {"/CAPTION", kHTMLTag_EndCAPTION},
    {"COL", kHTMLTag_COL},
    {"COLGROUP", kHTMLTag_COLGROUP},
    {"/COLGROUP", kHTMLTag_EndCOLGROUP},
    {"THEAD", kHTMLTag_THEAD},
    {"/THEAD", kHTMLTag_EndTHEAD},
    {"TBODY", kHTMLTag_TBODY},
    {"/TBODY", kHTMLTag_EndTBODY},
    {"TFOOT", kHTMLTag_TFOOT},
    {"/TFOOT", kHTMLTag_EndTFOOT},
    {"TD", kHTMLTag_TD},
    {"/TD", kHTMLTag_EndTD},
    {"TH", kHTMLTag_TH},
    {"/TH", kHTMLTag_EndTH},
    {"TR", kHTMLTag_TR},
    {"/TR", kHTMLTag_EndTR},
    {"LI", kHTMLTag_LI},
    {"/LI", kHTMLTag_EndLI},
    {"DT", kHTMLTag_DT},
    {"/DT", kHTMLTag_EndDT},
    {"DD", kHTMLTag_DD},
    {"/DD", kHTMLTag_EndDD},
    {"AREA", kHTMLTag_AREA},
    {"FRAMESET", kHTMLTag_FRAMESET},
    {"/FRAMESET", kHTMLTag_EndFRAMESET},
    {"FRAME", kHTMLTag_FRAME},
    {"NOFRAMES", kHTMLTag_NOFRAMES},
    {"/NOFRAMES", kHTMLTag_EndNOFRAMES},
    {"NOBR", kHTMLTag_NOBR},
    {"/NOBR", kHTMLTag_EndNOBR},
};
// A row added or dropped without a matching change of the count stops the build. Only the number
// of rows is compared; the pairing of name and id is up to whoever edits the table.
static_assert(sizeof(kHTMLTagNames) / sizeof(kHTMLTagNames[0]) == kHTMLTagCount);

// The table and sets are built once per process; a function-local static makes two documents
// constructed at once on two threads share one safely built copy.
struct HTMLTagTables
{
    std::unordered_map<std::string, Uint32> byName;
    // Indexed directly by tag id.
    std::vector<bool> startTag;
    // One list per eHTMLTagSet value, with the enumerator itself as the index. A new group needs a
    // larger array as well as a new enumerator.
    std::vector<Uint32> sets[9];

    // The 100 is only a starting number of buckets; the map grows past it as rows are added. The
    // flags reach up to the highest id used as an index, and an id without a row keeps false.
    HTMLTagTables() : byName(100), startTag(kHTMLTag_EndNOBR + 1, false)
    {
        for (const HTMLTagName& tag : kHTMLTagNames)
        {
            byName.emplace(tag.name, tag.id);
            // "B" gives true and "/B" gives false. "!DOCTYPE" counts as a start tag too, as only a
            // leading slash marks an end.
            startTag[tag.id] = tag.name[0] != '/';
        }
        // The references taken here and below point at elements of a fixed array, so they stay
        // valid while the other lists grow.
        std::vector<Uint32>& fontStyle = Set(eHTMLTagSet::kFontStyle);
        fontStyle = {kHTMLTag_TT,  kHTMLTag_I,     kHTMLTag_B,    kHTMLTag_STRIKE,
                     kHTMLTag_BIG, kHTMLTag_SMALL, kHTMLTag_FONT, kHTMLTag_U};
        std::vector<Uint32>& phrase = Set(eHTMLTagSet::kPhrase);
        phrase = {kHTMLTag_EM,  kHTMLTag_STRONG, kHTMLTag_DFN,  kHTMLTag_CODE, kHTMLTag_SAMP,
                  kHTMLTag_KBD, kHTMLTag_VAR,    kHTMLTag_CITE, kHTMLTag_ABBR, kHTMLTag_ACRONYM};
        std::vector<Uint32>& special = Set(eHTMLTagSet::kSpecial);
        special = {kHTMLTag_A,      kHTMLTag_IMG,  kHTMLTag_OBJECT, kHTMLTag_BR,
                   kHTMLTag_SCRIPT, kHTMLTag_MAP,  kHTMLTag_Q,      kHTMLTag_SUB,
                   kHTMLTag_SUP,    kHTMLTag_SPAN, kHTMLTag_BDO,    kHTMLTag_BLINK};
        std::vector<Uint32>& formCtrl = Set(eHTMLTagSet::kFormCtrl);
        formCtrl = {kHTMLTag_INPUT, kHTMLTag_SELECT, kHTMLTag_TEXTAREA, kHTMLTag_LABEL,
                    kHTMLTag_BUTTON};
        std::vector<Uint32>& inlineSet = Set(eHTMLTagSet::kInline);
        // Plain text is a token and not a tag; listing it here lets InSet accept text wherever
        // inline content is allowed.
        inlineSet = {kHTMLToken_Text};
        // Copies the members, so the four groups must be filled before this loop: 1 text token + 8
        // + 10 + 12 + 5 gives 36 entries.
        for (const std::vector<Uint32>* part : {&fontStyle, &phrase, &special, &formCtrl})
            inlineSet.insert(inlineSet.end(), part->begin(), part->end());
        std::vector<Uint32>& heading = Set(eHTMLTagSet::kHeading);
        heading = {kHTMLTag_H1, kHTMLTag_H2, kHTMLTag_H3, kHTMLTag_H4, kHTMLTag_H5, kHTMLTag_H6};
        std::vector<Uint32>& list = Set(eHTMLTagSet::kList);
        list = {kHTMLTag_UL, kHTMLTag_OL};
        std::vector<Uint32>& block = Set(eHTMLTagSet::kBlock);
        block = {kHTMLTag_P};
        // Headings and lists are copied in as well, and so must come first: 1 + 6 + 2 + 11 gives
        // 20 entries.
        block.insert(block.end(), heading.begin(), heading.end());
        block.insert(block.end(), list.begin(), list.end());
        block.insert(block.end(), {kHTMLTag_PRE, kHTMLTag_DL, kHTMLTag_DIV, kHTMLTag_NOSCRIPT,
                                   kHTMLTag_BLOCKQUOTE, kHTMLTag_FORM, kHTMLTag_HR, kHTMLTag_TABLE,
                                   kHTMLTag_FIELDSET, kHTMLTag_ADDRESS, kHTMLTag_CENTER});
        std::vector<Uint32>& flow = Set(eHTMLTagSet::kFlow);
        // Flow is inline plus block, 36 + 20 = 56 entries. It is a copy: a member added to either
        // group after this point would be missing here.
        flow = inlineSet;
        flow.insert(flow.end(), block.begin(), block.end());
    }
    // The value is not range-checked; it must be one of the nine groups.
    std::vector<Uint32>& Set(eHTMLTagSet set) { return sets[static_cast<Uint32>(set)]; }
};

const HTMLTagTables& TagTables()
{
    static const HTMLTagTables tables;
    return tables;
}
} // namespace

// The caller must have put the name in upper case: "B" is found, "b" is not. The map is keyed by
// std::string, so the view is copied into a temporary for the search. An empty name matches no row
// and gives kHTMLToken_Unknown.
Uint32 LookupTag(std::string_view upperName)
{
    const HTMLTagTables& tables = TagTables();
    const auto found = tables.byName.find(std::string(upperName));
    return found == tables.byName.end() ? kHTMLToken_Unknown : found->second;
}

// A linear search, at most 56 comparisons for the flow group. The groups hold start tags and the
// text token, so the id of a closing tag is in none of them.
bool InSet(eHTMLTagSet set, Uint32 id)
{
    for (const Uint32 member : TagTables().sets[static_cast<Uint32>(set)])
        if (member == id)
            return true;
    return false;
}

bool IsStartTag(Uint32 id)
{
    const HTMLTagTables& tables = TagTables();
    // The size test comes first because operator[] does not check its index; an id beyond the
    // flags is answered with false.
    return id < tables.startTag.size() && tables.startTag[id];
}
