// The version line, the precision and SHADING (0 lit, 1 albedo, 2 normal
// colours, 3 angular error, 4 height, 5 wire lines) come from the program
// that loads it. Each variant passes on only what it colours by: the
// software renderers' cost grows with every value interpolated.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 albedo; // B, G, R, A as a QRgb lies in memory
layout(location = 3) in float error;

uniform mat4 transform;

#if SHADING == 0 || SHADING == 2
out vec3 surfaceNormal;
#elif SHADING == 1
out vec3 surfaceAlbedo;
#elif SHADING == 3 || SHADING == 4
out float surfaceValue;
#endif

void main()
{
    gl_Position = transform * vec4(position, 1.0);
#if SHADING == 0 || SHADING == 2
    surfaceNormal = normal;
#elif SHADING == 1
    surfaceAlbedo = albedo.bgr;
#elif SHADING == 3
    surfaceValue = error;
#elif SHADING == 4
    surfaceValue = position.z;
#endif
}
