// The GL entry points of the web build: WebGL2 is GLES 3.0, linked directly, with no loader.
#pragma once
#include "platform/backend_only.h"

#include <GLES3/gl3.h>
