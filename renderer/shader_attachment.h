// Attaching shader scripts to render objects: the script compiler and the effect it yields,
// reached through this narrow interface so that callers need not see the compiler's record.
#pragma once

struct CShaderCompiler;
struct ID3DXEffect;
struct IDirect3DDevice9;

// The flag word the script compiler receives: the Direct3D target with shader inputs, plus a bit
// for each capability the device reports.
int ShaderCompileFlags();

// Compiles the script with a new compiler (stored in *compiler, even on failure) and makes its
// effect on the device with the technique "T0" selected (stored in *effect). Returns null on
// success, else a new malloc'ed message naming the script line at fault.
char* CompileShaderEffect(IDirect3DDevice9* device, const char* script, CShaderCompiler** compiler,
    ID3DXEffect** effect);

// Releases and deletes a compiler made by CompileShaderEffect.
void DestroyShaderCompiler(CShaderCompiler* compiler);

// For a script compiled for shader model 3: the number of elements of the matrix array `name`
// in the compiler's symbol table (1 for a single matrix); 0 when the name is not there. -1 for
// other scripts, which declare one matrix per element.
int ShaderMatrixArrayLength(const CShaderCompiler* compiler, const char* name);
