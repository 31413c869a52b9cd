/*
 * Passes a block command's line and end to its subclass, with the implementing parser.
 */
#include "script/cKWBlockCommand.h"

#include "script/cIKWCommandParser.h"

void cKWBlockCommand::Handle(cKWTokenList& tokens, cIKWCommandParser* parser)
{
    Execute(tokens, parser->GetParser());
}

void cKWBlockCommand::EndBlock(cIKWCommandParser* parser)
{
    OnBlockEnd(parser->GetParser());
}
