#include "types/iapi/iobj.h"

#include "types/gone_notice.h"

IObjOwner *IObjOwner::singleton = nullptr;

IObjOwner *IObjOwner::get_singleton() {
	return singleton;
}

IObjOwner::IObjOwner() {
	FAIL_IF(singleton && singleton!=this);
	singleton = this;
}

IObjOwner::~IObjOwner() {
	// A second owner never became the singleton; its end must not take the
	// slots away from the one that did.
	if (singleton == this)
		singleton = nullptr;
}

String IObj::get_type_static() {
	return "IObj";
}

String IObj::get_type() const {
	return get_type_static();
}

bool IObj::is_type(const String &p_type) const {
	return p_type == "IObj";
}

String IObj::persist_as() const {
	return get_type();
}

void IObj::init() {
}

void IObj::predelete() {
}

IObj::~IObj() {
	// Whatever freed it (its last handle, a script, Lua collecting a value it
	// owned), a script value of it must not outlive it.
	notify_object_gone(this, "IObj");
}
