// Opens OpenAL on first use and looks up every call the backend makes through it.
#include "platform/audio/backend/openal_library.h"

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
#include <dlfcn.h>
#endif

namespace sr {

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
namespace {
constexpr const char* kOpenAl = "libopenal.so.1";

template <class Fn>
bool Find(void* lib, const char* name, Fn& fn, std::string& error) {
  fn = reinterpret_cast<Fn>(dlsym(lib, name));
  if (!fn) error = std::string(kOpenAl) + " has no " + name;
  return fn != nullptr;
}
}  // namespace

OpenAlCalls& OpenAl() {
  static OpenAlCalls calls;
  return calls;
}

bool LoadOpenAl(std::string& error) {
  struct Opened {
    bool ok = false;
    std::string error;
  };
  // Once per process, whatever the answer; kept open while the process lives, as the outputs
  // opened through it come and go.
  static const Opened opened = [] {
    Opened o;
    void* lib = dlopen(kOpenAl, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      o.error = std::string("cannot load the sound library (") + kOpenAl + "): " + (why ? why : "unknown error");
      return o;
    }
    OpenAlCalls& c = OpenAl();
#define SR_AL_FIND(name) \
  if (!Find(lib, #name, c.name, o.error)) return o;
    SR_AL_CALLS(SR_AL_FIND)
#undef SR_AL_FIND
    o.ok = true;
    return o;
  }();
  if (!opened.ok) error = opened.error;
  return opened.ok;
}
#else
bool LoadOpenAl(std::string&) { return true; }
#endif

}  // namespace sr
