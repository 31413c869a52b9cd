/*
 * Runs a line-based command language in which every line goes through Dispatch. While a definition
 * is open the line is recorded, otherwise its variables are filled in and its command is looked
 * up, first in the open blocks and then in the parser's own table. Commands that run further lines
 * call Dispatch again from inside it, so it has to cope with its own state changing under it.
 * Errors travel upwards as cParseError. Init has to run before the built-in commands can be found.
 */
#include "script/cKWCommandParser.h"

#include "script/KWCommandArguments.h"
#include "script/KWCommandExpressions.h"
#include "script/cKWBlockCommand.h"
#include "script/cKWCommand.h"
#include "script/cParseError.h"

#include <cstdlib>

namespace
{

constexpr size_t kInitialTableSize = 100;
// Lines run from inside lines nest at most this deep: a definition that creates itself or an
// "eval" of a variable that refers to itself ends here.
constexpr Uint32 kMaxDepth = 100;

bool _IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The ':' belongs to a name so that a reference can give a scope, as in "$a:x".
bool _IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':';
}

// Replaces each marker reference in the token by lookup(name). A reference that stands as a
// word inside a longer text is wrapped in parentheses, so that a value with blanks stays one
// token when the text is split again.
template <typename Lookup>
void _Expand(cPXString& token, char marker, Lookup lookup)
{
    // The view points into the token itself, so the token may only be assigned after the last read
    // of text. A lookup that throws leaves the token as it was.
    const std::string_view text = token.view();
    size_t at = text.find(marker);
    if (at == std::string_view::npos)
        return;
    std::string result;
    size_t pos = 0;
    while (true)
    {
        result.append(text.substr(pos, at - pos));
        // Braces end a name where letters follow: "${size}px" looks up "size", while "$sizepx"
        // looks up "sizepx".
        const bool braced = at + 1 < text.size() && text[at + 1] == '{';
        const size_t nameStart = at + (braced ? 2 : 1);
        size_t nameEnd = nameStart;
        while (nameEnd < text.size() && _IsNameChar(text[nameEnd]))
            ++nameEnd;
        const std::string name(text.substr(nameStart, nameEnd - nameStart));
        const char* value = lookup(name);
        const bool wordEnds = nameEnd == text.size() || _IsSeparator(text[nameEnd]);
        // With x holding "1 2", "a $x b" becomes "a (1 2) b". A token that is just "$x" gets the
        // bare value, and a reference closed by '}' is not wrapped either.
        const bool wrap = (at > 0 && !braced && _IsSeparator(text[at - 1]) && wordEnds) ||
                          (at == 0 && nameEnd < text.size() && _IsSeparator(text[nameEnd]));
        if (wrap)
            result.push_back('(');
        result.append(value);
        if (wrap)
            result.push_back(')');
        pos = nameEnd + (nameEnd < text.size() && text[nameEnd] == '}' ? 1 : 0);
        if (pos >= text.size())
            break;
        // The search goes on in the source text behind the reference, so a marker inside an
        // inserted value is not expanded in this pass.
        at = text.find(marker, pos);
        if (at == std::string_view::npos)
        {
            result.append(text.substr(pos));
            break;
        }
    }
    token = result;
}

class cDepthGuard
{
public:
    explicit cDepthGuard(Uint32& depth) : mDepth(depth)
    {
        // The hundredth nested line still runs and the next one throws. A constructor that throws
        // gets no destructor call, so the count has to be taken back here by hand.
        if (++mDepth > kMaxDepth)
        {
            --mDepth;
            throw cParseError("Commands nested too deeply");
        }
    }
    ~cDepthGuard() { --mDepth; }
    cDepthGuard(const cDepthGuard&) = delete;
    cDepthGuard& operator=(const cDepthGuard&) = delete;

private:
    Uint32& mDepth;
};

void _ExpectTokens(const cKWTokenList& tokens, size_t count, const char* message)
{
    if (tokens.size() != count)
        throw cParseError("%s", message);
}

class cEndCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList&, cKWCommandParser* parser) override { parser->EndBlock(); }
};

class cVersionCommand : public cKWCommand
{
public:
    // strtol stops at the first character that is no digit, so "12abc" gives 12 and a text without
    // a leading number gives 0.
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        _ExpectTokens(tokens, 2, "wrong number of arguments");
        parser->SetVersion(static_cast<Sint32>(std::strtol(tokens[1].ToChar(), nullptr, 10)));
    }
};

class cListCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList&, cKWCommandParser*) override { throw cParseError("unimplemented"); }
};

class cTraceCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser*) override
    {
        _ExpectTokens(tokens, 2, "wrong number of arguments");
    }
};

// "set", "seti", "setf", "setc" and "setv3": the value of token 2 read as text, integer, real,
// colour or vector, stored under the name of token 1.
class cSetCommand : public cKWCommand
{
public:
    enum class eKind
    {
        Text,
        Integer,
        Real,
        Colour,
        Vector
    };

    explicit cSetCommand(eKind kind) : mKind(kind) {}

    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        // More than three tokens are accepted, because the colour and vector kinds read switches
        // from the rest of the line.
        if (tokens.size() < 3)
            throw cParseError("not enough arguments");
        cPXString value;
        switch (mKind)
        {
            case eKind::Text:
                value = tokens[2];
                break;
            case eKind::Integer:
                value.Sprintf("%d", ParseIntegerArgument(tokens[2]));
                break;
            case eKind::Real:
                FormatReal(ParseRealArgument(tokens[2]), value);
                break;
            case eKind::Colour:
                _Colour(tokens, value);
                break;
            case eKind::Vector:
                _Vector(tokens, value);
                break;
        }
        parser->SetVariable(tokens[1].ToChar(), value.ToChar());
    }

private:
    static void _Join(const float* values, Uint32 count, cPXString& out)
    {
        out.Clear();
        cPXString text;
        for (Uint32 i = 0; i < count; ++i)
        {
            FormatReal(values[i], text);
            if (i > 0)
                out.Append(' ');
            out.Append(text.ToChar());
        }
    }
    // The switches apply in the fixed order scale, mult, add, alpha, wherever they stand on the
    // line. A component of 0.5 with a scale of 2 and an add of 0.25 ends as 1.25, as nothing is
    // clamped. The scale leaves alpha alone, mult and add change it, and the alpha switch replaces
    // the result.
    static void _Colour(cKWTokenList& tokens, cPXString& out)
    {
        float colour[4];
        ParseColorRGBAArgument(colour, tokens[2]);
        cKWArgumentList args;
        if (GetSwitchArguments(args, tokens, "scale", 1))
        {
            const double scale = ParseRealArgument(tokens[args[0]]);
            for (Uint32 i = 0; i < 3; ++i)
                colour[i] = static_cast<float>(colour[i] * scale);
        }
        float other[4];
        if (GetSwitchArguments(args, tokens, "mult", 1))
        {
            ParseColorRGBAArgument(other, tokens[args[0]]);
            for (Uint32 i = 0; i < 4; ++i)
                colour[i] *= other[i];
        }
        if (GetSwitchArguments(args, tokens, "add", 1))
        {
            ParseColorRGBAArgument(other, tokens[args[0]]);
            for (Uint32 i = 0; i < 4; ++i)
                colour[i] += other[i];
        }
        if (GetSwitchArguments(args, tokens, "alpha", 1))
            colour[3] = static_cast<float>(ParseRealArgument(tokens[args[0]]));
        // An opaque colour (or a NaN alpha) is written with three components.
        _Join(colour, colour[3] < 1.0f ? 4 : 3, out);
    }
    // Uses the same fixed order as the colours, without alpha: "1 2 3" with a scale of 2 and an
    // add of "1 0 0" gives 3, 4 and 6.
    static void _Vector(cKWTokenList& tokens, cPXString& out)
    {
        float vector[3];
        ParseVector3Argument(vector, tokens[2]);
        cKWArgumentList args;
        if (GetSwitchArguments(args, tokens, "scale", 1))
        {
            const double scale = ParseRealArgument(tokens[args[0]]);
            for (float& component : vector)
                component = static_cast<float>(component * scale);
        }
        float other[3];
        if (GetSwitchArguments(args, tokens, "mult", 1))
        {
            ParseVector3Argument(other, tokens[args[0]]);
            for (Uint32 i = 0; i < 3; ++i)
                vector[i] *= other[i];
        }
        if (GetSwitchArguments(args, tokens, "add", 1))
        {
            ParseVector3Argument(other, tokens[args[0]]);
            for (Uint32 i = 0; i < 3; ++i)
                vector[i] += other[i];
        }
        _Join(vector, 3, out);
    }

    eKind mKind;
};

class cEvalCommand : public cKWCommand
{
public:
    // Token 1 was already expanded when this line was dispatched, and the line split from it is
    // expanded once more by the inner Dispatch. If cmd holds "version 3", "eval $cmd" runs the
    // version command with 3.
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        _ExpectTokens(tokens, 2, "Wrong number of arguments");
        cKWTokenList line;
        Tokenize(line, tokens[1]);
        parser->Dispatch(line);
    }
};

class cDefineCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        if (parser->IsRecording())
            throw cParseError("Can't nest definitions!");
        cKWArgumentList args;
        GetPositionalArguments(args, tokens, 2);
        parser->BeginDefinition(tokens[args[0]], tokens[args[1]]);
    }
};

class cEndDefCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList&, cKWCommandParser* parser) override { parser->EndDefinition(); }
};

class cCreateCommand : public cKWCommand
{
public:
    // All arguments travel in token 2 and are split here. A definition without parameters
    // therefore still needs a third token, one that splits into nothing.
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        _ExpectTokens(tokens, 3, "wrong number of arguments");
        cKWTokenList arguments;
        Tokenize(arguments, tokens[2]);
        parser->RunDefinition(tokens[1], arguments);
    }
};

// Runs the definition once per index with the arguments "index count".
class cArrayCreateCommand : public cKWCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        _ExpectTokens(tokens, 3, "Wrong number of arguments");
        const Sint32 count = ParseIntegerArgument(tokens[2]);
        const cPXString name = tokens[1];
        // A count of 3 sends "0 3", "1 3" and "2 3", so the definition must take exactly two
        // parameters. A count of zero or less runs nothing.
        for (Sint32 i = 0; i < count; ++i)
        {
            cPXString arguments;
            arguments.Sprintf("%d %d", i, count);
            cKWTokenList line{cPXString("create"), name, arguments};
            parser->Dispatch(line);
        }
    }
};

// One handler object serves nested namespaces, since it adds no state of its own: the lengths
// needed to restore the prefix are on the parser's scope stack. Each PushScope here must be
// matched by the PopScope in OnBlockEnd.
class cNamespaceCommand : public cKWBlockCommand
{
public:
    void Execute(cKWTokenList& tokens, cKWCommandParser* parser) override
    {
        _ExpectTokens(tokens, 2, "Expected (one) namespace name");
        BeginBlock(parser);
        parser->PushScope(tokens[1].ToChar());
    }
    void OnBlockEnd(cKWCommandParser* parser) override { parser->PopScope(); }
};

} // namespace

cKWCommandParser::cKWCommandParser()
{
    mCommands.reserve(kInitialTableSize);
    mDefinitionTable.reserve(kInitialTableSize);
}

cKWCommandParser::~cKWCommandParser()
{
    // Called from a destructor, this runs the Shutdown of this class even if a derived parser
    // overrides it.
    Shutdown();
}

bool cKWCommandParser::QueryInterface(Uint32 iid, void** out)
{
    if (!out || (iid != kKWUnknownIID && iid != kKWCommandParserIID))
        return false;
    *out = static_cast<cIKWCommandParser*>(this);
    AddRef();
    return true;
}

Uint32 cKWCommandParser::AddRef()
{
    return ++mRefCount;
}

Uint32 cKWCommandParser::Release()
{
    // A count of 0 or 1 deletes the parser, so releasing a new one that nobody has referenced
    // destroys it too.
    if (mRefCount > 1)
        return --mRefCount;
    delete this;
    return 0;
}

// The last handler added under a name wins, so a derived parser that calls this first can replace
// a built-in command by adding its own.
void cKWCommandParser::Init()
{
    using eKind = cSetCommand::eKind;
    AddCommand("end", new cEndCommand);
    AddCommand("version", new cVersionCommand);
    AddCommand("list", new cListCommand);
    AddCommand("trace", new cTraceCommand);
    AddCommand("set", new cSetCommand(eKind::Text));
    AddCommand("seti", new cSetCommand(eKind::Integer));
    AddCommand("setf", new cSetCommand(eKind::Real));
    AddCommand("setc", new cSetCommand(eKind::Colour));
    AddCommand("setv3", new cSetCommand(eKind::Vector));
    AddCommand("eval", new cEvalCommand);
    AddCommand("define", new cDefineCommand);
    AddCommand("enddef", new cEndDefCommand);
    AddCommand("create", new cCreateCommand);
    AddCommand("arrayCreate", new cArrayCreateCommand);
    AddCommand("namespace", new cNamespaceCommand);
}

// Blocks are unowned pointers that may refer to handlers destroyed here, so the stack has to be
// emptied in the same call. Variables, scope and version stay.
void cKWCommandParser::Shutdown()
{
    _DiscardDefinitions();
    mpRecording.reset();
    mCommands.clear();
    mHandlers.clear();
    mBlocks.clear();
}

// Variables, commands, open blocks and a definition still being recorded survive this; the last is
// dropped by CancelDefinition.
void cKWCommandParser::Reset()
{
    mVersion = 0;
    mScope.clear();
    mScopeStack.clear();
    _DiscardDefinitions();
}

void cKWCommandParser::EndParse() {}

void cKWCommandParser::CancelDefinition()
{
    mpRecording.reset();
}

void cKWCommandParser::ParseLine(const char* line)
{
    if (!line)
        return;
    cKWTokenList tokens;
    Tokenize(tokens, cPXString(line));
    Dispatch(tokens);
}

// The name gets the current scope in front: "x" inside scope "a:" is stored as "a:x". An outer
// variable of the same name is hidden, not changed.
void cKWCommandParser::SetVariable(const char* name, const char* value)
{
    mVariables.insert_or_assign(mScope + name, value);
}

void cKWCommandParser::PushScope(const char* name)
{
    // The length before the append is all that PopScope needs to cut the prefix back: entering "b"
    // in scope "a:" saves 2 and makes "a:b:".
    mScopeStack.push_back(static_cast<Uint32>(mScope.size()));
    mScope.append(name);
    mScope.push_back(':');
}

void cKWCommandParser::PopScope()
{
    // The stack can be empty when Reset has cleared the scopes while a namespace block was still
    // open.
    if (mScopeStack.empty())
        return;
    mScope.resize(mScopeStack.back());
    mScopeStack.pop_back();
}

// Takes the full stored name and adds no scope, unlike SetVariable: "x" removes the global
// variable even inside scope "a:".
void cKWCommandParser::RemoveVariable(const char* name)
{
    const auto found = mVariables.find(std::string_view(name));
    if (found != mVariables.end())
        mVariables.erase(found);
}

// Searches from the innermost scope outwards. In scope "a:b:" the saved lengths are 0 and 2, so
// "x" is tried as "a:b:x", "a:x" and then "x". The result points into the stored value and holds
// only until that variable is set again or removed.
const char* cKWCommandParser::LookupVariable(const char* name)
{
    std::string key = mScope + name;
    auto found = mVariables.find(key);
    for (auto length = mScopeStack.rbegin(); found == mVariables.end(); ++length)
    {
        if (length == mScopeStack.rend())
        {
            found = mVariables.find(std::string_view(name));
            break;
        }
        key.assign(mScope, 0, *length);
        key.append(name);
        found = mVariables.find(key);
    }
    return found == mVariables.end() ? nullptr : found->second.c_str();
}

void cKWCommandParser::AddCommand(const char* name, cKWCommandHandler* handler)
{
    if (!handler)
        return;
    // The table keeps an index into mHandlers, which only grows until Shutdown. A handler whose
    // name was taken over stays alive until then.
    mHandlers.emplace_back(handler);
    // For a name already present the map keeps its first key, so the characters of the first name
    // must stay valid after a takeover as well.
    mCommands.insert_or_assign(std::string_view(name), mHandlers.size() - 1);
    handler->OnRegistered();
}

void cKWCommandParser::Dispatch(cKWTokenList& tokens)
{
    if (tokens.empty())
        return;
    cDepthGuard depth(mDepth);
    // Lines are kept unexpanded, so their variables are read when the definition runs, not when it
    // is recorded. Only "enddef" passes through, as it has to close the recording.
    if (mpRecording && !tokens[0].IsEqual("enddef"))
    {
        if (tokens[0].IsEqual("define"))
            throw cParseError("Nested definitions not allowed");
        mpRecording->lines.push_back(tokens);
        return;
    }
    // The command name is expanded too, so a variable can choose the command.
    for (cPXString& token : tokens)
        _ExpandVariables(token);
    // Going from the innermost block outwards lets a block's command hide one of the same name in
    // an outer block or in the parser's table.
    for (auto block = mBlocks.rbegin(); block != mBlocks.rend(); ++block)
    {
        if (!(*block)->HasCommands())
            continue;
        cKWCommandHandler* handler = (*block)->FindCommand(tokens[0].view());
        if (!handler)
            continue;
        // The handler may push or pop blocks, which can invalidate the iterator, so block must not
        // be used after this call.
        handler->Handle(tokens, this);
        for (size_t i = 1; i < tokens.size(); ++i)
            if (KWIsUnconsumedSwitch(tokens[i]))
                throw cParseError("Unexpected switch: %s", tokens[i].ToChar());
        return;
    }
    const auto found = mCommands.find(tokens[0].view());
    if (found == mCommands.end())
        throw cParseError("Unknown command '%s'", tokens[0].ToChar());
    mHandlers[found->second]->Handle(tokens, this);
}

void cKWCommandParser::EndBlock()
{
    if (mBlocks.empty())
        throw cParseError("Not inside a block!");
    // The block is still on the stack while its EndBlock runs, and stays there if that throws.
    // EndBlock must leave the stack as it found it, since the pop removes whatever is last.
    mBlocks.back()->EndBlock(this);
    mBlocks.pop_back();
}

// The definition is complete before it becomes the recording, so an error while splitting the
// parameters does not leave the parser recording.
void cKWCommandParser::BeginDefinition(const cPXString& name, const cPXString& parameters)
{
    auto definition = std::make_unique<cKWCommandDefinition>();
    definition->name = name;
    Tokenize(definition->parameters, parameters);
    mpRecording = std::move(definition);
}

void cKWCommandParser::EndDefinition()
{
    if (!mpRecording)
        throw cParseError("Found enddef without matching define");
    mDefinitions.push_back(std::move(mpRecording));
    const cKWCommandDefinition& definition = *mDefinitions.back();
    // The key views the name inside the heap object, which stays put when the vector grows. After
    // a redefinition the map still holds the key of the older definition, so that one must stay in
    // mDefinitions.
    mDefinitionTable.insert_or_assign(definition.name.view(), mDefinitions.size() - 1);
}

const cKWCommandDefinition* cKWCommandParser::FindDefinition(std::string_view name) const
{
    const auto found = mDefinitionTable.find(name);
    return found == mDefinitionTable.end() ? nullptr : mDefinitions[found->second].get();
}

void cKWCommandParser::RunDefinition(const cPXString& name, const cKWTokenList& arguments)
{
    const cKWCommandDefinition* found = FindDefinition(name.view());
    if (!found)
        throw cParseError("Unknown definition: '%s'", name.ToChar());
    if (arguments.size() != found->parameters.size())
        throw cParseError("Wrong number of arguments");
    // A copy: the lines may record, end or discard definitions while it runs.
    const cKWCommandDefinition definition = *found;
    const auto parameter = [&](const std::string& wanted)
    {
        for (size_t i = 0; i < definition.parameters.size(); ++i)
            if (definition.parameters[i].view() == wanted)
                return arguments[i].ToChar();
        throw cParseError("Unknown parameter: '%s'", wanted.c_str());
    };
    int number = 0;
    for (const cKWTokenList& recorded : definition.lines)
    {
        ++number;
        // Works on a copy, as the recorded line must keep its "%" references for the following
        // lines' handling and its own text intact.
        cKWTokenList line = recorded;
        try
        {
            // Parameters go in before Dispatch looks for "$", so they can form part of a variable
            // name: "$slot%n" with n as 3 becomes "$slot3" and then the value of slot3.
            for (cPXString& token : line)
                _Expand(token, '%', parameter);
            Dispatch(line);
        }
        catch (const cParseError& error)
        {
            // Each level adds its own suffix, innermost first. The number counts recorded lines
            // from 1, and empty lines are not among them because Dispatch drops them before
            // recording.
            throw cParseError("%s in definition %s:%d", error.GetMessage(), name.ToChar(), number);
        }
    }
}

void cKWCommandParser::_DiscardDefinitions()
{
    // The table goes first because its keys view names owned by the definitions.
    mDefinitionTable.clear();
    mDefinitions.clear();
}

// An unknown name throws before any handler is called, so the line has no partial effect.
void cKWCommandParser::_ExpandVariables(cPXString& token)
{
    _Expand(token, '$',
            [this](const std::string& name)
            {
                const char* value = LookupVariable(name.c_str());
                if (!value)
                    throw cParseError("Unknown variable: '%s'", name.c_str());
                return value;
            });
}
