#include "platform/render/Camera.h"

#include "platform/core/Math.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace racer {
namespace {

glm::vec3 Ndc(const Camera& camera, glm::vec3 world) {
    const glm::vec4 clip = ProjectionMatrix(camera, 16.0f / 9.0f) * ViewMatrix(camera) * glm::vec4(world, 1.0f);
    return glm::vec3(clip) / clip.w;
}

TEST(Camera, GameAxesMapToTheScreenUnmirrored) {
    struct Case {
        const char* name;
        glm::quat rotation;
        glm::vec3 ahead;  // a point straight ahead at 10 m
        glm::vec3 right;  // the camera's right
    };
    const Case cases[] = {
        {"identity", glm::quat(1, 0, 0, 0), {0, 0, 10}, {1, 0, 0}},
        // Turning +90° about Y (clockwise seen from above in these axes) faces +X, right becomes −Z.
        {"yaw 90", glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), {10, 0, 0}, {0, 0, -1}},
        {"look back", LookRotation({0, 0, -1}), {0, 0, -10}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.position = {1, 2, 3};
        camera.rotation = c.rotation;
        const glm::vec3 centre = Ndc(camera, camera.position + c.ahead);
        EXPECT_NEAR(centre.x, 0.0f, 1e-5f) << c.name;
        EXPECT_NEAR(centre.y, 0.0f, 1e-5f) << c.name;
        EXPECT_GT(centre.z, -1.0f) << c.name;
        EXPECT_LT(centre.z, 1.0f) << c.name;
        EXPECT_GT(Ndc(camera, camera.position + c.ahead + c.right).x, 0.05f) << c.name << ": right is right";
        EXPECT_GT(Ndc(camera, camera.position + c.ahead + glm::vec3(0, 1, 0)).y, 0.05f) << c.name << ": up is up";
        // Behind the camera is outside the clip volume (w < 0).
        const glm::vec4 behind = ProjectionMatrix(camera, 1.0f) * ViewMatrix(camera) * glm::vec4(camera.position - c.ahead, 1.0f);
        EXPECT_LT(behind.w, 0.0f) << c.name;
    }
}

TEST(Camera, NearAndFarPlanesBoundTheDepthRange) {
    Camera camera;
    camera.nearPlane = 0.5f;
    camera.farPlane = 200.0f;
    EXPECT_NEAR(Ndc(camera, {0, 0, 0.5f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(Ndc(camera, {0, 0, 200.0f}).z, 1.0f, 1e-4f);
    // The vertical field of view: a point at the top edge of a 60° view.
    EXPECT_NEAR(Ndc(camera, {0, std::tan(glm::radians(30.0f)) * 10.0f, 10.0f}).y, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace racer
