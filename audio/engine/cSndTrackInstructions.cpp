// The track's byte code: one operation byte, then its operands packed without padding. Jump,
// call and loop targets are offsets from the first byte of the block the code lies in.

#include "audio/cISndEngine.h"
#include "audio/cISndEventService.h"
#include "audio/cISndHitList.h"
#include "audio/cISndRegisterSet.h"
#include "audio/cISndRegisterSetManager.h"
#include "audio/cISndTrackDataBlock.h"
#include "audio/engine/SndRegisterTable.h"
#include "audio/engine/SndTrackNumbers.h"
#include "audio/engine/cSndAnyValue.h"
#include "audio/engine/cSndTrack.h"
#include "resdb/cIKWPersistResource.h"

#include <iterator>
#include <limits>

namespace
{
constexpr Uint32 kTrackLastRegister = 74;
constexpr Sint32 kTrackRepeatWaitMs = 2;
constexpr Sint32 kTrackTakeoverRate = 50000;

// Operand kinds of each operation code: R register, B byte, L signed word, O code offset,
// P register or property id, T track id; in code order from 0. Null marks an illegal code.
constexpr const char* kTrackOperandKinds[] = {
    nullptr, "RR",    "B",     "B",     "RB",    "RL",    "RR",    "O",  "",      "R",     "T",
    "",      "",      "O",     "R",     "",      "RR",    "RR",    "RR", "RR",    "RR",    "RR",
    "RR",    "R",     "RRR",   "R",     nullptr, "",      "R",     "",   "",      "RR",    "",
    "",      "RR",    "R",     "R",     "",      "R",     "R",     "RR", "RR",    "RR",    "RR",
    "RR",    "RL",    "RL",    "R",     "R",     "R",     "R",     "R",  nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "O",  "O",     "O",     "O",
    "O",     "O",     "R",     "R",     "R",     "R",     "RRR",   "RR", "RR",    "RR",    "RR",
    "RR",    "RR",    "RR",    "RR",    "RR",    "RR",    "",      "",   "RRR",   "RR",    "RL",
    "",      "RRR",   "R",     "RR",    "",      "",      "",      "RR", "PP",    "PP",
};

// An empty string is a legal operation without operands, unlike null. Codes behind the end of the
// table, 98 and above, give null too.
const char* TrackOperands(Uint32 code)
{
    return code < std::size(kTrackOperandKinds) ? kTrackOperandKinds[code] : nullptr;
}

struct sTrackStopSearch
{
    Uint32 definition;
    bool now;
};

// Returns false once it has stopped a track made from the searched definition, and true for a
// client that is no track or has no such definition. The tests stand in this order because each
// uses what the one before fetched.
bool TrackStopVisitor(cISndUpdatable* client, std::uintptr_t a, std::uintptr_t)
{
    const auto* search = reinterpret_cast<const sTrackStopSearch*>(a);
    cKWRefPtr<cISndTrack> track;
    cKWRefPtr<cIKWPersistResource> definition;
    if (!client || !client->QueryInterface(kSndTrackIID, track.AsPPVoid()) ||
        !track->QueryDefinition(kKWPersistResourceIID, definition.AsPPVoid()) || !definition ||
        definition->GetInstance() != search->definition)
        return true;
    search->now ? track->GetSound()->StopNow() : track->GetSound()->Stop();
    return false;
}

// The counted reference keeps the holder alive while the caller stops it. Null stands for no
// engine, no holder, or a holder that is no sound.
cKWRefPtr<cISndSound> TrackGroupHolder(cISndEngine* engine, Uint32 group)
{
    cKWRefPtr<cISndSound> holder;
    cIKWUnknown* held = nullptr;
    if (engine && engine->GetNamedObject(group, &held) && held)
        held->QueryInterface(kSndSoundIID, holder.AsPPVoid());
    return holder;
}
} // namespace

// Reads 1 or 4 bytes in little-endian order and moves the pointer behind them: 2C 01 00 00 gives
// 300. On failure neither the pointer nor out changes.
bool cSndTrack::Fetch(Uint32 width, Uint32& out)
{
    cISndTrackDataBlock* block = mPointer.block.get();
    const Uint8* data = block ? block->GetData() : nullptr;
    // The sum is taken in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass
    // the test.
    if (!data || Uint64(mPointer.offset) + width > block->GetSize())
        return false;
    out = 0;
    for (Uint32 i = 0; i < width; ++i)
        out |= Uint32(data[mPointer.offset + i]) << (8 * i);
    mPointer.offset += width;
    return true;
}

// False only when the code ends too early. A number above 74 is reported and replaced by 1, and
// decoding goes on with the next operand.
bool cSndTrack::FetchRegister(Uint32& number)
{
    if (!Fetch(1, number))
        return false;
    if (number > kTrackLastRegister)
    {
        Report("Illegal Register Id");
        number = 1;
    }
    return true;
}

// Targets count from the start of the block the pointer is in now, which after a call may be
// another track's. A target equal to the size is refused, as no byte stands there, and the pointer
// stays put.
bool cSndTrack::JumpTo(Uint32 target)
{
    cISndTrackDataBlock* block = mPointer.block.get();
    if (!block || target >= block->GetSize())
        return false;
    mPointer.offset = target;
    return true;
}

void cSndTrack::IllegalCode()
{
    Report("Illegal Instruction");
    EndRun();
}

bool cSndTrack::ExecuteInstruction()
{
    const bool wasRunning = mbRunning;
    // Taken before the fetch moves the pointer: an instruction that must wait goes back to this
    // offset.
    const Uint32 start = mPointer.offset;
    Uint32 code = 0;
    if (!Fetch(1, code))
    {
        IllegalCode();
        return true;
    }
    if (!ExecuteOperation(code, start))
        IllegalCode();
    // A report may have stopped the track in the middle: it starts again from its beginning.
    if (wasRunning && !mbRunning)
    {
        // This also leads back from another track's block. With the call stack emptied, no return
        // address of the broken-off run is left for a later return.
        mPointer = mStart;
        mCallStack.clear();
    }
    return true;
}

// Decodes the operands and carries out one operation. False means that the code read or jumped
// outside its block, which ends the program; a refused register write or a missing object is only
// reported, and the result is still true.
bool cSndTrack::ExecuteOperation(Uint32 code, Uint32 start)
{
    const char* kinds = TrackOperands(code);
    if (!kinds)
    {
        Report("Illegal Instruction");
        return true;
    }
    const bool wasRunning = mbRunning;
    Uint32 op[3] = {};
    for (int i = 0; kinds[i] != '\0'; ++i)
    {
        const char kind = kinds[i];
        // R and B take one byte, the other kinds four: with its code, "RL" makes 6 bytes, "RRR" 4
        // and "PP" 9. Operands are read even where the operation ignores them, as with codes 2 and
        // 3, so that the pointer ends on the next instruction.
        const bool read = kind == 'R' ? FetchRegister(op[i]) : Fetch(kind == 'B' ? 1 : 4, op[i]);
        if (!read)
            return false;
    }
    // An operand report that stopped the track leaves the operation undone.
    if (wasRunning && !mbRunning)
        return true;

    auto reg = [this](Uint32 number) { return GetRegister(number); };
    auto put = [this](Uint32 number, Sint64 value)
    { return SetRegister(number, static_cast<Uint32>(static_cast<Sint32>(value)), false); };
    // Waiting does not block: the pointer goes back to the operation byte, and the same
    // instruction is decoded and tested afresh after the wait.
    auto repeat = [this, start]()
    {
        mPointer.offset = start;
        mWait = kTrackRepeatWaitMs;
    };
    auto waitUnless = [&](bool condition)
    {
        if (!condition)
            repeat();
    };
    // Value of the first operand's register. Where that operand is an offset or an id, the number
    // may exceed 74 and gives 0 here; those operations use op[0] itself.
    const Sint32 a = op[0] <= kTrackLastRegister ? reg(op[0]) : 0;

    switch (code)
    {
        case 1:
            mNoteCounter = reg(op[1]);
            if (!PlayNote())
                Report("Could not set patch - file or resource not found");
            break;
        case 2:
            PlayNote();
            break;
        case 3:
            // The temporary reference keeps the channel alive through the call, even if stopping
            // it makes the track let go of mpChannel.
            if (mpChannel)
                cKWRefPtr<cISndSound>(mpChannel)->Stop();
            break;
        case 4:
            // A byte is stored without sign and a word with it: FF gives 255 here, FF FF FF FF
            // gives -1 under code 5.
            if (!put(op[0], op[1]))
                Report("Could not set register at kTrackCmdLoadb");
            break;
        case 5:
            if (!put(op[0], static_cast<Sint32>(op[1])))
                Report("Could not set register at kTrackCmdLoadl");
            break;
        case 6:
        case 74:
            if (!put(op[0], reg(op[1])))
                Report("Could not set local property at kTrackCmdSet");
            break;
        case 7:
        {
            // The operand is already read, so this is the address of the instruction behind the
            // call. It is pushed only once the jump has succeeded.
            sCodeAddress back = mPointer;
            if (!JumpTo(op[0]))
                return false;
            mCallStack.push_front(back);
            break;
        }
        case 8:
            // A return with no call open ends the program. Otherwise block and offset come back
            // together, which also leads out of another track's code.
            if (mCallStack.empty())
                EndRun();
            else
            {
                mPointer = mCallStack.front();
                mCallStack.pop_front();
            }
            break;
        case 9:
            mWait = reg(op[0]);
            break;
        case 10:
        {
            cISndTrackDataBlock* block = nullptr;
            Uint32 offset = 0;
            // An id without code goes on behind its operand.
            if (!mpEngine || !mpEngine->FindTrackEntry(op[0], &block, &offset) || !block)
                break;
            if (offset >= block->GetSize())
                return false;
            // The offset is checked against the other block before anything is pushed. The new
            // pointer holds a reference on that block, so its code stays in memory while it runs.
            mCallStack.push_front(mPointer);
            mPointer = {cKWRefPtr<cISndTrackDataBlock>(block), offset};
            break;
        }
        case 11:
            if (mpChannel && mpChannel->IsPlaying())
                repeat();
            break;
        case 12:
            EndRun();
            break;
        case 13:
            if (!JumpTo(op[0]))
                return false;
            break;
        case 14:
            SetFlags(a);
            break;
        case 15:
        case 29:
        case 30:
        case 93:
        case 94:
            break;
        case 16:
            // Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1
            // gives -2147483648. Subtraction works the same way.
            put(op[0], Sint64(Uint32(a) + Uint32(reg(op[1]))));
            break;
        case 17:
            put(op[0], Sint64(Uint32(a) - Uint32(reg(op[1]))));
            break;
        case 18:
        {
            // No trap from data: by 0 gives 0, the most negative value by -1 itself.
            // The quotient is taken in 64 bits and wraps back to 32.
            const Sint64 divisor = reg(op[1]);
            put(op[0], divisor == 0 ? 0 : Sint64(a) / divisor);
            break;
        }
        case 19:
            // The low 32 bits of a product are the same for signed and unsigned factors: -2 times
            // 3 is 0xFFFFFFFE times 3, whose low half 0xFFFFFFFA is -6.
            put(op[0], Sint64(Uint32(Uint64(Uint32(a)) * Uint32(reg(op[1])))));
            break;
        case 20:
        {
            const Sint32 b = reg(op[1]);
            mbEq = a == b;
            mbGt = a > b;
            mbLt = a < b;
            break;
        }
        case 21:
            put(op[0], a < reg(op[1]) ? 1 : 0);
            break;
        case 22:
        case 40:
            put(op[0], a > reg(op[1]) ? 1 : 0);
            break;
        case 23:
            put(op[0], a == 0 ? 1 : 0);
            break;
        case 24:
        {
            // The unsigned difference also holds for bounds of different sign: -5 and 5 give a
            // range of 10. Equal bounds, or no engine, store the low bound.
            const Sint32 low = reg(op[1]);
            const Uint32 range = Uint32(reg(op[2])) - Uint32(low);
            const Uint32 r = range != 0 && mpEngine ? mpEngine->RandomRange(range, 0) : 0;
            put(op[0], Sint64(Uint32(low) + r));
            break;
        }
        case 25:
            put(op[0], a < 0 ? -Sint64(a) : Sint64(a));
            break;
        case 27:
            Stop();
            break;
        case 28:
            if (a == 0)
                Stop();
            break;
        case 31:
            put(op[0], reg(static_cast<Uint32>(reg(op[1]))));
            break;
        case 32:
            // The mark that code 33 sets lies behind its own instruction, so a loop repeats the
            // body and not the mark. There is a single mark, and a new one replaces it.
            mPointer = mLoop;
            break;
        case 33:
            mLoop = mPointer;
            break;
        case 34:
            if (mpEngine)
                mpEngine->TrackCallback(Uint32(a), Uint32(reg(op[1])));
            break;
        case 35:
            if (mpHitList)
                mpHitList->Add(Uint32(a));
            break;
        case 36:
            if (mpHitList)
                mpHitList->Remove(Uint32(a));
            break;
        case 37:
            if (mpHitList)
                mpHitList->Clear();
            break;
        case 38:
            if (mpHitList)
                mpHitList->SetHistorySize(a);
            break;
        case 39:
            if (!mpHitList)
                Report("HitList is NULL");
            else if (mpHitList->Count() == 0)
                Report("Attempt to choose from empty hitlist");
            else
                put(op[0], Sint32(mpHitList->Choose()));
            break;
        case 41:
            // 1 unless both registers are non-zero: 5 and 0 give 1, 5 and 3 give 0. Code 43 gives
            // 1 only when both are 0, while 42 and 44 work bit by bit.
            put(op[0], a != 0 && reg(op[1]) != 0 ? 0 : 1);
            break;
        case 42:
            put(op[0], Sint32(Uint32(a) | Uint32(reg(op[1]))));
            break;
        case 43:
            put(op[0], a == 0 && reg(op[1]) == 0 ? 1 : 0);
            break;
        case 44:
            put(op[0], Sint32(Uint32(a) ^ Uint32(reg(op[1]))));
            break;
        case 45:
            // An upper limit, compared with sign: at 100, a value of 120 becomes 100, and 80
            // causes no write at all. Code 46 is the lower limit.
            if (a > static_cast<Sint32>(op[1]))
                put(op[0], static_cast<Sint32>(op[1]));
            break;
        case 46:
            if (a < static_cast<Sint32>(op[1]))
                put(op[0], static_cast<Sint32>(op[1]));
            break;
        case 47:
            put(op[0], Sint32(Uint32(a) + 1));
            break;
        case 48:
            put(op[0], Sint32(Uint32(a) - 1));
            break;
        case 49:
            break;
        case 50:
            if (a == 0)
                Report("Attempt to playtrack 0");
            else
                StartChild(Uint32(a));
            break;
        case 51:
            // 0 means this track itself; another value names the definition whose track is to
            // stop. Code 90 uses Stop in place of StopNow and ignores 0.
            if (a == 0)
                StopNow();
            else
                StopTracksOf(Uint32(a), true);
            break;
        case 62:
            // The target is checked only when the jump is taken; otherwise the program goes on
            // behind the operand, whatever the target is.
            if (mbEq && !JumpTo(op[0]))
                return false;
            break;
        case 63:
            if (!mbEq && !JumpTo(op[0]))
                return false;
            break;
        case 64:
            // The test of mbEq matters after the range test of code 85, which can set it together
            // with mbGt or mbLt; code 20 sets exactly one of the three.
            if (mbGt && !mbEq && !JumpTo(op[0]))
                return false;
            break;
        case 65:
            if (mbLt && !mbEq && !JumpTo(op[0]))
                return false;
            break;
        case 66:
            if ((mbGt || mbEq) && !JumpTo(op[0]))
                return false;
            break;
        case 67:
            if ((mbLt || mbEq) && !JumpTo(op[0]))
                return false;
            break;
        case 68:
            if (a == 0)
                mpHitList = mpOwnHitList;
            else
            {
                // Cleared before the search, so that without an engine the list used until now
                // does not stay selected.
                mpHitList.Reset();
                if (mpEngine)
                    mpEngine->FindHitList(Uint32(a), 0, mpHitList.AsPPVoid());
            }
            if (!mpHitList)
                Report("Undefined Hit List");
            break;
        case 69:
            SequenceGroupKill(Uint32(a), start);
            break;
        case 70:
        case 71:
            SequenceGroupReturn(Uint32(a));
            break;
        case 72:
        {
            // Register 52 holds the game object the request is about. The second operand is
            // decoded but takes no part; the third names the register that tells which value is
            // wanted.
            const Uint32 object = Uint32(reg(52));
            Uint32 answer = 0;
            if (object == 0)
                Report("App data request has no game object id\n");
            else if (mpEngine && mpEngine->GetAppData(object, Uint32(reg(op[2])), &answer))
                put(op[0], Sint32(answer));
            else
                Report("Illegal source parameter request");
            break;
        }
        case 73:
            if (a == 0)
                Report("Illegal sequence group ID");
            else
            {
                const cKWRefPtr<cISndSound> holder = TrackGroupHolder(mpEngine.get(), Uint32(a));
                put(op[1], holder ? Sint32(holder->GetSoundId()) : 0);
            }
            break;
        case 75:
            if (mpLocalTarget &&
                !mpLocalTarget->SetValue(SndRegisterId(op[0]), AnyUint32(Uint32(reg(op[1])))))
                Report("Could not set register at kTrackCmdSetLocalTarget");
            break;
        case 76:
            if (!put(op[0], reg(op[1])))
                Report("Could not set local property at kTrackCmdSetTargetLocal");
            break;
        case 77:
            waitUnless(a == reg(op[1]));
            break;
        case 78:
            waitUnless(a != reg(op[1]));
            break;
        case 79:
            waitUnless(a > reg(op[1]));
            break;
        case 80:
            waitUnless(a < reg(op[1]));
            break;
        case 81:
            waitUnless(a >= reg(op[1]));
            break;
        case 82:
            waitUnless(a <= reg(op[1]));
            break;
        case 83:
            if (mpEngine)
                mpEngine->SetDuckLevel(static_cast<cISndSound*>(this), reg(27));
            break;
        case 84:
            if (mpEngine)
                mpEngine->SetDuckLevel(static_cast<cISndSound*>(this), 0);
            break;
        case 85:
        {
            const Sint32 low = reg(op[1]);
            const Sint32 high = reg(op[2]);
            // mbEq means outside the bounds here. For 10 to 20, the value 5 sets mbEq and mbGt, 15
            // sets mbGt and mbLt, and 25 sets mbEq and mbLt; a value on a bound counts as inside.
            mbEq = a < low || a > high;
            mbGt = a < high;
            mbLt = a > low;
            break;
        }
        case 86:
        {
            cISndRegisterSetManager* cache =
                mpEvents ? mpEvents->GetRegisterSetManagerRaw() : nullptr;
            if (!cache)
                Report("Could not get global property cache at kTrackCmdSetLocalGlobal");
            else if (!cache->SetGlobalRegisterU32(Uint32(a), Uint32(reg(op[1]))))
                Report("Could not set global property at kTrackCmdSetLocalGlobal");
            break;
        }
        case 87:
        {
            cISndRegisterSetManager* cache =
                mpEvents ? mpEvents->GetRegisterSetManagerRaw() : nullptr;
            AnyUint32 value;
            if (!cache)
                Report("Could not get global property cache at kTrackCmdSetGlobalLocal");
            else if (!cache->GetGlobalRegister(op[1], value))
            {
                // A lookup that fails still writes 0, so the program does not go on with the
                // register's old value.
                Report("Could not get global property at kTrackCmdSetGlobalLocal");
                value.Set(0);
            }
            if (!put(op[0], Sint32(value.Get())))
                Report("Could not set local property at kTrackCmdSetGlobalLocal");
            break;
        }
        case 88:
            Report("Track threw an exception (throw instruction)");
            break;
        case 89:
        {
            const Uint32 object = Uint32(reg(52));
            cISndRegisterSetManager* cache =
                mpEvents ? mpEvents->GetRegisterSetManagerRaw() : nullptr;
            if (object == 0)
                Report("App data request has no game object id\n");
            else if (!cache)
                Report("Could not get global property cache");
            else if (!cache->SetRegisterU32(object, Uint32(reg(op[2])), Uint32(a)))
                Report("Could not set global property");
            break;
        }
        case 90:
            if (a != 0)
                StopTracksOf(Uint32(a), false);
            break;
        case 91:
            if (mpChannelRegisters)
                cKWRefPtr<cISndRegisters>(mpChannelRegisters)
                    ->SetRegister(op[0], Uint32(reg(op[1])), false);
            break;
        case 92:
            if (mpChannel)
                cKWRefPtr<cISndSound>(mpChannel)->PlayWithParameters(
                    Uint32(reg(0)), Uint32(reg(1)), Uint32(reg(2)), Uint32(reg(3)));
            break;
        case 95:
            if (!mpHitList)
                Report("HitList is NULL");
            else if (mpHitList->Count() == 0)
                Report("Attempt to index empty hitlist");
            else
            {
                // An index past the end takes the last entry: with 5 entries, 9 reads entry 4. The
                // count was found non-zero above, so subtracting 1 does not wrap.
                const Sint32 index = reg(op[1]);
                Uint32 entry = 0;
                // A negative index stores 0.
                if (index >= 0)
                    mpHitList->GetAt(std::min<Uint32>(Uint32(index), mpHitList->Count() - 1),
                                     &entry);
                put(op[0], Sint32(entry));
            }
            break;
        case 96:
            // Both ids are four bytes wide here, so they are not held to 74 as one-byte register
            // operands are.
            if (!put(op[0], reg(op[1])))
                Report("Could not set local property at kTrackCmdSetDirect");
            break;
        case 97:
            if (!put(op[0], reg(static_cast<Uint32>(reg(op[1])))))
                Report("Could not set local property at kTrackCmdSetIndirect");
            break;
        default:
            Report("Illegal Instruction");
            break;
    }
    return true;
}

// Lets this track take the group over. It claims a group that is free, already its own, or held by
// a sound that no longer plays. A playing holder whose register 20 is not 0 is made to ramp that
// register, and this instruction repeats until the holder is silent and the claim goes through.
void cSndTrack::SequenceGroupKill(Uint32 group, Uint32 start)
{
    cISndSound* self = static_cast<cISndSound*>(this);
    const cKWRefPtr<cISndSound> holder = TrackGroupHolder(mpEngine.get(), group);
    if (!holder || holder.get() == self || !holder->IsPlaying())
    {
        if (mpEngine)
            mpEngine->SetNamedObject(group, self);
        return;
    }
    cKWRefPtr<cISndRegisters> registers;
    holder->QueryInterface(kSndRegistersIID, registers.AsPPVoid());
    if (!registers || registers->GetRegister(20) == 0)
    {
        holder->StopNow();
        return;
    }
    // The instruction comes back after a short wait, so a ramp of register 20 already under way is
    // left alone and not started again on every try.
    if (registers->GetRegister(42) == 0 || Uint32(registers->GetRegister(40)) != SndRegisterId(20))
    {
        // Rate and register are in place before register 42, which IsFading reads, is set.
        registers->SetRegister(41, kTrackTakeoverRate, false);
        registers->SetRegister(40, SndRegisterId(20), false);
        registers->SetRegister(42, 1, false);
    }
    mPointer.offset = start;
    mWait = kTrackRepeatWaitMs;
}

// The counterpart of SequenceGroupKill: a playing holder keeps the group and this track stops
// itself. A silent holder keeps the group too, but this track runs on.
void cSndTrack::SequenceGroupReturn(Uint32 group)
{
    if (group == 0)
    {
        Report("kTrackCmdSeqGroupKill: No group ID");
        return;
    }
    cISndSound* self = static_cast<cISndSound*>(this);
    const cKWRefPtr<cISndSound> holder = TrackGroupHolder(mpEngine.get(), group);
    if (!holder || holder.get() == self)
    {
        if (mpEngine)
            mpEngine->SetNamedObject(group, self);
    }
    else if (holder->IsPlaying())
        StopNow();
}

void cSndTrack::StopTracksOf(Uint32 definitionId, bool now)
{
    // The search is handed over by address and lives on this stack, so it is valid only until this
    // method returns.
    sTrackStopSearch search{definitionId, now};
    if (mpEvents)
        mpEvents->VisitUpdateClients(TrackStopVisitor, reinterpret_cast<std::uintptr_t>(&search),
                                     0);
}
