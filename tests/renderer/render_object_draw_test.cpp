// A lit, textured sphere and box from the primitive generators, filled into render objects in
// each layout the game draws, compared at sample pixels with the same maths rasterised on the
// processor from the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh/object3d.h"
#include "render_test_context.h"
#include "renderer/render_object.h"

namespace {

constexpr int SIZE = 64;
constexpr float HALF_EXTENT = 1.25f; // object units from the centre to the frame's edge
constexpr int TEXTURE = 7;

// 8 x 8 texture of four quadrants in distinct colours, whose channels every texture format
// keeps exactly.
const uint8_t QUADRANTS[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// The colours the processor finds within half a pixel of a pixel's centre, per channel the
// lowest and the highest: the rasterisation rules of the two sides may differ by that much.
struct Sample {
    bool valid;
    int lo[3], hi[3];
};

// Turns a mesh about x then y so that three sides of a box face the camera.
void Turn(CObject3D* mesh, float ax, float ay)
{
    auto rotate = [&](Vector3 v) {
        const float y = v.y * cosf(ax) - v.z * sinf(ax), z = v.y * sinf(ax) + v.z * cosf(ax);
        return Vector3{v.x * cosf(ay) + z * sinf(ay), y, -v.x * sinf(ay) + z * cosf(ay)};
    };
    for (int i = 0; i < mesh->vertexCount; ++i) {
        mesh->vertices[i].position = rotate(mesh->vertices[i].position);
        mesh->vertices[i].normal = rotate(mesh->vertices[i].normal);
        mesh->vertices[i].SetColor(1, 1, 1, 1);
    }
}

class DrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        Open(SIZE, SIZE);
        std::vector<uint8_t> pixels(8 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t* c = QUADRANTS[(y >= 4) * 2 + (x >= 4)];
                uint8_t* p = &pixels[(y * 8 + x) * 4];
                p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
            }
        context->CreateSquareTextureInSlot(TEXTURE, 8, pixels.data(), 8, 0);
    }

    // Per-vertex intensity: the fixed-function light for lit objects, else the grey that
    // ShadeVerticesByNormal gives with z turned towards the camera.
    static float Intensity(const Vector3& n, bool lit)
    {
        if (lit) {
            const float len = sqrtf(n.x * n.x + n.y * n.y + n.z * n.z);
            const float d = (-0.3f * n.x + 0.5f * n.y - 0.8f * n.z) / (len * sqrtf(0.98f));
            return d < 0 ? 0 : (d > 1 ? 1 : d);
        }
        const float z = -n.z;
        return z < 0.4f ? 0.4f : (z > 1.0f ? 1.0f : z);
    }

    // The front-most face under a screen point, with its barycentric weights.
    static int FrontFace(const CObject3D* mesh, float px, float py, float w[3])
    {
        int best = -1;
        float bestZ = 1e30f;
        for (int f = 0; f < mesh->faceCount; ++f) {
            float sx[3], sy[3], sz[3];
            for (int c = 0; c < 3; ++c) {
                const Vector3 p = mesh->vertices[mesh->faces[f].index[c]].position;
                sx[c] = (p.x / HALF_EXTENT + 1.0f) * 0.5f * SIZE;
                sy[c] = (1.0f - p.y / HALF_EXTENT) * 0.5f * SIZE;
                sz[c] = p.z;
            }
            const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
            if (fabsf(area) < 1e-6f) continue;
            float b[3];
            b[1] = ((px - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (py - sy[0])) / area;
            b[2] = ((sx[1] - sx[0]) * (py - sy[0]) - (px - sx[0]) * (sy[1] - sy[0])) / area;
            b[0] = 1.0f - b[1] - b[2];
            if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
            const float z = b[0] * sz[0] + b[1] * sz[1] + b[2] * sz[2];
            if (z < bestZ) {
                bestZ = z;
                best = f;
                memcpy(w, b, sizeof b);
            }
        }
        return best;
    }

    // The colour the processor computes for a pixel, or invalid where the pixel sits on a face
    // or texel border (where half a pixel of rasterisation rule decides).
    static Sample Reference(const CObject3D* mesh, int x, int y, bool lit, bool textured)
    {
        const float offsets[5][2] = {{0, 0}, {-0.6f, 0}, {0.6f, 0}, {0, -0.6f}, {0, 0.6f}};
        int face = -2, quadrant = -1;
        Sample s{true, {255, 255, 255}, {0, 0, 0}};
        for (int k = 0; k < 5; ++k) {
            float w[3] = {0, 0, 0}; // written by FrontFace whenever it finds a face
            const int f = FrontFace(mesh, (float)x + 0.5f + offsets[k][0], (float)y + 0.5f + offsets[k][1], w);
            if (f < 0 || (face != -2 && f != face)) return Sample{false, {}, {}};
            face = f;
            float u = 0, v = 0, level = 0;
            for (int c = 0; c < 3; ++c) {
                const Vertex3D& vertex = mesh->vertices[mesh->faces[f].index[c]];
                u += w[c] * vertex.uv0[0];
                v += w[c] * vertex.uv0[1];
                level += w[c] * Intensity(vertex.normal, lit);
            }
            u -= floorf(u);
            v -= floorf(v);
            if (!textured) u = v = 0.25f; // white where there is no texture
            auto nearBorder = [](float t) { return fabsf(t - 0.5f) < 0.04f || t < 0.04f || t > 0.96f; };
            if (nearBorder(u) || nearBorder(v)) return Sample{false, {}, {}};
            const int q = (v >= 0.5f) * 2 + (u >= 0.5f);
            if (quadrant >= 0 && q != quadrant) return Sample{false, {}, {}};
            quadrant = q;
            for (int ch = 0; ch < 3; ++ch) {
                const int texel = textured ? QUADRANTS[quadrant][ch] : 255;
                const int value = (int)((float)texel * level + 0.5f);
                s.lo[ch] = value < s.lo[ch] ? value : s.lo[ch];
                s.hi[ch] = value > s.hi[ch] ? value : s.hi[ch];
            }
        }
        return s;
    }

    // Fills an object from the mesh, draws it through the device and compares the samples.
    void DrawAndCompare(CObject3D* mesh, int flags, int wantLayout)
    {
        const bool lit = (flags & RO_NORMALS) != 0;
        const bool textured = (flags & RO_TEXCOORDS) != 0;
        CRenderObject o;
        o.CreateFromMesh(mesh, flags);
        ASSERT_EQ(o.layout, wantLayout);
        if (!lit) {
            Matrix4x4 towardsCamera = {};
            towardsCamera.m[0][0] = towardsCamera.m[1][1] = towardsCamera.m[3][3] = 1.0f;
            towardsCamera.m[2][2] = -1.0f;
            context->currentObject = &o;
            context->ShadeVerticesByNormal(1.0f, mesh, towardsCamera);
            context->currentObject = nullptr;
        }

        IDirect3DDevice9* device = context->device;
        ASSERT_TRUE(context->BeginFrame());
        D3DMATRIX identity = {}, projection = {};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        projection._11 = projection._22 = 1.0f / HALF_EXTENT;
        projection._33 = 0.1f;
        projection._43 = 0.5f;
        projection._44 = 1.0f;
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_LIGHTING, lit ? TRUE : FALSE);
        device->SetRenderState(D3DRS_AMBIENT, 0);
        if (lit) {
            D3DLIGHT9 light = {};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
            light.Direction = D3DVECTOR{0.3f, -0.5f, 0.8f};
            device->SetLight(0, &light);
            device->LightEnable(0, TRUE);
            D3DMATERIAL9 material = {};
            material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
            device->SetMaterial(&material);
            device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        }
        context->BindTexture(TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->SetFVF(GetVertexFormat(o.layout));
        device->SetStreamSource(0, o.vertexBuffer, 0, (UINT)o.stride);
        device->SetIndices(o.indexBuffer);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)o.drawVertexCount, 0, (UINT)o.drawIndexCount / 3);
        context->EndFrame();
        device->LightEnable(0, FALSE);

        int compared = 0;
        for (int y = 1; y < SIZE; y += 3)
            for (int x = 1; x < SIZE; x += 3) {
                const Sample s = Reference(mesh, x, y, lit, textured);
                if (!s.valid) continue;
                ++compared;
                const uint32_t got = Pixel(x, y);
                for (int ch = 0; ch < 3; ++ch) {
                    const int value = (int)(got >> (16 - 8 * ch) & 255);
                    EXPECT_TRUE(value >= s.lo[ch] - 6 && value <= s.hi[ch] + 6)
                        << std::hex << "flags 0x" << flags << std::dec << " at " << x << "," << y << " channel " << ch
                        << ": got " << value << ", expected " << s.lo[ch] << ".." << s.hi[ch];
                }
            }
        EXPECT_GT(compared, 20) << std::hex << flags;
        // The background stays clear.
        EXPECT_RGB(Pixel(0, 0), 0u);
        o.Release();
    }
};

} // namespace

TEST_F(DrawTest, SphereAndBoxInEveryLayoutMatchTheProcessor)
{
    // Colours alone (2); per-vertex texture coordinates with colours (3), with the second pair
    // (4), alone (1); with normals under a light (5), also in a static object.
    const struct {
        int flags, layout;
    } layouts[] = {{0x3, 2}, {0x87, 3}, {0xC7, 4}, {0x85, 1}, {0x8D, 5}, {0x20008D, 5}};
    CObject3D sphere, box;
    sphere.MakeSphere(1.0f, 16);
    Turn(&sphere, 0.3f, 0.5f);
    box.MakeBox(1.3f, 1.3f, 1.3f);
    box.ComputeVertexNormalsAll();
    Turn(&box, 0.5f, 0.7f);
    for (const auto& l : layouts) {
        DrawAndCompare(&sphere, l.flags, l.layout);
        DrawAndCompare(&box, l.flags, l.layout);
    }
    sphere.Free();
    box.Free();
}
