#pragma once

#include "gfx/config/VYRConfigRecords.h"
#include "gfx/config/cIVYRConfigRuleManager.h"
#include "render/settings/cIVYRRenderSettings.h"
#include "util/cKWLogFile.h"
#include "util/cKWRefCount.h"
#include "util/cKWRefPtr.h"

class cIKWGDriver;
class cPXCommandLine;

// The graphics configuration rule manager. The application owns it for the run: it describes
// the machine at Init, reads the rules files (their commands are cVYRConfigRuleParser's) and
// applies the rules that hold, writing the configuration log as it goes.
class cVYRConfigRuleManager : public cKWRefCountOf<cIVYRConfigRuleManager>
{
public:
    // The application's folders, as the manager asks for them.
    enum class eFolder
    {
        kData,
        kUser,
        kProgram,
    };

    cVYRConfigRuleManager() { mbHeap = true; }
    ~cVYRConfigRuleManager() override = default;
    // A new manager with a count of 0.
    static cIKWUnknown* Create();

    bool QueryInterface(Uint32 iid, void** out) override;

    void Init(cIVYRRenderSettings* settings) override;
    void ApplyRules() override;
    bool WriteMachineInfo(const char* path) override;
    void ApplyOption(Uint32 group, Uint32 value) override;
    Uint32 GetOption(Uint32 group) override;

    // The machine description and the rules, for the log and the tests.
    Uint32 GetFlags() const { return mFlags; }
    const cPXString& GetString(Uint32 index) const { return mStrings[index]; }
    Float32 GetNumber(Uint32 index) const { return mNumbers[index]; }
    const std::vector<cVYRConfigRule>& GetRules() const { return mRules; }
    const std::vector<cVYRConfigOptionGroup>& GetOptionGroups() const { return mGroups; }

protected:
    // What the application tells: a folder with its trailing '/' (empty without an
    // application), the player's graphics block (the first-time byte, then the choices; null
    // without preferences) and the command line.
    virtual cPXString _GetAppFolder(eFolder folder);
    virtual const Uint8* _GetGraphicBlock();
    virtual const cPXCommandLine* _GetCommandLine();
    // The parts of the description that come from outside this program's own code.
    virtual void _DescribeSystem();
    virtual void _DescribeGraphics();

    // Fills the driver's part of the description.
    void _DescribeDriver(cIKWGDriver* driver);

    Uint32 mFlags = 0;
    cPXString mStrings[kVYRConfigStringCount];
    Float32 mNumbers[kVYRConfigNumberCount] = {};

private:
    void _DescribeMachine();
    // Card and driver of the preferred sound device; "Unknown" without one.
    void _DescribeSound();
    bool _LoadRules();
    void _UseFallbackRules();
    void _EvaluateRules();
    bool _IsSoftwareForced() const;

    // The log, in cVYRConfigRuleManagerLog.cpp.
    bool _OpenLog(const cPXString& path);
    void _CloseLog();
    void _WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void _WriteLogHeader();
    void _WriteLogOptions();
    void _WriteLogProperties();

    std::vector<cVYRConfigRule> mRules;
    std::vector<cVYRConfigOptionGroup> mGroups;
    cKWRefPtr<cIVYRRenderSettings> mpSettings;
    cPXString mLogPath;
    cPXString mLineBuffer;
    cKWLogFile mLogFile;
};
