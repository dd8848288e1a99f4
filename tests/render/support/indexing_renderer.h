// Test support: the recording renderer with a real DefaultIndexer of its
// own, as the OpenGL renderer owns one, for tests of what draws through the
// indexer (the indexer itself, scene nodes, cameras). It also keeps the
// lights of every render_set_lights call, in order. Everything it records
// goes to `calls` as RecordingRenderer's lines, get_spatial_indexer()
// included.
#pragma once

#include <vector>

#include "render/default_indexer.h"
#include "tests/render/support/recording_renderer.h"

class IndexingRenderer : public RecordingRenderer {
public:
	DefaultIndexer *indexer = pool_new(DefaultIndexer);
	std::vector<std::vector<Light *>> light_sets;

	SpatialIndexer *get_spatial_indexer() override {
		RecordingRenderer::get_spatial_indexer();
		return indexer;
	}
	void render_set_lights(const IRef<Light> *p_lights, int p_count) override {
		RecordingRenderer::render_set_lights(p_lights, p_count);
		std::vector<Light *> set;
		for (int i = 0; i < p_count; i++)
			set.push_back(p_lights[i].ptr());
		light_sets.push_back(set);
	}
	// Every spatial object must have been removed by its owner by now.
	~IndexingRenderer() override { pool_delete(indexer); }
};
