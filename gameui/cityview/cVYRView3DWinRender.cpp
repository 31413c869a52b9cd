/*
 * Sets render properties by name and overlays the view's tuning from data, ini file and command
 * line. ApplyRenderOverrides first reads scroll values from an exemplar straight into the view's
 * fields, then hands the ini section's entries and the command-line switches to SetRenderSetting,
 * which writes to the shared render settings and posts a change message. The order counts: when
 * the ini file and the command line name the same property, the command line is written last and
 * stands.
 */
#include "app/VYRServiceCache.h"
#include "app/cIVYRApp.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWMessage.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "render/settings/cVYRRenderSettings.h"
#include "resdb/KWPropertyFunctions.h"
#include "resdb/cIKWExemplar.h"
#include "resdb/cIKWPersistResourceManager.h"
#include "resdb/cKWPersistResourceManagerPtr.h"
#include "script/KWCommandExpressions.h"
#include "script/cParseError.h"
#include "util/PXFields.h"
#include "util/cPXCommandLine.h"
#include "util/cPXIniFile.h"
#include "util/cPXString.h"

#include <cmath>

namespace
{

constexpr Uint32 kRenderTuningType = 0x6534284a;
constexpr Uint32 kRenderTuningGroup = 0x690f693f;
constexpr Uint32 kRenderTuningInstance = 0xe90f6c84;
constexpr Uint32 kRenderScrollSpeedFactor = 0x4975dd20;
constexpr Uint32 kRenderScrollScaled = 0x4975dd25;
constexpr Uint32 kRenderMouseScrollSpeed = 0x49e5522f;
constexpr Uint32 kRenderKeyScrollSpeed = 0xa9e581fb;
constexpr const char* kRenderOverrideSection = "Render Properties";
constexpr const char* kRenderOverrideSwitch = "MosaicFlag";

// A speed read from data: one that is not a finite number above 0 made a scroll that never
// stops, so the field keeps what it had.
void _TakeScrollSpeed(const cIKWPropertyHolder* set, Uint32 id, Float32& field)
{
    Float32 value = 0.0f;
    if (GetPropertyFloat32(set, id, value) && std::isfinite(value) && value > 0.0f)
        field = value;
}

} // namespace

bool cVYRView3DWin::SetRenderSetting(const cPXString& name, const cPXString& value)
{
    cVYRRenderSettings* settings = VYRGetCachedRenderSettings();
    if (!settings)
        return false;
    // A negative index means not found, so index 0 is a valid match. Each later lookup is skipped
    // once an earlier one has matched, which leaves at most one of the three at 0 or above.
    const Sint32 boolean = settings->FindBool(name.ToChar());
    const Sint32 integer = boolean < 0 ? settings->FindInt(name.ToChar()) : -1;
    const Sint32 real = boolean < 0 && integer < 0 ? settings->FindFloat(name.ToChar()) : -1;
    if (boolean < 0 && integer < 0 && real < 0)
        return false;
    // The text is parsed as an argument of the setter, so a parse error is thrown before the
    // setter is entered.
    try
    {
        if (boolean >= 0)
        {
            const Uint32 id = Uint32(boolean);
            // An empty value flips the switch.
            settings->SetBool(id,
                              value.IsEmpty() ? !settings->GetBool(id) : ParseBoolArgument(value));
        }
        else if (integer >= 0)
            settings->SetInt(Uint32(integer), ParseIntegerArgument(value));
        else
            settings->SetFloat(Uint32(real), Float32(ParseRealArgument(value)));
    }
    catch (const cParseError& error)
    {
        // The property keeps its value.
        KWLogWarning("Warning: cVYRView3DWin::SetRenderSetting : %s is not a value for %s (%s)\n",
                     value.ToChar(), name.ToChar(), error.GetMessage());
        return false;
    }
    // Reached only after a value was written: a refused name or value returns earlier and posts
    // nothing. Without a message server the setting still stands and the result is still true.
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (const cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageRenderSettingsChanged))
            server->Post(message.get(), false);
    return true;
}

void cVYRView3DWin::ApplyRenderOverrides()
{
    cKWPersistResourceManagerPtr resources;
    cKWRefPtr<cIKWExemplar> exemplar;
    // Without a manager, an exemplar or a property set the four scroll fields stay as they were,
    // and the ini file and command line are still applied.
    if (resources &&
        resources->GetResource({kRenderTuningType, kRenderTuningGroup, kRenderTuningInstance},
                               kKWExemplarIID, exemplar.AsPPVoid(), 0, 0) &&
        exemplar)
        if (const cIKWPropertyHolder* set = exemplar->GetPropertySet())
        {
            _TakeScrollSpeed(set, kRenderScrollSpeedFactor, mScrollSpeedFactor);
            GetPropertyBool(set, kRenderScrollScaled, mScrollScaled);
            _TakeScrollSpeed(set, kRenderMouseScrollSpeed, mMouseScrollSpeed);
            _TakeScrollSpeed(set, kRenderKeyScrollSpeed, mKeyScrollSpeed);
        }

    cPXString path;
    if (cIVYRApp* app = VYRGetCachedApp(); app && app->GetIniFilePath(path))
    {
        cPXIniFile ini(path);
        // The lambda captures nothing, so the view travels as the untyped last argument and is
        // cast back. The result is dropped, so one refused entry does not end the walk.
        ini.ForEachEntry(
            cPXString(kRenderOverrideSection),
            [](const cPXString& key, const cPXString& value, void* view)
            { static_cast<cVYRView3DWin*>(view)->SetRenderSetting(key, value); },
            this);
    }

    // Every switch in command-line order: "name,value", else "name value".
    const cKWFrameWork* frameWork = KWFrameWork();
    const cPXCommandLine* line = frameWork ? frameWork->GetCommandLine() : nullptr;
    for (Uint32 i = 0; line && i < line->GetArgumentCount(); ++i)
    {
        // Each argument becomes a command line of its own behind an empty program name, so the
        // lookup answers for this argument alone and a repeated switch is applied each time.
        const char* words[] = {"", line->GetArgument(i).ToChar()};
        const cPXCommandLine one(2, words);
        cPXString value;
        if (!one.GetOptionValue(kRenderOverrideSwitch, value, true))
            continue;
        cPXString fields[2];
        Uint32 count = 2;
        // With "Name,5" the comma split gives Name and 5. "Name 5" does not split in two at a
        // comma, so count is set back to 2 and the space is tried; an argument that gives two
        // fields neither way is skipped.
        if (!PXSplitQuotedFields(value.ToChar(), value.Strlen(), ',', fields, count) || count != 2)
        {
            count = 2;
            if (!PXSplitQuotedFields(value.ToChar(), value.Strlen(), ' ', fields, count) ||
                count != 2)
                continue;
        }
        SetRenderSetting(fields[0], fields[1]);
    }
}
