#pragma once

#include "core/params/BasicParameter.h"
#include "core/params/ParameterDistributor.h"
#include "core/widget/Container.h"

#include <cstdint>
#include <map>
#include <vector>

namespace TESK {

// A Container that is also a node of the parameter tree: its parameter calls go down to its distributor
// children (added with addParameterChild, kept apart from the widget children, neither owned nor retained).
// Almost every widget, every effect and the plug-in instance are one, so a call on the root reaches every
// object that knows the address.
//
// Routing: every call is broadcast to the children in list order. Getters: when several children hold an
// address, the last one's value stands, while for data blocks the first holder answers. A routing cache
// (buildRoutingCache) can send known addresses to one child only; nothing in the engine builds one.
// Subclasses that hold values override the four operations for their own addresses and call these to reach
// their children.
//
// GUI thread and the host's dispatcher thread, one at a time; no lock. The child list is read afresh after
// every call, so children added by a handler during a broadcast are reached.
class ParameterDistributorContainer : public Container, public ParameterDistributor {
public:
    ParameterDistributorContainer(const Rect& rect, ActionListener* listener);
    ~ParameterDistributorContainer() override;

    void setParameter(uint32_t kind, uint32_t index, bool notify, float value) override;
    void getParameter(uint32_t kind, uint32_t index, float& value, bool& valid) override;
    void setParameterData(uint32_t kind, uint32_t index, const void* bytes, int32_t length,
                          bool notify) override;
    void getParameterData(uint32_t kind, uint32_t index, const void*& bytes, int32_t& length,
                          bool& valid) override;

    // Into the distributor list at position (0 = first; clamped to the list), then into the widget children
    // (Container::insertChild). A null child is ignored.
    virtual void insertParameterChild(ParameterDistributorContainer* child, bool listen, int32_t position);
    // Appended to both lists (Container::addChild).
    virtual void addParameterChild(ParameterDistributorContainer* child, bool listen);
    // Every entry of the child leaves the distributor list and the routing cache, then
    // Container::removeChild.
    virtual void removeParameterChild(ParameterDistributorContainer* child);

    // Also drops the child from the distributor list and the routing cache, so that no widget removal leaves
    // a dangling routing target behind.
    void removeChild(Widget* child) override;
    // Empties the distributor list and the routing cache, then the widget children.
    void removeAllChildren() override;
    // The Container count, plus the entries of the distributor list that are the object and what each
    // entry's own widget count finds, plus the routing cache entries pointing at it.
    int countReferences(const void* object) const override;

    // Switches routing on (also for count <= 0) and, for each index firstIndex .. firstIndex + count - 1,
    // caches the first child that answers getParameter (kind, index). Later calls add to the cache;
    // addresses outside it are still broadcast.
    void buildRoutingCache(uint32_t kind, uint32_t firstIndex, int32_t count);

    const std::vector<ParameterDistributorContainer*>& getDistributorChildren() const {
        return distributorChildren;
    }
    bool isRoutingEnabled() const { return routingEnabled; }
    size_t getRoutingCacheSize() const { return routingCache.size(); }

protected:
    // The cached child for the address while routing is on; null otherwise.
    ParameterDistributorContainer* routedChild(uint32_t kind, uint32_t index) const;
    void forgetDistributorChild(const ParameterDistributorContainer* child);

    std::vector<ParameterDistributorContainer*> distributorChildren;
    std::map<BasicParameter, ParameterDistributorContainer*> routingCache;
    bool routingEnabled = false;
};

} // namespace TESK
