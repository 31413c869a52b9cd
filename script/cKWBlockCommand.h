#pragma once

#include "script/cKWCommandTable.h"

class cKWCommandParser;

// A command that opens a block ended by the line "end". Execute calls BeginBlock when its line
// opens the block; OnBlockEnd runs at the "end" line.
class cKWBlockCommand : public cKWCommandTable
{
public:
    void Handle(cKWTokenList& tokens, cIKWCommandParser* parser) override;
    void EndBlock(cIKWCommandParser* parser) override;
    virtual void Execute(cKWTokenList& tokens, cKWCommandParser* parser) = 0;
    virtual void OnBlockEnd(cKWCommandParser* parser) = 0;
};
