// The GL entry points of the web build: WebGL2 is GLES 3.0, linked directly, with no loader.
#pragma once
#include <GLES3/gl3.h>
