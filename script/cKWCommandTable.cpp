/*
 * Stores a handler's own commands by name and puts that handler on the parser's block stack, where
 * Dispatch searches it.
 */
#include "script/cKWCommandTable.h"

#include "script/cIKWCommandParser.h"
#include "script/cKWCommandParser.h"

namespace
{

constexpr size_t kInitialSize = 100;

} // namespace

cKWCommandTable::cKWCommandTable()
{
    mCommands.reserve(kInitialSize);
}

void cKWCommandTable::BeginBlock(cIKWCommandParser* parser)
{
    parser->GetParser()->PushBlock(this);
}

void cKWCommandTable::EndBlock(cIKWCommandParser*) {}

void cKWCommandTable::RegisterCommandHandler(const char* name, cKWCommandHandler* handler)
{
    // A replaced entry keeps its first key, so that earlier name must stay valid too.
    mCommands[name].reset(handler);
    if (handler)
        handler->OnRegistered();
}

cKWCommandHandler* cKWCommandTable::FindCommand(std::string_view name) const
{
    const auto found = mCommands.find(name);
    return found == mCommands.end() ? nullptr : found->second.get();
}
