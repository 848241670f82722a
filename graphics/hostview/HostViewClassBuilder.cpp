/*
 * Builds a host-view class by trying names from a starting clock value upwards until the registry
 * hands out a new class pair. It then adds the overrides, the view's own methods and two
 * pointer-sized instance variables before registering the class. Overrides borrow the superclass's
 * type encoding, so a variant supplies an encoding only for its initialiser.
 */
#include "graphics/hostview/HostViewClassBuilder.h"

#include "graphics/hostview/HostViewMethods.h"
#include "platform/runtime/ClassRegistry.h"

#include <cinttypes>
#include <cstdio>

namespace TESK {

std::string HostViewClassBuilder::uniqueName(uint64_t n) {
    char name[40];
    // The number is written in lowercase hex: 255 gives uniqueClassff.
    std::snprintf(name, sizeof name, "uniqueClass%" PRIx64, n);
    return name;
}

RuntimeClass* HostViewClassBuilder::build(const HostViewVariant& variant, uint64_t n) {
    RuntimeClass* cls = nullptr;
    // A null pair means the name is taken, so the next value is tried; uniqueClassff is followed
    // by uniqueClass100.
    do {
        cls = ClassRegistry::allocateClassPair(variant.superclass, uniqueName(n).c_str());
        ++n;
    } while (cls == nullptr);

    // Overrides take the superclass's type encoding; none when the superclass has no such method.
    auto override = [&](const char* selector, MethodImp implementation) {
        const RuntimeMethod* inherited = ClassRegistry::findMethod(variant.superclass, selector);
        ClassRegistry::addMethod(cls, selector, implementation,
                                 inherited != nullptr ? inherited->types.c_str() : nullptr);
    };
    override("interfaceVersion", &HostViewMethods::interfaceVersion);
    override("dealloc", &HostViewMethods::dealloc);
    override("viewDidMoveToWindow", variant.viewDidMoveToWindow);
    override("update", &HostViewMethods::update);
    override("idle", &HostViewMethods::idle);
    override("mouseDown:", &HostViewMethods::mouseDown);
    override("mouseUp:", &HostViewMethods::mouseUp);
    override("mouseMoved:", &HostViewMethods::mouseMoved);
    override("mouseDragged:", &HostViewMethods::mouseDragged);
    override("rightMouseDown:", &HostViewMethods::rightMouseDown);
    override("rightMouseUp:", &HostViewMethods::rightMouseUp);
    override("rightMouseMoved:", &HostViewMethods::rightMouseMoved);
    override("rightMouseDragged:", &HostViewMethods::rightMouseDragged);
    override("keyDown:", &HostViewMethods::keyDown);
    override("scrollWheel:", &HostViewMethods::scrollWheel);
    override("drawRect:", variant.drawRect);
    override("mouseDownCanMoveWindow", &HostViewMethods::yes);
    override("acceptsFirstMouse:", &HostViewMethods::yes);
    override("acceptsFirstResponder", &HostViewMethods::yes);
    override("isFlipped", &HostViewMethods::yes);
    override("reshape", variant.reshape);
    // These three and the initialiser are new to the view, so their encodings are written out:
    // v@:^v is a void method taking self, a selector and one pointer.
    ClassRegistry::addMethod(cls, "changedWindow:", &HostViewMethods::changedWindow, "v@:^v");
    ClassRegistry::addMethod(cls, "startAnimation", &HostViewMethods::startAnimation, "v@:");
    ClassRegistry::addMethod(cls, "stopAnimation", &HostViewMethods::stopAnimation, "v@:");
    ClassRegistry::addMethod(cls, variant.initialiser, variant.initialise, variant.initialiserTypes);

    // Each holds one pointer: animationTimer the repeating timer that stopAnimation reads back,
    // and pPluginInterface the instance that pluginOf reads.
    ClassRegistry::addIvar(cls, "animationTimer", 8, 8);
    ClassRegistry::addIvar(cls, "pPluginInterface", 8, 8);
    ClassRegistry::registerClassPair(cls);
    return cls;
}

} // namespace TESK
