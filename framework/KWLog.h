#pragma once

// The framework's one diagnostics outlet until the logging service exists. Callers pass the
// whole line in the usual form, "Error: cKWFoo::Bar : what failed (%08x)\n".
void KWLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
