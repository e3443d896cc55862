/*
 * Describes a font as "bold" or "system" then its size, e.g. "system 17".
 */
#include "platform/base/font.h"

#include <sstream>

namespace platform {

std::string Font::description() const {
    std::ostringstream s;
    s << (bold ? "bold " : "system ") << size;
    return s.str();
}

}  // namespace platform
