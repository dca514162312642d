/* stb_image, stb_image_write and stb_vorbis for the web build: the machine's stb is a
   compiled library. */
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_vorbis.h>
