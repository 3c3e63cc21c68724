; Billboard trees: each quad faces the camera, is scaled to its tree's size and rocks gently
; about its anchor in the picture plane.
; v0 corner, v3 anchor, v5 diffuse, v7 uv, v8 (size, sway).  c0 (0, 0.5, 1, 2),
; c1.x rocking time, c4..c7 transposed view * projection, c20 cosine series,
; c21 (pi, 1/2pi, 2pi, -), c23.x largest rocking angle, c24 sine series,
; c26..c29 the view matrix without its translation.
vs.1.1

; theta = time + anchor x, wrapped into [-pi, pi)
add r0.x, v3.x, c1.x
add r0.x, r0.x, c21.x
mul r0.x, r0.x, c21.y
frc r0.y, r0.x
mul r0.y, r0.y, c21.z
add r0.x, r0.y, -c21.x

; cos theta from the powers 0, 2, 4, 6
mov r2.x, c0.z
mul r2.y, r0.x, r0.x
mul r2.z, r2.y, r2.y
mul r2.w, r2.z, r2.y
dp4 r3.x, r2, c20

; phi = cos theta * 0.15 * sway
mul r3.x, r3.x, c23.x
mul r3.x, r3.x, v8.y

; cos phi (powers 0, 2, 4, 6) and sin phi (powers 1, 3, 5, 7)
mov r4.x, c0.z
mul r4.y, r3.x, r3.x
mul r4.z, r4.y, r4.y
mul r4.w, r4.z, r4.y
dp4 r5.x, r4, c20
mov r6.x, r3.x
mul r6.y, r3.x, r4.y
mul r6.z, r6.y, r4.y
mul r6.w, r6.z, r4.y
dp4 r5.y, r6, c24

; rock the corner: (c x + s y, -s x + c y)
mul r7.x, r5.x, v0.x
mad r7.x, r5.y, v0.y, r7.x
mul r7.y, -r5.y, v0.x
mad r7.y, r5.x, v0.y, r7.y
mov r7.zw, c0.x

; x' along the camera's right axis, y' along its up axis
m4x4 r8, r7, c26
mul r8, r8, v8.x
add r8, r8, v3
m4x4 oPos, r8, c4

mov oD0, v5
mov oT0.xy, v7.xy
mov oT1.xy, v8.xy
