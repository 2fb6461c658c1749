// The tour of the game's screens: the real shell started headless on the generated data set,
// driven by its own functions and a stepping clock to named moments, each frame captured as the
// player would see it, with what the tour knew of it (tour_facts.h).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/image.h"

struct TourShot {
    std::string name;  // file name without ".png"
    std::string title; // what the contact sheet says under it
    Image picture;     // RGBA
    // One line per fact (tour_facts.h).
    std::vector<std::string> facts;
    // Frames of the same moment drawn again with one thing hidden, each named for what they are
    // (a frozen frame as shown, and one without the paddle, without the capsules, ...).
    std::vector<std::pair<std::string, Image>> references;
};

// Starts the game at width x height from the data folder and calls `shot` for every moment in
// turn (the pictures belong to the tour and are freed after the call). Each step the game did
// not take as a player would expect (a screen not reached, the boss not in view) is named in
// `missed` and on stderr, and the tour goes on. False when the game did not start.
bool RunScreenTour(const char* dataDir, int width, int height, const std::function<void(const TourShot&)>& shot,
    std::vector<std::string>* missed);
