#pragma once

#include "script/KWCommandTokens.h"
#include "script/cIKWCommandParser.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class cKWCommandHandler;
class cKWCommandTable;

// A recorded definition: raw lines replayed with arguments by "create".
struct cKWCommandDefinition
{
    cPXString name;
    std::vector<cPXString> parameters;
    std::vector<cKWTokenList> lines;
};

// The block command language: the command table, open blocks, scoped variables with "$"
// references, definitions with "%" parameters, and the built-in commands. A specialised parser
// overrides Init, calls this Init first and then adds its own commands.
class cKWCommandParser : public cIKWCommandParser
{
public:
    cKWCommandParser();
    cKWCommandParser(const cKWCommandParser&) = delete;
    cKWCommandParser& operator=(const cKWCommandParser&) = delete;

    bool QueryInterface(Uint32 iid, void** out) override;
    Uint32 AddRef() override;
    Uint32 Release() override;

    void Init() override;
    void Shutdown() override;
    void Reset() override;
    void EndParse() override;
    void CancelDefinition() override;
    void ParseLine(const char* line) override;
    void SetVariable(const char* name, const char* value) override;
    void PushScope(const char* name) override;
    void PopScope() override;
    void RemoveVariable(const char* name) override;
    cKWCommandParser* GetParser() override { return this; }
    bool IsReady() override { return true; }
    const char* LookupVariable(const char* name) override;

    // The parser owns the handler from now on. The name must outlive the entry (names are
    // string constants); a later handler under the same name takes it over.
    void AddCommand(const char* name, cKWCommandHandler* handler);

    // Runs one line of tokens: records it while a definition is open, else expands its "$"
    // references and calls its command.
    void Dispatch(cKWTokenList& tokens);

    Sint32 GetVersion() const { return mVersion; }
    void SetVersion(Sint32 version) { mVersion = version; }
    const std::string& GetScope() const { return mScope; }

    // The block stack, innermost last; its entries are not owned.
    void PushBlock(cKWCommandTable* block) { mBlocks.push_back(block); }
    // Ends the innermost block; throws when none is open.
    void EndBlock();

    // Definitions
    void BeginDefinition(const cPXString& name, const cPXString& parameters);
    void EndDefinition();
    bool IsRecording() const { return mpRecording != nullptr; }
    // Null when there is none of that name.
    const cKWCommandDefinition* FindDefinition(std::string_view name) const;
    // Runs the definition with the arguments; errors come back rewrapped with its name and line.
    void RunDefinition(const cPXString& name, const cKWTokenList& arguments);

protected:
    virtual ~cKWCommandParser();

private:
    void _DiscardDefinitions();
    void _ExpandVariables(cPXString& token);

    Uint32 mRefCount = 0;
    Sint32 mVersion = 1;
    std::unordered_map<std::string_view, size_t> mCommands;
    std::vector<std::unique_ptr<cKWCommandHandler>> mHandlers;
    std::vector<cKWCommandTable*> mBlocks;
    std::map<std::string, std::string, std::less<>> mVariables;
    std::vector<Uint32> mScopeStack;
    std::string mScope;
    std::unique_ptr<cKWCommandDefinition> mpRecording;
    std::unordered_map<std::string_view, size_t> mDefinitionTable;
    std::vector<std::unique_ptr<cKWCommandDefinition>> mDefinitions;
    // Lines run from inside lines ("eval", "create"); bounded so that self-reference ends.
    Uint32 mDepth = 0;
};
