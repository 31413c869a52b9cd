#pragma once

// Facts about how this binary was built, for code that must behave differently under a sanitiser.
#ifdef VH_SANITIZED
inline constexpr bool kPXSanitizedBuild = true;
#else
inline constexpr bool kPXSanitizedBuild = false;
#endif

// Only AddressSanitizer checks the bounds of heap blocks. gcc tells it by a macro, clang by a
// feature test.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VH_PX_ADDRESS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VH_PX_ADDRESS_SANITIZED)
inline constexpr bool kPXAddressSanitizedBuild = true;
#else
inline constexpr bool kPXAddressSanitizedBuild = false;
#endif
