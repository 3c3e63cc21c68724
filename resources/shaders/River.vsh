; River surface: two cosine waves raise the ribbon and the texture scrolls along it.
; v0 position (world), v5 diffuse, v7 uv.  c0 (0, 0.5, 1, 2), c1.x time in seconds,
; c4..c7 transposed view * projection, c20 cosine series, c21 (pi, 1/2pi, 2pi, -),
; c22.x / c22.z wave frequencies, c23.x / c23.y wave heights.
vs.1.1

; a = 5 (u - T + v), b = 2 (u + T + v)
add r0.x, v7.x, -c1.x
add r0.y, v7.x, c1.x
add r0.xy, r0.xy, v7.y
mul r0.x, r0.x, c22.x
mul r0.y, r0.y, c22.z

; wrap both into [-pi, pi): frac((a + pi) / 2pi) * 2pi - pi
add r0.xy, r0.xy, c21.x
mul r0.xy, r0.xy, c21.y
frc r0.xy, r0.xy
mul r0.xy, r0.xy, c21.z
add r0.xy, r0.xy, -c21.x

; cos ~ 1 - 0.5 a^2 + 0.041 a^4 - 0.001388 a^6 (vs.1.1 has no trigonometry)
mul r1.xy, r0.xy, r0.xy
mul r2.xy, r1.xy, r1.xy
mul r3.xy, r2.xy, r1.xy
mul r4.xy, r1.xy, c20.y
add r4.xy, r4.xy, c20.x
mad r4.xy, r2.xy, c20.z, r4.xy
mad r4.xy, r3.xy, c20.w, r4.xy

; height = 0.25 y1 + 0.25 y2
mul r4.x, r4.x, c23.x
mad r4.x, r4.y, c23.y, r4.x

mov r5, v0
add r5.y, r5.y, r4.x
m4x4 oPos, r5, c4

mov oD0, v5
add oT0.x, v7.x, -c1.x
mov oT0.y, v7.y
