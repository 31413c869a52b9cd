#pragma once

// Facts about how this binary was built, for code that must behave differently under a sanitiser.
#ifdef VH_SANITIZED
inline constexpr bool kPXSanitizedBuild = true;
#else
inline constexpr bool kPXSanitizedBuild = false;
#endif

// Only AddressSanitizer checks the bounds of heap blocks.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool kPXAddressSanitizedBuild = true;
#else
inline constexpr bool kPXAddressSanitizedBuild = false;
#endif
