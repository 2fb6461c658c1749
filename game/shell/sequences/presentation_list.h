// The presentation list file: the start-up slides, the folder of the compositions' own files and
// the three composition pages (the menu's page, and the closing page at exit).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Most start-up slides the list may name; each holds a screen-sized picture.
constexpr int PRESENTATION_SLIDE_CAPACITY = 16;
constexpr int PRESENTATION_TOKEN_MAX = 511;
constexpr const char* PRESENTATION_LIST_PATH = "data/scripts/presentation.txt";

struct PresentationList {
    std::vector<std::string> slides;
    std::string compositionFolder;
    std::string pages[3];
};

// Reads the whitespace-separated tokens: a count N, N slide names, the composition folder and
// three page names. False, with the reason in `error` (one line), for a count that is not a
// number or negative, too few tokens, a token longer than 511 characters, or a composition
// folder that is absolute or climbs with "..". Of more slides than the capacity the first are
// kept: true, with a note of that in `error`.
bool ParsePresentationList(const char* text, size_t size, PresentationList* list, std::string* error);
// True for a relative folder name with no ".." step.
bool IsSafeCompositionFolder(const std::string& folder);
