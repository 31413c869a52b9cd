#pragma once

#include "audio/cISndSound.h"
#include "util/cIKWUnknown.h"

class cISnd3DSound;
class cISndDataSource;
class cISndListener;
class cPXString;

constexpr Uint32 kSnd3DSystemServiceID = 0x09d2773a;
constexpr Uint32 kSnd3DSystemClassID = 0x89d3d983;
constexpr Uint32 kSndDS3DSoundClassID = 0xfded7f34;
constexpr Uint32 kSndListenerClassID = 0x1c5f21fe;

// The output's hardware 3D buffers; every count stays ~0 until filled.
struct cSnd3DCaps
{
    Uint32 size = sizeof(cSnd3DCaps);
    Uint32 maxHw3DAll = 0xffffffff;
    Uint32 maxHw3DStatic = 0xffffffff;
    Uint32 maxHw3DStreaming = 0xffffffff;
    Uint32 freeHw3DAll = 0xffffffff;
    Uint32 freeHw3DStatic = 0xffffffff;
    Uint32 freeHw3DStreaming = 0xffffffff;
};

// Reads the output's 3D limits, makes 3D sounds and owns the one listener.
class cISnd3DSystem : public cIKWUnknown
{
public:
    virtual bool Get3DCaps(cSnd3DCaps& out) = 0;
    // Lowers the count to the hardware's 3D buffers, never raises it.
    virtual bool Clamp3DCaps(Uint32& count) = 0;
    virtual bool Create3DSoundFromSource(cISnd3DSound** out, cISndDataSource* source,
                                         Uint32 streamMode) = 0;
    virtual bool Create3DSoundFromFile(cISnd3DSound** out, const cPXString& name, Uint32 streamMode,
                                       bool headRelative) = 0;
    virtual bool Create3DSound(cISnd3DSound** out) = 0;
    virtual bool ReleaseListener() = 0;
    // No reference added.
    virtual cISndListener* GetListener() = 0;
    virtual void IncrementExtraCount() = 0;
    virtual void DecrementExtraCount() = 0;
    virtual Uint32 GetExtraCount() = 0;
    virtual void Increment3DCount() = 0;
    virtual void Decrement3DCount() = 0;
    virtual Uint32 Get3DCount() = 0;
};
