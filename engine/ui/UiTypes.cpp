/*
 * Makes the interface's types known to the engine by name and adds an "interface" section to scene
 * dumps. Registration runs once per process: the renderer's types and the font loader first, then
 * the enums' names, then the structs and components. The dump function is only handed over here;
 * when run, it walks the active scene and reports controls, text sizes and screen density,
 * measuring rects through RectTransformUtility.
 */
#include "engine/ui/UiTypes.h"

#include "engine/render/RenderTypes.h"
#include "engine/scene/AssetStore.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDump.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/AnimationCurve.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FontAsset.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {

namespace {

// What a player's finger and eye meet: each active control's rectangle on screen (pixels, origin bottom
// left) and each shown text's size in screen pixels, with the screen's density to turn them into lengths.
nlohmann::json dumpInterface() {
    // Created as arrays because a default json value is null; with no scene or no matches the dump
    // then shows empty lists.
    nlohmann::json controls = nlohmann::json::array(), texts = nlohmann::json::array();
    Scene* scene = SceneManager::instance().activeScene();
    if (scene) {
        for (Selectable* s : scene->findObjectsOfType<Selectable>()) {
            const RectTransform* rt = s->gameObject().getComponent<RectTransform>();
            Rect r;
            // The null test must come before the rect is dereferenced, and screenRect fills r as
            // it succeeds. The interactable switch is not consulted, so a control that is switched
            // off but still active and enabled is listed.
            if (!s->isActiveAndEnabled() || !rt || !RectTransformUtility::screenRect(*rt, r)) continue;
            controls.push_back(
                {{"path", Scene::pathOf(s->gameObject())}, {"rect", {r.x, r.y, r.width, r.height}}});
        }
        for (Text* t : scene->findObjectsOfType<Text>()) {
            const RectTransform* rt = t->gameObject().getComponent<RectTransform>();
            Rect r;
            // Leaves out text that shows nothing: inactive, empty or fully transparent. The height
            // test also protects the division below from zero.
            if (!t->isActiveAndEnabled() || t->text.empty() || t->color.a <= 0.0f || !rt ||
                !RectTransformUtility::screenRect(*rt, r) || rt->rect().height <= 0.0f)
                continue;
            // Screen height over local height is the scale from canvas units to pixels: a font
            // size of 14 in a rect 50 units tall that covers 100 px gives 14 * 100 / 50 = 28.
            const float px = static_cast<float>(t->fontSize) * r.height / rt->rect().height;
            texts.push_back({{"path", Scene::pathOf(t->gameObject())}, {"px", px}});
        }
    }
    return {{"density", Screen::density()}, {"controls", controls}, {"texts", texts}};
}

} // namespace

void registerUiTypes() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a nested call made during registration returns at once
    // instead of starting over.
    done = true;
    registerRenderTypes();
    AssetStore::registerLoader<FontAsset>(FontAsset::load);
    // Each string is the name matched to the enum value, so renaming one affects files that use
    // it, and a new enum value needs its own pair here.
    registerEnum<RenderMode>({{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                              {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                              {"WorldSpace", RenderMode::WorldSpace}});
    registerEnum<ScaleMode>({{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                             {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize},
                             {"ConstantPhysicalSize", ScaleMode::ConstantPhysicalSize}});
    registerEnum<ScreenMatchMode>({{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
                                   {"Expand", ScreenMatchMode::Expand},
                                   {"Shrink", ScreenMatchMode::Shrink}});
    registerEnum<ImageType>({{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}});
    registerEnum<FillMethod>({{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical}});
    // Each pair carries its own value, so the order here is free. The numbers themselves are not:
    // horizontalOf and verticalOf split them by 3, so MiddleRight, 5, gives column 5 % 3 = 2 and
    // row 5 / 3 = 1.
    registerEnum<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                              {"UpperCenter", TextAnchor::UpperCenter},
                              {"UpperRight", TextAnchor::UpperRight},
                              {"MiddleLeft", TextAnchor::MiddleLeft},
                              {"MiddleCenter", TextAnchor::MiddleCenter},
                              {"MiddleRight", TextAnchor::MiddleRight},
                              {"LowerLeft", TextAnchor::LowerLeft},
                              {"LowerCenter", TextAnchor::LowerCenter},
                              {"LowerRight", TextAnchor::LowerRight}});
    registerEnum<HorizontalWrapMode>(
        {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
    registerEnum<SelectableTransition>(
        {{"None", SelectableTransition::None}, {"ColorTint", SelectableTransition::ColorTint}});
    registerEnum<SliderDirection>({{"LeftToRight", SliderDirection::LeftToRight},
                                   {"RightToLeft", SliderDirection::RightToLeft},
                                   {"BottomToTop", SliderDirection::BottomToTop},
                                   {"TopToBottom", SliderDirection::TopToBottom}});
    // The results are dropped; these calls are made for their registering effect, so a new
    // interface type needs a line here as well.
    typeOf<Keyframe>();
    typeOf<AnimationCurve>();
    typeOf<UiCall>();
    typeOf<ColorBlock>();
    typeOf<RectTransform>();
    typeOf<Canvas>();
    typeOf<Graphic>();
    typeOf<Image>();
    typeOf<Text>();
    typeOf<Selectable>();
    typeOf<Button>();
    typeOf<Toggle>();
    typeOf<Slider>();
    typeOf<EventSystem>();
    // Passes the function itself, so the section reflects the scene at the time of the dump, not
    // at registration.
    registerDumpSection("interface", dumpInterface);
}

} // namespace engine::ui
