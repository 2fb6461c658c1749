// What the tour knows of a picture besides its pixels, one fact a line, written beside it as
// <name>.txt and read back by the checks. Every place is in pixels of the picture.
//   text SET FONT ALPHA R G B X Y WIDTH HEIGHT "TEXT"  a text an image font drew: the set it was
//       drawn in ("shot" for the pictured frame, "start" for a frame of the level's first second,
//       "shown" for the frame of play the paused picture draws again),
//       the font (0 main, 1 file, 2 game, 3 big, 4 menu, 5 menu hover), its alpha and colour, its
//       top-left corner, advance width and height
//   box KIND X0 Y0 X1 Y1 [NAME]    a place projected from the scene or a layout (paddle parts
//       with their texture's file, or files apart by '|' when it wears one of them; capsules,
//       the boss, the presentation page's texts)
//   point NAME X Y                 (where the pointer is)
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TourText {
    std::string set;
    int font = -1;
    float alpha = 0, r = 0, g = 0, b = 0;
    float x = 0, y = 0, width = 0, height = 0;
    std::string text;
};

struct TourBox {
    std::string kind;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string name;
};

struct TourFacts {
    std::vector<TourText> texts;
    std::vector<TourBox> boxes;
    std::vector<std::pair<std::string, std::pair<float, float>>> points;

    // False, with the line in `error`, for a line that does not read.
    bool Read(const std::vector<std::string>& lines, std::string* error);
    std::vector<TourBox> BoxesOf(const std::string& kind) const;
};

std::string TextFact(const TourText& text);
std::string BoxFact(const TourBox& box);
std::string PointFact(const std::string& name, float x, float y);
