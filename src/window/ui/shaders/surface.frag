// The version line, the precision and SHADING come from the program that
// loads it, as for the vertex shader.
#if SHADING == 0 || SHADING == 2
in vec3 surfaceNormal;
#elif SHADING == 1
in vec3 surfaceAlbedo;
#elif SHADING == 3 || SHADING == 4
in float surfaceValue;
#endif

uniform vec3 light;    // toward the source, unit length
uniform vec2 range;    // the colour bar's low and high
uniform vec3 ramp[5];  // the colour bar's stops, evenly spaced
uniform vec3 lineColour;

out vec4 fragment;

void main()
{
#if SHADING == 0 || SHADING == 2
    // The underside faces the other way.
    vec3 n = normalize(gl_FrontFacing ? surfaceNormal : -surfaceNormal);
#endif
#if SHADING == 0
    fragment = vec4(vec3(max(dot(n, light), 0.0)), 1.0);
#elif SHADING == 1
    fragment = vec4(surfaceAlbedo, 1.0);
#elif SHADING == 2
    fragment = vec4(0.5 * n + 0.5, 1.0);
#elif SHADING == 3 || SHADING == 4
    float span = range.y - range.x;
    float x = clamp(span > 0.0 ? (surfaceValue - range.x) / span : 0.0, 0.0, 1.0) * 4.0;
    int k = int(min(floor(x), 3.0));
    fragment = vec4(mix(ramp[k], ramp[k + 1], x - float(k)), 1.0);
#else
    fragment = vec4(lineColour, 1.0);
#endif
}
