// The importer's pieces, shared by its files: conversions from the reader's
// values, the joint bind poses that skeletons and animation tracks both start
// from, the bone list of a controller instance, and the material and texture
// import that the mesh build asks for each polygon group.
//
// Conventions the whole importer keeps:
// - a reader matrix is 16 floats in Matrix4's memory order, copied element
//   for element (no transposition);
// - a reader name is 8-bit text, widened byte by byte into a String;
// - a colour component becomes a byte as the float times 255, truncated
//   toward zero to a 32-bit integer whose low 8 bits are kept (1.2 gives 50,
//   -0.1 gives 231); nothing is clamped.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "collada_reader.h"
#include "render/material.h"
#include "render/texture.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/skeleton_node.h"
#include "types/math/color.h"
#include "types/math/matrix4.h"
#include "types/string/rstring.h"

namespace ColladaImport {

// Starts the reader when no import has yet, and loads the document at
// p_path (as 8-bit text); on failure the reader's error text is reported
// and false returned, for the caller's own report.
bool load_document(ColladaReader::Document &r_document, const String &p_path);

Matrix4 to_matrix4(const ColladaReader::Matrix &p_matrix);
String to_string(const std::string &p_text);
// p_value x 255 as a colour byte; a value whose product leaves the 32-bit
// range (or is not a number) gives 0, as the truncation's out-of-range
// result 0x80000000 does.
Uint8 color_byte(double p_value);
Color to_color(const ColladaReader::Color &p_color);

// The folder the reader joins relative image names to: the path up to its
// last "/", or "." without one.
std::string document_folder(const std::string &p_path);

// The bind pose of every joint of one document, from a single walk of its
// visual scene: depth first from the root, at each node first its instances
// in order, then its children; the first controller instance whose joints
// list a node gives that node's bind matrix, the inverse of its skin's
// inverse bind pose. Made once per import, on first use.
class BindPoses {
	const ColladaReader::Node *root;
	bool walked = false;
	std::unordered_map<const ColladaReader::Node *, ColladaReader::Matrix> inverse_binds;

	void walk();

public:
	// The joint's bind matrix in world space and true when a skin gives one;
	// else the joint's world transform and false.
	Matrix4 get(const ColladaReader::Node *p_joint, bool *r_found = nullptr);

	explicit BindPoses(const ColladaReader::Node *p_root) :
			root(p_root) {}
};

struct ColladaBone {
	String name; // the joint node's name
	Matrix4 rest; // the bind pose relative to the parent bone
	Matrix4 global; // the bind pose in world space
	int parent = -1; // the parent bone's index in the list, -1 for a root
};

// The bones of a controller instance, one per joint at most, parents before
// their children: each root joint (one whose parent node's name is no
// joint's name, or that has no parent node) in joint order, followed by its
// descendants depth first, siblings in joint order. Parents are matched by
// name, as the skeleton knows its bones by name.
std::vector<ColladaBone> collect_bones(const ColladaReader::Instance *p_instance, BindPoses &p_poses);

// set_bone_count with the instance's joint count, then one add_bone per
// collected bone. An instance that is no controller instance leaves the
// count set and no bone added.
void build_skeleton(const ColladaReader::Instance *p_instance, IRef<SkeletonNode> p_skeleton, BindPoses &p_poses);

// The mesh of a geometry instance, or of a controller instance (given as
// both p_geometry and p_controller, its skin then weighting the vertices),
// handed to p_node with set_mesh: one surface per polygon group the
// instance binds a material to, in the order of the groups, each read as
// the triangles the reader made of it (a group left without a triangle
// gives no surface). A group that cannot be read (a
// stride, an index without its element) stops the whole build after its
// report, and p_node gets no mesh. Needs the renderer.
void build_mesh(const ColladaReader::Instance *p_geometry, const ColladaReader::Instance *p_controller, IRef<MeshNode> p_node,
		const std::string &p_folder, BindPoses &p_poses);

// A new material from the material instance's common-profile effect: its
// colours, transparency, shininess and first diffuse, reflection and bump
// textures. Null without a common profile (no report), and null with a
// report when the instance has no material or the material no effect.
// Needs the renderer. p_folder is the document's folder.
IRef<Material> import_material(const ColladaReader::MaterialInstance *p_instance, const std::string &p_folder);

// The texture of an image: the object database's "textures/" + bare name
// when it holds one, else the image file copied to "tex://" + bare name and
// loaded from there. Both the copy's ends are checked where they really
// lead, links and ".." resolved: the source must lie inside the game's
// resources ("res://") or below the document's folder, the copy inside the
// texture folder. Anything else is refused with a report, as are a bare
// name that is empty and a copy that fails. Null on every refusal.
IRef<Texture> import_texture(const ColladaReader::Texture *p_texture, const std::string &p_folder);

// The part of an image file name after its last backslash, else after its
// last "/", else the whole name.
String bare_name(const String &p_file);

} // namespace ColladaImport
