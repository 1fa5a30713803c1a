/*
 * Checks how a transform hierarchy turns local values into world values and back, and how objects
 * are reparented, ordered and looked up. Each test builds a small tree in the fixture's scene,
 * changes it through one object and reads the result through another, mostly a child after its
 * parent moved. Expected values are worked out by hand for yaws of 90 degrees, where axes map onto
 * axes.
 */
#include "SceneFixture.h"

#include "engine/scene/Transform.h"

using namespace engine;

namespace {

class TransformTest : public testing_support::SceneFixture {};

// A failure is reported at this helper's line, not the caller's, so the two printed vectors are
// what tell the checks apart.
void expectVec(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_TRUE(math::approx(a, b, eps)) << math::toString(a) << " vs " << math::toString(b);
}

TEST_F(TransformTest, WorldPoseComposesThroughParents) {
    GameObject& parent = scene().createObject("P");
    GameObject& child = scene().createObject("C");
    child.transform().setParent(&parent.transform(), false);
    parent.transform().setPosition({1, 2, 3});
    parent.transform().setRotation(math::angleAxis(90, math::kUp));
    parent.transform().setLocalScale({2, 2, 2});
    child.transform().setLocalPosition({0, 0, 1});
    // Parent's +Z is world +X after a yaw of 90; scale 2 doubles the offset.
    expectVec(child.transform().position(), {3, 2, 3});
    expectVec(child.transform().forward(), {1, 0, 0});
    // The world offset from the parent is (0, 0, 2). Undoing the yaw turns world +Z into local -X,
    // giving (-2, 0, 0), and dividing by the scale of 2 gives (-1, 0, 0).
    child.transform().setPosition({1, 2, 5});
    expectVec(child.transform().localPosition(), {-1, 0, 0});
}

// B is rotated beneath A's non-uniform scale, which shears the combined result. No single
// position, rotation and scale describes that, so the inverse has to undo A completely before it
// starts on B.
TEST_F(TransformTest, InverseTransformPointUndoesNonUniformScaleLevelByLevel) {
    GameObject& a = scene().createObject("A");
    GameObject& b = scene().createObject("B");
    b.transform().setParent(&a.transform(), false);
    a.transform().setLocalScale({2, 1, 4});
    a.transform().setLocalRotation(math::angleAxis(30, math::kUp));
    b.transform().setLocalPosition({1, 2, 3});
    b.transform().setLocalRotation(math::angleAxis(45, math::kRight));
    b.transform().setLocalScale({0.5f, 3, 1});
    const Vector3 pts[] = {{0, 0, 0}, {1, -2, 5}, {-3, 4, 0.5f}};
    for (Vector3 p : pts) {
        // A round trip also passes when both directions share a mistake, which is why the last
        // check of this test compares against a separately computed point.
        expectVec(b.transform().inverseTransformPoint(b.transform().transformPoint(p)), p);
        expectVec(b.transform().inverseTransformVector(b.transform().transformVector(p)), p);
    }
    // Directions ignore scale: a unit direction stays unit.
    EXPECT_NEAR(glm::length(b.transform().inverseTransformDirection({0, 0, 1})), 1.0f, 1e-5f);
    // S^-1 R^-1 (p - T): the world origin of A maps to the local point of B by hand.
    Vector3 inA = glm::inverse(a.transform().localRotation()) * Vector3(4, 0, 8) / Vector3(2, 1, 4);
    // Operators * and / group from the left, so B's rotation is undone before the division by its
    // scale. Swapping those two steps gives another point, as the scale differs per axis.
    Vector3 expected =
        glm::inverse(b.transform().localRotation()) * (inA - Vector3(1, 2, 3)) / Vector3(0.5f, 3, 1);
    expectVec(b.transform().inverseTransformPoint({4, 0, 8}), expected);
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseWhenAsked) {
    GameObject& p = scene().createObject("P");
    GameObject& c = scene().createObject("C");
    p.transform().setPosition({5, 0, 0});
    p.transform().setRotation(math::angleAxis(90, math::kUp));
    c.transform().setPosition({1, 1, 1});
    c.transform().setRotation(math::angleAxis(10, math::kRight));
    // Keeping the world pose rewrites the local one: the offset (-4, 1, 1) from the parent, with
    // the yaw undone, becomes local (-1, 1, -4). Those are the values that turn into world values
    // when the parent is dropped below.
    c.transform().setParent(&p.transform(), true);
    expectVec(c.transform().position(), {1, 1, 1});
    EXPECT_TRUE(math::approx(c.transform().rotation(), math::angleAxis(10, math::kRight)));
    c.transform().setParent(nullptr, false);
    // Without keeping, the local values become world values.
    expectVec(c.transform().position(), c.transform().localPosition());
    // Parenting under a descendant is refused.
    c.transform().setParent(&p.transform(), true);
    // Accepting this would make each object the other's ancestor, and a walk up the parents would
    // never end.
    p.transform().setParent(&c.transform(), true);
    EXPECT_EQ(p.transform().parent(), nullptr);
}

TEST_F(TransformTest, RotateAboutOwnOrWorldAxesAndLookAt) {
    GameObject& o = scene().createObject("O");
    o.transform().setRotation(math::angleAxis(90, math::kUp)); // facing +X
    o.transform().rotate({90, 0, 0}, Space::Self);             // pitch about own X: nose down
    expectVec(o.transform().forward(), {0, -1, 0});
    o.transform().setRotation(math::angleAxis(90, math::kUp));
    o.transform().rotate({0, 0, 90}, Space::World); // roll about world Z turns +X into +Y
    expectVec(o.transform().forward(), {0, 1, 0});
    o.transform().setPosition({0, 0, 0});
    o.transform().lookAt({0, 0, -5});
    expectVec(o.transform().forward(), {0, 0, -1});
    // A half turn about X would also face -Z but leave up pointing down, so forward alone does not
    // settle the result.
    expectVec(o.transform().up(), {0, 1, 0});
}

TEST_F(TransformTest, ChildrenKeepOrderAndFindWalksPaths) {
    GameObject& root = scene().createObject("Root");
    for (const char* n : {"a", "b", "c"})
        scene().createObject(n).transform().setParent(&root.transform(), false);
    GameObject& deep = scene().createObject("deep");
    deep.transform().setParent(root.transform().child(1), false);
    deep.setActive(false);
    ASSERT_EQ(root.transform().childCount(), 3);
    EXPECT_EQ(root.transform().child(2)->gameObject().name(), "c");
    EXPECT_EQ(root.transform().find("b/deep"), &deep.transform());
    EXPECT_EQ(root.transform().find("deep"), nullptr); // direct children only
    // The order becomes c, a, b. The paths below go by name, so the move does not affect them.
    root.transform().child(2)->setSiblingIndex(0);
    EXPECT_EQ(root.transform().child(0)->gameObject().name(), "c");
    EXPECT_EQ(Scene::pathOf(deep), "Root/b/deep");
    // The full path reaches the inactive object, unlike the search by name that follows.
    EXPECT_EQ(scene().findByPath("Root/b/deep"), &deep);
    EXPECT_EQ(scene().find("deep"), nullptr); // inactive objects are not found by name
}

TEST_F(TransformTest, WorldVersionChangesWithAnyAncestor) {
    GameObject& p = scene().createObject("P");
    GameObject& c = scene().createObject("C");
    c.transform().setParent(&p.transform(), false);
    auto v = c.transform().worldVersion();
    p.transform().setPosition({0, 1, 0});
    EXPECT_NE(c.transform().worldVersion(), v);
    v = c.transform().worldVersion();
    (void)c.transform().position();
    // Reading a pose must not change its version, or code comparing versions would see movement
    // where there was none.
    EXPECT_EQ(c.transform().worldVersion(), v);
}

} // namespace
