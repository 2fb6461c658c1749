// Attaching shader scripts to render objects (CRenderObject::AttachShader, BorrowShader).
#pragma once

// The flag word the script compiler receives: the Direct3D target with shader inputs, plus a bit
// for each capability the device reports.
int ShaderCompileFlags();
