/*
 * Carries a voice's registers from its source set to its output set for the three kinds of module.
 * Attach copies the parameters that hold from the start, then Update refreshes position, ranges or
 * pan and ends in _Level, which multiplies levels counted in 1024ths. Init fetches the sound
 * manager whose master volume _Level reads; before Init and after Shutdown that volume counts as
 * 0, so the level written is 0 too.
 */
#include "audio/game/cVYRAudioSoundModule.h"

#include "audio/cISndRegisters.h"
#include "audio/game/cVYRAudioCOMDirector.h"
#include "audio/game/cVYRAudioListener.h"
#include "audio/game/cVYRAudioSoundManager.h"
#include "render/view/VYRCurrentViewTransform.h"
#include "render/view/cVYRViewTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{
// Goes with each register write here except the output's level, which _Level writes last, once the
// other registers of the update are in place.
constexpr bool kModuleQuiet = true;

// Registers hold data: a float or a product past the range stops at its end, NaN gives 0.
Sint32 ModuleWhole(double value)
{
    // NaN has to be caught first: clamp lets it through, and casting it to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<Sint32>(std::clamp(std::trunc(value),
                                          double(std::numeric_limits<Sint32>::min()),
                                          double(std::numeric_limits<Sint32>::max())));
}

void ModuleCopy(cISndRegisters* source, cISndRegisters* target,
                std::initializer_list<Uint32> registers)
{
    for (Uint32 id : registers)
        target->SetRegister(id, Uint32(source->GetRegister(id)), kModuleQuiet);
}

constexpr std::initializer_list<Uint32> kModule2DCopies = {0x13, 0x19, 0x1a, 0x1b, 0x23,
                                                           0x24, 0x25, 0x26, 0x33};
constexpr std::initializer_list<Uint32> kModule3DCopies = {0x1d, 0x13, 0x19, 0x1a, 0x1b, 0x23,
                                                           0x24, 0x25, 0x26, 0x33, 0x1e, 0x1f};
constexpr std::initializer_list<Uint32> kModulePositionCopies = {0x20, 0x21, 0x22,
                                                                 0x40, 0x41, 0x42};
} // namespace

cVYRAudioSoundModule::cVYRAudioSoundModule(eKind kind)
    : mKind(kind), mName(kind == k2D   ? "2D VYRK"
                         : kind == k3D ? "3D VYRK"
                                       : "3DEffect"),
      mTypeId(kind == k2D   ? kVYRAudioModule2DID
              : kind == k3D ? kVYRAudioModule3DID
                            : kVYRAudio3DEffectModuleID)
{
}

cVYRAudioSoundModule::~cVYRAudioSoundModule() = default;

bool cVYRAudioSoundModule::QueryInterface(Uint32 iid, void** out)
{
    if (!out)
        return false;
    // The cast picks the base whose address the caller receives, so each id must keep to the
    // interface it names; id 1 is answered by the mapper base.
    if (iid == 1 || iid == kSndRegisterMapperIID)
        *out = static_cast<cISndRegisterMapper*>(this);
    else if (iid == kVYRAudioEventHandlerIID)
        *out = static_cast<cIVYRAudioEventHandler*>(this);
    else
        return false;
    AddRef();
    return true;
}

Uint32 cVYRAudioSoundModule::AddRef()
{
    return ++mRefCount;
}

Uint32 cVYRAudioSoundModule::Release()
{
    // The new count is held in a local because no member may be read after the delete. Counting
    // starts at 0, so a creator has to take a reference before anything releases one.
    const Uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

bool cVYRAudioSoundModule::GetName(cIKWString& out)
{
    out.Copy(mName);
    return true;
}

bool cVYRAudioSoundModule::Init()
{
    mpSoundManager = GetAudioDirectorMember();
    return static_cast<bool>(mpSoundManager);
}

bool cVYRAudioSoundModule::Shutdown()
{
    mpSoundManager.Reset();
    return true;
}

Uint32 cVYRAudioSoundModule::_MasterLevel() const
{
    return mpSoundManager ? mpSoundManager->GetMasterVolume() : 0;
}

void cVYRAudioSoundModule::_Level(cISndRegisters* source, cISndRegisters* target,
                                  Sint32 attenuation) const
{
    // Worked in 64 bits, as two registers multiplied can pass 32. Levels of 1024 and 512 give 512,
    // an attenuation of 512 halves that to 256, and a master of 1024 leaves 256 after the shift. A
    // negative product becomes 0, and a large one stops at the Uint32 limit before it is shifted.
    const Sint64 levels = Sint64(source->GetRegister(0x14)) * source->GetRegister(0x15) / 1024;
    const Sint64 attenuated = levels * attenuation / 1024;
    const Sint64 level = std::clamp<Sint64>(Sint64(_MasterLevel()) * attenuated, 0,
                                            Sint64(std::numeric_limits<Uint32>::max())) >>
                         10;
    source->SetRegister(0x0c, Uint32(level), kModuleQuiet);
    target->SetRegister(0x15, Uint32(level), !kModuleQuiet);
}

bool cVYRAudioSoundModule::Update(cISndRegisters* source, cISndRegisters* target)
{
    if (!source || !target)
        return false;
    if (mKind == k2D)
    {
        target->SetRegister(0x16, Uint32(source->GetRegister(0x16)), kModuleQuiet);
        _Level(source, target, 1024);
        return true;
    }
    ModuleCopy(source, target, kModulePositionCopies);
    // The register counts hundredths: 50 gives a radius of 0.5.
    const double radius = double(Uint32(source->GetRegister(0x38))) * 0.01;
    if (mKind == k3D)
    {
        // Replaces the two ranges that Attach copied, so they follow the listener's height. A
        // radius of 0.5 at a height of 300 gives 150, and 2400 for the outer one.
        const double inner = radius * VYRGetAudioListenerHeight(4);
        target->SetRegister(0x1e, Uint32(ModuleWhole(inner)), kModuleQuiet);
        target->SetRegister(0x1f, Uint32(ModuleWhole(inner * 16.0)), kModuleQuiet);
        _Level(source, target, 1024);
        return true;
    }
    const cVYRViewTransform* view = VYRGetCurrentViewTransform();
    // Without a view the position is already copied, but pan and level keep their last values.
    if (!view)
        return false;
    Vec3 point = {Float32(source->GetRegister(0x20)), Float32(source->GetRegister(0x21)),
                  Float32(source->GetRegister(0x22))};
    view->ProjectToScreen(point);
    Sint32 width = 0;
    Sint32 height = 0;
    view->GetScreenSize(width, height);
    Sint32 attenuation = 0;
    Sint32 pan = 512;
    // A point the view cannot project is off the screen: not heard.
    if (std::isfinite(point.x) && std::isfinite(point.y))
    {
        const Sint32 sx = ModuleWhole(point.x);
        const Sint32 sy = ModuleWhole(point.y);
        // Measured from the middle of the screen in whole pixels.
        const double dx = double(sx) - width / 2;
        const double dy = double(sy) - height / 2;
        const double distance = std::sqrt(dx * dx + dy * dy);
        const double reach = (double(width) + height) * 0.5 * radius;
        // Full level within reach, then falling with distance. On a 1024 by 768 screen a radius of
        // 0.5 reaches 448 pixels, so a point 896 away gets 512. A reach of 0 divides to infinity
        // and gives 0.
        attenuation = distance <= reach ? 1024 : ModuleWhole(1024.0 / (distance / reach));
        // The pan runs over a fixed 1024 pixels whatever the screen's width.
        const double angle = double(sx) * std::numbers::pi / 1024.0;
        // The sine climbs from 0 at x 0 to 512 at x 512; past that it is mirrored so the pan goes
        // on rising. An x of 256 gives 362, 768 gives 662 and 1024 gives 1024.
        double side = 512.0 * std::sin(angle);
        if (angle > std::numbers::pi / 2)
            side = 1024.0 - side;
        // Rounded: the sine's error at whole turns would otherwise take the right end down a
        // step.
        pan = std::clamp(ModuleWhole(std::round(side)), 0, 1024);
    }
    target->SetRegister(0x16, Uint32(pan), kModuleQuiet);
    _Level(source, target, attenuation);
    return true;
}

bool cVYRAudioSoundModule::Attach(cISndRegisters* source, cISndRegisters* target)
{
    if (!source || !target)
        return false;
    if (mKind == k2D)
    {
        ModuleCopy(source, target, kModule2DCopies);
        return true;
    }
    // Tells the output which placed kind it serves; the plain kind leaves this register alone.
    target->SetRegister(0x1c, mKind == k3D ? 1 : 0, kModuleQuiet);
    ModuleCopy(source, target, kModule3DCopies);
    return true;
}
