#include "desktop/context/app_context.hpp"

namespace tarvik::context {

extern const char kProgramVersion[] = TARVIK_VERSION;

}  // namespace tarvik::context
