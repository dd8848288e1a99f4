// Collada: imports COLLADA documents into engine objects. import_scene turns
// the document's visual scene into a tree of scene nodes carrying meshes,
// skeletons and materials; import_animation turns the animated transforms
// into one Animation. Both are what the script class "Collada" calls; the
// animation loader registry reaches import_animation through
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
//   -> scene walk (collada.cpp): per node, geometry instances become
//      MeshNodes and controller instances a SkeletonNode with a skinned
//      MeshNode below it, each placed at the node's world transform
//      -> skeleton build (collada_skeleton.cpp): one bone per joint
//      -> mesh build (collada_mesh.cpp): one surface per bound polygon
//         group, with its material and textures (collada_materials.cpp)
//   or
//   -> track collection (collada_animation.cpp): one track per animated
//      node and per joint of a node's first controller instance
//
// Paths reach the reader as 8-bit text (String::ascii, characters above 127
// become "?"); the importer resolves no prefixes: "res://" and the like are
// the caller's to translate. Meshes, materials and textures are made through
// the renderer; without one the node tree is still built, with bones but
// without meshes. Diagnostics of the animation import go to standard output.
#pragma once

#include "animation/animation.h"
#include "scene/nodes/scene_node.h"

class Collada {
public:
	// Imports the document's visual scene below p_root (a new SceneNode when
	// p_root is null) and returns p_root; a null handle when the document
	// cannot be loaded or has no visual scene. Every created node is owned
	// by the root.
	static IRef<SceneNode> import_scene(String p_path, IRef<SceneNode> p_root = IRef<SceneNode>());
	// A new animation of the document's animated nodes and joints, or a null
	// handle when the document cannot be loaded or has no visual scene.
	static IRef<Animation> import_animation(String p_path);
};
