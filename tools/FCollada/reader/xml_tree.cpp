/*
 * Parses bytes into a libxml2 tree and offers read-only helpers to walk it. During parse,
 * gather_error collects messages in a list local to that call, and the tree is handed out only if
 * the list stays empty. The element helpers all step through element_from, which skips other node
 * types, and both attribute readers share find_attribute. Most helpers accept a null node and
 * answer with null, false, zero or an empty string, so lookups can be chained without a check at
 * each step.
 */
#include "xml_tree.h"

#include <cstring>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace ColladaReader {
namespace xml {

// libxml2 hands structured errors to the context's serror with the context
// as data; the context's _private carries our list.
static void gather_error(void *p_context, xmlErrorPtr p_error) {
	// Warnings are dropped here, because any entry in the list makes parse reject the document.
	if (!p_context || !p_error || p_error->level < XML_ERR_ERROR) {
		return;
	}
	xmlParserCtxtPtr context = static_cast<xmlParserCtxtPtr>(p_context);
	std::vector<std::string> *errors = static_cast<std::vector<std::string> *>(context->_private);
	if (!errors) {
		return;
	}
	std::string message = p_error->message ? p_error->message : "unknown XML error";
	while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
		message.pop_back();
	}
	errors->push_back("XML error at line " + std::to_string(p_error->line) + ": " + message);
}

xmlDocPtr parse(const std::string &p_bytes, const std::string &p_url, std::vector<std::string> &r_errors) {
	// xmlCtxtReadMemory takes the size as an int, so a larger one would not survive the cast
	// below.
	if (p_bytes.size() > size_t(INT32_MAX)) {
		r_errors.push_back("file too large for the XML parser");
		return nullptr;
	}
	xmlParserCtxtPtr context = xmlNewParserCtxt();
	if (!context) {
		r_errors.push_back("out of memory creating the XML parser");
		return nullptr;
	}
	std::vector<std::string> parse_errors;
	context->_private = &parse_errors;
	// gather_error gets userData as its first argument and casts it back to the parser context.
	context->userData = context;
	context->sax->serror = gather_error;
	// No XML_PARSE_NOENT, DTDLOAD, DTDATTR, DTDVALID, XINCLUDE or HUGE:
	// entities stay unexpanded, no external DTD or entity is opened, and
	// libxml2 keeps its limits on depth and text size.
	const int options = XML_PARSE_NONET | XML_PARSE_BIG_LINES;
	xmlDocPtr doc = xmlCtxtReadMemory(context, p_bytes.data(), int(p_bytes.size()), p_url.c_str(), nullptr, options);
	// Read before the context is freed, since the flag lives in it.
	bool well_formed = context->wellFormed != 0;
	context->_private = nullptr;
	xmlFreeParserCtxt(context);

	// An error can be reported while wellFormed stays set, so the list is checked too. On success
	// the caller owns the tree and must release it with xmlFreeDoc.
	if (doc && well_formed && parse_errors.empty()) {
		return doc;
	}
	if (doc) {
		xmlFreeDoc(doc);
	}
	if (parse_errors.empty()) {
		parse_errors.push_back("not well-formed XML");
	}
	r_errors.insert(r_errors.end(), parse_errors.begin(), parse_errors.end());
	return nullptr;
}

const char *name(const xmlNode *p_node) {
	return p_node && p_node->name ? reinterpret_cast<const char *>(p_node->name) : "";
}

bool is(const xmlNode *p_node, const char *p_name) {
	return p_node && p_node->type == XML_ELEMENT_NODE && std::strcmp(name(p_node), p_name) == 0;
}

static const xmlNode *element_from(const xmlNode *p_node) {
	while (p_node && p_node->type != XML_ELEMENT_NODE) {
		p_node = p_node->next;
	}
	return p_node;
}

const xmlNode *first_element(const xmlNode *p_parent) {
	return p_parent ? element_from(p_parent->children) : nullptr;
}

// The search starts at the following sibling; starting at p_node itself would return the same
// element forever.
const xmlNode *next_element(const xmlNode *p_node) {
	return p_node ? element_from(p_node->next) : nullptr;
}

const xmlNode *child(const xmlNode *p_parent, const char *p_name) {
	for (const xmlNode *c = first_element(p_parent); c; c = next_element(c)) {
		if (is(c, p_name)) {
			return c;
		}
	}
	return nullptr;
}

static const xmlAttr *find_attribute(const xmlNode *p_node, const char *p_name) {
	if (!p_node || p_node->type != XML_ELEMENT_NODE) {
		return nullptr;
	}
	for (const xmlAttr *a = p_node->properties; a; a = a->next) {
		if (a->name && std::strcmp(reinterpret_cast<const char *>(a->name), p_name) == 0) {
			return a;
		}
	}
	return nullptr;
}

// Tells an attribute that is present but empty from an absent one, which attribute() cannot.
bool has_attribute(const xmlNode *p_node, const char *p_name) {
	return find_attribute(p_node, p_name) != nullptr;
}

std::string attribute(const xmlNode *p_node, const char *p_name) {
	std::string value;
	const xmlAttr *a = find_attribute(p_node, p_name);
	for (const xmlNode *t = a ? a->children : nullptr; t; t = t->next) {
		if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content) {
			value += reinterpret_cast<const char *>(t->content);
		}
	}
	return value;
}

std::string text(const xmlNode *p_node) {
	std::string value;
	if (!p_node) {
		return value;
	}
	// A comment or child element splits the text into several nodes, so all are joined: "1 2", a
	// comment and " 3" give "1 2 3". Text inside child elements is not included.
	for (const xmlNode *t = p_node->children; t; t = t->next) {
		if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content) {
			value += reinterpret_cast<const char *>(t->content);
		}
	}
	return value;
}

std::string trim(const std::string &p_text) {
	const char *space = " \t\r\n";
	size_t begin = p_text.find_first_not_of(space);
	if (begin == std::string::npos) {
		return std::string();
	}
	// A non-space character is known to exist by now, so this search cannot fail.
	size_t end = p_text.find_last_not_of(space);
	return p_text.substr(begin, end - begin + 1);
}

long line(const xmlNode *p_node) {
	// XML_PARSE_BIG_LINES in parse lets this report lines above 65535, which the node's own 16-bit
	// field cannot hold.
	return p_node ? xmlGetLineNo(p_node) : 0;
}

} // namespace xml
} // namespace ColladaReader
