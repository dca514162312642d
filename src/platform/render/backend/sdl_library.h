// SDL and SDL_ttf opened when a window or a font first needs them, not at start-up: a headless
// run never loads them, nor the fifty-odd libraries under them. Included after SDL's own
// headers, it sends the including file's SDL and SDL_ttf calls through the opened libraries.
#pragma once
#include "platform/backend_only.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

namespace sr {

// Opens SDL (for a window), or SDL_ttf and SDL (for text), once per process; false with an
// error naming the library when it cannot be opened or lacks a call used here. Linked in
// directly (the browser build), both answer true.
bool LoadSdl(std::string& error);
bool LoadSdlTtf(std::string& error);

}  // namespace sr

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
// Every SDL and SDL_ttf call of the backend; one made before its Load* said yes is a fault. A call
// left out of the list does not link: SDL itself is not linked in.
// The lists are laid out by hand: the formatter stairs each line of a macro list.
// clang-format off
#define SR_SDL_CALLS(X)                                                                                            \
  X(SDL_ConvertSurfaceFormat) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_FreeSurface) X(SDL_GL_CreateContext) \
  X(SDL_GL_DeleteContext) X(SDL_GL_GetDrawableSize) X(SDL_GL_LoadLibrary) X(SDL_GL_MakeCurrent)                    \
  X(SDL_GL_SetAttribute) X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow) X(SDL_GetError) X(SDL_GetWindowFlags)      \
  X(SDL_GetWindowSize) X(SDL_InitSubSystem) X(SDL_PollEvent) X(SDL_SetHint) X(SDL_SetWindowFullscreen)            \
  X(SDL_GetDisplayUsableBounds) X(SDL_GetWindowDisplayIndex) X(SDL_GetCurrentDisplayMode) X(SDL_GL_GetSwapInterval) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_SetWindowIcon) X(SDL_GameControllerOpen) X(SDL_GameControllerClose)      \
  X(SDL_GameControllerGetJoystick) X(SDL_JoystickInstanceID) X(SDL_GameControllerName)
#define SR_TTF_CALLS(X)                                                                                            \
  X(TTF_CloseFont) X(TTF_FontHeight) X(TTF_FontLineSkip) X(TTF_GetFontKerningSizeGlyphs32) X(TTF_GlyphMetrics32)  \
  X(TTF_Init) X(TTF_OpenFont) X(TTF_Quit) X(TTF_RenderGlyph32_Blended) X(TTF_SetFontSize)
// clang-format on

namespace sr {
struct SdlCalls {
#define SR_SDL_POINTER(name) decltype(&::name) name = nullptr;
  SR_SDL_CALLS(SR_SDL_POINTER)
  SR_TTF_CALLS(SR_SDL_POINTER)
#undef SR_SDL_POINTER
};
SdlCalls& Sdl();
}  // namespace sr

#define SDL_ConvertSurfaceFormat(...) ::sr::Sdl().SDL_ConvertSurfaceFormat(__VA_ARGS__)
#define SDL_CreateWindow(...) ::sr::Sdl().SDL_CreateWindow(__VA_ARGS__)
#define SDL_DestroyWindow(...) ::sr::Sdl().SDL_DestroyWindow(__VA_ARGS__)
#define SDL_FreeSurface(...) ::sr::Sdl().SDL_FreeSurface(__VA_ARGS__)
#define SDL_GL_CreateContext(...) ::sr::Sdl().SDL_GL_CreateContext(__VA_ARGS__)
#define SDL_GL_DeleteContext(...) ::sr::Sdl().SDL_GL_DeleteContext(__VA_ARGS__)
#define SDL_GL_GetDrawableSize(...) ::sr::Sdl().SDL_GL_GetDrawableSize(__VA_ARGS__)
#define SDL_GL_LoadLibrary(...) ::sr::Sdl().SDL_GL_LoadLibrary(__VA_ARGS__)
#define SDL_GL_MakeCurrent(...) ::sr::Sdl().SDL_GL_MakeCurrent(__VA_ARGS__)
#define SDL_GL_SetAttribute(...) ::sr::Sdl().SDL_GL_SetAttribute(__VA_ARGS__)
#define SDL_GL_SetSwapInterval(...) ::sr::Sdl().SDL_GL_SetSwapInterval(__VA_ARGS__)
#define SDL_GL_SwapWindow(...) ::sr::Sdl().SDL_GL_SwapWindow(__VA_ARGS__)
#define SDL_GetError(...) ::sr::Sdl().SDL_GetError(__VA_ARGS__)
#define SDL_GetWindowFlags(...) ::sr::Sdl().SDL_GetWindowFlags(__VA_ARGS__)
#define SDL_GetWindowSize(...) ::sr::Sdl().SDL_GetWindowSize(__VA_ARGS__)
#define SDL_InitSubSystem(...) ::sr::Sdl().SDL_InitSubSystem(__VA_ARGS__)
#define SDL_PollEvent(...) ::sr::Sdl().SDL_PollEvent(__VA_ARGS__)
#define SDL_SetHint(...) ::sr::Sdl().SDL_SetHint(__VA_ARGS__)
#define SDL_SetWindowFullscreen(...) ::sr::Sdl().SDL_SetWindowFullscreen(__VA_ARGS__)
#define SDL_GetDisplayUsableBounds(...) ::sr::Sdl().SDL_GetDisplayUsableBounds(__VA_ARGS__)
#define SDL_GetWindowDisplayIndex(...) ::sr::Sdl().SDL_GetWindowDisplayIndex(__VA_ARGS__)
#define SDL_GetCurrentDisplayMode(...) ::sr::Sdl().SDL_GetCurrentDisplayMode(__VA_ARGS__)
#define SDL_GL_GetSwapInterval(...) ::sr::Sdl().SDL_GL_GetSwapInterval(__VA_ARGS__)
#define SDL_CreateRGBSurfaceWithFormatFrom(...) ::sr::Sdl().SDL_CreateRGBSurfaceWithFormatFrom(__VA_ARGS__)
#define SDL_SetWindowIcon(...) ::sr::Sdl().SDL_SetWindowIcon(__VA_ARGS__)
#define SDL_GameControllerOpen(...) ::sr::Sdl().SDL_GameControllerOpen(__VA_ARGS__)
#define SDL_GameControllerClose(...) ::sr::Sdl().SDL_GameControllerClose(__VA_ARGS__)
#define SDL_GameControllerGetJoystick(...) ::sr::Sdl().SDL_GameControllerGetJoystick(__VA_ARGS__)
#define SDL_JoystickInstanceID(...) ::sr::Sdl().SDL_JoystickInstanceID(__VA_ARGS__)
#define SDL_GameControllerName(...) ::sr::Sdl().SDL_GameControllerName(__VA_ARGS__)
#define TTF_CloseFont(...) ::sr::Sdl().TTF_CloseFont(__VA_ARGS__)
#define TTF_FontHeight(...) ::sr::Sdl().TTF_FontHeight(__VA_ARGS__)
#define TTF_FontLineSkip(...) ::sr::Sdl().TTF_FontLineSkip(__VA_ARGS__)
#define TTF_GetFontKerningSizeGlyphs32(...) ::sr::Sdl().TTF_GetFontKerningSizeGlyphs32(__VA_ARGS__)
#define TTF_GlyphMetrics32(...) ::sr::Sdl().TTF_GlyphMetrics32(__VA_ARGS__)
#define TTF_Init(...) ::sr::Sdl().TTF_Init(__VA_ARGS__)
#define TTF_OpenFont(...) ::sr::Sdl().TTF_OpenFont(__VA_ARGS__)
#define TTF_Quit(...) ::sr::Sdl().TTF_Quit(__VA_ARGS__)
#define TTF_RenderGlyph32_Blended(...) ::sr::Sdl().TTF_RenderGlyph32_Blended(__VA_ARGS__)
#define TTF_SetFontSize(...) ::sr::Sdl().TTF_SetFontSize(__VA_ARGS__)
#endif
