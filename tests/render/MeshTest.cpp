// Meshes: the procedural primitives' shapes, bounds and winding; bounds arithmetic; edits reaching the GPU.
#include "RenderTestContext.h"
#include "RenderTestUtil.h"

#include "engine/render/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/detail/Renderer.h"

#include <gtest/gtest-spi.h>

#include <stdexcept>

namespace {

using namespace engine;

// Recomputes what a mesh claims about itself, such as face directions, bounds and counts, from its
// raw arrays, and then draws an edited mesh to see the change in pixels. One table of expected
// names and sizes drives the checks on the built-in shapes. The geometry cases need no GL context;
// the drawing case gets one from its fixture. Vector comparisons go through expectNear(), which
// allows a small error and prints both values when they differ.
void expectNear(Vector3 actual, Vector3 expected, float eps = 1e-4f) {
    EXPECT_TRUE(math::approx(actual, expected, eps))
        << math::toString(actual) << " vs " << math::toString(expected);
}

// One built-in shape: the name it is asked for by, the name its mesh carries, and half its size
// along each axis, so the plane's 5 means a floor 10 units wide.
struct PrimitiveCase {
    const char* builtinName;
    const char* meshName;
    Vector3 extents;
    bool closedConvex; // every face points away from the centre
};

// The plane and quad must have closedConvex false: their triangles lie in a plane through the
// origin, so the product of face direction and centroid is 0 and would count as wrong.
const PrimitiveCase kPrimitives[] = {
    {"cube", "Cube", {0.5f, 0.5f, 0.5f}, true},
    {"plane", "Plane", {5.0f, 0.0f, 5.0f}, false},
    {"quad", "Quad", {0.5f, 0.5f, 0.0f}, false},
    {"sphere", "Sphere", {0.5f, 0.5f, 0.5f}, true},
    {"cylinder", "Cylinder", {0.5f, 1.0f, 0.5f}, true},
    {"capsule", "Capsule", {0.5f, 1.0f, 0.5f}, true},
    {"portal", "PortalSurface", {0.5f, 0.75f, 0.01f}, false},
};

TEST(PrimitiveTest, BuiltinsHaveTheirNameCentredBoundsAndOutwardClockwiseFaces) {
    for (const PrimitiveCase& c : kPrimitives) {
        SCOPED_TRACE(c.builtinName);
        auto mesh = primitives::builtin(c.builtinName);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh, primitives::builtin(c.builtinName)); // one shared instance
        EXPECT_EQ(mesh->name(), c.meshName);
        // With a half depth of 0.01, this centre makes the portal reach from z = 0 to 0.02,
        // leaving its front at z = 0.
        const Vector3 expectedCentre =
            std::string(c.builtinName) == "portal" ? Vector3(0, 0, 0.01f) : Vector3(0);
        expectNear(mesh->bounds().center, expectedCentre);
        expectNear(mesh->bounds().extents, c.extents);
        // Fatal, because the loop below indexes the normals with vertex indices.
        ASSERT_EQ(mesh->normals().size(), mesh->vertices().size());
        ASSERT_EQ(mesh->uvs().size(), mesh->vertices().size());
        ASSERT_GT(mesh->triangleCount(), 0);

        const auto& p = mesh->vertices();
        const auto& n = mesh->normals();
        const auto& t = mesh->triangles();
        int wrong = 0;
        for (std::size_t i = 0; i < t.size(); i += 3) {
            const Vector3 face = glm::cross(p[t[i + 1]] - p[t[i]], p[t[i + 2]] - p[t[i]]);
            // A triangle without area has no direction; its product would be 0 and be counted as a
            // wrong face.
            if (glm::length(face) < 1e-7f) continue; // pole slivers
            const Vector3 centroid = (p[t[i]] + p[t[i + 1]] + p[t[i + 2]]) / 3.0f;
            // Clockwise seen from the front means (b - a) x (c - a) points out of the front.
            if (glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0) ++wrong;
            // Needed besides the check on normals, which would accept a shape whose winding and
            // normals both point inward. The centroid can stand for the outward direction because
            // these shapes are centred on the origin.
            if (c.closedConvex && glm::dot(face, centroid) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        for (const Vector3& normal : n)
            EXPECT_NEAR(glm::length(normal), 1.0f, 1e-4f);
        for (const Vector2& uv : mesh->uvs()) {
            EXPECT_TRUE(uv.x >= -1e-5f && uv.x <= 1 + 1e-5f && uv.y >= -1e-5f && uv.y <= 1 + 1e-5f);
        }
    }
    EXPECT_EQ(primitives::builtin("teapot"), nullptr);
}

TEST(PrimitiveTest, FlatShapesFaceTheWayTheirUsersLook) {
    // A plane is a floor (+Y); a quad and the portal's front face a camera looking along +Z.
    auto plane = primitives::plane();
    auto quad = primitives::quad();
    for (const Vector3& normal : plane->normals())
        expectNear(normal, {0, 1, 0});
    for (const Vector3& normal : quad->normals())
        expectNear(normal, {0, 0, -1});
    auto portal = primitives::portalSurface();
    int front = 0;
    for (std::size_t i = 0; i < portal->vertices().size(); ++i) {
        if (portal->vertices()[i].z == 0.0f && portal->normals()[i] == Vector3(0, 0, -1)) ++front;
    }
    EXPECT_GE(front, 49); // the centre and the whole rim
    // Without depth just the front is left: 16 segments give 16 triangles, with no sides or back.
    auto flat = primitives::portalSurface(0.0f, 16);
    EXPECT_EQ(flat->triangleCount(), 16);
    EXPECT_EQ(flat->bounds().extents.z, 0.0f);
}

TEST(BoundsTest, TransformedBoxesMinMaxAndOverlap) {
    const Bounds b({1, 2, 3}, {1, 2, 3});
    expectNear(b.min(), {0, 0, 0});
    expectNear(b.max(), {2, 4, 6});
    expectNear(b.size(), {2, 4, 6});

    // A quarter turn about Y swaps x and z extents; scale and translation apply.
    const Bounds turned = b.transformed(math::trs({10, 0, 0}, math::angleAxis(90, {0, 1, 0}), Vector3(2)));
    // Scaling by 2 turns the half sizes (1, 2, 3) into (2, 4, 6), and the turn swaps x and z to
    // give (6, 4, 2).
    expectNear(turned.extents, {6, 4, 2});
    // The centre is scaled to (2, 4, 6), turned to (6, 4, -2) and moved last, ending at (16, 4,
    // -2).
    expectNear(turned.center, Vector3(10, 0, 0) + Vector3(6, 4, -2));
    // 45 degrees grows the box to hold the turned corners.
    const Bounds diagonal =
        Bounds({0, 0, 0}, {1, 1, 1}).transformed(math::trs({}, math::angleAxis(45, {0, 0, 1}), Vector3(1)));
    EXPECT_NEAR(diagonal.extents.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(diagonal.extents.z, 1.0f, 1e-5f);

    Bounds grown({0, 0, 0}, {0, 0, 0});
    grown.encapsulate(Vector3(2, -1, 0));
    // This box spans x from -4 to -2, so it pushes the minimum out while the maximum x of 2 stays
    // from the point before.
    grown.encapsulate(Bounds({-3, 0, 0}, {1, 1, 1}));
    expectNear(grown.min(), {-4, -1, -1});
    expectNear(grown.max(), {2, 1, 1});

    EXPECT_TRUE(b.contains({2, 4, 6}));
    EXPECT_FALSE(b.contains({2.01f, 4, 6}));
    EXPECT_TRUE(b.intersects(Bounds({3, 2, 3}, {1, 1, 1}))); // touching faces
    EXPECT_FALSE(b.intersects(Bounds({3.1f, 2, 3}, {1, 1, 1})));
}

TEST(MeshTest, EditsKeepBoundsCountsAndVersionsUpToDate) {
    Mesh mesh("Strip");
    const auto v0 = mesh.version();
    mesh.setVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_NE(mesh.version(), v0);
    expectNear(mesh.bounds().center, {0.5f, 0.5f, 0});
    // The count has to be raised before sub-mesh 1 is filled, since setTriangles() rejects an
    // index beyond it.
    mesh.setSubMeshCount(2);
    mesh.setTriangles({0, 1, 2}, 0);
    mesh.setTriangles({2, 1, 3, 0, 1, 3}, 1);
    EXPECT_EQ(mesh.triangleCount(), 3);
    EXPECT_EQ(mesh.triangleCount(1), 2);
    mesh.recalculateNormals();
    // Clockwise seen from -Z: the normals face -Z.
    expectNear(mesh.normals()[0], {0, 0, -1});

    Mesh copy(mesh);
    copy.setVertices({{0, 0, 0}});
    EXPECT_EQ(mesh.vertices().size(), 4u);
    EXPECT_EQ(copy.name(), "Strip");

    // Passes when the call reports exactly one non-fatal GoogleTest failure containing this text.
    // The catch lets the call throw as well without ending the test.
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                mesh.setTriangles({0, 1}, 0);
            } catch (const std::runtime_error&) {
            }
        },
        "Mesh::setTriangles(): the index count is not a multiple of 3");
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                // The mesh has sub-meshes 0 and 1, so 2 is the first index that does not exist.
                mesh.setTriangles({0, 1, 2}, 2);
            } catch (const std::runtime_error&) {
            }
        },
        "Mesh::setTriangles(): no such sub-mesh");
}

class MeshGpuTest : public gwtest::RenderTest {};

TEST_F(MeshGpuTest, EditsReachTheGpuForStaticAndDynamicMeshes) {
    for (bool dynamic : {false, true}) {
        SCOPED_TRACE(dynamic);
        Mesh mesh("Edited");
        mesh.setDynamic(dynamic);
        mesh.setVertices({{-1, -1, 0}, {-1, 1, 0}, {0, -1, 0}, {0, 1, 0}}); // left half of the view
        mesh.setTriangles({0, 1, 2, 2, 1, 3});
        Material m(Shader::find("Unlit/Color"));
        m.setColor(Color(1, 1, 1));
        RenderTexture target(16, 16, 0);

        auto draw = [&]() -> Image {
            detail::Renderer::bindTarget(&target);
            detail::Renderer::clear(Color(0, 0, 0, 1), false);
            detail::ViewUniforms view;
            detail::Renderer::beginView(view);
            EXPECT_TRUE(detail::Renderer::bindMaterial(m));
            // With an identity matrix and the default view, x runs from -1 to 1 across 16 pixels:
            // pixel 3 is centred at about -0.56 and pixel 12 at 0.56, one in each half.
            detail::Renderer::drawMesh(mesh, 0, Matrix4(1.0f));
            return Graphics::readPixels(&target);
        };
        // This draw must come before the edit, so that the second one has an already drawn mesh to
        // update.
        Image before = draw();
        EXPECT_TRUE(gwtest::colourNear(before.pixel(3, 8), Color(1, 1, 1)));
        EXPECT_TRUE(gwtest::colourNear(before.pixel(12, 8), Color(0, 0, 0)));

        // The triangles are not set again, so the new vertices keep the same count and order.
        mesh.setVertices({{0, -1, 0}, {0, 1, 0}, {1, -1, 0}, {1, 1, 0}}); // now the right half
        Image after = draw();
        EXPECT_TRUE(gwtest::colourNear(after.pixel(3, 8), Color(0, 0, 0)));
        EXPECT_TRUE(gwtest::colourNear(after.pixel(12, 8), Color(1, 1, 1)));
    }
}

} // namespace
