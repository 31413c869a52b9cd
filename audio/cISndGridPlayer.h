#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;
class cKWPersistResourceKey;
class cSndGridCell;
class cSndGridTable;
class cSndGridVoice;

constexpr Uint32 kSndGridPlayerClassID = 0x3c1cf59e;
constexpr Uint32 kSndGridPlayerIID = 0xdc1cf595;
constexpr Uint32 kSndGridTableClassID = 0x5c1cf5a3;
constexpr Uint32 kSndGridScatterClassID = 0xbdda72dd;
constexpr Uint32 kSndGridScatterIID = 0xddda72f1;
constexpr Uint32 kSndGridCellClassID = 0x7dd9c9f2;
constexpr Uint32 kSndGridCellIID = 0x1dd9c9de;
constexpr Uint32 kSndGridVoiceClassID = 0xbdd9d7a5;
constexpr Uint32 kSndGridVoiceIID = 0x5dd9d787;
constexpr Uint32 kSndGridDirectorID = 0xfd53ff17;

// An outside object that takes over the output of a player's voices; everything is keyed by the
// voice's cell. Volumes run 0..1, pitch is a frequency ratio.
class cISndGridVoiceSink : public cIKWUnknown
{
public:
    virtual bool Start(const char* name, Uint32 soundId, cSndGridCell* cell, bool headRelative,
                       bool loop, Float32 fadeIn) = 0;
    virtual void Stop(cSndGridCell* cell, Float32 fadeTimeMs) = 0;
    virtual void SetPosition(cSndGridCell* cell, Float32 x, Float32 y, Float32 z) = 0;
    virtual void SetVolume(cSndGridCell* cell, Float32 volume) = 0;
    virtual void SetPitch(cSndGridCell* cell, Float32 ratio) = 0;
    virtual void SetDistances(cSndGridCell* cell, Float32 minDistance, Float32 maxDistance) = 0;
    virtual bool IsPlaying(cSndGridCell* cell) = 0;
};

// A layered sound grid: clips on a table of cells, started and retired on the beats of a tempo
// clock around a position the game moves with per-mille values. The scatter answers the same
// operations its own way: there LoadFromFile adds a grid under an id and GetTable finds one.
// Emitter rows and columns index a 3 x 3 table of positions around the listener.
class cISndGridPlayer : public cIKWUnknown
{
public:
    virtual bool LoadFromResource(const cKWPersistResourceKey& key) = 0;
    virtual bool Init() = 0;
    virtual bool LoadFromFile(const cIKWString& path, Uint32 gridId = 0) = 0;
    // No reference added.
    virtual cSndGridTable* GetTable(Uint32 gridId = 0) = 0;
    virtual bool Shutdown() = 0;
    virtual bool Start() = 0;
    virtual bool IsStarted() = 0;
    virtual bool Stop() = 0;
    virtual bool SetVolume(Sint32 volume) = 0;
    virtual bool FadeTo(Uint32 durationMs, Sint32 target, bool stopWhenDone) = 0;
    virtual bool SetRowPermille(Sint32 permille) = 0;
    virtual bool SetColumnPermille(Sint32 permille) = 0;
    virtual bool SetTagValue(Sint32 value) = 0;
    virtual bool SetIntensity(Sint32 percent) = 0;
    virtual bool SetTempo(Sint32 bpm) = 0;
    virtual Sint32 GetRow() = 0;
    virtual Sint32 GetColumn() = 0;
    virtual Sint32 GetTagValue() = 0;
    virtual bool SetHold(bool hold) = 0;
    virtual Sint32 GetWindowFirstRow() = 0;
    virtual Sint32 GetWindowLastRow() = 0;
    virtual Sint32 GetWindowFirstColumn() = 0;
    virtual Sint32 GetWindowLastColumn() = 0;
    // No reference added.
    virtual cSndGridVoice* GetVoice(Sint32 row, Sint32 column) = 0;
    virtual bool Reseed(Uint32 seed) = 0;
    virtual bool SetHeadRelative(bool headRelative) = 0;
    virtual bool SetEmitterDistances(Uint32 minDistance, Uint32 maxDistance) = 0;
    virtual bool SetEmitterLastRowIndex(Uint32 index) = 0;
    virtual bool SetEmitterLastColumnIndex(Uint32 index) = 0;
    virtual bool SetEmitterEnabled(Uint32 row, Uint32 column, bool enabled) = 0;
    virtual bool SetEmitterPosition(Uint32 row, Uint32 column, Sint32 x, Sint32 y, Sint32 z) = 0;
    virtual void SetResourceKey(const cKWPersistResourceKey* key) = 0;
    virtual const cKWPersistResourceKey* GetResourceKey() = 0;
    virtual void SetVoiceSink(cISndGridVoiceSink* sink) = 0;
};
