// The period model: 128 base periods an eighth of a semitone apart, ComputePeriod and the MOD
// period table built from it.
#include "sound/music_module.h"

int g_PeriodTable[16][120];

// Indices -8..119, stored from 0.
static const int BASE_PERIODS[128] = {
    15356, 15245, 15136, 15027, 14919, 14811, 14705, 14599,
    14494, 14390, 14286, 14183, 14081, 13980, 13879, 13780,
    13680, 13582, 13484, 13387, 13291, 13195, 13100, 13006,
    12913, 12820, 12727, 12636, 12545, 12455, 12365, 12276,
    12188, 12100, 12013, 11927, 11841, 11756, 11671, 11587,
    11504, 11421, 11339, 11257, 11176, 11096, 11016, 10937,
    10858, 10780, 10702, 10625, 10549, 10473, 10398, 10323,
    10249, 10175, 10102, 10029, 9957, 9885, 9814, 9743,
    9673, 9604, 9535, 9466, 9398, 9330, 9263, 9197,
    9130, 9065, 8999, 8935, 8870, 8807, 8743, 8680,
    8618, 8556, 8494, 8433, 8373, 8312, 8253, 8193,
    8134, 8076, 8018, 7960, 7903, 7846, 7789, 7733,
    7678, 7622, 7568, 7513, 7459, 7405, 7352, 7299,
    7247, 7195, 7143, 7091, 7040, 6990, 6939, 6890,
    6840, 6791, 6742, 6693, 6645, 6597, 6550, 6503,
    6456, 6410, 6363, 6318, 6272, 6227, 6182, 6138,
};

// Notes are limited to 0..119 and finetunes to -128..127, the range the base table covers.
int ComputePeriod(int note, int finetune)
{
    note = note < 0 ? 0 : (note > 119 ? 119 : note);
    finetune = finetune < -128 ? -128 : (finetune > 127 ? 127 : finetune);
    const float f = (float)((finetune + 128) % 16) / 16.0f;
    const int i = (note % 12) * 8 + finetune / 16;
    const int o = note / 12;
    const int a = BASE_PERIODS[i + 8];
    const int b = BASE_PERIODS[i + 9];
    int d, e;
    if (o == 0) {
        d = a * 4;
        e = b * 4;
    } else {
        d = a * 2 / (1 << (o - 1));
        e = b * 2 / (1 << (o - 1));
    }
    return (int)((1.0f - f) * (float)d + f * (float)e);
}

void BuildPeriodTable()
{
    for (int r = 0; r < 16; r++) {
        for (int n = 0; n < 120; n++)
            g_PeriodTable[r][n] = n < 108 ? ComputePeriod(n, -64 + 8 * r) / 4 : 0;
    }
}
