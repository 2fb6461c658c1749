// The tunes of the seven music modules, as note tables: for each of three patterns a chord per
// eight rows and a melody of notes with their lengths in rows, then the order of the patterns.
#pragma once

struct Tune {
    const char* file;    // under music/
    bool xm;             // XM with envelopes and 16-bit samples, else a 4-channel MOD
    int speed, bpm;      // ticks per row, tempo
    const char* chords[3];
    const char* melody[3];  // tokens "C#5:4" (note, octave, rows) or "-:8" (rest)
    const char* orders;
    int line;            // where the entry is written, for error reports
};

extern const Tune kTunes[7];
