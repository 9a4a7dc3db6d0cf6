// The PNG decoder that the tests read the workbench's pictures back with, compiled once.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
