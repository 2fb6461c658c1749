// The file that marks a finished data set. The generator writes it into data/ after every other
// file, so a data/ folder without it (the project's source texts, a set cut short, one a player
// put together) is not taken for a data set.
#pragma once

// Its name inside data/.
constexpr const char* DATA_SET_MARK = "dataset.txt";
