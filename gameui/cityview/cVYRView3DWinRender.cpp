#include "app/VYRServiceCache.h"
#include "framework/KWLog.h"
#include "framework/KWSystemServices.h"
#include "framework/cIKWMessageServer.h"
#include "framework/cKWMessage.h"
#include "gameui/cityview/cVYRView3DWin.h"
#include "render/settings/cVYRRenderSettings.h"
#include "script/KWCommandExpressions.h"
#include "script/cParseError.h"
#include "util/cPXString.h"

bool cVYRView3DWin::SetRenderSetting(const cPXString& name, const cPXString& value)
{
    cVYRRenderSettings* settings = VYRGetCachedRenderSettings();
    if (!settings)
        return false;
    const Sint32 boolean = settings->FindBool(name.ToChar());
    const Sint32 integer = boolean < 0 ? settings->FindInt(name.ToChar()) : -1;
    const Sint32 real = boolean < 0 && integer < 0 ? settings->FindFloat(name.ToChar()) : -1;
    if (boolean < 0 && integer < 0 && real < 0)
        return false;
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
    if (cIKWMessageServer* server = KWGetCachedMessageServer())
        if (const cKWRefPtr<cKWMessage> message = KWCreateMessage(kVYRMessageRenderSettingsChanged))
            server->Post(message.get(), false);
    return true;
}
