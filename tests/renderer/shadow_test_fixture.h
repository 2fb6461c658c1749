// The fixture of the shadow builder tests: an offscreen device with a camera looking down at a
// grey floor at y = -1, and read-back of the target objects' buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "mesh/object3d.h"
#include "platform/d3dx9_math.h"
#include "render_test_context.h"
#include "renderer/render_object.h"

constexpr int SIZE = 96;

class ShadowBuilderTest : public RenderTest {
protected:
    CObject3D mesh;
    D3DXMATRIX view, projection;

    void OpenWithStencil(bool stencil)
    {
        Open(SIZE, SIZE, stencil);
        const D3DXVECTOR3 eye = { 0.0f, 5.0f, -8.0f }, at = { 0.0f, -1.0f, 0.0f }, up = { 0.0f, 1.0f, 0.0f };
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // The engine's camera negates column 1 (as SetCameraMatrix does): the winding that
        // counts a volume up is the one seen through it.
        for (auto& row : view.m) {
            row[1] = -row[1];
        }
        D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 1.0f, context->nearPlane, 100.0f);
    }
    void TearDown() override
    {
        mesh.Free();
        RenderTest::TearDown();
    }

    // One triangle at height y (corners (-1, y, -1), (1, y, -1), (0, y, 1)) facing down.
    void Triangle(float y) { Triangle(mesh, y); }
    static void Triangle(CObject3D& mesh, float y)
    {
        mesh.Allocate(3, 1);
        mesh.vertices[0].SetPosition(-1.0f, y, -1.0f);
        mesh.vertices[1].SetPosition(1.0f, y, -1.0f);
        mesh.vertices[2].SetPosition(0.0f, y, 1.0f);
        mesh.SetTriangleFace(0, 0, 1, 2);
        mesh.faces[0].normal = Vector3{ 0.0f, -1.0f, 0.0f };
    }

    // Camera set, a grey floor at y = -1 drawn into colour and depth.
    void Floor()
    {
        IDirect3DDevice9* device = context->device;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (context->stencilEnabled ? D3DCLEAR_STENCIL : 0),
            0xFF000000, 1.0f, 0);
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        // A stencil pass left set by an earlier call would count the floor itself.
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        device->SetTexture(0, nullptr);
        struct V {
            float x, y, z;
            D3DCOLOR colour;
        };
        const V floor[4] = { { -8, -1, -8, 0xFF808080 }, { -8, -1, 8, 0xFF808080 }, { 8, -1, 8, 0xFF808080 },
            { 8, -1, -8, 0xFF808080 } };
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, floor, sizeof(V));
    }
    void ScreenOf(float x, float y, float z, int* sx, int* sy)
    {
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &view, &projection);
        float out[4];
        for (int c = 0; c < 4; ++c) {
            out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
        }
        *sx = (int)((out[0] / out[3] * 0.5f + 0.5f) * SIZE);
        *sy = (int)((0.5f - out[1] / out[3] * 0.5f) * SIZE);
    }
    uint32_t FloorPixel(float x, float z)
    {
        int sx, sy;
        ScreenOf(x, -1.0f, z, &sx, &sy);
        return Pixel(sx, sy);
    }
    int FloorStencil(float x, float z)
    {
        int sx, sy;
        ScreenOf(x, -1.0f, z, &sx, &sy);
        return ReadStencilValue(context->device, sx, sy);
    }
    // Bytes of vertex k of the object's vertex buffer, at a field offset.
    static void ReadVertex(const CRenderObject* o, int k, int offset, void* out, size_t size)
    {
        void* data = nullptr;
        ASSERT_EQ(o->vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        memcpy(out, (const uint8_t*)data + (size_t)k * o->stride + offset, size);
        o->vertexBuffer->Unlock();
    }
    static Vector3 Position(const CRenderObject* o, int k)
    {
        Vector3 p = {};
        ReadVertex(o, k, 0, &p, sizeof p);
        return p;
    }
    static uint32_t Index(const CRenderObject* o, int i)
    {
        void* data = nullptr;
        uint32_t value = 0;
        if (o->indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY) == D3D_OK) {
            value = ((const uint32_t*)data)[i];
            o->indexBuffer->Unlock();
        }
        return value;
    }
};

// A floor quad at y = -1, 8 units a side, its two triangles wound so that their normals face up.
inline void FloorMesh(CObject3D& mesh)
{
    mesh.Allocate(4, 2);
    mesh.vertices[0].SetPosition(-4.0f, -1.0f, -4.0f);
    mesh.vertices[1].SetPosition(-4.0f, -1.0f, 4.0f);
    mesh.vertices[2].SetPosition(4.0f, -1.0f, 4.0f);
    mesh.vertices[3].SetPosition(4.0f, -1.0f, -4.0f);
    mesh.SetTriangleFace(0, 0, 2, 1);
    mesh.SetTriangleFace(1, 0, 3, 2);
    for (int f = 0; f < 2; ++f) {
        mesh.faces[f].normal = Vector3{ 0.0f, 1.0f, 0.0f };
    }
}
