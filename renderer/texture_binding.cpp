// Binding texture numbers to texture stages 0 to 3 with addressing and mip filter to suit the
// texture; slots 0 to 2047 of the texture manager, -1 to -10 the render-target textures.
#include "renderer/render_context.h"

void CRenderContext::BindTextureToStage(int stage, int number)
{
    // Before a device is opened (or after Shutdown) there is no stage to set: the number is kept.
    if (device == nullptr) {
        boundTexture[stage] = number;
        return;
    }
    if (number >= 0) {
        const CTexture* texture = textures->GetTexture(number);
        if (texture != nullptr) {
            device->SetTexture((DWORD)stage, texture->texture);
            const DWORD address = texture->clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
            device->SetSamplerState((DWORD)stage, D3DSAMP_ADDRESSU, address);
            device->SetSamplerState((DWORD)stage, D3DSAMP_ADDRESSV, address);
            const bool mipFilter = texture->mipmapped == 1 && GetVariable("f") != 0;
            device->SetSamplerState((DWORD)stage, D3DSAMP_MIPFILTER, mipFilter ? D3DTEXF_LINEAR : D3DTEXF_NONE);
        } else {
            device->SetTexture((DWORD)stage, nullptr);
        }
    } else {
        // Numbers outside -1 to -10 bind nothing rather than reading past the target table.
        const int index = -number - 1;
        device->SetTexture((DWORD)stage, index < RENDER_TARGET_MAX ? targetTextures[index] : nullptr);
        device->SetSamplerState((DWORD)stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState((DWORD)stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetSamplerState((DWORD)stage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device->SetSamplerState((DWORD)stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState((DWORD)stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
    boundTexture[stage] = number;
}

void CRenderContext::BindTexture(int number)
{
    if (number != boundTexture[0] && quadBatchCount > 0) {
        FlushQuadBatch();
    }
    BindTextureToStage(0, number);
}

void CRenderContext::BindTextureStage1(int number)
{
    BindTextureToStage(1, number);
}

void CRenderContext::BindTextureStage2(int number)
{
    BindTextureToStage(2, number);
}

void CRenderContext::BindTextureStage3(int number)
{
    BindTextureToStage(3, number);
}
