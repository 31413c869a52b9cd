/*
 * Plays the simulator for code that reads the clock or the pause state, with public members that a
 * test writes directly. Nothing here advances time, and the requests that would change speed,
 * money or pauses are accepted without effect. Notifications are never stored, so none can arrive.
 */
#pragma once

#include "simulation/cIVYRSimulator.h"
#include "tests/city/StandIn.h"
#include "util/cPXDateValue.h"
#include "util/cPXString.h"

#include <vector>

// The day number, the date and the pause are the test's to set.
class cFakeSimulator : public cStandIn<cIVYRSimulator>
{
public:
    void GetDefaultStartDate(cIPXDate& start) const override { start.SetDate(1, 1, 2000); }
    // Each of the three parts is written only when its pointer is given. The last two parameters
    // are ignored and their targets stay as they were.
    void GetDateParts(Uint32* year, Uint32* month, Uint32* dayOfMonth, Uint32*,
                      Uint32*) const override
    {
        if (year)
            *year = date.GetYear();
        if (month)
            *month = date.GetMonth();
        if (dayOfMonth)
            *dayOfMonth = date.GetDay();
    }
    const cIPXDate& GetDate() const override { return date; }
    Uint32 GetDayNumber() const override { return day; }
    // None of the pause calls touches the flag below, so code that pauses and then asks still sees
    // what the test set.
    void Pause() override {}
    void HiddenPause() override {}
    void EmergencyPause() override {}
    void Unpause() override {}
    void HiddenUnpause() override {}
    void EmergencyUnpause() override {}
    bool IsPaused() const override { return paused; }
    bool IsHiddenPaused() const override { return false; }
    bool IsEmergencyPaused() const override { return false; }
    // Hidden and emergency pauses are never on here, so the plain pause alone decides.
    bool IsAnyPaused() const override { return paused; }
    // Reports success, yet keeps neither target nor name; the list of names below stays empty.
    bool AddZurEventNotification(cIKWMessageTarget*, Uint32, const cIKWString&, Uint32) override
    {
        return true;
    }
    bool RemoveAllZurEventNotifications(cIKWMessageTarget*) override { return false; }
    bool RemoveZurEventNotification(cIKWMessageTarget*, Uint32) override { return false; }
    bool ClearZurEventNotifications(Uint32) override { return true; }
    bool ClearAllZurEventNotifications() override { return true; }
    void GetZurEventNotificationNames(std::vector<cPXString>& names) const override
    {
        names.clear();
    }
    bool IsZurEventNotificationEnabled(const cIKWString&) const override { return false; }
    void EnableZurEventNotifications(const cIKWString&, bool) override {}
    Sint32 GetZurSpeed() const override { return 0; }
    bool SetZurSpeed(Sint32) override { return true; }
    Sint32 GetCityValue() const override { return 0; }
    void SetCityValue(Sint32) override {}
    void SetFrameBudget(Uint32) override {}
    Float32 GetTimeScale() const override { return timeScale; }
    void SetCityEstablished(bool) override {}
    // Not tied to the date: a test that moves one must move the other if the code reads both.
    Uint32 day = 0;
    cPXDateValue date;
    bool paused = false;
    Float32 timeScale = 1.0f;
};
