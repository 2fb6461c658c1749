// The start-up check of the main script: what later steps divide by, and the stages a new game
// plays.
#pragma once

// Reads the main script and returns 0, with one line on stderr naming it and what it lacks, when
// it is missing or not a readable file, lists fewer than two backdrops, has a menu backdrop
// (number 12) that names no tile, or names no level set a new game could play (DOSSIER1, a
// folder under data/); 1 otherwise.
int CheckMainScript();
