// compiler_quirks.h — narrow silencing of known compiler false positives, one macro pair each.
#pragma once

// GCC 12 at -O2 and above reports -Wrestrict inside std::string when a string literal is put
// before a temporary string ("v" + std::to_string(n)): GCC bug 105651; nothing overlaps there.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define TW_GCC12_STRING_CONCAT_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define TW_GCC12_STRING_CONCAT_END _Pragma("GCC diagnostic pop")
#else
#define TW_GCC12_STRING_CONCAT_BEGIN
#define TW_GCC12_STRING_CONCAT_END
#endif
