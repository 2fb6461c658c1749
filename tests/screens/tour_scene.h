// Places of the play scene projected through the 2D layer onto the screen, as the facts of a play
// picture, and the scene's parts hidden one at a time for the reference frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/level/play_records.h"

// The paddle's five parts where their place in play puts them, each with its texture's file: the
// centre, the two stretch pieces and the two end caps along the paddle's width, half a cell
// high about its line.
std::vector<std::string> PaddlePartFacts();
// Each falling capsule's place: two cells wide, one cell high about its centre (the size of the
// shine drawn over it), and the screen width of a two-cell brick there.
std::vector<std::string> CapsuleFacts();
// The boss body's place (its radius times its zoom about its centre), when it is in play.
std::vector<std::string> BossFacts();
// Each enemy generator's place in the level editor: a tenth of a unit square about it, where the
// model of its enemy turns.
std::vector<std::string> GeneratorFacts();

// One hidden part of the scene: what the reference frame is named, whether the frame shows the
// part, and the change that hides it (undone by the function it returns).
struct SceneHider {
    const char* name;
    std::function<bool()> shown;
    std::function<std::function<void()>()> hide;
};
const std::vector<SceneHider>& SceneHiders();

// What drawing a frame moves on even while play stands still: the camera's scroll toward the
// leading ball, the glide of the stage title and the level code, the scene's frame counter, the
// shield's and the hit flashes' counters, the bolts' random cursor, and in the level editor the
// turning and shining models, the boss its script moves and the scroll's run-out. Taken before
// the first frame of a frozen moment and put back before each frame drawn again, every frame of
// the moment starts from the same state.
struct DrawnFrameState {
    float scroll = 0, title[3] = {}, code[3] = {}, editorSpin = 0, brickShine = 0, editorScrollSpeed = 0;
    int sceneFrames = 0, shieldTimer = 0, shieldFade = 0, randomCursor = 0;
    BossInstance boss {};
    std::vector<int> enemyFlashes;

    static DrawnFrameState Take();
    void PutBack() const;
};
