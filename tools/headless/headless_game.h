// The real game without a display: a working folder whose data/ is the generated data set, the
// offscreen video driver and the dummy audio driver unless the caller chose others, the software
// renderer rasterising on the drawing thread (LP_NUM_THREADS 0 unless set), and the shell's own
// start-up passed as a player holding Escape passes it. Benchmarks, the click-point program of
// the scripted player and the picture tour of every screen start the game this way.
#pragma once

#include <cstdint>

// Sets the drivers and the rasteriser threads (unless set), makes a folder in /tmp whose data/
// links to dataDir and whose repertoire.ini keeps the user files under it, and enters it. Once
// per process; false when the folder cannot be made.
bool EnterGameFolder(const char* dataDir);

// Escape held as a player holds it to skip the logo intro and the start-up slides: a key
// repeating into the event queue, taken by the intro, then by its caller, then by the slides.
// ReleaseEscapeKey drops what start-up left of it, so the main menu does not take it.
void HoldEscapeKey();
void ReleaseEscapeKey();

// A counter that moves by countsPerRead (at 1,000,000 a second) at every read, so that the timed
// loops of start-up end by themselves within a few frames. Returns the count reached by the
// stepping clock so far, where a manual clock may take over.
void UseSteppingClock(int64_t countsPerRead);
int64_t SteppingClockCount();

// Sets the drivers and the rasteriser threads (unless set), opens the window at width x height
// and runs the shell's start-up to its main menu with Escape held and the stepping clock; then
// the manual clock (1,000,000 counts a second) holds still where the stepping clock stopped.
// False with one line on stderr when the game did not start.
bool StartGameHeadless(int width, int height);

// Ends the game as closing its window does: the quit request ends the closing page, which would
// otherwise wait for a click that no program here gives, then the shell shuts down and saves.
void EndGameHeadless();
