/*
 * Samples the logo picture into particles and plays the sequence in three timed phases.
 * LoadPublisherLogo fills the shared position, colour and velocity arrays; DrawPublisherLogoFrame
 * builds the particle object on its first call and rewrites its vertices from those arrays each
 * frame. RunPublisherLogo works out the brightness levels from the frame timer's factor and moves
 * the particles in the last phase only. Positions change in place, so playing it again from the
 * start needs a new load, with a release before it because the object is sized for the old
 * particle count.
 */
#include "game/shell/sequences/publisher_logo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "foundation/image.h"
#include "foundation/image_by_name.h"
#include "foundation/matrix4x4.h"
#include "foundation/scalar.h"
#include "game/level/game_random.h"
#include "game/shell/window/frame_figure.h"
#include "game/shell/window/frame_timer.h"
#include "game/shell/window/picture_textures.h"
#include "game/shell/window/window_input.h"
#include "mesh/object3d.h"
#include "platform/win32.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"
#include "screens2d/input_state.h"

float g_PublisherColours[PUBLISHER_PARTICLE_CAPACITY][3];
float g_PublisherPositions[PUBLISHER_PARTICLE_CAPACITY][3];
float g_PublisherVelocities[PUBLISHER_PARTICLE_CAPACITY][3];
int g_PublisherParticleCount = 0;
int g_PublisherElapsed = 0;

namespace {

// Null until the first drawn frame, then sized for the particle count of that moment.
CRenderObject* s_Particles = nullptr;
// The picture quads of a frame, rewritten for each one.
CObject3D s_Quad;
// Y grows downwards here (the up vector is (0, -1, 0)), so 1.5 lies below the upright picture,
// which spans -1 to 1.
constexpr float FLOOR_Y = 1.5f;

// Four vertices and four triangles (12 indices) per particle: the quad's two triangles in both
// windings, so it shows whichever winding is culled. Particle 1 has vertices 4 to 7 and triangles
// 4 to 7. Only texture coordinates and indices are set here, as they never change; positions and
// colours come with each frame.
void BuildParticleObject()
{
    const int n = g_PublisherParticleCount;
    s_Particles = new CRenderObject;
    s_Particles->flags = 7;
    s_Particles->Create(4 * n, 12 * n, 0);
    // The empty object is kept, so the next frame does not find a null pointer and build it again.
    if (n == 0)
        return;
    s_Particles->Lock();
    for (int p = 0; p < n; p++) {
        s_Particles->SetVertexTexCoord(4 * p, 0, 0);
        s_Particles->SetVertexTexCoord(4 * p + 1, 1, 0);
        s_Particles->SetVertexTexCoord(4 * p + 2, 1, 1);
        s_Particles->SetVertexTexCoord(4 * p + 3, 0, 1);
    }
    s_Particles->Unlock();
    s_Particles->LockIndices();
    for (int p = 0; p < n; p++) {
        const uint32_t b = 4 * (uint32_t)p;
        s_Particles->SetTriangle(4 * p, b, b + 1, b + 2);
        s_Particles->SetTriangle(4 * p + 1, b, b + 2, b + 3);
        s_Particles->SetTriangle(4 * p + 2, b, b + 2, b + 1);
        s_Particles->SetTriangle(4 * p + 3, b, b + 3, b + 2);
    }
    s_Particles->UnlockIndices();
}

void DrawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
    float y3, float z3, float r, float g, float b, float a)
{
    // Two triangles (0, 1, 2) and (0, 2, 3) with the corner texture coordinates (0,0) (1,0) (1,1) (0,1).
    CObject3D& quad = s_Quad;
    // Corners and links are set up once; later calls change only positions and colours. One quad
    // can serve every picture because its faces are drawn before the next call overwrites it.
    if (quad.vertices == nullptr) {
        quad.Allocate(4, 2);
        static const float uv[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
        for (int v = 0; v < 4; v++) {
            quad.vertices[v].uv0[0] = uv[v][0];
            quad.vertices[v].uv0[1] = uv[v][1];
        }
        quad.faces[0].SetIndices(0, 1, 2);
        quad.faces[1].SetIndices(0, 2, 3);
        quad.LinkFaceVertices();
    }
    quad.vertices[0].SetPosition(x0, y0, z0);
    quad.vertices[1].SetPosition(x1, y1, z1);
    quad.vertices[2].SetPosition(x2, y2, z2);
    quad.vertices[3].SetPosition(x3, y3, z3);
    for (int f = 0; f < 2; f++) {
        quad.faces[f].SetColor(r, g, b, a);
        g_RenderContext.DrawFace(&quad.faces[f]);
    }
}

// Draws a frame, then takes one message; true when Escape was pressed or the window was closed.
bool FrameAndEscape(float a, float logo, float particles)
{
    DrawPublisherLogoFrame(a, logo, particles);
    PumpOneMessage();
    if (g_QuitRequested)
        return true;
    if (g_Input.keyDown[VK_ESCAPE]) {
        g_Input.keyDown[VK_ESCAPE] = 0;
        return true;
    }
    return false;
}

} // namespace

void LoadPublisherLogo()
{
    g_PublisherParticleCount = 0;
    Image image = {};
    LoadImageByBaseName("data/gfx/logo/belcor.png", &image, 1);
    // Without a picture the slot still gets a 32 x 32 texture, so the quads have something to
    // bind.
    const int side = image.pixels ? image.width : 32;
    if (g_RenderContext.IsTextureValid(PUBLISHER_LOGO_TEXTURE))
        g_RenderContext.FreeTexture(PUBLISHER_LOGO_TEXTURE);
    g_RenderContext.CreateTextureInSlot(PUBLISHER_LOGO_TEXTURE, side, side, image.pixels, image.pixels ? image.width : side,
        image.pixels ? image.height : side, 1);
    // The furthest sample is at 4 * 63 + 2 = 254 in both directions, hence at least 255 pixels
    // each way.
    if (image.pixels == nullptr || image.width < PUBLISHER_LOGO_MIN_SIDE || image.height < PUBLISHER_LOGO_MIN_SIDE) {
        fprintf(stderr, "data/gfx/logo/belcor.png: %s; the logo has no particles\n",
            image.pixels ? "the picture is smaller than 255 pixels square" : "the picture cannot be read");
    } else {
        const int stride = image.width;
        const uint8_t* pixels = image.pixels;
        auto at = [&](int row, int column, int channel) { return (int)pixels[((size_t)row * stride + column) * 4 + channel]; };
        for (int i = 0; i < 64; i++) {
            for (int j = 0; j < 64; j++) {
                int mean[3];
                // Averages four pixels two apart inside a 4 x 4 cell; i is the column and j the
                // row.
                for (int c = 0; c < 3; c++)
                    mean[c] = (at(4 * j, 4 * i, c) + at(4 * j, 4 * i + 2, c) + at(4 * j + 2, 4 * i + 2, c) +
                                  at(4 * j + 2, 4 * i, c)) / 4;
                // Black cells give no particle. The division drops fractions, so a channel whose
                // four samples add up to 3 or less counts as 0.
                if (mean[0] == 0 && mean[1] == 0 && mean[2] == 0)
                    continue;
                const int p = g_PublisherParticleCount++;
                // Maps the 64 cells to -1 to 0.96875, which lays the particles over the upright
                // picture when it is 256 pixels square.
                g_PublisherPositions[p][0] = (i - 32) / 32.0f;
                g_PublisherPositions[p][1] = (j - 32) / 32.0f;
                g_PublisherPositions[p][2] = 0.0f;
                for (int c = 0; c < 3; c++)
                    g_PublisherColours[p][c] = mean[c] / 255.0f;
                // For a non-negative random number this gives -2.0 to 1.9 in x and y, and -1.0 to
                // 0.9 in z.
                g_PublisherVelocities[p][0] = (GameRand() % 40) / 10.0f - 2;
                g_PublisherVelocities[p][1] = (GameRand() % 40) / 10.0f - 2;
                g_PublisherVelocities[p][2] = (GameRand() % 20) / 10.0f - 1;
            }
        }
    }
    // Freed only now because the texture and the sampling both read it; a picture that failed to
    // load is null, which free ignores.
    free(image.pixels);
    LoadPictureTexture(PUBLISHER_PARTICLE_TEXTURE, "data/gfx/logo/particule.png", 0, 0, 0);
    LoadPictureTexture(PUBLISHER_FLOOR_TEXTURE, "data/gfx/logo/sol.png", 0, 0, 0);
}

void DrawPublisherLogoFrame(float a, float logoLevel, float particleLevel)
{
    CRenderContext& context = g_RenderContext;
    if (s_Particles == nullptr)
        BuildParticleObject();
    context.nearPlane = 0.1f;
    context.farPlane = 30.0f;
    g_FrameUpVector = Vector3{ 0, -1, 0 };
    // The eye swings sideways between -1 and 1 while z stays between -2.2 and -1.8; the view
    // direction is the negated eye position, so it looks at the origin.
    const Vector3 eye{ std::sin(a), -1.0f, 0.2f * std::cos(a) - 2.0f };
    Matrix4x4 camera;
    camera.LookAlong(0, eye.x, eye.y, eye.z, -eye.x, -eye.y, -eye.z);
    context.SetPerspectiveProjection();
    context.SetCameraMatrix(camera);
    context.SetWorldMatrix(Matrix4x4());
    if (!context.BeginFrame())
        return;
    context.ClearFrame();
    context.SetState(1, 0);
    context.SetState(6, 1);
    const float l = logoLevel / 4, p = particleLevel;
    context.BindTexture(PUBLISHER_LOGO_TEXTURE);
    // The mirror image: each y is reflected in the floor as 2 * 1.5 - y, so the picture's -1
    // becomes 4 and its 1 becomes 2. It is drawn before the floor, which then goes over it.
    DrawQuad(-1, 4, 0, 1, 4, 0, 1, 2, 0, -1, 2, 0, l, l, l, 1);
    context.SetState(6, 18);
    context.BindTexture(PUBLISHER_FLOOR_TEXTURE);
    DrawQuad(-2, FLOOR_Y, -2, 2, FLOOR_Y, -2, 2, FLOOR_Y, 2, -2, FLOOR_Y, 2, p, p, p, 0.4f);
    context.SetState(6, 1);
    context.BindTexture(PUBLISHER_LOGO_TEXTURE);
    DrawQuad(-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, l, l, l, 1);
    if (g_PublisherParticleCount > 0) {
        // Half the side of a particle, pulsing between 0.02 and 0.04 with the camera angle.
        const float h = 0.01f * std::cos(4 * a) + 0.03f;
        context.SetState(6, 1);
        context.SetState(6, 18);
        context.BindTexture(PUBLISHER_PARTICLE_TEXTURE);
        s_Particles->Lock();
        for (int i = 0; i < g_PublisherParticleCount; i++) {
            const float* q = g_PublisherPositions[i];
            const float* c = g_PublisherColours[i];
            // Corners follow the order of the texture coordinates set in BuildParticleObject. The
            // quads lie in the picture's plane and are not turned to the camera.
            s_Particles->SetVertexPosition(4 * i, q[0] - h, q[1] - h, q[2]);
            s_Particles->SetVertexPosition(4 * i + 1, q[0] + h, q[1] - h, q[2]);
            s_Particles->SetVertexPosition(4 * i + 2, q[0] + h, q[1] + h, q[2]);
            s_Particles->SetVertexPosition(4 * i + 3, q[0] - h, q[1] + h, q[2]);
            for (int v = 0; v < 4; v++)
                s_Particles->SetVertexColor(4 * i + v, c[0] * p, c[1] * p, c[2] * p, 1);
        }
        s_Particles->Unlock();
        context.SetCurrentObject(s_Particles);
        context.DrawCurrentObject();
    }
    context.EndFrame();
    PresentFrameCounted();
}

void MovePublisherParticles(float dt)
{
    const float step = 0.01f * dt;
    for (int i = 0; i < g_PublisherParticleCount; i++) {
        float* q = g_PublisherPositions[i];
        float* v = g_PublisherVelocities[i];
        for (int c = 0; c < 3; c++)
            q[c] += v[c] * step;
        // A particle past the floor loses 35% of its vertical speed, turns round and is placed one
        // step above the floor. With y 1.49, speed 2 and dt 1 it reaches 1.51, so the speed
        // becomes -1.3 and y 1.5 - 0.013 = 1.487.
        if (q[1] > FLOOR_Y) {
            v[1] = -0.65f * v[1];
            q[0] += v[0] * step;
            q[2] += v[2] * step;
            q[1] = FLOOR_Y + v[1] * step;
        }
        // Added after the move, so it counts from the next step on; positive is downwards.
        v[1] += 0.0981f * dt;
    }
}

void RunPublisherLogo()
{
    // With dt at 0 the first frame shows the starting state; later frames use the time of the one
    // before.
    float dt = 0.0f, a = 0.0f, b = 0.0f;
    g_PublisherElapsed = 0;
    while (g_PublisherElapsed < 3000) {
        a += 0.025f * dt;
        b = std::fmin(1.0f, b + 0.01f * dt);
        const float v = Clamp01(b + 0.2f * std::sin(a));
        if (FrameAndEscape(a, v, v))
            return;
        dt = FrameTimer();
        // A 17 ms frame has factor 1 and adds 20, so this phase takes 150 such frames, about 2.55
        // seconds. The cast drops fractions: a frame with a factor below 0.05 adds nothing.
        g_PublisherElapsed += (int)(20 * dt);
    }
    g_PublisherElapsed = 0;
    float l = b;
    while (g_PublisherElapsed < 500) {
        a += 0.025f * dt;
        // The pulse is left out at 0.1 and below; otherwise the sine would light up again what has
        // already faded.
        const float particles = b > 0.1f ? Clamp01(b + 0.2f * std::sin(a)) : Clamp01(b);
        // At factor 1 a full level reaches 0 after 20 of this phase's 25 frames, while the
        // particles keep their level b.
        l = std::fmax(0.0f, l - 0.05f * dt);
        const float logo = l > 0.1f ? Clamp01(l + 0.2f * std::sin(a)) : std::fmin(l, 1.0f);
        if (FrameAndEscape(a, logo, particles))
            return;
        dt = FrameTimer();
        g_PublisherElapsed += (int)(20 * dt);
    }
    g_PublisherElapsed = 0;
    while (g_PublisherElapsed < 4000) {
        a += 0.025f * dt;
        // 200 frames at factor 1 take off 0.005 each, so a full level runs out just as the phase
        // ends.
        b -= 0.005f * dt;
        const float particles = b > 0.1f ? Clamp01(b + 0.2f * std::sin(a)) : Clamp01(b);
        MovePublisherParticles(dt);
        if (FrameAndEscape(a, 0.0f, particles))
            return;
        dt = FrameTimer();
        g_PublisherElapsed += (int)(20 * dt);
    }
}

void ReleasePublisherLogo()
{
    if (s_Particles != nullptr) {
        s_Particles->Release();
        delete s_Particles;
        // Null again, so the next drawn frame builds an object for the count then loaded.
        s_Particles = nullptr;
    }
    s_Quad.Free();
    for (int number : { PUBLISHER_LOGO_TEXTURE, PUBLISHER_PARTICLE_TEXTURE, PUBLISHER_FLOOR_TEXTURE })
        g_RenderContext.FreeTexture(number);
}
