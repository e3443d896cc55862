/*
 * A row type gets its own row view only when it is present and listed in rowTypes; a missing type
 * never does.
 */
#include "onboarding_kit/application_form/form_descriptor.h"

#include <algorithm>

namespace onboarding_kit {

bool ApplicationFormDescriptor::showsRowType(const std::optional<std::string>& type) const {
    return type && std::find(rowTypes.begin(), rowTypes.end(), *type) != rowTypes.end();
}

}  // namespace onboarding_kit
