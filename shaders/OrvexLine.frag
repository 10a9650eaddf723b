// The backend prepends the version line (GLSL 3.30 core or GLSL ES 3.00, highp).
in vec4 vColor;
in vec4 vUv;

out vec4 fragColor;

void main() {
    // Distance to the segment in quad half-widths: 0 on the centre line,
    // vUv.w at the nominal edge, 1 at the quad edge.
    float along = clamp(vUv.x, 0.0, vUv.z);
    float d = length(vec2(vUv.x - along, vUv.y));
    float core = 1.0 - smoothstep(vUv.w * 0.8, vUv.w, d);
    float glow = clamp(1.0 - d, 0.0, 1.0);
    glow = glow * glow * 0.5;
    float k = max(core, glow) * vColor.a;
    fragColor = vec4(vColor.rgb * k, 1.0);
}
