/*
 * Sets up the framework services that script tests send commands through. A command message
 * reaches the lambda in the constructor, which records the input in seen, fills in the output and
 * result, and then runs the test's own onCommand hook. The object installs itself as the global
 * framework while it lives, so only one should exist at a time.
 */
#pragma once

#include "framework/cKWCommandMessage.h"
#include "framework/cKWCommandParameters.h"
#include "framework/cKWCommandServer.h"
#include "framework/cKWFrameWork.h"
#include "framework/cKWLuaExtensionRegistry.h"
#include "framework/cKWMessageServer.h"
#include "tests/framework/MessageTestSupport.h"

#include <gtest/gtest.h>

constexpr Uint32 kEchoCommand = 0x7e5c0001;
constexpr Uint32 kTwoOutputsCommand = 0x7e5c0002;

// A framework with a running message server, command server and extension registry, and a
// target that answers the echo command by copying its arguments and the other by writing two
// values.
class cScriptServices
{
public:
    cScriptServices()
    {
        // The framework is made global and all three services are added before the first Init, so
        // each can find the others while it starts.
        KWSetFrameWork(&frameWork);
        frameWork.AddSystemService(messages);
        frameWork.AddSystemService(commands);
        frameWork.AddSystemService(extensions);
        messages->Init();
        commands->Init();
        extensions->Init();
        commandTarget->onMessage = [this](cIKWMessage* message)
        {
            void* raw = nullptr;
            // Anything that is not a command message is ignored. On success the query hands out a
            // reference, which Attach takes over so that it is released when the lambda returns.
            if (!message->QueryInterface(kKWCommandMessageIID, &raw))
                return;
            cKWRefPtr<cKWCommandMessage> command;
            command.Attach(static_cast<cKWCommandMessage*>(raw));
            cKWCommandParameters& in = *command->GetInputParameters();
            cKWCommandParameters& out = *command->GetOutputParameters();
            // A copy is taken before any output is written, so tests see the arguments as they
            // arrived.
            seen.push_back(in);
            if (message->GetType() == kEchoCommand)
            {
                // The walk goes from key to key, so gaps are kept: arguments at 0 and 3 come back
                // at 0 and 3.
                for (Sint32 key = in.FirstKey(); key != cKWCommandParameters::kNoKey;
                     key = in.NextKey(key))
                    out.SetValue(static_cast<Uint32>(key), in.GetValue(static_cast<Uint32>(key)));
                // 7 tells an echo apart from the other command, which sets 0.
                out.SetResult(7);
            }
            else
            {
                out.SetValue(0, cKWVariant(true));
                out.SetValue(1, cKWVariant("two"));
                out.SetResult(0);
            }
            // The hook runs while the command is still being handled, after its outputs are set.
            // An empty std::function throws when called, hence the test.
            if (onCommand)
                onCommand();
        };
        messages->AddTarget(commandTarget, kEchoCommand);
        messages->AddTarget(commandTarget, kTwoOutputsCommand);
    }
    ~cScriptServices()
    {
        // Shutdown runs in the reverse order of Init, and the global pointer is cleared before
        // frameWork itself is destroyed.
        extensions->Shutdown();
        commands->Shutdown();
        messages->Shutdown();
        KWSetFrameWork(nullptr);
    }

    // Declared first, so it is destroyed last, after the references to the services below.
    cKWFrameWork frameWork;
    cKWRefPtr<cKWMessageServer> messages{new cKWMessageServer()};
    cKWRefPtr<cKWCommandServer> commands{new cKWCommandServer()};
    cKWRefPtr<cKWLuaExtensionRegistry> extensions{new cKWLuaExtensionRegistry()};
    cKWRefPtr<cTestTarget> commandTarget{new cTestTarget("commands")};
    std::vector<cKWCommandParameters> seen;
    std::function<void()> onCommand;
};
