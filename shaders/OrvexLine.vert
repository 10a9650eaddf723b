// The backend prepends the version line (GLSL 3.30 core or GLSL ES 3.00).
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec4 aUv;

uniform mat4 uViewProj;

out vec4 vColor;
out vec4 vUv;

void main() {
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
