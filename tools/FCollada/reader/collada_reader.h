// Everything a reader of COLLADA documents needs, in one include.
#pragma once

#include "collada_document.h"
#include "collada_geometry.h"
#include "collada_material.h"
#include "collada_math.h"
#include "collada_scene.h"
#include "collada_skin.h"
