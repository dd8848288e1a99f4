// The animation format loader of COLLADA documents, which start-up adds to
// the animation loader registry: the path's prefixes ("res://" and the like)
// are resolved with the settings, then the document is imported. The reader
// opens the file itself, so the registry's file access goes unused.
#pragma once

#include "fileio/animation_loader.h"

class AnimationFormatLoaderCollada : public AnimationFormatLoader {
public:
	IRef<Animation> load_animation(String p_path, FileAccess *p_file) override;
};
