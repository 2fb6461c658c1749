TEXTURE tex;
MATRIX WORLD;
MATRIX VIEWPROJ;
VECTOR longueur;
VECTOR light;
VECTOR decal;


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
    AlphaBlendEnable = True;
    SrcBlend = SrcAlpha;
    DestBlend = One;
    ZEnable = True;
    ZWriteEnable = False;
    ShadeMode = Gouraud;
    CullMode = None;
    
    
    VertexShaderConstant4[0] = <WORLD>;
    VertexShaderConstant4[4] = <VIEWPROJ>;
    VertexShaderConstant1[8] = <longueur>;
    VertexShaderConstant1[9] = <light>;
    VertexShaderConstant1[10] = <decal>;
    VertexShaderConstant1[11] = { 0.00000000f,0.00000000f,0.00000000f,0.00000000f };
    VertexShaderConstant1[12] = { 1.00000000f,1.00000000f,1.00000000f,1.00000000f };
    VertexShaderConstant1[13] = { 0.50000000f,0.50000000f,0.50000000f,0.50000000f };
    VertexShaderConstant1[14] = { 3.14159274f,0.15915494f,6.28318548f,4.71238899f };
    VertexShaderConstant1[15] = { 0.00000000f,1.57079637f,1.00000000f,3.14159274f };
    VertexShaderConstant1[16] = { 0.16666667f,0.00833333f,0.00019841f,0.50000000f };
    VertexShaderConstant1[17] = { 0.33333334f,0.13333334f,0.05396825f,0.10000000f };
    VertexShaderConstant1[18] = { -0.33333334f,0.20000000f,-0.14285715f,0.25000000f };
    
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
      mov r1.w,c15.x
      sub r2,r0,c9
      dp3 r3,r2,r1
      sge r3,r3,c11
      mov r4,r0
      dp3 r9,r2,r2
      rsq r10,r9.w
      mul r7,r2,r10
      mul r6,r3,r7
      mul r5,c8,r6
      add r4,r4,r5
      m4x4 oPos,r4,c4
      sub oD0,c13,r3
      add oT0.x,v7.x,c10.x
      mov oT0.y,v7.y
    };
    
    
  }
}

