// A picture of the tour read back for the checks: its pixels, its facts and its reference frames,
// from the folder ruvex_screens wrote.
#pragma once

#include <string>
#include <vector>

#include "picture.h"
#include "tour_facts.h"

// An RGB or RGBA PNG through the engine's own reader; empty when it does not read.
Picture ReadPicture(const std::string& path);

struct Shot {
    std::string name;
    Picture picture;
    TourFacts facts;
    // An empty picture when the tour drew none of that name.
    Picture Reference(const std::string& what) const;
    std::string folder;
};

// The shot of that name from the tour's folder; its picture is empty when it is missing, and
// `problem` says why.
Shot ReadShot(const std::string& folder, const std::string& name, std::string* problem);
// The lines of a text file; none when it does not open.
std::vector<std::string> ReadLines(const std::string& path);
