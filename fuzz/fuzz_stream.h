// Builds a memory text stream over fuzz input, as Tools::FileOpen would over a file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/tools.h"

inline void OpenFuzzStream(Tools* stream, const uint8_t* data, size_t size) {
  char* const buffer = static_cast<char*>(malloc(size + 2));
  if (size) memcpy(buffer, data, size);
  buffer[size] = '\n';
  buffer[size + 1] = 0;
  stream->kind = 2;
  stream->data = buffer;
  stream->pos = 0;
  stream->size = static_cast<unsigned int>(size);
  stream->lineCount = 0;
}
