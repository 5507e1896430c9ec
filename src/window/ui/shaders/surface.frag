// The version line and precision come from the program that loads it.
in vec3 surfaceNormal;
in vec3 surfaceAlbedo;
in float surfaceValue;

uniform int shading;       // 0 lit, 1 albedo, 2 normal colours, 3 angular error, 4 height
uniform vec3 light;        // toward the source, unit length
uniform vec2 range;        // the colour bar's low and high
uniform vec3 ramp[5];      // the colour bar's stops, evenly spaced
uniform bool lines;
uniform vec3 lineColour;

out vec4 fragment;

vec3 rampColour(float t)
{
    float x = clamp(t, 0.0, 1.0) * 4.0;
    int k = int(min(floor(x), 3.0));
    return mix(ramp[k], ramp[k + 1], x - float(k));
}

void main()
{
    if (lines) {
        fragment = vec4(lineColour, 1.0);
        return;
    }
    // The underside faces the other way.
    vec3 n = normalize(gl_FrontFacing ? surfaceNormal : -surfaceNormal);
    vec3 colour;
    if (shading == 0) {
        colour = vec3(max(dot(n, light), 0.0));
    } else if (shading == 1) {
        colour = surfaceAlbedo;
    } else if (shading == 2) {
        colour = 0.5 * n + 0.5;
    } else {
        float span = range.y - range.x;
        colour = rampColour(span > 0.0 ? (surfaceValue - range.x) / span : 0.0);
    }
    fragment = vec4(colour, 1.0);
}
