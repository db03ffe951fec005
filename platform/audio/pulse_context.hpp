// Creating PulseAudio contexts the way every Tarvik capture wants them. Header-only, so that programs that
// talk to PulseAudio directly (the system-audio helper) share it without linking the device layer.
#pragma once

#include <pulse/context.h>
#include <pulse/proplist.h>

namespace tarvik::platform {

// A context that takes audio through its socket. Over shared memory every block the server hands over is
// answered with a release message through the shared ring and a wake-up of the server: at the server's
// few-millisecond blocks that costs the capture thread far more than copying the few hundred bytes. Null
// when the library could not create it.
inline pa_context* new_pulse_context_without_shm(pa_mainloop_api* api, const char* name) {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    pa_context* context = pa_context_new_with_proplist(api, name, properties);
    pa_proplist_free(properties);
    return context;
}

}  // namespace tarvik::platform
