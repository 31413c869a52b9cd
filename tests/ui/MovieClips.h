/*
 * Builds movie clips in memory as byte vectors and stands in for the sound object and the COM
 * factory that a movie window asks for. The small helpers append little-endian numbers and
 * four-character tags, the chunk builders use them to make one complete chunk each, and JoinChunks
 * strings chunks into a clip. A builder works out its chunk's size field by hand, so a change to a
 * layout must change that sum too. On the sound side, cMovieCOM hands out the cMovieSoundStandIn
 * it points to, which records what it is asked to do.
 */
#pragma once

// Movie clips built chunk by chunk, and a streaming sound with its object factory, for the movie
// window's tests and its fuzz target.

#include "audio/cISndDataSource.h"
#include "tests/audio/SndSoundDefaults.h"
#include "framework/cIKWCOM.h"
#include "util/PXTypes.h"

#include <initializer_list>
#include <vector>

namespace MovieClips
{

using Bytes = std::vector<Uint8>;

inline void MoviePut32(Bytes& out, Uint32 value)
{
    // Lowest byte first: 28 goes out as 1C 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(Uint8(value >> (8 * i)));
}

inline void MoviePut16(Bytes& out, Uint32 value)
{
    // Bits above the low 16 are dropped; 60000 (0xEA60) goes out as 60 EA.
    out.push_back(Uint8(value));
    out.push_back(Uint8(value >> 8));
}

inline void MovieTagBytes(Bytes& out, const char* tag)
{
    // Copies four characters without the terminating zero, so the tag must not be shorter than
    // that.
    out.insert(out.end(), tag, tag + 4);
}

// A video chunk whose first payload byte is the value the test decoder writes; 40 ms frames.
inline Bytes VideoChunk(const char* tag, Uint32 width, Uint32 height, Uint8 value,
                        Uint32 duration = 40u << 16)
{
    Bytes chunk;
    MovieTagBytes(chunk, tag);
    // The size counts the whole chunk with its tag: 24 header bytes and 4 of payload.
    MoviePut32(chunk, 24 + 4);
    MoviePut32(chunk, 0);
    // Milliseconds with 16 fraction bits.
    MoviePut32(chunk, duration);
    MoviePut16(chunk, width);
    MoviePut16(chunk, height);
    chunk.push_back(0);
    // The quantizer, which the test decoder notes for each frame it starts.
    chunk.push_back(7);
    MoviePut16(chunk, 0);
    chunk.insert(chunk.end(), {value, 0, 0, 0});
    return chunk;
}

// A sound header of the given tagged fields (the end tag added).
inline Bytes SoundHeader(const Bytes& fields)
{
    Bytes chunk;
    MovieTagBytes(chunk, "SCHl");
    // Tag and size take 8 bytes, the zero word 4 and the end tag 1, so three bytes of fields make
    // a chunk of 16.
    MoviePut32(chunk, Uint32(8 + 4 + fields.size() + 1));
    MoviePut32(chunk, 0);
    chunk.insert(chunk.end(), fields.begin(), fields.end());
    chunk.push_back(0xFF);
    return chunk;
}

// One channel of silent ADPCM blocks.
inline Bytes MonoSoundData(Uint32 blocks)
{
    // A block is one header byte and 14 bytes of two nibbles each: 15 bytes for 28 samples.
    const Uint32 length = blocks * 15;
    Bytes chunk;
    MovieTagBytes(chunk, "SCDl");
    // Tag, size and sample count take 12 bytes, the channel offset 4 and the word ahead of the
    // blocks 4; one block makes a chunk of 35.
    MoviePut32(chunk, 12 + 4 + 4 + length);
    MoviePut32(chunk, blocks * 28);
    MoviePut32(chunk, 0);
    MoviePut32(chunk, 0);
    chunk.resize(chunk.size() + length, 0);
    return chunk;
}

inline Bytes JoinChunks(std::initializer_list<Bytes> chunks)
{
    Bytes all;
    for (const Bytes& chunk : chunks)
        all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
}

// Two channels of silent ADPCM blocks.
inline Bytes StereoSoundData(Uint32 blocks)
{
    const Uint32 length = blocks * 15;
    Bytes chunk;
    MovieTagBytes(chunk, "SCDl");
    MoviePut32(chunk, 12 + 8 + 2 * (4 + length));
    MoviePut32(chunk, blocks * 28);
    MoviePut32(chunk, 0);
    // Offsets count from the end of the two offset fields. With 10 blocks the right channel starts
    // at 154, after the left one's leading word and 150 block bytes.
    MoviePut32(chunk, 4 + length);
    for (int channel = 0; channel < 2; ++channel)
    {
        MoviePut32(chunk, 0);
        for (Uint32 i = 0; i < length; ++i)
            chunk.push_back(Uint8(i * 37 + channel));
    }
    return chunk;
}

// A streaming sound that notes how it is played.
class cMovieSoundStandIn final : public cSndSoundDefaults, public cISndSourceAttach
{
public:
    bool QueryInterface(Uint32 iid, void** out) override
    {
        // Each interface is cast to its own base before it becomes a void pointer, since the two
        // bases lie at different addresses. An unknown id leaves both out and the count untouched.
        if (iid == kSndSourceAttachIID)
            *out = static_cast<cISndSourceAttach*>(this);
        else if (iid == kSndSoundIID)
            *out = static_cast<cISndSound*>(this);
        else
            return false;
        ++refs;
        return true;
    }
    Uint32 AddRef() override { return ++refs; }
    // Counts without deleting, because the test owns the object.
    Uint32 Release() override { return --refs; }
    bool Play(Uint32 a, bool b, Uint32 c) override
    {
        plays.push_back({a, Uint32(b), c});
        playing = true;
        return true;
    }
    bool IsPlaying() override { return playing; }
    bool Stop() override
    {
        playing = false;
        return true;
    }
    bool Pause(bool) override
    {
        playing = false;
        paused = true;
        return true;
    }
    bool Resume() override
    {
        playing = true;
        paused = false;
        return true;
    }
    bool IsPaused() override { return paused; }
    bool SetDataSource(cISndDataSource* given, Uint32 mode) override
    {
        // A bare pointer with no reference taken, so it is good only while the source lives.
        source = given;
        sourceMode = mode;
        return true;
    }
    cISndDataSource* GetDataSource() override { return source; }

    Uint32 refs = 0;
    bool playing = false;
    bool paused = false;
    std::vector<std::vector<Uint32>> plays;
    cISndDataSource* source = nullptr;
    Uint32 sourceMode = 0;
};

class cMovieCOM final : public cIKWCOM
{
public:
    bool QueryInterface(Uint32, void**) override { return false; }
    Uint32 AddRef() override { return 1; }
    Uint32 Release() override { return 1; }
    bool GetClassObject(Uint32 classId, Uint32 iid, void** out) override
    {
        // With no sound set the request fails, which lets a test run the window without a player.
        if (classId != kSndDSSoundClassID || !sound)
            return false;
        return sound->QueryInterface(iid, out);
    }
    cKWFrameWork* FrameWork() const override { return nullptr; }
    bool AddLibrary(const cIKWString&) override { return false; }
    Uint32 AddLibraryFolder(const cIKWString&) override { return 0; }
    bool GenerateGUID(Uint32&) override { return false; }

    // Not owned; it must outlive its use through this factory.
    cMovieSoundStandIn* sound = nullptr;
};

} // namespace MovieClips
