; grass.vsh — swaying grass: four travelling sine waves push the upper edge of each tuft's quads
; sideways and vary their tint; the foot (v = 1) stays where it stands.
;
; Inputs:    v0 position (stored four times larger than the world), v7 texture coordinates (u, v)
; Constants: c0  = (0, 0.5, 1, 2)
;            c4 … c7 = transpose of (0.25 scale x view x projection)
;            c8  = sine series (-1/6 stretched, 1/120, -1/5040, 1/362880)
;            c9  = the four waves' time phases, frac(rate x clock), reduced on the CPU
;            c10.x = angle stretch
;            c11, c12, c13 = each wave's push along x, y and z
;            c14, c15 = phase per stored unit of x and of height, per wave
;            c17.w = 2 pi      c18 = each wave's share of the tint
;            c19 = (0.6, 0.7, 0.2, 0): the tint's spread and base
vs.1.1

; phase of the four waves: x c14 + height c15 + time phase c9, kept to its fraction
mul r0, c14, v0.x
mad r0, c15, v0.y, r0
add r0, r0, c9
frc r1.xy, r0
frc r2.xy, r0.zw
mov r1.zw, r2.xxxy

; angle = (fraction * stretch - 0.5) * 2 pi, about -pi … pi
mul r1, r1, c10.x
add r1, r1, -c0.y
mul r1, r1, c17.w

; S = a + a^3 c8.x + a^5 c8.y + a^7 c8.z + a^9 c8.w for each wave
mul r3, r1, r1
mul r4, r3, r1
mad r5, r4, c8.x, r1
mul r4, r4, r3
mad r5, r4, c8.y, r5
mul r4, r4, r3
mad r5, r4, c8.z, r5
mul r4, r4, r3
mad r5, r4, c8.w, r5

; the push, weighted by (1 - v)^2 so the foot stays put
dp4 r6.x, r5, c11
dp4 r6.y, r5, c12
dp4 r6.z, r5, c13
add r7.x, c0.z, -v7.y
mul r7.x, r7.x, r7.x
mul r6.xyz, r6.xyz, r7.x
add r8.xyz, v0.xyz, r6.xyz
mov r8.w, c0.z
m4x4 oPos, r8, c4

; tint: base - w (0.6, 0.2, 0.6, 0.2) with w = S . c18
dp4 r9.x, r5, c18
mul r10, r9.x, c19.xzxz
add oD0, c19.y, -r10
mov oT0.xy, v7.xy
