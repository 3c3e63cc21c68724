; Waterfall spray: each particle runs down a parabola from its emitter while it grows,
; repeating every 1.755 pi seconds from its own phase, its quad turned to face the camera.
; v0 corner, v3 emitter, v5 diffuse, v7 uv, v8 (size, phase offset).  c0 (0, 0.5, 1, 2),
; c1.x time, c4..c7 transposed view * projection, c21 (-, 1/period, period, -), c22.x growth,
; c26..c28 the view matrix's rotation rows.
vs.1.1

; the corner along the camera's right and up axes
m3x4 r0.xyz, v0, c26

; p = frac((t + phase) / period), s = p * period
add r1.x, v8.y, c1.x
mul r1.x, r1.x, c21.y
frc r1.y, r1.x
mul r1.z, r1.y, c21.z

; scale = (1 + 3 p) size
mul r1.w, r1.y, c22.x
add r1.w, r1.w, c0.z
mul r1.w, r1.w, v8.x

mul r2.xyz, r0.xyz, r1.w
add r2.xyz, r2.xyz, v3.xyz
; x -= s, y -= s^2
add r2.x, r2.x, -r1.z
mul r3.x, r1.z, r1.z
add r2.y, r2.y, -r3.x
mov r2.w, c0.z
m4x4 oPos, r2, c4

mov oD0, v5
mov oT0.xy, v7.xy
mov oT1.xy, v8.xy
