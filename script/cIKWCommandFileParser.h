#pragma once

#include "util/cIKWUnknown.h"

class cIKWCommandParser;

constexpr Uint32 kKWCommandFileParserCID = 0x5cf9459a;
constexpr Uint32 kKWCommandFileParserIID = 0x1cf94583;

// File flags of AddFile.
constexpr Uint32 kKWCommandFileRequired = 0x01;
constexpr Uint32 kKWCommandFileWatched = 0x02;

// Feeds block command files, with their includes, to a parser and keeps the outcome as a status
// text; can watch the files' folders and remember that one changed.
class cIKWCommandFileParser : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    // Stops watching; files, parser and status stay.
    virtual bool Shutdown() = 0;
    // Shuts the old parser down and initialises the one now held.
    virtual void SetParser(cIKWCommandParser* parser) = 0;
    virtual void AddFile(const char* path, Uint32 flags) = 0;
    // True when no required file failed.
    virtual bool ParseFiles(Sint32 first, Sint32 count) = 0;
    virtual bool ParseAll() = 0;
    virtual void SetChanged(bool changed) = 0;
    virtual const char* GetStatus() = 0;
    // Borrowed.
    virtual cIKWCommandParser* GetParser() = 0;
    virtual Uint32 GetFileCount() = 0;
    virtual const char* GetFilePath(Uint32 index) = 0;
    virtual bool HasChanged() = 0;
};
