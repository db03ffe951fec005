#include "desktop/context/app_context.hpp"

namespace tarvik::context {

extern const char kProgramVersion[] = "0.1.33";

}  // namespace tarvik::context
