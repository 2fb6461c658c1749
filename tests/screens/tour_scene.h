// Places of the play scene projected through the 2D layer onto the screen, as the facts of a play
// picture, and the scene's parts hidden one at a time for the reference frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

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

// One hidden part of the scene: what the reference frame is named, and the change that hides it
// (undone by the function it returns).
struct SceneHider {
    const char* name;
    std::function<std::function<void()>()> hide;
};
const std::vector<SceneHider>& SceneHiders();
