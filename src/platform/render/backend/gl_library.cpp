// Opens the GL library with the first window and looks up every call the backend makes through it.
#include "platform/render/backend/gl_library.h"

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
#include <dlfcn.h>
#endif

namespace sr {

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
namespace {

constexpr const char* kEpoxy = "libepoxy.so.0";

struct Opened {
  bool ok = false;
  std::string error;
};

template <class Ptr>
bool Find(void* lib, const char* name, Ptr& ptr, std::string& error) {
  ptr = reinterpret_cast<Ptr>(dlsym(lib, name));
  if (!ptr) error = std::string(kEpoxy) + " has no " + name + " (a GL loader too old for this game?)";
  return ptr != nullptr;
}

}  // namespace

GlCalls& Gl() {
  static GlCalls calls;
  return calls;
}

bool LoadGl(std::string& error) {
  static const Opened opened = [] {
    Opened o;
    // Kept open for the life of the process: windows come and go, the calls stay valid.
    void* lib = dlopen(kEpoxy, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      o.error = std::string("cannot load the GL library (") + kEpoxy + "): " + (why ? why : "unknown error");
      return o;
    }
    GlCalls& c = Gl();
#define SR_GL_FIND(name) \
  if (!Find(lib, "epoxy_" #name, c.name##_, o.error)) return o;
    SR_GL_CALLS(SR_GL_FIND)
#undef SR_GL_FIND
    if (!Find(lib, "epoxy_is_desktop_gl", c.isDesktopGl, o.error)) return o;
    if (!Find(lib, "epoxy_has_gl_extension", c.hasGlExtension, o.error)) return o;
    o.ok = true;
    return o;
  }();
  if (!opened.ok) error = opened.error;
  return opened.ok;
}
#else
bool LoadGl(std::string&) { return true; }
#endif

}  // namespace sr
