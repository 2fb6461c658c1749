// Where the composition of a page of the presentation list (1: the presentation page, 2: the
// closing page) puts its texts on a screen of a given size, as the page's own rendering lays
// them out.
#pragma once

#include <vector>

#include "tour_facts.h"

// Boxes of kind "layout_text" named by their texts (characters past ASCII as '?'); none when
// the list or the page does not read. Needs the working folder of the game (data/ under it) and
// sets the composition canvas to the size.
std::vector<TourBox> PresentationPageTexts(int width, int height, int page = 1);
