// The start-up check of the main script's counts that later steps divide by.
#pragma once

// Reads the main script when it exists and returns 0, with one line on stderr, when it lists
// fewer than two backdrops or the menu backdrop (number 12) names no tile; 1 otherwise. Without
// a main script the loaders' own defaults hold and nothing is checked.
int CheckMainScriptCounts();
