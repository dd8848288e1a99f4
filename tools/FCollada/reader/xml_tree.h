// The reader's only contact with libxml2: parsing a file's bytes into a tree
// under the safe options, and small helpers to walk elements by local name
// (the COLLADA namespace is not compared), read attributes and text, and
// name a node's line. Nothing here prints: libxml2's messages are gathered
// into the caller's error list.
#pragma once

#include <string>
#include <vector>

#include <libxml/tree.h>

namespace ColladaReader {
namespace xml {

// Parses p_bytes without network access, entity substitution or DTD
// loading. Returns the tree, or null with the reasons appended to r_errors;
// any error (warnings aside) makes it null.
xmlDocPtr parse(const std::string &p_bytes, const std::string &p_url, std::vector<std::string> &r_errors);

bool is(const xmlNode *p_node, const char *p_name);
const char *name(const xmlNode *p_node);
// Element children only, skipping text, comments and entity references.
const xmlNode *first_element(const xmlNode *p_parent);
const xmlNode *next_element(const xmlNode *p_node);
// The first child element with that local name, or null.
const xmlNode *child(const xmlNode *p_parent, const char *p_name);

bool has_attribute(const xmlNode *p_node, const char *p_name);
// Empty when absent.
std::string attribute(const xmlNode *p_node, const char *p_name);
// The element's own text and CDATA children, concatenated. Entity
// references contribute nothing: they are never expanded.
std::string text(const xmlNode *p_node);
long line(const xmlNode *p_node);
// p_text without leading and trailing XML whitespace.
std::string trim(const std::string &p_text);

} // namespace xml
} // namespace ColladaReader
