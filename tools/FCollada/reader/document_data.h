// What a loaded document owns. A load fills a fresh DocumentData and the
// Document swaps it in only on success, so the objects handed out by an
// earlier load stay valid after a failed one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "collada_document.h"
#include "unit_conversion.h"

namespace ColladaReader {

struct DocumentData {
	std::string folder; // of the document file, for relative image names
	UnitConversion conversion;
	Node *root = nullptr;
	std::vector<std::unique_ptr<Node>> nodes; // the root first
	std::vector<std::unique_ptr<Geometry>> geometries;
	std::vector<std::unique_ptr<Controller>> controllers;
	std::vector<std::unique_ptr<Material>> materials;
	std::vector<std::unique_ptr<Effect>> effects;
	std::vector<std::unique_ptr<Image>> images;
	std::vector<std::string> warnings; // what the load left out, in the form of an error
};

} // namespace ColladaReader
