TEXTURE tex;
TEXTURE env;
MATRIX WORLD;
MATRIX WORLD2;
MATRIX VIEWPROJ;
VECTOR Alpha;
VECTOR Translation;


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
    ColorArg1[1] = Current;
    ColorArg2[0] = Diffuse;
    ColorArg2[1] = Texture;
    TexCoordIndex[0] = 0;
    AlphaBlendEnable = True;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    ZEnable = True;
    ZWriteEnable = True;
    CullMode = Cw;
    
    
    VertexShaderConstant4[0] = <WORLD>;
    VertexShaderConstant4[4] = <WORLD2>;
    VertexShaderConstant4[8] = <VIEWPROJ>;
    VertexShaderConstant1[12] = <Alpha>;
    VertexShaderConstant1[13] = <Translation>;
    VertexShaderConstant1[14] = { 0.00000000f,0.00000000f,0.00000000f,0.00000000f };
    VertexShaderConstant1[15] = { 1.00000000f,1.00000000f,1.00000000f,1.00000000f };
    VertexShaderConstant1[16] = { 0.40000001f,8.00000000f,0.30000001f,0.00000000f };
    VertexShaderConstant1[17] = { 3.14159274f,0.15915494f,6.28318548f,4.71238899f };
    VertexShaderConstant1[18] = { 0.00000000f,1.57079637f,1.00000000f,3.14159274f };
    VertexShaderConstant1[19] = { 0.16666667f,0.00833333f,0.00019841f,0.50000000f };
    VertexShaderConstant1[20] = { 0.33333334f,0.13333334f,0.05396825f,0.10000000f };
    VertexShaderConstant1[21] = { -0.33333334f,0.20000000f,-0.14285715f,0.25000000f };
    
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
      m3x3 r1.xyz,v3,c4
      mov r1.w,c18.x
      m4x4 oPos,r0,c8
      max r3,r1.z,c16.x
      min r2,r3,c15.x
      mov oD0.xyz,r2.xyz
      mov oD0.w,c12.x
      mov oT0,v7
      mov r4.x,c16.z
      mul r3.x,c16.z,r1.x
      add r4.x,r4.x,r3.x
      add r4.x,r4.x,r0.x
      mul r3.x,c16.x,r0.y
      add r4.x,r4.x,r3.x
      add oT1.x,r4.x,c13.x
      mov r4.x,c16.z
      mul r3.x,c16.z,r1.y
      add oT1.y,r4.x,r3.x
    };
    
    
  }
}

