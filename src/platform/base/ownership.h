#pragma once
// Actions and observers given an owner last as long as the owner; those given none last as long as
// whatever holds them. Once the owner is gone, a weak pointer no longer tells the two apart, so the
// holder asks when it is handed the pointer.
#include <memory>

namespace platform {

// True when the weak pointer was made from an object (alive or not), false for a default one.
inline bool hasReferent(const std::weak_ptr<const void>& pointer) {
    const std::weak_ptr<const void> empty;
    return pointer.owner_before(empty) || empty.owner_before(pointer);
}

}  // namespace platform
