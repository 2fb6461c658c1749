// SetState: the engine's numbered render-state vocabulary (categories 1 to 37) translated into
// device states, context fields and engine variables.
#include <cstdlib>

#include "renderer/render_context.h"

// Comparison codes 256 to 262 shared by the depth and alpha tests (263 NEVER for alpha only).
static const DWORD g_Comparisons[] = { D3DCMP_LESS, D3DCMP_GREATER, D3DCMP_ALWAYS, D3DCMP_LESSEQUAL,
    D3DCMP_GREATEREQUAL, D3DCMP_EQUAL, D3DCMP_NOTEQUAL, D3DCMP_NEVER };

// Builds a grey material: one value fills red, green, blue and alpha, so a diffuse of 0 also makes
// the diffuse alpha 0. Specular is white throughout, which leaves power to set how tight the
// highlight is.
static void SetMaterial(IDirect3DDevice9* device, float diffuse, float ambient, float power)
{
    D3DMATERIAL9 material = {};
    material.Diffuse = { diffuse, diffuse, diffuse, diffuse };
    material.Ambient = { ambient, ambient, ambient, ambient };
    material.Specular = { 1, 1, 1, 1 };
    material.Emissive = { 0, 0, 0, 0 };
    material.Power = power;
    device->SetMaterial(&material);
}

// Category 6: blend enable, source and destination factors, and "N".
struct BlendMode {
    int mode;
    DWORD enable, source, destination;
    int n;
};
// Searched by mode in SetState, so a mode without a row changes neither the device nor "N". The
// factors in row 0 are placeholders: they are not sent when blending is switched off.
static const BlendMode g_BlendModes[] = {
    { 0, FALSE, 0, 0, 0 },
    { 1, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1 },
    { 18, TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 2 },
    { 49, TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 3 },
    { 58, TRUE, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 4 },
    { 89, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, 5 },
};

// Categories that set one engine variable: (category, mode, name, value); mode -1 matches any
// mode not listed before it for the same category.
struct VariableMode {
    int category, mode;
    const char* name;
    int value;
};
// The first matching row wins, so the catch-all { 19, -1 } has to stay behind { 19, 55 }. Mode
// numbers have meaning within their category alone: 73 sets "F" to 0 in category 24 but "L" to 2
// in category 28.
static const VariableMode g_VariableModes[] = {
    { 7, 8, "Y", 1 }, { 7, 9, "Y", 0 }, { 7, 11, "Z", 1 }, { 7, 12, "Z", 0 }, { 7, 15, "X", 1 },
    { 7, 16, "X", 0 }, { 7, 66, "W", 0 }, { 7, 67, "W", 1 },
    { 16, 51, "K", 1 }, { 16, 50, "K", 0 },
    { 17, 52, "E", 1 }, { 17, 53, "E", 0 },
    { 18, 52, "d", 1 }, { 18, 53, "d", 0 }, { 18, 54, "d", 2 },
    { 19, 55, "e", 1 }, { 19, -1, "e", 0 },
    { 22, 0, "R", 0 }, { 22, 1, "R", 1 },
    { 24, 63, "F", 1 }, { 24, 64, "F", 2 }, { 24, 73, "F", 0 }, { 24, 79, "H", 1 }, { 24, 80, "H", 0 },
    { 28, 68, "L", 1 }, { 28, 69, "L", 0 }, { 28, 73, "L", 2 }, { 28, 74, "L", 3 },
    { 29, 71, "V", 1 }, { 29, 72, "V", 0 },
    { 30, 0, "g", 0 }, { 30, 1, "g", 1 },
    { 33, 77, "I", 1 }, { 33, 78, "I", 0 },
    { 36, 264, "f", 1 }, { 36, 265, "f", 0 },
};

// Category 12 rows: reference, function (0 = unchanged), masks, pass, fail, z-fail (0 = unchanged).
struct StencilMode {
    int mode;
    // Direct3D numbers its comparison functions and stencil operations from 1, which leaves 0 free
    // to mean that the device state is not touched.
    DWORD reference, function;
    bool masks;
    DWORD pass, fail, zfail;
};
// Rows either write the stencil or test it, and are meant to be combined: mode 24 stores 1 where a
// pixel passes, and mode 26 then draws just where the stencil equals 1. Row 74 alone sets the
// z-fail operation; after the others it stays as SetPassState or an earlier mode left it.
static const StencilMode g_StencilModes[] = {
    { 24, 1, 0, true, D3DSTENCILOP_REPLACE, D3DSTENCILOP_KEEP, 0 },
    { 65, 0, 0, true, D3DSTENCILOP_REPLACE, D3DSTENCILOP_KEEP, 0 },
    { 32, 1, 0, true, D3DSTENCILOP_INCRSAT, D3DSTENCILOP_KEEP, 0 },
    { 33, 1, 0, true, D3DSTENCILOP_DECRSAT, D3DSTENCILOP_KEEP, 0 },
    { 25, 0, D3DCMP_EQUAL, false, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0 },
    { 26, 1, D3DCMP_EQUAL, false, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0 },
    { 28, 1, D3DCMP_NOTEQUAL, false, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0 },
    { 29, 0, D3DCMP_NOTEQUAL, false, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0 },
    { 30, 1, D3DCMP_LESSEQUAL, false, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0 },
    { 31, 1, D3DCMP_GREATEREQUAL, false, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0 },
    { 258, 1, D3DCMP_ALWAYS, false, D3DSTENCILOP_KEEP, D3DSTENCILOP_KEEP, 0 },
    { 74, 0, D3DCMP_NOTEQUAL, true, D3DSTENCILOP_ZERO, D3DSTENCILOP_INCR, D3DSTENCILOP_INCR },
    { 75, 0, D3DCMP_NOTEQUAL, false, D3DSTENCILOP_REPLACE, D3DSTENCILOP_KEEP, 0 },
    { 76, 0, D3DCMP_EQUAL, false, D3DSTENCILOP_REPLACE, D3DSTENCILOP_KEEP, 0 },
};

// Tries the numeric ranges first, then the two counting modes, then the table; a mode found in
// none of them changes nothing. The caller checks stencilEnabled. Table modes must stay below
// 1000, or the ranges would take them.
static void SetStencil(CRenderContext* context, int mode)
{
    IDirect3DDevice9* device = context->device;
    // Opens all bits for both comparing and writing, so a mask set earlier cannot cut the
    // reference value short.
    auto masks = [device] {
        device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    };
    // The reference value is carried in the mode: 1005 writes 5 wherever the pixel passes. The
    // comparison function is left as it was.
    if (mode >= 1000 && mode <= 2000) {
        device->SetRenderState(D3DRS_STENCILREF, (DWORD)(mode - 1000));
        masks();
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        return;
    }
    // The testing counterpart of the range above: 2005 lets a pixel through where the stencil
    // equals 5. 2000 itself belongs to the range above, so this one starts at a reference of 1.
    if (mode > 2000) {
        device->SetRenderState(D3DRS_STENCILREF, (DWORD)(mode - 2000));
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        return;
    }
    if (mode == 22 || mode == 23) {
        // INCR and DECR wrap around at the ends of the stencil range, unlike the saturating
        // operations of modes 32 and 33.
        const DWORD op = mode == 22 ? D3DSTENCILOP_INCR : D3DSTENCILOP_DECR;
        device->SetRenderState(D3DRS_STENCILREF, 1);
        masks();
        device->SetRenderState(D3DRS_STENCILPASS, op);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        // "U" is 1 after pass mode 34 and 0 after pass mode 19. When it is 1, pixels that fail the
        // depth test are counted too, replacing the z-fail operation which mode 34 had set. The
        // pass mode therefore has to be chosen before mode 22 or 23.
        if (context->GetVariable("U") == 1) {
            device->SetRenderState(D3DRS_STENCILZFAIL, op);
        }
        return;
    }
    for (const StencilMode& row : g_StencilModes) {
        if (row.mode != mode) {
            continue;
        }
        device->SetRenderState(D3DRS_STENCILREF, row.reference);
        if (row.function != 0) {
            device->SetRenderState(D3DRS_STENCILFUNC, row.function);
        }
        if (row.masks) {
            masks();
        }
        device->SetRenderState(D3DRS_STENCILPASS, row.pass);
        device->SetRenderState(D3DRS_STENCILFAIL, row.fail);
        if (row.zfail != 0) {
            device->SetRenderState(D3DRS_STENCILZFAIL, row.zfail);
        }
        return;
    }
}

// Category 9 step A: selects the back buffer or a render-target texture.
static void SelectTarget(CRenderContext* c, int mode)
{
    IDirect3DDevice9* device = c->device;
    if (mode == TARGET_BACK_BUFFER) {
        c->VariableRef("J") = TARGET_BACK_BUFFER;
        // The saved surfaces are valid only while a texture is the target, so they are restored
        // just on the way back from one. If the back buffer is already current, the other branch
        // merely applies the context's viewport again.
        if (c->currentTarget != TARGET_BACK_BUFFER) {
            c->currentTarget = TARGET_BACK_BUFFER;
            device->SetRenderTarget(0, c->savedRenderTarget);
            device->SetDepthStencilSurface(c->savedDepthSurface);
            // Direct3D 9 resets the viewport to the whole surface when the render target changes,
            // so the saved viewport has to be set after SetRenderTarget.
            device->SetViewport(&c->savedViewport);
            device->GetViewport(&c->viewport);
            c->RebuildViewportMatrix(c->savedViewport);
            // GetRenderTarget and GetDepthStencilSurface each added a reference when the surfaces
            // were saved; it is given back once the device holds the surfaces again.
            if (c->savedRenderTarget != nullptr) {
                c->savedRenderTarget->Release();
            }
            if (c->savedDepthSurface != nullptr) {
                c->savedDepthSurface->Release();
            }
            c->savedRenderTarget = nullptr;
            c->savedDepthSurface = nullptr;
        } else {
            device->SetViewport(&c->viewport);
            c->RebuildViewportMatrix(c->viewport);
        }
        return;
    }
    // Category 9 carries both target modes and pass modes. Anything that is not the alias or one
    // of the ten texture targets is ignored here, and SetPassState gets the same mode next.
    if (mode != TARGET_TEXTURE0_ALIAS && (mode < TARGET_TEXTURE_FIRST || mode >= TARGET_TEXTURE_FIRST + 10)) {
        return;
    }
    c->VariableRef("J") = mode;
    // Maps the mode to an index from 0 to 9; the alias and the first texture mode both give 0.
    const int k = mode == TARGET_TEXTURE0_ALIAS ? 0 : mode - TARGET_TEXTURE_FIRST;
    // Saves the back buffer just when leaving it. Saving again on a switch from one texture to
    // another would overwrite the back buffer's pointers with a texture's surfaces and lose the
    // references held on them.
    if (c->currentTarget == TARGET_BACK_BUFFER) {
        device->GetRenderTarget(0, &c->savedRenderTarget);
        device->GetDepthStencilSurface(&c->savedDepthSurface);
        device->GetViewport(&c->savedViewport);
    }
    c->currentTarget = mode;
    device->SetRenderTarget(0, c->targetSurfaces[k]);
    device->SetDepthStencilSurface(c->targetDepthSurfaces[k]);
    device->SetViewport(&c->targetViewports[k]);
    c->RebuildViewportMatrix(c->targetViewports[k]);
}

// Category 9 step B: the pass state of the stencil-shadow passes.
static void SetPassState(CRenderContext* c, int mode)
{
    IDirect3DDevice9* device = c->device;
    if (mode != 19 && mode != 20 && mode != 21 && mode != 34 && mode != 35 && mode != 57) {
        return;
    }
    // The mode is recorded before the stencil check, so "h" shows the requested pass even when the
    // device states are not changed.
    c->VariableRef("h") = mode;
    const bool needsStencil = mode == 19 || mode == 34 || mode == 21 || mode == 57;
    // Without a stencil buffer modes 19, 21, 34 and 57 stop here, while 20 and 35 still set their
    // states.
    if (needsStencil && !c->stencilEnabled) {
        return;
    }
    auto rs = [device](D3DRENDERSTATETYPE state, DWORD value) { device->SetRenderState(state, value); };
    switch (mode) {
    case 19:
    case 34:
        rs(D3DRS_ALPHABLENDENABLE, TRUE);
        // Source times 0 plus destination times 1 leaves the colour as it was. With depth writes
        // off as well, what is drawn in this pass affects the stencil alone.
        rs(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        rs(D3DRS_DESTBLEND, D3DBLEND_ONE);
        rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        rs(D3DRS_STENCILZFAIL, mode == 19 ? D3DSTENCILOP_KEEP : D3DSTENCILOP_REPLACE);
        rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        rs(D3DRS_ZENABLE, TRUE);
        rs(D3DRS_ZWRITEENABLE, FALSE);
        rs(D3DRS_STENCILENABLE, TRUE);
        rs(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        // Tells SetStencil whether modes 22 and 23 must also count pixels that fail the depth
        // test.
        c->VariableRef("U") = mode == 19 ? 0 : 1;
        break;
    case 35:
        rs(D3DRS_ALPHABLENDENABLE, TRUE);
        // The same blend that leaves colour alone, but with depth writes on, so the geometry fills
        // just the depth buffer.
        rs(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        rs(D3DRS_DESTBLEND, D3DBLEND_ONE);
        rs(D3DRS_ZWRITEENABLE, TRUE);
        break;
    case 20:
        // One and zero make the source replace the destination, so drawing is opaque whether or
        // not blending is still enabled from an earlier pass.
        rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
        rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        rs(D3DRS_ZENABLE, TRUE);
        rs(D3DRS_ZWRITEENABLE, TRUE);
        rs(D3DRS_STENCILENABLE, FALSE);
        rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        break;
    // Modes 21 and 57 arrive here, since the check at the top turned away the rest. They differ in
    // depth writes, which 57 keeps on. The comparison, reference and pass operation are left to
    // category 12.
    default:
        rs(D3DRS_ZENABLE, TRUE);
        rs(D3DRS_ZWRITEENABLE, mode == 57 ? TRUE : FALSE);
        rs(D3DRS_STENCILENABLE, TRUE);
        rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
        break;
    }
}

// Category 27: the 2D quad batch array; waiting triangles are discarded.
static void SetQuadBatch(CRenderContext* c, int mode)
{
    if (mode == 1) {
        // An array that already exists is reused, so repeating mode 1 just empties the batch.
        if (c->quadBatchVertices == nullptr) {
            c->quadBatchVertices = (ScreenVertex*)malloc(QUAD_BATCH_TRIANGLES * 3 * sizeof(ScreenVertex));
        }
        c->quadBatchCount = 0;
    } else if (mode == 0) {
        // An array parked by mode 88 is not freed here and can still be brought back.
        free(c->quadBatchVertices);
        c->quadBatchVertices = nullptr;
        c->quadBatchCount = 0;
    } else if (mode == 88) {
        // Mode 88 is a toggle: with an active array it parks it and leaves none active, and
        // without one it brings the parked array back. Two calls in a row return the same array,
        // though empty.
        c->quadBatchCount = 0;
        if (c->quadBatchVertices != nullptr) {
            // An array parked before and never brought back would be lost when this one takes its place.
            free(c->quadBatchSaved);
            c->quadBatchSaved = c->quadBatchVertices;
            c->quadBatchVertices = nullptr;
        } else {
            c->quadBatchVertices = c->quadBatchSaved;
            c->quadBatchSaved = nullptr;
        }
    }
}

// A request passes through stages: waiting quads are drawn, the variable table is searched,
// categories that need no device are handled, and what remains becomes device states. An early
// return ends the request at its stage, so a new category has to be placed before the device check
// if it must work without a device.
void CRenderContext::SetState(int category, int mode)
{
    // Categories that change what batched quads look like draw the waiting ones first.
    const bool flushes = category == 1 || category == 4 || category == 5 || category == 6 || category == 9
        || category == 10 || (category == 12 && stencilEnabled);
    // The drawing has to come before the first change below. Category 12 counts only with a
    // stencil buffer, because without one it changes nothing.
    if (flushes) {
        FlushQuadBatch();
    }
    // Categories that touch only engine variables or context fields work without a device.
    for (const VariableMode& row : g_VariableModes) {
        if (row.category == category && (row.mode == mode || row.mode == -1)) {
            VariableRef(row.name) = row.value;
            return;
        }
    }
    switch (category) {
    case 8:
        if (mode == 0) {
            renderTargetsEnabled = 0;
        } else if (mode == 1) {
            renderTargetsEnabled = 1;
            renderTargetCount = 1;
        } else if (mode == 36 || mode == 37) {
            VariableRef("M") = mode == 36 ? 1 : 0;
        } else if (mode >= 38 && mode <= 47) {
            // Modes 38 to 47 stand for 1 to 10 targets: 40 gives 3. Mode 0 switches the targets
            // off but keeps the count.
            renderTargetCount = mode - 37;
            renderTargetsEnabled = 1;
        }
        return;
    case 20:
        textureNumberOffset2 = mode;
        return;
    case 25:
        textureNumberOffset3 = mode;
        return;
    case 26:
        textureNumberOffset4 = mode;
        return;
    case 27:
        SetQuadBatch(this, mode);
        return;
    case 35:
        // Values outside 1 to 15 fall back to 1.
        VariableRef("B") = mode >= 1 && mode <= 15 ? mode : 1;
        return;
    case 23: {
        // Splits the mode into its low ten bits and the multiple of 1024 above them: 3072 gives lo
        // 0 and hi 3072. A known lo is handled first, and hi is then ignored.
        const int lo = mode & 1023;
        const int hi = mode - lo;
        if (lo == 59 || lo == 62) {
            VariableRef("b") = lo == 59 ? 1 : 0;
        } else if (lo == 60 || lo == 70 || lo == 61) {
            VariableRef("a") = lo == 60 ? 1 : lo == 70 ? 2 : 0;
        } else {
            if (hi == 15360 || hi == 7168) {
                VariableRef("c") = 0;
                VariableRef("a") = 0;
            } else if (hi == 3072) {
                VariableRef("c") = 2;
                VariableRef("a") = 0;
            } else if (hi == 1024) {
                VariableRef("c") = 3;
            }
            // None of the values compared above contains this bit, so the two tests do not
            // overlap: 17408 is 16384 + 1024, matches none of them, and sets "c" to 3 here.
            if (hi & 16384) {
                VariableRef("c") = 3;
            }
        }
        // Runs for each mode of this category, after the variables have received their new values.
        SelectBuiltinTechniques();
        return;
    }
    default:
        break;
    }
    // From here the request is noted in variables and fields even without a device. Apart from
    // category 6, which finishes here, these categories go on to set the device states below.
    if (category == 1) {
        VariableRef("Q") = mode;
    } else if (category == 4 && (mode == 4 || mode == 5)) {
        VariableRef("P") = mode - 4;
    } else if (category == 5 && (mode == 6 || mode == 81)) {
        // 4 and 7 are the numeric values of D3DTOP_MODULATE and D3DTOP_ADD, the operations that
        // the same modes set on the device further down.
        stageOp0 = mode == 6 ? 4 : 7;
    } else if (category == 14 && (mode == 6 || mode == 81)) {
        stageOp1 = mode == 6 ? 4 : 7;
    } else if (category == 15) {
        // Remembered because category 10 reads it when lighting is switched on. Any mode other
        // than 1 and 54 clears it.
        specularEnabled = mode == 1 || mode == 54;
    } else if (category == 6) {
        for (const BlendMode& row : g_BlendModes) {
            if (row.mode == mode) {
                if (device != nullptr) {
                    device->SetRenderState(D3DRS_ALPHABLENDENABLE, row.enable);
                    if (row.enable) {
                        device->SetRenderState(D3DRS_SRCBLEND, row.source);
                        device->SetRenderState(D3DRS_DESTBLEND, row.destination);
                    }
                }
                VariableRef("N") = row.n;
            }
        }
        return;
    }
    // In both categories mode 0 takes the textures off stages 0 and 1, so both entries are cleared
    // to keep the record in step with the device.
    if ((category == 5 || category == 14) && mode == 0) {
        boundTexture[0] = NO_TEXTURE_BOUND;
        boundTexture[1] = NO_TEXTURE_BOUND;
    }
    if (category == 9) {
        if (device != nullptr) {
            SelectTarget(this, mode);
        }
        SetPassState(this, mode);
        return;
    }
    // Before the device is made (or after Shutdown) there is nothing to set the states on.
    if (device == nullptr) {
        return;
    }
    auto rs = [this](D3DRENDERSTATETYPE state, DWORD value) { device->SetRenderState(state, value); };
    auto tss = [this](DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        device->SetTextureStageState(stage, type, value);
    };
    switch (category) {
    case 1:
        if (mode == 0 || mode == 265 || mode == 1 || mode == 264) {
            const DWORD on = mode == 1 || mode == 264;
            rs(D3DRS_ZENABLE, on);
            rs(D3DRS_ZWRITEENABLE, on);
        } else if (mode == 17) {
            // Stops depth writes but leaves the depth test as it was.
            rs(D3DRS_ZWRITEENABLE, FALSE);
        } else if ((mode >= 256 && mode <= 262) || mode == 266) {
            // Modes 256 to 262 index the comparison table from 0, so 259 gives entry 3, LESSEQUAL,
            // the same as mode 266. The table's NEVER entry is out of reach here.
            rs(D3DRS_ZFUNC, mode == 266 ? D3DCMP_LESSEQUAL : g_Comparisons[mode - 256]);
        }
        break;
    case 4:
        if (mode == 0 || mode == 4 || mode == 5) {
            rs(D3DRS_CULLMODE, mode == 0 ? D3DCULL_NONE : mode == 4 ? D3DCULL_CW : D3DCULL_CCW);
        }
        break;
    case 5:
        if (mode == 0) {
            device->SetTexture(0, nullptr);
            device->SetTexture(1, nullptr);
            tss(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            tss(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        } else if (mode == 1) {
            tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            tss(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            tss(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            tss(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            tss(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            tss(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        } else if (mode == 6 || mode == 81) {
            tss(0, D3DTSS_COLOROP, mode == 6 ? D3DTOP_MODULATE : D3DTOP_ADD);
            tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            tss(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            tss(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            tss(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        } else if (mode == 82 || mode == 83) {
            // 3 combines the wrap flags for the u and v directions, applied to texture coordinate
            // sets 0 and 1.
            rs(D3DRS_WRAP0, mode == 82 ? 3 : 0);
            rs(D3DRS_WRAP1, mode == 82 ? 3 : 0);
        }
        break;
    case 10:
        if (mode == 1) {
            rs(D3DRS_LIGHTING, TRUE);
            SetMaterial(device, 1.0f, 1.0f, 20.0f);
            // Specular follows the last category 15 request. The material set above also replaces
            // the highlight-only one, so mode 54 of category 15 has to be requested after lighting
            // is switched on.
            rs(D3DRS_SPECULARENABLE, specularEnabled ? TRUE : FALSE);
        } else {
            rs(D3DRS_LIGHTING, FALSE);
            rs(D3DRS_SPECULARENABLE, FALSE);
        }
        break;
    case 11:
        rs(D3DRS_DEPTHBIAS, (DWORD)FloatBits(0.0f));
        // The state takes the bit pattern of a float, not a converted integer. Mode 2 gives a
        // slope scale of -1.0, and larger modes pull surfaces further toward the viewer. Mode 0 is
        // handled apart because 0 times -0.5 would be negative zero, whose bits are not 0.
        rs(D3DRS_SLOPESCALEDEPTHBIAS, (DWORD)FloatBits(mode == 0 ? 0.0f : (float)mode * -0.5f));
        break;
    case 12:
        if (stencilEnabled) {
            SetStencil(this, mode);
        }
        break;
    case 13:
        rs(D3DRS_DITHERENABLE, mode == 1 ? TRUE : FALSE);
        break;
    case 14:
        if (mode == 0) {
            device->SetTexture(0, nullptr);
            device->SetTexture(1, nullptr);
            // Disabling the colour operation of stage 1 ends the texture cascade there, leaving
            // stage 0 to give the result.
            tss(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            tss(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        } else if (mode == 1) {
            // Sets just the arguments, texture and the result of stage 0; the operation that joins
            // them comes from mode 6 or 81.
            tss(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            tss(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        } else if (mode == 6 || mode == 81) {
            tss(1, D3DTSS_COLOROP, mode == 6 ? D3DTOP_MODULATE : D3DTOP_ADD);
        }
        break;
    case 15:
        if (mode == 1) {
            rs(D3DRS_SPECULARENABLE, TRUE);
        } else {
            rs(D3DRS_SPECULARENABLE, FALSE);
            if (mode == 54) {
                // A highlight-only material.
                rs(D3DRS_LIGHTING, TRUE);
                // Zero diffuse and ambient leave the specular term as the material's own
                // contribution. This mode turns lighting on by itself, whereas mode 1 leaves
                // lighting as it was.
                SetMaterial(device, 0.0f, 0.0f, 60.0f);
                rs(D3DRS_SPECULARENABLE, TRUE);
            }
        }
        break;
    case 21:
        // One number line holds three settings: up to 255 the reference, 256 to 263 the
        // comparison, 264 and 265 on and off. Mode 128 followed by 257 keeps pixels whose alpha is
        // greater than 128.
        if (mode <= 255) {
            rs(D3DRS_ALPHAREF, (DWORD)mode);
        } else if (mode <= 263) {
            rs(D3DRS_ALPHAFUNC, g_Comparisons[mode - 256]);
        } else if (mode == 264 || mode == 265) {
            rs(D3DRS_ALPHATESTENABLE, mode == 264 ? TRUE : FALSE);
        }
        break;
    case 31:
        if (mode == 0 || mode == 1) {
            rs(D3DRS_CLIPPING, (DWORD)mode);
        }
        break;
    case 32:
        if (mode == 0 || mode == 1) {
            rs(D3DRS_ANTIALIASEDLINEENABLE, (DWORD)mode);
        }
        break;
    case 34:
        if (mode >= 84 && mode <= 87) {
            // Odd modes address sampler 1 and even ones sampler 0, while the lower pair selects
            // linear filtering: 85 is linear on sampler 1. Mip filtering is switched off in all
            // four.
            const DWORD sampler = (mode == 85 || mode == 87) ? 1 : 0;
            const DWORD filter = mode <= 85 ? D3DTEXF_LINEAR : D3DTEXF_NONE;
            device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
            device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
        }
        break;
    case 37:
        if (mode == 333 || mode == 334) {
            rs(D3DRS_FILLMODE, mode == 333 ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
        }
        break;
    default:
        break;
    }
}
