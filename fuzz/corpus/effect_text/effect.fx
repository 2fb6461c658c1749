TEXTURE tex;
TEXTURE env;
MATRIX WORLD;
MATRIX VIEWPROJ;


TECHNIQUE T0
{
  
  PASS P0
  {
    Texture[0] = <tex>;
    Texture[1] = <env>;
    AlphaOp[0] = SelectArg1;
    AlphaOp[1] = Disable;
    AlphaArg1[0] = Diffuse;
    ColorOp[0] = Modulate;
    ColorOp[1] = AddSigned;
    ColorArg1[0] = Texture;
    ColorArg1[1] = Texture;
    ColorArg2[0] = Diffuse;
    ColorArg2[1] = Current;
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
    VertexShaderConstant1[11] = { 3.14159274f,0.15915494f,6.28318548f,4.71238899f };
    VertexShaderConstant1[12] = { 0.00000000f,1.57079637f,1.00000000f,3.14159274f };
    VertexShaderConstant1[13] = { 0.16666667f,0.00833333f,0.00019841f,0.50000000f };
    VertexShaderConstant1[14] = { 0.33333334f,0.13333334f,0.05396825f,0.10000000f };
    VertexShaderConstant1[15] = { -0.33333334f,0.20000000f,-0.14285715f,0.25000000f };
    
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
      mov r1.w,c12.x
      m4x4 oPos,r0,c4
      mov oD0,c9.xxxx
      mov oT0,v7
      mov r3.x,c10.x
      mul r2.x,c10.x,r1.x
      add oT1.x,r3.x,r2.x
      mov r3.x,c10.x
      mul r2.x,c10.x,r1.y
      add oT1.y,r3.x,r2.x
    };
    
    
  }
}

