#pragma once

#include "util/cIKWUnknown.h"

class cIKWString;

constexpr Uint32 kKWClipboardSysServiceID = 0x27ebfffd;
constexpr Sint32 kKWClipboardServicePriority = 1250100;
constexpr Uint32 kKWClipboardServiceCID = 0xc7ec0014;
constexpr Uint32 kKWClipboardServiceIID = 0x07ec0010;
constexpr Uint32 kKWClipboardIID = 0x87ec000b;
constexpr Uint32 kKWClipboardDataIID = 0x07ec0006;

// Text data; the payload is a string.
constexpr Uint32 kKWClipboardTextFormat = 0x67ec001d;
// {type, clipboard, clipboard id, detail} on the tick message server. Detail 1: the clipboard
// started; 0: it is shutting down; a format: that format changed; 0xffffffff: all was cleared.
constexpr Uint32 kKWClipboardMessageType = 0x87ec0025;

// Clipboard ids (and for formats, kKWClipboardAll) with a meaning of their own.
constexpr Uint32 kKWClipboardAll = 0xffffffff;
constexpr Uint32 kKWClipboardAny = 0xfffffffe;
// A clipboard not yet numbered, and the answer when none is found.
constexpr Uint32 kKWClipboardNone = 0xfffffffd;

// One piece of data in one format.
class cIKWClipboardData : public cIKWUnknown
{
public:
    virtual Uint32 GetFormat() = 0;
    // False without a payload or when it refuses the interface.
    virtual bool QueryPayload(Uint32 iid, void** out) = 0;
    // No reference added.
    virtual cIKWUnknown* GetPayload() = 0;
};

// At most one data object per format. Every change is announced on the tick message server once
// notifications are enabled.
class cIKWClipboard : public cIKWUnknown
{
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual Uint32 GetID() = 0;
    // Clipboard 0 mirrors the window system's clipboard for text.
    virtual void SetID(Uint32 id) = 0;
    virtual bool AreNotificationsEnabled() = 0;
    virtual void EnableNotifications(bool enable) = 0;
    virtual Uint32 GetChangeCount() = 0;
    virtual bool HasFormat(Uint32 format) = 0;
    // Copies up to count formats and sets count to the number copied; answers how many there are.
    virtual Uint32 EnumFormats(Uint32* formats, Uint32& count) = 0;
    // The data object of the format in the interface.
    virtual bool GetDataAs(Uint32 format, Uint32 iid, void** out) = 0;
    // No reference added.
    virtual cIKWClipboardData* GetData(Uint32 format) = 0;
    // Replaces the data of its format, after clearing everything when clearFirst is set.
    virtual bool SetData(cIKWClipboardData* data, bool clearFirst) = 0;
    // kKWClipboardAll clears every format.
    virtual bool ClearFormat(Uint32 format) = 0;
    // Kept free; answers false.
    virtual bool Reserved17(Uint32 a, Uint32 b, Uint32 c) = 0;
    virtual bool GetText(cIKWString& out) = 0;
    // Kept free; answers false.
    virtual bool Reserved19(Uint32 a, Uint32 b, Uint32 c, Uint32 d) = 0;
    // A copy of the text as the text format's data.
    virtual bool SetText(const cIKWString& text, bool clearFirst) = 0;
};

// The set of clipboards by id. Operations that take an id pass on to that clipboard (false, 0 or
// kKWClipboardNone without one); kKWClipboardAny asks them in id order until one answers true;
// kKWClipboardAll gives the operation to every clipboard and answers false.
class cIKWClipboardService : public cIKWUnknown
{
public:
    // Makes clipboard 0.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual Uint32 GetClipboardCount() = 0;
    // No reference added.
    virtual cIKWClipboard* GetClipboard(Uint32 id) = 0;
    // Copies up to count clipboards, each with a reference, and sets count to the number
    // copied; answers how many there are.
    virtual Uint32 EnumClipboards(cIKWClipboard** clipboards, Uint32& count) = 0;
    // Replaces any clipboard of the same id and starts the new one.
    virtual bool AddClipboard(cIKWClipboard* clipboard) = 0;
    virtual bool RemoveClipboard(Uint32 id) = 0;
    virtual bool RemoveClipboardObject(cIKWClipboard* clipboard) = 0;
    virtual bool HasFormat(Uint32 format, Uint32 id) = 0;
    // Answers the number written; kKWClipboardAll writes every clipboard's in turn.
    virtual Uint32 EnumFormats(Uint32* formats, Uint32& count, Uint32 id) = 0;
    // The lowest id holding the format, or kKWClipboardNone.
    virtual Uint32 FindClipboardWithFormat(Uint32 format) = 0;
    virtual bool GetDataAs(Uint32 format, Uint32 iid, void** out, Uint32 id) = 0;
    virtual bool SetData(cIKWClipboardData* data, bool clearFirst, Uint32 id) = 0;
    virtual bool ClearFormat(Uint32 format, Uint32 id) = 0;
    // Kept free; answers false.
    virtual bool Reserved16(Uint32 a, Uint32 b, Uint32 c, Uint32 id) = 0;
    virtual bool GetText(cIKWString& out, Uint32 id) = 0;
    // Kept free; answers false.
    virtual bool Reserved18(Uint32 a, Uint32 b, Uint32 c, Uint32 id) = 0;
    virtual bool SetText(const cIKWString& text, bool clearFirst, Uint32 id) = 0;
};
