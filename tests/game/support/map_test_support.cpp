#include "tests/game/support/map_test_support.h"

#include <sstream>

namespace {

// A texture that keeps nothing and tells its renderer what it was asked to
// load.
class LoggedTexture : public Texture {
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

void MapDataTest::SetUp() {
	NodeTest::SetUp();
	renderer = pool_new(MapRenderer);
}

void MapDataTest::TearDown() {
	if (Corvelle::MapData::get_singleton())
		ADD_FAILURE() << "the test left a MapData";
	if (renderer)
		pool_delete(renderer);
	NodeTest::TearDown();
}

void MapTest::SetUp() {
	MapDataTest::SetUp();
	map_data = pool_new(Corvelle::MapData);
}

void MapTest::TearDown() {
	if (map_data)
		pool_delete(map_data);
	MapDataTest::TearDown();
}
