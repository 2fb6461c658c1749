TEXTURE tex;
MATRIX WORLD;
MATRIX VIEWPROJ;
VECTOR alpha;
VECTOR color;


TECHNIQUE T0
{
  
  PASS P0
  {
    Texture[0] = <tex>;
    AlphaOp[0] = SelectArg2;
    AlphaOp[1] = Disable;
    AlphaArg2[0] = Diffuse;
    ColorOp[0] = Modulate;
    ColorOp[1] = Disable;
    ColorArg1[0] = Texture;
    ColorArg2[0] = Diffuse;
    TexCoordIndex[0] = 0;
    ZEnable = True;
    ZWriteEnable = True;
    ShadeMode = Gouraud;
    CullMode = Ccw;
    
    
    VertexShaderConstant4[0] = <WORLD>;
    VertexShaderConstant4[4] = <VIEWPROJ>;
    VertexShaderConstant1[8] = { 0.00000000f,0.00000000f,0.00000000f,0.00000000f };
    VertexShaderConstant1[9] = { 1.00000000f,1.00000000f,1.00000000f,1.00000000f };
    VertexShaderConstant1[10] = { 0.50000000f,0.00000000f,0.00000000f,0.00000000f };
    VertexShaderConstant1[11] = <alpha>;
    VertexShaderConstant1[12] = <color>;
    VertexShaderConstant1[13] = { 3.14159274f,0.15915494f,6.28318548f,4.71238899f };
    VertexShaderConstant1[14] = { 0.00000000f,1.57079637f,1.00000000f,3.14159274f };
    VertexShaderConstant1[15] = { 0.16666667f,0.00833333f,0.00019841f,0.50000000f };
    VertexShaderConstant1[16] = { 0.33333334f,0.13333334f,0.05396825f,0.10000000f };
    VertexShaderConstant1[17] = { -0.33333334f,0.20000000f,-0.14285715f,0.25000000f };
    
    VertexShader =
    decl
    {
    }
    asm
    {
      vs.1.1
      dcl_position v0
      dcl_normal v3
      dcl_texcoord0 v7
      m4x4 r0,v0,c0
      m3x3 r1.xyz,v3,c0
      mov r1.w,c14.x
      m4x4 oPos,r0,c4
      mov r2,c12
      mul oD0,c11,r2
      mov oD0.w,c9.x
      mov r4.x,c10.x
      mul r3.x,c10.x,r1.x
      add oT0.x,r4.x,r3.x
      mov r4.x,c10.x
      mul r3.x,c10.x,r1.y
      add oT0.y,r4.x,r3.x
    };
    
    
  }
}

