#include "tools/modelgen/Models.h"

#include <cmath>

namespace modelgen {
namespace {

constexpr float kPi = 3.14159265358979f;

// --- Small pieces the descriptions share. Lathes run along +y; `alongZ` turns them to point forward.

Part alongZ(Part p) {
    return std::move(p.rotate({90, 0, 0}));
}

/// A capped cylinder of radius r and length `len` centred on the origin, along y, with a small bevel.
Part cylinder(float r, float len, int segments, float bevel = 0.0f) {
    const float h = len * 0.5f, b = std::min(bevel, std::min(r, h) * 0.5f);
    if (b <= 0.0f) return lathe({{0, -h}, {r, -h}, {r, -h}, {r, h}, {r, h}, {0, h}}, segments);
    return lathe({{0, -h},
                  {r - b, -h},
                  {r - b, -h},
                  {r, -h + b},
                  {r, -h + b},
                  {r, h - b},
                  {r, h - b},
                  {r - b, h},
                  {r - b, h},
                  {0, h}},
                 segments);
}

/// A tube (open ring) from radius `inner` to `outer`, `len` long along y.
Part ring(float inner, float outer, float len, int segments) {
    const float h = len * 0.5f;
    return lathe(
        {{inner, h}, {inner, -h}, {inner, -h}, {outer, -h}, {outer, -h}, {outer, h}, {outer, h}, {inner, h}},
        segments);
}

/// A ball of radius r.
Part ball(float r, int segments) {
    std::vector<glm::vec2> profile;
    const int rings = segments / 2;
    for (int i = 0; i <= rings; ++i) {
        const float a = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(rings);
        profile.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    profile.front().x = 0.0f;
    profile.back().x = 0.0f;
    return lathe(profile, segments);
}

Part box(glm::vec3 size, float radius = 0.0f, int segments = 1, float uvTile = 1.0f) {
    return roundedBox(size, radius, segments, uvTile);
}

// --- Portal guns. Slots: 0 body colour, 1 dark metal, 2 the emitter in the portal's colour. The muzzle
// ("BulletStart" in the templates) sits just in front of each emitter.

Model gunModel() {
    Model m;
    m.materials = {"Body", "Dark", "Emitter"};
    return m;
}

Part grip(float angle, glm::vec3 at, glm::vec3 size = {0.045f, 0.11f, 0.06f}) {
    return std::move(
        box(size, 0.015f, 2).translate({0, -size.y * 0.5f, 0}).rotate({angle, 0, 0}).translate(at));
}

Model gun0() { // the classic: rounded body, short barrel, a ring emitter, a raked grip
    Model m = gunModel();
    m.add(box({0.09f, 0.1f, 0.26f}, 0.03f, 3).translate({0, 0, 0.02f}));
    m.add(alongZ(cylinder(0.03f, 0.1f, 16, 0.005f)).translate({0, 0, 0.19f}).withMaterial(1));
    m.add(alongZ(ring(0.022f, 0.045f, 0.03f, 20)).translate({0, 0, 0.255f}).withMaterial(2));
    m.add(grip(20, {0, -0.04f, -0.05f}).withMaterial(1));
    return m;
}

Model gun1() { // the dart: slim and long, a tall swept fin on top, a grip well forward
    Model m = gunModel();
    m.add(box({0.06f, 0.07f, 0.36f}, 0.025f, 2).translate({0, 0, 0.03f}).withMaterial(1));
    m.add(sweep({{-0.005f, 0.0f}, {0.005f, 0.0f}, {0.005f, 0.1f}, {-0.005f, 0.1f}},
                {{0, 0.02f, -0.14f}, {0, 0.02f, 0.02f}}, false, false, {0, 1, 0}));
    // Rake the fin: its top edge slides back.
    for (Vertex& v : m.parts.back().vertices)
        if (v.position.y > 0.06f) v.position.z -= 0.09f;
    m.add(box({0.09f, 0.012f, 0.12f}, 0.004f, 1).translate({0, 0.0f, -0.1f}));
    m.add(alongZ(ring(0.026f, 0.05f, 0.02f, 20)).translate({0, 0, 0.215f}).withMaterial(2));
    m.add(grip(-8, {0, -0.03f, 0.06f}).withMaterial(1));
    return m;
}

Model gun2() { // the orb: a ball of a body, a stub barrel and a lit dome on top
    Model m = gunModel();
    m.add(ball(0.085f, 20));
    m.add(alongZ(cylinder(0.025f, 0.12f, 14, 0.004f)).translate({0, 0, 0.12f}).withMaterial(1));
    m.add(ball(0.03f, 12).translate({0, 0.08f, 0}).withMaterial(2));
    m.add(alongZ(ring(0.02f, 0.035f, 0.015f, 16)).translate({0, 0, 0.18f}).withMaterial(2));
    m.add(grip(25, {0, -0.06f, -0.02f}).withMaterial(1));
    return m;
}

Model gun3() { // the over-and-under: a squat block with two barrels one above the other
    Model m = gunModel();
    m.add(box({0.1f, 0.15f, 0.17f}, 0.025f, 2).translate({0, 0.01f, -0.03f}));
    for (float y : {-0.035f, 0.045f}) {
        m.add(alongZ(cylinder(0.026f, 0.16f, 14, 0.004f)).translate({0, y, 0.12f}).withMaterial(1));
        m.add(alongZ(ring(0.016f, 0.032f, 0.02f, 14)).translate({0, y, 0.205f}).withMaterial(2));
    }
    m.add(grip(35, {0, -0.055f, -0.08f}, {0.045f, 0.09f, 0.06f}).withMaterial(1));
    return m;
}

Model gun4() { // the long rifle: stock, long thin barrel, a scope on top
    Model m = gunModel();
    m.add(sweep(rectangle({0.055f, 0.07f}), {{0, -0.02f, -0.2f}, {0, 0.0f, -0.05f}, {0, 0.0f, 0.06f}}, false,
                false));
    m.add(alongZ(cylinder(0.017f, 0.32f, 12, 0.003f)).translate({0, 0, 0.2f}).withMaterial(1));
    m.add(alongZ(cylinder(0.02f, 0.12f, 14, 0.004f)).translate({0, 0.065f, 0.0f}).withMaterial(1));
    m.add(box({0.012f, 0.03f, 0.02f}).translate({0, 0.045f, 0.0f}).withMaterial(1));
    m.add(alongZ(ring(0.012f, 0.03f, 0.02f, 16)).translate({0, 0, 0.355f}).withMaterial(2));
    m.add(grip(18, {0, -0.03f, 0.0f}).withMaterial(1));
    return m;
}

Model gun5() { // the capsule: a fat rounded body flaring into a wide bell
    Model m = gunModel();
    m.add(alongZ(lathe({{0, -0.09f},
                        {0.03f, -0.088f},
                        {0.055f, -0.07f},
                        {0.062f, -0.03f},
                        {0.062f, 0.05f},
                        {0.055f, 0.08f},
                        {0.05f, 0.09f},
                        {0.05f, 0.09f},
                        {0, 0.09f}},
                       20)));
    m.add(alongZ(lathe({{0.035f, 0.0f},
                        {0.075f, 0.05f},
                        {0.075f, 0.05f},
                        {0.07f, 0.06f},
                        {0.07f, 0.06f},
                        {0.03f, 0.012f}},
                       24))
              .translate({0, 0, 0.09f})
              .withMaterial(1));
    m.add(ball(0.022f, 12).translate({0, 0.065f, 0.0f}).withMaterial(2));
    m.add(alongZ(ring(0.025f, 0.04f, 0.01f, 16)).translate({0, 0, 0.135f}).withMaterial(2));
    return m;
}

Model gun6() { // the coil: a long tube wound with four wide rings, a grip at the very back
    Model m = gunModel();
    m.add(alongZ(cylinder(0.035f, 0.36f, 16, 0.008f)).translate({0, 0, 0.05f}));
    for (float z : {0.0f, 0.06f, 0.12f, 0.18f})
        m.add(alongZ(ring(0.034f, 0.075f, 0.018f, 20)).translate({0, 0, z}).withMaterial(2));
    m.add(box({0.06f, 0.06f, 0.08f}, 0.015f, 1).translate({0, -0.02f, -0.1f}).withMaterial(1));
    m.add(grip(5, {0, -0.04f, -0.11f}, {0.045f, 0.13f, 0.055f}).withMaterial(1));
    return m;
}

Model gun7() { // the claw: a short wide drum, three prongs round a spark, a carry handle on top
    Model m = gunModel();
    m.add(alongZ(cylinder(0.075f, 0.14f, 20, 0.012f)).translate({0, 0, -0.02f}));
    for (int i = 0; i < 3; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 3.0f;
        m.add(box({0.016f, 0.016f, 0.13f}, 0.004f, 1)
                  .rotate({20.0f, 0, 0})
                  .translate({0, 0.03f, 0.1f})
                  .rotate({0, 0, a * 180.0f / kPi})
                  .withMaterial(1));
    }
    m.add(ball(0.028f, 12).translate({0, 0, 0.12f}).withMaterial(2));
    m.add(sweep(rectangle({0.025f, 0.02f}),
                {{0, 0.07f, -0.07f}, {0, 0.13f, -0.04f}, {0, 0.13f, 0.02f}, {0, 0.07f, 0.04f}}, false, false,
                {1, 0, 0})
              .withMaterial(1));
    return m;
}

Model gun8() { // the crystal: three diamonds in a row, shrinking toward the muzzle
    Model m = gunModel();
    const float sizes[] = {0.1f, 0.08f, 0.06f};
    const float zs[] = {-0.06f, 0.05f, 0.14f};
    for (int i = 0; i < 3; ++i)
        m.add(box(glm::vec3(sizes[i], sizes[i], sizes[i] * 1.1f), 0.008f, 1)
                  .rotate({0, 0, 45})
                  .translate({0, 0, zs[i]})
                  .withMaterial(i == 1 ? 1 : 0));
    m.add(box(glm::vec3(0.035f), 0.004f, 1).rotate({0, 0, 45}).translate({0, 0, 0.2f}).withMaterial(2));
    m.add(grip(12, {0, -0.05f, -0.06f}).withMaterial(1));
    return m;
}

Model gun9() { // the lance: a stepped spire with a cross guard, held from above
    Model m = gunModel();
    m.add(alongZ(lathe({{0, -0.08f},
                        {0.055f, -0.08f},
                        {0.055f, -0.08f},
                        {0.055f, 0.0f},
                        {0.055f, 0.0f},
                        {0.04f, 0.02f},
                        {0.04f, 0.02f},
                        {0.035f, 0.1f},
                        {0.035f, 0.1f},
                        {0.02f, 0.12f},
                        {0.02f, 0.12f},
                        {0.012f, 0.22f},
                        {0.012f, 0.22f},
                        {0, 0.22f}},
                       16)));
    m.add(box({0.17f, 0.022f, 0.025f}, 0.006f, 1).translate({0, 0, 0.015f}).withMaterial(1));
    m.add(sweep(rectangle({0.025f, 0.02f}),
                {{0, 0.05f, -0.06f}, {0, 0.1f, -0.02f}, {0, 0.1f, 0.05f}, {0, 0.05f, 0.08f}}, false, false,
                {1, 0, 0})
              .withMaterial(1));
    m.add(alongZ(ring(0.014f, 0.03f, 0.012f, 16)).translate({0, 0, 0.2f}).withMaterial(2));
    return m;
}

// --- Level props.

Model cubeModel() { // the cube, one unit wide (its template scales it): rounded shell, dark panels, lit core
    Model m;
    m.materials = {"Cube", "CubePanel", "CubeCore"};
    m.add(box(glm::vec3(1.0f), 0.1f, 2, 0.5f));
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 size(0.62f);
        size[axis] = 1.04f;
        m.add(box(size, 0.05f, 1).withMaterial(1));
    }
    for (glm::vec3 e : {glm::vec3(90, 0, 0), glm::vec3(-90, 0, 0), glm::vec3(0, 0, 90), glm::vec3(0, 0, -90),
                        glm::vec3(0, 0, 0), glm::vec3(180, 0, 0)})
        m.add(cylinder(0.14f, 0.02f, 12).translate({0, 0.525f, 0}).rotate(e).withMaterial(2));
    m.bakeAmbientOcclusion(0.2f, 0.6f);
    return m;
}

Model doorFrame() { // the wall the door sits in: 12 wide, a 4 x 3.2 opening, with a lit trim round it
    Model m;
    m.materials = {"DoorFrame", "Trim"};
    m.add(box({4.0f, 3.2f, 0.6f}, 0.04f, 1, 2.0f).translate({-4, 1.6f, 0}));
    m.add(box({4.0f, 3.2f, 0.6f}, 0.04f, 1, 2.0f).translate({4, 1.6f, 0}));
    m.add(box({12.0f, 4.4f, 0.6f}, 0.04f, 1, 2.0f).translate({0, 5.4f, 0}));
    // A raised surround and a light strip on both faces.
    for (float z : {-0.33f, 0.33f}) {
        m.add(box({0.3f, 3.5f, 0.08f}, 0.02f, 1).translate({-2.15f, 1.75f, z}));
        m.add(box({0.3f, 3.5f, 0.08f}, 0.02f, 1).translate({2.15f, 1.75f, z}));
        m.add(box({4.6f, 0.3f, 0.08f}, 0.02f, 1).translate({0, 3.35f, z}));
        m.add(box({4.2f, 0.06f, 0.04f}).translate({0, 3.55f, z * 1.12f}).withMaterial(1));
    }
    return m;
}

Model doorLeaf() { // one leaf, 2 x 3.2 x 0.15, centred: bevelled with two panels and a window slot
    Model m;
    m.materials = {"DoorPanel", "DoorInset"};
    m.add(box({2.0f, 3.2f, 0.15f}, 0.03f, 1, 1.0f));
    for (float z : {-0.08f, 0.08f}) {
        m.add(box({1.5f, 1.1f, 0.03f}, 0.01f, 1).translate({0, -0.75f, z}).withMaterial(1));
        m.add(box({1.5f, 1.1f, 0.03f}, 0.01f, 1).translate({0, 0.65f, z}).withMaterial(1));
    }
    return m;
}

Model doorShutter() { // the shutter behind the leaves: 4 x 3.2 x 0.1 of horizontal slats
    Model m;
    m.materials = {"DoorShutter"};
    for (int i = 0; i < 8; ++i)
        m.add(box({4.0f, 0.38f, 0.1f}, 0.0f, 1, 1.0f)
                  .translate({0, -1.6f + 0.2f + 0.4f * static_cast<float>(i), 0}));
    return m;
}

Model switchBase() { // the floor switch's base: a ring 1.7 wide with a lit groove
    Model m;
    m.materials = {"MechanismMetal", "SwitchGlow"};
    m.add(lathe({{0, -0.03f},
                 {0.85f, -0.03f},
                 {0.85f, -0.03f},
                 {0.85f, 0.02f},
                 {0.8f, 0.06f},
                 {0.8f, 0.06f},
                 {0.72f, 0.06f},
                 {0.72f, 0.06f},
                 {0.7f, 0.0f},
                 {0, 0.0f}},
                40, 0.5f));
    m.add(ring(0.72f, 0.745f, 0.1f, 40).translate({0, 0.02f, 0}).withMaterial(1));
    m.bakeAmbientOcclusion(0.15f, 0.5f);
    return m;
}

Model switchPlate() { // the plate a cube presses: 1.3 wide, 0.1 thick, bevelled, a ring of light in it
    Model m;
    m.materials = {"SwitchPlate", "SwitchGlow"};
    m.add(lathe({{0, -0.05f},
                 {0.65f, -0.05f},
                 {0.65f, -0.05f},
                 {0.65f, 0.03f},
                 {0.62f, 0.05f},
                 {0.62f, 0.05f},
                 {0, 0.05f}},
                40, 0.5f));
    m.add(ring(0.42f, 0.47f, 0.012f, 36).translate({0, 0.052f, 0}).withMaterial(1));
    return m;
}

Model exitGate() { // the way out: an arch over the pad with a lit inner edge, and the ringed pad
    Model m;
    m.materials = {"ExitFrame", "ExitGlow", "ExitPad"};
    std::vector<glm::vec3> arch;
    arch.emplace_back(-1.35f, 0.0f, 0.0f);
    for (int i = 0; i <= 16; ++i) {
        const float a = kPi * static_cast<float>(i) / 16.0f;
        arch.emplace_back(-1.35f * std::cos(a), 2.2f + 0.9f * std::sin(a), 0.0f);
    }
    arch.emplace_back(1.35f, 0.0f, 0.0f);
    m.add(sweep(rectangle({0.3f, 0.4f}), arch, false, false, {0, 0, 1}, 1.0f));
    std::vector<glm::vec3> inner;
    for (glm::vec3 p : arch)
        inner.push_back(glm::vec3(p.x * 0.86f, p.y > 0.0f ? 2.2f + (p.y - 2.2f) * 0.8f : 0.0f, 0));
    inner.front().y = inner.back().y = 0.05f;
    for (glm::vec3& p : inner)
        if (p.y < 2.2f && p.y > 0.05f) p.y = std::max(p.y, 2.2f);
    m.add(sweep(rectangle({0.05f, 0.44f}), inner, false, false, {0, 0, 1}).withMaterial(1));
    m.add(lathe({{0, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.04f}, {1.0f, 0.04f}, {0, 0.04f}}, 40)
              .withMaterial(2));
    m.add(ring(1.0f, 1.12f, 0.06f, 40).translate({0, 0.03f, 0}).withMaterial(1));
    return m;
}

Model energyShooter() { // the emitter: a housing 1 x 1 x 0.6 (its back at z -0.5), a barrel, a lit muzzle
    Model m;
    m.materials = {"MechanismMetal", "Dark", "EnergyGlow"};
    m.add(box({1.0f, 1.0f, 0.6f}, 0.08f, 2).translate({0, 0, -0.2f}));
    m.add(alongZ(lathe({{0, 0.0f},
                        {0.3f, 0.0f},
                        {0.3f, 0.0f},
                        {0.3f, 0.08f},
                        {0.3f, 0.08f},
                        {0.24f, 0.12f},
                        {0.24f, 0.12f},
                        {0.24f, 0.42f},
                        {0.24f, 0.42f},
                        {0.2f, 0.46f},
                        {0.2f, 0.46f},
                        {0, 0.46f}},
                       28))
              .translate({0, 0, 0.1f})
              .withMaterial(1));
    m.add(alongZ(ring(0.1f, 0.19f, 0.03f, 28)).translate({0, 0, 0.57f}).withMaterial(2));
    for (float x : {-0.42f, 0.42f})
        m.add(box({0.04f, 0.7f, 0.04f}).translate({x, 0, 0.105f}).withMaterial(2));
    m.bakeAmbientOcclusion(0.25f, 0.5f);
    return m;
}

Model energyReceiver() { // the receiver: 1.2 x 1.2 x 0.4 with a funnel ring round its core (front -z)
    Model m;
    m.materials = {"MechanismMetal", "Dark"};
    m.add(box({1.2f, 1.2f, 0.4f}, 0.08f, 2));
    m.add(alongZ(lathe({{0.42f, 0.0f},
                        {0.52f, 0.0f},
                        {0.52f, 0.0f},
                        {0.52f, 0.06f},
                        {0.52f, 0.06f},
                        {0.44f, 0.12f},
                        {0.44f, 0.12f},
                        {0.42f, 0.0f}},
                       32))
              .rotate({0, 180, 0})
              .translate({0, 0, -0.19f})
              .withMaterial(1));
    m.bakeAmbientOcclusion(0.2f, 0.5f);
    return m;
}

/// A deck `length` deep (along z), 3 wide and 0.3 thick, centred, with light strips along its edges.
Model platformDeck(float length) {
    Model m;
    m.materials = {"Platform", "PlatformLight"};
    m.add(box({3.0f, 0.3f, length}, 0.05f, 2, 1.0f));
    m.add(box({2.4f, 0.08f, length - 0.6f}, 0.02f, 1).translate({0, -0.18f, 0}));
    for (float s : {-1.0f, 1.0f}) {
        m.add(box({2.7f, 0.05f, 0.05f}).translate({0, 0.0f, s * (length * 0.5f + 0.01f)}).withMaterial(1));
        m.add(box({0.05f, 0.05f, length - 0.3f}).translate({s * 1.51f, 0.0f, 0}).withMaterial(1));
    }
    return m;
}

Model platform() {
    return platformDeck(3.0f);
} // the moving and rising platforms' 3 x 3 deck
Model bridge() {
    return platformDeck(5.0f);
} // the rising bridge, 3 x 5

Model dispenserHood() { // the dispenser's cap (1.5 x 0.16 x 1.3) with the chute rising out of it
    Model m;
    m.materials = {"MechanismMetal", "Dark", "DispenserGlow"};
    m.add(box({1.5f, 0.16f, 1.3f}, 0.04f, 1));
    m.add(cylinder(0.48f, 0.2f, 20, 0.02f).translate({0, 0.16f, 0}).withMaterial(1));
    m.add(ring(0.4f, 0.46f, 1.0f, 20).translate({0, 0.7f, 0}));
    m.add(ring(0.46f, 0.5f, 0.06f, 20).translate({0, 0.45f, 0}).withMaterial(2));
    for (float x : {-0.72f, 0.72f})
        for (float z : {-0.62f, 0.62f})
            m.add(box({0.08f, 1.3f, 0.08f}, 0.015f, 1).translate({x, -0.7f, z}).withMaterial(1));
    return m;
}

Model menuFigure() { // a plain figure, about 1.8 tall, right arm forward to hold a gun at its hand
    Model m;
    m.materials = {"FigureSuit", "FigureDark", "FigureVisor"};
    m.add(lathe({{0, 0.85f},
                 {0.2f, 0.88f},
                 {0.24f, 1.05f},
                 {0.25f, 1.3f},
                 {0.22f, 1.45f},
                 {0.12f, 1.5f},
                 {0.07f, 1.52f},
                 {0, 1.52f}},
                20));
    m.add(ball(0.13f, 16).translate({0, 1.65f, 0}));
    m.add(box({0.18f, 0.06f, 0.05f}, 0.02f, 1).translate({0, 1.67f, 0.11f}).withMaterial(2));
    for (float x : {-0.11f, 0.11f})
        m.add(sweep(ellipse({0.075f, 0.075f}, 10), {{x, 0.9f, 0}, {x, 0.5f, 0.02f}, {x, 0.06f, 0}}, false,
                    true, {0, 0, 1})
                  .withMaterial(1));
    for (float x : {-0.11f, 0.11f})
        m.add(box({0.12f, 0.07f, 0.22f}, 0.03f, 1).translate({x, 0.035f, 0.04f}).withMaterial(1));
    // Left arm down; right arm bent forward to the gun in front of the chest.
    m.add(sweep(ellipse({0.05f, 0.05f}, 10),
                {{-0.28f, 1.42f, 0}, {-0.3f, 1.15f, 0.02f}, {-0.3f, 0.9f, 0.05f}}, false, true, {0, 0, 1}));
    m.add(sweep(ellipse({0.05f, 0.05f}, 10), {{0.28f, 1.42f, 0}, {0.3f, 1.2f, 0.05f}, {0.22f, 1.12f, 0.3f}},
                false, true, {1, 0, 0}));
    m.bakeAmbientOcclusion(0.2f, 0.5f);
    return m;
}

Model menuPortalRim() { // an oval rim for the menu's portals (their 1 x 1.5 oval), in the xy plane, facing -z
    Model m;
    // The glow comes first: the portal colours tint a renderer's first material.
    m.materials = {"RimGlow", "Rim"};
    std::vector<glm::vec3> path;
    for (glm::vec2 p : ellipse({0.56f, 0.82f}, 48))
        path.emplace_back(p.x, p.y, 0.0f);
    m.add(sweep(rectangle({0.1f, 0.08f}), path, true, false, {0, 0, 1}).withMaterial(1));
    path.clear();
    for (glm::vec2 p : ellipse({0.505f, 0.76f}, 48))
        path.emplace_back(p.x, p.y, -0.03f);
    m.add(sweep(rectangle({0.02f, 0.03f}), path, true, false, {0, 0, 1}).withMaterial(0));
    return m;
}

} // namespace

const std::vector<ModelRecipe>& modelRecipes() {
    static const std::vector<ModelRecipe> recipes = {
        {"Gun0", gun0},
        {"Gun1", gun1},
        {"Gun2", gun2},
        {"Gun3", gun3},
        {"Gun4", gun4},
        {"Gun5", gun5},
        {"Gun6", gun6},
        {"Gun7", gun7},
        {"Gun8", gun8},
        {"Gun9", gun9},
        {"Cube", cubeModel},
        {"DoorFrame", doorFrame},
        {"DoorLeaf", doorLeaf},
        {"DoorShutter", doorShutter},
        {"SwitchBase", switchBase},
        {"SwitchPlate", switchPlate},
        {"ExitGate", exitGate},
        {"EnergyShooter", energyShooter},
        {"EnergyReceiver", energyReceiver},
        {"Platform", platform},
        {"Bridge", bridge},
        {"DispenserHood", dispenserHood},
        {"MenuFigure", menuFigure},
        {"MenuPortalRim", menuPortalRim},
    };
    return recipes;
}

} // namespace modelgen
