; Grass: four travelling sine waves bend the blades' tips and shade them.
; v0 position in grass space (four times world), v7 uv (v = 1 at the roots).
; c0 (0, 0.5, 1, 2), c1.x time, c4..c7 transposed (scale 0.25 * view * projection),
; c8 sine series for a^3 .. a^9, c10.x phase fix-up, c11..c13 wave weights of the x, y, z
; displacement, c14..c16 wave phase per unit of x, y and time, c17.w 2 pi, c18 shading
; weights, c19 shading scale and bias.
vs.1.1

; phase = c14 x + c15 y + c16 t, one component per wave
mul r0, c14, v0.x
mad r0, c15, v0.y, r0
mov r1.x, c1.x
mad r0, c16, r1.x, r0

; frac of all four (frc writes at most .xy)
frc r2.xy, r0.xy
mov r3.xy, r0.zw
frc r3.xy, r3.xy
mov r2.zw, r3.xxxy

; a = (1.07 frac - 0.5) 2 pi
mul r2, r2, c10.x
add r2, r2, -c0.y
mul r2, r2, c17.w

; sn = a + c8.x a^3 + c8.y a^5 + c8.z a^7 + c8.w a^9
mul r3, r2, r2
mul r4, r3, r2
mad r5, r4, c8.x, r2
mul r4, r4, r3
mad r5, r4, c8.y, r5
mul r4, r4, r3
mad r5, r4, c8.z, r5
mul r4, r4, r3
mad r5, r4, c8.w, r5

; displacement, weighted by (1 - v)^2: roots stay, tips move most
dp4 r6.x, r5, c11
dp4 r6.y, r5, c12
dp4 r6.z, r5, c13
add r7.x, -v7.y, c0.z
mul r7.x, r7.x, r7.x
mul r6.xyz, r6.xyz, r7.x
mov r8, v0
add r8.xyz, r8.xyz, r6.xyz
m4x4 oPos, r8, c4

; shade: red and blue 0.7 - 0.6 g, green and alpha 0.7 - 0.2 g
dp4 r9.x, r5, c18
mov r10, c19
mul r11, r10.xzxz, -r9.x
add oD0, r11, r10.y

mov oT0.xy, v7.xy
