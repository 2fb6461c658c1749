// Numbers of definition-file values, read as the C library's "%d" and "%f" read them (blanks
// before a number skipped, the number ending where its text does) but checked: a number beyond
// its type's range, or a float that is not finite, is a fault and never a wrapped, cut or
// infinite value. Also the one line a loader prints for a value outside what its key allows.
#pragma once

enum class NumberStatus {
  Read,        // a number within range
  Missing,     // no number at the position
  NotFinite,   // "nan" or "inf" (also for an int)
  OutOfRange,  // a number beyond the type's range
};

// Reads one number at *text; on Read, *text moves past it and *value is set, otherwise neither
// changes.
NumberStatus ReadCheckedInt(const char** text, int* value);
NumberStatus ReadCheckedFloat(const char** text, float* value);

// Reads the floats of a value laid out as `form`: each 'n' of the form is one number, every other
// character must stand in the text as it is (no blanks around it). Returns Read when all the
// form's numbers were read, else the status of the first number that was not, or Missing at the
// first character that does not match. The numbers read before that are written to `values`;
// the others keep what they held.
NumberStatus ReadFloatForm(const char* text, const char* form, float* values);

// What a status says about a value, for messages: "is not a number", "is out of range".
const char* NumberFault(NumberStatus status);

// A value the file gave for `key` held to low..high: within it the value comes back; outside it
// one line on stderr names the file, the key, the value and the range, and `fallback` comes back.
int KeyValueInRange(const char* file, const char* key, int value, int low, int high, int fallback);
// The same for a count that is brought to the nearest end of low..high (as many as the slots
// hold) rather than to a default.
int KeyValueClamped(const char* file, const char* key, int value, int low, int high);
