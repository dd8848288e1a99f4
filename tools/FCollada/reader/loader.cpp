/*
 * Opens a COLLADA document, drives the load from bytes to finished data, and supplies the
 * reference, number and source readers that the scene and skin code builds on. The file becomes an
 * XML tree, then a map of ids, and after that the asset, scene, instances and animations are read
 * in turn, as later steps use what earlier ones stored. References go through the id map, and
 * element text is cut into tokens for parsers that refuse leftover characters. Declared counts are
 * checked against the values present before they are used to copy or index. The first failure ends
 * the load with a message; a warning lets it go on.
 */
#include "loader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace ColladaReader {

// Exactly the four characters XML counts as white space, whatever the locale.
static bool is_space(char p_c) {
	return p_c == ' ' || p_c == '\t' || p_c == '\n' || p_c == '\r';
}

// A token quoted in an error, cut short: the culprit may be megabytes long.
static std::string quote(const char *p_begin, const char *p_end) {
	const size_t limit = 40;
	size_t length = size_t(p_end - p_begin);
	if (length > limit) {
		return "\"" + std::string(p_begin, limit) + "...\"";
	}
	return "\"" + std::string(p_begin, length) + "\"";
}

// xs:float and xs:integer allow a leading "+", which from_chars does not.
static const char *skip_plus(const char *p_begin, const char *p_end) {
	// "+5" becomes "5", but "+-5" and "++5" keep their plus so that from_chars refuses them.
	// Dropping it would let "+-5" pass as -5.
	if (p_end - p_begin > 1 && p_begin[0] == '+' && p_begin[1] != '-' && p_begin[1] != '+') {
		return p_begin + 1;
	}
	return p_begin;
}

// A COLLADA float is an xs:double: a value too small for a float (1e-50, as
// tools computing in doubles write) is read as the float nearest to it, 0
// or a denormal, as a conversion would give; one too large for a float
// stays refused.
static bool parse_float(const char *p_begin, const char *p_end, float &r_value) {
	const char *begin = skip_plus(p_begin, p_end);
	std::from_chars_result result = std::from_chars(begin, p_end, r_value, std::chars_format::general);
	// from_chars reports too small and too large with the same error, so a second reading as a
	// double tells them apart: 1e-50 is below 1 and becomes 0, while 1e50 is not and is refused.
	if (result.ec == std::errc::result_out_of_range && result.ptr == p_end) {
		double wide;
		result = std::from_chars(begin, p_end, wide, std::chars_format::general);
		if (result.ec != std::errc() || result.ptr != p_end || !(std::fabs(wide) < 1.0)) {
			return false;
		}
		r_value = float(wide);
		return true;
	}
	// The whole token must be used up, otherwise "1.5x" would pass as 1.5. "inf" and "nan" do
	// pass, so a caller that needs a finite number has to test for it.
	return result.ec == std::errc() && result.ptr == p_end;
}

// A fraction such as "12.0" is refused, since parsing stops at the point, and so is a number that
// does not fit 64 bits.
static bool parse_integer(const char *p_begin, const char *p_end, int64_t &r_value) {
	const char *begin = skip_plus(p_begin, p_end);
	std::from_chars_result result = std::from_chars(begin, p_end, r_value);
	return result.ec == std::errc() && result.ptr == p_end;
}

// Calls p_take(begin, end) for each whitespace-separated token, stopping
// when it returns false.
template <typename F>
static bool for_each_token(const std::string &p_text, F p_take) {
	// The pointers given to p_take point into p_text, so a token that is needed after the call
	// must be copied.
	const char *p = p_text.data();
	const char *end = p + p_text.size();
	while (true) {
		while (p < end && is_space(*p)) {
			p++;
		}
		// Reached at once for empty or blank text, which therefore counts as a list of no tokens
		// and not as an error.
		if (p == end) {
			return true;
		}
		const char *begin = p;
		while (p < end && !is_space(*p)) {
			p++;
		}
		if (!p_take(begin, p)) {
			return false;
		}
	}
}

Loader::Loader(const Document *p_document, DocumentData &p_data, std::vector<std::string> &r_errors) :
		document(p_document), data(p_data), errors(r_errors) {
}

// The tree is kept until here because ids, pending_instances and controller_cache hold pointers
// into it.
Loader::~Loader() {
	if (xml_document) {
		xmlFreeDoc(xml_document);
	}
}

// "<element id="..."> at line N": where a message points.
static std::string where(const xmlNode *p_at) {
	std::string text = "<" + std::string(xml::name(p_at));
	std::string id = xml::attribute(p_at, "id");
	if (!id.empty()) {
		text += " id=\"" + id + "\"";
	}
	return text + "> at line " + std::to_string(xml::line(p_at));
}

// Returns false in every case, so a caller can record the error and give up in one statement.
bool Loader::fail(const xmlNode *p_at, const std::string &p_message) {
	errors.push_back(where(p_at) + ": " + p_message);
	return false;
}

// Goes to the document's own warnings, apart from the errors, and does not stop the load.
void Loader::warn(const xmlNode *p_at, const std::string &p_message) {
	data.warnings.push_back(where(p_at) + ": " + p_message);
}

static bool read_file(const std::string &p_path, std::string &r_bytes, std::vector<std::string> &r_errors) {
	FILE *file = std::fopen(p_path.c_str(), "rb");
	if (!file) {
		r_errors.push_back("cannot open \"" + p_path + "\": " + std::strerror(errno));
		return false;
	}
	struct stat info;
	// On some platforms fopen also opens a directory. Asking the open handle instead of the path
	// makes sure the answer is about the very file that is read below.
	if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
		std::fclose(file);
		r_errors.push_back("\"" + p_path + "\" is not a regular file");
		return false;
	}
	char buffer[65536];
	size_t got;
	while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
		r_bytes.append(buffer, got);
	}
	// fread returns 0 both at the end and on an error, so only ferror tells them apart, and it
	// must be asked before fclose ends the stream.
	bool failed = std::ferror(file) != 0;
	std::fclose(file);
	if (failed) {
		r_errors.push_back("cannot read \"" + p_path + "\"");
		return false;
	}
	return true;
}

// Runs the whole load and returns false at the first step that fails, with the reason in errors.
// data may be partly filled by then.
bool Loader::load(const std::string &p_path) {
	if (!is_initialized()) {
		errors.push_back("the COLLADA reader has not been started");
		return false;
	}
	std::string bytes;
	if (!read_file(p_path, bytes, errors)) {
		return false;
	}
	size_t slash = p_path.find_last_of('/');
	// "models/a.dae" gives "models", and a bare "a.dae" gives ".".
	data.folder = slash == std::string::npos ? std::string(".") : p_path.substr(0, slash);

	xml_document = xml::parse(bytes, p_path, errors);
	if (!xml_document) {
		return false;
	}
	const xmlNode *collada = xmlDocGetRootElement(xml_document);
	if (!xml::is(collada, "COLLADA")) {
		errors.push_back("\"" + p_path + "\": the root element is <" + xml::name(collada) + ">, not <COLLADA>");
		return false;
	}
	// Has to come before the steps below, which find elements by id through resolve_url.
	map_ids(collada);
	// The order matters: read_asset sets the conversion load_scene applies to matrices, and
	// load_scene builds the nodes and queues the instances that resolve_instances works on. The &&
	// stops at the first false.
	return read_asset(collada) && load_scene(collada) && resolve_instances() && load_animations(collada);
}

void Loader::map_ids(const xmlNode *p_root) {
	// Iterative walk: the tree is as deep as libxml2 allows, and ids live at
	// every level. With a repeated id the first one counts.
	std::vector<const xmlNode *> stack;
	stack.push_back(p_root);
	while (!stack.empty()) {
		const xmlNode *node = stack.back();
		stack.pop_back();
		// has_attribute keeps elements without an id out of the map; otherwise they would compete
		// for the empty key.
		if (xml::has_attribute(node, "id")) {
			ids.emplace(xml::attribute(node, "id"), node);
		}
		std::vector<const xmlNode *> children;
		for (const xmlNode *c = xml::first_element(node); c; c = xml::next_element(c)) {
			children.push_back(c);
		}
		// Pushed in reverse so that the first child is popped first: children A and B go in as B,
		// A. That visits elements in document order, which is what makes the first of a repeated
		// id the one emplace keeps.
		stack.insert(stack.end(), children.rbegin(), children.rend());
	}
}

// An <asset>, <up_axis> or meter that is absent leaves the matching field of data.conversion at
// the value it had.
bool Loader::read_asset(const xmlNode *p_collada) {
	const xmlNode *asset = xml::child(p_collada, "asset");
	const xmlNode *up_axis = xml::child(asset, "up_axis");
	if (up_axis) {
		std::string axis = xml::trim(xml::text(up_axis));
		if (axis == "X_UP") {
			data.conversion.up_axis = UP_X;
		} else if (axis == "Y_UP") {
			data.conversion.up_axis = UP_Y;
		} else if (axis == "Z_UP") {
			data.conversion.up_axis = UP_Z;
		} else {
			return fail(up_axis, "unknown up axis \"" + axis + "\"");
		}
	}
	const xmlNode *unit = xml::child(asset, "unit");
	if (unit && xml::has_attribute(unit, "meter")) {
		std::string text = xml::trim(xml::attribute(unit, "meter"));
		float meter = 0.0f;
		// parse_float accepts "inf" and "nan", hence the test for a finite number. Zero is refused
		// too, including a value such as 1e-50 that is rounded to it.
		if (!parse_float(text.data(), text.data() + text.size(), meter) || !std::isfinite(meter) || meter <= 0.0f) {
			return fail(unit, "meter=\"" + text + "\" is not a positive number");
		}
		data.conversion.meter = meter;
	}
	return true;
}

// Looks up an "#id" and checks the element it names; a null p_element accepts any kind. It records
// the error itself, so callers just return on null. A reference into another file, such as
// "other.dae#mesh", does not start with "#" and is refused.
const xmlNode *Loader::resolve_url(const xmlNode *p_at, const std::string &p_url, const char *p_element) {
	if (p_url.size() < 2 || p_url[0] != '#') {
		fail(p_at, "reference \"" + p_url + "\" is not an \"#id\" of this document");
		return nullptr;
	}
	std::unordered_map<std::string, const xmlNode *>::const_iterator found = ids.find(p_url.substr(1));
	if (found == ids.end()) {
		fail(p_at, "unresolved reference \"" + p_url + "\"");
		return nullptr;
	}
	if (p_element && !xml::is(found->second, p_element)) {
		fail(p_at, "\"" + p_url + "\" names a <" + xml::name(found->second) + ">, not a <" + p_element + ">");
		return nullptr;
	}
	return found->second;
}

// The silent counterpart of resolve_url: it takes the id without "#" and returns null for an
// unknown id or the wrong kind of element, recording no error.
const xmlNode *Loader::find_id(const std::string &p_id, const char *p_element) const {
	std::unordered_map<std::string, const xmlNode *>::const_iterator found = ids.find(p_id);
	if (found == ids.end() || !xml::is(found->second, p_element)) {
		return nullptr;
	}
	return found->second;
}

// Replaces the contents of r_values. After a failure it holds the numbers that came before the bad
// token, so it should be used only on true.
bool Loader::read_floats(const xmlNode *p_at, std::vector<float> &r_values) {
	r_values.clear();
	std::string bad;
	bool ok = for_each_token(xml::text(p_at), [&](const char *p_begin, const char *p_end) {
		float value;
		if (!parse_float(p_begin, p_end, value)) {
			// Copied here because the token points into a temporary string that is gone by the
			// time fail builds its message.
			bad = quote(p_begin, p_end);
			return false;
		}
		r_values.push_back(value);
		return true;
	});
	return ok || fail(p_at, bad + " is not a number");
}

// Signed, so that a negative index such as -1 reaches the caller, who decides whether it is
// allowed.
bool Loader::read_integers(const xmlNode *p_at, std::vector<int64_t> &r_values) {
	r_values.clear();
	std::string bad;
	bool ok = for_each_token(xml::text(p_at), [&](const char *p_begin, const char *p_end) {
		int64_t value;
		if (!parse_integer(p_begin, p_end, value)) {
			bad = quote(p_begin, p_end);
			return false;
		}
		r_values.push_back(value);
		return true;
	});
	return ok || fail(p_at, bad + " is not an integer");
}

// Any token is a name, so this cannot fail; the bool lets it stand in a condition beside the other
// readers. A name with a space in it comes out as two, which load_name_source notices by the
// count.
bool Loader::read_names(const xmlNode *p_at, std::vector<std::string> &r_names) {
	r_names.clear();
	for_each_token(xml::text(p_at), [&](const char *p_begin, const char *p_end) {
		r_names.emplace_back(p_begin, p_end);
		return true;
	});
	return true;
}

// An absent attribute gives p_default, and an error as well if it is required. One that is present
// must parse in full even when optional, so a damaged stride is not quietly replaced by the
// default.
bool Loader::read_count(const xmlNode *p_at, const char *p_attribute, bool p_required, uint64_t p_default, uint64_t &r_value) {
	if (!xml::has_attribute(p_at, p_attribute)) {
		r_value = p_default;
		return !p_required || fail(p_at, std::string("no ") + p_attribute + " attribute");
	}
	std::string text = xml::trim(xml::attribute(p_at, p_attribute));
	// The target is unsigned and the plus is not skipped, so "-1" and "+3" are both refused.
	std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), r_value);
	if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
		return fail(p_at, std::string(p_attribute) + "=" + quote(text.data(), text.data() + text.size()) + " is not a count");
	}
	return true;
}

// Reads into a vector first, so r_values is written only once the number of values is known to be
// right. The caller must provide room for p_count floats.
bool Loader::read_fixed_floats(const xmlNode *p_at, size_t p_count, float *r_values) {
	std::vector<float> values;
	if (!read_floats(p_at, values)) {
		return false;
	}
	if (values.size() != p_count) {
		return fail(p_at, "holds " + std::to_string(values.size()) + " values, not " + std::to_string(p_count));
	}
	for (size_t i = 0; i < p_count; i++) {
		r_values[i] = values[i];
	}
	return true;
}

// The accessor of a source: how many elements of how many values, from
// which offset, checked against the p_available values of its array.
bool Loader::check_accessor(const xmlNode *p_accessor, uint64_t p_count, uint64_t p_stride, uint64_t p_offset, size_t p_available) {
	// Zero would divide by zero below, and the upper limit lets load_float_source narrow the
	// stride to 32 bits without loss.
	if (p_stride == 0 || p_stride > UINT32_MAX) {
		return fail(p_accessor, "stride " + std::to_string(p_stride) + " is out of range");
	}
	// count * stride can overflow 64 bits for a forged count: compare by
	// division instead.
	if (p_offset > p_available || p_count > (p_available - p_offset) / p_stride) {
		return fail(p_accessor, "count " + std::to_string(p_count) + " with stride " + std::to_string(p_stride) +
				" from offset " + std::to_string(p_offset) + " needs more than the " + std::to_string(p_available) +
				" values present");
	}
	return true;
}

bool Loader::load_float_source(const xmlNode *p_source, Source &r_source) {
	r_source.id = xml::attribute(p_source, "id");
	const xmlNode *accessor = xml::child(xml::child(p_source, "technique_common"), "accessor");
	if (!accessor) {
		return fail(p_source, "no <technique_common><accessor>");
	}
	const xmlNode *array = nullptr;
	// An accessor may point to an array elsewhere in the document; without a source attribute the
	// array inside this <source> is taken.
	if (xml::has_attribute(accessor, "source")) {
		array = resolve_url(accessor, xml::attribute(accessor, "source"), "float_array");
		if (!array) {
			return false;
		}
	} else {
		array = xml::child(p_source, "float_array");
		if (!array) {
			return fail(p_source, "no <float_array>");
		}
	}
	std::vector<float> values;
	uint64_t declared = 0;
	if (!read_count(array, "count", true, 0, declared) || !read_floats(array, values)) {
		return false;
	}
	// A count that differs from the values present points to a cut or damaged array, so it is
	// refused rather than corrected.
	if (declared != values.size()) {
		return fail(array, "count " + std::to_string(declared) + " but " + std::to_string(values.size()) + " values present");
	}
	uint64_t count = 0, stride = 1, offset = 0;
	if (!read_count(accessor, "count", true, 0, count) || !read_count(accessor, "stride", false, 1, stride) ||
			!read_count(accessor, "offset", false, 0, offset)) {
		return false;
	}
	if (!check_accessor(accessor, count, stride, offset, values.size())) {
		return false;
	}
	r_source.stride = uint32_t(stride);
	r_source.element_count = size_t(count);
	// Copies just the range the accessor covers, so element i starts at i * stride and the offset
	// no longer matters to readers. Offset 1, count 2 and stride 3 copy values 1 to 6.
	// check_accessor has made sure that the product does not overflow.
	r_source.values.assign(values.begin() + offset, values.begin() + offset + count * stride);
	return true;
}

// Also reports which kind of array held the names, because resolve_joints looks names from an
// <IDREF_array> up as ids and those from a <Name_array> as sids. <Name_array> is preferred when
// both are there.
bool Loader::load_name_source(const xmlNode *p_source, std::vector<std::string> &r_names, bool &r_idref) {
	const xmlNode *array = xml::child(p_source, "Name_array");
	r_idref = false;
	if (!array) {
		array = xml::child(p_source, "IDREF_array");
		r_idref = array != nullptr;
	}
	if (!array) {
		return fail(p_source, "no <Name_array> or <IDREF_array>");
	}
	std::vector<std::string> names;
	uint64_t declared = 0;
	if (!read_count(array, "count", true, 0, declared) || !read_names(array, names)) {
		return false;
	}
	if (declared != names.size()) {
		return fail(array, "count " + std::to_string(declared) + " but " + std::to_string(names.size()) + " names present");
	}
	const xmlNode *accessor = xml::child(xml::child(p_source, "technique_common"), "accessor");
	if (!accessor) {
		return fail(p_source, "no <technique_common><accessor>");
	}
	uint64_t count = 0, stride = 1, offset = 0;
	if (!read_count(accessor, "count", true, 0, count) || !read_count(accessor, "stride", false, 1, stride) ||
			!read_count(accessor, "offset", false, 0, offset)) {
		return false;
	}
	if (!check_accessor(accessor, count, stride, offset, names.size())) {
		return false;
	}
	r_names.clear();
	for (uint64_t i = 0; i < count; i++) {
		// Takes the first name of each element: offset 1 and stride 2 with a count of 2 pick names
		// 1 and 3. check_accessor keeps the index within the array.
		r_names.push_back(names[size_t(offset + i * stride)]);
	}
	return true;
}

} // namespace ColladaReader
