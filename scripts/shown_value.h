// A value of a file as a message about it shows it: blanks around it trimmed, at most 40
// characters, each byte that does not print as '?', "..." after a longer value and "(nothing)"
// for an empty one.
#pragma once

struct ShownValue {
  char text[48];
  explicit ShownValue(const char* value);
};
