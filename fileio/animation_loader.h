// The animation-file registry: up to MAX_LOADERS format loaders, asked in
// the order they were registered until one gives an animation. Loaders are
// not owned: whoever registers one keeps it for the whole run, and none is
// ever removed.
#pragma once

#include "animation/animation.h"
#include "types/iapi/iref.h"
#include "types/string/rstring.h"

class FileAccess;

class AnimationFormatLoader {
public:
	// A null handle when the file is not one this loader reads or cannot be
	// loaded. A loader that reads through the file access opens p_path on it
	// itself and closes it before returning; one that reads the file some
	// other way (the COLLADA importer) ignores it.
	virtual IRef<Animation> load_animation(String p_path, FileAccess *p_file) = 0;
	virtual ~AnimationFormatLoader() {}
};

class AnimationLoader {
public:
	enum { MAX_LOADERS = 8 };

private:
	static AnimationFormatLoader *loader[MAX_LOADERS];
	static int loader_count;

public:
	// Without p_file a FileAccess is made through its creator hook for the
	// call and freed before returning. A null handle, without a report of
	// its own, when no loader gives an animation.
	static IRef<Animation> load_animation(String p_path, FileAccess *p_file = nullptr);
	static void add_loader(AnimationFormatLoader *p_loader);

	// Forgets every loader. Tests only: the engine never unregisters one.
	static void reset_for_tests();
};
