#pragma once

// Keeps the task-switching keys suppressed for its lifetime.
class cVYRTaskKeyScope
{
public:
    cVYRTaskKeyScope();
    ~cVYRTaskKeyScope();
    cVYRTaskKeyScope(const cVYRTaskKeyScope&) = delete;
    cVYRTaskKeyScope& operator=(const cVYRTaskKeyScope&) = delete;
};
