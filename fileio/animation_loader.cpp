/*
 * Offers a path to the registered loaders in turn, passing each the same file access, and stops at
 * the first handle that is not null.
 */
#include "fileio/animation_loader.h"

#include "os/file_access.h"

AnimationFormatLoader *AnimationLoader::loader[AnimationLoader::MAX_LOADERS] = {};
int AnimationLoader::loader_count = 0;

IRef<Animation> AnimationLoader::load_animation(String p_path, FileAccess *p_file) {
	// Without a hook, create() reports and the loaders get no file access.
	FileAccessHolder file(p_file);
	FileAccess *f = file.get();

	IRef<Animation> animation;
	for (int i = 0; i < loader_count; i++) {
		animation = loader[i]->load_animation(p_path, f);
		if (!animation.is_null())
			break;
	}
	return animation;
}

void AnimationLoader::add_loader(AnimationFormatLoader *p_loader) {
	FAIL_IF(loader_count==MAX_LOADERS);
	// Slots fill from 0 upwards; with 8 loaders held, the check above keeps this from writing past
	// the array.
	loader[loader_count++] = p_loader;
}

void AnimationLoader::reset_for_tests() {
	for (int i = 0; i < MAX_LOADERS; i++)
		loader[i] = nullptr;
	loader_count = 0;
}
