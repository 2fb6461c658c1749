// The play camera: the scroll follows the leading ball within the level's four screens, never
// lower than a screen above the paddle, and the 2D layer's rectangle is laid out from it.
#pragma once

// The horizontal shift the brick drawing applies (it follows the paddle), and 0.
extern float g_BrickParallax[2];

struct PlayCameraView {
    float originX; // left edge of the view in level units
    float viewTop; // top of the view: scroll - 0.1
};

// Moves g_Scroll after the leading ball and sets g_ViewSpan, g_ViewDepth and the 2D layer's
// width, height and scales for a screen of the given size. The play frame (playFrame true) also
// holds the scroll during the level reveal, uses the COLLISION margin, and sets g_BrickParallax
// and the balls' top line; the frozen frame does neither. The caller sets the layer's view from
// the result. With no ball below the grid's top the scroll keeps its place.
PlayCameraView UpdatePlayCamera(bool playFrame, float factor, int screenWidth, int screenHeight);
