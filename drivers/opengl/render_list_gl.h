// The OpenGL driver's render list: the command buffer over the driver's own
// resource classes, with the eight light slots and the one texture unit its
// rasterizer replays with.
#pragma once

#include "drivers/opengl/light_gl.h"
#include "drivers/opengl/material_gl.h"
#include "drivers/opengl/skeleton_gl.h"
#include "drivers/opengl/surface_gl14.h"
#include "drivers/opengl/texture_gl.h"
#include "render/templates/render_list.h"

typedef RenderList<Light_GL, Texture_GL, Surface_GL14, Skeleton_GL, Material_GL, 8, 1> RenderListGL;
