// IndexedSpatialObject: a spatial object held together with the indexer that
// made it. The renderer owns its indexer and the indexer its objects, so once
// that renderer is gone, or another one has taken its place, the object went
// with them: from then on it is neither used nor removed, only forgotten.
// Nodes that show something through the renderer's index keep one of these.
#pragma once

#include "render/spatial_indexer.h"

class IndexedSpatialObject {
	SpatialObject *object = nullptr;
	SpatialIndexer *indexer = nullptr; // the indexer that made object

public:
	// The current renderer's indexer; null without a renderer or indexer.
	static SpatialIndexer *current_indexer();

	// The object while its indexer is still the current renderer's; null
	// when there is none, and the object is forgotten once its indexer went.
	SpatialObject *get();
	// The object as last made, whether or not its indexer still lives.
	SpatialObject *held() const { return object; }
	// Makes the object in the current renderer's indexer (after removing
	// the one held): null without an indexer, or when the indexer refused.
	SpatialObject *create();
	// Takes the object out of its indexer while that indexer still lives,
	// and forgets it.
	void remove();
};
