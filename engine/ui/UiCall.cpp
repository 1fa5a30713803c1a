/*
 * Turns a call described by names in a scene file into a real method call on a component. Reading
 * a scene queues a check that runs once references are resolved and reports names that cannot
 * match. When a control fires, the names are looked up again on the target's current components,
 * so nothing found by the check is cached. Failures at that point are logged and returned as
 * false.
 */
#include "engine/ui/UiCall.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/TypeBuilder.h"

#include <nlohmann/json.hpp>

namespace engine::ui {

GW_DEFINE_TYPE(UiCall)
void UiCall::reflect(TypeBuilder<UiCall>& b) {
    b.field("target", &UiCall::target)
        .field("component", &UiCall::component)
        .field("method", &UiCall::method)
        .field("argument", &UiCall::argument)
        .field("sendValue", &UiCall::sendValue)
        .check([](UiCall& call, ReadContext& ctx) {
            // Once the target is resolved: a call that names nothing it could make is a scene error now,
            // not a log line when the control is first used.
            std::string where = ctx.location.empty() ? ctx.fieldPath : ctx.location + ": " + ctx.fieldPath;
            // The queued check keeps this address, so the call must still live there when the
            // deferred checks run.
            UiCall* slot = &call;
            ctx.deferred.push_back([slot, where](ReadContext& c) {
                // By then the context may describe another field, so the place saved at read time
                // is put back for the error message.
                c.fieldPath = where;
                if (auto why = slot->problem()) return c.fail(*why);
                return true;
            });
            return true;
        });
}

std::optional<std::string> UiCall::problem() const {
    if (method.empty()) return "names no operation (\"method\")";
    // Null has two meanings here: no component was named, so all are searched, or the name is
    // unknown. The next test tells them apart.
    const TypeInfo* wanted = component.empty() ? nullptr : TypeRegistry::find(component);
    if (!component.empty() && (!wanted || wanted->kind() != TypeInfo::Kind::Component))
        return "no component type '" + component + "'";
    GameObject* object = target.get();
    if (!object) return std::nullopt; // an empty target is allowed: code may fill it in later
    bool typeFound = false;
    for (const auto& c : object->components()) {
        if (wanted && !c->type().isA(*wanted)) continue;
        typeFound = true;
        // One matching component is enough, and a subtype of the named component counts as a
        // match.
        if (c->type().findMethod(method)) return std::nullopt;
    }
    if (wanted && !typeFound) return "'" + object->name() + "' has no " + component;
    return (wanted ? component : "no component of '" + object->name() + "'") + " has no operation '" +
           method + "'";
}

bool UiCall::invoke(const nlohmann::json& value, const std::string& owner) const {
    auto fail = [&](const std::string& why) {
        Log::error(owner + ": cannot call " + (component.empty() ? std::string("?") : component) + "." +
                   method + ": " + why);
        return false;
    };
    GameObject* object = target.get();
    if (!object) return fail("its target object is none");
    const TypeInfo* wanted = component.empty() ? nullptr : TypeRegistry::find(component);
    if (!component.empty() && !wanted) return fail("no component type '" + component + "'");
    for (const auto& c : object->components()) {
        // A component already being destroyed is passed over, so a later one can take the call.
        if (c->isDestroying()) continue;
        const TypeInfo& type = c->type();
        if (wanted && !type.isA(*wanted)) continue;
        const TypeInfo* declaredBy = nullptr;
        // The method may be inherited; declaredBy receives the type that declares it, which is
        // then used to get the object pointer for the call.
        const MethodInfo* m = type.findMethod(method, &declaredBy);
        if (!m) {
            if (!component.empty()) return fail(component + " has no operation '" + method + "'");
            continue;
        }
        nlohmann::json args = nlohmann::json::array();
        // With sendValue, a slider at 0.25 passes [0.25]. A click's value is null, so the fixed
        // argument is used instead, and an argument of 1 passes [1].
        if (m->arity == 1) args.push_back(sendValue && !value.is_null() ? value : nlohmann::json(argument));
        if (auto error = m->invoke(declaredBy->self(c.get()), args)) return fail(*error);
        // The first component that takes the call ends the search, so one UiCall runs at most one
        // method.
        return true;
    }
    return fail(component.empty() ? "no component of '" + object->name() + "' has it"
                                  : "'" + object->name() + "' has no " + component);
}

void invokeAll(const std::vector<UiCall>& calls, const nlohmann::json& value, const std::string& owner) {
    // A call may change the list (a handler that rebinds the control): walk a copy.
    const std::vector<UiCall> copy = calls;
    for (const UiCall& call : copy)
        call.invoke(value, owner);
}

} // namespace engine::ui
