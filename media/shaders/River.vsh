; River.vsh — the water strips: two travelling cosine waves lift the surface and the texture
; slides downstream (towards larger u).
;
; Inputs:    v0 position, v3 normal (not read), v5 colour, v7 texture coordinates (u, v)
; Constants: c0  = (0, 0.5, 1, 2)
;            c1  = phases of the shader clock, each already reduced by its term's period:
;                  x = slide (period 1), y = downstream wave (2 pi / 5), z = upstream wave (pi)
;            c4 … c7 = transpose of view x projection
;            c20 = cosine series (1, -1/2, 0.041, -0.001388)
;            c21 = (pi, 1 / (2 pi), 2 pi, -)
;            c22.x, c22.z = frequencies of the downstream and upstream waves
;            c23.x, c23.y = their amplitudes
vs.1.1

; angles: a = (u + v - phase) * f1 runs downstream, b = (u + v + phase) * f2 upstream
add r0.z, v7.x, v7.y
add r0.x, r0.z, -c1.y
add r0.y, r0.z, c1.z
mul r0.x, r0.x, c22.x
mul r0.y, r0.y, c22.z

; both into -pi … pi: frac((angle + pi) / (2 pi)) * 2 pi - pi
add r0.xy, r0.xy, c21.x
mul r0.xy, r0.xy, c21.y
frc r1.xy, r0.xy
mad r1.xy, r1.xy, c21.z, -c21.x

; Q = c20.x + a^2 c20.y + a^4 c20.z + a^6 c20.w for both angles
mul r2.xy, r1.xy, r1.xy
mul r3.xy, r2.xy, r2.xy
mul r4.xy, r3.xy, r2.xy
mad r5.xy, r2.xy, c20.y, c20.x
mad r5.xy, r3.xy, c20.z, r5.xy
mad r5.xy, r4.xy, c20.w, r5.xy

; lift by both waves, then project
mov r6.xyz, v0.xyz
mad r6.y, r5.x, c23.x, r6.y
mad r6.y, r5.y, c23.y, r6.y
mov r6.w, c0.z
m4x4 oPos, r6, c4

mov oD0, v5
add oT0.x, v7.x, -c1.x
mov oT0.y, v7.y
