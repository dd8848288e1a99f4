/*
 * Supplies the test doubles and fixtures under the map tests: a renderer that logs texture
 * requests and draws of named resources, and items that log what is set and called on them.
 * Textures write into their renderer's `calls`, so creations, loads and draws stand there in the
 * order they happened. Items made by make_item write into the fixture's own log, which take_log
 * hands over. The fixtures stack: MapDataTest makes the renderer, MapTest adds a MapData on top,
 * and TearDown removes them in reverse.
 */
#include "tests/game/support/map_test_support.h"

#include <sstream>

namespace {

// A texture that keeps nothing and tells its renderer what it was asked to
// load.
class LoggedTexture : public Texture {
	// Not owned: the renderer must still exist whenever the texture is asked to load.
	MapRenderer *renderer;

public:
	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}

	Error load(const Image &p_image, int p_flags) override {
		renderer->calls.push_back("load(image)");
		return OK;
	}
	Error load(const String &p_path, int p_flags) override {
		std::ostringstream line;
		line << "load(" << utf8_of(p_path) << ", " << p_flags << ")";
		renderer->calls.push_back(line.str());
		return OK;
	}
	Error create(int p_width, int p_height, Image::Format p_format, int p_flags) override { return OK; }
	Error paste_area(int p_x, int p_y, const Image &p_image) override { return OK; }
	// No pixels are kept, so there is nothing to copy back and the call reports that instead of
	// OK.
	Error copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image) const override { return ERR_UNAVAILABLE; }
	String get_file() const override { return String(); }
	int get_flags() const override { return 0; }
	Image::Format get_format() const override { return Image::FORMAT_RGB; }
	int get_width() const override { return 0; }
	int get_height() const override { return 0; }
	void set_storage_mode(int p_mode) override {}
	int get_storage_mode() const override { return STORAGE_FILE; }
	void set_storage_file(const String &p_path) override {}
	bool has_alpha() const override { return false; }

	explicit LoggedTexture(MapRenderer *p_renderer) :
			renderer(p_renderer) {}
};

} // namespace

IRef<Texture> MapRenderer::create_texture() {
	calls.push_back("create_texture()");
	return IRef<Texture>(pool_new(LoggedTexture(this)));
}

// The object a handle holds, without the report an empty handle's ptr() makes.
template <class T>
static const IAPI *held(const IRef<T> &p_ref) {
	return p_ref.is_null() ? nullptr : p_ref.ptr();
}

// Names are looked up by the object's address, so a name belongs to the object whichever handle
// leads to it. An object without a name appears as p_type.
std::string MapRenderer::name_of(const IAPI *p_resource, const char *p_type) const {
	if (!p_resource)
		return "null";
	auto found = resource_names.find(p_resource);
	return found == resource_names.end() ? p_type : found->second;
}

// One named resource, mesh or material, is enough to log the draw here; with neither named it goes
// to IndexingRenderer. A mesh named "box" with an unnamed material and no skeleton gives
// "render_mesh(box, null, Material)".
void MapRenderer::render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) {
	if (resource_names.count(held(p_mesh)) == 0 && resource_names.count(held(p_material)) == 0) {
		IndexingRenderer::render_mesh(p_mesh, p_skeleton, p_material);
		return;
	}
	calls.push_back("render_mesh(" + name_of(held(p_mesh), "Mesh") + ", " + name_of(held(p_skeleton), "Skeleton") + ", " + name_of(held(p_material), "Material") + ")");
}

void MapRenderer::render_primitive_set_material(IRef<Material> p_material) {
	if (resource_names.count(held(p_material)) == 0) {
		IndexingRenderer::render_primitive_set_material(p_material);
		return;
	}
	// The lookup with at cannot throw, as the test above has found the entry.
	calls.push_back("render_primitive_set_material(" + resource_names.at(held(p_material)) + ")");
}

void MapDataTest::SetUp() {
	NodeTest::SetUp();
	renderer = pool_new(MapRenderer);
}

void MapDataTest::TearDown() {
	// MapTest deletes its MapData before it calls this method, so one that is still registered was
	// left over. ADD_FAILURE records that without leaving the method, and the cleanup goes on.
	if (Corvelle::MapData::get_singleton())
		ADD_FAILURE() << "the test left a MapData";
	if (renderer)
		pool_delete(renderer);
	NodeTest::TearDown();
}

// Strings get quotes so that the text "3" differs from the number 3, and the text "nil" from no
// value at all.
std::string text_of(const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL)
		return "nil";
	if (p_value.get_type() == Variant::STRING)
		return "\"" + utf8_of(p_value.get_string()) + "\"";
	return utf8_of(p_value.get_string());
}

// Setting size to 3 on an item named lamp logs "lamp set size=3"; without a log nothing is
// written.
void LoggedItem::on_set(const String &p_path, const Variant &p_value) {
	if (log)
		log->push_back(utf8_of(get_name()) + " set " + utf8_of(p_path) + "=" + text_of(p_value));
}

void LoggedItem::on_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	if (log)
		log->push_back(utf8_of(get_name()) + " call " + utf8_of(p_method));
	// Runs after the line is logged, and without a log too, so a test can act in the middle of a
	// call. r_result is left as it came.
	if (on_call_heard)
		on_call_heard(p_method);
}

LoggedItem::LoggedItem() {
	set_signal.connect(Method2<const String &, const Variant &>(this, &LoggedItem::on_set));
	call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &LoggedItem::on_call));
}

void MapTest::SetUp() {
	MapDataTest::SetUp();
	// Made after the renderer, because a MapData takes its atlas from the renderer current at that
	// moment.
	map_data = pool_new(Corvelle::MapData);
}

// The MapData has to go first: the base TearDown reports one that is still there, and deletes the
// renderer.
void MapTest::TearDown() {
	if (map_data)
		pool_delete(map_data);
	MapDataTest::TearDown();
}

// The item keeps a pointer to this fixture's log, so it must not be set or called once the fixture
// is gone.
IRef<LoggedItem> MapTest::make_item(const char *p_name) {
	IRef<LoggedItem> item = pool_new(LoggedItem);
	item->set_name(p_name);
	item->log = &log;
	return item;
}

// The content pack is not set, so the item names none.
Corvelle::Item MapTest::item_of(const IRef<Corvelle::MapItemScene> &p_scene, int p_points, int p_orientation) {
	Corvelle::Item item;
	item.node = p_scene;
	item.points = p_points;
	item.orientation = p_orientation;
	return item;
}

std::vector<std::string> MapTest::take_log() {
	std::vector<std::string> taken;
	// The swap hands over the lines and empties the log in one step, so each call gives just what
	// came since the last one.
	taken.swap(log);
	return taken;
}
