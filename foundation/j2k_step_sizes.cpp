/*
 * Derives a quantisation step for each subband from the wavelet tables, scales it by 8192 and
 * packs it as an exponent and an 11-bit mantissa.
 */
#include <cmath>
#include "foundation/jpeg2000.h"

// Norms of the irreversible 9/7 synthesis basis by orientation (LL, HL, LH, HH) and level.
static const double s_J2kNorms[4][10] = {
    {1.000, 1.965, 4.177, 8.403, 16.90, 33.84, 67.69, 135.3, 270.6, 540.9},
    {2.022, 3.989, 8.355, 17.04, 34.27, 68.63, 137.3, 274.6, 549.0, 0},
    {2.022, 3.989, 8.355, 17.04, 34.27, 68.63, 137.3, 274.6, 549.0, 0},
    {2.080, 3.865, 8.307, 17.18, 34.71, 69.59, 139.3, 278.6, 557.2, 0},
};

// Gain of the reversible 5/3 wavelet by orientation.
static const int s_J2kReversibleGain[4] = {0, 1, 1, 2};

int FloorLog2(int value)
{
    int log = 0;
    while (value > 1) {
        value >>= 1;
        log++;
    }
    return log;
}

int CeilDiv(int a, int b)
{
    // Summed in 64 bits so that a large a cannot overflow; 7 over 2 gives 4.
    return b == 0 ? a : int((int64_t(a) + b - 1) / b);
}

void EncodeStepSize(int step, int bitCount, J2kStepSize* result)
{
    const int p = FloorLog2(step);
    // Moves the leading one to bit 11, where the mask below drops it: step 8192 has p 13, giving
    // mantissa 0 and exponent bitCount.
    const int mantissa = p > 11 ? step >> (p - 11) : step << (11 - p);
    result->exponent = bitCount - p + 13;
    result->mantissa = mantissa & 0x7FF;
}

void ComputeStepSizes(J2kComponentParams* params, int precision)
{
    const int bands = 3 * params->resolutions - 2;
    for (int b = 0; b < bands && b < 97; b++) {
        // Band 0 is LL, then each resolution adds three: with 6 resolutions, band 4 gets r 2, o 1
        // and level 3.
        const int r = b == 0 ? 0 : (b - 1) / 3 + 1;
        const int o = b == 0 ? 0 : (b - 1) % 3 + 1;
        int level = params->resolutions - 1 - r;
        if (level < 0)
            level = 0;
        if (level > 9)
            level = 9;
        const int gain = params->reversible ? s_J2kReversibleGain[o] : 0;
        double step = 1.0;
        // A zero norm (level 9 outside LL) keeps step 1.0, avoiding a division by zero.
        if (params->quantisationStyle != 0 && s_J2kNorms[o][level] != 0)
            step = double(1 << (gain + 1)) / s_J2kNorms[o][level];
        EncodeStepSize(int(std::floor(step * 8192.0)), precision + gain, &params->stepSizes[b]);
    }
}
