// Opens SDL and SDL_ttf on first use and looks up every call the backend makes through them.
#include "platform/render/backend/sdl_library.h"

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
#include <dlfcn.h>
#endif

namespace sr {

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
namespace {

// What opening one library came to: once per process, whatever the answer.
struct Opened {
  bool ok = false;
  std::string error;
};

template <class Fn>
bool Find(void* lib, const char* soname, const char* name, Fn& fn, std::string& error) {
  fn = reinterpret_cast<Fn>(dlsym(lib, name));
  if (!fn) error = std::string(soname) + " has no " + name + " (an SDL too old for this game?)";
  return fn != nullptr;
}

// Kept open for the life of the process: windows come and go, the calls stay valid.
void* OpenForGood(const char* soname, const char* what, std::string& error) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    error = std::string("cannot load ") + what + " (" + soname + "): " + (why ? why : "unknown error");
  }
  return lib;
}

constexpr const char* kSdl = "libSDL2-2.0.so.0";
constexpr const char* kSdlTtf = "libSDL2_ttf-2.0.so.0";

}  // namespace

SdlCalls& Sdl() {
  static SdlCalls calls;
  return calls;
}

bool LoadSdl(std::string& error) {
  static const Opened opened = [] {
    Opened o;
    void* lib = OpenForGood(kSdl, "the window library", o.error);
    if (!lib) return o;
    SdlCalls& c = Sdl();
#define SR_SDL_FIND(name) \
  if (!Find(lib, kSdl, #name, c.name, o.error)) return o;
    SR_SDL_CALLS(SR_SDL_FIND)
#undef SR_SDL_FIND
    o.ok = true;
    return o;
  }();
  if (!opened.ok) error = opened.error;
  return opened.ok;
}

bool LoadSdlTtf(std::string& error) {
  // SDL_ttf's errors come back through SDL_GetError.
  if (!LoadSdl(error)) return false;
  static const Opened opened = [] {
    Opened o;
    void* lib = OpenForGood(kSdlTtf, "the text library", o.error);
    if (!lib) return o;
    SdlCalls& c = Sdl();
#define SR_TTF_FIND(name) \
  if (!Find(lib, kSdlTtf, #name, c.name, o.error)) return o;
    SR_TTF_CALLS(SR_TTF_FIND)
#undef SR_TTF_FIND
    o.ok = true;
    return o;
  }();
  if (!opened.ok) error = opened.error;
  return opened.ok;
}
#else
bool LoadSdl(std::string&) { return true; }
bool LoadSdlTtf(std::string&) { return true; }
#endif

}  // namespace sr
