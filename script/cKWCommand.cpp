/*
 * Forwards a command line to Execute with the implementing parser.
 */
#include "script/cKWCommand.h"

#include "script/cIKWCommandParser.h"

void cKWCommand::Handle(cKWTokenList& tokens, cIKWCommandParser* parser)
{
    Execute(tokens, parser->GetParser());
}
