/*
 * Makes and removes one spatial object; create() goes through remove(), which relies on the
 * indexer check in get().
 */
#include "render/indexed_spatial_object.h"

#include "render/renderer.h"

SpatialIndexer *IndexedSpatialObject::current_indexer() {
	Renderer *renderer = Renderer::get_singleton();
	return renderer ? renderer->get_spatial_indexer() : nullptr;
}

SpatialObject *IndexedSpatialObject::get() {
	// Compares addresses only, since the old indexer may already be destroyed.
	if (object && current_indexer() != indexer) {
		object = nullptr;
		indexer = nullptr;
	}
	return object;
}

SpatialObject *IndexedSpatialObject::create() {
	remove();
	SpatialIndexer *current = current_indexer();
	object = current ? current->create_spatial_object() : nullptr;
	indexer = object ? current : nullptr;
	return object;
}

void IndexedSpatialObject::remove() {
	// Null once the indexer is stale, which skips the call through it.
	if (get())
		indexer->remove_spatial_object(object);
	object = nullptr;
	indexer = nullptr;
}
