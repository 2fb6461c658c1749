#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Scalar helpers shared by the vector, matrix and mesh code. Square roots and trigonometry are
// taken in double precision and rounded back to float, as everywhere in the engine's maths.

inline float FloatAbs(float v) { return v < 0.0f ? -v : v; }
inline double DoubleAbs(double v) { return v < 0.0 ? -v : v; }
inline int IntAbs(int n) { return n < 0 ? -n : n; }

// A NaN fails both comparisons and passes through unchanged.
inline float Clamp01(float v)
{
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

inline double Clamp01(double v)
{
    if (v < 0.0) return 0.0;
    if (v > 1.0) return 1.0;
    return v;
}

inline float FloatAtan(float v) { return (float)std::atan((double)v); }

// Square root of a single-precision sum of squares, in double precision, rounded to float.
inline float FloatSqrt(float sumOfSquares) { return (float)std::sqrt((double)sumOfSquares); }

// Degrees to radians in single precision: multiply by the float pi, then divide by 180.
inline float DegreesToRadians(float degrees) { return degrees * 3.1415927f / 180.0f; }

// One-field setters: each stores a 32-bit value (signed, unsigned or float) into the first field
// of a record, which a standard-layout record keeps at its start.
template <typename Record, typename Value> inline void StoreFirstField32(Record* record, Value value)
{
    static_assert(std::is_standard_layout_v<Record> && sizeof(Record) >= sizeof(Value) && sizeof(Value) == 4);
    std::memcpy(static_cast<void*>(record), &value, sizeof value);
}
template <typename Record> inline void SetFirstField(Record* record, int32_t value) { StoreFirstField32(record, value); }
template <typename Record> inline void SetFirstField(Record* record, uint32_t value) { StoreFirstField32(record, value); }
template <typename Record> inline void SetFirstField(Record* record, float value) { StoreFirstField32(record, value); }
