// Switches one GCC warning off between BEGIN and END, for a line where GCC 12 at -O3 warns about
// code of the standard library it inlined there although the line is sound (say why at the line).
// Other compilers see nothing: clang does not know GCC's middle-end warnings.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define RUVEX_PRAGMA_TEXT(text) _Pragma(#text)
#define RUVEX_GCC_FALSE_POSITIVE_BEGIN(warning) \
    _Pragma("GCC diagnostic push") RUVEX_PRAGMA_TEXT(GCC diagnostic ignored warning)
#define RUVEX_GCC_FALSE_POSITIVE_END _Pragma("GCC diagnostic pop")
#else
#define RUVEX_GCC_FALSE_POSITIVE_BEGIN(warning)
#define RUVEX_GCC_FALSE_POSITIVE_END
#endif
