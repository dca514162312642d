// OpenAL opened when a sound output is first asked for, not at start-up: a headless run never
// loads it, nor the sound servers' libraries under it. Included after the AL headers, it sends
// the including file's AL and ALC calls through the opened library.
#pragma once
#include "platform/backend_only.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace sr {

// Opens OpenAL once per process; false with an error naming the library when it cannot be
// opened or lacks a call used here. Linked in directly (the browser build), it answers true.
bool LoadOpenAl(std::string& error);

}  // namespace sr

#ifdef SR_OPEN_MEDIA_AT_RUN_TIME
// Every AL and ALC call of the backend; one made before LoadOpenAl said yes is a fault. A call
// left out of the list does not link: OpenAL itself is not linked in.
// The lists are laid out by hand: the formatter stairs each line of a macro list.
// clang-format off
#define SR_AL_CALLS(X)                                                                                         \
  X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alGenBuffers) X(alGenSources) X(alGetError)          \
  X(alGetSourcei) X(alListenerf) X(alSource3f) X(alSourcePause) X(alSourcePlay) X(alSourceStop) X(alSourcef)   \
  X(alSourcei) X(alSourceQueueBuffers) X(alSourceUnqueueBuffers) X(alcCloseDevice) X(alcCreateContext)         \
  X(alcDestroyContext) X(alcGetProcAddress) X(alcIsExtensionPresent) X(alcMakeContextCurrent) X(alcOpenDevice)
// clang-format on

namespace sr {
struct OpenAlCalls {
#define SR_AL_POINTER(name) decltype(&::name) name = nullptr;
  SR_AL_CALLS(SR_AL_POINTER)
#undef SR_AL_POINTER
};
OpenAlCalls& OpenAl();
}  // namespace sr

#define alBufferData(...) ::sr::OpenAl().alBufferData(__VA_ARGS__)
#define alDeleteBuffers(...) ::sr::OpenAl().alDeleteBuffers(__VA_ARGS__)
#define alDeleteSources(...) ::sr::OpenAl().alDeleteSources(__VA_ARGS__)
#define alGenBuffers(...) ::sr::OpenAl().alGenBuffers(__VA_ARGS__)
#define alGenSources(...) ::sr::OpenAl().alGenSources(__VA_ARGS__)
#define alGetError(...) ::sr::OpenAl().alGetError(__VA_ARGS__)
#define alGetSourcei(...) ::sr::OpenAl().alGetSourcei(__VA_ARGS__)
#define alListenerf(...) ::sr::OpenAl().alListenerf(__VA_ARGS__)
#define alSource3f(...) ::sr::OpenAl().alSource3f(__VA_ARGS__)
#define alSourcePause(...) ::sr::OpenAl().alSourcePause(__VA_ARGS__)
#define alSourcePlay(...) ::sr::OpenAl().alSourcePlay(__VA_ARGS__)
#define alSourceStop(...) ::sr::OpenAl().alSourceStop(__VA_ARGS__)
#define alSourcef(...) ::sr::OpenAl().alSourcef(__VA_ARGS__)
#define alSourcei(...) ::sr::OpenAl().alSourcei(__VA_ARGS__)
#define alSourceQueueBuffers(...) ::sr::OpenAl().alSourceQueueBuffers(__VA_ARGS__)
#define alSourceUnqueueBuffers(...) ::sr::OpenAl().alSourceUnqueueBuffers(__VA_ARGS__)
#define alcCloseDevice(...) ::sr::OpenAl().alcCloseDevice(__VA_ARGS__)
#define alcCreateContext(...) ::sr::OpenAl().alcCreateContext(__VA_ARGS__)
#define alcDestroyContext(...) ::sr::OpenAl().alcDestroyContext(__VA_ARGS__)
#define alcGetProcAddress(...) ::sr::OpenAl().alcGetProcAddress(__VA_ARGS__)
#define alcIsExtensionPresent(...) ::sr::OpenAl().alcIsExtensionPresent(__VA_ARGS__)
#define alcMakeContextCurrent(...) ::sr::OpenAl().alcMakeContextCurrent(__VA_ARGS__)
#define alcOpenDevice(...) ::sr::OpenAl().alcOpenDevice(__VA_ARGS__)
#endif
