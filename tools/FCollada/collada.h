// Collada: imports COLLADA documents into engine objects. import_animation
// turns the animated transforms into one Animation. Scripts reach it through
// the class "Collada", and the animation loader registry through
// AnimationFormatLoaderCollada.
//
// The document is read with the COLLADA reader (tools/FCollada/reader),
// which has already converted it to Y up and metres and computed every
// node's transforms when its load returns; the importer only walks what the
// reader offers and builds engine objects through their own interfaces. No
// reader object outlives an import, and no engine object keeps a reference
// into one.
//
// An import:
//   reader started (once per process) -> document loaded from the path
//   -> track collection (collada_animation.cpp): one track per animated
//      node and per joint of a node's first controller instance, at rest
//      in the joint's bind pose (collada_skeleton.cpp)
//
// Paths reach the reader as 8-bit text (String::ascii, characters above 127
// become "?"); the importer resolves no prefixes: "res://" and the like are
// the caller's to translate. Diagnostics of the animation import go to
// standard output.
#pragma once

#include "animation/animation.h"

class Collada {
public:
	// A new animation of the document's animated nodes and joints, or a null
	// handle when the document cannot be loaded or has no visual scene.
	static IRef<Animation> import_animation(String p_path);
};
