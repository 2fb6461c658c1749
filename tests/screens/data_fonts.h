// The data set's six image fonts as the checks read them: each glyph's place in its strip and the
// rows its ink covers, the colour each row of the strip draws in, and the font's space width.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "picture_measures.h"
#include "tour_facts.h"

class DataFonts {
public:
    explicit DataFonts(const std::string& dataDir);
    bool Loaded(int font) const;
    // The rows a text's ink covers, in pixels from its top (scaled as it was drawn).
    std::pair<float, float> InkRows(const TourText& text) const;
    // The colour a text's fully inked pixels show `row` pixels below its top.
    Colour InkColour(const TourText& text, float row) const;
    // Where the pen stands as each space of the text begins and ends, in pixels of the picture,
    // as the font lays the text out; none when the font is unknown.
    std::vector<std::pair<float, float>> SpaceSpans(const TourText& text) const;

private:
    struct Font {
        int height = 0;
        std::string characters;
        std::vector<int> sourceX, width; // per character
        std::vector<std::pair<int, int>> inkRows; // per character, first and last row
        std::vector<Colour> rowColour;
        int spaceWidth = 0, spacing = 1;
    };
    Font fonts_[6];
};

// The text's box on the picture: its advance width by the rows its ink covers.
PixelBox InkBox(const Picture& picture, const TourText& text, const DataFonts& fonts);
// Share of the ink box's pixels that show the text's ink (at least 40 % of the way from the box's
// background to the ink's colour), in the poorest of the pieces about a glyph wide the box
// is cut into: a text hidden in part has a piece without ink.
double TextPixelShare(const Picture& picture, const TourText& text, const DataFonts& fonts);
// The runs of columns without ink between two inked columns of the text: first column and width.
std::vector<std::pair<int, int>> InkGaps(const Picture& picture, const TourText& text, const DataFonts& fonts);
