/*
 * Passes each parameter call to the one child cached for its address or, failing that, to every
 * distributor child in list order. It keeps that list and the routing cache in step with the
 * widget children. Adding goes into both lists, and every removal path drops the child from the
 * distributor list and the cache before the widget removal, so the cache keeps no entry for a
 * departed child. buildRoutingCache fills the cache by asking the children through getParameter
 * and switches routing on; until then every call is broadcast.
 */
#include "core/params/ParameterDistributorContainer.h"

#include <algorithm>
#include <iterator>

namespace TESK {

ParameterDistributorContainer::ParameterDistributorContainer(const Rect& rect, ActionListener* listener)
    : Container(rect, listener) {}

ParameterDistributorContainer::~ParameterDistributorContainer() {
    // Only the lists are emptied; neither owns its children, so none is deleted here.
    routingCache.clear();
    distributorChildren.clear();
}

ParameterDistributorContainer* ParameterDistributorContainer::routedChild(uint32_t kind,
                                                                          uint32_t index) const {
    if (!routingEnabled) return nullptr;
    // The index goes into the key as int32_t, the same cast buildRoutingCache uses, so lookups
    // match even for indices above INT32_MAX.
    const auto found = routingCache.find(BasicParameter(kind, static_cast<int32_t>(index)));
    return found == routingCache.end() ? nullptr : found->second;
}

void ParameterDistributorContainer::setParameter(uint32_t kind, uint32_t index, bool notify, float value) {
    if (ParameterDistributorContainer* child = routedChild(kind, index)) {
        // A routed address reaches that one child only; siblings holding the same address are not
        // told.
        static_cast<ParameterDistributor*>(child)->setParameter(kind, index, notify, value);
        return;
    }
    // By position, re-reading the size: a handler may add children while the call walks the list.
    for (size_t i = 0; i < distributorChildren.size(); ++i)
        static_cast<ParameterDistributor*>(distributorChildren[i])->setParameter(kind, index, notify, value);
}

void ParameterDistributorContainer::getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) {
    if (ParameterDistributorContainer* child = routedChild(kind, index)) {
        static_cast<ParameterDistributor*>(child)->getParameter(kind, index, value, valid);
        return;
    }
    // Every child is asked, so the last holder's value stands.
    for (size_t i = 0; i < distributorChildren.size(); ++i)
        static_cast<ParameterDistributor*>(distributorChildren[i])->getParameter(kind, index, value, valid);
}

void ParameterDistributorContainer::setParameterData(uint32_t kind, uint32_t index, const void* bytes,
                                                     int32_t length, bool notify) {
    if (ParameterDistributorContainer* child = routedChild(kind, index)) {
        static_cast<ParameterDistributor*>(child)->setParameterData(kind, index, bytes, length, notify);
        return;
    }
    for (size_t i = 0; i < distributorChildren.size(); ++i)
        static_cast<ParameterDistributor*>(distributorChildren[i])
            ->setParameterData(kind, index, bytes, length, notify);
}

void ParameterDistributorContainer::getParameterData(uint32_t kind, uint32_t index, const void*& bytes,
                                                     int32_t& length, bool& valid) {
    if (ParameterDistributorContainer* child = routedChild(kind, index)) {
        static_cast<ParameterDistributor*>(child)->getParameterData(kind, index, bytes, length, valid);
        return;
    }
    // The first holder answers: its pointer must not be replaced by a later child's.
    for (size_t i = 0; i < distributorChildren.size(); ++i) {
        // Checked before each child, so a valid already set by the caller stops the walk before
        // any child is asked; callers clear it first.
        if (valid) return;
        static_cast<ParameterDistributor*>(distributorChildren[i])
            ->getParameterData(kind, index, bytes, length, valid);
    }
}

void ParameterDistributorContainer::insertParameterChild(ParameterDistributorContainer* child, bool listen,
                                                         int32_t position) {
    if (child == nullptr) return;
    // Example: position -3 inserts at 0, and position 10 with 4 children appends at 4.
    // Container::insertChild still receives the unclamped position.
    const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), distributorChildren.size());
    distributorChildren.insert(distributorChildren.begin() + static_cast<std::ptrdiff_t>(at), child);
    Container::insertChild(child, listen, position);
}

void ParameterDistributorContainer::addParameterChild(ParameterDistributorContainer* child, bool listen) {
    if (child == nullptr) return;
    distributorChildren.push_back(child);
    Container::addChild(child, listen);
}

void ParameterDistributorContainer::forgetDistributorChild(const ParameterDistributorContainer* child) {
    // std::erase removes every occurrence, so a child added twice leaves the list entirely.
    std::erase(distributorChildren, child);
    // The child's cached addresses fall back to broadcast.
    std::erase_if(routingCache, [child](const auto& entry) { return entry.second == child; });
}

void ParameterDistributorContainer::removeParameterChild(ParameterDistributorContainer* child) {
    if (child == nullptr) return;
    forgetDistributorChild(child);
    Container::removeChild(child);
}

void ParameterDistributorContainer::removeChild(Widget* child) {
    if (child == nullptr) return;
    // Only a widget that is also a distributor container can be in the distributor list or the
    // cache; plain widgets leave only the widget list.
    if (auto* distributor = dynamic_cast<ParameterDistributorContainer*>(child))
        forgetDistributorChild(distributor);
    Container::removeChild(child);
}

void ParameterDistributorContainer::removeAllChildren() {
    // routingEnabled stays set, but with an empty cache every address is broadcast again.
    distributorChildren.clear();
    routingCache.clear();
    Container::removeAllChildren();
}

int ParameterDistributorContainer::countReferences(const void* object) const {
    int count = Container::countReferences(object);
    for (const ParameterDistributorContainer* child : distributorChildren) {
        // dynamic_cast to const void* gives the address of the most derived object, so the
        // comparison holds whichever base the caller's pointer was taken from.
        if (dynamic_cast<const void*>(child) == object) ++count;
        // The qualified call runs Widget's version on the child, not this override.
        count += child->Widget::countReferences(object);
    }
    for (const auto& entry : routingCache)
        if (dynamic_cast<const void*>(entry.second) == object) ++count;
    return count;
}

void ParameterDistributorContainer::buildRoutingCache(uint32_t kind, uint32_t firstIndex, int32_t count) {
    routingEnabled = true;
    for (int32_t i = 0; i < count; ++i) {
        // Unsigned addition wraps: firstIndex 0xFFFFFFFF with count 2 caches indices 0xFFFFFFFF
        // and 0.
        const uint32_t index = firstIndex + static_cast<uint32_t>(i);
        for (size_t c = 0; c < distributorChildren.size(); ++c) {
            // Reset for each child so no earlier answer carries over; the first child that sets
            // valid wins and the scan stops.
            float value = 0.0f;
            bool valid = false;
            static_cast<ParameterDistributor*>(distributorChildren[c])
                ->getParameter(kind, index, value, valid);
            if (valid) {
                // A later build for the same address replaces the earlier child.
                routingCache.insert_or_assign(BasicParameter(kind, static_cast<int32_t>(index)),
                                              distributorChildren[c]);
                break;
            }
        }
    }
}

} // namespace TESK
