// A stand-alone sequence of the publisher's logo: the picture above a glowing floor with its dim
// mirror image, fading in, then fading out while a copy of it made of coloured particles stays,
// which then fall, bounce on the floor and fade. Nothing in the game runs it.
#pragma once

constexpr int PUBLISHER_PARTICLE_CAPACITY = 64 * 64;
// The sequence's textures: numbers of its own, so the game's slots 1 to 3 stay as they are.
constexpr int PUBLISHER_LOGO_TEXTURE = 1020;
constexpr int PUBLISHER_PARTICLE_TEXTURE = 1021;
constexpr int PUBLISHER_FLOOR_TEXTURE = 1022;
// The smallest side of the logo picture that the particle sampling reads within.
constexpr int PUBLISHER_LOGO_MIN_SIDE = 255;

extern float g_PublisherColours[PUBLISHER_PARTICLE_CAPACITY][3];
extern float g_PublisherPositions[PUBLISHER_PARTICLE_CAPACITY][3];
extern float g_PublisherVelocities[PUBLISHER_PARTICLE_CAPACITY][3];
extern int g_PublisherParticleCount;
// Elapsed units of the running phase (+ 20 x time factor per frame).
extern int g_PublisherElapsed;

// Textures and particles; a picture under 255 pixels square gives one stderr line and no
// particles.
void LoadPublisherLogo();
// Draws and presents one frame: camera angle a, logo level L, particle level P.
void DrawPublisherLogoFrame(float a, float logoLevel, float particleLevel);
// The whole sequence; returns when it ends, Escape is pressed or the window is closed.
void RunPublisherLogo();
void ReleasePublisherLogo();
// The particle step of the falling phase: move, bounce on the floor, fall.
void MovePublisherParticles(float dt);
