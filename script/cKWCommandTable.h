#pragma once

#include "script/cKWCommandHandler.h"

#include <memory>
#include <string_view>
#include <unordered_map>

// A handler with commands of its own, found only while it is open on the parser's block stack.
// It owns the handlers of its table.
class cKWCommandTable : public cKWCommandHandler
{
public:
    cKWCommandTable();

    // Pushes this handler on the parser's block stack.
    virtual void BeginBlock(cIKWCommandParser* parser);
    virtual void EndBlock(cIKWCommandParser* parser);

    // The name must outlive the entry (names are string constants). A handler registered before
    // under the name is destroyed.
    void RegisterCommandHandler(const char* name, cKWCommandHandler* handler);
    // Null when the table has no such command.
    cKWCommandHandler* FindCommand(std::string_view name) const;
    bool HasCommands() const { return !mCommands.empty(); }

private:
    std::unordered_map<std::string_view, std::unique_ptr<cKWCommandHandler>> mCommands;
};
