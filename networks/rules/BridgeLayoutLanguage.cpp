/*
 * Reads a text of bridge layouts and stores them by length in bridges that the caller has already
 * listed. The parser descends from the top statements into bridges, from there into layout bodies,
 * and then into the pieces of a line, taking tokens from one shared scanner. Named sections are
 * kept in scopes for later lines to copy, while layouts given by length go straight into the
 * bridge. A layout grows as a list of pieces with a list of step levels, whose last entry is the
 * height on which the next piece is based. The first error is logged and ends the reading, and
 * what was stored before it remains.
 */
#include "networks/rules/NetworkTypeRules.h"

#include "framework/KWLog.h"
#include "networks/rules/RuleTextScanner.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

// No bridge is longer than this many runs, so no repetition needs more.
constexpr Uint32 kBridgeLayoutLongestBridge = 100000;

using tBridgeLayoutScope = std::map<std::string, BridgeLayout>;

// Serves for one pass over one text. It keeps a reference to the entries and pointers into them,
// so the list must outlive the parser and must not be resized while it runs.
class BridgeLayoutParser
{
public:
    // A piecesPerStep of 0 is taken as 1, because the count is used as a divisor when steps are
    // completed.
    BridgeLayoutParser(std::vector<BridgeEntry>& entries, std::string_view text,
                       Uint32 piecesPerStep, const char* name)
        : mEntries(entries), mScanner(text), mPiecesPerStep(piecesPerStep == 0 ? 1 : piecesPerStep),
          mName(name)
    {
    }

    bool Parse()
    {
        // The outermost scope has to exist before the first section, which stores its layout in
        // the last scope.
        mScopes.emplace_back();
        for (;;)
        {
            const Sint32 token = mScanner.NextToken();
            // The scanner gives the same token for the end of a statement and the end of the text,
            // so the text is asked which it was. An empty statement is skipped.
            if (token == RuleTextScanner::kEnd)
            {
                if (mScanner.AtEndOfText())
                    return true;
                continue;
            }
            if (token != RuleTextScanner::kWord)
                return Fail("expected a statement");
            const std::string& word = mScanner.GetWord();
            // Ends the reading with success; whatever follows in the text is not looked at.
            if (word == "stop")
                return true;
            if (word == "section")
            {
                if (!Section())
                    return false;
            }
            else if (word == "bridge")
            {
                if (!Bridge())
                    return false;
            }
            else
                return Fail("expected a statement");
        }
    }

private:
    // Returns false so that callers can log and leave in one statement. Functions that return a
    // pointer call it and then return null themselves.
    bool Fail(const char* reason)
    {
        KWLogWarning("Warning: ReadBridgeLayouts : %s line %u: %s; the rest is not read\n", mName,
                     mScanner.GetLine(), reason);
        return false;
    }

    // Takes a token from the scanner even when the answer is false, so it suits places where a
    // false answer ends the parse.
    bool StatementEnds() { return mScanner.NextToken() == RuleTextScanner::kEnd; }

    bool Section()
    {
        if (mScanner.NextToken() != RuleTextScanner::kWord)
            return Fail("expected a section name");
        // The name is entered in the innermost scope before its body is read, so a body that names
        // itself does find the layout and is turned away in Copy. Map entries do not move when
        // others are added, so the reference stays good throughout the body.
        return Body(mScopes.back()[mScanner.GetWord()]);
    }

    bool Bridge()
    {
        if (mScanner.NextToken() != RuleTextScanner::kInteger)
            return Fail("expected a bridge id");
        const Uint32 id = mScanner.GetInteger();
        if (!StatementEnds())
            return Fail("expected the end of the bridge line");
        mBridge = nullptr;
        // Bridges are looked up and not created here: an unknown id is an error, and the first
        // entry with the id is the one filled.
        for (BridgeEntry& entry : mEntries)
            if (entry.id == id)
            {
                mBridge = &entry;
                break;
            }
        if (!mBridge)
            return Fail("no bridge of that id");
        // Sections inside the bridge go into a scope of their own, which is dropped at the
        // bridge's end, so the next bridge cannot refer to them.
        mScopes.emplace_back();
        for (;;)
        {
            const Sint32 token = mScanner.NextToken();
            if (token == RuleTextScanner::kEnd)
            {
                // A text that stops inside a bridge is accepted as though the bridge had been
                // closed.
                if (mScanner.AtEndOfText())
                    return true;
                continue;
            }
            if (token != RuleTextScanner::kWord)
                return Fail("expected a bridge statement");
            const std::string& word = mScanner.GetWord();
            if (word == "section")
            {
                if (!Section())
                    return false;
            }
            else if (word == "length")
            {
                if (mScanner.NextToken() != RuleTextScanner::kInteger)
                    return Fail("expected a length");
                const Uint32 length = mScanner.GetInteger();
                if (!StatementEnds())
                    return Fail("expected the end of the length line");
                // Both limits are allowed: with a range of 3 to 10, lengths 3 and 10 pass and 11
                // fails. The check has to come before the lookup below, which creates the entry
                // and would make the length look as if it had been given already.
                if (length < mBridge->minLength || length > mBridge->maxLength ||
                    mBridge->layouts.count(length))
                    return Fail("length outside the bridge or given twice");
                // The layout is built in place, so when the body fails its unfinished layout stays
                // in the bridge and the caller has the false result to go by.
                if (!Body(mBridge->layouts[length]))
                    return false;
            }
            else if (word == "end")
            {
                if (!StatementEnds())
                    return Fail("expected the end of the end line");
                mScopes.pop_back();
                mBridge = nullptr;
                return true;
            }
            else
                return Fail("expected a bridge statement");
        }
    }

    // The layout's body: pieces until "end" or the end of the text, then shifted by its height.
    bool Body(BridgeLayout& layout)
    {
        // Marks the layout under construction for Copy, which must not read from the layout it is
        // adding to.
        mpBuilding = &layout;
        // The first step starts at level 0. This entry must exist before a piece is added, since
        // Literal and Copy read the last level as their base.
        layout.levels.push_back(0);
        // The height is applied once the body is complete, so its statement may stand before or
        // after the pieces, and the last one given counts.
        Float32 height = 0;
        // Errors leave the loop and not the function, so that the shift and the reset of
        // mpBuilding below still take place.
        bool ok = true;
        for (;;)
        {
            const Sint32 token = mScanner.NextToken();
            if (token == RuleTextScanner::kEnd)
            {
                if (mScanner.AtEndOfText())
                    break;
                continue;
            }
            if (token != RuleTextScanner::kWord)
            {
                ok = Fail("expected a body statement");
                break;
            }
            const std::string word = mScanner.GetWord();
            if (word == "end")
            {
                if (!StatementEnds())
                    ok = Fail("expected the end of the end line");
                break;
            }
            if (word == "height")
            {
                const Sint32 number = mScanner.NextToken();
                if ((number != RuleTextScanner::kInteger && number != RuleTextScanner::kReal))
                {
                    ok = Fail("expected a height");
                    break;
                }
                height = mScanner.GetNumber();
                if (!StatementEnds())
                {
                    ok = Fail("expected the end of the height line");
                    break;
                }
            }
            else if (word == "piece")
            {
                if (!Pieces(layout))
                {
                    ok = false;
                    break;
                }
            }
            else
            {
                ok = Fail("expected a body statement");
                break;
            }
        }
        // Pieces and levels move by the same amount, so their heights relative to one another are
        // kept. With a height of 12 a piece at 3 ends at 15 and the first level at 12.
        for (BridgeLayoutPiece& piece : layout.pieces)
            piece.height += height;
        for (Float32& level : layout.levels)
            level += height;
        mpBuilding = nullptr;
        return ok;
    }

    bool Pieces(BridgeLayout& layout)
    {
        // One piece statement may list several items up to its end, each a literal in angle
        // brackets or a reference, with an optional count in front, as in 3*name.
        for (Sint32 token = mScanner.NextToken(); token != RuleTextScanner::kEnd;
             token = mScanner.NextToken())
        {
            Uint32 repeat = 1;
            if (token == RuleTextScanner::kInteger)
            {
                repeat = mScanner.GetInteger();
                // A number can only be a repetition count here, since a literal starts with '<'
                // and a reference with a word. A count of 0 is accepted and adds nothing.
                if (mScanner.NextToken() != '*')
                    return Fail("expected '*' after a repetition count");
                if (repeat > kBridgeLayoutLongestBridge)
                    return Fail("repetition count beyond the longest bridge");
                token = mScanner.NextToken();
            }
            if (token == '<')
            {
                if (!Literal(layout, repeat))
                    return false;
                continue;
            }
            if (token != RuleTextScanner::kWord)
                return Fail("expected a piece");
            const BridgeLayout* from = Reference();
            if (!from)
                return false;
            const bool reversed = mbReversed;
            if (!Copy(layout, *from, repeat, reversed))
                return false;
        }
        return true;
    }

    // A layout named, "length" "(" n ")", or either inside "rev" "(" ... ")".
    const BridgeLayout* Reference()
    {
        // A second result beside the returned pointer: Pieces reads it right after the call to
        // decide how to copy.
        mbReversed = mScanner.GetWord() == "rev";
        if (!mbReversed)
            return mScanner.GetWord() == "length" ? LengthReference()
                                                  : NamedReference(mScanner.GetWord());
        // The two reads rely on || working from left to right: the bracket is taken first and then
        // the word.
        if (mScanner.NextToken() != '(' || mScanner.NextToken() != RuleTextScanner::kWord)
        {
            Fail("expected rev(name)");
            return nullptr;
        }
        // Copied, because reading the next token may replace the word held by the scanner.
        const std::string name = mScanner.GetWord();
        if (mScanner.NextToken() != ')')
        {
            Fail("expected rev(name)");
            return nullptr;
        }
        return name == "length" ? LengthReference() : NamedReference(name);
    }

    const BridgeLayout* LengthReference()
    {
        // Lengths belong to one bridge, so a section at the top of the text cannot refer to them.
        if (!mBridge)
        {
            Fail("length() outside a bridge");
            return nullptr;
        }
        if (mScanner.NextToken() != '(' || mScanner.NextToken() != RuleTextScanner::kInteger)
        {
            Fail("expected length(n)");
            return nullptr;
        }
        const Uint32 length = mScanner.GetInteger();
        if (mScanner.NextToken() != ')')
        {
            Fail("expected length(n)");
            return nullptr;
        }
        // Uses find and not the index operator, which would add an empty layout for a missing
        // length. The layout must already be there, so a length given further down cannot be used.
        const auto found = mBridge->layouts.find(length);
        if (found == mBridge->layouts.end())
        {
            Fail("no layout of that length");
            return nullptr;
        }
        return &found->second;
    }

    const BridgeLayout* NamedReference(const std::string& name)
    {
        // Scopes are searched from the outermost inwards, so a section at the top of the text wins
        // over one of the same name inside a bridge.
        for (const tBridgeLayoutScope& scope : mScopes)
        {
            const auto found = scope.find(name);
            if (found != scope.end())
                return &found->second;
        }
        Fail("no layout of that name");
        return nullptr;
    }

    // Reads a literal piece, with the '<' already taken: model and rotation, up to two optional
    // numbers, '>' and then optional attributes after a colon. The first number is the rise of the
    // step and the second the piece's height above the step's base.
    bool Literal(BridgeLayout& layout, Uint32 repeat)
    {
        if (mScanner.NextToken() != RuleTextScanner::kInteger)
            return Fail("expected a model");
        BridgeLayoutPiece piece;
        piece.model = mScanner.GetInteger();
        // Stays at -1 when no attribute gives a number.
        piece.extra = -1.0f;
        if (mScanner.NextToken() != ',' || mScanner.NextToken() != RuleTextScanner::kInteger)
            return Fail("expected a rotation");
        // Just the low eight bits are kept, so 258 would be stored as 2.
        piece.rotation = static_cast<Uint8>(mScanner.GetInteger());
        Float32 numbers[2] = {0, 0};
        Sint32 token = mScanner.NextToken();
        for (Float32& number : numbers)
        {
            // The token is read one ahead, so the loop stops at the first thing that is not a
            // comma, and a number left out stays 0.
            if (token != ',')
                break;
            token = mScanner.NextToken();
            if (token != RuleTextScanner::kInteger && token != RuleTextScanner::kReal)
                return Fail("expected a number");
            number = mScanner.GetNumber();
            token = mScanner.NextToken();
        }
        if (token != '>')
            return Fail("expected '>'");
        // Looks one token past the literal for a colon. Attributes may come in any order, and a
        // later one of the same sort replaces an earlier one.
        if (mScanner.NextToken() == ':')
        {
            do
            {
                token = mScanner.NextToken();
                if (token == RuleTextScanner::kInteger || token == RuleTextScanner::kReal)
                    piece.extra = mScanner.GetNumber();
                else if (token == RuleTextScanner::kWord && mScanner.GetWord() == "pylon")
                    piece.kind = 1;
                else if (token == RuleTextScanner::kWord && mScanner.GetWord() == "end")
                    piece.kind = 2;
                else
                    return Fail("expected a piece attribute");
            } while (mScanner.NextToken() == ',');
        }
        // On both paths the last token read does not belong to this literal. It goes back so that
        // Pieces sees the next item or the end of the statement.
        mScanner.PushBack();
        // Checked before anything is added, so a refused repetition leaves the layout as it was.
        if (!Room(layout, repeat))
            return false;
        for (Uint32 i = 0; i < repeat; ++i)
        {
            const Float32 base = layout.levels.back();
            BridgeLayoutPiece added = piece;
            added.height = numbers[1] + base;
            layout.pieces.push_back(added);
            // The level rises when a step is full, not with each piece. With two pieces per step,
            // a rise of 1.5, a height of 0.5 and four repetitions from level 0, the pieces stand
            // at 0.5, 0.5, 2 and 2, and the levels become 0, 1.5 and 3.
            if (layout.pieces.size() % mPiecesPerStep == 0)
                layout.levels.push_back(numbers[0] + base);
        }
        return true;
    }

    // False when the layout would outgrow the longest bridge.
    bool Room(const BridgeLayout& layout, Uint64 more)
    {
        // The limit is counted in pieces: with two per step it is 200000. The sum and the product
        // are worked out in 64 bits so that they cannot wrap and slip under it.
        if (layout.pieces.size() + more > Uint64(kBridgeLayoutLongestBridge) * mPiecesPerStep)
            return Fail("layout longer than the longest bridge");
        return true;
    }

    // Adds the pieces of another layout repeat times, forwards or from the back, so that they join
    // on at the current level.
    bool Copy(BridgeLayout& layout, const BridgeLayout& from, Uint32 repeat, bool reversed)
    {
        // Adding to the vectors while reading from them could move their storage under the loop.
        if (&from == mpBuilding)
            return Fail("a layout refers to itself");
        if (!Room(layout, Uint64(from.pieces.size()) * repeat))
            return false;
        // Without levels there is nothing to anchor the copy to, so nothing is added and reading
        // goes on.
        if (from.levels.empty())
            return true;
        // Levels past what the referenced layout holds are not read: its last one stands in.
        const auto level = [&from](size_t index)
        { return from.levels[std::min(index, from.levels.size() - 1)]; };
        // The anchor is the level at the end where the copy begins: the first one forwards, the
        // last one reversed. Subtracting it cancels the height that the source layout was shifted
        // by.
        const Float32 anchor = reversed ? from.levels.back() : from.levels.front();
        for (Uint32 i = 0; i < repeat; ++i)
        {
            // Read again for each repetition, so a copy begins at the level where the one before
            // it ended.
            const Float32 base = layout.levels.back();
            const size_t count = from.pieces.size();
            for (size_t n = 0; n < count; ++n)
            {
                const size_t k = reversed ? count - 1 - n : n;
                BridgeLayoutPiece piece = from.pieces[k];
                // Flipping this bit swaps rotation 0 with 2 and 1 with 3.
                if (reversed)
                    piece.rotation ^= 2;
                // Keeps the piece's distance from the anchor: a height of 5 with an anchor of 3
                // and a base of 10 becomes 12.
                piece.height += base - anchor;
                layout.pieces.push_back(piece);
                // Forwards, a step ends at the level after it; reversed, it ends at the level
                // where it began. With source levels 0, 2 and 6, one piece per step and a base of
                // 10, a forward copy adds 12 and 16, and a reversed one, anchored at 6, adds 6 and
                // 4.
                if (layout.pieces.size() % mPiecesPerStep == 0)
                    layout.levels.push_back(base + level(k / mPiecesPerStep + (reversed ? 0 : 1)) -
                                            anchor);
            }
        }
        return true;
    }

    std::vector<BridgeEntry>& mEntries;
    RuleTextScanner mScanner;
    // At least 1, as the constructor sees to it.
    Uint32 mPiecesPerStep;
    const char* mName;
    // Outermost scope first; a second one is present while a bridge is being read.
    std::vector<tBridgeLayoutScope> mScopes;
    // Points into mEntries while a bridge is being read and is null again after its end statement.
    BridgeEntry* mBridge = nullptr;
    // Set for the duration of a body and compared by address, not by content.
    const BridgeLayout* mpBuilding = nullptr;
    bool mbReversed = false;
};

} // namespace

// Returns false at the first error, with the layouts stored so far left in the entries. Named
// sections vanish with the parser; the layouts given by length are what the caller receives. The
// text name is used for the warning alone.
bool ReadBridgeLayouts(std::vector<BridgeEntry>& entries, std::string_view text,
                       Uint32 piecesPerStep, const char* textName)
{
    BridgeLayoutParser parser(entries, text, piecesPerStep, textName);
    return parser.Parse();
}
