/*
 * Makes a file value fit for a message, in a buffer of fixed size, by trimming it, masking
 * unprintable bytes and marking a cut.
 */
#include "scripts/shown_value.h"

#include <cstdio>
#include <cstring>

ShownValue::ShownValue(const char* value) {
  while (*value == ' ' || *value == '\t') ++value;
  size_t length = strlen(value);
  while (length > 0 && strchr(" \t\r\n", value[length - 1])) --length;
  const size_t shown = length < 40 ? length : 40;
  for (size_t i = 0; i < shown; ++i) text[i] = value[i] >= 0x20 && value[i] < 0x7F ? value[i] : '?';
  // The longest result is 40 characters, "..." and the terminator, 44 of the 48 bytes.
  snprintf(text + shown, sizeof text - shown, "%s", shown < length ? "..." : shown == 0 ? "(nothing)" : "");
}
