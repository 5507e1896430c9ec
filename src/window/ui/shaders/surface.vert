// The version line and precision come from the program that loads it.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 albedo; // B, G, R, A as a QRgb lies in memory
layout(location = 3) in float error;

uniform mat4 transform;
uniform int shading;

out vec3 surfaceNormal;
out vec3 surfaceAlbedo;
out float surfaceValue;

void main()
{
    gl_Position = transform * vec4(position, 1.0);
    surfaceNormal = normal;
    surfaceAlbedo = albedo.bgr;
    // The colour bar's quantity: the angular error, or the height.
    surfaceValue = shading == 3 ? error : position.z;
}
