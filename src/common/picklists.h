#pragma once

#include <QString>

// The sighting window's four region pick lists, which the region list windows refill
// when they close. The sighting window implements this; app wires it to the lists.
enum class PickList { Site, County, State, Country };

class PickListTarget {
public:
    virtual ~PickListTarget() = default;
    virtual void clearPickList(PickList list) = 0;
    virtual void addPickListEntry(PickList list, const QString& text) = 0;
};
