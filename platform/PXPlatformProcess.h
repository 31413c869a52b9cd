#pragma once

// Process-wide settings and deliberate faults.

#include <cstdint>

// Restricts every thread of the process to the processors whose bits are set (processor 0 is
// bit 0). True when the affinity read back afterwards is exactly the mask.
bool PXPlatformSetProcessAffinity(std::uint32_t mask);

enum class ePXPlatformFault
{
    AccessViolation,    // a write to an unmapped address
    IllegalInstruction, // an invalid instruction
    DivisionByZero,     // an integer division by zero
    StackOverflow,      // recursion without end
    StackTrash,         // the function's own frame and return address overwritten
};

// Raises the machine fault, for testing the crash handler; it does not return.
[[noreturn]] void PXPlatformRaiseFault(ePXPlatformFault fault);
