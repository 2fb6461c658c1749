// The game started headless to its main menu with readable fonts, a level folder the test
// fills, and play's frame scripted: each update returns the next queued result.
#pragma once

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class PlayShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A level file without bricks, data/niveaux/<name>; cut, it holds the first half of one.
    void AddLevelFile(const std::string& name, bool cut = false);
    // niveau1.niv .. niveau<count>.niv.
    void AddNormalLevels(int count);
    // Asks for a new game and runs the first pass of the playing state.
    void StartNewGame();
    // The mouse in the middle of an item whose text begins at x.
    void PointAtItem(const char* text, float x, float y);
    void PointAtCentredItem(const char* text, float y);

public:
    // What the scripted play saw. Its level start reads the level file as the real one does
    // and refuses it when the level reader does: such a level is not counted as started.
    static std::vector<std::string> started;
    static int unloads;
    static int frozenFrames;
    static int updates;
    static std::deque<int> results;
    // Added to the pending score by each scripted update.
    static int pointsPerUpdate;
};

// A solid PNG picture.
void WriteSolidPicture(const std::string& path, int width, int height, unsigned char r, unsigned char g, unsigned char b);
