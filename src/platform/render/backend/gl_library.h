// OpenGL's entry points (epoxy) opened with the first window, as SDL is: a headless run never
// loads the library, nor binds the thousands of symbols it holds. Included after
// <epoxy/gl.h>, it sends the including file's GL calls through the opened library's own
// pointers, which it rewrites as it resolves each call.
#pragma once
#include "platform/backend_only.h"

#ifndef __EMSCRIPTEN__
#include <epoxy/gl.h>
#endif

#include <string>

namespace sr {

// Opens the GL library once per process; false with an error naming it when it cannot be
// opened or lacks a call used here. Linked in directly (the browser build), it answers true.
bool LoadGl(std::string& error);

}  // namespace sr

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
// Every GL call of the backend; one made before LoadGl said yes is a fault. A call left out of
// the list does not link: the library is not linked in.
// clang-format off
#define SR_GL_CALLS(X)                                                                                          \
  X(glActiveTexture) X(glAttachShader) X(glBindAttribLocation) X(glBindBuffer) X(glBindFramebuffer)             \
  X(glBindRenderbuffer) X(glBindTexture) X(glBindVertexArray) X(glBlendFunc) X(glBufferData) X(glBufferSubData) \
  X(glCheckFramebufferStatus) X(glClear) X(glClearColor) X(glCompileShader) X(glCreateProgram)                  \
  X(glCreateShader) X(glCullFace) X(glDeleteBuffers) X(glDeleteFramebuffers) X(glDeleteProgram)                 \
  X(glDeleteRenderbuffers) X(glDeleteShader) X(glDeleteTextures) X(glDeleteVertexArrays) X(glDepthFunc)         \
  X(glDepthMask) X(glDisable) X(glDisableVertexAttribArray) X(glDrawArrays) X(glDrawArraysInstanced)            \
  X(glDrawElements) X(glDrawElementsInstanced) X(glEnable) X(glEnableVertexAttribArray) X(glFinish)             \
  X(glFramebufferRenderbuffer) X(glFramebufferTexture2D) X(glFrontFace) X(glGenBuffers) X(glGenFramebuffers)    \
  X(glGenRenderbuffers) X(glGenTextures) X(glGenVertexArrays) X(glGetError) X(glGetIntegerv)                    \
  X(glGetProgramInfoLog) X(glGetProgramiv) X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetString)                \
  X(glGetUniformLocation) X(glLinkProgram) X(glMaxShaderCompilerThreadsARB) X(glMaxShaderCompilerThreadsKHR)    \
  X(glPixelStorei) X(glReadPixels) X(glRenderbufferStorage) X(glShaderSource) X(glTexImage2D)                   \
  X(glTexParameteri) X(glTexSubImage2D) X(glUniform1i) X(glUniform2f) X(glUniform3f) X(glUniform3fv)            \
  X(glUniform4f) X(glUniformMatrix4fv) X(glUseProgram) X(glVertexAttrib4f) X(glVertexAttrib4fv)                 \
  X(glVertexAttribDivisor) X(glVertexAttribPointer) X(glViewport)
// clang-format on

namespace sr {
// Each listed call gets one member holding the address of the library's own function pointer, not
// a copy of that pointer. The extra level matters because the library rewrites its pointer when it
// resolves the call: a copy taken at load time would keep the value from before. Members stay null
// until LoadGl fills them, and a failed load stops at the first symbol it lacks, leaving the later
// ones null.
struct GlCalls {
// The epoxy name is itself a pointer variable, so decltype of its address is a pointer to a
// function pointer. decltype does not evaluate its operand, so the name gives the type without
// needing the library at link time. For glClear this declares glClear_, typed after epoxy_glClear.
#define SR_GL_POINTER(name) decltype(&::epoxy_##name) name##_ = nullptr;
  // A macro handed to this list may use its argument only beside # or ##, which keep the bare
  // name. Used any other way, glClear would first be replaced by whatever macro currently bears
  // that name, and the pasted member or symbol name would be wrong.
  SR_GL_CALLS(SR_GL_POINTER)
#undef SR_GL_POINTER
  decltype(&::epoxy_is_desktop_gl) isDesktopGl = nullptr;
  // Unlike the listed calls, this and isDesktopGl are plain functions in the library, so the
  // member holds the function's address and is called without a further dereference.
  decltype(&::epoxy_has_gl_extension) hasGlExtension = nullptr;
};
// Returns the one table of the process, a function-local static built on first use. LoadGl writes
// through this reference and the macros below read through it, so every file sees the same
// pointers.
GlCalls& Gl();
}  // namespace sr

// The variadic form passes on an empty argument list too: epoxy_is_desktop_gl() becomes a call of
// isDesktopGl with no arguments.
#define epoxy_is_desktop_gl(...) ::sr::Gl().isDesktopGl(__VA_ARGS__)
// Function-like, so the name is replaced only where a parenthesis follows it; taking its address
// would still name the library's symbol and need it at link time.
#define epoxy_has_gl_extension(...) ::sr::Gl().hasGlExtension(__VA_ARGS__)
// clang-format off
#undef glActiveTexture
// Epoxy defines each GL name as a macro, hence the #undef before each new definition. A new call
// needs both an entry in SR_GL_CALLS and a pair here: without the entry there is no member to
// compile against, without the pair the call still goes to the epoxy symbol and does not link.
#define glActiveTexture (*::sr::Gl().glActiveTexture_)
#undef glAttachShader
#define glAttachShader (*::sr::Gl().glAttachShader_)
#undef glBindAttribLocation
#define glBindAttribLocation (*::sr::Gl().glBindAttribLocation_)
#undef glBindBuffer
#define glBindBuffer (*::sr::Gl().glBindBuffer_)
#undef glBindFramebuffer
#define glBindFramebuffer (*::sr::Gl().glBindFramebuffer_)
#undef glBindRenderbuffer
#define glBindRenderbuffer (*::sr::Gl().glBindRenderbuffer_)
#undef glBindTexture
#define glBindTexture (*::sr::Gl().glBindTexture_)
#undef glBindVertexArray
#define glBindVertexArray (*::sr::Gl().glBindVertexArray_)
#undef glBlendFunc
#define glBlendFunc (*::sr::Gl().glBlendFunc_)
#undef glBufferData
#define glBufferData (*::sr::Gl().glBufferData_)
#undef glBufferSubData
#define glBufferSubData (*::sr::Gl().glBufferSubData_)
#undef glCheckFramebufferStatus
#define glCheckFramebufferStatus (*::sr::Gl().glCheckFramebufferStatus_)
#undef glClear
// The outer parentheses are needed because a call binds tighter than the star. glClear(mask)
// becomes (*::sr::Gl().glClear_)(mask): fetch the table, read the library's current pointer, call
// it.
#define glClear (*::sr::Gl().glClear_)
#undef glClearColor
#define glClearColor (*::sr::Gl().glClearColor_)
#undef glCompileShader
#define glCompileShader (*::sr::Gl().glCompileShader_)
#undef glCreateProgram
#define glCreateProgram (*::sr::Gl().glCreateProgram_)
#undef glCreateShader
#define glCreateShader (*::sr::Gl().glCreateShader_)
#undef glCullFace
#define glCullFace (*::sr::Gl().glCullFace_)
#undef glDeleteBuffers
#define glDeleteBuffers (*::sr::Gl().glDeleteBuffers_)
#undef glDeleteFramebuffers
#define glDeleteFramebuffers (*::sr::Gl().glDeleteFramebuffers_)
#undef glDeleteProgram
#define glDeleteProgram (*::sr::Gl().glDeleteProgram_)
#undef glDeleteRenderbuffers
#define glDeleteRenderbuffers (*::sr::Gl().glDeleteRenderbuffers_)
#undef glDeleteShader
#define glDeleteShader (*::sr::Gl().glDeleteShader_)
#undef glDeleteTextures
#define glDeleteTextures (*::sr::Gl().glDeleteTextures_)
#undef glDeleteVertexArrays
#define glDeleteVertexArrays (*::sr::Gl().glDeleteVertexArrays_)
#undef glDepthFunc
#define glDepthFunc (*::sr::Gl().glDepthFunc_)
#undef glDepthMask
#define glDepthMask (*::sr::Gl().glDepthMask_)
#undef glDisable
#define glDisable (*::sr::Gl().glDisable_)
#undef glDisableVertexAttribArray
#define glDisableVertexAttribArray (*::sr::Gl().glDisableVertexAttribArray_)
#undef glDrawArrays
#define glDrawArrays (*::sr::Gl().glDrawArrays_)
#undef glDrawArraysInstanced
#define glDrawArraysInstanced (*::sr::Gl().glDrawArraysInstanced_)
#undef glDrawElements
#define glDrawElements (*::sr::Gl().glDrawElements_)
#undef glDrawElementsInstanced
#define glDrawElementsInstanced (*::sr::Gl().glDrawElementsInstanced_)
#undef glEnable
#define glEnable (*::sr::Gl().glEnable_)
#undef glEnableVertexAttribArray
#define glEnableVertexAttribArray (*::sr::Gl().glEnableVertexAttribArray_)
#undef glFinish
#define glFinish (*::sr::Gl().glFinish_)
#undef glFramebufferRenderbuffer
#define glFramebufferRenderbuffer (*::sr::Gl().glFramebufferRenderbuffer_)
#undef glFramebufferTexture2D
#define glFramebufferTexture2D (*::sr::Gl().glFramebufferTexture2D_)
#undef glFrontFace
#define glFrontFace (*::sr::Gl().glFrontFace_)
#undef glGenBuffers
#define glGenBuffers (*::sr::Gl().glGenBuffers_)
#undef glGenFramebuffers
#define glGenFramebuffers (*::sr::Gl().glGenFramebuffers_)
#undef glGenRenderbuffers
#define glGenRenderbuffers (*::sr::Gl().glGenRenderbuffers_)
#undef glGenTextures
#define glGenTextures (*::sr::Gl().glGenTextures_)
#undef glGenVertexArrays
#define glGenVertexArrays (*::sr::Gl().glGenVertexArrays_)
#undef glGetError
#define glGetError (*::sr::Gl().glGetError_)
#undef glGetIntegerv
#define glGetIntegerv (*::sr::Gl().glGetIntegerv_)
#undef glGetProgramInfoLog
#define glGetProgramInfoLog (*::sr::Gl().glGetProgramInfoLog_)
#undef glGetProgramiv
#define glGetProgramiv (*::sr::Gl().glGetProgramiv_)
#undef glGetShaderInfoLog
#define glGetShaderInfoLog (*::sr::Gl().glGetShaderInfoLog_)
#undef glGetShaderiv
#define glGetShaderiv (*::sr::Gl().glGetShaderiv_)
#undef glGetString
// The replacement is an expression, so a returned value reaches the caller as from a direct call.
#define glGetString (*::sr::Gl().glGetString_)
#undef glGetUniformLocation
#define glGetUniformLocation (*::sr::Gl().glGetUniformLocation_)
#undef glLinkProgram
#define glLinkProgram (*::sr::Gl().glLinkProgram_)
#undef glMaxShaderCompilerThreadsARB
// Finding this symbol and its KHR twin shows only that the loader library knows them. Whether the
// current context offers the extension is a separate question, for epoxy_has_gl_extension to
// answer before the call.
#define glMaxShaderCompilerThreadsARB (*::sr::Gl().glMaxShaderCompilerThreadsARB_)
#undef glMaxShaderCompilerThreadsKHR
#define glMaxShaderCompilerThreadsKHR (*::sr::Gl().glMaxShaderCompilerThreadsKHR_)
#undef glPixelStorei
#define glPixelStorei (*::sr::Gl().glPixelStorei_)
#undef glReadPixels
#define glReadPixels (*::sr::Gl().glReadPixels_)
#undef glRenderbufferStorage
#define glRenderbufferStorage (*::sr::Gl().glRenderbufferStorage_)
#undef glShaderSource
#define glShaderSource (*::sr::Gl().glShaderSource_)
#undef glTexImage2D
#define glTexImage2D (*::sr::Gl().glTexImage2D_)
#undef glTexParameteri
#define glTexParameteri (*::sr::Gl().glTexParameteri_)
#undef glTexSubImage2D
#define glTexSubImage2D (*::sr::Gl().glTexSubImage2D_)
#undef glUniform1i
// The glUniform calls write to the program in use, so glUseProgram has to come first, as in the
// mesh pass.
#define glUniform1i (*::sr::Gl().glUniform1i_)
#undef glUniform2f
#define glUniform2f (*::sr::Gl().glUniform2f_)
#undef glUniform3f
#define glUniform3f (*::sr::Gl().glUniform3f_)
#undef glUniform3fv
#define glUniform3fv (*::sr::Gl().glUniform3fv_)
#undef glUniform4f
#define glUniform4f (*::sr::Gl().glUniform4f_)
#undef glUniformMatrix4fv
#define glUniformMatrix4fv (*::sr::Gl().glUniformMatrix4fv_)
#undef glUseProgram
#define glUseProgram (*::sr::Gl().glUseProgram_)
#undef glVertexAttrib4f
#define glVertexAttrib4f (*::sr::Gl().glVertexAttrib4f_)
#undef glVertexAttrib4fv
#define glVertexAttrib4fv (*::sr::Gl().glVertexAttrib4fv_)
#undef glVertexAttribDivisor
#define glVertexAttribDivisor (*::sr::Gl().glVertexAttribDivisor_)
#undef glVertexAttribPointer
// Records the buffer bound to GL_ARRAY_BUFFER at the time of the call, so the mesh pass binds the
// instance buffer before setting each run's offsets.
#define glVertexAttribPointer (*::sr::Gl().glVertexAttribPointer_)
#undef glViewport
// These macros hold to the end of the including file and ignore namespaces, hence the leading ::
// in each. The member's trailing underscore makes it a different token, so the macro leaves it
// alone.
#define glViewport (*::sr::Gl().glViewport_)
// clang-format on
#endif
