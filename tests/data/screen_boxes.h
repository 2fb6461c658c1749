// Rectangles of the screen that texts cover, and the check the layout tests make of them: each
// inside its area and none overlapping another.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ScreenBox {
    float x0, y0, x1, y1;
    bool empty;
};

// Boxes that merely touch do not overlap (rows of menu items are one text high apart); an empty
// box overlaps nothing.
bool BoxesOverlap(const ScreenBox& a, const ScreenBox& b);
bool BoxInside(const ScreenBox& box, const ScreenBox& area);
std::string DescribeBox(const std::string& text, const ScreenBox& box);

// Texts that leave the area or overlap one another, each reported with `where`; their number.
int CountClashes(const std::vector<std::pair<std::string, ScreenBox>>& shown, const ScreenBox& area,
    const std::string& where);
