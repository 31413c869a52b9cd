#pragma once

#include "script/cKWCommandHandler.h"

class cKWCommandParser;

// A simple command: its work reaches the implementing parser directly.
class cKWCommand : public cKWCommandHandler
{
public:
    void Handle(cKWTokenList& tokens, cIKWCommandParser* parser) override;
    virtual void Execute(cKWTokenList& tokens, cKWCommandParser* parser) = 0;
};
