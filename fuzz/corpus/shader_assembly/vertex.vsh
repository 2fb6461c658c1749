vs.1.1
dcl_position v0
dcl_texcoord1 v8
def c20, 1.0f, -2, 0.5, 3e1
mov a0.x,v8.x
add r0.xyz,c[4+a0.x],-v0.x
m4x4 oPos,r0,c[a0.x+4]
lit r1, r0
expp r2, r1.y
logp r3, r2.x
frc r4.xy, r3
dst r5, r4, r3
mov oD0, r5 /* c */
