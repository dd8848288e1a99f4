/*
 * Loads into fresh data that replaces the held data only on success; queries read whatever is
 * held.
 */
#include "collada_document.h"

#include <libxml/parser.h>

#include "document_data.h"
#include "loader.h"

namespace ColladaReader {

static bool started = false;

void initialize() {
	if (started) {
		return;
	}
	// libxml2's own global set-up, once, before any parse.
	xmlInitParser();
	started = true;
}

bool is_initialized() {
	return started;
}

Document::Document() {
}

// Defined here, where DocumentData is complete, because the unique_ptr must be able to delete it.
Document::~Document() {
}

bool Document::load(const std::string &p_path) {
	errors.clear();
	error_text.clear();
	std::unique_ptr<DocumentData> loaded(new DocumentData);
	bool ok;
	{
		Loader loader(this, *loaded, errors);
		ok = loader.load(p_path);
	}
	// A gathered error fails the load even when the loader returned true.
	if (ok && errors.empty()) {
		data = std::move(loaded);
		return true;
	}
	if (errors.empty()) {
		errors.push_back("\"" + p_path + "\" could not be loaded");
	}
	for (size_t i = 0; i < errors.size(); i++) {
		error_text += (i ? "\n" : "") + errors[i];
	}
	return false;
}

const std::vector<std::string> &Document::get_warnings() const {
	// Static because the caller gets a reference, which must outlive this call.
	static const std::vector<std::string> none;
	return data ? data->warnings : none;
}

const Node *Document::get_visual_scene_root() const {
	return data ? data->root : nullptr;
}

} // namespace ColladaReader
