// Steps that opening a device in a window and opening it full screen share: the presentation
// interval, depth and capability choices, making a new device with its resources, resetting the
// open one in place, and the targets and states made after either.
#pragma once

#include "renderer/render_context.h"

namespace device_setup {

// Render-target texture formats in the order a windowed device tries them.
inline const D3DFORMAT WINDOWED_TARGET_FORMATS[3] = { D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8 };

// The presentation interval for the value of engine variable "L".
DWORD PresentationInterval(int value);
// The first depth format of the list that goes with the two formats, or UNKNOWN.
D3DFORMAT FirstDepthFormat(IDirect3D9* direct3D, UINT adapter, D3DFORMAT displayFormat, D3DFORMAT targetFormat,
    const D3DFORMAT* candidates, int count);
// Reads the capabilities into the capability globals and engine variables; returns the
// behaviour flags for CreateDevice (`hardwareFlag` when the hardware may process vertices).
DWORD ChooseVertexProcessing(CRenderContext* context, const D3DCAPS9& caps, DWORD hardwareFlag);
// Frees every texture and the slot table before a new device is made.
void ForgetTextures(CTextureManager* manager);
// CreateDevice on the hardware, else the reference device, with the context's present
// parameters; then the default device, the two quad and line buffers and the built-in resources.
// False (device null) when neither device opens.
bool CreateNewDevice(CRenderContext* context, DWORD flags);
// What lives in the device's default pool and must be given up before any reset: the render
// objects' default-pool data, their buffers when the hardware processes vertices, the back buffer.
void ReleaseDefaultPoolObjects(CRenderContext* context);
// The render objects' buffers and default-pool data made again after a reset.
void RestoreRenderObjects(IDirect3DDevice9* device);
// Resets the open device with the context's present parameters, its render objects, targets,
// effects and lights given up before and made again after.
void ResetInPlace(CRenderContext* context);
// The render targets (first format of the list the device takes), the back buffer, lighting off,
// linear filtering on samplers 0 and 1, and the back buffer as the current target.
void FinishOpening(CRenderContext* context, const D3DFORMAT* targetFormats, int targetFormatCount);

}  // namespace device_setup
