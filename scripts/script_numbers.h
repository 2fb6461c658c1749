// Numbers written in a behaviour script (initial values, array sizes, the parts of a vector, the
// constants of its expressions), read with the checked readers of the definition files. A number
// that is not finite or beyond its type's range is never stored wrapped, cut or infinite: one line
// on stderr names the script's file and the current message line, and the fallback is stored.
// Text without a number leaves the value as it was.
#pragma once

// While a script block is compiled: the file is that of g_CurrentScriptProgram.
void ReadScriptInt(const char* text, int* value, int fallback);
void ReadScriptFloat(const char* text, float* value, float fallback);
// The same with the file given (null or "": none), for a function compiled to code at link time.
void ReadScriptIntFrom(const char* source, const char* text, int* value, int fallback);
void ReadScriptFloatFrom(const char* source, const char* text, float* value, float fallback);
