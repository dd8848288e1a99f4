// A COLLADA 1.4 document read with libxml2. load() parses the file, resolves
// its "#id" references, converts it to Y up and metres and computes node
// transforms; everything is then read through the objects the document
// owns, which live until the next successful load or the document's end.
//
// Model files are untrusted: libxml2 runs without network access, entity
// substitution or DTD loading, and every count, stride, offset and index is
// checked against the data actually present before anything is kept. Any
// mismatch or unresolved reference fails the load with an error naming the
// element and its line; a failed load leaves the document as it was. What
// the reader does not offer is left out with a warning in the same form,
// and the rest loads: what a mesh holds that cannot become triangles (line
// groups, polygons with holes), polygon groups an instance binds no
// material to, nodes placed by <instance_node>, and a skin's bind shape
// matrix that would move its mesh. Errors and warnings are gathered here,
// never printed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "collada_scene.h"

namespace ColladaReader {

struct DocumentData;

// The one-time start of the reader; loads fail until it has run. Calling it
// again does nothing.
void initialize();
bool is_initialized();

class Document {
	std::unique_ptr<DocumentData> data;
	std::vector<std::string> errors;
	std::string error_text;

public:
	Document();
	~Document();
	Document(const Document &) = delete;
	Document &operator=(const Document &) = delete;

	// p_path is 8-bit text handed to the file system as it is. True on
	// success; false with get_error_text() saying why.
	bool load(const std::string &p_path);

	// The errors of the last load, one per line; empty after a success.
	const std::string &get_error_text() const { return error_text; }
	const std::vector<std::string> &get_errors() const { return errors; }
	// What the loaded document holds that the reader leaves out (line
	// groups, polygons with holes), each naming its element and line as an
	// error does; empty when nothing is loaded.
	const std::vector<std::string> &get_warnings() const;

	// The node standing for the visual scene of <scene>, or null when the
	// document instantiates none.
	const Node *get_visual_scene_root() const;
};

} // namespace ColladaReader
