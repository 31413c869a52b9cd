#pragma once

#include "script/KWCommandTokens.h"

class cIKWCommandParser;

// The base of every command of the block command language.
class cKWCommandHandler
{
public:
    virtual ~cKWCommandHandler() = default;

    // Runs the command over the line's tokens, whose switches it may consume.
    virtual void Handle(cKWTokenList& tokens, cIKWCommandParser* parser) = 0;
    // Called once right after the handler was put into a table.
    virtual void OnRegistered() {}
};
