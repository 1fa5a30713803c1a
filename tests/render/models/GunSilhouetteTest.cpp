// The ten portal guns read as ten different guns: seen side on against a plain background, no two of
// their silhouettes share more than 70 % of their pixels (overlap over union).
#include "SceneRenderTest.h"

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/GameObject.h"

#include <array>
#include <vector>

namespace {

using namespace engine;

class GunSilhouetteTest : public gwtest::SceneRenderTest {};

TEST_F(GunSilhouetteTest, TheTenGunsOutlinesDifferPairwise) {
    m_context->resize(160, 96);
    std::string error;
    GameObject* guns = AssetStore::main().loadTemplate("templates/PortalGuns.json", error);
    ASSERT_NE(guns, nullptr) << error;
    Camera& cam = camera("Main Camera", {-1.2f, 0.0f, 0.06f}, math::kRight);
    cam.fieldOfView = 20.0f;
    auto white = unlit(Color(1, 1, 1, 1));

    std::array<std::vector<bool>, 10> masks;
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        Transform* gun = guns->transform().find("PortalGun" + std::to_string(n));
        ASSERT_NE(gun, nullptr);
        // Copies of the gun's drawn parts, posed as in the template (its root stands at the origin).
        std::vector<GameObject*> parts;
        for (MeshRenderer* r : gun->gameObject().getComponentsInChildren<MeshRenderer>(true)) {
            GameObject& part = scene().createObject("Part");
            part.transform().setPosition(r->transform().position());
            part.transform().setRotation(r->transform().rotation());
            part.transform().setLocalScale(r->transform().lossyScale());
            // A gun not chosen reads its model only when shown: read it here as showing it would.
            const MeshFilter& filter = *r->gameObject().getComponent<MeshFilter>();
            part.addComponent<MeshFilter>()->mesh =
                filter.mesh ? filter.mesh : AssetStore::main().load<Mesh>(filter.meshWhenShown);
            part.addComponent<MeshRenderer>()->materials = {white, white, white, white};
            parts.push_back(&part);
        }
        ASSERT_FALSE(parts.empty());
        const Image image = frame();
        int covered = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                masks[n].push_back(image.pixel(x, y).r > 0.5f);
                covered += masks[n].back();
            }
        EXPECT_GT(covered, 400) << "gun " << n << " barely shows";
        for (GameObject* part : parts)
            scene().destroyImmediate(*part);
    }
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b) {
            int both = 0, either = 0;
            for (std::size_t i = 0; i < masks[a].size(); ++i) {
                both += masks[a][i] && masks[b][i];
                either += masks[a][i] || masks[b][i];
            }
            const double overlap = either ? static_cast<double>(both) / either : 1.0;
            EXPECT_LT(overlap, 0.7) << "guns " << a << " and " << b;
        }
}

} // namespace
