// The backend prepends the version line (GLSL 3.30 core or GLSL ES 3.00, highp).
//
// A neon tube: a solid core of the vertex colour out to the line's nominal edge, then a halo
// of the same colour that drops steeply near the tube and trails off softly to nothing at the
// quad's edge. Blending is additive (ONE, ONE), so the output is premultiplied and crossings
// glow brighter.
in vec4 vColor;
in vec4 vUv;

out vec4 fragColor;

void main() {
    // Distance to the segment in quad half-widths: 0 on the centre line, vUv.w at the nominal
    // edge, 1 at the quad edge. Clamping along the segment rounds the capped ends.
    float along = clamp(vUv.x, 0.0, vUv.z);
    float d = length(vec2(vUv.x - along, vUv.y));
    float edge = vUv.w;

    // Soften the core's rim over about one pixel so thin lines don't shimmer.
    float aa = max(fwidth(d), 1e-4);
    float core = 1.0 - smoothstep(edge - 0.5 * aa, edge + 0.5 * aa, d);

    // Halo over the rest of the quad: s runs 1 at the tube's edge to 0 at the quad's edge.
    float s = 1.0 - clamp((d - edge) / max(1.0 - edge, 1e-4), 0.0, 1.0);
    float halo = 0.7 * s * s * sqrt(s);

    float k = max(core, halo) * vColor.a;
    fragColor = vec4(vColor.rgb * k, k);
}
