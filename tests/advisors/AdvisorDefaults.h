/*
 * Answers advisor queries with empty text, an empty map, null, zero or false, so a derived class
 * overrides just those it needs. The getters that return references share two static objects
 * across all instances.
 */
#pragma once

#include "advisors/cIVYRAdvisorSystem.h"

// The interface's answers for stand-ins that serve only some of its operations.
class cAdvisorDefaults : public cIVYRAdvisor
{
public:
    cIKWString& GetCaption() override { return _NoText(); }
    const char* GetCaptionText() override { return ""; }
    cIKWString& GetName() override { return _NoText(); }
    const char* GetNameText() override { return ""; }
    cVYRActiveAdviceMap& GetActiveAdvice() override { return _NoAdvice(); }
    const cVYRActiveAdviceMap& GetActiveAdvice() const override { return _NoAdvice(); }
    cIVYRAdvice* FindAdviceByGUID(Uint32) override { return nullptr; }
    Uint32 GetHeadCount(bool) override { return 0; }
    bool SelectHead(Sint32, bool) override { return false; }
    Sint32 GetHeadValue(Uint32) override { return 0; }
    bool IsCommandTriggered(Uint32) override { return false; }
    bool RemoveAdvice(cIVYRAdvice*) override { return false; }

private:
    static cIKWString& _NoText()
    {
        static cPXString none;
        // Drops whatever an earlier caller wrote through the reference; GetCaption and GetName
        // share this string, so either call also empties a reference still held.
        none.Clear();
        return none;
    }
    static cVYRActiveAdviceMap& _NoAdvice()
    {
        static cVYRActiveAdviceMap none;
        // An entry added through one GetActiveAdvice call is gone at the next, which also
        // invalidates iterators still held.
        none.clear();
        return none;
    }
};
