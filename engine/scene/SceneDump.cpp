/*
 * Turns scenes, components and static state into JSON values. Fields go through the reflection
 * writer writeGroup, and each dump builds a context that tells it how to write a pointer to an
 * object or component. Sections are different: other code registers a function under a name, and
 * that function runs when the sections are dumped.
 */
#include "engine/scene/SceneDump.h"

#include "engine/scene/AssetStore.h"
#include "engine/scene/Codec.h"
#include "engine/scene/Scene.h"

#include <map>

namespace engine {
namespace {

// Held inside the function so that it exists at the first call, even one made while other globals
// are still being set up.
std::map<std::string, std::function<nlohmann::json()>>& sections() {
    static std::map<std::string, std::function<nlohmann::json()>> s;
    return s;
}

WriteContext dumpContext() {
    WriteContext ctx;
    // A reference becomes a plain string when the asset store knows a template path for the
    // object, otherwise an id with a scene path. A null pointer fails both casts and is written as
    // null.
    ctx.reference = [](const Object* o) -> nlohmann::json {
        if (auto* g = dynamic_cast<const GameObject*>(o)) {
            std::string tpl = AssetStore::main().templatePath(*g);
            if (!tpl.empty()) return tpl;
            return {{"id", g->instanceId()}, {"path", Scene::pathOf(*g)}};
        }
        if (auto* c = dynamic_cast<const Component*>(o))
            return {{"id", c->gameObject().instanceId()},
                    {"path", Scene::pathOf(c->gameObject())},
                    {"component", c->type().name()}};
        return nullptr;
    };
    return ctx;
}

} // namespace

nlohmann::json dumpComponent(const Component& c) {
    WriteContext ctx = dumpContext();
    nlohmann::json fields = writeGroup(c.type(), &c, ctx);
    // Set after the reflected fields, so it replaces a field that has the same name.
    fields["enabled"] = c.enabled();
    return fields;
}

nlohmann::json dumpObjects(const Scene& scene) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& o : scene.objects()) {
        const Transform& t = o->transform();
        Quaternion q = t.rotation();
        Vector3 p = t.position(), s = t.localScale();
        nlohmann::json comps = nlohmann::json::object();
        std::map<std::string, int> seen;
        for (const auto& c : o->components()) {
            // The Transform is left out here because its values stand on the object itself.
            if (c.get() == &t) continue;
            int n = ++seen[c->type().name()];
            comps[n == 1 ? c->type().name() : c->type().name() + "#" + std::to_string(n)] = dumpComponent(*c);
        }
        list.push_back(
            {{"id", o->instanceId()},
             {"path", Scene::pathOf(*o)},
             {"name", o->name()},
             {"tag", o->tag()},
             {"layer", o->layer()},
             {"active", o->activeInHierarchy()},
             {"activeSelf", o->activeSelf()},
             {"position", {detail::floatJson(p.x), detail::floatJson(p.y), detail::floatJson(p.z)}},
             {"rotation",
              {detail::floatJson(q.x), detail::floatJson(q.y), detail::floatJson(q.z),
               detail::floatJson(q.w)}},
             {"localScale", {detail::floatJson(s.x), detail::floatJson(s.y), detail::floatJson(s.z)}},
             {"components", comps}});
    }
    return list;
}

nlohmann::json dumpStatics() {
    nlohmann::json out = nlohmann::json::object();
    WriteContext ctx = dumpContext();
    // Static state has no instance, hence the null object.
    for (const TypeInfo* t : TypeRegistry::staticStates())
        out[t->name()] = writeGroup(*t, nullptr, ctx);
    return out;
}

void registerDumpSection(const std::string& name, std::function<nlohmann::json()> section) {
    // A second registration under the same name replaces the first.
    sections()[name] = std::move(section);
}

nlohmann::json dumpSections() {
    nlohmann::json out = nlohmann::json::object();
    // Sections come out in name order, whatever order they were registered in.
    for (auto& [name, fn] : sections())
        out[name] = fn();
    return out;
}

} // namespace engine
