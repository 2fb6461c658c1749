/*
 * Turns text from definition files into checked numbers. The two single-number readers parse with
 * the C library at a wider type, test the result against the narrower one, and move the caller's
 * text pointer only on success. The form reader builds on that: it walks a pattern and the text
 * side by side, taking a float wherever the pattern has 'n'. The range helpers come after parsing
 * and settle what a loader does with a readable number its key does not allow.
 */
#include "scripts/definition_numbers.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

// True when the text, past blanks and a sign, spells NaN or infinity as strtod takes them.
bool SpellsNotFinite(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  if (*text == '+' || *text == '-') ++text;
  return strncasecmp(text, "nan", 3) == 0 || strncasecmp(text, "inf", 3) == 0;
}

}  // namespace

NumberStatus ReadCheckedInt(const char** text, int* value) {
  if (SpellsNotFinite(*text)) return NumberStatus::NotFinite;
  char* end = nullptr;
  errno = 0;
  const long long number = strtoll(*text, &end, 10);
  if (end == *text) return NumberStatus::Missing;
  // 3000000000 fits a long long, so the INT_MAX test rejects it; text too long even for a long
  // long is caught by ERANGE, which is why errno is cleared first.
  if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return NumberStatus::OutOfRange;
  *value = (int)number;
  *text = end;
  return NumberStatus::Read;
}

NumberStatus ReadCheckedFloat(const char** text, float* value) {
  if (SpellsNotFinite(*text)) return NumberStatus::NotFinite;
  char* end = nullptr;
  const double number = strtod(*text, &end);
  if (end == *text) return NumberStatus::Missing;
  // Beyond the float range (strtod's own overflow included); a number too small for a float
  // becomes 0 or a subnormal, as with "%f".
  if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) return NumberStatus::OutOfRange;
  *value = (float)number;
  *text = end;
  return NumberStatus::Read;
}

NumberStatus ReadFloatForm(const char* text, const char* form, float* values) {
  int count = 0;
  // With the form "(n,n)", "(1, 2)" is read because strtod skips the blank, while "(1 ,2)" stops
  // at the comma with values[0] already stored.
  for (const char* f = form; *f; ++f) {
    if (*f != 'n') {
      if (*text != *f) return NumberStatus::Missing;
      ++text;
      continue;
    }
    const NumberStatus status = ReadCheckedFloat(&text, &values[count]);
    if (status != NumberStatus::Read) return status;
    ++count;
  }
  return NumberStatus::Read;
}

const char* NumberFault(NumberStatus status) {
  switch (status) {
    case NumberStatus::Read:
      return "is read";
    case NumberStatus::Missing:
    case NumberStatus::NotFinite:
      return "is not a number";
    case NumberStatus::OutOfRange:
      return "is out of range";
  }
  return "";
}

int KeyValueInRange(const char* file, const char* key, int value, int low, int high, int fallback) {
  if (value >= low && value <= high) return value;
  fprintf(stderr, "%s: %s %d is outside %d..%d; %d used\n", file, key, value, low, high, fallback);
  return fallback;
}

int KeyValueClamped(const char* file, const char* key, int value, int low, int high) {
  return KeyValueInRange(file, key, value, low, high, value < low ? low : high);
}
